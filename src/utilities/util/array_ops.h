#pragma once
#include <cstdint>

// Fills, copies, gathers and tests of plain arrays. Routines whose arguments
// are all addresses follow the by-reference convention (positions from 1);
// the others take their sizes and values by value.

// Fill value of undefined words (bit pattern 0xC4653601).
constexpr int32_t UnsetMarker = -999999999;

extern "C" {

// Mode 1: to(i) = from(source(i)); 2: to(target(i)) = from(i);
// 3: to(target(i)) = from(source(i)); i = 1..n, 4-byte words.
void utlgatherwords(const int32_t* from, int32_t* to, const int32_t* n, const int32_t* source,
                    const int32_t* target, const int32_t* mode);
void utlfillindex(int32_t* array, const int32_t* n);
void utlfillindex8(int64_t* array, const int32_t* n);
// Drop zero (or non-positive) entries keeping the order; n returns the count.
void utlcompresszeros(int32_t* array, int32_t* n);
void utlkeeppositive(int32_t* array, int32_t* n);
// Largest entry and its first position; the first entry for n below 2.
void utlmaxint(const int32_t* array, const int32_t* n, int32_t* maximum, int32_t* position);

void utlfillwords(int32_t* array, int32_t value, int32_t n);
void utlfillreals(float* array, float value, int32_t n);
void utlfilldoubles(double* array, double value, int32_t n);
void MEM_FILL_UNDEF(int32_t* array, int32_t n);
void utlclearwords(void* array, int32_t n);
void utlcleardwords(void* array, int32_t n);
// Overlapping arrays are allowed.
void utlcopywords(const void* source, void* target, int32_t n);
void utlcopydwords(const void* source, void* target, int32_t n);
void utlswapreals(float* a, float* b, int32_t n);

// 1 when |a(i) - b(i)| <= tolerance for every i, else 0; a difference that
// is not a number does not fail the test.
int32_t MATH_ARRAYS_EQUAL_TOL(const float* a, const float* b, const int32_t* n, const float* tolerance);
int32_t MATH_ARRAYS_EQUAL_TOL_DBL(const double* a, const double* b, const int32_t* n,
                                  const double* tolerance);

// First flag 1 when any code is 1, 12101, 12109, 12110, 12116, 12118 or
// 12125; second flag 1 when any code is 10.
void utlcodeclassify(const int32_t* codes, const int32_t* n, int32_t* first, int32_t* second);

} // extern "C"
