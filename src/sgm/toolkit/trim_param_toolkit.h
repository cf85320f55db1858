#pragma once
// Double-precision work on the trimming loops of a trimmed surface in its
// parameter plane, for the in/out test of a parameter point. A trimming
// segment is 12 single-precision words: the u Hermite (u0, u1, du0, du1),
// the v Hermite (v0, v1, dv0, dv1) and its box (umin, umax, vmin, vmax),
// over the segment parameter s in [0, 1].
#include <cstdint>

// One crossing of a parameter line with a trimming segment.
struct TrimCrossing {
    double value;       // along the line
    int16_t alongLine;  // 1 when the segment lies on the line
    int16_t direction;  // +1 or -1
    int16_t keep;
    int16_t spare;
};
static_assert(sizeof(TrimCrossing) == 16);

extern "C" {

// Exchange sort of count rows of width doubles (1 to 21), ascending on the
// 1-based key column. With merge set, rows whose key lies within tolerance
// of the previous kept row are dropped (never the first or the last) and
// count is updated. 1, with nothing changed, when count <= 1 or the column
// or width is out of range; else 0.
int32_t BubbleSortDbl(int32_t merge, int32_t keyColumn, double* rows, int32_t* count, int32_t width,
                      double tolerance);

// Loop access of a TrimmedSurface (1002) or CompositeTrimSurface (1030)
// blob (else 1). n <= 0: count = the number of loops, data = the loops'
// parameter box (umin, umax, vmin, vmax). n >= 1: count = the segment count
// of loop n, data = its first segment; -1 with count 0 when there are fewer
// than n loops. 0 on success; a loop-data lookup failure is returned.
int32_t SgmTrmLpGt(int32_t n, const int32_t* blob, int32_t* count, const int32_t** data);

// Crossings of a segment with the line u = value (direction 1) or v = value
// (direction 2; any other direction gives 1). params gets the segment
// parameters; others, per crossing i, the other coordinate at i, its
// derivative at 3 + i and the solved coordinate's derivative at 6 + i.
// 0 with count crossings (0 to 3); -1 when the segment lies on the line
// (crossings s = 0 and 1); 1 when no crossing lies on the segment.
int32_t TrmSfCbIntDbl(const float* segment, int32_t direction, double value, double tolerance, int32_t* count,
                      double* others, double* params);

// One line's crossings with one loop (in loop order) turned into interval
// ends, written at values; intervalCount gets the number of values written.
// Always 0.
int32_t TrmSfuvsrt(int32_t loopIndex, int32_t segmentCount, int32_t hitCount, TrimCrossing* hits,
                   int32_t* intervalCount, double* values);

// The point of a loop of count segments nearest to (u, v), with the
// 1-based index of its segment. 1 when count <= 0 (the point itself comes
// back, index 0) or when only segment end points were found; 0 when a point
// inside a segment was nearer.
int32_t TrmSfuvmd(int32_t ignored, const float* segments, int32_t count, double u, double v, double* nearestU,
                  double* nearestV, int32_t* segmentIndex);

} // extern "C"
