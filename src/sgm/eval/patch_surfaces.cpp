// Surfaces built from patches or blended from boundary data: the grid form
// of the bicubic network (with its one-patch cache in the blob), the
// generalised Coons patch, the rolling-ball fillet, the surface through a
// row of curves and the fence standing on a surface along its normal.
#include "sgm/eval/patch_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The coefficient routine is replaceable: a change made through the reference handed out below
// affects all later grid evaluations until the reset.
SgmPatchSurfaceServices gServices{SgmBicubicGridPatchCoef};

// Word 1 of a blob is its length in words, which lets consecutive blobs be walked.
const int32_t* nextBlob(const int32_t* blob)
{
    return blob + blob[1];
}

// ---- Grid form ----

// The knot span that holds x: its 1-based number, the local parameter and
// the span's length.
struct Span {
    int32_t index;
    double local;
    double length;
};

// A knot belongs to the span on its left, and values outside the knots fall into the first or last
// span, with local outside 0 to 1. For knots 0, 1, 2, 3, x = 1 gives span 1 with local 1, and x =
// 5 gives span 3 with local 3.
Span knotSpan(const int32_t* knots, int32_t n, double x)
{
    int32_t k = n;
    for (int32_t j = 2; j <= n; ++j) {
        if (x <= BlobReal(knots, j - 1)) {
            k = j;
            break;
        }
    }
    const float a = BlobReal(knots, k - 2), b = BlobReal(knots, k - 1);
    // The floor keeps the division finite when two knots coincide.
    const double length = std::max(static_cast<double>(std::fabs(b - a)), 1e-12);
    return {k - 1, (x - a) / length, length};
}

// P and its derivatives from 48 power coefficients (c[4 n + m] of s^m t^n per
// coordinate) at local (s, t), scaled to the spans' lengths.
void gridPatchAt(const double* c, double s, double t, double du, double dv, double* r)
{
    // Each coordinate is first collapsed in s, which leaves three cubics in t: the value and its
    // first two s derivatives. Evaluating or differentiating those in t gives every vector. Each u
    // derivative costs one division by du and each v derivative one by dv.
    for (int x = 0; x < 3; ++x) {
        const double* k = c + 16 * x;
        double a0[4], a1[4], a2[4]; // per power of t: value, d/ds, d2/ds2
        for (int n = 0; n < 4; ++n) {
            const double* q = k + 4 * n;
            a0[n] = ((q[3] * s + q[2]) * s + q[1]) * s + q[0];
            a1[n] = (3 * q[3] * s + 2 * q[2]) * s + q[1];
            a2[n] = 6 * q[3] * s + 2 * q[2];
        }
        auto value = [t](const double* a) { return ((a[3] * t + a[2]) * t + a[1]) * t + a[0]; };
        auto slope = [t](const double* a) { return (3 * a[3] * t + 2 * a[2]) * t + a[1]; };
        r[kSrfP + x] = value(a0);
        r[kSrfPu + x] = value(a1) / du;
        r[kSrfPv + x] = slope(a0) / dv;
        r[kSrfPuu + x] = value(a2) / (du * du);
        r[kSrfPvv + x] = (6 * a0[3] * t + 2 * a0[2]) / (dv * dv);
        r[kSrfPuv + x] = slope(a1) / (du * dv);
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
}

// Works on the local parameter of a patch, so the move is 1e-4 of the span's length.
double towardsMiddle(double x)
{
    return x >= 0.5 ? x - 1e-4 : x + 1e-4;
}

// ---- Fence ----

// The base curve of a fence in its surface's parameters: (u', v') with
// their first and second derivatives along u.
struct BaseCurve {
    // The zeros matter: the straight base curves of the fence set only the entries that differ
    // from zero.
    double p[2] = {}, d1[2] = {}, d2[2] = {};
};

} // namespace

SgmPatchSurfaceServices& SgmPatchSurfaceServicesGet()
{
    return gServices;
}

void SgmPatchSurfaceServicesReset()
{
    gServices = SgmPatchSurfaceServices{SgmBicubicGridPatchCoef};
}

// Here order counts rows, at least one, not the highest derivative. Row r starts at out[4 r] and
// holds the r-th derivatives of the four basis functions.
void SgmHermiteBasisDbl(double x, int32_t order, double* out)
{
    const int32_t rows = std::max(order, 1);
    HERMITE_BASIS_DBL(&x, &rows, out);
}

// The type data holds the two knot counts, the u knots, the v knots and then the cache. Failures
// before the evaluation leave status 1 and the result untouched.
void SgmEvalBicubicGridDbl(const int32_t* blob, double u, double v, int32_t request, float, double* result,
                           int32_t* status)
{
    *status = 1;
    const int32_t* tail = SgmBlockTypeData(blob);
    if (blob[0] != 1003 || tail[0] != 5) {
        return;
    }
    const int32_t nu = tail[1], nv = tail[2];
    if (nu < 2 || nv < 2) {
        return;
    }
    const Span su = knotSpan(tail + 3, nu, u), sv = knotSpan(tail + 3 + nu, nv, v);
    // Patches are numbered from 1, with u running fastest: for nu = 4, u span 2 and v span 3 give
    // 3 * 2 + 2 = 8.
    const int32_t patch = (nu - 1) * (sv.index - 1) + su.index;
    // The cache words: the patch index, then 48 doubles.
    int32_t* cachedIndex = const_cast<int32_t*>(tail + nu + nv + 3);
    // The coefficients lie in 32-bit words, so they are moved with memcpy and never read through a
    // double pointer.
    int32_t* cachedWords = const_cast<int32_t*>(tail + nu + nv + 7);
    double c[48];
    // The patch index is the only key. Code that alters the grid's data must also invalidate this
    // word, or the old coefficients are used again.
    if (*cachedIndex == patch) {
        std::memcpy(c, cachedWords, sizeof c);
    } else {
        if (gServices.patchCoef(1, blob, patch, c) != 0) {
            return;
        }
        // Inside a stored blob the coefficients are used for this call but not kept, because those
        // words may not be written.
        if (SgmEvalInStoredBlob() == 0) {
            *cachedIndex = patch;
            std::memcpy(cachedWords, c, sizeof c);
        }
    }
    double r[kSurfaceEvalDoubles] = {};
    gridPatchAt(c, su.local, sv.local, su.length, sv.length, r);
    *status = 0;
    // A degenerate normal is retried slightly inside the patch. On success the derivatives and N
    // come from the moved point, while P is put back to the requested one.
    if (request >= 1 && MathVecLengthDbl(r + kSrfN) <= 1e-8) {
        const double p[3] = {r[kSrfP], r[kSrfP + 1], r[kSrfP + 2]};
        gridPatchAt(c, towardsMiddle(su.local), towardsMiddle(sv.local), su.length, sv.length, r);
        if (MathVecLengthDbl(r + kSrfN) > 1e-8) {
            std::copy(p, p + 3, r + kSrfP);
        } else {
            *status = 2;
        }
    }
    sgmCopySurfaceResult(r, request, result);
}

// Adds a blend across u of four functions of v to a blend across v of four functions of u, then
// subtracts the Hermite patch S that both contain. The tail holds four cubics of 12 floats, the 48
// floats of S, and from word 96 four curve blobs, two in v followed by two in u.
void SgmEvalGenCoonsDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status)
{
    *status = 0;
    // Request 1 also computes second derivatives, because the normal repair reads them.
    const int32_t D = request < 1 ? 0 : 2;
    const float* words = reinterpret_cast<const float*>(tail);
    // Functions of v (C1, C2, A, B) and of u (C3, C4, E, F): point and derivatives.
    double fv[4][kCurveEvalDoubles] = {}, fu[4][kCurveEvalDoubles] = {};
    HERMITE_EVAL_4(words, &v, &D, fv[2]);
    HERMITE_EVAL_4(words + 12, &v, &D, fv[3]);
    HERMITE_EVAL_4(words + 24, &u, &D, fu[2]);
    HERMITE_EVAL_4(words + 36, &u, &D, fu[3]);
    double S[kSurfaceEvalDoubles] = {};
    const int32_t patchLevel = request < 1 ? 0 : 3;
    int32_t st = 0;
    PATCH_EVAL_HERMITE(words + 48, &u, &v, &patchLevel, &tol, S, &st);
    // Other codes of the patch do not stop the evaluation; its normal is not used, only its point
    // and derivatives.
    if (st == 1) {
        *status = 1;
        return;
    }
    const int32_t* curve = tail + 96;
    // This order must match the order of the curve blobs, as the loop walks both together.
    double* const into[4] = {fv[0], fv[1], fu[0], fu[1]};
    for (int i = 0; i < 4; ++i, curve = nextBlob(curve)) {
        SgmEvalCurveD(curve, i < 2 ? v : u, D, into[i], &st);
        if (st > 0) {
            *status = st;
            return;
        }
    }
    double H[20] = {}, G[20] = {};
    SgmHermiteBasisDbl(u, D + 1, H);
    SgmHermiteBasisDbl(v, D + 1, G);
    double r[kSurfaceEvalDoubles] = {};
    // The derivative of order a in u and b in v.
    auto blend = [&](int32_t at, int a, int b) {
        for (int x = 0; x < 3; ++x) {
            double sum = -S[at + x];
            for (int j = 0; j < 4; ++j) {
                // H supplies the a-th u derivative and fv the b-th v derivative; in the second
                // product G and fu swap these roles. For Puv, a = b = 1 picks the first derivative
                // row of both bases.
                sum += H[4 * a + j] * fv[j][3 * b + x] + G[4 * b + j] * fu[j][3 * a + x];
            }
            r[at + x] = sum;
        }
    };
    blend(kSrfP, 0, 0);
    if (D > 0) {
        blend(kSrfPu, 1, 0);
        blend(kSrfPv, 0, 1);
        blend(kSrfPuu, 2, 0);
        blend(kSrfPvv, 0, 2);
        blend(kSrfPuv, 1, 1);
        sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
        sgmRepairNormal(SgmNormalRepairForm::A, r, u, v, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

// Sweeps an arc about the spine: u is the angle in radians, d the radius vector and Y = W x d the
// direction a quarter turn on. The point is S + d cos u + Y sin u, so u = 0 gives S + d. The
// section is circular when W has unit length and is perpendicular to d.
void SgmEvalFilletDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status)
{
    // Spine, rail and axis field, each with its v derivatives.
    double S[kCurveEvalDoubles] = {}, R[kCurveEvalDoubles] = {}, W[kCurveEvalDoubles] = {};
    // Three consecutive curve blobs; the order of the pointers below must follow theirs.
    const int32_t* curve = tail;
    double* const into[3] = {S, R, W};
    for (double* c : into) {
        int32_t st = 0;
        // Only derivatives up to the request are asked for. Those above it stay zero, and the
        // vectors built from them are not copied out.
        SgmEvalCurveD(curve, v, request, c, &st);
        if (st != 0) {
            *status = 1;
            return;
        }
        curve = nextBlob(curve);
    }
    double d[9], Y[9];
    GenVecDiff(R, S, d, 3, 2);
    GenCrossPrd(2, W, d, Y);
    const double cu = std::cos(u), su = std::sin(u);
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = S[x] + d[x] * cu + Y[x] * su;
        r[kSrfPu + x] = Y[x] * cu - d[x] * su;
        r[kSrfPv + x] = S[3 + x] + d[3 + x] * cu + Y[3 + x] * su;
        r[kSrfPuu + x] = -(d[x] * cu + Y[x] * su);
        r[kSrfPvv + x] = S[6 + x] + d[6 + x] * cu + Y[6 + x] * su;
        r[kSrfPuv + x] = Y[3 + x] * cu - d[3 + x] * su;
    }
    *status = 0;
    if (request >= 1) {
        double* N = r + kSrfN;
        // The tolerance is compared with the squared radius. Puv needs only first derivatives of
        // the curves, so the limits below already work at request 1.
        if (sgmDot(d, d) > tol) {
            sgmCross(r + kSrfPu, r + kSrfPv, N);
        } else if (v <= 1e-6) {
            // The radius vanishes at an end, and Pu with it: the limit of
            // Pu x Pv along the spine.
            sgmCross(r + kSrfPuv, r + kSrfPv, N);
        } else if (1 - v <= 1e-6) {
            // Towards v = 1, Pu shrinks as -(1 - v) Puv, hence the swapped factors.
            sgmCross(r + kSrfPv, r + kSrfPuv, N);
        } else {
            *status = 2;
        }
        if (sgmDot(N, N) <= tol) {
            *status = 2;
        }
    }
    sgmCopySurfaceResult(r, request, result);
}

// The tail holds the curve count, one v value per curve, and then for each curve two end slopes
// followed by its blob. The count is capped because the points are collected in a fixed array.
void SgmEvalCurveInterpolatingDbl(const int32_t* tail, double u, double v, int32_t request, float tol,
                                  double* result, int32_t* status)
{
    constexpr int32_t kMaxCurves = 100;
    int32_t n = tail[0];
    if (n > kMaxCurves) {
        *status = -1;
        return;
    }
    *status = 1;
    if (n < 2) {
        return;
    }
    const double geo = GeoToleranceOrDefault(0);
    // Squared because the repair compares it with the squared length of Pv.
    const double G = geo * geo;
    const float* vs = BlobReals(tail, 1);
    const float vf = static_cast<float>(v);
    const int32_t k = PARAM_INTERVAL_FIND(&n, vs, &vf);
    // k counts from 1, so vs[k - 1] and vs[k] bound the interval. Equal values are refused here,
    // which keeps dv away from zero.
    if (k < 1 || k >= n || vs[k] == vs[k - 1]) {
        return;
    }
    const double dv = vs[k] - vs[k - 1];
    const double t = (v - vs[k - 1]) / dv;
    // Each curve's own parameter p(u) = H1 + f1 H2 + f2 H3 and its derivatives.
    double hu[20];
    const int32_t three = 3;
    HERMITE_BASIS_DBL(&u, &three, hu);
    double points[3 * kMaxCurves];
    double Ku[2][3] = {}, Kuu[2][3] = {};
    const int32_t* at = tail + 1 + n;
    // Every curve is evaluated, since the interpolation takes the whole row of points; only the
    // two curves that bound the interval need derivatives.
    for (int32_t i = 1; i <= n; ++i) {
        const double f1 = BlobReal(at, 0), f2 = BlobReal(at, 1);
        const int32_t* curve = at + 2;
        // A Hermite cubic from 0 to 1 with end slopes f1 and f2; the first basis function has
        // weight 0 and is left out. Slopes of 1 give p = u: at u = 0.5 the sum is 0.5 + 0.125 -
        // 0.125.
        const double p = hu[1] + f1 * hu[2] + f2 * hu[3];
        const double p1 = hu[5] + f1 * hu[6] + f2 * hu[7];
        const double p2 = hu[9] + f1 * hu[10] + f2 * hu[11];
        const bool bounding = i == k || i == k + 1;
        double c[kCurveEvalDoubles] = {};
        SgmEvalCurveD(curve, p, bounding ? 2 : 0, c, status);
        if (*status != 0) {
            return;
        }
        std::copy(c, c + 3, points + 3 * (i - 1));
        if (bounding) {
            const int b = i - k;
            for (int x = 0; x < 3; ++x) {
                // Chain rule from the curve's own parameter p back to u.
                Ku[b][x] = c[3 + x] * p1;
                Kuu[b][x] = c[6 + x] * p1 * p1 + c[3 + x] * p2;
            }
        }
        at = nextBlob(curve);
    }
    double span[9];
    sgmInterpolatedSpan(points, n, k, t, dv, span);
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = span[x];
        r[kSrfPv + x] = span[3 + x];
        r[kSrfPvv + x] = span[6 + x];
        // The u derivatives are blended linearly between the two bounding curves, and Puv is the v
        // derivative of that blend. P, Pv and Pvv come from the interpolation through all curves.
        r[kSrfPu + x] = (1 - t) * Ku[0][x] + t * Ku[1][x];
        r[kSrfPuu + x] = (1 - t) * Kuu[0][x] + t * Kuu[1][x];
        r[kSrfPuv + x] = (Ku[1][x] - Ku[0][x]) / dv;
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    *status = 0;
    if (request >= 1) {
        sgmRepairNormalPvLimit(r, u, v, tol, G, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

// Finds the base point in the surface's parameters, evaluates the surface there and rises along
// its unit normal. Kinds 1 to 4 follow the sides u' = 0, v' = 1, u' = 1 and v' = 0, with the
// surface at word 3; kind 5 carries its own piecewise cubic.
void SgmEvalFenceDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status)
{
    const int32_t kind = tail[0];
    const double h0 = BlobReal(tail, 1), h1 = BlobReal(tail, 2);
    BaseCurve c;
    const int32_t* surface = tail + 3;
    switch (kind) {
    case 1: c.p[0] = 0, c.p[1] = u, c.d1[1] = 1; break;
    case 2: c.p[0] = u, c.p[1] = 1, c.d1[0] = 1; break;
    case 3: c.p[0] = 1, c.p[1] = u, c.d1[1] = 1; break;
    case 4: c.p[0] = u, c.p[1] = 0, c.d1[0] = 1; break;
    case 5: {
        if (tail[3] < 1 || tail[4] < 1) {
            *status = 1;
            return;
        }
        // Word 3 is the surface's position counted from 1.
        surface = tail + tail[3] - 1;
        int32_t breaks = tail[4] + 1;
        const float* b = BlobReals(tail, 5);
        const float uf = static_cast<float>(u);
        const int32_t span = PARAM_INTERVAL_FIND(&breaks, b, &uf);
        if (span < 1) {
            *status = 1;
            return;
        }
        const double start = b[span - 1], length = double(b[span]) - start;
        const double local = (u - start) / length;
        const int32_t two = 2;
        double h[kCurveEvalDoubles] = {};
        // The cubics, 12 floats each, follow the breaks. With three spans the breaks fill words 5
        // to 8, the first cubic starts at word 9 and the second at 21.
        HERMITE_EVAL_4(reinterpret_cast<const float*>(tail + tail[4] + 6 + 12 * (span - 1)), &local, &two, h);
        for (int i = 0; i < 2; ++i) {
            c.p[i] = h[i];
            // The cubic is differentiated in its local parameter, so each order in u divides once
            // more by the span length.
            c.d1[i] = h[3 + i] / length;
            c.d2[i] = h[6 + i] / (length * length);
        }
        break;
    }
    default: *status = 1; return; // no base curve
    }
    double s[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    // Level 3 whatever the request, because the change of the normal needs all second derivatives.
    SgmEvalSurfaceD(surface, c.p[0], c.p[1], 3, s, &st);
    if (st == 1) {
        *status = 1;
        return;
    }
    const double len = MathVecLengthDbl(s + kSrfN);
    // Without a normal there is no direction to rise in, so nothing is written to the result.
    if (len == 0) {
        *status = 2;
        return;
    }
    const double* Pu = s + kSrfPu;
    const double* Pv = s + kSrfPv;
    // The normal's change along the base curve, by the chain rule over u' and v'.
    double a[3], b[3], e[3], f[3], n[3], dN[3], dn[3];
    sgmCross(s + kSrfPuu, Pv, a);
    sgmCross(Pu, s + kSrfPuv, b);
    sgmCross(s + kSrfPuv, Pv, e);
    sgmCross(Pu, s + kSrfPvv, f);
    for (int x = 0; x < 3; ++x) {
        n[x] = s[kSrfN + x] / len;
        dN[x] = c.d1[0] * (a[x] + b[x]) + c.d1[1] * (e[x] + f[x]);
    }
    const double nd = sgmDot(n, dN);
    for (int x = 0; x < 3; ++x) {
        // Derivative of a normalised vector: the part of dN along n only changes the length and is
        // removed.
        dn[x] = (dN[x] - n[x] * nd) / len;
    }
    // The height is linear in v, so Pvv stays zero. Heights 2 and 6 give 3 at v = 0.25.
    const double hv = h0 + (h1 - h0) * v;
    const double u1 = c.d1[0], v1 = c.d1[1], u2 = c.d2[0], v2 = c.d2[1];
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = s[kSrfP + x] + hv * n[x];
        r[kSrfPv + x] = (h1 - h0) * n[x];
        r[kSrfPuv + x] = (h1 - h0) * dn[x];
        r[kSrfPu + x] = u1 * Pu[x] + v1 * Pv[x] + hv * dn[x];
        r[kSrfPuu + x] = u2 * Pu[x] + v2 * Pv[x] + u1 * u1 * s[kSrfPuu + x] + v1 * v1 * s[kSrfPvv + x] +
                         2 * u1 * v1 * s[kSrfPuv + x];
    }
    *status = 0;
    if (request >= 1) {
        sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
        // Squared length against the tolerance; the vectors are still copied out with status 2.
        if (static_cast<double>(tol) > sgmDot(r + kSrfN, r + kSrfN)) {
            *status = 2;
        }
    }
    sgmCopySurfaceResult(r, request, result);
}
