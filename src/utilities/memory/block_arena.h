#pragma once
#include <cstdint>

// An arena that hands out 8-byte-aligned pieces, taken downward from chained
// tracked blocks, and frees them all at once. Each block starts with an
// 8-byte link to the next one. The creator sets application, default block
// size and fill settings and zeroes the four pointers.
struct TxMemBlk {
    void* firstBlock;
    char* currentBlock;
    char* freeEnd;
    char* prevFreeEnd;
    int32_t application;
    int64_t defaultBlockSize; // bytes
    int32_t fillFlag;         // non-zero: new blocks are filled with fillByte
    int32_t fillByte;         // low byte used
};

// Null when a new block cannot be had; the arena is then unchanged.
void* TxMemBlkAlloc(TxMemBlk* arena, uint64_t size);
// As TxMemBlkAlloc; null for a negative size.
void* TxMemBlkAllocInt(TxMemBlk* arena, int32_t size);
// Frees every block; the arena can be used again.
void TxMemBlkFreeAll(TxMemBlk* arena);
