/*
 * Checks the curve evaluators that turn a curve's type data and a parameter into a point and its
 * derivatives, stored as successive triples. Curves are made as blobs, by test helpers, by the
 * Bezier builder or word by word, and the evaluator is given the words after the 21-word header.
 * Expected values come from hand calculation, from a second representation of the same curve, or
 * from the general evaluation path. The B-spline evaluator works in a scratch buffer that outlives
 * a call, so its tests reset that buffer before and after. The last test calls the basis and
 * polynomial kernels directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/kernel/typeeval/curve_blobs.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

using Result = std::array<double, 12>;

// Picks the evaluator from the type word: 102 goes to the B-spline one, anything else to the span
// form. Results start at -99 so that a test can tell which slots were written. The array has room
// for four triples, so the order must not exceed 3.
Result Eval(const std::vector<int32_t>& blob, double t, int32_t order = 3, int32_t* status = nullptr) {
  Result r;
  r.fill(-99);
  int32_t st = 9;
  (blob[0] == 102 ? CRV_EVAL_NURB : CRV_EVAL_PW_RATIONAL)(blob.data() + 21, &t, &order, r.data(), &st);
  if (status) *status = st;
  return r;
}

// The reset on both sides lets the scratch test count on the starting capacity, whichever tests
// ran before it.
class NurbEval : public testing::Test {
 protected:
  void SetUp() override { NurbCurveScratchReset(); }
  void TearDown() override { NurbCurveScratchReset(); }
};

// With clamped knots a single basis function is 1 at each end and the others are 0, so the end
// points come back exactly. Four points make one cubic span, whose last point starts at index 9.
TEST_F(NurbEval, ClampedEndsAreTheEndControlPoints) {
  const auto c = f7test::WavyCubic(4, false);
  const auto blob = f7test::NurbBlob(c);
  int32_t status = 9;
  const Result a = Eval(blob, 0, 0, &status);
  EXPECT_EQ(status, 0);
  for (int q = 0; q < 3; ++q) EXPECT_DOUBLE_EQ(a[q], c.points[q]);
  EXPECT_EQ(a[3], -99); // nothing beyond the order
  const Result b = Eval(blob, 1, 0);
  for (int q = 0; q < 3; ++q) EXPECT_DOUBLE_EQ(b[q], c.points[9 + q]);
}

// Weights of 1 make the denominator the constant 1 with zero derivatives, so the quotient rule
// must reduce to the plain curve. The rounding differs between the two paths, hence a relative
// tolerance.
TEST_F(NurbEval, UnitWeightsAgreeWithTheNonRationalCurve) {
  auto c = f7test::WavyCubic(7, false);
  const auto plain = f7test::NurbBlob(c);
  c.weights.assign(7, 1.0f);
  const auto rational = f7test::NurbBlob(c);
  for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
    const Result a = Eval(plain, t), b = Eval(rational, t);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(a[i], b[i], 1e-9 * (1 + std::fabs(a[i]))) << t << " " << i;
  }
}

TEST_F(NurbEval, DerivativesAtAndAboveTheOrderAreZero) {
  // A line (order 2): second and third derivatives vanish.
  const f7test::NurbData line{2, 2, {0, 0, 1, 1}, {0, 0, 0, 2, 4, 6}, {}};
  // The line goes from (0, 0, 0) to (2, 4, 6), so x = 2 t gives 0.5 with slope 2. The higher
  // derivatives must be written as zeros, not left at -99.
  const Result r = Eval(f7test::NurbBlob(line), 0.25);
  EXPECT_DOUBLE_EQ(r[0], 0.5);
  EXPECT_DOUBLE_EQ(r[3], 2);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST_F(NurbEval, ADoubleInteriorKnotStartsItsSpanThere) {
  // Knots 0 0 0 0 .5 .5 1 1 1 1: the curve is C1 at 0.5; the span that starts
  // there gives the one-sided second derivative from the right.
  f7test::NurbData c{6, 4, {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1}, {}, {}};
  // The y values alternate 0, 1, 0, 1, so the second derivative has something to show on either
  // side of the double knot.
  for (int i = 0; i < 6; ++i) c.points.insert(c.points.end(), {float(i), float(i * i % 4), 0});
  const auto blob = f7test::NurbBlob(c);
  const Result at = Eval(blob, 0.5), right = Eval(blob, 0.5 + 1e-7);
  EXPECT_NEAR(at[6], right[6], 1e-3 * (1 + std::fabs(right[6])));
  // Just below 0.5 but 0.5 in single precision: the same span.
  const Result below = Eval(blob, 0.5 - 1e-9);
  // Floats just below 0.5 lie about 3e-8 apart, so 0.5 - 1e-9 rounds to 0.5. The span search has
  // to work on the rounded value to choose the right-hand span here.
  EXPECT_NEAR(below[6], at[6], 1e-3 * (1 + std::fabs(at[6])));
}

TEST_F(NurbEval, FixedOrdersGiveTheGeneralBodysLeadingDerivatives) {
  // Orders 0 to 3 of orders 2 to 4 take kernels of their own; order 4 runs
  // the general body, whose leading derivatives are the same sums.
  for (int32_t k : {2, 3, 4})
    for (bool rational : {false, true}) {
      f7test::NurbData c{7, k, {}, {}, {}};
      // For k = 4 this gives 0 0 0 0 1 2 3 4 4 4 4, and the next line turns the interior part into
      // 1 1 3.
      for (int32_t i = 0; i < 7 + k; ++i) c.knots.push_back(float(std::clamp(i - (k - 1), 0, 8 - k)));
      c.knots[k + 1] = c.knots[k]; // a double interior knot
      for (int32_t i = 0; i < 7; ++i) {
        c.points.insert(c.points.end(), {float(i), float((i * 7) % 5) - 2.0f, float((i * 3) % 4) * 0.5f});
        // The weights cycle through 0.5, 2 and 1.25, all positive, so the denominator cannot reach
        // zero.
        if (rational) c.weights.push_back(0.5f + float((i * 5) % 3) * 0.75f);
      }
      const auto blob = f7test::NurbBlob(c);
      // An empty blob must stop the test here, because the calls below read words past the header.
      ASSERT_FALSE(blob.empty());
      for (double t : {0.0, 0.07, 1.0 / 3, 0.5, 0.61, 0.999, 1.0}) {
        // Five triples, since the reference call asks for order 4. Eval could not hold them, so
        // the evaluator is called directly.
        double all[15];
        const int32_t four = 4;
        int32_t status = 9;
        CRV_EVAL_NURB(blob.data() + 21, &t, &four, all, &status);
        // Values are compared exactly, so a fixed-order kernel that sums the same terms in another
        // order can fail here. Slots past 3 * (order + 1) must keep their -99.
        for (int32_t order = 0; order <= 3; ++order) {
          const Result r = Eval(blob, t, order, &status);
          ASSERT_EQ(status, 0);
          for (int32_t i = 0; i < 12; ++i)
            if (i < 3 * (order + 1))
              EXPECT_EQ(r[i], all[i]) << k << rational << " t " << t << " order " << order << " word " << i;
            else
              EXPECT_EQ(r[i], -99) << k << rational << " t " << t << " order " << order << " word " << i;
        }
      }
    }
}

// The need of 2481 words passes the starting 2000, so the buffer grows to 2491. The cubic that
// follows needs only 6 * 16 + 4 * 4 + 1 = 113 words and must leave both capacity and index alone.
TEST_F(NurbEval, ScratchGrowsToTheNeedPlusTenAndIsReused) {
  EXPECT_EQ(NurbCurveScratchState().capacity, 2000);
  // Order 20: 6 k^2 + 4 k + 1 = 2481 words.
  f7test::NurbData high{20, 20, {}, {}, {}};
  // Twenty zeros and twenty ones leave a single span. With x = i at point i the curve is x = 19 t,
  // which gives 9.5 at the middle.
  for (int i = 0; i < 40; ++i) high.knots.push_back(i < 20 ? 0.0f : 1.0f);
  for (int i = 0; i < 20; ++i) high.points.insert(high.points.end(), {float(i), 0, 0});
  int32_t status = 9;
  const Result r = Eval(f7test::NurbBlob(high), 0.5, 3, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(r[0], 9.5, 1e-6);
  EXPECT_EQ(NurbCurveScratchState().capacity, 2481 + 10);
  const int64_t index = NurbCurveScratchState().index;
  Eval(f7test::NurbBlob(f7test::WavyCubic(5, true)), 0.3);
  EXPECT_EQ(NurbCurveScratchState().capacity, 2491);
  EXPECT_EQ(NurbCurveScratchState().index, index);
}

// The span form keeps its polynomial coefficients as floats, so agreement is asked to 2e-5
// relative and not to double precision. The samples include both ends and the breaks'
// neighbourhoods.
TEST_F(NurbEval, SpanFormAgreesWithTheBSplineInSinglePrecision) {
  for (bool rational : {false, true}) {
    const auto c = f7test::WavyCubic(9, rational);
    const auto nurb = f7test::NurbBlob(c), spans = f7test::NurbBlob(c, 1);
    ASSERT_EQ(spans[0], 116);
    for (int i = 0; i <= 50; ++i) {
      const double t = i / 50.0;
      const Result a = Eval(nurb, t), b = Eval(spans, t);
      for (int q = 0; q < 12; ++q) EXPECT_NEAR(a[q], b[q], 2e-5 * (1 + std::fabs(a[q]))) << rational << t << q;
    }
  }
}

TEST(PwRationalEval, BreaksStartTheirSpansAndAConstantWeightDivides) {
  // k = 2, breaks 0 0.5 1; span 1: x = t; span 2 over the weight 2:
  // (20 + 4 u, 2 + 6 u, 6 + 8 u) / 2.
  std::vector<int32_t> blob(21 + 3 + 3 + 2 * 8);
  blob[0] = 116;
  blob[21] = 2;
  blob[22] = 3;
  blob[23] = 1;
  const float words[] = {0, 0.5f, 1, 0, 0.5f, 0, 0, 0, 0, 1, 0, 20, 4, 2, 6, 6, 8, 2, 0};
  // Three breaks come first, then eight words per span: two ascending coefficients each for x, y,
  // z and the weight.
  std::memcpy(blob.data() + 24, words, sizeof words);
  const Result at = Eval(blob, 0.5);
  // u = 0 in span 2: the stored polynomials over the constant weight 2.
  EXPECT_DOUBLE_EQ(at[0], 10);
  EXPECT_DOUBLE_EQ(at[1], 1);
  EXPECT_DOUBLE_EQ(at[2], 3);
  // The local parameter runs from 0 to 1 over a span of length 0.5, so a derivative is the
  // weighted coefficient over 0.5: 4 / 2 / 0.5 = 4 for x.
  EXPECT_DOUBLE_EQ(at[3], 2 / 0.5);
  EXPECT_DOUBLE_EQ(at[4], 3 / 0.5);
  EXPECT_DOUBLE_EQ(at[5], 4 / 0.5);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(at[i], 0);
  // The last break has no span after it and is evaluated at u = 1 of the last one: (20 + 4) / 2 =
  // 12.
  EXPECT_DOUBLE_EQ(Eval(blob, 1)[0], 12);
  EXPECT_DOUBLE_EQ(Eval(blob, 1.5)[0], 14); // u = 2, extrapolated
  EXPECT_DOUBLE_EQ(Eval(blob, 0.25)[0], 0.25);
}

TEST(PwRationalEval, ConstantWeightTwoHalvesThePointAndEveryDerivative) {
  // One cubic span over [0, 1]: x = 1 + 2u + 3u^2 + 4u^3, y = u^3, z = 5.
  auto blob = [](bool rational, float w) {
    std::vector<int32_t> b(21 + 3 + 2 + 16, 0);
    b[0] = 116;
    b[21] = 4;
    b[22] = 2;
    b[23] = rational ? 1 : 0;
    const float words[] = {0, 1, 1, 2, 3, 4, 0, 0, 0, 1, 5, 0, 0, 0, w, 0, 0, 0};
    std::memcpy(b.data() + 24, words, sizeof words);
    return b;
  };
  // The plain blob carries a weight of zero but has its rational flag off, so the weight must not
  // be used as a divisor. Halving is exact in binary, which allows the tight comparison.
  const auto plain = blob(false, 0), halved = blob(true, 2);
  for (double t : {0.0, 0.3, 1.0}) {
    const Result a = Eval(plain, t), b = Eval(halved, t);
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(b[i], a[i] / 2) << t << " " << i;
  }
  // Slot 9 is the third derivative of x, 6 times the cubic coefficient 4.
  EXPECT_DOUBLE_EQ(Eval(plain, 0.5)[9], 24);
}

TEST(RationalBezierEval, WeightsScaleEachPointOnce) {
  // The quadratic through (0,0,0), (1,1,0), (2,0,0) with weights 1, 2, 1.
  const int32_t n = 3, k = 3, d = 4, s = 1, none = 0, company = 0;
  std::vector<float> breaks = {0, 1};
  const std::vector<float> pts = {0, 0, 0, 1, 1, 1, 0, 2, 2, 0, 0, 1};
  const float start = 0, end = 1;
  std::vector<int32_t> blob(60);
  int32_t status = 9;
  GEO_BUILD_RATIONAL_BEZIER(&n, &k, &d, &s, breaks.data(), pts.data(), &none, nullptr, &start, &end, &company,
                            blob.data(), &status);
  ASSERT_EQ(status, 0);
  const double t = 0.5;
  const int32_t order = 1;
  Result r;
  CRV_EVAL_RATIONAL_BEZIER(blob.data() + 21, &t, &order, r.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(r[0], 1);
  // At the middle the Bernstein values are 1/4, 1/2, 1/4, so W = 0.25 + 1 + 0.25 = 1.5 and y = 0.5
  // * 2 * 1 / 1.5 = 2/3. A weight applied twice or left out would change this.
  EXPECT_DOUBLE_EQ(r[1], 2.0 / 3);
  EXPECT_DOUBLE_EQ(r[2], 0);
  // The weight function is flat at the middle: x' = N' / W.
  EXPECT_NEAR(r[3], 4.0 / 3, 1e-12);
  EXPECT_NEAR(r[4], 0, 1e-12);
}

TEST(RationalBezierEval, OrderLimitAndSegmentsSharingTheirEnds) {
  // Order 25 is still evaluated with three derivatives; order 26 must be refused before anything
  // is written.
  for (int32_t b : {25, 26}) {
    std::vector<int32_t> blob(21 + 4 + b + 3 * b + 2, 0);
    blob[21] = b;
    blob[22] = 1;
    const float one = 1;
    std::memcpy(blob.data() + 25, &one, 4);
    const double t = 0.5;
    const int32_t order = 3;
    Result r;
    r.fill(-99);
    int32_t status = 9;
    CRV_EVAL_RATIONAL_BEZIER(blob.data() + 21, &t, &order, r.data(), &status);
    EXPECT_EQ(status, b == 26 ? 1 : 0) << b;
    if (b == 26) {
      EXPECT_EQ(r[0], -99);
    }
  }
  // Two cubic segments over breaks 0, 0.5, 1 on a straight line x = 6 t.
  const int32_t n = 7, k = 4, d = 3, s = 2, none = 0, company = 0;
  std::vector<float> breaks = {0, 0.5f, 1}, pts;
  // Seven points serve two cubics because they share point 3: n = s (k - 1) + 1. Each segment
  // advances x by 3 over a length of 0.5, which gives the slope 6 on both sides of the joint.
  for (int i = 0; i < 7; ++i) pts.insert(pts.end(), {float(i), 0, 0});
  const float start = 0, end = 1;
  std::vector<int32_t> blob(80);
  int32_t status = 9;
  GEO_BUILD_RATIONAL_BEZIER(&n, &k, &d, &s, breaks.data(), pts.data(), &none, nullptr, &start, &end, &company,
                            blob.data(), &status);
  const int32_t order = 2;
  for (double t : {0.5, 1.0, 0.25}) {
    Result r;
    CRV_EVAL_RATIONAL_BEZIER(blob.data() + 21, &t, &order, r.data(), &status);
    EXPECT_NEAR(r[0], 6 * t, 1e-12) << t;
    EXPECT_NEAR(r[3], 6, 1e-12) << t;
    EXPECT_NEAR(r[6], 0, 1e-9) << t;
  }
}

TEST(CurveKernels, SinglePointBasesAndPolynomials) {
  const double u = 0.3;
  const int32_t one = 1, four = 4;
  const float beta = 2.5f;
  double table[4] = {-1, -1, -1, -1};
  // A basis of one function is constant: the value row is the factor 2.5 and the three derivative
  // rows are zero. The table starts at -1 to show that the zeros are really written.
  RATIONAL_BEZIER_KERNEL(&u, &one, &four, &beta, table);
  EXPECT_EQ(table[0], 2.5);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(table[i], 0);
  const double a[3] = {1, 2, 3};
  const int32_t order = 3;
  Result r;
  POLY_CRV_EVAL_DBL(&one, a, &u, &order, r.data());
  EXPECT_EQ((std::vector<double>(r.begin(), r.end())), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // x = 1 + 2 t + 3 t^2 at t = 2 with its derivatives, y = z = 0.
  const double q[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
  const int32_t three = 3;
  const double t = 2;
  POLY_CRV_EVAL_DBL(&three, q, &t, &order, r.data());
  EXPECT_EQ(r[0], 17);
  EXPECT_EQ(r[3], 14);
  EXPECT_EQ(r[6], 6);
  EXPECT_EQ(r[9], 0);
}

} // namespace
