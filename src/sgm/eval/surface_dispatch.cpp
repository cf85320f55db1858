// Surface evaluation by type code: orientation, clamping and range mapping
// before the per-type evaluator, scaling, placement and the degenerate-normal
// test after it. Nothing is allocated: the dispatcher runs once per sample.
#include <cstdio>
#include <cstring>
#include <exception>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "db/geometry/geometry_queries.h"
#include "pgm/kernel_surface_eval.h"
#include "platform/scalar_loads.h"
#include "sgm/utilities/blob_words.h"
#include "sgm/eval/blob_placement.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/placed_analytic.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"

namespace {

// Per orientation code: caller's u feeds the blob's v (swap), and the signs
// of the blob's parameters fed by the caller's u and v.
struct Orientation {
    bool swap;
    bool flipA;
    bool flipB;
    double su;
    double sv;
};
constexpr Orientation kOrientations[8] = {
    {false, false, false, 1, 1}, {true, false, false, 1, 1},  {false, false, true, 1, -1},
    {true, false, true, -1, 1},  {false, true, true, -1, -1}, {true, true, true, -1, -1},
    {true, true, false, 1, -1},  {false, true, false, -1, 1},
};

// x < 0 ? 0 : x > 1 ? 1 : x as the processor's max and min, which keep x
// itself where x is NaN or -0, not as a branch.
double clampUnit(double x)
{
#ifdef __SSE2__
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(1), _mm_max_sd(_mm_set_sd(0), _mm_set_sd(x))));
#else
    return x < 0 ? 0 : x > 1 ? 1 : x;
#endif
}

// The per-type call on the resolved blob; the working result is cleared.
// Kernel-backed blobs (1010, 1035) are evaluated by the caller.
int32_t dispatch(const int32_t* caller, const int32_t* blob, double U, double V, int32_t request, float tol,
                 double* w)
{
    const int32_t* tail = SgmBlockTypeData(blob);
    const int32_t closedU = caller[22];
    const int32_t closedV = caller[23];
    const int32_t noClamp = caller[24];
    int32_t st = 0;
    switch (blob[0]) {
    case 1001: SRF_EVAL_NURB(tail, &U, &V, &request, &tol, w, &st); break;
    case 1002: SgmEvalTrimmedDbl(tail, U, V, request, closedU, closedV, w, &st); break;
    case 1003:
        if (tail[0] == 5) {
            SgmEvalBicubicGridDbl(blob, U, V, request, tol, w, &st);
        } else {
            BICUBIC_NET_EVAL(tail, &U, &V, &request, &tol, w, &st);
        }
        break;
    case 1004: SgmEvalRevolutionDbl(tail, U, V, request, noClamp, tol, w, &st); break;
    case 1005: SgmEvalRuledDbl(tail, U, V, request, noClamp, tol, w, &st); break;
    case 1006: SgmEvalTabCylDbl(tail, U, V, request, tol, w, &st); break;
    case 1007: SRF_EVAL_RATIONAL_BEZIER_NET(tail, &U, &V, &request, &tol, w, &st); break;
    case 1008:
    case 1037: SgmEvalSimplyTrimmedDbl(tail, U, V, request, closedU, closedV, tol, w, &st); break;
    case 1009:
        HERMITE_PATCH_INVERT_4(reinterpret_cast<const float*>(tail), &U, &V, &request, &tol, w, &st);
        break;
    case 1011: SRF_EVAL_BILINEAR_COONS(tail, &U, &V, &request, w, &st); break;
    case 1012: SgmEvalOffsetSurfaceDbl(tail, U, V, request, tol, w, &st); break;
    case 1013:
        w[kSrfP] = U;
        w[kSrfP + 1] = V;
        w[kSrfN + 2] = 1;
        w[kSrfPu] = 1;
        w[kSrfPv + 1] = 1;
        break;
    case 1014: SgmEvalCylinderDbl(tail, U, V, request, tol, w, &st); break;
    case 1015: SgmEvalConeDbl(tail, U, V, request, w, &st); break;
    case 1016: SgmEvalTorusDbl(tail, U, V, request, tol, w, &st); break;
    case 1017: SgmEvalFilletDbl(tail, U, V, request, tol, w, &st); break;
    case 1018: SgmEvalGenCoonsDbl(tail, U, V, request, tol, w, &st); break;
    case 1019: SgmEvalCylSplineDbl(tail, U, V, request, tol, w, &st); break;
    case 1020: SRF_EVAL_CATIA(tail, &U, &V, &request, &noClamp, &tol, w, &st); break;
    case 1021: break;
    case 1022: SRF_EVAL_PW_RATIONAL(tail, &U, &V, &request, &tol, w, &st); break;
    case 1023: SgmEvalFenceDbl(tail, U, V, request, tol, w, &st); break;
    case 1024: SgmEvalSurfaceOnSolidDbl(tail, U, V, request, tol, w, &st); break;
    case 1025: SgmEvalCurveInterpolatingDbl(tail, U, V, request, tol, w, &st); break;
    case 1026: SgmEvalExtrudedDbl(tail, U, V, request, tol, w, &st); break;
    case 1027: SgmEvalGlideDbl(tail, U, V, request, tol, w, &st); break;
    case 1028: SgmEvalSweepNormalDbl(tail, U, V, request, tol, w, &st); break;
    case 1029: SgmEvalMdcV9SurfaceDbl(tail, U, V, request, tol, w, &st); break;
    case 1030:
    case 1034:
        SgmEvalCompositeTrimDbl(blob, U, V, request, w, &st);
        if (st > 0 && st != 2) {
            st = 1;
        }
        break;
    case 1032: SgmEvalSphereDbl(tail, U, V, request, tol, w, &st); break;
    case 1036: SgmEvalTessellatedDbl(tail, U, V, request, tol, w, &st); break;
    case 1038: SgmEvalEllipsoidDbl(tail, U, V, request, tol, w, &st); break;
    case 1039: SgmEvalPlacedConeDbl(tail, U, V, request, tol, w, &st); break;
    case 1040: SgmEvalPlacedSphereDbl(tail, U, V, request, tol, w, &st); break;
    case 1041: SgmEvalPlacedTorusDbl(tail, U, V, request, tol, w, &st); break;
    case 1042: SgmEvalTessellatedV2Dbl(tail, U, V, request, tol, w, &st); break;
    case 1043: case 1044: case 1045: case 1046: case 1047: case 1048: case 1049: case 1050:
        st = SgmEvalPrimitiveSurface(blob, U, V, request, static_cast<double>(tol), w);
        break;
    default: st = 1; break; // 1031 left after resolution, 1033, or outside the surface codes
    }
    return st;
}

// f(n) with the request's vector count as a constant, so that f's tests
// on n fold away.
template <typename F>
[[gnu::always_inline]] inline void AtVectorCount(int32_t request, F&& f)
{
    switch (sgmSurfaceVectorsAt(request)) {
    case 1: f(1); break;
    case 4: f(4); break;
    case 6: f(6); break;
    default: f(7); break;
    }
}

// The copy of a working result into the caller's orientation, the
// placement and the degenerate-normal test, after a per-type status st
// other than 1; n is the request's vector count.
struct Finish {
    const Orientation& o;
    const int32_t* blob;
    double Lu, Lv;
    float tol;
    double* result;
    int32_t* status;

    // Where the blob's vector k (P, N, Pu, Pv, Puu, Pvv, Puv as k = 0 to 6)
    // goes in the caller's orientation, and its factor.
    struct Slot {
        int32_t to;
        double f;
    };
    [[gnu::always_inline]] Slot slotOf(int32_t k) const
    {
        const double su = o.su * Lu, sv = o.sv * Lv;
        const double uv = su * sv;
        switch (k) {
        case 0: return {kSrfP, 1};
        case 1: return {kSrfN, o.swap ? -uv : uv};
        case 2: return {o.swap ? kSrfPv : kSrfPu, o.swap ? o.sv * Lu : su};
        case 3: return {o.swap ? kSrfPu : kSrfPv, o.swap ? o.su * Lv : sv};
        case 4: return {o.swap ? kSrfPvv : kSrfPuu, Lu * Lu};
        case 5: return {o.swap ? kSrfPuu : kSrfPvv, Lv * Lv};
        default: return {kSrfPuv, uv};
        }
    }

    [[gnu::always_inline]] void operator()(const double* w, int32_t st, int32_t n) const
    {
        // Vector k of the working result is at w + 3k.
        auto put = [&](int32_t k) {
            const Slot s = slotOf(k);
            result[s.to] = s.f * w[3 * k];
            result[s.to + 1] = s.f * w[3 * k + 1];
            result[s.to + 2] = s.f * w[3 * k + 2];
        };
        put(0);
        if (n >= 4) {
            if (st == 0) {
                put(1);
            } else if (st == 2) { // the per-type evaluator's degenerate normal, never placed
                result[kSrfN] = 0;
                result[kSrfN + 1] = 0;
                result[kSrfN + 2] = 0.001;
            }
            put(2);
            put(3);
            if (n >= 6) {
                put(4);
                put(5);
            }
            if (n >= 7) {
                put(6);
            }
        }
        placeAndTest(st, n);
    }

    // The sink for a placed body's vectors with a status of 0, the same copy
    // a vector at a time: each stored as it comes, its x and y as one.
    // placeAndTest(0, n) follows the last.
    [[gnu::always_inline]] void operator()(int32_t k, const SgmV3& from) const
    {
        const Slot s = slotOf(k);
        const SgmD2 xy = s.f * from.xy;
        std::memcpy(result + s.to, &xy, sizeof xy);
        result[s.to + 2] = s.f * from.z;
    }

    [[gnu::always_inline]] void placeAndTest(int32_t st, int32_t n) const
    {
        if (blob[3] != 0) {
            const SgmPlacement place(blob + 6);
            place.applyPoint(result + kSrfP);
            for (int32_t k = 2; k < n; ++k) {
                place.apply(result + 3 * k);
            }
            if (n >= 4 && st == 0) {
                place.applyCofactor(result + kSrfN);
            }
        }
        if (n >= 4 && st == 0) {
            const float tol2 = tol * tol;
            if (static_cast<double>(tol2) > sgmDot(result + kSrfN, result + kSrfN)) {
                *status = 2;
            }
        }
    }
};

// The blob's own parameters for the caller's (u, v): orientation, clamps
// and range; the range lengths, which scale the derivatives; and the
// degenerate-normal tolerance.
struct Mapped {
    double U, V, Lu, Lv;
    float tol;
};

[[gnu::always_inline]] inline Mapped mapParameters(const Orientation& o, const int32_t* blob, double u, double v,
                                                   bool forceUnclamped)
{
    double a = o.swap ? v : u;
    double b = o.swap ? u : v;
    if (o.flipA) {
        a = 1 - a;
    }
    if (o.flipB) {
        b = 1 - b;
    }
    if (blob[24] == 0 && !forceUnclamped) {
        if (blob[22] == 0) {
            a = clampUnit(a);
        }
        if (blob[23] == 0) {
            b = clampUnit(b);
        }
    }
    const double Lu = BlobReal(blob, 19) - BlobReal(blob, 18);
    const double Lv = BlobReal(blob, 21) - BlobReal(blob, 20);
    const float area = BlobReal(blob, 26);
    return {BlobReal(blob, 18) + Lu * a, BlobReal(blob, 20) + Lv * b, Lu, Lv,
            area < 0 ? 1e-10f : static_cast<float>(area * 1e-10)};
}

// A PlacedSphere or PlacedTorus blob (1040, 1041) for one orientation,
// evaluated in place at a constant level: they give every vector the copy
// reads, so there is no working result to clear, and each is stored scaled
// as it comes. Taken before the other kinds, so that nothing of their paths
// (their calls above all) lies between the mapped parameters and their use.
[[gnu::always_inline]] inline void evaluatePlacedAs(const Orientation& o, const int32_t* blob, double u, double v,
                                                    int32_t request, double* result, int32_t* status,
                                                    bool forceUnclamped)
{
    const Mapped m = mapParameters(o, blob, u, v, forceUnclamped);
    const Finish finish{o, blob, m.Lu, m.Lv, m.tol, result, status};
    const int32_t* tail = blob + blob[5] - 1;
    AtVectorCount(request, [&](const int32_t n) __attribute__((always_inline)) {
        *status = 0;
        if (blob[0] == 1040) {
            sgmPlacedSphereV(tail, m.U, m.V, n, m.tol, finish);
        } else {
            sgmPlacedTorusV(tail, m.U, m.V, n, m.tol, finish);
        }
        finish.placeAndTest(0, n);
    });
}

// The dispatcher's body for one orientation; inlined twice, once with the
// plain orientation known, so that its swaps, flips and unit signs fold away.
[[gnu::always_inline]] inline void evaluateAs(const Orientation& o, const int32_t* blob, double u, double v,
                                              int32_t request, double* result, int32_t* status,
                                              bool forceUnclamped)
{
    const int32_t type = blob[0];
    const Mapped m = mapParameters(o, blob, u, v, forceUnclamped);
    const double U = m.U, V = m.V;
    // The target through a local of its own: resolved itself, its address
    // never taken, stays in a register.
    const int32_t* resolved = blob;
    if (type == 1031) {
        const int32_t* target = blob;
        if (mDbResolveSurfaceRef(blob, &target) != 0) {
            *status = 1;
            return;
        }
        resolved = target;
    }
    const Finish finish{o, blob, m.Lu, m.Lv, m.tol, result, status};
    const int32_t kind = resolved[0];
    double w[kSurfaceEvalDoubles];
    int32_t st = 0;
    if (kind == 1010 || kind == 1035) {
        // The most frequent kind, its kernel answer taken in place: the
        // vectors the copy reads are all filled from it, and stay in
        // registers. After a refused call the evaluator's own result stands.
        double array[27], normal[3];
        bool answered = false;
        {
            const SgmStoredBlobScope scope(resolved != blob);
            st = sgmKernelSurfaceCallInline<true>(resolved, request, U, V, array, normal, w, &answered);
        }
        if (!answered) {
            auto inPlace = [&](const int32_t n) __attribute__((always_inline)) {
                double f[kSurfaceEvalDoubles];
                sgmKernelSurfaceFill(array, normal, n, f);
                *status = 0;
                finish(f, 0, n);
            };
            AtVectorCount(request, inPlace);
            return;
        }
    } else {
        const SgmStoredBlobScope scope(resolved != blob);
        sgmClearSurfaceResult(w);
        st = dispatch(blob, resolved, U, V, request, m.tol, w);
    }
    *status = st;
    if (st == 1) {
        return;
    }
    finish(w, st, sgmSurfaceVectorsAt(request));
}

// Scalar loads: the kernel's answer is stored a double at a time just
// before it is copied. On the kernel-face benchmark, without them here:
// plane 1.24x against 1.13x, cylinder 1.29x against 1.15x, cone 1.40x
// against 1.25x (medians of three alternated runs; the kernel entry has its
// own).
F7_SCALAR_LOADS void evaluate(const int32_t* blob, double u, double v, int32_t request, double* result,
                              int32_t* status, bool forceUnclamped)
{
    *status = 0;
    const int32_t type = blob[0];
    const int32_t code = blob[4];
    if (type < 1001 || type > 1050 || code < 0 || code > 7) {
        *status = 1;
        return;
    }
    if (type == 1040 || type == 1041) {
        if (code == 0) {
            evaluatePlacedAs(kOrientations[0], blob, u, v, request, result, status, forceUnclamped);
        } else {
            evaluatePlacedAs(kOrientations[code], blob, u, v, request, result, status, forceUnclamped);
        }
    } else if (code == 0) {
        evaluateAs(kOrientations[0], blob, u, v, request, result, status, forceUnclamped);
    } else {
        evaluateAs(kOrientations[code], blob, u, v, request, result, status, forceUnclamped);
    }
}

} // namespace

const int32_t* SgmBlockTypeData(const int32_t* blob)
{
    return blob + blob[5] - 1;
}

int32_t SgmEvalSrfAdjustDbl(const int32_t* matrix, double* normal)
{
    SgmPlacement(matrix).applyCofactor(normal);
    return 0;
}

int32_t SgmEvalPrimitiveSurface(const int32_t*, double, double, int32_t, double, double*)
{
    return std::printf("!!!SgmEvalPrimitiveSurface stub:  Stub should never be executed!!!\n");
}

int32_t SgmEvalPrimitiveSolid(const int32_t*, double, double, double, int32_t, double, double*)
{
    return std::printf("!!!SgmEvalPrimitiveSolid stub:  Stub should never be executed!!!\n");
}

// What a container throws inside an evaluator is that evaluation's failure.
void SgmEvalSurfaceD(const int32_t* blob, double u, double v, int32_t request, double* result, int32_t* status)
{
    try {
        evaluate(blob, u, v, request, result, status, false);
    } catch (const std::exception&) {
        *status = 1;
    }
}

void sgmEvalSurfaceUnclamped(const int32_t* blob, double u, double v, int32_t request, double* result,
                             int32_t* status)
{
    try {
        evaluate(blob, u, v, request, result, status, true);
    } catch (const std::exception&) {
        *status = 1;
    }
}
