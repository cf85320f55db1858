#pragma once
// The PlacedSphere and PlacedTorus in their own parameters and coordinates,
// inline: their evaluators call them, and so does the surface dispatcher,
// which then keeps the vectors in registers up to its scaled copy instead of
// storing them for a call's result. Each writes the first n vectors of the
// result (n = sgmSurfaceVectorsAt(request); N = Pu x Pv) and nothing beyond;
// the status is 0. A constant n folds every test of the level away.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"

// The sine and cosine of x from one library call, as the compiler pairs them
// where it sees both; stated here, since the dispatcher's two inlined bodies
// take the same angles and the compiler would share plain calls between them.
[[gnu::always_inline]] inline void sgmSinCos(double x, double* s, double* c)
{
    ::sincos(x, s, c);
}

// A 3-vector as its x and y side by side and its z: the bodies below work
// both coordinates in one register, each in the same operations as it
// would alone, and store them as one.
typedef double SgmD2 __attribute__((vector_size(16)));
struct SgmV3 {
    SgmD2 xy;
    double z;
};

namespace sgm_v3 {
inline SgmV3 operator+(const SgmV3& a, const SgmV3& b)
{
    return {a.xy + b.xy, a.z + b.z};
}
inline SgmV3 operator-(const SgmV3& a, const SgmV3& b)
{
    return {a.xy - b.xy, a.z - b.z};
}
inline SgmV3 operator*(const SgmV3& a, double f)
{
    return {a.xy * f, a.z * f};
}
inline SgmV3 operator*(double f, const SgmV3& a)
{
    return {f * a.xy, f * a.z};
}
// Words k to k + 2 (0-based) of the type data, widened.
inline SgmV3 frameVector(const int32_t* tail, int32_t k)
{
#ifdef __SSE2__
    // One load and one conversion of the pair.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tail + k)));
    return {SgmD2(_mm_cvtps_pd(xy)), BlobReal(tail, k + 2)};
#else
    return {SgmD2{BlobReal(tail, k), BlobReal(tail, k + 1)}, BlobReal(tail, k + 2)};
#endif
}
// a x b, each component as a[i] b[j] - a[j] b[i].
inline SgmV3 cross(const SgmV3& a, const SgmV3& b)
{
    const double ax = a.xy[0], ay = a.xy[1], bx = b.xy[0], by = b.xy[1];
    return {SgmD2{ay * b.z - a.z * by, a.z * bx - ax * b.z}, ax * by - ay * bx};
}
inline double norm2(const SgmV3& a)
{
    return a.xy[0] * a.xy[0] + a.xy[1] * a.xy[1] + a.z * a.z;
}
} // namespace sgm_v3

// The first n vectors of a body's result written to R.
[[gnu::always_inline]] inline void sgmStoreVectors(const SgmV3* V, int32_t n, double* R)
{
    for (int32_t k = 0; k < n; ++k) {
        std::memcpy(R + 3 * k, &V[k].xy, sizeof V[k].xy);
        R[3 * k + 2] = V[k].z;
    }
}

// Tail words (0-based): radius, then centre, X, Y and Z axes from word 1.
// V: P, N, Pu, Pv, Puu, Pvv, Puv (the first n set).
[[gnu::always_inline]] inline void sgmPlacedSphereV(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                    SgmV3* V)
{
    using namespace sgm_v3;
    const double r = BlobReal(tail, 0);
    double cu, su, cv, sv;
    sgmSinCos(u, &su, &cu);
    sgmSinCos(v, &sv, &cv);
    const double rc = r * cv, rs = r * sv;
    const SgmV3 O = frameVector(tail, 1), X = frameVector(tail, 4);
    const SgmV3 Y = frameVector(tail, 7), Z = frameVector(tail, 10);
    const SgmV3 E = X * cu + Y * su;
    const SgmV3 F = Y * cu - X * su;
    V[0] = O + rc * E + rs * Z;
    if (n >= 4) {
        V[2] = rc * F;
        V[3] = rc * Z - rs * E;
        const SgmV3 N = cross(V[2], V[3]);
        if (norm2(N) <= tol) {
            V[1] = {SgmD2{0, 0}, v < 0 ? -0.002 : 0.002};
        } else {
            V[1] = N;
        }
    }
    if (n >= 6) {
        V[4] = -rc * E;
        V[5] = -rc * E - rs * Z;
    }
    if (n >= 7) {
        V[6] = -rs * F;
    }
}

[[gnu::always_inline]] inline void sgmPlacedSphere(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                   double* R)
{
    SgmV3 V[7];
    sgmPlacedSphereV(tail, u, v, n, tol, V);
    sgmStoreVectors(V, n, R);
}

// Tail words (0-based): major and minor radius, then centre, X, Y and Z axes
// from word 2; u runs around the tube, v around the axis. V as for the sphere.
[[gnu::always_inline]] inline void sgmPlacedTorusV(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                   SgmV3* V)
{
    using namespace sgm_v3;
    constexpr double kApexNormal = 1e-4 / 1.4142135623730951;
    const double Rm = BlobReal(tail, 0), r = BlobReal(tail, 1);
    double cu, su, cv, sv;
    sgmSinCos(u, &su, &cu);
    sgmSinCos(v, &sv, &cv);
    const double w = Rm + r * cu, rc = r * cu, rs = r * su;
    const SgmV3 O = frameVector(tail, 2), X = frameVector(tail, 5);
    const SgmV3 Y = frameVector(tail, 8), Z = frameVector(tail, 11);
    const SgmV3 G = X * cv - Y * sv;
    const SgmV3 H = X * sv + Y * cv;
    V[0] = O + w * G + rs * Z;
    if (n >= 4) {
        V[2] = rc * Z - rs * G;
        V[3] = -w * H;
        const SgmV3 N = cross(V[2], V[3]);
        if (norm2(N) <= tol) {
            V[1] = {SgmD2{kApexNormal * cv, kApexNormal * sv}, -kApexNormal};
        } else {
            V[1] = N;
        }
    }
    if (n >= 6) {
        V[4] = -rc * G - rs * Z;
        V[5] = -w * G;
    }
    if (n >= 7) {
        V[6] = rs * H;
    }
}

[[gnu::always_inline]] inline void sgmPlacedTorus(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                  double* R)
{
    SgmV3 V[7];
    sgmPlacedTorusV(tail, u, v, n, tol, V);
    sgmStoreVectors(V, n, R);
}
