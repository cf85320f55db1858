// The 101, 103 and 117 builders: segment counts, breakpoints, word counts,
// flag resetting and the pool entry's capacity check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

// One array serves as both scratch arrays.
std::vector<float> Scratch(int32_t n) {
  // The lower bounds of 1200 and 200 take over for short lists: n = 2 still gets 3600 + 200 + 10 =
  // 3810 floats.
  const int32_t M = std::max(3 * n, 1200), K = std::max(n, 200);
  return std::vector<float>(3 * M + K + 5 * n, 0);
}

struct PwCubic {
  std::vector<int32_t> blob;
  int32_t status = -1;
};

PwCubic BuildPwCubic(const std::vector<float>& points, int32_t mode, std::vector<int32_t>& flags,
                     std::vector<float>& tangents, float tol = 0) {
  // n points make n - 1 segments, each with one break and 12 coefficients, so 23 + 13 (n - 1) = 13
  // n + 10 words are enough.
  const int32_t n = int32_t(points.size() / 3), company = 52054;
  PwCubic r{std::vector<int32_t>(13 * std::max(n, 1) + 10, -7)};
  std::vector<float> scratch = Scratch(n);
  // Short or empty flags and tangents are filled up with zeros. Both are references because the
  // builder writes to them and some tests check what it left.
  flags.resize(n, 0);
  tangents.resize(3 * n, 0);
  GEO_BUILD_PW_CUBIC_CURVE(points.data(), &n, &mode, r.blob.data(), scratch.data(),
                           reinterpret_cast<int32_t*>(scratch.data()), &r.status, &tol, flags.data(), tangents.data(),
                           &company);
  return r;
}

PwCubic BuildPwCubic(const std::vector<float>& points, int32_t mode = 0) {
  // For callers that fix no tangents; whatever the builder writes to these two is dropped.
  std::vector<int32_t> flags;
  std::vector<float> tangents;
  return BuildPwCubic(points, mode, flags, tangents);
}

std::vector<float> Breaks(const std::vector<int32_t>& blob, int32_t first, int32_t m) {
  std::vector<float> b;
  // m segments have m + 1 breaks, hence the <=.
  for (int32_t i = 0; i <= m; ++i) b.push_back(BlobReal(blob.data(), first + i));
  return b;
}

TEST(PwCubicBuild, TwoPointsMakeOneSegmentOverTheUnitRange) {
  const PwCubic r = BuildPwCubic({0, 0, 0, 3, 4, 0});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.blob[0], 101);
  EXPECT_EQ(r.blob[2], 52054);
  EXPECT_EQ(r.blob[21], 1);
  EXPECT_EQ(r.blob[1], 23 + 13);
  EXPECT_EQ(Breaks(r.blob, 22, 1), (std::vector<float>{0, 1}));
  // The record runs from the first point to the second.
  const float* seg = BlobReals(r.blob.data(), 24);
  EXPECT_FLOAT_EQ(seg[1], 3);
  EXPECT_FLOAT_EQ(seg[5], 4);
  EXPECT_FLOAT_EQ(seg[0], 0);
}

TEST(PwCubicBuild, CoincidentPointsGetUniformBreaks) {
  // Four equal points give three segments of no length. Dividing by their sum of 0 is impossible,
  // so the breaks fall back to k / 3.
  const PwCubic r = BuildPwCubic(std::vector<float>(3 * 4, 2.5f));
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.blob[21], 3);
  const std::vector<float> want = {0, 1.0f / 3, 2.0f / 3, 1};
  EXPECT_EQ(Breaks(r.blob, 22, 3), want);
}

TEST(PwCubicBuild, FewerThanTwoPointsFailWithTheHeaderWritten) {
  // One point makes no segment. The kind is written all the same, but the length word stays at 0,
  // so the blob cannot be taken for a finished curve.
  const PwCubic r = BuildPwCubic({1, 2, 3});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.blob[0], 101);
  EXPECT_EQ(r.blob[1], 0);
}

TEST(PwCubicBuild, GivenTangentsSetTheBreaksAndOddFlagsAreReset) {
  // Three points with the given tangents fixed: the breaks follow the
  // tangent lengths of the arc-following records.
  const std::vector<float> points = {0, 0, 0, 1, 0, 0, 3, 0, 0};
  // Only the flag of 2 is reset to 0 here; both flags of 1 keep the end tangents fixed.
  std::vector<int32_t> flags = {1, 2, 1};
  std::vector<float> tangents = {1, 0, 0, 0, 0, 0, 2, 0, 0};
  const PwCubic r = BuildPwCubic(points, 2, flags, tangents);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(r.blob[21], 2);
  EXPECT_EQ(r.blob[1], 23 + 26);
  const std::vector<float> b = Breaks(r.blob, 22, 2);
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 1);
  // The inner break depends on the estimated middle tangent, so it is only required to lie
  // strictly between the ends.
  EXPECT_GT(b[1], 0);
  EXPECT_LT(b[1], 1);
  // The caller's fixed tangent was normalised in place.
  EXPECT_FLOAT_EQ(tangents[6], 1);
}

TEST(PwCubicBuild, SelectingModesDropPointsOnTheSegment) {
  // Five points on a line: the inner ones lie on the end-to-end segment.
  const std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  // With a tolerance of 0.01 both modes keep just the first and last point, so five points shrink
  // to one segment from x = 0 to 4 and 36 words.
  for (int32_t mode : {1, 3}) {
    std::vector<int32_t> flags(5, 0);
    std::vector<float> tangents(15, 0);
    flags[0] = 1;
    tangents[0] = 1;
    const PwCubic r = BuildPwCubic(points, mode, flags, tangents, 0.01f);
    ASSERT_EQ(r.status, 0) << mode;
    EXPECT_EQ(r.blob[21], 1) << mode;
    EXPECT_EQ(r.blob[1], 23 + 13) << mode;
    const float* seg = BlobReals(r.blob.data(), 24);
    EXPECT_FLOAT_EQ(seg[0], 0) << mode;
    EXPECT_FLOAT_EQ(seg[1], 4) << mode;
    EXPECT_EQ(flags[0], 1) << mode; // passed on unchanged
  }
  // The default mode keeps every point.
  EXPECT_EQ(BuildPwCubic(points).blob[21], 4);
}

TEST(CubicSplineBuild, StoresBreaksAndCoefficientsAsGiven) {
  const int32_t n = 2, xform = 1, company = 7;
  // These breaks neither start at 0 nor end at 1: this builder must store them as they are, with
  // no scaling to the unit range.
  const float breaks[3] = {2, 4, 6};
  std::vector<float> coefficients(24);
  for (int i = 0; i < 24; ++i) coefficients[i] = float(i) * 0.5f;
  const float matrix[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  std::vector<int32_t> blob(23 + 26, -7);
  GEO_BUILD_CUBIC_SPLINE(&n, breaks, coefficients.data(), &xform, matrix, &company, blob.data());
  EXPECT_EQ(blob[0], 103);
  EXPECT_EQ(blob[1], 23 + 26);
  EXPECT_EQ(blob[3], 1);
  EXPECT_EQ(blob[21], 2);
  EXPECT_EQ(Breaks(blob, 22, 2), (std::vector<float>{2, 4, 6}));
  // Three breaks fill words 22 to 24, so the coefficients begin at 25. Multiples of 0.5 are exact
  // in a float, which allows comparing for equality.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(BlobReal(blob.data(), 25 + i), coefficients[i]) << i;
}

// Three points need 13 * 3 + 10 = 49 words, which is also the finished length 23 + 26. With 48 the
// entry must give up before its first write, so the filler of -7 survives.
TEST(PwCubicPool, CapacityOfExactly13nPlus10Suffices) {
  const int32_t n = 3;
  const std::vector<float> points = {0, 0, 0, 1, 1, 0, 2, 0, 0};
  struct Case {
    int32_t capacity, status;
  } cases[] = {{13 * n + 10, 0}, {13 * n + 9, 1}};
  for (const Case& c : cases) {
    std::vector<int32_t> blob(13 * n + 10, -7);
    int32_t status = -1;
    GEO_BUILD_PW_CUBIC_POOL(&n, points.data(), &c.capacity, blob.data(), &status);
    EXPECT_EQ(status, c.status) << c.capacity;
    if (status == 0) {
      EXPECT_EQ(blob[21], 2);
      EXPECT_EQ(blob[1], 23 + 26);
      EXPECT_EQ(blob[2], 0);
    } else {
      EXPECT_EQ(blob[0], -7); // nothing written
    }
  }
}

TEST(PwCubicPool, NoScratchGivesStatus2) {
  const int32_t n = 2, capacity = 100;
  // Two points need only 36 words, so the capacity of 100 cannot be what fails.
  const float points[6] = {0, 0, 0, 1, 0, 0};
  std::vector<int32_t> blob(capacity);
  int32_t status = -1;
  // The next request to the word pool is refused, which stands for memory running out. The setting
  // outlives the call, so it is put back to 0 before anything else can draw on the pool.
  MemWordPoolRefuseNext(1);
  GEO_BUILD_PW_CUBIC_POOL(&n, points, &capacity, blob.data(), &status);
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(status, 2);
}

TEST(NdCubicBuild, TwoListsOfThreePoints) {
  const int32_t n = 3, L = 2;
  // The lists lie one after the other: (0, 0, 0), (1, 0, 0), (3, 0, 0), then (0, 1, 0), (0, 2, 0),
  // (0, 3, 5). Both share one set of breaks.
  const std::vector<float> points = {0, 0, 0, 1, 0, 0, 3, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 5};
  std::vector<int32_t> blob(74, -7);
  int32_t status = -1;
  GEO_BUILD_ND_CUBIC_SPLINE(&n, &L, points.data(), blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(blob[0], 117);
  EXPECT_EQ(blob[2], 52054);
  EXPECT_EQ(blob[21], 2);
  EXPECT_EQ(blob[22], 2);
  // Three breaks from word 23 on, then two lists of two 12-word records: 26 + 48 = 74, the full
  // size of the vector.
  EXPECT_EQ(blob[1], 74);
  const std::vector<float> b = Breaks(blob, 23, 2);
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 1);
  // List 2's second record runs from its point 2 to its point 3.
  const float* rec = BlobReals(blob.data(), 24 + 2 + 24 + 12);
  EXPECT_FLOAT_EQ(rec[0], 0);
  EXPECT_FLOAT_EQ(rec[4 + 1], 3);
  EXPECT_FLOAT_EQ(rec[8 + 1], 5);
}

// There must be at least one list and at least two points per list. A refused call writes nothing,
// not even the kind, unlike the 101 builder with too few points.
TEST(NdCubicBuild, BadCountsFail) {
  const float points[6] = {0, 0, 0, 1, 0, 0};
  struct Case {
    int32_t n, L;
  } cases[] = {{2, 0}, {2, -1}, {1, 2}, {0, 1}};
  for (const Case& c : cases) {
    std::vector<int32_t> blob(80, -7);
    int32_t status = -1;
    GEO_BUILD_ND_CUBIC_SPLINE(&c.n, &c.L, points, blob.data(), &status);
    EXPECT_EQ(status, 1) << c.n << " " << c.L;
    EXPECT_EQ(blob[0], -7);
  }
}

TEST(NdCubicBuild, CoincidentFirstListGetsUniformBreaks) {
  const int32_t n = 3, L = 1;
  // All chords are 0, so the breaks cannot follow lengths and split evenly at 1 / 2.
  const std::vector<float> points(9, 1.0f);
  std::vector<int32_t> blob(24 + 2 + 24);
  int32_t status = -1;
  GEO_BUILD_ND_CUBIC_SPLINE(&n, &L, points.data(), blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Breaks(blob, 23, 2), (std::vector<float>{0, 0.5f, 1}));
}

} // namespace

// The builders' tangents of longer lists: a circle's, and the kinds of
// point the flags ask for.
TEST(SplineTangentsEstimate, ThreePointsOnACircleGetTheCircleTangents) {
  const std::vector<float> points = {1, 0, 0, 0, 1, 0, -1, 0, 0};
  // The work array is five floats per point, here 15.
  std::vector<float> given(9, 0), tangents(9, 0), work(15, 0);
  std::vector<int32_t> flags = {0, 0, 0};
  const int32_t n = 3;
  CRV_SPLINE_TANGENTS(points.data(), given.data(), tangents.data(), flags.data(), &n, work.data());
  // The points lie at 0, 90 and 180 degrees on the unit circle, and the unit tangents are theirs
  // at a quarter turn further on: (0, 1), (-1, 0), (0, -1).
  const float expected[9] = {0, 1, 0, -1, 0, 0, 0, -1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(tangents[i], expected[i], 1e-6f) << i;
}

TEST(SplineTangentsEstimate, FixedTangentsStayAndConstrainedOnesLeaveTheirVector) {
  const std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  // The flags give these vectors their meaning: flag 1 takes (0, 2, 0) as the tangent itself, flag
  // 2 takes (0.6, 0.8, 0) as a direction the tangent must be perpendicular to.
  std::vector<float> given = {0, 2, 0, 0, 0, 0, 0.6f, 0.8f, 0, 0, 0, 0}, tangents(12, 0), work(20, 0);
  std::vector<int32_t> flags = {1, 0, 2, 0};
  const int32_t n = 4;
  CRV_SPLINE_TANGENTS(points.data(), given.data(), tangents.data(), flags.data(), &n, work.data());
  EXPECT_NEAR(tangents[1], 1, 1e-6f);  // the fixed start, normalised
  EXPECT_NEAR(tangents[0], 0, 1e-6f);
  // The third point's tangent is a unit vector off (0.6, 0.8, 0).
  EXPECT_NEAR(0.6f * tangents[6] + 0.8f * tangents[7], 0, 1e-6f);
  EXPECT_NEAR(std::hypot(tangents[6], tangents[7], tangents[8]), 1, 1e-5f);
  // Points 2 and 4 are free and have no exact value to compare with; this guards against a
  // division by zero reaching them.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(tangents[i])) << i;
}
