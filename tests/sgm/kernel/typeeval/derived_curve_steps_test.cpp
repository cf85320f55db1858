// The offset curve step and the (u, v) curve of a CurveOnSurface.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "sgm/eval/type_evaluators.h"

namespace {

// Stores a float as its bit pattern in an integer word, the form in which the evaluators read
// reals from type data.
int32_t W(float f) { return std::bit_cast<int32_t>(f); }

// Offset type data of kind 2 (d0, s0, d1, s1), map cubic c3..c0 when given.
std::vector<int32_t> LinearLaw(float d0, float s0, float d1, float s1, const std::vector<float>& map = {}) {
  // Word 2 says whether a map follows, words 3 to 5 hold the direction D, here (0, 0, 1), and the
  // law's four numbers come next.
  std::vector<int32_t> d = {15, 2, map.empty() ? 0 : 1, W(0), W(0), W(1), W(d0), W(s0), W(d1), W(s1)};
  for (float c : map) d.push_back(W(c));
  return d;
}

// The base line P = (10 t, 0, 0) at t.
std::vector<double> BaseLine(double t) { return {10 * t, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0}; }

TEST(OffsetCurveStep, ConstantDistanceSidestepsAlongDCrossT) {
  const std::vector<int32_t> data = {8, 1, 0, W(0), W(0), W(1), W(2)};
  const double t = 0.3;
  const std::vector<double> base = BaseLine(t);
  const int32_t order = 3;
  double r[12];
  int32_t st = 9;
  CRV_EVAL_OFFSET_SEG(data.data(), &t, base.data(), &order, r, &st);
  ASSERT_EQ(st, 0);
  const double want[12] = {3, 2, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(r[i], want[i], 1e-12) << i;
}

TEST(OffsetCurveStep, NoOffsetDirectionLeavesTheResult) {
  // D along the tangent, then no tangent at all.
  const std::vector<int32_t> along = {8, 1, 0, W(1), W(0), W(0), W(2)};
  // This D is fine by itself; it is paired with a base whose derivatives are all zero, so the
  // cross product still vanishes.
  const std::vector<int32_t> across = {8, 1, 0, W(0), W(0), W(1), W(2)};
  const double t = 0.5;
  const std::vector<double> still(12, 0.0);
  const int32_t order = 1;
  for (auto [data, base] : {std::pair{along, BaseLine(t)}, std::pair{across, still}}) {
    // Only the first element gets -7 and the rest become zero, so r[0] is the one slot that can
    // show a write.
    double r[12] = {-7};
    int32_t st = 0;
    CRV_EVAL_OFFSET_SEG(data.data(), &t, base.data(), &order, r, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(r[0], -7);
  }
}

// The distance is d0 + (s - s0) (d1 - d0) / (s1 - s0). In the last case s = 0.25 lies before s0 =
// 0.5 and gives 0.75, so the law runs on past its ends and is not clamped to them.
TEST(OffsetCurveStep, LinearLawWithAndWithoutTheMap) {
  const int32_t order = 2;
  struct Case {
    std::vector<int32_t> data;
    double t, d, dd;
  } cases[] = {
      {LinearLaw(1, 0, 3, 1), 0.5, 2, 2},
      // s(t) = t^2: d' = 2 t (d1 - d0) / (s1 - s0).
      {LinearLaw(1, 0, 3, 1, {0, 1, 0, 0}), 0.25, 1 + 2 * 0.0625, 2 * 0.25 * 2},
      {LinearLaw(1, 0.5, 2, 1.5, {0, 1, 0, 0}), 0.5, 1 + (0.25 - 0.5) * 1, 2 * 0.5 * 1},
  };
  for (const Case& c : cases) {
    const std::vector<double> base = BaseLine(c.t);
    double r[12];
    int32_t st = 9;
    CRV_EVAL_OFFSET_SEG(c.data.data(), &c.t, base.data(), &order, r, &st);
    ASSERT_EQ(st, 0);
    // N = (0, 1, 0) and N' = 0 along a line: Q = P + d N, Q' = P' + d' N.
    EXPECT_NEAR(r[1], c.d, 1e-9) << c.t;
    // Slot 4 is the y component of the first derivative. With N' = 0 it holds d' alone; the second
    // case gives 2 * 0.25 * 2 = 1.
    EXPECT_NEAR(r[4], c.dd, 1e-9) << c.t;
    EXPECT_NEAR(r[3], 10, 1e-12);
    EXPECT_NEAR(r[7], 0, 1e-12);
  }
}

TEST(OffsetCurveStep, FailingLawCurvePassesItsStatusOn) {
  // Kind 3, selector 2, law curve at position 9: a blob of no curve type.
  std::vector<int32_t> data = {20, 3, 0, W(0), W(0), W(1), 2, 9};
  // Positions count from one, so position 9 is data[8]. The blob placed there has 22 words, its
  // type first and its length second.
  data.resize(8 + 22, 0);
  data[8] = 9999;
  data[9] = 22;
  const double t = 0.5;
  const std::vector<double> base = BaseLine(t);
  const int32_t order = 1;
  double r[12] = {-7};
  int32_t st = 0;
  CRV_EVAL_OFFSET_SEG(data.data(), &t, base.data(), &order, r, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(r[0], -7);
}

// CurveOnSurface form-2 data: breaks, then one (u0, u1, du0, du1, v0, v1,
// dv0, dv1) record per segment.
std::vector<int32_t> Chain(const std::vector<float>& breaks, const std::vector<std::vector<float>>& segs,
                           int32_t form = 2) {
  // The header is the form, a zero and the segment count. One more break than segments must
  // follow, or the segment records are read from the wrong place.
  std::vector<int32_t> d = {form, 0, static_cast<int32_t>(segs.size())};
  for (float b : breaks) d.push_back(W(b));
  for (const auto& s : segs)
    for (float x : s) d.push_back(W(x));
  return d;
}

// The first segment runs from 0 to 0 and is filled with nines. At t = 0 the evaluator has to pass
// over it, without dividing by its length, and return the start (0.2, 0.6) of the second.
TEST(CurveOnSurfaceUv, ZeroLengthSegmentsMoveToTheNextOne) {
  const std::vector<float> first = {9, 9, 0, 0, 9, 9, 0, 0}, second = {0.2f, 0.4f, 0, 0, 0.6f, 0.8f, 0, 0},
                           third = {0.4f, 1, 0, 0, 0.8f, 1, 0, 0};
  const std::vector<int32_t> data = Chain({0, 0, 0.5f, 1}, {first, second, third});
  const double t = 0;
  const int32_t order = 0;
  double r[8] = {};
  int32_t st = 9;
  CRV_EVAL_COS_UV(data.data(), &t, &order, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[0], 0.2, 1e-7);
  EXPECT_NEAR(r[1], 0.6, 1e-7);
}

// Here no later segment exists to move to. At t = 1 the result must still be the end value u = 1
// with the finite derivative 1, while t = 1.5 lies past the last break and is refused.
TEST(CurveOnSurfaceUv, LastSegmentOfNoLength) {
  const std::vector<float> seg = {0, 1, 1, 1, 0.5f, 0.5f, 0, 0};
  const std::vector<int32_t> data = Chain({0, 1, 1}, {seg, seg});
  const int32_t order = 1;
  double r[8] = {-7, -7, -7, -7};
  int32_t st = 9;
  double t = 1;
  CRV_EVAL_COS_UV(data.data(), &t, &order, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[0], 1, 1e-12);
  EXPECT_NEAR(r[2], 1, 1e-12);
  t = 1.5;
  double untouched[8] = {-7, -7, -7, -7};
  CRV_EVAL_COS_UV(data.data(), &t, &order, untouched, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(untouched[0], -7);
}

// Segments are cubic Hermite in w = t / 0.5, with end slopes taken per unit of w. From u = 3 w^2 -
// 2 w^3 the third derivative is -12, and dividing by 0.5^3 = 0.125 gives -96.
TEST(CurveOnSurfaceUv, ThirdDerivativeOfAHalfSegment) {
  const std::vector<int32_t> data = Chain({0, 0.5f}, {{0, 1, 0, 0, 0, 0, 1, 1}});
  const double t = 0.1;
  const int32_t order = 3;
  double r[8];
  int32_t st = 9;
  CRV_EVAL_COS_UV(data.data(), &t, &order, r, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(r[6], -96, 1e-9);
  EXPECT_NEAR(r[7], (6.0 + 6.0) / 0.125, 1e-9);
}

TEST(CurveOnSurfaceUv, OtherFormsAndEmptyChainsFail) {
  const double t = 0.5;
  const int32_t order = 0;
  // The first chain is sound except for its form 1; the second has form 2 but one break and no
  // segment to look up.
  for (const auto& data : {Chain({0, 1}, {{0, 1, 1, 1, 0, 0, 0, 0}}, 1), Chain({0}, {})}) {
    double r[8] = {-7};
    int32_t st = 0;
    CRV_EVAL_COS_UV(data.data(), &t, &order, r, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(r[0], -7);
  }
}

} // namespace
