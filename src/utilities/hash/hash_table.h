#pragma once
#include <cstdint>

// Chained hash table over the caller's records. The caller gives a hash
// callback and a three-way comparator; chains are kept in descending
// comparator order so that an unsuccessful search stops early.
//
// Flag bit 0 set: the records are the chain entries themselves and their
// first 8 bytes are the table's link. Bit 0 clear: each record is held by a
// 16-byte node from slabs shared by every table.
//
// Tables live on the standard heap, not the tracked allocator: the tracked
// allocator's own block registry is one of them.

using HashFunction = int32_t (*)(const void* record);
using HashCompare = int32_t (*)(const void* a, const void* b);

constexpr int32_t HASH_INTRUSIVE = 1;

struct HashTable {
    int32_t bucketCount;
    HashFunction hash;
    HashCompare compare;
    int32_t flags;
    // bucketCount chain heads follow the fields in the same allocation.
};

struct HashCursor {
    int64_t bucket; // 1-based number of the next bucket to visit; 0 = not started
    void* next;     // next entry to hand out
};

// Null when the table cannot be allocated or the bucket count is below 1.
// A null or empty name is recorded as "NoName".
HashTable* hashcreate(HashFunction hash, HashCompare compare, int32_t bucketCount, int32_t flags,
                      const char* name);
// 0 inserted; 1 an equal record is present (nothing inserted); 2 no node.
int32_t hashinsert(HashTable* table, void* record);
void* hashfind(const HashTable* table, const void* key);
// 0 removed; 1 not present.
int32_t hashdelete(HashTable* table, const void* key);
// Next record, or null at the end. Start with cursor->bucket = 0. The
// returned record may be deleted or freed before the next call.
void* hashiterate(const HashTable* table, HashCursor* cursor);
void hashdestroy(HashTable* table);

// The table's name in the named-table list, or null when it has none.
const char* hashtablename(const HashTable* table);

// Node slabs shared by all node tables, for inspection.
struct HashSlabStats {
    int32_t slabs;
    int64_t freeNodes;
};
HashSlabStats hashslabstats();
