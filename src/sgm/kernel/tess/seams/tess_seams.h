#pragma once
// Services of other kernels that the tessellation kernel calls. Each has a
// weak stand-in in tess_seams.cpp; the owner's definition replaces it at link
// time.
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"

// The base surface of a surface blob: references followed, a trimmed
// surface's parent, a simply trimmed or over-parametrised surface's nested
// surface; parent the word-pool index of its word 0. 0, or 1 with parent
// unset.
int32_t SgmSurfaceParentBlobIndex(const int32_t* blob, int64_t* parent);

extern "C" {
// The k samples (7 reals each, groups of 25 with a box of 6 reals) whose
// discs the ray from origin along direction meets, nearest along the ray
// first; result holds k sample numbers from 1 (0 for none). boxFlag 1 skips
// the box test.
void PT_SET_NEAREST(const float* origin, const float* direction, const int32_t* total, const float* samples,
                    const float* boxes, const int32_t* k, int32_t* result, const int32_t* boxFlag);
}
