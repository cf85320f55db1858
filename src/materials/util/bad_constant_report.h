#pragma once
// Names of directionalities and of the constants the directionality checks
// find missing, and the report of a missing constant. By-reference routines.
#include <cstdint>

inline constexpr int32_t kMsgBadConstant = 28003080;

extern "C" {

// "isotropic", "orthotropic", "anisotropic", "2D orthotropic",
// "2D anisotropic" for 1 to 5, blank for any other code; blank-padded.
void MAT_DIRECTIONALITY_NAME(const int32_t* code, char* text, const int32_t* length);
// Shows message 28003080 with the directionality, the material name, the
// kind of the constant and its name.
void MAT_REPORT_BAD_CONSTANT(const char* name, const int32_t* nameLength, const int32_t* directionality,
                             const int32_t* kind, const int32_t* index);

} // extern "C"
