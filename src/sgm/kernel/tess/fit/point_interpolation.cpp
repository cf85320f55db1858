// B-spline interpolation of picked points: the collocation system at the
// knot averages, solved for the control points of a closed (wrapped) list,
// and the whole open curve built from it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"
#include "sgm/kernel/fit/point_fit_solve.h"

namespace {

float Greville(const float* knots, int32_t j, int32_t p) {
  float sum = 0;
  for (int32_t k = j + 1; k <= j + p - 1; ++k) sum += knots[k - 1];
  return p > 1 ? sum / float(p - 1) : knots[j - 1];
}

// Collocation at the parameters t (n values) and the solve into control
// points (3 per point, replacing points); false when a solve fails or no
// work words can be had.
bool Collocate(int32_t n, int32_t p, const float* knots, const float* t, float* points) {
  PoolWords work(int64_t(p) * p + int64_t(n) * (n + 8));
  if (!work) return false;
  float* B = work.words();
  float* A = B + int64_t(p) * p;
  float* R = A + int64_t(n) * n;
  float* X = R + 3 * int64_t(n);
  float* S = X + 3 * int64_t(n);
  int32_t* idx = reinterpret_cast<int32_t*>(S + n);
  std::fill(A, A + int64_t(n) * n, 0.0f);
  for (int32_t j = 1; j <= n; ++j) {
    int32_t offset = 0;
    ASM_SPLINE_FIT_MATRIX(&n, &p, knots, &t[j - 1], B, &offset);
    for (int32_t l = 1; l <= p; ++l) {
      const int32_t col = offset + l;
      if (col >= 1 && col <= n) A[(j - 1) + int64_t(n) * (col - 1)] = B[(l - 1) + int64_t(p) * (p - 1)];
    }
    for (int c = 0; c < 3; ++c) R[(j - 1) + int64_t(n) * c] = points[3 * int64_t(j - 1) + c];
  }
  const int32_t three = 3;
  const float tol = 1e-6f;
  int32_t flag = 1;
  ASM_SPLINE_FIT_SOLVE(A, X, R, &n, &three, &tol, idx, S, &flag);
  if (flag != 0) return false;
  for (int32_t j = 1; j <= n; ++j)
    for (int c = 0; c < 3; ++c) points[3 * int64_t(j - 1) + c] = X[(j - 1) + int64_t(n) * c];
  return true;
}

} // namespace

extern "C" {

void ASM_FIT_SOLVE(const int32_t* np, const int32_t* pp, float* points, float* knots, int32_t* status) {
  const int32_t n = *np, p = *pp;
  *status = 1;
  if (n < p) return;
  PoolWords params(n);
  if (!params) return;
  float* t = params.words();
  for (int32_t j = 1; j <= n; ++j) t[j - 1] = Greville(knots, j, p);
  const float tp = t[p - 1], tq = t[n - p];
  if (!Collocate(n, p, knots, t, points)) return;
  *status = 0;
  if (tq - tp > 0)
    for (int32_t k = 1; k <= n + p; ++k) knots[k - 1] = (knots[k - 1] - tp) / (tq - tp);
}

void ASM_FIT_CURVE(const int32_t* np, const int32_t* pp, const int32_t*, const float* points, const int32_t* mode,
                   float* knots, int32_t* blob, int32_t* status) {
  const int32_t n = *np, p = *pp, s = n - p + 2;
  *status = 1;
  if (s < 2) return;
  // Knots from the polygon in every mode: mode 0 spaces them by chords too.
  const int32_t h = (p - 2) / 2, stride = 3, coords = 3;
  float d1[3], d2[3], magnitudes[2];
  FitUnitLeg(points, points + 3, d1);
  FitUnitLeg(points + 3 * int64_t(n - 2), points + 3 * int64_t(n - 1), d2);
  GEO_POLYLINE_ANGLES(&s, &stride, &coords, points + 3 * int64_t(h), d1, d2, mode, knots + (p - 1), magnitudes);
  for (int32_t k = 1; k <= p - 1; ++k) knots[k - 1] = 0;
  for (int32_t k = p + s; k <= n + p; ++k) knots[k - 1] = 1;
  PoolWords work(3 * int64_t(n) + n);
  if (!work) return;
  float* control = work.words();
  float* t = control + 3 * int64_t(n);
  std::copy(points, points + 3 * int64_t(n), control);
  for (int32_t i = 1; i <= n; ++i) t[i - 1] = Greville(knots, i, p);
  t[0] = 0;
  t[n - 1] = 1;
  if (!Collocate(n, p, knots, t, control)) return;
  const int32_t plain = 0, count = n + p, dims = 3, none = 0, company = 0, prefId = 305;
  const int32_t convert = APP_GET_LOGICAL_PREF(&prefId);
  const float lo = 0, hi = 1;
  GEO_BUILD_NURB_CURVE(&n, &p, &plain, &plain, &count, &dims, control, nullptr, knots, &none, nullptr, &lo, &hi,
                       &company, &convert, blob, status);
}

} // extern "C"
