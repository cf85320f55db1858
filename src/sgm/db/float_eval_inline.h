#pragma once
// SgmEvalCurveFloat's body, inline over the inline curve dispatcher: the
// per-sample callers that pass one fixed level get the whole evaluation
// folded to what that level reads.
#include <algorithm>
#include <cstdint>

#include "sgm/eval/curve_eval_inline.h"

// The sets of an N-dimensional spline asked above order 3 (more than one
// component), through a working array on the heap; out of line.
void sgmEvalCurveFloatSets(const int32_t* blob, float t, int32_t request, int32_t components, float* result,
                           int32_t* status);

[[gnu::always_inline]] inline void sgmEvalCurveFloat(const int32_t* blob, float t, int32_t level, float* result,
                                                     int32_t* status)
{
    constexpr int32_t kNDimensionalSpline = 117;
    const int32_t type = blob[0];
    if (type < 101 || type > 121) {
        *status = 1;
        return;
    }
    const int32_t request = level;
    if (type == kNDimensionalSpline && request > 3) {
        const int32_t components = std::max(blob[blob[5]], 1); // tail word 2
        if (components > 1) {
            sgmEvalCurveFloatSets(blob, t, request, components, result, status);
            return;
        }
    }
    // One component, the common case, needs no heap: the tessellation
    // kernels evaluate curves point by point. Only the vectors up to the
    // level are read back, so only they start at zero (an evaluator may
    // leave one unwritten).
    const int32_t count = 3 * (std::clamp(request % 10, 0, 3) + 1);
    double out[kCurveEvalDoubles];
#pragma GCC unroll 12
    for (int32_t i = 0; i < count; ++i) {
        out[i] = 0;
    }
    sgmEvalCurve(blob, t, request, out, status);
    if (*status == 1) {
        return;
    }
#pragma GCC unroll 12
    for (int32_t i = 0; i < count; ++i) {
        result[i] = static_cast<float>(out[i]);
    }
}
