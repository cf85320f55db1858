#pragma once
// The element table of the record store (class 25): element records, their
// node lists, indexes, group and geometry links, and element queries.
#include <cstddef>
#include <cstdint>

#include "db/fem/mesh_links.h"
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

constexpr int32_t kDbElementClass = 25;
constexpr int32_t kDbMaxElementNodes = 64;

struct DbElementRecord {
    int32_t id;
    uint8_t reserved4[4];
    uint8_t topology;         // row of the element-topology cache
    uint8_t shape;
    uint8_t nodeCount;        // node slots
    uint8_t visible;          // group links go to "group_element" when nonzero
    uint8_t reserved12[8];
    DbPersistentPtr nodes;    // heap block of nodeCount node pointers; segment 0 = none
    float centroid[3];        // mean of the corner nodes
    int32_t meshIndex;        // position in the results mesh index
};
static_assert(sizeof(DbElementRecord) == 44);
static_assert(offsetof(DbElementRecord, nodes) == 20);
static_assert(offsetof(DbElementRecord, centroid) == 28);

// Element information record: 0 id (input), 1 node count, 2 shape, 3 to 66
// node ids, 67 topology, 68 geometry id, 69 geometry kind.
constexpr int32_t kDbElementInfoWords = 70;

using DbElementIterator = DbRecordIterator;
using DbElementGeometryIterator = DbGeometryIterator;
struct DbElementGroupIterator {
    int32_t groupId;
    int32_t status[2];        // visible, hidden
    int32_t key[2][2];        // current entry of each index
    DbPersistentPtr data[2];
    DbIndexPosition cursor[2];
};
struct DbElementNodeIterator {
    const DbElementRecord* element;   // null when absent
    const DbPersistentPtr* nodes;
    int32_t next;                     // 0-based slot
};

// The two process-wide switches; both off at load.
struct DbElementSwitches {
    int32_t checkMpcIds;
    int32_t warnIdConflicts;
};
DbElementSwitches& dbElementSwitches();

int32_t mDbCreateElement(int32_t id, DbPersistentPtr* pointer);
int32_t mDbDeleteElement(int32_t id);
int32_t mDbUnlinkElementNodes(int32_t id);
int32_t mDbGetElement(int32_t id, DbElementRecord** address);
int32_t mDbLookupElementKeyId(int32_t id, DbPersistentPtr* pointer);
// Several ids at once: 0 when every one exists, else look them up one by one
// for the failing one.
int32_t mDbLookupElementKeyIds(int32_t count, const int32_t* ids, DbPersistentPtr* pointers);
int32_t mDbGetElementCount(int32_t* count);
int32_t mDbGetMaxElementId(int32_t* id);
int32_t DbGetMaxElementOrMpcId(int32_t* id);
int32_t mDbGetNextElementId(int32_t* next);

int32_t mDbInitElements(DbElementIterator* iterator);
DbElementRecord* mDbNextElement(DbElementIterator* iterator);
int32_t mDbGetElementIds(int32_t max, int32_t* ids);

int32_t mDbInitElementsByGeometry(DbElementGeometryIterator* iterator, int32_t kind, int32_t id);
DbElementRecord* mDbNextElementByGeometry(DbElementGeometryIterator* iterator);
int32_t DbFCountElemsForGeometry(int32_t kind, int32_t id, int32_t* count);
int32_t mDbInsertElementGeometry(int32_t id, int32_t kind, int32_t geometryId, DbPersistentPtr pointer);
int32_t mDbGetElementGeometry(int32_t id, int32_t* kind, int32_t* geometryId);
int32_t mDbDetachElementFromGeometry(int32_t id);
int32_t mDbDetachElementsFromGeometry(int32_t kind, int32_t id);

int32_t mDbAddElementToGroup(DbPersistentPtr pointer, int32_t groupId);
// mDbAddElementToGroup of each pointer in turn; status[i] its answer.
void mDbAddElementsToGroup(int32_t count, const DbPersistentPtr* pointers, int32_t groupId, int32_t* status);
int32_t mDbDeleteElementFromGroups(int32_t id);
int32_t mDbInitElementsByGroup(DbElementGroupIterator* iterator, int32_t groupId);
int32_t mDbNextElementByGroup(DbElementGroupIterator* iterator, int32_t* elementId);

int32_t mDbInitNodesByElement(DbElementNodeIterator* iterator, int32_t elementId);
int32_t mDbNextNodeByElement(DbElementNodeIterator* iterator, int32_t* nodeId, int32_t* position, int32_t* topology);

int32_t mDbGetElementInfo(int32_t* info);
int32_t DbFGetElemEtop(int32_t count, const int32_t* ids, int32_t* topologies);
int32_t mDbGetElementsData(int32_t count, int32_t step, const int32_t* ids, int32_t* topologies, int32_t* kinds,
                           int32_t* geometryIds, int32_t* nodeIds);
int32_t mDbGetElementNodeIds(int32_t id, int32_t max, int32_t* nodeIds);
int32_t EpGetElemProps(int32_t count, const int32_t* ids, int32_t* regions);
