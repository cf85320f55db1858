#pragma once
// Gaussian elimination with scaled partial pivoting for one right-hand side.
#include <cstdint>

extern "C" {

// Solves A x = b for column-major n x n A in 4-byte reals. A is left
// eliminated and b changed; idx and s receive the pivot order and row
// scales. flag 1 when a row scale, a pivot or the last diagonal element is
// below tol in magnitude (x then incomplete), else 0.
void LU_DECOMP_SCALED(float* a, float* x, float* b, const int32_t* n, const float* tol, int32_t* idx, float* s,
                      int32_t* flag);

} // extern "C"
