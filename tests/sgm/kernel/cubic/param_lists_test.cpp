// Sorting parameter lists with removal of near-duplicates, and rescaling a
// sub-range's values onto [0, 1].
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

std::vector<float> SortUnique(std::vector<float> list) {
  int32_t n = static_cast<int32_t>(list.size());
  PARAMS_SORT_UNIQUE(list.data(), &n);
  list.resize(n);
  return list;
}

TEST(ParamLists, SortUniqueCollapsesRunsOfNearValues) {
  EXPECT_EQ(SortUnique({0.5f, 0.00009f, 0, 0.00005f}), (std::vector<float>{0, 0.5f}));
  EXPECT_EQ(SortUnique({0.3f}), (std::vector<float>{0.3f}));
  EXPECT_EQ(SortUnique({}), (std::vector<float>{}));
  // Up to 1000 values each is compared with its predecessor: a run 0.00006
  // apart collapses to its first value; longer lists compare with the last
  // value kept and keep every second one.
  std::vector<float> run(1000), longRun(1100);
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<float>(i) * 0.00006f;
  for (size_t i = 0; i < longRun.size(); ++i) longRun[i] = static_cast<float>(i) * 0.00006f;
  EXPECT_EQ(SortUnique(run).size(), 1u);
  const auto kept = SortUnique(longRun);
  ASSERT_EQ(kept.size(), 550u);
  EXPECT_FLOAT_EQ(kept[1], 2 * 0.00006f);
}

TEST(ParamLists, SortOnlyAndOwnTolerance) {
  std::vector<float> list = {0.2f, 0, 0.2005f, 1};
  int32_t n = 4;
  const float tol = 0.001f;
  PARAMS_SORT_UNIQUE_C(&tol, list.data(), &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ((std::vector<float>(list.begin(), list.begin() + 3)), (std::vector<float>{0, 0.2f, 1}));
  std::vector<float> dup = {0.7f, 0.1f, 0.7f};
  n = 3;
  PARAMS_SORT_UNIQUE_A(dup.data(), &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(dup, (std::vector<float>{0.1f, 0.7f, 0.7f}));
}

TEST(ParamLists, FlaggedValuesGoOnlyWhereFlagged) {
  struct Case {
    std::vector<float> list;
    std::vector<int32_t> flags;
    std::vector<float> want;
  } cases[] = {
      // 0.5 is flagged and lies near 0.50005: dropped before sorting; the
      // twin 0.2 survives because sorted position 2 is not flagged.
      {{0.5f, 0.50005f, 0.2f, 0.2f}, {1, 0, 0, 0}, {0.2f, 0.2f, 0.50005f}},
      {{0.9f, 0.2f, 0.2f}, {0, 1, 0}, {0.2f, 0.9f}},
  };
  for (auto& c : cases) {
    int32_t n = static_cast<int32_t>(c.list.size());
    PARAMS_SORT_UNIQUE_B(c.list.data(), &n, c.flags.data());
    c.list.resize(n);
    EXPECT_EQ(c.list, c.want);
  }
  // More than the 1000 positions of the index table.
  std::vector<float> many(1200);
  std::vector<int32_t> flags(1200, 1);
  for (int i = 0; i < 1200; ++i) many[i] = static_cast<float>(1199 - i) * 0.0005f;
  int32_t n = 1200;
  PARAMS_SORT_UNIQUE_B(many.data(), &n, flags.data());
  ASSERT_EQ(n, 1200);
  EXPECT_EQ(many[0], 0);
  EXPECT_FLOAT_EQ(many[1199], 1199 * 0.0005f);
}

struct Rescaled {
  std::vector<float> list;
  int32_t n;
};

Rescaled Rescale(std::vector<float> list, float a, float b, int32_t reverse) {
  int32_t n = static_cast<int32_t>(list.size());
  PARAM_RESCALE(&n, list.data(), &a, &b, &reverse);
  return {list, n};
}

void ExpectList(const Rescaled& r, std::vector<float> want) {
  ASSERT_EQ(r.n, static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r.list[i], want[i], 1e-6) << i;
}

TEST(ParamLists, RescaleMapsTheSubRange) {
  const std::vector<float> list = {0, 0.1f, 0.3f, 0.5f, 0.8f, 0.9f};
  ExpectList(Rescale(list, 0.25f, 0.75f, 0), {0, 0.1f, 0.5f, 1});
  ExpectList(Rescale(list, 0.25f, 0.75f, 1), {0, 0.5f, 0.9f, 1});
  ExpectList(Rescale(list, 0.75f, 0.25f, 0), {0, 0.5f, 0.9f, 1}); // walked from the end
  ExpectList(Rescale({0, 0.25f, 1}, 0, 1, 1), {0, 0.75f, 1});     // whole range: only reversed
  // A sub-range past either end of the list: the missing neighbour counts as
  // lying outside, so nothing stands for the range's end.
  ExpectList(Rescale({0.05f, 0.1f}, 0.25f, 0.75f, 0), {});
  ExpectList(Rescale({0.8f, 0.9f}, 0.25f, 0.75f, 0), {});
  ExpectList(Rescale({0.3f, 0.9f}, 0.75f, 0.25f, 0), {0, 0.9f});
  auto empty = Rescale({0.2f, 0.4f, 0.6f}, 0.5f, 0.5f, 1);
  EXPECT_EQ(empty.n, 3);
  EXPECT_EQ(empty.list, (std::vector<float>{0, 1, 0.6f}));
}

TEST(ParamLists, RescaleLeavesTheListWhenThePoolRefuses) {
  MemWordPoolRefuseNext(1);
  auto r = Rescale({0, 0.1f, 0.3f, 0.5f}, 0.25f, 0.75f, 1);
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.list, (std::vector<float>{0, 0.1f, 0.3f, 0.5f}));
}

} // namespace
