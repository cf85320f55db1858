#pragma once
// Services of other kernels that the intersection kernel calls. Where the
// owner is not built yet, intersect_seams.cpp holds a weak stand-in.
#include <cstdint>

extern "C" {
// The surface's sample grid in the word pool: status 0 with its index, 1
// with index 0 when it cannot be made. Released with MEM_FREE_WORDS.
void SRF_PARAM_GRID(const int32_t* surface, int64_t* grid, int32_t* status);
// The parameter in [0, 1] of the curve point nearest p, and that point.
void CRV_PROJECT_POINT_D(const double* p, const int32_t* curve, double* t, double* q);
}
