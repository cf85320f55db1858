#pragma once
// The property record of a laminate from its expanded ply stack and the
// records of its ply materials: averaged stiffness and engineering
// constants, expansion coefficients, thermal resultants, membrane, coupling
// and bending stiffness about the reference surface, transverse shear
// stiffness, density, specific heat and conductivity. By-reference routine.
#include <cstdint>

inline constexpr int32_t kMsgLaminateStiffnessUnusable = 28003058;
inline constexpr int32_t kMsgPartialDensity = 28003114;

extern "C" {

// Ply k uses record plyIndex(k) of records (120 words each, undefined words
// 0). offset places the bottom surface relative to the reference surface
// (-h/2: the mid-plane). 0, a failed stiffness showing in word 38 and in
// messages; 1 when a word came out inf or NaN (plies beyond what single
// precision holds), with nothing shown: the record is no laminate. modelsOK
// 0 writes only words 1, 39, 40 and 41.
int32_t MAT_LAM_COMPUTE(const int32_t* plyIndex, const float* thickness, const float* angle, const int32_t* p,
                        const float* h, const float* offset, const float* records, const int32_t* all3D,
                        const int32_t* anyGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                        float* out);

} // extern "C"
