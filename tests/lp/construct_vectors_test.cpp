// Constructions of vectors, axes and planes, and the argument frame that
// every construction method shares.
#include "construct_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using constructtest::at;
using constructtest::evaluated;
using constructtest::show;

// Runs construction methods by name on argument text and checks the list they give, its packed
// native block and the status. Most tests call construct, compare the whole printed result, then
// read single attributes of the item it left behind, so those reads belong to the latest construct
// call. Where only the failure matters, statusOf gives the status alone. Arguments are either
// immediate points or evaluated stored entities, and only the stored ones show up in the count and
// list attributes of the result.
TEST_F(Constructions, ThreePointsMakeAPlaneWithItsFrame)
{
    int32_t status = -1;
    // The normal is the cross product of the edges from the first point: (1,0,0) x (0,1,0) =
    // (0,0,1). The tip is the base plus that normal.
    EXPECT_EQ(construct("3PointPlane", at(0, 0, 0) + at(1, 0, 0) + at(0, 1, 0), &status),
              "((Plane (GeometryInNativeForm <40 bytes>) (GeometryType SgmPlane) (GeometryCompanyOfOrigin CORVALA)"
              " (Normal [0 0 1]) (Displacement [0 0 1]) (Base [0 0 0]) (Tip [0 0 1])))");
    EXPECT_EQ(status, 0);
    // Base, normal, the first point again and a last word of 0.
    const std::vector<int32_t> block = geomtest::blobWords(item(), "GeometryInNativeForm");
    // Ten words make the 40 bytes printed above. The zero in the last place has the same bits as a
    // float or as an integer, so one float array can describe the whole block.
    const float expected[10] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(block.size(), 10u);
    // Compares bits, not values, so a negative zero in the block would fail here although it
    // equals 0.
    EXPECT_EQ(std::memcmp(block.data(), expected, sizeof expected), 0);

    // The method name is matched without regard to case. Here the edges are (0,1,0) and (1,0,0),
    // whose cross product is (0,0,-1): swapping the second and third points turns the normal over.
    EXPECT_EQ(construct("3pointplane", at(2, 0, 0) + at(2, 1, 0) + at(3, 0, 0), &status),
              "((Plane (GeometryInNativeForm <40 bytes>) (GeometryType SgmPlane) (GeometryCompanyOfOrigin CORVALA)"
              " (Normal [0 0 -1]) (Displacement [0 0 -1]) (Base [2 0 0]) (Tip [2 0 -1])))");
    EXPECT_EQ(status, 0);
    // Collinear points: a zero normal and no error.
    EXPECT_EQ(construct("3PointPlane", at(0, 0, 0) + at(1, 1, 1) + at(2, 2, 2), &status),
              "((Plane (GeometryInNativeForm <40 bytes>) (GeometryType SgmPlane) (GeometryCompanyOfOrigin CORVALA)"
              " (Normal [0 0 0]) (Displacement [0 0 0]) (Base [0 0 0]) (Tip [0 0 0])))");
    EXPECT_EQ(status, 0);
}

TEST_F(Constructions, StoredArgumentsAreListedBySourceIdInArgumentOrder)
{
    int32_t status = -1;
    // An immediate point sits between two stored ones, and label 11 comes before label 7. The
    // count must therefore be 2, not 3, and the list must keep argument order instead of sorting
    // by label.
    construct("3PointPlane", evaluated("Point", 11) + at(0, 0, 7) + evaluated("Point", 7), &status);
    // Stops the test on failure, since the reads below need the item this call built.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(integer(31), 2) << "(PointCount 2), read back as an integer";
    EXPECT_EQ(geomtest::blobWords(item(), "PointList"), (std::vector<int32_t>{p11, p7}));
    // A count holds its number as text.
    LpNode* values = nullptr;
    ASSERT_EQ(LpaSearchForAttribute(context, "PointCount", item(), &values), 0);
    EXPECT_STREQ(LpSTRING(static_cast<LpNode*>(values->value)), "2");
}

TEST_F(Constructions, AVectorGivesThePlaneNormalToItAndAPlaneItsNormal)
{
    int32_t status = -1;
    // The block here has nine words, not the ten of the three point plane, because the first point
    // is not repeated. The tip is one unit from the base: [1 2 3] + [0 0 1] = [1 2 4].
    EXPECT_EQ(construct("VectorPlane", evaluated("Vector", 4), &status),
              "((Plane (GeometryInNativeForm <36 bytes>) (GeometryType SgmPlane) (GeometryCompanyOfOrigin CORVALA)"
              " (VectorCount 1) (VectorList {40}) (Normal [0 0 1]) (Displacement [0 0 1]) (Base [1 2 3])"
              " (Tip [1 2 4])))");
    EXPECT_EQ(status, 0);
    // Base and unit normal, then three words of 0.
    const float plane[9] = {1, 2, 3, 0, 0, 1, 0, 0, 0};
    std::vector<int32_t> block = geomtest::blobWords(item(), "GeometryInNativeForm");
    ASSERT_EQ(block.size(), 9u);
    EXPECT_EQ(std::memcmp(block.data(), plane, sizeof plane), 0);

    // The plane's normal is used as read: the tip lies 2 from the base.
    EXPECT_EQ(construct("PlaneVector", evaluated("Plane", 4), &status),
              "((Vector (GeometryInNativeForm <36 bytes>) (GeometryType SgmVector) (GeometryCompanyOfOrigin CORVALA)"
              " (PlaneCount 1) (PlaneList {50}) (Normal [0 0 2]) (Displacement [0 0 2]) (Base [1 2 3])"
              " (Tip [1 2 5])))");
    EXPECT_EQ(status, 0);
    // The block carries the same unscaled normal as the printed attributes, so its sixth word is 2
    // where the plane's block above had 1.
    const float vector[9] = {1, 2, 3, 0, 0, 2, 0, 0, 0};
    block = geomtest::blobWords(item(), "GeometryInNativeForm");
    ASSERT_EQ(block.size(), 9u);
    EXPECT_EQ(std::memcmp(block.data(), vector, sizeof vector), 0);
}

TEST_F(Constructions, TwoPointsGiveAnAxisOrAVector)
{
    int32_t status = -1;
    // The first argument is the base and the second the tip, so the displacement is (4,5,6) -
    // (1,2,3) = (3,3,3). Both points are stored, which is why the count and the list follow.
    EXPECT_EQ(construct("2PointAxis", evaluated("Point", 7) + evaluated("Point", 11), &status),
              "((Axis (Base [1 2 3]) (Tip [4 5 6]) (Displacement [3 3 3]) (PointCount 2) (PointList {" +
                  std::to_string(p7) + " " + std::to_string(p11) + "})))");
    EXPECT_EQ(status, 0);
    // Two equal points are no error: the vector has zero displacement and status 0. Immediate
    // points leave no point count or list in the result.
    EXPECT_EQ(construct("2PV", at(1, 1, 1) + at(1, 1, 1), &status),
              "((Vector (Base [1 1 1]) (Tip [1 1 1]) (Displacement [0 0 0])))");
    EXPECT_EQ(status, 0);
}

TEST_F(Constructions, TheSurfaceNormalAndTheCurveTangentAtTheNearestPoints)
{
    int32_t status = -1;
    // Surface 8 is the unit square in z = 0.
    EXPECT_EQ(construct("SurfacePointNormal", evaluated("Surface", 8) + at(0.25f, 0.5f, 3), &status),
              "((Vector (GeometryDefinition <36 bytes>) (Displacement [0 0 1]) (Base [0.25 0.5 0]) (Tip [0.25 0.5 1])"
              " (SurfaceCount 1) (SurfaceList {" +
                  std::to_string(s8) + "})))");
    EXPECT_EQ(status, 0);
    const std::vector<int32_t> block = geomtest::blobWords(item(), "GeometryDefinition");
    ASSERT_EQ(block.size(), 9u);
    // The leading three words are compared as integers; the six after them are not looked at here.
    EXPECT_EQ((std::vector<int32_t>(block.begin(), block.begin() + 3)), (std::vector<int32_t>{30, 9, 52054}));

    // Curve 5 runs from (1, 2, 3) to (4, 5, 6).
    construct("CurvePointTangent", evaluated("Curve", 5) + evaluated("Point", 11), &status);
    ASSERT_EQ(status, 0);
    // The direction (3, 3, 3) has length 3 * sqrt(3), so each component of the unit tangent is 1 /
    // sqrt(3), about 0.577.
    const float unit = static_cast<float>(1 / std::sqrt(3.0));
    const std::vector<float> tangent = floats(11, 3);
    for (const float value : tangent)
        EXPECT_NEAR(value, unit, 1e-6f);
    const std::vector<float> base = floats(12, 3);
    EXPECT_NEAR(base[0], 4, 1e-4f);
    EXPECT_NEAR(base[2], 6, 1e-4f);
    EXPECT_EQ(integer(32), 1) << "CurveCount";
    // Both arguments are stored entities, so the curve and the point each get a list of their own.
    EXPECT_EQ(geomtest::blobWords(item(), "CurveList"), std::vector<int32_t>{c5});
    EXPECT_EQ(geomtest::blobWords(item(), "PointList"), std::vector<int32_t>{p11});
}

TEST_F(Constructions, DegenerateNormalsAndTangentsFailAndGiveTheirBlocksBack)
{
    // A strip 3 long and 3e-8 wide, whose Pu x Pv is shorter than 1e-6, and
    // a curve of four equal points, which has no tangent.
    std::vector<float> patch(48, 0.0f);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            patch[i + 4 * j] = static_cast<float>(i);
            // The last row reaches 3e-8, so the cross product is about 3 * 3e-8 = 9e-8 long, well
            // under the 1e-6 limit.
            patch[16 + i + 4 * j] = 1e-8f * static_cast<float>(j);
        }
    const int32_t flat = storedSurface(31, GeometryBlob::Surface(1009, patch));
    // Twelve equal floats are four points at (2, 2, 2).
    const int32_t dot = storedCurveBlob(32, GeometryBlob::Curve(111, std::vector<float>(12, 2.0f)));
    ASSERT_GT(flat, 0);
    ASSERT_GT(dot, 0);
    // Taken after both entities are stored, so that their own memory does not count as a leak. The
    // two failing calls below must bring the total back to exactly this number.
    const double held = memstatistics(LpApplication).bytesHeld;
    EXPECT_EQ(statusOf("SurfacePointNormal", evaluated("Surface", 31) + at(1.5f, 0, 1)), 14000350);
    EXPECT_EQ(statusOf("CurvePointTangent", evaluated("Curve", 32) + at(0, 0, 0)), 14000341);
    EXPECT_EQ(memstatistics(LpApplication).bytesHeld, held) << "the copies of the native forms went back";
}

TEST_F(Constructions, ArgumentsAreCountedEvaluatedAndCheckedInThatOrder)
{
    const std::string curve = evaluated("Curve", 5);
    const std::string empty = "(Evaluate GeometryDefinition ())";
    // For 2PointAxis the codes show the stages: 129 and 130 for too few and too many arguments,
    // 131 and 132 for a failed evaluation of the first and second, 133 and 134 for a wrong kind,
    // 135 and 136 for the right kind without usable contents. A row with two faults shows which is
    // met first: a curve followed by an empty evaluation gives 132, not 133.
    const constructtest::StatusCase cases[] = {
        {"2PointAxis", at(0, 0, 0), 14000129},
        {"2PointAxis", at(0, 0, 0) + at(0, 0, 1) + at(0, 0, 2), 14000130},
        {"2PointAxis", empty + at(0, 0, 1), 14000131},
        {"2PointAxis", at(0, 0, 1) + empty, 14000132},
        {"2PointAxis", curve + curve, 14000133},
        {"2PointAxis", at(0, 0, 1) + curve, 14000134},
        // Every evaluation comes before the first kind check.
        {"2PointAxis", curve + empty, 14000132},
        {"2PointAxis", "x y", 14000131},
        {"2PointAxis", "((Point (Label 3))) ((Point (Label 3)))", 14000135},
        {"2PointAxis", at(0, 0, 1) + "((Point (Label 3)))", 14000136},
        {"2PointVector", "((Curve)) ((Point))", 14000123},
        {"2PointVector", at(0, 0, 1) + "((Point))", 14000126},
        {"3PointPlane", at(0, 0, 0) + at(0, 0, 1), 14000369},
        {"3PointPlane", at(0, 0, 0) + at(0, 0, 1) + empty, 14000373},
        {"3PointPlane", at(0, 0, 0) + at(0, 0, 1) + curve, 14000376},
        {"3PointPlane", at(0, 0, 0) + at(0, 0, 1) + "((Point))", 14000379},
        {"SurfacePointNormal", at(0, 0, 0), 14000342},
        {"VectorPlane", at(0, 0, 0), 14000383},
        {"VectorPlane", "((VectorImmediate 0 0 1))", 14000383},
        {"VectorPlane", evaluated("Vector", 4) + at(0, 0, 0), 14000381},
        {"VectorPlane", "((Vector (Displacement 1)))", 14000384},
        {"PlaneVector", evaluated("Vector", 4), 14000388},
        {"PlaneVector", "((Plane))", 14000389},
        {"SurfacePointNormal", at(0, 0, 0) + at(0, 0, 0), 14000346},
        {"SurfacePointNormal", "((Surface)) " + at(0, 0, 0), 14000348},
        {"SurfacePointNormal", evaluated("Surface", 8) + "((Point))", 14000349},
        {"CurvePointTangent", curve + curve, 14000338},
        {"CurvePointTangent", "((Curve)) " + at(0, 0, 0), 14000339},
        {"CurvePointTangent", empty + empty, 14000335},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusOf(c.method, c.arguments), c.status) << c.method << " " << c.arguments;
}

TEST_F(Constructions, ABareItemIsEvaluatedAsAnOperatorList)
{
    LpNode* direct = nullptr;
    const int32_t dispatched = LpaEvaluateExpression(context, parse_("(Point (Id 1))"), &direct);
    // Without a failure here the comparison below would prove nothing. The evaluator's own status
    // must come through the construction unchanged, not replaced by the method's 14000131.
    ASSERT_NE(dispatched, 0);
    EXPECT_EQ(statusOf("2PointAxis", "(Point (Id 1)) " + at(0, 0, 0)), dispatched);
}

TEST_F(Constructions, AFrameAxisUnderLocationBecomesItsAxis)
{
    // Goes straight to the evaluator without a construction method. The axis starts at the frame's
    // origin and is one unit long, so the tip is (10 - 1, 20, 30).
    LpNode* expression = parse_("(Evaluate Location ((Coord (Id 7.2))))");
    LpNode* list = nullptr;
    ASSERT_EQ(LpaEvaluateExpression(context, expression, &list), 0);
    // Frame 7 at (10, 20, 30): its second axis runs along -x.
    EXPECT_EQ(show(list), "((Axis (Base [10 20 30]) (Tip [9 20 30]) (Displacement [-1 0 0])))");
}

} // namespace
