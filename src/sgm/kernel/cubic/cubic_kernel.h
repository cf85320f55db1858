#pragma once
// Entry points of the cubic kernel: cubic forms and their conversion, cubic
// bases and segment evaluation, Hermite segment construction, cubic roots and
// small solvers, vector and frame routines. By-reference routines: every
// argument by address, arrays by columns, status in an argument.
#include <cstdint>

extern "C" {

// ---- Small linear solvers ----

// Inverts the n x n matrix a in place (Gauss-Jordan, full pivoting, in double
// precision). Status 0; 1 on an exact zero pivot (a then holds the partly
// reduced matrix) or, with a valid inverse, when the smallest pivot magnitude
// is at most tol.
void MATRIX_INVERT(float* a, const int32_t* n, const float* tol, int32_t* status);
void MATRIX_INVERT_D(double* a, const int32_t* n, const double* tol, int32_t* status);
// r = x as MATH_DBL_TO_REAL stores it.
void STORE_DBL_AS_REAL(const double* x, float* r);

} // extern "C"
