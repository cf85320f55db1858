// The sampler, Brent's minimiser and the projection of points onto a
// parametric cubic curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// A plain function of t: (t - c)^2 with c the first context, its calls
// counted in the second.
void Parabola(const float* t, const void* a, const void* b, float* f, float* slope) {
  const float c = *static_cast<const float*>(a);
  ++*static_cast<int*>(const_cast<void*>(b));
  *f = (*t - c) * (*t - c);
  *slope = 2 * (*t - c);
}

// A table of values and slopes as the function: t indexes it by t * 10.
struct Table {
  std::vector<float> values, slopes;
};
void FromTable(const float* t, const void* a, const void*, float* f, float* slope) {
  const auto* table = static_cast<const Table*>(a);
  const int i = static_cast<int>(std::lround(*t * 10));
  *f = table->values[i];
  *slope = table->slopes[i];
}

int32_t SampleIndex(const Table& table) {
  const int32_t n = static_cast<int32_t>(table.values.size());
  std::vector<float> params(n), values(n), slopes(n);
  for (int32_t i = 0; i < n; ++i) params[i] = i / 10.0f;
  int32_t index = -1;
  SAMPLE_MIN(&table, nullptr, FromTable, &n, params.data(), values.data(), slopes.data(), &index);
  return index;
}

TEST(SampleMin, BestSampleTiesAndEnds) {
  struct Case {
    Table table;
    int32_t want;
  } cases[] = {
      {{{3, 1, 2, 1, 3}, {0, 0, 0, 0, 0}}, 2},       // ties keep the earlier
      {{{2, 3, 3, 2.001f}, {1, 0, 0, -1}}, 1},       // both ends minima: the start
      {{{2, 3, 3, 2.001f}, {1, 0, 0, 1}}, 4},        // the start's slope points out
      {{{2, 3, 3, 2.5f}, {1, 0, 0, 1}}, 1},          // ends not equal: no end rule
      {{{1e10f, 2e10f, 1e10f}, {0, 0, 0}}, 0},       // nothing nearer than 1e10
  };
  for (const auto& c : cases) EXPECT_EQ(SampleIndex(c.table), c.want);
}

TEST(BrentMin, FindsTheMinimumOfAFunction) {
  const float c = 0.3f, ax = 0, bx = 0.5f, cx = 1, tol = 1e-6f;
  int calls = 0;
  float xmin = -1, fmin = -1;
  int32_t status = -1;
  BRENT_MIN(&c, &calls, &ax, &bx, &cx, Parabola, &tol, &xmin, &fmin, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(xmin, 0.3, 1e-6);
  EXPECT_LT(calls, 20);
  // A bracket already within the tolerance: bx after the first call.
  const float nx = 0.5f, nb = 0.5f + 1e-8f, nc = 0.5f + 2e-8f;
  calls = 0;
  BRENT_MIN(&c, &calls, &nx, &nb, &nc, Parabola, &tol, &xmin, &fmin, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(xmin, nb);
  EXPECT_FLOAT_EQ(fmin, (nb - c) * (nb - c));
}

// An arch from (0, 0, 0) to (4, 0, 0) through the Bezier points (1, 2),
// (3, 2).
GeometryBlob Arch() { return GeometryBlob::Curve(111, {0, 1, 3, 4, 0, 2, 2, 0, 0, 0, 0, 0}); }

void CurvePoint(const GeometryBlob& c, float t, int32_t level, float* r) {
  int32_t status = -1;
  SgmEvalCurveFloat(c.data(), &t, &level, r, &status);
  ASSERT_EQ(status, 0);
}

TEST(CurveProjection, PointOnATableParameterGivesItExactly) {
  auto arch = Arch();
  const float tk = 37 * 0.01f;
  float p[3];
  CurvePoint(arch, tk, 0, p);
  float t = -1, q[3];
  CRV_PROJECT_POINT(p, arch.data(), &t, q);
  EXPECT_EQ(t, tk);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(q[i], p[i]);
}

TEST(CurveProjection, FootsInsideAndAtTheEnds) {
  auto arch = Arch();
  struct Case {
    float foot;  // parameter of the foot; the point lies off it along the normal
    float off;   // or, for an end, the point given directly
    float want;
  } cases[] = {{0.42f, 0.5f, 0.42f}, {0.004f, 0.05f, 0.004f}, {0.9973f, -0.05f, 0.9973f}, {0.61f, -0.3f, 0.61f}};
  for (const auto& c : cases) {
    float r[6];
    CurvePoint(arch, c.foot, 1, r);
    const float len = std::hypot(r[3], r[4]);
    const float p[3] = {r[0] - c.off * r[4] / len, r[1] + c.off * r[3] / len, 0};
    float t = -1, q[3];
    CRV_PROJECT_POINT(p, arch.data(), &t, q);
    EXPECT_NEAR(t, c.want, 2e-5) << c.foot;
  }
  // Behind the start and beyond the end: the ends exactly.
  const float before[3] = {-1, -1, 0}, after[3] = {5, -1, 0};
  float t = -1, q[3];
  CRV_PROJECT_POINT(before, arch.data(), &t, q);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 0);
  CRV_PROJECT_POINT(after, arch.data(), &t, q);
  EXPECT_EQ(t, 1);
  EXPECT_FLOAT_EQ(q[0], 4);
}

TEST(CurveProjection, ClosedCurveWithEqualEndsTakesTheStart) {
  auto loop = GeometryBlob::Curve(111, {0, 2, -2, 0, 0, 3, 3, 0, 0, 0, 0, 0});
  const float p[3] = {0, -1, 0};
  float t = -1, q[3];
  CRV_PROJECT_POINT(p, loop.data(), &t, q);
  EXPECT_EQ(t, 0);
}

TEST(CurveProjection, PointFartherThan1e10GivesTheStart) {
  auto arch = Arch();
  const float p[3] = {2e10f, 0, 0};
  float t = -1, q[3] = {9, 9, 9};
  CRV_PROJECT_POINT(p, arch.data(), &t, q);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 0);
}

TEST(CurveProjection, ForcedEndRefinementFindsAFootInsideTheFirstProbe) {
  // The foot at t = 2e-5 lies before both probes of the first interval.
  auto arch = Arch();
  float p[3];
  CurvePoint(arch, 2e-5f, 0, p);
  float t = -1, q[3];
  CRV_PROJECT_POINT(p, arch.data(), &t, q);
  EXPECT_EQ(t, 0);
  CRV_PROJECT_POINT_C(p, arch.data(), &t, q);
  EXPECT_GT(t, 0);
  EXPECT_NEAR(t, 2e-5, 1e-6);
}

TEST(CurveProjection, ReadySamplesGiveTheSameFoot) {
  auto arch = Arch();
  const int32_t n = 101;
  std::vector<float> params(n), samples(6 * n);
  for (int i = 0; i < n; ++i) {
    params[i] = static_cast<float>(i) * 0.01f;
    float r[6];
    CurvePoint(arch, params[i], 1, r);
    std::copy(r, r + 6, &samples[6 * i]);
  }
  for (const auto& p : std::vector<std::vector<float>>{{2, 3, 1}, {0.5f, -0.2f, 0}, {-1, -1, 0}, {3.9f, 0.4f, 0}}) {
    float t1 = -1, t2 = -2, q1[3], q2[3];
    CRV_PROJECT_POINT(p.data(), arch.data(), &t1, q1);
    CRV_PROJECT_POINT_B(p.data(), arch.data(), &n, params.data(), samples.data(), &t2, q2);
    EXPECT_EQ(t1, t2);
  }
}

} // namespace
