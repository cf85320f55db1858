#pragma once
// Kernel-backed curves (type 112): evaluation through the kernel, the
// parameter interval of a kernel curve with a one-curve cache, clamping into
// it, and the curve of an edge.
#include <cstdint>

// curve: the resolved type-112 blob; header: the blob the dispatcher was
// given (its range and orientation count); result: P and the derivatives, 3
// doubles each. 0, or 1 or the kernel's failure code. C linkage, as the
// curve dispatcher declares it.
extern "C" int32_t EdsPsEvalCurveEntry(const int32_t* curve, double t, const int32_t* header, int32_t request,
                                       double tMapped, double* result);
// Smaller bound first; 0 or the kernel's failure code.
int32_t EdsPsCurveInterval(int32_t curve, double range[2]);
// Clamps *param into the interval: *clamped 1 at the lower bound, -1 at the
// upper, untouched when it was inside.
int32_t EdsPsCurveClampParam(int32_t curve, double* param, int32_t* clamped);
// *curve is set in any case; 0 or the kernel's failure code.
int32_t SgmPsEdgeCurve(int32_t edge, int32_t* curve);
