#pragma once
// The PlacedSphere and PlacedTorus in their own parameters and coordinates,
// inline: their evaluators call them, and so does the surface dispatcher,
// which then stores each vector scaled as it comes instead of copying a
// call's result. Each gives the first n vectors of the result
// (n = sgmSurfaceVectorsAt(request); N = Pu x Pv) and nothing beyond; the
// status is 0. A constant n folds every test of the level away.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"

// Two doubles in one register.
typedef double SgmD2 __attribute__((vector_size(16)));

// The sines s and cosines c of two angles, the first angle's in lane 0.
struct SgmSinCos {
    SgmD2 s, c;
};

// Both angles in one register: each less its nearest multiple k of pi/2
// (pi/2 in three parts, each product exact for |k| < 2^20), the sine and
// cosine series of the rest to the 17th and 16th power (their first omitted
// terms below 3e-18 on [-pi/4, pi/4]), and k's quadrant. Within an ulp of
// the library's; an angle beyond kSinCosFastBound, infinite or NaN goes to
// the library.
constexpr double kSinCosFastBound = 1e5;

namespace sgm_sincos {
constexpr SgmD2 both(double c)
{
    return SgmD2{c, c};
}
// Where each value stands in the table.
enum : int {
    kTwoOverPi,
    kQuarter1, // pi/2, its first 33 bits
    kQuarter2, // the next 33, negated
    kQuarter3, // the rest
    kSine,     // the sine series' 1/3!, -1/5!, ... (negated), 8 of them
    kCosine = kSine + 8, // the cosine series' 1/4!, -1/6!, ..., 7 of them
    kHalf = kCosine + 7,
    kOne,
    kBound,
    kRound, // 1.5 2^52
};
// Each value in both lanes. Read through a pointer the compiler cannot
// follow, so that each is one operand from memory, not a scalar load and a
// shuffle.
alignas(16) inline constexpr SgmD2 kTable[] = {
    both(0.6366197723675814),
    both(0x1.921fb54400000p+0),
    both(-0x1.0b4611a600000p-34),
    both(0x1.3198a2e037073p-69),
    both(1.6666666666666666e-01),
    both(-8.3333333333333333e-03),
    both(1.9841269841269841e-04),
    both(-2.7557319223985893e-06),
    both(2.5052108385441720e-08),
    both(-1.6059043836821613e-10),
    both(7.6471637318198164e-13),
    both(-2.8114572543455206e-15),
    both(4.1666666666666664e-02),
    both(-1.3888888888888889e-03),
    both(2.4801587301587302e-05),
    both(-2.7557319223985888e-07),
    both(2.0876756987868100e-09),
    both(-1.1470745597729725e-11),
    both(4.7794773323873853e-14),
    both(0.5),
    both(1.0),
    both(kSinCosFastBound),
    both(0x1.8p52),
};
static_assert(sizeof kTable / sizeof kTable[0] == kRound + 1);
} // namespace sgm_sincos

inline SgmSinCos sgmSinCosLibrary(double u, double v)
{
    SgmSinCos out;
    double s, c;
    ::sincos(u, &s, &c);
    out.s[0] = s;
    out.c[0] = c;
    ::sincos(v, &s, &c);
    out.s[1] = s;
    out.c[1] = c;
    return out;
}

[[gnu::always_inline]] inline SgmSinCos sgmSinCosPair(double u, double v)
{
#ifdef __SSE2__
    using D2 = SgmD2;
    using namespace sgm_sincos;
    const D2* K = kTable;
    asm("" : "+r"(K));
    const D2 x = {u, v};
    const __m128d ax = _mm_andnot_pd(_mm_set1_pd(-0.0), __m128d(x));
    if (__builtin_expect(_mm_movemask_pd(_mm_cmpnle_pd(ax, __m128d(K[kBound]))) != 0, 0)) {
        return sgmSinCosLibrary(u, v);
    }
    // k rounded by adding and taking off 1.5 2^52, which leaves k itself in
    // the low word of the sum.
    const D2 y = x * K[kTwoOverPi] + K[kRound];
    const D2 kd = y - K[kRound];
    // x - k P1 and k P2 are exact; k P3 comes off k P2 with its rounding
    // error, that sum off x - k P1 as a sum and its own, and the series take
    // the errors rl up to first order. One step from x - k P1 to r.
    const D2 a = x - kd * K[kQuarter1], b = kd * K[kQuarter2];
    const D2 d = kd * K[kQuarter3];
    const D2 bd = b - d, ebd = (b - bd) - d; // |k P2| above |k P3|
    const D2 r = a + bd, ar = r - bd, br = r - ar;
    const D2 rl = ((a - ar) + (bd - br)) + ebd;
    const D2 *S = K + kSine, *C = K + kCosine;
    const D2 z = r * r, z2 = z * z, z4 = z2 * z2;
    const D2 ps = ((S[0] + z * S[1]) + z2 * (S[2] + z * S[3])) + z4 * ((S[4] + z * S[5]) + z2 * (S[6] + z * S[7]));
    const D2 hz = K[kHalf] * z, t = K[kOne] - hz;
    // The series' negated tail taken off r, so that -0 stays -0.
    const D2 s = r - (r * z * ps + (rl * hz - rl));
    const D2 pc = ((C[0] + z * C[1]) + z2 * (C[2] + z * C[3])) + z4 * ((C[4] + z * C[5]) + z2 * C[6]);
    // 1 - z/2 rounded, and its rounding error put back with the series' tail.
    const D2 c = t + (((K[kOne] - t) - hz) + (z2 * pc - r * rl));
    // Odd k swaps sine and cosine; bit 1 of k, and of k + 1, is the sine's
    // and the cosine's sign.
    const __m128i kk = _mm_shuffle_epi32(_mm_castpd_si128(__m128d(y)), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    const __m128d swap = _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(kk, one), one));
    const __m128d sinSign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(kk, two), 62));
    const __m128d cosSign = _mm_castsi128_pd(_mm_slli_epi64(_mm_and_si128(_mm_add_epi32(kk, one), two), 62));
    const __m128d sd = __m128d(s), cd = __m128d(c);
    return {D2(_mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, cd), _mm_andnot_pd(swap, sd)), sinSign)),
            D2(_mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, sd), _mm_andnot_pd(swap, cd)), cosSign))};
#else
    return sgmSinCosLibrary(u, v);
#endif
}

// A 3-vector as its x and y side by side and its z: the bodies below work
// both coordinates in one register, each in the same operations as it
// would alone, and store them as one.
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
// By f held in both lanes: the same products, with no shuffle of f.
inline SgmV3 operator*(const SgmV3& a, SgmD2 f)
{
    return {a.xy * f, a.z * f[0]};
}
inline SgmV3 operator*(SgmD2 f, const SgmV3& a)
{
    return {f * a.xy, f[0] * a.z};
}
// Lane k of a in both lanes.
template <int k>
inline SgmD2 lane(SgmD2 a)
{
    return __builtin_shufflevector(a, a, k, k);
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

// A body's sink that stores vector k of its result at R + 3k.
struct SgmStoreVectors {
    double* R;
    [[gnu::always_inline]] void operator()(int32_t k, const SgmV3& V) const
    {
        std::memcpy(R + 3 * k, &V.xy, sizeof V.xy);
        R[3 * k + 2] = V.z;
    }
};

// Tail words (0-based): radius, then centre, X, Y and Z axes from word 1.
// put(k, V) takes vector k of P, N, Pu, Pv, Puu, Pvv, Puv (each k < n once)
// as soon as it is known, so that the caller stores it at once and keeps
// few in registers.
template <typename Put>
[[gnu::always_inline]] inline void sgmPlacedSphereV(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                    Put&& put)
{
    using namespace sgm_v3;
    const double r = BlobReal(tail, 0);
    const SgmSinCos t = sgmSinCosPair(u, v);
    // Each factor in both lanes, as the vectors take it.
    const SgmD2 cu = lane<0>(t.c), su = lane<0>(t.s);
    const SgmD2 rcs = r * __builtin_shufflevector(t.c, t.s, 1, 3); // r cos v, r sin v
    const SgmD2 rc = lane<0>(rcs), rs = lane<1>(rcs);
    const SgmV3 O = frameVector(tail, 1), X = frameVector(tail, 4);
    const SgmV3 Y = frameVector(tail, 7), Z = frameVector(tail, 10);
    const SgmV3 E = X * cu + Y * su;
    const SgmV3 F = Y * cu - X * su;
    put(0, O + rc * E + rs * Z);
    if (n >= 4) {
        const SgmV3 Pu = rc * F, Pv = rc * Z - rs * E;
        put(2, Pu);
        put(3, Pv);
        const SgmV3 N = cross(Pu, Pv);
        if (norm2(N) <= tol) {
            put(1, SgmV3{SgmD2{0, 0}, v < 0 ? -0.002 : 0.002});
        } else {
            put(1, N);
        }
    }
    if (n >= 6) {
        put(4, -rc * E);
        put(5, -rc * E - rs * Z);
    }
    if (n >= 7) {
        put(6, -rs * F);
    }
}

[[gnu::always_inline]] inline void sgmPlacedSphere(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                   double* R)
{
    sgmPlacedSphereV(tail, u, v, n, tol, SgmStoreVectors{R});
}

// Tail words (0-based): major and minor radius, then centre, X, Y and Z axes
// from word 2; u runs around the tube, v around the axis. put as for the
// sphere.
template <typename Put>
[[gnu::always_inline]] inline void sgmPlacedTorusV(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                   Put&& put)
{
    using namespace sgm_v3;
    constexpr double kApexNormal = 1e-4 / 1.4142135623730951;
    const double Rm = BlobReal(tail, 0), r = BlobReal(tail, 1);
    const SgmSinCos t = sgmSinCosPair(u, v);
    // Each factor in both lanes, as the vectors take it.
    const SgmD2 cv = lane<1>(t.c), sv = lane<1>(t.s);
    const SgmD2 rcs = r * __builtin_shufflevector(t.c, t.s, 0, 2); // r cos u, r sin u
    const SgmD2 rc = lane<0>(rcs), rs = lane<1>(rcs), w = Rm + rc;
    const SgmV3 O = frameVector(tail, 2), X = frameVector(tail, 5);
    const SgmV3 Y = frameVector(tail, 8), Z = frameVector(tail, 11);
    const SgmV3 G = X * cv - Y * sv;
    const SgmV3 H = X * sv + Y * cv;
    put(0, O + w * G + rs * Z);
    if (n >= 4) {
        const SgmV3 Pu = rc * Z - rs * G, Pv = -w * H;
        put(2, Pu);
        put(3, Pv);
        const SgmV3 N = cross(Pu, Pv);
        if (norm2(N) <= tol) {
            put(1, SgmV3{kApexNormal * __builtin_shufflevector(t.c, t.s, 1, 3), -kApexNormal});
        } else {
            put(1, N);
        }
    }
    if (n >= 6) {
        put(4, -rc * G - rs * Z);
        put(5, -w * G);
    }
    if (n >= 7) {
        put(6, rs * H);
    }
}

[[gnu::always_inline]] inline void sgmPlacedTorus(const int32_t* tail, double u, double v, int32_t n, float tol,
                                                  double* R)
{
    sgmPlacedTorusV(tail, u, v, n, tol, SgmStoreVectors{R});
}
