// Integration of surface integrands over untrimmed surfaces and over faces
// inside their trimming loops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// Two values: the area element and x times it.
void AreaAndMoment(const float* s, float* values) {
  CB_SRF_AREA_ELEMENT(s, values);
  values[1] = s[0] * values[0];
}

struct Integral {
  float v[2] = {-7, -7};
  int32_t status = -1;
};

Integral Integrate(const GeometryBlob& b, int32_t order = 9, int32_t m = 1) {
  Integral r;
  const int32_t n = 2;
  SRF_INTEGRATE(b.data(), AreaAndMoment, &order, &m, &n, r.v, &r.status);
  return r;
}

std::vector<float> PlaneValues(float sx, float sy) {
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = sx * i / 3.0f;
      p[16 + i + 4 * j] = sy * j / 3.0f;
    }
  return p;
}

TEST(SurfaceIntegration, PlanePatchIsExactForEveryOrderAndPieceCount) {
  const auto plane = GeometryBlob::Surface(1009, PlaneValues(2, 3));
  for (int32_t order = 2; order <= 10; ++order)
    for (int32_t m : {1, 2, 3}) {
      const Integral r = Integrate(plane, order, m);
      ASSERT_EQ(r.status, 0);
      EXPECT_NEAR(r.v[0], 6.0f, 2e-5f) << order << " " << m;
      EXPECT_NEAR(r.v[1], 6.0f, 2e-5f) << order << " " << m; // 3 x the integral of x over [0, 2]
    }
  const Integral none = Integrate(plane, 9, 0);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.v[0], 0);
}

TEST(SurfaceIntegration, GaussCellCoversItsRectangle) {
  const auto patch = f7test::StretchedPatch();
  const int32_t order = 5, n = 1;
  const float ua = 0.2f, ub = 0.6f, va = 0.1f, vb = 0.3f;
  float area = 0;
  SRF_GAUSS_CELL(patch.data(), CB_SRF_AREA_ELEMENT, &order, &ua, &ub, &va, &vb, &n, &area);
  EXPECT_NEAR(area, (0.4 + (0.36 - 0.04) / 2) * 0.2, 1e-6);
}

TEST(SurfaceIntegration, FullBoxFaceMatchesTheUntrimmedSurface) {
  const auto patch = f7test::StretchedPatch();
  const auto face = f7test::TrimmedFace(patch, {f7test::UnitSquare()}, 0);
  const Integral s = Integrate(patch), f = Integrate(face);
  ASSERT_EQ(f.status, 0);
  EXPECT_NEAR(s.v[0], 1.5f, 1e-5f);
  EXPECT_NEAR(f.v[0], s.v[0], 1e-5f);
  EXPECT_NEAR(f.v[1], s.v[1], 1e-5f);
}

TEST(SurfaceIntegration, HoledFaceIsTheSameForEveryOrientationCode) {
  // Moment of x: over the square, the integral of (u + u^2/2)(1 + u) du; the
  // hole's share over [0.1, 0.4] times its height 0.4.
  auto moment = [](double a, double b) {
    auto F = [](double u) { return u * u / 2 + u * u * u / 2 + u * u * u * u / 8; };
    return F(b) - F(a);
  };
  const double wantMoment = moment(0, 1) - 0.4 * moment(0.1, 0.4);
  for (int32_t code = 0; code < 8; ++code) {
    const Integral r = Integrate(f7test::HoledFace(code));
    ASSERT_EQ(r.status, 0) << code;
    EXPECT_NEAR(r.v[0], 1.35f, 1e-5f) << code;
    EXPECT_NEAR(r.v[1], wantMoment, 1e-5) << code;
  }
}

TEST(SurfaceIntegration, FlatLoopBoxFailsAndLeavesTheResult) {
  auto face = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0, 0, 1, 0.5f, 0.5f);
  const Integral r = Integrate(face);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.v[0], -7);
}

TEST(SurfaceIntegration, LineIntegralRunsInsideTheLoops) {
  const auto face = f7test::HoledFace(0);
  const int32_t dir = 2, count = 2, n = 1;
  const float list[2] = {0, 1};
  for (float v : {0.3f, 0.7f}) {
    float value = -1;
    FACE_LINE_INTEGRATE(face.data(), &dir, &v, &count, list, CB_SRF_AREA_ELEMENT, &n, &value);
    // The integral of 1 + u over the line, the hole [0.1, 0.4] cut out at 0.7.
    const double want = v < 0.5f ? 1.5 : 1.5 - (0.3 + (0.16 - 0.01) / 2);
    EXPECT_NEAR(value, want, 1e-6) << v;
  }
}

TEST(SurfaceIntegration, FieldFailureEndsTheFaceRoad) {
  // Without a field definition (no database is open) the first line ends
  // at its first sample: status is the field read's and the sums so far
  // (none) stand undivided.
  const auto face = f7test::HoledFace(0);
  std::vector<float> work(12000, 0.0f);
  const int32_t n = 1, field = 4;
  const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float tol = 0;
  float result = -7;
  int32_t status = -1;
  FACE_INTEGRATE_FIELD(face.data(), CB_SRF_AREA_ELEMENT, &n, work.data(), &field, transform, &tol, &result,
                       &status);
  EXPECT_EQ(status, 13000007);
  EXPECT_EQ(result, 0);
  float plain = -7;
  FACE_INTEGRATE(face.data(), CB_SRF_AREA_ELEMENT, &n, work.data(), &plain, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(plain, 1.35f, 1e-5f);
}

// The area element, counting the samples it is handed.
int64_t gSamples = 0;
void CountedArea(const float* s, float* values) {
  ++gSamples;
  CB_SRF_AREA_ELEMENT(s, values);
}

TEST(SurfaceIntegration, SubdivisionPastTheCellBudgetIsIntegratedOnMergedCells) {
  // A sphere of radius 1e4 at the default tolerance subdivides into far more
  // than 4096 cells; merged into at most 4096 its area stays 4 pi r^2.
  float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const float lo[2] = {0, -1.5707964f}, hi[2] = {6.2831855f, 1.5707964f}, centre[3] = {}, r = 1e4f;
  const int32_t none = 0, company = 0;
  std::vector<int32_t> sphere(28);
  int32_t st = 9;
  GEO_BUILD_SPHERE(lo, hi, nullptr, x, y, z, centre, &none, nullptr, &company, &r, sphere.data(), &st);
  ASSERT_EQ(st, 0);
  std::vector<float> lists(1000);
  const float subTol = 0.5f;
  const int32_t cap = 1000;
  int32_t nu = 0, nv = 0;
  SRF_SUBDIVIDE_UV_X(sphere.data(), &subTol, &cap, &nu, &nv, lists.data(), &st);
  ASSERT_EQ(st, 0);
  ASSERT_GT((nu - 1) * (nv - 1), 4096);
  const int32_t order = 9, m = 1, n = 1;
  float area = -7;
  gSamples = 0;
  SRF_INTEGRATE(sphere.data(), CountedArea, &order, &m, &n, &area, &st);
  EXPECT_EQ(st, 0);
  // The full subdivision's single-precision sums come within 5e-4 too.
  EXPECT_NEAR(area, 4 * 3.14159265358979 * 1e8, 1e-3 * 4 * 3.14159265358979 * 1e8);
  EXPECT_LE(gSamples, 4096 * 81);
}

} // namespace
