/*
 * Checks three small numeric helpers against hand-worked values: the search for the interval
 * holding a parameter, the table of monomial derivatives and the zeroing of doubles. Guard values
 * show what each call must leave alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Intervals count from 1: in {0, 0, 0.5, 1} the value 0 gives 2, the first interval with width,
// while 7 and -1 are held to 3 and 2.
TEST(ParamIntervalFind, SkipsEmptyIntervalsAndStartsAtABreak) {
  struct {
    std::vector<float> x;
    float t;
    int32_t want;
  } cases[] = {{{0, 0, 0.5f, 1}, 0, 2},      {{0, 0, 0.5f, 1}, 0.5f, 3}, {{0, 0, 0.5f, 1}, 1, 3},
               {{0, 0, 0.5f, 1}, 7, 3},      {{0, 0, 0.5f, 1}, -1, 2},   {{0, 1, 1}, 1, 2},
               {{0, 0.25f, 0.5f, 1}, 0.3f, 2}, {{0, 1}, 0.5f, 1}};
  for (const auto& c : cases) {
    const int32_t n = static_cast<int32_t>(c.x.size());
    EXPECT_EQ(PARAM_INTERVAL_FIND(&n, c.x.data(), &c.t), c.want) << c.t;
  }
}

TEST(PowerBasisN, DerivativeColumnsOfTheMonomials) {
  const int32_t n = 4, g = 3;
  const double t = 2;
  double table[16];
  // Row d holds the d-th derivatives of 1, t, t^2, t^3, so at t = 2 row 1 is 0, 1, 4, 12.
  POWER_BASIS_N_DBL(&n, &t, &g, table);
  const double want[16] = {1, 2, 4, 8, 0, 1, 4, 12, 0, 0, 2, 12, 0, 0, 0, 6};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], want[i]) << i;

  // Longer rows follow the general terms; columns not asked stay untouched.
  const int32_t six = 6, one = 1;
  const double h = 0.5;
  std::vector<double> t6(24, -7);
  POWER_BASIS_N_DBL(&six, &h, &one, t6.data());
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(t6[i], std::pow(h, i)) << i;
    EXPECT_DOUBLE_EQ(t6[6 + i], i == 0 ? 0 : i * std::pow(h, i - 1)) << i;
  }
  for (int i = 12; i < 24; ++i) EXPECT_EQ(t6[i], -7);
  // The table has room for orders 0 to 3 only, so order 9 must stop there.
  const int32_t many = 9;
  POWER_BASIS_N_DBL(&six, &h, &many, t6.data());
  EXPECT_DOUBLE_EQ(t6[18 + 5], 5 * 4 * 3 * h * h);
}

TEST(ZeroDblArray, ExactlyTheCountIsZeroed) {
  for (int32_t n : {1, 2, 3, 5, 1000}) {
    std::vector<double> a(n + 1, 3.5);
    ZERO_DBL_ARRAY(a.data(), &n);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a[i], 0.0) << n << " " << i;
    EXPECT_EQ(a[n], 3.5) << n;
  }
  double one = 2;
  zero_dbl_array(nullptr, 5);
  zero_dbl_array(&one, 0);
  EXPECT_EQ(one, 2);
}

} // namespace
