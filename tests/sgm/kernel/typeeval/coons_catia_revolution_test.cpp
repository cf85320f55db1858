// The bilinear Coons, CATIA and revolution surface evaluators.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/utilities/blob_words.h"

namespace {

int32_t W(float f) { return std::bit_cast<int32_t>(f); }

std::vector<int32_t> Line(const float (&a)[3], const float (&b)[3]) {
  std::vector<int32_t> blob(27);
  const int32_t none = 0, company = 52054;
  GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, blob.data());
  return blob;
}

// Coons type data over the corners K00, K01, K11, K10: the positions, the
// corner block, then C1 (u = 0), C2 (v = 1), C3 (u = 1), C4 (v = 0).
std::vector<int32_t> Coons(const float (&k)[4][3], std::vector<int32_t> bad = {}) {
  std::vector<int32_t> d(5);
  d[4] = 6;
  for (const auto& c : k)
    for (float x : c) d.push_back(W(x));
  const std::vector<int32_t> curves[4] = {bad.empty() ? Line(k[0], k[1]) : bad, Line(k[1], k[2]), Line(k[3], k[2]),
                                          Line(k[0], k[3])};
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<int32_t>(d.size()) + 1;
    d.insert(d.end(), curves[i].begin(), curves[i].end());
  }
  return d;
}

constexpr float kQuad[4][3] = {{0, 0, 0}, {0.5f, 2, 0}, {3, 2.5f, 0}, {2, 0, 0}};

TEST(CoonsSurface, FourStraightEdgesGiveTheBilinearPatch) {
  const std::vector<int32_t> data = Coons(kQuad);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) {
      const int32_t level = 3;
      double r[21] = {};
      int32_t st = 9;
      SRF_EVAL_BILINEAR_COONS(data.data(), &u, &v, &level, r, &st);
      ASSERT_EQ(st, 0);
      for (int c = 0; c < 3; ++c) {
        const double p = (1 - u) * (1 - v) * kQuad[0][c] + (1 - u) * v * kQuad[1][c] + u * v * kQuad[2][c] +
                         u * (1 - v) * kQuad[3][c];
        const double pu = (1 - v) * (kQuad[3][c] - kQuad[0][c]) + v * (kQuad[2][c] - kQuad[1][c]);
        const double pv = (1 - u) * (kQuad[1][c] - kQuad[0][c]) + u * (kQuad[2][c] - kQuad[3][c]);
        const double puv = kQuad[0][c] - kQuad[1][c] + kQuad[2][c] - kQuad[3][c];
        EXPECT_NEAR(r[kSrfP + c], p, 1e-6) << u << " " << v;
        EXPECT_NEAR(r[kSrfPu + c], pu, 1e-6);
        EXPECT_NEAR(r[kSrfPv + c], pv, 1e-6);
        EXPECT_NEAR(r[kSrfPvv + c], 0, 1e-12);
        EXPECT_NEAR(r[kSrfPuv + c], puv, 1e-6);
      }
      EXPECT_NEAR(r[kSrfN + 2], r[kSrfPu] * r[kSrfPv + 1] - r[kSrfPu + 1] * r[kSrfPv], 1e-9);
    }
}

TEST(CoonsSurface, ReproducesACurvedBoundary) {
  // C1 an arc bulging out of the u = 0 edge: P(0, v) is that arc.
  std::vector<int32_t> arc(27);
  const float z = 0, centre[2] = {0, 1}, start[2] = {0, 0}, end[2] = {0, 2};
  const int32_t none = 0, company = 52054;
  GEO_BUILD_ARC(&z, centre, start, end, &none, nullptr, &company, arc.data());
  // The arc runs counterclockwise from (0, 0) through (1, 1) to (0, 2).
  const float k[4][3] = {{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}};
  const std::vector<int32_t> data = Coons(k, arc);
  const double u = 0, v = 0.5;
  const int32_t level = 0;
  double r[21] = {};
  int32_t st = 9;
  SRF_EVAL_BILINEAR_COONS(data.data(), &u, &v, &level, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[0], 1, 1e-6);
  EXPECT_NEAR(r[1], 1, 1e-6);
}

TEST(CoonsSurface, FailingBoundaryCurveWritesNothing) {
  std::vector<int32_t> bad(27, 0);
  bad[0] = 9999;
  bad[1] = 27;
  const std::vector<int32_t> data = Coons(kQuad, bad);
  const double u = 0.5, v = 0.5;
  const int32_t level = 1;
  double r[21] = {-7};
  int32_t st = 0;
  SRF_EVAL_BILINEAR_COONS(data.data(), &u, &v, &level, r, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(r[0], -7);
}

// A CATIA surface of 3 x 2 bilinear patches: patch (i, j) is x = i - 1 + s,
// y = j - 1 + t, z = 10 i, so x / 3 and y / 2 are the surface parameters.
std::vector<int32_t> CatiaGrid() {
  const int32_t a = 3, b = 2, company = 52054, none = 0;
  std::vector<int32_t> counts;
  std::vector<double> k;
  for (int i = 1; i <= a; ++i)
    for (int j = 1; j <= b; ++j) {
      counts.insert(counts.end(), {2, 2});
      // s^(m-1) t^(n-1) at (m - 1) + 2 (n - 1), coordinate blocks of 4.
      const double x[4] = {double(i - 1), 1, 0, 0}, y[4] = {double(j - 1), 0, 1, 0}, z[4] = {10.0 * i, 0, 0, 0};
      for (const double* c : {x, y, z}) k.insert(k.end(), c, c + 4);
    }
  std::vector<int32_t> blob(30 + 4 * a * b + 2 * k.size() + 2);
  const double area = 6;
  GEO_BUILD_CATIA_SURFACE(&company, &none, nullptr, &a, &b, counts.data(), k.data(), &area, blob.data());
  blob.resize(blob[1]);
  return blob;
}

struct CatiaSurfaceEval : ::testing::Test {
  std::vector<int32_t> blob = CatiaGrid();
  void SetUp() override { CatiaSrfKernelReset(); }
  int32_t Eval(double u, double v, int32_t noClamp, double* r) {
    const int32_t level = 3;
    const float tol = 1e-10f;
    int32_t st = 9;
    SRF_EVAL_CATIA(SgmBlockTypeData(blob.data()), &u, &v, &level, &noClamp, &tol, r, &st);
    return st;
  }
};

TEST_F(CatiaSurfaceEval, PicksRowAndLocalParameter) {
  struct Case {
    double u, v;
    int32_t noClamp, status;
    double x, z;
  } cases[] = {
      {1.0 / 3, 0.25, 0, 0, 1, 20}, // row 2 at s = 0
      {1, 0.25, 0, 0, 3, 30},       // row 3 at s = 1
      {-0.2, 0.25, 0, 0, 0, 10},    // U = -0.6 pinned to s = 0 of row 1
      {-0.4, 0.25, 0, 1, 0, 0},     // U = -1.2: more than a patch outside
      {-0.2, 0.25, 1, 0, -0.6, 10}, // no clamp: extrapolated
      {1.3, 0.25, 0, 0, 3, 30},     // s = 1.9 pinned to 1
  };
  for (const Case& c : cases) {
    double r[21] = {};
    ASSERT_EQ(Eval(c.u, c.v, c.noClamp, r), c.status) << c.u;
    if (c.status != 0) continue;
    EXPECT_NEAR(r[0], c.x, 1e-12) << c.u;
    EXPECT_NEAR(r[2], c.z, 1e-12) << c.u;
    EXPECT_NEAR(r[1], 0.5, 1e-12);
    // Local derivatives scaled to the surface's: Pu by 3, Pv by 2, N by 6.
    EXPECT_NEAR(r[kSrfPu], 3, 1e-12);
    EXPECT_NEAR(r[kSrfPv + 1], 2, 1e-12);
    EXPECT_NEAR(r[kSrfN + 2], 6, 1e-12);
  }
}

TEST_F(CatiaSurfaceEval, BasisTablesAreKeptAlongAnIsoLine) {
  double r[21];
  ASSERT_EQ(Eval(0.1, 0.2, 0, r), 0);
  ASSERT_EQ(Eval(0.2, 0.2, 0, r), 0);
  EXPECT_NEAR(CatiaSrfKernelCache(0).at, 0.6, 1e-12);
  EXPECT_NEAR(CatiaSrfKernelCache(1).at, 0.4, 1e-12);
  EXPECT_EQ(CatiaSrfKernelCache(1).count, 2);
  CatiaSrfKernelReset();
  EXPECT_EQ(CatiaSrfKernelCache(0).count, -1);
}

TEST(CatiaKernel, DegenerateEdgeNormalFromTheTwist) {
  CatiaSrfKernelReset();
  // P = (s t, t, 0): Pu vanishes along t = 0, where N = Puv x Pv.
  const double k[12] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
  const int32_t cu = 2, cv = 2, level = 1;
  const float tol = 1e-10f;
  const double s = 0.4, t = 0;
  double r[21] = {};
  int32_t st = 9;
  CATIA_SRF_KERNEL(&cu, &cv, k, &s, &t, &level, &tol, r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(r[kSrfN], 0, 1e-18);
  EXPECT_NEAR(r[kSrfN + 1], 0, 1e-18);
  EXPECT_NEAR(r[kSrfN + 2], 1e-4, 1e-16);
}

TEST(CatiaKernel, NoTwistBesideADegenerateTangent) {
  CatiaSrfKernelReset();
  // P = (s, 0, 0) has no normal anywhere.
  const double k[12] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // P = (s, t^2, s t^2): Pv and Puv vanish at t = 0; the normal is Pu there
  // crossed with Pu = (1, 0, 1) at t = 1.
  std::vector<double> k3(27, 0);
  k3[1] = 1;
  k3[9 + 3 * 2] = 1;
  k3[18 + 1 + 3 * 2] = 1;
  const int32_t c2 = 2, c3 = 3, level = 1;
  const float tol = 1e-10f;
  const double s = 0.5, t = 0;
  double r[21] = {};
  int32_t st = 9;
  CATIA_SRF_KERNEL(&c2, &c2, k, &s, &t, &level, &tol, r, &st);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(r[kSrfN + 1], 0);
  CATIA_SRF_KERNEL(&c3, &c3, k3.data(), &s, &t, &level, &tol, r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(r[kSrfN], 0, 1e-18);
  EXPECT_NEAR(r[kSrfN + 1], -1e-4, 1e-16);
  EXPECT_NEAR(r[kSrfN + 2], 0, 1e-18);
}

TEST(CatiaKernel, CountsBeyondTheTablesFail) {
  const std::vector<double> k(3 * 26 * 2, 0);
  const int32_t big = 26, two = 2, level = 0;
  const float tol = 1e-10f;
  const double s = 0.5, t = 0.5;
  double r[21] = {-7};
  int32_t st = 0;
  CATIA_SRF_KERNEL(&big, &two, k.data(), &s, &t, &level, &tol, r, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(r[0], -7);
}

// Revolution type data about the z axis from alpha0 to alpha1.
std::vector<int32_t> AboutZ(float a0, float a1) {
  return {W(0), W(0), W(0), W(0), W(0), W(1), W(a0), W(a1)};
}

TEST(RevolutionRotate, SegmentParallelToTheAxisSweepsACylinder) {
  const std::vector<int32_t> data = AboutZ(0, 6.2831855f);
  const double r0 = 2, u = 0.5, v = 0.25;
  const double curve[9] = {r0, 0, 3 * u, 0, 0, 3, 0, 0, 0};
  const int32_t level = 3;
  const float tol = 1e-10f;
  double r[21] = {};
  int32_t st = 9;
  SRF_REVOLUTION_ROTATE(data.data(), &u, &v, &level, curve, &tol, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[1], r0, 1e-6);
  EXPECT_NEAR(r[2], 1.5, 1e-12);
  const double pv = std::hypot(r[kSrfPv], r[kSrfPv + 1], r[kSrfPv + 2]);
  EXPECT_NEAR(pv, 2 * M_PI * r0, 1e-5);
  EXPECT_NEAR(r[kSrfPu + 2], 3, 1e-12);
  EXPECT_NEAR(std::hypot(r[kSrfN], r[kSrfN + 1], r[kSrfN + 2]), 3 * pv, 1e-4);
}

TEST(RevolutionRotate, MoreThanOneTurnSweepsExactlyOne) {
  const std::vector<int32_t> data = AboutZ(0.5f, 8.5f);
  const double u = 0, v = 1;
  const double curve[9] = {1, 0, 0, 0, 0, 1, 0, 0, 0};
  const int32_t level = 0;
  const float tol = 1e-10f;
  double r[21] = {};
  int32_t st = 9;
  SRF_REVOLUTION_ROTATE(data.data(), &u, &v, &level, curve, &tol, r, &st);
  const double theta = 0.5f + 6.2831855f;
  EXPECT_NEAR(r[0], std::cos(theta), 1e-12);
  EXPECT_NEAR(r[1], std::sin(theta), 1e-12);
}

TEST(RevolutionRotate, CurvePointsOnTheAxis) {
  const std::vector<int32_t> data = AboutZ(0, 6.2831855f);
  const int32_t level = 1;
  const float tol = 1e-10f;
  // A cone's apex at the curve's start: the normal from the tangent and its
  // turning, scaled by 1e-6.
  {
    const double u = 0, v = 0;
    const double curve[9] = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    double r[21] = {};
    int32_t st = 9;
    SRF_REVOLUTION_ROTATE(data.data(), &u, &v, &level, curve, &tol, r, &st);
    EXPECT_EQ(st, 0);
    // Pu = (1, 0, 1), M = 2 pi (0, 1, 0): Pu x M = 2 pi (-1, 0, 1).
    EXPECT_NEAR(r[kSrfN], -2 * M_PI * 1e-6, 1e-9);
    EXPECT_NEAR(r[kSrfN + 2], 2 * M_PI * 1e-6, 1e-9);
  }
  // The same point inside the curve: no normal.
  {
    const double u = 0.5, v = 0;
    const double curve[9] = {0, 0, 0, 1, 0, 1, 0, 0, 0};
    double r[21] = {};
    int32_t st = 9;
    SRF_REVOLUTION_ROTATE(data.data(), &u, &v, &level, curve, &tol, r, &st);
    EXPECT_EQ(st, 2);
    EXPECT_EQ(r[kSrfN], 0);
    EXPECT_EQ(r[kSrfN + 2], 0);
  }
}

TEST(RevolutionRotate, ThroughTheDispatcher) {
  std::vector<int32_t> line(27);
  const float a[3] = {2, 0, 0}, b[3] = {2, 0, 3};
  const int32_t none = 0, company = 52054;
  GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, line.data());
  std::vector<int32_t> blob(35 + 27);
  const float a0 = 0, a1 = 6.2831855f, point[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  int32_t st = 9;
  GEO_BUILD_SURF_OF_REVOLUTION(&a0, &a1, line.data(), point, axis, &none, nullptr, &company, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 62);
  EXPECT_EQ(blob[22], 0);
  EXPECT_EQ(blob[23], 1);
  double r[21] = {};
  SgmEvalSurfaceD(blob.data(), 0.5, 0.25, 1, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[0], 0, 1e-6);
  EXPECT_NEAR(r[1], 2, 1e-6);
  EXPECT_NEAR(r[2], 1.5, 1e-6);
  // A generating curve that cannot be evaluated fails the surface.
  blob[35] = 9999;
  double untouched[21] = {-7};
  SgmEvalSurfaceD(blob.data(), 0.5, 0.25, 1, untouched, &st);
  EXPECT_EQ(st, 1);
}

} // namespace
