/*
 * Turns the nodes, elements, faces and edges of a region into evaluation points with directions
 * and local frames. LBC_FEM_LOCS walks the entities with one running output index: a node is read
 * straight into its slot, while other entities get their corner nodes first and then pass through
 * LBC_ELEM_LOCS, which reads the element, picks parametric locations, maps them to points and, on
 * request, builds frames. The parametric work runs on local Element and Locations values, so the
 * caller's inputs stay unchanged. The topology cache is the state kept between calls and has to be
 * reset for a new database. The walk stops at the first failure with -1.
 */
#include "loadsbcs/femeval/fem_locations.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_queries.h"
#include "femeval/element_maps.h"
#include "femeval/lbc_reports.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "loadsbcs/femeval/elem_orientation.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/output/message_display.h"
#include "utilities/util/array_sort.h"

namespace {

constexpr float kTol = 1e-6f;
constexpr int32_t kPointTopology = 1;
constexpr int32_t kLbcBase = 26000000;
constexpr int32_t kNoCornerMemory = 26006003;
constexpr int32_t kEntityNotInMesh = 26006033;

// The last topology read: consecutive elements of one topology read it once.
struct TopoCache {
    // An id of 0 marks an empty cache; topoData does not treat topology 0 as a hit, so the empty
    // state can never be taken for data.
    int32_t id = 0, dim = 0, nodeCount = 0;
    float params[3 * kLbcElemRoom] = {};
};
// Outlives the calls that fill it. LBC_GET_ELEM_DATA reads it directly after topoData succeeds, so
// nothing that changes it may come between the two.
TopoCache g_topo;

// Reports the failing call with its status and gives -1, so callers can return the result
// directly; the original status survives only in the report.
int32_t fail(const char* callee, const char* caller, int32_t status)
{
    lbcReportCall(callee, caller, status);
    return -1;
}

// The nodes of a face or edge could not be read: the call, and the entity.
int32_t failAt(bool face, int32_t elementId, int32_t number, const char* caller, int32_t status)
{
    fail(face ? "DB_GET_ELEM_FACE_NODES" : "DB_GET_ELEM_EDGE_NODES", caller, status);
    const int32_t ints[2] = {number, elementId};
    const char* strings[] = {face ? "face" : "edge"};
    msgtoformc(kEntityNotInMesh, 4, kLbcBase, ints, nullptr, 1, strings);
    return -1;
}

// Makes g_topo describe the topology, reading it only when it differs from the last one. The read
// goes into a local copy that replaces the cache at the end, so a failed read leaves the previous
// entry intact. Node coordinates that the read does not write stay at -1.
int32_t topoData(int32_t topology, const char* caller)
{
    if (topology == g_topo.id && topology != 0)
        return 0;
    TopoCache t;
    std::fill(t.params, t.params + 3 * kLbcElemRoom, -1.0f);
    int32_t order = 0;
    if (const int32_t st = DbFGetElemTopoInfo(topology, &t.dim, &order, &t.nodeCount, t.params); st != 0)
        return fail("DB_GET_ELEM_TOPO_INFO", caller, st);
    // The arrays of Element hold 64 nodes; later loops and copies take their length from this
    // count, so it is cut here once.
    t.nodeCount = std::min(t.nodeCount, kLbcElemRoom);
    t.id = topology;
    g_topo = t;
    return 0;
}

// Nodes one entity of the code may hold.
int32_t roomOf(int32_t code)
{
    if (code == kLbcCodeElement)
        return kLbcElemRoom;
    // Both edge codes, 18 and 1018, share the edge room.
    return code == kLbcCodeFace ? kLbcFaceRoom : kLbcEdgeRoom;
}

// One entity as the location search sees it: the element's nodes with
// their natural coordinates, and the corners of the face, edge or element.
struct Element {
    Element(int32_t id_, int32_t topology_, int32_t code_, int32_t subId_)
        : id(id_), topology(topology_), code(code_), subId(subId_)
    {
    }
    int32_t id, topology, code, subId, dim = 0, nodeCount = 0;
    int32_t nodeIds[kLbcElemRoom] = {};
    float coords[3 * kLbcElemRoom] = {};
    float params[3 * kLbcElemRoom] = {};
    int32_t nCorners = 0;
    // Working copy: evalLocations may move a corner of a triangle's edge in here.
    float cornerParams[3 * kLbcElemRoom] = {};
};

struct Locations {
    // The defaults are also the answer for a whole element, for which no sign or direction is
    // worked out. index1 and index2 count parametric directions from 1.
    int32_t count = 0, sign = 1, index1 = 1, index2 = 2;
    float params[3 * kLbcElemRoom] = {};
    int32_t positions[kLbcElemRoom] = {};
    int32_t nodeIds[kLbcElemRoom] = {};
};

// Nodes of the face or edge (all of the element for code 0): ids, natural
// coordinates and positions.
int32_t entityNodes(const Element& e, int32_t* count, int32_t* ids, float* natural, int32_t* positions,
                    const char* caller)
{
    if (e.code == kLbcCodeElement) {
        *count = e.nodeCount;
        for (int32_t i = 0; i < *count; ++i) {
            ids[i] = e.nodeIds[i];
            // Absent nodes keep their place here, so a position stays the 1-based place in the
            // element even after evalLocations drops the nodes with id 0.
            positions[i] = i + 1;
            std::memcpy(natural + 3 * i, e.params + 3 * i, 3 * sizeof(float));
        }
        return 0;
    }
    const bool face = e.code == kLbcCodeFace;
    const int32_t st = face ? DbFGetAllFaceNodes(1, &e.id, &e.subId, count, ids, natural, positions)
                            : DbFGetAllElemEdgeNodes(1, &e.id, &e.subId, count, ids, natural, positions);
    if (st != 0)
        return failAt(face, e.id, e.subId, caller, st);
    return 0;
}

// Edge centre of a surface element from its corner points.
void edgeCentre(const Element& e, Locations& l)
{
    // Sets sign and index1 for the caller as well as for the branch below, so it is needed even
    // when the centre comes from the corners alone.
    LBC_ELEM_FACE_SIGN(e.cornerParams, e.cornerParams + 3, &l.sign, &l.index1);
    const float* a = e.cornerParams;
    const float* b = e.cornerParams + 3;
    // When both coordinates differ between the corners, the centre comes from the side found
    // above: index1 1 with sign 1 gives (0.5, 0), and with sign -1 it gives (0.5, 1). A lifted
    // triangle edge, (0, 1) to (1, 1), has equal second coordinates and takes the other branch.
    if (a[0] != b[0] && a[1] != b[1]) {
        l.params[l.index1 - 1] = 0.5f;
        l.params[l.index1 == 1 ? 1 : 0] = l.sign > 0 ? 0.0f : 1.0f;
    } else {
        const int32_t k = 3, two = 2;
        VEC_SUM_ROWS(e.cornerParams, &k, &two, l.params);
    }
}

// The map of a triangle collapses its corner (1, 1) onto (1, 0), so the
// edge from (0, 1) to (1, 0) is the side v = 1: its corner (1, 0) is taken
// at (1, 1), which the map puts at the same point.
bool onHypotenuse(const float* a, const float* b)
{
    // Adding 0.1 before truncation lets a sum such as 0.9999 count as 1. The corners (1, 0) and
    // (0, 1) both give 1 and differ in the first coordinate; (0, 0) gives 0 and (1, 1) gives 2, so
    // the other sides of a triangle or a square fail the test.
    auto sum = [](const float* q) { return static_cast<int32_t>(q[0] + q[1] + 0.1f); };
    return sum(a) == 1 && sum(b) == 1 && a[0] != b[0];
}

void liftCollapsedCorner(float* q)
{
    // Only a point near (1, 0) moves. A middle node at (0.5, 0.5) and the corner (0, 1) are left
    // alone, and a second call changes nothing, because the lifted point has a second coordinate
    // of 1.
    if (q[0] > 0.9f && q[1] < 0.1f)
        q[1] = 1.0f;
}

// A failing centre, sign or frame of an element: its status posted as the
// message, naming the element; -1.
int32_t postFailure(int32_t status, int32_t elementId)
{
    msgtoformc(status, 4, kLbcBase, &elementId, nullptr, 0, nullptr);
    return -1;
}

// Besides the centre this fills sign, index1 and index2, which is why evalLocations calls it even
// where the centre itself is not wanted.
int32_t faceCentre(Element& e, Locations& l, float* centre)
{
    const int32_t st = LBC_ELEM_CTR(&e.nCorners, e.cornerParams, centre, &l.sign, &l.index1, &l.index2);
    return st == 0 ? 0 : postFailure(st, e.id);
}

// Fills the locations of one entity: a single centre for category 2, otherwise one location for
// each node present. Corners on a triangle's slanted edge are lifted first, because the centre,
// the sign and the direction are all derived from them.
int32_t evalLocations(int32_t category, Element& e, Locations& l)
{
    const char* caller = "LBC_GET_ELEM_EVAL_LOC";
    const bool edge = e.code == kLbcCodeEdge || e.code == kLbcCodeEdgeInPlane;
    const bool hypotenuse = edge && e.dim == 2 && e.nCorners == 2 &&
                            onHypotenuse(e.cornerParams, e.cornerParams + 3);
    if (hypotenuse) {
        liftCollapsedCorner(e.cornerParams);
        liftCollapsedCorner(e.cornerParams + 3);
    }
    if (category == 2) {
        l.count = 1;
        // A centre location carries no node, so its node id and position stay 0 from the initial
        // values of Locations.
        if (e.code == kLbcCodeElement)
            return LBC_ELEM_CTR_UVW(&e.topology, &e.nCorners, e.cornerParams, l.params);
        if (e.code == kLbcCodeFace)
            return faceCentre(e, l, l.params);
        edgeCentre(e, l);
        return 0;
    }
    int32_t count = 0;
    if (const int32_t st = entityNodes(e, &count, l.nodeIds, l.params, l.positions, caller); st != 0)
        return st;
    float centre[3];
    // The centre is scratch here; the call is made for the sign and the two directions of the
    // face.
    if (e.code == kLbcCodeFace && faceCentre(e, l, centre) != 0)
        return -1;
    // The nodes were read afresh with their natural coordinates, so they need the same lift as the
    // corners; otherwise the node at (1, 0) would leave the side v = 1 that the corners now
    // describe.
    if (hypotenuse)
        for (int32_t i = 0; i < count; ++i)
            liftCollapsedCorner(l.params + 3 * i);
    if (edge)
        LBC_ELEM_FACE_SIGN(e.cornerParams, e.cornerParams + 3, &l.sign, &l.index1);
    // Only nodes that are there.
    l.count = 0;
    // Packs in place. With ids 7, 0, 9 and positions 1, 2, 3 the result is ids 7, 9 and positions
    // 1, 3. The write index never passes the read index, so no unread entry is overwritten.
    for (int32_t i = 0; i < count; ++i)
        if (l.nodeIds[i] != 0) {
            const int32_t k = l.count++;
            l.nodeIds[k] = l.nodeIds[i];
            l.positions[k] = l.positions[i];
            // Source and target are the same address until the first absent node is met, which
            // memcpy does not allow.
            std::memmove(l.params + 3 * k, l.params + 3 * i, 3 * sizeof(float));
        }
    return 0;
}

void cross(const float* a, const float* b, float* w)
{
    const int32_t one = 1;
    VEC_CROSS_N(&one, a, b, w);
}

// Frames of a surface element's locations from its tangents and the side.
int32_t surfaceFrames(int32_t count, const float* params, float* frames)
{
    int32_t side = 0, tangent = 1, sign = 1;
    // Gives one side, tangent and sign for all the points together, so the x axes of a set lying
    // on one side all follow the same parametric direction.
    LBC_EDGE_PARAM_SIDE(&count, params, &side, &tangent, &sign);
    for (int32_t i = 0; i < count; ++i) {
        float* f = frames + 9 * i;
        // On entry the first two rows hold the tangents left by LBC_EVAL_REGION. The normal has to
        // be formed first, since the steps below overwrite both rows.
        cross(f, f + 3, f + 6);
        if (VEC_CLEAN_NORMALIZE(&kTol, f + 6) != 0)
            return kLbcRegionFailed;
        if (side != 0) {
            // On a side that runs along the second parameter, the x axis is the second tangent.
            // With tangents (1, 0, 0) and (0, 1, 0), tangent 2 and sign -1, x becomes (0, -1, 0),
            // z stays (0, 0, 1) and y becomes z x x = (1, 0, 0).
            if (tangent == 2)
                std::memcpy(f, f + 3, 3 * sizeof(float));
            if (VEC_CLEAN_NORMALIZE(&kTol, f) != 0)
                return kLbcRegionFailed;
            if (sign < 0)
                for (int32_t c = 0; c < 3; ++c)
                    f[c] = -f[c];
        } else if (VEC_CLEAN_NORMALIZE(&kTol, f) != 0) {
            return kLbcRegionFailed;
        }
        // The tangents need not be perpendicular, so y is rebuilt from z and x; this makes the
        // frame orthogonal and right-handed.
        cross(f + 6, f, f + 3);
        if (VEC_CLEAN_NORMALIZE(&kTol, f + 3) != 0)
            return kLbcRegionFailed;
    }
    return 0;
}

// The corner information of one entity of the code.
struct Corners {
    int32_t count = 0;
    int32_t nodeIds[kLbcElemRoom] = {};
    int32_t positions[kLbcElemRoom] = {};
};

// Single-entity form of LBC_GET_ELEM_CRN_NODE_INFO; the room of 64 in Corners is enough for any
// code.
int32_t entityCorners(int32_t code, int32_t id, int32_t subId, int32_t topology, Corners& c)
{
    const int32_t one = 1;
    return LBC_GET_ELEM_CRN_NODE_INFO(&one, &code, &id, &subId, &topology, &c.count, c.nodeIds, c.positions);
}

} // namespace

// Clearing the id makes the next topoData call read again, even for the same topology number.
void LbcElemDataReset()
{
    g_topo = TopoCache{};
}

extern "C" {

// Starts from the corners' coordinates and replaces the result for the shapes named below. Other
// shapes, such as quadrilaterals and bricks, keep the value taken from the corners.
int32_t LBC_ELEM_CTR_UVW(const int32_t* topology, const int32_t* cornerCount, const float* cornerParams,
                         float* centre)
{
    const int32_t k = 3;
    VEC_SUM_ROWS(cornerParams, &k, cornerCount, centre);
    int32_t dim = 0;
    if (const int32_t st = DbFGetElemDimens(*topology, &dim); st != 0)
        return fail("DB_GET_ELEM_DIMENS", "LBC_ELEM_CTR_UVW", st);
    // Triangles, tetrahedra and wedges: the centroid in the element
    // library's natural coordinates, whatever inside nodes they carry; the
    // element map takes it inside the linear and the quadratic forms alike.
    if (dim == 2 && *cornerCount == 3) {
        centre[0] = centre[1] = kLbcThird;
    } else if (dim == 3 && *cornerCount == 4) {
        // Four corners also fit a quadrilateral, so the dimension has to be tested together with
        // the corner count.
        centre[0] = centre[1] = centre[2] = 0.25f;
    } else if (dim == 3 && *cornerCount == 6) {
        centre[0] = centre[1] = kLbcThird;
        centre[2] = 0.5f;
    }
    return 0;
}

// Loads everything the location code needs to know of one element. coords is written only for
// nodes that exist, so the caller should clear it first if it reads the other entries.
int32_t LBC_GET_ELEM_DATA(const int32_t* id, const int32_t* topology, int32_t* nodeCount, int32_t* nodeIds,
                          float* coords, int32_t* dimension, float* nodeParams)
{
    const char* caller = "LBC_GET_ELEM_DATA";
    if (const int32_t st = topoData(*topology, caller); st != 0)
        return st;
    // Ids that the read does not supply must be 0, because 0 is what marks an absent node from
    // here on.
    std::fill(nodeIds, nodeIds + g_topo.nodeCount, 0);
    if (const int32_t st = mDbGetElementNodeIds(*id, g_topo.nodeCount, nodeIds); st != 0)
        return fail("DB_GET_ELEMS", caller, st);
    for (int32_t i = 0; i < g_topo.nodeCount; ++i)
        if (nodeIds[i] != 0)
            if (const int32_t st = DbFGetNode(nodeIds[i], coords + 3 * i); st != 0)
                return fail("DB_GET_NODES", caller, st);
    *nodeCount = g_topo.nodeCount;
    *dimension = g_topo.dim;
    std::memcpy(nodeParams, g_topo.params, 3 * sizeof(float) * static_cast<size_t>(g_topo.nodeCount));
    return 0;
}

// Writes the packed lists for whole elements. Positions restart at 1 for each element: counts 3
// and 4 give 1, 2, 3, 1, 2, 3, 4.
int32_t LBC_GET_ELEM_NODES(const int32_t* n, const int32_t* ids, int32_t* counts, int32_t* nodeIds,
                           int32_t* positions)
{
    int32_t packed = 0;
    for (int32_t i = 0; i < *n; ++i) {
        if (const int32_t st = DbFGetElemNodes(ids[i], &counts[i], nodeIds + packed); st != 0)
            return fail("DB_GET_ELEM_NODES", "LBC_GET_ELEM_NODES", st);
        for (int32_t k = 0; k < counts[i]; ++k)
            positions[packed + k] = k + 1;
        packed += counts[i];
    }
    return 0;
}

// Filters packed node lists down to corners, relying on corners having the lowest positions in a
// topology. For an element with 4 corners and 8 nodes, positions 1 to 4 are kept and 5 to 8
// dropped.
int32_t LBC_ELEM_CORNER_NODES(const int32_t* n, const int32_t* topologies, const int32_t* counts,
                              const int32_t* nodeIds, const int32_t* positions, int32_t* cornerCounts,
                              int32_t* cornerNodeIds, int32_t* cornerPositions)
{
    int32_t topology = 0, corners = 0, from = 0, to = 0;
    for (int32_t i = 0; i < *n; ++i) {
        // The corner count is read again only when the topology changes, so lists grouped by
        // topology cost one read per group.
        if (i == 0 || topologies[i] != topology) {
            topology = topologies[i];
            if (const int32_t st = DbFGetElemTopNCorner(topology, &corners); st != 0)
                return fail("DB_GET_ELEM_TOP_NCORNER", "LBC_ELEM_CORNER_NODES", st);
        }
        cornerCounts[i] = 0;
        // from runs on through the packed input across elements, and to through the packed output;
        // resetting either per element would break the packing.
        for (int32_t k = 0; k < counts[i]; ++k, ++from)
            if (positions[from] <= corners) {
                cornerNodeIds[to] = nodeIds[from];
                cornerPositions[to++] = positions[from];
                ++cornerCounts[i];
            }
    }
    return 0;
}

// Reads the nodes of the entities into one pool block, then keeps the corners. A count of 0 or
// less succeeds and leaves the outputs untouched. All n entities share one code, which sets the
// room for each.
int32_t LBC_GET_ELEM_CRN_NODE_INFO(const int32_t* n, const int32_t* code, const int32_t* ids, const int32_t* subIds,
                                   const int32_t* topologies, int32_t* cornerCounts, int32_t* cornerNodeIds,
                                   int32_t* cornerPositions)
{
    if (*n <= 0)
        return 0;
    const char* caller = "LBC_GET_ELEM_CRN_NODE_INFO";
    const int32_t room = roomOf(*code);
    // Per entity there is one count, then room ids, room positions and 3 x room coordinates; the
    // factor 9 leaves 8 words over. One face takes 9 + 5 x 16 = 89 words, of which 81 are laid out
    // below. The sum is 64-bit so that a large n cannot wrap.
    const int64_t words = 9 * int64_t{*n} + 5 * int64_t{*n} * room;
    const int32_t size = static_cast<int32_t>(std::min<int64_t>(words, INT32_MAX));
    const int32_t zero = 0;
    int64_t index = 0;
    // size was clipped to the 32-bit limit, so the first test must stop the allocation; a clipped
    // block would be too small for the layout.
    if (words > INT32_MAX || MEM_ALLOC_WORDS(&size, &zero, &index) != 0) {
        msgtoformc(kNoCornerMemory, 4, kLbcBase, &size, nullptr, 0, nullptr);
        return -1;
    }
    // Pool indices count words from 1, hence the -1.
    int32_t* counts = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    int32_t* nodes = counts + *n;
    int32_t* positions = nodes + int64_t{*n} * room;
    float* natural = reinterpret_cast<float*>(positions + int64_t{*n} * room);
    int32_t st = 0;
    if (*code == kLbcCodeElement) {
        st = LBC_GET_ELEM_NODES(n, ids, counts, nodes, positions);
    } else {
        const bool face = *code == kLbcCodeFace;
        const int32_t got = face ? DbFGetAllFaceNodes(*n, ids, subIds, counts, nodes, natural, positions)
                                 : DbFGetAllElemEdgeNodes(*n, ids, subIds, counts, nodes, natural, positions);
        if (got != 0) {
            // The first entity whose nodes were not found is named.
            int32_t at = 0;
            // Stops at the last entity at the latest, so the index stays valid even when no count
            // is 0. Counts 4, 0, 0 name the second entity.
            while (at < *n - 1 && counts[at] != 0)
                ++at;
            st = failAt(face, ids[at], subIds[at], caller, got);
        }
    }
    if (st == 0)
        st = LBC_ELEM_CORNER_NODES(n, topologies, counts, nodes, positions, cornerCounts, cornerNodeIds,
                                   cornerPositions);
    // Reached after failures too, since the steps above record their status instead of returning;
    // an early return there would leak the block.
    MEM_FREE_WORDS(&index);
    return st == 0 ? 0 : -1;
}

// Works on copies of the inputs, because evalLocations moves corners, and writes the outputs only
// after it succeeds. Node coordinates in space are not needed at this stage.
int32_t LBC_GET_ELEM_EVAL_LOC(const int32_t* category, const int32_t* id, const int32_t* code, const int32_t* subId,
                              const int32_t* topology, const int32_t* nodeCount, const int32_t* nodeIds,
                              const float* nodeParams, const int32_t* cornerCount, const int32_t* dimension,
                              const float* cornerParams, int32_t* count, float* params, int32_t* positions,
                              int32_t* locationNodeIds, int32_t* sign, int32_t* index1, int32_t* index2)
{
    Element e(*id, *topology, *code, *subId);
    e.dim = *dimension;
    // The clamps keep the copies below inside the fixed arrays and turn a negative count into an
    // empty copy.
    e.nodeCount = std::clamp(*nodeCount, 0, kLbcElemRoom);
    e.nCorners = std::clamp(*cornerCount, 0, kLbcElemRoom);
    std::memcpy(e.nodeIds, nodeIds, sizeof(int32_t) * static_cast<size_t>(e.nodeCount));
    std::memcpy(e.params, nodeParams, 3 * sizeof(float) * static_cast<size_t>(e.nodeCount));
    std::memcpy(e.cornerParams, cornerParams, 3 * sizeof(float) * static_cast<size_t>(e.nCorners));
    Locations l;
    if (evalLocations(*category, e, l) != 0)
        return -1;
    *count = l.count;
    std::memcpy(params, l.params, 3 * sizeof(float) * static_cast<size_t>(l.count));
    std::memcpy(positions, l.positions, sizeof(int32_t) * static_cast<size_t>(l.count));
    std::memcpy(locationNodeIds, l.nodeIds, sizeof(int32_t) * static_cast<size_t>(l.count));
    *sign = l.sign;
    *index1 = l.index1;
    *index2 = l.index2;
    return 0;
}

// Runs one entity from element data to points and frames. The unnamed arguments, the entity count
// and the corner node ids, are not used; corners are identified by their positions alone.
int32_t LBC_ELEM_LOCS(const int32_t* category, const int32_t*, const int32_t* topology, const int32_t* id,
                      const int32_t* code, const int32_t* subId, const int32_t* cornerCount, const int32_t*,
                      const int32_t* cornerPositions, const int32_t* frameCode, int32_t* count, float* points,
                      float* directions, int32_t* nodeIds, int32_t* nodePositions, float* frames)
{
    Element e(*id, *topology, *code, *subId);
    if (LBC_GET_ELEM_DATA(id, topology, &e.nodeCount, e.nodeIds, e.coords, &e.dim, e.params) != 0)
        return -1;
    e.nCorners = std::clamp(*cornerCount, 0, kLbcElemRoom);
    // Picks the parametric coordinates of the corners out of the element's nodes by their 1-based
    // positions.
    LBC_GATHER_XYZ(&e.nCorners, e.params, cornerPositions, e.cornerParams);
    Locations l;
    if (LBC_GET_ELEM_EVAL_LOC(category, id, code, subId, topology, &e.nodeCount, e.nodeIds, e.params, &e.nCorners,
                              &e.dim, e.cornerParams, &l.count, l.params, l.positions, l.nodeIds, &l.sign, &l.index1,
                              &l.index2) != 0)
        return -1;
    int32_t nodeIdx[kLbcElemRoom] = {};
    // Tells the evaluation which nodes exist: the 1-based place of a node, or 0 for an absent one,
    // whose coordinates were never read.
    for (int32_t i = 0; i < e.nodeCount; ++i)
        nodeIdx[i] = e.nodeIds[i] != 0 ? i + 1 : 0;
    const int32_t flag = *frameCode == -1 ? 1 : 0;
    float rows[9 * kLbcElemRoom] = {};
    if (const int32_t st = LBC_ELEM_LOC_FRAMES(id, topology, &e.nodeCount, nodeIdx, e.coords, &l.count, l.params,
                                               &flag, points, rows);
        st != 0)
        return postFailure(st, *id);
    *count = l.count;
    std::memcpy(nodeIds, l.nodeIds, sizeof(int32_t) * static_cast<size_t>(l.count));
    std::memcpy(nodePositions, l.positions, sizeof(int32_t) * static_cast<size_t>(l.count));
    // Without frames, directions and frames are left as the caller had them; LBC_FEM_LOCS clears
    // them itself.
    if (flag != 1)
        return 0;
    // For the face of a solid this becomes the unit vector from the element's centroid to the
    // face's, pointing out through the face. It stays zero for every other entity.
    float reference[3] = {};
    if (e.code == kLbcCodeFace && e.dim == 3) {
        float element[3], face[3];
        LBC_FACE_ELEM_CENTROIDS(&e.nodeCount, e.coords, &e.nCorners, cornerPositions, nodeIdx, element, face);
        for (int32_t c = 0; c < 3; ++c)
            reference[c] = face[c] - element[c];
        VEC_CLEAN_NORMALIZE(&kTol, reference);
    }
    LBC_ELEM_LOC_DIRECTIONS(code, &e.dim, &l.count, rows, &l.sign, reference, &l.index1, &l.index2, directions);
    // Transposes each frame from axes as rows to axes as columns: the x component of the third
    // axis moves from entry 6 to entry 2.
    for (int32_t i = 0; i < l.count; ++i)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                frames[9 * i + 3 * c + r] = rows[9 * i + 3 * r + c];
    return 0;
}

// Evaluates the points and then completes the frames by element dimension. Results for dimensions
// other than 1 and 2 stay as LBC_EVAL_REGION wrote them.
int32_t LBC_ELEM_LOC_FRAMES(const int32_t* id, const int32_t* topology, const int32_t* nodeCount,
                            const int32_t* nodeIdx, const float* coords, const int32_t* count, const float* params,
                            const int32_t* frameFlag, float* points, float* frames)
{
    if (LBC_EVAL_REGION(topology, nodeCount, nodeIdx, coords, count, params, frameFlag, points, frames) != 0)
        return kLbcRegionFailed;
    if (*frameFlag != 1)
        return 0;
    int32_t dim = 0;
    if (DbFGetElemDimens(*topology, &dim) != 0)
        return kLbcRegionFailed;
    // A line element has only one tangent, so its frame needs the element's orientation. points is
    // passed both as framePoint and as the output, so it must already hold the positions evaluated
    // above.
    if (dim == 1)
        return ELEM_LOCAL_FRAMES(id, points, topology, nodeCount, nodeIdx, coords, count, params, frameFlag, points,
                                 frames);
    if (dim == 2)
        return surfaceFrames(*count, params, frames);
    return 0;
}

int32_t LBC_ETOP_MAX_NODES(const int32_t* n, const int32_t* topologies, int32_t* maxNodes)
{
    *maxNodes = 0;
    for (int32_t i = 0; i < *n; ++i) {
        int32_t count = 0;
        if (const int32_t st = DbElemTopoGetNodeCount(topologies[i], &count); st != 0)
            return fail("DB_GET_ELEM_TOP_NNODES", "LBC_ETOP_MAX_NODES", st);
        *maxNodes = std::max(*maxNodes, count);
    }
    return 0;
}

// Needs a copy of the list because the removal of repeats works in place and the caller's list is
// constant.
int32_t LBC_LIST_MAX_NODES(const int32_t* n, const int32_t* topologies, int32_t* maxNodes)
{
    *maxNodes = 0;
    if (*n <= 0)
        return 0;
    const int32_t zero = 0;
    int64_t index = 0;
    if (MEM_ALLOC_WORDS(n, &zero, &index) != 0) {
        lbcReportNoWorkArray();
        return -1;
    }
    int32_t* list = static_cast<int32_t*>(mempoolbase()) + (index - 1);
    std::memcpy(list, topologies, sizeof(int32_t) * *n);
    // Runs of one topology, as the entities of a region come, are read once.
    int32_t count = *n;
    // Only neighbours are merged: 5, 5, 7, 5 becomes 5, 7, 5. A repeat that remains costs another
    // read but cannot change the maximum.
    MATH_UNIQUE_SORTED_INT(list, &count);
    const int32_t st = LBC_ETOP_MAX_NODES(&count, list, maxNodes);
    MEM_FREE_WORDS(&index);
    return st;
}

// h is the next free location, and the outputs of an entity start there with their own strides of
// 3, 9 or 1. After a failure the entries of earlier entities are already written, but the call as
// a whole returns -1.
int32_t LBC_FEM_LOCS(const int32_t* category, const int32_t* frameCode, const int32_t* n, const int32_t* femTypes,
                     const int32_t* ids, const int32_t* subIds, int32_t* locationsPerEntity, float* points,
                     float* directions, int32_t* nodeIds, int32_t* nodePositions, float* frames)
{
    int32_t h = 0;
    for (int32_t i = 0; i < *n; ++i) {
        float* point = points + 3 * h;
        if (femTypes[i] == 123) {
            if (const int32_t st = DbFGetNode(ids[i], point); st != 0)
                return fail("DB_GET_NODES", "LBC_FEM_LOCS", st);
            std::memset(directions + 3 * h, 0, 3 * sizeof(float));
            std::memset(frames + 9 * h, 0, 9 * sizeof(float));
            // A node entity reports no node id or position in any category, and its direction and
            // frame are zero whatever frameCode is.
            nodeIds[h] = nodePositions[h] = 0;
            locationsPerEntity[i] = 1;
            ++h;
            continue;
        }
        int32_t code = 0, topology = 0;
        const int32_t one = 1;
        ELEM_MAP_TYPE_CODES(&one, femTypes + i, &code);
        if (const int32_t st = DbFGetElemEtop(1, ids + i, &topology); st != 0)
            return fail("DB_GET_ELEM_ETOP", "LBC_FEM_LOCS", st);
        Corners c;
        if (entityCorners(code, ids[i], subIds[i], topology, c) != 0)
            return -1;
        int32_t count = 0;
        if (LBC_ELEM_LOCS(category, &one, &topology, ids + i, &code, subIds + i, &c.count, c.nodeIds, c.positions,
                          frameCode, &count, point, directions + 3 * h, nodeIds + h, nodePositions + h,
                          frames + 9 * h) != 0)
            return -1;
        // LBC_ELEM_LOCS gives node ids in every category and leaves directions and frames alone
        // when none are asked for, so both are put right here.
        for (int32_t k = 0; k < count; ++k) {
            if (*category != 3)
                nodeIds[h + k] = nodePositions[h + k] = 0;
            if (*frameCode != -1) {
                std::memset(directions + 3 * (h + k), 0, 3 * sizeof(float));
                std::memset(frames + 9 * (h + k), 0, 9 * sizeof(float));
            }
        }
        // A point element sits at its node, so the node's coordinates replace the evaluated point
        // of the first location.
        if (topology == kPointTopology && count > 0 && c.count > 0)
            if (const int32_t st = DbFGetNode(c.nodeIds[0], point); st != 0)
                return fail("DB_GET_NODES", "LBC_FEM_LOCS", st);
        locationsPerEntity[i] = count;
        h += count;
    }
    return 0;
}

} // extern "C"

int32_t lbc_fem_locs(int32_t category, int32_t frameCode, int32_t n, const int32_t* femTypes, const int32_t* ids,
                     const int32_t* subIds, int32_t* locationsPerEntity, float* points, float* directions,
                     int32_t* nodeIds, int32_t* nodePositions, float* frames)
{
    return LBC_FEM_LOCS(&category, &frameCode, &n, femTypes, ids, subIds, locationsPerEntity, points, directions,
                        nodeIds, nodePositions, frames);
}
