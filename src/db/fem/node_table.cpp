/*
 * Keeps node records and the indexes that refer to them in step. The id index leads from a node id
 * to the record's persistent pointer, and nearly every operation starts there; geometry links,
 * group links and analysis frames live in indexes of their own, keyed by ids instead of being
 * stored in the record. Creating and deleting a node also maintain the shared class entry, with
 * its record count and largest id, and announce the change through DbMeshChanged. Group and
 * geometry work is mostly delegated to shared link helpers, which get the node class's indexes as
 * small bundles.
 */
#include "db/fem/node_table.h"

#include <cstring>

#include "db/fem/lbc_usage_cache.h"
#include "db/fem/mesh_generation.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_element_links.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"

namespace {

// Each value is a subscript into the indexes of the node class, so it must match the place the
// index has there.
enum NodeIndex : int32_t {
    kId = 0,
    // Keys here are {kind, geometry id, node id}, while kGeoNodeIndex holds the mirror {node id,
    // kind, geometry id}. Node 5 on curve 7 is {2, 7, 5} here and {5, 2, 7} there, and both must
    // be removed together.
    kGeometry = 1,
    kNodeGroup = 2,
    kGroupNode = 3,
    kHiddenGroupNode = 4,
    kGeoNodeIndex = 5,
    kAnalysisIds = 6,
};

DbTableClass& nodeClass()
{
    return dbTableClasses()[kDbNodeClass];
}

DbIndexDescriptor* index(NodeIndex i)
{
    return &nodeClass().indexes[i];
}

DbGroupIndexes groupIndexes()
{
    return DbGroupIndexes{index(kNodeGroup), index(kGroupNode), index(kHiddenGroupNode)};
}

DbGeometryIndexes geometryIndexes()
{
    return DbGeometryIndexes{index(kGeometry), index(kGeoNodeIndex)};
}

} // namespace

// The record is allocated and given its id before it is entered in the id index, and the count
// rises only after that insert worked. No other field is written here.
DbNodeRecord* mDbCreateNode(int32_t id, DbPersistentPtr* made)
{
    DbPersistentPtr pointer{};
    void* address = nullptr;
    if (mDbAllocRecord(kDbNodeClass, &pointer, &address, 0) != 0) {
        return nullptr;
    }
    auto* node = static_cast<DbNodeRecord*>(address);
    node->id = id;
    // The caller makes sure the id is free; should it not be, no record is
    // made, so that the count keeps matching the index.
    if (dbIndexInsert(index(kId), &id, &pointer) != 0) {
        // Without an index entry nothing would lead to the record any more, so it is given back at
        // once.
        dbFree(0, pointer);
        return nullptr;
    }
    DbTableClass& cls = nodeClass();
    ++cls.recordCount;
    DbMeshChanged();
    cls.lastCreatedKey = id;
    if (made != nullptr) {
        *made = pointer;
    }
    return node;
}

// Deleting an id that does not exist counts as success. Group links are not touched here;
// mDbDeleteNodeFromGroups removes those.
int32_t mDbDeleteNode(int32_t id)
{
    DbPersistentPtr pointer{};
    if (dbIndexLookup(index(kId), &id, &pointer) != 0) {
        return 0;
    }
    // This goes first because its failure ends the deletion while the links, frames, count and
    // record are still unchanged.
    if (const int32_t st = dbIndexDelete(index(kId), &id); st != 0) {
        return st;
    }
    mDbDetachNodeFromGeometry(id);
    dbIndexDelete(index(kAnalysisIds), &id);
    DbTableClass& cls = nodeClass();
    --cls.recordCount;
    DbMeshChanged();
    void* address = nullptr;
    // The element list hangs off the record itself, so it has to be released while the record can
    // still be read, before dbFree.
    if (dbAddressForRead(pointer, &address) == 0) {
        dbNodeElementListRelease(static_cast<DbNodeRecord*>(address));
    }
    const int32_t st = dbFree(0, pointer);
    // The remembered largest id no longer exists, so it is reset to -1; mDbGetNextNodeId sets it
    // again from the index.
    if (cls.largestId == id) {
        cls.largestId = -1;
    }
    return st;
}

// The address is set to null on every failure, so callers may test either the status or the
// pointer.
int32_t mDbGetNode(int32_t id, DbNodeRecord** address)
{
    void* a = nullptr;
    const int32_t st = dbRecordById(index(kId), id, sizeof(DbNodeRecord), &a);
    *address = st == 0 ? static_cast<DbNodeRecord*>(a) : nullptr;
    return st;
}

int32_t mDbLookupNodeKeyId(int32_t id, DbPersistentPtr* pointer)
{
    return dbIndexLookup(index(kId), &id, pointer);
}

int32_t mDbLookupNodeKeyIds(int32_t count, const int32_t* ids, DbPersistentPtr* pointers)
{
    return dbIndexLookupMany(index(kId), count, ids, pointers);
}

// Takes the last key of the id index plus one, so gaps are not reused: nodes 1, 2 and 9 give 10.
// An empty table gives 1, and so does one whose largest id is negative.
int32_t mDbGetNextNodeId(int32_t* next)
{
    int32_t largest = 0;
    const int32_t st = dbIndexLast(index(kId), &largest, nullptr);
    if (st == kDbNotFound) {
        largest = 0;
    } else if (st != 0) {
        return st;
    }
    if (largest < 0) {
        largest = 0;
    }
    nodeClass().largestId = largest;
    // Adding one would overflow, so the caller gets -1 and a status of its own.
    if (largest == INT32_MAX) {
        *next = -1;
        return kDbNodeIdsExhausted;
    }
    *next = largest + 1;
    return 0;
}

int32_t mDbInitNodes(DbNodeIterator* iterator)
{
    return dbRecordWalkInit(index(kId), sizeof(DbNodeRecord), iterator);
}

DbNodeRecord* mDbNextNode(DbNodeIterator* iterator)
{
    return static_cast<DbNodeRecord*>(dbRecordWalkNext(index(kId), iterator));
}

int32_t mDbInitNodesByGeometry(DbNodeGeometryIterator* iterator, int32_t kind, int32_t id)
{
    return dbGeometryWalkInit(index(kGeometry), iterator, kind, id);
}

DbNodeRecord* mDbNextNodeByGeometry(DbNodeGeometryIterator* iterator)
{
    return static_cast<DbNodeRecord*>(dbGeometryWalkNext(index(kGeometry), iterator));
}

// Reads the record only for its id and visibility; a caller that already has both can use
// mDbLinkNodeToGroup and save the read.
int32_t mDbAddNodeToGroup(DbPersistentPtr pointer, int32_t groupId)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &a); st != 0) {
        return st;
    }
    const auto* node = static_cast<const DbNodeRecord*>(a);
    return mDbLinkNodeToGroup(node->id, node->visible != 0, groupId, pointer);
}

void mDbAddNodesToGroup(int32_t count, const DbPersistentPtr* pointers, int32_t groupId, int32_t* status)
{
    dbGroupLinksAddRecords<DbNodeRecord>(groupIndexes(), count, pointers, groupId, status);
}

int32_t mDbLinkNodeToGroup(int32_t id, bool visible, int32_t groupId, DbPersistentPtr pointer)
{
    return dbGroupLinkAdd(groupIndexes(), id, visible, groupId, pointer);
}

int32_t mDbDeleteNodeFromGroups(int32_t id)
{
    return dbGroupLinksRemove(groupIndexes(), id);
}

// The outputs are zeroed first, so a node without geometry gives status 0 with kind 0, and a
// failed lookup leaves zeros too. The data argument may be null; otherwise it must have room for
// 12 bytes.
int32_t mDbGetNodeGeometry(int32_t id, int32_t* kind, int32_t* geometryId, void* data)
{
    *kind = 0;
    *geometryId = 0;
    if (data != nullptr) {
        std::memset(data, 0, 12);
    }
    int32_t key[3];
    uint8_t bytes[12];
    const int32_t st = dbGeometryLinkFirst(geometryIndexes(), id, key, bytes);
    if (st == kDbNotFound) {
        return 0;
    }
    if (st != 0) {
        return st;
    }
    *kind = key[1];
    *geometryId = key[2];
    if (data != nullptr) {
        std::memcpy(data, bytes, sizeof bytes);
    }
    return 0;
}

int32_t mDbDetachNodeFromGeometry(int32_t id)
{
    return dbGeometryLinksRemove(geometryIndexes(), id);
}

// Removes the entries one at a time, searching again from the same probe after each deletion, so
// no position in the index has to survive a delete. For curve 7 with nodes 5 and 9, {2, 7, 0}
// finds {2, 7, 5}, then {2, 7, 9}, and then a key of another entity or nothing, which ends the
// loop.
int32_t mDbDetachNodesFromGeometry(int32_t kind, int32_t id)
{
    for (;;) {
        const int32_t probe[3] = {kind, id, 0};
        int32_t key[3];
        const int32_t st = dbIndexSearch(index(kGeometry), kDbIndexFirstAtOrAbove, probe, key, nullptr);
        if (st == kDbNotFound || (st == 0 && (key[0] != kind || key[1] != id))) {
            break;
        }
        if (st != 0) {
            return st;
        }
        if (const int32_t s2 = dbIndexDelete(index(kGeometry), key); s2 != 0) {
            return s2;
        }
        const int32_t mirror[3] = {key[2], kind, id};
        // A mirror entry that is already gone is accepted; any other failure stops with the
        // forward entry already deleted.
        if (const int32_t s2 = dbIndexDelete(index(kGeoNodeIndex), mirror); s2 != 0 && s2 != kDbNotFound) {
            return s2;
        }
    }
    // Runs after the last link is gone, and also when there was none to remove; the error returns
    // above skip it.
    DbLbcUsageCacheBuild(kind, id);
    return 0;
}

int32_t mDbDeleteNodeGeometryFwd(int32_t kind, int32_t id)
{
    return mDbDetachNodesFromGeometry(kind, id);
}

int32_t mDbInsertNodeAnalysisIds(int32_t id, int32_t analysisFrame, int32_t referenceFrame)
{
    // Reading a node without an entry gives zeros anyway, so a pair of zeros needs no entry.
    if (analysisFrame == 0 && referenceFrame == 0) {
        return 0;
    }
    const int32_t data[2] = {analysisFrame, referenceFrame};
    return dbIndexInsert(index(kAnalysisIds), &id, data);
}

// Passes on the index status as it is, whereas mDbSetNodeAnalysisIds turns a missing entry into 0
// when it removes one.
int32_t mDbDeleteNodeAnalysisIds(int32_t id)
{
    return dbIndexDelete(index(kAnalysisIds), &id);
}

int32_t mDbGetNodeAnalysisIds(int32_t id, int32_t* analysisFrame, int32_t* referenceFrame)
{
    int32_t data[2] = {0, 0};
    const int32_t st = dbIndexLookup(index(kAnalysisIds), &id, data);
    // A missing entry is not an error: data keeps its zeros, and those are the answer.
    if (st != 0 && st != kDbNotFound) {
        *analysisFrame = 0;
        *referenceFrame = 0;
        return st;
    }
    *analysisFrame = data[0];
    *referenceFrame = data[1];
    return 0;
}

// Changes only the frames chosen by flags and drops an existing entry once both of its values are
// zero. With {5, 3} stored, flags 1 and analysis frame 0 leave {0, 3}; flags 2 and reference frame
// 0 then remove the entry.
int32_t mDbSetNodeAnalysisIds(int32_t id, int32_t flags, int32_t analysisFrame, int32_t referenceFrame)
{
    const bool analysis = (flags & 1) != 0;
    const bool reference = (flags & 2) != 0;
    DbIndexDescriptor* d = index(kAnalysisIds);
    auto removeEntry = [&]() {
        const int32_t st = dbIndexDelete(d, &id);
        return st == kDbNotFound ? 0 : st;
    };
    if (analysis && reference && analysisFrame == 0 && referenceFrame == 0) {
        return removeEntry();
    }
    // No data is asked for: the lookup serves to place the index on the entry, whose data address
    // dbIndexCurrentData then gives. No other operation on this index may come between the two.
    const int32_t st = dbIndexLookup(d, &id, nullptr);
    if (st == kDbNotFound) {
        // A frame that flags does not select starts as 0: flags 1 with analysis frame 4 stores {4,
        // 0}.
        const int32_t data[2] = {analysis ? analysisFrame : 0, reference ? referenceFrame : 0};
        return dbIndexInsert(d, &id, data);
    }
    if (st != 0) {
        return st;
    }
    void* address = nullptr;
    if (const int32_t s2 = dbIndexCurrentData(d, &address); s2 != 0) {
        return s2;
    }
    int32_t data[2];
    std::memcpy(data, address, sizeof data);
    if (analysis) {
        data[0] = analysisFrame;
    }
    if (reference) {
        data[1] = referenceFrame;
    }
    // Written back in place, so the existing entry is updated without a delete and a new insert.
    std::memcpy(address, data, sizeof data);
    if (data[0] == 0 && data[1] == 0) {
        return removeEntry();
    }
    return 0;
}
