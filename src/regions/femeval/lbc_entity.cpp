/*
 * Loads a Load/BC with the application regions its type defines and, per region, the accepted
 * geometry types beside their element types. The constructor reads all this once, and the lookups
 * answer from the stored arrays, except entityCount, which queries the database on each call. A
 * region's position in appRegionIds also indexes the other per-region arrays, so regionPosition is
 * the way in from a region id.
 */
#include "regions/femeval/lbc_entity.h"

#include <algorithm>

#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "femeval/target_types.h"
#include "regions/femeval/app_exceptions.h"

namespace {

constexpr int32_t kDefinitionLabelCapacity = 48;
constexpr int32_t kTypesRoom = 16;  // more than any two target-type names give

}  // namespace

LbcEntity::LbcEntity(int32_t id) : lbcId(id) {
  // Id 0 stands for no record: nothing is read and the other members keep their initial values.
  if (lbcId == 0) return;
  LbcThrowDbStatus(DbGetLbc_New(lbcId, name, &category, &lbcTypeId, targetElemDim, &dynamicFlag, &cFrameId,
                                &scaleFactor, regionAllFem, &appRegionCouple, &appRegionOrder, &equivFlag,
                                &modAcidFlag),
                   "DbGetLbc_New", __FILE__, __LINE__);

  // Sets up the scan that the loop below steps through, so it must come first.
  LbcThrowDbStatus(DbFGetAllApplGeoRegionDefns(lbcTypeId), "DbFGetAllApplGeoRegionDefns", __FILE__, __LINE__);
  int32_t st = 0;
  for (;;) {
    int32_t regionId = 0;
    char label[kDefinitionLabelCapacity] = {};
    if ((st = DbFGetNextApplGeoRegionDefn(&regionId, label)) != 0) break;
    // The type is expected to define at most three regions: later ones are
    // read to the end of the scan and not kept.
    if (appRegionCount < kLbcMaxAppRegions) appRegionIds[appRegionCount++] = regionId;
  }
  // st is nonzero however the loop ended, so this check has to tell the end of the scan from a
  // failed read.
  LbcThrowDbStatusEnd(st, "DbFGetNextApplGeoRegionDefn", __FILE__, __LINE__);

  for (int32_t i = 0; i < appRegionCount; ++i) {
    int32_t count = 0, dbTypes[kTypesRoom] = {}, femTypes[kTypesRoom] = {};
    LbcThrowDbStatus(LbcValidAppRegDbTypes(lbcId, lbcTypeId, category, targetElemDim[i], appRegionIds[i], &count,
                                           dbTypes, femTypes),
                     "LbcValidAppRegDbTypes", __FILE__, __LINE__);
    // Both type arrays are cut to the same count, as femTypeFor relies on entry k of one matching
    // entry k of the other.
    validGeoTypeCount[i] = std::min(count, kLbcMaxValidTypes);
    std::copy_n(dbTypes, validGeoTypeCount[i], validGeoTypes[i]);
    std::copy_n(femTypes, validGeoTypeCount[i], validFemTypes[i]);
  }
}

// Throws instead of returning a marker, so callers can index with the result unchecked.
int32_t LbcEntity::regionPosition(int32_t regionId) const {
  for (int32_t i = 0; i < appRegionCount; ++i)
    if (appRegionIds[i] == regionId) return i;
  throw LbcInvalidAppRegionIdExcept(lbcId, regionId, kLbcInvalidAppRegionIdCode);
}

int32_t LbcEntity::entityCount(int32_t position) const {
  int32_t ids[2] = {}, counts[2] = {};
  LbcThrowDbStatus(DbFCountLbcApplRegionEntity(lbcId, ids, counts), "DbFCountLbcApplRegionEntity", __FILE__,
                   __LINE__);
  // position is not checked here and must be below appRegionCount.
  const int32_t regionId = appRegionIds[position];
  for (int32_t k = 0; k < 2; ++k)
    if (ids[k] == regionId) return counts[k];
  // Beyond the first two regions of the Load/BC: counted directly.
  int32_t count = 0;
  LbcThrowDbStatus(DbLbcAppRegionEntityCount(lbcId, regionId, &count), "DbLbcAppRegionEntityCount", __FILE__,
                   __LINE__);
  return count;
}

int32_t LbcEntity::allFemAt(int32_t position) const {
  // A position out of range gives 0 instead of an error, and any nonzero flag becomes 1.
  return position >= 0 && position < kLbcMaxAppRegions && regionAllFem[position] != 0 ? 1 : 0;
}

// An unknown region already throws in regionPosition; an unaccepted type throws at the end.
int32_t LbcEntity::femTypeFor(int32_t regionId, int32_t geoType) const {
  const int32_t p = regionPosition(regionId);
  for (int32_t i = 0; i < validGeoTypeCount[p]; ++i)
    if (validGeoTypes[p][i] == geoType) return validFemTypes[p][i];
  throw LbcInvalidGeoTypeExcept(lbcId, geoType, kLbcInvalidGeoTypeCode);
}

LbcFactory& LbcGetFactory() {
  // Built on the first call; later calls return the same object.
  static LbcFactory factory;
  return factory;
}
