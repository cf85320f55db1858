// Equal pairs among eight ints.
#include "utilities/util/equal_pairs.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>

namespace {

// Every pair of positions compared on its own.
int32_t PairsOf(const std::array<int32_t, 8>& v)
{
    int32_t pairs = 0;
    for (int k = 0; k < 8; ++k)
        for (int l = k + 1; l < 8; ++l)
            pairs += v[k] == v[l];
    return pairs;
}

TEST(EqualPairsOfEight, CountsEveryPairOfPositionsOnce)
{
    struct Case
    {
        std::array<int32_t, 8> v;
        int32_t pairs;
    };
    // Equal values in a group of n give n * (n - 1) / 2 pairs: three equal values give 3, eight
    // give 28, and two groups of four give 6 + 6 = 12. The INT_MIN and INT_MAX row would upset a
    // count that subtracts values to compare them.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0},       {{1, 1, 3, 4, 5, 6, 7, 8}, 1},
        {{1, 2, 3, 4, 5, 6, 8, 8}, 1},       {{8, 2, 3, 4, 5, 6, 7, 8}, 1},
        {{1, 2, 3, 1, 5, 6, 7, 8}, 1},       {{1, 2, 3, 4, 5, 6, 7, 4}, 1},
        {{1, 2, 3, 3, 5, 6, 7, 7}, 2},       {{1, 2, 3, 3, 3, 6, 7, 8}, 3},
        {{4, 4, 4, 4, 4, 4, 4, 4}, 28},      {{4, 4, 4, 4, 9, 9, 9, 9}, 12},
        {{-1, 2, 3, 4, 5, 6, 7, -1}, 1},     {{INT_MIN, 2, 3, 4, INT_MIN, 6, 7, INT_MAX}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utlEqualPairsOfEight(c.v.data()), c.pairs) << c.v[0] << " " << c.v[7];
}

// Lists over a few values (every pattern of repeats among at most four
// distinct values) and random ones.
TEST(EqualPairsOfEight, AgreesWithEveryPairComparedOnItsOwn)
{
    std::array<int32_t, 8> v{};
    // Two bits of code choose one entry, so 16 bits cover all 65536 lists. Code 5 gives 1, 1 and
    // six zeros, which makes 1 + 15 = 16 pairs.
    for (int32_t code = 0; code < 1 << 16; ++code)
    {
        for (int k = 0; k < 8; ++k)
            v[k] = (code >> (2 * k)) & 3;
        ASSERT_EQ(utlEqualPairsOfEight(v.data()), PairsOf(v)) << code;
    }
    // The fixed seed repeats the same lists in each run, so a reported i can be reproduced.
    std::mt19937 rng(58);
    for (int i = 0; i < 200000; ++i)
    {
        for (int k = 0; k < 8; ++k)
            v[k] = int32_t(rng() % 12);
        ASSERT_EQ(utlEqualPairsOfEight(v.data()), PairsOf(v)) << i;
    }
}

} // namespace
