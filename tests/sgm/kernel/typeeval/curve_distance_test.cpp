// Closest distances of cubic Hermite segments, the nearest point of a
// segment to a point, and the tangent orientation of a row of closed
// curves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

using Seg = std::array<float, 12>;
using P = std::array<float, 3>;

// Hermite record from end points and end tangents.
Seg Hermite(P a, P b, P ta, P tb) {
  Seg s;
  // The record is grouped by coordinate, four floats each: start, end, start tangent, end tangent.
  // So s[0..3] is x, s[4..7] is y and s[8..11] is z.
  for (int i = 0; i < 3; ++i) s[4 * i] = a[i], s[4 * i + 1] = b[i], s[4 * i + 2] = ta[i], s[4 * i + 3] = tb[i];
  return s;
}
// With both end tangents equal to the chord, the Hermite cubic reduces to a + t (b - a). A
// parameter is therefore the plain fraction along the segment, which the tests below rely on when
// they expect values such as 0.37.
Seg Line(P a, P b) { return Hermite(a, b, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {b[0] - a[0], b[1] - a[1], b[2] - a[2]}); }

P At(const Seg& s, float t) {
  const int32_t order = 0;
  float r[12];
  HERMITE_CRV_EVAL(s.data(), &t, &order, r);
  return {r[0], r[1], r[2]};
}
double Dist(const P& a, const P& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

struct Closest {
  // A distance or a segment parameter of -1 cannot be a valid answer here, so a field the kernel
  // leaves unwritten stays recognisable.
  float d = -1, sA = -1, sB = -1;
  P pA{}, pB{};
};
Closest Refine(const Seg& a, const Seg& b) {
  Closest c;
  CRV_CRV_DIST_REFINE(a.data(), b.data(), &c.d, &c.sA, &c.sB, c.pA.data(), c.pB.data());
  return c;
}

// The smallest distance over a grid of n x n parameter pairs.
double GridMinimum(const Seg& a, const Seg& b, int n) {
  // Every grid value is the distance of a real pair of points, so the result is an upper bound of
  // the true minimum. It starts above any distance these segments can have.
  double best = 1e30;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) best = std::min(best, Dist(At(a, float(i) / n), At(b, float(j) / n)));
  return best;
}

TEST(CurveCurveDistance, ParallelSegmentsOneUnitApart) {
  // Each point of A has a partner at distance 1 straight across, so the closest pair is not
  // unique. The test therefore checks the distance and that pA lies on y = 0, but no parameters.
  const Closest c = Refine(Line({0, 0, 0}, {1, 0, 0}), Line({0, 1, 0}, {1, 1, 0}));
  EXPECT_NEAR(c.d, 1.0f, 1e-6);
  EXPECT_NEAR(Dist(c.pA, c.pB), 1.0, 1e-6);
  EXPECT_NEAR(c.pA[1], 0, 1e-6);
}

TEST(CurveCurveDistance, CrossingSegmentsMeetAtTheCrossing) {
  // Crossing off the sampling grid: A at s = 0.37, B at t = 0.5.
  const Seg a = Line({0, 0, 0}, {1, 0, 0}), b = Line({0.37f, -1, 0.2f}, {0.37f, 1, -0.2f});
  const Closest c = Refine(a, b);
  // B at t = 0.5 is (0.37, 0, 0), because its y and z both run symmetrically through 0. That point
  // is A at s = 0.37, so the distance there is 0.
  EXPECT_LT(c.d, 1e-4);
  EXPECT_NEAR(c.sA, 0.37f, 1e-3);
  EXPECT_NEAR(c.sB, 0.5f, 1e-3);
  EXPECT_NEAR(Dist(c.pA, At(a, c.sA)), 0, 1e-5);
  EXPECT_NEAR(Dist(c.pB, At(b, c.sB)), 0, 1e-5);
}

TEST(CurveCurveDistance, CurvedSkewSegmentsReachTheGridMinimum) {
  const Seg a = Hermite({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0});
  const Seg cases[] = {Hermite({0.2f, 1, 0.3f}, {1, -0.2f, 0.1f}, {1, 0, 0.5f}, {0, -1, 0}),
                       Line({-0.5f, 0.9f, -0.4f}, {0.4f, 0.2f, 0.6f}),
                       Hermite({2, 2, 1}, {3, 0, 1}, {1, -2, 0}, {0, -1, 1})};
  for (const Seg& b : cases) {
    const Closest c = Refine(a, b);
    const double grid = GridMinimum(a, b, 300);
    // The refined distance may exceed the grid's only by rounding, since the grid cannot go below
    // the true minimum. The looser lower bound allows for the grid's steps of 1/300 missing the
    // minimum slightly.
    EXPECT_LE(c.d, grid + 1e-5);
    EXPECT_GE(c.d, grid - 2e-3);
    EXPECT_NEAR(Dist(c.pA, c.pB), c.d, 1e-5);
  }
}

TEST(CurveCurveDistance, SampleWithinOneTenMillionthIsNotRefined) {
  const Seg a = Line({0, 0, 0}, {1, 0, 0}), b = Line({0, 1e-7f, 0}, {1, 1e-7f, 0});
  Closest sampled;
  CRV_CRV_DIST_SAMPLE(a.data(), b.data(), &sampled.d, &sampled.sA, &sampled.sB, sampled.pA.data(),
                      sampled.pB.data());
  EXPECT_EQ(sampled.d, 1e-7f);
  const Closest c = Refine(a, b);
  // Exact comparison is intended: the refined result must be the sampled one unchanged, down to
  // the parameters and points, not merely close to it.
  EXPECT_EQ(c.d, sampled.d);
  EXPECT_EQ(c.sA, sampled.sA);
  EXPECT_EQ(c.sB, sampled.sB);
  EXPECT_EQ(c.pA, sampled.pA);
  EXPECT_EQ(c.pB, sampled.pB);
}

struct Nearest {
  float d, t;
  P p, tangent;
};
Nearest NearestPoint(const Seg& s, P q) {
  Nearest n{};
  HERMITE_SEG_NEAREST_POINT(q.data(), s.data(), &n.d, n.p.data(), n.tangent.data(), &n.t);
  return n;
}

TEST(SegmentNearestPoint, BeyondTheEndIsTheEndPoint) {
  const Seg s = Hermite({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0});
  // From the end (1, 1, 0) the point lies at offset (0.2, 2, 0.5). Its dot product with the end
  // tangent (0, 2, 0) is 4, so the distance is still falling at t = 1 and the end has to be taken.
  const Nearest n = NearestPoint(s, {1.2f, 3, 0.5f});
  EXPECT_EQ(n.t, 1.0f);
  EXPECT_EQ(n.p, At(s, 1));
  EXPECT_NEAR(n.d, Dist({1.2f, 3, 0.5f}, {1, 1, 0}), 1e-6);
  // The end tangent (0, 2, 0) is returned at unit length, so its y is 1 and not 2.
  EXPECT_NEAR(n.tangent[1], 1, 1e-6);
}

TEST(SegmentNearestPoint, InteriorPointOfACurvedSegment) {
  const Seg s = Hermite({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0});
  // Points on the outer side of the bend, where the distance has one
  // minimum along the segment.
  for (P q : {P{0.9f, 0.2f, 0}, P{1, 0, -0.3f}, P{0.3f, 0.1f, 0.2f}}) {
    const Nearest n = NearestPoint(s, q);
    double best = 1e30;
    for (int i = 0; i <= 2000; ++i) best = std::min(best, Dist(q, At(s, i / 2000.0f)));
    EXPECT_NEAR(n.d, best, 1e-5) << q[0];
    EXPECT_NEAR(Dist(n.p, At(s, n.t)), 0, 1e-6);
    EXPECT_NEAR(std::hypot(n.tangent[0], n.tangent[1], n.tangent[2]), 1, 1e-6);
  }
}

// Full circles about the z axis at height z, reversed when word4 is 1.
std::vector<int32_t> Circle(float z, int32_t word4) {
  std::vector<int32_t> g(27, 0);
  const float centre[2] = {0, 0}, start[2] = {1, 0};
  const int32_t none = 0, company = 5;
  // The same point is passed as start and end, which gives the full circle.
  GEO_BUILD_ARC(&z, centre, start, start, &none, nullptr, &company, g.data());
  g[4] = word4;
  return g;
}

TEST(CurveEndPoints, CurveTurningTheOtherWayIsFlipped) {
  std::vector<int32_t> row = Circle(0, 0);
  for (const auto& c : {Circle(1, 1), Circle(2, 0), Circle(3, 1)}) row.insert(row.end(), c.begin(), c.end());
  int32_t status = -1;
  const int32_t one = 1, four = 4;
  CRV_END_POINTS(&one, row.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(row[27 + 4], 1); // only the first curve is looked at
  CRV_END_POINTS(&four, row.data(), &status);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(row[27 * i + 4], 0) << i;
}

TEST(CurveEndPoints, FailedEvaluationStopsWithItsStatus) {
  std::vector<int32_t> row = Circle(0, 0);
  std::vector<int32_t> bad = Circle(1, 1);
  // Word 0 holds the type code. The second curve starts out reversed, so its word 4 still being 1
  // at the end shows that it was not flipped after the failure.
  bad[0] = 999;
  row.insert(row.end(), bad.begin(), bad.end());
  int32_t status = 0;
  const int32_t two = 2;
  CRV_END_POINTS(&two, row.data(), &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(row[27 + 4], 1);
}

} // namespace
