// The best-fit plane of points, curves and surfaces, its moment integrands,
// sample points and the 3 x 3 Cramer solve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/mass_blobs.h"

namespace {

using f7test::GeometryBlob;

// The first three values of p are a point of the plane, the last three its normal. Everything
// starts at -7 so that a test can tell an output left alone from one that was written.
struct Plane {
  float p[6] = {-7, -7, -7, -7, -7, -7};
  int32_t status = -7;
};

// Takes packed x, y, z triples; an empty list goes in as n = 0. The copy is taken first because
// the kernel gets a writable pointer.
Plane FitPoints(std::vector<float> pts) {
  Plane r;
  const int32_t n = static_cast<int32_t>(pts.size() / 3);
  const std::vector<float> before = pts;
  GEO_FIT_PLANE_X(&n, pts.data(), r.p, &r.status);
  EXPECT_EQ(pts, before) << "the points come back unchanged";
  return r;
}

// Accepts either orientation: s is the sign of the dot product with the expected normal, so (0, 0,
// -1) passes for (0, 0, 1). The expected vector must have unit length, since components are
// compared directly.
void ExpectNormal(const Plane& r, float x, float y, float z) {
  const float s = r.p[3] * x + r.p[4] * y + r.p[5] * z < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(r.p[3], s * x, 1e-5);
  EXPECT_NEAR(r.p[4], s * y, 1e-5);
  EXPECT_NEAR(r.p[5], s * z, 1e-5);
}

TEST(FitPlanePoints, AxisPlanesPickTheirCandidate) {
  // z = 5: candidate 1 (z of x and y), normal (0, 0, 1), the point of the
  // plane nearest the centroid.
  const Plane z5 = FitPoints({1, 2, 5, 3, 1, 5, 0, 0, 5, 2, 4, 5});
  ASSERT_EQ(z5.status, 0);
  EXPECT_EQ(z5.p[3], 0);
  EXPECT_EQ(z5.p[4], 0);
  EXPECT_EQ(z5.p[5], 1);
  EXPECT_NEAR(z5.p[0], 1.5f, 1e-5);
  EXPECT_NEAR(z5.p[1], 1.75f, 1e-5);
  EXPECT_NEAR(z5.p[2], 5, 1e-5);
  // x = 2: only candidate 3 (x of y and z) is regular.
  const Plane x2 = FitPoints({2, 0, 0, 2, 1, 3, 2, 4, 1, 2, -1, 2});
  ASSERT_EQ(x2.status, 0);
  EXPECT_EQ(x2.p[3], 1);
  EXPECT_EQ(x2.p[4], 0);
  EXPECT_EQ(x2.p[5], 0);
  EXPECT_NEAR(x2.p[0], 2, 1e-5);
}

TEST(FitPlanePoints, TiltedPlane) {
  std::vector<float> pts;
  for (float x : {0.0f, 1.0f, 2.5f})
    for (float y : {-1.0f, 0.5f, 2.0f}) pts.insert(pts.end(), {x, y, 3 - x - y});
  const Plane r = FitPoints(pts);
  ASSERT_EQ(r.status, 0);
  const float k = 1 / std::sqrt(3.0f);
  ExpectNormal(r, k, k, k);
  EXPECT_NEAR(r.p[0] + r.p[1] + r.p[2], 3, 1e-4);
}

// No points, one point and three coincident points leave the plane undetermined. The fit then
// reports status 1 and leaves p alone, so the status has to be checked before the plane is read.
TEST(FitPlanePoints, DegenerateListsFail) {
  for (const std::vector<float>& pts :
       {std::vector<float>{}, std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3, 1, 2, 3, 1, 2, 3}}) {
    const Plane r = FitPoints(pts);
    EXPECT_EQ(r.status, 1) << pts.size() / 3 << " points";
    EXPECT_EQ(r.p[0], -7);
  }
}

TEST(Solve3Cramer, RegularTinyAndSingular) {
  // By columns: rows (2 1 0 / 1 3 1 / 0 1 4).
  const double m[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4};
  // The solution overwrites the right side. It is (1, 1, 1) here: 2 + 1 = 3, 1 + 3 + 1 = 5 and 1 +
  // 4 = 5.
  double rhs[3] = {3, 5, 5};
  int32_t status = -7;
  SOLVE3_CRAMER(m, rhs, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(rhs[0], 1, 1e-12);
  EXPECT_NEAR(rhs[1], 1, 1e-12);
  EXPECT_NEAR(rhs[2], 1, 1e-12);
  // det 1e-30 counts as 1e-20: the solution shrinks by 1e-10.
  const double tiny[9] = {1e-10, 0, 0, 0, 1e-10, 0, 0, 0, 1e-10};
  // The exact x would be 1. Cramer's numerator is 1e-10 cubed = 1e-30, and dividing it by the
  // raised determinant 1e-20 gives 1e-10.
  double b[3] = {1e-10, 0, 0};
  SOLVE3_CRAMER(tiny, b, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(b[0], 1e-10, 1e-22);
  // The second triple is twice the first, so the determinant is 0. The right side comes back as
  // zeros and does not keep its input.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  double c[3] = {1, 2, 3};
  SOLVE3_CRAMER(singular, c, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);
}

// A straight line lies in infinitely many planes, so none is best. The status is -1 here, not the
// 1 of a degenerate point list, and the plane stays unwritten.
TEST(FitPlaneBlobs, StraightCurveIsRefusedAndTheBlobRestored) {
  auto line = f7test::StraightCubic({1, 1, 1}, {3, 2, 1});
  const auto before = line.words;
  Plane r;
  const int32_t curve = 1;
  GEO_FIT_PLANE(line.words.data(), &curve, r.p, &r.status);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.p[0], -7);
  EXPECT_EQ(line.words, before);
}

TEST(FitPlaneBlobs, PlanarCurveAndTiltedPatch) {
  // A planar cubic in z = 1, placed by a translation (2, 0, 0).
  auto arc = GeometryBlob::Curve(111, {0, 1, 3, 4, 0, 2, 2, 0, 1, 1, 1, 1});
  arc.Placement({1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0});
  const auto before = arc.words;
  Plane r;
  // The flag tells how to read the blob: 1 for a curve, 0 for a surface. GEOM_SAMPLE_POINTS below
  // is given 2 for a surface.
  const int32_t curve = 1, surface = 0;
  GEO_FIT_PLANE(arc.words.data(), &curve, r.p, &r.status);
  ASSERT_EQ(r.status, 0);
  ExpectNormal(r, 0, 0, 1);
  EXPECT_NEAR(r.p[2], 1, 1e-5);
  EXPECT_NEAR(r.p[0], 4, 1e-3); // the arc's centroid lies at x = 2 + 2 by symmetry
  EXPECT_EQ(arc.words, before);

  auto patch = f7test::BilinearPatch({1, 2, 3}, {1, 0, 1}, {0, 1, 0});
  const auto flat = patch.words;
  Plane s;
  GEO_FIT_PLANE(patch.words.data(), &surface, s.p, &s.status);
  ASSERT_EQ(s.status, 0);
  const float k = 1 / std::sqrt(2.0f);
  // The edges (1, 0, 1) and (0, 1, 0) have the cross product (-1, 0, 1), of length sqrt(2). The
  // patch centre is (1.5, 2.5, 3.5), hence the y value below.
  ExpectNormal(s, -k, 0, k);
  EXPECT_NEAR(-s.p[0] + s.p[2], 2, 1e-4); // on the plane z - x = 2
  EXPECT_NEAR(s.p[1], 2.5f, 1e-4);
  EXPECT_EQ(patch.words, flat);
}

TEST(GeomSamplePoints, CurveStartThenMidAndEndOfEveryInterval) {
  const auto arc = GeometryBlob::Curve(111, {0, 1, 3, 4, 0, 2, 2, 0, 0, 0, 0, 0});
  const float t0 = 0, t1 = 1, tol = 0.005f;
  const int32_t cap = 1000, curve = 1;
  std::vector<float> params(cap);
  int32_t m = 0;
  CRV_TESS_RANGE_4(&t0, &t1, &tol, arc.data(), &cap, params.data(), &m);
  ASSERT_GE(m, 3);
  std::vector<float> pts(3 * cap, -7);
  int32_t count = 0;
  GEOM_SAMPLE_POINTS(arc.data(), &curve, &cap, &count, pts.data());
  // The m parameters bound m - 1 intervals, and each adds a midpoint and an end to the single
  // start point: 1 + 2 (m - 1) = 2 m - 1.
  EXPECT_EQ(count, 2 * m - 1);
  EXPECT_NEAR(pts[0], 0, 1e-6);
  EXPECT_NEAR(pts[3 * (count - 1)], 4, 1e-5);
  // A capacity of 4 ends after the second interval's midpoint and end.
  const int32_t four = 4;
  GEOM_SAMPLE_POINTS(arc.data(), &curve, &four, &count, pts.data());
  EXPECT_EQ(count, 4);
}

TEST(GeomSamplePoints, SurfacePointsKeepTheirDistance) {
  // A bump whose v = 0 edge collapses to one point.
  std::vector<float> tail(48);
  // The tail holds sixteen x, then sixteen y, then sixteen z values. At j = 0 all three are 0, so
  // that whole row of control points sits at the origin; only the four inner points are raised.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      tail[i + 4 * j] = (i / 3.0f) * (j / 3.0f);
      tail[16 + i + 4 * j] = j / 3.0f;
      tail[32 + i + 4 * j] = (i == 1 || i == 2) && (j == 1 || j == 2) ? 1.5f : 0.0f;
    }
  const auto patch = GeometryBlob::Surface(1009, tail);
  const int32_t N = 1000, kind = 2;
  std::vector<float> pts(3 * N);
  int32_t count = 0;
  GEOM_SAMPLE_POINTS(patch.data(), &kind, &N, &count, pts.data());
  ASSERT_GT(count, 20);
  ASSERT_LE(count, 31 * 31);
  // Compares every pair, not just neighbours, because samples along the collapsed edge coincide in
  // space although their parameters differ.
  for (int32_t a = 0; a < count; ++a)
    for (int32_t b = a + 1; b < count; ++b) {
      const float d = std::hypot(pts[3 * a] - pts[3 * b], pts[3 * a + 1] - pts[3 * b + 1],
                                 pts[3 * a + 2] - pts[3 * b + 2]);
      ASSERT_GT(d, 0.005f) << a << " " << b;
    }
}

TEST(MomentIntegrands, SegmentFormulasMatchTheQuadrature) {
  // The exact segment integrals (mode 1) against the Gauss rule over the
  // same straight curve (mode 0).
  const float a[3] = {1, -2, 0.5f}, b[3] = {3, 1, 2};
  const auto line = f7test::StraightCubic({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
  const int32_t order = 4, m = 1, close = 0, n = 13, mode = 1;
  float integrated[13], exact[13];
  CRV_INTEGRATE(line.data(), CB_SEGMENT_MOMENTS, &order, &m, &close, &n, integrated);
  CB_SEGMENT_MOMENTS(a, b, &mode, exact);
  for (int k = 0; k < 13; ++k) EXPECT_NEAR(integrated[k], exact[k], 2e-5f * (1 + std::fabs(exact[k]))) << k + 1;
  // The inertia integrand's segment form is the same six integrals.
  float six[6], sampled[6];
  CB_CRV_INERTIA(a, b, &mode, six);
  const int32_t n6 = 6;
  CRV_INTEGRATE(line.data(), CB_CRV_INERTIA, &order, &m, &close, &n6, sampled);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(six[k], sampled[k], 2e-5f * (1 + std::fabs(six[k]))) << k + 1;
}

TEST(MomentIntegrands, SurfaceSetGivesTheEnclosedVolumeTerms) {
  const f7test::SurfaceList cube(f7test::BoxFaces(1, 2, 3));
  const int32_t order = 4, m = 1, n = 23;
  std::vector<float> sums(23, 0.0f);
  for (int32_t k = 0; k < cube.count(); ++k) {
    float v[23];
    int32_t status = -7;
    // Positions are 1-based word offsets into the shared buffer, hence the - 1.
    SRF_INTEGRATE(cube.base.data() + cube.position[k] - 1, CB_SRF_MOMENT_SET, &order, &m, &n, v, &status);
    ASSERT_EQ(status, 0);
    // One face gives only a boundary term. By the divergence theorem the volume quantities appear
    // once all faces of the closed box are added.
    for (int j = 0; j < 23; ++j) sums[j] += v[j];
  }
  const float V = 6;
  EXPECT_NEAR(sums[10], V, 1e-4);                          // volume
  // Over sides 1, 2 and 3 the mean of y^2 is 4 / 3 and that of z^2 is 9 / 3 = 3, so the expected
  // value is 26.
  EXPECT_NEAR(sums[11], V * (4 / 3.0f + 3), 1e-3);         // y^2 + z^2
  EXPECT_NEAR(sums[17], V * 0.5f, 1e-4);                   // first moment of x
  EXPECT_NEAR(sums[18], V * 1.0f, 1e-4);                   // of y
  EXPECT_NEAR(sums[19], V * 1.5f, 1e-4);                   // of z
  EXPECT_NEAR(sums[9], 2 * (2 + 3 + 6), 1e-4);             // the area
}

} // namespace
