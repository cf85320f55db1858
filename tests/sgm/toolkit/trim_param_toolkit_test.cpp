// Trimming-loop toolkit: segment and parameter-line crossings, row sorting
// with merging, pairing crossings into intervals, loop access and the
// nearest point of a loop.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/support/trim_loops.h"
#include "sgm/support/trimmed_faces.h"
#include "sgm/toolkit/trim_param_toolkit.h"
#include "sgm/utilities/blob_words.h"

namespace {

using f7test::AppendLine;

TEST(TrmSfCbIntDbl, SegmentOnTheLineGivesBothEnds)
{
    // u0 = u1 = 0.5 with zero u tangents; v runs from 0.1 to 0.9.
    const float seg[12] = {0.5f, 0.5f, 0, 0, 0.1f, 0.9f, 0.8f, 0.8f, 0.5f, 0.5f, 0.1f, 0.9f};
    int32_t count = -5;
    // Room for three crossings, the most a cubic can have. others holds three groups of three: the
    // other coordinate at k, its derivative at 3 + k, and the derivative of the coordinate held
    // fixed at 6 + k.
    double others[9] = {}, params[3] = {};
    // The line is 1e-8 away from u = 0.5, inside the 1e-6 tolerance, so the whole segment counts
    // as lying on it. That case has its own return value, -1.
    EXPECT_EQ(TrmSfCbIntDbl(seg, 1, 0.50000001, 1e-6, &count, others, params), -1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(params[0], 0.0);
    EXPECT_EQ(params[1], 1.0);
    EXPECT_NEAR(others[0], 0.1, 1e-7);
    EXPECT_NEAR(others[1], 0.9, 1e-7);

    EXPECT_EQ(TrmSfCbIntDbl(seg, 1, 0.6, 1e-6, &count, others, params), 1);
    EXPECT_EQ(count, 0);
    // Direction 1 fixes u and 2 fixes v; 3 is neither and gives the same return value as no
    // crossing.
    EXPECT_EQ(TrmSfCbIntDbl(seg, 3, 0.5, 1e-6, &count, others, params), 1);
}

TEST(TrmSfCbIntDbl, CrossingsOfLinearAndCubicSegments)
{
    std::vector<float> line;
    AppendLine(line, 0.0f, 0.2f, 1.0f, 0.6f);
    int32_t count = 0;
    double others[9] = {}, params[3] = {};
    // On this segment u = s and v = 0.2 + 0.4 s, so u = 0.25 is met at s = 0.25 with v = 0.3.
    ASSERT_EQ(TrmSfCbIntDbl(line.data(), 1, 0.25, 1e-6, &count, others, params), 0);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(params[0], 0.25, 1e-12);
    EXPECT_NEAR(others[0], 0.3, 1e-7);  // v at the crossing
    EXPECT_NEAR(others[3], 0.4, 1e-7);  // dv/ds
    EXPECT_NEAR(others[6], 1.0, 1e-7);  // du/ds
    // Now v is held at 0.7, above the segment's highest v of 0.6.
    EXPECT_EQ(TrmSfCbIntDbl(line.data(), 2, 0.7, 1e-6, &count, others, params), 1);

    // u0 = u1 = 0 with tangents 1, 1: u = 2 s^3 - 3 s^2 + s, which takes
    // 0.05 twice on the segment and once more just past s = 1.
    const float bump[12] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0.1f, 0, 1};
    ASSERT_EQ(TrmSfCbIntDbl(bump, 1, 0.05, 1e-6, &count, others, params), 0);
    ASSERT_EQ(count, 2);
    // The order of the crossings is left open, so each one is checked by putting its parameter
    // back into the cubic.
    for (int32_t k = 0; k < count; ++k) {
        const double s = params[k];
        EXPECT_NEAR(((2 * s - 3) * s + 1) * s, 0.05, 1e-9) << s;
        EXPECT_NEAR(others[6 + k], (6 * s - 6) * s + 1, 1e-9);
    }
    // u peaks where 6 s^2 - 6 s + 1 = 0, at s = 0.2113, so the two crossings must lie on either
    // side of it.
    EXPECT_LT(params[0] < params[1] ? params[0] : params[1], 0.2113);
}

TEST(BubbleSortDbl, SortsWholeRowsAndMergesNearKeys)
{
    // Two columns, key in column 2.
    std::vector<double> rows = {10, 1.0, 11, 0.5 + 1e-7, 12, 0.0, 13, 0.5, 14, 1e-7};
    int32_t count = 5;
    // The leading 1 asks for merging. The sorted keys 0, 1e-7, 0.5, 0.5 + 1e-7, 1 fall into three
    // groups within 1e-6, and the lowest row of each group stays.
    ASSERT_EQ(BubbleSortDbl(1, 2, rows.data(), &count, 2, 1e-6), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(rows[1], 0.0);
    EXPECT_EQ(rows[3], 0.5);
    EXPECT_EQ(rows[5], 1.0);
    EXPECT_EQ(rows[0], 12);  // rows move whole
    EXPECT_EQ(rows[4], 10);

    std::vector<double> plain = {3, 1e-7, 0, 2};
    count = 4;
    // With a leading 0 the rows are only sorted: 0 and 1e-7 both stay although they are closer
    // than the tolerance.
    ASSERT_EQ(BubbleSortDbl(0, 1, plain.data(), &count, 1, 1e-6), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(plain, (std::vector<double>{0, 1e-7, 2, 3}));
}

TEST(BubbleSortDbl, RefusesBadShapes)
{
    double rows[4] = {2, 1, 0, 3};
    const double before[4] = {2, 1, 0, 3};
    // Refused are a single row, a key column outside 1 to width, and widths of 22 and 0. rows
    // holds just four values, so the refusal must come before any row is touched.
    struct Case {
        int32_t count, key, width;
    } cases[] = {{1, 1, 1}, {4, 0, 1}, {4, 2, 1}, {2, 1, 22}, {4, 1, 0}};
    for (const Case& c : cases) {
        int32_t count = c.count;
        EXPECT_EQ(BubbleSortDbl(1, c.key, rows, &count, c.width, 1e-6), 1);
        EXPECT_EQ(count, c.count);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rows[k], before[k]);
    }
}

// The arguments take direction before alongLine, the reverse of the initializer's order, since
// tests set the direction more often.
TrimCrossing Hit(double value, int16_t direction = 1, int16_t alongLine = 0)
{
    return TrimCrossing{value, alongLine, direction, 0, 0};
}

TEST(TrmSfuvsrt, PairsAnEvenSetAndJoinsAnOddOne)
{
    std::vector<TrimCrossing> odd = {Hit(0.2, 1), Hit(0.2, -1), Hit(0.8, 1)};
    double values[8] = {};
    int32_t written = -1;
    // Two crossings at 0.2 with opposite directions count as one, which leaves the interval 0.2 to
    // 0.8. All three are still marked as kept.
    ASSERT_EQ(TrmSfuvsrt(0, 4, 3, odd.data(), &written, values), 0);
    ASSERT_EQ(written, 2);
    EXPECT_EQ(values[0], 0.2);
    EXPECT_EQ(values[1], 0.8);
    for (const TrimCrossing& h : odd)
        EXPECT_EQ(h.keep, 1);

    std::vector<TrimCrossing> even = {Hit(0.9), Hit(0.1), Hit(0.6), Hit(0.3)};
    // The four values come back ascending, to be read as the intervals 0.1 to 0.3 and 0.6 to 0.9.
    ASSERT_EQ(TrmSfuvsrt(0, 4, 4, even.data(), &written, values), 0);
    ASSERT_EQ(written, 4);
    EXPECT_EQ(values[0], 0.1);
    EXPECT_EQ(values[1], 0.3);
    EXPECT_EQ(values[2], 0.6);
    EXPECT_EQ(values[3], 0.9);

    std::vector<TrimCrossing> one = {Hit(0.4)};
    // One crossing cannot bound an interval, so nothing is written, yet the call succeeds.
    ASSERT_EQ(TrmSfuvsrt(0, 4, 1, one.data(), &written, values), 0);
    EXPECT_EQ(written, 0);
}

TEST(TrmSfuvsrt, WalksFromTheMinimumToTheMaximum)
{
    // Minimum in the middle, maximum just before it: the forward walk.
    std::vector<TrimCrossing> hits = {Hit(0.5), Hit(0.9), Hit(0.1), Hit(0.3, 1, 1)};
    double values[4] = {};
    int32_t written = 0;
    // The walk wraps past the end of the array: 0.1, 0.3, then 0.5, 0.9. It yields one interval
    // from minimum to maximum where sorting in pairs would give two.
    ASSERT_EQ(TrmSfuvsrt(1, 4, 4, hits.data(), &written, values), 0);
    ASSERT_EQ(written, 2);
    EXPECT_EQ(values[0], 0.1);
    EXPECT_EQ(values[1], 0.9);
    EXPECT_EQ(hits[0].direction, 1);

    // Maximum right after the minimum: the backward walk, directions turned.
    std::vector<TrimCrossing> back = {Hit(0.1, 1), Hit(0.9, -1), Hit(0.5, 1)};
    // Going backward from 0.1 wraps to 0.5 and then reaches 0.9. Since the crossings are passed in
    // reverse, their directions change sign.
    ASSERT_EQ(TrmSfuvsrt(0, 3, 3, back.data(), &written, values), 0);
    EXPECT_EQ(values[0], 0.1);
    EXPECT_EQ(values[1], 0.9);
    EXPECT_EQ(back[0].direction, -1);
    EXPECT_EQ(back[1].direction, 1);
}

TEST(SgmTrmLpGt, LoopsOfATwoLoopSurface)
{
    const f7test::GeometryBlob face = f7test::HoledFace(0);
    int32_t count = -1;
    const int32_t* data = nullptr;
    // Loop 0 stands for the surface as a whole: count is the number of loops, and the first two
    // reals match the u range 0 to 1.
    ASSERT_EQ(SgmTrmLpGt(0, face.words.data(), &count, &data), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(BlobReal(data, 0), 0.0f);
    EXPECT_EQ(BlobReal(data, 1), 1.0f);
    ASSERT_EQ(SgmTrmLpGt(2, face.words.data(), &count, &data), 0);
    // For a real loop, count is its number of segments, and words 0 and 4 of a segment are its
    // starting u and v.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(BlobReal(data, 0), 0.1f);  // the hole starts at (0.1, 0.5)
    EXPECT_EQ(BlobReal(data, 4), 0.5f);

    // Preset to 7 so that the reset to 0 on a loop number past the last can be seen.
    count = 7;
    EXPECT_EQ(SgmTrmLpGt(3, face.words.data(), &count, &data), -1);
    EXPECT_EQ(count, 0);
    const f7test::GeometryBlob patch = f7test::StretchedPatch();
    // An untrimmed patch has no loops at all, which returns 1 and not the -1 of a bad loop number.
    EXPECT_EQ(SgmTrmLpGt(1, patch.words.data(), &count, &data), 1);
}

TEST(TrmSfuvmd, NearestPointOfALoop)
{
    const std::vector<float> square = f7test::UnitSquare();
    double u = 0, v = 0;
    int32_t segment = 0;
    // The bottom side is 0.3 away and the left side 0.4, so the bottom wins; segments count from
    // 1.
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 4, 0.4, 0.3, &u, &v, &segment), 0);
    EXPECT_NEAR(u, 0.4, 1e-9);
    EXPECT_NEAR(v, 0.0, 1e-9);
    EXPECT_EQ(segment, 1);

    EXPECT_EQ(TrmSfuvmd(0, square.data(), 4, 0.8, 0.7, &u, &v, &segment), 0);
    EXPECT_NEAR(u, 1.0, 1e-9);
    EXPECT_NEAR(v, 0.7, 1e-9);
    EXPECT_EQ(segment, 2);

    // Outside beyond a corner only the end points are near.
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 4, 1.5, 1.5, &u, &v, &segment), 1);
    // No side has a perpendicular foot for (1.5, 1.5), so the corner itself comes back, exact, and
    // the return value is 1.
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, 1.0);

    // With no segments the query point is handed back unchanged, with segment 0.
    EXPECT_EQ(TrmSfuvmd(0, square.data(), 0, 0.3, 0.2, &u, &v, &segment), 1);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.2);
    EXPECT_EQ(segment, 0);
}

} // namespace
