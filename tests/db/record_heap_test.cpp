/*
 * Exercises the record heap through dbMalloc, dbFree and dbRelease, then reads the free-space
 * indexes, the segment table and the block headers directly to check what those calls left behind.
 * Free space is listed twice, once by address and once by size, so the tests compare both listings
 * after blocks merge. A heap 0 pointer lies 8 bytes past the start of its block, because the
 * header comes first. Tests that compare listings before and after a free call dbMallocFlushTail
 * before taking the first one.
 */
#include "db/util/record_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <cstring>
#include <vector>

#include "db/util/store_status.h"
#include "store_fixture.h"

namespace {

using Free = std::array<int32_t, 3>;  // segment, offset, size

// Reads the by-address index, whose 12-byte keys hold the whole block description, so the stored
// values are not needed. The blocks come back in index order, and the random test relies on that
// order being ascending by segment and offset.
std::vector<Free> freeBlocks()
{
    std::vector<Free> out;
    DbIndexWalk walk;
    dbIndexWalkInit(&walk, &dbStoreBlock()->entityAddress);
    void* key = nullptr;
    while (dbIndexWalkNext(&walk, &key, nullptr) == 0) {
        Free f;
        std::memcpy(f.data(), key, sizeof f);
        out.push_back(f);
    }
    return out;
}

// Counts the by-size index without reading its keys. A merge or reuse that forgot to remove an old
// size entry would make this differ from the number of blocks freeBlocks returns.
int32_t sizeEntries()
{
    int32_t n = 0;
    DbIndexWalk walk;
    dbIndexWalkInit(&walk, &dbStoreBlock()->entitySize);
    while (dbIndexWalkNext(&walk, nullptr, nullptr) == 0) {
        ++n;
    }
    return n;
}

// Works only for heap 0 pointers: node segments start at offset 0 and have no header in front. The
// result is a copy, so later heap calls do not change it.
DbRecordHeader header(DbPersistentPtr p)
{
    void* a = nullptr;
    EXPECT_EQ(dbAddressFor(p.segment, p.offset - 8, 0, &a), 0);
    DbRecordHeader h{};
    std::memcpy(&h, a, sizeof h);
    return h;
}

class RecordHeap : public StoreTest {};

// A request is rounded up to a multiple of 8 with a minimum of 24, and the header adds 8. Sizes 1
// and 24 both take 32 bytes, while 25 becomes 32 and takes 40.
TEST_F(RecordHeap, SmallRequestsTakeThirtyTwoByteBlocks)
{
    DbPersistentPtr a{};
    DbPersistentPtr b{};
    DbPersistentPtr c{};
    ASSERT_EQ(dbMalloc(0, 1, &a), 0);
    ASSERT_EQ(dbMalloc(0, 24, &b), 0);
    ASSERT_EQ(dbMalloc(0, 25, &c), 0);
    EXPECT_EQ(header(a).length, 24);
    EXPECT_EQ(header(b).length, 24);
    EXPECT_EQ(header(c).length, 32);
    EXPECT_EQ(a.segment, b.segment);
    EXPECT_EQ(a.offset, 8);
    EXPECT_EQ(b.offset, a.offset + 32);
    EXPECT_EQ(c.offset, b.offset + 32);
    EXPECT_EQ(header(a).mark, dbSegmentTable().mark);
}

// With its header the record needs 131072 + 8 = 131080 bytes, more than the 131072 of an ordinary
// segment, so the segment is made to that size and no free block remains.
TEST_F(RecordHeap, LargeRequestGetsASegmentItFills)
{
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 131072, &p), 0);
    const DbSegment& s = dbSegmentTable().entries[p.segment];
    EXPECT_EQ(p.offset, 8);
    EXPECT_EQ(s.capacity, 131080);
    EXPECT_EQ(s.used, 131080);
    EXPECT_EQ(header(p).length, 131072);
    EXPECT_TRUE(freeBlocks().empty());
}

TEST_F(RecordHeap, AdjacentFreedBlocksMergeInEitherOrder)
{
    for (bool firstFirst : {true, false}) {
        // The old store has to be gone before the next one is made. A plain assignment would
        // construct the new StoreFile while the old one still existed.
        file_.reset();
        file_ = std::make_unique<StoreFile>();
        // The blocks keep and after stay allocated on both sides, so a and b can merge only with
        // each other.
        DbPersistentPtr keep{};
        DbPersistentPtr a{};
        DbPersistentPtr b{};
        DbPersistentPtr after{};
        ASSERT_EQ(dbMalloc(0, 100, &keep), 0);
        ASSERT_EQ(dbMalloc(0, 100, &a), 0);
        ASSERT_EQ(dbMalloc(0, 200, &b), 0);
        ASSERT_EQ(dbMalloc(0, 100, &after), 0);
        // Runs before the first listing, so whatever it adds to the index is counted in both
        // listings and the difference comes from the two frees alone.
        ASSERT_EQ(dbMallocFlushTail(), 0);
        const std::vector<Free> before = freeBlocks();
        ASSERT_EQ(dbFree(0, firstFirst ? a : b), 0);
        ASSERT_EQ(dbFree(0, firstFirst ? b : a), 0);
        std::vector<Free> now = freeBlocks();
        ASSERT_EQ(now.size(), before.size() + 1);
        // 100 + 8 rounds up to 112 and 200 + 8 is 208, so the merged block is 320 bytes long and
        // starts at the header of a.
        const Free merged{a.segment, a.offset - 8, 112 + 208};
        EXPECT_NE(std::find(now.begin(), now.end(), merged), now.end());
        EXPECT_EQ(sizeEntries(), int32_t(now.size()));
    }
}

TEST_F(RecordHeap, FreedSpaceIsReusedBestFit)
{
    // The 56-byte records between the larger ones stay allocated and keep the two holes from
    // merging.
    DbPersistentPtr p[6];
    const int32_t sizes[] = {56, 200, 56, 120, 56, 56};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(dbMalloc(0, sizes[i], &p[i]), 0);
    }
    ASSERT_EQ(dbFree(0, p[1]), 0);  // a 208-byte hole
    ASSERT_EQ(dbFree(0, p[3]), 0);  // a 128-byte hole
    DbPersistentPtr q{};
    ASSERT_EQ(dbMalloc(0, 100, &q), 0);  // 112 bytes: the 128-byte hole fits best and takes its 16-byte rest
    EXPECT_EQ(q.segment, p[3].segment);
    EXPECT_EQ(q.offset, p[3].offset);
    // A rest of 16 bytes is below the 32-byte minimum block, so it cannot be split off; the record
    // gets the whole hole, 128 - 8 = 120.
    EXPECT_EQ(header(q).length, 120);
    DbPersistentPtr r{};
    // 150 + 8 rounds up to 160, which the 208-byte hole can hold, and the record is placed at its
    // front.
    ASSERT_EQ(dbMalloc(0, 150, &r), 0);
    EXPECT_EQ(r.offset, p[1].offset);
}

TEST_F(RecordHeap, FreeingAWholeSegmentDropsItsPageAndAllocationRecreatesIt)
{
    DbPersistentPtr big{};
    ASSERT_EQ(dbMalloc(0, 131072, &big), 0);  // fills a segment of its own
    DbPersistentPtr a{};
    DbPersistentPtr b{};
    ASSERT_EQ(dbMalloc(0, 64, &a), 0);
    ASSERT_EQ(dbMalloc(0, 64, &b), 0);
    const int32_t g = a.segment;
    ASSERT_NE(g, big.segment);
    ASSERT_EQ(dbFree(0, a), 0);
    ASSERT_EQ(dbFree(0, b), 0);
    // An emptied segment gives up its page and address but keeps its table entry and capacity,
    // which lets the next allocation bring it back under the same number.
    const DbSegment& s = dbSegmentTable().entries[g];
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.address, nullptr);
    EXPECT_EQ(s.used, 0);
    EXPECT_EQ(s.capacity, 131072);
    DbPersistentPtr c{};
    ASSERT_EQ(dbMalloc(0, 64, &c), 0);
    EXPECT_EQ(c.segment, g);
    EXPECT_EQ(c.offset, 8);
    const DbSegment& again = dbSegmentTable().entries[g];
    EXPECT_NE(again.page, 0);
    EXPECT_EQ(again.capacity, 131072);
    void* addr = nullptr;
    ASSERT_EQ(dbAddressForWrite(c, &addr), 0);
    // Writing the whole record shows that the recreated segment has real, writable memory behind
    // it.
    std::memset(addr, 0x5a, 64);
}

TEST_F(RecordHeap, CorruptFreesAreRefusedAndChangeNothing)
{
    DbPersistentPtr a{};
    DbPersistentPtr b{};
    ASSERT_EQ(dbMalloc(0, 64, &a), 0);
    ASSERT_EQ(dbMalloc(0, 64, &b), 0);
    ASSERT_EQ(dbMallocFlushTail(), 0);
    const std::vector<Free> before = freeBlocks();
    // A header whose length runs past the used size.
    void* addr = nullptr;
    // The third argument is 1 here, unlike in header(), because the bytes are changed through the
    // returned address.
    ASSERT_EQ(dbAddressFor(b.segment, b.offset - 8, 1, &addr), 0);
    DbRecordHeader h{};
    std::memcpy(&h, addr, sizeof h);
    // 1 << 20 is 1048576, far beyond the segment. The mark stays correct, so the length alone
    // causes the refusal.
    const DbRecordHeader bad{1 << 20, h.mark};
    std::memcpy(addr, &bad, sizeof bad);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dbRelease(b), kDbCorruptHeap);
    // The true header goes back before the remaining frees, which would otherwise meet the damaged
    // block next to a.
    std::memcpy(addr, &h, sizeof h);
    // A bad segment, and a block freed twice.
    EXPECT_EQ(dbRelease(DbPersistentPtr{dbSegmentTable().count, 8}), kDbCorruptHeap);
    ASSERT_EQ(dbFree(0, a), 0);
    const std::vector<Free> afterOne = freeBlocks();
    // The second free of a must leave the list as the first one did, which the comparison with
    // afterOne checks.
    EXPECT_EQ(dbFree(0, a), kDbCorruptHeap);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bad header in dbRelease (1048576)!"), std::string::npos);
    EXPECT_NE(out.find("bad pageId in dbRelease"), std::string::npos);
    EXPECT_NE(out.find("bad offset"), std::string::npos);
    EXPECT_EQ(afterOne.size(), before.size() + 1);
    EXPECT_EQ(freeBlocks(), afterOne);
}

// Heap 1 hands out whole 4096-byte segments and is given size 0. Freed segments form a list headed
// by indexSize.root, where -1 means empty; a segment on it has no page until it is taken again.
TEST_F(RecordHeap, NodeSegmentsAreReusedFromTheFreeList)
{
    DbPersistentPtr n1{};
    DbPersistentPtr n2{};
    ASSERT_EQ(dbMalloc(1, 0, &n1), 0);
    ASSERT_EQ(dbMalloc(1, 0, &n2), 0);
    EXPECT_EQ(n1.offset, 0);
    EXPECT_EQ(dbSegmentTable().entries[n1.segment].capacity, 4096);
    ASSERT_EQ(dbFree(1, n1), 0);
    EXPECT_EQ(dbStoreBlock()->indexSize.root, n1.segment);
    EXPECT_EQ(dbSegmentTable().entries[n1.segment].page, 0);
    DbPersistentPtr n3{};
    ASSERT_EQ(dbMalloc(1, 0, &n3), 0);
    EXPECT_EQ(n3.segment, n1.segment);
    EXPECT_EQ(dbStoreBlock()->indexSize.root, -1);
    EXPECT_NE(dbSegmentTable().entries[n3.segment].page, 0);
}

TEST_F(RecordHeap, RandomAllocationsAndFreesKeepTheFreeSpaceConsistent)
{
    // The fixed seed makes each run repeat the same sequence. About two steps in three allocate,
    // so the heap grows while holes keep appearing.
    std::mt19937 rng(31);
    std::vector<std::pair<DbPersistentPtr, int32_t>> live;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            const int32_t size = int32_t(rng() % 3000) + 1;
            DbPersistentPtr p{};
            ASSERT_EQ(dbMalloc(0, size, &p), 0);
            void* a = nullptr;
            ASSERT_EQ(dbAddressForWrite(p, &a), 0);
            // Filling the full requested size would overwrite the next header if a block were too
            // short, and the checks below would then read a wrong length.
            std::memset(a, step & 0xff, size);
            live.emplace_back(p, size);
        } else {
            const size_t i = rng() % live.size();
            ASSERT_EQ(dbFree(0, live[i].first), 0);
            live.erase(live.begin() + i);
        }
    }
    ASSERT_EQ(dbMallocFlushTail(), 0);
    // Free blocks never overlap live ones, and neighbouring free blocks are merged.
    std::vector<Free> blocks = freeBlocks();
    for (const auto& [p, size] : live) {
        // Live records are turned into the same form as free blocks: the start moves back to the
        // header and the length grows by its 8 bytes.
        blocks.push_back({p.segment, p.offset - 8, header(p).length + 8});
    }
    std::sort(blocks.begin(), blocks.end());
    const std::vector<Free> free = freeBlocks();
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i][0] == blocks[i - 1][0]) {
            // Blocks may touch here, since a live block often borders another, so equality is
            // allowed.
            ASSERT_LE(blocks[i - 1][1] + blocks[i - 1][2], blocks[i][1]);
        }
    }
    for (size_t i = 1; i < free.size(); ++i) {
        if (free[i][0] == free[i - 1][0]) {
            // Strictly less, because two free blocks that touch should have become one.
            ASSERT_LT(free[i - 1][1] + free[i - 1][2], free[i][1]);
        }
    }
    EXPECT_EQ(sizeEntries(), int32_t(free.size()));
}

// Needs no store, since the bad selector ends the process first. An exit status keeps only the low
// 8 bits, so 52054 is seen as 86.
TEST(RecordHeapDeathTest, BadHeapNumberEndsTheProcess)
{
    DbPersistentPtr p{};
    EXPECT_EXIT(dbMalloc(2, 8, &p), testing::ExitedWithCode(52054 & 0xff), "dbMalloc entered with bad heapSelector");
}

} // namespace
