#pragma once
// Services of other kernels that the preparation and the fit check call.
// Where the owner is not built yet, fit_seams.cpp holds a weak stand-in.
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"

extern "C" {
// Foot point of a 3-D point on a surface from the start (u, v), or from the
// sample grid for (-1, -1); res: point, normal Pu x Pv, Pu, Pv.
void SRF_PROJECT_POINT_R_2(const float* point, const int32_t* srf, const int64_t* grid, float* u, float* v,
                           float* res);
}
