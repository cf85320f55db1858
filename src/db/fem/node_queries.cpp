/*
 * Read-side queries over the node table, plus one write, updateNodes, which changes analysis
 * frames. The coordinate queries go through nodeRecord to the stored doubles and hand them out as
 * floats or doubles through writeLocation. The geometry count starts at DbFCountNodesForGeometry,
 * which adds the entity's own nodes and then descends through attached curves and points, summing
 * into one counter passed down by pointer. Store statuses travel up unchanged, except that a
 * normal end of a walk becomes 0 and a node that cannot be fetched becomes kDbNodeMissing.
 */
#include "db/fem/node_queries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_element_links.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/hard_geom_index.h"
#include "db/util/float_narrowing.h"
#include "db/util/int_list.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;

// Hard-geometry owner and attached classes.
constexpr int32_t kPointClass = 0;
constexpr int32_t kCurveClass = 1;
constexpr int32_t kSurfaceClass = 2;
// Geometry kinds of the node associations.
constexpr int32_t kPointKind = 1;
// One above the class number of the same entity: a curve is class 1 as an owner but kind 2 in a
// node association. The two numberings must not be mixed.
constexpr int32_t kCurveKind = 2;

// The element-update hooks do nothing in this system.
void elementFrameChanged(int32_t) {}

// Any failure of mDbGetNode comes out as null, so callers cannot tell an absent id from another
// store status.
const DbNodeRecord* nodeRecord(int32_t id)
{
    DbNodeRecord* node = nullptr;
    return mDbGetNode(id, &node) == 0 ? node : nullptr;
}

// Exactly one target is written, and the float one wins when both are given. With xyzFloat null,
// xyzDouble must be valid, as it is not tested.
void writeLocation(const DbNodeRecord& n, float* xyzFloat, double* xyzDouble)
{
    if (xyzFloat != nullptr) {
        xyzFloat[0] = dbNarrowToFloat(n.x);
        xyzFloat[1] = dbNarrowToFloat(n.y);
        xyzFloat[2] = dbNarrowToFloat(n.z);
    } else {
        xyzDouble[0] = n.x;
        xyzDouble[1] = n.y;
        xyzDouble[2] = n.z;
    }
}

// Running out of entries may be reported as 0 or as kDbNotFound; both mean a normal end, and any
// other status is a real error.
bool walkEnded(int32_t status)
{
    return status == 0 || status == kDbNotFound;
}

// Adds the nodes associated with one entity.
int32_t addNodesOf(int32_t kind, int32_t id, int32_t* sum)
{
    DbNodeGeometryIterator it;
    mDbInitNodesByGeometry(&it, kind, id);
    while (mDbNextNodeByGeometry(&it) != nullptr) ++*sum;
    // A null node ends the loop both at the end of the walk and on an error, so only it.status
    // tells them apart.
    return walkEnded(it.status) ? 0 : it.status;
}

struct Attached {
    int32_t cls;
    int32_t id;
};

// The hard geometry attached to an owner, read whole first: the walk's
// cursor is one for the process, so nothing else may walk meanwhile.
int32_t attachedTo(int32_t ownerClass, int32_t ownerId, std::vector<Attached>* out)
{
    out->clear();
    int32_t cls = 0, id = 0;
    // Filled by the walk calls but not used here; only class and id are kept.
    uint8_t data[16];
    int32_t st = mDbGetFirstEntityHardGeom(ownerClass, ownerId, &cls, &id, data);
    while (st == 0) {
        out->push_back({cls, id});
        st = mDbGetNextEntityHardGeom(&cls, &id, data);
    }
    return walkEnded(st) ? 0 : st;
}

// Nodes of the child curves and child points of an owner; the child curves
// go to curves when it is given. pointsOnly skips the curves.
int32_t addChildren(int32_t ownerClass, int32_t ownerId, int32_t* sum, DbIntList* curves = nullptr,
                    bool pointsOnly = false)
{
    std::vector<Attached> children;
    if (const int32_t st = attachedTo(ownerClass, ownerId, &children); st != 0) return st;
    for (const Attached& a : children) {
        int32_t st = 0;
        if (a.cls == kCurveClass && !pointsOnly) {
            if (curves != nullptr) listAdd(curves, a.id);
            st = addNodesOf(kCurveKind, a.id, sum);
        } else if (a.cls == kPointClass) {
            st = addNodesOf(kPointKind, a.id, sum);
        }
        if (st != 0) return st;
    }
    return 0;
}

// The child points of each collected curve.
int32_t addPointsOfCurves(const DbIntList& curves, int32_t* sum)
{
    for (int32_t i = 0; i < curves.count; ++i) {
        // pointsOnly is set because addChildren has already counted the curves attached to the
        // surface; here only the points sitting on those curves are added.
        if (const int32_t st = addChildren(kCurveClass, curves.items[i], sum, nullptr, true); st != 0) return st;
    }
    return 0;
}

// The ids at the head of each 12-byte entry of a record's list.
int32_t listIds(const void* record, int32_t countOffset, int32_t listOffset, std::vector<int32_t>* ids)
{
    ids->clear();
    const int32_t n = geomrec::word(record, countOffset);
    if (n <= 0) return 0;
    void* list = nullptr;
    if (const int32_t st = dbAddressForRead(geomrec::pointerAt(record, listOffset), &list); st != 0) return st;
    for (int32_t i = 0; i < n; ++i) ids->push_back(geomrec::word(list, i * geomrec::kEdgeEntrySize));
    return 0;
}

// Works in three steps: the curves and points attached to the surface, the points on those
// attached curves, then whatever is attached to each boundary edge.
int32_t countSurface(int32_t id, int32_t* sum)
{
    void* record = nullptr;
    if (const int32_t st = mDbGetSurfaceReadKeyId(id, &record); st != 0) return st;
    std::vector<int32_t> edges;
    if (const int32_t st = listIds(record, geomrec::kSurfaceEdgeCount, geomrec::kSurfaceEdges, &edges); st != 0)
        return st;
    DbIntList curves{};
    int32_t st = addChildren(kSurfaceClass, id, sum, &curves);
    if (st == 0) st = addPointsOfCurves(curves, sum);
    for (size_t i = 0; st == 0 && i < edges.size(); ++i) st = addChildren(kCurveClass, edges[i], sum);
    // Runs whether or not a step failed; the loops above stop on a bad status instead of
    // returning, so that the collected list is released on both paths.
    MemFree(kMemApplication, curves.items, __FILE__, __LINE__);
    return st;
}

// Visits the attached geometry of every face first, pooling the attached curves in one list so
// that their points are added in a single pass, and then the geometry attached to the edges of the
// solid.
int32_t countSolid(int32_t id, int32_t* sum)
{
    void* record = nullptr;
    if (const int32_t st = mDbGetSolidReadKeyId(id, &record); st != 0) return st;
    std::vector<int32_t> faces;
    if (const int32_t st = listIds(record, geomrec::kSolidFaceCount, geomrec::kSolidFaces, &faces); st != 0)
        return st;
    DbIntList curves{};
    int32_t st = 0;
    for (size_t i = 0; st == 0 && i < faces.size(); ++i) st = addChildren(kSurfaceClass, faces[i], sum, &curves);
    if (st == 0) st = addPointsOfCurves(curves, sum);
    MemFree(kMemApplication, curves.items, __FILE__, __LINE__);
    if (st != 0) return st;

    DbBodyEdgeRecord body{id, 0, nullptr, nullptr};
    if (const int32_t est = DbGetNumberEdgesOnSolid(id, &body.count); est != 0) return est;
    // A solid without edges keeps what its faces have already added to the sum.
    if (body.count <= 0) return 0;
    // One block serves two arrays of count entries each: for 12 edges it is 96 bytes, with edges
    // at items 0 to 11 and values from item 12. It is released once, through buffer.
    const uint64_t bytes = 2 * static_cast<uint64_t>(body.count) * sizeof(int32_t);
    auto* buffer = static_cast<int32_t*>(MemAlloc(kMemApplication, bytes, __FILE__, __LINE__));
    if (buffer == nullptr) return kDbNoMemory;
    body.edges = buffer;
    body.values = buffer + body.count;
    st = DbGetBodyEdge(&body);
    for (int32_t i = 0; st == 0 && i < body.count; ++i) st = addChildren(kCurveClass, body.edges[i], sum);
    MemFree(kMemApplication, buffer, __FILE__, __LINE__);
    return st;
}

} // namespace

int32_t DbGetNodeXyz(DbNodeXyzItem* item)
{
    float xyz[3];
    if (const int32_t st = DbGetNodeLocation(item->id, xyz, nullptr); st != 0) return st;
    item->x = xyz[0];
    item->y = xyz[1];
    item->z = xyz[2];
    return 0;
}

// The coordinate outputs are left untouched when the node is missing.
int32_t DbGetNodeLocation(int32_t id, float* xyzFloat, double* xyzDouble)
{
    const DbNodeRecord* node = nodeRecord(id);
    if (node == nullptr) return kDbNodeMissing;
    writeLocation(*node, xyzFloat, xyzDouble);
    return 0;
}

int32_t DbFGetNode(int32_t id, float* xyz)
{
    return DbGetNodeLocation(id, xyz, nullptr);
}

int32_t DbGetNodesDataD(int32_t count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames,
                        float* xyzFloat, double* xyzDouble)
{
    bool missing = false;
    for (int32_t i = 0; i < count; ++i) {
        // Exactly one of f and d is non-null. Node i owns items 3 * i to 3 * i + 2, so the third
        // node starts at item 6.
        float* f = xyzFloat != nullptr ? xyzFloat + 3 * i : nullptr;
        double* d = xyzFloat == nullptr ? xyzDouble + 3 * i : nullptr;
        const DbNodeRecord* node = nodeRecord(ids[i]);
        if (node == nullptr) {
            missing = true;
            referenceFrames[i] = 0;
            analysisFrames[i] = 0;
            if (f != nullptr) std::fill(f, f + 3, 0.0f);
            else std::fill(d, d + 3, 0.0);
            continue;
        }
        // Unlike a missing node, a failed frame lookup stops the walk at once, and the entries
        // after it are not filled.
        if (const int32_t st = mDbGetNodeAnalysisIds(ids[i], &analysisFrames[i], &referenceFrames[i]); st != 0)
            return st;
        writeLocation(*node, f, d);
    }
    return missing ? kDbNodeMissing : 0;
}

int32_t DbGetNodesData(int32_t count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames,
                       float* xyz)
{
    return DbGetNodesDataD(count, ids, referenceFrames, analysisFrames, xyz, nullptr);
}

// Output slots beyond the last existing node keep their old contents, and a walk that cannot start
// also gives 0 with nothing written.
int32_t DbGetFirstNodeIds(int32_t count, int32_t* ids)
{
    DbNodeIterator it;
    if (count <= 0 || mDbInitNodes(&it) != 0) return 0;
    int32_t n = 0;
    for (const DbNodeRecord* node = mDbNextNode(&it); node != nullptr && n < count; node = mDbNextNode(&it))
        ids[n++] = node->id;
    return 0;
}

const DbNodeRecord* DbNodeExists(int32_t id)
{
    return nodeRecord(id);
}

// The location comes first, so a missing node returns before geometryKind, geometryId and data are
// touched.
int32_t DbGetNodeWithGeometryD(int32_t id, float* xyzFloat, double* xyzDouble, int32_t* geometryKind,
                               int32_t* geometryId, void* data)
{
    if (const int32_t st = DbGetNodeLocation(id, xyzFloat, xyzDouble); st != 0) return st;
    return mDbGetNodeGeometry(id, geometryKind, geometryId, data);
}

int32_t DbGetNodeWithGeometry(int32_t id, float* xyz, int32_t* geometryKind, int32_t* geometryId, void* data)
{
    return DbGetNodeWithGeometryD(id, xyz, nullptr, geometryKind, geometryId, data);
}

// Missing ids are skipped and reported at the end, while a failed frame update stops the loop;
// nodes handled before that keep their new frames.
int32_t updateNodes(int32_t count, const int32_t* ids, const int32_t* analysisFrames)
{
    int32_t point = -1, bar = -1;
    DbElemTopoIdByName("Point", &point);
    DbElemTopoIdByName("Bar2", &bar);
    bool missing = false;
    DbIntList elements{};
    int32_t status = 0;
    for (int32_t i = 0; i < count && status == 0; ++i) {
        DbPersistentPtr pointer{};
        // Only the existence of the node matters here; the pointer is not used further.
        if (mDbLookupNodeKeyId(ids[i], &pointer) != 0) {
            missing = true;
            continue;
        }
        DbNodeElementIterator it;
        mDbInitElementsByNode(&it, ids[i]);
        int32_t element = 0, position = 0, topology = 0;
        while (mDbNextElementByNode(&it, &element, &position, &topology) == 0) {
            // The topology from the walk is compared with the low byte of the ids looked up by
            // name. A name that was not found leaves -1, which becomes 255 in the comparison.
            if (topology == (point & 0xff) || topology == (bar & 0xff)) listAdd(&elements, element);
        }
        // Flag 1 selects the analysis frame alone, so the reference frame of an existing entry is
        // kept and the final 0 is ignored for it.
        status = mDbSetNodeAnalysisIds(ids[i], 1, analysisFrames[i], 0);
    }
    if (elements.count > 0) {
        // Two listed nodes can share an element; sorting brings equal ids together before
        // listNextOther steps through them.
        std::sort(elements.items, elements.items + elements.count);
        int32_t element = 0;
        while (listNextOther(&elements, &element) == 1) elementFrameChanged(element);
    }
    MemFree(kMemApplication, elements.items, __FILE__, __LINE__);
    if (status != 0) return status;
    return missing ? kDbNodeMissing : 0;
}

// The entity's own nodes are added for every kind, then the descent for its kind; a point has
// none. For kind 2 the owner class passed is 1. On a store error count is not written; with no
// nodes it is set to 0 and kDbNoNodesOnGeometry is returned.
int32_t DbFCountNodesForGeometry(int32_t kind, int32_t id, int32_t* count)
{
    int32_t sum = 0;
    int32_t st = addNodesOf(kind, id, &sum);
    if (st == 0 && kind == 2) st = addChildren(kCurveClass, id, &sum);
    if (st == 0 && kind == 3) st = countSurface(id, &sum);
    if (st == 0 && kind == 4) st = countSolid(id, &sum);
    if (st != 0) return st;
    *count = sum;
    return sum == 0 ? kDbNoNodesOnGeometry : 0;
}

extern "C" {

// Takes the count by pointer and hands the result back through the last argument instead of a
// return value.
void DB_GET_NODES(int32_t* count, const int32_t* ids, int32_t* referenceFrames, int32_t* analysisFrames, float* xyz,
                  int32_t* status)
{
    *status = DbGetNodesData(*count, ids, referenceFrames, analysisFrames, xyz);
}

void DB_UPDATE_NODE_ACID(int32_t* count, const int32_t* ids, const int32_t* analysisFrames, int32_t* status)
{
    *status = updateNodes(*count, ids, analysisFrames);
}

} // extern "C"
