#pragma once
// Services of the tessellation and trimming-loop kernel that the cubic kernel
// calls; the tessellation kernel defines them.
#include <cstdint>

extern "C" {
// The curve's break parameters in [0, 1], ascending, first 0 and last 1;
// values holds CRV_WORK_SIZE's capacity.
void CRV_BREAKPOINTS(const int32_t* curve, const float* tol, int32_t* count, float* values);
// Width 1: the n values reversed, each u becoming 1 - u. Otherwise n rows of
// w values in reverse row order, every element of a moved row (and of the
// middle row of an odd count) multiplied by its column's factor.
void PARAMS_REVERSE(const int32_t* w, const int32_t* n, float* array, const float* factors);
}
