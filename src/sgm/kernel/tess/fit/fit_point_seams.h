#pragma once
// Services of the fitting kernel that the point interpolation calls. Each
// has a weak stand-in in fit_point_seams.cpp; the owner's definition
// replaces it at link time.
#include <cstdint>

extern "C" {
// The p B-spline basis values (column p of B, p x p) non-zero at t, for
// control points offset + 1 to offset + p.
void ASM_SPLINE_FIT_MATRIX(const int32_t* n, const int32_t* p, const float* knots, const float* t, float* B,
                           int32_t* offset);
// The m systems A x = r (columns of R) into X; flag 0 when all are solved.
void ASM_SPLINE_FIT_SOLVE(float* A, float* X, float* R, const int32_t* n, const int32_t* m, const float* tol,
                          int32_t* idx, float* scale, int32_t* flag);
}
