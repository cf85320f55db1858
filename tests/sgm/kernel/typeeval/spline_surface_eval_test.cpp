// The NURBS, rational Bezier network and piecewise polynomial surface
// evaluators: end points, poles, unit weights, size limits, caches, and the
// NURBS form against Open CASCADE.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/typeeval/type_eval.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

namespace {

using Result = std::array<double, 21>;

// Copies the bits of a float into a word; a numeric conversion would lose the fraction.
int32_t Word(float f) {
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// NurbSurface type data: clamped uniform knots, net point (i, j) at
// (i, j, z(i, j)), weights w(i, j) when given.
struct Nurb {
  int32_t nu, nv, ku, kv;
  std::vector<double> z, w;
  // Gives n + k knots with k zeros in front and k ones at the end. For n = 5, k = 4 there are two
  // spans: 0 0 0 0 0.5 1 1 1 1.
  std::vector<float> Knots(int32_t n, int32_t k) const {
    std::vector<float> t;
    const int32_t spans = n - k + 1;
    for (int32_t i = 0; i < n + k; ++i) t.push_back(i < k ? 0.f : i >= n ? 1.f : float(i - k + 1) / spans);
    return t;
  }
  // The order is fixed: five counts and flags, the u knots, the v knots, the weights if present,
  // then the points with u running fastest. Weights must be in that same u-first order, and the
  // points are stored without being multiplied by them.
  std::vector<int32_t> Data() const {
    std::vector<int32_t> d = {nu, nv, ku, kv, w.empty() ? 0 : 1};
    for (float t : Knots(nu, ku)) d.push_back(Word(t));
    for (float t : Knots(nv, kv)) d.push_back(Word(t));
    for (double x : w) d.push_back(Word(float(x)));
    for (int32_t j = 0; j < nv; ++j)
      for (int32_t i = 0; i < nu; ++i) {
        d.push_back(Word(float(i)));
        d.push_back(Word(float(j)));
        d.push_back(Word(float(z[j * nu + i])));
      }
    return d;
  }
};

Nurb Bicubic(int32_t n, bool rational) {
  Nurb s{n, n, 4, 4, {}, {}};
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      s.z.push_back(std::sin(0.7 * i) * std::cos(0.4 * j) + 0.1 * i * j);
      // The weights stay between 1 and 1.3, so the denominator keeps well away from zero.
      if (rational) s.w.push_back(1.0 + 0.3 * std::sin(1.3 * i + 0.7 * j) * std::sin(1.3 * i + 0.7 * j));
    }
  return s;
}

// Slots hold P, N, Pu, Pv, Puu, Pvv and Puv, three values each. They start at zero, so a slot the
// evaluator leaves alone reads as 0.
Result EvalNurb(const std::vector<int32_t>& data, double u, double v, int32_t level, int32_t* status) {
  Result r{};
  const float tol = 1e-10f;
  SRF_EVAL_NURB(data.data(), &u, &v, &level, &tol, r.data(), status);
  return r;
}

// The evaluators keep cached values between calls, so each test starts from, and leaves behind, a
// reset state.
class SplineSurfaceEval : public ::testing::Test {
protected:
  void SetUp() override { SplineSurfaceEvalReset(); }
  void TearDown() override { SplineSurfaceEvalReset(); }
};

TEST_F(SplineSurfaceEval, NurbAtTheEndOfTheKnotsGivesTheCornerPoint) {
  const Nurb s = Bicubic(6, true);
  int32_t status = -1;
  // The end of the knots has no span to its right and must be evaluated in the last one. The
  // weight cancels at a corner, leaving the net point (5, 5, z).
  const Result r = EvalNurb(s.Data(), 1.0, 1.0, 2, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(r[0], 5.0, 1e-6);
  EXPECT_NEAR(r[1], 5.0, 1e-6);
  EXPECT_NEAR(r[2], float(s.z.back()), 1e-6);
}

TEST_F(SplineSurfaceEval, UnitWeightsGiveTheNonRationalResults) {
  Nurb plain = Bicubic(5, false), weighted = plain;
  weighted.w.assign(25, 1.0);
  for (double u : {0.0, 0.31, 0.5, 0.97})
    for (double v : {0.0, 0.42, 1.0}) {
      int32_t s1, s2;
      const Result a = EvalNurb(plain.Data(), u, v, 3, &s1), b = EvalNurb(weighted.Data(), u, v, 3, &s2);
      for (int q = 0; q < 21; ++q) EXPECT_NEAR(a[q], b[q], 1e-9 * (1 + std::fabs(a[q]))) << u << " " << v << " " << q;
    }
}

TEST_F(SplineSurfaceEval, NurbPoleAtTheStartEdgeGivesAShortNormalAlongPuCrossPuv) {
  Nurb s = Bicubic(5, false);
  std::vector<int32_t> d = s.Data();
  // Skips the five leading words and two lists of 5 + 4 = 9 knots. The surface has no weights, so
  // the points begin right there.
  const int32_t at = 5 + 9 + 9;
  for (int32_t j = 0; j < 5; ++j) // every point with u index 1 at (0, 0, 0)
    for (int c = 0; c < 3; ++c) d[at + 3 * (j * 5) + c] = Word(0.f);
  int32_t status = -1;
  // The whole edge u = 0 has shrunk to a point, so Pv is zero and Pu x Pv gives no normal. Close
  // to the edge Pv grows like u * Puv, which makes Pu x Puv the limiting direction. The length
  // 1e-4, instead of 1, marks such a normal.
  const Result r = EvalNurb(d, 0.0, 0.4, 3, &status);
  EXPECT_EQ(status, 0);
  const double n = std::sqrt(r[3] * r[3] + r[4] * r[4] + r[5] * r[5]);
  EXPECT_NEAR(n, 1e-4, 1e-10);
  const double* pu = &r[6];
  const double* puv = &r[18];
  const double c[3] = {pu[1] * puv[2] - pu[2] * puv[1], pu[2] * puv[0] - pu[0] * puv[2],
                       pu[0] * puv[1] - pu[1] * puv[0]};
  const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(r[3 + q] / n, c[q] / cl, 1e-6);
}

TEST_F(SplineSurfaceEval, NurbLevelsWriteOnlyTheirSlots) {
  const Nurb s = Bicubic(5, true);
  int32_t status;
  // Level 0 writes the point alone, level 2 everything up to Pvv, and level 3 adds Puv. The point
  // must be identical at levels 0 and 3.
  const Result r0 = EvalNurb(s.Data(), 0.3, 0.6, 0, &status);
  const Result r3 = EvalNurb(s.Data(), 0.3, 0.6, 3, &status);
  for (int q = 3; q < 21; ++q) EXPECT_EQ(r0[q], 0.0);
  for (int q = 0; q < 3; ++q) EXPECT_EQ(r0[q], r3[q]);
  const Result r2 = EvalNurb(s.Data(), 0.3, 0.6, 2, &status);
  for (int q = 18; q < 21; ++q) EXPECT_EQ(r2[q], 0.0);
}

// RationalBezierNetwork of su x sv patches of order k, flat net z = x y.
std::vector<int32_t> BezierNet(int32_t k, int32_t su, int32_t sv) {
  std::vector<int32_t> d = {k, k, su, sv, 1};
  for (int32_t i = 0; i <= su; ++i) d.push_back(Word(float(i) / su));
  for (int32_t i = 0; i <= sv; ++i) d.push_back(Word(float(i) / sv));
  // One row of binomial coefficients for each direction; k = 4 gives 1 3 3 1. Each follows from
  // the one before, without factorials.
  for (int rep = 0; rep < 2; ++rep) {
    double b = 1;
    for (int32_t i = 0; i < k; ++i) {
      d.push_back(Word(float(b)));
      b = b * (k - 1 - i) / (i + 1);
    }
  }
  // Neighbouring patches share their border points, so three patches of order 4 need 3 * 3 + 1 =
  // 10 rows, not 12.
  const int32_t rows = su * (k - 1) + 1, cols = sv * (k - 1) + 1;
  for (int32_t j = 0; j < cols; ++j)
    for (int32_t i = 0; i < rows; ++i) {
      const float x = float(i) / (rows - 1), y = float(j) / (cols - 1);
      d.push_back(Word(x));
      d.push_back(Word(y));
      d.push_back(Word(x * y));
      // The fourth value is the weight, rising from 1 to 1.5 across the net, so the quotient rule
      // really matters in the derivative tests.
      d.push_back(Word(1.f + 0.5f * x * y));
    }
  return d;
}

Result EvalBezier(const std::vector<int32_t>& d, double u, double v, int32_t level, int32_t* status) {
  Result r{};
  const float tol = 1e-10f;
  SRF_EVAL_RATIONAL_BEZIER_NET(d.data(), &u, &v, &level, &tol, r.data(), status);
  return r;
}

// The limit depends on the level as well as the order: 26 is refused at level 3, while 40 still
// passes at level 1.
TEST_F(SplineSurfaceEval, BezierNetRefusesOrdersWhoseTablesExceedAHundredValues) {
  int32_t status = -1;
  EvalBezier(BezierNet(26, 1, 1), 0.3, 0.3, 3, &status);
  EXPECT_EQ(status, 1);
  EvalBezier(BezierNet(25, 1, 1), 0.3, 0.3, 3, &status);
  EXPECT_EQ(status, 0);
  EvalBezier(BezierNet(40, 1, 1), 0.3, 0.3, 1, &status); // sized tables: no overrun
  EXPECT_EQ(status, 0);
}

TEST_F(SplineSurfaceEval, BezierNetDerivativesMatchFiniteDifferencesAcrossPatches) {
  const std::vector<int32_t> d = BezierNet(4, 3, 2);
  int32_t status;
  // The point lies inside the second patch in both directions, and a step of 1e-4 reaches no
  // break, so the differences stay within one polynomial piece.
  const double u = 0.41, v = 0.63, h = 1e-4;
  const Result r = EvalBezier(d, u, v, 1, &status);
  ASSERT_EQ(status, 0);
  auto P = [&](double a, double b, int c) { return EvalBezier(d, a, b, 0, &status)[c]; };
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(r[6 + c], (P(u + h, v, c) - P(u - h, v, c)) / (2 * h), 1e-5);
    EXPECT_NEAR(r[9 + c], (P(u, v + h, c) - P(u, v - h, c)) / (2 * h), 1e-5);
    // The mixed derivative is available from level 1 here, whereas the NURBS evaluator leaves it
    // out even at level 2. Dividing by 4 h^2 = 4e-8 magnifies rounding, hence the wider tolerance.
    EXPECT_NEAR(r[18 + c], (P(u + h, v + h, c) - P(u + h, v - h, c) - P(u - h, v + h, c) + P(u - h, v - h, c)) /
                               (4 * h * h), 1e-3);
  }
  const Result r0 = EvalBezier(d, u, v, 0, &status);
  EXPECT_EQ(r0[3], 0.0);
  // Level 0 leaves the normal out, yet the first derivatives are still written.
  EXPECT_NE(r0[6], 0.0);
}

// Both calls use order 5 and the local parameter 0.25, so cached basis values may match. The
// points and the patch size, 1 against 0.5, do not, and must not carry over. The results are
// compared exactly.
TEST_F(SplineSurfaceEval, TwoSurfacesOfOneOrderAtOneLocalParameterGiveColdCacheResults) {
  const std::vector<int32_t> a = BezierNet(5, 1, 1);
  std::vector<int32_t> b = BezierNet(5, 2, 2);
  int32_t status;
  EvalBezier(a, 0.25, 0.25, 2, &status);
  const Result warm = EvalBezier(b, 0.125, 0.125, 2, &status); // local (0.25, 0.25) of patch 1
  SplineSurfaceEvalReset();
  const Result cold = EvalBezier(b, 0.125, 0.125, 2, &status);
  EXPECT_EQ(warm, cold);
}

// PieceWiseRationalPolynomialSurface: 2 x 1 patches of bilinear x = s, y = t
// scaled onto [0, 0.5] and [0.5, 1] in u, z = 1 + patch index.
std::vector<int32_t> Bilinear() {
  // Orders 2 x 2, three u breaks, two v breaks and no weights.
  std::vector<int32_t> d = {2, 2, 3, 2, 0};
  for (float b : {0.f, 0.5f, 1.f, 0.f, 1.f}) d.push_back(Word(b));
  for (int p = 0; p < 2; ++p) {
    // The four coefficients belong to 1, s, t and s t. Patch p has x = 0.5 p + 0.5 s, so x equals
    // u over the whole surface.
    for (float x : {0.5f * p, 0.5f, 0.f, 0.f}) d.push_back(Word(x));
    for (float y : {0.f, 0.f, 1.f, 0.f}) d.push_back(Word(y));
    for (float z : {1.f + p, 0.f, 0.f, 0.f}) d.push_back(Word(z));
  }
  return d;
}

TEST_F(SplineSurfaceEval, PiecewisePolynomialUsesHalfOpenPatchesAndScalesDerivatives) {
  const std::vector<int32_t> d = Bilinear();
  // The constant z shows which patch was used: the break 0.5 belongs to the patch on its right,
  // and u = 1 stays in the last patch.
  for (auto [u, z] : {std::pair{0.25, 1.0}, {0.5, 2.0}, {1.0, 2.0}}) {
    Result r{};
    int32_t status = -1, level = 3;
    const double v = 0.3;
    const float tol = 1e-10f;
    SRF_EVAL_PW_RATIONAL(d.data(), &u, &v, &level, &tol, r.data(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(r[0], u, 1e-7);
    EXPECT_NEAR(r[1], v, 1e-7);
    EXPECT_EQ(r[2], z);
    // The coefficient 0.5 divided by the patch width 0.5 gives 1; without the scaling it would be
    // 0.5.
    EXPECT_NEAR(r[6], 1.0, 1e-7); // dx/du
    EXPECT_NEAR(r[10], 1.0, 1e-7); // dy/dv
    EXPECT_NEAR(r[5], 1.0, 1e-7);
  }
}

#ifdef F7_HAVE_OCCT
Handle(Geom_BSplineSurface) Outside(const Nurb& s) {
  // Open CASCADE takes distinct knots with multiplicities instead of a flat list: k at both ends
  // and 1 in between, in arrays that count from one.
  auto flat = [](int32_t n, int32_t k, TColStd_Array1OfReal*& knots, TColStd_Array1OfInteger*& mults) {
    const int32_t spans = n - k + 1;
    knots = new TColStd_Array1OfReal(1, spans + 1);
    mults = new TColStd_Array1OfInteger(1, spans + 1);
    for (int32_t i = 0; i <= spans; ++i) {
      // Rounding to single precision first gives the reference the very knots held in the type
      // data. Heights and weights are treated alike, otherwise the 1e-9 agreement could not hold.
      knots->SetValue(i + 1, double(float(i) / spans));
      mults->SetValue(i + 1, i == 0 || i == spans ? k : 1);
    }
  };
  TColStd_Array1OfReal *uk, *vk;
  TColStd_Array1OfInteger *um, *vm;
  flat(s.nu, s.ku, uk, um);
  flat(s.nv, s.kv, vk, vm);
  TColgp_Array2OfPnt poles(1, s.nu, 1, s.nv);
  TColStd_Array2OfReal weights(1, s.nu, 1, s.nv);
  for (int32_t j = 0; j < s.nv; ++j)
    for (int32_t i = 0; i < s.nu; ++i) {
      poles.SetValue(i + 1, j + 1, gp_Pnt(i, j, float(s.z[j * s.nu + i])));
      weights.SetValue(i + 1, j + 1, s.w.empty() ? 1.0 : double(float(s.w[j * s.nu + i])));
    }
  Handle(Geom_BSplineSurface) b =
      new Geom_BSplineSurface(poles, weights, *uk, *vk, *um, *vm, s.ku - 1, s.kv - 1);
  // The surface holds copies of the knots and multiplicities, so the arrays can go once it is
  // built.
  delete uk, delete vk, delete um, delete vm;
  return b;
}

TEST_F(SplineSurfaceEval, RationalBicubicAgreesWithOpenCascadeOnAGrid) {
  const Nurb s = Bicubic(10, true);
  const std::vector<int32_t> d = s.Data();
  const Handle(Geom_BSplineSurface) o = Outside(s);
  double worst = 0;
  for (int a = 0; a < 50; ++a)
    for (int b = 0; b < 50; ++b) {
      // Cell centres avoid the edges, and none falls on an interior knot, which are the multiples
      // of 1/7.
      const double u = (a + 0.5) / 50, v = (b + 0.5) / 50;
      int32_t status;
      const Result r = EvalNurb(d, u, v, 3, &status);
      ASSERT_EQ(status, 0);
      gp_Pnt p;
      gp_Vec du, dv, duu, dvv, duv;
      o->D2(u, v, p, du, dv, duu, dvv, duv);
      const gp_Vec ref[6] = {gp_Vec(p.XYZ()), du, dv, duu, dvv, duv};
      // Slot 3 is left out because D2 returns no normal.
      const int slot[6] = {0, 6, 9, 12, 15, 18};
      for (int q = 0; q < 6; ++q)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::fabs(r[slot[q] + c] - ref[q].Coord(c + 1)) / (1 + ref[q].Magnitude()));
    }
  // The error is measured against 1 + the length of the reference vector, so small and large
  // derivatives are judged by one bound.
  EXPECT_LT(worst, 1e-9);
}
#endif

} // namespace
