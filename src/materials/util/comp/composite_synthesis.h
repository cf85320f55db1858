#pragma once
// The drivers that re-synthesise one composite from its definition into a
// material property record (120 words). Value-passing; status 0, or 1 for
// input the synthesis cannot use, or a database or memory status.
#include <cstdint>

inline constexpr int32_t kMsgNegativePlyThickness = 28004428;

// A laminate (materialType 1) of p plies: their material ids, the m distinct
// ids among them, the total thickness h, the ply thicknesses and angles, and
// the offset of the bottom surface from the reference surface.
int32_t MatLamSynthCompositeProps(int32_t compositeId, int32_t materialType, const int32_t* plyIds, int32_t p,
                                  const int32_t* distinctIds, int32_t m, float h, const float* thicknesses,
                                  const float* angles, float offset, float* record);

// A rule-of-mixtures composite (materialType 2) of count components: their
// material ids, the m distinct ids among them, a volume fraction and three
// orientation angles (degrees) each.
int32_t MatMixSynthCompositeProps(int32_t compositeId, int32_t materialType, const int32_t* componentIds,
                                  int32_t count, const int32_t* distinctIds, int32_t m, const float* fractions,
                                  const float* orientations, float* record);

// A Halpin-Tsai composite (materialType 3): reinforcement code 1 to 5, the
// theory code, a non-zero override to use the stored factors (9) as given,
// the two volume fractions and the two aspect ratios.
int32_t MatHalSynthCompositeProps(int32_t compositeId, int32_t materialType, int32_t fibreId, int32_t matrixId,
                                  int32_t code, int32_t theory, int32_t override, float fibreFraction,
                                  float matrixFraction, const float* aspectRatios, float* factors, float* record);

// A short-fibre composite (materialType 4): the unidirectional material,
// 1 or 2 spread angles, N samples, means and spreads of both angles in
// degrees and their correlation.
int32_t MatSfcSynthCompositeProps(int32_t compositeId, int32_t materialType, int32_t unimatId, int32_t dimensions,
                                  int32_t iterations, float thetaAv, float sigTheta, float phiAv, float sigPhi,
                                  float rho, float* record);
