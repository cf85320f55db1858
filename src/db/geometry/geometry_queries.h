#pragma once
// Facts about stored geometry: ids and labels, reference blobs resolved to
// the referenced entity's blob, surface edge lists, vertex deviation, curve
// release and the hard-geometry test.
#include <cstdint>

int32_t mDbGetPointIdByLabel(int32_t label, int32_t* id);
int32_t mDbGetCurveIdByLabel(int32_t label, int32_t* id);
int32_t mDbGetSurfaceIdByLabel(int32_t label, int32_t* id);
int32_t mDbGetSolidIdByLabel(int32_t label, int32_t* id);
// 13000126 when the label is negative (the label is still given).
int32_t mDbGetPointLabel(int32_t id, int32_t* label);
int32_t mDbGetCurveLabel(int32_t id, int32_t* label);
int32_t mDbGetSurfaceLabel(int32_t id, int32_t* label);
int32_t mDbGetSolidLabel(int32_t id, int32_t* label);

int32_t mDbReleaseCurve(int32_t id);
// Kinds 1 point, 2 curve, 3 surface, 4 solid; always status 0.
int32_t mDbTestEntityHardGeom(int32_t kind, int32_t id, int32_t* used);

int32_t mDbResolveCurveRef(const int32_t* blob, const int32_t** result);
int32_t mDbResolveSurfaceRef(const int32_t* blob, const int32_t** result);
int32_t mDbResolveSolidRef(const int32_t* blob, const int32_t** result);
int32_t DbRecordDataOffset(const int32_t* header);

int32_t mDbCountSurfaceLoopEdges(int32_t surfaceId, int32_t n, int32_t* counts);
int32_t mDbGetSurfaceAttr(int32_t surfaceId, int32_t* count);
int32_t mDbGetMaxSurfaceLoopId(int32_t surfaceId, int32_t* max);

int32_t mDbMeasurePointPairs(const int32_t pairA[2], const int32_t pairB[2], double* deviation);
