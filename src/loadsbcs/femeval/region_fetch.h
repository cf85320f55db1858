#pragma once
// The unevaluated FEM entities of one application region of a Load/BC,
// fetched through the evaluator family its kind needs, their count, and
// the size estimate of the region's FEM data. By-reference routines.
#include <cstdint>

extern "C" {

// 0, or -1 after a reported failure (a region id that is neither of the
// Load/BC's two regions included). regionFlags[i] 1: the i-th region
// names FEM entities. geoIds2 is used by faces and edges only.
int32_t LBC_DB_GET_UNEVAL(const int32_t* lbcId, const int32_t* regionId, const int32_t* dynamicFlag,
                          const int32_t regionFlags[3], const int32_t* femType, int32_t* count, int32_t* topologies,
                          int32_t* ids, int32_t* subIds, int32_t* assocCounts, int32_t* nodeIdBuffer,
                          int32_t* nodePositionBuffer, int32_t* geoIds1, int32_t* geoIds2);
int32_t LBC_DB_COUNT_UNEVAL(const int32_t* lbcId, const int32_t* regionId, const int32_t* femType,
                            const int32_t* option, int32_t* count);
// 0, -1, or 13000119 passed through from the region count.
int32_t LBC_SIZE_FEM_BY_AR(const int32_t* lbcId, const int32_t* category, const int32_t* targetElemDim,
                           const int32_t* femType, const int32_t* regionIndex, int32_t* size);

}  // extern "C"
