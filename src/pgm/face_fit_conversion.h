#pragma once
// The fit conversion of a kernel face: its loops rebuilt from polylines of
// its edges in model space and mapped onto the face's parent surface.
#include <cstdint>

inline constexpr int32_t kFitNoMemory = 16000501;
inline constexpr int32_t kFitNoPoints = 21010026;
inline constexpr int32_t kFitNotKernelFace = 21011004;
inline constexpr int32_t kFitKernelLoopsFailed = 21011005;
inline constexpr int32_t kFitCurveNotBuilt = 38000402;
inline constexpr int32_t kFitNoLoops = 38000636;

extern "C" {
// 0 with a new TrimmedSurface in *result (released with MemGet kind 2);
// 1 no kernel tag, 2 no stored loops, 3 loop curves not made, 4 parent
// surface not made, 5 loops not mapped onto the parent, 6 no parameter grid.
int32_t PSFace2TrimSfFit1(int32_t mode, const int32_t* face, int32_t** result);
// One curve blob per kernel loop, outer loop first, into curves (room for the
// face's stored loop count); each is the caller's (MemFree, application 15).
// On failure no curve is left and *loops is 0.
int32_t PSFace2TrimSfFitLoops(const int32_t* face, int32_t* loops, int32_t** curves);
// The mean length of the placement's three rows for curves (101-121) and
// surfaces (1001-1050); 1.0 for other blobs.
double SgmBlobScaleFactor(const int32_t* blob);
}
