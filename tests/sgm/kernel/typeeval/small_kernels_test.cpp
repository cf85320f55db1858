// The small kernels: knot vector, vector measures, the ruled-surface map,
// the single-precision conic and ruled-map twins, and the nearest point of
// a (u, v) chain.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Lets type data be written as one list of words in which integers and reals are mixed.
int32_t W(float f) { return std::bit_cast<int32_t>(f); }

TEST(KnotVectorPiecewise, RunsOfInteriorKnots) {
  // Seven points of order 4 make (7 - 1) / 3 = 2 spans, so the joint 0.5 is repeated k - 1 = 3
  // times. The ends are also repeated three times, with one further knot a span's width outside
  // each, for m + k = 11 knots.
  const int32_t m = 7, k = 4;
  std::vector<float> knots(11, -9);
  int32_t st = 9;
  KNOT_VECTOR_PIECEWISE(&m, &k, knots.data(), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(knots, (std::vector<float>{-0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1.5f}));
}

TEST(KnotVectorPiecewise, TooFewPointsOrOrderBelowTwo) {
  // Five points exceed the order 4 and are still refused. In each case the knot array must keep
  // its first value.
  for (auto [m, k] : {std::pair{3, 4}, std::pair{5, 4}, std::pair{5, 1}}) {
    std::vector<float> knots(12, -9);
    int32_t st = 0;
    KNOT_VECTOR_PIECEWISE(&m, &k, knots.data(), &st);
    EXPECT_EQ(st, 1) << m << " " << k;
    EXPECT_EQ(knots[0], -9);
  }
}

TEST(VectorMeasures, AreaElementIsTheCrossProductLength) {
  // Only the last six floats count. (2, 0, 0) x (1, 3, 0) is (0, 0, 6), with length 6; the nines
  // in front would show up if the wrong words were read.
  const float record[12] = {9, 9, 9, 9, 9, 9, 2, 0, 0, 1, 3, 0};
  float area = 0;
  VEC_AREA_ELEMENT(record, &area);
  EXPECT_FLOAT_EQ(area, 6);
  float value = 0;
  CB_SRF_AREA_ELEMENT(record, &value);
  EXPECT_FLOAT_EQ(value, 6);
}

// The function normalises its arguments in place, so callers must expect changed vectors. The
// cosine 0 of the first pair says nothing about that, which is why the components are checked as
// well.
TEST(VectorMeasures, CosineNormalisesOnlyAboveTheLimit) {
  double a[3] = {2, 0, 0}, b[3] = {0, 3, 0};
  double limit = 1e-6;
  EXPECT_EQ(VEC_COS_ANGLE_DBL(a, b, &limit), 0);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[1], 1);
  double c[3] = {2, 0, 0}, d[3] = {3, 3, 0};
  // The first vector has length 2, under this limit, and the second about 4.24, above it. One
  // short vector is enough to return 0 and leave both unchanged.
  limit = 2.5;
  EXPECT_EQ(VEC_COS_ANGLE_DBL(c, d, &limit), 0);
  EXPECT_EQ(c[0], 2);
  EXPECT_EQ(d[0], 3);
  limit = 1e-6;
  // With the small limit the same, still unscaled vectors give 6 / (2 * sqrt(18)) = sqrt(0.5).
  EXPECT_NEAR(VEC_COS_ANGLE_DBL(c, d, &limit), std::sqrt(0.5), 1e-15);
}

TEST(ConicSingle, TwinOfTheDoubleEvaluator) {
  // x^2 / 4 + y^2 = 1 from (2, 0) to (0, 1).
  float def[11] = {0.25f, 0, 1, 0, 0, -1, 0.5f, 2, 0, 0, 1};
  std::vector<int32_t> blob(40);
  const int32_t none = 0, company = 52054;
  int32_t st = 9;
  // The first six numbers are the conic's coefficients, the seventh is the height z = 0.5 of its
  // plane, and the last four are the end points. Both ends satisfy the equation: 0.25 * 4 - 1 = 0
  // and 1 - 1 = 0.
  GEO_BUILD_CONIC(def, &none, nullptr, &company, blob.data(), &st);
  ASSERT_EQ(st, 0);
  const int32_t* data = blob.data() + 21;
  for (float t : {0.0f, 0.3f, 0.8f}) {
    const int32_t order = 3;
    float f[12];
    double d[12];
    // Widening the float keeps its value, so both evaluators see the same parameter and only their
    // arithmetic differs.
    const double td = t;
    int32_t sf = 9, sd = 9;
    CRV_CONIC_EVAL_SGL(data, &t, &order, f, &sf);
    CRV_EVAL_CONIC(data, &td, &order, d, &sd);
    ASSERT_EQ(sf, 0);
    ASSERT_EQ(sd, 0);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f[i], d[i], 1e-5 * (1 + std::fabs(d[i]))) << t << " " << i;
    EXPECT_EQ(f[2], 0.5f);
  }
  // A copy is altered in its leading word, so the single-precision evaluator must report failure
  // and write nothing.
  std::vector<int32_t> bad(blob.begin() + 21, blob.end());
  bad[0] = 4;
  float f[12] = {-7};
  const float t = 0.5f;
  const int32_t order = 0;
  CRV_CONIC_EVAL_SGL(bad.data(), &t, &order, f, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(f[0], -7);
}

TEST(RuledParamMap, WithoutMapsBothRunWithU) {
  // A leading 1 means that no maps are stored: both curves take u itself, with derivative 1 and
  // zeros after it.
  const std::vector<int32_t> data = {1, 27, 31};
  const float u = 1.3f;
  const int32_t order = 3;
  float m1[4], m2[4];
  int32_t p1 = 0, p2 = 0;
  RULED_PARAM_MAP_SGL(data.data(), &u, &order, m1, m2, &p1, &p2);
  for (const float* m : {m1, m2}) {
    EXPECT_EQ(m[0], 1.3f);
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(m[2], 0);
    EXPECT_EQ(m[3], 0);
  }
  EXPECT_EQ(p1, 2);
  // Positions count from one. The first curve starts at 2, its second word holds its length 31,
  // and the other curve follows directly at 33.
  EXPECT_EQ(p2, 2 + 31);
}

TEST(RuledParamMap, SegmentsAndPositionsInBothPrecisions) {
  // Map 1: breaks 0, 1 and t = sigma; map 2: breaks 0, 0.5, 1 with t from 0
  // to 0.2 and from 0.2 to 1, straight in w.
  std::vector<int32_t> data = {0, 2, W(0), W(1), W(0), W(1), W(1), W(1)};
  data.insert(data.end(), {3, W(0), W(0.5f), W(1), W(0), W(0.2f), W(0.2f), W(0.2f), W(0.2f), W(1), W(0.8f),
                           W(0.8f)});
  // The expected positions depend on this size: the first curve begins at 21 and, with length 27,
  // the second at 48.
  ASSERT_EQ(data.size(), 20u);
  data.push_back(0);
  data.push_back(27); // the first curve's length word
  const int32_t order = 1;
  float m1[4] = {}, m2[4] = {};
  int32_t p1 = 0, p2 = 0;
  float u = 0.75f;
  RULED_PARAM_MAP_SGL(data.data(), &u, &order, m1, m2, &p1, &p2);
  EXPECT_FLOAT_EQ(m1[0], 0.75f);
  EXPECT_FLOAT_EQ(m1[1], 1);
  // u = 0.75 is halfway through the segment from 0.5 to 1: 0.2 + 0.5 * 0.8 = 0.6. The slope per w,
  // 0.8, is divided by the length 0.5 to give 1.6.
  EXPECT_FLOAT_EQ(m2[0], 0.6f);
  EXPECT_FLOAT_EQ(m2[1], 0.8f / 0.5f);
  EXPECT_EQ(p1, 21);
  EXPECT_EQ(p2, 48);
  u = 0.5f; // an interior break ends its segment: w = 1 of segment 1
  RULED_PARAM_MAP_SGL(data.data(), &u, &order, m1, m2, &p1, &p2);
  EXPECT_FLOAT_EQ(m2[0], 0.2f);
  // The slope at the break tells the two sides apart: 0.4 from segment 1, where segment 2 would
  // give 1.6.
  EXPECT_FLOAT_EQ(m2[1], 0.2f / 0.5f);
  const double ud = 0.75;
  const int32_t third = 3;
  double d1[4] = {}, d2[4] = {};
  SRF_RULED_PARAM_MAP(data.data(), &ud, &third, d1, d2, &p1, &p2);
  EXPECT_NEAR(d2[0], 0.6, 1e-7);
  EXPECT_NEAR(d2[1], 1.6, 1e-7);
  EXPECT_NEAR(d2[2], 0, 1e-7);
  EXPECT_EQ(p1, 21);
}

// A CurveOnSurface of form 2 over a plane: the chain (0.1, 0.2) to
// (0.5, 0.2) to (0.5, 0.9), straight segments.
std::vector<int32_t> LChain() {
  std::vector<int32_t> plane(28, 0);
  plane[0] = 1013;
  plane[1] = 28;
  // Each row is (u0, u1, du0, du1, v0, v1, dv0, dv1). End slopes equal to the end-to-end
  // difference make the cubic a straight line run at even speed.
  const float segs[2][8] = {{0.1f, 0.5f, 0.4f, 0.4f, 0.2f, 0.2f, 0, 0}, {0.5f, 0.5f, 0, 0, 0.2f, 0.9f, 0.7f, 0.7f}};
  const int32_t n = 2, stride = 2, company = 52054, none = 0;
  // Each segment needs eight values and one break, hence 9 n; the 28 words are the plane's own
  // blob.
  std::vector<int32_t> blob(26 + 9 * n + 28 + 1);
  GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, &segs[0][0], plane.data(), &company, &none, nullptr, blob.data());
  return blob;
}

TEST(CosUvNearestPoint, FindsTheFootOnTheChain) {
  const std::vector<int32_t> blob = LChain();
  const float box[4] = {0, 1, 0, 1};
  struct Case {
    double u, v, wu, wv;
    int32_t segment;
  } cases[] = {
      {0.3, 0.1, 0.3, 0.2, 1},
      {0.7, 0.6, 0.5, 0.6, 2},
      {0.6, 0.1, 0.5, 0.2, 1}, // the corner, reached from segment 1
  };
  for (const Case& c : cases) {
    const int32_t code = 0;
    double u = 0, v = 0, t = -1;
    int32_t seg = 0, st = 9;
    COS_UV_NEAREST_POINT(blob.data(), &code, box, &c.u, &c.v, &u, &v, &t, &seg, &st);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(u, c.wu, 1e-6) << c.u << " " << c.v;
    EXPECT_NEAR(v, c.wv, 1e-6) << c.u << " " << c.v;
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
  }
}

// The point lies on the chain, so its nearest point is itself. The search must turn the query into
// the chain's frame and turn the foot back by the inverse; a mismatch in either step returns
// another point. Code 3, for instance, swaps the two and reverses v, presenting (0.3, 0.2) as
// (0.8, 0.3).
TEST(CosUvNearestPoint, OrientationCodesMapThereAndBack) {
  const std::vector<int32_t> blob = LChain();
  const float box[4] = {0, 1, 0, 1};
  // The chain point (0.3, 0.2) as each code presents it.
  const double a = 0.3, b = 0.2;
  const double seen[8][2] = {{a, b},         {b, a},         {a, 1 - b}, {1 - b, a},
                             {1 - a, 1 - b}, {1 - b, 1 - a}, {b, 1 - a}, {1 - a, b}};
  for (int32_t code = 0; code < 8; ++code) {
    double u = 0, v = 0, t = 0;
    int32_t seg = 0, st = 9;
    COS_UV_NEAREST_POINT(blob.data(), &code, box, &seen[code][0], &seen[code][1], &u, &v, &t, &seg, &st);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(u, seen[code][0], 1e-6) << code;
    EXPECT_NEAR(v, seen[code][1], 1e-6) << code;
    EXPECT_EQ(seg, 1) << code;
  }
}

TEST(CosUvNearestPoint, OtherCurvesAndFarPoints) {
  std::vector<int32_t> blob = LChain();
  const float box[4] = {0, 1, 0, 1};
  const int32_t code = 0;
  double u = 0, v = 0, t = 0;
  int32_t seg = 0, st = 0;
  const double far = 50, near = 0.5;
  // A point far outside the box gives status 2, which callers can tell from the status 1 of an
  // unsuitable curve.
  COS_UV_NEAREST_POINT(blob.data(), &code, box, &far, &far, &u, &v, &t, &seg, &st);
  EXPECT_EQ(st, 2);
  // The first word after the header is the form; anything but 2 is no (u, v) chain that can be
  // searched.
  blob[21] = 1;
  COS_UV_NEAREST_POINT(blob.data(), &code, box, &near, &near, &u, &v, &t, &seg, &st);
  EXPECT_EQ(st, 1);
}

} // namespace
