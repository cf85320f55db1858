// Kernel-backed surface evaluation. The kernel refuses parameters a little
// outside a face's surface and derivatives of some surfaces; the first is
// met by clamping into the face's box, the second by differences of points.
#include "pgm/kernel_surface_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/kernel_fd_context.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int kKernelCalls = 3;
constexpr double kNudge = 1e-7;
constexpr double kStep = 1e-4;
constexpr int kResultDoubles = 21;
constexpr int32_t kFailed = 1;

struct KernelSurface {
    PK_TAG_t surf = 0;
    PK_TAG_t face = 0; // 0 when the blob names a surface
};

// The surface (and face) a blob's tag names; 0 or a kernel code. Inline:
// every evaluation asks it.
[[gnu::always_inline]] inline int32_t resolve(const int32_t* blob, KernelSurface* ks)
{
    int32_t tag = 0;
    if (const int32_t st = sgmBlobPsTag(blob, &tag); st != 0) {
        return st;
    }
    SgmKernelTag& known = sgmKernelTagSlot(tag);
    const uint64_t epoch = KsTagEpoch();
    if (sgmKernelTagKnown(known, tag, epoch)) {
        ks->surf = known.surf;
        ks->face = known.face;
        return 0;
    }
    PK_LOGICAL_t isSurf = 0;
    if (const int32_t st = PK_ENTITY_is_surf(tag, &isSurf); st != 0) {
        return SgmPkErrorAskLast(st);
    }
    if (isSurf) {
        ks->surf = tag;
    } else {
        ks->face = tag;
        PK_LOGICAL_t orientation = 0;
        if (const int32_t st = PK_FACE_ask_oriented_surf(tag, &ks->surf, &orientation); st != 0) {
            return SgmPkErrorAskLast(st);
        }
    }
    known = SgmKernelTag{tag, epoch, ks->surf, ks->face};
    return 0;
}

// The parameter box of the face, or of the surface's first face.
int32_t faceBox(const KernelSurface& ks, double uBox[2], double vBox[2])
{
    PK_TAG_t face = ks.face;
    if (face == 0) {
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        if (const int32_t st = PK_SURF_ask_faces(ks.surf, &n, &faces); st != 0) {
            return SgmPkErrorAskLast(st);
        }
        face = n > 0 ? faces[0] : 0;
        PK_MEMORY_free(faces);
        if (face == 0) {
            return kFailed;
        }
    }
    return SgmPkFaceUvBox(0, face, uBox, vBox);
}

// Clamps x into the box; a clamped end replaces the blob's range word.
void clampInto(double& x, const double box[2], int32_t* blob, int word)
{
    for (int end = 0; end < 2; ++end) {
        if (end == 0 ? x < box[0] : x > box[1]) {
            x = box[end];
            if (blob != nullptr) {
                SetBlobReal(blob, word + end, static_cast<float>(x));
            }
        }
    }
}

void nudgeInside(double& x, const double box[2])
{
    if (std::fabs(x - box[0]) <= kNudge) {
        x = box[0] + kNudge;
    } else if (std::fabs(x - box[1]) <= kNudge) {
        x = box[1] - kNudge;
    }
}

// Derivatives by differences along the blob's ranges when even the point
// evaluator fails: 0, 3 for a failed u step, 4 for a failed v step.
int32_t differences(const int32_t* blob, const KernelSurface& ks, double u, double v, int32_t request, double* r)
{
    const int32_t m = std::min(request, 2);
    double array[27] = {}, normal[3] = {};
    if (sgmKernelEval(ks.surf, u, v, std::max(m - 1, 0), request >= 1, array, normal) != 0) {
        return kFailed;
    }
    std::copy(array, array + 3, r + kSrfP);
    if (request >= 1) {
        sgmKernelUnitNormal(normal, r + kSrfN);
    }
    SgmPkFdContext c;
    SgmPkFdContextInit(&c);
    c.surface = ks.surf;
    c.step = kStep;
    c.order = 2;
    c.uBox[0] = BlobReal(blob, 18);
    c.uBox[1] = BlobReal(blob, 19);
    c.vBox[0] = BlobReal(blob, 20);
    c.vBox[1] = BlobReal(blob, 21);
    c.uMiddle = (c.uBox[0] + c.uBox[1]) / 2;
    c.vMiddle = (c.vBox[0] + c.vBox[1]) / 2;
    auto diff = [&c](char direction, double at[2], double* d) {
        c.direction = direction;
        c.u = at[0];
        c.v = at[1];
        const double x = direction == 'U' ? c.u : c.v;
        const double* box = direction == 'U' ? c.uBox : c.vBox;
        const bool central = x - 4 * c.step >= box[0] && x + 4 * c.step <= box[1];
        return central ? SgmPkSurfFdCentral(&c, d) : SgmPkSurfFdOneSided(&c, d);
    };
    double at[2] = {u, v};
    double du[9] = {}, dv[9] = {};
    if (diff('U', at, du) != 0) {
        return 3;
    }
    if (diff('V', at, dv) != 0) {
        return 4;
    }
    std::copy(du, du + 3, r + kSrfPu);
    std::copy(dv, dv + 3, r + kSrfPv);
    std::copy(du + 3, du + 6, r + kSrfPuu);
    std::copy(dv + 3, dv + 6, r + kSrfPvv);
    if (request >= 3) {
        double uBox[2] = {c.uBox[0], c.uBox[1]}, vBox[2];
        faceBox(ks, uBox, vBox); // the blob's range stands when the box cannot be read
        const double k = u > (uBox[0] + uBox[1]) / 2 ? -kStep : kStep;
        double moved[2] = {u + k, v};
        double dk[9] = {};
        c.order = 1;
        if (diff('V', moved, dk) != 0) {
            return 3;
        }
        for (int i = 0; i < 3; ++i) {
            r[kSrfPuv + i] = (dk[i] - dv[i]) / k;
        }
    }
    return 0;
}

// The kernel cannot give derivatives: points and differences instead.
int32_t fallback(const int32_t* blob, const KernelSurface& ks, double u, double v, int32_t request, double* r)
{
    SgmPkFdContext c;
    SgmPkFdContextInit(&c);
    c.order = 3;
    double fd[kResultDoubles] = {};
    if (SgmPkSurfEvalFd(&c, ks.surf, u, v, 3, fd) == 0) {
        std::copy(fd, fd + kResultDoubles, r);
        sgmKernelUnitNormal(fd + kSrfN, r + kSrfN);
        return 0;
    }
    return differences(blob, ks, u, v, request, r);
}

// The result from the kernel's array: what the request asks for.
[[gnu::always_inline]] inline void fill(const double* array, const double* normal, int32_t request, double* result)
{
    sgmKernelSurfaceFill(array, normal, sgmSurfaceVectorsAt(request), result);
}

// After a refused first call `st`: clamps, nudges or the fallback, within
// the kernel calls allowed in all; the result is cleared first.
[[gnu::noinline]] int32_t retried(const int32_t* blob, const KernelSurface& ks, int32_t request, double u, double v,
                                  int32_t st, double* result)
{
    sgmClearSurfaceResult(result);
    const int32_t m = std::min(request, 2);
    double array[27], normal[3];
    double uBox[2] = {}, vBox[2] = {};
    bool refused = false;
    for (int calls = 1;; ++calls) {
        SgmPkErrorAskLast(st);
        if (st == PK_ERROR_bad_parameter) {
            if (!refused) {
                if (faceBox(ks, uBox, vBox) != 0) {
                    return kFailed;
                }
                refused = true;
                // Range words of a stored blob are the store's; only a
                // caller's copy learns the clamped ends.
                int32_t* writable = SgmEvalInStoredBlob() == 0 ? const_cast<int32_t*>(blob) : nullptr;
                clampInto(u, uBox, writable, 18);
                clampInto(v, vBox, writable, 20);
            } else {
                nudgeInside(u, uBox);
                nudgeInside(v, vBox);
            }
        } else if (st == PK_ERROR_cant_get_derivs) {
            if (fallback(blob, ks, u, v, request, result) == 0) {
                return 0;
            }
        } else {
            return kFailed;
        }
        if (calls == kKernelCalls) {
            return kFailed;
        }
        st = sgmKernelEval(ks.surf, u, v, m, request >= 1, array, normal);
        if (st == 0) {
            fill(array, normal, request, result);
            return 0;
        }
    }
}

} // namespace

SgmKernelTag sgmKernelTags[kSgmKernelTagSlots];

int32_t sgmKernelSurfaceRefused(const int32_t* blob, PK_TAG_t surf, PK_TAG_t face, int32_t request, double u,
                                double v, int32_t st, double* result)
{
    KernelSurface ks;
    ks.surf = surf;
    ks.face = face;
    return retried(blob, ks, request, u, v, st, result);
}

int32_t sgmKernelSurfaceCall(const int32_t* blob, int32_t request, double u, double v, double* array,
                             double* normal, double* result, bool* answered)
{
    *answered = true;
    KernelSurface ks;
    if (resolve(blob, &ks) != 0) {
        return kFailed;
    }
    const int32_t st = sgmKernelEval(ks.surf, u, v, std::min(request, 2), request >= 1, array, normal);
    if (st != 0) {
        return retried(blob, ks, request, u, v, st, result);
    }
    *answered = false;
    return 0;
}

extern "C" {

int32_t SgmEvalKernelSurfaceDbl(const int32_t* blob, int32_t request, double u, double v, double* result)
{
    // Read only once the kernel has filled them.
    double array[27], normal[3];
    bool answered = false;
    const int32_t st = sgmKernelSurfaceCallInline(blob, request, u, v, array, normal, result, &answered);
    if (answered) {
        return st;
    }
    fill(array, normal, request, result);
    // Zero beyond the request: plain stores, not a call or a loop for a few
    // doubles.
    const int32_t written = 3 * sgmSurfaceVectorsAt(request);
    if (written < kResultDoubles) {
        if (written < kSrfPuu) {
            for (int32_t i = written; i < kSrfPuu; ++i) {
                result[i] = 0;
            }
        }
        if (written <= kSrfPuu) {
#pragma GCC unroll 6
            for (int32_t i = kSrfPuu; i < kSrfPuv; ++i) {
                result[i] = 0;
            }
        }
        result[kSrfPuv] = 0;
        result[kSrfPuv + 1] = 0;
        result[kSrfPuv + 2] = 0;
    }
    return 0;
}

int32_t SgmPsSurfAskParams(const int32_t* blob, int32_t* uPeriodic, int32_t* vPeriodic)
{
    *uPeriodic = 0;
    *vPeriodic = 0;
    KernelSurface ks;
    if (const int32_t st = resolve(blob, &ks); st != 0) {
        return st;
    }
    PK_PARAM_sf_t params[2];
    if (const int32_t st = PK_SURF_ask_params(ks.surf, params); st != 0) {
        return SgmPkErrorAskLast(st);
    }
    *uPeriodic = params[0].periodic != PK_PARAM_periodic_no ? 1 : 0;
    *vPeriodic = params[1].periodic != PK_PARAM_periodic_no ? 1 : 0;
    return 0;
}

} // extern "C"
