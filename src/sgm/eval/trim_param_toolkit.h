#pragma once
// Double-precision work on the trimming loops of a face in its parameter
// plane: a row sort, the n-th loop of a face blob, crossings of one
// trimming segment with a parameter line, the pairing of a line's crossings
// into inside intervals, and the nearest point of a loop. Segments are the
// 12-float trimming records (u Hermite, v Hermite, box).
#include <cstdint>

// One crossing of a parameter line with a trimming segment.
struct TrmSfCrossing {
    double value;
    int16_t alongLine;  // 1 when the segment lies on the line
    int16_t direction;  // +1 or -1
    int16_t keep;
    int16_t spare;
};

// Rows of width doubles (1 to 21) sorted ascending on keyColumn (1-based);
// with merge, rows whose key lies within tolerance of the previous kept one
// go, the first and last rows always stay. 1, nothing changed, when count is
// 1 or less or the column or width is out of range.
int32_t BubbleSortDbl(int32_t merge, int32_t keyColumn, double* rows, int32_t* count, int32_t width,
                      double tolerance);

// n <= 0: count the loops and data their box (umin, umax, vmin, vmax);
// n >= 1: count the segments of loop n and data its first segment, or count
// 0 and -1 when there is no such loop. 1 for a blob that is not a trimmed
// or composite trimmed surface.
int32_t SgmTrmLpGt(int32_t n, const int32_t* blob, int32_t* count, const float** data);

// Crossings of the segment with u = value (direction 1) or v = value (2):
// 0 with count (0 to 3) crossings, -1 when the segment lies on the line
// (count 2: s = 0 and 1), 1 when none lies in the segment or the direction
// is another. params: the segment parameters; others[k], others[3 + k],
// others[6 + k]: the other coordinate, its derivative and the derivative of
// the solved coordinate at crossing k.
int32_t TrmSfCbIntDbl(const float* segment, int32_t direction, double value, double tolerance, int32_t* count,
                      double* others, double* params);

// One line's crossings with one loop (in loop order) as interval ends,
// appended at values; intervalCount gets the number of values written.
void TrmSfuvsrt(int32_t loopIndex, int32_t segmentCount, int32_t hitCount, TrmSfCrossing* hits,
                int32_t* intervalCount, double* values);

// The nearest point of a loop of count segments to (u, v) and its 1-based
// segment: 0 when a point inside a segment was nearest, 1 when an end point
// was (or count is 0 or less: the point itself).
int32_t TrmSfuvmd(int32_t ignored, const float* segments, int32_t count, double u, double v, double* nearestU,
                  double* nearestV, int32_t* segmentIndex);
