#pragma once
// Equality of two reals to a number of significant digits.
#include <cstdint>

extern "C" {

// 1 when a and b are identical, or have equal signs and differ relatively by
// at most 10^-digits, or one is 0 and the other at most 10^-digits in
// magnitude; else 0.
int32_t MATH_NICE_RANGE(const float* a, const float* b, const int32_t* digits);

} // extern "C"
