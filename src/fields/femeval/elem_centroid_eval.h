#pragma once
// Fields evaluated on a list of elements at one point each, the element's
// centroid or one of its nodes: elements grouped by type (shape and node
// count), each type's shape functions evaluated once at its centroid.
#include <cstdint>

inline constexpr int32_t kFldCentroidNoPool = 29001001;
inline constexpr int32_t kFldCentroidWeights = 64;
inline constexpr int32_t kFldTypeNameLength = 7;

extern "C" {

// Per element: id, shape, stored node count, nmax node ids, selector (0 the
// centroid, k > 0 its k-th node). results: per field nelem ncomp words;
// statuses: one per field. The last non-zero field status, or 29001001,
// 29005001, 29005002, or a node read's status.
int32_t FLD_EVAL_AT_ELEM_CENTROIDS(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                   const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                   const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                   float* results, int32_t* statuses, const int32_t* ncomp);
// Scalars with the caller's selector.
int32_t FLD_EVAL_ELEM_CENTROIDS_SEL(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                    const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                    const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                    float* results, int32_t* statuses);
// Vectors with the caller's selector; no-data results become 0.
int32_t FLD_EVAL_ELEM_CENTROIDS_VEC_SEL(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                        const int32_t* elemIds, const int32_t* nodeIds, const int32_t* selector,
                                        const int32_t* shapes, const int32_t* nodeCounts, const int32_t* fieldIds,
                                        float* results, int32_t* statuses);
// Scalars, resp. vectors (no-data results 0), at the centroids.
int32_t FLD_EVAL_ELEM_CENTROIDS(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                                const int32_t* nodeCounts, const int32_t* fieldIds, float* results,
                                int32_t* statuses);
int32_t FLD_EVAL_ELEM_CENTROIDS_VEC(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                                    const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                                    const int32_t* nodeCounts, const int32_t* fieldIds, float* results,
                                    int32_t* statuses);
// Scalars at every node: per field nelem nmax words, slot (element, node)
// at (element - 1) nmax + node; only each element's first nodeCount slots
// are written.
int32_t FLD_EVAL_ELEM_NODES(const int32_t* nelem, const int32_t* nmax, const int32_t* nfields,
                            const int32_t* elemIds, const int32_t* nodeIds, const int32_t* shapes,
                            const int32_t* nodeCounts, const int32_t* fieldIds, float* results, int32_t* statuses);

// The element-type table: per element its 1-based type; per type shape,
// node count and 7-character name. The caller sizes the table for nelem
// types. 0 or 29005001.
int32_t FldElemTypeTable(const int32_t* nelem, const int32_t* nmax, const int32_t* shapes, const int32_t* nodeCounts,
                         const int32_t* nodeIds, int32_t* typeOfElemOut, int32_t* ntypesOut, int32_t* typeShapes,
                         int32_t* typeCounts, char* typeNames);
// 64 weights a type: its shape functions at the shape's centroid; a point,
// a pyramid and any other shape weigh 1 on the first node. 0 or 29005002.
int32_t FldElemCentroidWeights(const int32_t* ntypes, const char* typeNames, const int32_t* nameLength,
                               const int32_t* typeShapes, float* weightsOut);
// Per element the coordinates of its selected node, or the weighted sum of
// its type's first nodes; rows (nmax an element) index nodeCoords (3 a row).
void FLD_ELEM_CENTROIDS(const int32_t* rows, const int32_t* nelem, const int32_t* nmax, const float* nodeCoords,
                        const int32_t* selector, const int32_t* typeOfElem, const float* weights,
                        const int32_t* typeCounts, float* centroidsOut);

} // extern "C"
