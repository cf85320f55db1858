#pragma once
// Rule-of-mixtures composites: the components' records fetched and checked,
// and the composite's record as the fraction-weighted average of their
// stiffness, expansion stresses, conductivity, density and specific heat,
// each rotated into the composite's axes. By-reference routines.
#include <cstdint>

inline constexpr int32_t kMsgMixNoIdArray = 28004002;
inline constexpr int32_t kMsgMix2DConstituent = 28003037;

extern "C" {

// Records 1..n (120 words each) of the n distinct constituents, and for
// each of the m components the number of its record (unchanged when its id
// is not among them). 0, or 1 with the failure posted.
int32_t MAT_MIX_GET_CONSTITUENTS(const int32_t* readIds, const int32_t* n, const int32_t* mapIds, const int32_t* m,
                                 float* records, int32_t* map, int32_t* anyGroup1, int32_t* modelsOK,
                                 int32_t* anyFieldStiffness);
// The same with blank-padded names of readLength and mapLength characters.
int32_t MAT_MIX_GET_CONSTITUENTS_BY_NAME(const char* readNames, const int32_t* readLength, const int32_t* n,
                                         const char* mapNames, const int32_t* mapLength, const int32_t* m,
                                         float* records, int32_t* map, int32_t* anyGroup1, int32_t* modelsOK,
                                         int32_t* anyFieldStiffness);
// Component i uses record map(i) with fraction f(i) and angles (alpha,
// beta, gamma) at angles[3 (i - 1)]. Always 0; with modelsOK 0 only words 1
// and 40 are defined.
int32_t MAT_MIX_COMPUTE(const int32_t* map, const float* fractions, const float* angles, const int32_t* m,
                        const float* records, const int32_t* anyGroup1, const int32_t* modelsOK,
                        const int32_t* anyFieldStiffness, float* result);

} // extern "C"
