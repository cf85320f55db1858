#pragma once
// Rule-of-mixtures, Halpin-Tsai and short-fibre composites: their
// definitions by composite name, their constituent ids and counts.
#include <cstdint>

// Constituents in key order: names as 32-character blank-padded entries,
// volume fractions and three orientations each. 13000086 when none was read.
int32_t DbGetMixMaterial(const char* mixtureName, int32_t maxConstituents, char* names, float* volFractions,
                         float* orientations);
// fibreName, matrixName: room for 32 bytes; aspectRatios 2, empiricalFactors 9.
int32_t DbGetHalpinTsaiMaterial(const char* compositeName, int16_t* iopt, char* fibreName, char* matrixName,
                                float* fibreVolFraction, float* matrixVolFraction, int32_t* theory,
                                int16_t* override, float* aspectRatios, float* empiricalFactors);
// constituentName: room for 32 bytes.
int32_t DbGetShortFiberMaterial(const char* compositeName, char* constituentName, int32_t* numberDimensions,
                                int32_t* numberIterations, float* thetaAv, float* sigTheta, float* phiAv,
                                float* sigPhi, float* rho);
// Ids 0 when the material has no such definition.
int32_t DbGetCompHalByIds(int32_t materialId, int32_t* fibreId, int32_t* matrixId);
int32_t DbGetCompSfcByIds(int32_t materialId, int32_t* constituentId);
int32_t DbGetUniqueMixComponentsByIds(int32_t materialId, int32_t maxCount, int32_t* ids);
int32_t DbFCountMixComponentRows(int32_t materialId, int32_t* count);
int32_t DbFCountMixComponents(int32_t materialId, int32_t* count);
