#pragma once
// Services of other kernels that the tessellation kernel calls. Each has a
// weak stand-in in tess_seams.cpp; the owner's definition replaces it at link
// time.
#include <cstdint>

// The base surface of a surface blob: references followed, a trimmed
// surface's parent, a simply trimmed or over-parametrised surface's nested
// surface; parent the word-pool index of its word 0. 0, or 1 with parent
// unset.
int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent);

extern "C" {
// The break parameters of a CompositeCurve's members carried onto their
// intervals, in the composite's stored units, sorted, near-duplicates
// removed; tail is the composite's tail word 1.
void PTS_PARAM_SPLIT(const int32_t* tail, int32_t* n, float* values);
// At most max sorted parameters in [0, 1] at which a CurveOnSurface is to be
// sampled on its surface.
void CRV_SPLIT_PARAMS(const int32_t* curve, const float* tol, const int32_t* max, float* values, int32_t* n);
// The k samples (7 reals each, groups of 25 with a box of 6 reals) whose
// discs the ray from origin along direction meets, nearest along the ray
// first; result holds k sample numbers from 1 (0 for none). boxFlag 1 skips
// the box test.
void PT_SET_NEAREST(const float* origin, const float* direction, const int32_t* total, const float* samples,
                    const float* boxes, const int32_t* k, int32_t* result, const int32_t* boxFlag);
}
