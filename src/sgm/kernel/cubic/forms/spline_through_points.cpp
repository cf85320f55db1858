// Natural cubic spline through points, each span on [0, 1], as Hermite
// segments; the straight polyline as the fallback when it cannot be built.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"

extern "C" {

// Gaussian elimination without row exchanges, in place: rhs becomes the solution, while sub and
// diag are overwritten, so the matrix must be set up again for another right-hand side. sub[0] and
// super[N - 1] are not read.
void TRIDIAG_SOLVE(float* sub, float* diag, const float* super, float* rhs, const int32_t* n, const float* tol,
                   int32_t* status) {
  *status = 0;
  const int32_t N = *n;
  if (N <= 0) return;
  for (int32_t i = 0; i + 1 < N; ++i) {
    if (std::fabs(diag[i]) < *tol) {
      *status = 1;
      return;
    }
    // With diagonal 2, 4 and off-diagonals 1 the first factor is 0.5 and the next pivot 3.5.
    const float factor = sub[i + 1] / diag[i];
    sub[i + 1] = factor;
    diag[i + 1] -= factor * super[i];
    rhs[i + 1] -= factor * rhs[i];
  }
  // The loop stops before the last pivot, which is also the sole one when N is 1.
  if (std::fabs(diag[N - 1]) < *tol) {
    *status = 1;
    return;
  }
  rhs[N - 1] /= diag[N - 1];
  // Runs backwards because each unknown needs the one after it already solved.
  for (int32_t i = N - 2; i >= 0; --i) {
    if (std::fabs(diag[i]) < *tol) {
      *status = 1;
      return;
    }
    rhs[i] = (rhs[i] - super[i] * rhs[i + 1]) / diag[i];
  }
}

// Solves for the slopes at the points. Inner rows make the second derivative continuous, and the
// end rows make it zero. Values 0, 1, 0 give right-hand sides 3, 0, -3 and slopes 1.5, 0, -1.5.
void SPLINE_NATURAL_COEFS(const int32_t* n, const float* y, float* sub, float* super, float* diag, float* rhs,
                          float* coefs, int32_t* status) {
  const int32_t N = *n;
  for (int32_t i = 0; i < N; ++i) {
    const bool first = i == 0, last = i == N - 1;
    sub[i] = first ? 0 : 1;
    super[i] = last ? 0 : 1;
    diag[i] = first || last ? 2 : 4;
    rhs[i] = 3 * (y[last ? i : i + 1] - y[first ? i : i - 1]);
  }
  const float tol = 1e-6f;
  TRIDIAG_SOLVE(sub, diag, super, rhs, n, &tol, status);
  if (*status != 0) return;
  for (int32_t i = 0; i + 1 < N; ++i) {
    const float Di = rhs[i], Dj = rhs[i + 1];
    float* c = coefs + 4 * i;
    // Power coefficients, highest first, from the two values and slopes of the span. The first
    // span of that example becomes -0.5, 0, 1.5, 0.
    c[0] = Di + Dj + 2 * (y[i] - y[i + 1]);
    c[1] = 3 * (y[i + 1] - y[i]) - 2 * Di - Dj;
    c[2] = Di;
    c[3] = y[i];
  }
}

void SPLINE_HERMITE_SEGMENTS(const float* points, const int32_t* n, const int32_t* coords, float* values, float* sub,
                             float* super, float* diag, float* rhs, float* coefs, float* segments, int32_t* status) {
  *status = 0;
  const int32_t N = *n, K = *coords, one = 1;
  for (int32_t k = 0; k < K; ++k) {
    for (int32_t i = 0; i < N; ++i) values[i] = points[K * i + k];
    // The solver destroys its matrix, so it is rebuilt for each coordinate although it does not
    // change.
    SPLINE_NATURAL_COEFS(n, values, sub, super, diag, rhs, coefs, status);
    if (*status != 0) return;
    // Segments are grouped by span, then coordinate: with K = 3, span 1 and k = 2 start at 4 * 5 =
    // 20.
    for (int32_t i = 0; i + 1 < N; ++i) POWER_TO_HERMITE(coefs + 4 * i, segments + 4 * (K * i + k), &one);
  }
}

void CRV_SPLINE_THROUGH_POINTS(const float* points, const int32_t* n, const int32_t* coords, float* segments,
                               int32_t* status) {
  *status = 1;
  const int32_t clear = 1, four = 4 * *n;
  int64_t at[6] = {};
  bool ok = true;
  // Five arrays of n words and a sixth of 4 * n for the coefficients. The first refusal ends the
  // loop and leaves the preset status 1 standing.
  for (int32_t j = 0; j < 6 && ok; ++j) ok = MEM_ALLOC_WORDS(j < 5 ? n : &four, &clear, &at[j]) == 0;
  if (ok)
    SPLINE_HERMITE_SEGMENTS(points, n, coords, PoolFloats(at[0]), PoolFloats(at[1]), PoolFloats(at[2]),
                            PoolFloats(at[3]), PoolFloats(at[4]), PoolFloats(at[5]), segments, status);
  // Runs after success and refusal alike; entries not reached still hold 0.
  for (int64_t& a : at) MEM_FREE_WORDS(&a);
}

// Writes 4 * K floats per span, and nothing for fewer than two points.
void CRV_POLYLINE_HERMITE(const float* points, const int32_t* n, const int32_t* coords, float* segments) {
  const int32_t K = *coords;
  for (int32_t i = 1; i < *n; ++i) GEO_LINE_HERMITE(points + K * (i - 1), points + K * i, segments + 4 * K * (i - 1), coords);
}

} // extern "C"
