/*
 * Tests in-place sorting of integer and floating-point keys, with and without an index array, plus
 * removal of repeats. Results are compared with std::sort or hand-written values, or checked for
 * order. An index array is filled with the one-based original position of each sorted key, so a
 * copy of the keys must be taken before the call to verify it. Sizes are chosen to reach both the
 * insertion sort used for short arrays and the partition used for longer ones.
 */
#include "utilities/util/array_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The routines take an int32_t count by address, so callers store this result in a variable first.
int32_t count(const auto& v)
{
    return static_cast<int32_t>(v.size());
}

// Inputs that stress the partition: random with repeats, sorted, reversed,
// all equal and organ pipe.
std::vector<std::vector<int32_t>> shapes(int32_t n, std::mt19937& rng)
{
    std::vector<int32_t> random(n), sorted(n), pipe(n);
    // The range holds fewer values than n once n is 4 or more, so repeats are certain: n = 100
    // draws from -33 to 33, 67 values. Below 3 the bounds collapse to 0.
    std::uniform_int_distribution<int32_t> pick(-n / 3, n / 3);
    for (int32_t i = 0; i < n; ++i) {
        random[i] = pick(rng);
        sorted[i] = i;
        // Rises and then falls: n = 5 gives 0, 1, 2, 2, 1.
        pipe[i] = std::min(i, n - i);
    }
    std::vector<int32_t> reversed(sorted.rbegin(), sorted.rend());
    return {random, sorted, reversed, std::vector<int32_t>(n, 4), pipe};
}

} // namespace

TEST(SortUnique, LimitsSortsAndDropsRepeats)
{
    const struct {
        int32_t maximum;
        std::vector<int32_t> result;
    } cases[] = {{10, {1, 3, 5}}, {4, {1, 3, 5}}, {2, {3, 5}}, {1, {5}}, {0, {}}};
    for (const auto& c : cases) {
        std::vector<int32_t> list{5, 3, 5, 1};
        int32_t n = count(list);
        // The limit cuts the input before sorting. With a maximum of 2 only 5 and 3 are kept,
        // giving {3, 5}; cutting after the sort would give {1, 3}. The count is rewritten to the
        // number of distinct values left, so only that prefix is compared.
        INT_LIST_SORT_UNIQUE(list.data(), &n, &c.maximum);
        ASSERT_EQ(n, count(c.result)) << c.maximum;
        EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + n), c.result) << c.maximum;
    }
}

TEST(SortUnique, UniqueOfSortedList)
{
    std::vector<int32_t> list{1, 1, 2, 2, 2, 7, 9, 9};
    int32_t n = count(list);
    MATH_UNIQUE_SORTED_INT(list.data(), &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 4), (std::vector<int32_t>{1, 2, 7, 9}));
}

TEST(SortInt, KeysFarApartSortByValue)
{
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    // Both the insertion-sort range and the partition see the extremes.
    for (int32_t extra : {0, 40}) {
        // Keys this far apart would overflow a comparison made by subtracting them, as in hi - lo.
        std::vector<int32_t> keys{hi, lo, 0, -1, 1, hi - 1, lo + 1, 2000000000, -2000000000};
        for (int32_t i = 0; i < extra; ++i)
            keys.push_back(i % 2 == 0 ? hi - i : lo + i);
        std::vector<int32_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        int32_t n = count(keys);
        MATH_SORT_INT(keys.data(), &n);
        EXPECT_EQ(keys, expected) << extra;
    }
}

TEST(SortInt, MatchesAReferenceSortForManyShapes)
{
    // The fixed seed makes the random shapes repeatable with a given standard library.
    std::mt19937 rng(7);
    for (int32_t n : {0, 1, 2, 3, 16, 17, 18, 33, 100, 1000, 5000}) {
        // Each shape is taken by value because the sort overwrites it, and the expected order is
        // built from the keys before that happens.
        for (std::vector<int32_t> keys : shapes(n, rng)) {
            std::vector<int32_t> expected = keys;
            std::sort(expected.begin(), expected.end());
            MATH_SORT_INT(keys.data(), &n);
            ASSERT_EQ(keys, expected) << n;
        }
    }
}

TEST(SortI8FillIndex, KeysBeyondThirtyTwoBitsCarryTheirIndex)
{
    const int64_t big = int64_t{1} << 40;
    // Several keys, such as big, -big and big - 2^32, have all their low 32 bits zero, so a
    // comparison that truncated them would see them as equal.
    std::vector<int64_t> keys{big, -big, 3, std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min(), big + 1, -3, big - (int64_t{1} << 32)};
    // The largest shift is 19, so magnitudes stay near 2^59 and cannot overflow. Every third key
    // is just i, and i = 0 yields -big again, a duplicate of the second key.
    for (int i = 0; i < 30; ++i)
        keys.push_back((i % 3 - 1) * (big << (i % 20)) + i);
    const std::vector<int64_t> original = keys;
    std::vector<int64_t> index(keys.size(), 0);
    int32_t n = count(keys);
    MATH_SORT_I8_FILL_INDEX(keys.data(), index.data(), &n);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // The sorted indices must be exactly 1 to n. The lookup below could not notice by itself if
    // one position were used twice for the two equal -big keys.
    std::vector<int64_t> seen = index;
    std::sort(seen.begin(), seen.end());
    std::vector<int64_t> all(keys.size());
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(seen, all);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(original[index[i] - 1], keys[i]) << i;
}

TEST(SortIntIndex, EqualKeysKeepTheirOrderAndTheIndexFollows)
{
    int32_t keys[4] = {5, 1, 5, 2};
    int32_t index[4] = {};
    int32_t n = 4;
    MATH_SORT_INT_INDEX(keys, index, &n);
    EXPECT_EQ(std::vector<int32_t>(keys, keys + 4), (std::vector<int32_t>{1, 2, 5, 5}));
    // Key 1 came from position 2 and key 2 from position 4; the equal 5s keep their original
    // order, 1 before 3.
    EXPECT_EQ(std::vector<int32_t>(index, index + 4), (std::vector<int32_t>{2, 4, 1, 3}));
    std::vector<int32_t> many;
    // Yields 200 keys between -30 and 30, so many repeat. This larger list checks order and index
    // lookup, not the order of equal keys.
    for (int i = 0; i < 200; ++i)
        many.push_back((i * 7919) % 61 - 30);
    const std::vector<int32_t> original = many;
    std::vector<int32_t> idx(many.size());
    n = count(many);
    MATH_SORT_INT_INDEX(many.data(), idx.data(), &n);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(original[idx[i] - 1], many[i]) << i;
}

TEST(SortRealFillIndex, IndexFollowsItsKeys)
{
    std::vector<float> keys{2.0f, 1.0f, 2.0f};
    std::vector<int32_t> index(3, 0);
    int32_t n = 3;
    MATH_SORT_REAL_FILL_INDEX(keys.data(), index.data(), &n);
    EXPECT_EQ(keys, (std::vector<float>{1.0f, 2.0f, 2.0f}));
    EXPECT_EQ(index, (std::vector<int32_t>{2, 1, 3}));

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pick(-1e30f, 1e30f);
    // At 777 keys the partition must move each index together with its key.
    std::vector<float> many(777);
    for (float& k : many)
        k = pick(rng);
    const std::vector<float> original = many;
    std::vector<int32_t> idx(many.size());
    n = count(many);
    MATH_SORT_REAL_FILL_INDEX(many.data(), idx.data(), &n);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
    for (size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(original[idx[i] - 1], many[i]);
}

TEST(SortRealFillIndex, IndexFilledEvenWhenNothingIsSorted)
{
    float key = 5.0f;
    int32_t index = 0;
    int32_t n = 1;
    // A single key needs no sorting, yet its index must change from 0 to 1.
    MATH_SORT_REAL_FILL_INDEX(&key, &index, &n);
    EXPECT_EQ(index, 1);
}

TEST(SortRealFillIndex, SixteenKeysUseOnlyTheStableInsertionSort)
{
    // Equal keys keep their order only where no partition ran.
    for (int32_t n : {16, 17}) {
        // With all keys equal, only the index can reveal movement. The test expects it to stay
        // ascending for 16 keys and to be disturbed for 17, so moving the switch-over size or
        // making the longer sort stable would fail here.
        std::vector<float> keys(n, 1.0f);
        std::vector<int32_t> index(n);
        MATH_SORT_REAL_FILL_INDEX(keys.data(), index.data(), &n);
        EXPECT_EQ(std::is_sorted(index.begin(), index.end()), n == 16) << n;
    }
}

TEST(QuicksortReal, SortsFloats)
{
    std::vector<float> keys;
    // Since 37 and 50 share no factor, this visits each of 0 to 49 once, giving distinct keys from
    // -25.5 to 23.5 in scrambled order.
    for (int i = 0; i < 50; ++i)
        keys.push_back(static_cast<float>((i * 37) % 50) - 25.5f);
    std::vector<float> expected = keys;
    std::sort(expected.begin(), expected.end());
    int32_t n = count(keys);
    MATH_QUICKSORT_REAL(keys.data(), &n);
    EXPECT_EQ(keys, expected);
}

TEST(InsertionSortReal, NotANumberEndsAboveTheOrderedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> keys{3.0f, nan, -1.0f, 2.0f, nan, 0.5f};
    int32_t n = count(keys);
    MATH_INSERTION_SORT_REAL(keys.data(), &n);
    // NaN never equals itself, so the four ordered values are compared as a prefix and the last
    // two slots are tested with isnan.
    EXPECT_EQ(std::vector<float>(keys.begin(), keys.begin() + 4), (std::vector<float>{-1.0f, 0.5f, 2.0f, 3.0f}));
    EXPECT_TRUE(std::isnan(keys[4]));
    EXPECT_TRUE(std::isnan(keys[5]));
}
