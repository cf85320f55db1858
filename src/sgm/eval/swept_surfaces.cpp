// Surfaces made by moving a curve: the tabulated cylinder, the ruled surface
// between two curves, the surface of revolution (the type evaluators'
// rotation step sweeps its curve about the axis), the extruded surface with
// taper and twist, the sweep along a carried direction field, the glide
// surfaces that carry a profile along one or two rails in a moving frame, and
// the bicubic network read in cylindrical coordinates.
#include <algorithm>
#include <cmath>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/glide_frame.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The embedded curve blob that follows another in a tail.
const int32_t* nextBlob(const int32_t* blob)
{
    return blob + blob[1];
}

// Three tail floats from tail word k (1-based).
void tailVector(const int32_t* tail, int32_t k, double* out)
{
    for (int x = 0; x < 3; ++x) {
        out[x] = BlobReal(tail, k - 1 + x);
    }
}

// The profile curve's point and first two u derivatives in its fixed frame
// (origin and three axes from tail word k on), to be carried in a moving frame.
struct FramedProfile {
    double p[3][3]; // [derivative][x, y, z]
    // K holds the point, first and second derivative as three triples in a row, so the caller must
    // have evaluated the curve at least to the second derivative.
    FramedProfile(const double* K, const int32_t* tail, int32_t k)
    {
        double O[3], e[3][3];
        tailVector(tail, k, O);
        for (int a = 0; a < 3; ++a) {
            tailVector(tail, k + 3 + 3 * a, e[a]);
        }
        for (int j = 0; j < 3; ++j) {
            double d[3];
            for (int x = 0; x < 3; ++x) {
                // Only the point is measured from the origin. The derivatives are directions, so
                // moving the origin leaves them unchanged.
                d[x] = K[3 * j + x] - (j == 0 ? O[x] : 0);
            }
            for (int a = 0; a < 3; ++a) {
                p[j][a] = sgmDot(e[a], d);
            }
        }
    }
    // Coordinate x of the i-th u derivative in the j-th v derivative of the
    // moving frame (a, b, c), each of which holds three levels.
    double in(const double* a, const double* b, const double* c, int i, int j, int x) const
    {
        // The profile depends on u alone and the frame on v alone, so this mixed derivative is a
        // single sum. A scale that varies with v is left to the caller's product rule.
        return p[i][0] * a[3 * j + x] + p[i][1] * b[3 * j + x] + p[i][2] * c[3 * j + x];
    }
};

} // namespace

// The surface is C(u) + v D, with D in the first three tail words and the curve blob behind them.
// It is linear in v and D is constant, so Pvv and Puv keep their initial zeros.
void SgmEvalTabCylDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status)
{
    double c[kCurveEvalDoubles] = {};
    SgmEvalCurveD(tail + 3, u, 2, c, status);
    if (*status != 0) {
        return;
    }
    double D[3];
    tailVector(tail, 1, D);
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = c[x] + v * D[x];
        r[kSrfPu + x] = c[3 + x];
        r[kSrfPv + x] = D[x];
        r[kSrfPuu + x] = c[6 + x];
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    // The squared length is compared, so tol = 1e-4 gives a limit of 1e-6, a normal of length
    // 0.001. A degenerate normal sets status 2, but the result is still copied.
    if (request > 0 && sgmDot(r + kSrfN, r + kSrfN) <= 0.01 * tol) {
        *status = 2;
    }
    sgmCopySurfaceResult(r, request, result);
}

void SgmEvalRuledDbl(const int32_t* tail, double u, double v, int32_t request, int32_t noClamp, float tol,
                     double* result, int32_t* status)
{
    // The repair further down is given the parameters as they came in, so they are saved before
    // the clamp changes u and v.
    const double a = u, b = v;
    if (noClamp == 0) {
        u = std::clamp(u, 0.0, 1.0);
        v = std::clamp(v, 0.0, 1.0);
    }
    double t1[4] = {}, t2[4] = {};
    int32_t p1 = 0, p2 = 0;
    const int32_t order = 3;
    // The map gives each curve its own parameter with first and second u derivatives in t1 and t2,
    // and the 1-based tail positions of the two curve blobs in p1 and p2.
    SRF_RULED_PARAM_MAP(tail, &u, &order, t1, t2, &p1, &p2);
    const int32_t level = request > 0 ? 2 : 0;
    double c1[kCurveEvalDoubles] = {}, c2[kCurveEvalDoubles] = {};
    int32_t s1 = 0, s2 = 0;
    SgmEvalCurveD(tail + p1 - 1, t1[0], level, c1, &s1);
    SgmEvalCurveD(tail + p2 - 1, t2[0], level, c2, &s2);
    if (s1 != 0 || s2 != 0) {
        *status = 1;
        return;
    }
    *status = 0;
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        // Chain rule: the curves are differentiated by their own parameters, so each derivative is
        // scaled by dt/du. With t = 0.2 + 0.6 u, t1[1] is 0.6 and a curve derivative of 10 becomes
        // 6.
        const double d1 = c1[3 + x] * t1[1], d2 = c2[3 + x] * t2[1];
        r[kSrfP + x] = (1 - v) * c1[x] + v * c2[x];
        r[kSrfPv + x] = c2[x] - c1[x];
        r[kSrfPu + x] = (1 - v) * d1 + v * d2;
        r[kSrfPuu + x] = (1 - v) * (c1[6 + x] * t1[1] * t1[1] + c1[3 + x] * t1[2]) +
                         v * (c2[6 + x] * t2[1] * t2[1] + c2[3 + x] * t2[2]);
        r[kSrfPvv + x] = 0;
        r[kSrfPuv + x] = d2 - d1;
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    if (request > 0) {
        sgmRepairNormal(SgmNormalRepairForm::A, r, a, b, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

// The profile blob at tail index 8 is taken to the second derivative for every request. The
// rotation step is handed result and status directly, so no copy follows.
void SgmEvalRevolutionDbl(const int32_t* tail, double u, double v, int32_t request, int32_t, float tol,
                          double* result, int32_t* status)
{
    *status = 0;
    double curve[kCurveEvalDoubles] = {};
    SgmEvalCurveD(tail + 8, u, 2, curve, status);
    if (*status != 0) {
        *status = 1;
        return;
    }
    SRF_REVOLUTION_ROTATE(tail, &u, &v, &request, curve, &tol, result, status);
}

// The profile point is split into a part along the axis through A and a part perpendicular to it.
// Only the perpendicular part is scaled and twisted as v grows; then v D is added. At v = 0 the
// scale is 1 and the twist 0, which gives back the profile.
void SgmEvalExtrudedDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status)
{
    double k[kCurveEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalCurveD(tail + 8, u, 2, k, &st);
    if (st > 0) {
        *status = st;
        return;
    }
    double A[3], D[3];
    tailVector(tail, 1, A);
    tailVector(tail, 4, D);
    const float Df[3] = {BlobReal(tail, 3), BlobReal(tail, 4), BlobReal(tail, 5)};
    const float len = std::sqrt(Df[0] * Df[0] + Df[1] * Df[1] + Df[2] * Df[2]);
    if (len < 1e-10f) {
        *status = 1;
        return;
    }
    const double s = BlobReal(tail, 6), e = BlobReal(tail, 7);
    double d[3];
    for (int x = 0; x < 3; ++x) {
        d[x] = D[x] / len;
    }
    // The profile's foot on the axis and its radial parts.
    double KA[3];
    for (int x = 0; x < 3; ++x) {
        KA[x] = k[x] - A[x];
    }
    const double z = sgmDot(KA, d), z1 = sgmDot(k + 3, d), z2 = sgmDot(k + 6, d);
    double F[3], r0[3], r1[3], r2[3];
    for (int x = 0; x < 3; ++x) {
        F[x] = A[x] + z * d[x];
        r0[x] = k[x] - F[x];
        r1[x] = k[3 + x] - z1 * d[x];
        r2[x] = k[6 + x] - z2 * d[x];
    }
    double dr0[3], dr1[3], dr2[3];
    // For a vector perpendicular to d, d x r is r after a quarter turn, so r cos + (d x r) sin
    // rotates r about the axis with no further term.
    sgmCross(d, r0, dr0);
    sgmCross(d, r1, dr1);
    sgmCross(d, r2, dr2);
    // The scale runs from 1 at v = 0 to s at v = 1, and the angle from 0 to e radians. With s =
    // 0.5 and e = 1, v = 0.5 gives h = 0.75 and theta = 0.5.
    const double h = 1 + (s - 1) * v, theta = e * v;
    const double cs = std::cos(theta), sn = std::sin(theta);
    double R0[3], R1[3], R2[3], T0[3], T1[3];
    for (int x = 0; x < 3; ++x) {
        R0[x] = r0[x] * cs + dr0[x] * sn;
        R1[x] = r1[x] * cs + dr1[x] * sn;
        R2[x] = r2[x] * cs + dr2[x] * sn;
        T0[x] = dr0[x] * cs - r0[x] * sn;
        T1[x] = dr1[x] * cs - r1[x] * sn;
    }
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = F[x] + h * R0[x] + v * D[x];
        r[kSrfPu + x] = h * R1[x] + z1 * d[x];
        r[kSrfPv + x] = (s - 1) * R0[x] + h * e * T0[x] + D[x];
        r[kSrfPuu + x] = h * R2[x] + z2 * d[x];
        r[kSrfPvv + x] = 2 * (s - 1) * e * T0[x] - h * e * e * R0[x];
        r[kSrfPuv + x] = h * e * T1[x] + (s - 1) * R1[x];
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    *status = 0;
    if (request > 0) {
        sgmRepairNormal(SgmNormalRepairForm::A, r, u, v, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

void SgmEvalSweepNormalDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status)
{
    // The point and the direction field: two sets of point and derivatives.
    double c[2 * kCurveEvalDoubles] = {};
    int32_t st = 0;
    // Request 12 fills two sets, the point's and the field's; the second starts kCurveEvalDoubles
    // further on, which is why c is twice as long.
    SgmEvalCurveD(tail + 2, u, 12, c, &st);
    if (st != 0) {
        *status = st;
        return;
    }
    const double* K = c;
    const double* W = c + kCurveEvalDoubles;
    const double m = MathVecLengthDbl(W);
    if (m < 1e-10) {
        *status = 1;
        return;
    }
    double w0[3], w1[3], w2[3];
    for (int x = 0; x < 3; ++x) {
        w0[x] = W[x] / m;
    }
    const double q = sgmDot(W + 3, w0);
    for (int x = 0; x < 3; ++x) {
        w1[x] = (W[3 + x] - q * w0[x]) / m;
    }
    // q1 is the second derivative of m. Differentiating W = m w twice gives W'' = m w'' + 2 q w' +
    // q1 w, and the next loop solves this for w''.
    const double q1 = sgmDot(W + 6, w0) + sgmDot(W + 3, w1);
    for (int x = 0; x < 3; ++x) {
        w2[x] = (W[6 + x] - 2 * q * w1[x] - q1 * w0[x]) / m;
    }
    // The offset g(v) = v h(v) along w, and its v derivatives.
    const double h0 = BlobReal(tail, 0), h1 = BlobReal(tail, 1);
    // With h0 = 2 and h1 = 4, v = 0.5 gives hv = 3, g = 1.5, g1 = 3 + 0.5 * 2 = 4 and g2 = 4. At v
    // = 0 the surface starts on the curve.
    const double hv = h0 * (1 - v) + h1 * v;
    const double g = v * hv, g1 = hv + v * (h1 - h0), g2 = 2 * (h1 - h0);
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = K[x] + g * w0[x];
        r[kSrfPu + x] = K[3 + x] + g * w1[x];
        r[kSrfPv + x] = g1 * w0[x];
        r[kSrfPuu + x] = K[6 + x] + g * w2[x];
        r[kSrfPvv + x] = g2 * w0[x];
        r[kSrfPuv + x] = g1 * w1[x];
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    *status = 0;
    if (request > 0) {
        sgmRepairNormal(SgmNormalRepairForm::A, r, u, v, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

// Builds the moving frame of the one-rail glide, each vector with two derivatives. The path must
// hold three derivatives, because T already uses the first, followed at kCurveEvalDoubles by a
// reference direction with two. On false the outputs must not be used.
bool sgmGlideFrame(const double* path, double* T, double* B, double* M)
{
    const double* Q1 = path + 3; // Q', Q'', Q'''
    if (MathVecLengthDbl(Q1) < 1e-6 || GenVecNorm(Q1, 3, 2, T) != 0) {
        return false;
    }
    // Used when the reference direction is shorter than 0.001. It is constant, so its derivatives
    // are zero, and it is parallel to no coordinate axis, so a rail along one of them still gives
    // a side vector.
    static constexpr double kUp[9] = {0.1234567, 0.9876543, 0.2468975, 0, 0, 0, 0, 0, 0};
    const double* W = path + kCurveEvalDoubles;
    if (sgmDot(W, W) < 1e-6) {
        W = kUp;
    }
    double side[9];
    GenCrossPrd(2, W, T, side);
    if (MathVecLengthDbl(side) < 1e-6 || GenVecNorm(side, 3, 2, B) != 0) {
        return false;
    }
    GenCrossPrd(2, T, B, M);
    return true;
}

// Kind 0 carries the profile in a frame that turns with the rail, kind 1 only shifts and scales
// it, and larger kinds go to the two-rail function.
void SgmEvalGlideDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status)
{
    const int32_t kind = tail[0];
    if (kind > 1) {
        SrfGlidEvl2Dbl(tail, u, v, request, result, status);
        return;
    }
    if (kind < 0) {
        *status = 1;
        return;
    }
    // Kind 0 stores an origin and three axes at indices 1 to 12, the end scale at 13 and the
    // profile at 14. Kind 1 stores only a centre at 1 to 3, so the scale is at 4 and the profile
    // at 5.
    const int32_t* profile = tail + (kind == 0 ? 14 : 5);
    const double s = BlobReal(tail, kind == 0 ? 13 : 4);
    const double h = 1 + (s - 1) * v;
    double K[kCurveEvalDoubles] = {};
    double Q[2 * kCurveEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalCurveD(profile, u, 3, K, &st);
    if (st > 0) {
        *status = st;
        return;
    }
    // Kind 0 asks for a second set behind the rail's, the reference direction of the frame; kind 1
    // needs just the rail. The frame's second derivative uses Q''', hence three derivatives.
    SgmEvalCurveD(nextBlob(profile), v, kind == 0 ? 13 : 3, Q, &st);
    if (st > 0) {
        *status = st;
        return;
    }
    double r[kSurfaceEvalDoubles] = {};
    if (kind == 1) {
        double A[3];
        tailVector(tail, 2, A);
        for (int x = 0; x < 3; ++x) {
            const double KA = K[x] - A[x];
            r[kSrfP + x] = KA * h + Q[x];
            r[kSrfPu + x] = h * K[3 + x];
            r[kSrfPv + x] = (s - 1) * KA + Q[3 + x];
            r[kSrfPuu + x] = h * K[6 + x];
            r[kSrfPvv + x] = Q[6 + x];
            r[kSrfPuv + x] = (s - 1) * K[3 + x];
        }
    } else {
        const FramedProfile p(K, tail, 2);
        double T[9], B[9], M[9];
        if (!sgmGlideFrame(Q, T, B, M)) {
            *status = 1;
            return;
        }
        auto F = [&](int i, int j, int x) { return p.in(T, B, M, i, j, x); };
        for (int x = 0; x < 3; ++x) {
            r[kSrfP + x] = Q[x] + h * F(0, 0, x);
            r[kSrfPu + x] = h * F(1, 0, x);
            r[kSrfPuu + x] = h * F(2, 0, x);
            r[kSrfPv + x] = Q[3 + x] + (s - 1) * F(0, 0, x) + h * F(0, 1, x);
            r[kSrfPvv + x] = Q[6 + x] + 2 * (s - 1) * F(0, 1, x) + h * F(0, 2, x);
            r[kSrfPuv + x] = (s - 1) * F(1, 0, x) + h * F(1, 1, x);
        }
    }
    sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
    *status = 0;
    if (request > 0) {
        sgmRepairNormal(SgmNormalRepairForm::A, r, u, v, tol, status);
    }
    sgmCopySurfaceResult(r, request, result);
}

void SrfGlidEvl2Dbl(const int32_t* tail, double u, double v, int32_t request, double* result, int32_t* status)
{
    // The frame uses the first rail's tangent, so each level of the frame needs one curve
    // derivative more. A request above 2 counts as 2, which already covers Puv.
    const int32_t level = std::clamp(request, 0, 2);
    const int32_t curveRequest = level + 1;
    // Positions of the second rail and the profile, 1 being tail word 17.
    const int32_t* railA = tail + 16;
    const int32_t* railB = tail + 16 + tail[1] - 1;
    const int32_t* profile = tail + 16 + tail[2] - 1;
    double A[kCurveEvalDoubles] = {}, Bc[kCurveEvalDoubles] = {}, K[kCurveEvalDoubles] = {};
    SgmEvalCurveD(railA, v, curveRequest, A, status);
    if (*status != 0) {
        return;
    }
    SgmEvalCurveD(railB, v, curveRequest, Bc, status);
    if (*status != 0) {
        return;
    }
    SgmEvalCurveD(profile, u, curveRequest, K, status);
    if (*status != 0) {
        return;
    }
    double D[9] = {}, T[9] = {}, Xs[9] = {}, X[9] = {}, Y[9] = {};
    // The order matters, as each step reads an earlier one, and the first nonzero code stops the
    // chain and stays in status. T lies along the line joining the rails, X is perpendicular to it
    // and to the first rail's tangent, and Y completes the frame.
    if ((*status = GenVecDiff(Bc, A, D, 3, level)) != 0 || (*status = GenVecNorm(D, 3, level, T)) != 0 ||
        (*status = GenCrossPrd(level, T, A + 3, Xs)) != 0 || (*status = GenVecNorm(Xs, 3, level, X)) != 0 ||
        (*status = GenCrossPrd(level, X, T, Y)) != 0) {
        return;
    }
    // The scale and its v derivatives.
    double sc[3] = {1, 0, 0};
    // Kind 2 keeps the profile's size. Other kinds scale it by the rails' distance over the stored
    // length L, so with L = 2 and rails 3 apart the factor is 1.5.
    if (tail[0] != 2) {
        const double L = BlobReal(tail, 3);
        const double c = MathVecLengthDbl(D);
        sc[0] = c / L;
        if (c > 1e-9) {
            sc[1] = sgmDot(D + 3, T) / L;
            sc[2] = (sgmDot(D + 6, T) + sgmDot(D + 3, T + 3)) / L;
        }
    }
    const FramedProfile p(K, tail, 5);
    auto F = [&](int i, int j, int x) { return p.in(T, Y, X, i, j, x); };
    double r[kSurfaceEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        r[kSrfP + x] = A[x] + sc[0] * F(0, 0, x);
        if (level >= 1) {
            r[kSrfPu + x] = sc[0] * F(1, 0, x);
            r[kSrfPv + x] = A[3 + x] + sc[1] * F(0, 0, x) + sc[0] * F(0, 1, x);
        }
        if (level >= 2) {
            r[kSrfPuu + x] = sc[0] * F(2, 0, x);
            r[kSrfPvv + x] = A[6 + x] + sc[2] * F(0, 0, x) + 2 * sc[1] * F(0, 1, x) + sc[0] * F(0, 2, x);
            r[kSrfPuv + x] = sc[1] * F(1, 0, x) + sc[0] * F(1, 1, x);
        }
    }
    GenCrossPrd(0, r + kSrfPu, r + kSrfPv, r + kSrfN);
    *status = 0;
    sgmCopySurfaceResult(r, request, result);
}

void SgmEvalCylSplineDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                         int32_t* status)
{
    double c[kSurfaceEvalDoubles] = {};
    BICUBIC_NET_EVAL(tail, &u, &v, &request, &tol, c, status);
    // A degenerate normal of the network itself says nothing about the
    // surface: only a failure ends here.
    if (*status != 0 && *status != 2) {
        return;
    }
    // (rho, theta, z) and their derivatives from the network's result.
    auto q = [&](int32_t at, int i) { return c[at + i]; };
    const double rho = q(kSrfP, 0), th = q(kSrfP, 1);
    const double cs = std::cos(th), sn = std::sin(th);
    double r[kSurfaceEvalDoubles] = {};
    r[kSrfP] = rho * cs;
    r[kSrfP + 1] = rho * sn;
    r[kSrfP + 2] = q(kSrfP, 2);
    if (request >= 1) {
        for (const int32_t at : {kSrfPu, kSrfPv}) {
            const double ra = q(at, 0), ta = q(at, 1);
            r[at] = ra * cs - rho * sn * ta;
            r[at + 1] = ra * sn + rho * cs * ta;
            r[at + 2] = q(at, 2);
        }
        sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
        if (sgmDot(r + kSrfN, r + kSrfN) <= tol) {
            *status = 2;
            // No second derivative has been worked out yet, so the copy is held to request 1 at
            // most.
            sgmCopySurfaceResult(r, std::min(request, 1), result);
            return;
        }
    }
    if (request >= 2) {
        // A second derivative along a and b (the same for Puu and Pvv).
        auto second = [&](int32_t at, int32_t a, int32_t b) {
            const double ra = q(a, 0), rb = q(b, 0), ta = q(a, 1), tb = q(b, 1);
            const double rab = q(at, 0), tab = q(at, 1);
            // With rho fixed at 2 and theta = 3u, at theta = 0 only -rho cs ta tb is left: -2 * 9
            // = -18, pointing to the axis.
            r[at] = rab * cs - ra * sn * tb - rb * sn * ta - rho * cs * ta * tb - rho * sn * tab;
            r[at + 1] = rab * sn + ra * cs * tb + rb * cs * ta - rho * sn * ta * tb + rho * cs * tab;
            r[at + 2] = q(at, 2);
        };
        second(kSrfPuu, kSrfPu, kSrfPu);
        second(kSrfPvv, kSrfPv, kSrfPv);
        if (request >= 3) {
            second(kSrfPuv, kSrfPu, kSrfPv);
        }
    }
    *status = 0;
    sgmCopySurfaceResult(r, request, result);
}
