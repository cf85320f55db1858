#pragma once
// Record heap of the store: heap 0 carves records out of large segments,
// with best-fit over two free-space indexes and a tail chunk for runs of
// allocations; heap 1 hands out whole 4096-byte segments as index nodes.
#include <cstdint>

#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

// The 8 bytes before every heap-0 record.
struct DbRecordHeader {
    int32_t length;  // block length minus 8
    int32_t mark;    // store mark at allocation
};

// Saved in the root information.
struct DbStoreBlock {
    int32_t heap0SegmentSize;          // 131072
    int32_t reserved0;
    DbIndexDescriptor entitySize;      // free blocks by (size, segment, offset)
    DbIndexDescriptor entityAddress;   // free blocks by (segment, offset, size)
    int32_t heap1SegmentSize;          // 4096
    int32_t reserved1;
    DbIndexDescriptor indexSize;       // root word: head of the free node-segment list
    DbIndexDescriptor indexAddress;    // unused
};
static_assert(sizeof(DbStoreBlock) == 1776);

constexpr int32_t kDbRecordSegmentSize = 131072;
constexpr int32_t kDbNodeSegmentSize = 4096;

DbStoreBlock* dbStoreBlock();
// The store block of an empty store: both free-space indexes empty, no free node segment.
void dbStoreBlockInit();

int32_t dbMalloc(int32_t heap, int32_t size, DbPersistentPtr* pointer);
int32_t dbFree(int32_t heap, DbPersistentPtr pointer);
int32_t dbRelease(DbPersistentPtr pointer);
int32_t dbMallocFlushTail();
// Forgets the tail chunk without returning it (roll-in, undo).
void dbMallocDropTail();
