/*
 * Tests a hashed set of int32 tuples in which the leading integers form the key and the rest is
 * payload. Adding a tuple whose key is present stores nothing and copies the stored tuple back to
 * the caller; finding fills in the payload in the same way. The set is used directly or through a
 * handle, and destruction goes through the handle. Statistics for application 19 show whether
 * destruction returned all the memory.
 */
#include "utilities/hash/handle_registry.h"
#include "utilities/hash/unique_tuple.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"

#include "support/picket_mode.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class UniqueTuple : public testing::Test {
protected:
    void SetUp() override
    {
        memresetfortests();
        memdebugsettings().statistics = true;
    }
    void TearDown() override
    {
        rawheapfailafter(0);
        memresetfortests();
    }
};

TEST_F(UniqueTuple, SameKeyGivesBackTheStoredTuple)
{
    HashUnique* set = nullptr;
    // Tuples of 3 integers, the first 2 being the key, in 17 buckets.
    ASSERT_EQ(hashuniquecreate(3, 2, 17, &set), 0);
    EXPECT_STREQ(hashtablename(set->table), "hash_unique");
    std::array<int32_t, 3> t{1, 2, 9};
    EXPECT_EQ(hashuniqueadd(set, t.data()), 0);
    // Same key with another payload: the call returns 1, and the 5 is replaced by the stored 9.
    t = {1, 2, 5};
    EXPECT_EQ(hashuniqueadd(set, t.data()), 1);
    EXPECT_EQ(t, (std::array<int32_t, 3>{1, 2, 9}));
    t = {2, 1, 5};
    EXPECT_EQ(hashuniqueadd(set, t.data()), 0) << "the key is ordered";

    std::array<int32_t, 3> key{1, 2, 0};
    EXPECT_EQ(hashuniquefind(set, key.data()), 0);
    EXPECT_EQ(key, (std::array<int32_t, 3>{1, 2, 9}));
    key = {1, 3, 0};
    EXPECT_EQ(hashuniquefind(set, key.data()), -1);
    // A miss returns -1 and leaves the caller's tuple as it was.
    EXPECT_EQ(key, (std::array<int32_t, 3>{1, 3, 0}));

    Handle h = utlhandleadd(set); // the only way to destroy it
    EXPECT_EQ(hashuniquedestroy(h), 0);
    EXPECT_EQ(memstatistics(19).bytesHeld, 0);
}

TEST_F(UniqueTuple, KeysMoreThanTwoToThe31ApartShareAChain)
{
    // One bucket: the chain order alone decides whether a search finds its
    // tuple. A wrapping difference would misorder these and lose 0.
    Handle h = 0;
    ASSERT_EQ(hashuniquecreatehandle(2, 1, 1, &h), 0);
    // The pair 1500000000 and -1294967296 differs by 2794967296, which wraps to -1500000000 in
    // int32 and would make the larger key look smaller.
    const int32_t keys[] = {0, 1500000000, -1294967296, 2147483647, -2147483647 - 1, 7};
    for (int32_t k : keys) {
        std::array<int32_t, 2> t{k, k / 3};
        EXPECT_EQ(hashuniqueaddh(h, t.data()), 0) << k;
    }
    for (int32_t k : keys) {
        std::array<int32_t, 2> t{k, 0};
        EXPECT_EQ(hashuniquefindh(h, t.data()), 0) << k;
        EXPECT_EQ(t[1], k / 3);
        // Adding the key again must find it in the chain too: the result is 1, not a second entry
        // with payload 99.
        t = {k, 99};
        EXPECT_EQ(hashuniqueaddh(h, t.data()), 1) << k;
    }
    EXPECT_EQ(hashuniquedestroy(h), 0);
}

TEST_F(UniqueTuple, TablesOfDifferentKeyLengthsMayAlternate)
{
    Handle one = 0, four = 0;
    ASSERT_EQ(hashuniquecreatehandle(4, 1, 5, &one), 0);
    ASSERT_EQ(hashuniquecreatehandle(5, 4, 5, &four), 0);
    EXPECT_GE(one, 101);
    // Handles are given out in sequence.
    EXPECT_EQ(four, one + 1);
    for (int32_t i = 0; i < 40; ++i) {
        // The key is i % 10 alone, so the first ten additions are new and the other thirty are
        // duplicates.
        std::array<int32_t, 4> a{i % 10, i, 0, 0};
        EXPECT_EQ(hashuniqueaddh(one, a.data()), i < 10 ? 0 : 1);
        // The fourth key integer is i itself, so all forty keys differ although the first one
        // repeats.
        std::array<int32_t, 5> b{i % 10, 1, 2, i, i};
        EXPECT_EQ(hashuniqueaddh(four, b.data()), 0);
    }
    // 23 % 10 is 3, so this is the key stored when i was 23.
    std::array<int32_t, 5> b{3, 1, 2, 23, 0};
    EXPECT_EQ(hashuniquefindh(four, b.data()), 0);
    EXPECT_EQ(b[4], 23);
    std::array<int32_t, 4> a{3, 0, 0, 0};
    EXPECT_EQ(hashuniquefindh(one, a.data()), 0);
    // Key 3 was first stored at i = 3; the duplicates at 13, 23 and 33 did not replace its
    // payload.
    EXPECT_EQ(a[1], 3);

    EXPECT_EQ(hashuniquedestroy(one), 0);
    EXPECT_EQ(hashuniquedestroy(four), 0);
    EXPECT_EQ(utlhandleget(four), nullptr);
    EXPECT_EQ(memstatistics(19).bytesHeld, 0) << "every tuple and object freed";
    EXPECT_EQ(memstatistics(19).blocksFreed, memstatistics(19).blocksAllocated);
}

TEST_F(UniqueTuple, CreationFailures)
{
    HashUnique dummy{};
    // Starts non-null, so the null seen below must have been written by the failed call.
    HashUnique* set = &dummy;
    // A key needs at least one integer and no more than the tuple holds. Zero buckets are refused
    // as well.
    for (auto [n, k] : {std::pair{3, 0}, std::pair{3, 4}, std::pair{0, 0}}) {
        EXPECT_EQ(hashuniquecreate(n, k, 7, &set), 2) << n << " " << k;
        EXPECT_EQ(set, nullptr);
    }
    EXPECT_EQ(hashuniquecreate(3, 2, 0, &set), 2);
    Handle h = 55;
    EXPECT_EQ(hashuniquecreatehandle(3, 0, 7, &h), 2);
    EXPECT_EQ(h, 0);

    startPicketMode();
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    rawheapfailafter(1);
    // Status 1 means the set object could not be had; 2 covers bad arguments and a table that
    // could not be made.
    EXPECT_EQ(hashuniquecreate(3, 2, 7, &set), 1);
    rawheapfailafter(3); // object and its record, then the table
    EXPECT_EQ(hashuniquecreate(3, 2, 7, &set), 2);
    testing::internal::GetCapturedStderr();
    // The object from the attempt that failed at the table left no damaged block behind.
    EXPECT_EQ(MemCheckPickets(), 1);
}

TEST_F(UniqueTuple, NoMemoryForARecordGivesMinusOne)
{
    startPicketMode();
    Handle h = 0;
    ASSERT_EQ(hashuniquecreatehandle(2, 2, 7, &h), 0);
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    std::array<int32_t, 2> t{4, 5};
    rawheapfailafter(1);
    EXPECT_EQ(hashuniqueaddh(h, t.data()), -1);
    // A search also makes a heap request and uses up this failure. Otherwise the addition below
    // would hit it and could not return 0.
    rawheapfailafter(1);
    EXPECT_EQ(hashuniquefindh(h, t.data()), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hashuniqueaddh(h, t.data()), 0);
    EXPECT_EQ(hashuniquedestroy(h), 0);
}

TEST_F(UniqueTuple, UnknownHandles)
{
    std::array<int32_t, 2> t{1, 2};
    // 100 lies below the handles given out, which start at 101. Add and find answer -1, destroy
    // answers 1.
    EXPECT_EQ(hashuniqueaddh(100, t.data()), -1);
    EXPECT_EQ(hashuniquefindh(100, t.data()), -1);
    EXPECT_EQ(hashuniquedestroy(100), 1);
}

} // namespace
