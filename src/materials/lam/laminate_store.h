#pragma once
// A computed laminate written as a composite material: the material row
// (category 6, linearity 1, the directionality of its classification), its
// constitutive model, its property values and its layers. By-reference
// routines; texts blank-padded with their lengths.
#include <cstdint>

inline constexpr int32_t kMsgCreateMissingComposite = 28003301;
inline constexpr int32_t kMsgModifyExistingComposite = 28003002;

extern "C" {

// Classifies the record (which may unset its coupling words), stores the
// material and then its p layers (names of 32 characters; layerIds as
// MAT_LAM_DEFINE takes them). 0 when the laminate was written, 1 after a
// bad action, a failed write or a declined question.
int32_t MAT_LAM_STORE(const char* name, const int32_t* nameLength, const char* description,
                      const int32_t* descriptionLength, float* record, const int32_t* p, const char* plyNames,
                      const float* thicknesses, const float* angles, const int32_t* code, const int32_t* all3D,
                      const int32_t* modelsOK, const float* offset, const int32_t* blankOffset, const char* action,
                      const int32_t* actionLength, const int32_t* layerIds);

// Creates ("Create") or modifies ("Modify") the composite material with its
// property values, asking before it turns one action into the other. 0, or
// 1 after a failure or a declined question.
int32_t MAT_STORE_COMPOSITE(const char* name, const int32_t* nameLength, const char* description,
                            const int32_t* descriptionLength, const int32_t* directionality,
                            const int32_t* materialType, const char* action, const int32_t* actionLength,
                            const float* record);

} // extern "C"
