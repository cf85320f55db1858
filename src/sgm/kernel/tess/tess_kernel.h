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

} // extern "C"
