#pragma once
// The factory of region objects and the process-wide cached evaluators,
// one per evaluator class, each built static and replaced by assignment.
#include <cstdint>

#include "regions/femeval/app_region.h"
#include "regions/femeval/edge_evaluator.h"
#include "regions/femeval/element_evaluators.h"
#include "regions/femeval/face_evaluator.h"
#include "regions/femeval/node_evaluator.h"

class RegnFactory {
 public:
  RegnAppRegion createAppRegion(int32_t lbcId, int32_t regionId) const { return RegnAppRegion(lbcId, regionId); }
  RegnNodeEvaluator createNodeEvaluator(const RegnAppRegion& region) const { return RegnNodeEvaluator(region); }
  RegnFaceEvaluator createFaceEvaluator(const RegnAppRegion& region) const { return RegnFaceEvaluator(region); }
  RegnEdgeEvaluator createEdgeEvaluator(const RegnAppRegion& region) const { return RegnEdgeEvaluator(region); }
  RegnElemEvaluator createElemEvaluator(const RegnAppRegion& region) const { return RegnElemEvaluator(region); }
  RegnFemEvaluator createFemEvaluator(const RegnAppRegion& region) const { return RegnFemEvaluator(region); }
  void resetNodeEvaluator(RegnNodeEvaluator* target) const { *target = RegnNodeEvaluator(); }
  void resetFaceEvaluator(RegnFaceEvaluator* target) const { *target = RegnFaceEvaluator(); }
  void resetEdgeEvaluator(RegnEdgeEvaluator* target) const { *target = RegnEdgeEvaluator(); }
  void resetElemEvaluator(RegnElemEvaluator* target) const { *target = RegnElemEvaluator(); }
  void resetFemEvaluator(RegnFemEvaluator* target) const { *target = RegnFemEvaluator(); }
};

RegnFactory& RegnGetFactory();
RegnAppRegion createAppRegion(int32_t lbcId, int32_t regionId);

// The cached evaluators; each starts empty with key (0, 0).
struct RegnCachedEvaluators {
  RegnNodeEvaluator node{1};
  RegnFaceEvaluator face{1};
  RegnEdgeEvaluator edge{1};
  RegnElemEvaluator element{1};
  RegnFemEvaluator fem{1};
};
RegnCachedEvaluators& RegnGetCachedEvaluators();

// Makes a cached evaluator fit (lbcId, regionId): unchanged when its key
// is the pair, else replaced by one built for the pair.
template <class Evaluator, class Create>
Evaluator& RegnFitEvaluator(Evaluator& cached, int32_t lbcId, int32_t regionId, Create create) {
  if (RegnEvaluatorLbcId(cached) == lbcId && RegnEvaluatorAppRegionId(cached) == regionId) return cached;
  const RegnAppRegion region = RegnGetFactory().createAppRegion(lbcId, regionId);
  const Evaluator built = (RegnGetFactory().*create)(region);
  cached = built;
  return cached;
}
