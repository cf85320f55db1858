/*
 * Transposes, multiplies and initialises small column-major matrices of sizes given by the caller.
 * Two templates do the in-place transpose and the product for float and double, and the by-address
 * and 3 x 3 forms only forward to them or to the general routines. Sizes are taken as given, with
 * no check against the arrays.
 */
#include "utilities/util/matrix_math.h"

#include "utilities/util/vector_math.h"

#include <utility>

namespace {

template <class T>
void transposeSquare(T* p, int32_t n)
{
    for (int32_t j = 0; j < n; ++j) {
        // Stopping below the diagonal swaps each pair once; a full inner loop would swap every
        // pair back.
        for (int32_t i = 0; i < j; ++i)
            std::swap(p[i + n * j], p[j + n * i]);
    }
}

// The store callback decides how the double sum becomes an element, so the float form can clamp
// while the double form keeps the sum. With k = 0 the stored elements are 0.
template <class T, class Store>
void multiply(const T* p, const T* q, T* r, int32_t m, int32_t k, int32_t n, Store store)
{
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < m; ++i) {
            double sum = 0;
            for (int32_t l = 0; l < k; ++l)
                sum += static_cast<double>(p[i + m * l]) * q[l + k * j];
            store(sum, r[i + m * j]);
        }
    }
}

} // namespace

void MathMatTranspose(const float* p, float* q, int32_t m, int32_t n)
{
    for (int32_t j = 0; j < n; ++j) {
        // For a 2 x 3 matrix, element (0, 1) moves from index 2 to index 1 of the 3 x 2 result.
        for (int32_t i = 0; i < m; ++i)
            q[j + n * i] = p[i + m * j];
    }
}

void MathMatIdentity(float* p, int32_t n)
{
    for (int32_t i = 0; i < n * n; ++i)
        p[i] = 0;
    for (int32_t i = 0; i < n; ++i)
        p[i + n * i] = 1;
}

void MathMatTransposeSquare(float* p, int32_t n)
{
    transposeSquare(p, n);
}

void MathMatTransposeSquareDbl(double* p, int32_t n)
{
    transposeSquare(p, n);
}

void MathMatMultiply(const float* p, const float* q, float* r, int32_t m, int32_t k, int32_t n)
{
    multiply(p, q, r, m, k, n, [](double sum, float& out) { MATH_DBL_TO_REAL(sum, &out); });
}

void MathMatMultiplyDbl(const double* p, const double* q, double* r, int32_t m, int32_t k, int32_t n)
{
    multiply(p, q, r, m, k, n, [](double sum, double& out) { out = sum; });
}

extern "C" {

void MATRIX_PRODUCT_F(const float* p, const float* q, float* r, const int32_t* m, const int32_t* k,
                      const int32_t* n)
{
    MathMatMultiply(p, q, r, *m, *k, *n);
}

void MATRIX_TRANSPOSE_F(float* p, const int32_t* n)
{
    MathMatTransposeSquare(p, *n);
}

void MATRIX_IDENTITY_F(float* p, const int32_t* n)
{
    MathMatIdentity(p, *n);
}

void utlmattranspose(const float* p, float* q, const int32_t* m, const int32_t* n)
{
    MathMatTranspose(p, q, *m, *n);
}

void utlmatmult(const float* p, const float* q, float* r, const int32_t* m, const int32_t* k, const int32_t* n)
{
    MathMatMultiply(p, q, r, *m, *k, *n);
}

} // extern "C"

void mathmattransp(const float* a, float* t)
{
    MathMatTranspose(a, t, 3, 3);
}

void mathmatmult(const float* a, const float* v, float* r)
{
    // The vector is passed as a 3 x 1 matrix.
    MathMatMultiply(a, v, r, 3, 3, 1);
}
