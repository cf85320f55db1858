#pragma once
// The node table of the record store (class 24): node records, their
// indexes, group and geometry links and analysis frames.
#include <cstddef>
#include <cstdint>

#include "db/fem/mesh_links.h"
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"

constexpr int32_t kDbNodeClass = 24;

struct DbNodeRecord {
    int32_t id;
    int32_t reserved4;
    double x;
    double y;
    double z;
    int32_t meshIndex;        // position in the results mesh index
    int32_t elementCount;     // elements that use the node (persistent)
    void* links;              // element-link list; meaningful only while the links are built
    uint8_t visible;          // group links go to "group_node" when nonzero
    uint8_t reserved49[15];
};
static_assert(sizeof(DbNodeRecord) == 64);
static_assert(offsetof(DbNodeRecord, elementCount) == 36);
static_assert(offsetof(DbNodeRecord, links) == 40);
static_assert(offsetof(DbNodeRecord, visible) == 48);

// Walk of all nodes, or of the nodes of one geometry entity.
using DbNodeIterator = DbRecordIterator;
using DbNodeGeometryIterator = DbGeometryIterator;

// Write address of a new node record, null when it could not be made;
// pointer, when given, gets the record's persistent pointer.
DbNodeRecord* mDbCreateNode(int32_t id, DbPersistentPtr* pointer = nullptr);
int32_t mDbDeleteNode(int32_t id);
int32_t mDbGetNode(int32_t id, DbNodeRecord** address);
int32_t mDbLookupNodeKeyId(int32_t id, DbPersistentPtr* pointer);
// Several ids at once: 0 when every one exists, else look them up one by one
// for the failing one.
int32_t mDbLookupNodeKeyIds(int32_t count, const int32_t* ids, DbPersistentPtr* pointers);
int32_t mDbGetNextNodeId(int32_t* next);

int32_t mDbInitNodes(DbNodeIterator* iterator);
DbNodeRecord* mDbNextNode(DbNodeIterator* iterator);
int32_t mDbInitNodesByGeometry(DbNodeGeometryIterator* iterator, int32_t kind, int32_t id);
DbNodeRecord* mDbNextNodeByGeometry(DbNodeGeometryIterator* iterator);

int32_t mDbAddNodeToGroup(DbPersistentPtr pointer, int32_t groupId);
// mDbAddNodeToGroup of each pointer in turn; status[i] its answer.
void mDbAddNodesToGroup(int32_t count, const DbPersistentPtr* pointers, int32_t groupId, int32_t* status);
// The same for a node whose id and visibility the caller holds, without
// reading its record back.
int32_t mDbLinkNodeToGroup(int32_t id, bool visible, int32_t groupId, DbPersistentPtr pointer);
int32_t mDbDeleteNodeFromGroups(int32_t id);

int32_t mDbGetNodeGeometry(int32_t id, int32_t* kind, int32_t* geometryId, void* data);
int32_t mDbDetachNodeFromGeometry(int32_t id);
int32_t mDbDetachNodesFromGeometry(int32_t kind, int32_t id);
int32_t mDbDeleteNodeGeometryFwd(int32_t kind, int32_t id);

int32_t mDbInsertNodeAnalysisIds(int32_t id, int32_t analysisFrame, int32_t referenceFrame);
int32_t mDbDeleteNodeAnalysisIds(int32_t id);
int32_t mDbGetNodeAnalysisIds(int32_t id, int32_t* analysisFrame, int32_t* referenceFrame);
// Flag bit 0 selects the analysis frame, bit 1 the reference frame.
int32_t mDbSetNodeAnalysisIds(int32_t id, int32_t flags, int32_t analysisFrame, int32_t referenceFrame);
