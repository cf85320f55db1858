/*
 * Exercises the helpers behind trimmed surfaces on small literal data: crossing a cubic segment
 * with a constant-parameter line, sorting and pairing crossings, finding the nearest loop point
 * and reading loops from a face blob. Each helper hands results back through pointers and uses its
 * return value to tell cases apart, so the tests check both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/eval/trim_param_toolkit.h"
#include "sgm/support/trimmed_faces.h"
#include "sgm/support/trim_loops.h"

namespace {

using namespace f7test;

// A segment is twelve floats: u at both ends, its two end tangents, the same four for v, then here
// the end values of u and v again.
TEST(TrimSegmentCrossing, ASegmentOnTheLineGivesBothEnds)
{
    // u0 = u1 = 0.5 with zero tangents: constant in u.
    const float seg[12] = {0.5f, 0.5f, 0, 0, 0.1f, 0.9f, 0.8f, 0.8f, 0.5f, 0.5f, 0.1f, 0.9f};
    int32_t n = -1;
    double others[9], params[3];
    // The line is off by 1e-8, inside the tolerance of 1e-6, so the segment counts as lying on it
    // and both ends come back, at parameters 0 and 1.
    EXPECT_EQ(TrmSfCbIntDbl(seg, 1, 0.50000001, 1e-6, &n, others, params), -1);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(params[0], 0);
    EXPECT_EQ(params[1], 1);
    EXPECT_NEAR(others[0], 0.1, 1e-7);
    EXPECT_NEAR(others[1], 0.9, 1e-7);

    EXPECT_EQ(TrmSfCbIntDbl(seg, 1, 0.6, 1e-6, &n, others, params), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(TrmSfCbIntDbl(seg, 3, 0.5, 1e-6, &n, others, params), 1);
}

TEST(TrimSegmentCrossing, CubicAndStraightSegmentsCrossWhereTheyShould)
{
    std::vector<float> line;
    AppendLine(line, 0.2f, 0.1f, 0.8f, 0.7f);
    int32_t n = 0;
    double others[9], params[3];
    // u = 0.2 + 0.6s reaches 0.5 at s = 0.5, where v = 0.1 + 0.6 * 0.5 = 0.4.
    ASSERT_EQ(TrmSfCbIntDbl(line.data(), 1, 0.5, 1e-6, &n, others, params), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(params[0], 0.5, 1e-6);
    EXPECT_NEAR(others[0], 0.4, 1e-7);
    EXPECT_NEAR(others[6], 0.6, 1e-6);
    // v(s) = s with u(s) an S-curve crossing 0.5 three times.
    const float wave[12] = {0, 1, 4, 4, 0, 1, 1, 1, 0, 1, 0, 1};
    ASSERT_EQ(TrmSfCbIntDbl(wave, 1, 0.5, 1e-6, &n, others, params), 0);
    EXPECT_EQ(n, 3);
    for (int32_t k = 0; k < n; ++k) {
        // u(s) = 2 s^3 ... evaluated back at each root.
        const double s = params[k];
        // Ends 0 and 1 with tangents 4 and 4 give u(s) = 6s^3 - 9s^2 + 4s, which equals 0.5 at s =
        // 0.5 and near 0.211 and 0.789.
        const double a = 2 * (0 - 1) + 4 + 4, b = 3 * (1 - 0) - 8 - 4;
        EXPECT_NEAR(((a * s + b) * s + 4) * s, 0.5, 1e-9);
        EXPECT_NEAR(others[k], s, 1e-9);
    }
}

TEST(TrimRowSort, MergingDropsNearEqualKeysButKeepsTheEnds)
{
    std::vector<double> rows = {1, 0.5 + 1e-7, 0, 0.5, 1e-7};
    int32_t count = 5;
    // Sorted, the keys are 0, 1e-7, 0.5, 0.5 + 1e-7, 1; the near-equal ones merge and count drops
    // from 5 to 3.
    ASSERT_EQ(BubbleSortDbl(1, 1, rows.data(), &count, 1, 1e-6), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 0.5);
    EXPECT_EQ(rows[2], 1);

    // Whole rows move with their key.
    std::vector<double> pairs = {3, 30, 1, 10, 2, 20};
    count = 3;
    ASSERT_EQ(BubbleSortDbl(0, 1, pairs.data(), &count, 2, 0), 0);
    EXPECT_EQ(pairs, (std::vector<double>{1, 10, 2, 20, 3, 30}));
    count = 1;
    EXPECT_EQ(BubbleSortDbl(0, 1, pairs.data(), &count, 2, 0), 1);
    count = 3;
    // The key column counts from 1, so rows of width 2 have no column 3.
    EXPECT_EQ(BubbleSortDbl(0, 3, pairs.data(), &count, 2, 0), 1);
    EXPECT_EQ(BubbleSortDbl(0, 1, pairs.data(), &count, 22, 0), 1);
}

TEST(TrimCrossingPairs, OddCrossingsOfALoopMakeOneInterval)
{
    std::vector<TrmSfCrossing> hits = {{0.2, 0, 1, 0, 0}, {0.2, 0, 1, 0, 0}, {0.8, 0, -1, 0, 0}};
    double values[4] = {};
    int32_t n = 0;
    // The repeated 0.2 collapses, leaving one interval; n counts its two end values, not
    // intervals.
    TrmSfuvsrt(0, 4, 3, hits.data(), &n, values);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(values[0], 0.2);
    EXPECT_EQ(values[1], 0.8);

    // An even count without crossings along the line: the sorted values.
    std::vector<TrmSfCrossing> four = {{0.9, 0, 1, 0, 0}, {0.1, 0, 1, 0, 0}, {0.6, 0, 1, 0, 0}, {0.3, 0, 1, 0, 0}};
    TrmSfuvsrt(0, 4, 4, four.data(), &n, values);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{0.1, 0.3, 0.6, 0.9}));
    TrmSfuvsrt(0, 4, 1, four.data(), &n, values);
    EXPECT_EQ(n, 0);
}

TEST(TrimLoopNearestPoint, InsideASegmentOrAtACorner)
{
    const std::vector<float> square = UnitSquare();
    double u = 0, v = 0;
    int32_t segment = 0;
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 4, 0.5, -0.3, &u, &v, &segment), 0);
    EXPECT_NEAR(u, 0.5, 1e-9);
    EXPECT_NEAR(v, 0, 1e-9);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 4, 1.4, 1.2, &u, &v, &segment), 1);
    EXPECT_NEAR(u, 1, 1e-9);
    EXPECT_NEAR(v, 1, 1e-9);
    // With no segments the point itself comes back, under the same return value as a corner.
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 0, 0.3, 0.4, &u, &v, &segment), 1);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.4);
}

TEST(TrimLoopAccess, LoopsOfAFaceBlob)
{
    const GeometryBlob face = HoledFace(0);
    int32_t count = -1;
    const float* data = nullptr;
    // Index 0 asks for the number of loops; the loops count from 1, so 3 is past the end here.
    ASSERT_EQ(SgmTrmLpGt(0, face.data(), &count, &data), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(data[1], 1);
    ASSERT_EQ(SgmTrmLpGt(2, face.data(), &count, &data), 0);
    EXPECT_EQ(count, 4);
    EXPECT_FLOAT_EQ(data[0], 0.1f);
    EXPECT_EQ(SgmTrmLpGt(3, face.data(), &count, &data), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(SgmTrmLpGt(1, StretchedPatch().data(), &count, &data), 1);
}

} // namespace
