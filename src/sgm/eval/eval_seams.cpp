// Weak stand-ins for the evaluators and services the dispatchers reach that
// are not built yet; each owner's definition replaces its stand-in at link
// time. Every one reports failure (status 1) and writes no result, apart
// from the trimmed surface and the tricubic hyperpatch, which the cubic
// kernel's parametric types already need evaluated.
#include "sgm/eval/type_evaluators.h"

#include <algorithm>
#include <cstring>

#include "sgm/utilities/blob_words.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

#define F7_SRF_TOL_STUB(name)                                                                                 \
    [[gnu::weak]] void name(const int32_t*, double, double, int32_t, float, double*, int32_t* status)          \
    {                                                                                                          \
        *status = 1;                                                                                           \
    }
#define F7_SOL_STUB(name)                                                                                     \
    [[gnu::weak]] void name(const int32_t*, double, double, double, int32_t, double*, int32_t* status)        \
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
[[gnu::weak]] void SgmEvalSimplyTrimmedDbl(const int32_t*, double, double, int32_t, int32_t, int32_t, float,
                                           double*, int32_t* status)
{
    *status = 1;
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

// Owner: the solid evaluators of this module.
F7_SOL_STUB(sisevldbl)
F7_SOL_STUB(solrevevldbl)
F7_SOL_STUB(sol6fevdbl)
F7_SOL_STUB(solextrevldbl)
F7_SOL_STUB(solglidevldbl)
F7_SOL_STUB(solnormevldbl)
F7_SOL_STUB(SgmEvalParamBrepSolidDbl)
// Owner: the solid type evaluators (subsystem 10). One Bezier hyperpatch
// through the cubic kernel, with the Puvw its evaluator does not give.
[[gnu::weak]] void HypevlDbl(const int32_t* data, double a, double b, double c, int32_t request, double* result,
                             int32_t* status)
{
    float h[192];
    std::memcpy(h, data, sizeof h);
    const int32_t level = std::clamp(request, 0, 3);
    const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
    float work[30];
    HYPERPATCH_EVAL_BEZIER(h, &fa, &fb, &fc, &level, work, status);
    const int groups = 1 + 3 * level;
    for (int i = 0; i < 3 * std::min(groups, 10); ++i) {
        result[i] = work[i];
    }
    if (level < 3) {
        return;
    }
    const double pa = std::clamp(fa, 0.0f, 1.0f), pb = std::clamp(fb, 0.0f, 1.0f), pc = std::clamp(fc, 0.0f, 1.0f);
    const int32_t rows = 2;
    double ba[20], bb[20], bc[20];
    BERNSTEIN_BASIS_DBL(&pa, &rows, ba);
    BERNSTEIN_BASIS_DBL(&pb, &rows, bb);
    BERNSTEIN_BASIS_DBL(&pc, &rows, bc);
    for (int x = 0; x < 3; ++x) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    sum += ba[4 + i] * bb[4 + j] * bc[4 + k] * h[64 * x + i + 4 * j + 16 * k];
                }
            }
        }
        result[30 + x] = sum;
    }
}
[[gnu::weak]] void SOL_EVAL_TRILINEAR(const int32_t*, const double*, const double*, const double*, const int32_t*,
                                      double*, int32_t* status)
{
    *status = 1;
}
[[gnu::weak]] void SOL_EVAL_TRICUBIC_NET(const int32_t*, const double*, const double*, const double*,
                                         const int32_t*, double*, int32_t* status)
{
    *status = 1;
}

