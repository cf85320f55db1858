#pragma once
// Services of other kernels that the intersection kernel calls. Where the
// owner is not built yet, intersect_seams.cpp holds a weak stand-in.
#include <cstdint>

extern "C" {
// The parameter in [0, 1] of the curve point nearest p, and that point.
void CRV_PROJECT_POINT_D(const double* p, const int32_t* curve, double* t, double* q);
}
