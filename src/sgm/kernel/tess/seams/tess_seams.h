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
