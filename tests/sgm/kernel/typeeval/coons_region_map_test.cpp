#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/support/region_blocks.h"

namespace {

using f7test::AppendCorners;
using f7test::AppendCurve;
using f7test::StraightRecord;

// The unit square's block with C1 (the side p = 0) replaced.
std::vector<int32_t> SquareWithFirstCurve(const std::vector<std::vector<float>>& records,
                                          const std::vector<float>& breaks) {
  const auto& k = f7test::kIdentityCorners;
  std::vector<int32_t> block = {0};
  AppendCurve(block, records, breaks);
  AppendCurve(block, {StraightRecord(k[1], k[2])}, {0, 1});
  AppendCurve(block, {StraightRecord(k[3], k[2])}, {0, 1});
  AppendCurve(block, {StraightRecord(k[0], k[3])}, {0, 1});
  AppendCorners(block, k);
  return block;
}

std::vector<double> MapD(const std::vector<int32_t>& block, double p, double q, int32_t order) {
  std::vector<double> r(12, -7.0);
  int32_t status = -1;
  SIMPLY_TRIMMED_UV_MAP_D(block.data(), &p, &q, &order, r.data(), &status);
  EXPECT_EQ(status, 0);
  return r;
}

TEST(CoonsRegionMap, UnitSquareSidesMapToTheIdentity) {
  const auto block = f7test::QuadBlock(f7test::kIdentityCorners);
  for (const auto& [p, q] : {std::pair{0.3, 0.7}, std::pair{0.0, 1.0}, std::pair{0.9, 0.05}}) {
    const auto r = MapD(block, p, q, 3);
    EXPECT_NEAR(r[0], p, 1e-12);
    EXPECT_NEAR(r[1], q, 1e-12);
    const double expected[10] = {0, 0, 1, 0, 0, 1, 0, 0, 0, 0}; // Xpq, Xp, Xq, Xpp, Xqq
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(r[2 + i], expected[i], 1e-12) << i;
  }
}

TEST(CoonsRegionMap, OrderSelectsTheDerivativesWritten) {
  const auto block = f7test::QuadBlock(f7test::kIdentityCorners);
  const auto point = MapD(block, 0.25, 0.5, 0);
  for (int i = 2; i < 12; ++i) EXPECT_EQ(point[i], -7.0) << i;
  const auto first = MapD(block, 0.25, 0.5, 1);
  EXPECT_NEAR(first[4], 1, 1e-12);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(first[i], -7.0) << i;
}

TEST(CoonsRegionMap, ZeroLengthLastIntervalFallsBackToTheSegmentBefore) {
  // C1 runs up u = 0 in two halves, then a zero-length third segment far
  // away (breaks 0, 0.5, 1, 1).
  const float a[2] = {0, 0}, m[2] = {0, 0.5f}, b[2] = {0, 1}, far[2] = {5, 5};
  const auto block =
      SquareWithFirstCurve({StraightRecord(a, m), StraightRecord(m, b), StraightRecord(far, far)}, {0, 0.5f, 1, 1});
  const auto r = MapD(block, 0, 1, 2);
  // Segment 2 at tau = 1: its end, and its tangent 0.5 over an interval of 0.5.
  EXPECT_NEAR(r[0], 0, 1e-12);
  EXPECT_NEAR(r[1], 1, 1e-12);
  EXPECT_NEAR(r[6], 0, 1e-12);
  EXPECT_NEAR(r[7], 1, 1e-12);
}

TEST(CoonsRegionMap, OneSegmentWithEqualBreaksGivesItsStartUnscaled) {
  const auto& k = f7test::kIdentityCorners;
  const auto block = SquareWithFirstCurve({StraightRecord(k[0], k[1])}, {0.5f, 0.5f});
  // At p = 0 the map is C1(q) + q (C2(0) - K2) + (1 - q)(C4(0) - K1) = C1(q),
  // which is held at its start (0, 0) with its tangent (0, 1).
  const auto r = MapD(block, 0, 0.8, 1);
  EXPECT_NEAR(r[0], 0, 1e-12);
  EXPECT_NEAR(r[1], 0, 1e-12);
  EXPECT_NEAR(r[7], 1, 1e-12);
}

TEST(CoonsRegionMap, SinglePrecisionPointOfTheExchangedSquare) {
  const auto block = f7test::QuadBlock(f7test::kSwappedCorners);
  const float u = 0.2f, v = 0.7f;
  const int32_t mode = 0;
  float r[2] = {};
  int32_t status = -1;
  SIMPLY_TRIMMED_UV_MAP(block.data(), &u, &v, &mode, r, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(r[0], 0.7f, 1e-6f);
  EXPECT_NEAR(r[1], 0.2f, 1e-6f);
  double p = u, q = v, d[12];
  const int32_t order = 1;
  SIMPLY_TRIMMED_UV_MAP_D(block.data(), &p, &q, &order, d, &status);
  EXPECT_NEAR(d[0], r[0], 1e-6);
  EXPECT_NEAR(d[4], 0, 1e-12); // u' does not change with p
  EXPECT_NEAR(d[5], 1, 1e-12);
}

} // namespace
