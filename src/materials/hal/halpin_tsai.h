#pragma once
// Halpin-Tsai composites: a fibre, ribbon or particle reinforcement in a
// matrix. Elastic constants from the Halpin-Tsai equations with
// reinforcement factors by kind (code 1 to 5), expansion from the two-phase
// compliance formula, conductivity, density and specific heat as volume
// averages. By-reference routines on 120-word records, undefined words 0.
#include <cstdint>

inline constexpr int32_t kMsgHalNoFractions = 28003057;
inline constexpr int32_t kMsgHalFractionsShort = 28004432;
inline constexpr int32_t kMsgHal2DConstituent = 28003037;
inline constexpr int32_t kMsgHalIsotropicFibre = 28004411;
inline constexpr int32_t kMsgHalFibreNotTransverse = 28004429;
inline constexpr int32_t kMsgHalAnisotropicRibbon = 28004430;
inline constexpr int32_t kMsgHalNotIsotropic = 28004431;

extern "C" {

// 1 (28003057) when vf + vm is not positive; 28004432 (a warning) below 1.
int32_t MAT_HAL_CHECK_FRACTIONS(const float* vf, const float* vm);

// Names blank-padded, a leading "m:" dropped; names out 32 characters.
// The group-1 flags: 1 when that material has a group-1 constitutive model.
int32_t MAT_HAL_GET_CONSTITUENTS(const char* fibreName, const int32_t* fibreLength, const char* matrixName,
                                 const int32_t* matrixLength, const int32_t* code, char* fibreOut,
                                 int32_t* fibreOutLength, char* matrixOut, int32_t* matrixOutLength,
                                 float* fibreRecord, float* matrixRecord, int32_t* fibreGroup1,
                                 int32_t* matrixGroup1, int32_t* modelsOK, int32_t* anyFieldStiffness);
int32_t MAT_HAL_GET_FIBER(const char* name, const int32_t* length, const int32_t* code, float* record,
                          char* nameOut, int32_t* lengthOut, int32_t* allGroup1, int32_t* noGroup1,
                          int32_t* allCode10, int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness);
int32_t MAT_HAL_GET_MATRIX(const char* name, const int32_t* length, float* record, char* nameOut,
                           int32_t* lengthOut, int32_t* allGroup1, int32_t* noGroup1, int32_t* allCode10,
                           int32_t* noCode10, int32_t* modelsOK, int32_t* fieldStiffness);

// The reinforcement factors xi1 to xi6 of the code; factors not defined for
// it keep their values. ratios: a1, a2. Always 0.
int32_t MAT_HAL_XI_FACTORS(const int32_t* code, const float* vf, const int32_t* theory, const float* ratios,
                           const float* nuMatrix, float* factors);
// Always 0; with modelsOK 0 only words 1 and 37 are defined.
int32_t MAT_HAL_COMPUTE(const int32_t* code, const float* vf, const float* vm, const int32_t* theory,
                        const float* factors, const float* fibre, const float* matrix, const int32_t* fibreGroup1,
                        const int32_t* matrixGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                        float* result);
// Words 2 to 10 of the composite (eng, 9 values).
void MAT_HAL_PROPERTIES(const int32_t* code, const float* vf, const float* vm, const int32_t* theory,
                        const float* factors, const float* fibre, const float* matrix, float* eng);
// fractions: vf, vm; expansion: the fibre's 6 then the matrix's 6;
// compliance: the fibre's 6x6 then the matrix's; composite: 6x6.
void MAT_HAL_EXPANSION(const float* fractions, const float* expansion, const float* compliance,
                       const float* composite, float* out);

// 1 when E, nu and G (words 2, 5, 8) disagree.
int32_t MAT_IS_ISOTROPIC_CONSISTENT(const float* record);
// 1 when the record is not transversely isotropic about axis 1.
int32_t MAT_CHECK_TRANSVERSE_ISOTROPY(const float* record);

} // extern "C"
