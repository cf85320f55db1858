/*
 * Tests cubic segment evaluation in layers, each checked against the one below or against
 * hand-worked polynomials. First come the basis tables, where a row holds four function values and
 * the next row their derivatives. Then one spatial segment is converted to Bezier and power form,
 * and the evaluators for each form must give the same points and derivatives in double and single
 * precision. Last come piecewise records, where a segment has to be picked and its derivatives
 * rescaled to the overall parameter. Outputs are often prefilled with a marker value, so that the
 * tests also show how much a routine writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using BasisFn = void (*)(const double*, const int32_t*, double*);

// Makes room for five rows of four and fills it with -99, so rows the routine leaves alone can be
// told from rows it sets to zero.
std::vector<double> Basis(BasisFn fn, double t, int32_t rows) {
  std::vector<double> b(20, -99.0);
  fn(&t, &rows, b.data());
  return b;
}

TEST(CubicBasis, HermiteRowsAtTheEndsAndAQuarter) {
  std::vector<double> at0 = Basis(HERMITE_BASIS_DBL, 0, 4);
  // The columns are start value, end value, start derivative and end derivative. At t = 0 the
  // first row therefore picks the start value and the second row the start derivative; rows three
  // and four hold second and third derivatives.
  const double want0[16] = {1, 0, 0, 0, 0, 0, 1, 0, -6, 6, -4, -2, 12, -12, 6, 6};
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(at0[i], want0[i]) << i;
  std::vector<double> at1 = Basis(HERMITE_BASIS_DBL, 1, 3);
  const double want1[12] = {0, 1, 0, 0, 0, 0, 0, 1, 6, -6, 2, 4};
  for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(at1[i], want1[i]) << i;
  EXPECT_EQ(at1[12], -99.0);
  std::vector<double> q = Basis(HERMITE_BASIS_DBL, 0.25, 1);
  // The first function is 2t^3 - 3t^2 + 1, which at 0.25 gives 0.03125 - 0.1875 + 1 = 0.84375. The
  // first two always sum to 1.
  const double wantQ[4] = {0.84375, 0.15625, 0.140625, -0.046875};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(q[i], wantQ[i]) << i;
  EXPECT_EQ(q[4], -99.0);
}

// Each row is the derivative of the row above: checked by central
// differences for all three bases, rows 1 to 4, and the fifth row is zero.
TEST(CubicBasis, EachRowIsTheDerivativeOfTheRowAbove) {
  for (BasisFn fn : {HERMITE_BASIS_DBL, BERNSTEIN_BASIS_DBL, POWER_BASIS_DBL}) {
    // Two of the parameters lie outside 0 to 1, so the bases must continue as plain polynomials
    // there and not clamp.
    for (double t : {-0.3, 0.2, 0.7, 1.4}) {
      // For cubics the error of a central difference is of the order of h^2, about 1e-10, while
      // rounding stays small too, so both are far below the tolerance of 1e-6.
      const double h = 1e-5;
      std::vector<double> b = Basis(fn, t, 0), up = Basis(fn, t + h, 0), down = Basis(fn, t - h, 0);
      for (int r = 1; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
          EXPECT_NEAR(b[4 * r + k], (up[4 * (r - 1) + k] - down[4 * (r - 1) + k]) / (2 * h), 1e-6)
              << "t " << t << " row " << r + 1 << " function " << k + 1;
      for (int k = 16; k < 20; ++k) EXPECT_EQ(b[k], 0.0);
    }
  }
}

TEST(CubicBasis, ValuesOfTheBernsteinAndPowerBases) {
  std::vector<double> b = Basis(BERNSTEIN_BASIS_DBL, 0.5, 1);
  // At 0.5 the weights are 1/8, 3/8, 3/8 and 1/8. The power basis below is ordered from t^3 down
  // to 1, which decides how power coefficients must be stored.
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(b[k], k == 0 || k == 3 ? 0.125 : 0.375);
  std::vector<double> p = Basis(POWER_BASIS_DBL, 2, 1);
  EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 4), (std::vector<double>{8, 4, 2, 1}));
}

TEST(CubicBasis, RowCountOutsideOneToFourFillsFiveRows) {
  for (int32_t rows : {0, -1, 5}) {
    std::vector<double> b = Basis(BERNSTEIN_BASIS_DBL, 0.3, rows);
    for (int k = 16; k < 20; ++k) EXPECT_EQ(b[k], 0.0) << rows;
    // The fourth row is the third derivative; for (1 - t)^3 that is the constant -6, whatever t
    // is.
    EXPECT_DOUBLE_EQ(b[12], -6.0);
  }
}

// A spatial segment in Hermite form and the same segment in the other forms.
const float kHermite[12] = {0, 1, 1, 1, 2, 0, -1, 3, 1, 1, 4, -4};

// Converts the shared segment to another form. The callers use kind 11 for Bezier and kind 1 for
// power coefficients, highest power first; n is the number of coordinates.
std::vector<float> Converted(int32_t kind) {
  std::vector<float> out(12);
  const int32_t n = 3;
  int32_t status = 0;
  GEO_BASIS_CONVERT_CURVE(kHermite, &kind, &n, out.data(), &status);
  return out;
}

TEST(SegmentEval, EntryPointsAgreeAcrossForms) {
  std::vector<float> bezier = Converted(11), power = Converted(1);
  // Ascending power coefficients for the power entry points.
  std::vector<float> ascending(12);
  // The converter puts t^3 first, but the power evaluators called below want the constant first,
  // so each block of four is turned round.
  for (int b = 0; b < 3; ++b)
    for (int j = 0; j < 4; ++j) ascending[4 * b + j] = power[4 * b + 3 - j];
  for (double t : {0.0, 0.3, 1.0}) {
    const int32_t order = 3, count = 3;
    double h[12], z[12], p[12], general[12];
    // The entry points differ in the form they read: here _4 takes Hermite, _2 Bezier and _3
    // ascending power coefficients. Passing the wrong form would still fit the array sizes. Order
    // 3 gives the point and three derivatives, 4 * 3 = 12 values.
    HERMITE_EVAL_4(kHermite, &t, &order, h);
    HERMITE_EVAL_2(bezier.data(), &t, &order, z);
    HERMITE_EVAL_3(ascending.data(), &t, &order, p);
    HERMITE_EVAL(&count, kHermite, &t, &order, general);
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(z[i], h[i], 1e-5) << t << " " << i;
      EXPECT_NEAR(p[i], h[i], 1e-5) << t << " " << i;
      // The general routine with a count of 3 has to match the fixed three-coordinate one exactly,
      // not just within rounding.
      EXPECT_EQ(general[i], h[i]) << t << " " << i;
    }
    const float tf = static_cast<float>(t);
    float hc[12], zc[12], pc[12], one[12];
    HERMITE_CRV_EVAL(kHermite, &tf, &order, hc);
    HERMITE_CRV_EVAL_2(bezier.data(), &tf, &order, zc);
    HERMITE_CRV_EVAL_3(ascending.data(), &tf, &order, pc);
    HERMITE_CRV_EVAL_1(&count, kHermite, &tf, &order, one);
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(hc[i], h[i], 1e-5) << t << " " << i;
      EXPECT_NEAR(zc[i], h[i], 1e-5) << t << " " << i;
      EXPECT_NEAR(pc[i], h[i], 1e-5) << t << " " << i;
      EXPECT_EQ(one[i], hc[i]) << t << " " << i;
    }
  }
}

TEST(SegmentEval, SimpleBlocksGiveKnownPolynomials) {
  // One coordinate each: ascending power (1, 2, 0, 0) is 1 + 2t; Hermite
  // (0, 1, 1, 1) is t.
  const float power[12] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const float hermite[12] = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const double t = 0.4;
  const int32_t order = 2;
  double out[9];
  HERMITE_EVAL_3(power, &t, &order, out);
  // Output rows hold three coordinates, so x and its derivatives are at 0, 3 and 6: 1 + 2 * 0.4 =
  // 1.8, then 2, then 0.
  EXPECT_DOUBLE_EQ(out[0], 1.8);
  EXPECT_DOUBLE_EQ(out[3], 2);
  EXPECT_DOUBLE_EQ(out[6], 0);
  HERMITE_EVAL_4(hermite, &t, &order, out);
  EXPECT_NEAR(out[0], 0.4, 1e-15);
  EXPECT_NEAR(out[3], 1, 1e-15);
  EXPECT_NEAR(out[6], 0, 1e-15);
}

// With two coordinates, order 0 writes two values and order 3 writes eight. Order 5 behaves like
// order 3, so index 8 stays at the filler and a buffer for four rows is enough.
TEST(SegmentEval, OrderLimitsTheRowsWritten) {
  const int32_t count = 2;
  const double t = 0.5;
  std::vector<double> out(12, -7);
  int32_t order = 0;
  HERMITE_EVAL(&count, kHermite, &t, &order, out.data());
  EXPECT_NE(out[1], -7);
  EXPECT_EQ(out[2], -7);
  std::vector<double> three(12, -7), five(12, -7);
  order = 3;
  HERMITE_EVAL(&count, kHermite, &t, &order, three.data());
  order = 5;
  HERMITE_EVAL(&count, kHermite, &t, &order, five.data());
  EXPECT_EQ(three, five);
  EXPECT_EQ(five[8], -7);
}

// Beyond the ends the Hermite entry returns exactly what it returns at the end itself, derivatives
// included. The power entry does not clamp, so the two are not interchangeable outside 0 to 1.
TEST(SegmentEval, ClampedEntriesHoldTheEndsAndThePowerEntryExtrapolates) {
  const int32_t order = 3;
  struct {
    float t, clampedTo;
  } cases[] = {{1.5f, 1}, {-0.5f, 0}};
  for (auto& c : cases) {
    float beyond[12], end[12];
    HERMITE_CRV_EVAL(kHermite, &c.t, &order, beyond);
    HERMITE_CRV_EVAL(kHermite, &c.clampedTo, &order, end);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(beyond[i], end[i]) << c.t << " " << i;
  }
  // 1 + 2t + t^3 at 1.5.
  const float power[12] = {1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const float t = 1.5f;
  float out[12];
  HERMITE_CRV_EVAL_3(power, &t, &order, out);
  EXPECT_FLOAT_EQ(out[0], 1 + 3 + 3.375f);
  // The derivative is 2 + 3t^2, which at 1.5 gives 2 + 6.75 = 8.75.
  EXPECT_FLOAT_EQ(out[3], 2 + 3 * 2.25f);
}

TEST(SegmentEval, SmallSinglePrecisionEvaluators) {
  std::vector<float> power = Converted(1);
  // The value 1.2 shows that these small evaluators extrapolate, as the double routine used for
  // reference does. The power ones take the converter's order, highest power first, without the
  // reversal needed above.
  for (float t : {0.0f, 0.35f, 1.0f, 1.2f}) {
    const int32_t n = 3, order = 1;
    const double td = t;
    double want[6];
    HERMITE_EVAL_4(kHermite, &td, &order, want);
    float h[3], p[3], tangent[3];
    GEO_HERMITE_EVAL(kHermite, &t, &n, h);
    GEO_CUBIC_EVAL(power.data(), &t, &n, p);
    CUBIC_CRV_TANGENT(power.data(), &t, tangent);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(h[i], want[i], 1e-5) << t;
      EXPECT_NEAR(p[i], want[i], 1e-5) << t;
      EXPECT_NEAR(tangent[i], want[3 + i], 1e-5) << t;
    }
  }
}

// A piecewise record: kind, unused word, N, N + 1 breakpoints, 8 values per
// segment.
std::vector<int32_t> Record(int32_t kind, std::vector<float> breaks, std::vector<float> segs) {
  // N is derived from the breakpoints, so breaks and segs have to match: three breakpoints give N
  // = 2 and need 16 segment values, making 3 + 3 + 16 = 22 words.
  std::vector<int32_t> r = {kind, 0, static_cast<int32_t>(breaks.size()) - 1};
  for (float v : breaks) {
    int32_t w;
    // Copies the bits of the float into the word; a plain assignment would round 0.5 to 0.
    std::memcpy(&w, &v, 4);
    r.push_back(w);
  }
  for (float v : segs) {
    int32_t w;
    std::memcpy(&w, &v, 4);
    r.push_back(w);
  }
  return r;
}

// Segment 1: u = s, v = 2s; segment 2: u = 1 + s^2, v = 3.
const std::vector<float> kTwoSegments = {0, 1, 1, 1, 0, 2, 2, 2, 1, 2, 0, 2, 3, 3, 0, 0};

TEST(PiecewiseEval, PicksTheSegmentAndScalesDerivativesToT) {
  std::vector<int32_t> rec = Record(2, {0, 0.5f, 1}, kTwoSegments);
  const int32_t order = 2;
  int32_t status = 9;
  float out[6];
  // A shared breakpoint belongs to the segment it ends. Both segments have u = 1 here, but v is 2
  // at the end of the first and 3 at the start of the second, so v shows which was picked.
  float t = 0.5f; // end of segment 1
  PW_CUBIC_EVAL_R(rec.data(), &t, &order, out, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[1], 2);
  EXPECT_FLOAT_EQ(out[2], 2); // du/ds = 1 over a span of 0.5
  EXPECT_FLOAT_EQ(out[3], 4);
  t = 0.75f; // segment 2 at s = 0.5
  PW_CUBIC_EVAL_R(rec.data(), &t, &order, out, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(out[0], 1.25f);
  EXPECT_FLOAT_EQ(out[1], 3);
  EXPECT_NEAR(out[2], 1 / 0.5f, 1e-6);   // du/ds = 2s = 1
  // Each derivative order divides by the span length once more: 2 / 0.5^2 = 8 in t, against 2 in
  // s.
  EXPECT_NEAR(out[4], 2 / 0.25f, 1e-5);  // d2u/ds2 = 2
  EXPECT_NEAR(out[5], 0, 1e-6);
  t = 1.5f; // beyond the last breakpoint: the last segment extrapolates
  PW_CUBIC_EVAL_R(rec.data(), &t, &order, out, &status);
  EXPECT_EQ(status, 0);
  // Here s = (1.5 - 0.5) / 0.5 = 2, so u = 1 + 2^2 = 5.
  EXPECT_NEAR(out[0], 5, 1e-5);
}

// The first span runs from 0 to 0 and has no length to divide by, so t = 0 goes to the second
// segment at s = 0, giving (1, 3). The first segment would give (0, 0) or (1, 2).
TEST(PiecewiseEval, DegenerateSpanMovesOnToTheNextSegment) {
  std::vector<int32_t> rec = Record(2, {0, 0, 1}, kTwoSegments);
  const int32_t order = 0;
  int32_t status = 9;
  float out[2];
  const float t = 0;
  PW_CUBIC_EVAL_R(rec.data(), &t, &order, out, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[1], 3);
}

// In the first record t = 0.7 leads to a last span of zero length with no segment after it. The
// second has kind 3 where the records above have 2. Both give status 1, and the checks on the
// first and last values show that nothing was stored there.
TEST(PiecewiseEval, FailuresLeaveTheOutputUntouched) {
  struct {
    std::vector<int32_t> rec;
    float t;
  } cases[] = {{Record(2, {0, 0.5f, 0.5f}, kTwoSegments), 0.7f}, {Record(3, {0, 0.5f, 1}, kTwoSegments), 0.2f}};
  for (auto& c : cases) {
    const int32_t order = 1;
    int32_t status = 9;
    float out[4] = {-7, -7, -7, -7};
    PW_CUBIC_EVAL_R(c.rec.data(), &c.t, &order, out, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[3], -7);
  }
}

} // namespace
