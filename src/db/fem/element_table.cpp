/*
 * Keeps the element records of the store and answers questions about them. Records are reached
 * through an id index, while separate indexes tie elements to geometry and to groups; the node
 * list is a heap block of pointers held by the record. Creation makes only a record with its id,
 * and the caller then fills in topology, nodes, visibility and links. Deletion removes the id
 * entry, the geometry links, the node block and the record, so node and group links have to be
 * taken off before it. Walks over elements keep their place in iterators owned by the caller, but
 * the switches, the record count and the largest id are shared by the whole process.
 */
#include "db/fem/mesh_generation.h"
#include "db/fem/element_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/fem/connector_access.h"
#include "db/fem/elem_topo_cache.h"
#include "db/geometry/hard_geom_index.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/mesh_status.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_element_links.h"
#include "db/fem/node_table.h"
#include "db/fem/lbc_usage_cache.h"
#include "db/fa/ep/elem_props.h"
#include "db/fem/sel_elem_types.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "utilities/app/interrupt_poll.h"
#include "utilities/output/message_prompt.h"

namespace {

// The values are subscripts into the index array of the element class, so changing their order
// changes which index every call below works on.
enum ElementIndex : int32_t {
    kId = 0,
    kGeometry = 1,
    kElementGroup = 2,
    kGroupElement = 3,
    kHiddenGroupElement = 4,
    kGeoElementIndex = 5,
};

struct Module {
    DbElementSwitches switches{0, 0};
} g_module;

DbTableClass& elementClass()
{
    return dbTableClasses()[kDbElementClass];
}

DbIndexDescriptor* index(ElementIndex i)
{
    return &elementClass().indexes[i];
}

DbGroupIndexes groupIndexes()
{
    return DbGroupIndexes{index(kElementGroup), index(kGroupElement), index(kHiddenGroupElement)};
}

DbGeometryIndexes geometryIndexes()
{
    return DbGeometryIndexes{index(kGeometry), index(kGeoElementIndex)};
}

// The element's node slots; null with status 0 when it has no list.
int32_t slotsOf(const DbElementRecord* element, const DbPersistentPtr** slots)
{
    *slots = nullptr;
    // A caller has to test the slots for null as well as the status, since an element without a
    // list is a normal result and not an error.
    if (element->nodes.segment == 0 || element->nodeCount == 0) {
        return 0;
    }
    void* address = nullptr;
    if (const int32_t st = dbAddressForRead(element->nodes, &address); st != 0) {
        return st;
    }
    *slots = static_cast<const DbPersistentPtr*>(address);
    return 0;
}

// An empty slot gives id 0 with status 0, so a nonzero status means that a node record could not
// be reached.
int32_t nodeIdAt(DbPersistentPtr slot, int32_t* id)
{
    *id = 0;
    if (slot.segment == 0) {
        return 0;
    }
    void* address = nullptr;
    if (const int32_t st = dbAddressForRead(slot, &address); st != 0) {
        return st;
    }
    *id = static_cast<const DbNodeRecord*>(address)->id;
    return 0;
}

// Elements associated with one entity, added to count.
int32_t countForEntity(int32_t kind, int32_t id, int32_t* count)
{
    // The count is added to and not reset, which lets DbFCountElemsForGeometry sum several
    // entities into one total.
    DbElementGeometryIterator it;
    mDbInitElementsByGeometry(&it, kind, id);
    while (mDbNextElementByGeometry(&it) != nullptr) {
        ++*count;
    }
    return 0;
}

} // namespace

DbElementSwitches& dbElementSwitches()
{
    return g_module.switches;
}

// Only the id is set here. The record is allocated before the id index is touched, because the
// index entry stores the pointer to it; an id the index refuses therefore shows up only at the
// insert.
int32_t mDbCreateElement(int32_t id, DbPersistentPtr* pointer)
{
    void* address = nullptr;
    if (const int32_t st = mDbAllocRecord(kDbElementClass, pointer, &address, 0); st != 0) {
        return st;
    }
    static_cast<DbElementRecord*>(address)->id = id;
    // Both switches have to be on before the MPC lookup is made. A conflict only brings up a
    // message, and the element is still created.
    if (g_module.switches.checkMpcIds != 0 && g_module.switches.warnIdConflicts != 0) {
        DbMpcRecord* mpc = nullptr;
        if (mDbGetMpc(id, &mpc, 0) == 0 && mpc != nullptr) {
            char text[128];
            std::snprintf(text, sizeof text, "You have created element ID %d which conflicts with an MPC of the same ID",
                          id);
            msgformgo(0, 2, "Warning :", text);
        }
    }
    if (const int32_t st = dbIndexInsert(index(kId), &id, pointer); st != 0) {
        // Nothing names the record: give it back.
        dbFree(0, *pointer);
        *pointer = DbPersistentPtr{};
        return st;
    }
    // The count, the mesh change and the last created key follow a successful insert, so a refused
    // id leaves them as they were.
    DbTableClass& cls = elementClass();
    ++cls.recordCount;
    DbMeshChanged();
    cls.lastCreatedKey = id;
    return 0;
}

// An id that does not exist counts as deleted and gives 0. Callers that also drop node and group
// links, as dropElements does, must do so first: mDbUnlinkElementNodes finds the record by id and
// would quietly do nothing once the id entry is gone.
int32_t mDbDeleteElement(int32_t id)
{
    DbPersistentPtr pointer{};
    if (dbIndexLookup(index(kId), &id, &pointer) != 0) {
        return 0;
    }
    if (const int32_t st = dbIndexDelete(index(kId), &id); st != 0) {
        return st;
    }
    mDbDetachElementFromGeometry(id);
    DbTableClass& cls = elementClass();
    --cls.recordCount;
    DbMeshChanged();
    void* address = nullptr;
    // The pointer to the node block lives in the record, so it is copied out and its block freed
    // before the record itself is given back.
    if (dbAddressForRead(pointer, &address) == 0) {
        const DbPersistentPtr nodes = static_cast<const DbElementRecord*>(address)->nodes;
        if (nodes.segment != 0 || nodes.offset != 0) {
            dbFree(0, nodes);
        }
    }
    const int32_t st = dbFree(0, pointer);
    // The stored largest id named the element just deleted and no longer holds.
    // mDbGetNextElementId works it out again from the indexes.
    if (cls.largestId == id) {
        cls.largestId = -1;
    }
    return st;
}

// Takes the element off the node side of the links, then empties its own slots. The block and the
// node count stay, so later reads still see the same number of slots, each giving node id 0. A
// missing element or one without a list gives 0.
int32_t mDbUnlinkElementNodes(int32_t id)
{
    DbElementRecord* element = nullptr;
    if (mDbGetElement(id, &element) != 0 || element == nullptr || element->nodes.segment == 0) {
        return 0;
    }
    const DbPersistentPtr* slots = nullptr;
    if (const int32_t st = slotsOf(element, &slots); st != 0 || slots == nullptr) {
        return st;
    }
    int32_t ids[kDbMaxElementNodes];
    int32_t distinct = 0;
    const int32_t n = std::min<int32_t>(element->nodeCount, kDbMaxElementNodes);
    for (int32_t i = 0; i < n; ++i) {
        int32_t nodeId = 0;
        if (const int32_t st = nodeIdAt(slots[i], &nodeId); st != 0) {
            return st;
        }
        // A node may fill several slots but was linked to the element once, so it is unlinked
        // once. Slots 5, 7, 7, 9 give the ids 5, 7, 9, which are then removed as 9, 7, 5. Empty
        // slots are passed over.
        if (slots[i].segment == 0 || std::find(ids, ids + distinct, nodeId) != ids + distinct) {
            continue;
        }
        ids[distinct++] = nodeId;
    }
    for (int32_t k = distinct - 1; k >= 0; --k) {
        mDbRemoveElementFromNode(ids[k], id);
    }
    void* writable = nullptr;
    // The slots were reached for reading only, so the block is asked for again for writing. Zeroed
    // pointers have segment 0, which nodeIdAt takes as an empty slot.
    if (const int32_t st = dbAddressForWrite(element->nodes, &writable); st != 0) {
        return st;
    }
    std::memset(writable, 0, static_cast<size_t>(element->nodeCount) * sizeof(DbPersistentPtr));
    return 0;
}

int32_t mDbGetElement(int32_t id, DbElementRecord** address)
{
    void* a = nullptr;
    // The address is set to null on failure, so callers may test either the status or the pointer.
    const int32_t st = dbRecordById(index(kId), id, sizeof(DbElementRecord), &a);
    *address = st == 0 ? static_cast<DbElementRecord*>(a) : nullptr;
    return st;
}

int32_t mDbLookupElementKeyId(int32_t id, DbPersistentPtr* pointer)
{
    return dbIndexLookup(index(kId), &id, pointer);
}

int32_t mDbLookupElementKeyIds(int32_t count, const int32_t* ids, DbPersistentPtr* pointers)
{
    return dbIndexLookupMany(index(kId), count, ids, pointers);
}

int32_t mDbGetElementCount(int32_t* count)
{
    *count = elementClass().recordCount;
    return 0;
}

int32_t mDbGetMaxElementId(int32_t* id)
{
    *id = 0;
    // With no last entry to be had, as in an empty table, the answer is 0 and not an error, which
    // makes 1 the first id given out.
    if (dbIndexLast(index(kId), id, nullptr) != 0) {
        *id = 0;
    }
    return 0;
}

// Connector ids always take part, MPC ids only while checkMpcIds is on. With elements up to 120,
// connectors up to 200 and MPCs up to 500 the answer is 200, or 500 with the switch on.
int32_t DbGetMaxElementOrMpcId(int32_t* id)
{
    int32_t largest = 0;
    mDbGetMaxElementId(&largest);
    if (g_module.switches.checkMpcIds != 0) {
        largest = std::max(largest, mDbGetMaxMpcId());
    }
    int32_t connector = 0;
    if (DbGetMaxConnectorId(&connector) == 0) {
        largest = std::max(largest, connector);
    }
    *id = largest;
    return 0;
}

int32_t mDbGetNextElementId(int32_t* next)
{
    int32_t largest = 0;
    DbGetMaxElementOrMpcId(&largest);
    elementClass().largestId = largest;
    // Adding one to the largest 32-bit value would overflow, so the end of the range is reported
    // before the sum is made.
    if (largest == INT32_MAX) {
        *next = -1;
        return kDbElementIdsExhausted;
    }
    *next = largest + 1;
    return 0;
}

int32_t mDbInitElements(DbElementIterator* iterator)
{
    return dbRecordWalkInit(index(kId), sizeof(DbElementRecord), iterator);
}

DbElementRecord* mDbNextElement(DbElementIterator* iterator)
{
    return static_cast<DbElementRecord*>(dbRecordWalkNext(index(kId), iterator));
}

// Fills the array in the order of the id index and does not say how many it wrote. When max is
// above the number of elements, the entries past the last one keep what the caller had in them.
int32_t mDbGetElementIds(int32_t max, int32_t* ids)
{
    DbElementIterator it;
    mDbInitElements(&it);
    for (int32_t i = 0; i < max; ++i) {
        const DbElementRecord* element = mDbNextElement(&it);
        if (element == nullptr) {
            break;
        }
        ids[i] = element->id;
    }
    return 0;
}

int32_t mDbInitElementsByGeometry(DbElementGeometryIterator* iterator, int32_t kind, int32_t id)
{
    return dbGeometryWalkInit(index(kGeometry), iterator, kind, id);
}

DbElementRecord* mDbNextElementByGeometry(DbElementGeometryIterator* iterator)
{
    return static_cast<DbElementRecord*>(dbGeometryWalkNext(index(kGeometry), iterator));
}

// A total of 0 is stored and also reported as kDbNothingCounted, so that status need not mean a
// failure.
int32_t DbFCountElemsForGeometry(int32_t kind, int32_t id, int32_t* count)
{
    int32_t n = 0;
    countForEntity(kind, id, &n);
    // An entity of kind 2 also takes in the elements of the hard geometry attached to it. The hard
    // geometry calls number their classes one below the kinds used here: kind 2 is asked for as 1,
    // and attached classes 0 and 1 are counted as kinds 1 and 2. With 10 elements of its own and
    // attached entities holding 3 and 2, the total is 15.
    if (kind == 2) {
        int32_t attachedClass = 0;
        int32_t attachedId = 0;
        uint8_t data[16];
        for (int32_t st = mDbGetFirstEntityHardGeom(1, id, &attachedClass, &attachedId, data); st == 0;
             st = mDbGetNextEntityHardGeom(&attachedClass, &attachedId, data)) {
            if (attachedClass == 0) {
                countForEntity(1, attachedId, &n);
            } else if (attachedClass == 1) {
                countForEntity(2, attachedId, &n);
            } else {
                // This return leaves the caller's count unwritten, since it is stored only after
                // the walk has ended.
                return kDbNothingCounted;
            }
        }
    }
    *count = n;
    return n == 0 ? kDbNothingCounted : 0;
}

// Every link is held twice, once to find elements from an entity and once to find the entity from
// an element. Element 12 on kind 2, id 7 is stored as {2, 7, 12} with the record pointer and as
// {12, 2, 7} without data. Code that adds or removes links has to keep both in step.
int32_t mDbInsertElementGeometry(int32_t id, int32_t kind, int32_t geometryId, DbPersistentPtr pointer)
{
    const int32_t key[3] = {kind, geometryId, id};
    if (const int32_t st = dbIndexInsert(index(kGeometry), key, &pointer); st != 0) {
        return st;
    }
    const int32_t reverse[3] = {id, kind, geometryId};
    if (const int32_t st = dbIndexInsert(index(kGeoElementIndex), reverse, nullptr); st != 0) {
        return st;
    }
    DbLbcUsageCacheBuild(kind, geometryId);
    return 0;
}

int32_t mDbGetElementGeometry(int32_t id, int32_t* kind, int32_t* geometryId)
{
    *kind = 0;
    *geometryId = 0;
    int32_t key[3];
    const int32_t st = dbGeometryLinkFirst(geometryIndexes(), id, key, nullptr);
    // An element without geometry is a normal case: the status is 0 and kind and id stay 0.
    if (st == kDbNotFound) {
        return 0;
    }
    if (st != 0) {
        return st;
    }
    *kind = key[1];
    *geometryId = key[2];
    return 0;
}

int32_t mDbDetachElementFromGeometry(int32_t id)
{
    return dbGeometryLinksRemove(geometryIndexes(), id);
}

int32_t mDbDetachElementsFromGeometry(int32_t kind, int32_t id)
{
    // Each detach changes the index under the walk: restart from the entity's first entry.
    for (;;) {
        // Element id 0 sorts ahead of the positive ids, so the search lands on the entity's first
        // entry. A key with another kind or id means that none are left.
        const int32_t probe[3] = {kind, id, 0};
        int32_t key[3];
        if (dbIndexSearch(index(kGeometry), kDbIndexFirstAtOrAbove, probe, key, nullptr) != 0 || key[0] != kind ||
            key[1] != id) {
            return 0;
        }
        if (mDbDetachElementFromGeometry(key[2]) != 0) {
            // A record whose links cannot be removed would stop the loop forever.
            dbIndexDelete(index(kGeometry), key);
        }
    }
}

int32_t mDbAddElementToGroup(DbPersistentPtr pointer, int32_t groupId)
{
    void* a = nullptr;
    if (const int32_t st = dbAddressForRead(pointer, &a); st != 0) {
        return st;
    }
    // Id and visibility are read from the record, so both must be set before the call; visibility
    // decides which of the two group indexes takes the link.
    const auto* element = static_cast<const DbElementRecord*>(a);
    return dbGroupLinkAdd(groupIndexes(), element->id, element->visible != 0, groupId, pointer);
}

void mDbAddElementsToGroup(int32_t count, const DbPersistentPtr* pointers, int32_t groupId, int32_t* status)
{
    dbGroupLinksAddRecords<DbElementRecord>(groupIndexes(), count, pointers, groupId, status);
}

int32_t mDbDeleteElementFromGroups(int32_t id)
{
    return dbGroupLinksRemove(groupIndexes(), id);
}

// Visible and hidden members sit in separate indexes, so the iterator holds a key, a status and a
// cursor for each, and mDbNextElementByGroup merges the two.
int32_t mDbInitElementsByGroup(DbElementGroupIterator* iterator, int32_t groupId)
{
    iterator->groupId = groupId;
    const int32_t probe[2] = {groupId, 0};
    DbIndexDescriptor* d[2] = {index(kGroupElement), index(kHiddenGroupElement)};
    for (int32_t k = 0; k < 2; ++k) {
        iterator->status[k] =
            dbIndexSearch(d[k], kDbIndexFirstAtOrAbove, probe, iterator->key[k], &iterator->data[k]);
        // The position is copied into the iterator, so later searches of the same index do not
        // move this walk.
        iterator->cursor[k] = iterator->status[k] == 0 ? *dbIndexLastPosition(d[k]) : DbIndexPosition{-1, 0};
    }
    return 0;
}

int32_t mDbNextElementByGroup(DbElementGroupIterator* iterator, int32_t* elementId)
{
    DbIndexDescriptor* d[2] = {index(kGroupElement), index(kHiddenGroupElement)};
    for (int32_t k = 0; k < 2; ++k) {
        // Not found only means that one index has run out, and the other may still have members.
        // Any other status ends the walk as an error.
        if (iterator->status[k] != 0 && iterator->status[k] != kDbNotFound) {
            return iterator->status[k];
        }
    }
    int32_t pick = -1;
    if (iterator->status[0] == 0 && iterator->status[1] == 0) {
        // Taking the smaller key keeps the merged ids in index order: visible 4 and 9 with hidden
        // 6 come out as 4, 6, 9. Equal keys take the visible one first.
        pick = d[0]->compare(iterator->key[1], iterator->key[0]) < 0 ? 1 : 0;
    } else if (iterator->status[0] == 0) {
        pick = 0;
    } else if (iterator->status[1] == 0) {
        pick = 1;
    }
    // Keys begin with the group id, so once the smaller of the two keys belongs to a later group,
    // neither index has more members of this one.
    if (pick < 0 || iterator->key[pick][0] != iterator->groupId) {
        return kDbNotFound;
    }
    *elementId = iterator->key[pick][1];
    // The advance overwrites the key, so the id is handed out before it. A failure here is kept in
    // the status and reported by the next call.
    iterator->status[pick] = dbIndexNext(d[pick], &iterator->cursor[pick], iterator->key[pick], &iterator->data[pick]);
    return 0;
}

int32_t mDbInitNodesByElement(DbElementNodeIterator* iterator, int32_t elementId)
{
    iterator->element = nullptr;
    iterator->nodes = nullptr;
    iterator->next = 0;
    DbElementRecord* element = nullptr;
    // A missing element still gives status 0; the null element makes the first
    // mDbNextNodeByElement report the end.
    if (mDbGetElement(elementId, &element) != 0 || element == nullptr) {
        return 0;
    }
    iterator->element = element;
    return slotsOf(element, &iterator->nodes);
}

int32_t mDbNextNodeByElement(DbElementNodeIterator* iterator, int32_t* nodeId, int32_t* position, int32_t* topology)
{
    const DbElementRecord* element = iterator->element;
    if (element == nullptr || iterator->next >= element->nodeCount) {
        return kDbEndOfNodeSlots;
    }
    // The step is taken before the slot is read, so a slot that fails is not tried again by the
    // next call. Empty slots are handed out as node 0, not skipped, and positions count from 1.
    const int32_t i = iterator->next++;
    *nodeId = 0;
    if (iterator->nodes != nullptr) {
        if (const int32_t st = nodeIdAt(iterator->nodes[i], nodeId); st != 0) {
            return st;
        }
    }
    *position = i + 1;
    *topology = element->topology;
    return 0;
}

int32_t mDbGetElementInfo(int32_t* info)
{
    DbElementRecord* element = nullptr;
    if (mDbGetElement(info[0], &element) != 0 || element == nullptr) {
        return kDbElementMissing;
    }
    int32_t nodeCount = 0;
    if (DbElemTopoGetNodeCount(element->topology, &nodeCount) != 0) {
        nodeCount = 0;
    }
    // The count comes from the topology cache and not from the record. Holding it to 64 keeps the
    // node ids within words 3 to 66, just short of the topology in word 67.
    nodeCount = std::clamp(nodeCount, 0, kDbMaxElementNodes);
    info[1] = nodeCount;
    info[2] = element->shape;
    std::memset(info + 3, 0, kDbMaxElementNodes * sizeof(int32_t));
    if (nodeCount > 0) {
        // Word 0 holds the element id, so the record itself serves as the list of one id. The
        // clearing above leaves 0 in the words past the node count.
        mDbGetElementsNodeIds(1, nodeCount, info, info + 3);
    }
    info[67] = element->topology;
    int32_t kind = 0;
    int32_t geometryId = 0;
    mDbGetElementGeometry(info[0], &kind, &geometryId);
    info[68] = geometryId;
    info[69] = kind;
    return 0;
}

// A missing element gets topology 0 and sets the status, but the rest are still looked up, so one
// bad id does not cost the others their answers.
int32_t DbFGetElemEtop(int32_t count, const int32_t* ids, int32_t* topologies)
{
    int32_t status = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Polled at items 100, 200 and so on, not at the first. After a stop the remaining entries
        // are left unwritten.
        if (i % 100 == 0 && i > 0 && NoOpReturnOne() == 0) {
            break;
        }
        DbElementRecord* element = nullptr;
        if (mDbGetElement(ids[i], &element) != 0 || element == nullptr) {
            topologies[i] = 0;
            status = kDbElementMissing;
            continue;
        }
        topologies[i] = element->topology;
    }
    return status;
}

// The node id array must hold count times step entries: with step 8, element 2 starts at entry 16.
// A missing element leaves zeros in its places and the status stays 0, so topology 0 is the sign
// to look for.
int32_t mDbGetElementsData(int32_t count, int32_t step, const int32_t* ids, int32_t* topologies, int32_t* kinds,
                           int32_t* geometryIds, int32_t* nodeIds)
{
    for (int32_t i = 0; i < count; ++i) {
        int32_t* block = nodeIds + static_cast<size_t>(i) * step;
        std::fill(block, block + step, 0);
        topologies[i] = 0;
        kinds[i] = 0;
        geometryIds[i] = 0;
        DbElementRecord* element = nullptr;
        if (mDbGetElement(ids[i], &element) != 0 || element == nullptr) {
            continue;
        }
        topologies[i] = element->topology;
        mDbGetElementGeometry(ids[i], &kinds[i], &geometryIds[i]);
        mDbGetElementNodeIds(ids[i], step, block);
    }
    return 0;
}

int32_t mDbGetElementNodeIds(int32_t id, int32_t max, int32_t* nodeIds)
{
    DbElementRecord* element = nullptr;
    if (const int32_t st = mDbGetElement(id, &element); st != 0 || element == nullptr) {
        return st != 0 ? st : kDbElementMissing;
    }
    const DbPersistentPtr* slots = nullptr;
    if (const int32_t st = slotsOf(element, &slots); st != 0) {
        return st;
    }
    // At most max ids are written, and entries past the element's own slots are left alone, which
    // is why mDbGetElementsData clears each block first.
    const int32_t n = std::min<int32_t>(element->nodeCount, max);
    for (int32_t i = 0; i < n; ++i) {
        nodeIds[i] = 0;
        if (slots != nullptr) {
            if (const int32_t st = nodeIdAt(slots[i], &nodeIds[i]); st != 0) {
                return st;
            }
        }
    }
    return 0;
}

// A region tied directly to the element comes first; failing that, the region of its geometry is
// considered. The answer is 0 for no region and -1 for an element that failed, and the status
// keeps the last failure.
int32_t EpGetElemProps(int32_t count, const int32_t* ids, int32_t* regions)
{
    int32_t status = 0;
    int32_t lastKind = 0;
    int32_t lastGeometry = 0;
    int32_t lastRegion = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t region = 0;
        const int32_t st = DbGetPhysPropRegionOfElem(ids[i], &region);
        if (st == 0) {
            regions[i] = region;
            continue;
        }
        // Only an element known to have no region of its own goes on to its geometry. Other
        // statuses are real failures.
        if (st != kDbNotAssociated) {
            regions[i] = -1;
            status = st;
            continue;
        }
        DbElementRecord* element = nullptr;
        if (mDbGetElement(ids[i], &element) != 0 || element == nullptr) {
            regions[i] = -1;
            status = kDbElementMissing;
            continue;
        }
        int32_t kind = 0;
        int32_t geometryId = 0;
        mDbGetElementGeometry(ids[i], &kind, &geometryId);
        // The starting kind and id of 0 match what an element without geometry gives, so such
        // elements at the head of the list get region 0 without a lookup.
        if (kind != lastKind || geometryId != lastGeometry) {
            lastKind = kind;
            lastGeometry = geometryId;
            lastRegion = 0;
            int32_t entityRegion = 0;
            if (DbGetPhysPropRegionOfEntity(kind, geometryId, &entityRegion) == 0 && entityRegion != 0) {
                int32_t n = 0;
                int32_t rows = 0;
                DbElemTopoCount(&rows);
                std::vector<int32_t> topologies(static_cast<size_t>(std::max(rows, 0)));
                // The search needs the topologies in ascending order. Taking the smaller of n and
                // rows keeps it inside the vector, which has one entry per row of the topology
                // cache.
                if (DbFGetSelElemTopologies(entityRegion, &n, topologies.data()) == 0 &&
                    std::binary_search(topologies.begin(), topologies.begin() + std::min(n, rows),
                                       static_cast<int32_t>(element->topology))) {
                    lastRegion = entityRegion;
                }
            }
        }
        regions[i] = lastRegion;
    }
    return status;
}
