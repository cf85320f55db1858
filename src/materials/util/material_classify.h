#pragma once
// Whether a synthesised material property record carries coupling terms,
// and its directionality: orthotropic or anisotropic, 2D orthotropic or 2D
// anisotropic. By-reference routines.
#include <cstdint>

extern "C" {

// 1 when a defined membrane-bending coupling word (93 to 98) exceeds 1e-6 of
// the membrane (81 to 86) and bending (87 to 92) stiffness; with neither
// given, when one is non-zero.
int32_t MAT_CROSS_TERMS_PRESENT(const float* record);
// The same for the in-plane coupling words 77 and 79 against 75, 76, 78, 80.
int32_t MAT_CROSS_TERMS_PRESENT_2D(const float* record);

// 2 (orthotropic: the coupling words are filled unset) or 3; a zero flag
// gives 3 at once.
int32_t MAT_CLASSIFY_3D(float* record, const int32_t* allowOrthotropic);
// 4 (2D orthotropic: the 3D and out-of-plane words are filled unset) or 5.
int32_t MAT_CLASSIFY_2D(float* record, const int32_t* allowOrthotropic);

} // extern "C"
