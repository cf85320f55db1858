#pragma once
// Node lists of sets of elements for region evaluation; they read the
// element table, the node-to-element links and the topology cache.
#include <cstdint>

int32_t mDbGetElementsNodeIds(int32_t count, int32_t n, const int32_t* elementIds, int32_t* nodeIds);
int32_t DbFGetElemNodes(int32_t elementId, int32_t* count, int32_t* nodeIds);
int32_t mDbGetElementsCornerNodes(int32_t count, const int32_t* elementIds, int32_t* nodeIds);
int32_t mDbGetElementsOfNodes(int32_t count, const int32_t* nodeIds, int32_t n, int32_t* counts, int32_t* elementIds);
int32_t DbFGetAllElemEdgeNodes(int32_t count, const int32_t* elementIds, const int32_t* edgeNumbers, int32_t* counts,
                               int32_t* nodeIds, float* naturalCoords, int32_t* positions);
int32_t DbFGetAllFaceNodes(int32_t count, const int32_t* elementIds, const int32_t* faceNumbers, int32_t* counts,
                           int32_t* nodeIds, float* naturalCoords, int32_t* positions);
