// The element and FEM-entity families of the cached evaluators, the choice
// of family for a region, and the entries of the by-reference Load/BC
// routines.
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_entries.h"
#include "regions/femeval/region_factory.h"
#include "regions/femeval/regions_seams.h"

namespace {

RegnElemEvaluator& fitElements(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().element, lbcId, regionId, &RegnFactory::createElemEvaluator);
}

RegnFemEvaluator& fitFem(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().fem, lbcId, regionId, &RegnFactory::createFemEvaluator);
}

}  // namespace

RegnEntityEvaluator& RegnElemEvalCreate(int32_t lbcId, int32_t regionId) { return fitElements(lbcId, regionId); }

RegnEntityEvaluator& RegnFemEvalCreate(int32_t lbcId, int32_t regionId) { return fitFem(lbcId, regionId); }

int32_t RegnElemEvalReset() {
  return AppEntryCall(kLbcApplicationBase,
                      [] { RegnGetFactory().resetElemEvaluator(&RegnGetCachedEvaluators().element); });
}

int32_t RegnFemEvalReset() {
  return AppEntryCall(kLbcApplicationBase, [] { RegnGetFactory().resetFemEvaluator(&RegnGetCachedEvaluators().fem); });
}

int32_t RegnElemRegionCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  *count = 0;
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    RegnElemEvalReset();
    *count = fitElements(lbcId, regionId).count();
  });
  if (status != 0) RegnElemEvalReset();
  return status;
}

int32_t RegnElemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* elemTopology, int32_t* elemId, int32_t* elemCornerCount, int32_t* elemNodeIds,
                          int32_t* elemNodePositions, int32_t* elemGeometryId) {
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    fitElements(lbcId, regionId)
        .getElements(excludeEvaluated, count, elemTopology, elemId, elemCornerCount, elemNodeIds, elemNodePositions,
                     elemGeometryId);
  });
  RegnElemEvalReset();
  return status;
}

int32_t RegnFemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                         int32_t* femTopology, int32_t* femEntityIds, int32_t* femSubIds) {
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    fitFem(lbcId, regionId).getFemEntities(excludeEvaluated, count, femTopology, femEntityIds, femSubIds);
  });
  RegnFemEvalReset();
  if (status != 0) *count = 0;
  return status;
}

RegnEntityEvaluator& LbcRegnCreateEvaluator(int32_t lbcId, int32_t regionId) {
  const RegnAppRegion region = RegnGetFactory().createAppRegion(lbcId, regionId);
  if (region.geoEntityType() == 0) return RegnFemEvalCreate(lbcId, regionId);
  switch (region.femEntityType()) {
    case 123: return RegnNodeEvalCreate(lbcId, regionId);
    case 124: return RegnElemEvalCreate(lbcId, regionId);
    case 153: return RegnFaceEvalCreate(lbcId, regionId);
    case 154: return RegnEdgeEvalCreate(lbcId, regionId);
    default:
      throw LbcInvalidFemTypeExcept(lbcId, region.geoEntityType(), region.femEntityType(), kLbcInvalidFemTypeCode);
  }
}

int32_t LbcRegnResetEvaluators() {
  const int32_t face = RegnFaceEvalReset();
  const int32_t edge = RegnEdgeEvalReset();
  const int32_t element = RegnElemEvalReset();
  const int32_t node = RegnNodeEvalReset();
  const int32_t fem = RegnFemEvalReset();
  for (const int32_t status : {fem, node, element, edge, face})
    if (status != 0) return status;
  return 0;
}

int32_t RegnEvalCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  *count = 0;
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    LbcRegnResetEvaluators();
    *count = LbcRegnCreateEvaluator(lbcId, regionId).count();
  });
  if (status != 0) LbcRegnResetEvaluators();
  return status;
}

int32_t RegnElemEvalCount(int32_t lbcId, int32_t regionId, int32_t, int32_t* count) {
  return RegnElemRegionCount(lbcId, regionId, count);
}

int32_t RegnElemEvalGet(int32_t lbcId, int32_t regionId, int32_t, int32_t* elemTopology, int32_t* elemId,
                        int32_t* count, int32_t* elemCornerCount, int32_t* elemNodeIds, int32_t* elemNodePositions,
                        int32_t* elemGeometryId) {
  return RegnElemRegionGet(lbcId, regionId, 1, count, elemTopology, elemId, elemCornerCount, elemNodeIds,
                           elemNodePositions, elemGeometryId);
}

int32_t RegnFemEvalGet(int32_t lbcId, int32_t regionId, int32_t, int32_t* count, int32_t* femTopology,
                       int32_t* femEntityIds, int32_t* femSubIds) {
  return RegnFemRegionGet(lbcId, regionId, 1, count, femTopology, femEntityIds, femSubIds);
}
