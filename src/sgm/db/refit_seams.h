#pragma once
// Measures of other modules that the six-face refit calls; refit_seams.cpp
// holds weak stand-ins until their owners land.
#include <cstdint>

extern "C" {
// The largest distance of the first surface's samples from the second,
// sampling stopped once it exceeds limit; 1e10 when sampling failed.
void SRF_SRF_DEVIATION_C(const int32_t* surface1, const int32_t* surface2, const float* tolerance, const float* limit,
                         float* result);
}
