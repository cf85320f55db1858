#pragma once
// Kernel-backed surfaces (types 1010, a kernel face, and 1035, a kernel
// surface): evaluation through the kernel and periodicity.
#include <cmath>
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/eval/geometry_eval.h"

extern "C" {
// Evaluation is declared with the per-type evaluators:
// SgmEvalKernelSurfaceDbl(blob, request, u, v, result), 0 or 1; N is the
// kernel's unit normal.

// Flags 1 where the blob's surface is periodic; 0 or the kernel's code.
int32_t SgmPsSurfAskParams(const int32_t* blob, int32_t* uPeriodic, int32_t* vPeriodic);
}

// SgmEvalKernelSurfaceDbl in two halves, for the surface dispatcher, which
// takes the kernel's answer in place. The first: the kernel's derivative
// array of order min(request, 2) (up to 27 doubles) and, from request 1, its
// normal at (u, v), with 0 and *answered false; or, once the tag cannot be
// read or the kernel refused that call, *answered true and the evaluator's
// own outcome (0 or 1), its result written as SgmEvalKernelSurfaceDbl writes
// it.
int32_t sgmKernelSurfaceCall(const int32_t* blob, int32_t request, double u, double v, double* array,
                             double* normal, double* result, bool* answered);

// What the kernel said of recent tags, good while its tag epoch stands: a
// sweep over a face asks of one tag at every sample.
struct SgmKernelTag {
    PK_TAG_t tag = 0;
    uint64_t epoch = 0; // never the kernel's
    PK_TAG_t surf = 0;
    PK_TAG_t face = 0; // 0 when the blob names a surface
};
inline constexpr uint32_t kSgmKernelTagSlots = 32;
extern SgmKernelTag sgmKernelTags[kSgmKernelTagSlots];

// The cache slot of a tag; it holds the tag's answer when its tag and epoch
// match.
[[gnu::always_inline]] inline SgmKernelTag& sgmKernelTagSlot(int32_t tag)
{
    return sgmKernelTags[static_cast<uint32_t>(tag) % kSgmKernelTagSlots];
}
[[gnu::always_inline]] inline bool sgmKernelTagKnown(const SgmKernelTag& slot, int32_t tag, uint64_t epoch)
{
    return slot.tag == tag && slot.epoch == epoch;
}

// The kernel's derivative array of order m, with the unit normal when asked.
[[gnu::always_inline]] inline int32_t sgmKernelEval(PK_TAG_t surf, double u, double v, int32_t m, bool withNormal,
                                                    double* array, double* normal)
{
    return withNormal ? PK_SURF_eval_with_normal(surf, u, v, m, array, normal) : PK_SURF_eval(surf, u, v, m, array);
}

// After the kernel refused the first call on a known tag with st: the
// evaluator's own outcome, its result written as SgmEvalKernelSurfaceDbl
// writes it.
int32_t sgmKernelSurfaceRefused(const int32_t* blob, PK_TAG_t surf, PK_TAG_t face, int32_t request, double u,
                                double v, int32_t st, double* result);

// sgmKernelSurfaceCall with a known tag's first call in place, for the
// per-sample callers: no call of its own, its arguments in registers.
// kTypeKnown where the caller has found the blob a kernel face or surface.
template <bool kTypeKnown = false>
[[gnu::always_inline]] inline int32_t sgmKernelSurfaceCallInline(const int32_t* blob, int32_t request, double u,
                                                                 double v, double* array, double* normal,
                                                                 double* result, bool* answered)
{
    int32_t tag = 0;
    if ((kTypeKnown ? sgmKernelBlobTag(blob, &tag) : sgmBlobPsTag(blob, &tag)) == 0) {
        const SgmKernelTag& known = sgmKernelTagSlot(tag);
        if (sgmKernelTagKnown(known, tag, KsTagEpoch())) {
            const PK_TAG_t surf = known.surf;
            const int32_t st = sgmKernelEval(surf, u, v, request < 2 ? request : 2, request >= 1, array, normal);
            *answered = st != 0;
            return st == 0 ? 0 : sgmKernelSurfaceRefused(blob, surf, known.face, request, u, v, st, result);
        }
    }
    return sgmKernelSurfaceCall(blob, request, u, v, array, normal, result, answered);
}

// N: the kernel's normal divided by its length (by 1 when that is at most
// 1e-30). Inline, and copied double by double: the kernel has just stored
// the normal a double at a time, and a library copy's wider loads of it would
// wait for those stores.
[[gnu::always_inline]] inline void sgmKernelUnitNormal(const double* n, double* out)
{
    const double square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // The kernel's normal is unit already, to a few ulps. For a squared
    // length 1 + d with |d| at most 2^-30, 1 / sqrt(1 + d) is 1 - d / 2 to
    // within 3/8 d^2, under 2^-61; d / 2 is exact, and n - n d / 2 is then
    // the quotient to rounding, for any vector, without the root and the
    // divisions.
    const double d = square - 1.0;
    if (std::fabs(d) <= 0x1p-30) {
        const double half = 0.5 * d;
        out[0] = n[0] - n[0] * half;
        out[1] = n[1] - n[1] * half;
        out[2] = n[2] - n[2] * half;
        return;
    }
    double len = std::sqrt(square);
    if (len <= 1e-30) {
        len = 1;
    }
    for (int k = 0; k < 3; ++k) {
        out[k] = n[k] / len;
    }
}

// The second half: the first n vectors of the result (n =
// sgmSurfaceVectorsAt(request)) from the kernel's answer, each double written
// once. A constant n folds the tests away.
[[gnu::always_inline]] inline void sgmKernelSurfaceFill(const double* array, const double* normal, int32_t n,
                                                        double* result)
{
    // The array's side: the derivative order plus 1.
    const int32_t side = n >= 6 ? 3 : n >= 4 ? 2 : 1;
    auto copy = [array, result](int32_t from, int32_t to) {
        result[to] = array[from];
        result[to + 1] = array[from + 1];
        result[to + 2] = array[from + 2];
    };
    copy(0, kSrfP);
    if (n >= 4) {
        sgmKernelUnitNormal(normal, result + kSrfN);
        copy(3, kSrfPu);
        copy(3 * side, kSrfPv);
    }
    if (n >= 6) {
        copy(6, kSrfPuu);
        copy(6 * side, kSrfPvv);
    }
    if (n >= 7) {
        copy(3 * (side + 1), kSrfPuv);
    }
}
