#pragma once
#include <cstdint>

#include "db/util/persistent_segment.h"

// A position inside an index node: node id and byte offset of an entry's key.
struct DbIndexPosition {
    int32_t node;
    int32_t position;
};

// The node storage of one storage kind. A node record handed out by getNode
// stays valid only until the next allocation of that kind (the tables grow).
struct DbIndexStorage {
    int32_t (*getNode)(int32_t id, DbSegment** node);
    int32_t (*allocNode)(int32_t sizeHint, int32_t* id);
    int32_t (*allocDefaultNode)(int32_t* id);
    int32_t (*freeNode)(int32_t id);
    int32_t (*growNode)(int32_t id, bool* grown);  // null: nodes of this kind never grow
    DbIndexPosition* (*lastPosition)();
};

constexpr int32_t kDbIndexPersistent = 0;
constexpr int32_t kDbIndexMemory = 1;

// Where the last operation on a persistent index left its cursor: what the
// persistent kind's lastPosition hands out, in reach of a caller's inline code.
inline DbIndexPosition g_dbPersistentIndexLast{-1, 0};

// The operation table of a storage kind; null for an unknown kind.
const DbIndexStorage* dbIndexStorage(int32_t storageKind);

// Process-memory nodes in use (for leak checks).
int32_t dbIndexMemoryNodesInUse();
