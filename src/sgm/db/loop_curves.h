#pragma once
// The curve entities of a face's loops: each edge curve stored between
// vertex points or found among the stored curves, consecutive edges sharing
// their vertices; and the search for stored curves and points near a curve
// or a point.
#include <cstdint>

struct SgmTrimLoop;

// edgeRecords: 3 ints per edge (curve id, loop number, sense) and found: one
// flag per edge, both written from edgeIndex on, which moves past the loop.
// duplicateCheck: no two edges of the loop keep one stored curve.
void SgmDbCreateLoopCurves(const int32_t* surface, int32_t duplicateCheck, SgmTrimLoop* loop, int32_t loopNumber,
                           float tolerance, int32_t* edgeRecords, int32_t* found, int32_t* edgeIndex,
                           int32_t* foundCount, int32_t* degenerateCount, int32_t* status);

// Stored curves within tolerance of the curve that start or end near one of
// its two end vertices, nearest first. count: capacity in, number out.
int32_t SgmUGetCloseCurves(const int32_t* curve, const int32_t vertexIds[2], float tolerance, int32_t countOnly,
                           int32_t* count, int32_t* ids, float* deviations);
// Stored points within tolerance of a point. count: capacity in, number out.
// distances: squared, or, sorted nearest first, the distances themselves.
int32_t SgmUGetClosePoints(const float point[3], float tolerance, int32_t countOnly, int32_t sorted, int32_t* count,
                           int32_t* ids, float* distances);

// 1 when a CurveOnSurface edge lies on the seam of its closed parent.
int32_t SgmUIsoBoundaryEdge(const int32_t* curve, int32_t closedU, int32_t closedV);
