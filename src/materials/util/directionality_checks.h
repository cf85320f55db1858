#pragma once
// The checks of a working material property record by directionality:
// which groups of words (stiffness, thermal expansion, moisture expansion,
// conductivity) are absent, incomplete or complete, with the elastic
// constants, stiffness and plane-stress terms completed from whichever form
// was given. By-reference routines.
//
// Arguments: the working record (120 words, in and out); the field-reference
// record (120 words holding a field id, 1 or more, where a word is given as
// a field); then out: the kind and index of the first missing constant (kind
// 0: none) and the numbers of field-given stiffness, thermal expansion,
// moisture expansion and conductivity words.
// Result: 0 complete and usable; 1 a group is incomplete; 2 no stiffness
// data; 3 the stiffness data yield no valid stiffness.
#include <cstdint>

inline constexpr int32_t kMatCheckComplete = 0;
inline constexpr int32_t kMatCheckIncomplete = 1;
inline constexpr int32_t kMatCheckNoStiffness = 2;
inline constexpr int32_t kMatCheckInvalid = 3;

extern "C" {

int32_t MAT_CHECK_ISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                            int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                            int32_t* conductivityFields);
int32_t MAT_CHECK_ORTHO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                              int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                              int32_t* conductivityFields);
int32_t MAT_CHECK_ANISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                              int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                              int32_t* conductivityFields);
int32_t MAT_CHECK_2D_ORTHO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                                 int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                                 int32_t* conductivityFields);
int32_t MAT_CHECK_2D_ANISO_PROPS(float* record, const int32_t* fields, int32_t* kind, int32_t* index,
                                 int32_t* stiffnessFields, int32_t* thermalFields, int32_t* moistureFields,
                                 int32_t* conductivityFields);

} // extern "C"
