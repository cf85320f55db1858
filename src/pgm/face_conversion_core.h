#pragma once
// The loops of a kernel face as the trimmed-surface builder takes them:
// runs of 12-word TrimSegment records in the unit square, with per-loop and
// per-curve counts and the parameter box the square maps onto.
#include <cstdint>

// The segment area the conversions hand the core: 4,000,000 bytes, room for
// this many records. A face that needs more is refused with kFaceNoRoom, as
// is one whose scratch counts or result blob would not fit.
inline constexpr int32_t kFaceAreaBytes = 4000000;
inline constexpr int32_t kFaceSegmentRecords = kFaceAreaBytes / 48;
inline constexpr int32_t kFaceNoRoom = 33;
inline constexpr int32_t kFaceNoMemory = 1000025;

extern "C" {
// 0 with *loops, the segments-per-loop and curves-per-loop lists, the
// segments-per-curve table (loop fastest) allocated with MemGet kind 1 for
// the caller, the records in segments and the box (u0, u1, v0, v1); else a
// code from 21 to 33 or 1000025, with nothing allocated and *loops 0.
int32_t PSFace2TrimSfCore(int32_t unused, const int32_t* face, int32_t* loops, int32_t** segmentsPerLoop,
                          int32_t** curvesPerLoop, int32_t** segmentsPerCurve, float* segments, double* box);
// One clamped two-dimensional B-spline as cubic Hermite segments, floats in
// mode 1, doubles otherwise; box the union of the segments' boxes. 0, or 1
// (too few vertices, not two-dimensional), 2 (order), 3 (one knot value), 4
// (ends not clamped, or a knot count that does not fit the vertices), 5 (a
// cubic with a simple interior knot); segments written before a failure
// stay counted.
int32_t PSFace2TrimSfLp2dCoef(int32_t mode, int32_t vertexCount, int32_t order, int32_t dimension,
                              int32_t periodic, int32_t knotCount, const double* knots, const double* vertices,
                              int32_t* segmentCount, void* out, double* box);
// A face that is its whole parameter box: one loop of the four unit-square
// edges. The tables hold one loop (segmentsPerCurve five entries).
int32_t PSFace2TrimSfLoopLessFace(int32_t oneLoop, const int32_t* face, int32_t* loops, int32_t* segmentsPerLoop,
                                  int32_t* curvesPerLoop, int32_t* segmentsPerCurve, float* segments, double* box);
// A face closed in one direction between two loops along opposite parameter
// edges, converted as a loopless face. 0, or 1 to 8, or 9 when the parent's
// parameter grid is not made.
int32_t PSFace2TrimSfTwoOuterLoops(int32_t twoLoops, const int32_t* face, int32_t* loops, int32_t* segmentsPerLoop,
                                   int32_t* curvesPerLoop, int32_t* segmentsPerCurve, float* segments, double* box);
}
