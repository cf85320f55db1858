// NurbCurve (102) blobs from B-spline data, their conversion into one
// polynomial per knot span (116), and polyline parameters for computed knots.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/builders/span_poly.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Builds curve blobs from B-spline data, either as knots, weights and points or as one polynomial
// per knot span. BuildNurbCurve first brings the knots to the range 0 to 1, normalising given ones
// or computing them from the control points with GEO_POLYLINE_ANGLES. On request, Convert then
// turns each span into coefficients through NURB_CRV_SPAN_TO_POLY and hands them to
// GEO_BUILD_PW_RATIONAL_CURVE. Where conversion does not apply or finds no memory, the B-spline
// form is written. GeoNurbCurveWords gives a blob size that covers either outcome.
constexpr int32_t kNurbCurve = 102, kPwRational = 116, kLargestConvertedOrder = 15;

float Length(const float* v, int32_t c) {
  float s = 0;
  for (int32_t i = 0; i < c; ++i) s = s + v[i] * v[i];
  return std::sqrt(s);
}

// 0 or pi: the sign of the cosine decides; an undefined one or a leg of no
// length counts as straight on.
float Turn(const float* a, const float* b, int32_t c, bool bIsUnit) {
  const float la = Length(a, c), lb = bIsUnit ? 1.0f : Length(b, c);
  if (la == 0 || lb == 0) return 0;
  float dot = 0;
  for (int32_t i = 0; i < c; ++i) dot = dot + a[i] * b[i];
  const float cosine = bIsUnit ? dot / la : dot / (la * lb);
  return cosine < 0 ? static_cast<float>(M_PI) : 0.0f;
}

// 4 cos(0.75 a) / ((1 + cos(0.75 a)) (1 + 2 cos a)).
float EndFactor(float a) {
  // Straight on, a = 0, gives 4 / (2 * 3) = 2/3; a full reversal, a = pi, gives about 9.66.
  const float c75 = std::cos(0.75f * a), c = std::cos(a);
  return 4 * c75 / ((1 + c75) * (1 + 2 * c));
}

// Returns false only when scratch memory is missing, and that is before the blob is touched, so
// the caller can still write the B-spline form. Expects knots already normalised to 0 to 1.
bool Convert(int32_t n, int32_t k, const float* knots, const float* points, const float* weights, int32_t rational,
             const int32_t* company, const int32_t* xform, const float* matrix, int32_t* blob) {
  PoolWords breakWords(n + k);
  if (!breakWords) return false;
  float* breaks = breakWords.words();
  const int32_t count = n + k;
  const float lo = 0, hi = 1;
  int32_t m = 0;
  GEO_PARAMS_IN_RANGE(&count, knots, &lo, &hi, &m, breaks);
  // Counted in 4-byte words, two per double: 3 k coordinate and k weight coefficients for each of
  // the m - 1 spans, three k by k matrices, and 1000 words to spare. For k = 4 and m = 3 that is
  // 64 + 96 + 1000.
  PoolWords work(8 * int64_t(k) * (m - 1) + 6 * int64_t(k) * k + 1000);
  if (!work) return false;
  double* coefficients = work.doubles();
  double* weightCoefficients = coefficients + 3 * int64_t(k) * (m - 1);
  double* B = weightCoefficients + int64_t(k) * (m - 1);
  double* D = B + k * k;
  double* E = D + k * k;
  const int32_t three = 3;
  for (int32_t j = 0; j < m - 1; ++j)
    NURB_CRV_SPAN_TO_POLY(&n, &k, knots, &breaks[j], B, &three, points, weights, D, E, &rational,
                          coefficients + 3 * int64_t(k) * j, weightCoefficients + int64_t(k) * j);
  GEO_BUILD_PW_RATIONAL_CURVE(&k, &m, breaks, coefficients, &rational, weightCoefficients, company, xform, matrix,
                              blob);
  return true;
}

void BuildNurbCurve(bool extended, const int32_t* np, const int32_t* kp, const int32_t* rationalp,
                    const int32_t* mode, const int32_t* knotCount, const int32_t* dp, const float* points,
                    const float* weights, float* knots, const int32_t* xform, const float* matrix,
                    const float* startp, const float* endp, const int32_t* company, const int32_t* convert,
                    int32_t* blob, int32_t* status) {
  const int32_t type = kNurbCurve, n = *np, k = *kp, d = *dp, rational = *rationalp;
  int32_t dataStart = 0;
  // The header is written before the arguments are checked, so a return with status 1 still leaves
  // one in the blob.
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  *status = 1;
  // No points or no order: nothing to read.
  if (n < 1 || k < 1 || n - k + 2 < 2) return;
  float start = *startp, end = *endp;
  auto knot = [knots](int32_t i) -> float& { return knots[i - 1]; };
  if (*knotCount != 0) {
    if (*knotCount != n + k) return;
    // With 1-based indices, knots k and n + 1 bound the curve's own range, and they are mapped to
    // 0 and 1. For n = k = 4 and knots 2, 2, 2, 2, 5, 5, 5, 5 the length is 3, and a parameter of
    // 3.5 becomes 0.5.
    const float first = knot(k), last = knot(n + 1);
    const float L = last - first;
    if (L == 0) return;
    *status = 0;
    for (int32_t i = 1; i <= n + k; ++i) {
      knot(i) = static_cast<float>((double(knot(i)) - first) / L);
      // Knots closer than 1e-6 become exactly equal, so no tiny span is left to divide by. A knot
      // below its predecessor is lifted to it as well. The caller's array is changed in place.
      if (i >= 2 && knot(i) - knot(i - 1) <= 1e-6f) knot(i) = knot(i - 1);
    }
    // The range is moved by one whole period towards the knots. Over 0 to 10, the range -4 to -1
    // becomes 6 to 9. A range across the seam ends up on the low side: 9 to 12 becomes -1 to 2,
    // and -1 to 2 goes to 9 to 12 and back again.
    if (extended) {
      if (start < first - 0.001f) {
        start += L;
        end += L;
      }
      if (end > last + 0.001f) {
        start -= L;
        end -= L;
      }
    }
    start = static_cast<float>((double(start) - first) / L);
    end = static_cast<float>((double(end) - first) / L);
  } else {
    *status = 0;
    // Only the N middle control points set the knots, and U are skipped in front. For k = 4 and n
    // = 7, U is 1 and N is 5, so points 2 to 6 give knots 4 to 8.
    const int32_t U = (k - 2) / 2, N = n - k + 2;
    auto point = [points, d](int32_t i) { return points + int64_t(i - 1) * d; };
    std::vector<float> startDir(d), endDir(d);
    for (int32_t c = 0; c < d; ++c) {
      startDir[c] = point(U + 2)[c] - point(U + 1)[c];
      endDir[c] = point(n - U)[c] - point(n - U - 1)[c];
    }
    for (auto* dir : {&startDir, &endDir}) {
      const float length = Length(dir->data(), d);
      for (float& v : *dir) v /= length;
    }
    float magnitudes[2];
    // The parameters go straight into the knot array from knot k on, running from 0 to 1 at knot n
    // + 1. The two loops below fill the repeated end knots around them.
    GEO_POLYLINE_ANGLES(&N, dp, dp, point(U + 1), startDir.data(), endDir.data(), mode, &knot(k), magnitudes);
    for (int32_t i = 1; i <= k - 1; ++i) knot(i) = 0;
    for (int32_t i = n + 2; i <= n + k; ++i) knot(i) = 1;
  }
  // The plain form cuts the range to the curve: -0.2 to 1.3 becomes 0 to 1. The extended form
  // keeps it as it is.
  if (!extended) {
    start = std::max(start, 0.0f);
    end = std::min(end, 1.0f);
  }
  // The span form holds three coordinates.
  if (*convert != 0 && k <= kLargestConvertedOrder && d == 3 &&
      Convert(n, k, knots, points, weights, rational, company, xform, matrix, blob)) {
    // Set after the conversion, which writes the blob header anew.
    SetBlobReal(blob, 18, start);
    SetBlobReal(blob, 19, end);
    return;
  }
  blob[21] = n;
  blob[22] = k;
  blob[23] = d;
  blob[24] = rational;
  int32_t next = 25;
  // The order behind the four counts is knots, weights if rational, then points.
  std::memcpy(blob + next, knots, sizeof(float) * (n + k));
  next += n + k;
  if (rational != 0) {
    std::memcpy(blob + next, weights, sizeof(float) * n);
    next += n;
  }
  std::memcpy(blob + next, points, sizeof(float) * int64_t(n) * d);
  SetBlobReal(blob, 18, start);
  SetBlobReal(blob, 19, end);
  // The flag is added as a number, so rational has to be 0 or 1. For n = k = 4, d = 3 and weights
  // the total is 25 + 8 + 16 = 49.
  blob[1] = 25 + n + k + n * (d + rational);
}

} // namespace

int64_t GeoNurbCurveWords(int32_t n, int32_t k, int32_t d, int32_t rational, int32_t convert) {
  const int64_t r = rational != 0 ? 1 : 0;
  const int64_t nurb = 25 + int64_t(n) + k + int64_t(n) * (d + r);
  if (convert == 0 || k > kLargestConvertedOrder || d != 3) return nurb;
  const int64_t m = std::max<int64_t>(int64_t(n) - k + 2, 2);
  // The larger of the two forms, because a failed conversion falls back to the B-spline one. There
  // are at most n - k + 2 breaks. For n = 10, k = 4 and no weights this compares 69 with 24 + 8 +
  // 84 = 116.
  return std::max(nurb, 24 + m + (3 + r) * k * (m - 1));
}

extern "C" {

void GEO_BUILD_NURB_CURVE(const int32_t* n, const int32_t* k, const int32_t* rational, const int32_t* mode,
                          const int32_t* knotCount, const int32_t* d, const float* points, const float* weights,
                          float* knots, const int32_t* xform, const float* matrix, const float* start,
                          const float* end, const int32_t* company, const int32_t* convert, int32_t* blob,
                          int32_t* status) {
  BuildNurbCurve(false, n, k, rational, mode, knotCount, d, points, weights, knots, xform, matrix, start, end,
                 company, convert, blob, status);
}

// Differs from the plain builder in how the range is treated: given knots make it shift by a
// period, and it may reach outside 0 to 1.
void GEO_BUILD_NURB_CURVE_X(const int32_t* n, const int32_t* k, const int32_t* rational, const int32_t* mode,
                            const int32_t* knotCount, const int32_t* d, const float* points, const float* weights,
                            float* knots, const int32_t* xform, const float* matrix, const float* start,
                            const float* end, const int32_t* company, const int32_t* convert, int32_t* blob,
                            int32_t* status) {
  BuildNurbCurve(true, n, k, rational, mode, knotCount, d, points, weights, knots, xform, matrix, start, end,
                 company, convert, blob, status);
}

void NURB_CRV_SPAN_TO_POLY(const int32_t* np, const int32_t* kp, const float* knots, const float* ucp, double* B,
                           const int32_t* dp, const float* points, const float* weights, double* D, double* E,
                           const int32_t* rationalp, double* coefficients, double* weightCoefficients) {
  const int32_t n = *np, k = *kp, d = *dp;
  const bool rational = *rationalp == 1;
  const KnotSpan span = SpanBasis(n, k, knots, *ucp, B);
  // The span's control values go into E's first column; SpanTaylor reads
  // them before it writes.
  for (int32_t j = 0; j < d; ++j) {
    for (int32_t L = 1; L <= k; ++L) {
      // span.first is 1-based while p is 0-based: with first = 3, L = 1 reads the point at index
      // 2.
      const int32_t p = span.first - 2 + L;
      // Points are multiplied by their weights, so a rational span is a polynomial numerator per
      // coordinate over the weight polynomial made below.
      E[L - 1] = points[int64_t(p) * d + j] * (rational ? double(weights[p]) : 1.0);
    }
    SpanTaylor(k, knots, span, B, E, 1, D, coefficients + int64_t(j) * k, 1);
  }
  if (rational) {
    for (int32_t L = 1; L <= k; ++L) E[L - 1] = weights[span.first - 2 + L];
    SpanTaylor(k, knots, span, B, E, 1, D, weightCoefficients, 1);
  }
}

// Scales the coefficients in place, so the caller's arrays are changed afterwards, and then writes
// them to the blob span by span.
void GEO_BUILD_PW_RATIONAL_CURVE(const int32_t* kp, const int32_t* mp, const float* breaks, double* coefficients,
                                 const int32_t* rationalp, double* weightCoefficients, const int32_t* company,
                                 const int32_t* xform, const float* matrix, int32_t* blob) {
  const int32_t k = *kp, m = *mp, r = *rationalp != 0 ? 1 : 0;
  if (k >= 2 && m >= 2)
    for (int32_t j = 0; j < m - 1; ++j) {
      const double h = double(breaks[j + 1]) - breaks[j];
      int64_t numerator = 1, denominator = 1;
      double hp = 1;
      for (int32_t p = 1; p <= k - 1; ++p) {
        numerator *= k - p;
        denominator *= p;
        hp *= h;
        // The factor is the binomial of k - 1 over p times the span width to the power p. The
        // integer division is exact. For k = 4 and h = 0.5 the factors are 1.5, 0.75 and 0.125;
        // coefficient 0 stays as it is.
        const double f = double(numerator / denominator) * hp;
        for (int q = 0; q < 3; ++q) coefficients[3 * int64_t(k) * j + q * k + p] *= f;
        if (r != 0) weightCoefficients[int64_t(k) * j + p] *= f;
      }
    }
  const int32_t type = kPwRational;
  int32_t dataStart = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &dataStart, blob);
  blob[21] = k;
  blob[22] = m;
  blob[23] = r;
  std::memcpy(blob + 24, breaks, sizeof(float) * m);
  int64_t next = 24 + m;
  for (int32_t j = 0; j < m - 1; ++j) {
    // Values stay in double until here. Each span stores its 3 k coordinate coefficients, followed
    // by k weight ones if rational.
    for (int32_t i = 0; i < 3 * k; ++i) SetBlobReal(blob, next++, static_cast<float>(coefficients[3 * int64_t(k) * j + i]));
    if (r != 0)
      for (int32_t i = 0; i < k; ++i) SetBlobReal(blob, next++, static_cast<float>(weightCoefficients[int64_t(k) * j + i]));
  }
  blob[1] = 24 + m + (3 + r) * k * (m - 1);
}

// Gives N points parameters from 0 to 1, with steps chosen by mode, and a magnitude for each end.
// stride is the distance between points in reals and may differ from the number of coordinates
// used.
void GEO_POLYLINE_ANGLES(const int32_t* np, const int32_t* stride, const int32_t* cp, const float* points,
                         const float* startDir, const float* endDir, const int32_t* mode, float* p,
                         float* magnitudes) {
  const int32_t N = *np, c = *cp;
  auto point = [points, stride](int32_t i) { return points + int64_t(i - 1) * *stride; };
  auto chord = [&](int32_t i, int32_t dims) {
    std::vector<float> leg(dims);
    for (int32_t q = 0; q < dims; ++q) leg[q] = point(i + 1)[q] - point(i)[q];
    return Length(leg.data(), dims);
  };
  auto uniform = [&] {
    p[0] = 0;
    for (int32_t i = 2; i <= N; ++i) p[i - 1] = p[i - 2] + 1;
    // The divisor is the last element itself, so it must be divided last; the rising index sees to
    // that. Five points give 0, 0.25, 0.5, 0.75, 1.
    for (int32_t i = 2; i <= N; ++i) p[i - 1] /= p[N - 1];
  };
  if (N < 2) {
    if (N == 1) p[0] = 0;
    magnitudes[0] = magnitudes[1] = 0;
    return;
  }
  PoolWords scratch(2 * int64_t(N));
  // Without scratch memory the spacing is even whatever the mode, and the magnitudes are the bare
  // end chords.
  if (!scratch) {
    uniform();
    magnitudes[0] = chord(1, c);
    magnitudes[1] = chord(N - 1, c);
    return;
  }
  if (N == 2) {
    p[0] = 0;
    p[1] = 1;
    magnitudes[0] = magnitudes[1] = chord(1, std::min(c, 3));
    return;
  }
  float* W = scratch.words();
  float* A = W + N;
  std::vector<float> legs(int64_t(N - 1) * c);
  for (int32_t i = 1; i <= N - 1; ++i) {
    for (int32_t q = 0; q < c; ++q) legs[int64_t(i - 1) * c + q] = point(i + 1)[q] - point(i)[q];
    W[i - 1] = Length(&legs[int64_t(i - 1) * c], c);
  }
  auto leg = [&](int32_t i) { return &legs[int64_t(i - 1) * c]; };
  // The end angles are stored doubled, unlike the inner ones, and are halved again for the
  // magnitudes below.
  A[0] = 2 * Turn(leg(1), startDir, c, true);
  for (int32_t i = 2; i <= N - 1; ++i) A[i - 1] = Turn(leg(i - 1), leg(i), c, false);
  A[N - 1] = 2 * Turn(leg(N - 1), endDir, c, true);
  p[0] = 0;
  for (int32_t i = 2; i <= N; ++i) {
    float step;
    switch (*mode) {
    // The leg is stretched by the mean of the angles at its two ends: length 2 between angles 0
    // and pi counts as 2 * (1 + pi / 2), about 5.14.
    case 2: step = W[i - 2] * (1 + (A[i - 2] + A[i - 1]) / 2); break;
    case 3: step = 1; break;
    default: step = W[i - 2]; break; // chord length for any other mode
    }
    p[i - 1] = p[i - 2] + step;
  }
  if (p[N - 1] == 0) {
    // Coincident points have no lengths to measure.
    uniform();
  } else {
    for (int32_t i = 2; i <= N; ++i) p[i - 1] /= p[N - 1];
  }
  // End chord over its parameter step, scaled by the angle factor. A straight start with chord 3
  // and p[1] = 0.25 gives 3 * (2/3) / 0.25 = 8.
  magnitudes[0] = W[0] * EndFactor(A[0] / 2) / p[1];
  magnitudes[1] = W[N - 2] * EndFactor(A[N - 1] / 2) / (1 - p[N - 2]);
}

} // extern "C"
