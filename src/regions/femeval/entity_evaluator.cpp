/*
 * Collects which entities of a region already stand in its Load/BC's FEM-region rows, appending to
 * the caller's list so that two type queries can share one list.
 */
#include "regions/femeval/entity_evaluator.h"

#include "db/fa/lbc/lbc_fem_region.h"
#include "regions/femeval/app_exceptions.h"

void RegnEntityEvaluator::evaluatedItems(int32_t entityType, bool withSubIds, RegnIntList* out) const {
  const int32_t lbcId = region_.lbcId();
  if (lbcId == 0) return;
  RegnThrowDbStatus(DbInitLbcFemRegionByLbc(lbcId), "DbInitLbcFemRegionByLbc", __FILE__, __LINE__);
  while (const LbcFemRegionRecord* row = DbNextLbcFemRegionByLbc()) {
    if (row->appRegionId != region_.regionId()) continue;
    if (entityType != 0 && row->entityType != entityType) continue;
    out->add(row->entityId);
    if (withSubIds) out->add(row->entitySubId);
  }
}

void RegnEntityEvaluator::excludedElements(int32_t entityType, int32_t otherType, RegnIntList* out) const {
  evaluatedItems(entityType, false, out);
  evaluatedItems(otherType, false, out);
  // An element with three rows is in the list three times until here.
  out->sortUnique();
}
