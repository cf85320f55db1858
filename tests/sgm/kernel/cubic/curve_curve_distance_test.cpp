// Closest points and deviation of two curves: identical and reversed curves,
// crossing and skew curves against a dense sampling, a threshold that stops
// the comparison early, and refused work arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

// A ParametricCubic with its length not cached yet.
GeometryBlob Cubic(const float (&p0)[3], const float (&p1)[3], const float (&t0)[3], const float (&t1)[3]) {
  GeometryBlob b = f7test::HermiteCubic(p0, p1, t0, t1);
  // Float word 20 holds the cached length, so every curve built here starts without one.
  b.SetFloat(20, -1);
  return b;
}

// An arch in the plane z = 0 with y = 3t - 3t^2, which peaks at 0.75 above x = 2.
GeometryBlob Bow() { return Cubic({0, 0, 0}, {4, 0, 0}, {2, 3, 0}, {2, -3, 0}); }
// The same arch run backwards: the ends change places, and the tangents change places and sign.
GeometryBlob BowReversed() { return Cubic({4, 0, 0}, {0, 0, 0}, {-2, 3, 0}, {-2, -3, 0}); }

// Level 0 asks for the point alone, the first three floats of the result.
std::vector<float> At(const GeometryBlob& c, float t) {
  float r[12] = {};
  const int32_t level = 0;
  int32_t status = 0;
  SgmEvalCurveFloat(c.data(), &t, &level, r, &status);
  return {r[0], r[1], r[2]};
}

float Dist(const std::vector<float>& a, const std::vector<float>& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The smallest distance over a 401 x 401 grid of parameters.
float GridMinimum(const GeometryBlob& a, const GeometryBlob& b) {
  // Each curve is sampled once, and then all pairs are compared. The result can only be at or
  // above the true minimum, up to rounding, because it looks at points of the curves alone.
  std::vector<std::vector<float>> pa, pb;
  for (int i = 0; i <= 400; ++i) {
    pa.push_back(At(a, i / 400.0f));
    pb.push_back(At(b, i / 400.0f));
  }
  float best = 1e30f;
  for (const auto& p : pa)
    for (const auto& q : pb) best = std::min(best, Dist(p, q));
  return best;
}

TEST(CurveDeviation, IdenticalAndReversedCurves) {
  const GeometryBlob a = Bow(), same = Bow(), back = BowReversed();
  const float tol = 0.001f;
  float deviation = 5;
  int32_t flag = 9;
  CRV_CRV_DEVIATION(a.data(), same.data(), &tol, &deviation, &flag);
  // Identical curves must give exactly zero, while the reversed one is allowed rounding. The flag
  // tells the two apart: 1 when the curves run in opposite directions.
  EXPECT_EQ(deviation, 0.0f);
  EXPECT_EQ(flag, 0);
  CRV_CRV_DEVIATION(a.data(), back.data(), &tol, &deviation, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_GE(deviation, 0.0f);
  EXPECT_LT(deviation, 1e-5f);
}

TEST(CurveDeviation, OffsetCurveGivesItsDistance) {
  // b is the arch lifted by 0.2 in z with the same tangents, so points at equal parameters are
  // exactly that far apart, and none are closer.
  const GeometryBlob a = Bow(), b = Cubic({0, 0, 0.2f}, {4, 0, 0.2f}, {2, 3, 0}, {2, -3, 0});
  const float tol = 0.001f;
  float deviation = 0;
  int32_t flag = 9;
  CRV_CRV_DEVIATION(a.data(), b.data(), &tol, &deviation, &flag);
  EXPECT_NEAR(deviation, 0.2f, 1e-4f);
  EXPECT_EQ(flag, 0);
  // This entry takes one more tolerance, and must find the same distance when both are equal.
  CRV_CRV_DEVIATION_C(a.data(), b.data(), &tol, &tol, &deviation, &flag);
  EXPECT_NEAR(deviation, 0.2f, 1e-4f);
}

TEST(CurveDeviation, ThresholdEntry) {
  const GeometryBlob a = Bow(), b = Cubic({0, 0, 0.2f}, {4, 0, 0.2f}, {2, 3, 0}, {2, -3, 0});
  const float tol = 0.001f, above = 1.0f, below = 0.1f;
  float deviation = 0;
  int32_t flag = 9;
  // Corresponding points within the threshold are taken as they stand.
  CRV_CRV_DEVIATION_B(a.data(), b.data(), &tol, &above, &deviation, &flag);
  EXPECT_NEAR(deviation, 0.2f, 1e-4f);
  CRV_CRV_DEVIATION_B(a.data(), b.data(), &tol, &below, &deviation, &flag);
  // The curves are 0.2 apart and the threshold is 0.1, so the comparison may stop as soon as it is
  // exceeded. Only a result above the threshold is expected, not the full deviation.
  EXPECT_GT(deviation, below);
}

TEST(CurveDeviation, RefusedWorkArraysCompareNothing) {
  // Not const, because computing the length stores it in the curve's own words.
  GeometryBlob a = Bow();
  const GeometryBlob b = Bow();
  CRV_LENGTH_F(a.words.data()); // cached, so only the work arrays are asked for
  const float tol = 0.001f;
  // Each of the two requests is refused in turn. A deviation of -1 cannot be a distance, so the
  // caller can tell that nothing was compared.
  for (int32_t refused : {1, 2}) {
    float deviation = 5;
    int32_t flag = 9;
    MemWordPoolRefuseNext(refused);
    CRV_CRV_DEVIATION(a.data(), b.data(), &tol, &deviation, &flag);
    MemWordPoolRefuseNext(0);
    EXPECT_EQ(deviation, -1.0f);
    EXPECT_EQ(flag, 0);
  }
}

TEST(CurveMinDistance, CrossingCurvesMeet) {
  // b climbs from y = -2 to y = 3 within the arch's span in x, and both curves lie in z = 0, so
  // they must cross.
  const GeometryBlob a = Bow(), b = Cubic({1, -2, 0}, {2.5f, 3, 0}, {1, 3, 0}, {0, 4, 0});
  float d = 9, t1 = -1, t2 = -1, p1[3], p2[3];
  CRV_CRV_MIN_DISTANCE(a.data(), b.data(), &d, &t1, &t2, p1, p2);
  EXPECT_LT(d, 1e-4f);
  // The distance, the parameters and the points have to agree with each other: evaluating at t1
  // and t2 gives a pair that meets, and p1 and p2 are those very points.
  EXPECT_LT(Dist(At(a, t1), At(b, t2)), 1e-4f);
  EXPECT_LT(Dist(At(a, t1), {p1[0], p1[1], p1[2]}), 1e-6f);
  EXPECT_LT(Dist(At(b, t2), {p2[0], p2[1], p2[2]}), 1e-6f);
}

TEST(CurveMinDistance, SkewCurvesAgainstDenseSampling) {
  struct Case {
    const char* what;
    GeometryBlob b;
  };
  const GeometryBlob a = Bow();
  const Case cases[] = {
      {"above the bow, shorter", Cubic({1, 3, 1}, {3, 2, 1}, {2, 0, 0}, {2, -1, 0})},
      {"across, longer", Cubic({-3, -4, 2}, {6, 5, -1}, {9, 9, -3}, {9, 9, -3})},
      {"beyond an end", Cubic({5, -1, 0}, {6, 1, 0}, {1, 2, 0}, {1, 2, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float d = 0, t1 = 0, t2 = 0, p1[3], p2[3];
    CRV_CRV_MIN_DISTANCE(a.data(), c.b.data(), &d, &t1, &t2, p1, p2);
    const float grid = GridMinimum(a, c.b);
    // The search may beat the grid but not lose to it beyond rounding. The lower bound is looser,
    // since the nearest grid pair can miss the true closest points by part of a step.
    EXPECT_LE(d, grid + 1e-5f);
    EXPECT_GE(d, grid - 2e-3f);
    // Guards against a distance that is right but returned with the parameters of another pair.
    EXPECT_NEAR(d, Dist(At(a, t1), At(c.b, t2)), 1e-5f);
  }
}

TEST(CurveMinDistance, MeetingAtACoarseSampleStops) {
  // The curves share the start of a: the coarse search finds it at once.
  const GeometryBlob a = Bow(), b = Cubic({0, 0, 0}, {-1, -5, 0}, {0, -1, 0}, {-1, -1, 0});
  float d = 9, t1 = -1, t2 = -1, p1[3], p2[3];
  CRV_CRV_MIN_DISTANCE(a.data(), b.data(), &d, &t1, &t2, p1, p2);
  EXPECT_LE(d, 1e-7f);
  // Exactly zero: no later refinement may nudge the parameters away from the shared start.
  EXPECT_EQ(t1, 0.0f);
  EXPECT_EQ(t2, 0.0f);
}

} // namespace
