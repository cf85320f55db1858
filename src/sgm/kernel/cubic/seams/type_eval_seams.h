#pragma once
// Services of the type evaluators that the cubic kernel calls and that are
// not built yet. Each has a weak stand-in; the owning subsystem's definition
// replaces it at link time.
#include <cstdint>

#include "sgm/kernel/typeeval/bindings/store_bindings.h" // the store and kernel bindings

extern "C" {
// The vertex count of a surface's face (by value): a kernel face's from the
// store or the kernel, a face's edges over its loops, 4 for any other
// surface; 0, 1 for a missing argument, or the failing lookup's status.
int32_t SgmSrfVtxCnt(const int32_t* blob, int32_t* count);
}
