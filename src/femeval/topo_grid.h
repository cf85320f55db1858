#pragma once
// Topology grids of element-like entities: each node of a topology placed on
// the lattice of (order + 1) points per parametric direction, the lattice
// points a grid synthesizes when no node sits there, their transfinite
// blending rules, and the interpolation grid of one entity.
#include <cstdint>

inline constexpr int32_t kLbcTopoNotFound = -999;
inline constexpr int32_t kLbcSinglePoint = 2;
// Largest lattice (HEX64) and largest blending rule (a body point: 6 face,
// 12 edge and 8 corner sources).
inline constexpr int32_t kLbcGridPoints = 64;
inline constexpr int32_t kLbcBlendSources = 26;
// Topologies whose grids are kept.
inline constexpr int32_t kLbcCachedTopologies = 100;

// Forgets the topology list and every grid description (a new database).
void LbcTopoGridReset();

extern "C" {

// Dimension (0 to 3), points per direction p, node count and the 1-based
// lattice position of every node (positions: kLbcGridPoints words). A point
// topology is one node at position 1, p = 2, dimension 0. 0, or -999 when
// the topology is not among the cached ones, has more than 64 nodes or more
// than 4 points per direction, or a node off the lattice.
int32_t LBC_TOPO_GRID(const int32_t* topologyId, int32_t* dim, int32_t* p, int32_t* nodeCount,
                      int32_t* positions);
// The non-corner lattice positions a grid synthesizes for (dim, p): edge
// points, then face points, then body points; none for p = 2 or dim < 2.
// list: kLbcGridPoints words. Always 0.
int32_t LBC_GRID_MISSING(const int32_t* dim, const int32_t* p, int32_t* count, int32_t* list);
// The sources and weights of one lattice point as the Boolean sum of linear
// blends along its interior directions (targets, factors: kLbcBlendSources
// each). 0, or 1 for a corner or a position outside the lattice.
int32_t LBC_GRID_BLEND(const int32_t* dim, const int32_t* p, const int32_t* position, int32_t* count,
                       int32_t* targets, float* factors);
// The interpolation grid of an entity: nodeIdx(1..nNodes) gives each
// topology node's 1-based point in nodeCoords (3 reals each; 0: no node).
// grid receives p^dim points of 3 reals in lattice order. 0, 2 when the
// topology has one point per direction, or the topology's status.
int32_t LBC_BUILD_INTERP(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                         const float* nodeCoords, float* grid, int32_t* dim, int32_t* p);

} // extern "C"
