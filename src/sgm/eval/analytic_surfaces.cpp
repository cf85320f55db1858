// Closed-form surfaces in their own parameters and coordinates: sphere,
// ellipsoid, cylinder, cone, torus and the placed cone, sphere and torus.
// Each computes every vector into a local result and copies what the request
// asks for.
#include <cmath>
#include <cstring>

#include "sgm/utilities/blob_words.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/normal_repair.h"
#include "sgm/eval/placed_analytic.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"

namespace {

// The replacement normal (k cos u, k sin u, -k) has length k times the square root of 2, so this k
// gives it a length of 1e-4.
constexpr double kApexNormal = 1e-4 / 1.4142135623730951;

// The vectors of a result: written straight into the caller's result up to
// its request level, or, for an evaluator that needs every vector whatever
// the request, into a buffer of its own.
struct Local {
    double own[kSurfaceEvalDoubles]; // every vector is set when used
    double* r;
    int32_t limit;
    Local() : r(own), limit(kSurfaceEvalDoubles) {}
    // The limit counts doubles, three per vector, so set and combo drop whatever lies beyond the
    // request and the caller's array needs room for the requested vectors only.
    Local(double* result, int32_t request) : r(result), limit(3 * sgmSurfaceVectorsAt(request)) {}
    void set(int32_t at, double x, double y, double z)
    {
        if (at < limit) {
            r[at] = x;
            r[at + 1] = y;
            r[at + 2] = z;
        }
    }
    // at = sum of c_i * v_i (up to three 3-vectors).
    void combo(int32_t at, double c1, const double* v1, double c2 = 0, const double* v2 = nullptr, double c3 = 0,
               const double* v3 = nullptr)
    {
        // Has to come before the loop: at a low request the target lies beyond the caller's array.
        if (at >= limit) {
            return;
        }
        for (int x = 0; x < 3; ++x) {
            r[at + x] = c1 * v1[x] + (v2 ? c2 * v2[x] : 0) + (v3 ? c3 * v3[x] : 0);
        }
    }
    void normal()
    {
        // Pu and Pv are read back from r, so both must have been set before this call.
        if (limit > kSrfN) {
            sgmCross(r + kSrfPu, r + kSrfPv, r + kSrfN);
        }
    }
    // No limit test here: the evaluators check that the request is at least 1 first, because at
    // request 0 no normal has been written.
    double normal2() const { return sgmDot(r + kSrfN, r + kSrfN); }
};

void copyOut(const Local& l, int32_t request, double* result)
{
    std::memcpy(result, l.r, sizeof(double) * 3 * static_cast<size_t>(sgmSurfaceVectorsAt(request)));
}

double word(const int32_t* tail, int32_t k)
{
    return BlobReal(tail, k - 1); // 1-based tail words
}

// The origin and axes of a placed type, from tail word k on.
struct Axes {
    double O[3], X[3], Y[3], Z[3];
    Axes(const int32_t* tail, int32_t k)
    {
        // Takes twelve consecutive words, origin first and then X, Y and Z; with k = 3 these are
        // tail words 3 to 14.
        for (int x = 0; x < 3; ++x) {
            O[x] = word(tail, k + x);
            X[x] = word(tail, k + 3 + x);
            Y[x] = word(tail, k + 6 + x);
            Z[x] = word(tail, k + 9 + x);
        }
    }
};

} // namespace

namespace {

// The ellipsoid with semi-axes a, b, c (a sphere when they agree); at a pole
// (|N|^2 at most tol) N becomes (0, 0, pole), negated below the equator.
void axisEllipsoid(double a, double b, double c, double u, double v, int32_t request, float tol, double pole,
                   double* result)
{
    // u turns about the z axis and v rises from the equator. At v = pi/2, cos v is 0, so Pu
    // vanishes and the cross product with it, which is why a pole needs a normal of its own.
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    Local l(result, request);
    l.set(kSrfP, a * cv * cu, b * cv * su, c * sv);
    l.set(kSrfPu, -a * cv * su, b * cv * cu, 0);
    l.set(kSrfPv, -a * sv * cu, -b * sv * su, c * cv);
    l.set(kSrfPuu, -a * cv * cu, -b * cv * su, 0);
    l.set(kSrfPvv, -a * cv * cu, -b * cv * su, -c * sv);
    l.set(kSrfPuv, a * sv * su, -b * sv * cu, 0);
    l.normal();
    // tol is compared with the squared length, so a tol of 1e-8 catches normals up to 1e-4 long.
    if (request >= 1 && l.normal2() <= tol) {
        l.set(kSrfN, 0, 0, v < 0 ? -pole : pole);
    }
}

} // namespace

void SgmEvalSphereDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                      int32_t* status)
{
    *status = 0;
    const double r = word(tail, 1);
    axisEllipsoid(r, r, r, u, v, request, tol, 1, result);
}

void SgmEvalEllipsoidDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                         int32_t* status)
{
    *status = 0;
    const double a = word(tail, 1), b = word(tail, 2), c = word(tail, 3);
    // Near a pole the cross product's z part is a * b * cos v * sin v, so a * b keeps the scale of
    // the semi-axes in the substitute normal.
    axisEllipsoid(a, b, c, u, v, request, tol, a * b, result);
}

void SgmEvalCylinderDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                        int32_t* status)
{
    *status = 0;
    const double r = word(tail, 1);
    const double cu = std::cos(u), su = std::sin(u);
    Local l(result, request);
    l.set(kSrfP, r * cu, r * su, v);
    l.set(kSrfPu, -r * su, r * cu, 0);
    l.set(kSrfPv, 0, 0, 1);
    // This is Pu x Pv worked out by hand, so its length is r and r * r below is its squared
    // length.
    l.set(kSrfN, r * cu, r * su, 0);
    if (request >= 1 && r * r <= tol) {
        *status = 2; // the second derivatives stay unwritten
        return;
    }
    l.set(kSrfPuu, -r * cu, -r * su, 0);
    l.set(kSrfPvv, 0, 0, 0);
    l.set(kSrfPuv, 0, 0, 0);
}

void SgmEvalConeDbl(const int32_t* tail, double u, double v, int32_t request, double* result, int32_t* status)
{
    *status = 0;
    const double k = word(tail, 1);
    const double cu = std::cos(u), su = std::sin(u);
    Local l(result, request);
    l.set(kSrfP, k * v * cu, k * v * su, v);
    l.set(kSrfPu, -k * v * su, k * v * cu, 0);
    l.set(kSrfPv, k * cu, k * su, 1);
    // Again Pu x Pv in closed form: its z part is -k * k * v because the radius k * v grows with
    // the height v.
    l.set(kSrfN, k * v * cu, k * v * su, -k * k * v);
    l.set(kSrfPuu, -k * v * cu, -k * v * su, 0);
    l.set(kSrfPvv, 0, 0, 0);
    l.set(kSrfPuv, -k * su, k * cu, 0);
    // At the apex Pu is zero and so is the normal. A short vector leaning outward along u takes
    // its place, so that the direction is still defined.
    if (v == 0) {
        l.set(kSrfN, kApexNormal * cu, kApexNormal * su, -kApexNormal);
    }
}

void SgmEvalTorusDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                     int32_t* status)
{
    *status = 0;
    const double R = word(tail, 1), r = word(tail, 2);
    // BlobReal counts from 0 and word from 1: words 3 and 4 are the first and last theta, words 5
    // and 6 those of phi. With theta from 0 to pi, u = 0.5 gives pi/2.
    const double dtheta = BlobReal(tail, 3) - BlobReal(tail, 2);
    const double dphi = BlobReal(tail, 5) - BlobReal(tail, 4);
    const double theta = word(tail, 3) + dtheta * u;
    const double phi = word(tail, 5) + dphi * v;
    const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
    const double w = R + r * cp;
    // The full buffer is needed because the normal repair is handed the whole result and may run
    // at a request that leaves the second derivatives out.
    Local l;
    l.set(kSrfP, w * ct, w * st, r * sp);
    // u and v are fractions of the sweeps, so the chain rule puts one factor dtheta or dphi on
    // each derivative taken: squares in Puu and Pvv, the product in Puv.
    l.set(kSrfPu, -dtheta * w * st, dtheta * w * ct, 0);
    l.set(kSrfPv, -dphi * r * sp * ct, -dphi * r * sp * st, dphi * r * cp);
    l.set(kSrfPuu, -dtheta * dtheta * w * ct, -dtheta * dtheta * w * st, 0);
    l.set(kSrfPvv, -dphi * dphi * r * cp * ct, -dphi * dphi * r * cp * st, -dphi * dphi * r * sp);
    l.set(kSrfPuv, dtheta * dphi * r * sp * st, -dtheta * dphi * r * sp * ct, 0);
    l.normal();
    // The normal vanishes where w is 0, for example with R = r at phi = pi, where the tube touches
    // the axis.
    if (request >= 1 && l.normal2() <= tol) {
        sgmRepairNormal(SgmNormalRepairForm::A, l.r, u, v, tol, status);
    }
    copyOut(l, request, result);
}

void SgmEvalPlacedSphereDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                            int32_t* status)
{
    *status = 0;
    // The shared routine takes a number of vectors, not a request level.
    sgmPlacedSphere(tail, u, v, sgmSurfaceVectorsAt(request), tol, result);
}

void SgmEvalPlacedConeDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                          int32_t* status)
{
    *status = 0;
    const double k = word(tail, 1), r0 = word(tail, 2);
    const Axes ax(tail, 3);
    const double *O = ax.O, *X = ax.X, *Y = ax.Y, *Z = ax.Z;
    const double cu = std::cos(u), su = std::sin(u);
    double E[3], F[3];
    for (int x = 0; x < 3; ++x) {
        // E points outward at angle u and F is its derivative; the derivative of F is -E, which
        // gives Puu its sign.
        E[x] = X[x] * cu + Y[x] * su;
        F[x] = Y[x] * cu - X[x] * su;
    }
    // The radius is r0 at v = 0 and reaches 0 at v = -r0 / k: with r0 = 2 and k = -0.5 that is v =
    // 4. There Pu and the normal vanish.
    const double rho = r0 + k * v;
    Local l(result, request);
    l.combo(kSrfP, 1, O, rho, E, v, Z);
    l.combo(kSrfPu, rho, F);
    l.combo(kSrfPv, k, E, 1, Z);
    l.combo(kSrfPuu, -rho, E);
    l.set(kSrfPvv, 0, 0, 0);
    l.combo(kSrfPuv, k, F);
    l.normal();
    if (request >= 1 && l.normal2() <= tol) {
        l.set(kSrfN, kApexNormal * cu, kApexNormal * su, -kApexNormal);
    }
}

void SgmEvalPlacedTorusDbl(const int32_t* tail, double u, double v, int32_t request, float tol, double* result,
                           int32_t* status)
{
    *status = 0;
    sgmPlacedTorus(tail, u, v, sgmSurfaceVectorsAt(request), tol, result);
}
