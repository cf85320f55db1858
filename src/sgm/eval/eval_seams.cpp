// Weak stand-ins for the evaluators and services the dispatchers reach that
// are not built yet; each owner's definition replaces its stand-in at link
// time. Every one reports failure and writes no result.
#include "sgm/eval/type_evaluators.h"

#include "sgm/utilities/blob_words.h"
#include "sgm/eval/geometry_eval.h"

// Owner: the kernel-backed surface evaluator of the solid-kernel link.
[[gnu::weak]] int32_t SgmEvalKernelSurfaceDbl(const int32_t*, int32_t, double, double, double*)
{
    return 1;
}

// Owner: the type evaluators' surface queries (subsystem 10). Only a surface
// with nothing beneath it is answered: itself.
[[gnu::weak]] int32_t SgmUnderlyingSurfaceBlob(const int32_t* blob, const int32_t** result)
{
    if (blob == nullptr || result == nullptr) {
        return 1;
    }
    switch (blob[0]) {
    case 1002: case 1008: case 1031: case 1037:
        return 1;
    default:
        *result = blob;
        return 0;
    }
}
