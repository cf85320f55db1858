#pragma once
// Entries through which procedural code asks about a (Load/BC, region)
// pair: the cached evaluators of each family, their counts and entities,
// and the region's types. Every entry returns a status and posts the
// failures it returns; the create entries let exceptions pass.
#include <cstdint>

class RegnEntityEvaluator;

RegnEntityEvaluator& RegnNodeEvalCreate(int32_t lbcId, int32_t regionId);
int32_t RegnNodeEvalReset();
int32_t RegnNodeEvalCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnNodeEvalGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count, int32_t* nodeIds);

int32_t RegnAppRegionFemType(int32_t lbcId, int32_t regionId, int32_t* femType);
int32_t RegnAppRegionGeoType(int32_t lbcId, int32_t regionId, int32_t* geoType);
int32_t RegnAppRegionCount(int32_t lbcId, int32_t regionId, int32_t* count);

RegnEntityEvaluator& RegnElemEvalCreate(int32_t lbcId, int32_t regionId);
RegnEntityEvaluator& RegnFemEvalCreate(int32_t lbcId, int32_t regionId);
int32_t RegnElemEvalReset();
int32_t RegnFemEvalReset();
int32_t RegnElemRegionCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnElemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* elemTopology, int32_t* elemId, int32_t* elemCornerCount, int32_t* elemNodeIds,
                          int32_t* elemNodePositions, int32_t* elemGeometryId);
// count 0 on failure.
int32_t RegnFemRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                         int32_t* femTopology, int32_t* femEntityIds, int32_t* femSubIds);

// The family's evaluator for the region: FEM entities when the region
// names no geometry, else by its FEM target type (123, 124, 153, 154);
// LbcInvalidFemTypeExcept (26006025) for any other.
RegnEntityEvaluator& LbcRegnCreateEvaluator(int32_t lbcId, int32_t regionId);
// Resets every family; the first failure in the order FEM, node, element,
// edge, face.
int32_t LbcRegnResetEvaluators();
int32_t RegnEvalCount(int32_t lbcId, int32_t regionId, int32_t* count);

// Entries of the by-reference Load/BC routines; the flag is not read and
// evaluated entities are always left out.
int32_t RegnElemEvalCount(int32_t lbcId, int32_t regionId, int32_t flag, int32_t* count);
int32_t RegnElemEvalGet(int32_t lbcId, int32_t regionId, int32_t flag, int32_t* elemTopology, int32_t* elemId,
                        int32_t* count, int32_t* elemCornerCount, int32_t* elemNodeIds, int32_t* elemNodePositions,
                        int32_t* elemGeometryId);
int32_t RegnFemEvalGet(int32_t lbcId, int32_t regionId, int32_t flag, int32_t* count, int32_t* femTopology,
                       int32_t* femEntityIds, int32_t* femSubIds);

RegnEntityEvaluator& RegnFaceEvalCreate(int32_t lbcId, int32_t regionId);
RegnEntityEvaluator& RegnEdgeEvalCreate(int32_t lbcId, int32_t regionId);
int32_t RegnFaceEvalReset();
int32_t RegnEdgeEvalReset();
int32_t RegnFaceRegionCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnEdgeRegionCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnFaceRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* faceTopology, int32_t* faceElement, int32_t* faceNumber, int32_t* faceNodeCount,
                          int32_t* faceNodeIds, int32_t* faceNodePositions, int32_t* faceSolid, int32_t* faceSurface);
int32_t RegnEdgeRegionGet(int32_t lbcId, int32_t regionId, int32_t excludeEvaluated, int32_t* count,
                          int32_t* edgeTopology, int32_t* edgeElement, int32_t* edgeNumber, int32_t* edgeNodeCount,
                          int32_t* edgeNodeIds, int32_t* edgeNodePositions, int32_t* edgeSurface, int32_t* edgeCurve);

// The face and edge entries of the by-reference Load/BC routines.
int32_t RegnFaceEvalCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnEdgeEvalCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t RegnFaceEvalGet(int32_t lbcId, int32_t regionId, int32_t flag, int32_t* faceTopology, int32_t* faceElement,
                        int32_t* faceNumber, int32_t* count, int32_t* faceNodeCount, int32_t* faceNodeIds,
                        int32_t* faceNodePositions, int32_t* faceSolid, int32_t* faceSurface);
int32_t RegnEdgeEvalGet(int32_t lbcId, int32_t regionId, int32_t flag, int32_t* edgeTopology, int32_t* edgeElement,
                        int32_t* edgeNumber, int32_t* count, int32_t* edgeNodeCount, int32_t* edgeNodeIds,
                        int32_t* edgeNodePositions, int32_t* edgeSurface, int32_t* edgeCurve);
