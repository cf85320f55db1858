// Vector routines: lengths and normalisation, cross products of vector
// functions and unit vectors of them, against finite differences.
#include <gtest/gtest.h>

#include <cmath>

#include "sgm/eval/vector_routines.h"

namespace {

// A vector function of t and its first three derivatives: (t^3, sin t, e^t).
void curveA(double t, double* out)
{
    // Level j starts at index 3 * j: the value, then each derivative in turn, three components
    // apiece.
    const double v[12] = {t * t * t, std::sin(t), std::exp(t), 3 * t * t, std::cos(t), std::exp(t),
                          6 * t,     -std::sin(t), std::exp(t), 6, -std::cos(t), std::exp(t)};
    std::copy(v, v + 12, out);
}

// The vector function (1 + t, t^2, cos 2t), in the same layout as curveA.
void curveB(double t, double* out)
{
    const double v[12] = {1 + t, t * t, std::cos(2 * t), 1, 2 * t, -2 * std::sin(2 * t),
                          0,     2,     -4 * std::cos(2 * t), 0, 0, 8 * std::sin(2 * t)};
    std::copy(v, v + 12, out);
}

TEST(VectorRoutines, LengthsDotsAndNormalisation)
{
    const double v[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(MathVecLengthDbl(v), 13);
    EXPECT_DOUBLE_EQ(MathVecLength3Dbl(3, 4, 12), 13);
    EXPECT_DOUBLE_EQ(MathVecDotDbl(v, v), 169);
    // The count of 2 leaves out the last component: 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(DotPrd(v, v, 2), 25);
    double n[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(MathVecNormalizeDbl(n), 13);
    EXPECT_DOUBLE_EQ(n[2], 12.0 / 13);
    double zero[3] = {0, 0, 0};
    // A zero vector reports the tiny length 1e-20 instead of 0 and stays zero.
    EXPECT_DOUBLE_EQ(MathVecNormalizeDbl(zero), 1e-20);
    EXPECT_EQ(zero[0], 0.0);
    const float f[2] = {0.1f, -2};
    double d[2];
    Sng2Dbl(f, d, 2);
    // 0.1f is not the double 0.1, so the expected value has to be widened from float too.
    EXPECT_EQ(d[0], double(0.1f));
    EXPECT_EQ(d[1], -2.0);
}

TEST(VectorRoutines, CrossProductsOfSeveralVectors)
{
    const double a[6] = {1, 0, 0, 0, 1, 0};
    const double b[6] = {0, 1, 0, 0, 0, 1};
    double q[6];
    // Vectors lie packed in threes: x cross y gives z, seen at q[2], and y cross z gives x, seen
    // at q[3].
    MathVecCrossNDbl(a, b, q, 2);
    EXPECT_EQ(q[2], 1.0);
    EXPECT_EQ(q[3], 1.0);
}

// Derivative j of f at t by central differences of derivative j - 1.
template <typename F>
double difference(F f, double t, int32_t j, int32_t x)
{
    // j must be at least 1, since level j - 1 is read, and f must fill all twelve values. The
    // error of a central difference shrinks with h squared, about 1e-10 here, which leaves ample
    // room under the 1e-6 the tests allow.
    const double h = 1e-5;
    double lo[12], hi[12];
    f(t - h, lo);
    f(t + h, hi);
    return (hi[3 * (j - 1) + x] - lo[3 * (j - 1) + x]) / (2 * h);
}

TEST(VectorRoutines, CrossProductDerivativesFollowLeibniz)
{
    auto cross = [](double t, double* out) {
        double a[12], b[12];
        curveA(t, a);
        curveB(t, b);
        // ASSERT_EQ needs a function returning void, so the result leaves through out.
        ASSERT_EQ(GenCrossPrd(3, a, b, out), 0);
    };
    double c[12];
    cross(0.7, c);
    for (int32_t j = 1; j <= 3; ++j) {
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_NEAR(c[3 * j + x], difference(cross, 0.7, j, x), 1e-6) << "order " << j;
        }
    }
}

TEST(VectorRoutines, OrdersAboveThreeAreRefused)
{
    double a[15] = {1, 2, 3}, b[15] = {4, 5, 6}, out[15];
    // The 7s reveal a write by a refused call; the order 0 call at the end then replaces the first
    // with 12 - 15 = -3.
    std::fill(out, out + 15, 7.0);
    EXPECT_EQ(GenCrossPrd(4, a, b, out), 1);
    EXPECT_EQ(GenVecNorm(a, 3, 4, out), 1);
    EXPECT_EQ(GenVecDiff(a, b, out, 3, 4), 1);
    EXPECT_EQ(out[0], 7.0) << "nothing written";
    EXPECT_EQ(GenCrossPrd(0, a, b, out), 0);
    EXPECT_EQ(out[0], 2 * 6 - 3 * 5);
}

TEST(VectorRoutines, UnitVectorDerivativesMatchDifferences)
{
    auto unit = [](double t, double* out) {
        double a[12];
        curveA(t, a);
        ASSERT_EQ(GenVecNorm(a, 3, 3, out), 0);
    };
    double e[12];
    unit(0.9, e);
    EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2], 1, 1e-15);
    for (int32_t j = 1; j <= 3; ++j) {
        for (int32_t x = 0; x < 3; ++x) {
            EXPECT_NEAR(e[3 * j + x], difference(unit, 0.9, j, x), 1e-6) << "order " << j;
        }
    }
    // A length of 1e-10 is refused even at order 0, whereas MathVecNormalizeDbl takes a zero
    // vector.
    const double tiny[3] = {1e-10, 0, 0};
    EXPECT_EQ(GenVecNorm(tiny, 3, 0, e), 1);
}

TEST(VectorRoutines, DifferenceOfVectorFunctions)
{
    double a[12], b[12], r[12];
    curveA(0.3, a);
    curveB(0.3, b);
    // Order 1 covers levels 0 and 1, indices 0 to 5; r[6] opens level 2 and must keep its 5.
    std::fill(r, r + 12, 5.0);
    EXPECT_EQ(GenVecDiff(a, b, r, 3, 1), 0);
    EXPECT_EQ(r[4], a[4] - b[4]);
    EXPECT_EQ(r[6], 5.0) << "only the levels asked for";
}

} // namespace
