/*
 * Serves many requests from a few larger tracked blocks and releases them together. Allocation
 * moves freeEnd down towards the link at the start of the current block and chains a new block
 * when the room between them is too small. What was left in the old block stays unused until
 * TxMemBlkFreeAll walks the chain.
 */
#include "utilities/memory/block_arena.h"

#include "utilities/memory/tracked_alloc.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kLink = 8;
constexpr const char* kFile = "utilities/memory/block_arena.cpp";

uint64_t roundUp8(uint64_t n)
{
    return (n + 7) & ~uint64_t{7};
}

} // namespace

void* TxMemBlkAlloc(TxMemBlk* arena, uint64_t size)
{
    // Leaves room for the rounding and the link, so that neither sum below can wrap to a small
    // length.
    if (size > UINT64_MAX - 7 - kLink)
        return nullptr;
    uint64_t rounded = roundUp8(size);
    if (!arena->currentBlock ||
        static_cast<uint64_t>(arena->freeEnd - arena->currentBlock - kLink) < rounded) {
        // A default size that is not a multiple of 8 would misalign every
        // piece of the block.
        uint64_t usable = std::max<uint64_t>(
            arena->defaultBlockSize > 0 ? roundUp8(static_cast<uint64_t>(arena->defaultBlockSize)) : 0, rounded);
        // With a default size of 100 and a first request of 20, usable is 104, length is 112 and
        // the piece starts 88 bytes into the block.
        uint64_t length = usable + kLink;
        auto* block = static_cast<char*>(MemAlloc(arena->application, length, kFile, __LINE__));
        if (!block)
            return nullptr;
        if (arena->fillFlag)
            std::memset(block, arena->fillByte & 0xff, length);
        // Must follow the fill, which covers the link too; a null link ends the chain.
        std::memset(block, 0, kLink);
        if (arena->currentBlock)
            std::memcpy(arena->currentBlock, &block, sizeof block);
        else
            arena->firstBlock = block;
        arena->currentBlock = block;
        arena->freeEnd = block + length;
    }
    arena->prevFreeEnd = arena->freeEnd;
    arena->freeEnd -= rounded;
    return arena->freeEnd;
}

void* TxMemBlkAllocInt(TxMemBlk* arena, int32_t size)
{
    if (size < 0)
        return nullptr;
    return TxMemBlkAlloc(arena, static_cast<uint64_t>(size));
}

void TxMemBlkFreeAll(TxMemBlk* arena)
{
    char* block = static_cast<char*>(arena->firstBlock);
    while (block) {
        // The link lies inside the block, so it is read before the block is freed.
        char* next;
        std::memcpy(&next, block, sizeof next);
        MemFree(arena->application, block, kFile, __LINE__);
        block = next;
    }
    arena->firstBlock = nullptr;
    arena->currentBlock = nullptr;
    arena->freeEnd = nullptr;
    arena->prevFreeEnd = nullptr;
}
