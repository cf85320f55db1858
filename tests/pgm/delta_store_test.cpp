// The in-memory delta store: numbering, slots, blocks, reading back and the
// codes of bad numbers and states.
#include "pgm/delta_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes deltas through opening, writing, closing, reading back and deleting, and checks the number
// or code that each step returns. The store is shared by the whole process, so the fixture frees
// it before and after each test, which makes numbering start again at 1. A delta is written once,
// then closed, and only a closed one can be opened for reading or deleted; the tests follow that
// order and also break it.
class DeltaStore : public ::testing::Test {
protected:
    void SetUp() override { EdsPsDeltaBlockStoreInit(2); }
    void TearDown() override { EdsPsDeltaBlockStoreInit(2); }

    // A failed open is recorded without stopping the test, and d keeps -1 unless the call wrote
    // it.
    static int opened(int pmark = 7)
    {
        int d = -1;
        EXPECT_EQ(EdsPsDeltaOpenWrite(pmark, &d), 0);
        return d;
    }
};

TEST_F(DeltaStore, TableDoublesAndDeletedNumbersComeBack)
{
    // The first call creates the store and returns 1; the second finds it there and returns 0.
    ASSERT_EQ(EdsPsDeltaBlockStoreInit(1), 1);
    EXPECT_EQ(EdsPsDeltaBlockStoreInit(1), 0);
    EXPECT_EQ(edsPsDeltaSlots(), 10);
    std::vector<int> ds;
    // Ten opens fill the ten slots, and the eleventh doubles the table to 20.
    for (int i = 0; i < 11; ++i)
        ds.push_back(opened());
    EXPECT_EQ(ds.back(), 11);
    EXPECT_EQ(edsPsDeltaSlots(), 20);
    ASSERT_EQ(EdsPsDeltaClose(3), 0);
    ASSERT_EQ(EdsPsDeltaDelete(3), 0);
    // The freed number 3 is handed out again before the next unused one, 12.
    EXPECT_EQ(opened(), 3);
    EXPECT_EQ(opened(), 12);
}

TEST_F(DeltaStore, BlocksHoldKiloBytesAndReadsStartAgainAfterAClose)
{
    const int d = opened();
    const std::string bytes(1024, 'a');
    ASSERT_EQ(EdsPsDeltaWrite(d, 1024, bytes.data()), 0);
    EXPECT_EQ(edsPsDeltaBlocks(d), 1);
    ASSERT_EQ(EdsPsDeltaWrite(d, 1, "b"), 0);
    EXPECT_EQ(edsPsDeltaBlocks(d), 2);
    EXPECT_EQ(EdsPsDeltaWrite(d, 1, nullptr), kDeltaBadNumber);
    ASSERT_EQ(EdsPsDeltaClose(d), 0);
    EXPECT_EQ(EdsPsDeltaWrite(d, 1, "c"), kDeltaBadNumber);  // closed for good

    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(EdsPsDeltaOpenRead(d), 0);
        std::string back(1025, '\0');
        ASSERT_EQ(EdsPsDeltaRead(d, 1000, back.data()), 0);
        // This read crosses a block boundary: 24 bytes finish the first 1024, and the last comes
        // from the second block.
        ASSERT_EQ(EdsPsDeltaRead(d, 25, back.data() + 1000), 0);
        EXPECT_EQ(back, bytes + "b");
        ASSERT_EQ(EdsPsDeltaClose(d), 0);
    }
    // Skipping with a null buffer.
    ASSERT_EQ(EdsPsDeltaOpenRead(d), 0);
    char last = 0;
    ASSERT_EQ(EdsPsDeltaRead(d, 1024, nullptr), 0);
    ASSERT_EQ(EdsPsDeltaRead(d, 1, &last), 0);
    EXPECT_EQ(last, 'b');
}

TEST_F(DeltaStore, ReadingPastTheBytesWrittenFails)
{
    const int d = opened();
    ASSERT_EQ(EdsPsDeltaWrite(d, 3, "xyz"), 0);
    ASSERT_EQ(EdsPsDeltaClose(d), 0);
    ASSERT_EQ(EdsPsDeltaOpenRead(d), 0);
    char buf[8] = {};
    EXPECT_EQ(EdsPsDeltaRead(d, 4, buf), kDeltaReadPastEnd);
    ASSERT_EQ(EdsPsDeltaClose(d), 0);
    const int empty = opened();
    ASSERT_EQ(EdsPsDeltaClose(empty), 0);
    ASSERT_EQ(EdsPsDeltaOpenRead(empty), 0);
    EXPECT_EQ(EdsPsDeltaRead(empty, 1, buf), kDeltaReadPastEnd);
}

TEST_F(DeltaStore, BadNumbersAndStatesGive565)
{
    const int d = opened();
    char c = 0;
    // Numbers start at 1 and there are ten slots, so 0 and 11 lie just outside.
    for (int bad : {0, 11, -1}) {
        EXPECT_EQ(EdsPsDeltaOpenRead(bad), kDeltaBadNumber);
        EXPECT_EQ(EdsPsDeltaClose(bad), kDeltaBadNumber);
        EXPECT_EQ(EdsPsDeltaWrite(bad, 1, "a"), kDeltaBadNumber);
        EXPECT_EQ(EdsPsDeltaRead(bad, 1, &c), kDeltaBadNumber);
        EXPECT_EQ(EdsPsDeltaDelete(bad), kDeltaBadNumber);
    }
    EXPECT_EQ(EdsPsDeltaOpenRead(d), kDeltaBadNumber);   // open for writing
    EXPECT_EQ(EdsPsDeltaRead(d, 1, &c), kDeltaBadNumber);
    EXPECT_EQ(EdsPsDeltaDelete(d), kDeltaBadNumber);     // still open
    ASSERT_EQ(EdsPsDeltaClose(d), 0);
    EXPECT_EQ(EdsPsDeltaClose(d), kDeltaBadNumber);
    ASSERT_EQ(EdsPsDeltaDelete(d), 0);
    EXPECT_EQ(EdsPsDeltaOpenRead(d), kDeltaBadNumber);   // deleted
}

TEST_F(DeltaStore, FreeingTheStoreForgetsTheMark)
{
    // Opening creates the store without an Init(1) call, so the first free below returns 1 and the
    // second, with nothing left, returns 0.
    opened();
    edsPsRollbackMark() = 42;
    EXPECT_EQ(EdsPsDeltaBlockStoreInit(2), 1);
    EXPECT_EQ(EdsPsDeltaBlockStoreInit(2), 0);
    EXPECT_EQ(edsPsRollbackMark(), 0);
    EXPECT_EQ(edsPsDeltaSlots(), 0);
    EXPECT_EQ(EdsPsDeltaBlockStoreInit(3), 0);
}

} // namespace
