#pragma once
// Double-precision spline surfaces (the NurbSurface record whose tail begins
// "Dbl "), the bicubic-network conversion that writes them, and the refit of
// trimming-loop curves and point rows as cubic Hermite segments.
// Edge curves into parameter-space trimming segments: the preparation that
// samples, projects and fits a curve's image in a surface's unit square, its
// two list helpers, and the fit check that refits until the segments' curve
// on surface lies within the model tolerance. By-reference routines: every
// argument by address, arrays from 1 in the comments, reals single precision.
#include <cstdint>

extern "C" {

// ---- Spline surface evaluation ----
// result: P, N, Pu, Pv, Puu, Pvv, Puv (21 doubles), filled by request level
// 0 to 3. status 0, or 2 when the normal stays below 5e-5 after one retry
// 1e-4 toward the middle (also for a record whose orders or counts cannot
// be evaluated; nothing is written then).
void NurbSfBldEvl(const int32_t* blob, double u, double v, int32_t request, double* result, int32_t* status);
// The tensor-product kernel: P and derivatives by request, not N. ubasis
// ku^2 and vbasis kv^2 reals, work1 and work2 ku^2 kv^2 (work2 only when
// rational). Orders above 32 are not evaluated.
void NurbSfBldGbs(int32_t nu, int32_t nv, int32_t ku, int32_t kv, const double* uknots, const double* vknots,
                  double u, double v, double* ubasis, double* vbasis, const double* points, const double* weights,
                  double* work1, double* work2, int32_t rational, int32_t request, double* result);
double VecMag(const double* vector, int32_t n);

// ---- Bicubic network to spline surface ----
// release non-zero only frees the previous result. 0 done (*result the held
// blob), 1 not a grid-form 1003, 2 a patch without coefficients, 3 the build
// failed (more than 201 grid points in a direction among them).
int32_t SgmBiCubicToNurbSurface(int32_t release, int32_t company, const int32_t* source, int32_t** result);
// 0, 1 for fewer than 2 points in a direction, or the knot pattern's status.
int32_t SgmBuildNurbFromBiCubic(int32_t company, int32_t nu, int32_t nv, int32_t ku, int32_t kv, int32_t rational,
                                const double* weights, const double* points, int32_t nuk, const double* uknots,
                                int32_t nvk, const double* vknots, int32_t* blob);
// direction 1 u, 2 v, 3 release; kind 1 derive, 2 re-space. 0, 1 bad
// direction or kind, 4 ndistinct not the stored spans + 1, 5 a row that
// needs more than 200 spans or whose runs do not make n + k knots.
int32_t SgmSolveKnotPattern(int32_t direction, int32_t kind, const double* points, int32_t n, int32_t k,
                            double* knots, int32_t given, double* distinct, int32_t* ndistinct);

// ---- Trimming-loop curve and segment refit ----
// 0 done (a curve of type word 0 in curve when no edge was kept or the
// areas could not be had), 1 not a 1002 or 1030 blob, 2 no such loop.
int32_t SgmRefitTrimCurves(int32_t mode, double tol, const int32_t* surface, int32_t loop, int32_t* curve);
// The argument roles follow the mode (1 to 6); mode 3's forced break list
// ends with an index at or past the last point.
void SgmRefitCurveSegment(int32_t mode, double* points, double* tangents, int32_t n, void* a5, void* a6, void* a7,
                          void* a8, void* a9, void* a10, void* a11);
// Segment: x, y, z each as start, end, start tangent, end tangent.
void SgmRefitSegmentHermite(int32_t keep, const double* p0, double* d0, const double* p1, double* d1,
                            double* segment);
// form 1 a Hermite segment, 2 four rows (x, y, z, w) of power coefficients
// t^3, t^2, t, 1.
void SgmRefitSegmentProject(int32_t form, const double* segment, const double* point, double* dist, double* foot,
                            double* tangent, double* t);

// ---- Services of other modules the fit calls (their owners define them) ----
int32_t SgmBicubicGridPatchCoef(int32_t multiply, const int32_t* network, int32_t n, double* coefficients);
int32_t sgmdbextedgts(const int32_t* face, int32_t loop, int32_t edge, int32_t* curve);
void GEO_BUILD_COMPOSITE_CURVE(const int32_t* n, const int32_t* starts, int32_t* pool, const int32_t* xform,
                               const float* matrix, const int32_t* company, float* params, float* length,
                               int32_t* blob);
double DisPtPt(const double* a, const double* b);


// ---- Preparation (one body, four entries) ----
// W: work array (9999 words serve every entry); nout: segments written to
// segs, 0 when there is no result. Surface word 24 is cleared only for single
// projections near a collapsed edge and restored at once; curve word 20 and
// surface word 26 cache the length and the area.
void FACE_UV_CURVE_PREP(int32_t* crv, int32_t* srf, const int64_t* grid, float* w, int32_t* nout, float* segs);
void FACE_UV_CURVE_PREP_2(int32_t* crv, int32_t* srf, const int64_t* grid, float* w, int32_t* nout,
                          const float* tol, float* segs);
// ends: the edge's two end vertices; ns in 0 for adaptive sampling (out: the
// count taken), else the number of equal steps (at most 401).
void FACE_UV_CURVE_PREP_3(int32_t* crv, int32_t* srf, const int64_t* grid, const float* ends, float* w,
                          const float* tol, int32_t* ns, int32_t* nout, float* segs);
// n given 3-D points instead of a curve.
void FACE_UV_CURVE_PREP_4(const int32_t* n, const float* pts, int32_t* srf, const int64_t* grid, float* w,
                          int32_t* nout, float* segs);

// Doubles the n values of t by midpoints until want are reached or 2n - 1
// would reach cap; t holds cap values.
void PARAMS_REFINE_MIDPOINTS(const int32_t* n, float* t, const int32_t* cap, const int32_t* want, int32_t* nout);
// The pairs of a cut at every last index of a and of b; a holds the result.
// m becomes 0 when more than 20 pairs would result.
void INDEX_RANGES_SPLIT(int32_t* m, int32_t* a, const int32_t* mb, const int32_t* b);

// ---- Fit check ----
// 0, or 1000025 when a work array cannot be had or a curve-on-surface blob
// would not fit its array (count and segments then unchanged).
int32_t FACE_FIT_DRIVER(int32_t* crv, int32_t* srf, const int64_t* grid, int32_t* count, float* segs,
                        const int32_t* limit, float* deviation);

// ---- Face trimming loops from edge curves ----
// One 3-D curve per loop (a CompositeCurve's members are the loop's edges)
// into trimming loops of the surface's unit square. In: loops, starts (the
// 1-based start word of each loop's curve in curves), square non-zero for
// the unit square as outer loop. Out: loops (one more in square mode),
// starts the segments per loop, curves the segments (12 words each, loop
// after loop; capacity words available), total, box (umin, umax, vmin,
// vmax), pieces per loop and the segments per piece (column-major, loops as
// leading dimension). segments is the work buffer (segmentCapacity words).
// Status 0; 1 no work array; 2 a curve without segments or loop 1 does not
// chain; 3 an inner loop does not chain; 4 an inner loop cannot be rebuilt at
// the seam; 5 an inner loop outside loop 1; 6 the segment buffer is too
// small; 7 curves cannot take the segments; else the status of loop 2's
// mid-point evaluation. The first entry narrows the surface's range to a
// small outer loop (grid rebuilt, area and closure recomputed); _2 never.
void FACE_UV_LOOPS_BUILD(int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves,
                         int32_t* surface, int64_t* grid, const int32_t* squareMode, const int32_t* segmentCapacity,
                         int32_t* segments, int32_t* total, float* box, int32_t* piecesPerLoop,
                         int32_t* segmentsPerPiece, int32_t* status);
void FACE_UV_LOOPS_BUILD_2(int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves,
                           int32_t* surface, int64_t* grid, const int32_t* squareMode,
                           const int32_t* segmentCapacity, int32_t* segments, int32_t* total, float* box,
                           int32_t* piecesPerLoop, int32_t* segmentsPerPiece, int32_t* status);

// ---- Seam and period steps of the face loops ----
// The curve's normalised (u low, v low, u high, v high) on the surface,
// widened by a quarter each way within [0, 1]; (0, 0, 1, 1) when it runs
// round the seam. w: at least 1200 words. Surface word 24 is restored.
void FACE_CURVE_UV_RANGE(int32_t* surface, const int64_t* grid, int32_t* curve, float* w, float* box);
// The pieces of loop `loop` (its segments from segs on) moved by whole
// periods until they continue each other, on a surface closed in one
// direction (A) or in both (B, which moves nothing when a jump is no whole
// period); then the loop moved back into the square. box: the loop's.
void FACE_LOOP_SEGMENTS_A(const int32_t* loops, const int32_t* loop, const int32_t* pieces, const int32_t* table,
                          const int32_t* closedU, const int32_t* closedV, const int32_t* g1, const int32_t* g2,
                          float* segs, float* box);
void FACE_LOOP_SEGMENTS_B(const int32_t* loops, const int32_t* loop, const int32_t* pieces, const int32_t* table,
                          float* segs, float* box);
// n segments moved by one period in a closed direction when the loop box's
// low value lies beside the outer box; their boxes take both positions.
void FACE_LOOP_PERIOD_ALIGN(const float* loopBox, const float* outerBox, const int32_t* n, float* segs,
                            const int32_t* closedU, const int32_t* closedV);
// Seam piece m of loop 1 mirrored across the square when p2 projects
// outside the outer box and the piece then meets the piece before it (the
// last, pieceCount, for m = 1); the outer box recomputed from all segments.
void FACE_LOOP_SEAM_FLIP(const int32_t* loops, int32_t* surface, const float* p2, const int64_t* grid,
                         const int32_t* closedU, const int32_t* closedV, float* box, const int32_t* pieceCount,
                         const int32_t* m, const int32_t* total, const int32_t* table, float* segs);
// Piece `piece` of loop `loop`: u (closedU 1, else v) -> 1 - u.
void FACE_LOOP_PIECE_MIRROR(const int32_t* loops, const int32_t* loop, const int32_t* piece, const int32_t* table,
                            const int32_t* closedU, const int32_t* closedV, float* segs);
// The union of the n segments' box words (1e10, -1e10 for none).
void FACE_LOOP_SEGMENTS_BOX(const int32_t* n, const float* segs, float* box);

} // extern "C"

// The module's state: the held conversion result, the knot-pattern tables
// and the services it calls, which tests may replace.
struct SgmFitServices {
  int32_t (*patchCoef)(int32_t, const int32_t*, int32_t, double*) = SgmBicubicGridPatchCoef;
  int32_t (*extractEdge)(const int32_t*, int32_t, int32_t, int32_t*) = sgmdbextedgts;
  void (*buildComposite)(const int32_t*, const int32_t*, int32_t*, const int32_t*, const float*, const int32_t*,
                         float*, float*, int32_t*) = GEO_BUILD_COMPOSITE_CURVE;
};
SgmFitServices& SgmFitServicesGet();
// Frees the held result and the tables, and restores the services.
void SgmFitStateReset();
