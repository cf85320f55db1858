// Large arrays mapped on huge pages hold what standard vectors hold.
#include "utilities/memory/large_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kInts = kLargeArrayBytes / sizeof(int32_t);

TEST(LargeArrayTest, VectorsOfEverySizeHoldWhatStandardVectorsHold)
{
    // Below, at and above one huge page, and sizes that are no multiple of it.
    const size_t sizes[] = {0, 1, 1000, kInts - 1, kInts, kInts + 1, 3 * kInts + 12345};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        LargeVector<int32_t> zeros(n, 0);
        for (int32_t v : zeros) ASSERT_EQ(v, 0);
        LargeVector<int32_t> large;
        std::vector<int32_t> plain;
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = int32_t(i * 2654435761u);
            large.push_back(v);  // grows through every size below n
            plain.push_back(v);
        }
        ASSERT_EQ(std::vector<int32_t>(large.begin(), large.end()), plain);
        LargeVector<int32_t> copy = large;
        copy.resize(n + kInts, 7);
        ASSERT_EQ(std::vector<int32_t>(copy.begin(), copy.begin() + n), plain);
        for (size_t i = n; i < copy.size(); ++i) ASSERT_EQ(copy[i], 7);
        copy.assign(n / 2, -1);
        ASSERT_EQ(copy.size(), n / 2);
        for (int32_t v : copy) ASSERT_EQ(v, -1);
    }
}

TEST(LargeArrayTest, MappedZerosCoverEveryByteAskedFor)
{
    const size_t sizes[] = {1, 4096, kLargeArrayBytes, kLargeArrayBytes + 1, 5 * kLargeArrayBytes - 3};
    for (bool huge : {false, true})
        for (size_t n : sizes) {
            SCOPED_TRACE(testing::Message() << n << (huge ? " huge" : ""));
            auto* p = static_cast<unsigned char*>(MapZeroed(n, huge));
            ASSERT_NE(p, nullptr);
            size_t nonZero = 0;
            for (size_t i = 0; i < n; ++i) nonZero += p[i] != 0;
            EXPECT_EQ(nonZero, 0u);
            for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i);
            EXPECT_EQ(p[n - 1], static_cast<unsigned char>(n - 1));
            UnmapZeroed(p, n, huge);
        }
}

TEST(LargeArrayTest, AZeroedBufferHoldsFreshZerosAfterEveryReset)
{
    ZeroedBuffer buffer;
    EXPECT_EQ(buffer.data(), nullptr);
    for (size_t n : {size_t(100), kLargeArrayBytes * 3 + 1, size_t(0), kLargeArrayBytes}) {
        SCOPED_TRACE(n);
        buffer.reset(n);
        ASSERT_EQ(buffer.size(), n);
        ASSERT_EQ(buffer.data() == nullptr, n == 0);
        size_t nonZero = 0;
        for (size_t i = 0; i < n; ++i)
            nonZero += buffer.data()[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        for (size_t i = 0; i < n; ++i)
            buffer.data()[i] = 0xA5;
    }
    EXPECT_THROW(buffer.reset(size_t(1) << 60), std::bad_alloc);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(LargeArrayTest, AnArrayBeyondTheAddressSpaceIsRefused)
{
    LargeVector<int64_t> v;
    EXPECT_THROW(v.reserve(size_t(1) << 60), std::length_error);
    LargeArrayAllocator<int64_t> a;
    EXPECT_THROW((void)a.allocate(size_t(1) << 56), std::bad_alloc);
}

}  // namespace
