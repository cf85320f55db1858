#pragma once
// Parametric inversion of a point on an element's geometric form (a cubic
// curve, a patch or a hyperpatch in power form): a start from coarse
// samples, a Newton minimisation of the squared distance with a curvature
// check, and a fallback of projected tangent steps; a flat three-node
// triangle is solved directly.
#include <cstdint>

// The Newton callback: gradient and Hessian (column-major) of |S(x) - P|^2
// at x on the current form of its kind; fail 1 stops the solve.
using FldNewtonCallback = void (*)(const float* x, float* grad, float* hess, const int32_t* wantHessian,
                                   int32_t* fail);

extern "C" {

// 1 when dim is outside 1..3 or the first dim coordinates lie in [-tol, 1 + tol].
int32_t FLD_INSIDE_PARAM(const int32_t* dim, const float* tol, const float* u, const float* v, const float* w);

// Minimises |S(x) - P|^2 over n (1 to 3) parameters. work: n (n + 1) reals
// (the Hessian, then the gradient); step, scale: n reals; pivot: n words.
void PARAM_NEWTON_SOLVE(float* x, const int32_t* n, FldNewtonCallback callback, const float* tol, float* work,
                        float* step, float* scale, int32_t* pivot, const int32_t* minIter, const int32_t* maxIter,
                        int32_t* iterOut, int32_t* fail);
// 1 when the leading minors of the n x n matrix exceed tol.
int32_t FLD_POSDEF_TEST(const float* m, const int32_t* n, const float* tol);

void FLD_CURVE_RESIDUAL(const float* x, float* grad, float* hess, const int32_t* wantHessian, int32_t* fail);
void FLD_PATCH_RESIDUAL(const float* x, float* grad, float* hess, const int32_t* wantHessian, int32_t* fail);
void FLD_HYPERPATCH_RESIDUAL(const float* x, float* grad, float* hess, const int32_t* wantHessian, int32_t* fail);
void FLD_SOLID_RESIDUAL_QUAD(const float* x, float* grad, float* hess, const int32_t* wantHessian, int32_t* fail);
void FLD_SOLID_RESIDUAL_LIN(const float* x, float* grad, float* hess, const int32_t* wantHessian, int32_t* fail);

// Starts: the sample nearest P (samples: per direction).
void FLD_CURVE_START(const float* point, const float* form, const int32_t* samples, float* startOut);
void FLD_PATCH_START(const int32_t* p, const float* point, const float* form, const int32_t* samples,
                     float* startOut);
void FLD_HYPERPATCH_START(const int32_t* p, const float* point, const float* form, const int32_t* samples,
                          float* startOut);

void FLD_CURVE_NEWTON(const float* point, const float* form, const float* start, const float* tau,
                      const int32_t* tries, float* params, int32_t* fail);
void FLD_PATCH_NEWTON(const float* point, const float* form, const float* start, const float* tau,
                      const int32_t* tries, float* params, int32_t* fail);
void FLD_HYPERPATCH_NEWTON(const int32_t* p, const float* point, const float* form, const float* start,
                           const float* tau, const int32_t* tries, float* params, int32_t* fail);

void FLD_CURVE_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                        const int32_t* tries, float* params, int32_t* fail);
void FLD_PATCH_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                        const int32_t* tries, float* params, int32_t* fail);
void FLD_HYPERPATCH_FALLBACK(const float* point, const float* form, const float* start, const float* t,
                             const int32_t* tries, float* params, int32_t* fail);

// Element inversions: params (1, 2 or 3 reals), the distance from the point
// to the form at the clamped coordinates, the nearest point, fail 1 when
// every stage failed. clamp 1 stores the clamped coordinates.
void FLD_INVERT_CURVE(const int32_t* clamp, const float* point, const float* form, const int32_t* hasStart,
                      const float* start, const float* tau, const float* t, const int32_t* tries, float* params,
                      float* dist, float* nearest, int32_t* fail);
void FLD_INVERT_PATCH(const int32_t* clamp, const float* point, const float* form, const int32_t* p,
                      const int32_t* hasStart, const float* start, const float* tau, const float* t,
                      const int32_t* tries, float* params, float* dist, float* nearest, int32_t* fail);
void FLD_INVERT_HYPERPATCH(const int32_t* clamp, const float* point, const float* form, const int32_t* p,
                           const int32_t* hasStart, const float* start, const float* tau, const float* t,
                           const int32_t* tries, float* params, float* dist, float* nearest, int32_t* fail);
// rows: the element's node rows (1-based into nodeCoords, 3 reals each).
void FLD_INVERT_TRIANGLE(const int32_t* clamp, const float* point, const int32_t* rows, const float* nodeCoords,
                         const float* form, const float* t, float* params, float* dist, float* nearest,
                         int32_t* fail);

// The unit normal of the plane through three points and its offset
// (planeOut: n, -n . c1); flag 1 when the cross product is below 1e-5.
void PLANE_3PT(const float* c1, const float* c2, const float* c3, float* planeOut, int32_t* flag);
void FLD_TRIANGLE_PLANE_PROJECT(const float* corners, const float* point, float* projOut);
// Natural coordinates of a point in the plane of corners (9 reals); 0 or 1.
int32_t FLD_TRIANGLE_SOLVE(const float* projected, const float* corners, const float* tolT, float* paramsOut);

} // extern "C"
