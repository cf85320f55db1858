#pragma once
// Geometry blob builders: blob headers and the closure test, frames from
// axes, unit-box rescaling, curve-on-surface and CATIA blobs. By-reference
// routines: every argument by address, blobs as 4-byte word arrays with
// 0-based word numbers below.
#include <cstdint>

extern "C" {

// ---- Blob headers ----
// Words 0..20 (curve), 0..26 (surface) or 0..27 (solid): type code in word 0,
// company code in word 2, data start (22, 28, 29; also returned) in word 5,
// the placement (rows of 3x4) in words 6..17 or the identity when xform is 0,
// unit parameter ranges, cached measure -1. Word 3 is 1 with a placement; for
// a surface -1 when the 3x3 part's determinant is negative. The type data
// area is not touched.
void CRV_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob);
void SRF_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob);
void SOL_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob);
// Closed in u (v) when the points at u = 0 and 1 (v = 0 and 1) halfway along
// the other parameter lie within the geometric tolerance, scaled by the area
// when that is below 1, or when either cannot be evaluated. The area may be
// computed and cached in word 26.
void SRF_CHECK_CLOSED(int32_t* blob, int32_t* closedU, int32_t* closedV);

// ---- Frames ----
// The 3x4 placement (rows; columns x, y, z axis and origin). Axes whose length
// is off 1 by more than 1e-4 are normalised in place; a zero axis stays as it
// is. Status 1 when an axis is zero or two axes are not at right angles
// (|dot| > 1e-4), else 0; the matrix is written either way.
void GEO_FRAME_FROM_AXES(const float* origin, float* x, float* y, float* z, float* matrix, int32_t* status);

// ---- Unit-box rescaling (box: u_min, u_max, v_min, v_max) ----
// Points (u, v, w) and their tangents of n triples into the unit square.
void UV_PTS_TO_UNIT_BOX(const float* box, const int32_t* n, float* points, float* tangents);
// n 12-word trimming segments into the unit square.
void TRIM_SEGS_TO_UNIT_BOX(const int32_t* n, float* segments, const float* box);
void UV_BOX_SET_UNIT(const void* ignored, float* box);

// ---- Curve on surface (type 110) ----
// Form 2: n Hermite (u, v) segments taken from records stride * 4 words apart
// (u0, u1, du0, du1, v0, v1, dv0, dv1 first), breaks by tangent lengths, then
// the surface copied on an even word. The blob holds 26 + 9 n + the
// surface's length words.
void GEO_BUILD_CURVE_ON_SURFACE(const int32_t* n, const int32_t* stride, const float* segments,
                                const int32_t* surface, const int32_t* company, const int32_t* xform,
                                const float* matrix, int32_t* blob);
// Form 1: the iso-line of the surface with u (direction 1) or v held at
// value; the surface from word 26.
void GEO_BUILD_CURVE_ON_SURFACE_X(const int32_t* direction, const float* value, const int32_t* surface,
                                  const int32_t* company, const int32_t* xform, const float* matrix,
                                  int32_t* blob);

// ---- CATIA polynomial curves (114) and surfaces (1020) ----
// The tangent breaks of a CatiaCurve's type data over its range: 0, the
// junctions inside the range whose tangents turn by 0.15 radians or more
// (mapped into the range), 1; count the number of breaks (at most m + 1).
void CATIA_CRV_BREAK_PARAMS(const int32_t* data, const float* range, int32_t* count, float* breaks,
                            int32_t* segmentsPlusOne);
// A CATIA face as a TrimmedSurface (or a sub-surface, subFlag 1) of company
// 40686: the surface a CatiaSurface or a plane definition (origin, x and y
// directions; replaced by the BoundedPlane around the outer loop, so 28
// words), the loops' boundary curves in its parameter plane in the pool at
// positions, perLoop curves per loop (edges per loop on return). The pool
// and positions are changed (curves chained, trimmed, lines added) even on
// failure. Status 0; 1 no scratch; 2 the collapsed-side test failed; 3 no
// bounded plane; 4 a loop fails after its collapsed-side segment; 5 no
// such segment could be added; 7 too many segments; 8 an outer loop of a
// plane without extent; 99 capacity too small (the needed size returned in
// it, nothing written).
void GEO_CONVERT_CATIA_SURFACE(const float* tol, int32_t* surface, int32_t* pool, int32_t* positions,
                               const int32_t* loops, int32_t* perLoop, const double* area, int32_t* capacity,
                               int32_t* output, int32_t* subFlag, int32_t* status);
// m segments of counts[k] coefficients per coordinate (x block, y, z), kept
// as 8-byte reals; the range runs from local parameter start of segment
// ends[0] to local parameter end of segment ends[1].
void GEO_BUILD_CATIA_CURVE(const int32_t* company, const int32_t* xform, const float* matrix, const int32_t* m,
                           const int32_t* counts, const double* coefficients, const int32_t* ends,
                           const float* params, int32_t* blob);
// a x b patches (row along u, column along v), counts as (nu, nv) pairs in
// patch order; the area is cached in word 26 and the closure flags set.
void GEO_BUILD_CATIA_SURFACE(const int32_t* company, const int32_t* xform, const float* matrix, const int32_t* a,
                             const int32_t* b, const int32_t* counts, const double* coefficients,
                             const double* area, int32_t* blob);

// ---- NURBS curves (102) and their polynomial spans (116) ----
// The 101 source as a cubic 102 of 12 n + 33 words: status 1 for another
// type, 2 when capacity holds neither the source nor the result (nothing
// written either way), 3 for a failed basis conversion (word 1 not set).
void GEO_CONVERT_PWCUBIC_TO_NURB(const int32_t* source, const int32_t* capacity, int32_t* blob, int32_t* status);
// n control points of dimension d and order k, weights when rational is 1;
// knots given (knotCount = n + k, normalised in place to [knot k, knot n + 1]
// = [0, 1]) or computed from the control polygon by mode into the knot
// array. The range is in the caller's knot parameter (normalised when knots
// are computed); the plain entry clamps it into [0, 1], the _X entry shifts it
// by one domain length when it lies before or after the domain. A non-zero
// convert asks for the 116 form (orders up to 15, three coordinates). Status
// 1 for fewer points than the order, n or k below 1, a knot count other than
// n + k or a domain of no length. Size the blob with GeoNurbCurveWords.
void GEO_BUILD_NURB_CURVE(const int32_t* n, const int32_t* k, const int32_t* rational, const int32_t* mode,
                          const int32_t* knotCount, const int32_t* d, const float* points, const float* weights,
                          float* knots, const int32_t* xform, const float* matrix, const float* start,
                          const float* end, const int32_t* company, const int32_t* convert, int32_t* blob,
                          int32_t* status);
void GEO_BUILD_NURB_CURVE_X(const int32_t* n, const int32_t* k, const int32_t* rational, const int32_t* mode,
                            const int32_t* knotCount, const int32_t* d, const float* points, const float* weights,
                            float* knots, const int32_t* xform, const float* matrix, const float* start,
                            const float* end, const int32_t* company, const int32_t* convert, int32_t* blob,
                            int32_t* status);
// The k Taylor-scaled coefficients per coordinate (d blocks) and of the
// weight of the span that starts at uc: derivative l - 1 divided by
// (k - 1) ... (k - l + 1). B, D, E are k x k work tables.
void NURB_CRV_SPAN_TO_POLY(const int32_t* n, const int32_t* k, const float* knots, const float* uc, double* B,
                           const int32_t* d, const float* points, const float* weights, double* D, double* E,
                           const int32_t* rational, double* coefficients, double* weightCoefficients);
// The 116 blob from m breakpoints and, per span, 3 k coefficients (and k of
// the weight when rational) as NURB_CRV_SPAN_TO_POLY gives them; the
// coefficients are rescaled in place to the span's local parameter.
void GEO_BUILD_PW_RATIONAL_CURVE(const int32_t* k, const int32_t* m, const float* breaks, double* coefficients,
                                 const int32_t* rational, double* weightCoefficients, const int32_t* company,
                                 const int32_t* xform, const float* matrix, int32_t* blob);
// Parameters 0..1 of N points (stride words apart, c coordinates used) by
// chord length (mode 1), chord length stretched by turning angles (2) or
// uniformly (3), and the end-tangent magnitudes of a curve through them.
void GEO_POLYLINE_ANGLES(const int32_t* n, const int32_t* stride, const int32_t* c, const float* points,
                         const float* startDir, const float* endDir, const int32_t* mode, float* params,
                         float* magnitudes);

// ---- NURBS surfaces (1001) and their polynomial patches (1022) ----
// An nu x nv net (u fastest, x y z per point) of orders ku, kv, weights when
// rational is 1, the knot counts (nu + ku, nv + kv) and knots (read only),
// the range in the caller's knot parameter (clamped to the knots), header
// data. A non-zero convert asks for the 1022 form (orders up to 10) and,
// failing that, for the geometry store's refit. Status 0; 1 when the 1001
// form does not fit into capacity words (word 1 stays 0); 2 for a count or
// order below 1 or a knot domain of no length. The _A entry moves a range
// lying before or after the domain round by one period; the _B entry takes
// the range in double and caches the area in word 26. Size the blob with
// GeoNurbSurfaceWords.
void GEO_BUILD_NURB_SURFACE(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                            const float* points, const int32_t* rational, const float* weights,
                            const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                            const float* uStart, const float* uEnd, const float* vStart, const float* vEnd,
                            const int32_t* xform, const float* matrix, const int32_t* company,
                            const int32_t* convert, const int32_t* capacity, int32_t* blob, int32_t* status);
void GEO_BUILD_NURB_SURFACE_A(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                              const float* points, const int32_t* rational, const float* weights,
                              const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                              const float* uStart, const float* uEnd, const float* vStart, const float* vEnd,
                              const int32_t* xform, const float* matrix, const int32_t* company,
                              const int32_t* convert, const int32_t* capacity, int32_t* blob, int32_t* status);
void GEO_BUILD_NURB_SURFACE_B(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                              const float* points, const int32_t* rational, const float* weights,
                              const int32_t* uCount, const float* uKnots, const int32_t* vCount, const float* vKnots,
                              const double* uStart, const double* uEnd, const double* vStart, const double* vEnd,
                              const int32_t* xform, const float* matrix, const int32_t* company,
                              const int32_t* convert, const int32_t* capacity, const double* area, int32_t* blob,
                              int32_t* status);
// The ku x kv coefficients of each of d coordinates (u fastest, coordinate
// blocks in turn) and of the weight of the patch whose corner is (uc, vc):
// mixed derivative (a, b) divided by (ku - 1) ... (ku - a) and
// (kv - 1) ... (kv - b). Bu, Bv are ku x ku and kv x kv, D and E ku^2 kv^2
// work tables.
void NURB_SRF_SPAN_TO_POLY(const int32_t* nu, const int32_t* nv, const int32_t* ku, const int32_t* kv,
                           const float* uKnots, const float* vKnots, const float* uc, const float* vc, double* Bu,
                           double* Bv, const int32_t* d, const float* points, const float* weights, double* D,
                           double* E, const int32_t* rational, double* coefficients, double* weightCoefficients);
// The 1022 blob from pu x pv patches (v outer) of 3 ku kv coefficients (and
// ku kv of the weight when rational) as NURB_SRF_SPAN_TO_POLY gives them; the
// coefficients are rescaled in place to the patch's local parameters.
void GEO_BUILD_PW_RATIONAL_SURFACE(const int32_t* ku, const int32_t* kv, const int32_t* pu, const int32_t* pv,
                                   const float* uBreaks, const float* vBreaks, double* coefficients,
                                   const int32_t* rational, double* weightCoefficients, const int32_t* company,
                                   const int32_t* xform, const float* matrix, int32_t* blob);

// ---- Cubic spline curves (101, 103, 117) ----
// 101 through n points (3 each) in Hermite segments between kept points:
// mode 1 every tangent estimated and points thinned to tol, 2 tangents given
// where flags(i) is 1 (other flags than 0 and 1 reset to 0 in place), 3 given
// tangents and thinning, any other mode estimated tangents and every point.
// Breakpoints by tangent lengths (uniform when those total no length). A
// needs 3 M + K + 5 n words, B 2 M + n (M = max(3 n, 1200), K = max(n, 200));
// one array serves as both. The blob needs at most 13 n + 10 words. Status 1
// for fewer than two points (header written, word 1 left 0).
void GEO_BUILD_PW_CUBIC_CURVE(const float* points, const int32_t* n, const int32_t* mode, int32_t* blob,
                              float* A, int32_t* B, int32_t* status, const float* tol, int32_t* flags,
                              float* tangents, const int32_t* company);
// 103 from n + 1 breakpoints and 12 n power coefficients as given.
void GEO_BUILD_CUBIC_SPLINE(const int32_t* n, const float* breaks, const float* coefficients, const int32_t* xform,
                            const float* matrix, const int32_t* company, int32_t* blob);
// The default-mode 101 with scratch from the word pool: status 1 when the
// capacity is below 13 n + 10 words, 2 when no scratch can be had.
void GEO_BUILD_PW_CUBIC_POOL(const int32_t* n, const float* points, const int32_t* capacity, int32_t* blob,
                             int32_t* status);
// 117 through L lists of n points each (list after list), breakpoints from
// the first list. Status 1 for L <= 0, n < 2 or no scratch.
void GEO_BUILD_ND_CUBIC_SPLINE(const int32_t* n, const int32_t* L, const float* points, int32_t* blob,
                               int32_t* status);

// ---- Arcs (104), straight lines (106) and conics (107) ----
// Arc about the centre in the plane z of its frame, radius from the start
// point, angles counterclockwise in [0, 2 pi) and up to 2 pi further; ends in
// one direction within 1e-4 make a full circle. 27 words.
void GEO_BUILD_ARC(const float* z, const float* centre, const float* start, const float* end, const int32_t* xform,
                   const float* matrix, const int32_t* company, int32_t* blob);
// The arc of radius r from angle a1 to a2 about the centre in the frame of
// axis1, axis2 (normalised in place), placed after that frame by the matrix
// when xform is set. Status: the frame routine's; nothing written on failure.
void GEO_BUILD_ARC_FROM_ANGLES(float* axis1, float* axis2, const float* centre, const float* a1, const float* a2,
                               const float* r, const int32_t* xform, const float* matrix, int32_t* blob,
                               int32_t* status);
void GEO_BUILD_STRAIGHT_LINE(const float* start, const float* end, const int32_t* xform, const float* matrix,
                             const int32_t* company, int32_t* blob);
// Definition: A..F of A x^2 + B x y + C y^2 + D x + E y + F = 0, ZT, start
// (X1, Y1), end (X2, Y2). A..F are divided by |F| in place when |F| > 1e-6.
// Kind 0 unclassified, 1 ellipse, 2 hyperbola, 3 parabola; standard is the
// definition rotated by theta and shifted by (x0, y0). Status 1 for a
// degenerate or imaginary conic or no centre.
void CONIC_PARAMS(float* definition, int32_t* kind, float* standard, float* x0, float* y0, float* theta,
                  int32_t* status);
// 31, 32 or 33 words by kind. Status 1 (word 1 not set) when the conic does
// not classify or its semi-axes or branch signs do not fit.
void GEO_BUILD_CONIC(float* definition, const int32_t* xform, const float* matrix, const int32_t* company,
                     int32_t* blob, int32_t* status);

// ---- Rational Bezier curves (109) and networks (1007) ----
// n points of d values (2: x, y; 3: x, y, z; 4: with the weight) in s
// segments of k points sharing their ends; breakpoints normalised in place.
// Status 1, nothing written, when s (k - 1) + 1 != n, s or k is below 1 or d
// lies outside 2..4.
void GEO_BUILD_RATIONAL_BEZIER(const int32_t* n, const int32_t* k, const int32_t* d, const int32_t* s,
                               float* breaks, const float* points, const int32_t* xform, const float* matrix,
                               const float* start, const float* end, const int32_t* company, int32_t* blob,
                               int32_t* status);
// A net of su x sv patches of ku x kv points (u fastest, d = 3 or 4 values
// each); the four arguments after the matrix are not read.
void GEO_BUILD_RATIONAL_BEZIER_NET(const int32_t* n, const int32_t* ku, const int32_t* kv, const int32_t* d,
                                   const int32_t* su, const int32_t* sv, float* uBreaks, float* vBreaks,
                                   const float* points, const int32_t* xform, const float* matrix, const void*,
                                   const void*, const void*, const void*, const int32_t* company, int32_t* blob,
                                   int32_t* status);
// row and work both end as the k binomial coefficients (k - 1 over j).
void GEO_BINOMIAL_ROW(const int32_t* k, float* row, float* work);

// ---- Trimmed surfaces (type 1002) ----
// The parent blob, n loops of s(i) segments and e(i) edges, the segments per
// edge as an n-row column-major table, all segment records (boxes widened in
// place to their end points), the box of parent parameters the unit square
// maps onto, header data; loops are then oriented (flags(i) = 1 when loop i
// was reversed). The _B entry takes the box and the cached area in double;
// the _A entry gives the words the blob needs (one more than written when no
// pad word goes before the parent).
void GEO_BUILD_TRIMMED_SURFACE(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                               const int32_t* perEdge, float* segs, const float* uLo, const float* uHi,
                               const float* vLo, const float* vHi, const int32_t* company, const int32_t* xform,
                               const float* matrix, int32_t* flags, int32_t* blob);
void GEO_BUILD_TRIMMED_SURFACE_B(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                 const int32_t* perEdge, float* segs, const double* uLo, const double* uHi,
                                 const double* vLo, const double* vHi, const int32_t* company,
                                 const int32_t* xform, const float* matrix, const double* area, int32_t* flags,
                                 int32_t* blob);
void GEO_BUILD_TRIMMED_SURFACE_A(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                 const int32_t* perEdge, int32_t* size);
// 1 when the loop's Simpson sum of (u v' - v u') is not positive, else 0.
int32_t TRIM_LOOP_IS_CLOCKWISE(const int32_t* n, const float* segs);
// That sum: twice the enclosed signed area for straight segments.
float TRIM_LOOP_SIGNED_SUM(int32_t n, const float* segs);
// Brings a face blob's loops to outer counterclockwise, inner clockwise;
// flags(i) = 1 for a reversed loop. Status 1 (nothing changed) when the blob
// is not a face; untouched otherwise. A loop whose segments cannot be turned
// round (no scratch) keeps its edge counts and flag 0 and sets status 1; the
// other loops are still oriented.
void TRIM_LOOP_REVERSE_FACE(int32_t* blob, int32_t* flags, int32_t* status);

// ---- Simply trimmed surfaces (type 1008) ----
// The parent restricted to the region block's four-sided region (block from
// its length word) and reparametrised over the unit square by its Coons
// map; word 4 = 1 and the closure flags exchanged when the new normal points
// against the parent's. Status 0, or the orientation check's failing
// evaluation. The plain entry refuses (status 1, nothing written) a parent
// that is a face other than a kernel face; _C does not check; _B also sets
// the area in word 26; _A sets it and skips the orientation check.
void GEO_BUILD_SIMPLY_TRIMMED(const int32_t* company, const int32_t* parent, const int32_t* block,
                              const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status);
void GEO_BUILD_SIMPLY_TRIMMED_C(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status);
void GEO_BUILD_SIMPLY_TRIMMED_B(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, const float* area, int32_t* blob,
                                int32_t* status);
void GEO_BUILD_SIMPLY_TRIMMED_A(const int32_t* company, const int32_t* parent, const int32_t* block,
                                const int32_t* xform, const float* matrix, const float* area, int32_t* blob,
                                int32_t* status);

// ---- Sub-surfaces over four edges ----
// A loop of four edges (segments per edge, 12-word records in loop order)
// on the parent: a copy of the parent narrowed to the rectangle they bound,
// else a SimplyTrimmedSurface whose boundary normals turn no worse than the
// parent's. Status 0, or 1 (output not meaningful). _X keeps the area.
void SRF_BUILD_SUBSURFACE(const int32_t* edgeCount, const int32_t* parent, const int32_t* perEdge, const float* segs,
                          const int32_t* company, const int32_t* xform, const float* matrix, int32_t* blob,
                          int32_t* status);
void SRF_BUILD_SUBSURFACE_X(const int32_t* edgeCount, const int32_t* parent, const int32_t* perEdge,
                            const float* segs, const int32_t* company, const int32_t* xform, const float* matrix,
                            const float* area, int32_t* blob, int32_t* status);
// rectangle 1 when every edge runs along a parameter axis and their ends lie
// in the square widened by 0.01; the bounds of the ends as found.
void UV_REGION_CHECK(const int32_t* parent, const int32_t* perEdge, const float* segs, float* uLo, float* uHi,
                     float* vLo, float* vHi, int32_t* rectangle);
// The region block of four edges of 8-word records (e3 and e4 already
// turned round; starts: each edge's first record and one past the last) with
// break parameters by tangent lengths, uniform (_B) or from params (_A: one
// leading entry, then one per record). Status 1 when two edges miss each
// other by more than tol.
void SRF_TRIM_REGION(const float* recs, const int32_t* starts, const float* tol, float* block, int32_t* status);
void SRF_TRIM_REGION_B(const float* recs, const int32_t* starts, const float* tol, float* block, int32_t* status);
void SRF_TRIM_REGION_A(const float* params, const float* recs, const int32_t* starts, const float* tol, float* block,
                       int32_t* status);
// The corners K1 to K4 of such edges, status 1 when they do not meet.
void TRIM_REGION_EDGES(const float* recs, const int32_t* starts, const float* tol, float* corners, int32_t* status);
// flag 1 when the normal vanishes on the boundary or turns between two
// samples by a cosine not above the limit (a TrimmedSurface along its first
// loop's edges, another surface along its square's sides); _X also gives
// the (u, v) where it turned.
void TRIM_SRF_EDGE_SAMPLE(const int32_t* surface, const float* limit, int32_t* flag);
void TRIM_SRF_EDGE_SAMPLE_X(const int32_t* surface, const float* limit, float* u, float* v, int32_t* flag);
// n 8-word Hermite records over parameters t(0..n) in the surface's own
// ranges as TrimSegment records of its unit square with their boxes (a
// falling parameter moved one period back in t); status 1 for an empty
// range.
void TRIM_SEGMENTS_UV_BOX(const int32_t* n, float* t, const float* recs, const int32_t* surface, float* segs,
                          float* box, int32_t* status);

// ---- Trimmed surfaces from boundary curves ----
// inner + 1 loops of c(i) curves (refs: start word and kind per curve; kind
// 2 a curve in the parent's unit square); c(i) ends as the edges kept. kind
// 1 for a sub-surface, 0 for a TrimmedSurface; capacity becomes the size
// needed when it is too small. Status 0, or 1.
void GEO_BUILD_TRIMMED_FROM_LOOPS(int32_t* parent, const int32_t* inner, int32_t* c, const int32_t* refs,
                                  int32_t* curves, int32_t* kind, int32_t* capacity, int32_t* output,
                                  int32_t* status);

// ---- Composite (105) and offset (113) curves ----
// n members from the pool (starts: each member's 1-based pool word), chained
// head to tail by toggling their orientation words, with their lengths
// cached in their word 20. A length <= 0 asks for spans by end-tangent
// lengths (the total written back); a positive one takes params as
// cumulative lengths. params (n + 1) ends divided by the total.
void GEO_BUILD_COMPOSITE_CURVE(const int32_t* n, const int32_t* starts, int32_t* pool, const int32_t* xform,
                               const float* matrix, const int32_t* company, float* params, float* length,
                               int32_t* blob);
// kind 1 constant distance law1, 2 linear law (d0, s0, d1, s1), 3 the
// selector's coordinate of the law curve; mapFlag 1 (kinds 2 and 3) stores a
// cubic from the parameter to normalised arc length. The offset direction is
// direction x the unit tangent. Status 0 when the blob evaluates at five
// parameters, else the evaluation's (the blob is written either way).
void GEO_BUILD_OFFSET_CURVE(const int32_t* company, const int32_t* base, const int32_t* kind,
                            const int32_t* mapFlag, const float* law1, const float* law2, const float* law3,
                            const float* law4, const float* direction, const int32_t* lawCurve,
                            const int32_t* selector, const float* start, const float* end, const int32_t* xform,
                            const float* matrix, int32_t* blob, int32_t* status);

// ---- Analytic surfaces: plane (1013), cylinder (1014), cone (1015), sphere
// (1032), torus (1016) ----
// Corners (u0, v0) and (u1, v1); the axes are normalised in place and the
// frame, after the caller's transform when xform is set, is the placement.
// Status 38000832 when the axes give no frame (the blob built all the same),
// 38000833 for a cone whose cosine is 0 (header only, word 1 not set).
void GEO_BUILD_BOUNDED_PLANE(const float* lo, const float* hi, const int32_t* form, float* x, float* y, float* z,
                             const float* origin, const int32_t* xform, const float* matrix,
                             const int32_t* noClamp, int32_t* blob, int32_t* status);
void GEO_BUILD_CYLINDER(const float* lo, const float* hi, const int32_t* word28, float* x, float* y, float* z,
                        const float* origin, const float* radius, const int32_t* xform, const float* matrix,
                        const int32_t* noClamp, int32_t* blob, int32_t* status);
void GEO_BUILD_CONE(const float* lo, const float* hi, const int32_t* word28, float* x, float* y, float* z,
                    const float* origin, const float* halfAngle, const int32_t* xform, const float* matrix,
                    const int32_t* noClamp, int32_t* blob, int32_t* status);
void GEO_BUILD_SPHERE(const float* lo, const float* hi, const void* ignored, float* x, float* y, float* z,
                      const float* centre, const int32_t* xform, const float* matrix, const int32_t* company,
                      const float* radius, int32_t* blob, int32_t* status);
void GEO_BUILD_TORUS(const float* lo, const float* hi, const void* ignored, float* x, float* y, float* z,
                     const float* centre, const float* major, const float* minor, const int32_t* xform,
                     const float* matrix, const int32_t* noClamp, int32_t* blob, int32_t* status);

// ---- Swept surfaces: revolution (1004), ruled (1005), offset (1012) ----
void GEO_BUILD_SURF_OF_REVOLUTION(const float* startAngle, const float* endAngle, const int32_t* curve,
                                  const float* axisPoint, const float* axis, const int32_t* xform,
                                  const float* matrix, const int32_t* company, int32_t* blob, int32_t* status);
// mapFlag 0 stores each curve's map from normalised chord length to its
// parameter (work: 606 reals); status 1 when a map cannot be formed.
void GEO_BUILD_RULED_SURFACE(const int32_t* mapFlag, const int32_t* first, const int32_t* second, float* work,
                             const int32_t* xform, const float* matrix, const int32_t* company, int32_t* blob,
                             int32_t* status);
// Status 1, nothing written, over a face.
void GEO_BUILD_OFFSET_SURFACE(const int32_t* company, const int32_t* base, const float* distance,
                              const int32_t* xform, const float* matrix, int32_t* blob, int32_t* status);

// ---- Solids and surfaces on solids ----
// TricubicNet (2013) over the break lists: one Hermite hyperpatch per cell
// from the solid's P, Pu, Pv, Pw, Puv, Puw, Pvw and Puvw at its corners,
// stored as Bezier values. blob holds 31 + nu + nv + nw + 192 cells words.
// Status 0; 1 for a break interval of no width; the solid evaluator's or
// the basis conversion's. Word 1 is set only on success.
void GEO_BUILD_TRICUBIC_NET(const int32_t* nu, const int32_t* nv, const int32_t* nw, const float* ubreaks,
                            const float* vbreaks, const float* wbreaks, const int32_t* solid, int32_t* blob,
                            int32_t* status);
// SurfaceOnSolid (1024): the solid's iso surface on which parameter
// direction (1 u, 2 v, 3 w) has the value, the solid copied from word 30;
// blob holds 30 + the solid's length words. Status 1, nothing written, for
// another direction. The _X entry also stores |Pu x Pv| at the surface's
// centre in word 26 (0, with the evaluation's status, when that fails).
void GEO_BUILD_SURFACE_ON_SOLID(const int32_t* solid, const int32_t* direction, const float* value,
                                int32_t* blob, int32_t* status);
void GEO_BUILD_SURFACE_ON_SOLID_X(const int32_t* solid, const int32_t* direction, const float* value,
                                  int32_t* blob, int32_t* status);
// Face 1..6 of the parameter cube: u = 0, u = 1, v = 0, v = 1, w = 0, w = 1.
void GEO_BUILD_SURFACE_ON_SOLID_2(const int32_t* solid, const int32_t* face, int32_t* blob, int32_t* status);

// ---- Lofted geometry ----
// CurveInterpolatingSurface (1025) through 2..100 curve blobs given one
// after another (words: their total length): u along each curve through its
// arc-length map, v across them by mid-arc chord length (parametrisation 1)
// or uniformly. The curves' orientation words may be flipped in place so
// that each runs the way of its predecessor. blob holds 28 + 3 n + words.
// Status 1 (nothing written) for n outside 2..100; 2 when two mid-arc points
// coincide under chord-length spacing; else the services'.
void GEO_BUILD_CURVE_INTERP_SURFACE(const int32_t* n, int32_t* curves, const int32_t* parametrisation,
                                    const int32_t* words, const int32_t* company, const int32_t* xform,
                                    const float* matrix, int32_t* blob, int32_t* status);
// SurfaceInterpolatingSolid (2004) through 2..25 surface blobs, w across
// them by centre-point chord length (parametrisation 1) or uniformly;
// surfaces that need 8-byte alignment are padded onto it. The _X entry with
// order flag 0 stores the surfaces as given, without matching their
// corners. blob holds 29 + 2 n + the surfaces' words. Status 1 (nothing
// written) for n outside 2..25 or a failed evaluation; 1 or 2 from the
// corner matching; 2 when the centre points all coincide under chord-length
// spacing.
void GEO_BUILD_SURF_INTERP_SOLID(const int32_t* n, int32_t* surfaces, const int32_t* parametrisation,
                                 const int32_t* words, const int32_t* company, const int32_t* xform,
                                 const float* matrix, int32_t* blob, int32_t* status);
void GEO_BUILD_SURF_INTERP_SOLID_X(const int32_t* n, int32_t* surfaces, const int32_t* parametrisation,
                                   const int32_t* words, const int32_t* company, const int32_t* xform,
                                   const float* matrix, const int32_t* order, int32_t* blob, int32_t* status);
// Flips the orientation words of curves 2..n that run against their
// predecessor (a closed curve hands the row to CRV_END_POINTS). Status 0 or
// the evaluation's.
void CRV_ORDER_FOR_SURFACE(const int32_t* n, int32_t* curves, int32_t* status);
// 1 when the first surface has an edge collapsed within the tolerance.
void SOL_FACE_CORNERS(const int32_t* n, const int32_t* surfaces, int32_t* degenerate);
// Matches the corners of consecutive surfaces (starts: 1-based first words)
// and asks each to be turned to the matching found. Status 0; 1 for a
// failed evaluation, too many collapsed edges or no acceptable matching; 2
// when matching collapsed edges do not correspond.
void SOL_ORDER_FACES(const int32_t* n, int32_t* surfaces, const int32_t* starts, const int32_t* degenerate,
                     int32_t* status);
// 1 when the segments P1P2 and Q1Q2 cross inside both (skew ones by their
// nearest points), else 0.
int32_t SEGMENTS_CROSS_3D(const float* p1, const float* p2, const float* q1, const float* q2);

// ---- Arcs through three points and smooth segment runs ----
// Matrices here are 3 x 3, stored column by column; points are row vectors
// turned by r = p R.
// The Arc (104) from the first to the last point through the middle one:
// built on the points moved to the first and scaled to an extent of 100,
// in the plane's own frame (local z along the normal of first, middle,
// last), with that frame and scale as its placement. Status 1, nothing
// written, for coincident or collinear points. Returns the association
// flush's value.
int32_t GEO_BUILD_ARC_THREE_POINTS(const float* first, const float* middle, const float* last, const float* tol,
                                   float* centre, int32_t* blob, int32_t* status);
// Code 1: 1e-6; 2: -1e9; any other leaves value as it was.
void GEO_MACHINE_CONSTANT(const int32_t* code, float* value);
void GEO_NORMALISE_THREE_POINTS(const float* p1, const float* p2, const float* p3, const float* tol, float* scale,
                                float* origin, float* n1, float* n2, float* n3);
// points (n rows of d, row by row) moved to the first and scaled so that the
// largest extent is 100 (an extent in the first coordinate not above tol
// counts as 1).
void POINTS_RELATIVE_TO_ORIGIN(float* points, const int32_t* n, const int32_t* d, const float* tol, float* scale,
                               float* origin);
// The unit normal of the plane through the points; status 1 (else not
// written) when they give none.
void GEO_PLANE_NORMAL_THREE_POINTS(const float* p1, const float* p2, const float* p3, const float* tol,
                                   float* normal, int32_t* status);
// r = a - (a . n) n.
void VEC_REMOVE_COMPONENT(const float* a, const float* n, float* r);
// R with direction R = (0, 0, |direction|).
void GEO_ROTATION_TO_Z(const float* direction, float* rotation);
// R with (P1 - P0) R along z; a third direction p (when not zero) is then
// turned into the y-z plane, towards +y.
void FRAME_DIRECTION_ANGLES(const float* p0, const float* p1, const float* p, float* rotation);
// The circle through the x-y of three points; angles in degrees running
// counterclockwise from start to end through the middle point (start may be
// negative). Status 1 for collinear points or a radius below tol, or the
// matrix inversion's status.
void GEO_CIRCLE_THREE_POINTS_2D(const float* p1, const float* p2, const float* p3, const float* tol, float* centre,
                                float* radius, float* start, float* end, int32_t* status);
// Splits n lists of TrimSegment records (counts(i) each, one list after
// another) into runs whose joins turn by at most one degree (_X: by at most
// limit radians). runs(i) runs in list i, of lengths (i, k) at
// lengths[(i - 1) + n (k - 1)].
void GEO_ANGLE_BETWEEN_SEGMENTS(const int32_t* n, const int32_t* counts, const float* segments, int32_t* runs,
                                int32_t* lengths);
void GEO_ANGLE_BETWEEN_SEGMENTS_X(const int32_t* n, const int32_t* counts, const float* segments,
                                  const float* limit, int32_t* runs, int32_t* lengths);

// ---- Over-parametrised surfaces (type 1037) ----
// The surface as a SimplyTrimmedSurface over its whole square whose four
// sides are cut into pieces of nearly equal arc length (pieces per span of
// the side's breaks: 6, 5, 4 or 3 as there are few or many), so that the
// new parameters follow arc length along the boundary; word 0 then 1037.
// Status 0; 2 for a surface already of type 1037 (nothing written); 1 when
// a side or the region cannot be built or the sides need more pieces than
// the scratch holds; else the simply-trimmed build's. blob holds the
// surface's words + 43322.
void GEO_BUILD_REF_SURFACE(int32_t* surface, int32_t* blob, int32_t* status);
// Side 1 (u = 0), 2 (v = 1), 3 (u = 1) or 4 (v = 0) as a CurveOnSurface of
// form 1 in a new word-pool array of surface length + 50 words, which the
// caller frees. Status 1 with index 0 for another side or no array.
void GEO_CURVE_ON_SURFACE_COPY(const int32_t* surface, const int32_t* side, int64_t* index, int32_t* status);

// ---- Six-face solids (type 2006) ----
// Corner tables: 6 rows of 4 vertex numbers, row f (ints 4 (f - 1) ..) the
// vertices at corners 1 (0, 0), 2 (0, 1), 3 (1, 1), 4 (1, 0) of face f.
// The solid of six faces (one blob after another) that the table makes a
// hexahedron, a wedge (one face collapsed to an edge) or a pyramid (one
// collapsed to a point): base, opposite and the four sides stored turned
// the solid's way, then the corner points V0 .. V7. blob holds the faces'
// words + 58. Status 0; 1 without scratch; 38000406 for a table that is
// none of the three shapes or whose faces do not meet as they must; a
// face's turn's status; the last corner evaluation's. The _X entry takes the
// capacity (below faces + 52: status 1), stores the faces over-parametrised
// where that fits (else every face as given) and replaces the solid by the
// store's TricubicNet refit when that lies within the geometric tolerance
// and fits.
void GEO_BUILD_SIX_FACE_SOLID(int32_t* surfaces, const int32_t* table, int32_t* blob, int32_t* status);
void GEO_BUILD_SIX_FACE_SOLID_X(int32_t* surfaces, const int32_t* table, int32_t* blob, const int32_t* size,
                                int32_t* status);
// Row 6 of the table of a wedge (mode 1: rows of three quadrilaterals and
// two triangles) or a pyramid (mode 0: one quadrilateral, four triangles)
// given by five faces: the collapsed face, from face `face` and its
// iso-line (direction 1 u, 2 v, at value) along which the collapse runs.
// Status 0, or 1 for another shape.
void SOL_SIX_FACE_TOPOLOGY(int32_t* table, int32_t* face, int32_t* direction, float* value, int32_t* mode,
                           int32_t* status);
// For the first count rows: the number of distinct vertex numbers and the
// distinct numbers in order of first appearance (rows of 4).
void SOL6_FACE_MAP(const int32_t* count, const int32_t* table, int32_t* distinct, int32_t* compact);
// The pairs (j, l) with base corner j on face corner l, j then l rising
// (at most 4); a degenerate face matches each base corner once, a repeat
// setting repeatFirst (replacing the only pair's l) or repeatLater.
void SOL6_FACE_ORIENT(const int32_t* slot, const int32_t* base, const int32_t* face, const int32_t* degenerate,
                      int32_t* matches, int32_t* basePos, int32_t* facePos, int32_t* repeatFirst,
                      int32_t* repeatLater);
// Makes the two face positions adjacent corners of the face.
void SOL6_EDGE_CODE(const int32_t* face, int32_t* facePos);
// Files a face matched against the base: the opposite face (no pair or a
// diagonal) copied to the opposite chunk with its corners kept, a side
// turned into its chunk (chunk0 + c M words, c = 2 .. 5); the top edge from
// the side on base corners 1 and 4.
void SOL6_FACE_DATA(const int32_t* matches, const int32_t* surface, int32_t* face, const int32_t* basePos,
                    const int32_t* facePos, const int32_t* repeatFirst, const int32_t* repeatLater,
                    const int32_t* m, int32_t* opposite, int32_t* top, int32_t* oppositeChunk, int32_t* chunk0,
                    int32_t* status);
// The surface copied to destination and turned so that its corner a
// becomes corner 1 and b corner 4; the corner numbers renumbered the same
// way. Status 0; 1 for a pair that is no turn of the square; else the
// reorientation service's.
void SOL6_FACE_COPY(const int32_t* surface, const int32_t* a, const int32_t* b, int32_t* destination, int32_t* face,
                    int32_t* status);

// ---- Planar faces and plane crossings ----
// A TrimmedSurface (1002, company 52054) over a BoundedPlane fitted to a
// closed chain of n (1 to 20) boundary curves, slots of stride words in
// curves; the curve array is the work space (room for their CompositeCurve)
// and ends holding the loop's segment records. Returns 0; 1 for n outside
// 1 to 20 (nothing touched); 2 no scratch; 3 the curves do not chain into a
// closed loop; 4 no plane; 5 a loop box of no width; 6 the trimming loop
// could not be built (also when it needs more records than the first
// curve's length / 12). The blob is written only on 0.
int32_t GEO_BUILD_PLANAR_TRIMMED_SURFACE(const int32_t* n, const int32_t* stride, int32_t* curves, int32_t* blob);
// The BoundedPlane (28 words) of the curve's best-fit plane, square about
// its centre and over the projected corners of the curve's box with a
// tenth to spare. Status: the plane fit's; 1 for a zero normal; the bounded
// plane's.
void CRV_FIT_BOUNDED_PLANE(int32_t* curve, int32_t* plane, int32_t* status);
// The points (x, y, z, t records) where the curve crosses a x + b y + c z =
// d, from a sign scan of its tessellation refined by Newton steps; at most
// max of them, the scan ending at the max-th.
void CRV_PLANE_CROSSINGS(const float* plane, const int32_t* curve, const int32_t* max, int32_t* count,
                         float* crossings);

} // extern "C"

// GEO_BUILD_TRIMMED_SURFACE with the orientation's status: 0, or 1 when a
// loop that runs the wrong way could not be turned round (the blob is then
// built but not oriented).
int32_t GeoBuildTrimmedSurfaceChecked(const int32_t* parent, const int32_t* n, const int32_t* s, const int32_t* e,
                                      const int32_t* perEdge, float* segs, const float* uLo, const float* uHi,
                                      const float* vLo, const float* vHi, const int32_t* company,
                                      const int32_t* xform, const float* matrix, int32_t* flags, int32_t* blob);

// Words a NURBS curve build needs: the 102 form, or the larger 116 form when
// conversion is asked and possible (at most n - k + 2 breakpoints).
int64_t GeoNurbCurveWords(int32_t n, int32_t k, int32_t d, int32_t rational, int32_t convert);
// Capacity a NURBS surface build needs: the 1001 form, or the conversion's
// bound when that is larger and conversion is asked and possible (at most
// nu - ku + 2 by nv - kv + 2 breakpoints).
int64_t GeoNurbSurfaceWords(int32_t nu, int32_t nv, int32_t ku, int32_t kv, int32_t rational, int32_t convert);
