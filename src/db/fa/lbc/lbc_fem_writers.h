#pragma once
// Writers of evaluated LBCs: one LbcFemRegion per reached entity with its
// LbcFemData rows, in a plain form and a form with set numbers and orders;
// and the walk over the application-region definitions of an LBC type.
#include <cstdint>

#include "platform/schema/tables.h"

// The per-region arrays (count entries) and the per-data-row arrays (the sum
// of dataCounts entries; three reals and three field ids a row). Byte values
// come as ints whose low byte is kept; a field id 0 or of no field leaves
// that reference null, an application-region id 0 leaves the region unset.
struct LbcFemRegionInput {
  int32_t count;
  const int32_t* entityTypes;
  const int32_t* entityIds;
  const int32_t* entitySubIds;
  const int32_t* nodePositions;
  const int32_t* appRegionIds;
  const int32_t* appRegionSetOrders;  // ordered form only
  const int32_t* appRegionSets;       // ordered form only
  const int32_t* femSets;             // ordered form only
  const int32_t* dataCounts;
  const int32_t* lbcVariables;
  const int32_t* dataTypes;
  const int32_t* scalarOrVectors;
  const int32_t* dynamicFlags;
  const int32_t* integerValues;
  const float* realValues;
  const int32_t* dynFieldIds;
};

// 0, or the first failure (a status or an engine result); rows written
// before it stay.
int32_t DbCreateLbcFemRegionData(int32_t lbcId, int32_t count, const int32_t* entityTypes, const int32_t* entityIds,
                                 const int32_t* entitySubIds, const int32_t* nodePositions,
                                 const int32_t* appRegionIds, const int32_t* dataCounts, const int32_t* lbcVariables,
                                 const int32_t* dataTypes, const int32_t* scalarOrVectors,
                                 const int32_t* dynamicFlags, const int32_t* integerValues, const float* realValues,
                                 const int32_t* dynFieldIds);
// The finite-element region set order counts up over regions whose region
// id, set and finite-element set are all 0, and is 1 for any other.
int32_t DbCreateLbcFemRegionDataOrdered(int32_t lbcId, int32_t count, const int32_t* entityTypes,
                                        const int32_t* entityIds, const int32_t* entitySubIds,
                                        const int32_t* nodePositions, const int32_t* appRegionIds,
                                        const int32_t* appRegionSetOrders, const int32_t* appRegionSets,
                                        const int32_t* femSets, const int32_t* dataCounts,
                                        const int32_t* lbcVariables, const int32_t* dataTypes,
                                        const int32_t* scalarOrVectors, const int32_t* dynamicFlags,
                                        const int32_t* integerValues, const float* realValues,
                                        const int32_t* dynFieldIds);

// Removes the data rows of one finite-element region; the first failing
// removal's engine result.
int32_t DbDeleteLbcFemData(const KdbRef<LbcFemRegion>& region);

// One process-wide scan. Start: always 0. Next: 13000085 with no scan,
// 13000117 after the last region (the scan then ends). label receives up
// to 47 characters of the data-box label and a NUL.
int32_t DbFGetAllApplGeoRegionDefns(int32_t lbcTypeId);
int32_t DbFGetNextApplGeoRegionDefn(int32_t* regionId, char* label);
int32_t fgalardf(int32_t mode, int32_t lbcTypeId, int32_t* regionId, char* label);

// 1 when the word holds the no-data marker 2147483647.
int32_t utlIsIntMax(const void* word);

// Tests: ends the scan.
void dbLbcFemWritersReset();
