// Crossings of iso-parameter lines with trimming loops, and the
// double-precision sorts under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/support/trim_loops.h"

namespace {

using f7test::AppendLine;
using f7test::PolygonLoop;
using f7test::UnitSquare;

// Loop data from its loop-count word over the box (0, 1) x (0, 1).
std::vector<int32_t> LoopData(const std::vector<std::vector<float>>& loops) {
  std::vector<int32_t> w = {static_cast<int32_t>(loops.size()), 0};
  for (float f : {0.0f, 1.0f, 0.0f, 1.0f}) w.push_back(std::bit_cast<int32_t>(f));
  for (const auto& loop : loops) {
    w.push_back(static_cast<int32_t>(loop.size() / 12));
    for (float f : loop) w.push_back(std::bit_cast<int32_t>(f));
  }
  return w;
}

struct Crossings {
  int32_t count = -1, status = -1;
  std::vector<double> x = std::vector<double>(1000, -9);
};

Crossings Cross(const std::vector<int32_t>& loops, int32_t s, double value) {
  Crossings c;
  const double tol = 0.005;
  const int32_t cap = 1000;
  TRIM_ISO_LINE_CROSSINGS(loops.data(), &s, &value, &tol, &cap, &c.count, c.x.data(), &c.status);
  return c;
}

TEST(DoubleSort, UniqueDropsNearDuplicatesOfTheSortedPredecessor) {
  double v[] = {0.5, 0.2, 0.2000005, 0.9};
  int32_t n = 4;
  SORT_DBL_UNIQUE(v, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v[0], 0.2);
  EXPECT_EQ(v[1], 0.5);
  EXPECT_EQ(v[2], 0.9);
  // A chain of close values collapses onto its first value.
  double chain[] = {1.6e-6, 0, 0.8e-6, 1};
  n = 4;
  SORT_DBL_UNIQUE(chain, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(chain[0], 0);
  EXPECT_EQ(chain[1], 1);
}

TEST(DoubleSort, QuickAndInsertionSortAnyLength) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(-1, 1);
  for (int32_t n : {0, 1, 2, 15, 16, 17, 100, 1000, 5000}) {
    std::vector<double> v(n);
    for (double& x : v) x = uni(rng);
    if (n > 10) v[3] = v[7] = v[n - 1]; // ties
    std::vector<double> want = v, quick = v, ins = v;
    std::sort(want.begin(), want.end());
    SORT_DBL_QUICK(quick.data(), &n);
    SORT_DBL_INSERTION(ins.data(), &n);
    EXPECT_EQ(quick, want) << n;
    EXPECT_EQ(ins, want) << n;
  }
}

TEST(DoubleSort, PartitionPutsThePivotInPlace) {
  double v[] = {5, 9, 1, 7, 3, 8, 2};
  const int32_t lo = 1;
  int32_t hi = 7;
  SORT_DBL_PARTITION(v, &lo, &hi);
  const double pivot = v[hi - 1];
  EXPECT_EQ(pivot, 5); // median of 5, 7 and 2
  for (int32_t i = 0; i < hi - 1; ++i) EXPECT_LE(v[i], pivot);
  for (int32_t i = hi; i < 7; ++i) EXPECT_GE(v[i], pivot);
}

TEST(DoubleSort, FlaggedDropsFlaggedValuesNearOthers) {
  double v[] = {0.3, 0.1, 0.3000004, 0.7};
  const int32_t flags[] = {0, 0, 1, 0};
  int32_t n = 4;
  SORT_DBL_UNIQUE_FLAGGED(v, &n, flags);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v[0], 0.1);
  EXPECT_EQ(v[1], 0.3);
  EXPECT_EQ(v[2], 0.7);
  double w[] = {0.2, 0.2000001, 0.6};
  const int32_t none[] = {0, 0, 0};
  n = 3;
  SORT_DBL_UNIQUE_FLAGGED(w, &n, none); // unflagged close values stay
  EXPECT_EQ(n, 3);
}

TEST(IsoLineCrossings, ConvexLoopGivesTwoAscendingCrossings) {
  const auto loops = LoopData({PolygonLoop({0.2f, 0.1f, 0.8f, 0.3f, 0.6f, 0.9f})});
  const Crossings c = Cross(loops, 2, 0.5);
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(c.count, 2);
  // Left edge from (0.6, 0.9) to (0.2, 0.1) at v = 0.5: u = 0.4; right edge
  // from (0.8, 0.3) to (0.6, 0.9): u = 0.8 - 0.2 / 3.
  EXPECT_NEAR(c.x[0], 0.4, 1e-6);
  EXPECT_NEAR(c.x[1], 0.8 - 0.2 / 3, 1e-6);
}

TEST(IsoLineCrossings, VertexPassedThroughCountsOnceTouchedVertexNotAtAll) {
  // A diamond: the line u = 0 only touches the vertex (0, 0.5), where the
  // loop turns back in u.
  const auto diamond = LoopData({PolygonLoop({0.5f, 0, 1, 0.5f, 0.5f, 1, 0, 0.5f})});
  const Crossings touch = Cross(diamond, 1, 0.0);
  EXPECT_EQ(touch.count, 0);
  EXPECT_EQ(touch.status, 0);
  // The line v = 0.5 passes through the side vertices (1, 0.5) and (0, 0.5):
  // each counts once.
  const Crossings sides = Cross(diamond, 2, 0.5);
  ASSERT_EQ(sides.count, 2);
  EXPECT_NEAR(sides.x[0], 0.0, 1e-9);
  EXPECT_NEAR(sides.x[1], 1.0, 1e-9);
  // The line v = 0.25 crosses two sides inside.
  const Crossings mid = Cross(diamond, 2, 0.25);
  ASSERT_EQ(mid.count, 2);
  EXPECT_NEAR(mid.x[0], 0.25, 1e-6);
  EXPECT_NEAR(mid.x[1], 0.75, 1e-6);
  // A staircase vertex that the loop passes through: (0.5, 0.5) between the
  // segments up the left side.
  const auto stair = LoopData({PolygonLoop({0, 0, 1, 0, 1, 1, 0, 1, 0, 0.5f})});
  const Crossings through = Cross(stair, 2, 0.5);
  ASSERT_EQ(through.count, 2);
  EXPECT_NEAR(through.x[0], 0.0, 1e-9);
  EXPECT_NEAR(through.x[1], 1.0, 1e-9);
}

TEST(IsoLineCrossings, OddCountsMergeTheClosePairOrReportStatusOne) {
  struct Case {
    float third;
    int32_t count, status;
    double first;
  };
  // tol = 0.002, pairs closer than 0.02 merge.
  for (const Case& k : {Case{0.01f, 2, 0, 0.005}, Case{0.5f, 3, 1, 0.0}}) {
    std::vector<float> single;
    AppendLine(single, k.third, 0, k.third, 1);
    const Crossings c = Cross(LoopData({UnitSquare(), single}), 2, 0.5);
    EXPECT_EQ(c.count, k.count) << k.third;
    EXPECT_EQ(c.status, k.status) << k.third;
    EXPECT_NEAR(c.x[0], k.first, 1e-6) << k.third;
    EXPECT_NEAR(c.x[c.count - 1], 1.0, 1e-6);
  }
}

TEST(IsoLineCrossings, MissesSinglesAndEmptyLoops) {
  const auto square = LoopData({UnitSquare()});
  EXPECT_EQ(Cross(square, 2, 1.5).count, 0);
  std::vector<float> single;
  AppendLine(single, 0.5f, 0, 0.5f, 1);
  const Crossings one = Cross(LoopData({single}), 2, 0.5);
  EXPECT_EQ(one.count, 0);
  EXPECT_EQ(one.status, 0);
  // A loop of no segments is skipped and the next loop's count follows it.
  const Crossings after = Cross(LoopData({{}, UnitSquare()}), 1, 0.25);
  ASSERT_EQ(after.count, 2);
  EXPECT_NEAR(after.x[0], 0.0, 1e-9);
  EXPECT_NEAR(after.x[1], 1.0, 1e-9);
}

TEST(IsoLineCrossings, CollectionStopsAtAThousandInAll) {
  // 600 small squares along u: 1200 crossings of v = 0.5; the first 500
  // loops fill the list and the rest are left out.
  std::vector<std::vector<float>> loops;
  for (int i = 0; i < 600; ++i) {
    const float a = 0.001f * i, b = a + 0.0004f;
    loops.push_back(PolygonLoop({a, 0.4f, b, 0.4f, b, 0.6f, a, 0.6f}));
  }
  const Crossings c = Cross(LoopData(loops), 2, 0.5);
  EXPECT_EQ(c.status, 0);
  ASSERT_EQ(c.count, 1000);
  EXPECT_NEAR(c.x[999], 0.001f * 499 + 0.0004f, 1e-6);
}

TEST(IsoLineCrossings, SinglePrecisionFrontEndKeepsToItsCapacity) {
  const auto loops = LoopData({UnitSquare(), PolygonLoop({0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f})});
  const int32_t s = 2;
  const float value = 0.5f, tol = 0.005f;
  float x[4] = {-9, -9, -9, -9};
  int32_t count = 0, status = -1;
  const int32_t room = 4, small = 3;
  TRIM_ISO_LINE_CROSSINGS_R(loops.data(), &s, &value, &tol, &room, &count, x, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(count, 4);
  EXPECT_FLOAT_EQ(x[1], 0.25f);
  EXPECT_FLOAT_EQ(x[2], 0.75f);
  float y[3] = {-9, -9, -9};
  TRIM_ISO_LINE_CROSSINGS_R(loops.data(), &s, &value, &tol, &small, &count, y, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(y[0], -9);
}

TEST(IsoLineCrossings, LoopBoxesOfTheSampleGridSkipMissedLoops) {
  const auto loops = LoopData({UnitSquare(), PolygonLoop({0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f})});
  // A 2 x 2 grid record whose second loop box claims v in [0.8, 0.9].
  const int32_t nu = 2, nv = 2;
  std::vector<int32_t> grid(srf_param_grid::SizeWords(nu, nv, 2, false, 0), 0);
  grid[srf_param_grid::kCountU] = nu;
  grid[srf_param_grid::kCountV] = nv;
  const int64_t at = srf_param_grid::LoopBoxesOffset(nu, nv);
  const float boxes[8] = {0, 1, 0, 1, 0.25f, 0.75f, 0.8f, 0.9f};
  for (int k = 0; k < 8; ++k) grid[at + k] = std::bit_cast<int32_t>(boxes[k]);
  int64_t index = 0;
  const int32_t words = static_cast<int32_t>(grid.size()), clear = 0;
  ASSERT_EQ(MEM_ALLOC_WORDS(&words, &clear, &index), 0);
  std::copy(grid.begin(), grid.end(), static_cast<int32_t*>(mempoolbase()) + (index - 1));
  const int32_t s = 2, cap = 1000;
  const double value = 0.5, tol = 0.005;
  Crossings c;
  TRIM_ISO_LINE_CROSSINGS_2(loops.data(), &s, &value, &tol, &cap, &index, &c.count, c.x.data(), &c.status);
  MEM_FREE_WORDS(&index);
  EXPECT_EQ(c.count, 2); // the hole's crossings are skipped
  EXPECT_EQ(Cross(loops, 2, 0.5).count, 4);
}

} // namespace
