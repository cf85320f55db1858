/*
 * Provides the 3-vector arithmetic, relative cleaning, double-to-float clamping and digit-wise
 * comparison of reals. Lengths and dot products of floats are formed in double and narrowed at the
 * end, so squares of large floats do not overflow. Cleaning measures each value against the
 * largest magnitude in the same array, and the normalisations clean first and divide afterwards.
 * The two cleaning paths differ for values that are not numbers: mathzap keeps them and zapAll
 * sets them to 0.
 */
#include "utilities/util/vector_math.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr double kSmallestNormalDbl = 1.1754943508222875e-38;
// The largest float written as a double, so that MATH_DBL_TO_REAL can test the range before
// narrowing.
constexpr double kLargestFloatDbl = 3.4028234663852886e38;
constexpr float kLargestFloat = 3.4028235e38f;

// A value that is not a number fails the comparison and is passed over; an empty array gives 0.
template <class T>
T largestMagnitude(const T* values, int32_t n)
{
    T m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const T a = std::fabs(values[i]);
        if (a > m)
            m = a;
    }
    return m;
}

// Zeroes every value not at least the threshold in magnitude, which also
// catches values that do not compare.
template <class T>
void zapAll(T* values, int32_t n, T fraction)
{
    // With fraction 1e-6 the values 1000, 2 and 0.0005 give a threshold of 0.001, so only the last
    // is zeroed. An array of zeros gives threshold 0 and stays as it is.
    const T threshold = fraction * largestMagnitude(values, n);
    for (int32_t i = 0; i < n; ++i) {
        if (!(std::fabs(values[i]) >= threshold))
            values[i] = 0;
    }
}

// Cleans v, then divides it by its length rounded to T; 1 without dividing
// when the length is not above 0.
template <class T>
int32_t cleanNormalize(T tolerance, T* v)
{
    zapAll(v, 3, tolerance);
    const double x = v[0], y = v[1], z = v[2];
    const T length = static_cast<T>(std::sqrt(x * x + y * y + z * z));
    // The negated test also turns away a length that is not a number, which a plain length <= 0
    // would let through.
    if (!(length > 0))
        return 1;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return 0;
}

} // namespace

float MathVecLength(const float* v)
{
    const double x = v[0], y = v[1], z = v[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float MathVecDot(const float* a, const float* b)
{
    return static_cast<float>(static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                              static_cast<double>(a[2]) * b[2]);
}

void MathVecCrossN(const float* a, const float* b, float* c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, a += 3, b += 3, c += 3) {
        // Both operands are read in full before c is written, which is what allows c to be a or b.
        const float ax = a[0], ay = a[1], az = a[2];
        const float bx = b[0], by = b[1], bz = b[2];
        c[0] = ay * bz - az * by;
        c[1] = az * bx - ax * bz;
        c[2] = ax * by - ay * bx;
    }
}

void MathVecCross(const float* a, const float* b, float* c, int32_t n)
{
    if (n != 1) {
        std::printf("Illegal use of MathVecCross... use MathVecCrossN instead....\n");
        return;
    }
    MathVecCrossN(a, b, c, 1);
}

int32_t MathVecNormalize(float* v)
{
    // The fraction is so small that a vector whose largest component is 1000 loses only components
    // below about 1.2e-35. The cleaning is much weaker than that of mathcleannormalize with a
    // tolerance such as 1e-6.
    mathzap(v, 3, kSmallestNormal);
    const float length = MathVecLength(v);
    if (length <= kSmallestNormal)
        return 4;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
    return 0;
}

void mathzap(float* values, int32_t n, float fraction)
{
    const float threshold = fraction * largestMagnitude(values, n);
    for (int32_t i = 0; i < n; ++i) {
        if (std::fabs(values[i]) < threshold)
            values[i] = 0;
    }
}

int32_t mathcleannormalize(float tolerance, float* v)
{
    return cleanNormalize(tolerance, v);
}

int32_t mathcleannormalize(double tolerance, double* v)
{
    return cleanNormalize(tolerance, v);
}

extern "C" {

void MathGetNoDataNull(float* slot)
{
    // The bytes are copied because an assignment would convert the integer to a float value. Read
    // as a float, the pattern is not a number and compares unequal even to itself, so a missing
    // value has to be recognised by its integer bits.
    std::memcpy(slot, &NoDataMarker, sizeof NoDataMarker);
}

void MATH_ZAP_REAL(const int32_t* n, const float* fraction, float* values)
{
    zapAll(values, *n, *fraction);
}

void MATH_ZAP_DBL(const int32_t* n, const double* fraction, double* values)
{
    zapAll(values, *n, *fraction);
}

void VEC_SUBTRACT_N(const int32_t* n, const float* a, const float* b, float* c)
{
    for (int32_t i = 0; i < *n; ++i)
        c[i] = a[i] - b[i];
}

void VEC_SUBTRACT_N_DBL(const int32_t* n, const double* a, const double* b, double* c)
{
    for (int32_t i = 0; i < *n; ++i)
        c[i] = a[i] - b[i];
}

void MATH_SCALE_ARRAY(const float* scalar, const int32_t* n, float* values)
{
    for (int32_t i = 0; i < *n; ++i)
        values[i] *= *scalar;
}

float MATH_VEC_LENGTH3(const float* x, const float* y, const float* z)
{
    const float v[3] = {*x, *y, *z};
    return MathVecLength(v);
}

float VEC_LENGTH(const float* v)
{
    return MathVecLength(v);
}

// For a = 0.2 and b = 0.4 the results are about 0.8 and 0.5. a and b are read again after out1 is
// written, so out1 must not share storage with either.
void MATH_COMPLEMENT_RATIO(const float* a, const float* b, float* out1, float* out2)
{
    // Near a = 1 the divisor 1 - a vanishes, so both results are set to 0 instead.
    if (std::fabs(*a - 1.0f) < 1e-4f) {
        *out1 = 0;
        *out2 = 0;
        return;
    }
    *out1 = 1.0f - *a;
    *out2 = 1.0f - *b / (1.0f - *a);
}

void MATH_DBL_TO_REAL(double x, float* out)
{
    const double m = std::fabs(x);
    // Tiny values of either sign become plain 0, and an infinity is clamped like any other value
    // beyond the range.
    if (m < kSmallestNormalDbl)
        *out = 0.0f;
    else if (m > kLargestFloatDbl)
        *out = std::copysign(kLargestFloat, static_cast<float>(x));
    else
        *out = static_cast<float>(x); // also keeps a value that is not a number
}

int32_t MATH_EQUAL_DIGITS(const float* a, const float* b, const int32_t* digits)
{
    if (*a == *b)
        return 1;
    const double fa = std::fabs(static_cast<double>(*a)), fb = std::fabs(static_cast<double>(*b));
    const double m = fa > fb ? fa : fb;
    const double s = fa > fb ? fb : fa;
    if (s > 0) {
        if ((*a < 0) != (*b < 0))
            return 0;
        // The difference of logarithms is the log10 of the relative difference: 100 and 99.95 give
        // about -3.3, which passes for 3 digits and fails for 4.
        return std::log10(m - s) - std::log10(m) + *digits <= 0 ? 1 : 0;
    }
    return std::log10(m) + *digits <= 0 ? 1 : 0;
}

int32_t MATH_EQUAL_DIGITS_TOL(const float* a, const float* b, const int32_t* digits, const float* tolerance)
{
    const double fa = std::fabs(static_cast<double>(*a)), fb = std::fabs(static_cast<double>(*b));
    // Two values within the tolerance are equal even with opposite signs, so this test has to come
    // before the sign test.
    if (*a == *b || (fa <= *tolerance && fb <= *tolerance))
        return 1;
    const double m = fa > fb ? fa : fb;
    const double s = fa > fb ? fb : fa;
    // A zero has no leading digit to count from, so the other value may be at most half a unit of
    // the digits-th decimal place.
    if (s == 0)
        return m <= 0.5 * std::pow(10.0, -*digits) ? 1 : 0;
    if ((*a < 0) != (*b < 0) || m > 10 * s)
        return 0;
    // One unit of the digits-th significant digit of the larger value.
    const double unit = std::pow(10.0, std::floor(std::log10(m)) - *digits + 1);
    // For 3 digits and a larger value of 1234 the unit is 10: 1230 is equal, since 0.4 rounds to
    // 0, but 1229 is not, since 0.5 rounds away from zero to 1.
    return std::round((m - s) / unit) == 0 ? 1 : 0;
}

} // extern "C"
