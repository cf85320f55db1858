// The element, face, edge and FEM-entity families of the cached
// evaluators, the choice of family for a region, and the entries of the
// by-reference Load/BC routines.
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/region_entries.h"
#include "regions/femeval/region_factory.h"

namespace {

// Pairs the element slot of the process-wide cache with the factory method that builds its kind.
// The three functions below do the same for their families, and slot and method must stay matched.
// Use the returned reference before the family's next reset.
RegnElemEvaluator& fitElements(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().element, lbcId, regionId, &RegnFactory::createElemEvaluator);
}

RegnFemEvaluator& fitFem(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().fem, lbcId, regionId, &RegnFactory::createFemEvaluator);
}

RegnFaceEvaluator& fitFaces(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().face, lbcId, regionId, &RegnFactory::createFaceEvaluator);
}

RegnEdgeEvaluator& fitEdges(int32_t lbcId, int32_t regionId) {
  return RegnFitEvaluator(RegnGetCachedEvaluators().edge, lbcId, regionId, &RegnFactory::createEdgeEvaluator);
}

// A family's count: always from a fresh evaluator; the family is reset
// after a failure.
template <class Fit, class Reset>
int32_t familyCount(int32_t* count, Fit fitted, Reset reset) {
  *count = 0;
  // The reset comes before fitted() so that an evaluator kept from an earlier call, even one for
  // the same region, is not counted again. Its status is dropped; only what happens inside this
  // call decides the result.
  const int32_t status = AppEntryCall(kLbcApplicationBase, [&] {
    reset();
    *count = fitted().count();
  });
  // After success the evaluator is left in the cache for a get that may follow; after a failure
  // nothing half-built may stay there.
  if (status != 0) reset();
  return status;
}

// A family's get: the family is reset afterwards, whatever the outcome.
template <class Body, class Reset>
int32_t familyGet(Body body, Reset reset) {
  // The status is taken before the reset, whose own status is dropped, so the caller learns how
  // the get itself went. A second get for the same region has to build its evaluator anew.
  const int32_t status = AppEntryCall(kLbcApplicationBase, body);
  reset();
  return status;
}

}  // namespace

// The four create functions do not go through AppEntryCall: an exception from the fitting reaches
// their caller, so they belong inside a call that turns it into a status, as in RegnEvalCount.
RegnEntityEvaluator& RegnElemEvalCreate(int32_t lbcId, int32_t regionId) { return fitElements(lbcId, regionId); }

RegnEntityEvaluator& RegnFemEvalCreate(int32_t lbcId, int32_t regionId) { return fitFem(lbcId, regionId); }

RegnEntityEvaluator& RegnFaceEvalCreate(int32_t lbcId, int32_t regionId) { return fitFaces(lbcId, regionId); }

RegnEntityEvaluator& RegnEdgeEvalCreate(int32_t lbcId, int32_t regionId) { return fitEdges(lbcId, regionId); }

int32_t RegnElemEvalReset() {
  return AppEntryCall(kLbcApplicationBase,
                      [] { RegnGetFactory().resetElemEvaluator(&RegnGetCachedEvaluators().element); });
}

int32_t RegnFemEvalReset() {
  return AppEntryCall(kLbcApplicationBase, [] { RegnGetFactory().resetFemEvaluator(&RegnGetCachedEvaluators().fem); });
}

int32_t RegnFaceEvalReset() {
  return AppEntryCall(kLbcApplicationBase, [] { RegnGetFactory().resetFaceEvaluator(&RegnGetCachedEvaluators().face); });
}

int32_t RegnEdgeEvalReset() {
  return AppEntryCall(kLbcApplicationBase, [] { RegnGetFactory().resetEdgeEvaluator(&RegnGetCachedEvaluators().edge); });
}

int32_t RegnElemRegionCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  // The return type is spelled out because a lambda without it would return the evaluator by
  // value, copying it instead of referring to the cached one.
  return familyCount(count, [&]() -> RegnEntityEvaluator& { return fitElements(lbcId, regionId); }, RegnElemEvalReset);
}

int32_t RegnFaceRegionCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  return familyCount(count, [&]() -> RegnEntityEvaluator& { return fitFaces(lbcId, regionId); }, RegnFaceEvalReset);
}

int32_t RegnEdgeRegionCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  return familyCount(count, [&]() -> RegnEntityEvaluator& { return fitEdges(lbcId, regionId); }, RegnEdgeEvalReset);
}

int32_t RegnElemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* elemTopology, int32_t* elemId, int32_t* elemCornerCount, int32_t* elemNodeIds,
                          int32_t* elemNodePositions, int32_t* elemGeometryId) {
  return familyGet(
      [&] {
        // Uses the family's own operation on the typed reference, with just the arrays elements
        // have, rather than the shared get with its face argument list.
        fitElements(lbcId, regionId)
            .getElements(excludeEvaluated, count, elemTopology, elemId, elemCornerCount, elemNodeIds,
                         elemNodePositions, elemGeometryId);
      },
      RegnElemEvalReset);
}

int32_t RegnFaceRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* faceTopology, int32_t* faceElement, int32_t* faceNumber, int32_t* faceNodeCount,
                          int32_t* faceNodeIds, int32_t* faceNodePositions, int32_t* faceSolid, int32_t* faceSurface) {
  return familyGet(
      [&] {
        // The final 0 is sortByElement, so a caller must not expect the faces in ascending element
        // order.
        fitFaces(lbcId, regionId)
            .getElementFaces(excludeEvaluated, count, faceTopology, faceElement, faceNumber, faceNodeCount,
                             faceNodeIds, faceNodePositions, faceSolid, faceSurface, 0);
      },
      RegnFaceEvalReset);
}

int32_t RegnEdgeRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* edgeTopology, int32_t* edgeElement, int32_t* edgeNumber, int32_t* edgeNodeCount,
                          int32_t* edgeNodeIds, int32_t* edgeNodePositions, int32_t* edgeSurface, int32_t* edgeCurve) {
  return familyGet(
      [&] {
        fitEdges(lbcId, regionId)
            .getElementEdges(excludeEvaluated, count, edgeTopology, edgeElement, edgeNumber, edgeNodeCount,
                             edgeNodeIds, edgeNodePositions, edgeSurface, edgeCurve, 0);
      },
      RegnEdgeEvalReset);
}

int32_t RegnFemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                         int32_t* femTopology, int32_t* femEntityIds, int32_t* femSubIds) {
  const int32_t status = familyGet(
      [&] { fitFem(lbcId, regionId).getFemEntities(excludeEvaluated, count, femTopology, femEntityIds, femSubIds); },
      RegnFemEvalReset);
  // A count of 0 after a failure keeps the caller from taking the number it passed in for the
  // number of entities returned.
  if (status != 0) *count = 0;
  return status;
}

RegnEntityEvaluator& LbcRegnCreateEvaluator(int32_t lbcId, int32_t regionId) {
  // This region only serves the choice of family; the evaluator is fitted from the two ids.
  const RegnAppRegion region = RegnGetFactory().createAppRegion(lbcId, regionId);
  // The geometry test comes first: a region with no geometry type goes to the FEM family even when
  // its FEM type is 153, which with geometry would select faces.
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
  // All five resets run before any status is looked at, so one failure does not leave the other
  // families cached. The statuses are then searched in reverse order: if the edge and node resets
  // both fail, the node status is returned.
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
    // All families are reset, not just one, because the family is known only after the region has
    // been read below.
    LbcRegnResetEvaluators();
    *count = LbcRegnCreateEvaluator(lbcId, regionId).count();
  });
  if (status != 0) LbcRegnResetEvaluators();
  return status;
}

// The unnamed third argument is part of the signature only and has no effect.
int32_t RegnElemEvalCount(int32_t lbcId, int32_t regionId, int32_t, int32_t* count) {
  return RegnElemRegionCount(lbcId, regionId, count);
}

// Here count stands after the element ids, while RegnElemRegionGet takes it before the topology;
// as all are int32_t pointers, the compiler would accept a swap. The fixed 1 leaves out elements
// already evaluated.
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

int32_t RegnFaceEvalCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  return RegnFaceRegionCount(lbcId, regionId, count);
}

int32_t RegnEdgeEvalCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  return RegnEdgeRegionCount(lbcId, regionId, count);
}

// count comes after the face numbers here and moves ahead of the topology in the call.
int32_t RegnFaceEvalGet(int32_t lbcId, int32_t regionId, int32_t, int32_t* faceTopology, int32_t* faceElement,
                        int32_t* faceNumber, int32_t* count, int32_t* faceNodeCount, int32_t* faceNodeIds,
                        int32_t* faceNodePositions, int32_t* faceSolid, int32_t* faceSurface) {
  return RegnFaceRegionGet(lbcId, regionId, 1, count, faceTopology, faceElement, faceNumber, faceNodeCount,
                           faceNodeIds, faceNodePositions, faceSolid, faceSurface);
}

int32_t RegnEdgeEvalGet(int32_t lbcId, int32_t regionId, int32_t, int32_t* edgeTopology, int32_t* edgeElement,
                        int32_t* edgeNumber, int32_t* count, int32_t* edgeNodeCount, int32_t* edgeNodeIds,
                        int32_t* edgeNodePositions, int32_t* edgeSurface, int32_t* edgeCurve) {
  return RegnEdgeRegionGet(lbcId, regionId, 1, count, edgeTopology, edgeElement, edgeNumber, edgeNodeCount,
                           edgeNodeIds, edgeNodePositions, edgeSurface, edgeCurve);
}
