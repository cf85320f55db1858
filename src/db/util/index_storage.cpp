/*
 * Gives index code one table of functions for obtaining, finding, growing and freeing nodes, with
 * one version in process memory and one in persistent segments. dbIndexStorage picks the table,
 * and nodes are then named by an integer id, which each version turns into a DbSegment entry.
 * Memory nodes live in a shared table whose freed slots are chained and reused before it grows.
 * Persistent nodes come from the record heap and keep their last position in a separate global.
 */
#include "db/util/index_storage.h"

#include <algorithm>
#include <cstring>

#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 3;
constexpr int32_t kTableGrowth = 512;
constexpr int32_t kMinNodeSize = 128;
constexpr int32_t kDefaultNodeSize = 1024;
constexpr int32_t kMaxGrownSize = 1024;

// Process-memory node table; a free entry keeps the next free entry in `used`.
struct MemoryNodes {
    DbSegment* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t freeHead = -1;
    int32_t inUse = 0;
    DbIndexPosition last{-1, 0};
} g_memory;

// The pointer leads into the node table, which memoryAlloc may move when it grows, so fetch it
// again by id after an allocation.
int32_t memoryGetNode(int32_t id, DbSegment** node)
{
    if (id < 0 || id >= g_memory.count || g_memory.entries[id].address == nullptr) {
        return kDbBadSegment;
    }
    *node = &g_memory.entries[id];
    return 0;
}

int32_t memoryAlloc(int32_t sizeHint, int32_t* id)
{
    const int32_t size = std::max(sizeHint, kMinNodeSize);
    int32_t slot = g_memory.freeHead;
    if (slot < 0 && g_memory.count == g_memory.capacity) {
        const int32_t capacity = g_memory.capacity + kTableGrowth;
        void* grown = MemReAlloc(kMemApplication, g_memory.entries,
                                 static_cast<uint64_t>(capacity) * sizeof(DbSegment), __FILE__, __LINE__);
        if (grown == nullptr) {
            return kDbNoMemory;
        }
        g_memory.entries = static_cast<DbSegment*>(grown);
        g_memory.capacity = capacity;
    }
    // The block is obtained before a slot is taken, so a failure here leaves the count and the
    // free chain unchanged.
    auto* block = static_cast<uint8_t*>(MemAlloc(kMemApplication, size, __FILE__, __LINE__));
    if (block == nullptr) {
        return kDbNoMemory;
    }
    std::memset(block, 0, size);
    if (slot >= 0) {
        g_memory.freeHead = g_memory.entries[slot].used;
    } else {
        slot = g_memory.count++;
    }
    g_memory.entries[slot] = DbSegment{block, size, 0, 0, 0, 0, 0};
    ++g_memory.inUse;
    *id = slot;
    return 0;
}

int32_t memoryAllocDefault(int32_t* id)
{
    return memoryAlloc(kDefaultNodeSize, id);
}

int32_t memoryFree(int32_t id)
{
    DbSegment* node = nullptr;
    if (const int32_t st = memoryGetNode(id, &node); st != 0) {
        return st;
    }
    MemFree(kMemApplication, node->address, __FILE__, __LINE__);
    *node = DbSegment{nullptr, 0, g_memory.freeHead, 0, 0, 0, 0};
    g_memory.freeHead = id;
    --g_memory.inUse;
    return 0;
}

int32_t memoryGrow(int32_t id, bool* grown)
{
    *grown = false;
    DbSegment* node = nullptr;
    if (const int32_t st = memoryGetNode(id, &node); st != 0) {
        return st;
    }
    // A node at the limit returns 0 with grown still false, so callers must look at the flag as
    // well as the status.
    if (node->capacity >= kMaxGrownSize) {
        return 0;
    }
    // Doubling takes 128 to 256, 512 and 1024; a 600-byte node goes straight to 1024.
    const int32_t capacity = std::min(node->capacity * 2, kMaxGrownSize);
    void* block = MemReAlloc(kMemApplication, node->address, capacity, __FILE__, __LINE__);
    if (block == nullptr) {
        return kDbNoMemory;
    }
    node->address = static_cast<uint8_t*>(block);
    node->capacity = capacity;
    *grown = true;
    return 0;
}

DbIndexPosition* memoryLast()
{
    return &g_memory.last;
}

const DbIndexStorage kMemoryStorage{memoryGetNode, memoryAlloc, memoryAllocDefault,
                                    memoryFree,    memoryGrow,  memoryLast};

// Persistent nodes: whole 4096-byte segments of heap 1, mapped on first use.

int32_t persistentGetNode(int32_t id, DbSegment** node)
{
    DbSegmentTable& t = dbSegmentTable();
    // Id 0 is refused here, though it is a valid node id in memory storage.
    if (id <= 0 || id >= t.count) {
        return kDbBadSegment;
    }
    if (t.entries[id].address == nullptr) {
        void* address = nullptr;
        if (const int32_t st = dbSegmentAddressForRead(id, &address); st != 0) {
            return st;
        }
    }
    *node = &t.entries[id];
    return 0;
}

int32_t persistentAllocDefault(int32_t* id)
{
    DbPersistentPtr p{};
    if (const int32_t st = dbMalloc(1, kDbNodeSegmentSize, &p); st != 0) {
        return st;
    }
    *id = p.segment;
    return 0;
}

int32_t persistentAlloc(int32_t, int32_t* id)
{
    return persistentAllocDefault(id);
}

int32_t persistentFree(int32_t id)
{
    // Allocation hands out only the segment number, so the pointer is rebuilt with offset 0.
    return dbFree(1, DbPersistentPtr{id, 0});
}

DbIndexPosition* persistentLast()
{
    return &g_dbPersistentIndexLast;
}

// Persistent nodes have one fixed size, so the grow entry is null and must be tested before a
// call.
const DbIndexStorage kPersistentStorage{persistentGetNode, persistentAlloc, persistentAllocDefault,
                                        persistentFree,    nullptr,         persistentLast};

} // namespace

const DbIndexStorage* dbIndexStorage(int32_t storageKind)
{
    switch (storageKind) {
    case kDbIndexPersistent: return &kPersistentStorage;
    case kDbIndexMemory: return &kMemoryStorage;
    default: return nullptr;
    }
}

int32_t dbIndexMemoryNodesInUse()
{
    return g_memory.inUse;
}
