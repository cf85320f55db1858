#pragma once
// Entry points of the tessellation kernel: adaptive curve tessellation over a
// span and over a window, curve breakpoints, the parameter-list helpers and
// the small geometry routines. By-reference routines: every argument by
// address, arrays from 1 in the comments, reals single precision.
#include <cstdint>

extern "C" {

// ---- Span tessellation (one body, a selector per entry) ----
// Points of [t0, t1] whose chords stay within tol of the curve: points (3),
// unit tangents (3), records (point and tangent, 6), parameters (1) or (u, v)
// pairs (2), at most maxcount of each; count the number written (0 for fewer
// than two, for t0 > t1 and for a maxcount below 1).
void CRV_TESS_SPAN(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                   const int32_t* maxcount, float* points, int32_t* count);
void CRV_TESS_SPAN_2(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* points, float* tangents, int32_t* count);
void CRV_TESS_SPAN_3(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* records, float* params, int32_t* count);
void CRV_TESS_SPAN_4(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* params, int32_t* count);
void CRV_TESS_SPAN_5(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* points, float* params, int32_t* count);
void CRV_TESS_SPAN_6(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                     const int32_t* maxcount, float* records, int32_t* count);
// A trimming segment (12 words) in the parameter plane of surface.
void CRV_TESS_SPAN_7(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* params, int32_t* count);
void CRV_TESS_SPAN_8(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* points, int32_t* count);
void CRV_TESS_SPAN_9(const float* t0, const float* t1, const float* tol, const float* segment,
                     const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                     const int32_t* maxcount, float* points, float* uv, int32_t* count);
// A CurveOnSurface blob with its surface nested in its tail (written to for
// the time of the call when that surface is a CompositeTrimSurface).
void CRV_TESS_SPAN_10(const float* t0, const float* t1, const float* tol, int32_t* curve,
                      const int32_t* maxcount, float* points, float* uv, int32_t* count);
// n points at equal parameter steps; n becomes 0 when below 2.
void CRV_TESS_SPAN_11(const float* t0, const float* t1, const int32_t* curve, int32_t* n, float* points);

// ---- Range tessellation: the window cut at the curve's own breaks ----
// The same arguments as the span entries of the same number.
void CRV_TESS_RANGE(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                    const int32_t* maxcount, float* points, int32_t* count);
void CRV_TESS_RANGE_2(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* points, float* tangents, int32_t* count);
void CRV_TESS_RANGE_3(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* records, float* params, int32_t* count);
void CRV_TESS_RANGE_4(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* params, int32_t* count);
void CRV_TESS_RANGE_5(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* points, float* params, int32_t* count);
void CRV_TESS_RANGE_6(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* records, int32_t* count);
void CRV_TESS_RANGE_7(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* params, int32_t* count);
void CRV_TESS_RANGE_8(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* points, int32_t* count);
void CRV_TESS_RANGE_9(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* points, float* uv, int32_t* count);
void CRV_TESS_RANGE_10(const float* t0, const float* t1, const float* tol, int32_t* curve,
                       const int32_t* maxcount, float* points, float* uv, int32_t* count);
void CRV_TESS_RANGE_11(const float* t0, const float* t1, const int32_t* curve, int32_t* n, float* points);

// ---- Breaks and parameter lists ----
// The knots of a NurbCurve or PieceWiseRationalPolynomialCurve where the
// tangent turns by 0.15 rad or more, as normalised parameters between 0 and
// 1; (0, 1) for other curves. list holds at least 1000 values.
void CRV_BREAK_PARAMS(const int32_t* curve, int32_t* nb, float* list);
// Width 1: the n values reversed, each u becoming 1 - u. Otherwise n records
// of k values in reverse order, component c multiplied by f(c).
void PARAMS_REVERSE(const int32_t* k, const int32_t* n, float* data, const float* f);
// out = lo, then each of the n sorted values above the last one taken and
// not above hi; m the number taken. out holds n + 1 values.
void GEO_PARAMS_IN_RANGE(const int32_t* n, const float* values, const float* lo, const float* hi, int32_t* m,
                         float* out);
// The curve resampled into a PieceWiseCubicPolynomialCurve through at most
// 400 points; status 0, or 1 when no scratch or an evaluation fails.
void CRV_SAMPLE_400(const int32_t* curve, const float* mintol, int32_t* blob, int32_t* status);
// The curve's own breaks in [0, 1], ascending, near-duplicates removed, at
// least (0, 1); list holds at least 401 values. _X: a CompositeCurve's member
// breaks, the tessellation's parameters for every other curve.
void CRV_BREAKPOINTS(const int32_t* curve, const float* tol, int32_t* n, float* list);
void CRV_BREAKPOINTS_X(const int32_t* curve, const float* tol, int32_t* n, float* list);

// ---- Small geometry routines ----
// p = a applied after b (3x4 placements by rows); p may be a or b.
void MATH_XFORM_COMPOSE(const float* a, const float* b, float* p);
float MATH_DIST3F(const float* a, const float* b);
double MATH_DIST3D(const double* a, const double* b);
// 1 for the surface kinds whose data the builders put on 8-byte boundaries.
int32_t GEO_KIND_IN_SET(const int32_t* blob);
int32_t MEM_IS_DOUBLE_ALIGNED(const void* word);
int32_t GEO_ASSOC_FLUSH();
void CRV_PROJECT_POINT_2(const float* point, const int32_t* curve, float* t, float* nearest);
void SRFTES_CALL(void*, void*, void*, void*, void*, void*, void*, void*);

// ---- Spline tangents and the parameter-space fit ----
// One unit tangent per point (3 reals each): the given vector, normalised in
// place when longer than 1e-6, where the flag is 1; estimated from the
// chords (within the plane whose normal is given, flag 2) elsewhere. work
// holds 5 n reals; given and tangents may be one array. Nothing for n < 2.
void CRV_SPLINE_TANGENTS(const float* points, float* given, float* tangents, const int32_t* flags,
                         const int32_t* n, float* work);
// Points (u, v, 0) with tangents: the points a tolerance needs kept (index
// holds n integers), one TrimSegment per piece between two kept ones.
// noClamp non-zero: boxes from the end values alone. _X: up to five
// selections, the tolerance times 5 in place each time, until fewer than
// limit segments result; no overshoot correction.
void GEO_TANGENTS_NORMALIZE(const int32_t* n, const float* points, float* tangents, const float* tol,
                            const int32_t* closedU, const int32_t* closedV, const int32_t* noClamp, int32_t* index,
                            int32_t* count, float* segs);
void GEO_TANGENTS_NORMALIZE_X(const int32_t* n, const float* points, float* tangents, float* tol,
                              const int32_t* closedU, const int32_t* closedV, const int32_t* noClamp, int32_t* index,
                              const int32_t* limit, int32_t* count, float* segs);

// ---- Collapsed edges ----
// Which edges of the unit square collapse to one point within the model
// tolerance: direction 1 (a u edge) or 2 (a v edge) of the last one found,
// flags[0] the low and flags[1] the high edge; status 1 when an evaluation
// fails. _X: the smallest edge measure too (1e10 when none was measured).
void SRF_DEGENERATE_EDGES(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status);
void SRF_DEGENERATE_EDGES_X(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status,
                            float* smallest);

// ---- Curves on surfaces as trimming segments ----
// The curve's image in the surface's unit square as TrimSegment records,
// cut at seams and collapsed edges (direction and flags as above); work
// holds the samples, their images and the fit's scratch. _B: equal-parameter
// samples (count > 0) or one adaptive sampling (count 0, written back), ends
// replaced by the given points, the caller's tolerance. _C: the caller's
// points. No status: count 0 when nothing usable was made.
void CRV_APPROX_SEGMENTS(int32_t* curve, int32_t* surface, const int32_t* closedU, const int32_t* closedV,
                         const int32_t* collapsed, const int32_t* flags, float* work, int32_t* count, float* segs);
void CRV_APPROX_SEGMENTS_B(int32_t* curve, int32_t* surface, const int32_t* closedU, const int32_t* closedV,
                           const int32_t* collapsed, const int32_t* flags, const float* ends, float* work,
                           const float* tol, int32_t* points, int32_t* count, float* segs);
void CRV_APPROX_SEGMENTS_C(const int32_t* n, const float* points, int32_t* surface, const int32_t* closedU,
                           const int32_t* closedV, const int32_t* collapsed, const int32_t* flags, float* work,
                           int32_t* count, float* segs);

// ---- Trimming-segment boxes and loop chaining ----
// Box words (9 to 12) of n records from their Bezier control values and the
// box of all (umin, umax, vmin, vmax; 1e9, -1e9, 1e9, -1e9 for none). The
// first entry builds the records from power-form spans over the breakpoints
// in the surface's own range; _3 maps records from that range into the unit
// square.
void TRIM_LOOP_UV_BOX(const void* unused, const float* range, const float* breaks, const int32_t* n, float* segs,
                      float* box);
void TRIM_LOOP_UV_BOX_2(const int32_t* n, float* segs, float* box);
void TRIM_LOOP_UV_BOX_3(const float* range, const int32_t* n, float* segs, float* box);
// The p pieces of loop row t chained end to end, turned and shifted across
// a seam as needed, small gaps closed at their midpoint; ends (4 per piece)
// out; work 12 n + 2 p words, word 1 -1.0 when a piece crossed a seam.
// Status 0 closed, 1 a piece could not be attached, 2 the chain does not
// close.
void TRIM_LOOP_CHAIN(const int32_t* rows, const int32_t* t, const int32_t* n, const int32_t* p, int32_t* table,
                     const int32_t* closedU, const int32_t* closedV, float* segs, float* ends, float* work,
                     int32_t* iwork, int32_t* status);
// n records turned round in place; status 0, or 1 with the records unchanged
// when no scratch could be had.
void TRIM_LOOP_REVERSE(const int32_t* n, float* segs, int32_t* status);

// ---- Trimming-loop utilities ----
// The run split where consecutive records jump (in u when checkU is 1, in v
// when checkV is 1) by more than half the larger extent of the two: run
// lengths (room for 101), their count (0 past 100 breaks), broken 1 when a
// break was found.
void TRIM_LOOP_CONTINUITY(const int32_t* checkU, const int32_t* checkV, const int32_t* n, const float* segs,
                          int32_t* runCount, int32_t* runs, int32_t* broken);
// The first record that starts more than 0.75 from the end of the one
// before: first = records before it, rest = records from it on, found 1;
// all 0 when there is none.
void TRIM_FIND_JUMP(const int32_t* n, const float* segs, int32_t* first, int32_t* rest, int32_t* found);
// The p pieces of loop row t: end points (4 per piece) out, duplicated seam
// pieces moved across the seam (seam 1: closed in u, else v), then the pieces
// chained by their ends within a quarter of the shortest chord (order out,
// end rows of turned pieces swapped; the records stay). Status 0 closed, 1
// a piece cannot be attached (also for p < 1), 2 the chain does not close.
void TRIM_SEGMENT_ENDS(const int32_t* rows, const int32_t* t, const int32_t* unused3, const int32_t* p,
                       int32_t* table, float* segs, float* ends, int32_t* order, const int32_t* seam,
                       const int32_t* unused10, int32_t* status);
// n records and the box moved up one period in u (direction 1) or v when the
// box starts below -0.0001 there.
void TRIM_LOOP_PERIOD_SHIFT(const int32_t* n, float* segs, float* box, const int32_t* direction);
// Loop n of a closed surface split at the seam lines, its seam contacts
// found and the loop rebuilt around them (loop count, pieces, table and
// records per loop may change). boxOnly non-zero: only the split and the
// period shifts against the reference box. single: whether one contact is
// rebuilt (with 0 on a surface closed in u, non-zero closed in v). Status 0
// on entry, 1 when a rebuild fails; _X first gives 99 for a loop with 2 or
// 3 records ending on a seam line.
void TRIM_LOOP_PROCESS(int32_t* loops, const int32_t* n, int32_t* pieces, int32_t* table, int32_t* totals,
                       const int32_t* closedU, const int32_t* closedV, const float* refBox, const int32_t* single,
                       const int32_t* unused, float* segs, const int32_t* boxOnly, int32_t* status);
void TRIM_LOOP_PROCESS_X(int32_t* loops, const int32_t* n, int32_t* pieces, int32_t* table, int32_t* totals,
                         const int32_t* closedU, const int32_t* closedV, const float* refBox, const int32_t* single,
                         const int32_t* unused, float* segs, const int32_t* boxOnly, int32_t* status);
// The candidates (u at 1-based word words[i] of values, v four words on)
// strictly inside the loop of n records: their numbers from 1, ascending.
// Status 0, or 1 when no scratch could be had (nothing written).
void TRIM_SELECT_INSIDE(const int32_t* n, const float* segs, const int32_t* m, const int32_t* words,
                        const float* values, int32_t* count, int32_t* selected, int32_t* status);
// The p pieces of row 1: end points out; records below the low seam line
// moved up a period; when the loop both touches the low seam line and
// reaches the high one, the touching pieces and a piece sharing an end with
// each move up a period too (moved 1). direction 1: u, else v.
void TRIM_PIECES_ACROSS_SEAM(const int32_t* rows, const int32_t* p, int32_t* table, const int32_t* direction,
                             const int32_t* unused, float* segs, float* ends, int32_t* moved);
// The run made to start where the reference record ends in u (shiftU
// non-zero) or v: shifted by the difference, or turned round when it ends
// there. Silent when no scratch could be had.
void TRIM_LOOP_SHIFT(const int32_t* shiftU, const int32_t* shiftV, const int32_t* n, float* segs,
                     const float* reference);

// ---- Trimming-segment joining ----
// n records ordered record by record into one chain running end to start,
// turned, shifted across the seam of a surface closed in one parameter and
// snapped where needed; the chain closed at its midpoint. work holds 13 n
// words (iwork the same storage; the chain order at integer word 12 n + 1
// on). Status 0, or 1 when a record could not be attached (also n < 1,
// nothing touched). _X: the caller's gap limit in place of half the
// shortest chord.
void TRIM_SEGMENTS_JOIN(const int32_t* n, const int32_t* closedU, const int32_t* closedV, float* segs, float* work,
                        int32_t* iwork, int32_t* status);
void TRIM_SEGMENTS_JOIN_X(const int32_t* n, const int32_t* closedU, const int32_t* closedV, float* segs,
                          float* work, int32_t* iwork, const float* limit, int32_t* status);

// ---- Trimming-loop closing ----
// Loop row L (n pieces, its records from segs on, N records in all) closed
// along a collapsed edge (direction 1: u = 0 or 1, 2: v = 0 or 1; flags for
// the low and high edge) or around the seam of a surface closed in one
// parameter; added records are pieces of one record; n, N, the table row
// and the box grow. segs must hold TrimLoopCloseWords words, the table row
// n + 3 columns.
void TRIM_LOOP_CLOSE(const int32_t* rows, const int32_t* L, int32_t* n, int32_t* table, const int32_t* direction,
                     const int32_t* flags, const int32_t* closedU, const int32_t* closedV, int32_t* N, float* segs,
                     float* box);

// ---- Curve measures ----
// The parameter at arc length ds from us along the curve (direction 1
// towards 1, else towards 0), with its point; totl the curve's length.
// Status 0 converged, -1 the end reached (residual the length left over), 1
// not converged in maxIterations (reported on standard output), 2 a failed
// evaluation, 3 totl is 0 (nothing else written), 4 a speed not above eps.
void MOV_ON_CRV(const int32_t* curve, const float* us, const int32_t* direction, const float* ds,
                const float* totl, const int32_t* maxIterations, const float* eps, float* point, float* result,
                float* residual, int32_t* iterations, int32_t* status);
// From 21 samples: straight and planar flags, and the plane (unit normal a,
// b, c and d of a x + b y + c z + d = 0) when the curve is not straight.
void CRV_STRAIGHT_PLANAR_TEST(const int32_t* curve, int32_t* straight, int32_t* planar, float* plane);

// ---- Parameter-space curve queries ----
// Where a Hermite (u, v) cubic (8 reals) crosses the straight segment (x0,
// y0, x1, y1): the crossing nearest to its start, found 1 with s along the
// segment and the cubic's t when that crossing lies within the segment.
void HERMITE_LINE_CROSSING(const float* segment, const float* line, int32_t* found, float* s, float* t);
// The nearest point of a CurveOnSurface's (u, v) cubics (form 2) to the
// normalised (u, v), through the orientation code and the parameter box
// (umin, umax, vmin, vmax): its (u, v), the segment parameter and number.
// Status 0; 1 for another blob or form, or no segment within reach.
void CRV_ON_SURFACE_PROJECT(const int32_t* curve, const int32_t* orientation, const float* box, const float* u,
                            const float* v, float* uOut, float* vOut, float* t, int32_t* segment, int32_t* status);

// ---- Ray intersection with a surface ----
// For each set: 25 samples of the surface (point, unit normal, radius; 7
// reals each) at the fixed parameter table, and the set's box (min x, y, z,
// max x, y, z) widened by 2.5 % each way. The third argument is not read.
void SRF_RAY_SAMPLES(const int32_t* sets, const int32_t* surface, const void* unused, float* samples,
                     float* boxes);
// Casts the ray from start along the unit direction: points receives the
// start and then each hit (3 reals), at most maxPoints in all; after a hit
// start and direction become the hit and the reflected direction. (u, v):
// the last hit's parameters, or the closest approach of the last pass when
// it missed. surfaces holds the sets' blobs, offsets their 1-based words.
void SRF_RAY_HIT(const int32_t* sets, const int32_t* surfaces, const int32_t* offsets, float* start,
                 float* direction, const int32_t* maxPoints, const float* samples, const float* boxes, int32_t* count,
                 float* points, float* uOut, float* vOut);

// ---- Surface iso-lines ----
// Points along the line (direction 1: u held at fixed, v runs from t0 to t1;
// 2: v held, u runs) whose chords stay within tol of the surface, at most
// capacity: the first entry by the geometry store's double-precision walk,
// _2 with unit tangents, _3 the running parameters, _4 points and
// parameters (count 0 for a capacity below 2 or t0 > t1). _5: count points
// at equal steps of the running parameter (count an input).
void SRF_TESS_ISO(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                  const int32_t* surface, const int32_t* capacity, float* points, int32_t* count);
void SRF_TESS_ISO_2(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* points, float* tangents,
                    int32_t* count);
void SRF_TESS_ISO_3(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* params, int32_t* count);
void SRF_TESS_ISO_4(const int32_t* direction, const float* fixed, const float* t0, const float* t1, const float* tol,
                    const int32_t* surface, const int32_t* capacity, float* points, float* params, int32_t* count);
void SRF_TESS_ISO_5(const int32_t* direction, const float* fixed, const float* t0, const float* t1,
                    const int32_t* surface, const int32_t* count, float* points);
// The pieces of one iso-line of a trimmed surface inside its loops, stepped
// one after another into points (_X with unit tangents): total points,
// pieces, index[k] the first point of piece k (pieces + 1 entries). Nothing
// for a surface without loop data or a line that crosses no loop.
void SRF_ISO_LINE_CLIP(const int32_t* surface, const int32_t* direction, const float* fixed, const float* tolerance,
                       const int32_t* capacity, float* points, int32_t* total, int32_t* pieces, int32_t* index);
void SRF_ISO_LINE_CLIP_X(const int32_t* surface, const int32_t* direction, const float* fixed,
                         const float* tolerance, const int32_t* capacity, float* points, float* tangents,
                         int32_t* total, int32_t* pieces, int32_t* index);

// ---- Trimming-loop tessellation ----
// The loops of a TrimmedSurface or CompositeTrimSurface (whose header words
// 3 and 4 are cleared for the call) as (u, v) pairs (rescaled to the loop
// data's range with normalise 1) or model points, at most capacity items;
// work holds 2 capacity items. All loops with each loop's first item (_B
// points), or the one loop given (_C pairs, _D points).
void SRF_TRIM_TESS(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* capacity,
                   float* work, float* pairs, int32_t* count, int32_t* loops, int32_t* starts);
void SRF_TRIM_TESS_B(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* capacity,
                     float* work, float* points, int32_t* count, int32_t* loops, int32_t* starts);
void SRF_TRIM_TESS_C(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* loop,
                     const int32_t* capacity, float* work, float* pairs, int32_t* count);
void SRF_TRIM_TESS_D(int32_t* surface, const float* tol, const int32_t* normalise, const int32_t* loop,
                     const int32_t* capacity, float* work, float* points, int32_t* count);

// ---- Surface sampling and deviation ----
// The largest distance along the target's normal of one surface's samples
// (at the parameters of the finer subdivision) from the other: -1 when
// nothing was measured or no scratch could be had, 1e10 when a surface
// cannot be subdivided or evaluated. _B stops past limit; _C samples the
// first surface at its own subdivision and stops past limit.
void SRF_SRF_DEVIATION(const int32_t* first, const int32_t* second, const float* tol, float* result);
void SRF_SRF_DEVIATION_B(const int32_t* first, const int32_t* second, const float* tol, const float* limit,
                         float* result);
void SRF_SRF_DEVIATION_C(const int32_t* first, const int32_t* second, const float* tol, const float* limit,
                         float* result);
// Records of width 3 (mode 0: the point), 6 (mode 1: and the unit normal)
// or 8 (mode 2: and u, v) on the grid of the nu u values and nv v values
// given (row by row; _X: evenly spaced from 0 to 1), or at the n pairs;
// status 1 for a width that does not fit the mode (and for SRF_POINT_NORMAL
// a failed evaluation or a zero normal, where it stops).
void SRF_GRID_POINTS(const int32_t* surface, const int32_t* nu, const int32_t* nv, const float* params,
                     const int32_t* width, const int32_t* mode, float* records, int32_t* status);
void SRF_GRID_POINTS_X(const int32_t* surface, const int32_t* nu, const int32_t* nv, const int32_t* width,
                       const int32_t* mode, float* records, int32_t* status);
void SRF_POINT_NORMAL(const int32_t* surface, const int32_t* n, const float* pairs, const int32_t* width,
                      const int32_t* mode, float* records, int32_t* status);
// The model point (x, y, z, 0) where each edge of the face's loops of two or
// more edges starts, with (loop, first segment) per point.
void FACE_EDGE_POINTS(const int32_t* face, float* points, int32_t* loopSegs, int32_t* count);

} // extern "C"

// Words a TRIM_LOOP_CLOSE call on these N records can need: every record, the
// part split off each record crossing the seam and the three closing
// records; this also holds the word past the used length that each of its
// inserts moves.
int32_t TrimLoopCloseWords(const int32_t* closedU, const int32_t* closedV, const int32_t* N, const float* segs);
