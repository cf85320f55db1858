#pragma once
// Traced curves cut to the inside of a trimmed operand, chord crossings with
// trimming loops, and the loop-table, composite-curve and loop-stretch
// routines of the trimmed-surface cutting. By-reference routines on 4-byte
// reals; indexes from 1 in the comments.
#include <cstdint>

extern "C" {

// ---- Clipping ----
// One traced curve (n point records and n tangent records of 3 reals; mode
// 1 3-D points, mode 0 (u, v, 0) on the face) cut into the pieces inside
// the face: np (first, last) pairs in pieces. Crossing points are inserted
// (n grows); the N records after the curve's first move with them, so the
// caller leaves room behind both arrays. The collapsed-edge record comes
// from the tracing words: of surface 1 or 2 by side (SSI), or the SPI_ one.
void SSI_CURVE_CLIP(const int32_t* other, const int32_t* face, int32_t* n, const int32_t* N, float* points,
                    float* tangents, const int32_t* mode, int32_t* np, int32_t* pieces, const int32_t* side);
void SPI_CURVE_CLIP(const float* plane, const int32_t* face, int32_t* n, const int32_t* N, float* points,
                    float* tangents, const int32_t* mode, int32_t* np, int32_t* pieces);
void TRIMSRF_CURVE_CLIP(const int32_t* face, int32_t* n, const int32_t* N, float* points, float* tangents,
                        const int32_t* mode, int32_t* np, int32_t* pieces);

// ---- Chords and loops ----
// Chord parameters in (-1e-4, 1.0001] where the chord from a to b (the
// face's unit square) crosses any trimming segment, sorted, near duplicates
// dropped.
void TRIM_LINE_CROSSINGS(const float* a, const float* b, const int32_t* face, int32_t* count, float* params);
// The crossing (hu, hv) of the chord (x1, y1)-(x2, y2) of the loops' box with
// one segment; flag 0 found, 1 none.
void TRIM_SEGMENT_LINE_HIT(const float* seg, const float* x1, const float* y1, const float* x2, const float* y2,
                           float* hu, float* hv, int32_t* flag);
// Records i and n + 1 - i exchanged; unless width is 4, words 4 to 6 of
// every record (those it has) change sign, the middle one's too.
void PTS_REVERSE_RECORDS(const int32_t* n, const int32_t* width, float* records);

// ---- Nearest rows of a table of (x, y, z, u, v) ----
// The unused row whose parameter pair lies nearest to the chord a-b (pairs
// (u, v), or (v, u) with order set), strictly inside it; status 0 and the
// row marked used when it lies within tol, else 1.
void SPI_NEAREST_POINT_ON_CHORD(const float* a, const float* b, const int32_t* rows, const float* table,
                                int32_t* used, const float* tol, const int32_t* order, float* first,
                                float* second, float* param, int32_t* status);
// The unused row nearest in 3-D to point; status 0 and the row marked used
// when it lies within tol, else 1.
void SPI_NEAREST_UNUSED_POINT(const float* point, const float* tol, const int32_t* rows, const float* table,
                              int32_t* used, float* u, float* v, float* dist, int32_t* status);

// ---- Loop table of a TrimmedSurface (1002) ----
// The largest edge count of any loop; 0 for another type.
int32_t TRIM_MAX_LOOP_EDGES(const int32_t* blob);
// The first edge whose last segment number reaches segment; status 1 when
// none does (edge then the last tried).
void TRIM_SEGMENT_EDGE(const int32_t* blob, const int32_t* loop, const int32_t* segment, int32_t* edge,
                       int32_t* status);
// Where the segments of an edge lie: their count and the 1-based blob word
// of the first one; flag 1 for a loop or edge that does not exist.
void TRIM_BLOB_SEGMENT_LOCATE(const int32_t* blob, const int32_t* loop, const int32_t* edge, int32_t* count,
                              int32_t* start, int32_t* flag);
// The stretch of a loop from the start cut (edge, segment, parameter) to the
// end cut, forward (direction non-zero) or backward (every segment
// reversed), cut at both parameters (snapped to 0 below 0.001, to 1 above
// 0.999), one-segment runs that close up on the surface dropped. runCounts
// gets the segments each contributing edge gave. Status 1 for a loop, edge
// or segment that does not exist. Room: the loop's segments + 1, its edges
// + 1.
void TRIM_LOOP_EXTRACT(const int32_t* blob, const int32_t* loop, const int32_t* endEdge, const int32_t* endSegment,
                       float* endParam, const int32_t* startEdge, const int32_t* startSegment, float* startParam,
                       const int32_t* direction, int32_t* runCount, int32_t* segmentCount, int32_t* runCounts,
                       float* segments, int32_t* status);

// ---- CompositeCurve (105) members ----
// The member count (the first word of the type data, type not checked).
int32_t CRV_COMPOSITE_COUNT(const int32_t* blob);
// Member k copied with its range cut to the composite's active range;
// status 1 for k outside 1..m, -1 (nothing copied) for a member outside the
// range, 0 done.
void CRV_COMPOSITE_MEMBER(const int32_t* blob, const int32_t* k, int32_t* member, int32_t* status);

} // extern "C"

// The clipping entries with the room the caller leaves for inserted points
// (room < 0: unlimited). Once it is used up no more points are inserted and
// an open piece ends at the last point before the crossing. The member: SSI_ with other, SPI_
// with plane, TRIMSRF_ with neither.
void SgmCurveClipInRoom(const int32_t* other, const float* plane, const int32_t* face, int32_t* n, int32_t N,
                        float* points, float* tangents, int32_t mode, int32_t* np, int32_t* pieces, int32_t side,
                        int32_t room);
