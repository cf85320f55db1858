#pragma once
// Mesh-based fields: a field over the elements of a group whose node values
// live in a second field, evaluated at points by locating each point in an
// element and weighting the element's node values.
#include <cstdint>

inline constexpr int32_t kFldFemEmptyGroup = 30001435;
inline constexpr int32_t kFldFemEmptyGroupLocate = 30001412;
inline constexpr int32_t kFldFemBadComponents = 30001413;
inline constexpr int32_t kFldFemTopologyFailed = 30001414;
inline constexpr int32_t kFldFemNoPool = 30001416;
inline constexpr int32_t kFldFemBadValuesEntity = 30001420;
inline constexpr int32_t kFldFemWeightsFailed = 30001422;
inline constexpr int32_t kFldFemBadCoordinates = 30001423;
inline constexpr int32_t kFldFemNoRecords = 30001438;
inline constexpr int32_t kFldFemNoRecordsMessage = 30001441;
inline constexpr int32_t kFldFemStopped = 8107002;
inline constexpr int32_t kFldFemUnknownTopology = -1000;
inline constexpr int32_t kFldFemDefaultNodes = 64;

extern "C" {

// points(3, n) are read and may be overwritten (a frame coordinate held
// constant); results(ncomp, n), ncomp 1 or 3. extrap 3 gives 0 beyond the
// tolerance; the others the value at the best candidate element.
int32_t FIELD_EVAL_FEM_AT_POINTS(const int32_t* groupId, const int32_t* valuesFieldId, const int32_t* n,
                                 const int32_t* ncoord, const int32_t* ncomp, float* points, const int32_t* extrap,
                                 float* results, const int32_t* cid, const int32_t* nvar);
// Per point its nmax element node weights, element id (0: none), nearest
// point (3) and outside flag; no frame, no coordinate collapse.
int32_t FLD_LOCATE_POINTS_IN_GROUP(const int32_t* groupId, const int32_t* n, const int32_t* ncoord, float* points,
                                   const int32_t* extrap, const int32_t* nmax, float* weightsOut,
                                   int32_t* elemIdsOut, float* nearestOut, int32_t* flagsOut);
// The largest node count over the topologies of the group's elements (group
// 0: the whole model), 64 when there are none; the status of the reads.
int32_t FLD_MAX_NODES_PER_ELEM(const int32_t* groupId, int32_t* nmaxOut);

// Per element: nmax node ids, the shape and node count of its topology and
// the topology id; scratch holds 2 nelem words. 0, or -1000 for a topology
// the model lacks.
int32_t FLD_ELEM_TOPOLOGY_DATA(const int32_t* nelem, const int32_t* nmax, const int32_t* elemIds,
                               int32_t* nodeIdsOut, int32_t* shapeOut, int32_t* nodeCountOut, int32_t* scratch,
                               int32_t* topoOut);
// The point search in a word-pool array of its own; params 4 words a point.
int32_t FLD_LOCATE_POINTS(const int32_t* nelem, const int32_t* n, const int32_t* nmax, const int32_t* nodeCount,
                          const int32_t* shape, const int32_t* nodeIds, float* points, const float* tau,
                          const float* tol, const int32_t* tries, float* paramsOut, float* nearestOut,
                          const int32_t* extrap, int32_t* elemIndexOut, int32_t* flagOut, const int32_t* cid,
                          const int32_t* nvar);
// nmax weights a point; zeros for a point without element.
int32_t FLD_POINT_WEIGHTS(const int32_t* nodeIds, const int32_t* shape, const int32_t* nodeCount,
                          const float* params, float* weightsOut, const int32_t* nmax, const int32_t* n,
                          const int32_t* nelem, const int32_t* elemIds, const int32_t* elemIndex);
void FLD_POINT_ELEM_IDS(int32_t* elemIdsOut, const int32_t* elemIds, const int32_t* elemIndex, const int32_t* n);

// Node values of the group's elements from the values field: values(nmax,
// nelem) for scalars, values(3, nmax, nelem) for vectors, cleared by the
// caller. rowOut: each element's row among the field's distinct element ids.
int32_t FLD_FEM_ELEM_SCALARS(const int32_t* valuesFieldId, float* values, const int32_t* elemIds, int32_t* rowOut,
                             const int32_t* nelem, const int32_t* nmax);
int32_t FLD_FEM_NODE_VECTORS(const int32_t* valuesFieldId, float* values, const int32_t* elemIds, int32_t* rowOut,
                             const int32_t* nelem, const int32_t* nmax, const int32_t* nodeCount,
                             const int32_t* nodeIds);
// recordValues: 3 words a record; recordIds are made non-negative and
// sorted with perm.
int32_t FLD_FEM_NODAL_VECTOR_FILL(int32_t* recordIds, const float* recordValues, int32_t* perm, const int32_t* nelem,
                                  const int32_t* nmax, float* values, const int32_t* nodeIds, const int32_t* nrec,
                                  const int32_t* nodeCount);
// Weighted sums of the located points into results(ncomp, n).
int32_t FLD_FEM_COMBINE(const float* weights, const float* values, const int32_t* ncomp, const float* params,
                        const int32_t* nodeCount, float* results, const int32_t* n, const int32_t* nelem,
                        const int32_t* nmax, const int32_t* elemIndex, const int32_t* extrap,
                        const int32_t* outsideFlag);

// The material's record data selected by index (DbGetMaterialRecordData);
// countOut 0 unless read. Always 0.
int32_t FLD_MAT_DATA_FETCH(const int32_t* index, const int32_t* materialId, int32_t* countOut, float* data);

} // extern "C"
