// The node family of the cached evaluators and the region-type entries.
#include "regions/femeval/region_entries.h"

#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_factory.h"

namespace {

// The reference is to the one cached node evaluator, so fitting another pair changes what earlier
// holders see: after (3, 1) and then (3, 2), both references give the nodes of region 2.
RegnNodeEvaluator& fitNodes(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().node, lbcId, regionId, &RegnFactory::createNodeEvaluator);
}

template <class Field>
int32_t regionField(int32_t lbcId, int32_t regionId, int32_t* out, Field field) {
  *out = 0;
  return AppEntryCall(kLbcApplicationBase, [&] {
    // Builds a new region for each question and leaves the cached evaluators alone; on failure the
    // output keeps the 0 set above.
    const RegnAppRegion region = RegnGetFactory().createAppRegion(lbcId, regionId);
    *out = (region.*field)();
  });
}

}  // namespace

RegnEntityEvaluator& RegnNodeEvalCreate(int32_t lbcId, int32_t regionId) { return fitNodes(lbcId, regionId); }

int32_t RegnNodeEvalReset() {
  return AppEntryCall(kLbcApplicationBase,
                      [] { RegnGetFactory().resetNodeEvaluator(&RegnGetCachedEvaluators().node); });
}

int32_t RegnNodeEvalCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  *count = 0;
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    // Without this reset a matching key would return the cached nodes, even if the model had
    // changed since. On success the new evaluator stays cached, so a following RegnNodeEvalGet for
    // the same pair need not collect again.
    RegnNodeEvalReset();
    *count = fitNodes(lbcId, regionId).count();
  });
  if (status != 0) RegnNodeEvalReset();
  return status;
}

int32_t RegnNodeEvalGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count, int32_t* nodeIds) {
  const int32_t status =
      AppEntryCall(kLbcApplicationBase, [&] { fitNodes(lbcId, regionId).getNodes(excludeEvaluated, count, nodeIds); });
  // Runs after success and failure alike, so the next request collects anew.
  RegnNodeEvalReset();
  return status;
}

int32_t RegnAppRegionFemType(int32_t lbcId, int32_t regionId, int32_t* femType) {
  return regionField(lbcId, regionId, femType, &RegnAppRegion::femEntityType);
}

int32_t RegnAppRegionGeoType(int32_t lbcId, int32_t regionId, int32_t* geoType) {
  return regionField(lbcId, regionId, geoType, &RegnAppRegion::geoEntityType);
}

int32_t RegnAppRegionCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  return regionField(lbcId, regionId, count, &RegnAppRegion::count);
}
