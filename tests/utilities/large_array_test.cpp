// Large arrays mapped on huge pages hold what standard vectors hold.
#include "utilities/memory/large_array.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <functional>
#include <stdexcept>
#include <thread>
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

// Memory given back is handed out again: whole, in part, or as the front
// of a larger mapping made of several such pieces. Zeros must be zeros
// whatever the last owner wrote, and arrays must keep what they hold.
TEST(LargeArrayTest, MemoryGivenBackComesAgainAsZeros)
{
    const size_t huge = kLargeArrayBytes;
    struct Case {
        std::vector<size_t> givenBack;  // dirtied, then given back in this order
        size_t asked;
    };
    const Case cases[] = {
        {{4 * huge}, 4 * huge},             // the same size
        {{6 * huge}, 2 * huge + 1},         // part of a larger one
        {{huge, 3 * huge, 2 * huge}, 9 * huge},  // several pieces and fresh memory
        {{2 * huge, 2 * huge}, 4 * huge - 5},    // pieces that fill it exactly
    };
    for (const Case& c : cases)
        for (bool zeroed : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.asked << (zeroed ? " zeroed" : " large"));
            for (size_t n : c.givenBack) {
                auto* p = static_cast<unsigned char*>(MapZeroed(n, true));
                ASSERT_NE(p, nullptr);
                for (size_t i = 0; i < n; i += 1000) p[i] = 0x5A;  // resident pages
                p[n - 1] = 0x5A;
                UnmapZeroed(p, n, true);
            }
            auto* p = static_cast<unsigned char*>(zeroed ? MapZeroed(c.asked, true) : MapLarge(c.asked));
            ASSERT_NE(p, nullptr);
            if (zeroed) {
                size_t nonZero = 0;
                for (size_t i = 0; i < c.asked; ++i) nonZero += p[i] != 0;
                EXPECT_EQ(nonZero, 0u);
            }
            for (size_t i = 0; i < c.asked; ++i) p[i] = static_cast<unsigned char>(i * 7);
            size_t wrong = 0;
            for (size_t i = 0; i < c.asked; ++i) wrong += p[i] != static_cast<unsigned char>(i * 7);
            EXPECT_EQ(wrong, 0u);
            UnmapZeroed(p, c.asked, true);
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

// Objects of an array made in slices by threads of their own, as the
// reader's model makes its mesh.
struct Counted {
    static inline std::atomic<int> alive{0};
    explicit Counted(size_t i) : value(i * 7 + 1) { ++alive; }
    Counted(const Counted&) = delete;
    ~Counted() { --alive; }
    size_t value;
};

// work over [0, n) in `slices` slices, each on a thread of its own, joined
// before the first exception goes on.
auto OnThreads(size_t slices)
{
    return [slices](size_t n, const std::function<void(size_t, size_t)>& work) {
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> errors(slices);
        for (size_t s = 0; s < slices; ++s)
            threads.emplace_back([&, s] {
                try {
                    work(n * s / slices, n * (s + 1) / slices);
                } catch (...) {
                    errors[s] = std::current_exception();
                }
            });
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    };
}

TEST(LargeArrayTest, ObjectsMadeInSlicesAreEachMadeOnceInTheirPlaces)
{
    const size_t n = 3 * kLargeArrayBytes / sizeof(Counted) + 17;
    for (size_t slices : {1, 4}) {
        SCOPED_TRACE(slices);
        LargeObjects<Counted> objects;
        objects.make(n, OnThreads(slices), [](Counted* place, size_t i) { new (place) Counted(i); });
        ASSERT_EQ(objects.size(), n);
        EXPECT_EQ(Counted::alive, static_cast<int>(n));
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i) wrong += objects[i].value != i * 7 + 1;
        EXPECT_EQ(wrong, 0u);
        LargeObjects<Counted> moved = std::move(objects);
        EXPECT_TRUE(objects.empty());
        EXPECT_EQ(&*moved.begin() + n, moved.end());
        moved.make(5, OnThreads(1), [](Counted* place, size_t i) { new (place) Counted(i); });
        EXPECT_EQ(Counted::alive, 5);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// A slice that throws halfway, slices that leave items unmade: every
// object made is destroyed, the array holds nothing and the error goes on.
TEST(LargeArrayTest, ObjectsOfAFailedMakingAreAllDestroyed)
{
    const size_t n = 100000;
    LargeObjects<Counted> objects;
    objects.make(10, OnThreads(1), [](Counted* place, size_t i) { new (place) Counted(i); });
    const auto failAt = [](size_t bad) {
        return [bad](Counted* place, size_t i) {
            if (i == bad) throw std::runtime_error("item " + std::to_string(i));
            new (place) Counted(i);
        };
    };
    for (size_t bad : {size_t(0), n / 4 + 3, n - 1}) {
        SCOPED_TRACE(bad);
        try {
            objects.make(n, OnThreads(4), failAt(bad));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "item " + std::to_string(bad));
        }
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_TRUE(objects.empty());
    }
    const auto halfOnly = [](size_t count, const std::function<void(size_t, size_t)>& work) { work(0, count / 2); };
    EXPECT_THROW(objects.make(n, halfOnly, failAt(n)), std::logic_error);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_TRUE(objects.empty());
}

}  // namespace
