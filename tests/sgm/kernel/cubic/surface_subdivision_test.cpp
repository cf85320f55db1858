// Adaptive subdivision of a surface's parameter square along u and v.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// Bezier values of x = sx u, y = sy v, z = c u^2.
std::vector<float> Patch(float sx, float sy, float c) {
  const float lin[4] = {0, 1 / 3.0f, 2 / 3.0f, 1}, sq[4] = {0, 0, 1 / 3.0f, 1};
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = sx * lin[i];
      p[16 + i + 4 * j] = sy * lin[j];
      p[32 + i + 4 * j] = c * sq[i];
    }
  return p;
}

struct List {
  std::vector<float> p = std::vector<float>(1000, -9);
  int32_t n = -9, status = -9;
};

List One(const GeometryBlob& b, int32_t d, float tol, int32_t cap, bool second = false) {
  List l;
  (second ? SRF_SUBDIVIDE_B : SRF_SUBDIVIDE_A)(b.data(), &d, &tol, &cap, l.p.data(), &l.n, &l.status);
  return l;
}

TEST(SurfaceSubdivision, PlaneGrowsToOneInOneStep) {
  const auto plane = GeometryBlob::Surface(1009, Patch(2, 3, 0));
  for (int32_t d : {1, 2}) {
    const List l = One(plane, d, 0.01f, 1000);
    EXPECT_EQ(l.status, 0);
    ASSERT_EQ(l.n, 2);
    EXPECT_EQ(l.p[0], 0);
    EXPECT_EQ(l.p[1], 1);
  }
}

TEST(SurfaceSubdivision, CapacityAndDirectionLimits) {
  const auto plane = GeometryBlob::Surface(1009, Patch(2, 3, 0));
  const List one = One(plane, 1, 0.01f, 1);
  EXPECT_EQ(one.n, 1);
  EXPECT_EQ(one.p[0], 0);
  EXPECT_EQ(one.status, -1);
  // No room at all: nothing written.
  const List none = One(plane, 1, 0.01f, 0);
  EXPECT_EQ(none.status, -1);
  EXPECT_EQ(none.n, 0);
  EXPECT_EQ(none.p[0], -9);
  const List bad = One(plane, 3, 0.01f, 1000);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.n, 1);
  EXPECT_EQ(bad.p[0], -9);
  // A curved row cut finer than the capacity allows.
  const auto bowl = GeometryBlob::Surface(1009, Patch(1, 1, 1));
  const List full = One(bowl, 1, 1e-5f, 4);
  EXPECT_EQ(full.status, -1);
  EXPECT_EQ(full.n, 4);
  EXPECT_LT(full.p[3], 1);
}

TEST(SurfaceSubdivision, SecondEntryTakesABicubicWhole) {
  // An orientation code the evaluator refuses: the first entry fails on its
  // first evaluation, the second never evaluates.
  const auto blob = GeometryBlob::Surface(1009, Patch(1, 1, 1)).Orientation(9);
  const List b = One(blob, 1, 1e-4f, 1000, true);
  EXPECT_EQ(b.status, 0);
  ASSERT_EQ(b.n, 2);
  EXPECT_EQ(b.p[0], 0);
  EXPECT_EQ(b.p[1], 1);
  const List a = One(blob, 1, 1e-4f, 1000);
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.n, 1);
}

TEST(SurfaceSubdivision, CurvedRowsKeepTheirChordsWithinTolerance) {
  // z = u^2 along u: every strip's chord stays near the tolerance.
  const auto bowl = GeometryBlob::Surface(1009, Patch(1, 1, 1));
  const float tol = 0.001f;
  const List l = One(bowl, 1, tol, 1000);
  ASSERT_EQ(l.status, 0);
  ASSERT_GT(l.n, 4);
  EXPECT_EQ(l.p[0], 0);
  EXPECT_GE(l.p[l.n - 1], 0.999f);
  double worst = 0;
  for (int32_t k = 0; k + 1 < l.n; ++k) {
    ASSERT_LT(l.p[k], l.p[k + 1]);
    const double a = l.p[k], b = l.p[k + 1];
    for (int s = 1; s < 20; ++s) {
      const double u = a + (b - a) * s / 20;
      // Distance of (u, u^2) from the chord through (a, a^2) and (b, b^2).
      const double dx = b - a, dz = b * b - a * a;
      const double dist = std::fabs(dz * (u - a) - dx * (u * u - a * a)) / std::hypot(dx, dz);
      worst = std::max(worst, dist);
    }
  }
  EXPECT_LE(worst, 1.2 * tol);
  EXPECT_GE(worst, 0.5 * tol);
  // Along v the rows are straight.
  EXPECT_EQ(One(bowl, 2, tol, 1000).n, 2);
}

TEST(SurfaceSubdivision, BothDirectionsShareOneArray) {
  const auto bowl = GeometryBlob::Surface(1009, Patch(1, 1, 1));
  const float tol = 0.001f;
  const int32_t cap = 1000;
  std::vector<float> p(1000, -9);
  int32_t nu = -1, nv = -1, status = -1;
  SRF_SUBDIVIDE_UV(bowl.data(), &tol, &cap, &nu, &nv, p.data(), &status);
  ASSERT_EQ(status, 0);
  const List u = One(bowl, 1, tol, 1000);
  ASSERT_EQ(nu, u.n);
  EXPECT_EQ(nv, 2);
  EXPECT_EQ(p[nu], 0);
  EXPECT_EQ(p[nu + 1], 1);
  // A u list that fills the capacity leaves the v pass no room.
  const int32_t tight = u.n;
  nv = -1;
  SRF_SUBDIVIDE_UV(bowl.data(), &tol, &tight, &nu, &nv, p.data(), &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(nv, -1);
}

TEST(SurfaceSubdivision, CatiaSurfacesFollowTheirPatchCounts) {
  // 3 x 2 patches listed without coefficients: the evaluator refuses them, so
  // the adaptive list stops at (0) and the patch list replaces it.
  std::vector<int32_t> patches = {3, 2};
  for (int e = 0; e < 6; ++e) patches.insert(patches.end(), {14, 0, 0, 0}); // slot, 0, nu, nv
  const auto catia = GeometryBlob::Make(1020, 27, patches, {});
  const float a[7] = {0, 0.25f, 0.4166667f, 0.5833333f, 0.75f, 0.9166667f, 1};
  const float b[7] = {0, 0.1676667f, 0.3343333f, 0.501f, 0.6676667f, 0.8343334f, 1};
  for (bool second : {false, true}) {
    const List l = One(catia, 1, 0.01f, 1000, second);
    ASSERT_EQ(l.n, 7);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(l.p[k], second ? b[k] : a[k], 1e-6) << k;
  }
  // Swapped by the orientation code, u takes the v count: 5 values.
  auto swapped = catia;
  swapped.Orientation(1);
  EXPECT_EQ(One(swapped, 1, 0.01f, 1000).n, 5);
  // Too many for the capacity: the adaptive list stays.
  const List tight = One(catia, 1, 0.01f, 6);
  EXPECT_EQ(tight.n, 1);
  EXPECT_EQ(tight.p[0], 0);
}

} // namespace
