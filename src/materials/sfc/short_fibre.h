#pragma once
// Short-fibre composites: the properties of one unidirectional material
// (the unimat) averaged over Gaussian fibre orientations by a Monte Carlo
// sum, for one spread angle in 3D, two correlated angles in 3D, or one
// in-plane angle of a 2D unimat. By-reference routines; matrices by columns;
// records of 120 words with undefined words 0.
#include <cstdint>

inline constexpr int32_t kMsgUnimatTwoDims2D = 28003064;
inline constexpr int32_t kMsgUnimatNotHalpinTsai = 28004433;
inline constexpr int32_t kMsgAveragingProgress = 28003066;

// The averaging state of the 3D variants: the unimat's terms, which groups
// it has, and the weighted sums.
struct SfcState {
    float c[36];
    float alpha[6], beta[6];
    float k[9];
    bool thermal, moisture, conductivity;
    float sumC[21], sumThermal[6], sumMoisture[6], sumK[6];
};

// The same for the planar variant.
struct SfcPlanarState {
    float q[9];
    float alpha[3], beta[3];
    float k[9];
    bool thermal, moisture, conductivity;
    float sumQ[6], sumThermal[3], sumMoisture[3], sumK[6];
};

extern "C" {

// name: blank-padded (a leading "m:" is dropped). nameOut: 32 characters.
// is3D 0 for a unimat of directionality 4 or 5. 0 or 1.
int32_t MAT_SFC_GET_UNIMAT(const char* name, const int32_t* length, const int32_t* dimensions, float* record,
                           char* nameOut, int32_t* lengthOut, int32_t* is3D, int32_t* anyGroup1, int32_t* modelsOK,
                           int32_t* anyFieldStiffness);

// 0, or 1 when nothing was averaged: no weight (N < 1), a spread of 0, a
// correlation of magnitude 1 or more, or an interrupt.
int32_t MAT_SFC_AVERAGE_1D(const float* thetaAv, const float* sigTheta, const int32_t* n, const float* unimat,
                           const int32_t* anyGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                           float* result);
int32_t MAT_SFC_AVERAGE_2D(const float* thetaAv, const float* phiAv, const float* sigTheta, const float* sigPhi,
                           const float* rho, const int32_t* n, const float* unimat, const int32_t* anyGroup1,
                           const int32_t* modelsOK, const int32_t* anyFieldStiffness, float* result);
int32_t MAT_SFC_AVERAGE_PLANAR(const float* thetaAv, const float* sigTheta, const int32_t* n, const float* unimat,
                               const int32_t* anyGroup1, const int32_t* modelsOK,
                               const int32_t* anyFieldStiffness, float* result);

void MAT_SFC_SETUP(const float* unimat, float* result, SfcState* state);
void MAT_SFC_ACCUMULATE(const float* w, const float* a, SfcState* state);
// 1 when the weight sum is not positive.
int32_t MAT_SFC_FINISH(const float* w, SfcState* state, const float* unimat, float* result, const int32_t* anyGroup1,
                       const int32_t* anyFieldStiffness);
void MAT_SFC_SETUP_PLANAR(const float* unimat, float* result, SfcPlanarState* state);
void MAT_SFC_ACCUMULATE_PLANAR(const float* w, const float* angle, SfcPlanarState* state);
int32_t MAT_SFC_FINISH_PLANAR(const float* w, SfcPlanarState* state, const float* unimat, float* result,
                              const int32_t* anyGroup1, const int32_t* anyFieldStiffness);

// Direction cosines (3x3) of the mean orientation, angles in degrees.
void MAT_SFC_MEAN_ROTATION(const float* theta, const float* phi, float* a);
// Of one sample's deviations from the mean, in degrees.
void MAT_SFC_SAMPLE_ROTATION(const float* x1, const float* x2, float* a);

// count uniform values in [0, 1); a negative seed starts a sequence (-1 the
// fixed one, others from the time of day), the seed keeps the last state.
void MAT_RANDOM_UNIFORM(int32_t* seed, const int32_t* count, float* values);
// r (n x n) = a (n x m) b (m x n), known to be symmetric: the upper
// triangle formed and mirrored.
void MAT_SYM_TRIPLE_PRODUCT(const float* a, const float* b, float* r, const int32_t* n, const int32_t* m);
// 1 when every |value| is at most the tolerance.
int32_t MAT_ALL_WITHIN(const float* values, const int32_t* n, const float* tolerance);

// The host's progress display; nothing shows in this system.
void MAT_PROGRESS_START(const char* label, const int32_t* steps);
void MAT_PROGRESS_UPDATE(const float* fraction);
void MAT_PROGRESS_END();

} // extern "C"
