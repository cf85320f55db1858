// Surfaces defined through another surface or a solid: the offset, the
// trimmed surface on its parent, the simply trimmed surface through its
// parameter map, the parameter plane of a solid and the native surface of an
// imported model. Each works in the blob's own parameters.
#include <algorithm>
#include <cmath>

#include "db/geometry/geometry_queries.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/kernel_fd_context.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/ugeval/native_records.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Returned by the native evaluator when the point was written; refusals are 1, 2 and 6 to 9.
constexpr int32_t kNativeSuccess = 10001;
// Pu, Pv, the unit normal, Puu, Puv and Pvv of the native evaluation.
constexpr int32_t kNativeEverything = 63;

double clampUnit(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// The blob that follows blob in memory.
const int32_t* nextBlob(const int32_t* blob)
{
    // Word 1 of a blob is its length in words, so blobs packed one after another can be walked
    // without an index.
    return blob + blob[1];
}

// The normal keeps the length of Pu x Pv. Callers compare its square with a tolerance to find
// singular points, so it must not be made unit here.
void normalOf(double* w)
{
    sgmCross(w + kSrfPu, w + kSrfPv, w + kSrfN);
}

// Tests whether the range held in two neighbouring words is 0..1 to within 5e-6.
bool nearUnitRange(const int32_t* blob, int32_t word)
{
    return std::abs(BlobReal(blob, word)) <= 5e-6 && std::abs(BlobReal(blob, word + 1) - 1) <= 5e-6;
}

// The defining surface a SurfaceOnSolid reads directly at f = 0 or 1 of an
// untransformed solid of unit ranges; null when there is none.
const int32_t* definingSurface(const int32_t* solid, int32_t remainder, double f)
{
    // The shortcut needs f at an end, words 3 and 4 zero and three unit ranges. Otherwise u and v
    // of the defining surface would not match those of the solid.
    const bool atStart = std::abs(f) <= 5e-6;
    if (!(atStart || std::abs(f - 1) <= 5e-6) || solid[4] != 0 || solid[3] != 0 || !nearUnitRange(solid, 18) ||
        !nearUnitRange(solid, 20) || !nearUnitRange(solid, 22)) {
        return nullptr;
    }
    const int32_t* data = SgmBlockTypeData(solid);
    // The type data holds a count m, then m words, then m surface blobs. f = 0 takes the first
    // blob and f = 1 the last, reached in m - 1 steps.
    if (solid[0] == 2004 && remainder == 3) {
        const int32_t m = data[0];
        const int32_t* s = data + 1 + m;
        for (int32_t i = 1; !atStart && i < m; ++i) {
            s = nextBlob(s);
        }
        return s;
    }
    // Here the surfaces lie in pairs, start then end, for each fixed parameter in turn. Remainder
    // 2 at f = 1 skips 2 * 1 + 1 = 3 blobs and returns the fourth.
    if (solid[0] == 2006) {
        const int32_t* s = data;
        for (int32_t i = 2 * (remainder - 1) + (atStart ? 0 : 1); i > 0; --i) {
            s = nextBlob(s);
        }
        return s;
    }
    return nullptr;
}

// The limiting normal of a solid's parameter plane where Pu x Pv vanishes;
// status 2 when none stands.
void repairSolidNormal(double* w, double u, double v, float tolerance, int32_t* status)
{
    const double T = tolerance;
    // The second, finer limit is rounded to single precision before it is widened again.
    const double t = static_cast<float>(T * 0.01);
    const double* Pu = w + kSrfPu;
    const double* Pv = w + kSrfPv;
    const double* Puv = w + kSrfPuv;
    const double puv2 = sgmDot(Puv, Puv);
    double n[3] = {};
    double limit = T;
    bool general = true;
    // Pu vanishes along an edge of constant v. Close to v = 0 it grows like v * Puv, so the normal
    // tends to the direction of Puv x Pv. Close to v = 1 it behaves like -(1 - v) * Puv, which
    // swaps the factors. Away from both edges no limit is formed, and N stays as the caller left
    // it.
    if (puv2 > t && sgmDot(Pu, Pu) < t) {
        general = false;
        if (v <= 1e-6) {
            sgmCross(Puv, Pv, n);
        } else if (1 - v <= 1e-6) {
            sgmCross(Pv, Puv, n);
            limit = t;
        } else {
            *status = 2;
            return;
        }
    } else if (puv2 > t && sgmDot(Pv, Pv) < t) {
        // The same for a vanishing Pv at the edges u = 0 and u = 1. Unlike the case above, a point
        // between them falls through to the general estimate.
        if (u < 1e-6) {
            sgmCross(Pu, Puv, n);
            general = false;
        } else if (1 - u < 1e-6) {
            sgmCross(Puv, Pu, n);
            general = false;
        }
    }
    if (general) {
        // The steps turn negative above 0.99 so that they stay inside the range: from u = 0.995
        // the step leads to 0.985.
        sgmNormalChange(w, u > 0.99 ? -0.01 : 0.01, v > 0.99 ? -0.01 : 0.01, n);
    }
    const double len2 = sgmDot(n, n);
    if (len2 <= limit) {
        *status = 2;
        return;
    }
    // Only the direction of n has meaning, so the repaired normal is given the fixed length 1e-4:
    // n = (0, 0, 2) becomes (0, 0, 1e-4).
    const double s = 1e-4 / std::sqrt(len2);
    for (int x = 0; x < 3; ++x) {
        w[kSrfN + x] = n[x] * s;
    }
}

// The surface's vectors from a solid result: which solid vector (P, Pu, Pv,
// Puu, Pvv, Puv of the surface) per remainder of the kind.
constexpr int32_t kSolidVectors[3][6] = {
    {0, 6, 9, 24, 27, 18},  // (f, u, v): Pv, Pw, Pvv, Pww, Pvw
    {0, 9, 3, 27, 21, 15},  // (v, f, u): Pw, Pu, Pww, Puu, Puw
    {0, 3, 6, 21, 24, 12},  // (u, v, f)
};
// Entry i receives the vector named in column i of kSolidVectors, so both tables must keep the
// order P, Pu, Pv, Puu, Pvv, Puv.
constexpr int32_t kSurfaceSlots[6] = {kSrfP, kSrfPu, kSrfPv, kSrfPuu, kSrfPvv, kSrfPuv};

} // namespace

void SgmEvalOffsetSurfaceDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                             double* result, int32_t* status)
{
    *status = 0;
    u = clampUnit(u);
    v = clampUnit(v);
    if (tail[0] != 1) {
        *status = 1;
        return;
    }
    double S[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    // Level 3 is used for every request: the point needs the normal, and the tangents need the
    // second partials. A nonzero status from the base is refused, as there is then no normal to
    // rely on.
    SgmEvalSurfaceD(tail + tail[1] - 1, u, v, 3, S, &st);
    const double len = std::sqrt(sgmDot(S + kSrfN, S + kSrfN));
    if (st != 0 || len < 1e-8) {
        *status = 1;
        return;
    }
    const double d = BlobReal(tail, 2);
    double n[3];
    for (int x = 0; x < 3; ++x) {
        n[x] = S[kSrfN + x] / len;
    }
    double w[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        w[kSrfP + x] = S[kSrfP + x] + d * n[x];
    }
    if (request >= 1) {
        // Nu and Nv are the derivatives of Pu x Pv by the product rule. Taking away their part
        // along n and dividing by len gives the derivatives of the unit normal. On a sphere of
        // radius 2 with outward normal and d = 1, that derivative is Pu / 2, so the offset tangent
        // is 1.5 * Pu.
        double Nu[3], Nv[3], a[3], b[3];
        sgmCross(S + kSrfPuu, S + kSrfPv, a);
        sgmCross(S + kSrfPu, S + kSrfPuv, b);
        for (int x = 0; x < 3; ++x) {
            Nu[x] = a[x] + b[x];
        }
        sgmCross(S + kSrfPuv, S + kSrfPv, a);
        sgmCross(S + kSrfPu, S + kSrfPvv, b);
        for (int x = 0; x < 3; ++x) {
            Nv[x] = a[x] + b[x];
        }
        const double nNu = sgmDot(n, Nu), nNv = sgmDot(n, Nv);
        for (int x = 0; x < 3; ++x) {
            w[kSrfPu + x] = S[kSrfPu + x] + d * (Nu[x] - n[x] * nNu) / len;
            w[kSrfPv + x] = S[kSrfPv + x] + d * (Nv[x] - n[x] * nNv) / len;
        }
        for (int32_t k = kSrfPuu; k < kSurfaceEvalDoubles; ++k) {
            w[k] = S[k];
        }
        // The normal is formed again from the offset tangents, which can vanish where those of the
        // base do not: a sphere of radius 2 offset inwards by 2 shrinks to its centre. That gives
        // status 2, and the result is still copied.
        normalOf(w);
        if (static_cast<double>(tol) > sgmDot(w + kSrfN, w + kSrfN)) {
            *status = 2;
        }
    }
    sgmCopySurfaceResult(w, request, result);
}

void SgmEvalTrimmedDbl(const int32_t* tail, double u, double v, int32_t request, int32_t, int32_t,
                       double* result, int32_t* status)
{
    const int32_t* parent = tail + tail[1] - 1;
    const float us = BlobReal(tail, 2), ue = BlobReal(tail, 3);
    const float vs = BlobReal(tail, 4), ve = BlobReal(tail, 5);
    // The ends are widened before the subtraction. A reversed range gives a negative du or dv,
    // which runs the parent backwards.
    const double du = double(ue) - us, dv = double(ve) - vs;
    double pu = us + du * u, pv = vs + dv * v;
    // A trim range may run across the seam of a closed parent, so the parameter is brought back by
    // one period: 1.2 becomes 0.2. On an open parent it is passed on unchanged.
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
    // The factors follow the order of the result vectors: P, N, Pu, Pv, Puu, Pvv, Puv. N scales
    // like Pu x Pv, so reversing one of the two ranges flips it. Vectors beyond the request are
    // not written.
    const double scale[7] = {1, du * dv, du, dv, du * du, dv * dv, du * dv};
    for (int32_t q = 0; q < sgmSurfaceVectorsAt(request); ++q) {
        for (int x = 0; x < 3; ++x) {
            result[3 * q + x] = scale[q] * res[3 * q + x];
        }
    }
}

void SgmEvalSurfaceOnSolidDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                              double* result, int32_t* status)
{
    *status = 0;
    // The last digit of the kind tells which solid parameter is held at f; kinds 11 to 19 find the
    // solid by identifier instead of in the tail.
    const int32_t k = tail[0];
    const int32_t r = k % 10;
    // Kinds from 21 up name no solid.
    if (r < 1 || r > 3 || k < 1 || k > 19 || k == 10) {
        *status = 1;
        return;
    }
    const double f = BlobReal(tail, 1);
    const int32_t* solid = tail + tail[2] - 1;
    bool stored = false;
    if (k > 10) {
        const int32_t* found = nullptr;
        if (const int32_t st = SgmUGetSolidBlobById(*solid, &found); st != 0) {
            *status = st;
            return;
        }
        solid = found;
        stored = true;
    }
    const int32_t* resolved = solid;
    if (mDbResolveSolidRef(solid, &resolved) != 0) {
        *status = 1;
        return;
    }
    // The solid counts as stored if it was found by identifier or if resolving the reference led
    // to a different blob.
    const SgmStoredBlobScope scope(stored || resolved != solid);
    // At such an end the defining surface answers in full, and its status is final; the repair
    // below is not applied to it.
    if (const int32_t* face = definingSurface(resolved, r, f)) {
        SgmEvalSurfaceD(face, u, v, request, result, status);
        return;
    }
    // Row r - 1 puts f in the place of the fixed parameter and u, v in the other two, in the order
    // kSolidVectors expects: r = 2 evaluates the solid at (v, f, u).
    const double abc[3][3] = {{f, u, v}, {v, f, u}, {u, v, f}};
    const double* p = abc[r - 1];
    double S[kSolidEvalDoubles] = {};
    int32_t st = 0;
    auto evaluate = [&](int32_t level) {
        SgmEvalSolidD(resolved, p[0], p[1], p[2], level, S, &st);
        return st != 1;
    };
    if (!evaluate(request >= 2 ? 3 : request)) {
        *status = 1;
        return;
    }
    double w[kSurfaceEvalDoubles] = {};
    auto take = [&] {
        for (int32_t i = 0; i < 6; ++i) {
            for (int x = 0; x < 3; ++x) {
                w[kSurfaceSlots[i] + x] = S[kSolidVectors[r - 1][i] + x];
            }
        }
    };
    take();
    if (request >= 1) {
        normalOf(w);
        if (sgmDot(w + kSrfN, w + kSrfN) <= static_cast<double>(tol)) {
            // A first-order request has not fetched Puv, which the repair needs, so the solid is
            // evaluated again at level 3 and the vectors are taken anew.
            if (request < 2) {
                if (!evaluate(3)) {
                    *status = 1;
                    return;
                }
                take();
                normalOf(w);
            }
            repairSolidNormal(w, u, v, tol, status);
        }
    }
    sgmCopySurfaceResult(w, request, result);
}

void SgmUGSurfaceStructureEvaluator(const int32_t* id, const int32_t* second, const int32_t*, const double* uv,
                                    int32_t code, double* point, double* normal, double* derivatives,
                                    int32_t* status)
{
    if (status == nullptr) {
        return;
    }
    if (id == nullptr) {
        *status = 1;
        return;
    }
    if (second == nullptr) {
        *status = 2;
        return;
    }
    if (point == nullptr) {
        *status = 6;
        return;
    }
    // The identifier 0 is refused without a lookup.
    NativeSurfaceRecord* record = *id == 0 ? nullptr : SgmUGV9SurfaceStructFromId(*id);
    // An identifier that names no live record is refused like 0.
    if (record == nullptr) {
        *status = 9;
        return;
    }
    const bool known = code >= 30002 && code <= 30005;
    // 30003 to 30005 need the derivatives array, and 30002 to 30005 the normal. When both are null
    // the derivatives are reported first. Any other code gives the point alone.
    if (known && code >= 30003 && derivatives == nullptr) {
        *status = 8;
        return;
    }
    if (known && normal == nullptr) {
        *status = 7;
        return;
    }
    NativeSurfaceResult r{};
    evsrfe(record, kNativeEverything, uv, &r);
    std::copy(r.p, r.p + 3, point);
    *status = kNativeSuccess;
    if (!known) {
        return;
    }
    std::copy(r.n, r.n + 3, normal);
    const double* parts[5] = {r.pu, r.pv, r.puu, r.pvv, r.puv};
    // The count cuts the fixed order in parts: 30003 gives Pu and Pv, 30004 adds Puu and Pvv, and
    // 30005 adds Puv. 30002 gives the normal without derivatives.
    const int32_t count = code == 30003 ? 2 : code == 30004 ? 4 : code == 30005 ? 5 : 0;
    for (int32_t j = 0; j < count; ++j) {
        std::copy(parts[j], parts[j] + 3, derivatives + 3 * j);
    }
}

void SgmEvalMdcV9SurfaceDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                            double* result, int32_t* status)
{
    *status = 0;
    const double uv[2] = {u, v};
    double point[3] = {}, normal[3] = {}, d[15] = {};
    int32_t st = 0;
    // The identifier is in word 3. Code 30005 fills all fifteen doubles of d, and normal is passed
    // because that code refuses a null one.
    SgmUGSurfaceStructureEvaluator(tail + 3, tail + 2, tail, uv, 30005, point, normal, d, &st);
    if (st != kNativeSuccess) {
        *status = 1;
        return;
    }
    double w[kSurfaceEvalDoubles] = {};
    std::copy(point, point + 3, w + kSrfP);
    // Must list the slots in the order in which code 30005 delivers the derivatives, with Puv
    // last.
    const int32_t slots[5] = {kSrfPu, kSrfPv, kSrfPuu, kSrfPvv, kSrfPuv};
    for (int32_t j = 0; j < 5; ++j) {
        std::copy(d + 3 * j, d + 3 * j + 3, w + slots[j]);
    }
    // The native normal is not used. N is formed as Pu x Pv, with its length, as for the other
    // surfaces here, and then handed to the repair.
    if (request >= 1) {
        normalOf(w);
        sgmRepairNormal(SgmNormalRepairForm::A, w, u, v, tol, status);
    }
    sgmCopySurfaceResult(w, request, result);
}

// Resets the context to a step of 1e-4 and the unit square as parameter box, and returns the same
// pointer so that the call can stand as an argument. The context belongs to the caller and must
// not be null.
SgmPkFdContext* SgmPkFdContextInit(SgmPkFdContext* context)
{
    context->direction = 'a';
    context->step = 1e-4;
    context->uBox[0] = 0;
    context->uBox[1] = 1;
    context->vBox[0] = 0;
    context->vBox[1] = 1;
    context->order = 0;
    return context;
}
