// Constructions of points, curves, surfaces and solids: their geometry,
// their items, their argument checks, and the blocks they give back.
#include "construct_fixture.h"

#include "db/graphics/views.h"
#include "db/util/model_rows.h"
#include "lp_fixture.h"
#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "utilities/memory/raw_heap.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using constructtest::at;
using constructtest::evaluated;
using constructtest::show;

// Evaluates (Construct method arguments) expressions and checks the status, the item as text and
// the geometry words inside it. Arguments are stored entities, point immediates, nested
// constructions or, through constructWith, blobs put in place of "data" atoms after parsing. The
// helpers position and expectAt read the item of the latest evaluation, so they must follow a
// successful one. The last tests compare the heap bytes held before and after failing evaluations,
// the final one with heap requests refused in turn.
std::vector<float> floatsOf(const std::vector<int32_t>& words, size_t from, size_t count)
{
    std::vector<float> values(count);
    // The words carry float bits, so they are copied and not converted; from + count must stay
    // within words.
    std::memcpy(values.data(), words.data() + from, 4 * count);
    return values;
}

// Gives the text of a nested construction, which the outer method evaluates as its argument. No
// space is needed between the two points, since their parentheses separate them.
std::string line(float ax, float ay, float az, float bx, float by, float bz)
{
    return "(Construct 2PointCurve " + at(ax, ay, az) + at(bx, by, bz) + ")";
}

// Adds blob arguments, a current view and reading of point results to the common fixture. The
// result pointer is shared state: a new construction replaces it.
class GeometryConstructions : public Constructions {
protected:
    // (Construct method arguments) with each atom "data" of the text turned
    // into a blob of these words, in order.
    int32_t constructWith(const std::string& method, const std::string& arguments,
                          const std::vector<const GeometryBlob*>& blobs)
    {
        LpNode* expression = parse_(("(Construct " + method + " " + arguments + ")").c_str());
        size_t next = 0;
        // Patching has to come between parsing and evaluation. The counter shows that each blob
        // found its atom; a blob left over would mean the text has too few placeholders.
        patch(expression, blobs, next);
        EXPECT_EQ(next, blobs.size());
        // Cleared first, so that an evaluation that sets no result cannot leave the previous item
        // to be read.
        result = nullptr;
        return LpaEvaluateExpression(context, expression, &result);
    }
    // A current view looking along normal.
    void currentView(float x, float y, float z)
    {
        // The view is attached to the current viewport at the end, so a viewport has to be made
        // current before the control row is used.
        currentViewport(0);
        KdbRef<ControlInfo> control;
        ASSERT_EQ(DbControlRow(control), KdbResult::Success);
        KdbRef<View> view;
        ASSERT_EQ(View::insert(view, 2, Db::m_current), KdbResult::Success);
        KdbStruct normal = view.planeNormal();
        normal.set<float>(0, x);
        normal.set<float>(1, y);
        normal.set<float>(2, z);
        control.currentVp().set_currentView(view);
    }
    // Reads a point blob of six words, 24 bytes: three header words, the second being the word
    // count 6, then x, y and z as floats.
    std::vector<float> position()
    {
        const std::vector<int32_t> block = geomtest::blobWords(item(), "GeometryInNativeForm");
        EXPECT_EQ(block.size(), 6u);
        // EXPECT_EQ does not stop the function, so a block of another size must leave here before
        // the iterators below run past its end. The empty vector then fails the size check in
        // expectAt.
        if (block.size() != 6)
            return {};
        EXPECT_EQ((std::vector<int32_t>(block.begin(), block.begin() + 3)), (std::vector<int32_t>{10, 6, 52054}));
        return floatsOf(block, 3, 3);
    }
    // Compares the last constructed point with the expected one, coordinate by coordinate. The
    // size assertion comes first because the lines after it index three floats.
    void expectAt(float x, float y, float z, float tolerance, const char* what)
    {
        const std::vector<float> p = position();
        ASSERT_EQ(p.size(), 3u) << what;
        EXPECT_NEAR(p[0], x, tolerance) << what;
        EXPECT_NEAR(p[1], y, tolerance) << what;
        EXPECT_NEAR(p[2], z, tolerance) << what;
    }

private:
    // Walks the list depth first, so the placeholders are filled in the order they stand in the
    // text. The index is passed by reference because nested lists share it with the lists around
    // them.
    void patch(LpNode* node, const std::vector<const GeometryBlob*>& blobs, size_t& next)
    {
        for (LpNode* cell = node; cell && cell->tag == LP_TAG_CELL; cell = cell->next) {
            auto* element = static_cast<LpNode*>(cell->value);
            if (element->tag == LP_TAG_CELL) {
                patch(element, blobs, next);
            } else if (element->type == LP_STRING && std::strcmp(static_cast<char*>(element->value), "data") == 0 &&
                       next < blobs.size()) {
                const std::vector<int32_t>& words = blobs[next++]->words;
                void* block = nullptr;
                const int32_t bytes = static_cast<int32_t>(4 * words.size());
                // The block holds a byte count and then the data, and the count leaves out its own
                // four bytes: 33 words give 132 in a block of 136 bytes.
                ASSERT_EQ(LpGetHeapSpace(context, 4 + bytes, &block), 0);
                std::memcpy(block, &bytes, 4);
                std::memcpy(static_cast<char*>(block) + 4, words.data(), static_cast<size_t>(bytes));
                // Type and value change together, since the type says how the value is read.
                element->type = LP_BLOB;
                element->value = block;
            }
        }
    }
};

TEST_F(GeometryConstructions, TwoPointsMakeAStraightParametricCubic)
{
    int32_t status = -1;
    EXPECT_EQ(construct("2PointCurve", at(0, 0, 0) + at(3, 0, 0), &status),
              "((Curve (GeometryInNativeForm <132 bytes>) (GeometryType ParametricCubic)"
              " (GeometryCompanyOfOrigin CORVALA)))");
    EXPECT_EQ(status, 0);
    // Word 1 is the length in words, 33, which is the 132 bytes shown in the text above. The
    // floats start at word 18 with the range and at word 21 with the coordinates.
    const std::vector<int32_t> blob = geomtest::blobWords(item(), "GeometryInNativeForm");
    ASSERT_EQ(blob.size(), 33u);
    EXPECT_EQ(blob[0], 111);
    EXPECT_EQ(blob[1], 33);
    EXPECT_EQ(blob[2], 52054);
    EXPECT_EQ(blob[5], 22);
    EXPECT_EQ(floatsOf(blob, 18, 3), (std::vector<float>{0, 1, -1})) << "range [0, 1], length not known";
    // The coordinates are stored as four x, four y and four z values; from x = 0 to x = 3 they
    // rise in steps of 1.
    EXPECT_EQ(floatsOf(blob, 21, 12), (std::vector<float>{0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The short name 2PC selects the same method. These points are stored ones, so their ids are
    // listed, whereas the immediates above left no PointList.
    construct("2PC", evaluated("Point", 7) + evaluated("Point", 11), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(geomtest::blobWords(item(), "PointList"), (std::vector<int32_t>{p7, p11}));
    // Two equal points give a curve of one point.
    construct("2PointCurve", at(1, 2, 3) + at(1, 2, 3), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(floatsOf(geomtest::blobWords(item(), "GeometryInNativeForm"), 21, 12),
              (std::vector<float>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    // The new curve is an argument like a stored one.
    construct("UCurvePoint", line(0, 0, 0, 3, 0, 0) + " (u 0.5)", &status);
    ASSERT_EQ(status, 0);
    // Half of the range on a line of length 3 is x = 1.5.
    expectAt(1.5f, 0, 0, 1e-6f, "the middle of the new line");
}

TEST_F(GeometryConstructions, UCurvePointEvaluatesTheCurveAtItsParameter)
{
    int32_t status = -1;
    EXPECT_EQ(construct("UCurvePoint", evaluated("Curve", 5) + " (u 0)", &status),
              "((Point (GeometryInNativeForm <24 bytes>) (CurveCount 1) (CurveList {" + std::to_string(c5) +
                  "}) (u [0])))");
    EXPECT_EQ(status, 0);
    expectAt(1, 2, 3, 1e-6f, "u 0");
    construct("UCurvePoint", evaluated("Curve", 5) + " (u 1)", &status);
    expectAt(4, 5, 6, 1e-5f, "u 1");
    construct("UCurvePoint", evaluated("Curve", 5) + " (U 0.5)", &status);
    EXPECT_EQ(status, 0);
    // Curve 5 runs straight from (1, 2, 3) to (4, 5, 6), so the middle is (2.5, 3.5, 4.5); the
    // capital U is taken as u.
    expectAt(2.5f, 3.5f, 4.5f, 1e-5f, "U 0.5");

    const struct {
        const char* parameter;
        // Three kinds of refusal: a number outside 0 to 1 gives 14000320, a wrong name or shape of
        // the list 14000319, and a value that is not a number 14000314.
        int32_t status;
    } cases[] = {
        {"(u 1.5)", 14000320}, {"(u -0.1)", 14000320}, {"(w 0.5)", 14000319}, {"((u 0.5))", 14000319},
        {"(u)", 14000319},     {"(u 0.5 1)", 14000319}, {"u", 14000319},      {"(u (0.5))", 14000319},
        {"(u abc)", 14000314},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusOf("UCurvePoint", evaluated("Curve", 5) + " " + c.parameter), c.status) << c.parameter;
    // The kind comes first, the parameter then, the geometry last.
    EXPECT_EQ(statusOf("UCurvePoint", at(0, 0, 0) + " (u 7)"), 14000318);
    // This curve has no geometry either, but the parameter 7 is reported because it is checked
    // earlier. With 0.5 in the next line the missing geometry comes to light.
    EXPECT_EQ(statusOf("UCurvePoint", "((Curve)) (u 7)"), 14000320);
    EXPECT_EQ(statusOf("UCurvePoint", "((Curve)) (u 0.5)"), 14000321);
}

TEST_F(GeometryConstructions, UVSurfacePointChecksUThenV)
{
    int32_t status = -1;
    EXPECT_EQ(construct("UVSurfacePoint", evaluated("Surface", 8) + " (u 0.25) (v 0.5)", &status),
              "((Point (GeometryInNativeForm <24 bytes>) (SurfaceCount 1) (SurfaceList {" + std::to_string(s8) +
                  "}) (u [0.25]) (v [0.5])))");
    EXPECT_EQ(status, 0);
    // Surface 8 is the unit square at z = 0, so u and v are x and y directly.
    expectAt(0.25f, 0.5f, 0, 1e-6f, "the unit square at (0.25, 0.5)");
    EXPECT_EQ(floats(27, 1), std::vector<float>{0.25f}) << "u read back as a float array";
    EXPECT_EQ(floats(28, 1), std::vector<float>{0.5f});

    const struct {
        const char* parameters;
        // With both out of range the code is the one for u, 14000328; v gets its own 14000330 once
        // u has passed. Too few and too many arguments have codes of their own, 14000323 and
        // 14000324.
        int32_t status;
    } cases[] = {
        {"(u 0.5) (v 2)", 14000330},   {"(u 2) (v 2)", 14000328},   {"(v 0.5) (v 0.5)", 14000327},
        {"(u 0.5) (u 0.5)", 14000329}, {"((u 0.5)) (v 0)", 14000327}, {"(u 0) ((v 0.5))", 14000329},
        {"(u 0.5)", 14000323},         {"(u 0) (v 0) (v 0)", 14000324},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusOf("UVSurfacePoint", evaluated("Surface", 8) + " " + c.parameters), c.status) << c.parameters;
    // A curve in place of the surface is reported ahead of the two bad parameters.
    EXPECT_EQ(statusOf("UVSurfacePoint", evaluated("Curve", 5) + " (u 2) (v 2)"), 14000326);
    // Both 0 and 1 belong to the range, so the check goes on to the missing geometry.
    EXPECT_EQ(statusOf("UVSurfacePoint", "((Surface)) (u 0) (v 1)"), 14000331);
}

TEST_F(GeometryConstructions, NearestPointsOnCurvesAndSurfaces)
{
    int32_t status = -1;
    // A point of curve 5 is its own nearest point.
    EXPECT_EQ(construct("PointCurvePoint", at(2, 3, 4) + evaluated("Curve", 5), &status),
              "((Point (GeometryInNativeForm <24 bytes>) (CurveCount 1) (CurveList {" + std::to_string(c5) + "})))");
    EXPECT_EQ(status, 0);
    expectAt(2, 3, 4, 1e-4f, "on the curve");
    // The stored point used as input is listed by id, in the same way as the curve.
    construct("PointCurvePoint", evaluated("Point", 7) + evaluated("Curve", 5), &status);
    EXPECT_EQ(geomtest::blobWords(item(), "PointList"), std::vector<int32_t>{p7});

    // Unlike PointCurvePoint, this method returns the curve itself, with its id, label and
    // geometry, and adds u and the point found.
    EXPECT_EQ(construct("PointCurveUOnCurve", at(2.5f, 3.5f, 4.5f) + evaluated("Curve", 5), &status),
              "((Curve (Id " + std::to_string(c5) +
                  ") (Label 5) (GeometryInNativeForm <132 bytes>) (GeometryType ParametricCubic)"
                  " (GeometryCompanyOfOrigin CORVALA) (u 0.500000) (EvaluatedPoint [2.5 3.5 4.5]) (CurveCount 1)"
                  " (CurveList {" +
                  std::to_string(c5) + "})))");
    EXPECT_EQ(status, 0);

    // The point lies 2 above the square and drops straight onto it: (0.25, 0.5, 2) gives u 0.25, v
    // 0.5 and z = 0.
    EXPECT_EQ(construct("PointSurfaceUVOnSurface", at(0.25f, 0.5f, 2) + evaluated("Surface", 8), &status),
              "((Surface (Id " + std::to_string(s8) +
                  ") (Label 8) (GeometryInNativeForm <108 bytes>) (GeometryType BoundedPlane)"
                  " (GeometryCompanyOfOrigin CORVALA) (u 0.250000) (v 0.500000) (EvaluatedPoint [0.25 0.5 0])"
                  " (SurfaceCount 1) (SurfaceList {" +
                  std::to_string(s8) + "})))");
    EXPECT_EQ(status, 0);
    float u = 0;
    // The attribute call reads from the context's cursor, so the cursor is pointed at the result
    // and put back afterwards.
    const auto saved = context->cursor;
    context->cursor.cell = result;
    EXPECT_EQ(LpaSublistAttributeGetFloat(context, 27, &u), 0);
    context->cursor = saved;
    EXPECT_EQ(u, 0.25f) << "the text reads back as a real";
}

TEST_F(GeometryConstructions, AnEntityWithoutItsIdIsCompletedFromTheDatabase)
{
    const GeometryBlob square = planeBlob();
    // The argument has a label and geometry but no id; the id in the result must come from looking
    // up label 8.
    ASSERT_EQ(constructWith("PointSurfaceUVOnSurface",
                            at(0.5f, 0.5f, 1) + " ((Surface (Label 8) (GeometryInNativeForm data)))", {&square}),
              0);
    const std::string text = show(result);
    EXPECT_EQ(text.substr(0, text.find(" (GeometryInNativeForm")),
              "((Surface (Id " + std::to_string(s8) + ") (Label 8)");
    // A label no surface has: the lookup fails and the id stays -1.
    ASSERT_EQ(constructWith("pointsurfaceuvonsurface",
                            at(0.5f, 0.5f, 1) + " ((Surface (Label 99) (GeometryInNativeForm data)))", {&square}),
              0);
    // The failed lookup does not fail the method: the status is 0 and the label 99 is kept.
    const std::string failed = show(result);
    EXPECT_EQ(failed.substr(0, failed.find(" (Geometry")), "((Surface (Id -1) (Label 99)");
    // Without either there is nothing to name, though the projection ran.
    EXPECT_EQ(constructWith("PointSurfaceUVOnSurface", at(0.5f, 0.5f, 1) + " ((Surface (GeometryInNativeForm data)))",
                            {&square}),
              14000260);
    // Even with an error status a result is left behind, here an item without attributes.
    EXPECT_EQ(show(result), "((Surface))");
    const GeometryBlob unit = lineBlob({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(
        constructWith("PointCurveUOnCurve", at(0.5f, 0.5f, 1) + " ((Curve (GeometryInNativeForm data)))", {&unit}),
        14000259);
    ASSERT_EQ(constructWith("PointCurveUOnCurve", at(0.25f, 1, 0) + " ((Curve (Label 5) (GeometryInNativeForm data)))",
                            {&unit}),
              0);
    const std::string curve = show(result);
    EXPECT_EQ(curve.substr(0, curve.find(" (Geometry")), "((Curve (Id " + std::to_string(c5) + ") (Label 5)");
    // The label supplies the id of curve 5, but the projection uses the blob passed in, a line
    // from x = 0 to 1. That is why the point is (0.25, 0, 0) and not one on the stored curve.
    EXPECT_NE(curve.find("(u 0.250000) (EvaluatedPoint [0.25 0 0])"), std::string::npos) << curve;
}

TEST_F(GeometryConstructions, APointAlongTheViewOntoASurface)
{
    int32_t status = -1;
    const int32_t noView = [] {
        int32_t id = 0;
        return DbGetCurrentViewId(&id);
    }();
    // The comparison below needs a real error code, so the test first makes sure that there is no
    // current view.
    ASSERT_NE(noView, 0);
    EXPECT_EQ(statusOf("PointSurfacePoint", at(0.3f, 0.4f, 5) + evaluated("Surface", 8)), noView);

    currentView(0, 0.6f, 0.8f);
    // Along the view from above, and against it from below.
    construct("PointSurfacePoint", at(0.3f, 0.1f, -0.8f) + evaluated("Surface", 8), &status);
    ASSERT_EQ(status, 0);
    // One unit along (0, 0.6, 0.8) takes y from 0.1 to 0.7 and z from -0.8 to 0.
    expectAt(0.3f, 0.7f, 0, 1e-5f, "along the view");
    construct("PointSurfacePoint", at(0.3f, 0.7f, 0.8f) + evaluated("Surface", 8), &status);
    ASSERT_EQ(status, 0);
    // From above, the hit is one unit back: y = 0.7 - 0.6 and z = 0.8 - 0.8.
    expectAt(0.3f, 0.1f, 0, 1e-5f, "against the view");
    // A view line that misses the square either way: the nearest point.
    construct("PointSurfacePoint", at(0.5f, 3, 1) + evaluated("Surface", 8), &status);
    ASSERT_EQ(status, 0);
    // The view line meets z = 0 at y = 3 - 0.75 = 2.25, outside the square, so the nearest point,
    // at y = 1, is taken instead.
    expectAt(0.5f, 1, 0, 1e-5f, "the nearest point");
    EXPECT_EQ(geomtest::blobWords(item(), "SurfaceList"), std::vector<int32_t>{s8});
    // On a face, a hit outside its loop moves to the nearest boundary point:
    // the square's face over [0.2, 0.8] x [0.1, 0.6].
    const GeometryBlob face = f7test::TrimmedFace(
        f7test::SquarePatch(), {f7test::PolygonLoop({0.2f, 0.1f, 0.8f, 0.1f, 0.8f, 0.6f, 0.2f, 0.6f})}, 0);
    ASSERT_EQ(constructWith("PointSurfacePoint", at(0.3f, 0.05f, -0.5f) + " ((Surface (GeometryInNativeForm data)))",
                            {&face}),
              0);
    // From z = -0.5 the line travels 0.625, which gives y = 0.05 + 0.375 = 0.425, inside the loop.
    expectAt(0.3f, 0.425f, 0, 1e-4f, "a hit inside the face stays");
    ASSERT_EQ(constructWith("PointSurfacePoint", at(0.5f, 0.1f, -1) + " ((Surface (GeometryInNativeForm data)))",
                            {&face}),
              0);
    // The hit is at y = 0.1 + 0.75 = 0.85, still on the square but past the loop's edge at y =
    // 0.6, so the point moves there.
    expectAt(0.5f, 0.6f, 0, 1e-3f, "a hit beyond the loop moves onto it");
}

TEST_F(GeometryConstructions, CurvesMeetSurfacesAndEachOther)
{
    int32_t status = -1;
    // The line exists only in the expression, so the item lists the surface and no curve.
    EXPECT_EQ(construct("CurveSurfacePoint", line(0.2f, 0.7f, -1, 0.2f, 0.7f, 1) + evaluated("Surface", 8), &status),
              "((Point (GeometryInNativeForm <24 bytes>) (SurfaceCount 1) (SurfaceList {" + std::to_string(s8) +
                  "})))");
    EXPECT_EQ(status, 0);
    expectAt(0.2f, 0.7f, 0, 1e-4f, "the crossing");
    // This line climbs from z = 1 to z = 2 and never reaches the square at z = 0.
    EXPECT_EQ(statusOf("CurveSurfacePoint", line(0, 0, 1, 1, 1, 2) + evaluated("Surface", 8)), 14000272);

    EXPECT_EQ(construct("2CurvePoint", line(0, 0, 0, 2, 2, 0) + line(0, 2, 0, 2, 0, 0), &status),
              "((Point (GeometryInNativeForm <24 bytes>)))");
    EXPECT_EQ(status, 0);
    expectAt(1, 1, 0, 1e-4f, "where the lines cross");
    // These two curves do not touch. The method still succeeds, with the point of the first curve
    // that comes closest to the second.
    construct("2CurvePoint", evaluated("Curve", 5) + line(0, 0, 0, 1, 0, 0), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(geomtest::blobWords(item(), "CurveList"), std::vector<int32_t>{c5});
    expectAt(1, 2, 3, 1e-4f, "the end of curve 5 nearest the x axis");
    // A point made by a nested construction is used but not listed.
    construct("2PointAxis", "(Construct UCurvePoint " + evaluated("Curve", 5) + " (u 0)) " + evaluated("Point", 11),
              &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(geomtest::blobWords(item(), "PointList"), std::vector<int32_t>{p11});
    EXPECT_EQ(integer(31), 1);
}

TEST_F(GeometryConstructions, TwoPointsOnACurveCutItsStoredRange)
{
    // The line covers x from 0 to 1, but the piece is limited to parameters 0.2 to 0.8. The point
    // at x = 2 lies beyond it, so the cut has to end at 0.8 and not at 1.
    const GeometryBlob piece = lineBlob({0, 0, 0}, {1, 0, 0}).Range(0, 0.2f, 0.8f);
    for (const bool reversed : {false, true}) {
        // Swapping the points must not swap the range: the lower parameter stays first.
        const std::string points = reversed ? at(2, 0, 0) + at(0.5f, 0, 0) : at(0.5f, 0, 0) + at(2, 0, 0);
        ASSERT_EQ(constructWith("2PointOnCurve", "((Curve (GeometryInNativeForm data))) " + points, {&piece}), 0);
        EXPECT_EQ(show(result), "((Curve (GeometryInNativeForm <132 bytes>) (GeometryType ParametricCubic)"
                                " (GeometryCompanyOfOrigin UnknownCompanyOfOrigin)))");
        const std::vector<int32_t> blob = geomtest::blobWords(item(), "GeometryInNativeForm");
        ASSERT_EQ(blob.size(), 33u);
        const std::vector<float> range = floatsOf(blob, 18, 3);
        EXPECT_NEAR(range[0], 0.5f, 1e-5f) << reversed;
        EXPECT_NEAR(range[1], 0.8f, 1e-6f) << reversed;
        EXPECT_EQ(range[2], -1.0f);
        // Cutting changes the range words alone; the twelve coordinates are those of the whole
        // line.
        EXPECT_EQ(floatsOf(blob, 21, 12), floatsOf(piece.words, 21, 12)) << "the cubic itself is kept";
    }
    int32_t status = -1;
    // The same point twice is accepted and gives status 0 with equal range ends.
    construct("2PointOnCurve", evaluated("Curve", 5) + at(2, 3, 4) + at(2, 3, 4), &status);
    ASSERT_EQ(status, 0);
    const std::vector<float> empty = floatsOf(geomtest::blobWords(item(), "GeometryInNativeForm"), 18, 2);
    EXPECT_NEAR(empty[0], empty[1], 1e-6f) << "a piece of zero parameter length";
    EXPECT_EQ(geomtest::blobWords(item(), "CurveList"), std::vector<int32_t>{c5});
}

TEST_F(GeometryConstructions, SurfacesMeetInACurveAndLoftIntoSurfacesAndSolids)
{
    int32_t status = -1;
    // The square z = 0 over [0, 3]^2 and an upright one through x = 1.5.
    const GeometryBlob flat = patchBlob(0);
    std::vector<float> upright(48);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Sixteen x, then sixteen y, then sixteen z values. Here x is fixed at 1.5, y runs
            // from 0 to 3 and z from -1.5 to 1.5, so the wall crosses the flat patch along x =
            // 1.5.
            upright[i + 4 * j] = 1.5f;
            upright[16 + i + 4 * j] = static_cast<float>(i);
            upright[32 + i + 4 * j] = static_cast<float>(j) - 1.5f;
        }
    const GeometryBlob wall = GeometryBlob::Surface(1009, upright);
    ASSERT_EQ(constructWith("2SurfaceCurve",
                            "((Surface (GeometryInNativeForm data))) ((Surface (GeometryInNativeForm data)))",
                            {&flat, &wall}),
              0);
    EXPECT_EQ(show(result).substr(0, 31), "((Curve (GeometryInNativeForm <");
    // Neither surface is stored, so there are no ids to list.
    EXPECT_EQ(geomtest::blobWords(item(), "SurfaceList"), std::vector<int32_t>{});
    // Using the meeting curve as an argument checks its shape through its middle, (1.5, 1.5, 0).
    ASSERT_EQ(constructWith("UCurvePoint",
                            "(Construct 2SurfaceCurve ((Surface (GeometryInNativeForm data)))"
                            " ((Surface (GeometryInNativeForm data)))) (u 0.5)",
                            {&flat, &wall}),
              0);
    expectAt(1.5f, 1.5f, 0, 1e-3f, "the middle of the meeting line");
    // The loop overwrites the sixteen z values, which follow 27 leading words and 32 words of x
    // and y. At z = 5 the copy is parallel to the flat patch and the two have no curve in common.
    GeometryBlob high = patchBlob(0);
    for (int k = 0; k < 16; ++k)
        high.SetFloat(27 + 32 + k, 5.0f);
    EXPECT_EQ(constructWith("2SurfaceCurve",
                            "((Surface (GeometryInNativeForm data))) ((Surface (GeometryInNativeForm data)))",
                            {&flat, &high}),
              14000258);

    construct("2CurveSurface", line(0, 0, 0, 1, 0, 0) + line(0, 1, 2, 1, 1, 2), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(show(result).substr(0, 32), "((Surface (GeometryInNativeForm ");
    EXPECT_EQ(geomtest::blobWords(item(), "GeometryInNativeForm")[0], 1025);
    construct("UVSurfacePoint",
              "(Construct 2CurveSurface " + line(0, 0, 0, 1, 0, 0) + line(0, 1, 2, 1, 1, 2) + ") (u 0.5) (v 0.5)",
              &status);
    ASSERT_EQ(status, 0);
    // Halfway between the line at y = 0, z = 0 and the one at y = 1, z = 2.
    expectAt(0.5f, 0.5f, 1, 1e-5f, "the middle of the lofted surface");
    // Arguments are taken in order, so two empty curves give the first one's code; 14000096 needs
    // a good first curve.
    EXPECT_EQ(statusOf("2CurveSurface", "((Curve)) ((Curve))"), 14000095) << "the second is not read";
    EXPECT_EQ(statusOf("2CurveSurface", evaluated("Curve", 5) + " ((Curve))"), 14000096);
}

TEST_F(GeometryConstructions, ALeftHandedSolidHasItsOrientationTurned)
{
    // The squares z = 1 and z = 0 over [0, 3]^2: w runs down, against u x v.
    GeometryBlob low = patchBlob(0), high = patchBlob(0);
    for (int k = 0; k < 16; ++k)
        high.SetFloat(27 + 32 + k, 1.0f);
    // The builder takes the surfaces as one run of words, one after the other; high goes first,
    // which makes the solid left-handed.
    std::vector<int32_t> joined = high.words;
    joined.insert(joined.end(), low.words.begin(), low.words.end());
    std::vector<int32_t> built(2 * joined.size() + 300);
    const int32_t n = 2, spacing = 2, company = 52054, xform = 0, words = static_cast<int32_t>(joined.size());
    const float placement[12] = {};
    int32_t status = -1;
    // The solid is built directly as a reference to compare the method's result with.
    GEO_BUILD_SURF_INTERP_SOLID(&n, joined.data(), &spacing, &words, &company, &xform, placement, built.data(),
                                &status);
    ASSERT_EQ(status, 0);
    // Word 4 is 0 as built, although the check below finds the solid left-handed. Turning that
    // word is therefore the method's own step.
    ASSERT_EQ(built[4], 0);
    int32_t leftHanded = -1;
    ASSERT_EQ(SgmVerifySolid(built.data(), 0.005f, &leftHanded), 0);
    ASSERT_EQ(leftHanded, 1);

    const std::string surfaces = "((Surface (GeometryInNativeForm data))) ((Surface (GeometryInNativeForm data)))";
    ASSERT_EQ(constructWith("2SurfaceSolid", surfaces, {&high, &low}), 0);
    EXPECT_EQ(show(result),
              "((Solid (GeometryInNativeForm <" + std::to_string(4 * built[1]) +
                  " bytes>) (GeometryType SurfaceInterpolatingSolid) (GeometryCompanyOfOrigin CORVALA)))");
    std::vector<int32_t> solid = geomtest::blobWords(item(), "GeometryInNativeForm");
    ASSERT_EQ(solid.size(), static_cast<size_t>(built[1]));
    EXPECT_EQ(solid[4], 1);
    // With the turned word set back, the solid must match the reference word for word. The
    // comparison runs over the solid's length, because the reference buffer has spare room at its
    // end.
    solid[4] = 0;
    EXPECT_TRUE(std::equal(solid.begin(), solid.end(), built.begin())) << "nothing else changes";
    // Upward, the solid stays as built.
    ASSERT_EQ(constructWith("2SurfaceSolid", surfaces, {&low, &high}), 0);
    EXPECT_EQ(geomtest::blobWords(item(), "GeometryInNativeForm")[4], 0);
    // Stored surfaces are listed.
    construct("2SurfaceSolid", evaluated("Surface", 8) + evaluated("Surface", 20), &status);
    EXPECT_EQ(geomtest::blobWords(item(), "SurfaceList").size(), 2u);
}

TEST_F(GeometryConstructions, InputsTheBuildersRefuseGiveTheMethodsCodes)
{
    const std::string curves = "((Curve (GeometryInNativeForm data))) ((Curve (GeometryInNativeForm data)))";
    const std::string surfaces = "((Surface (GeometryInNativeForm data))) ((Surface (GeometryInNativeForm data)))";
    const GeometryBlob line = lineBlob({0, 0, 0}, {1, 0, 0});
    GeometryBlob unknownCurve = line;
    // Word 0 alone is altered, so the argument still reads as a curve with geometry and the
    // refusal comes from building the surface.
    unknownCurve.words[0] = 102;
    const GeometryBlob flat = patchBlob(0);
    GeometryBlob unknownSurface = flat;
    unknownSurface.words[0] = 999;
    // A patch that waves through z = 0: the meeting curve outgrows the
    // room the method gives it.
    GeometryBlob wavy = patchBlob(0);
    // Row 0 becomes 1.4, -2.1, 2.1, -1.4 and row 1 is -2, 3, -3, 2, so the sign changes along both
    // directions of the patch.
    const float z[4] = {-2, 3, -3, 2};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            wavy.SetFloat(27 + 32 + i + 4 * j, z[i] * (j % 2 ? 1.0f : -0.7f));
    // Length words whose byte count overflows 32 bits.
    GeometryBlob longer = line, longest = line;
    // Four times 0x40000010 is 0x100000040; cut to 32 bits that is 64, which would look like a
    // small valid size.
    longer.words[1] = 0x40000010;
    // Four times INT32_MAX wraps to -4 in 32 bits.
    longest.words[1] = INT32_MAX;
    const std::string onCurve = "((Curve (GeometryInNativeForm data))) " + at(0, 0, 0) + at(1, 0, 0);
    const struct {
        const char* method;
        // Refers to the strings declared above, which live as long as the table. StatusCase, used
        // further down, stores copies because its arguments are put together on the spot.
        const std::string& arguments;
        std::vector<const GeometryBlob*> blobs;
        int32_t status;
    } cases[] = {
        {"2CurveSurface", curves, {&line, &unknownCurve}, 14000312},
        {"2SurfaceSolid", surfaces, {&flat, &unknownSurface}, 14000313},
        {"2SurfaceCurve", surfaces, {&flat, &wavy}, 14000257},
        {"2PointOnCurve", onCurve, {&longer}, 14000362},
        {"2PointOnCurve", onCurve, {&longest}, 14000362},
    };
    for (const auto& c : cases) {
        const double held = memstatistics(LpApplication).bytesHeld;
        EXPECT_EQ(constructWith(c.method, c.arguments, c.blobs), c.status) << c.method;
        // Whatever the method took before the refusal has to be returned, so the count must be
        // back where it was.
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, held) << c.method;
    }
}

TEST_F(GeometryConstructions, FailuresGiveBackEveryBlock)
{
    // One large chunk, so that only the methods' own blocks come and go.
    LpEvalCleanup(context);
    // The size is 1 << 22 = 4194304. Parsing happens between the two readings of bytesHeld, so the
    // expression must fit in this chunk; a further chunk would look like a block not given back.
    context = lpnewcontext(1 << 22);
    ASSERT_NE(context, nullptr);
    const std::string curve = evaluated("Curve", 5);
    const std::string surface = evaluated("Surface", 8);
    const std::string empty = "(Evaluate GeometryDefinition ())";
    // The rows cover wrong counts, wrong kinds and missing geometry. Where an argument fails after
    // others were read, the blocks of those earlier ones have to be returned too: the two points
    // of 2PointOnCurve have different codes, and 14000368 comes after the curve and the first
    // point.
    const constructtest::StatusCase cases[] = {
        {"2PointCurve", at(0, 0, 0), 14000069},
        {"2PointCurve", at(0, 0, 0) + curve, 14000074},
        {"2PointCurve", "((Point)) " + at(0, 0, 0), 14000075},
        {"2PointOnCurve", curve + at(0, 0, 0), 14000359},
        {"2PointOnCurve", curve + at(0, 0, 0) + at(0, 0, 0) + at(0, 0, 0), 14000358},
        {"2PointOnCurve", curve + at(0, 0, 0) + empty, 14000366},
        {"2PointOnCurve", curve + at(0, 0, 0) + curve, 14000367},
        {"2PointOnCurve", "((Curve)) " + at(0, 0, 0) + at(0, 0, 0), 14000362},
        {"2PointOnCurve", curve + at(0, 0, 0) + "((Point))", 14000368},
        {"2SurfaceCurve", surface + curve, 14000104},
        {"2SurfaceCurve", surface + "((Surface))", 14000106},
        {"2SurfaceSolid", surface + "((Surface))", 14000116},
        {"2SurfaceSolid", "((Surface)) " + surface, 14000115},
        {"2CurveSurface", curve + curve + curve, 14000090},
        {"2CurvePoint", curve + "((Curve))", 14000096},
        {"2CurvePoint", empty + curve, 14000081},
        {"CurveSurfacePoint", curve + "((Surface))", 14000271},
        {"CurveSurfacePoint", line(0, 0, 5, 1, 0, 5) + surface, 14000272},
        {"PointCurvePoint", at(0, 0, 0) + "((Curve))", 14000254},
        {"PointCurveUOnCurve", at(0, 0, 0) + surface, 14000232},
        {"PointSurfaceUVOnSurface", "((Point)) " + surface, 14000243},
        {"PointSurfacePoint", at(0, 0, 0) + "((Surface))", 14000280},
        {"UVSurfacePoint", surface + " (u 0) (v 9)", 14000330},
        {"UCurvePoint", "((Curve)) (u 0)", 14000321},
    };
    for (const auto& c : cases) {
        const double held = memstatistics(LpApplication).bytesHeld;
        EXPECT_EQ(statusOf(c.method, c.arguments), c.status) << c.method << " " << c.arguments;
        EXPECT_EQ(memstatistics(LpApplication).bytesHeld, held) << c.method << " " << c.arguments;
    }
}

} // namespace

namespace {

// Constructions whose blocks run out, one request after another.
class ConstructionMemory : public LpTest {
};

TEST_F(ConstructionMemory, ARefusedBlockEndsTheMethodAndGivesTheOthersBack)
{
    LpEvalCleanup(context);
    context = lpnewcontext(1 << 22);
    ASSERT_NE(context, nullptr);
    // The curves are nested constructions, so the requests made while building the arguments are
    // among those that get refused.
    const std::string lines = "(Construct 2PointCurve " + at(0, 0, 0) + at(1, 0, 0) + ") (Construct 2PointCurve " +
                              at(0, 1, 1) + at(1, 1, 1) + ")";
    // Refusals are expected here, so the message is switched off and the error output captured to
    // keep them out of the test log.
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    for (const char* method : {"2CurveSurface", "2CurvePoint", "PointCurvePoint"}) {
        // PointCurvePoint needs a point and a curve, the other two methods take two curves.
        const std::string arguments = std::strcmp(method, "PointCurvePoint") == 0
                                          ? at(0, 0, 0) + "(Construct 2PointCurve " + at(0, 0, 0) + at(1, 0, 0) + ")"
                                          : lines;
        int32_t status = -1;
        int32_t failures = 0;
        // Each pass lets the evaluation get one request further. The loop ends when it succeeds,
        // which means that the refusal point was past its last request; the limit of 200 stops a
        // method that never succeeds.
        for (int32_t n = 1; n < 200 && status != 0; ++n) {
            // Parsed before the refusal is armed, so that parsing is not what fails.
            LpNode* expression = parse(("(Construct " + std::string(method) + " " + arguments + ")").c_str());
            const double held = memstatistics(LpApplication).bytesHeld;
            LpNode* result = nullptr;
            rawheapfailafter(n);
            status = LpaEvaluateExpression(context, expression, &result);
            // Switched off at once, or the next parse could be refused.
            rawheapfailafter(0);
            EXPECT_EQ(memstatistics(LpApplication).bytesHeld, held) << method << " " << n;
            if (status != 0)
                ++failures;
        }
        EXPECT_EQ(status, 0) << method;
        // Without at least one failure the loop would have proved nothing about giving blocks
        // back.
        EXPECT_GT(failures, 0) << method;
    }
    // Ends the capture; the text itself is not checked.
    testing::internal::GetCapturedStderr();
}

} // namespace
