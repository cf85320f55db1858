// Weak stand-ins for the evaluators and services the dispatchers reach that
// are not built yet; each owner's definition replaces its stand-in at link
// time. Every one reports failure (status 1) and writes no result, apart
// from the trimmed surface, which the cubic kernel's parametric types
// already need evaluated.
#include "sgm/eval/type_evaluators.h"

#include "sgm/utilities/blob_words.h"
#include "sgm/eval/geometry_eval.h"

#define F7_SRF_TOL_STUB(name)                                                                                 \
    [[gnu::weak]] void name(const int32_t*, double, double, int32_t, float, double*, int32_t* status)          \
    {                                                                                                          \
        *status = 1;                                                                                           \
    }

// Owner: the trimmed-surface evaluators of this module. The parent embedded
// in the tail, over the tail's (u0, u1, v0, v1) box.
[[gnu::weak]] void SgmEvalTrimmedDbl(const int32_t* tail, double u, double v, int32_t request, int32_t, int32_t,
                                     double* result, int32_t* status)
{
    const int32_t* parent = tail + tail[1] - 1;
    const float us = BlobReal(tail, 2), ue = BlobReal(tail, 3);
    const float vs = BlobReal(tail, 4), ve = BlobReal(tail, 5);
    const double du = double(ue) - us, dv = double(ve) - vs;
    double pu = us + du * u, pv = vs + dv * v;
    if (parent[22] == 1) {
        pu += pu > 1 ? -1 : pu < 0 ? 1 : 0;
    }
    if (parent[23] == 1) {
        pv += pv > 1 ? -1 : pv < 0 ? 1 : 0;
    }
    double res[kSurfaceEvalDoubles] = {};
    SgmEvalSurfaceD(parent, pu, pv, request, res, status);
    if (*status == 1) {
        return;
    }
    const double scale[7] = {1, du * dv, du, dv, du * du, dv * dv, du * dv};
    for (int q = 0; q < 7; ++q) {
        for (int x = 0; x < 3; ++x) {
            result[3 * q + x] = scale[q] * res[3 * q + x];
        }
    }
}
F7_SRF_TOL_STUB(SgmEvalOffsetSurfaceDbl)
F7_SRF_TOL_STUB(SgmEvalSurfaceOnSolidDbl)
F7_SRF_TOL_STUB(SgmEvalMdcV9SurfaceDbl)
// Owner: the composite trimmed surface evaluator of this module.
[[gnu::weak]] void SgmEvalCompositeTrimDbl(const int32_t*, double, double, int32_t, double*, int32_t* status)
{
    *status = 1;
}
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
