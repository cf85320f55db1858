// One B-spline span turned into its Bezier points by inserting the span's
// end knots until each has multiplicity p.
#include "sgm/ugeval/native_records.h"

namespace {

constexpr int32_t kMaxDegree = 50;

void Combine(double* q, double a, const double* r, double b)
{
    for (int32_t c = 0; c < 4; ++c)
        q[c] = a * q[c] + b * r[c];
}

} // namespace

extern "C" void bspline_span_coeffs(int32_t p, const double* knots, const double* in,
                                    int32_t stride, double* out)
{
    if (p < 0 || p > kMaxDegree)  // beyond the working arrays
        return;
    double right[kMaxDegree];
    double left[kMaxDegree];
    for (int32_t k = 0; k < p; ++k) {
        right[k] = knots[p + 1 + k] - knots[p];
        left[k] = knots[p] - knots[k + 1];
    }
    auto Q = [&](int32_t k) { return out + int64_t{k} * stride * 4; };
    if (out != in) {
        for (int32_t k = 0; k <= p; ++k)
            for (int32_t c = 0; c < 4; ++c)
                Q(k)[c] = in[int64_t{k} * stride * 4 + c];
    }
    // The start knot, to multiplicity p at the front.
    for (int32_t m = 0; m <= p - 2; ++m) {
        for (int32_t k = 0; k <= p - 2 - m; ++k) {
            const double a = right[k] / (right[k] + left[m + k]);
            Combine(Q(k), a, Q(k + 1), 1.0 - a);
        }
    }
    // The end knot; k runs down so that Q(k - 1) still holds the last round.
    const double h = knots[p + 1] - knots[p];
    for (int32_t j = 1; j <= p - 1; ++j) {
        for (int32_t k = p; k >= j + 1; --k) {
            const double b = h / right[k - j];
            Combine(Q(k), b, Q(k - 1), 1.0 - b);
        }
    }
}
