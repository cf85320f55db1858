#pragma once
// Multilinear interpolation of table fields at a point and the complex-pair
// forms of frequency tables: 1 real and imaginary, 2 magnitude and phase in
// degrees, 3 magnitude and phase in radians, 4 magnitude in decibels and
// phase in degrees. Table values of component c at grid (i, j, k) sit at
// (c-1) nx ny nz + (i-1) ny nz + (j-1) nz + k; slots(1..3) name the point
// words that feed the x, y and z axes.
#include <cstdint>

inline constexpr int32_t kFldComplexNeedsTwo = 30001402;
inline constexpr int32_t kFldComplexBadPair = 30001518;
inline constexpr int32_t kFldComplexBadForm = 30001519;
inline constexpr int32_t kFldComplexNoDecibels = 30001520;

extern "C" {

int32_t FIELD_TABLE_INTERP(const int32_t* nx, const int32_t* ny, const int32_t* nz, const float* xVals,
                           const float* yVals, const float* zVals, const float* table, const float* point,
                           float* result, const int32_t* slots, const int32_t* extrap);
// table: converted to form 1; stored: the table as stored (its phases).
int32_t FIELD_TABLE_INTERP_COMPLEX(const int32_t* nx, const int32_t* ny, const int32_t* nz, const int32_t* ncomp,
                                   const float* xVals, const float* yVals, const float* zVals, const float* table,
                                   const int32_t* form, const float* stored, const float* point,
                                   const int32_t* slots, const int32_t* extrap, float* results);
// Variables 19, 20, 21 give flag 1, forms 1, 2, 3 and variable 14.
void FIELD_COMPLEX_FORM(const int32_t* varId, int32_t* flag, int32_t* form, int32_t* variable);
// pairs: the n first components, then the n second components.
int32_t FIELD_COMPLEX_CONVERT(const int32_t* fromForm, const int32_t* toForm, const int32_t* n, float* pairs);

} // extern "C"
