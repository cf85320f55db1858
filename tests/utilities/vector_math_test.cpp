/*
 * Checks small numeric helpers: narrowing double to float, vector products and lengths, zeroing of
 * tiny components, comparison by significant digits, and element-wise array operations. Many of
 * the routines take their scalars and counts by pointer, so the tests keep them in named
 * constants. Outputs are often preset to a value the routine would not produce, which tells a
 * written result from an untouched one.
 */
#include "utilities/util/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(DblToReal, ClampsAndFlushes)
{
    // Magnitudes beyond the float range clamp to the largest float with the sign kept, and those
    // below the smallest normal float become zero. The two limits themselves pass through
    // unchanged.
    const struct {
        double x;
        float r;
    } cases[] = {
        {1e300, 3.4028235e38f},      {-1e300, -3.4028235e38f},   {-1e-40, 0.0f},
        {1e-40, 0.0f},               {1.1754943508222875e-38, 1.1754944e-38f},
        {3.4028234663852886e38, 3.4028235e38f}, {0.1, 0.1f},   {-2.5, -2.5f},
    };
    for (const auto& c : cases) {
        float r = 99.0f;
        MATH_DBL_TO_REAL(c.x, &r);
        EXPECT_EQ(r, c.r) << c.x;
    }
    float r = 0;
    // NaN is neither clamped nor flushed.
    MATH_DBL_TO_REAL(std::numeric_limits<double>::quiet_NaN(), &r);
    EXPECT_TRUE(std::isnan(r));
}

TEST(VecNormalize, ZeroVectorAndUnitResult)
{
    float zero[3] = {0, 0, 0};
    // A zero vector has no direction and is reported with 4.
    EXPECT_EQ(MathVecNormalize(zero), 4);
    float v[3] = {3, 4, 0};
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    EXPECT_EQ(MathVecNormalize(v), 0);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);
    EXPECT_EQ(v[2], 0.0f);
}

TEST(VecCross, OnlyOneVectorAndOutputMayAliasInput)
{
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {7, 7, 7};
    testing::internal::CaptureStdout();
    MathVecCross(a, b, c, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Illegal use of MathVecCross... use MathVecCrossN instead....\n");
    // The refused call leaves the output untouched.
    EXPECT_EQ(c[0], 7.0f);
    // The output is also the first input. The third component needs a[0] * b[1] = 1, so a[0] must
    // be read before its new value 0 is stored.
    MathVecCross(a, b, a, 1);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 1.0f);

    const float p[6] = {1, 0, 0, 0, 0, 2}, q[6] = {0, 1, 0, 1, 0, 0};
    float out[6];
    MathVecCrossN(p, q, out, 2);
    EXPECT_EQ(out[2], 1.0f);
    // The second pair is (0,0,2) x (1,0,0) = (0,2,0), and its middle component is at index 4.
    EXPECT_EQ(out[4], 2.0f);
}

TEST(Zap, SmallComponentsAndNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float a[4] = {100.0f, 1e-5f, -0.5f, nan};
    const int32_t n = 4;
    const float fraction = 1e-3f;
    MATH_ZAP_REAL(&n, &fraction, a);
    EXPECT_EQ(a[0], 100.0f);
    EXPECT_EQ(a[1], 0.0f);
    // Size is judged by magnitude, so a negative component is not taken for a small one.
    EXPECT_EQ(a[2], -0.5f);
    EXPECT_EQ(a[3], 0.0f);

    float b[3] = {100.0f, 1e-5f, nan};
    mathzap(b, 3, 1e-3f);
    EXPECT_EQ(b[1], 0.0f);
    // Unlike MATH_ZAP_REAL, which turned NaN into zero above, mathzap leaves it in place.
    EXPECT_TRUE(std::isnan(b[2]));

    double d[2] = {1.0, 1e-9};
    const double dfraction = 1e-6;
    const int32_t two = 2;
    MATH_ZAP_DBL(&two, &dfraction, d);
    EXPECT_EQ(d[1], 0.0);
}

TEST(EqualDigits, SignificantDigits)
{
    const float a = 1.0001f, b = 1.0002f;
    const struct {
        int32_t digits;
        // The values agree in their first three digits and differ in the fifth.
        int32_t equal;
    } cases[] = {{3, 1}, {5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MATH_EQUAL_DIGITS(&a, &b, &c.digits), c.equal) << c.digits;
    const float neg = -1.0001f, zero = 0.0f, tiny = 1e-7f, half = 0.5f;
    const int32_t three = 3;
    // Opposite signs are unequal even when the magnitudes match.
    EXPECT_EQ(MATH_EQUAL_DIGITS(&a, &neg, &three), 0);
    EXPECT_EQ(MATH_EQUAL_DIGITS(&a, &a, &three), 1);
    // Against zero the other value must be below a unit of the last digit.
    EXPECT_EQ(MATH_EQUAL_DIGITS(&zero, &tiny, &three), 1);
    EXPECT_EQ(MATH_EQUAL_DIGITS(&zero, &half, &three), 0);
}

TEST(EqualDigits, WithTolerance)
{
    const float a = 1.0001f, b = 1.0002f, far = 200.0f, small = 1e-6f, neg = -1e-6f;
    const int32_t three = 3, five = 5;
    const float tol = 1e-5f;
    EXPECT_EQ(MATH_EQUAL_DIGITS_TOL(&a, &b, &three, &tol), 1);
    EXPECT_EQ(MATH_EQUAL_DIGITS_TOL(&a, &b, &five, &tol), 0);
    EXPECT_EQ(MATH_EQUAL_DIGITS_TOL(&a, &far, &three, &tol), 0);
    // Both magnitudes are below the tolerance, so the differing signs no longer matter.
    EXPECT_EQ(MATH_EQUAL_DIGITS_TOL(&small, &neg, &three, &tol), 1);
}

TEST(ComplementRatio, NearOneGivesZeros)
{
    // A first value of 1.00005 already counts as one, and both results are then zero, even with 3
    // as the second value.
    const struct {
        float a, b, out1, out2;
    } cases[] = {{1.00005f, 3.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        float o1 = -1, o2 = -1;
        MATH_COMPLEMENT_RATIO(&c.a, &c.b, &o1, &o2);
        EXPECT_FLOAT_EQ(o1, c.out1);
        EXPECT_FLOAT_EQ(o2, c.out2);
    }
}

TEST(VectorArrays, SubtractScaleLengthAndNoData)
{
    const float a[3] = {5, 7, 9}, b[3] = {1, 2, 3};
    float c[3];
    const int32_t n = 3;
    VEC_SUBTRACT_N(&n, a, b, c);
    EXPECT_EQ(c[1], 5.0f);
    const double da[2] = {1.5, 2.5}, db[2] = {0.5, 0.5};
    double dc[2];
    const int32_t two = 2;
    VEC_SUBTRACT_N_DBL(&two, da, db, dc);
    EXPECT_EQ(dc[1], 2.0);
    const float scalar = 2.0f;
    MATH_SCALE_ARRAY(&scalar, &n, c);
    // Scaled in place: the difference 9 - 3 = 6 becomes 12.
    EXPECT_EQ(c[2], 12.0f);

    const float x = 2, y = 3, z = 6;
    // The square root of 4 + 9 + 36 is 7.
    EXPECT_FLOAT_EQ(MATH_VEC_LENGTH3(&x, &y, &z), 7.0f);
    const float v[3] = {2, 3, 6};
    EXPECT_FLOAT_EQ(VEC_LENGTH(v), 7.0f);
    // 1*5 + 2*7 + 3*9 = 46.
    EXPECT_FLOAT_EQ(MathVecDot(a, b), 46.0f);

    float slot = 0;
    MathGetNoDataNull(&slot);
    int32_t bits = 0;
    // The stored bits are compared as an integer, since a float comparison would not prove which
    // pattern was written.
    std::memcpy(&bits, &slot, 4);
    EXPECT_EQ(bits, NoDataMarker);
}
