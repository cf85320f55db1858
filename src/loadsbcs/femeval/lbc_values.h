#pragma once
// Values of a Load/BC's variables at its evaluation locations: constants
// copied, or fields evaluated on the mesh entities of the locations.
// Results are 3 reals per location, location-major, one block per
// evaluated variable.
#include <cstdint>

extern "C" {

// dst[3 (k - 1) + c] = src[k], c the 0-based component.
void SCATTER_XYZ(const float* src, const int32_t* n, const int32_t* component, float* dst);
// -1 for each real that holds the no-data marker, else 0.
void LBC_VEC_NODATA_FLAGS(const float* reals, int32_t* flags);
int32_t LBC_GET_SCA_VALUES(const int32_t* n, const int32_t* stride, const float* points, const float* constant,
                           const int32_t* fieldId, const int32_t* femType, const int32_t* ids, const int32_t* subIds,
                           const int32_t* elemTypeCodes, const int32_t* nodePositions, const float* dynValue,
                           float* out);
int32_t LBC_GET_VEC_VALUES(const int32_t* n, const int32_t* stride, const float* points, const float* constants,
                           const int32_t* fieldIds, int32_t* componentFlags, const int32_t* femType,
                           const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                           const int32_t* nodePositions, const float* dynValue, float* out);
// Groups of n locations each with its own constant(s) and field id(s).
int32_t LBC_GET_SCA_VALUES_N(const int32_t* groups, const int32_t* n, const int32_t* stride, const float* points,
                             const float* constants, const int32_t* fieldIds, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                             const int32_t* nodePositions, const float* dynValue, float* out);
int32_t LBC_GET_VEC_VALUES_N(const int32_t* groups, const int32_t* n, const int32_t* stride, const float* points,
                             const float* constants, const int32_t* fieldIds, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* elemTypeCodes,
                             const int32_t* nodePositions, int32_t* componentFlags, const float* dynValue,
                             float* out);
// Every variable with evalFlag not 0 in order; per-variable arrays of 3
// (componentFlags, fieldIds, reals, regionIds), per-entity arrays over all
// regions; 0 or -1.
int32_t LBC_EVAL_VALUES(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* nullVectorFlag,
                        int32_t* componentFlags, const int32_t* fieldIds, const float* reals, const int32_t* evalFlag,
                        const int32_t* regionIds, const int32_t* nRegions, const int32_t* entitiesPerRegion,
                        const int32_t* locationsPerEntity, const int32_t* femTypes, const int32_t* ids,
                        const int32_t* subIds, const int32_t* elemTypeCodes, const int32_t* nodePositions,
                        const float* points, const float* dynValue, float* values);

} // extern "C"
