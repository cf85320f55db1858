// Solid evaluation by type code: clamping, the orientation code, range
// mapping, references followed, the per-type evaluator, derivatives scaled to
// the normalised parameters and the placement applied.
#include "sgm/eval/solid_dispatch.h"

#include <algorithm>
#include <exception>

#include "db/geometry/geometry_queries.h"
#include "sgm/utilities/blob_words.h"
#include "sgm/eval/blob_placement.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"

namespace {

// Result vectors: P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw, each as
// the parameters it differentiates (bit 0 u, 1 v, 2 w; squares counted twice).
struct Slot {
    int32_t u, v, w;
};
constexpr Slot kSlots[11] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                             {0, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 1}};

// The slot with the given derivative counts.
int32_t slotOf(int32_t u, int32_t v, int32_t w)
{
    for (int32_t i = 0; i < 11; ++i) {
        if (kSlots[i].u == u && kSlots[i].v == v && kSlots[i].w == w) {
            return i;
        }
    }
    return 0;
}

double clampUnit(double x)
{
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

} // namespace

int32_t sgmSolidVectorsAt(int32_t request)
{
    return std::clamp(3 * request + 1, 1, 11);
}

void sgmSolidScaleResult(const double* work, double L1, double L2, double L3, bool swap, int32_t request,
                         double* result)
{
    const int32_t n = sgmSolidVectorsAt(request);
    for (int32_t i = 0; i < n; ++i) {
        const Slot s = kSlots[i];
        // The caller's u feeds the solid's v when exchanged.
        const int32_t from = swap ? slotOf(s.v, s.u, s.w) : i;
        double f = 1;
        for (int32_t k = 0; k < s.u; ++k) {
            f *= L1;
        }
        for (int32_t k = 0; k < s.v; ++k) {
            f *= L2;
        }
        for (int32_t k = 0; k < s.w; ++k) {
            f *= L3;
        }
        for (int x = 0; x < 3; ++x) {
            result[3 * i + x] = f * work[3 * from + x];
        }
    }
}

void sgmCopySolidResult(const double* all, int32_t request, double* result)
{
    std::copy(all, all + 3 * sgmSolidVectorsAt(request), result);
}

namespace {

void evaluateSolid(const int32_t* blob, double u, double v, double w, int32_t request, double* result,
                   int32_t* status)
{
    *status = 0;
    u = clampUnit(u);
    v = clampUnit(v);
    w = clampUnit(w);
    const int32_t type = blob[0];
    if (type < 2001 || type > 2020) {
        *status = 1;
        return;
    }
    const double Lu = BlobReal(blob, 19) - BlobReal(blob, 18);
    const double Lv = BlobReal(blob, 21) - BlobReal(blob, 20);
    const double Lw = BlobReal(blob, 23) - BlobReal(blob, 22);
    double a = u, b = v, c = w, L1 = Lu, L2 = Lv, L3 = Lw;
    bool swap = false;
    switch (blob[4]) {
    case 0: break;
    case 1:
    case 24:
        swap = true;
        a = v;
        b = u;
        L1 = Lv;
        L2 = Lu;
        if (blob[4] == 24) {
            c = 1 - w;
            L3 = -Lw;
        }
        break;
    case 25:
        c = 1 - w;
        L3 = -Lw;
        break;
    default: *status = 1; return;
    }
    const int32_t* resolved = blob;
    if (type == 2012 && mDbResolveSolidRef(blob, &resolved) != 0) {
        *status = 1;
        return;
    }
    // From the resolved blob's range starts by the caller's range lengths.
    const double qa = BlobReal(resolved, 18) + a * Lu;
    const double qb = BlobReal(resolved, 20) + b * Lv;
    const double qc = BlobReal(resolved, 22) + c * Lw;
    const int32_t* data = SgmBlockTypeData(resolved);
    double work[kSolidEvalDoubles] = {};
    int32_t st = 0;
    {
        const SgmStoredBlobScope scope(resolved != blob);
        switch (resolved[0]) {
        case 2001: HypevlDbl(data, qa, qb, qc, request, work, &st); break;
        case 2003: SOL_EVAL_TRILINEAR(data, &qa, &qb, &qc, &request, work, &st); break;
        case 2004: sisevldbl(data, qa, qb, qc, request, work, &st); break;
        case 2005: solrevevldbl(data, qa, qb, qc, request, work, &st); break;
        case 2006: sol6fevdbl(data, qa, qb, qc, request, work, &st); break;
        case 2007: solextrevldbl(data, qa, qb, qc, request, work, &st); break;
        case 2008: solglidevldbl(data, qa, qb, qc, request, work, &st); break;
        case 2009: solnormevldbl(data, qa, qb, qc, request, work, &st); break;
        case 2013: SOL_EVAL_TRICUBIC_NET(data, &qa, &qb, &qc, &request, work, &st); break;
        case 2014: SgmEvalParamBrepSolidDbl(data, qa, qb, qc, request, work, &st); break;
        case 2018: st = SgmEvalPrimitiveSolid(resolved, qa, qb, qc, request, 1e-20, work); break;
        default: st = 1; break; // bodies, volumes and the other primitives have no evaluator
        }
    }
    *status = st;
    if (st > 0) {
        return;
    }
    sgmSolidScaleResult(work, L1, L2, L3, swap, request, result);
    if (blob[3] == 0) {
        return;
    }
    const SgmPlacement place(blob + 6);
    const int32_t n = sgmSolidVectorsAt(request);
    place.applyPoint(result);
    for (int32_t i = 1; i < n; ++i) {
        place.apply(result + 3 * i);
    }
}

} // namespace

// What a container throws inside an evaluator is that evaluation's failure.
void SgmEvalSolidD(const int32_t* blob, double u, double v, double w, int32_t request, double* result,
                   int32_t* status)
{
    try {
        evaluateSolid(blob, u, v, w, request, result, status);
    } catch (const std::exception&) {
        *status = 1;
    }
}
