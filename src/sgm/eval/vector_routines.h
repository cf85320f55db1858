#pragma once
// Double-precision vector routines of the evaluators. A vector function of
// order k is k + 1 consecutive groups of n doubles: the value and its first k
// derivatives.
#include <cstdint>

extern "C" {
double MathVecLengthDbl(const double* v);
double MathVecLength3Dbl(double x, double y, double z);
double MathVecDotDbl(const double* a, const double* b);
// Divides v by its length and returns the length used, at least 1e-20.
double MathVecNormalizeDbl(double* v);
// q[i] = a[i] x b[i] for n 3-vectors.
void MathVecCrossNDbl(const double* a, const double* b, double* q, int32_t n);
double DotPrd(const double* a, const double* b, int32_t n);
// a x b and its derivatives up to order k (3-vectors); 1 with nothing
// written when k is outside 0 to 3.
int32_t GenCrossPrd(int32_t k, const double* a, const double* b, double* out);
// v / |v| and its derivatives up to order k; 1 with nothing written when k is
// outside 0 to 3 or |v| < 1e-9.
int32_t GenVecNorm(const double* v, int32_t n, int32_t k, double* e);
// r = p - q at every level; 1 with nothing written when k is outside 0 to 3.
int32_t GenVecDiff(const double* p, const double* q, double* r, int32_t n, int32_t k);
void Sng2Dbl(const float* in, double* out, int32_t n);

// Unit tangents at n points (3 doubles each, 2 <= n <= 401; any other n
// changes nothing). flags per point: 0 free, 1 the tangent is the given
// vector, 2 the tangent is perpendicular to it. work holds 5 n doubles.
// Returns n.
int32_t CrvInterpTangents(const double* points, const double* given, double* tangents, const int32_t* flags,
                          int32_t n, double* work);
// The Hermite segment from p0 to p1 (per coordinate: start, end, start
// tangent term, end tangent term); t0 and t1 are normalised in place.
void CrvInterpHermiteSegment(const double* p0, double* t0, const double* p1, double* t1, double* segment);
}

// The interpolating cubic through n points (tangents free) on its span from
// point k to k + 1 (1-based), of parameter length L, at the local parameter t
// in [0, 1]: the value and its first and second derivatives with respect to
// the parameter (three 3-vectors into out).
void sgmInterpolatedSpan(const double* points, int32_t n, int32_t k, double t, double L, double* out);

// a x b into out (which may not alias a or b).
inline void sgmCross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double sgmDot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
