#include "loadsbcs/femeval/fem_locations.h"

#include <algorithm>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_queries.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "loadsbcs/femeval/elem_orientation.h"
#include "loadsbcs/femeval/element_maps.h"
#include "loadsbcs/femeval/lbc_reports.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_sort.h"

namespace {

constexpr float kTol = 1e-6f;
constexpr int32_t kPointTopology = 1;

// The last topology read: consecutive elements of one topology read it once.
struct TopoCache {
    int32_t id = 0, dim = 0, nodeCount = 0, corners = 0;
    float params[3 * kLbcElemRoom] = {};
};
TopoCache g_topo;

int32_t fail(const char* callee, const char* caller, int32_t status)
{
    lbcReportCall(callee, caller, status);
    return -1;
}

int32_t topoData(int32_t topology, const char* caller)
{
    if (topology == g_topo.id && topology != 0)
        return 0;
    TopoCache t;
    std::fill(t.params, t.params + 3 * kLbcElemRoom, -1.0f);
    int32_t order = 0;
    if (const int32_t st = DbFGetElemTopoInfo(topology, &t.dim, &order, &t.nodeCount, t.params); st != 0)
        return fail("DB_GET_ELEM_TOPO_INFO", caller, st);
    if (const int32_t st = DbFGetElemTopNCorner(topology, &t.corners); st != 0)
        return fail("DB_GET_ELEM_TOP_NCORNER", caller, st);
    t.nodeCount = std::min(t.nodeCount, kLbcElemRoom);
    t.id = topology;
    g_topo = t;
    return 0;
}

struct Element {
    int32_t id = 0, topology = 0, code = 0, subId = 0;
    int32_t nodeIds[kLbcElemRoom] = {};
    float coords[3 * kLbcElemRoom] = {};
    // Corners of the entity: 1-based positions and their parametric points.
    int32_t nCorners = 0;
    int32_t cornerPositions[kLbcElemRoom] = {};
    float cornerParams[3 * kLbcElemRoom] = {};
};

struct Locations {
    int32_t count = 0, sign = 1, index1 = 1, index2 = 2;
    float params[3 * kLbcElemRoom] = {};
    int32_t positions[kLbcElemRoom] = {};
    int32_t nodeIds[kLbcElemRoom] = {};
};

int32_t readElement(Element& e, const char* caller)
{
    if (const int32_t st = topoData(e.topology, caller); st != 0)
        return st;
    if (const int32_t st = mDbGetElementNodeIds(e.id, kLbcElemRoom, e.nodeIds); st != 0)
        return fail("DB_GET_ELEMS", caller, st);
    for (int32_t i = 0; i < g_topo.nodeCount; ++i)
        if (e.nodeIds[i] != 0)
            if (const int32_t st = DbFGetNode(e.nodeIds[i], e.coords + 3 * i); st != 0)
                return fail("DB_GET_NODES", caller, st);
    return 0;
}

// Nodes of the face or edge (all of the element for code 0), ids and
// positions; corners are those at positions up to the corner count.
int32_t entityNodes(const Element& e, int32_t* count, int32_t* ids, float* natural, int32_t* positions,
                    const char* caller)
{
    if (e.code == kLbcCodeElement) {
        *count = g_topo.nodeCount;
        for (int32_t i = 0; i < *count; ++i) {
            ids[i] = e.nodeIds[i];
            positions[i] = i + 1;
            std::memcpy(natural + 3 * i, g_topo.params + 3 * i, 3 * sizeof(float));
        }
        return 0;
    }
    const bool face = e.code == kLbcCodeFace;
    const int32_t st = face ? DbFGetAllFaceNodes(1, &e.id, &e.subId, count, ids, natural, positions)
                            : DbFGetAllElemEdgeNodes(1, &e.id, &e.subId, count, ids, natural, positions);
    if (st != 0)
        return fail(face ? "DB_GET_ELEM_FACE_NODES" : "DB_GET_ELEM_EDGE_NODES", caller, st);
    return 0;
}

int32_t corners(Element& e)
{
    int32_t count = 0, ids[kLbcElemRoom], positions[kLbcElemRoom];
    float natural[3 * kLbcElemRoom];
    if (const int32_t st = entityNodes(e, &count, ids, natural, positions, "LBC_GET_ELEM_CRN_NODE_INFO"); st != 0)
        return st;
    e.nCorners = 0;
    for (int32_t i = 0; i < count; ++i)
        if (positions[i] <= g_topo.corners) {
            e.cornerPositions[e.nCorners] = positions[i];
            const int32_t k = e.nCorners++;
            std::memcpy(e.cornerParams + 3 * k, g_topo.params + 3 * (positions[i] - 1), 3 * sizeof(float));
        }
    return 0;
}

// Edge centre of a surface element from its corner points.
void edgeCentre(const Element& e, Locations& l)
{
    LBC_ELEM_FACE_SIGN(e.cornerParams, e.cornerParams + 3, &l.sign, &l.index1);
    const float* a = e.cornerParams;
    const float* b = e.cornerParams + 3;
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
    auto sum = [](const float* q) { return static_cast<int32_t>(q[0] + q[1] + 0.1f); };
    return sum(a) == 1 && sum(b) == 1 && a[0] != b[0];
}

void liftCollapsedCorner(float* q)
{
    if (q[0] > 0.9f && q[1] < 0.1f)
        q[1] = 1.0f;
}

int32_t evalLocations(int32_t category, Element& e, Locations& l)
{
    const char* caller = "LBC_GET_ELEM_EVAL_LOC";
    const bool edge = e.code == kLbcCodeEdge || e.code == kLbcCodeEdgeInPlane;
    const bool hypotenuse = edge && g_topo.dim == 2 && e.nCorners == 2 &&
                            onHypotenuse(e.cornerParams, e.cornerParams + 3);
    if (hypotenuse) {
        liftCollapsedCorner(e.cornerParams);
        liftCollapsedCorner(e.cornerParams + 3);
    }
    if (category == 2) {
        l.count = 1;
        if (e.code == kLbcCodeElement)
            return LBC_ELEM_CTR_UVW(&e.topology, &e.nCorners, e.cornerParams, l.params);
        if (e.code == kLbcCodeFace)
            return LBC_ELEM_CTR(&e.nCorners, e.cornerParams, l.params, &l.sign, &l.index1, &l.index2) == 0 ? 0 : -1;
        edgeCentre(e, l);
        return 0;
    }
    int32_t count = 0;
    if (const int32_t st = entityNodes(e, &count, l.nodeIds, l.params, l.positions, caller); st != 0)
        return st;
    float centre[3];
    if (e.code == kLbcCodeFace && LBC_ELEM_CTR(&e.nCorners, e.cornerParams, centre, &l.sign, &l.index1, &l.index2) != 0)
        return -1;
    if (hypotenuse)
        for (int32_t i = 0; i < count; ++i)
            liftCollapsedCorner(l.params + 3 * i);
    if (edge)
        LBC_ELEM_FACE_SIGN(e.cornerParams, e.cornerParams + 3, &l.sign, &l.index1);
    // Only nodes that are there.
    l.count = 0;
    for (int32_t i = 0; i < count; ++i)
        if (l.nodeIds[i] != 0) {
            const int32_t k = l.count++;
            l.nodeIds[k] = l.nodeIds[i];
            l.positions[k] = l.positions[i];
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
    LBC_EDGE_PARAM_SIDE(&count, params, &side, &tangent, &sign);
    for (int32_t i = 0; i < count; ++i) {
        float* f = frames + 9 * i;
        cross(f, f + 3, f + 6);
        if (VEC_CLEAN_NORMALIZE(&kTol, f + 6) != 0)
            return kLbcRegionFailed;
        if (side != 0) {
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
        cross(f + 6, f, f + 3);
        if (VEC_CLEAN_NORMALIZE(&kTol, f + 3) != 0)
            return kLbcRegionFailed;
    }
    return 0;
}

int32_t entityLocations(int32_t category, int32_t frameCode, Element& e, Locations& l, float* points,
                        float* directions, float* frames)
{
    if (const int32_t st = readElement(e, "LBC_ELEM_LOCS"); st != 0)
        return st;
    if (const int32_t st = corners(e); st != 0)
        return st;
    if (evalLocations(category, e, l) != 0)
        return -1;
    int32_t nodeIdx[kLbcElemRoom] = {};
    for (int32_t i = 0; i < g_topo.nodeCount; ++i)
        nodeIdx[i] = e.nodeIds[i] != 0 ? i + 1 : 0;
    const int32_t flag = frameCode == -1 ? 1 : 0;
    float rows[9 * kLbcElemRoom] = {};
    if (const int32_t st = LBC_ELEM_LOC_FRAMES(&e.id, &e.topology, &g_topo.nodeCount, nodeIdx, e.coords, &l.count,
                                               l.params, &flag, points, rows);
        st != 0) {
        lbcReportCall("LBC_ELEM_LOC_FRAMES", "LBC_ELEM_LOCS", st);
        return -1;
    }
    if (flag != 1)
        return 0;
    float reference[3] = {};
    const bool faceOfSolid = e.code == kLbcCodeFace && g_topo.dim == 3;
    if (faceOfSolid) {
        float element[3], face[3];
        LBC_FACE_ELEM_CENTROIDS(&g_topo.nodeCount, e.coords, &e.nCorners, e.cornerPositions, nodeIdx, element, face);
        for (int32_t c = 0; c < 3; ++c)
            reference[c] = face[c] - element[c];
        VEC_CLEAN_NORMALIZE(&kTol, reference);
    }
    LBC_ELEM_LOC_DIRECTIONS(&e.code, &g_topo.dim, &l.count, rows, &l.sign, reference, &l.index1, &l.index2,
                            directions);
    for (int32_t i = 0; i < l.count; ++i)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                frames[9 * i + 3 * c + r] = rows[9 * i + 3 * r + c];
    return 0;
}

} // namespace

void LbcElemDataReset()
{
    g_topo = TopoCache{};
}

extern "C" {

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
        centre[0] = centre[1] = centre[2] = 0.25f;
    } else if (dim == 3 && *cornerCount == 6) {
        centre[0] = centre[1] = kLbcThird;
        centre[2] = 0.5f;
    }
    return 0;
}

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
    MATH_UNIQUE_SORTED_INT(list, &count);
    const int32_t st = LBC_ETOP_MAX_NODES(&count, list, maxNodes);
    MEM_FREE_WORDS(&index);
    return st;
}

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
            nodeIds[h] = nodePositions[h] = 0;
            locationsPerEntity[i] = 1;
            ++h;
            continue;
        }
        Element e;
        e.id = ids[i];
        e.subId = subIds[i];
        const int32_t one = 1;
        ELEM_MAP_TYPE_CODES(&one, femTypes + i, &e.code);
        if (const int32_t st = DbFGetElemEtop(1, &e.id, &e.topology); st != 0)
            return fail("DB_GET_ELEM_ETOP", "LBC_FEM_LOCS", st);
        Locations l;
        if (entityLocations(*category, *frameCode, e, l, point, directions + 3 * h, frames + 9 * h) != 0)
            return -1;
        for (int32_t k = 0; k < l.count; ++k) {
            nodeIds[h + k] = *category == 3 ? l.nodeIds[k] : 0;
            nodePositions[h + k] = *category == 3 ? l.positions[k] : 0;
            if (*frameCode != -1) {
                std::memset(directions + 3 * (h + k), 0, 3 * sizeof(float));
                std::memset(frames + 9 * (h + k), 0, 9 * sizeof(float));
            }
        }
        if (e.topology == kPointTopology && l.count > 0)
            std::memcpy(point, e.coords, 3 * sizeof(float));
        locationsPerEntity[i] = l.count;
        h += l.count;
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
