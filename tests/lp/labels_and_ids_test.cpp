// The "Label" and "Id" evaluations on the geometry fixture: every kind
// gains the number it lacks, sub-entity paths of solids, surfaces and curves
// turn items into their faces, edges and vertices, and kinds without a
// member end the evaluation.
#include "geometry_eval_fixture.h"

#include "lp/eval/label_id_members.h"

#include <gtest/gtest.h>

namespace {

using geomtest::show;

// Adds to the built geometry the id of coordinate frame 7, which the expected texts need, and a
// helper that wraps items in an Evaluate list.
class LabelsAndIds : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        buildGeometry();
        int32_t frame[16] = {};
        // The label goes into the second word of the record and the lookup fills in the rest, so
        // the id can be read from the first word afterwards.
        frame[1] = 7;
        ASSERT_EQ(DbGetCoordFrame(frame), 0);
        frameId = frame[0];
    }
    // (Evaluate way (items)) as text; the status in *status.
    std::string completed(const char* way, const std::string& items, int32_t* status)
    {
        // For Label and (Node (Id 5)) this builds (Evaluate Label ((Node (Id 5)))). The inner
        // parentheses are the item list, which is why the expected results are wrapped in a pair
        // as well.
        return evaluate(std::string("(Evaluate ") + way + " (" + items + "))", status);
    }
    static std::string n(int32_t value) { return std::to_string(value); }

    int32_t frameId = 0;
};

TEST_F(LabelsAndIds, SimpleKindsGainTheOtherNumber)
{
    // A number that is already there is left alone and not compared with the other one. Asking for
    // Id, an empty (Id) counts as present and ends the work, but an empty (Label) is no number to
    // start from and gives an error. Connectors that are found gain no member at all. Every
    // failure is recorded inside the item under the name of the number that was wanted.
    const struct {
        const char* way;
        std::string item;
        std::string result;
    } cases[] = {
        {"Label", "(Node (Id 5))", "(Node (Id 5) (Label 5))"},
        {"Label", "(Node (Id 55))", "(Node (Id 55) (Error (Label 13000020)))"},
        {"Label", "(Node (Label 5))", "(Node (Label 5))"},
        {"Label", "(Node)", "(Node (Error (Label 14000197)))"},
        {"Label", "(Node (Id) (Label 5))", "(Node (Id) (Label 5))"},
        {"Id", "(Node (Id) (Origin 1))", "(Node (Id) (Origin 1))"},
        {"Id", "(Node (Label) (Origin 1))", "(Node (Label) (Origin 1) (Error (Id 14000178)))"},
        {"Label", "(Element (Id 3))", "(Element (Id 3) (Label 3))"},
        {"Id", "(Element (Label 9))", "(Element (Label 9) (Error (Id 13000021)))"},
        {"Label", "(MPC (Id 3))", "(MPC (Id 3) (Error (Label 13000142)))"},
        {"Id", "(MPC)", "(MPC (Error (Id 14000262)))"},
        {"Label", "(Connector (Id 31))", "(Connector (Id 31))"},
        {"Label", "(Connector (Id 99))", "(Connector (Id 99) (Error (Label 13000243)))"},
        {"Id", "(CONNECTOR)", "(CONNECTOR (Error (Id 14000396)))"},
        {"Label", "(Vector (Id 40))", "(Vector (Id 40) (Label 4))"},
        {"Id", "(Vector (Label 4))", "(Vector (Label 4) (Id 40))"},
        {"Id", "(Plane (Label 4))", "(Plane (Label 4) (Id 50))"},
        {"Label", "(Plane (Id 4))", "(Plane (Id 4) (Error (Label 13000220)))"},
        {"Label", "(Point (Label 7))", "(Point (Label 7))"},
        {"Id", "(Point (Label 7))", "(Point (Label 7) (Id " + n(p7) + "))"},
        {"Label", "(Point (Id " + n(p11) + "))", "(Point (Id " + n(p11) + ") (Label 11))"},
        {"Label", "(Point)", "(Point (Error (Label 14000189)))"},
        {"Id", "(Coord (Label 7))", "(Coord (Label 7) (Id " + n(frameId) + "))"},
        {"Id", "(Coord (Label 8))", "(Coord (Label 8) (Error (Id 13000056)))"},
    };
    // Some of these lookups print a notice. The capture keeps it out of the test output, and the
    // texts are checked in a test of their own.
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(completed(c.way, c.item, &status), "(" + c.result + ")") << c.way << " " << c.item;
        // Failures recorded in an item do not end the evaluation, so the status is 0 for the error
        // rows too.
        EXPECT_EQ(status, 0) << c.item;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(LabelsAndIds, ReadingOneNumberAsTheOtherIsAnnounced)
{
    // For nodes, elements, MPCs and connectors the label is used as if it were the id, so (Label
    // 5) gains (Id 5). The notice is printed whether or not the lookup then succeeds, as the MPC
    // row shows. Going from the id to the label of a node prints nothing, and for frames it is the
    // id that triggers the notice.
    const struct {
        const char* way;
        const char* item;
        const char* result;
        const char* notice;
    } cases[] = {
        {"Id", "(Node (Label 5))", "((Node (Label 5) (Id 5)))",
         "LpaEvalIdNode is trying to query a node by label: using id instead\n"},
        {"Id", "(Element (Label 2))", "((Element (Label 2) (Id 2)))",
         "LpaEvalIdElement is trying to query an element by label: using id instead\n"},
        {"Id", "(MPC (Label 3))", "((MPC (Label 3) (Error (Id 13000142))))",
         "LpaEvalIdMPC is trying to query a MPC by label: using id instead\n"},
        {"Id", "(Connector (Label 32))", "((Connector (Label 32)))",
         "LpaEvalIdConnector is trying to query a Connector by label: using id instead\n"},
        {"Label", "(Coord (Id 7))", "((Coord (Id 7) (Label 7)))",
         "LpaEvalLabelCoorinateFrame needs to DbGetCoordFrame by id instead of by label!\n"},
        {"Label", "(Node (Id 5))", "((Node (Id 5) (Label 5)))", ""},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        // The capture is opened anew for each case, so the comparison sees the output of that one
        // evaluation alone.
        testing::internal::CaptureStdout();
        EXPECT_EQ(completed(c.way, c.item, &status), c.result) << c.item;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.notice) << c.item;
    }
}

TEST_F(LabelsAndIds, KindsWithoutAMemberEndTheEvaluation)
{
    // Both evaluations refuse the same kinds, each with its own code. AxisImmediate and Grid share
    // one, and an item that starts with a list instead of a keyword is treated like an unknown
    // kind.
    const struct {
        const char* item;
        int32_t byLabel;
        int32_t byId;
    } cases[] = {
        {"(Axis (Point (Label 3)) (Point (Label 5)))", 14000185, 14000166},
        {"(PointImmediate 1 2 3)", 14000182, 14000163},
        {"(ScreenPick 1 2 3)", 14000181, 14000162},
        {"(VectorImmediate 1 2 3)", 14000183, 14000164},
        {"(AxisImmediate (Point (Label 3)) (Point (Label 5)))", 14000186, 14000167},
        {"(Grid (Id 1))", 14000186, 14000167},
        {"(Unknown (Id 1))", 14000188, 14000169},
        {"((Node) (Id 1))", 14000188, 14000169},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        int32_t status = -1;
        // The node in front was completed before the failure, and it stays in the result although
        // the status is an error.
        EXPECT_EQ(completed("Label", std::string("(Node (Id 5)) ") + c.item, &status), "((Node (Id 5) (Label 5)))")
            << c.item;
        EXPECT_EQ(status, c.byLabel) << c.item;
        // The trailing node must be missing from the result: the evaluation stops at the refused
        // item and does not skip over it.
        EXPECT_EQ(completed("Id", std::string("(Node (Label 5)) ") + c.item + " (Node (Label 6))", &status),
                  "((Node (Label 5) (Id 5)))")
            << c.item;
        EXPECT_EQ(status, c.byId) << c.item;
    }
    int32_t status = -1;
    // An atom in place of the item list is taken as an empty list and is no error.
    EXPECT_EQ(evaluate("(Evaluate Id x)", &status), "()");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(completed("Label", "", &status), "()");
    EXPECT_EQ(status, 0);
    // An operator list in the list is evaluated and its items follow.
    EXPECT_EQ(completed("Id", "(Node (Label 1)) Evaluate Label ((Element (Id 2)))", &status),
              "((Node (Label 1) (Id 1)) (Element (Id 2) (Label 2)))");
    EXPECT_EQ(status, 0);
    testing::internal::GetCapturedStdout();
}

TEST_F(LabelsAndIds, ByLabelPathsBecomeTheLabelledSubEntity)
{
    // By label a path goes down one step only: face 4 of solid 3 becomes surface 8, while 8.2.1 is
    // refused. The item takes the keyword and label of what it names, and other members such as u
    // stay. Curve 4 has a vertex without a stored point, so its path is left unchanged and without
    // an error. A solid that does not exist reports the failed lookup, not a bad face number.
    const struct {
        std::string item;
        std::string result;
    } cases[] = {
        {"(Solid (Label 3.4))", "(Surface (Label 8))"},
        {"(Solid (Id " + n(so3) + ".4))", "(Surface (Label 8))"},
        {"(Surface (Label 8.2))", "(Curve (Label 5))"},
        {"(Curve (Label 5.2))", "(Point (Label 11))"},
        {"(Curve (Id " + n(c5) + ".1) (u 0.5))", "(Point (Label 7) (u 0.5))"},
        {"(Curve (Label 4.2))", "(Curve (Label 4.2))"},
        {"(Curve (Label 5.3))", "(Curve (Label 5.3) (Error (Label 14000191)))"},
        {"(Curve (Label 5.1.1))", "(Curve (Label 5.1.1) (Error (Label 14000191)))"},
        {"(Surface (Label 8.2x))", "(Surface (Label 8.2x) (Error (Label 14000193)))"},
        {"(Surface (Label 8.5))", "(Surface (Label 8.5) (Error (Label 14000193)))"},
        {"(Surface (Label 8.2.1))", "(Surface (Label 8.2.1) (Error (Label 14000193)))"},
        {"(Solid (Label 3.0))", "(Solid (Label 3.0) (Error (Label 14000195)))"},
        {"(Solid (Label 4.1))", "(Solid (Label 4.1) (Error (Label 13000098)))"},
        {"(Solid (Id " + n(so3) + "))", "(Solid (Id " + n(so3) + ") (Label 3))"},
        {"(Solid (Label 3))", "(Solid (Label 3))"},
        {"(Solid)", "(Solid (Error (Label 14000194)))"},
        {"(Surface)", "(Surface (Error (Label 14000192)))"},
        {"(Curve)", "(Curve (Error (Label 14000190)))"},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        // The comparison covers the complete item, so it also proves that a rejected path keeps
        // its keyword and its label text.
        EXPECT_EQ(completed("Label", c.item, &status), "(" + c.result + ")") << c.item;
        EXPECT_EQ(status, 0) << c.item;
    }
}

TEST_F(LabelsAndIds, ByIdPathsRecordHowTheSubEntityWasReached)
{
    // The part shared by all path results. What follows it is the kind the path started from: 7
    // for a solid, 5 for a surface and 3 for a curve.
    const std::string context = " (ParseClass 3) (ParseSubclass ";
    const struct {
        std::string item;
        std::string result;
    } cases[] = {
        {"(Solid (Id " + n(so3) + ".4.2.1))", "(Point (Id " + n(p7) + ")" + context + "7) (ParseSubclassId " + n(so3) +
                                                  ") (ParseSubclassTopologicalContext 4 2 1))"},
        {"(Solid (Label 3.4.2))", "(Curve (Id " + n(c5) + ")" + context + "7) (ParseSubclassId " + n(so3) +
                                      ") (ParseSubclassTopologicalContext 4 2))"},
        {"(Surface (Label 8.2))", "(Curve (Id " + n(c5) + ")" + context + "5) (ParseSubclassId " + n(s8) +
                                      ") (ParseSubclassTopologicalContext 2))"},
        {"(Curve (Label 5.2))", "(Point (Id " + n(p11) + ")" + context + "3) (ParseSubclassId " + n(c5) +
                                    ") (ParseSubclassTopologicalContext 2))"},
        // A vertex without a point is taken as it is.
        {"(Curve (Label 4.1))", "(Point (Id 0)" + context + "3) (ParseSubclassId " + n(curveIds[1]) +
                                    ") (ParseSubclassTopologicalContext 1))"},
        {"(Surface (Id " + n(s8) + ".2x))", "(Surface (Id " + n(s8) + ".2x) (Error (Id 14000174)))"},
        {"(Curve (Label 5.1.1))", "(Curve (Label 5.1.1) (Error (Id 14000172)))"},
        {"(Solid (Label 3.7))", "(Solid (Label 3.7) (Error (Id 14000176)))"},
        // A failure down the path is the failure of the whole path.
        {"(Solid (Label 3.4.2.3))", "(Solid (Label 3.4.2.3) (Error (Id 14000172)))"},
        {"(Solid (Label 3))", "(Solid (Label 3) (Id " + n(so3) + "))"},
        {"(Solid (Label 3) (Id 1))", "(Solid (Label 3) (Id 1))"},
        {"(Surface (Label 99))", "(Surface (Label 99) (Error (Id 13000122)))"},
        {"(Solid)", "(Solid (Error (Id 14000175)))"},
        {"(Surface)", "(Surface (Error (Id 14000173)))"},
        {"(Curve)", "(Curve (Error (Id 14000171)))"},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        EXPECT_EQ(completed("Id", c.item, &status), "(" + c.result + ")") << c.item;
        // A path that fails at its last step still returns 0 here, because the failure belongs to
        // the item and not to the list.
        EXPECT_EQ(status, 0) << c.item;
    }
}

TEST_F(LabelsAndIds, ASeventhFaceIsOnlyReachedById)
{
    // An id with no surface behind it, placed as face 5 so that a good face number can still lead
    // to a failed lookup.
    const int32_t missing = 999999;
    const int32_t so13 = storedSolid(13, {s8, s8, s8, s8, missing, s8, s8});
    int32_t status = -1;
    // The solid does have a seventh face, but the Label evaluation refuses the number. The Id
    // evaluation of the same path, below, returns surface s8.
    EXPECT_EQ(completed("Label", "(Solid (Label 13.7))", &status), "((Solid (Label 13.7) (Error (Label 14000195))))");
    EXPECT_EQ(completed("Id", "(Solid (Label 13.7))", &status),
              "((Surface (Id " + n(s8) + ") (ParseClass 3) (ParseSubclass 7) (ParseSubclassId " + n(so13) +
                  ") (ParseSubclassTopologicalContext 7)))");
    // A face whose surface is not there: the item stays, with the face's failure.
    const std::string failed = completed("Label", "(Solid (Label 13.5))", &status);
    // The code is the one an unknown surface gives elsewhere, not the 14000195 of a bad face
    // number, so the two causes stay distinct.
    EXPECT_EQ(failed, "((Solid (Label 13.5) (Error (Label 13000122))))");
    EXPECT_EQ(status, 0);
}

TEST_F(LabelsAndIds, MembersCompleteSingleItems)
{
    // The members can also be called on one item without an Evaluate list around it. The item is
    // changed in place and the outcome is returned.
    LpNode* item = parse_("(Point (Label 7))");
    EXPECT_EQ(LpaEvalIdPoint(context, item), 0);
    EXPECT_EQ(show(item), "(Point (Label 7) (Id " + n(p7) + "))");
    EXPECT_EQ(LpaEvalIdPoint(context, item), 0);
    // The three are the keyword, the label and the id, so the second call appended nothing.
    EXPECT_EQ(LpCOUNT(item), 3) << "a completed item is left alone";
    item = parse_("(Node (Id 77))");
    // A direct caller gets the failure as the return value, whereas the list evaluation only
    // records it in the item and reports 0.
    EXPECT_EQ(LpaEvalLabelNode(context, item), 13000020);
    item = parse_("(Surface (Label 8.9))");
    EXPECT_EQ(LpaEvalIdSurface(context, item), 14000174);
    item = parse_("(Curve (Label 4.2))");
    // A vertex without a stored point counts as success, so a caller that needs a Point must look
    // at the keyword and not only at the status.
    EXPECT_EQ(LpaEvalLabelCurve(context, item), 0);
    EXPECT_EQ(show(item), "(Curve (Label 4.2))");
}

} // namespace
