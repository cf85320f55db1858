/*
 * Checks an arena allocator that cuts small pieces out of larger blocks and gives the blocks back
 * together. The tests compare returned addresses with the arena's own pointers, so the block
 * layout, an 8-byte link followed by the room for pieces, is fixed here too. After a test body,
 * TearDown frees the arena and has the tracked allocator check its pickets, so the writes into the
 * pieces show whether a piece reaches past its block.
 */
#include "utilities/memory/block_arena.h"
#include "utilities/memory/tracked_alloc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class BlockArena : public testing::Test {
protected:
    void SetUp() override
    {
        memresetfortests();
        memdebugsettings().statistics = true;
        memdebugsettings().picketMode = true;
        memdebugsettings().traceApplication = -2;
    }
    void TearDown() override
    {
        // Freeing comes first, because the count of held bytes can reach zero only once the blocks
        // are back.
        TxMemBlkFreeAll(&arena);
        EXPECT_EQ(MemCheckPickets(), 1);
        EXPECT_EQ(memstatistics(7).bytesHeld, 0) << "every block given back";
        memresetfortests();
    }

    // The 7 is the number under which memstatistics counts the blocks. The 4096 is the room for
    // pieces and leaves out the 8 link bytes.
    TxMemBlk arena{nullptr, nullptr, nullptr, nullptr, 7, 4096, 0, 0};
};

char* linkOf(void* block)
{
    char* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

TEST_F(BlockArena, SmallPiecesComeDownwardInEightByteSteps)
{
    auto* first = static_cast<char*>(TxMemBlkAlloc(&arena, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(arena.firstBlock, arena.currentBlock);
    // Pieces are cut from the top: 1 byte rounds up to 8, so the piece starts 8 below the block's
    // end. The 13 bytes asked for next take 16.
    EXPECT_EQ(first, arena.currentBlock + 8 + 4096 - 8);
    auto* second = static_cast<char*>(TxMemBlkAlloc(&arena, 13));
    EXPECT_EQ(second, first - 16);
    EXPECT_EQ(arena.prevFreeEnd, first);
    std::memset(second, 'x', 16);
    std::memset(first, 'y', 8);
    EXPECT_EQ(memstatistics(7).blocksAllocated, 1);
}

TEST_F(BlockArena, FullBlockChainsANewOne)
{
    char* a = static_cast<char*>(TxMemBlkAlloc(&arena, 4000));
    char* firstBlock = arena.currentBlock;
    char* b = static_cast<char*>(TxMemBlkAlloc(&arena, 200)); // 96 bytes left: not enough
    ASSERT_NE(arena.currentBlock, firstBlock);
    EXPECT_EQ(linkOf(firstBlock), arena.currentBlock);
    EXPECT_EQ(linkOf(arena.currentBlock), nullptr);
    // The new block is again used from its top, 8 + 4096 - 200 = 3904 bytes above its start.
    EXPECT_EQ(b, arena.currentBlock + 8 + 4096 - 200);
    std::memset(a, 1, 4000);
    std::memset(b, 2, 200);
}

TEST_F(BlockArena, LargeRequestGetsABlockOfItsOwnSize)
{
    TxMemBlkAlloc(&arena, 8);
    char* big = static_cast<char*>(TxMemBlkAllocInt(&arena, 10001));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big, arena.currentBlock + 8) << "block of 10008 + 8 bytes, piece from its top";
    std::memset(big, 3, 10008);
    EXPECT_EQ(memstatistics(7).blocksAllocated, 2);
}

TEST_F(BlockArena, PiecesStayAlignedWithAnOddDefaultSize)
{
    // Thirty pieces of 8 bytes need 240, so several blocks are opened and the first piece of a new
    // block is checked for alignment too.
    arena.defaultBlockSize = 100;
    for (int i = 0; i < 30; ++i) {
        auto* p = static_cast<char*>(TxMemBlkAlloc(&arena, 5));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        std::memset(p, 4, 8);
    }
}

TEST_F(BlockArena, FillFlagFillsNewBlocks)
{
    arena.fillFlag = 1;
    // Just the low byte counts: 0x1ab fills with 0xab.
    arena.fillByte = 0x1ab;
    auto* p = static_cast<unsigned char*>(TxMemBlkAlloc(&arena, 24));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(p[i], 0xab);
}

TEST_F(BlockArena, FailureLeavesTheArenaUnchanged)
{
    memdebugsettings().outOfMemoryText = false;
    TxMemBlkAlloc(&arena, 8);
    TxMemBlk before = arena;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TxMemBlkAlloc(&arena, uint64_t{1} << 60), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TxMemBlkAllocInt(&arena, -8), nullptr);
    EXPECT_EQ(arena.firstBlock, before.firstBlock);
    EXPECT_EQ(arena.currentBlock, before.currentBlock);
    EXPECT_EQ(arena.freeEnd, before.freeEnd);
    EXPECT_EQ(arena.prevFreeEnd, before.prevFreeEnd);
}

TEST_F(BlockArena, FreeAllResetsForReuse)
{
    // A piece of 3000 leaves 1096 bytes, too few for the next, so five requests open five blocks.
    for (int i = 0; i < 5; ++i)
        TxMemBlkAlloc(&arena, 3000);
    TxMemBlkFreeAll(&arena);
    EXPECT_EQ(arena.firstBlock, nullptr);
    EXPECT_EQ(arena.currentBlock, nullptr);
    EXPECT_EQ(arena.freeEnd, nullptr);
    EXPECT_EQ(arena.prevFreeEnd, nullptr);
    EXPECT_EQ(memstatistics(7).blocksFreed, 5);
    EXPECT_NE(TxMemBlkAlloc(&arena, 8), nullptr);
}

} // namespace
