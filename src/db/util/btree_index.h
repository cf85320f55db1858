#pragma once
#include <cstddef>
#include <cstdint>

#include "db/util/index_compare.h"
#include "db/util/index_storage.h"

// Descriptor of one B-tree index; saved whole in the root information, so its
// layout is fixed (440 bytes, int32 words).
struct DbIndexDescriptor {
    char name[40];
    int32_t storageKind;         // 0 persistent, 1 process memory
    int32_t root;                // -1 = empty
    int32_t keyKind;             // 0 to 5
    int32_t keyLength;
    int32_t dataLength;
    int32_t reserved60;
    int32_t notFoundStatus;      // 13000213
    int32_t duplicateStatus;     // 13000004
    int32_t cursorNode;          // -1 = none
    int32_t cursorPosition;
    int32_t lastInsertNode;      // -1 = none
    int32_t lastInsertPosition;
    int32_t consecutiveInserts;
    int32_t rightmostLeaf;       // -1 = none
    int32_t reserved96[10];
    DbIndexCompare compare;      // meaningless on file; set from the key kind when read
    uint8_t reserved144[296];
};
static_assert(sizeof(DbIndexDescriptor) == 440);
static_assert(offsetof(DbIndexDescriptor, storageKind) == 40);
static_assert(offsetof(DbIndexDescriptor, cursorNode) == 72);
static_assert(offsetof(DbIndexDescriptor, rightmostLeaf) == 92);
static_assert(offsetof(DbIndexDescriptor, compare) == 136);

// Search modes.
constexpr int32_t kDbIndexEqual = 0;
constexpr int32_t kDbIndexFirstAtOrAbove = 1;
constexpr int32_t kDbIndexFirstAbove = 2;
constexpr int32_t kDbIndexLastAtOrBelow = -1;
constexpr int32_t kDbIndexLastBelow = -2;

// In-order walk state.
constexpr int32_t kDbIndexWalkMaxDepth = 32;
struct DbIndexWalkLevel {
    int32_t node;
    int32_t next;     // next entry (or child) of the node
    int32_t phase;    // branch: 0 = descend into child `next`, 1 = child done
};
struct DbIndexWalk {
    DbIndexDescriptor* descriptor;
    int32_t level;    // current level, -1 when finished
    int32_t depth;
    int32_t keyLength;
    int32_t entrySize;
    int32_t storageKind;
    DbIndexWalkLevel levels[kDbIndexWalkMaxDepth];
};

// All operations return 0, 13000213 (absent, empty or at the end),
// 13000004 (duplicate key) or a storage failure. Output buffers may be null.
int32_t dbIndexSearch(DbIndexDescriptor* d, int32_t mode, const void* probe, void* keyOut, void* dataOut);
int32_t dbIndexLookup(DbIndexDescriptor* d, const void* key, void* dataOut);
// Looks up count keys (keyLength bytes apart) into dataOut (dataLength bytes
// apart). 0 when every key is there: the cursor is then where looking them up
// one by one in the given order leaves it. Any other answer may leave some
// data copied, and leaves the cursor where it was: the keys one by one tell
// which failed.
int32_t dbIndexLookupMany(DbIndexDescriptor* d, int32_t count, const void* keys, void* dataOut);
// Where a key was found: its node and its entry's byte position there.
struct DbIndexFound {
    int32_t node;
    int32_t position;
};
// dbIndexLookupMany in two steps: the finding, which moves no cursor and
// gives each key's place, and the cursor's moves that looking up keys found
// at those places makes. Between the two the index must not change; the
// moves may be made in slices, in order.
int32_t dbIndexFindMany(DbIndexDescriptor* d, int32_t count, const void* keys, void* dataOut, DbIndexFound* where);
void dbIndexFollowLookups(DbIndexDescriptor* d, int32_t count, const DbIndexFound* where);
int32_t dbIndexFirst(DbIndexDescriptor* d, void* keyOut, void* dataOut);
int32_t dbIndexLast(DbIndexDescriptor* d, void* keyOut, void* dataOut);
int32_t dbIndexNext(DbIndexDescriptor* d, DbIndexPosition* position, void* keyOut, void* dataOut);
int32_t dbIndexInsert(DbIndexDescriptor* d, const void* key, const void* data);
int32_t dbIndexAppend(DbIndexDescriptor* d, const void* key, const void* data);
// Inserts count keys (keyLength bytes apart, their data dataLength bytes
// apart; data may be null) as that many dbIndexInsert calls in turn would,
// each run of keys that go into one leaf in one pass. status (may be null)
// gets each call's answer; the first failure's is returned, else 0.
int32_t dbIndexInsertMany(DbIndexDescriptor* d, int32_t count, const void* keys, const void* data, int32_t* status);
int32_t dbIndexDelete(DbIndexDescriptor* d, const void* key);
int32_t dbIndexDrop(DbIndexDescriptor* d);
int32_t dbIndexCurrentData(DbIndexDescriptor* d, void** address);
int32_t dbIndexWalkInit(DbIndexWalk* walk, DbIndexDescriptor* d);
int32_t dbIndexWalkNext(DbIndexWalk* walk, void** keyAddress, void** dataAddress);

// The last position of the descriptor's storage kind (null for a bad kind).
DbIndexPosition* dbIndexLastPosition(const DbIndexDescriptor* d);

// Inserts take their shortcut for a key going in after the last insert at the
// end of the index (on by default); tests turn it off to compare it with the
// general path.
void dbIndexUseAppendShortcut(bool on);
// Sets the compare function from the key kind.
void dbIndexSetCompare(DbIndexDescriptor* d);

// Process-memory indexes.
void* bTreeAlloc(int32_t size);
// Null when the lengths leave no room for a usable node.
DbIndexDescriptor* bTreeInit(DbIndexDescriptor* d, int32_t keyLength, int32_t dataLength, DbIndexCompare compare);
int32_t bTreeDrop(DbIndexDescriptor* d);
void bTreeFree(void* block);
void bTreeDestroy(DbIndexDescriptor* d);
