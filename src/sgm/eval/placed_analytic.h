#pragma once
// The PlacedSphere and PlacedTorus in their own parameters and coordinates,
// inline: their evaluators call them, and so does the surface dispatcher,
// which then keeps the vectors in registers up to its scaled copy instead of
// storing them for a call's result. Each writes the first n vectors of the
// result (n = sgmSurfaceVectorsAt(request); N = Pu x Pv) and nothing beyond;
// the status is 0. A constant n folds every test of the level away.
#include <cmath>
#include <cstdint>
#include <math.h>

#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"

// The sine and cosine of x from one library call, as the compiler pairs them
// where it sees both; stated here, since the dispatcher's two inlined bodies
// take the same angles and the compiler would share plain calls between them.
[[gnu::always_inline]] inline void sgmSinCos(double x, double* s, double* c)
{
    ::sincos(x, s, c);
}

// Tail words (0-based): radius, then centre, X, Y and Z axes from word 1.
[[gnu::always_inline]] inline void sgmPlacedSphere(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                   double* R)
{
    const double r = BlobReal(tail, 0);
    double cu, su, cv, sv;
    sgmSinCos(u, &su, &cu);
    sgmSinCos(v, &sv, &cv);
    const double rc = r * cv, rs = r * sv;
    double pu[3], pv[3];
#pragma GCC unroll 3
    for (int x = 0; x < 3; ++x) {
        const double O = BlobReal(tail, 1 + x), X = BlobReal(tail, 4 + x);
        const double Y = BlobReal(tail, 7 + x), Z = BlobReal(tail, 10 + x);
        const double E = X * cu + Y * su;
        const double F = Y * cu - X * su;
        R[kSrfP + x] = O + rc * E + rs * Z;
        pu[x] = rc * F;
        pv[x] = rc * Z - rs * E;
        if (n >= 4) {
            R[kSrfPu + x] = pu[x];
            R[kSrfPv + x] = pv[x];
        }
        if (n >= 6) {
            R[kSrfPuu + x] = -rc * E;
            R[kSrfPvv + x] = -rc * E - rs * Z;
        }
        if (n >= 7) {
            R[kSrfPuv + x] = -rs * F;
        }
    }
    if (n >= 4) {
        const double nx = pu[1] * pv[2] - pu[2] * pv[1];
        const double ny = pu[2] * pv[0] - pu[0] * pv[2];
        const double nz = pu[0] * pv[1] - pu[1] * pv[0];
        if (nx * nx + ny * ny + nz * nz <= tol) {
            R[kSrfN] = 0;
            R[kSrfN + 1] = 0;
            R[kSrfN + 2] = v < 0 ? -0.002 : 0.002;
        } else {
            R[kSrfN] = nx;
            R[kSrfN + 1] = ny;
            R[kSrfN + 2] = nz;
        }
    }
}

// Tail words (0-based): major and minor radius, then centre, X, Y and Z axes
// from word 2; u runs around the tube, v around the axis.
[[gnu::always_inline]] inline void sgmPlacedTorus(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                  double* R)
{
    constexpr double kApexNormal = 1e-4 / 1.4142135623730951;
    const double Rm = BlobReal(tail, 0), r = BlobReal(tail, 1);
    double cu, su, cv, sv;
    sgmSinCos(u, &su, &cu);
    sgmSinCos(v, &sv, &cv);
    const double w = Rm + r * cu, rc = r * cu, rs = r * su;
    double pu[3], pv[3];
#pragma GCC unroll 3
    for (int x = 0; x < 3; ++x) {
        const double O = BlobReal(tail, 2 + x), X = BlobReal(tail, 5 + x);
        const double Y = BlobReal(tail, 8 + x), Z = BlobReal(tail, 11 + x);
        const double G = X * cv - Y * sv;
        const double H = X * sv + Y * cv;
        R[kSrfP + x] = O + w * G + rs * Z;
        pu[x] = rc * Z - rs * G;
        pv[x] = -w * H;
        if (n >= 4) {
            R[kSrfPu + x] = pu[x];
            R[kSrfPv + x] = pv[x];
        }
        if (n >= 6) {
            R[kSrfPuu + x] = -rc * G - rs * Z;
            R[kSrfPvv + x] = -w * G;
        }
        if (n >= 7) {
            R[kSrfPuv + x] = rs * H;
        }
    }
    if (n >= 4) {
        const double nx = pu[1] * pv[2] - pu[2] * pv[1];
        const double ny = pu[2] * pv[0] - pu[0] * pv[2];
        const double nz = pu[0] * pv[1] - pu[1] * pv[0];
        if (nx * nx + ny * ny + nz * nz <= tol) {
            R[kSrfN] = kApexNormal * cv;
            R[kSrfN + 1] = kApexNormal * sv;
            R[kSrfN + 2] = -kApexNormal;
        } else {
            R[kSrfN] = nx;
            R[kSrfN + 1] = ny;
            R[kSrfN + 2] = nz;
        }
    }
}
