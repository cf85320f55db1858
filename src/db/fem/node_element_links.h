#pragma once
// Node-to-element links: per node the in-memory list of the elements that
// use it, built on demand and released at commit, undo and close.
#include <cstdint>

#include "db/util/persistent_segment.h"

struct DbNodeRecord;

struct DbNodeElementIterator {
    int32_t nodeId;         // -1 when the node does not exist
    int32_t lastElementId;
};

int32_t mDbInitElementsByNode(DbNodeElementIterator* iterator, int32_t nodeId);
int32_t mDbNextElementByNode(DbNodeElementIterator* iterator, int32_t* elementId, int32_t* position,
                             int32_t* topology);

int32_t mDbBuildNodeElementLinks();
void mDbFreeNodeElementLinks();
// 1 while the lists are built.
int32_t mDbNodeElementLinksBuilt();

// Frees the node's list, if any, while the links are built (the node is going).
void dbNodeElementListRelease(DbNodeRecord* node);

int32_t mDbAddElementToNode(DbPersistentPtr nodePointer, int32_t elementId);
// The same for an element whose record pointer the caller holds.
int32_t dbAddElementToNode(DbPersistentPtr nodePointer, DbPersistentPtr elementPointer);
int32_t mDbRemoveElementFromNode(int32_t nodeId, int32_t elementId);
