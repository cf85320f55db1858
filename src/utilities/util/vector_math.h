#pragma once
#include <cstdint>

// Single-precision 3-vectors (three consecutive floats), cleaning of tiny
// components, conversion of doubles to floats with clamping and comparison of
// reals by significant digits. Mixed-case names take values; upper-case names
// follow the by-reference convention.

// A 4-byte integer stored into a real slot to mark a missing value.
constexpr int32_t NoDataMarker = 2147483647;

float MathVecLength(const float* v);
float MathVecDot(const float* a, const float* b);
// c(i) = a(i) x b(i) for n 3-vectors; c may be a or b.
void MathVecCrossN(const float* a, const float* b, float* c, int32_t n);
// Only n = 1 is allowed; any other n prints a line and does nothing.
void MathVecCross(const float* a, const float* b, float* c, int32_t n);
// 4 when v is too short to normalise (v then holds its cleaned components).
int32_t MathVecNormalize(float* v);
// Values below fraction x the largest magnitude become 0.
void mathzap(float* values, int32_t n, float fraction);
// Cleans v as MATH_ZAP_REAL does, then divides it by its length; 1 without
// dividing when the length is not above 0.
int32_t mathcleannormalize(float tolerance, float* v);
int32_t mathcleannormalize(double tolerance, double* v);

extern "C" {

void MathGetNoDataNull(float* slot);

// As mathzap; a value that does not compare (not a number) also becomes 0.
void MATH_ZAP_REAL(const int32_t* n, const float* fraction, float* values);
void MATH_ZAP_DBL(const int32_t* n, const double* fraction, double* values);
void VEC_SUBTRACT_N(const int32_t* n, const float* a, const float* b, float* c);
void VEC_SUBTRACT_N_DBL(const int32_t* n, const double* a, const double* b, double* c);
void MATH_SCALE_ARRAY(const float* scalar, const int32_t* n, float* values);
float MATH_VEC_LENGTH3(const float* x, const float* y, const float* z);
float VEC_LENGTH(const float* v);
void MATH_COMPLEMENT_RATIO(const float* a, const float* b, float* out1, float* out2);
// 0 below the smallest normal float in magnitude, the largest float with the
// sign of x beyond the float range, else the value rounded to float.
void MATH_DBL_TO_REAL(double x, float* out);

// 1 when a and b agree to the given number of significant digits.
int32_t MATH_EQUAL_DIGITS(const float* a, const float* b, const int32_t* digits);
int32_t MATH_EQUAL_DIGITS_TOL(const float* a, const float* b, const int32_t* digits, const float* tolerance);

} // extern "C"
