// Spans of a PieceWiseLinear curve and points at equal parameter steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// Vertices (0,0), (1,0), (1,1), (2,1), (2,2) at the parameters 0, 0.25, 0.5,
// 0.75, 1; records of 4 words, the fourth unread.
GeometryBlob Staircase() {
  const float xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
  // The two leading zeros hold places for integers written below: the record length 4 and the
  // vertex count 5. They go in through the word array because the tail holds floats. The five
  // parameters follow, then the vertex records.
  std::vector<float> tail = {0, 0, 0, 0.25f, 0.5f, 0.75f, 1};
  for (const auto& v : xy) tail.insert(tail.end(), {v[0], v[1], 0, 99});
  auto b = GeometryBlob::Curve(108, tail);
  b.words[b.words[5] - 1] = 4;
  b.words[b.words[5]] = 5;
  return b;
}

struct Span {
  int32_t count = -1;
  std::vector<float> points, directions, rows, params;
};

// Runs the three span routines on the same input and checks that they agree on the count and,
// where they return them, on the parameters. The first gives points and directions in separate
// triples, the second rows of six with the point before the direction, the third parameters alone.
// Parameter m is the row capacity, and the -7 filler shows which rows were written.
Span Eval(const GeometryBlob& c, float t0, float t1, int32_t m = 10) {
  Span s;
  s.points.assign(3 * m, -7);
  s.directions.assign(3 * m, -7);
  s.rows.assign(6 * m, -7);
  s.params.assign(m, -7);
  int32_t n2 = -1, n3 = -1;
  CRV_SPAN_EVAL_2(&t0, &t1, c.data(), &m, s.points.data(), s.directions.data(), &s.count);
  CRV_SPAN_EVAL_3(&t0, &t1, c.data(), &m, s.rows.data(), s.params.data(), &n2);
  std::vector<float> p4(m), p6(3 * m), q6(m), r7(6 * m);
  CRV_SPAN_EVAL_4(&t0, &t1, c.data(), &m, p4.data(), &n3);
  EXPECT_EQ(n2, s.count);
  EXPECT_EQ(n3, s.count);
  for (int32_t r = 0; r < s.count; ++r) EXPECT_EQ(p4[r], s.params[r]);
  return s;
}

// Checks x and y of the points in both layouts, after making sure the count matches so that no
// unwritten row is read.
void ExpectPoints(const Span& s, std::vector<std::vector<float>> want) {
  ASSERT_EQ(s.count, static_cast<int32_t>(want.size()));
  for (size_t r = 0; r < want.size(); ++r)
    for (int j = 0; j < 2; ++j) {
      EXPECT_NEAR(s.points[3 * r + j], want[r][j], 1e-6) << "row " << r;
      EXPECT_NEAR(s.rows[6 * r + j], want[r][j], 1e-6) << "row " << r;
    }
}

TEST(PolylineSpans, RowsOfASpan) {
  const auto c = Staircase();
  // A span gives its two ends and the vertices strictly between them. At 0.3 the curve is (0.3 -
  // 0.25) / 0.25 = 0.2 of the way along the second segment, hence (1, 0.2).
  ExpectPoints(Eval(c, 0.3f, 0.4f), {{1, 0.2f}, {1, 0.6f}});
  ExpectPoints(Eval(c, 0.25f, 0.75f), {{1, 0}, {1, 1}, {2, 1}});
  ExpectPoints(Eval(c, 0.1f, 0.9f), {{0.4f, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 1.6f}});
  ExpectPoints(Eval(c, 0.5f, 0.5f), {{1, 1}});
  ExpectPoints(Eval(c, 0, 0), {{0, 0}}); // an empty span at the first vertex
  // With room for three rows the five do not fit. The start and the end are both kept and the
  // later inner vertices are dropped.
  ExpectPoints(Eval(c, 0.1f, 0.9f, 3), {{0.4f, 0}, {1, 0}, {2, 1.6f}});
  auto s = Eval(c, 0.1f, 0.9f);
  const float params[5] = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};
  for (int r = 0; r < 5; ++r) EXPECT_NEAR(s.params[r], params[r], 1e-6);
  // Direction vectors: differences of the points returned in the one
  // layout, of the vertices in the other; row 2 shows the difference.
  EXPECT_NEAR(s.directions[3], 0.6f, 1e-6);
  // The whole first segment from (0, 0) to (1, 0) gives 1, while the returned points (0.4, 0) and
  // (1, 0) gave 0.6 above.
  EXPECT_NEAR(s.rows[6 + 3], 1, 1e-6);
  EXPECT_EQ(s.points[15], -7); // nothing beyond count
}

// Swapping the limits mirrors the row order, but the directions keep their sign: they follow the
// stored curve and not the direction of travel.
TEST(PolylineSpans, ReversedSpanReversesTheRowsOnly) {
  const auto c = Staircase();
  auto fwd = Eval(c, 0.1f, 0.9f), back = Eval(c, 0.9f, 0.1f);
  ASSERT_EQ(back.count, fwd.count);
  EXPECT_NEAR(back.params[0], 0.9f, 1e-6);
  const int32_t n = fwd.count;
  for (int32_t r = 0; r < n; ++r) {
    const int32_t f = n - 1 - r;
    EXPECT_NEAR(back.params[r], fwd.params[f], 1e-7); // 1 - (1 - u) rounds
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(back.points[3 * r + j], fwd.points[3 * f + j]);
      EXPECT_EQ(back.directions[3 * r + j], fwd.directions[3 * f + j]);
      EXPECT_EQ(back.rows[6 * r + 3 + j], fwd.rows[6 * f + 3 + j]);
    }
  }
}

TEST(PolylineSpans, OrientationAndPlacement) {
  auto c = Staircase().Orientation(1);
  // Orientation 1 reads the stored curve at 1 - t. For t = 0.3 that is 0.7, which is 0.8 along the
  // third segment, so x = 1.8; t = 0.4 gives 0.6 and x = 1.4. The parameters returned are still
  // the caller's.
  auto s = Eval(c, 0.3f, 0.4f); // stored 0.7 down to 0.6
  ExpectPoints(s, {{1.8f, 1}, {1.4f, 1}});
  EXPECT_NEAR(s.params[0], 0.3f, 1e-6);
  EXPECT_NEAR(s.params[1], 0.4f, 1e-6);
  EXPECT_GT(s.directions[0], 0); // towards increasing stored parameter
  // Placed: a stretch and a shift; directions become unit vectors along the
  // normalised parameter.
  auto placed = Staircase().Orientation(1).Placement({3, 0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0});
  auto p = Eval(placed, 0.1f, 0.9f);
  ASSERT_EQ(p.count, 5);
  // Parameter 0.1 is stored 0.9, the vertex-side point (2, 1.6). The placement maps it to x = 3 *
  // 2 + 1 = 7 and y = 2 * 1.6 = 3.2.
  EXPECT_NEAR(p.points[0], 3 * 2 + 1, 1e-5);
  EXPECT_NEAR(p.points[1], 2 * 1.6f, 1e-5);
  for (int32_t r = 0; r < p.count; ++r) {
    EXPECT_NEAR(std::hypot(p.directions[3 * r], p.directions[3 * r + 1], p.directions[3 * r + 2]), 1, 1e-6);
    EXPECT_NEAR(std::hypot(p.rows[6 * r + 3], p.rows[6 * r + 4], p.rows[6 * r + 5]), 1, 1e-6);
  }
  EXPECT_LT(p.rows[4], 0); // along the normalised parameter: down the staircase
}

// The fourth argument selects a segment, counted from 1, and the output is its parameter interval.
// The curve has four segments, so 9 falls back to the last one, 0.75 to 1.
TEST(PolylineSpans, SegmentIntervals) {
  const auto c = Staircase();
  struct Case {
    int32_t k;
    float lo, hi;
  } cases[] = {{1, 0, 0.25f}, {3, 0.5f, 0.75f}, {9, 0.75f, 1}};
  for (const auto& s : cases) {
    float interval[2], unused = 0;
    int32_t count = 0;
    CRV_SPAN_EVAL_5(&unused, &unused, c.data(), &s.k, &unused, interval, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(interval[0], s.lo);
    EXPECT_EQ(interval[1], s.hi);
  }
}

TEST(PolylineSpans, EqualStepsEvaluateTheCurve) {
  // The x coefficients 0, 1, 2, 3 describe x = 3t, with y = 0 and z = 1.
  const auto line = GeometryBlob::Curve(111, {0, 1, 2, 3, 0, 0, 0, 0, 1, 1, 1, 1});
  const float t0 = 0.2f, t1 = 0.8f;
  const int32_t n = 4;
  float pts[12];
  CRV_EVAL_EQUAL_STEPS(&t0, &t1, line.data(), &n, pts);
  for (int i = 0; i < 4; ++i) {
    // Four points make three steps, so the spacing is (0.8 - 0.2) / 3 = 0.2, and both limits are
    // among the points.
    EXPECT_NEAR(pts[3 * i], 3 * (0.2 + 0.2 * i), 1e-5);
    EXPECT_EQ(pts[3 * i + 2], 1);
  }
  float one[3] = {-7, -7, -7};
  const int32_t single = 1;
  CRV_EVAL_EQUAL_STEPS(&t0, &t1, line.data(), &single, one);
  // One point would leave no step to divide the interval by, and the routine writes nothing.
  EXPECT_EQ(one[0], -7);
}

} // namespace
