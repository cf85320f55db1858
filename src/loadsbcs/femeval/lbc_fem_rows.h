#pragma once
// The FEM data of an evaluated Load/BC: one region row per evaluation
// location with one data row per evaluated variable that has a value there.
#include <cstdint>

extern "C" {

int32_t LBC_SUM_INTS(const int32_t* values, const int32_t* n);
// Per location: the entity's FEM type, id and sub id, the node position
// (already per location) and the id of its application region.
void LBC_EXPAND_TO_LOCATIONS(const int32_t* nRegions, const int32_t* entitiesPerRegion, const int32_t* femTypes,
                             const int32_t* ids, const int32_t* subIds, const int32_t* locationsPerEntity,
                             const int32_t* nodePositions, const int32_t* regionIds, int32_t* typesOut,
                             int32_t* idsOut, int32_t* subIdsOut, int32_t* positionsOut, int32_t* regionsOut);
// Variable-major blocks of k x L reals to location-major.
void LBC_VALUES_BY_LOCATION(const float* src, const int32_t* k, const int32_t* nLocations, const int32_t* nEval,
                            float* dst);
// Data rows of L locations; values location-major, 3 per evaluated variable.
void LBC_FEM_DATA_ROWS(const int32_t* dynamicFlag, const int32_t* nLocations, const int32_t* nVars,
                       const int32_t* varIds, const int32_t* scalarOrVector, const int32_t* dynFieldIds,
                       const int32_t* evalFlag, const float* values, const int32_t* nEval, int32_t* entries,
                       int32_t* varIdsOut, int32_t* dataTypes, int32_t* scalarOrVectorOut, int32_t* dynamicFlags,
                       int32_t* integerValues, float* realValues, int32_t* dynFieldsOut);
// nRegions 0 writes nothing, 1 and 2 write through the one- and two-region
// writers; 0 or -1.
int32_t LBC_FEM_REGION(const int32_t* lbcId, const int32_t* category, const int32_t* dynamicFlag,
                       const int32_t* nRegions, const int32_t* regionIds, const int32_t* entitiesPerRegion,
                       const int32_t* locationsPerEntity, const int32_t* femTypes, const int32_t* ids,
                       const int32_t* subIds, const int32_t* nodePositions, const int32_t* nVars,
                       const int32_t* varIds, const int32_t* scalarOrVector, const int32_t* nullVectorFlag,
                       const int32_t* componentFlags, const int32_t* dataTypes, const float* values,
                       const int32_t* dynFieldIds, const int32_t* evalFlag, const int32_t* appRegionIds,
                       const int32_t* nEval);

} // extern "C"
