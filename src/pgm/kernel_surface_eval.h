#pragma once
// Kernel-backed surfaces (types 1010, a kernel face, and 1035, a kernel
// surface): evaluation through the kernel and periodicity.
#include <cstdint>

extern "C" {
// Evaluation is declared with the per-type evaluators:
// SgmEvalKernelSurfaceDbl(blob, request, u, v, result), 0 or 1; N is the
// kernel's unit normal.

// Flags 1 where the blob's surface is periodic; 0 or the kernel's code.
int32_t SgmPsSurfAskParams(const int32_t* blob, int32_t* uPeriodic, int32_t* vPeriodic);
}
