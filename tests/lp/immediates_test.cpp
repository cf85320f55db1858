// Immediates, stored vectors, axes and coordinate frames under the
// "GeometryDefinition" evaluation.
#include "geometry_eval_fixture.h"

#include "lp/eval/geometry_evaluators.h"

#include <gtest/gtest.h>

namespace {

using geomtest::show;

// Each test gets newly built geometry, and the helpers differ in what they keep: the text of the
// whole result, or the status alone.
class Immediates : public GeometryEvalTest {
protected:
    void SetUp() override
    {
        GeometryEvalTest::SetUp();
        buildGeometry();
    }
    std::string result(const std::string& items, int32_t* status)
    {
        LpNode* list = geometry(items, status);
        return show(list);
    }
    // Serves items that end the evaluation, where only the code matters and the list is ignored.
    int32_t statusOf(const std::string& items)
    {
        int32_t status = -1;
        geometry(items, &status);
        return status;
    }
};

// Three numbers are taken as they stand. A fourth names the coordinate frame they are given in,
// and the result is converted out of it.
TEST_F(Immediates, APointImmediateBecomesAPoint)
{
    int32_t status = -1;
    // Both kinds lose their own keyword and become a Point, so later steps need to handle one form
    // only.
    EXPECT_EQ(result("(PointImmediate 1 2 3) (ScreenPick 4 5 6)", &status),
              "((Point (GeometryDefinition [1 2 3])) (Point (GeometryDefinition [4 5 6])))");
    EXPECT_EQ(status, 0);
    // In frame 7 (cylindrical): r 2, theta 90, z 3 is (0, 2, 3) in the
    // frame, (-2, 0, 3) once rotated, then moved by the origin.
    EXPECT_EQ(result("(PointImmediate 2 90 3 7)", &status), "((Point (GeometryDefinition [8 20 33])))");
    // A vector is rotated but not moved.
    EXPECT_EQ(result("(VectorImmediate 1 0 0 7)", &status), "((Vector (Displacement [0 1 0])))");
}

TEST_F(Immediates, BadImmediatesEndTheEvaluation)
{
    struct Case {
        const char* items;
        int32_t status;
    };
    // Too few and too many numbers have separate codes, but the frame is checked before the
    // surplus: with frame 7 a fifth number gives 14000031, with the unknown frame 8 it gives
    // 14000032. 4294967303 is 2^32 + 7 and would turn into the valid frame 7 if it were cut to 32
    // bits, so it must be refused. A ScreenPick takes no frame, which makes its fourth number a
    // surplus.
    const Case cases[] = {
        {"(PointImmediate 1 2)", 14000030},
        {"(PointImmediate 1 2 3 7 5)", 14000031},
        {"(PointImmediate 1 2 3 8 5)", 14000032},
        {"(PointImmediate 1 2 3 x7)", 14000032},
        {"(PointImmediate 1 2 3 -7)", 14000032},
        {"(PointImmediate 1 2 3 12345678901)", 14000032},
        {"(PointImmediate 1 2 3 4294967303)", 14000032},
        {"(PointImmediate 1 (2) 3)", 14000032},
        {"(VectorImmediate 1 2)", 14000033},
        {"(VectorImmediate 1 2 3 7 1)", 14000034},
        {"(VectorImmediate 1 2 3 9)", 14000035},
        {"(ScreenPick 1 2)", 14000027},
        {"(ScreenPick 1 2 3 4)", 14000028},
        {"(ScreenPick 1 2 ())", 14000029},
        {"(AxisImmediate (Point (Label 7)))", 14000033},
        {"(AxisImmediate (Point (Label 7)) (Point (Label 11)) (Point (Label 12)))", 14000034},
        {"(Grid (Id 1))", 14000019},
        {"(Patch (Id 1))", 14000019},
        {"(Banana 1)", 14000019},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusOf(c.items), c.status) << c.items;
}

TEST_F(Immediates, AnAxisImmediateJoinsItsEnds)
{
    int32_t status = -1;
    // The ends may be of different kinds, here a stored point and an immediate one. The
    // displacement is tip minus base: 4-1, 4-2, 4-3.
    EXPECT_EQ(result("(AxisImmediate (Point (Label 7)) (PointImmediate 4 4 4))", &status),
              "((Axis (Base [1 2 3]) (Tip [4 4 4]) (Displacement [3 2 1])))");
    EXPECT_EQ(status, 0);
    // An end too long for its text.
    std::string longEnd = "(PointImmediate 1 2 3";
    // The padding brings the end to at least 600 characters, and the length has to be what fails
    // here.
    while (longEnd.size() < 600)
        longEnd += " (x 1)";
    EXPECT_EQ(statusOf("(AxisImmediate (Point (Label 7)) " + longEnd + "))"), 14000035);
    // An Axis that has both ends is passed through without a look at their values. One without a
    // Tip gets an error recorded in the item.
    EXPECT_EQ(result("(Axis (Base 0)) (Axis (Base 0) (Tip 1))", &status),
              "((Axis (Base 0) (Error (Base 14000039))) (Axis (Base 0) (Tip 1)))");
}

TEST_F(Immediates, AStoredVectorGainsItsBaseDisplacementAndTip)
{
    int32_t status = -1;
    // The tip is derived from the other two: base [1 2 3] plus displacement [0 0 2] gives [1 2 5].
    EXPECT_EQ(result("(Vector (Label 4))", &status),
              "((Vector (Label 4) (Id 40) (GeometryInNativeForm <36 bytes>) (GeometryType SgmVector)"
              " (GeometryCompanyOfOrigin CORVALA) (Displacement [0 0 2]) (Base [1 2 3]) (Tip [1 2 5])))");
    // Unlike a bad immediate, a vector that cannot be found does not stop the list: each item
    // carries its own errors and the status stays 0.
    EXPECT_EQ(result("(Vector (Id 41)) (Vector)", &status),
              "((Vector (Id 41) (Error (GeometryInNativeForm 13000107)) (Error (GeometryDefinition 13000107)))"
              " (Vector (Error (GeometryInNativeForm 14000038)) (Error (GeometryDefinition 14000038))))");
    EXPECT_EQ(status, 0);
}

TEST_F(Immediates, AFrameGainsItsOriginMatrixAndType)
{
    testing::internal::CaptureStdout();
    int32_t status = -1;
    LpNode* list = geometry("(Coord (Label 7)) (Coord (Id 7)) (Coord (Id 7.4)) (Coord (Id 7.2x)) (Coord (Id 8)) (Coord)",
                            &status);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The whole list of six frames is expected to print the notice exactly once.
    EXPECT_EQ(printed, "LpaEvalGeometryCoorinateFrame needs to DbGetCoordFrame by id instead of by label!\n");
    const std::vector<std::string> items = [&] {
        std::vector<std::string> v;
        // The list ends at the first node that is not a cell, so the walk tests the tag and not
        // for a null pointer.
        for (LpNode* cell = list; cell->tag == LP_TAG_CELL; cell = cell->next)
            v.push_back(show(static_cast<LpNode*>(cell->value)));
        return v;
    }();
    // This has to be an ASSERT, because the lines below index all six entries.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "(Coord (Label 7) (Origin [10 20 30]) (RotationMatrix <36 bytes>) (CoordinateFrameType #2))");
    EXPECT_EQ(items[1], "(Coord (Id 7) (Origin [10 20 30]) (RotationMatrix <36 bytes>) (CoordinateFrameType #2))");
    // A frame has axes 1 to 3, so 7.4 names none, and 7.2x is refused as a whole. Both keep their
    // id text and differ in code from frame 8, which is not stored.
    EXPECT_EQ(items[2], "(Coord (Id 7.4) (Error (GeometryDefinition 14000037)))");
    EXPECT_EQ(items[3], "(Coord (Id 7.2x) (Error (GeometryDefinition 14000037)))");
    EXPECT_EQ(items[4], "(Coord (Id 8) (Error (GeometryDefinition 13000056)))");
    EXPECT_EQ(items[5], "(Coord (Error (Origin 14000036)))");
    auto* first = static_cast<LpNode*>(list->value);
    const std::vector<int32_t> matrix = geomtest::blobWords(first, "RotationMatrix");
    // Nine words of four bytes make up the 36 bytes compared next, so a shorter blob must stop the
    // test here.
    ASSERT_EQ(matrix.size(), 9u);
    EXPECT_EQ(std::memcmp(matrix.data(), geomtest::kFrameAxes, 36), 0);
}

TEST_F(Immediates, AFrameAxisBecomesTheAxisFromTheOriginAlongIt)
{
    // The tip is the origin plus the chosen axis. For axis 1 that is [10 20 30] plus [0 1 0],
    // which gives [10 21 30].
    int32_t status = -1;
    // Frame 7 at (10, 20, 30): its first axis runs along y, its third along z.
    EXPECT_EQ(result("(Coord (Id 7.1)) (Coord (Id 7.3))", &status),
              "((Axis (Base [10 20 30]) (Tip [10 21 30]) (Displacement [0 1 0]))"
              " (Axis (Base [10 20 30]) (Tip [10 20 31]) (Displacement [0 0 1])))");
    EXPECT_EQ(status, 0);
}

} // namespace
