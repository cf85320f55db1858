/*
 * Eliminates without moving rows: idx lists them in pivot order, and both the elimination and the
 * back substitution reach matrix and right-hand side through it.
 */
#include "sgm/kernel/fit/scaled_lu.h"

#include <cmath>
#include <utility>

extern "C" void LU_DECOMP_SCALED(float* a, float* x, float* b, const int32_t* n, const float* tol, int32_t* idx,
                                 float* s, int32_t* flag)
{
    const int32_t m = *n;
    auto A = [&](int32_t r, int32_t c) -> float& { return a[(r - 1) + m * (c - 1)]; };
    *flag = 1;
    for (int32_t i = 1; i <= m; ++i) {
        float scale = 0.0f;
        for (int32_t j = 1; j <= m; ++j) scale = std::fmax(scale, std::fabs(A(i, j)));
        s[i - 1] = scale;
        // This scale divides the pivot candidates below, so tol must be above 0 to keep a zero row
        // out.
        if (scale < *tol) return;
        idx[i - 1] = i;
    }
    for (int32_t i = 1; i <= m - 1; ++i) {
        int32_t best = i;
        // Starting below 0 lets a zero candidate win. Candidates are compared relative to their
        // row: of (2, 100) and (1, 1) the second wins, 1 against 0.02.
        float bestValue = -1.0f;
        for (int32_t p = i; p <= m; ++p) {
            const int32_t r = idx[p - 1];
            const float value = std::fabs(A(r, i)) / s[r - 1];
            if (value > bestValue) {
                bestValue = value;
                best = p;
            }
        }
        if (std::fabs(A(idx[best - 1], i)) < *tol) return;
        std::swap(idx[i - 1], idx[best - 1]);
        const int32_t pr = idx[i - 1];
        for (int32_t p = i + 1; p <= m; ++p) {
            const int32_t q = idx[p - 1];
            // f is taken first because the loop below overwrites A(q, i).
            const float f = A(q, i) / A(pr, i);
            for (int32_t j = 1; j <= m; ++j) A(q, j) = A(q, j) - f * A(pr, j);
            b[q - 1] = b[q - 1] - f * b[pr - 1];
        }
    }
    if (std::fabs(A(idx[m - 1], m)) < *tol) return;
    x[m - 1] = b[idx[m - 1] - 1] / A(idx[m - 1], m);
    for (int32_t i = m - 1; i >= 1; --i) {
        const int32_t r = idx[i - 1];
        float sum = 0.0f;
        for (int32_t j = i + 1; j <= m; ++j) sum = sum + A(r, j) * x[j - 1];
        x[i - 1] = (b[r - 1] - sum) / A(r, i);
    }
    *flag = 0;
}
