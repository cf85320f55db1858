// The piecewise, polynomial and analytic curve evaluators: segment location,
// chain rules, failure cases, the conic against its own equation, arcs and
// ellipses against Open CASCADE, and the dispatcher's type table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

#ifdef F7_HAVE_OCCT
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

namespace {

using Result = std::array<double, 12>;
using Eval = void (*)(const int32_t*, const double*, const int32_t*, double*, int32_t*);
// The value marks slots that an evaluator must leave alone. It is exactly representable, so the
// checks can compare with equality.
constexpr double kSentinel = -777;

Result Filled() {
  Result r;
  r.fill(kSentinel);
  return r;
}

std::vector<int32_t> Words(std::initializer_list<float> values) {
  std::vector<int32_t> w;
  for (float v : values) {
    w.push_back(0);
    // Reals are stored as bits inside the integer words. The 0 pushed before only makes room and
    // is overwritten here.
    SetBlobReal(w.data(), int64_t(w.size()) - 1, v);
  }
  return w;
}

// Integer count words followed by reals.
std::vector<int32_t> Data(std::vector<int32_t> counts, std::initializer_list<float> values) {
  const std::vector<int32_t> reals = Words(values);
  counts.insert(counts.end(), reals.begin(), reals.end());
  return counts;
}

struct Outcome {
  Result r = Filled();
  // Neither success (0) nor the failure code 1 that the tests expect, so an evaluator that never
  // sets its status is noticed.
  int32_t status = -1;
};

Outcome Evaluate(Eval f, const std::vector<int32_t>& data, double t, int32_t order) {
  Outcome run;
  f(data.data(), &t, &order, run.r.data(), &run.status);
  return run;
}

// A cubic Hermite coordinate and its derivatives with respect to u.
std::array<double, 4> Hermite(const float* c, double u) {
  // Row r holds the r-th derivative of the four basis functions, in the order start, end, start
  // tangent, end tangent. At u = 0 the first row is 1, 0, 0, 0, which gives the start value c[0].
  const double h[4][4] = {{2 * u * u * u - 3 * u * u + 1, -2 * u * u * u + 3 * u * u, u * (u - 1) * (u - 1),
                           u * u * (u - 1)},
                          {6 * u * u - 6 * u, -6 * u * u + 6 * u, 3 * u * u - 4 * u + 1, 3 * u * u - 2 * u},
                          {12 * u - 6, -12 * u + 6, 6 * u - 4, 6 * u - 2},
                          {12, -12, 6, 6}};
  std::array<double, 4> out{};
  for (int r = 0; r < 4; ++r) out[r] = h[r][0] * c[0] + h[r][1] * c[1] + h[r][2] * c[2] + h[r][3] * c[3];
  return out;
}

// A 101 of two segments over breaks 0, 0.5, 1.
std::vector<int32_t> TwoSegmentPwCubic(float middle = 0.5f) {
  // The words are the segment count, then the three breaks, then twelve reals per segment. Segment
  // 1 thus begins at word 4 and segment 2 at word 16. Moving the middle break to 0 leaves segment
  // 1 without length.
  return Data({2}, {0, middle, 1,                                  // breaks
                    0, 1, 1, 2, 0, 2, 0, 1, 0, 0.5f, 0, 0,          // segment 1
                    1, 3, 2, 1, 2, 1, 1, -1, 0.5f, 0.5f, 1, 0});    // segment 2
}

TEST(PwCubicEval, BreaksBelongToTheSegmentThatEndsThere) {
  const std::vector<int32_t> data = TwoSegmentPwCubic();
  const float* seg1 = BlobReals(data.data(), 4);
  const float* seg2 = BlobReals(data.data(), 16);
  // u is the local parameter of the expected segment. The break 0.5 is u = 1 of segment 1, not u =
  // 0 of segment 2. Outside the range the end segments are extended: 1.2 gives (1.2 - 0.5) / 0.5 =
  // 1.4 and -0.25 gives -0.5.
  struct Case {
    double t;
    const float* seg;
    double u;
  } cases[] = {{0.5, seg1, 1.0}, {1.2, seg2, 1.4}, {-0.25, seg1, -0.5}, {0.75, seg2, 0.5}};
  for (const Case& c : cases) {
    const Outcome run = Evaluate(CRV_EVAL_PW_CUBIC, data, c.t, 3);
    ASSERT_EQ(run.status, 0);
    for (int x = 0; x < 3; ++x) {
      const std::array<double, 4> want = Hermite(c.seg + 4 * x, c.u);
      // Hermite differentiates by u, the evaluator by t. With segments of length 0.5 each
      // derivative gains a factor 1 / 0.5, so the third one is 8 times the value by u.
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(run.r[3 * r + x], want[r] / std::pow(0.5, r), 1e-9) << c.t;
    }
  }
}

TEST(PwCubicEval, SegmentOfNoLengthFailsAndWritesNothing) {
  // Both breaks of segment 1 are 0 and t = 0 falls on it, so the local parameter would need a
  // division by zero. The evaluator must report this before it touches the output.
  const Outcome run = Evaluate(CRV_EVAL_PW_CUBIC, TwoSegmentPwCubic(0.0f), 0.0, 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.r, Filled());
}

TEST(PwCubicEval, OrderLimitsWhatIsWritten) {
  const Outcome run = Evaluate(CRV_EVAL_PW_CUBIC, TwoSegmentPwCubic(), 0.25, 1);
  ASSERT_EQ(run.status, 0);
  // Order 1 fills the point and the first derivative, slots 0 to 5; the remaining six must keep
  // the sentinel.
  for (int i = 6; i < 12; ++i) EXPECT_EQ(run.r[i], kSentinel);
}

TEST(PiecewiseCubicEval, OrdersAboveThreeStopAtTheThirdDerivative) {
  const std::vector<int32_t> spline = Data({1}, {0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  const struct {
    Eval eval;
    std::vector<int32_t> data;
  } cases[] = {{CRV_EVAL_PW_CUBIC, TwoSegmentPwCubic()}, {CRV_EVAL_CUBIC_SPLINE, spline}};
  for (const auto& c : cases) {
    // The array is twice the size of a full result, so values written for a fourth derivative
    // would land in sentinel slots and be seen rather than run past the end.
    std::array<double, 24> r;
    r.fill(kSentinel);
    const double t = 0.4;
    const int32_t order = 4;
    int32_t status = -1;
    c.eval(c.data.data(), &t, &order, r.data(), &status);
    ASSERT_EQ(status, 0);
    // Slot 9 is the third derivative of x, which shows that an order of 4 still delivers
    // everything up to the third.
    EXPECT_NE(r[9], kSentinel);
    for (int i = 12; i < 24; ++i) EXPECT_EQ(r[i], kSentinel) << i;
  }
}

TEST(CubicSplineEval, ParameterSpansTheStoredBreaks) {
  // x = 1 + 2 d + 3 d^2 + 4 d^3 with d = s - 2 over breaks 2 and 6; y = d.
  const std::vector<int32_t> data = Data({1}, {2, 6, 1, 2, 3, 4, 0, 1, 0, 0, 5, 0, 0, 0});
  const Outcome run = Evaluate(CRV_EVAL_CUBIC_SPLINE, data, 0.5, 3);
  ASSERT_EQ(run.status, 0);
  // t = 0.5 maps to s = 4, so d = 2 and x = 1 + 4 + 12 + 32 = 49. The derivatives by d are 62, 54
  // and 24. As s moves 4 units per unit of t, they are scaled by 4, 16 and 64.
  const Result want = {49, 2, 5, 4 * 62, 4 * 1, 0, 16 * 54, 0, 0, 64 * 24, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(run.r[i], want[i], 1e-9) << i;
}

TEST(CubicSplineEval, EqualBreaksDoNotFail) {
  // With both breaks at 3 the parameter stays at s = 3 and the offset is 0, so x is its constant
  // 1. The derivative is multiplied by the range 0 and vanishes. Unlike the piecewise Hermite
  // form, this needs no division by the length.
  const std::vector<int32_t> data = Data({1}, {3, 3, 1, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  const Outcome run = Evaluate(CRV_EVAL_CUBIC_SPLINE, data, 0.7, 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.r[0], 1);
  EXPECT_EQ(run.r[3], 0);
}

TEST(NdCubicEval, TensDigitSelectsTheBlocks) {
  // One segment, three component records.
  std::vector<int32_t> data = {1, 3};
  std::vector<float> records;
  // The pattern gives whole numbers from -5 to 5 that differ between neighbouring slots, so mixed
  // up components or blocks would show.
  for (int i = 0; i < 36; ++i) records.push_back(float((i * 7) % 11) - 5);
  std::vector<int32_t> rest = Words({0, 1});
  for (float v : records) rest.push_back(Words({v})[0]);
  data.insert(data.end(), rest.begin(), rest.end());
  // The tens digit plus one is the number of blocks and the units digit the highest derivative,
  // both limited to 3 here. Order 13 gives 2 blocks up to the third derivative; order 35 asks for
  // more than there is and gives 3 and 3.
  struct Case {
    int32_t order, blocks, last;
  } cases[] = {{1, 1, 1}, {21, 3, 1}, {35, 3, 3}, {13, 2, 3}};
  for (const Case& c : cases) {
    std::array<double, 36> r;
    r.fill(kSentinel);
    const double t = 0.3;
    int32_t status = -1;
    CRV_EVAL_ND_CUBIC_SPLINE(data.data(), &t, &c.order, r.data(), &status);
    ASSERT_EQ(status, 0);
    for (int b = 0; b < 3; ++b)
      for (int x = 0; x < 3; ++x) {
        // The breaks are 0 and 1, so t is already the local parameter and the derivatives need no
        // scaling.
        const std::array<double, 4> want = Hermite(records.data() + 12 * b + 4 * x, t);
        for (int d = 0; d < 4; ++d) {
          // Each block takes twelve slots: the point and three derivatives of three coordinates.
          // Slots outside the requested blocks and derivatives must still hold the sentinel.
          const double got = r[12 * b + 3 * d + x];
          if (b < c.blocks && d <= c.last)
            EXPECT_NEAR(got, want[d], 1e-9) << c.order;
          else
            EXPECT_EQ(got, kSentinel) << c.order << " block " << b << " derivative " << d;
        }
      }
  }
}

TEST(ArcEval, QuarterArcOfRadiusTwo) {
  // The words are z, the centre, the radius and the two angles. Order 7 is above what the arc
  // delivers, and the twelve slots of the result must be enough for it.
  const std::vector<int32_t> data = Words({0.5f, 1, -1, 2, 0, float(M_PI / 2)});
  const Outcome run = Evaluate(CRV_EVAL_ARC, data, 0.0, 7);
  ASSERT_EQ(run.status, 0);
  // The angle goes through float as in the stored data, so the expected values carry the same
  // rounding.
  const double d = float(M_PI / 2);
  // At angle 0 the point is (1 + 2, -1). Each derivative by t brings another factor d, the sweep,
  // and turns the radius vector by a quarter: (0, 2d), then (-2d^2, 0), then (0, -2d^3).
  const Result want = {3, -1, 0.5, 0, 2 * d, 0, -2 * d * d, 0, 0, 0, -2 * d * d * d, 0};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(run.r[i], want[i], 1e-6) << i;
}

TEST(StraightLineEval, PointAndConstantDerivative) {
  const std::vector<int32_t> data = Words({1, 2, 3, 4, 0, 3});
  Result r = Filled();
  const double t = 1.5;
  const int32_t order = 3;
  // A null status pointer is passed, so the line evaluator has to work without one. The parameter
  // 1.5 lies beyond the end: x = 1 + 1.5 * 3 = 5.5.
  CRV_EVAL_STRAIGHT_LINE(data.data(), &t, &order, r.data(), nullptr);
  const Result want = {5.5, -1, 3, 3, -2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(r, want);
}

TEST(ConicEval, UnknownKindFailsAndWritesNothing) {
  std::vector<int32_t> data = Words({0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0});
  // The kind is an integer word, so it is set after Words has stored the rest as reals.
  data[0] = 4;
  const Outcome run = Evaluate(CRV_EVAL_CONIC, data, 0.5, 3);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.r, Filled());
}

// Built conics evaluate onto their own equation, from the start to the end
// point, and a parabola's third derivative vanishes.
TEST(ConicEval, BuiltConicsLieOnTheirEquation) {
  // def holds the six coefficients of x^2, xy, y^2, x, y and 1, then z, then the start point and
  // the end point.
  struct Case {
    const char* name;
    std::array<float, 11> def;
  } cases[] = {
      // 2x^2 + xy + 3y^2 - 4 = 0, shifted by (1, -2): a rotated ellipse.
      {"ellipse", {2, 1, 3, -2, 11, 8, 0.5f, 0, 0, 0, 0}},
      {"hyperbola", {1, 0, -1, 0, 0, -1, -3, 1, 0, 2, std::sqrt(3.0f)}},
      {"hyperbola along y", {-1, 0, 1, 0, 0, -1, 0, 0, 1, std::sqrt(3.0f), 2}},
      {"parabola", {-1, 0, 0, 0, 1, 0, 0, -1, 1, 2, 4}},
      {"parabola along x", {0, 0, 1, -1, 0, 0, 0, 1, -1, 4, 2}},
  };
  // Ellipse ends: points of the shifted ellipse.
  cases[0].def[7] = 1 + std::sqrt(2.0f);
  // With y = -2 the shifted y is 0 and 2 (x - 1)^2 = 4 remains, so x = 1 + sqrt(2). The end has x
  // = 1, which leaves 3 (y + 2)^2 = 4.
  cases[0].def[8] = -2;
  cases[0].def[9] = 1;
  cases[0].def[10] = -2 + std::sqrt(4.0f / 3);
  for (Case& c : cases) {
    const std::array<float, 11> def = c.def;
    std::vector<int32_t> blob(33);
    const int32_t none = 0, company = 0;
    int32_t status = -1;
    // The builder takes its definition through a non-const pointer, so it gets a copy. The checks
    // below need the coefficients as they were given.
    std::array<float, 11> scaled = def;
    GEO_BUILD_CONIC(scaled.data(), &none, nullptr, &company, blob.data(), &status);
    ASSERT_EQ(status, 0) << c.name;
    // Word 1 of the blob is its length; the data run from word 21 up to there.
    const std::vector<int32_t> data(blob.begin() + 21, blob.begin() + blob[1]);
    for (double t : {0.0, 0.3, 0.8, 1.0}) {
      const Outcome run = Evaluate(CRV_EVAL_CONIC, data, t, 3);
      ASSERT_EQ(run.status, 0) << c.name;
      const double x = run.r[0], y = run.r[1];
      const double f = def[0] * x * x + def[1] * x * y + def[2] * y * y + def[3] * x + def[4] * y + def[5];
      EXPECT_NEAR(f, 0, 1e-4) << c.name << " t " << t;
      EXPECT_EQ(run.r[2], def[6]) << c.name;
      if (t == 0.0 || t == 1.0) {
        // These are the indices of the start point's x and the end point's x in def; y follows
        // each.
        const int end = t == 0.0 ? 7 : 9;
        EXPECT_NEAR(x, def[end], 1e-4) << c.name;
        EXPECT_NEAR(y, def[end + 1], 1e-4) << c.name;
      }
      // Kind 3 is the parabola. Its coordinates are at most quadratic in t, so the third
      // derivative is exactly 0.
      if (data[0] == 3) {
        for (int i = 9; i < 12; ++i) EXPECT_EQ(run.r[i], 0) << c.name;
      }
    }
  }
}

TEST(PwLinearEval, ExtrapolatesAndRejectsBadData) {
  // Two points of stride 4: (1, 2, 3) at 0 and (3, 2, 1) at 2.
  const std::vector<int32_t> data = Data({4, 2}, {0, 2, 1, 2, 3, 9, 3, 2, 1, 9});
  const Outcome run = Evaluate(CRV_EVAL_PW_LINEAR, data, 3.0, 2);
  ASSERT_EQ(run.status, 0);
  // The slope between the points is (1, 0, -1) per unit. At t = 3, past the last parameter 2, the
  // point is (1 + 3, 2, 3 - 3). The fourth value of each point, 9, plays no part, and order 2
  // leaves the third derivative untouched.
  const Result want = {4, 2, 0, 1, 0, -1, 0, 0, 0, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(run.r, want);

  std::vector<int32_t> narrow = data;
  // A stride of 2 cannot hold three coordinates, so the data are rejected.
  narrow[0] = 2;
  EXPECT_EQ(Evaluate(CRV_EVAL_PW_LINEAR, narrow, 1.0, 1).status, 1);
  std::vector<int32_t> flat = data;
  flat[3] = flat[2]; // both parameters 0
  const Outcome f = Evaluate(CRV_EVAL_PW_LINEAR, flat, 1.0, 1);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.r, Filled());
}

// A 114 blob of m linear segments: x = k + w on segment k.
std::vector<int32_t> CatiaLines(int32_t m) {
  std::vector<int32_t> counts(m, 2);
  std::vector<double> coefficients;
  // Each coordinate has two coefficients, constant and linear: x = k + w, y = 0, z = 0. That makes
  // six doubles, or twelve words, per segment.
  for (int32_t k = 1; k <= m; ++k) coefficients.insert(coefficients.end(), {double(k), 1, 0, 0, 0, 0});
  const int32_t company = 0, none = 0, ends[2] = {1, m};
  const float params[2] = {0, 1};
  std::vector<int32_t> blob(24 + 2 * m + 12 * m);
  GEO_BUILD_CATIA_CURVE(&company, &none, nullptr, &m, counts.data(), coefficients.data(), ends, params, blob.data());
  return blob;
}

TEST(CatiaEval, SegmentAndLocalParameter) {
  const std::vector<int32_t> blob = CatiaLines(4);
  const std::vector<int32_t> data(blob.begin() + 22, blob.end());
  // The segments join without a jump, so x = 1 + 4t over the whole curve and beyond it. At t = 1.1
  // the last segment is extended: 4 + 1.4 = 5.4.
  struct Case {
    double t, x; // x = e + w
  } cases[] = {{0.25, 2}, {1.0, 5}, {-0.1, 0.6}, {0.6, 3.4}, {1.1, 5.4}};
  for (const Case& c : cases) {
    const Outcome run = Evaluate(CRV_EVAL_CATIA, data, c.t, 2);
    ASSERT_EQ(run.status, 0);
    EXPECT_NEAR(run.r[0], c.x, 1e-12) << c.t;
    // Four segments share the unit range, so w runs four times as fast as t and the slope 1
    // becomes 4.
    EXPECT_NEAR(run.r[3], 4, 1e-12) << c.t;
    EXPECT_EQ(run.r[6], 0) << c.t;
  }
}

#ifdef F7_HAVE_OCCT
// Open CASCADE differentiates by the angle. With the angle linear in t, the n-th derivative by t
// is the one by angle times sweep to the power n.
Result Outside(const Handle(Geom_Curve) & c, double phi, double sweep) {
  gp_Pnt p;
  gp_Vec d1, d2, d3;
  c->D3(phi, p, d1, d2, d3);
  return {p.X(), p.Y(), p.Z(), d1.X() * sweep, d1.Y() * sweep, d1.Z() * sweep,
          d2.X() * sweep * sweep, d2.Y() * sweep * sweep, d2.Z() * sweep * sweep,
          d3.X() * std::pow(sweep, 3), d3.Y() * std::pow(sweep, 3), d3.Z() * std::pow(sweep, 3)};
}

TEST(AnalyticCurveOracle, ArcMatchesTheCircle) {
  const float s = 1.2f, e = 4.0f;
  const std::vector<int32_t> data = Words({-0.5f, 2, 3, 1.5f, s, e});
  Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(2, 3, -0.5), gp::DZ(), gp::DX()), 1.5);
  for (double t : {0.0, 0.2, 0.65, 1.0}) {
    const Outcome run = Evaluate(CRV_EVAL_ARC, data, t, 3);
    const double sweep = double(e) - s;
    const Result want = Outside(circle, s + t * sweep, sweep);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(run.r[i], want[i], 1e-9) << t << " " << i;
  }
}

TEST(AnalyticCurveOracle, EllipseMatchesTheRotatedEllipse) {
  const float a = 3, b = 2, p1 = 0.3f, p2 = 5.5f, x0 = 1, y0 = -0.5f, theta = 0.4f;
  // The data store the cosine and the negated sine of the rotation, which explains the signs in
  // the lines below.
  const float c = std::cos(theta), ms = -std::sin(theta);
  std::vector<int32_t> data = Words({0, 0.25f, a, b, p1, p2, x0, y0, c, ms});
  data[0] = 1;
  // x0 and y0 are given in the rotated axes, so the centre is turned by theta before it is handed
  // over. The major axis direction is (cos, sin), here (c, -ms).
  const gp_Pnt centre(c * x0 + ms * y0, c * y0 - ms * x0, 0.25);
  Handle(Geom_Ellipse) ellipse = new Geom_Ellipse(gp_Ax2(centre, gp::DZ(), gp_Dir(c, -ms, 0)), a, b);
  for (double t : {0.0, 0.4, 1.0}) {
    const Outcome run = Evaluate(CRV_EVAL_CONIC, data, t, 3);
    const double sweep = double(p2) - p1;
    const Result want = Outside(ellipse, p1 + t * sweep, sweep);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(run.r[i], want[i], 1e-5) << t << " " << i;
  }
}
#endif

// Every code whose evaluator is one of these reaches it through the
// dispatcher: the same point at a parameter of a unit range.
TEST(CurveTypeTable, DispatcherReachesEachEvaluator) {
  std::vector<int32_t> pw(13 * 3 + 10), nd(24 + 2 + 24), arc(27), line(27), conic(33), spline(23 + 13);
  {
    const float points[9] = {0, 0, 0, 1, 1, 0, 2, 0, 1};
    const int32_t n = 3, mode = 0, company = 0;
    std::vector<float> scratch(10000);
    std::vector<int32_t> flags(3);
    std::vector<float> tangents(9);
    const float tol = 0;
    int32_t status = -1;
    GEO_BUILD_PW_CUBIC_CURVE(points, &n, &mode, pw.data(), scratch.data(), reinterpret_cast<int32_t*>(scratch.data()),
                             &status, &tol, flags.data(), tangents.data(), &company);
    ASSERT_EQ(status, 0);
    const int32_t one = 1;
    GEO_BUILD_ND_CUBIC_SPLINE(&n, &one, points, nd.data(), &status);
    ASSERT_EQ(status, 0);
  }
  const int32_t none = 0, company = 0, segments = 1;
  const float z = 0.5f, centre[2] = {0, 0}, start[2] = {1, 0}, end[2] = {0, 1};
  GEO_BUILD_ARC(&z, centre, start, end, &none, nullptr, &company, arc.data());
  const float a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, line.data());
  float def[11] = {1, 0, 1, 0, 0, -1, 0, 1, 0, 0, 1};
  int32_t status = -1;
  GEO_BUILD_CONIC(def, &none, nullptr, &company, conic.data(), &status);
  ASSERT_EQ(status, 0);
  // Four coefficients per coordinate, lowest power first: x = 1 + t, y = 2t and z = 3t^2.
  const float breaks[2] = {0, 1}, coefficients[12] = {1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0};
  GEO_BUILD_CUBIC_SPLINE(&segments, breaks, coefficients, &none, nullptr, &company, spline.data());
  // This blob is put together by hand: room for the header, then stride 3 and two points. The
  // parameters 0 and 1 and the points (0, 0, 0) and (2, 4, 6) follow below.
  std::vector<int32_t> linear = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2};
  {
    const int32_t type = 108;
    int32_t start0 = 0;
    CRV_BLOCK_HEADER(&type, &company, &none, nullptr, &start0, linear.data());
    const std::vector<int32_t> rest = Words({0, 1, 0, 0, 0, 2, 4, 6});
    linear.insert(linear.end(), rest.begin(), rest.end());
    // The length in word 1 can be set only now that the reals have been appended.
    linear[1] = int32_t(linear.size());
  }
  const std::vector<int32_t> catia = CatiaLines(3);

  struct Case {
    const std::vector<int32_t>* blob;
    Eval eval;
  } cases[] = {{&pw, CRV_EVAL_PW_CUBIC},   {&spline, CRV_EVAL_CUBIC_SPLINE}, {&arc, CRV_EVAL_ARC},
               {&line, CRV_EVAL_STRAIGHT_LINE}, {&conic, CRV_EVAL_CONIC}, {&linear, CRV_EVAL_PW_LINEAR},
               {&catia, CRV_EVAL_CATIA}, {&nd, CRV_EVAL_ND_CUBIC_SPLINE}};
  for (const Case& c : cases) {
    const std::vector<int32_t>& blob = *c.blob;
    Result got = Filled();
    int32_t st = -1;
    SgmEvalCurveD(blob.data(), 0.35, 1, got.data(), &st);
    ASSERT_EQ(st, 0) << blob[0];
    // Word 5 is the one-based position of the data, hence the - 1. Reading it from the blob
    // matters because the offset differs by type: the 114 data begin at word 22, the conic's at
    // 21.
    const std::vector<int32_t> data(blob.begin() + blob[5] - 1, blob.end());
    const Outcome direct = Evaluate(c.eval, data, 0.35, 1);
    // Order 1 fills six slots, the point and the first derivative. Both calls use the same
    // parameter because each curve here runs over 0 to 1.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], direct.r[i], 1e-9) << blob[0] << " " << i;
  }
}

} // namespace
