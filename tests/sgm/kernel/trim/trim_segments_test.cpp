/*
 * Checks the small operations on trim segments: splitting, reversing, limiting tangents, sampling
 * to a polygon and testing points against it. A trim segment is twelve floats: start, end, start
 * tangent and end tangent for u, the same four for v, then the box as u low, u high, v low, v
 * high. The polygon tests chain two calls, since the point test works on the points sampled from
 * the segments. Splits overwrite their input with the first part, so the tests work on copies and
 * compare with the constant original.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/support/trim_loops.h"

namespace {

// A curved segment with a box that is not its own.
const std::vector<float> kCurved = {0.1f, 0.9f, 1.5f, -0.4f, 0.2f, 0.7f, -0.3f, 1.2f, -5, 5, -5, 5};

TEST(TrimSegmentSplit, HalvesMeetAtTheCurvePointWithHalfTheDerivative) {
  std::vector<float> a = kCurved, b(12, 0.0f);
  const float half = 0.5f;
  const int32_t order = 1;
  float pt[6];
  // The point is in pt[0] and pt[1] and the first derivative starts at pt[3], since the evaluator
  // leaves room for three coordinates.
  HERMITE_CRV_EVAL(kCurved.data(), &half, &order, pt);
  TRIM_SEGMENT_SPLIT(a.data(), &half, b.data());
  for (int c = 0; c < 2; ++c) {
    EXPECT_FLOAT_EQ(a[4 * c + 1], pt[c]);
    EXPECT_FLOAT_EQ(b[4 * c], pt[c]);
    // Each part has its own parameter from 0 to 1 over half the old range, so derivatives with
    // respect to it are half as large.
    EXPECT_FLOAT_EQ(a[4 * c + 3], pt[3 + c] / 2);
    EXPECT_FLOAT_EQ(b[4 * c + 2], pt[3 + c] / 2);
    EXPECT_FLOAT_EQ(a[4 * c], kCurved[4 * c]);
    EXPECT_FLOAT_EQ(b[4 * c + 1], kCurved[4 * c + 1]);
  }
  // Boxes recomputed from each part's own Bezier points.
  for (const auto* seg : {&a, &b}) {
    const auto& s = *seg;
    for (int c = 0; c < 2; ++c) {
      // The inner Bezier points lie a third of the tangent in from each end. The curve stays
      // within the hull of the four points, so their extremes bound it, though not always tightly.
      const float p[4] = {s[4 * c], s[4 * c + 1], s[4 * c] + s[4 * c + 2] / 3, s[4 * c + 1] - s[4 * c + 3] / 3};
      EXPECT_FLOAT_EQ(s[8 + 2 * c], *std::min_element(p, p + 4));
      EXPECT_FLOAT_EQ(s[9 + 2 * c], *std::max_element(p, p + 4));
    }
  }
}

TEST(TrimSegmentSplit, AtAnEndTheSecondPartIsACopy) {
  for (float s : {0.0f, 1.0f}) {
    std::vector<float> a = kCurved, b(12, 0.0f);
    TRIM_SEGMENT_SPLIT(a.data(), &s, b.data());
    EXPECT_EQ(b, a) << s;
    // Only the first eight words must survive; the box of kCurved is not its own and may be
    // recomputed.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(a[k], kCurved[k]) << s;
  }
}

TEST(TrimSegmentReverse, TwiceGivesTheSegmentBackAndKeepsTheBox) {
  std::vector<float> once(12), twice(12);
  TRIM_SEGMENT_REVERSE(kCurved.data(), once.data());
  EXPECT_EQ(once[0], kCurved[1]);
  // Running backwards swaps the two tangents as well as the ends and flips their signs: the end
  // tangent -0.4 becomes a start tangent of 0.4.
  EXPECT_EQ(once[2], -kCurved[3]);
  EXPECT_EQ(once[7], -kCurved[6]);
  for (int k = 8; k < 12; ++k) EXPECT_EQ(once[k], kCurved[k]);
  TRIM_SEGMENT_REVERSE(once.data(), twice.data());
  // Exact equality holds because reversing only moves values and changes signs, with no rounding.
  EXPECT_EQ(twice, kCurved);
}

TEST(HermiteSeg3Split, SplitsAllThreeCoordinates) {
  // Every coordinate is linear, from 0 to 1, 2 and 3, so the split at 0.25 gives the first part a
  // quarter of each tangent and the second three quarters.
  std::vector<float> a = {0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3}, b(12);
  const float s = 0.25f;
  HERMITE_SEG3_SPLIT(a.data(), &s, b.data(), nullptr);
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(a[4 * c + 1], (c + 1) * 0.25f);
    EXPECT_FLOAT_EQ(b[4 * c], (c + 1) * 0.25f);
    EXPECT_FLOAT_EQ(a[4 * c + 3], (c + 1) * 0.25f);
    EXPECT_FLOAT_EQ(b[4 * c + 2], (c + 1) * 0.75f);
  }
}

TEST(HermiteSegExtrema, ScalesTangentsOnlyWhenTheCubicOvershootsOne) {
  struct {
    std::vector<float> in, out;
  } cases[] = {
      {{0, 1, 3, -1}, {0, 1, 5.0f / 3, -5.0f / 9}},
      {{0, 1, 1, 1}, {0, 1, 1, 1}},
      {{0, 0.5f, 1, 0}, {0, 0.5f, 1, 0}}, // maximum below 1
  };
  for (auto& c : cases) {
    // The words are start, end, start tangent, end tangent. The first case is 3t - 2t^2, which
    // peaks at 9/8 for t = 0.75; both its tangents are scaled by 5/9.
    std::vector<float> x = c.in;
    HERMITE_SEG_EXTREMA(x.data());
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[k], c.out[k], 1e-6) << c.in[2] << " word " << k;
  }
}

TEST(TrimPolygon, ThreePointsPerSegmentWithQuarterTangents) {
  const std::vector<float> segs = f7test::UnitSquare();
  const int32_t n = 4;
  // Four segments give 3 * 4 points, and a thirteenth repeats the start to close the polygon.
  std::vector<float> pts(2 * 13, -9.0f);
  TRIM_SEGMENTS_TO_POLYGON(&n, segs.data(), pts.data());
  EXPECT_FLOAT_EQ(pts[2], 0.25f);
  EXPECT_FLOAT_EQ(pts[4], 0.75f);
  EXPECT_FLOAT_EQ(pts[24], 0.0f);
  EXPECT_FLOAT_EQ(pts[25], 0.0f);
}

TEST(TrimPolygon, PointTestInsideOutsideAndOnThePolygon) {
  const std::vector<float> segs = f7test::UnitSquare();
  const int32_t n = 4, m = 13;
  std::vector<float> pts(26);
  TRIM_SEGMENTS_TO_POLYGON(&n, segs.data(), pts.data());
  const float tol = 1e-6f;
  struct {
    float u, v;
    int32_t expected;
  } cases[] = {{0.5f, 0.5f, 1}, {1.5f, 0.5f, -1}, {1.0f, 0.0f, 0}, {0.125f, 0.0f, 0}};
  // The result is 1 inside, -1 outside and 0 on the polygon. The point (1, 0) is a corner, while
  // (0.125, 0) lies between two sampled points, so edges count as well as vertices.
  for (const auto& c : cases) {
    const float x[2] = {c.u, c.v};
    int32_t r = 9;
    TRIM_POLYGON_POINT_TEST(x, pts.data(), &m, &tol, &r);
    EXPECT_EQ(r, c.expected) << c.u << "," << c.v;
  }
  const int32_t none = 0;
  int32_t r = 9;
  const float x[2] = {0.5f, 0.5f};
  // The same point was inside with 13 points; with a count of 0 it must be reported outside.
  TRIM_POLYGON_POINT_TEST(x, pts.data(), &none, &tol, &r);
  EXPECT_EQ(r, -1);
}

TEST(TrimSideOpposite, SidesAndCornersPairUp) {
  // Sides are numbered from 1 and the opposite is two further round, so applying it twice returns
  // the start: 1 to 3 to 1.
  const int32_t expected[] = {3, 4, 1, 2};
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(TRIM_SIDE_OPPOSITE(&k), expected[k - 1]);
}

} // namespace
