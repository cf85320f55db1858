// Cubic basis functions with their derivatives and the evaluation of cubic
// segments held in one of the coefficient forms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/forms/cubic_basis_rows.h"
#include "utilities/util/array_ops.h"

namespace {

// Rows filled for a requested row count: 1..4 as asked, anything else all 5
// (the fifth, the fourth derivatives, being zero for a cubic).
int RowsFor(int32_t r) { return (r >= 1 && r <= 4) ? r : 5; }

using cubic_basis::Basis;
using cubic_basis::EvalSegment;

// The clamped single-precision family; NaN passes unchanged.
template <Basis kind, int32_t kCount = 0>
void EvalClamped(int32_t count, const float* c, float t, int32_t order, float* out) {
  // Both tests are false for a NaN, so it stays in t. A t of 1.2 becomes 1 and -0.1 becomes 0,
  // which keeps the wrappers built on this from extrapolating.
  if (t > 1) t = 1;
  if (t < 0) t = 0;
  EvalSegment<kind, float, kCount>(count, c, t, order, out);
}

} // namespace

extern "C" {

// The caller's array takes four weights per row, row r starting at basis[4 * r]. A request of 0 or
// 7 yields five rows, so it needs room for 20 doubles.
void HERMITE_BASIS_DBL(const double* tp, const int32_t* r, double* basis) {
  cubic_basis::Rows rows;
  const int count = RowsFor(*r);
  cubic_basis::Hermite(*tp, rows, count);
  cubic_basis::Fill(rows, count, basis);
}

void BERNSTEIN_BASIS_DBL(const double* tp, const int32_t* r, double* basis) {
  cubic_basis::Rows rows;
  const int count = RowsFor(*r);
  cubic_basis::Bernstein(*tp, rows, count);
  cubic_basis::Fill(rows, count, basis);
}

void POWER_BASIS_DBL(const double* tp, const int32_t* r, double* basis) {
  cubic_basis::Rows rows;
  const int count = RowsFor(*r);
  cubic_basis::Power(*tp, rows, count);
  cubic_basis::Fill(rows, count, basis);
}

void HERMITE_EVAL(const int32_t* count, const float* c, const double* t, const int32_t* order, double* out) {
  EvalSegment<Basis::Hermite>(*count, c, *t, *order, out);
}
// The coefficients are read as Bernstein ones, not Hermite; the dimension is fixed at 3 and t is
// not clamped here.
void HERMITE_EVAL_2(const float* c, const double* t, const int32_t* order, double* out) {
  EvalSegment<Basis::Bernstein, double, 3>(3, c, *t, *order, out);
}
// Expects power coefficients in spite of its name; swapping it with HERMITE_EVAL_4 would misread
// the same twelve numbers.
void HERMITE_EVAL_3(const float* c, const double* t, const int32_t* order, double* out) {
  EvalSegment<Basis::Power, double, 3>(3, c, *t, *order, out);
}
void HERMITE_EVAL_4(const float* c, const double* t, const int32_t* order, double* out) {
  EvalSegment<Basis::Hermite, double, 3>(3, c, *t, *order, out);
}

void HERMITE_CRV_EVAL(const float* c, const float* t, const int32_t* order, float* out) {
  EvalClamped<Basis::Hermite, 3>(3, c, *t, *order, out);
}
void HERMITE_CRV_EVAL_1(const int32_t* count, const float* c, const float* t, const int32_t* order, float* out) {
  EvalClamped<Basis::Hermite>(*count, c, *t, *order, out);
}
void HERMITE_CRV_EVAL_2(const float* c, const float* t, const int32_t* order, float* out) {
  EvalClamped<Basis::Bernstein, 3>(3, c, *t, *order, out);
}
// Unlike the three evaluators above, this one goes to EvalSegment directly, so a t outside [0, 1]
// is not pulled back to the ends.
void HERMITE_CRV_EVAL_3(const float* c, const float* t, const int32_t* order, float* out) {
  EvalSegment<Basis::Power, float, 3>(3, c, *t, *order, out);
}

// Coefficients per coordinate run start value, end value, start derivative, end derivative.
// Nothing clamps t.
void GEO_HERMITE_EVAL(const float* c, const float* tp, const int32_t* n, float* out) {
  const float t = *tp, t2 = t * t, t3 = t2 * t;
  const float h1 = 2 * t3 - 3 * t2 + 1, h3 = t3 - 2 * t2 + t;
  // The last two weights are derived from the first two: h4 reduces to t3 - t2. At t = 0.5 the
  // four are 0.5, 0.5, 0.125 and -0.125.
  const float h2 = 1 - h1, h4 = t2 + h3 - t;
  for (int32_t i = 0; i < *n; ++i, c += 4)
    out[i] = static_cast<float>(static_cast<double>(h1) * c[0] + static_cast<double>(h2) * c[1] +
                                static_cast<double>(h3) * c[2] + static_cast<double>(h4) * c[3]);
}

// Power form with the highest power first: coefficients 1, 2, 3, 4 at t = 2 give 8 + 8 + 6 + 4 =
// 26.
void GEO_CUBIC_EVAL(const float* c, const float* tp, const int32_t* n, float* out) {
  const float t = *tp, t2 = t * t, t3 = t2 * t;
  for (int32_t i = 0; i < *n; ++i, c += 4)
    out[i] = static_cast<float>(static_cast<double>(t3) * c[0] + static_cast<double>(t2) * c[1] +
                                static_cast<double>(t) * c[2] + c[3]);
}

// First derivative of the same power form, so c[3] drops out; the vector is not normalised.
// Coefficients 1, 2, 3, 4 at t = 2 give 12 + 8 + 3 = 23.
void CUBIC_CRV_TANGENT(const float* c, const float* tp, float* out) {
  const double t = *tp;
  for (int i = 0; i < 3; ++i, c += 4) out[i] = static_cast<float>(3 * c[0] * t * t + 2 * c[1] * t + c[2]);
}

// Evaluates a planar piecewise cubic. The record holds the kind 2 in word 0, the segment count N
// in word 2, N + 1 breaks from word 3, then eight Hermite coefficients per segment, four for each
// coordinate. On status 1 out is left untouched.
void PW_CUBIC_EVAL_R(const void* record, const float* tp, const int32_t* orderp, float* out, int32_t* status) {
  const auto* words = static_cast<const int32_t*>(record);
  if (words[0] != 2) {
    *status = 1;
    return;
  }
  const int32_t n = words[2];
  const auto* reals = static_cast<const float*>(record);
  const float* breaks = reals + 3; // b0 .. bN
  const float t = *tp;
  // Finds the first break at or after t, so a t equal to an inner break belongs to the segment
  // ending there. With breaks 0, 1, 3, t = 1 gives j = 1. A t before the first break uses segment
  // 1 and one past the last uses segment N, both extrapolating.
  int32_t j = 1;
  while (j < n && !(breaks[j] >= t)) ++j;
  // Repeated breaks make a segment of no length, by which s could not be divided. The search moves
  // on to the next one with length and fails if none is left.
  while (std::fabs(breaks[j] - breaks[j - 1]) <= 1e-20f) {
    if (j >= n) {
      *status = 1;
      return;
    }
    ++j;
  }
  *status = 0;
  // The record's orders run 0..3; the basis block holds four rows.
  const int32_t order = std::clamp(*orderp, 0, 3);
  const float d = breaks[j] - breaks[j - 1];
  const double s = (static_cast<double>(t) - breaks[j - 1]) / d;
  // The sums below accumulate in out itself, so the rows to be filled must start at zero.
  utlclearwords(out, 2 * (order + 1));
  double basis[20];
  const int32_t rows = order + 1;
  HERMITE_BASIS_DBL(&s, &rows, basis);
  // Skips the three header words, the breaks and the earlier segments: for N = 2 and j = 2 the
  // offset is 3 + 3 + 8 = 14.
  const float* seg = reals + 3 + (n + 1) + 8 * (j - 1);
  // The basis differentiates by s, while the caller wants derivatives by t. Row r is therefore
  // divided by d to the power r: for d = 2 the second derivative is divided by 4.
  float scale = 1;
  for (int32_t r = 0; r <= order; ++r) {
    for (int c = 0; c < 2; ++c) {
      float& v = out[2 * r + c];
      for (int k = 0; k < 4; ++k) v = static_cast<float>(v + basis[4 * r + k] * seg[4 * c + k]);
      v /= scale;
    }
    scale *= d;
  }
}

} // extern "C"
