#pragma once
// The in-memory picture of one Load/BC with its type's application-region
// definitions: which region ids the type defines, and which FEM target type
// each valid geometric type of a region resolves to.
#include <cstdint>

inline constexpr int32_t kLbcMaxAppRegions = 3;
inline constexpr int32_t kLbcMaxValidTypes = 8;

struct LbcEntity {
  // Reads the Load/BC and its type's definitions (nothing for id 0);
  // failures throw LbcDbException. Definitions beyond the third are ignored.
  explicit LbcEntity(int32_t lbcId);

  // The position (0 to 2) of the region id; LbcInvalidAppRegionIdExcept.
  int32_t regionPosition(int32_t regionId) const;
  // The Load/BC's entity count in the region at the position.
  int32_t entityCount(int32_t position) const;
  int32_t allFemAt(int32_t position) const;
  // The FEM target type of a geometric type in the region;
  // LbcInvalidGeoTypeExcept, LbcInvalidAppRegionIdExcept.
  int32_t femTypeFor(int32_t regionId, int32_t geoType) const;

  int32_t lbcId = 0;
  char name[36] = {};
  int32_t category = 0;
  int32_t lbcTypeId = 0;
  int32_t cFrameId = 0;
  int32_t dynamicFlag = 0;
  float scaleFactor = 0;
  int32_t appRegionCount = 0;
  int32_t appRegionCouple = 0;
  int32_t appRegionOrder = 0;
  int32_t equivFlag = 0;
  int32_t modAcidFlag = 0;
  int32_t appRegionIds[kLbcMaxAppRegions] = {};
  int32_t targetElemDim[kLbcMaxAppRegions] = {};
  int32_t regionAllFem[kLbcMaxAppRegions] = {};
  int32_t validGeoTypeCount[kLbcMaxAppRegions] = {};
  int32_t validGeoTypes[kLbcMaxAppRegions][kLbcMaxValidTypes] = {};
  int32_t validFemTypes[kLbcMaxAppRegions][kLbcMaxValidTypes] = {};
};

// Builds Load/BC entities in the caller's storage.
class LbcFactory {
 public:
  LbcEntity createLbcEntity(int32_t lbcId) const { return LbcEntity(lbcId); }
};

LbcFactory& LbcGetFactory();
