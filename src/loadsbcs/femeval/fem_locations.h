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
// Node lists below are packed: entity i's entries follow entity i-1's.
// Corners of n entities of one code (0 element, 17 face, 18 or 1018 edge):
// per entity the count, node ids and 1-based positions in the element.
// -1 after a report, or after message 26006003 when no work array can be had.
int32_t LBC_GET_ELEM_CRN_NODE_INFO(const int32_t* n, const int32_t* code, const int32_t* ids, const int32_t* subIds,
                                   const int32_t* topologies, int32_t* cornerCounts, int32_t* cornerNodeIds,
                                   int32_t* cornerPositions);
// Every node of each element, positions 1 to its count; room for 64 per
// element. 0 or -1.
int32_t LBC_GET_ELEM_NODES(const int32_t* n, const int32_t* ids, int32_t* counts, int32_t* nodeIds,
                           int32_t* positions);
// The nodes whose position is within the topology's corners; 0 or -1.
int32_t LBC_ELEM_CORNER_NODES(const int32_t* n, const int32_t* topologies, const int32_t* counts,
                              const int32_t* nodeIds, const int32_t* positions, int32_t* cornerCounts,
                              int32_t* cornerNodeIds, int32_t* cornerPositions);
// The locations of one entity (n is 1) from its corner information, as
// LBC_FEM_LOCS gives them; node ids and positions always. 0 or -1.
int32_t LBC_ELEM_LOCS(const int32_t* category, const int32_t* n, const int32_t* topology, const int32_t* id,
                      const int32_t* code, const int32_t* subId, const int32_t* cornerCount,
                      const int32_t* cornerNodeIds, const int32_t* cornerPositions, const int32_t* frameCode,
                      int32_t* count, float* points, float* directions, int32_t* nodeIds, int32_t* nodePositions,
                      float* frames);
// An element's node ids (room 64), coordinates, parametric dimension and the
// topology's node parametric coordinates (3 per node); 0 or -1.
int32_t LBC_GET_ELEM_DATA(const int32_t* id, const int32_t* topology, int32_t* nodeCount, int32_t* nodeIds,
                          float* coords, int32_t* dimension, float* nodeParams);
// The parametric locations of one entity with their positions and node ids,
// and for faces and edges the sign and the two in-entity directions; 0 or -1.
int32_t LBC_GET_ELEM_EVAL_LOC(const int32_t* category, const int32_t* id, const int32_t* code, const int32_t* subId,
                              const int32_t* topology, const int32_t* nodeCount, const int32_t* nodeIds,
                              const float* nodeParams, const int32_t* cornerCount, const int32_t* dimension,
                              const float* cornerParams, int32_t* count, float* params, int32_t* positions,
                              int32_t* locationNodeIds, int32_t* sign, int32_t* index1, int32_t* index2);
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
