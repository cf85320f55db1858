// Stored points, curves, surfaces and solids evaluated by label or id, and
// the road down to their sub-entities.
#include "geometry_eval_fixture.h"

#include "lp/eval/geometry_evaluators.h"

#include <gtest/gtest.h>

namespace {

using geomtest::show;

// Every test starts from geometry rebuilt in SetUp, so the expected texts can name stored labels
// and the ids that were handed out for them, such as p7, c5 and s8.
class GeometryItems : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        buildGeometry();
    }
    // The first item of a GeometryDefinition evaluation of one item.
    LpNode* first(const std::string& item)
    {
        // Starting at -1 means a status that is never written fails the check below instead of
        // passing as success.
        int32_t status = -1;
        LpNode* result = geometry(item, &status);
        EXPECT_EQ(status, 0) << item;
        EXPECT_EQ(LpCOUNT(result), 1) << item;
        return static_cast<LpNode*>(result->value);
    }
};

TEST_F(GeometryItems, APointByLabelGainsItsIdBlobNamesAndPoint)
{
    LpNode* item = first("(Point (Label 7))");
    // The item keeps the member it came with and the new ones are appended behind it in a fixed
    // order, so the whole text is compared. The blob's 24 bytes are six 32-bit words.
    EXPECT_EQ(show(item), "(Point (Label 7) (Id " + std::to_string(p7) +
                              ") (GeometryInNativeForm <24 bytes>) (GeometryType CartesianPoint)"
                              " (GeometryCompanyOfOrigin CORVALA) (EvaluatedPoint [1 2 3]))");
    EXPECT_EQ(geomtest::blobWords(item, "GeometryInNativeForm")[0], 10);
    // A second evaluation returns success and appends nothing. The count of 7 is the keyword Point
    // and its six members.
    EXPECT_EQ(LpaEvalGeometryPoint(context, item), 0);
    EXPECT_EQ(LpCOUNT(item), 7) << "an evaluated item is left alone";

    // The 22 characters compared end with the opening of the next member, which proves that the
    // item is still a Point, that its label text was kept with the dots and that something was
    // added behind it.
    EXPECT_EQ(show(first("(Point (Label 7.1.2))")).substr(0, 22), "(Point (Label 7.1.2) (") << "no path for a point";
    EXPECT_EQ(show(first("(Point (Id " + std::to_string(p12) + "))")),
              "(Point (Id " + std::to_string(p12) +
                  ") (Label 12) (GeometryInNativeForm <24 bytes>) (GeometryType CartesianPoint)"
                  " (GeometryCompanyOfOrigin UnknownCompanyOfOrigin) (EvaluatedPoint [0 0 0]))");
}

TEST_F(GeometryItems, MissingNumbersAndRecordsAreRecordedTwice)
{
    struct Case {
        const char* item;
        const char* errors;
    };
    // The first four items hold no number to look up, and a parameter such as u does not count as
    // one. The last two hold a label that is not stored. In both cases the code goes into the item
    // under two names, while first() still expects the evaluation to return 0.
    const Case cases[] = {
        {"(Point)", "(Error (GeometryInNativeForm 14000020)) (Error (GeometryDefinition 14000020))"},
        {"(Curve (u 1))", "(Error (GeometryInNativeForm 14000021)) (Error (GeometryDefinition 14000021))"},
        {"(Surface)", "(Error (GeometryInNativeForm 14000023)) (Error (GeometryDefinition 14000023))"},
        {"(Solid)", "(Error (GeometryInNativeForm 14000025)) (Error (GeometryDefinition 14000025))"},
        {"(Curve (Label 77))", "(Error (GeometryInNativeForm 13000097)) (Error (GeometryDefinition 13000097))"},
        {"(Solid (Label 77))", "(Error (GeometryInNativeForm 13000098)) (Error (GeometryDefinition 13000098))"},
    };
    for (const Case& c : cases) {
        const std::string text = show(first(c.item));
        EXPECT_NE(text.find(c.errors), std::string::npos) << c.item << " gave " << text;
    }
}

TEST_F(GeometryItems, ACurveEvaluatesAtItsParameter)
{
    // Curve 5 runs from point 7 at [1 2 3] to point 11 at [4 5 6], so u 0.5 gives the midpoint
    // [2.5 3.5 4.5].
    LpNode* item = first("(Curve (Label 5) (u 0.5))");
    EXPECT_EQ(show(item), "(Curve (Label 5) (u 0.5) (Id " + std::to_string(c5) +
                              ") (GeometryInNativeForm <" + std::to_string(4 * 33) +
                              " bytes>) (GeometryType ParametricCubic) (GeometryCompanyOfOrigin CORVALA)"
                              " (EvaluatedPoint [2.5 3.5 4.5]))");
    // A surface without v gains no point.
    EXPECT_EQ(show(first("(Surface (Label 8) (u 0.5))")).find("EvaluatedPoint"), std::string::npos);
    // With both parameters present the surface is evaluated: u 0.5 and v 0.25 give [0.5 0.25 0].
    EXPECT_NE(show(first("(Surface (Label 8) (u 0.5) (v 0.25))")).find("(EvaluatedPoint [0.5 0.25 0])"),
              std::string::npos);
}

TEST_F(GeometryItems, AVertexPathTurnsACurveIntoItsPoint)
{
    // Vertex 2 of curve 5 is point 11. The item itself is rewritten: its keyword changes, the path
    // label goes, and the point's own label follows the native form.
    EXPECT_EQ(show(first("(Curve (Label 5.2))")),
              "(Point (Id " + std::to_string(p11) +
                  ") (GeometryInNativeForm <24 bytes>) (Label 11) (EvaluatedPoint [4 5 6]))");
    // Three ways to name no vertex: a number past the second end, a further step below a vertex,
    // and a dot with nothing behind it.
    for (const char* bad : {"(Curve (Label 5.3))", "(Curve (Label 5.1.1))", "(Curve (Label 5.))"}) {
        const std::string text = show(first(bad));
        // A failed path must not rewrite the keyword, so the item still reads as a curve next to
        // its errors.
        EXPECT_EQ(text.substr(0, 6), "(Curve") << bad;
        EXPECT_NE(text.find("(Error (GeometryInNativeForm 14000022)) (Error (GeometryDefinition 14000022))"),
                  std::string::npos)
            << bad;
    }
}

TEST_F(GeometryItems, ASolidPathEndsAsThePointItNames)
{
    // Face 4 of solid 3 is surface 8, whose edge 2 is curve 5, whose
    // vertex 1 is point 7.
    LpNode* item = first("(Solid (Label 3.4.2.1))");
    // Only the last entity of the path remains: neither the surface nor the curve passed on the
    // way leaves a member behind.
    EXPECT_EQ(show(item), "(Point (Id " + std::to_string(p7) +
                              ") (GeometryInNativeForm <24 bytes>) (Label 7) (EvaluatedPoint [1 2 3]))");
    // Parameters travel down with the path.
    EXPECT_NE(show(first("(Surface (Label 8.2) (u 0.5))")).find("(EvaluatedPoint [2.5 3.5 4.5])"),
              std::string::npos);
    // A path may follow an id as well as a label. The 11 is the length of "(Curve (Id ", to which
    // the digits of c5 are added.
    EXPECT_EQ(show(first("(Surface (Id " + std::to_string(s8) + ".2))")).substr(0, 11 + std::to_string(c5).size()),
              "(Curve (Id " + std::to_string(c5));
}

TEST_F(GeometryItems, EdgeAndFaceNumbersOutsideTheirCountsAreRecorded)
{
    // Edge numbers start at 1, so 0 is refused like one past the last edge. Trailing characters
    // spoil the whole number: 2x is not read as 2.
    for (const char* bad : {"(Surface (Label 8.0))", "(Surface (Label 8.9))", "(Surface (Label 8.2x))"}) {
        const std::string text = show(first(bad));
        EXPECT_EQ(text.substr(0, 8), "(Surface") << bad;
        EXPECT_NE(text.find("(Error (GeometryInNativeForm 14000024)) (Error (GeometryDefinition 14000024))"),
                  std::string::npos)
            << bad << " gave " << text;
    }
    const std::string solid = show(first("(Solid (Label 3.7))"));
    EXPECT_NE(solid.find("(Error (GeometryInNativeForm 14000026)) (Error (GeometryDefinition 14000026))"),
              std::string::npos)
        << solid;
}

TEST_F(GeometryItems, ANestedEvaluationWithoutAnItemLeavesTheItemItsKind)
{
    // The nested evaluation fails: the curve keeps its kind and says why.
    *lpevaluateentry(3) = [](LpContext* c, LpNode*, LpNode** r) { return LpaGetNewAtom(c, r) == 0 ? 14000099 : 1; };
    LpNode* item = parse_("(Curve (Label 5.2))");
    // Called directly, the evaluator returns the nested failure to its caller as well as recording
    // it in the item.
    EXPECT_EQ(LpaEvalGeometryCurve(context, item), 14000099);
    EXPECT_EQ(show(item), "(Curve (Label 5.2) (Error (GeometryInNativeForm 14000099)) (Error (GeometryDefinition "
                          "14000099)))");
    // It gives an empty result.
    *lpevaluateentry(3) = [](LpContext* c, LpNode*, LpNode** r) { return LpaGetNewAtom(c, r); };
    item = parse_("(Surface (Label 8.2))");
    // A nested evaluation that succeeds but yields only an atom offers no item to take over. That
    // becomes a failure with its own code, and the surface keeps its label.
    EXPECT_EQ(LpEvalGeometrySurface(context, item), 14000013);
    EXPECT_EQ(show(item), "(Surface (Label 8.2) (Error (GeometryInNativeForm 14000013)) (Error "
                          "(GeometryDefinition 14000013)))");
}

} // namespace
