#pragma once
// The six-face refit: a solid blob refitted into a TricubicNet (2013) whose
// six boundary faces stay within a tolerance of the solid's own faces. The
// result is kept in the module until a caller copies or frees it; a new
// build replaces it.
#include <cstdint>

// The result is too large, or its faces are not within the tolerance.
inline constexpr int32_t kSixFaceNotReached = 1;

// deviation: the largest face deviation of the last check. maxWords bounds
// the result (0 or less: no bound); iterate 0 makes one attempt, otherwise
// up to 14, the working tolerance divided by 10 after each failed check.
// 0; 1; 38000003 a face cannot be made; 1000025 no memory; or the net
// builder's status.
int32_t SixFaceRefit(const int32_t* solid, float tolerance, float* deviation, int32_t maxWords, int32_t iterate);
// One attempt.
int32_t SixFaceRefitEntry(const int32_t* solid, float tolerance, float* deviation, int32_t maxWords);
// Words of the kept result, 0 when none.
int32_t SixFaceRefitSize();
// 38000001 with nothing copied or released when capacity is below the kept
// result's length; otherwise the result copied, released, and 0.
int32_t SixFaceRefitCopy(int32_t capacity, int32_t* buffer);
int32_t SixFaceRefitFree();

// The builders and the face measure the refit calls; tests put others in.
using SixFaceNetBuilder = void (*)(const int32_t*, const int32_t*, const int32_t*, const float*, const float*,
                                   const float*, const int32_t*, int32_t*, int32_t*);
using SixFaceFaceBuilder = void (*)(const int32_t*, const int32_t*, const float*, int32_t*, int32_t*);
using SixFaceDeviation = void (*)(const int32_t*, const int32_t*, const float*, const float*, float*);
struct SixFaceRefitSettings {
    SixFaceNetBuilder netBuilder;
    SixFaceFaceBuilder faceBuilder;
    SixFaceDeviation deviation;
};
SixFaceRefitSettings& SixFaceRefitSettingsRef();
// The kept result released and the settings back to their defaults.
void SixFaceRefitStateReset();
