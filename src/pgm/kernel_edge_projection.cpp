// Points of a kernel face's boundary edges and their (u, v) on the face, for
// the numerical kernels. The kernel's fin parameters are checked against
// the surface, since a fin curve may stray from its face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "db/pref/preferences.h"
#include "pgm/kernel_curve_eval.h"
#include "pgm/kernel_status.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kFailed = 1;
constexpr int32_t kTolerancePref = 303;
constexpr double kDefaultTolerance = 1e-4;
constexpr double kPeriodSlack = 1e-6;
constexpr double kUnitSlack = 5e-5;

double tolerance()
{
    float t = 0;
    return DbGetRealPreference(kTolerancePref, &t) == 0 ? t : kDefaultTolerance;
}

double distance(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Moves x by whole periods into [lo, hi] (slack kPeriodSlack); where it
// falls between two periods, to the nearer end.
double intoPeriodNearer(double x, double period, double lo, double hi)
{
    if (period <= 0) {
        return std::clamp(x, lo, hi);
    }
    // Adds the fewest periods that bring x up to lo, or takes off the most that keep it there. The
    // slack keeps an x just under lo from being sent a whole period up; the clamp then sets it to
    // lo.
    const double up = x + std::ceil((lo - kPeriodSlack - x) / period) * period;
    if (up <= hi + kPeriodSlack) {
        return std::clamp(up, lo, hi);
    }
    // No shift by whole periods lands inside. With period 6 and the range 0 to 4, x = -0.5 gives
    // up = 5.5; the candidates lie 0.5 below lo and 1.5 above hi, so lo is taken. x = -1.5 gives
    // 4.5 and hi.
    return lo - (up - period) <= up - hi ? lo : hi;
}

// How far x lies from [lo, hi].
double gap(double x, double lo, double hi)
{
    return x < lo ? lo - x : x > hi ? x - hi : 0;
}

int32_t kernelCall(int32_t st)
{
    return st == 0 ? 0 : SgmPkErrorAskLast(st);
}

// The fin of the edge on the face whose sense agrees with the stored one.
int32_t findFin(PK_TAG_t edge, PK_TAG_t face, int32_t sense, PK_TAG_t* found)
{
    *found = 0;
    PK_TAG_t fin = 0;
    if (kernelCall(PK_EDGE_ask_first_fin(edge, &fin)) != 0) {
        return kFailed;
    }
    // Exactly one fin must match. Where a face meets itself along an edge, both fins are on that
    // face and only the sense tells them apart.
    int matches = 0;
    while (fin != 0) {
        PK_TAG_t loop = 0, onFace = 0;
        PK_LOGICAL_t positive = 0;
        if (kernelCall(PK_FIN_ask_loop(fin, &loop)) != 0 || kernelCall(PK_LOOP_ask_face(loop, &onFace)) != 0 ||
            kernelCall(PK_FIN_is_positive(fin, &positive)) != 0) {
            return kFailed;
        }
        if (onFace == face && (positive != 0) == (sense == 0)) {
            ++matches;
            *found = fin;
        }
        if (kernelCall(PK_FIN_ask_next_of_edge(fin, &fin)) != 0) {
            return kFailed;
        }
    }
    return matches == 1 ? 0 : kFailed;
}

// The closest point of a curve (or tag list), with a hint parameter or none.
int32_t closest(double point[3], int entity, const double* hint, int* found, double* param, double near[3],
                double* dist)
{
    // option stays 0 without a hint; with one, the parameter goes into a one-element kernel list
    // that has to be deleted on every path after its creation.
    int option = 0, hints = 0, ifail = 0;
    if (hint != nullptr) {
        int type = KI_LIST_real, one = 1;
        double h = *hint;
        CRLIST(&type, &hints, &ifail);
        if (EdsPsCheckStatus(ifail) != 0) {
            return ifail;
        }
        PTRLLI(&hints, &one, &h, &ifail);
        if (EdsPsCheckStatus(ifail) != 0) {
            DELIST(&hints, &ifail);
            return kFailed;
        }
        option = KI_CLPT_hint;
    }
    CLPTEN(point, &entity, &option, &hints, found, param, near, dist, &ifail);
    const int32_t st = EdsPsCheckStatus(ifail);
    if (hint != nullptr) {
        int drop = 0;
        DELIST(&hints, &drop);
    }
    return st;
}

// The fin parameter in the kernel's own parameterisation, in the fin's
// interval.
int32_t finParameter(PK_TAG_t fin, PK_TAG_t curve, double* t)
{
    PK_LOGICAL_t different = 0;
    // CLPTEN and the PK calls may parameterise a curve differently, so t is converted before the
    // PK functions for the face parameters see it.
    if (kernelCall(PK_CURVE_ask_parm_different(curve, &different)) != 0) {
        return kFailed;
    }
    if (different != 0 && kernelCall(PK_CURVE_convert_parm_to_pk(curve, *t, t)) != 0) {
        return kFailed;
    }
    int entity = fin, enquiry = 0, tag = 0, sense = 0, ifail = 0;
    double bounds[2] = {};
    OUGEEF(&entity, &enquiry, &tag, &sense, bounds, &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return kFailed;
    }
    const double lo = std::min(bounds[0], bounds[1]), hi = std::max(bounds[0], bounds[1]);
    PK_PARAM_sf_t param{};
    if (kernelCall(PK_CURVE_ask_param(curve, &param)) != 0) {
        return kFailed;
    }
    if (param.periodic == PK_PARAM_periodic_no) {
        *t = std::clamp(*t, lo, hi);
        return 0;
    }
    // First into the curve's base range, then into the fin's interval, which may run past it. With
    // base range 0 to 6 and fin interval 4 to 8, t = 7 becomes 1 and then 7 again.
    const double period = param.range[1] - param.range[0];
    *t = intoPeriodNearer(*t, period, param.range[0], param.range[1]);
    *t = intoPeriodNearer(*t, period, lo, hi);
    return 0;
}

// The fin's face parameters, repaired when they lie off the surface.
int32_t faceParameters(PK_TAG_t fin, PK_TAG_t face, PK_TAG_t surf, double t, const double point[3], double scale,
                       double tol, double uv[2])
{
    if (kernelCall(PK_FIN_find_surf_parameters(fin, t, uv)) != 0) {
        return kFailed;
    }
    double p[3];
    if (kernelCall(PK_SURF_eval(surf, uv[0], uv[1], 0, p)) != 0) {
        return kFailed;
    }
    // The pair is checked by evaluating the surface there. The gap is in kernel units and is
    // scaled before the comparison: with scale 1000 and tolerance 1e-4, a gap of 5e-8 passes as
    // 5e-5.
    const double before = distance(p, point);
    if (before * scale <= tol) {
        return 0;
    }
    std::printf("Projection from PK_FIN_find_surf_parameters is bad.  dist = %f.  Try global.\n", before);
    double fresh[2] = {uv[0], uv[1]};
    const int32_t st = PK_SURF_parameterise_vector(surf, point, fresh);
    if (st == PK_ERROR_not_on_surface) {
        SgmPkErrorAskLast(st);
        std::printf("Point on fin curve is not on surface.\n");
        const PK_TOPOL_range_vector_o_t options{18260, 23760};
        // A range search on the face supplies the pair when the point is reported as not on the
        // surface; if it finds no result, the first pair is kept.
        int32_t result = 0;
        double dist = 0, near[3], ranged[2] = {uv[0], uv[1]};
        if (kernelCall(PK_TOPOL_range_vector(face, point, &options, &result, &dist, near, ranged)) != 0) {
            return kFailed;
        }
        if (result == PK_range_result_found) {
            fresh[0] = ranged[0];
            fresh[1] = ranged[1];
        } else {
            fresh[0] = uv[0];
            fresh[1] = uv[1];
        }
    } else if (st != 0) {
        SgmPkErrorAskLast(st);
        return kFailed;
    }
    if (kernelCall(PK_SURF_eval(surf, fresh[0], fresh[1], 0, p)) != 0) {
        return kFailed;
    }
    // The three outcomes differ only in the message; the new pair is handed back and the answer is
    // 0 in each.
    const double after = distance(p, point);
    if (after * scale <= tol) {
        std::printf("A dubious repair effort appears successful.\n");
    } else if (after < before) {
        std::printf("A dubious repair effort appears marginally better.\n");
    } else {
        std::printf("Unable to repair Parasolid projection error.\n");
    }
    uv[0] = fresh[0];
    uv[1] = fresh[1];
    return 0;
}

// One face parameter into the surface's range, the face's box and toward
// the blob's range.
double placeParameter(double x, const PK_PARAM_sf_t& p, double boxLo, double boxHi, double blobLo, double blobHi)
{
    if (p.periodic == PK_PARAM_periodic_no) {
        return x;
    }
    const double period = p.range[1] - p.range[0];
    x = intoPeriodNearer(x, period, p.range[0], p.range[1]);
    x = intoPeriodNearer(x, period, boxLo, boxHi);
    const double lo = std::min(blobLo, blobHi), hi = std::max(blobLo, blobHi);
    // Both candidates are computed from x before the loop starts, and only a strictly smaller gap
    // moves it. With period 6 and blob range 7 to 9, x = 2 has gap 5, -4 has 11 and 8 has 0, so 8
    // is the answer.
    for (const double y : {x - period, x + period}) {
        if (gap(y, lo, hi) < gap(x, lo, hi)) {
            x = y;
        }
    }
    return x;
}

bool atDegenerateEnd(double x, const PK_PARAM_sf_t& p)
{
    return (x == p.range[0] && p.bound[0] == PK_PARAM_bound_degenerate) ||
           (x == p.range[1] && p.bound[1] == PK_PARAM_bound_degenerate);
}

bool outOfUnit(double x)
{
    return x < -kUnitSlack || x > 1 + kUnitSlack;
}

} // namespace

extern "C" {

// Works from the edge to the face: the entry gives the curve and its sense, these give the fin,
// the point's closest parameter on the fin curve gives the kernel's (u, v), and the blob's range
// turns that into unit parameters for the final evaluation. Until that pair is stored, a failure
// returns with u, v and result unwritten.
void SgmPsMdpted(const int32_t* blob, const double* point, int32_t edgeEntry, double t, int32_t level, double* u,
                 double* v, double* result, int32_t* status)
{
    *status = 0;
    double pt[3] = {point[0], point[1], point[2]};
    int32_t face = 0, surfaceId = 0, curveId = 0, sense = 0, loop = 0;
    const int32_t* curve = nullptr;
    double scale = 1;
    // The kernel holds the face unplaced, so the point loses the blob's placement first. Each
    // later step runs only if those before it gave 0, and the first failure is the status
    // returned.
    int32_t st = SgmBlobUnplacePoints(blob, 3, 1, pt, nullptr, 1e-6, 1);
    if (st == 0) st = SgmBlobGetPsTag(blob, &face);
    if (st == 0) st = SgmBlobGetCadModelId(blob, &surfaceId);
    if (st == 0) st = DbGetFaceEdgeEntry(surfaceId, edgeEntry, &curveId, &sense, &loop);
    if (st == 0) st = SgmUGetCurveBlobById(curveId, &curve);
    if (st == 0) st = SgmCurveScaleById(curveId, &scale);
    if (st != 0) {
        *status = st;
        return;
    }
    int32_t edge = 0;
    if (const int32_t s = SgmBlobGetPsTag(curve, &edge); s != 0) {
        *status = s;
        return;
    }
    double param = t;
    if (scale > 0) {
        const double lo = BlobReal(curve, 18), hi = BlobReal(curve, 19);
        // Maps the unit parameter to the curve's stored range, from the far end when word 4 is
        // set: for 10 to 20, t = 0.3 gives 13 or 17.
        param = curve[4] != 0 ? hi - (hi - lo) * t : lo + (hi - lo) * t;
        int32_t clamped = 0;
        if (EdsPsCurveClampParam(edge, &param, &clamped) != 0) {
            *status = kFailed;
            return;
        }
    }
    PK_TAG_t fin = 0, finCurve = 0;
    if (findFin(edge, face, sense, &fin) != 0 || kernelCall(PK_FIN_ask_geometry(fin, &finCurve)) != 0) {
        *status = kFailed;
        return;
    }
    const double tol = tolerance();
    int found = 0;
    double near[3], dist = 0;
    double onFin = param;
    // The hinted result counts only if it lies within tolerance; otherwise the curve is searched
    // again without a hint and that result is taken at whatever distance.
    if (closest(pt, finCurve, &param, &found, &onFin, near, &dist) != 0 || dist * scale > tol) {
        if (closest(pt, finCurve, nullptr, &found, &onFin, near, &dist) != 0) {
            *status = kFailed;
            return;
        }
    }
    if (finParameter(fin, finCurve, &onFin) != 0) {
        *status = kFailed;
        return;
    }
    PK_TAG_t surf = 0;
    PK_LOGICAL_t orientation = 0;
    double faceScale = 1;
    if (kernelCall(PK_FACE_ask_oriented_surf(face, &surf, &orientation)) != 0) {
        *status = kFailed;
        return;
    }
    SgmSurfaceScaleById(surfaceId, &faceScale);
    double uv[2];
    if (faceParameters(fin, face, surf, onFin, pt, faceScale, tol, uv) != 0) {
        *status = kFailed;
        return;
    }
    double box[4];
    PK_PARAM_sf_t params[2];
    if (kernelCall(PK_FACE_find_uvbox(face, box)) != 0 || kernelCall(PK_SURF_ask_params(surf, params)) != 0) {
        *status = kFailed;
        return;
    }
    const double r[4] = {BlobReal(blob, 18), BlobReal(blob, 19), BlobReal(blob, 20), BlobReal(blob, 21)};
    uv[0] = placeParameter(uv[0], params[0], box[0], box[2], r[0], r[1]);
    uv[1] = placeParameter(uv[1], params[1], box[1], box[3], r[2], r[3]);
    // At a degenerate end, such as the pole of a sphere, all values of the other parameter give
    // the same point, so it can be brought into the blob's range without moving the point.
    if (atDegenerateEnd(uv[0], params[0])) {
        uv[1] = std::clamp(uv[1], std::min(r[2], r[3]), std::max(r[2], r[3]));
    } else if (atDegenerateEnd(uv[1], params[1])) {
        uv[0] = std::clamp(uv[0], std::min(r[0], r[1]), std::max(r[0], r[1]));
    }
    // Dividing by the signed width handles a descending range: from 4 to 2, a value of 3.5 gives
    // 0.25. A range of zero width gives 0.
    double nu = r[1] != r[0] ? (uv[0] - r[0]) / (r[1] - r[0]) : 0;
    double nv = r[3] != r[2] ? (uv[1] - r[2]) / (r[3] - r[2]) : 0;
    if (blob[4] != 0) {
        std::swap(nu, nv);
    }
    if (outOfUnit(nu) || outOfUnit(nv)) {
        std::printf("Attempting to correct out of bounds coordinates by dubious means.\n");
        double res[3] = {};
        nu = nv = -1;
        // Uses the caller's point, not pt, because the blob is passed with its placement. The
        // projected pair is kept even when it is still outside; only the message differs.
        SRF_PROJECT_POINT_3(point, blob, &nu, &nv, res);
        if (outOfUnit(nu) || outOfUnit(nv)) {
            std::printf("Correction failed with u = %f, v = %f.\n", nu, nv);
        } else {
            std::printf("Corrected, but not necessarily correct, u = %f, v = %f.\n", nu, nv);
        }
    }
    *u = nu;
    *v = nv;
    int32_t evalStatus = 0;
    SgmEvalSurfaceD(blob, nu, nv, level, result, &evalStatus);
    *status = evalStatus;
}

// Evaluates the face at (u, v), lets the kernel pick the nearest boundary edge and projects that
// edge's point back onto the face. There is no status: t = -1, edge 0 and position 0 tell the
// caller that no edge was found.
void SgmPsClpttb(const int32_t* blob, double u, double v, double* bu, double* bv, double* t, int32_t* edgeId,
                 int32_t* position)
{
    *bu = u;
    *bv = v;
    *t = -1;
    *edgeId = 0;
    *position = 0;
    // The point in the blob's own coordinates, as the kernel holds the face.
    std::vector<int32_t> own(blob, blob + blob[1]);
    own[3] = 0;
    double r[21] = {};
    int32_t st = 0;
    SgmEvalSurfaceD(own.data(), u, v, 0, r, &st);
    if (st != 0) {
        return;
    }
    int32_t surfaceId = 0, face = 0;
    if (SgmBlobGetCadModelId(blob, &surfaceId) != 0 || SgmBlobGetPsTag(blob, &face) != 0) {
        return;
    }
    int32_t loops = 0, edges = 0;
    SgmDbGetNumLoopsFace(surfaceId, 0, &loops, &edges, nullptr, &st);
    if (st != 0 || edges <= 0) {
        return;
    }
    std::vector<int32_t> loopOf(edges), ids(edges), senses(edges), tags(edges);
    if (SgmDbGetGFaceEdgeIds(surfaceId, 0, edges, loopOf.data(), ids.data(), senses.data()) != 0) {
        return;
    }
    std::vector<const int32_t*> curves(edges);
    for (int32_t k = 0; k < edges; ++k) {
        if (SgmUGetCurveBlobById(ids[k], &curves[k]) != 0 || SgmBlobGetPsTag(curves[k], &tags[k]) != 0) {
            return;
        }
    }
    int type = KI_LIST_tag, list = 0, ifail = 0, n = edges;
    CRLIST(&type, &list, &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return;
    }
    PTTGLI(&list, &n, tags.data(), &ifail);
    int found = 0;
    double param = 0, near[3], dist = 0;
    if (EdsPsCheckStatus(ifail) == 0) {
        int option = 0, hints = 0;
        CLPTEN(r + kSrfP, &list, &option, &hints, &found, &param, near, &dist, &ifail);
        EdsPsCheckStatus(ifail);
    }
    // The list is deleted on success and failure alike; drop leaves ifail for the test that
    // follows.
    int drop = 0;
    DELIST(&list, &drop);
    if (ifail != 0) {
        return;
    }
    // An edge tag that occurs twice on the face is found at its first entry.
    const auto hit = std::find(tags.begin(), tags.end(), found);
    if (hit == tags.end()) {
        return;
    }
    const auto k = static_cast<int32_t>(hit - tags.begin());
    int32_t kernelCurve = found;
    PK_LOGICAL_t isCurve = 0;
    if (kernelCall(PK_ENTITY_is_curve(found, &isCurve)) != 0) {
        return;
    }
    if (!isCurve) {
        int entity = found, enquiry = 0, sense = 0;
        double bounds[2];
        OUGEEF(&entity, &enquiry, &kernelCurve, &sense, bounds, &ifail);
        if (EdsPsCheckStatus(ifail) != 0) {
            return;
        }
    }
    double interval[2];
    int form = 0;
    ENCUPA(&kernelCurve, interval, &form, &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return;
    }
    const int32_t* curve = curves[k];
    const double lo = BlobReal(curve, 18), hi = BlobReal(curve, 19);
    // The kernel's parameter may be a period away from the stored range. With interval 0 to 6 and
    // range 4 to 8, 1 becomes 7 and t is 0.75.
    if (form == KI_FORM_closed_conic || form == KI_FORM_periodic_bcurve) {
        param = intoPeriodNearer(param, interval[1] - interval[0], std::min(lo, hi), std::max(lo, hi));
    }
    *t = hi != lo ? (param - lo) / (hi - lo) : 0;
    *edgeId = ids[k];
    *position = k + 1;
    double c[12] = {};
    // bu and bv come from the stored curve's point, projected onto the blob. If this evaluation
    // fails they remain u and v, while t, edge and position are already set.
    SgmEvalCurveD(curve, *t, 0, c, &st);
    if (st != 0) {
        return;
    }
    double res[3] = {};
    SRF_PROJECT_POINT_3(c, blob, bu, bv, res);
}

} // extern "C"
