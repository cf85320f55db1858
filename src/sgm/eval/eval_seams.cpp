// Weak stand-ins for the evaluators and services the dispatchers reach that
// are not built yet; each owner's definition replaces its stand-in at link
// time. Every one reports failure and writes no result.
#include "sgm/eval/type_evaluators.h"

// Owner: the kernel-backed surface evaluator of the solid-kernel link.
[[gnu::weak]] int32_t SgmEvalKernelSurfaceDbl(const int32_t*, int32_t, double, double, double*)
{
    return 1;
}
