// Spline tangents of point lists and the parameter-space segment fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"

namespace {

struct Tangents {
  std::vector<float> given, tangents, work;
  explicit Tangents(const std::vector<float>& points, std::vector<int32_t> flags, std::vector<float> g = {}) {
    const int32_t n = int32_t(flags.size());
    given = g.empty() ? std::vector<float>(3 * n, 0) : g;
    tangents.assign(3 * n, 7);
    work.assign(5 * n, 7);
    CRV_SPLINE_TANGENTS(points.data(), given.data(), tangents.data(), flags.data(), &n, work.data());
  }
  const float* T(int32_t i) const { return &tangents[3 * (i - 1)]; }
};

void ExpectVec(const float* t, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(t[0], x, tol);
  EXPECT_NEAR(t[1], y, tol);
  EXPECT_NEAR(t[2], z, tol);
}

TEST(SplineTangents, OnePointWritesNothing) {
  Tangents t({1, 2, 3}, {0});
  ExpectVec(t.T(1), 7, 7, 7);
}

TEST(SplineTangents, TwoPointsFollowTheChordOrTheArcOfAFixedEnd) {
  const std::vector<float> chord = {0, 0, 0, 2, 0, 0};
  Tangents free(chord, {0, 0});
  ExpectVec(free.T(1), 1, 0, 0);
  ExpectVec(free.T(2), 1, 0, 0);
  const float r = std::sqrt(0.5f);
  Tangents along(chord, {1, 0}, {3, 0, 0, 0, 0, 0});
  ExpectVec(along.T(1), 1, 0, 0);
  ExpectVec(along.T(2), 1, 0, 0);
  // 45 degrees to the chord: the end tangent is the start's mirror image.
  Tangents turned(chord, {1, 0}, {1, 1, 0, 0, 0, 0});
  ExpectVec(turned.T(1), r, r, 0);
  ExpectVec(turned.T(2), r, -r, 0);
  // The same arc with the end fixed.
  Tangents back(chord, {0, 1}, {0, 0, 0, r, -r, 0});
  ExpectVec(back.T(1), r, r, 0);
}

TEST(SplineTangents, ThreeFreePointsRunOnePassAndOthersRunUntilSettled) {
  const std::vector<float> line = {0, 0, 0, 1, 0, 0, 3, 0, 0};
  Tangents three(line, {0, 0, 0});
  for (int32_t i = 1; i <= 3; ++i) ExpectVec(three.T(i), 1, 0, 0);
  // The middle point's cosine word holds its one update from zero.
  EXPECT_EQ(three.work[4 * 3 + 1], 0.0f);
  // A fixed start makes a second pass run, which changes nothing.
  Tangents fixed(line, {1, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(fixed.work[4 * 3 + 1], 1.0f);
  ExpectVec(fixed.T(3), 1, 0, 0);
  // Chords and their directions in the first words of the work array.
  EXPECT_EQ(fixed.work[0], 1.0f);
  EXPECT_EQ(fixed.work[1], 2.0f);
  ExpectVec(&fixed.work[3 + 3], 1, 0, 0);
}

TEST(SplineTangents, FreePointsOnACircleGetItsTangentsAndAPlaneNormalHoldsItsPoint) {
  // (0, 0), (1, 1), (3, 0) lie on the circle about (1.5, -0.5).
  Tangents circle({0, 0, 0, 1, 1, 0, 3, 0, 0}, {0, 0, 0});
  const float s = 1 / std::sqrt(10.0f);
  ExpectVec(circle.T(2), 3 * s, s, 0);
  ExpectVec(circle.T(1), s, 3 * s, 0);
  ExpectVec(circle.T(3), s, -3 * s, 0);
  // A normal perpendicular to the polygon's plane: the tangent stays in both.
  Tangents planar({0, 0, 0, 1, 1, 0, 3, 0, 0, 4, 2, 0}, {0, 2, 0, 0}, std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(planar.T(2)[2], 0, 1e-6f);
  EXPECT_NEAR(std::hypot(planar.T(2)[0], planar.T(2)[1]), 1, 1e-5f);
}

struct Fit {
  std::vector<float> points, tangents, segs = std::vector<float>(12 * 20, 9);
  std::vector<int32_t> index = std::vector<int32_t>(20, 0);
  int32_t count = -1;
  Fit(std::vector<float> p, std::vector<float> t) : points(std::move(p)), tangents(std::move(t)) {}
  void Run(float tol, int32_t cu = 0, int32_t cv = 0, int32_t noClamp = 0) {
    const int32_t n = int32_t(points.size() / 3);
    GEO_TANGENTS_NORMALIZE(&n, points.data(), tangents.data(), &tol, &cu, &cv, &noClamp, index.data(), &count,
                           segs.data());
  }
  const float* Seg(int32_t k) const { return &segs[12 * (k - 1)]; }
};

TEST(TangentsNormalize, TooFewOrCoincidentPointsGiveNoSegments) {
  Fit one({0.5f, 0.5f, 0}, {1, 0, 0});
  one.Run(1e-3f);
  EXPECT_EQ(one.count, 0);
  Fit same({0.5f, 0.5f, 0, 0.5f, 0.5f, 0}, {1, 0, 0, 1, 0, 0});
  same.Run(1e-3f);
  EXPECT_EQ(same.count, 0);
}

TEST(TangentsNormalize, CollinearPointsGiveOneSegmentWithUnitTangentsAndItsBox) {
  Fit f({0.2f, 0.3f, 0, 0.4f, 0.2f, 0, 0.6f, 0.1f, 0}, {2, -1, 0, 4, -2, 0, 0.2f, -0.1f, 0});
  f.Run(1e-4f);
  ASSERT_EQ(f.count, 1);
  const float* s = f.Seg(1);
  EXPECT_FLOAT_EQ(s[0], 0.2f);
  EXPECT_FLOAT_EQ(s[1], 0.6f);
  EXPECT_FLOAT_EQ(s[4], 0.3f);
  EXPECT_FLOAT_EQ(s[5], 0.1f);
  EXPECT_NEAR(s[2], 0.4f, 1e-6f); // the arc length of a straight piece
  EXPECT_NEAR(s[6], -0.2f, 1e-6f);
  EXPECT_NEAR(s[8], 0.2f, 1e-6f);
  EXPECT_NEAR(s[9], 0.6f, 1e-6f);
  EXPECT_NEAR(s[10], 0.1f, 1e-6f);
  EXPECT_NEAR(s[11], 0.3f, 1e-6f);
  // The tangents are normalised in place.
  EXPECT_NEAR(std::hypot(f.tangents[3], f.tangents[4]), 1, 1e-6f);
}

TEST(TangentsNormalize, PiecesAlongTheHighEdgeLoseTinySidewaysTangents) {
  // Along u = 1 from v 0.2 to 0.8, starting a little off the edge's direction.
  const float a = 0.004f;
  Fit f({1, 0.2f, 0, 1, 0.8f, 0}, {a, 1, 0, 0, 1, 0});
  f.Run(1e-3f);
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(f.Seg(1)[2], 0.0f);
  EXPECT_NE(f.Seg(1)[6], 0.0f);
}

TEST(TangentsNormalize, AnOvershootAboveOneIsPulledBackUnlessTheSurfaceIsClosed) {
  // v rises steeply and comes back: the v cubic rises above 1 inside.
  const std::vector<float> p = {0.2f, 0.9f, 0, 0.6f, 0.95f, 0};
  const std::vector<float> t = {0.2f, 1, 0, 1, -1, 0};
  Fit open(p, t);
  open.Run(1e-3f);
  ASSERT_EQ(open.count, 1);
  EXPECT_FLOAT_EQ(open.Seg(1)[11], 1.0f);
  Fit closed(p, t);
  closed.Run(1e-3f, 0, 1);
  ASSERT_EQ(closed.count, 1);
  EXPECT_GT(closed.Seg(1)[6], open.Seg(1)[6]); // the v cubic kept its tangents
  // Closed in v the end control value widens the box past 1.
  EXPECT_GT(closed.Seg(1)[11], 1.0f);
  EXPECT_FLOAT_EQ(closed.Seg(1)[11], 0.95f - closed.Seg(1)[7] / 3);
  // No clamp: the box is the end values' alone.
  Fit free(p, t);
  free.Run(1e-3f, 0, 0, 1);
  EXPECT_FLOAT_EQ(free.Seg(1)[10], 0.9f);
  EXPECT_FLOAT_EQ(free.Seg(1)[11], 0.95f);
}

TEST(TangentsNormalizeX, AMetLimitFitsAsTheFirstEntryAndAnUnmetOneGivesNothing) {
  // A quarter circle in the square: several segments at a tight tolerance.
  std::vector<float> p, t;
  for (int32_t i = 0; i <= 20; ++i) {
    const float a = 1.5707964f * float(i) / 20;
    p.insert(p.end(), {0.1f + 0.5f * std::cos(a), 0.1f + 0.5f * std::sin(a), 0});
    t.insert(t.end(), {-std::sin(a), std::cos(a), 0});
  }
  Fit plain(p, t);
  plain.Run(1e-5f);
  ASSERT_GT(plain.count, 1);
  Fit met(p, t);
  int32_t n = 21, zero = 0, limit = 100, count = -1;
  float tol = 1e-5f;
  GEO_TANGENTS_NORMALIZE_X(&n, met.points.data(), met.tangents.data(), &tol, &zero, &zero, &zero, met.index.data(),
                           &limit, &count, met.segs.data());
  ASSERT_EQ(count, plain.count);
  for (int32_t w = 0; w < 12 * count; ++w) EXPECT_FLOAT_EQ(met.segs[w], plain.segs[w]) << w;
  limit = 1; // never fewer than one segment
  tol = 1e-5f;
  GEO_TANGENTS_NORMALIZE_X(&n, met.points.data(), met.tangents.data(), &tol, &zero, &zero, &zero, met.index.data(),
                           &limit, &count, met.segs.data());
  EXPECT_EQ(count, 0);
  float expected = 1e-5f;
  for (int i = 0; i < 5; ++i) expected *= 5;
  EXPECT_EQ(tol, expected); // 3125 times the caller's
}

} // namespace
