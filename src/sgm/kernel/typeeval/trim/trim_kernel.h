#pragma once
// Trimming segments: 12-real records u0 u1 du0 du1 v0 v1 dv0 dv1 umin umax
// vmin vmax, each coordinate a Hermite cubic on s in [0, 1], loops of them in
// a surface's unit parameter square, and the loop-set arrays the loop
// builders keep side by side. By-reference routines; indexes from 1.
#include <cstdint>

extern "C" {

// ---- One segment ----
void TRIM_SEGMENT_REVERSE(const float* in, float* out);
// Splits seg at s into seg (before) and second (after), boxes recomputed; at
// s = 0 or 1 exactly second is a copy of seg.
void TRIM_SEGMENT_SPLIT(float* seg, const float* s, float* second);
// The same for a three-coordinate Hermite segment (x, y, z blocks, no box).
void HERMITE_SEG3_SPLIT(float* seg, const float* s, float* second, const int32_t* unused);
// One Hermite coordinate (p0, p1, t0, t1): tangents rescaled so that an inner
// maximum above 1 becomes exactly 1.
void HERMITE_SEG_EXTREMA(float* coord);

// ---- Loops as polygons ----
// 3n + 1 points (u, v) of n segments: start, start + tangent / 4, end -
// tangent / 4 per segment, then the last end.
void TRIM_SEGMENTS_TO_POLYGON(const int32_t* n, const float* segs, float* points);
// Winding test: 1 inside, -1 outside, 0 on the polygon (within tol).
void TRIM_POLYGON_POINT_TEST(const float* point, const float* polygon, const int32_t* m, const float* tol,
                             int32_t* result);
// The opposite side or corner of the unit square: 1 <-> 3, 2 <-> 4.
int32_t TRIM_SIDE_OPPOSITE(const int32_t* k);

// ---- Geometry kinds and alignment ----
// 1 for surface kinds whose data holds 8-byte reals.
int32_t GEO_KIND_IN_SET(const int32_t* blob);
// 1 when the word's address is a multiple of 8.
int32_t MEM_IS_DOUBLE_ALIGNED(const void* word);

// ---- Service of the cubic forms kernel ----
// The closest points of two curve blobs: distance, their normalised
// parameters and the points (3 reals each).
void CRV_CRV_MIN_DISTANCE(const int32_t* a, const int32_t* b, float* distance, float* ta, float* tb, float* pa,
                          float* pb);

// ---- Curve pairs ----
// Parameter ranges (words 18, 19) of two curves trimmed at their closest
// points, or stretched by 1 per cent first when they lie farther apart than
// tol; status 1 when they still do (the stretched ranges stay), else 0.
void CRV_PAIR_TRIM_TO_MEET(int32_t* a, int32_t* b, const float* tol, int32_t* status);

} // extern "C"

extern "C" {
// ---- Loop sets (N sets; L loop counts; G(N, *) column-major segment
// counts; S segment totals; segments set after set) ----
// Breaks the loops of set K into pieces ending on the seam lines (u = 0, 1
// for seam flag 1, else v) and splits segments that cross them; at most 200
// pieces, the rest of a loop staying in the 200th.
void TRIM_LOOP_SPLIT_AT_SEAM(const int32_t* nSets, const int32_t* k, int32_t* loops, int32_t* table,
                             int32_t* totals, const int32_t* seam, const int32_t* unused, float* segs);
// Box of set K, a loop shifted up by one period in a closed direction when it
// lies wholly below the reference (ref[0] for u, ref[2] for v).
void TRIM_LOOPS_UV_BOX(const int32_t* nSets, const int32_t* k, const int32_t* loops, const int32_t* table,
                       const int32_t* totals, const int32_t* closedU, const int32_t* closedV, const float* ref,
                       float* segs, float* box);
// Loops of set K (segments from the set's first one; records of 4 reals per
// loop: start u, v, end u, v) whose ends lie on one seam line and coincide
// with an earlier such loop's, either way round, are moved onto the other
// seam line (x -> 1 - x). Nothing changes when more than 10 loops have their
// ends on a seam line.
void TRIM_SEAM_PAIR_MIRROR(const int32_t* nSets, const int32_t* k, const int32_t* unused, const int32_t* loopCount,
                           const int32_t* table, float* segs, float* records, const int32_t* seam);
}

extern "C" {
// Segments of a piece on one side of the line y = q (y the coordinate across
// the seam): r = 0 keeps y < q, r = 1 keeps y > q. Failure 1 when a segment
// that reaches the line has no root there.
void TRIM_PIECE_CLIP_SIDE(const int32_t* seam, const int32_t* unused, const float* q, const float* r,
                          const float* in, const int32_t* countIn, float* out, int32_t* countOut, int32_t* failure);
// Pieces of set 1 clipped to one side of the line (seam pieces) or kept whole
// when on that side, merged into set K, which then becomes set 1 (N drops by
// one). Failure 1 when set K (K != 2) ends shorter than set 1.
void TRIM_LOOP_BUILD(int32_t* nSets, const int32_t* k, int32_t* loops, int32_t* table, int32_t* totals,
                     const int32_t* seam, const int32_t* unused, float* segs, const float* q, const float* r,
                     int32_t* failure);
// The two parts of a piece outside the band (b1 < b2) across the seam: the
// part up to the line met first, then the part from the other line on.
// Failure 1 for an empty piece, one that never reaches the first line, or a
// segment that reaches a line without a root there.
void TRIM_PIECE_CLIP_BAND(const int32_t* seam, const int32_t* unused, const float* band, const float* in,
                          const int32_t* countIn, float* out, int32_t* firstOut, int32_t* secondOut,
                          int32_t* failure);
// TRIM_LOOP_BUILD with the band cut out of the seam pieces (each giving two
// pieces, either possibly empty); every other piece is kept whole.
void TRIM_LOOP_BUILD_BAND(int32_t* nSets, const int32_t* k, int32_t* loops, int32_t* table, int32_t* totals,
                          const int32_t* seam, const int32_t* unused, float* segs, const float* band,
                          int32_t* failure);
}
