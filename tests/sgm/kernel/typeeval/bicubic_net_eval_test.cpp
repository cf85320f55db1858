/*
 * Evaluates small bicubic nets and compares the results with the same polynomial or field worked
 * out directly. MakeNet packs a form code, the breaks and the patch data into words, Eval runs the
 * kernel on them, and Out splits the 21 doubles it fills into named vectors. The four valid forms
 * differ in how the body is read and in whether the parameters are normalised. The kernel keeps
 * state between calls, so the fixture resets it around each test, and some tests evaluate twice on
 * purpose to exercise that state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Type data from the form code on, as the dispatcher hands it.
std::vector<int32_t> MakeNet(int32_t form, const std::vector<float>& bu, const std::vector<float>& bv,
                             const std::vector<float>& body) {
  // The counts are of breaks, not patches: {0, 2, 5} stores 3 and describes two patches in u.
  std::vector<int32_t> w = {form, static_cast<int32_t>(bu.size()), static_cast<int32_t>(bv.size())};
  auto put = [&](float f) {
    int32_t x;
    // Copies the bits of the float; a plain conversion would turn 0.25 into the integer 0.
    std::memcpy(&x, &f, 4);
    w.push_back(x);
  };
  for (float f : bu) put(f);
  for (float f : bv) put(f);
  for (float f : body) put(f);
  return w;
}

struct Out {
  // Seven vectors of three doubles, in the order of the accessors below; the kernel writes into
  // this array directly, so their offsets must follow its layout.
  std::array<double, 21> r;
  int32_t status = -1;
  const double* P() const { return r.data(); }
  const double* N() const { return r.data() + 3; }
  const double* Pu() const { return r.data() + 6; }
  const double* Pv() const { return r.data() + 9; }
  const double* Puu() const { return r.data() + 12; }
  const double* Pvv() const { return r.data() + 15; }
  const double* Puv() const { return r.data() + 18; }
};

Out Eval(const std::vector<int32_t>& net, double u, double v, int32_t level, double fill = 0) {
  Out o;
  // The fill value shows which slots the kernel wrote; a test for untouched output passes
  // something other than 0.
  o.r.fill(fill);
  const float tol = 1e-10f;
  BICUBIC_NET_EVAL(net.data(), &u, &v, &level, &tol, o.r.data(), &o.status);
  return o;
}

void ExpectVec(const double* got, const std::array<double, 3>& want, double tol = 1e-9) {
  // The tolerance grows with the size of the expected value, and a tolerance of 0 demands
  // equality.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol * (1 + std::fabs(want[c]))) << "coordinate " << c;
}

// Node data of form 4 from an exact field: P, Pu, Pv, Puv per coordinate.
using Field = std::function<std::array<double, 12>(double, double)>;
// Nodes run through u first, then v, with 12 floats each. The values are narrowed to float, so
// fields and breaks should be chosen to survive that if a test wants tight tolerances.
std::vector<float> Nodes(const std::vector<float>& bu, const std::vector<float>& bv, const Field& f) {
  std::vector<float> out;
  for (float v : bv)
    for (float u : bu)
      for (double x : f(u, v)) out.push_back(static_cast<float>(x));
  return out;
}

class BicubicNetEval : public ::testing::Test {
protected:
  // Clears what earlier evaluations left behind, so a test does not depend on the order in which
  // the tests run.
  void SetUp() override {
    BicubicNetEvalReset();
    PatchEvalTablesReset();
  }
  void TearDown() override { BicubicNetEvalReset(); }
};

// Form 1, two patches over breaks that are not unit spans.
float Coef(int patch, int c, int k, int m) { return 0.25f * (1 + c + 2 * k - m) + 0.5f * patch + 0.125f * k * m; }

// The coefficient of a^m b^k for coordinate c of patch p lands at 48p + 16c + 4k + m, with the u
// power running fastest. Two patches make 96 floats.
std::vector<int32_t> Form1Net() {
  std::vector<float> body;
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k)
        for (int m = 0; m < 4; ++m) body.push_back(Coef(p, c, k, m));
  return MakeNet(1, {0, 2, 5}, {1, 4}, body);
}

// At local coordinates (0, 0) every term with a positive power drops out, so the result can be
// compared exactly.
TEST_F(BicubicNetEval, Form1AtTheOriginGivesTheFirstPatchsConstantCoefficients) {
  const Out o = Eval(Form1Net(), 0, 0, 0);
  EXPECT_EQ(o.status, 0);
  ExpectVec(o.P(), {Coef(0, 0, 0, 0), Coef(0, 1, 0, 0), Coef(0, 2, 0, 0)}, 0);
}

TEST_F(BicubicNetEval, Form1DerivativesAreScaledByTheBreakpointRanges) {
  // u = 0.7 -> U = 3.5 in the second patch, a = 1.5; v = 0.4 -> V = 2.2, b = 1.2.
  const double a = 1.5, b = 1.2, Ru = 5, Rv = 3;
  std::array<double, 3> p{}, pu{}, pv{}, puu{}, pvv{}, puv{};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k)
      for (int m = 0; m < 4; ++m) {
        const double g = Coef(1, c, k, m);
        auto pw = [](double x, int e) { return e < 0 ? 0.0 : std::pow(x, e); };
        p[c] += g * pw(a, m) * pw(b, k);
        // U = 5u over the whole range 0 to 5, so each u derivative brings a factor 5 and each v
        // derivative a factor 3: Puu is scaled by 25, Pvv by 9 and Puv by 15.
        pu[c] += Ru * g * m * pw(a, m - 1) * pw(b, k);
        pv[c] += Rv * g * k * pw(a, m) * pw(b, k - 1);
        puu[c] += Ru * Ru * g * m * (m - 1) * pw(a, m - 2) * pw(b, k);
        pvv[c] += Rv * Rv * g * k * (k - 1) * pw(a, m) * pw(b, k - 2);
        puv[c] += Ru * Rv * g * m * k * pw(a, m - 1) * pw(b, k - 1);
      }
  const Out o = Eval(Form1Net(), 0.7, 0.4, 3);
  EXPECT_EQ(o.status, 0);
  ExpectVec(o.P(), p);
  ExpectVec(o.Pu(), pu);
  ExpectVec(o.Pv(), pv);
  ExpectVec(o.Puu(), puu);
  ExpectVec(o.Pvv(), pvv);
  ExpectVec(o.Puv(), puv);
}

TEST_F(BicubicNetEval, Form1ParallelTangentsWithNoTwistGiveNoNormal) {
  // x = a + b: Pu and Pv both along x.
  std::vector<float> body(48, 0);
  // Slot 1 is the coefficient of a and slot 4 that of b, both for x. The ranges 2 and 3 then give
  // Pu = (2, 0, 0) and Pv = (3, 0, 0).
  body[1] = 1;
  body[4] = 1;
  const Out o = Eval(MakeNet(1, {0, 2}, {0, 3}, body), 0.5, 0.5, 1);
  // Status 2 reports the missing normal only: the normal is zero, yet the tangents are still
  // delivered.
  EXPECT_EQ(o.status, 2);
  ExpectVec(o.N(), {0, 0, 0}, 0);
  ExpectVec(o.Pu(), {2, 0, 0});
  ExpectVec(o.Pv(), {3, 0, 0});
}

TEST_F(BicubicNetEval, Form2CornersGiveTheGeometryMatrixScaledToTheNetwork) {
  // Breaks u 0, 1, 3 (fu = 3 on the first patch), v 0, 2 (fv = 1).
  std::vector<float> body;
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 48; ++i) body.push_back(0.5f * i - 3.0f * p + (i % 5));
  const auto net = MakeNet(2, {0, 1, 3}, {0, 2}, body);
  // Indices k and m count from 1, with k for v and m for u. Index 1 picks the value at the start
  // of the patch, 2 the value at its end and 3 the derivative at its start.
  auto elem = [&](int p, int c, int k, int m) { return body[48 * p + 16 * c + 4 * (k - 1) + (m - 1)]; };

  Out o = Eval(net, 0, 0, 1);
  ExpectVec(o.P(), {elem(0, 0, 1, 1), elem(0, 1, 1, 1), elem(0, 2, 1, 1)});
  // Stored tangents are per patch, so they are scaled by the whole range over the patch width: 3 /
  // 1 = 3 here, and 3 / 2 = 1.5 on the second patch. In v the single patch covers the range and
  // the factor is 1.
  ExpectVec(o.Pu(), {3 * elem(0, 0, 1, 3), 3 * elem(0, 1, 1, 3), 3 * elem(0, 2, 1, 3)});
  ExpectVec(o.Pv(), {elem(0, 0, 3, 1), elem(0, 1, 3, 1), elem(0, 2, 3, 1)});
  // u = 1 belongs to the last patch, an interior break to the patch that starts there.
  o = Eval(net, 1, 1, 0);
  ExpectVec(o.P(), {elem(1, 0, 2, 2), elem(1, 1, 2, 2), elem(1, 2, 2, 2)});
  o = Eval(net, 1.0 / 3.0, 0, 1);
  ExpectVec(o.P(), {elem(1, 0, 1, 1), elem(1, 1, 1, 1), elem(1, 2, 1, 1)});
  ExpectVec(o.Pu(), {1.5 * elem(1, 0, 1, 3), 1.5 * elem(1, 1, 1, 3), 1.5 * elem(1, 2, 1, 3)});
}

// Form 3 lists its coefficients from the highest powers down, so the first of each 16 belongs to
// u^3 v^3, where form 1 has its constant there.
TEST_F(BicubicNetEval, Form3OnlyTheCubicTermGivesItsMonomial) {
  std::vector<float> body(48, 0);
  body[0] = 2;
  body[16] = -1;
  body[32] = 3;
  const Out o = Eval(MakeNet(3, {0, 1}, {0, 1}, body), 0.5, 0.25, 1);
  // The three coordinates are proportional, so only P and its derivatives count.
  const double st = std::pow(0.5, 3) * std::pow(0.25, 3), dst = 3 * 0.25 * std::pow(0.25, 3);
  ExpectVec(o.P(), {2 * st, -st, 3 * st});
  ExpectVec(o.Pu(), {2 * dst, -dst, 3 * dst});
}

// x = U, y = V, z = U^2 V - V^3 / 2 + U V: bicubic, so the Hermite grid
// reproduces it exactly.
std::array<double, 12> Bicubic(double U, double V) {
  return {U, 1, 0, 0, V, 0, 1, 0, U * U * V - 0.5 * V * V * V + U * V, 2 * U * V + V, U * U - 1.5 * V * V + U,
          2 * U + 1};
}

TEST_F(BicubicNetEval, Form4GivesTheNodeDataAtTheBreaks) {
  const std::vector<float> bu = {0, 1, 2.5}, bv = {-1, 0.5};
  const auto net = MakeNet(4, bu, bv, Nodes(bu, bv, Bicubic));
  for (float U : bu)
    for (float V : bv) {
      SCOPED_TRACE(testing::Message() << "node " << U << ", " << V);
      const auto f = Bicubic(U, V);
      // Form 4 takes U and V in the units of the breaks, not scaled to 0..1, and so its
      // derivatives equal the node data with no range factor. The loops include the last breaks,
      // which must fall into the last patch.
      const Out o = Eval(net, U, V, 1);
      ExpectVec(o.P(), {f[0], f[4], f[8]}, 1e-12);
      ExpectVec(o.Pu(), {f[1], f[5], f[9]}, 1e-9);
      ExpectVec(o.Pv(), {f[2], f[6], f[10]}, 1e-9);
    }
}

TEST_F(BicubicNetEval, Form4LevelTwoAfterLevelZeroGivesTheSecondDerivatives) {
  const std::vector<float> bu = {0, 1, 2.5}, bv = {-1, 0.5};
  const auto net = MakeNet(4, bu, bv, Nodes(bu, bv, Bicubic));
  const double U = 1.7, V = -0.2;
  // The same point is evaluated at rising levels, so anything kept from the level 0 call has to be
  // completed, not reused as it is, when derivatives are asked for.
  Out o = Eval(net, U, V, 0);
  ExpectVec(o.P(), {U, V, U * U * V - 0.5 * V * V * V + U * V});
  ExpectVec(o.Pu(), {0, 0, 0}, 0);
  o = Eval(net, U, V, 2);
  ExpectVec(o.Pu(), {1, 0, 2 * U * V + V});
  ExpectVec(o.Pv(), {0, 1, U * U - 1.5 * V * V + U});
  ExpectVec(o.Puu(), {0, 0, 2 * V});
  ExpectVec(o.Pvv(), {0, 0, -3 * V});
  // Level 2 stops at Puu and Pvv. The mixed derivative has z = 2 * 1.7 + 1 = 4.4 here and appears
  // only at level 3.
  ExpectVec(o.Puv(), {0, 0, 0}, 0);
  o = Eval(net, U, V, 3);
  ExpectVec(o.Puv(), {0, 0, 2 * U + 1});
}

// x = U V^2, y = V, z = (U - 1/4)^2 V: Pu and Puv vanish along V = 0 at U = 1/4.
std::array<double, 12> Pole(double U, double V) {
  const double w = U - 0.25;
  return {U * V * V, V * V, 2 * U * V, 2 * V, V, 0, 1, 0, w * w * V, 2 * w * V, w * w, 2 * w};
}

TEST_F(BicubicNetEval, Form4PoleTakesTheNormalFromTheOppositeEdgeAndKeepsTheTables) {
  const std::vector<float> bu = {0, 1}, bv = {0, 1};
  const auto net = MakeNet(4, bu, bv, Nodes(bu, bv, Pole));
  // Neither Pu nor Puv gives a direction here, so the normal has to come from Pv at two places. It
  // is returned with length 1e-4, not 1.
  Out o = Eval(net, 0.25, 0, 1);
  EXPECT_EQ(o.status, 0);
  // Pv here (0, 1, 0) crossed with Pv at u = 1 (0, 1, 9/16).
  ExpectVec(o.N(), {1e-4, 0, 0}, 1e-9);
  // Same u as the pole call, whose detour to u = 1 must not remain in the kept tables. The second
  // run starts from cleared tables, and all 21 slots have to agree.
  const Out warm = Eval(net, 0.25, 0.6, 3);
  BicubicNetEvalReset();
  const Out cold = Eval(net, 0.25, 0.6, 3);
  for (int i = 0; i < 21; ++i) EXPECT_DOUBLE_EQ(warm.r[i], cold.r[i]) << "slot " << i;
}

TEST_F(BicubicNetEval, Form4EdgeWithATwistCrossesTheTangentWithIt) {
  // x = U V, y = V: Pu vanishes along V = 0 where Puv = (1, 0, 0).
  const std::vector<float> bu = {0, 1}, bv = {0, 1};
  const auto net = MakeNet(4, bu, bv, Nodes(bu, bv, [](double U, double V) {
                             return std::array<double, 12>{U * V, V, U, 1, V, 0, 1, 0, 0, 0, 0, 0};
                           }));
  const Out o = Eval(net, 0.5, 0, 1);
  EXPECT_EQ(o.status, 0);
  // At (0.5, 0) Pv is (0.5, 1, 0), and (1, 0, 0) crossed with it is (0, 0, 1), scaled to 1e-4.
  ExpectVec(o.N(), {0, 0, 1e-4}, 1e-9);
}

TEST_F(BicubicNetEval, UnknownFormsAndEmptySpansWriteNothing) {
  // In order: an unknown form code, a u span of no width, a v span of no width, and a single u
  // break that bounds no span at all.
  const std::vector<int32_t> nets[] = {MakeNet(6, {0, 1}, {0, 1}, std::vector<float>(48, 1)),
                                       MakeNet(1, {2, 2}, {0, 1}, std::vector<float>(48, 1)),
                                       MakeNet(4, {0, 1}, {3, 3}, std::vector<float>(48, 1)),
                                       MakeNet(2, {0}, {0, 1}, std::vector<float>(48, 1))};
  for (const auto& net : nets) {
    const Out o = Eval(net, 0.5, 0.5, 3, 7.0);
    EXPECT_EQ(o.status, 1) << "form " << net[0];
    for (double x : o.r) EXPECT_EQ(x, 7.0);
  }
}

} // namespace
