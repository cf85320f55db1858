#pragma once
// Cutting a trimmed surface along a curve: a curve added as a trimming loop,
// the cutting curve clipped to the outer boundary, and the fences standing
// on boundary edges. By-reference routines on 4-byte reals; arrays from 1 in
// the comments; edge tables column by column with the loop count as leading
// dimension.
#include <cstdint>

extern "C" {

// ---- A curve as one more trimming loop ----
// The curve's image in the parent's unit square appended to the 1002 blob
// as its last loop and the new blob built into result; the new loop's edge
// count, segment count, segments per edge and segments come back. Status 0,
// 1 not a trimmed surface, no work block, a bad composite member or loops
// that could not be oriented, 3 the seam processing failed, 4 the loop does
// not close, 5 the loop is empty or does not lie inside the region the
// loops bound.
void TRIMSRF_ADD_CURVE_LOOP(const int32_t* face, int32_t* curve, const int32_t* collapsed, const int32_t* flags,
                            int32_t* result, int32_t* edges, int32_t* segments, int32_t* edgeSegments,
                            float* segs, int32_t* status);
// The loop tables of a 1002 blob (n in: the table's rows, out: its loops),
// header data and K, the 1-based word where the parent starts. _2: the
// table's column count given (200 otherwise). _3: K alone, 1 for any other
// blob.
void TRIMSRF_BLOB_UNPACK(const int32_t* blob, int32_t* n, int32_t* segCounts, int32_t* edgeCounts, int32_t* table,
                         float* segs, float* uLo, float* uHi, float* vLo, float* vHi, int32_t* company,
                         int32_t* xform, float* matrix, int32_t* parent);
void TRIMSRF_BLOB_UNPACK_2(const int32_t* blob, int32_t* n, int32_t* segCounts, int32_t* edgeCounts, int32_t* table,
                           float* segs, const int32_t* columns, float* uLo, float* uHi, float* vLo, float* vHi,
                           int32_t* company, int32_t* xform, float* matrix, int32_t* parent);
void TRIMSRF_BLOB_UNPACK_3(const int32_t* blob, int32_t* parent);
// Status 1 when the count segments, as loop number `loop` of the face,
// would wind once round a seam or leave the region the face's loops bound
// (a hole may not touch a loop of an open face), else 0.
void TRIMSRF_LOOP_INSIDE_CHECK(const int32_t* loop, const int32_t* face, const float* segs, const int32_t* count,
                               int32_t* status);
// One row (m entries of list) appended to the n-row table: n grows by one
// and the table is re-laid with the new leading dimension; work holds n x
// columns words. 1 with nothing changed unless |flag| is 1. The first entry
// has 200 columns.
int32_t TRIMSRF_EDGE_ROW_APPEND(int32_t* n, int32_t* table, const int32_t* m, const int32_t* list,
                                const int32_t* edgeCounts, int32_t* work, const int32_t* flag);
int32_t TRIMSRF_EDGE_ROW_APPEND_2(int32_t* n, const int32_t* columns, int32_t* table, const int32_t* m,
                                  const int32_t* list, const int32_t* edgeCounts, int32_t* work,
                                  const int32_t* flag);

// ---- The cutting curve against the outer boundary ----
// The curve's range cut to the stretch between its first and last crossing
// of the outer loop's fences, with the edges holding the two ends; for a
// closed curve the inner-loop flag says it is to cut a hole. Status 0, or 1
// (see the widening: the first entry retries once on a range widened by a
// tenth at each end, _2 never does).
void TRIMSRF_CUT_CURVE_CLIP(int32_t* curve, int32_t* face, const float* tol, int32_t* startEdge, int32_t* endEdge,
                            int32_t* inner, int32_t* status);
void TRIMSRF_CUT_CURVE_CLIP_2(int32_t* curve, int32_t* face, const float* tol, int32_t* startEdge,
                              int32_t* endEdge, int32_t* inner, int32_t* status);
// A FenceSurface (1023, kind 5) over edge `edge` of loop `loop`, from h0 to
// h1 along the parent's unit normal. Status 0, or 1 for another blob, a
// loop or edge that does not exist, an edge without length or a failed test
// evaluation. The blob needs 34 + 13 G + 1 + the parent's length words.
void TRIMSRF_EDGE_FENCE(const int32_t* face, const int32_t* loop, const int32_t* edge, const float* h0,
                        const float* h1, const int32_t* company, int32_t* fence, int32_t* status);

// ---- Cutting a surface's unit square along a curve ----
// The sides (1 u = 0, 2 v = 1, 3 u = 1, 4 v = 0) where the curve enters (a)
// and leaves (b) the square, its range cut between the crossings; c 1 for a
// closed curve inside the square. The curve changes in place and may be
// rebuilt to four times its length. Status 0, 1 failure, 2 no pair of
// crossings.
void TRIMSRF_CURVE_SIDES(int32_t* curve, int32_t* surface, const float* tol, int32_t* a, int32_t* b, int32_t* c,
                         int32_t* status);
// The surface cut along the curve into the pieces of its unit square, built
// as sub-surfaces (one loop of four edges) or trimmed surfaces. The writing
// entry stores each piece under ids(k) with the four store options, counting
// them; _2 lays the pieces one after the other in out. The curve changes in
// place (see TRIMSRF_CURVE_SIDES).
void TRIMSRF_SQUARE_SPLIT(int32_t* ids, int32_t* surface, int32_t* curve, const float* tol, int32_t* options,
                          int32_t* stored, int32_t* out, int32_t* status);
void TRIMSRF_SQUARE_SPLIT_2(int32_t* surface, int32_t* curve, const float* tol, int32_t* out, int32_t* status);
// The runs of a closed curve's image ordered into one chain starting on the
// side u = 0 (cu 1) or v = 0. Status 0, 1 no work array, 2 no run on the
// side, 3 a run that continues nothing.
void TRIMSRF_RUNS_CHAIN(const int32_t* nseg, const int32_t* nrun, const int32_t* cu, const void* spare, float* segs,
                        int32_t* runs, int32_t* status);
// The square cut into three stored pieces where the curve's image jumps
// across the seam. Status 0, or 1 with the pieces stored so far.
void TRIMSRF_SEAM_SPLIT(int32_t* ids, int32_t* options, int32_t* surface, const float* tol, const int32_t* a,
                        const int32_t* b, const int32_t* nseg, const int32_t* nrun, const int32_t* runs,
                        const int32_t* orientation, const int32_t* cu, const int32_t* cv, float* segs,
                        float* scratch, int32_t* stored, int32_t* out, int32_t* status);
// A closed curve inside the square: the surface holed by it, then the
// region inside it. The writing entry stores both under ids 1 and 2; _2
// builds them one after the other in out (the inner piece a trimmed
// surface). Status as the caller set it on success; 1 when the curve's
// approximation gets no work block.
void TRIMSRF_SQUARE_HOLE_SPLIT(int32_t* ids, int32_t* options, int32_t* curve, int32_t* surface, const int32_t* cu,
                               const int32_t* cv, const int32_t* kind, const int32_t* flags, const float* tol,
                               float* work, int32_t* stored, int32_t* out, int32_t* status);
void TRIMSRF_SQUARE_HOLE_SPLIT_2(int32_t* curve, int32_t* surface, const int32_t* cu, const int32_t* cv,
                                 const int32_t* kind, const int32_t* flags, const float* tol, float* work,
                                 int32_t* out, int32_t* status);

// ---- The cutting curve in the parent's square ----
// A 3-D polyline of n points (W: the points on entry, then the work of the
// Data model layout: tangents at 3n + 30, flags at 6n + 60, scratch behind)
// projected onto the trimmed surface, split at seams and collapsed edges,
// clipped to its region and fitted run by run: the runs' segments in the
// parent's unit square. More than 100 runs give none.
void TRIMSRF_CURVE_TO_UV(int32_t* n, float* W, int32_t* surface, const int32_t* cu, const int32_t* cv,
                         const int32_t* collapsed, const int32_t* flags, int32_t* runCount, int32_t* total,
                         int32_t* runCounts, float* segs);
// The cutting curve as runs of segments with their box: its ends on the
// outer loop (the first entry finds the edges through fences and narrows
// the curve's range; _2 takes them as given), interior ends extended to the
// square's border when extend is set. Status 0, 1 (another blob, no work
// block, an end off the surface without a crossing, no segment), or the
// edge-range query's.
void TRIMSRF_CUT_CURVE_PROJECT(int32_t* curve, int32_t* surface, const float* tol, const int32_t* extend,
                               int32_t* startEdge, int32_t* endEdge, int32_t* total, float* segs, int32_t* runCount,
                               int32_t* runCounts, float* box, int32_t* status);
void TRIMSRF_CUT_CURVE_PROJECT_2(int32_t* curve, int32_t* surface, const float* tol, const int32_t* extend,
                                 int32_t* startEdge, int32_t* endEdge, int32_t* total, float* segs,
                                 int32_t* runCount, int32_t* runCounts, float* box, int32_t* status);

// ---- A closed curve inside a trimmed surface ----
// Piece 1 the surface with the curve as one more hole, piece 2 the region
// inside the curve (a sub-surface for four edges and no holes); old holes go
// to the piece holding their first point. W1 and W2 are the caller's
// word-pool blocks. The writing entry stores both under ids 1 and 2; _2
// leaves them one after the other in out. Status 0, 1, or the square
// split's.
void TRIMSRF_INNER_LOOP_CUT(int32_t* ids, int32_t* face, int32_t* curve, const int64_t* W1, const int64_t* W2,
                            int32_t* options, int32_t* stored, int32_t* out, int32_t* status);
void TRIMSRF_INNER_LOOP_CUT_2(int32_t* face, int32_t* curve, const int64_t* W1, const int64_t* W2, int32_t* out,
                              int32_t* status);
// One loop of m edges (list: segments per edge) appended to the n-row table
// of K columns, re-laid with the new leading dimension; nothing changes
// when no work block can be had.
void TRIMSRF_LOOP_APPEND(int32_t* n, int32_t* segCounts, int32_t* edgeCounts, const int32_t* K, int32_t* table,
                         const int32_t* M, const int32_t* list);

} // extern "C"

extern "C" {
// ---- The cutting driver ----
// The 1002 face cut along the curve into two surfaces (sub-surfaces for one
// loop of four edges, or three made four by a point edge), stored under
// ids 1 and 2 with the four store options and counted; _2 leaves them one
// after the other in out. Status 0, 1, or a failed step's.
void TRIMSRF_CUT(int32_t* ids, int32_t* face, int32_t* curve, const float* tol, int32_t* options, int32_t* stored,
                 int32_t* out, int32_t* status);
void TRIMSRF_CUT_2(int32_t* face, int32_t* curve, const float* tol, int32_t* out, int32_t* status);
// Loop k of the blob appended to the tables (leading dimension the loop
// count) when the start of its first segment lies inside the tables' first
// loop; scratch holds the old table.
void TRIMSRF_LOOP_APPEND_INSIDE(const int32_t* blob, const int32_t* k, int32_t* loops, int32_t* segCounts,
                                int32_t* edgeCounts, int32_t* table, int32_t* scratch, float* segs);
} // extern "C"

// The closed curve added to the face as a hole (piece 1, at out) and the
// region inside it (piece 2, right after it, carrying the face's placement),
// stored under ids 1 and 2 with the store tolerance when writing. W1 takes
// the hole's segments and the chaining scratch, W2 its edge segment counts.
void SgmCutHoleAndInside(bool writing, int32_t* ids, int32_t* options, int32_t* stored, float tol, int32_t* face,
                         int32_t* curve, const int32_t* collapsed, const int32_t* flags, float* W1, int32_t* W2,
                         int32_t* out, int32_t* status);
