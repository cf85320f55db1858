/*
 * Small vector helpers in double precision, several of which carry derivatives along with the
 * value. Those store a quantity level by level, the value first and then each derivative up to the
 * third, and apply the product rule to cross products and to unit vectors. Orders outside 0 to 3
 * are refused with 1 before anything is written.
 */
#include "sgm/eval/vector_routines.h"

#include "sgm/kernel/fit/fit_kernel.h"

#include <algorithm>
#include <cmath>

namespace {

// Binomial weights of Leibniz's rule up to the third derivative.
constexpr double kBinomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

bool badOrder(int32_t k)
{
    return k < 0 || k > 3;
}

} // namespace

double MathVecLengthDbl(const double* v)
{
    return std::sqrt(sgmDot(v, v));
}

double MathVecLength3Dbl(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

double MathVecDotDbl(const double* a, const double* b)
{
    return sgmDot(a, b);
}

double MathVecNormalizeDbl(double* v)
{
    // The floor keeps the divisor at 1e-20 or more: a zero vector stays zero and the returned
    // length is 1e-20, not 0.
    const double length = std::sqrt(std::max(sgmDot(v, v), 1e-40));
    for (int i = 0; i < 3; ++i) {
        v[i] /= length;
    }
    return length;
}

void MathVecCrossNDbl(const double* a, const double* b, double* q, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // The local triple lets q be the same array as a or b.
        double c[3];
        sgmCross(a + 3 * i, b + 3 * i, c);
        std::copy(c, c + 3, q + 3 * i);
    }
}

double DotPrd(const double* a, const double* b, int32_t n)
{
    double s = 0;
    for (int32_t i = 0; i < n; ++i) {
        s += a[i] * b[i];
    }
    return s;
}

int32_t GenCrossPrd(int32_t k, const double* a, const double* b, double* out)
{
    if (badOrder(k)) {
        return 1;
    }
    if (k == 0) { // the placed-normal adjustment's case, once per evaluation
        double c[3];
        sgmCross(a, b, c);
        std::copy(c, c + 3, out);
        return 0;
    }
    // Summed apart from out, which may therefore be a or b. Level 2, for example, is a0 x b2 + 2
    // a1 x b1 + a2 x b0.
    double r[12] = {};
    for (int32_t j = 0; j <= k; ++j) {
        for (int32_t i = 0; i <= j; ++i) {
            double c[3];
            sgmCross(a + 3 * i, b + 3 * (j - i), c);
            for (int x = 0; x < 3; ++x) {
                r[3 * j + x] += kBinomial[j][i] * c[x];
            }
        }
    }
    std::copy(r, r + 3 * (k + 1), out);
    return 0;
}

int32_t GenVecNorm(const double* v, int32_t n, int32_t k, double* e)
{
    if (badOrder(k) || n <= 0) {
        return 1;
    }
    const double c = VecMag(v, n);
    // Too short to have a direction; e is left unwritten.
    if (c < 1e-9) {
        return 1;
    }
    // Levels of v and e, n doubles each.
    auto V = [&](int32_t l) { return v + l * n; };
    auto E = [&](int32_t l) { return e + l * n; };
    for (int32_t i = 0; i < n; ++i) {
        E(0)[i] = V(0)[i] / c;
    }
    if (k < 1) {
        return 0;
    }
    // Differentiating v = c e gives v' = c e' + h e, where h is the derivative of the length. For
    // v = (3, 4), v' = (1, 0): h = 0.6 and e' = (0.128, -0.096), perpendicular to e.
    const double h = DotPrd(V(1), E(0), n);
    for (int32_t i = 0; i < n; ++i) {
        E(1)[i] = (V(1)[i] - h * E(0)[i]) / c;
    }
    if (k < 2) {
        return 0;
    }
    // Second derivative of the length. V(1) is read again after E(1) was written, so e must not
    // overlap v from k = 2 on.
    const double t = DotPrd(V(2), E(0), n) + DotPrd(V(1), E(1), n);
    for (int32_t i = 0; i < n; ++i) {
        E(2)[i] = (V(2)[i] - 2 * h * E(1)[i] - t * E(0)[i]) / c;
    }
    if (k < 3) {
        return 0;
    }
    // Third derivative of the length, obtained by differentiating t; it needs E(1) and E(2)
    // finished.
    const double w = DotPrd(V(3), E(0), n) + 2 * DotPrd(V(2), E(1), n) + DotPrd(V(1), E(2), n);
    for (int32_t i = 0; i < n; ++i) {
        E(3)[i] = (V(3)[i] - 3 * t * E(1)[i] - 3 * h * E(2)[i] - w * E(0)[i]) / c;
    }
    return 0;
}

int32_t GenVecDiff(const double* p, const double* q, double* r, int32_t n, int32_t k)
{
    if (badOrder(k)) {
        return 1;
    }
    // The levels lie back to back, so one loop covers them all.
    for (int32_t i = 0; i < n * (k + 1); ++i) {
        r[i] = p[i] - q[i];
    }
    return 0;
}

void Sng2Dbl(const float* in, double* out, int32_t n)
{
    // The arrays must not overlap: each double written would cover floats still to be read.
    for (int32_t i = 0; i < n; ++i) {
        out[i] = in[i];
    }
}
