#pragma once
// Edge curves into parameter-space trimming segments: the preparation that
// samples, projects and fits a curve's image in a surface's unit square, its
// two list helpers, and the fit check that refits until the segments' curve
// on surface lies within the model tolerance. By-reference routines: every
// argument by address, arrays from 1 in the comments, reals single precision.
#include <cstdint>

extern "C" {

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

} // extern "C"
