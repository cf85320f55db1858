// The (u, v) curve of a CurveOnSurface of Hermite pieces, for the writers'
// tests while the curve type evaluators still fail it in the library. Weak:
// the evaluators' own definition replaces it once it exists.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sgm/eval/type_evaluators.h"

[[gnu::weak]] void CRV_EVAL_COS_UV(const int32_t* data, const double* t, const int32_t* order, double* result,
                                   int32_t* status)
{
    // Words 3 to 3 + n hold the n + 1 breaks as floats, so real(2 + k) and real(3 + k) bound piece
    // k, counted from 1.
    const int32_t n = data[2];
    if ((data[0] != 2 && data[0] != 12) || n <= 0) {
        *status = 1;
        return;
    }
    auto real = [data](int32_t k) {
        float f;
        std::memcpy(&f, data + k, sizeof f);
        return double{f};
    };
    int32_t i = n;
    // A parameter on a break belongs to the earlier piece; one outside the breaks extends the
    // first or last piece.
    for (int32_t k = 1; k <= n; ++k) {
        if (*t <= real(3 + k)) {
            i = k;
            break;
        }
    }
    double h = real(3 + i) - real(2 + i);
    // An empty piece would divide by zero, so the search moves on: breaks 0, 0, 1 with t = 0 take
    // piece 2.
    while (h <= 1e-20 && h >= -1e-20) {
        if (i == n) {
            *status = 1;
            return;
        }
        ++i;
        h = real(3 + i) - real(2 + i);
    }
    *status = 0;
    const double w = (*t - real(2 + i)) / h;
    const int32_t d = std::clamp(*order, 0, 3);
    const double basis[4][4] = {
        {2 * w * w * w - 3 * w * w + 1, -2 * w * w * w + 3 * w * w, w * w * w - 2 * w * w + w, w * w * w - w * w},
        {6 * w * w - 6 * w, -6 * w * w + 6 * w, 3 * w * w - 4 * w + 1, 3 * w * w - 2 * w},
        {12 * w - 6, -12 * w + 6, 6 * w - 4, 6 * w - 2},
        {12, -12, 6, 6}};
    std::fill(result, result + 2 * (d + 1), 0.0);
    // Each piece holds four u words, then four v words: both end values, then both end slopes.
    const int32_t piece = n + 4 + 8 * (i - 1);
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t r = 0; r <= d; ++r) {
            double sum = 0;
            for (int32_t j = 0; j < 4; ++j) {
                sum += basis[r][j] * real(piece + 4 * c + j);
            }
            double scale = 1;
            for (int32_t k = 0; k < r; ++k) {
                scale *= h;
            }
            // The basis is differentiated in w, and each order brings a factor 1 / h: on a piece
            // of length 2 a second derivative is divided by 4.
            result[2 * r + c] = sum / scale;
        }
    }
}
