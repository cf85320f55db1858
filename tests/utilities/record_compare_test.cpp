/*
 * Tests qsort-style comparators for records of two, three or four ints and for a float followed by
 * an int. The first differing word decides, and the expected results are exactly -1, 0 or 1.
 */
#include "utilities/hash/record_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

using Four = std::array<int32_t, 4>;

// The true difference, 4000000000, exceeds INT32_MAX, so a comparator that subtracts would report
// the wrong sign.
constexpr int32_t kBig = 2000000000; // kBig - (-kBig) wraps in 32 bits

TEST(RecordCompare, IntRecordsCompareByValueWordByWord)
{
    struct Case {
        int words;
        Four a, b;
        int32_t expected;
    } cases[] = {
        {2, {1, 2}, {1, 3}, -1},
        {2, {1, 3}, {1, 2}, 1},
        {2, {4, 4}, {4, 4}, 0},
        {2, {kBig, 0}, {-kBig, 0}, 1},
        {2, {-kBig, 0}, {kBig, 0}, -1},
        {2, {5, INT32_MIN}, {5, INT32_MAX}, -1},
        {2, {0, 0, 1}, {0, 0, 2}, 0},  // only two words count
        {3, {0, 0, 1}, {0, 0, 2}, -1},
        {3, {9, 0, -kBig}, {9, 0, kBig}, -1},
        {4, {1, 1, 1, kBig}, {1, 1, 1, -kBig}, 1},
        {4, {1, 1, 1, 7}, {1, 1, 1, 7}, 0},
        {4, {2, 0, 0, 0}, {1, 9, 9, 9}, 1},
    };
    for (const Case& c : cases) {
        // Records have room for four words; the chosen function must ignore those beyond its
        // count.
        auto f = c.words == 2 ? utlcompare2ints : c.words == 3 ? utlcompare3ints : utlcompare4ints;
        EXPECT_EQ(f(c.a.data(), c.b.data()), c.expected) << c.words << " words, " << c.a[0] << " " << c.b[0];
    }
}

TEST(RecordCompare, FloatThenInt)
{
    struct Rec {
        float f;
        int32_t i;
    };
    // The int matters only when the floats are equal, as with 1.5 and kBig against -kBig.
    struct Case {
        Rec a, b;
        int32_t expected;
    } cases[] = {
        {{1.5f, 3}, {2.5f, 0}, -1},
        {{2.5f, 0}, {1.5f, 3}, 1},
        {{-1.0f, 0}, {1.0f, 0}, -1},
        {{1.5f, kBig}, {1.5f, -kBig}, 1},
        {{1.5f, 4}, {1.5f, 4}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utlcomparefloatint(&c.a, &c.b), c.expected) << c.a.f << " " << c.a.i;
}

TEST(RecordCompare, SortingWithWidelySpreadKeys)
{
    // kBig occurs twice as first word, so the second word must put {kBig, 0} before {kBig, 1}.
    std::vector<std::array<int32_t, 2>> recs = {
        {kBig, 1}, {-kBig, 2}, {0, 3}, {INT32_MAX, 4}, {INT32_MIN, 5}, {-1, 6}, {kBig, 0}};
    std::qsort(recs.data(), recs.size(), sizeof recs[0], utlcompare2ints);
    EXPECT_TRUE(std::is_sorted(recs.begin(), recs.end())) << "lexicographic order of the values";
}

} // namespace
