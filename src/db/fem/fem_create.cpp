#include "db/fem/fem_create.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "db/fem/creation_group.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_element_links.h"
#include "db/fem/node_table.h"
#include "db/util/access_frame.h"
#include "db/util/float_narrowing.h"
#include "db/util/record_heap.h"
#include "db/util/sql_error_report.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "platform/kdb/database.h"
#include "utilities/app/interrupt_poll.h"
#include "utilities/util/equal_pairs.h"

namespace {

constexpr const char* kElementSource = "db/fem/elem/DbFCreateElems";
constexpr int32_t kProgressFrom = 5000;
constexpr int32_t kPollEvery = 20000;
constexpr int32_t kPollAt = 19000;

const FemShapeTopology kShapeTable[kFemShapeTableRows] = {
    {1, 1, 1},   {2, 2, 2},   {2, 3, 33},  {2, 4, 24},  {4, 4, 4},   {4, 8, 8},   {3, 3, 3},
    {3, 6, 6},   {5, 4, 14},  {5, 10, 10}, {8, 8, 28},  {8, 20, 20}, {8, 27, 27}, {7, 6, 26},
    {7, 15, 25}, {7, 21, 21}, {4, 5, 34},  {3, 4, 35},  {5, 5, 36},  {7, 7, 37},  {8, 9, 38},
    {4, 9, 39},  {3, 7, 40},  {5, 11, 41}, {7, 16, 42}, {8, 21, 43}, {5, 14, 44}, {7, 20, 45},
    {8, 26, 46}, {5, 15, 47}, {3, 9, 48},  {4, 12, 49}, {5, 16, 50}, {7, 24, 51}, {8, 32, 52},
    {4, 16, 53}, {3, 13, 54}, {5, 40, 55}, {7, 52, 56}, {8, 64, 57},
};

// The last topology element creation used, kept for the process.
struct LastTopology {
    int32_t id = -1;
    int32_t shape = 0;
    int32_t nodeCount = 0;
    int32_t corners = 0;
};

struct Module {
    LastTopology topology;
} g_module;

DbTableClass& tableClass(int32_t cls)
{
    return dbTableClasses()[cls];
}

// The progress hooks show nothing in this system.
void progressText(const char*) {}
void progressPercent(int32_t) {}

// The progress step of a call, 0 for none.
int32_t progressStep(int32_t count, const char* what)
{
    if (count < kProgressFrom) return 0;
    char text[64];
    std::snprintf(text, sizeof text, "Creating %d %s ...", count, what);
    progressText(text);
    return std::max(1000, count / 100);
}

bool interrupted(int32_t i)
{
    return i % kPollEvery == kPollAt && NoOpReturnOne() == 0;
}

// The id of item i: the given one, the next free one, 13000004 for a given
// id that exists, or exhausted for an id past the range (the largest id
// leaves no next one). next moves past every id used.
template <class Exists>
int32_t takeId(int32_t i, bool given, int32_t* ids, int32_t* next, Exists exists, int32_t exhausted, int32_t* id)
{
    // A 0 after the first given id is no id: it takes the next free one
    // rather than making item 0.
    if (given && ids[i] != 0) {
        *id = ids[i];
        if (*id == std::numeric_limits<int32_t>::max()) return exhausted;
        if (*id >= 1 && *id < *next) {
            if (exists(*id)) return kDbStatusDuplicateKey;
        } else if (*id >= *next) {
            *next = *id + 1;
        }
        return 0;
    }
    *id = *next;
    if (*next < 1 || *next == std::numeric_limits<int32_t>::max()) return exhausted;
    ids[i] = *next;
    *next = *next + 1;
    return 0;
}

int32_t readTopology(int32_t id, LastTopology* t)
{
    if (id == g_module.topology.id) {
        *t = g_module.topology;
        return 0;
    }
    LastTopology read;
    read.id = id;
    if (DbFGetElemShape(id, &read.shape) != 0 || DbElemTopoGetNodeCount(id, &read.nodeCount) != 0 ||
        DbFGetElemTopNCorner(id, &read.corners) != 0) {
        if (DbLastSqlCode == -803) return kDbStatusDuplicateKey;
        DbSqlErrorReport(kElementSource, 160, "DbAbort during select - elem topology", DbLastSqlCode);
        DbSetErrorFlag();
        return kDbStatusEngineError;
    }
    g_module.topology = read;
    *t = read;
    return 0;
}

// Everything an interrupted call made goes again.
void dropNodes(const int32_t* ids, int32_t made, int32_t lastCreated)
{
    for (int32_t k = 0; k < made; ++k) {
        mDbDeleteNode(ids[k]);
        mDbDeleteNodeAnalysisIds(ids[k]);
        mDbDeleteNodeFromGroups(ids[k]);
    }
    tableClass(kDbNodeClass).lastCreatedKey = lastCreated;
}

void dropElements(const int32_t* ids, int32_t made, int32_t lastCreated)
{
    for (int32_t k = 0; k < made; ++k) {
        mDbUnlinkElementNodes(ids[k]);
        mDbDeleteElementFromGroups(ids[k]);
        mDbDeleteElement(ids[k]);
    }
    tableClass(kDbElementClass).lastCreatedKey = lastCreated;
}

// The node list of one element: its slots filled from the node ids, the
// distinct nodes in order of first use and the sums of the corner
// coordinates. The list goes again when a node is missing.
struct NodeList {
    DbPersistentPtr pointer{};
    int32_t distinct = 0;
    int32_t distinctIds[kDbMaxElementNodes];
    DbPersistentPtr distinctPointers[kDbMaxElementNodes];
    // In double: corners near the largest float would overflow a float sum.
    double sum[3] = {0, 0, 0};
};

// Node lookups found ahead for one element: its keys' records and places.
struct FoundNodes {
    int32_t count = 0;
    const DbPersistentPtr* pointers = nullptr;
    const DbIndexFound* where = nullptr;
};

DbIndexDescriptor* nodeKeyIndex()
{
    return &tableClass(kDbNodeClass).indexes[0];
}

int32_t buildNodeList(const LastTopology& t, const int32_t* nodeIds, NodeList* list, const FoundNodes* ahead = nullptr)
{
    const int32_t n = t.nodeCount;
    if (n == 0) return 0;
    if (const int32_t st = dbMalloc(0, n * static_cast<int32_t>(sizeof(DbPersistentPtr)), &list->pointer); st != 0)
        return st;
    const auto fail = [&](int32_t st) {
        dbFree(0, list->pointer);
        list->pointer = DbPersistentPtr{};
        return st;
    };
    void* address = nullptr;
    if (const int32_t st = dbAddressForWrite(list->pointer, &address); st != 0) return fail(st);
    auto* slots = static_cast<DbPersistentPtr*>(address);
    std::fill(slots, slots + n, DbPersistentPtr{});
    // All the nodes in one call (the corners of a brick lie in a few index
    // leaves); should one be missing, the lookups one by one find which.
    int32_t wanted[kDbMaxElementNodes];
    DbPersistentPtr found[kDbMaxElementNodes];
    int32_t count = 0;
    for (int32_t j = 0; j < n; ++j)
        if (nodeIds[j] != 0 || j < t.corners) wanted[count++] = nodeIds[j];
    bool allFound = false;
    if (ahead != nullptr && ahead->count == count) {
        // Found ahead: the index moves now as this element's own lookups
        // would move it.
        std::copy(ahead->pointers, ahead->pointers + count, found);
        dbIndexFollowLookups(nodeKeyIndex(), count, ahead->where);
        allFound = true;
    } else {
        allFound = mDbLookupNodeKeyIds(count, wanted, found) == 0;
    }
    // Eight nodes, none twice (a brick's usual list): each is a distinct node
    // of its own, in order, without a search.
    const bool allDistinct = allFound && n == 8 && count == 8 && utlEqualPairsOfEight(wanted) == 0;
    int32_t next = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t id = nodeIds[j];
        if (id == 0 && j >= t.corners) continue;
        DbPersistentPtr node{};
        if (allFound) {
            node = found[next++];
        } else if (const int32_t st = mDbLookupNodeKeyId(id, &node); st != 0) {
            return fail(st);
        }
        slots[j] = node;
        const int32_t* seen = allDistinct ? list->distinctIds + list->distinct
                                          : std::find(list->distinctIds, list->distinctIds + list->distinct, id);
        if (seen == list->distinctIds + list->distinct) {
            list->distinctIds[list->distinct] = id;
            list->distinctPointers[list->distinct] = node;
            ++list->distinct;
        }
        if (j < t.corners) {
            void* at = nullptr;
            if (const int32_t st = dbAddressForRead(node, &at); st != 0) return fail(st);
            const auto* record = static_cast<const DbNodeRecord*>(at);
            list->sum[0] += double{dbNarrowToFloat(record->x)};
            list->sum[1] += double{dbNarrowToFloat(record->y)};
            list->sum[2] += double{dbNarrowToFloat(record->z)};
        }
    }
    return 0;
}

} // namespace

const FemShapeTopology* femShapeTable()
{
    return kShapeTable;
}

int32_t FemGetCorvala25Etop(int32_t shape, int32_t nodeCount, int32_t* topology)
{
    for (const FemShapeTopology& row : kShapeTable) {
        if (row.shape == shape && row.nodeCount == nodeCount) {
            *topology = row.topology;
            return 0;
        }
    }
    return 1;
}

int32_t FEM_GET_CORVALA25_ETOP(const int32_t* shape, const int32_t* nodeCount, int32_t* topology)
{
    return FemGetCorvala25Etop(*shape, *nodeCount, topology);
}

int32_t createNodes(int32_t count, const int32_t* referenceFrames, const int32_t* analysisFrames,
                    const float* xyzFloat, const double* xyzDouble, int32_t groupId, int32_t* ids,
                    int32_t* failingId)
{
    int32_t next = 0;
    mDbGetNextNodeId(&next);
    int32_t group = 0;
    if (const int32_t st = dbCreationGroup(DbCreationKind::Nodes, groupId, &group); st != 0) return st;
    const int32_t step = progressStep(count, "Nodes");
    DbTableClass& cls = tableClass(kDbNodeClass);
    const int32_t lastCreated = cls.lastCreatedKey;
    // Each node's id stands as given, whatever stands before it: only a 0
    // takes a free id.
    const bool given = true;
    const auto exists = [](int32_t id) {
        DbNodeRecord* node = nullptr;
        return mDbGetNode(id, &node) == 0 && node != nullptr;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (interrupted(i)) {
            dropNodes(ids, i, lastCreated);
            return kDbCreationInterrupted;
        }
        int32_t id = 0;
        if (const int32_t st = takeId(i, given, ids, &next, exists, kDbNodeIdsExhausted, &id); st != 0) {
            cls.largestId = next - 1;
            *failingId = id;
            return st;
        }
        DbPersistentPtr pointer{};
        DbNodeRecord* node = mDbCreateNode(id, &pointer);
        if (node == nullptr) return kDbNoMemory;
        node->reserved4 = 0;
        if (xyzFloat != nullptr) {
            node->x = xyzFloat[3 * i];
            node->y = xyzFloat[3 * i + 1];
            node->z = xyzFloat[3 * i + 2];
        } else {
            node->x = xyzDouble[3 * i];
            node->y = xyzDouble[3 * i + 1];
            node->z = xyzDouble[3 * i + 2];
        }
        node->visible = 1;
        if (const int32_t st = mDbInsertNodeAnalysisIds(id, analysisFrames[i], referenceFrames[i]); st != 0)
            return st;
        mDbLinkNodeToGroup(id, node->visible != 0, group, pointer);
        if (step != 0 && i % step == 0) progressPercent(static_cast<int32_t>(int64_t{i} * 100 / count));
    }
    cls.largestId = next - 1;
    return 0;
}

int32_t DbFCreateNodes(int32_t count, const int32_t* referenceFrames, const int32_t* analysisFrames,
                       const float* xyz, int32_t groupId, int32_t* ids, int32_t* failingId)
{
    return createNodes(count, referenceFrames, analysisFrames, xyz, nullptr, groupId, ids, failingId);
}

namespace {

// Element i of a creation call: its id, record, node list, links, group and
// geometry. The takeId failures leave the largest id at next - 1, as the
// call's end does.
// The node lookups of the elements of a run that share the topology of the
// one at hand, found in one pass over the node index (which nothing in an
// element's creation changes); each element makes its lookups' cursor moves
// when it gets to them, so an element that fails before has made none. When
// a node is missing, the elements look theirs up one by one again.
struct NodesAhead {
    static constexpr int32_t kKeys = 512;
    static constexpr int32_t kElements = 64;

    int32_t first = 0;
    int32_t end = 0;  // no elements found ahead yet
    bool found = false;
    int32_t at[kElements + 1];
    int32_t keys[kKeys];
    DbPersistentPtr pointers[kKeys];
    DbIndexFound where[kKeys];

    // The lookups of element i, null when they are to be made by the element.
    const FoundNodes* of(int32_t i, int32_t count, int32_t maxNodes, const int32_t* topologies, const int32_t* nodeIds,
                         const LastTopology& t, FoundNodes* out)
    {
        if (t.nodeCount <= 0 || t.nodeCount > kKeys) return nullptr;
        if (i < first || i >= end) {
            first = i;
            end = i;
            int32_t keyCount = 0;
            at[0] = 0;
            while (end < count && end - first < kElements && topologies[end] == topologies[first] &&
                   keyCount + t.nodeCount <= kKeys) {
                const int32_t* ids = nodeIds + static_cast<int64_t>(end) * maxNodes;
                for (int32_t j = 0; j < t.nodeCount; ++j)
                    if (ids[j] != 0 || j < t.corners) keys[keyCount++] = ids[j];
                ++end;
                at[end - first] = keyCount;
            }
            found = keyCount > 0 && dbIndexFindMany(nodeKeyIndex(), keyCount, keys, pointers, where) == 0;
        }
        if (!found) return nullptr;
        const int32_t k = i - first;
        *out = FoundNodes{at[k + 1] - at[k], pointers + at[k], where + at[k]};
        return out;
    }
};

int32_t createElement(int32_t i, int32_t maxNodes, const int32_t* topologies, const int32_t* geometryKinds,
                      const int32_t* geometryIds, const int32_t* nodeIds, int32_t group, bool given, int32_t* ids,
                      int32_t* next, int32_t* failingId, NodesAhead* ahead = nullptr, int32_t count = 0)
{
    const auto exists = [](int32_t id) {
        DbElementRecord* element = nullptr;
        return mDbGetElement(id, &element) == 0 && element != nullptr;
    };
    int32_t id = 0;
    if (const int32_t st = takeId(i, given, ids, next, exists, kDbElementIdsExhausted, &id); st != 0) {
        tableClass(kDbElementClass).largestId = *next - 1;
        *failingId = id;
        return st;
    }
    LastTopology t;
    if (const int32_t st = readTopology(topologies[i], &t); st != 0) return st;
    if (t.nodeCount > maxNodes) return kDbTooFewNodeSlots;

    NodeList list;
    FoundNodes foundAhead;
    const FoundNodes* found =
        ahead != nullptr ? ahead->of(i, count, maxNodes, topologies, nodeIds, t, &foundAhead) : nullptr;
    if (const int32_t st = buildNodeList(t, nodeIds + static_cast<int64_t>(i) * maxNodes, &list, found); st != 0)
        return st;
    DbPersistentPtr pointer{};
    void* address = nullptr;
    int32_t st = mDbCreateElement(id, &pointer);
    if (st == 0) st = dbAddressForWrite(pointer, &address);
    if (st != 0) {
        if (list.pointer.segment != 0) dbFree(0, list.pointer);
        return st;
    }
    auto* element = static_cast<DbElementRecord*>(address);
    element->nodeCount = static_cast<uint8_t>(t.nodeCount);
    element->nodes = list.pointer;
    for (int32_t k = list.distinct - 1; k >= 0; --k) dbAddElementToNode(list.distinctPointers[k], pointer);
    element->shape = static_cast<uint8_t>(t.shape);
    element->topology = static_cast<uint8_t>(topologies[i] & 0xff);
    element->visible = 1;
    mDbAddElementToGroup(pointer, group);
    if (geometryKinds[i] != 0) {
        if (const int32_t gst = mDbInsertElementGeometry(id, geometryKinds[i], geometryIds[i], pointer); gst != 0)
            return gst;
    }
    if (t.corners != 0) {
        // The record may have moved while the links were written.
        if (const int32_t ast = dbAddressForWrite(pointer, &address); ast != 0) return ast;
        element = static_cast<DbElementRecord*>(address);
        for (int32_t k = 0; k < 3; ++k) element->centroid[k] = static_cast<float>(list.sum[k] / t.corners);
    }
    return 0;
}

} // namespace

int32_t DbFCreateElems(int32_t count, int32_t maxNodes, const int32_t* topologies, const int32_t* geometryKinds,
                       const int32_t* geometryIds, const int32_t* nodeIds, int32_t groupId, int32_t* ids,
                       int32_t* failingId)
{
    int32_t next = 0;
    mDbGetNextElementId(&next);
    int32_t group = 0;
    if (const int32_t st = dbCreationGroup(DbCreationKind::Elements, groupId, &group); st != 0) return st;
    const int32_t step = progressStep(count, "Elements");
    DbTableClass& cls = tableClass(kDbElementClass);
    const int32_t lastCreated = cls.lastCreatedKey;
    const bool given = count > 0 && ids[0] != 0;
    for (int32_t i = 0; i < count; ++i) {
        if (interrupted(i)) {
            dropElements(ids, i, lastCreated);
            return kDbCreationInterrupted;
        }
        if (const int32_t st =
                createElement(i, maxNodes, topologies, geometryKinds, geometryIds, nodeIds, group, given, ids, &next,
                              failingId);
            st != 0)
            return st;
        if (step != 0 && i % step == 0) progressPercent(static_cast<int32_t>(int64_t{i} * 100 / count));
    }
    cls.largestId = next - 1;
    return 0;
}

int32_t dbCreateElementsInTurn(int32_t count, int32_t maxNodes, const int32_t* topologies,
                               const int32_t* geometryKinds, const int32_t* geometryIds, const int32_t* nodeIds,
                               int32_t groupId, int32_t* ids, int32_t* failingId, int32_t* made)
{
    *made = 0;
    DbTableClass& cls = tableClass(kDbElementClass);
    int32_t next = 0;
    bool ask = true;
    NodesAhead ahead;
    for (int32_t i = 0; i < count; ++i) {
        // The next free id a call of its own would find: the largest of the
        // element, MPC and connector ids plus one. Only this run's elements
        // change it, so it is carried from one to the next unless an id below
        // 1, the end of the range, the MPC ids or an armed fault (which must
        // meet the lookups a call makes) say otherwise. The lookup also leaves
        // the id index's cursor on its last entry, where an insert leaves it
        // only for a new largest id; after any other id it is made again, so
        // an element failing before its insert leaves the cursor where its
        // own call would.
        if (ask) mDbGetNextElementId(&next);
        int32_t group = 0;
        if (const int32_t st = dbCreationGroup(DbCreationKind::Elements, groupId, &group); st != 0) return st;
        if (const int32_t st = createElement(i, maxNodes, topologies, geometryKinds, geometryIds, nodeIds, group,
                                             ids[i] != 0, ids, &next, failingId + i, &ahead, count);
            st != 0)
            return st;
        cls.largestId = next - 1;
        *made = i + 1;
        // An id below 1 is never next - 1 (next only grows past ids of 1 and up).
        ask = ids[i] != next - 1 || next < 1 || next == std::numeric_limits<int32_t>::max() ||
              dbElementSwitches().checkMpcIds != 0 || KdbFaultInjector::armed();
    }
    return 0;
}
