/*
 * Checks array routines for gathering, compressing, filling, copying, comparing and classifying
 * against short results worked out by hand. Many of the routines take their count by pointer, and
 * the compressing ones write the reduced count back through it, while several fills and copies
 * take it by value. Index lists and reported positions count from 1. No state passes between
 * tests, but steps within a test often reuse the arrays left by earlier ones.
 */
#include "utilities/util/array_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST(GatherWords, ThreeModes)
{
    const std::vector<int32_t> from{10, 20, 30};
    const std::vector<int32_t> source{3, 1, 2};
    // This is the inverse permutation of source, which is why modes 1 and 2 expect the same
    // result: reading from[source[i]] gives 30, 10, 20, and storing 10, 20, 30 at positions 2, 3,
    // 1 gives it too. Mode 3 uses both lists, so 30, 10, 20 go to positions 2, 3, 1.
    const std::vector<int32_t> target{2, 3, 1};
    const int32_t n = 3;
    const struct {
        int32_t mode;
        std::vector<int32_t> to;
    } cases[] = {{1, {30, 10, 20}}, {2, {30, 10, 20}}, {3, {20, 30, 10}}, {4, {0, 0, 0}}};
    for (const auto& c : cases) {
        // Starting from zeros shows that mode 4 stores nothing.
        std::vector<int32_t> to(3, 0);
        utlgatherwords(from.data(), to.data(), &n, source.data(), target.data(), &c.mode);
        EXPECT_EQ(to, c.to) << c.mode;
    }
}

TEST(CompressArrays, ZerosAndNonPositiveEntriesRemovedInOrder)
{
    std::vector<int32_t> a{0, 4, 0, 7};
    int32_t n = 4;
    utlcompresszeros(a.data(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(a[1], 7);

    std::vector<int32_t> b{-3, 5, 0, 2, -1};
    n = 5;
    utlkeeppositive(b.data(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 2);

    n = 0;
    utlcompresszeros(a.data(), &n);
    EXPECT_EQ(n, 0);
}

TEST(MaxInt, FirstPositionOfTheLargest)
{
    const std::vector<int32_t> a{3, 9, 9};
    int32_t n = 3, maximum = 0, position = 0;
    // The tied 9s sit at positions 2 and 3, and the earlier one must be reported.
    utlmaxint(a.data(), &n, &maximum, &position);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(position, 2);
    n = 1;
    utlmaxint(a.data(), &n, &maximum, &position);
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(position, 1);
}

TEST(FillAndCopy, FillUndefWritesItsBitPattern)
{
    std::vector<int32_t> words(3, 0);
    MEM_FILL_UNDEF(words.data(), 3);
    for (int32_t w : words)
        EXPECT_EQ(static_cast<uint32_t>(w), 0xC4653601u);
}

TEST(FillAndCopy, IndexFillsAndValueFills)
{
    std::vector<int32_t> idx(4);
    std::vector<int64_t> idx8(3);
    int32_t n4 = 4, n3 = 3;
    utlfillindex(idx.data(), &n4);
    utlfillindex8(idx8.data(), &n3);
    EXPECT_EQ(idx, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(idx8, (std::vector<int64_t>{1, 2, 3}));

    std::vector<int32_t> w(3, 1);
    utlfillwords(w.data(), 6, 2);
    EXPECT_EQ(w, (std::vector<int32_t>{6, 6, 1}));
    // Negative and zero counts must leave the array as it was.
    utlfillwords(w.data(), 9, -1);
    utlclearwords(w.data(), 0);
    EXPECT_EQ(w, (std::vector<int32_t>{6, 6, 1}));
    utlclearwords(w.data(), 3);
    EXPECT_EQ(w, (std::vector<int32_t>{0, 0, 0}));

    std::vector<float> r(2);
    std::vector<double> d(2, 1.0);
    utlfillreals(r.data(), 2.5f, 2);
    utlfilldoubles(d.data(), -4.0, 1);
    EXPECT_EQ(r, (std::vector<float>{2.5f, 2.5f}));
    EXPECT_EQ(d, (std::vector<double>{-4.0, 1.0}));
    utlcleardwords(d.data(), 2);
    EXPECT_EQ(d, (std::vector<double>{0.0, 0.0}));
}

TEST(FillAndCopy, CopiesMayOverlap)
{
    std::vector<int32_t> w{1, 2, 3, 4, 5};
    // Source and destination overlap upwards here, so a plain ascending copy would smear the first
    // 1 over the whole array. The next copy moves down, where a descending loop would fail
    // instead.
    utlcopywords(w.data(), w.data() + 1, 4);
    EXPECT_EQ(w, (std::vector<int32_t>{1, 1, 2, 3, 4}));
    std::vector<int64_t> d{1, 2, 3, 4};
    utlcopydwords(d.data() + 1, d.data(), 3);
    EXPECT_EQ(d, (std::vector<int64_t>{2, 3, 4, 4}));

    std::vector<float> a{1, 2}, b{3, 4};
    utlswapreals(a.data(), b.data(), 2);
    EXPECT_EQ(a, (std::vector<float>{3, 4}));
    EXPECT_EQ(b, (std::vector<float>{1, 2}));
}

TEST(ArraysEqualTol, WithinToleranceAndNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> a{1.0f, 2.0f, nan}, b{1.05f, 2.0f, 0.0f};
    int32_t n = 3;
    float tol = 0.1f;
    // The NaN pair must not count as a difference; 1.0 against 1.05 then decides both float
    // results.
    EXPECT_EQ(MATH_ARRAYS_EQUAL_TOL(a.data(), b.data(), &n, &tol), 1);
    tol = 0.01f;
    EXPECT_EQ(MATH_ARRAYS_EQUAL_TOL(a.data(), b.data(), &n, &tol), 0);

    const std::vector<double> c{1.0, 2.0}, e{1.0, 2.5};
    n = 2;
    double dtol = 0.5;
    // The gap is exactly 0.5, so the tolerance is inclusive.
    EXPECT_EQ(MATH_ARRAYS_EQUAL_TOL_DBL(c.data(), e.data(), &n, &dtol), 1);
    dtol = 0.4;
    EXPECT_EQ(MATH_ARRAYS_EQUAL_TOL_DBL(c.data(), e.data(), &n, &dtol), 0);
}

TEST(CodeClassify, Flags)
{
    const struct {
        std::vector<int32_t> codes;
        int32_t first, second;
    } cases[] = {{{5, 12116}, 1, 0}, {{10}, 0, 1}, {{1, 10}, 1, 1}, {{2, 12102}, 0, 0}, {{}, 0, 0}};
    for (const auto& c : cases) {
        // Both flags start at -1 so that an expected 0 proves the routine wrote it, even for the
        // empty list.
        int32_t n = static_cast<int32_t>(c.codes.size()), first = -1, second = -1;
        utlcodeclassify(c.codes.data(), &n, &first, &second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}
