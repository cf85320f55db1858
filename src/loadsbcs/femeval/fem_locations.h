#pragma once
// Evaluation locations of the FEM entities of a Load/BC region: a node at
// its coordinates; an element, face or edge at its parametric centre
// (category 2) or at each of its nodes (categories 1 and 3), with the
// point, a direction and the local frame of each location.
#include <cstdint>

// Nodes a whole element, a face and an edge may hold.
inline constexpr int32_t kLbcElemRoom = 64;
inline constexpr int32_t kLbcFaceRoom = 16;
inline constexpr int32_t kLbcEdgeRoom = 4;

// Forgets the last topology read (a new database).
void LbcElemDataReset();

extern "C" {

// Per entity i: locationsPerEntity(i) locations, packed from the first;
// points and directions 3 reals, frames 9 (columns the axes), nodeIds and
// nodePositions in category 3 (0 otherwise). Outputs need room for 64
// locations per entity. frameCode -1 asks for frames and directions. 0 or -1.
int32_t LBC_FEM_LOCS(const int32_t* category, const int32_t* frameCode, const int32_t* n, const int32_t* femTypes,
                     const int32_t* ids, const int32_t* subIds, int32_t* locationsPerEntity, float* points,
                     float* directions, int32_t* nodeIds, int32_t* nodePositions, float* frames);
// Parametric centre of a whole element from its corners' coordinates; 0 or -1.
int32_t LBC_ELEM_CTR_UVW(const int32_t* topology, const int32_t* cornerCount, const float* cornerParams,
                         float* centre);
// Points (3 reals) and, with frameFlag 1, frames (9 reals as rows) of count
// parametric locations; 0, 29002030 or 30001431.
int32_t LBC_ELEM_LOC_FRAMES(const int32_t* id, const int32_t* topology, const int32_t* nodeCount,
                            const int32_t* nodeIdx, const float* coords, const int32_t* count, const float* params,
                            const int32_t* frameFlag, float* points, float* frames);
// The largest total node count over the topologies; 0 or -1.
int32_t LBC_ETOP_MAX_NODES(const int32_t* n, const int32_t* topologies, int32_t* maxNodes);
// The same over a list whose repeated neighbours are dropped first; -1 after
// message 26006004 when no work array can be had.
int32_t LBC_LIST_MAX_NODES(const int32_t* n, const int32_t* topologies, int32_t* maxNodes);

} // extern "C"

// Value-passing binding of the analysis-model access.
int32_t lbc_fem_locs(int32_t category, int32_t frameCode, int32_t n, const int32_t* femTypes, const int32_t* ids,
                     const int32_t* subIds, int32_t* locationsPerEntity, float* points, float* directions,
                     int32_t* nodeIds, int32_t* nodePositions, float* frames);
