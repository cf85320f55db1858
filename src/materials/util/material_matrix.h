#pragma once
// The material property record (120 single-precision words addressed by
// word id from 1) and the small matrix routines every check and synthesis
// shares. By-reference routines: every argument by address, matrices stored
// by columns, element (i, j) of an n x n matrix at position (j - 1) n + i.
#include <cstdint>

inline constexpr int32_t kMatRecordWords = 120;

extern "C" {

// 1 when the word's 32 bits are the unset marker 0xC4653601, else 0; the
// word is compared as an integer, never as a real.
int32_t MAT_IS_UNSET(const void* word);

// Full symmetric matrices from packed terms. 3x3: (1,1) (1,2) (1,3) (2,2)
// (2,3) (3,3). 6x6: the normal block's upper triangle, the shear block's
// upper triangle, then the coupling block (rows 1-3, columns 4-6) by rows.
void MAT_UNPACK_SYM3(float* full, const float* packed);
void MAT_UNPACK_SYM6(float* full, const float* packed);
// Upper off-diagonal terms below 1e-13 of the largest diagonal magnitude are
// set to 0 in place; then the upper triangle is packed.
void MAT_CLEAN_PACK_SYM3(float* full, float* packed);
void MAT_CLEAN_PACK_SYM6(float* full, float* packed);

void MAT_SWAP_REALS(float* a, float* b);

// Direction cosines of the rotations about axis 1 by gamma, axis 2 by beta
// and axis 3 by alpha (degrees).
void MAT_ROT_MATRIX_3D(float* a, const float* alpha, const float* beta, const float* gamma);
// In-plane strains (11, 22, engineering 12) from laminate to ply axes.
void MAT_ROT_TERMS_2D(const float* theta, float* t);
// The 6x6 strain transformation (order 11, 22, 33, 12, 23, 31) of a 3x3
// direction-cosine matrix.
void MAT_TRANSFORM_MATRIX_6(float* t, const float* a);
// r = t' a t; only the diagonal and upper triangle of a are read.
void MAT_SYM_CONGRUENCE(const float* a, const float* t, float* r, const int32_t* n);

// Engineering constants in the order of record words 2 to 10 (E1 E2 E3
// nu12 nu23 nu31 G12 G23 G31). From a 6x6 compliance: flag 1 and nine
// zeros when a diagonal term is not positive.
void MAT_COMPLIANCE_TO_ENG(const float* s, float* eng, int32_t* flag);
// From a plane-stress stiffness (order 11, 22, 12): E1, E2, nu12, G12, the
// rest 0; flag 1 (only G12 set) when Q11 or Q22 is 0.
void MAT_Q_TO_ENG_2D(const float* q, float* eng, int32_t* flag);

// Flag 1 when some pair i < j has M(i,i) M(j,j) <= 0 or
// |M(i,j)| / sqrt(M(i,i) M(j,j)) >= 1.
void MAT_CHECK_COUPLING_BOUNDS(const float* m, const int32_t* n, int32_t* flag);

} // extern "C"
