// Topology grid descriptions, cached per process for at most 100 topologies
// of the database, and the transfinite filling of an entity's grid.
#include "femeval/topo_grid.h"

#include <algorithm>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "femeval/element_lattice.h"
#include "femeval/int_search.h"

namespace {

// Result of describing one topology. described only says that an attempt was made, and status
// holds its outcome, so a topology that failed is not read from the database again until the cache
// is reset.
struct GridDescription {
    bool described = false;
    int32_t status = 0;
    int32_t dim = 0, p = 0, nodeCount = 0;
    int32_t positions[kLbcGridPoints] = {};
};

// ids is kept ascending, and grids[i] belongs to ids[i] for i below count, so the two arrays must
// always be refilled together.
struct TopoGridState {
    bool listed = false;
    int32_t count = 0;
    int32_t ids[kLbcCachedTopologies] = {};
    GridDescription grids[kLbcCachedTopologies];
};

TopoGridState& state()
{
    static TopoGridState s;
    return s;
}

// Number of lattice points, p to the power d. For d = 0 it gives 1, the single point of a point
// topology, and for p = 4 and d = 3 it gives 64, the full grid capacity.
int32_t pow(int32_t p, int32_t d)
{
    int32_t n = 1;
    for (int32_t a = 0; a < d; ++a) n *= p;
    return n;
}

// An empty database leaves the list unread, so that the next use reads it.
void listTopologies(TopoGridState& s)
{
    if (s.listed) return;
    int32_t n = 0;
    DbFCountElemTopos(&n);
    n = std::min(n, kLbcCachedTopologies);
    DbFGetElemTopoIds(&n, s.ids);
    // LBC_TOPO_GRID finds the row by binary search, which needs ascending ids.
    std::sort(s.ids, s.ids + n);
    s.count = n;
    // A new list can put another topology in the same row, so descriptions held for the old rows
    // are dropped.
    for (GridDescription& g : s.grids) g = GridDescription();
    s.listed = n > 0;
}

void describe(int32_t id, GridDescription& g)
{
    // The failure status is stored before the first read, so each early return below leaves a
    // finished description that answers "not found" without another attempt.
    g.described = true;
    g.status = kLbcTopoNotFound;
    int32_t dim = 0, order = 0, nodes = 0;
    float parametric[3 * kLbcGridPoints];
    // A topology of more nodes than the grid holds cannot be read into it.
    if (DbElemTopoGetNodeCount(id, &nodes) != 0 || nodes < 1 || nodes > kLbcGridPoints) return;
    if (DbFGetElemTopoInfo(id, &dim, &order, &nodes, parametric) != 0) return;
    // With p = 2 and dimension 0 the grid has one point, and LBC_BUILD_INTERP treats it as a
    // normal grid. A p of 1 would make it return kLbcSinglePoint instead.
    if (dim == 0) {
        g.dim = 0;
        g.p = 2;
        g.nodeCount = 1;
        g.positions[0] = 1;
        g.status = 0;
        return;
    }
    int32_t p = order + 1;
    // Two points per direction leave no lattice place for a node in the middle. A first-order quad
    // with a midface node therefore gets p = 3, with corners at indices 0 and 2 and the middle
    // node at index 1.
    if (p == 2) {
        int32_t midFaces = 0, midBodies = 0;
        DbElemTopoGetMidfaceCount(id, &midFaces);
        DbElemTopoGetMidbodyCount(id, &midBodies);
        if ((dim == 2 && midFaces > 0) || (dim == 3 && midBodies > 0)) p = 3;
    }
    g.dim = dim;
    g.p = p;
    g.nodeCount = nodes;
    // One point per direction has no lattice to place nodes on. The description is valid, but its
    // positions stay 0.
    if (p == 1) {
        g.status = 0;
        return;
    }
    // Beyond p = 4 in three dimensions the lattice would exceed 64 points. Returning here keeps
    // the "not found" status set at the start.
    if (p > 4 || dim > 3) return;
    for (int32_t i = 0; i < nodes; ++i)
        if (FLD_LATTICE_NODE_INDEX(parametric + 3 * i, &g.positions[i], &dim, &p) != 0) return;
    g.status = 0;
}

// Counts the directions in which a point lies strictly between the two ends. For p = 3, (0,2,0)
// gives 0 and is a corner, (1,0,2) gives 1 (edge), (1,1,0) gives 2 (face) and (1,1,1) gives 3
// (body).
int32_t interiorDirections(int32_t d, int32_t p, const int32_t ijk[3])
{
    int32_t m = 0;
    for (int32_t a = 0; a < d; ++a) m += ijk[a] > 0 && ijk[a] < p - 1;
    return m;
}

} // namespace

void LbcTopoGridReset() { state() = TopoGridState(); }

extern "C" {

int32_t LBC_TOPO_GRID(const int32_t* topologyId, int32_t* dim, int32_t* p, int32_t* nodeCount,
                      int32_t* positions)
{
    TopoGridState& s = state();
    listTopologies(s);
    const int32_t stride = 1;
    // The search gives a 1-based row, and anything below 1 is a miss. An empty list is not
    // searched.
    const int32_t row = s.count > 0 ? APP_BSEARCH_INT(topologyId, s.ids, &stride, &s.count) : 0;
    if (row < 1) return kLbcTopoNotFound;
    GridDescription& g = s.grids[row - 1];
    // Described on first request only; later calls reuse the stored result, failures included. The
    // outputs are written only when the status is 0.
    if (!g.described) describe(*topologyId, g);
    if (g.status != 0) return g.status;
    *dim = g.dim;
    *p = g.p;
    *nodeCount = g.nodeCount;
    // Copies all 64 words whatever the node count, so the caller's array must have the full size.
    // Entries past the last node are 0.
    std::memcpy(positions, g.positions, sizeof g.positions);
    return 0;
}

int32_t LBC_GRID_MISSING(const int32_t* dim, const int32_t* p, int32_t* count, int32_t* list)
{
    *count = 0;
    if (*p < 3 || *p > 4 || *dim < 2 || *dim > 3) return 0;
    const int32_t n = pow(*p, *dim);
    // The order matters to LBC_BUILD_INTERP, because a face point is blended from edge points and
    // a body point from face and edge points, which must be filled before it. For p = 3 in three
    // dimensions the list holds 12 edge, 6 face and 1 body position.
    for (int32_t m = 1; m <= *dim; ++m)
        for (int32_t position = 1; position <= n; ++position) {
            int32_t ijk[3];
            if (FldLatticeIndices(*dim, *p, position, ijk) && interiorDirections(*dim, *p, ijk) == m)
                list[(*count)++] = position;
        }
    return 0;
}

// A point with m interior directions gets 3^m - 1 sources: 2 on an edge, 8 on a face, 26 in the
// body. For the centre of a 3 by 3 face the four edge points weigh 0.5 each and the four corners
// -0.25 each, which adds up to 1.
int32_t LBC_GRID_BLEND(const int32_t* dim, const int32_t* p, const int32_t* position, int32_t* count,
                       int32_t* targets, float* factors)
{
    *count = 0;
    int32_t ijk[3];
    if (!FldLatticeIndices(*dim, *p, *position, ijk)) return 1;
    int32_t inner[3], m = 0;
    for (int32_t a = 0; a < *dim; ++a)
        if (ijk[a] > 0 && ijk[a] < *p - 1) inner[m++] = a;
    if (m == 0) return 1;
    // Boolean sum of the linear blends: every non-empty subset of the
    // interior directions, its directions moved to both ends.
    for (int32_t subset = 1; subset < (1 << m); ++subset) {
        const int32_t size = __builtin_popcount(subset);
        // Inclusion and exclusion: moving one direction adds, moving two subtracts what was
        // counted twice, and moving three adds again.
        const double sign = size % 2 == 1 ? 1.0 : -1.0;
        for (int32_t ends = 0; ends < (1 << size); ++ends) {
            int32_t at[3] = {ijk[0], ijk[1], ijk[2]};
            double factor = sign;
            for (int32_t b = 0, e = 0; b < m; ++b) {
                if (!(subset & (1 << b))) continue;
                const int32_t a = inner[b];
                const double t = double(ijk[a]) / (*p - 1);
                // Each bit of ends chooses the low or high end for one direction of the subset, so
                // e advances only for directions that belong to it.
                const bool high = ends & (1 << e++);
                factor *= high ? t : 1.0 - t;
                at[a] = high ? *p - 1 : 0;
            }
            targets[*count] = FldLatticePosition(*dim, *p, at[0], at[1], at[2]);
            factors[*count] = static_cast<float>(factor);
            ++*count;
        }
    }
    return 0;
}

int32_t LBC_BUILD_INTERP(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                         const float* nodeCoords, float* grid, int32_t* dim, int32_t* p)
{
    int32_t nodes = 0, positions[kLbcGridPoints];
    if (const int32_t st = LBC_TOPO_GRID(topologyId, dim, p, &nodes, positions); st != 0) return st;
    if (*p == 1) return kLbcSinglePoint;
    const int32_t n = pow(*p, *dim);
    int32_t slot[kLbcGridPoints] = {};
    // slot holds the 1-based point of each lattice position, with 0 for none. Nodes beyond the
    // shorter of the two counts are ignored.
    for (int32_t i = 0; i < std::min(nodes, *nNodes); ++i) slot[positions[i] - 1] = nodeIdx[i];
    // The first 2^dim positions are the corners. An empty corner repeats the one before it, which
    // collapses a side: slots 5, 6, 7, 0 become 5, 6, 7, 7. Going upward lets a run of empty
    // corners all take the last filled one.
    if (*dim >= 1)
        for (int32_t c = 1; c < (1 << *dim); ++c)
            if (slot[c] == 0) slot[c] = slot[c - 1];
    std::fill(grid, grid + 3 * n, 0.0f);
    bool complete = true;
    for (int32_t s = 0; s < n; ++s) {
        if (slot[s] > 0)
            std::copy(nodeCoords + 3 * (slot[s] - 1), nodeCoords + 3 * slot[s], grid + 3 * s);
        else
            complete = false;
    }
    if (*p == 2 || complete || *dim == 1) return 0;
    int32_t missing = 0, list[kLbcGridPoints];
    LBC_GRID_MISSING(dim, p, &missing, list);
    for (int32_t q = 0; q < missing; ++q) {
        const int32_t position = list[q];
        // The test is on slot and not on the coordinates, since a real node may lie at the origin.
        if (slot[position - 1] != 0) continue;
        int32_t count = 0, targets[kLbcBlendSources];
        float factors[kLbcBlendSources];
        LBC_GRID_BLEND(dim, p, &position, &count, targets, factors);
        for (int32_t c = 0; c < 3; ++c) {
            double sum = 0;
            for (int32_t k = 0; k < count; ++k) sum += factors[k] * grid[3 * (targets[k] - 1) + c];
            grid[3 * (position - 1) + c] = static_cast<float>(sum);
        }
    }
    return 0;
}

} // extern "C"
