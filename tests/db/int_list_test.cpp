/*
 * Checks the integer list for growth, sorted and unique adding and reading through its cursor,
 * then the two changed lists. Each fixture test starts with a zeroed list and frees its block at
 * the end. The reading calls return 1 with a value and 0 when none is left, and they move a cursor
 * kept in the list itself, so a new pass has to place it first.
 */
#include "db/util/int_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "utilities/memory/tracked_alloc.h"

namespace {

struct ListFixture : testing::Test {
    DbIntList list{};
    void TearDown() override
    {
        // A list that never got a value may still have no block.
        if (list.items != nullptr) {
            MemFree(7, list.items, __FILE__, __LINE__);
        }
    }
    std::vector<int32_t> contents() const { return {list.items, list.items + list.count}; }
};

TEST_F(ListFixture, GrowsBy256AndKeepsEarlierValues)
{
    for (int32_t i = 0; i < 256; ++i) {
        listAdd(&list, i);
    }
    EXPECT_EQ(list.capacity, 256);
    // Value number 257 no longer fits the 256 slots and brings the next step, to 512.
    listAdd(&list, 256);
    EXPECT_EQ(list.capacity, 512);
    ASSERT_EQ(list.count, 257);
    for (int32_t i = 0; i < 257; ++i) {
        ASSERT_EQ(list.items[i], i);
    }
}

TEST_F(ListFixture, InsertSortedKeepsAscendingUniqueValues)
{
    for (int32_t v : {5, 3, 9, 3}) {
        listInsertSorted(&list, v);
    }
    EXPECT_EQ(contents(), (std::vector<int32_t>{3, 5, 9}));
    // Covers a new smallest value (-2), a new largest (10), places in the middle (4 and 6) and a
    // value already present (9).
    for (int32_t v : {10, 1, 4, 9, 6, -2}) {
        listInsertSorted(&list, v);
    }
    EXPECT_EQ(contents(), (std::vector<int32_t>{-2, 1, 3, 4, 5, 6, 9, 10}));
}

TEST_F(ListFixture, AddUniqueSkipsPresentValues)
{
    for (int32_t v : {4, 2, 4, 7, 2}) {
        listAddUnique(&list, v);
    }
    EXPECT_EQ(contents(), (std::vector<int32_t>{4, 2, 7}));
}

TEST_F(ListFixture, NextOtherSkipsRepeats)
{
    // Runs of equal neighbours come out once: 4 4 7 7 7 2 is read as 4, 7, 2.
    for (int32_t v : {4, 4, 7, 7, 7, 2}) {
        listAdd(&list, v);
    }
    std::vector<int32_t> seen;
    int32_t v = 0;
    while (listNextOther(&list, &v) == 1) {
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 7, 2}));
}

TEST_F(ListFixture, ReadsForwardAndBackward)
{
    int32_t v = 0;
    // On an empty list both directions report the end at once.
    listRewind(&list);
    EXPECT_EQ(listPrev(&list, &v), 0);
    EXPECT_EQ(listNext(&list, &v), 0);
    for (int32_t x : {1, 2, 3}) {
        listAdd(&list, x);
    }
    // listRewind() prepares for reading backward from the last value, so the forward pass sets the
    // cursor to the first slot by hand.
    list.cursor = 0;
    std::vector<int32_t> forward;
    while (listNext(&list, &v) == 1) {
        forward.push_back(v);
    }
    listRewind(&list);
    std::vector<int32_t> backward;
    while (listPrev(&list, &v) == 1) {
        backward.push_back(v);
    }
    EXPECT_EQ(forward, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(backward, (std::vector<int32_t>{3, 2, 1}));
}

TEST(ChangedLists, ResetEmptiesBothLists)
{
    // These lists are shared by the whole program and reached by number, 1 or 2; another number
    // gives null. The counts below hold only if both lists are empty at the start.
    DbChangedListAdd(11);
    DbChangedListAdd(12);
    DbChangedListAdd2(21);
    EXPECT_EQ(DbChangedList(1)->count, 2);
    EXPECT_EQ(DbChangedList(2)->items[0], 21);
    DbChangedListsReset();
    EXPECT_EQ(DbChangedList(1)->count, 0);
    EXPECT_EQ(DbChangedList(1)->items, nullptr);
    EXPECT_EQ(DbChangedList(2)->count, 0);
    EXPECT_EQ(DbChangedList(3), nullptr);
}

} // namespace
