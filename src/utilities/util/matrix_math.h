#pragma once
#include <cstdint>

// Small column-major matrices: element (i, j) of an m x n matrix at
// i + m x j (from 0). Floats unless named double.

// All elements 0, then 1 on the diagonal.
void MathMatIdentity(float* p, int32_t n);
void MathMatTranspose(const float* p, float* q, int32_t m, int32_t n);
void MathMatTransposeSquare(float* p, int32_t n);
void MathMatTransposeSquareDbl(double* p, int32_t n);
// r (m x n) = p (m x k) q (k x n); each sum is formed in double and stored
// clamped as MATH_DBL_TO_REAL does. r must not be p or q.
void MathMatMultiply(const float* p, const float* q, float* r, int32_t m, int32_t k, int32_t n);
void MathMatMultiplyDbl(const double* p, const double* q, double* r, int32_t m, int32_t k, int32_t n);

// 3 x 3 only: t = a' and r = a v for a 3-vector v (r not a or v).
void mathmattransp(const float* a, float* t);
void mathmatmult(const float* a, const float* v, float* r);

extern "C" {

// By-reference forms: sizes by address.
void MATRIX_PRODUCT_F(const float* p, const float* q, float* r, const int32_t* m, const int32_t* k,
                      const int32_t* n);
void MATRIX_TRANSPOSE_F(float* p, const int32_t* n);
// The n x n identity, as MathMatIdentity.
void MATRIX_IDENTITY_F(float* p, const int32_t* n);
// q (n x m) = the transpose of p (m x n).
void utlmattranspose(const float* p, float* q, const int32_t* m, const int32_t* n);
// r (m x n) = p (m x k) q (k x n), as MathMatMultiply.
void utlmatmult(const float* p, const float* q, float* r, const int32_t* m, const int32_t* k, const int32_t* n);

} // extern "C"
