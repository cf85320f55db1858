// Natural splines through points and cubic segments fitted to points: the
// spline's slopes, the share of points each segment takes, densifying short
// lists, pruning, and ends whose tangent is fixed in direction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

// Value (derivative order 0) or tangent (1) of coordinate c of a Hermite
// segment (12 values) at t.
float HermiteAt(const float* seg, int c, float t, int order) {
  // Each coordinate has four values in a row: start, end, start tangent, end tangent.
  const float* b = seg + 4 * c;
  if (order == 0) {
    // At t = 0 only h1 is 1 and at t = 1 only h2, so the segment passes through its first two
    // values.
    const float h1 = 2 * t * t * t - 3 * t * t + 1, h2 = -2 * t * t * t + 3 * t * t;
    const float h3 = t * t * t - 2 * t * t + t, h4 = t * t * t - t * t;
    return h1 * b[0] + h2 * b[1] + h3 * b[2] + h4 * b[3];
  }
  // The derivatives of the same four blends; they leave b[2] alone at t = 0 and b[3] alone at t =
  // 1.
  return (6 * t * t - 6 * t) * b[0] + (-6 * t * t + 6 * t) * b[1] + (3 * t * t - 4 * t + 1) * b[2] +
         (3 * t * t - 2 * t) * b[3];
}

// Compares the segment's point at the given t, not only at its start: the tests pass 0 and 1.
void ExpectStartsAt(const float* seg, const float* p, float t) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(HermiteAt(seg, c, t, 0), p[c], 1e-5f) << "coordinate " << c;
}

// The length of a x b, which is zero for parallel vectors whatever their lengths or sense.
float CrossLength(const float* a, const float* b) {
  const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  return std::sqrt(x * x + y * y + z * z);
}

// Points along a gentle space curve.
std::vector<float> Arc(int n) {
  // n must be at least 2, because the angle from 0 to 1.2 is divided into n - 1 steps.
  std::vector<float> p;
  for (int i = 0; i < n; ++i) {
    const float a = 1.2f * i / (n - 1);
    p.insert(p.end(), {std::cos(a), std::sin(a), 0.1f * a});
  }
  return p;
}

TEST(NaturalSpline, SlopesOfAlternatingValues) {
  const float y[4] = {0, 1, 0, 1};
  const int32_t n = 4;
  float sub[4], super[4], diag[4], rhs[4], coefs[12];
  int32_t status = 9;
  SPLINE_NATURAL_COEFS(&n, y, sub, super, diag, rhs, coefs, &status);
  ASSERT_EQ(status, 0);
  // The slopes solve 2 s0 + s1 = 3 (y1 - y0), then s(i-1) + 4 s(i) + s(i+1) = 3 (y(i+1) - y(i-1))
  // inside, and the mirrored end row. Here the first row is 10/3 - 1/3 = 3 and the second 5/3 -
  // 4/3 - 1/3 = 0.
  const float slopes[4] = {5.0f / 3, -1.0f / 3, -1.0f / 3, 5.0f / 3};
  // The solution comes back in the right-hand side array; each span's four coefficients repeat its
  // start slope in third place.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rhs[i], slopes[i], 1e-6f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(coefs[4 * i + 2], slopes[i], 1e-6f) << "span " << i;

  // Through the points entry: span i runs from point i to i + 1 with the
  // slopes as its end tangents.
  const float points[12] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0};
  const int32_t three = 3;
  float segs[36];
  CRV_SPLINE_THROUGH_POINTS(points, &n, &three, segs, &status);
  ASSERT_EQ(status, 0);
  for (int i = 0; i < 3; ++i) {
    // Offset 4 is the y block of the span's twelve values; x comes before it and z after it.
    EXPECT_NEAR(segs[12 * i + 4 + 0], y[i], 1e-6f);
    EXPECT_NEAR(segs[12 * i + 4 + 1], y[i + 1], 1e-6f);
    EXPECT_NEAR(segs[12 * i + 4 + 2], slopes[i], 1e-6f);
    EXPECT_NEAR(segs[12 * i + 4 + 3], slopes[i + 1], 1e-6f);
    EXPECT_NEAR(segs[12 * i + 2], 1.0f, 1e-6f) << "evenly spaced x";
  }
}

TEST(NaturalSpline, TwoPointsAreStraightAndFailuresReported) {
  const float points[6] = {1, 2, 3, 4, 6, 8};
  const int32_t n = 2, three = 3;
  float segs[12], line[12];
  int32_t status = 9;
  CRV_SPLINE_THROUGH_POINTS(points, &n, &three, segs, &status);
  ASSERT_EQ(status, 0);
  // For two points the end rows 2 s0 + s1 = 3d and s0 + 2 s1 = 3d give s0 = s1 = d, the tangents
  // of a straight segment.
  CRV_POLYLINE_HERMITE(points, &n, &three, line);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(segs[i], line[i], 1e-6f);

  MemWordPoolRefuseNext(3);
  CRV_SPLINE_THROUGH_POINTS(points, &n, &three, segs, &status);
  // Ends the refusal, so that the calls after it get their memory again.
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(status, 1);

  // The matrix exchanges two unknowns and has the solution (1, 1), but its first pivot is 0, below
  // the tolerance, and the solver reports failure instead of exchanging rows.
  float sub[2] = {0, 1}, diag[2] = {0, 1}, super[2] = {1, 0}, rhs[2] = {1, 1};
  const float tol = 1e-6f;
  TRIDIAG_SOLVE(sub, diag, super, rhs, &n, &tol, &status);
  EXPECT_EQ(status, 1);
}

// The starting status and deviation are values that show whether the fit wrote them. n goes in as
// the point count and comes back as the count after pruning.
struct FitResult {
  int32_t status = 9;
  float dev = -1;
  std::vector<float> cubics;
  int32_t n = 0;
};

// Takes the points by value, so a test's own list stays usable as the reference whatever the fit
// does to its array. sf and ef switch on the end directions st and et.
FitResult Fit(std::vector<float> points, int32_t m, int32_t sf = 0, std::vector<float> st = {0, 0, 0},
              int32_t ef = 0, std::vector<float> et = {0, 0, 0}, float tol = 1e-4f, int32_t passes = 0) {
  FitResult r;
  r.n = static_cast<int32_t>(points.size() / 3);
  r.cubics.assign(12 * m, 0);
  CRV_FIT_CUBIC_SEGMENTS(points.data(), &r.n, &m, &sf, st.data(), &ef, et.data(), &passes, &tol, &r.dev,
                         r.cubics.data(), &r.status);
  return r;
}

TEST(CubicFit, SegmentsShareTheirJunctionPoint) {
  struct Case {
    int n, junction;
  };
  // Seven points split evenly, 0 to 3 and 3 to 6; with eight the first segment takes the extra
  // one, 0 to 4 and 4 to 7.
  for (const Case c : {Case{7, 3}, Case{8, 4}}) {
    SCOPED_TRACE(c.n);
    const std::vector<float> p = Arc(c.n);
    const FitResult r = Fit(p, 2);
    ASSERT_EQ(r.status, 0);
    const float* s1 = r.cubics.data();
    const float* s2 = s1 + 12;
    ExpectStartsAt(s1, &p[0], 0);
    ExpectStartsAt(s1, &p[3 * c.junction], 1);
    ExpectStartsAt(s2, &p[3 * c.junction], 0);
    ExpectStartsAt(s2, &p[3 * (c.n - 1)], 1);
    const float t1[3] = {s1[3], s1[7], s1[11]}, t2[3] = {s2[2], s2[6], s2[10]};
    // Dividing by both lengths would leave the sine of the angle, so the tangents must be parallel
    // at the junction but may differ in length.
    EXPECT_LT(CrossLength(t1, t2), 1e-5f * std::hypot(t1[0], t1[1], t1[2]) * std::hypot(t2[0], t2[1], t2[2]));
    EXPECT_LT(r.dev, 1e-3f);
  }
}

TEST(CubicFit, StraightPointsWithFixedTangents) {
  const std::vector<float> p = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  // The tangents are given with different lengths, yet both come back as 3 per coordinate: only
  // the direction is fixed, and the fit chooses the length that suits points running from 0 to 3.
  const FitResult r = Fit(p, 1, 1, {1, 1, 1}, 1, {2, 2, 2});
  ASSERT_EQ(r.status, 0);
  EXPECT_LT(r.dev, 1e-5f);
  ExpectStartsAt(r.cubics.data(), &p[0], 0);
  ExpectStartsAt(r.cubics.data(), &p[9], 1);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(r.cubics[4 * c + 2], 3.0f, 1e-4f);
    EXPECT_NEAR(r.cubics[4 * c + 3], 3.0f, 1e-4f);
  }
}

TEST(CubicFit, TwoPointsAreDensified) {
  const FitResult r = Fit({0, 0, 0, 2, 1, 0}, 1);
  ASSERT_EQ(r.status, 0);
  const float a[3] = {0, 0, 0}, b[3] = {2, 1, 0};
  ExpectStartsAt(r.cubics.data(), a, 0);
  ExpectStartsAt(r.cubics.data(), b, 1);
  EXPECT_LT(r.dev, 1e-5f);
  // Eight samples on the straight segment: the fit's midpoint is on it.
  EXPECT_NEAR(HermiteAt(r.cubics.data(), 0, 0.5f, 0), 1.0f, 1e-4f);
  EXPECT_NEAR(HermiteAt(r.cubics.data(), 1, 0.5f, 0), 0.5f, 1e-4f);
}

TEST(CubicFit, PointsWithinTheToleranceAreRefused) {
  // Both later points lie within 1e-4 of the first, so one point is left and nothing can be
  // fitted; the deviation still has its starting value.
  const FitResult r = Fit({0, 0, 0, 1e-5f, 0, 0, 0, 2e-5f, 0}, 1);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.n, 1);
  EXPECT_EQ(r.dev, -1);
}

TEST(CubicFit, FlaggedZeroTangentIsFittedAsFree) {
  const std::vector<float> p = Arc(9);
  // A zero vector has no direction to normalise. The fit must ignore the flag, or the division
  // would put non-finite values into the cubic.
  const FitResult flagged = Fit(p, 1, 1, {0, 0, 0}, 1, {0, 0, 0});
  const FitResult free = Fit(p, 1);
  ASSERT_EQ(flagged.status, 0);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(std::isfinite(flagged.cubics[i]));
    EXPECT_NEAR(flagged.cubics[i], free.cubics[i], 1e-5f);
  }
}

TEST(CubicFit, PassesReparametriseWithoutLosingTheFit) {
  const std::vector<float> p = Arc(15);
  const FitResult once = Fit(p, 1, 0, {0, 0, 0}, 0, {0, 0, 0}, 1e-7f, 0);
  const FitResult more = Fit(p, 1, 0, {0, 0, 0}, 0, {0, 0, 0}, 1e-7f, 3);
  ASSERT_EQ(more.status, 0);
  // Extra passes are not required to improve the fit, only not to worsen it by more than one
  // percent.
  EXPECT_LE(more.dev, once.dev * 1.01f);
}

TEST(CubicFit, PruningKeepsEnoughPointsForTheSegments) {
  std::vector<float> p = {0, 0, 0, 1, 0, 0, 1.00001f, 0, 0, 2, 0, 0};
  int32_t n = 4, m = 1;
  const float tol = 1e-3f;
  // The middle points are 1e-5 apart, well within the tolerance, but removing one would leave
  // three points for one cubic, so all four stay.
  PTS_PRUNE_DUPLICATES_KEEP(p.data(), &n, &m, &tol);
  EXPECT_EQ(n, 4);
  PTS_PRUNE_DUPLICATES(p.data(), &n, &tol);
  EXPECT_EQ(n, 3);
  // Index 6 is the third point's x: the last point has moved down into the gap.
  EXPECT_EQ(p[6], 2.0f);
}

} // namespace
