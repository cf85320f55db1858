#pragma once
// Finite-element regions of LBCs: one LbcFemRegion row per finite-element
// entity an evaluated LBC reaches; made, walked per LBC, and removed per LBC
// or per entity item.
#include <cstdint>

#include "platform/schema/tables.h"

struct LbcFemRegionRecord {
  int32_t lbcId;
  int32_t entityType;
  int32_t entityId;
  int32_t entitySubId;        // full width: sub-ids go beyond 16 bits
  int32_t appRegionSetOrder;  // full width: regions hold more than 32767 entities
  int32_t femRegionSetOrder;  // full width, as the set order above
  uint8_t nodePosition;
  int32_t appRegionId;
  int32_t appRegionSet;
  int32_t femSet;
  int32_t femRegionId;
};

// The id a new row takes: one above the largest; raw engine results.
int32_t DbNextLbcFemRegionId(int32_t* next);
// The shared item of an entity, made when it has none; raw engine results.
int32_t DbLbcFemRegionItem(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionItem>* item);
// A new row (next id, the entity's item) bound to row; raw engine results.
int32_t DbCreateLbcFemRegionRow(int32_t lbcId, int32_t kind, int32_t id, int32_t subId, KdbRef<LbcFemRegion>* row);
// Removes every row of the LBC and marks it not evaluated; 0 when it has none.
int32_t DbDeleteLbcFemRegionByLbc(int32_t lbcId);
int32_t DbInitLbcFemRegionByLbc(int32_t lbcId);
// The next row of the walk, or null.
LbcFemRegionRecord* DbNextLbcFemRegionByLbc();
// Finite-element items: removes their rows, then releases the item.
int32_t DbDeleteItemLbcFemRegions(KdbRef<AppRegionItem>* item);

// Tests: forgets the walk.
void dbLbcFemRegionReset();
