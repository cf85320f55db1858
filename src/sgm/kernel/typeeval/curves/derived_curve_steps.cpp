// Evaluation steps of the curves built on other geometry: the offset curve
// (113) from its base curve's point and derivatives, and the (u, v) curve of
// a CurveOnSurface (110) of the Hermite-chain form.
#include <cmath>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Evaluates curves that depend on other geometry. CRV_EVAL_OFFSET_SEG takes the base curve's rows
// already evaluated, forms a unit normal from the record's direction and the tangent, asks
// DistanceLaw for the distance and combines them by the product rule. CRV_EVAL_COS_UV works alone:
// it finds the segment by its breakpoints, sums a cubic Hermite basis and rescales the
// derivatives. Both read integers and reals from the same word array and report failure through
// status.
void Cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The distance law d, d', d'' at t; status non-zero when a law curve fails.
int32_t DistanceLaw(const int32_t* data, double t, int32_t order, double* d) {
  d[0] = d[1] = d[2] = 0;
  const int32_t kind = data[1];
  const bool mapped = data[2] == 1;
  auto real = [&](int32_t w) { return static_cast<double>(BlobReal(data, w)); };
  if (kind == 1) {
    d[0] = real(6);
    return 0;
  }
  // The map cubic s(t) and its rate.
  const int32_t c = kind == 2 ? 10 : 8;
  double s = t, rate = 1;
  if (mapped) {
    const double c3 = real(c), c2 = real(c + 1), c1 = real(c + 2), c0 = real(c + 3);
    s = ((c3 * t + c2) * t + c1) * t + c0;
    rate = (3 * c3 * t + 2 * c2) * t + c1;
  }
  if (kind == 2) {
    const double d0 = real(6), s0 = real(7), d1 = real(8), s1 = real(9);
    // With d0 = 1, d1 = 5, s0 = 0, s1 = 2 and s = 0.5 this gives 1 + 0.25 * 4 = 2; s0 and s1 must
    // differ.
    d[0] = d0 + ((s - s0) / (s1 - s0)) * (d1 - d0);
    d[1] = rate * (d1 - d0) / (s1 - s0);
    return 0;
  }
  double law[kCurveEvalDoubles] = {};
  int32_t status = 0;
  // Word 7 is a 1-based offset from the start of this record to the law curve.
  SgmEvalCurveD(data + data[7] - 1, s, order, law, &status);
  if (status != 0) return status;
  // Word 6 picks, counting from 1, the coordinate that serves as the distance: 2 reads y.
  const int32_t h = data[6] - 1;
  for (int32_t r = 0; r <= order && r <= 2; ++r) d[r] = law[3 * r + h];
  return 0;
}

} // namespace

extern "C" {

void CRV_EVAL_OFFSET_SEG(const int32_t* data, const double* t, const double* base, const int32_t* order,
                         double* result, int32_t* status) {
  const double* P = base;
  const double* P1 = base + 3;
  const double* P2 = base + 6;
  const double* P3 = base + 9;
  // The tangent has no direction at zero speed, so that case fails before the division.
  const double L = std::sqrt(Dot(P1, P1));
  if (L <= 1e-36) {
    *status = 1;
    return;
  }
  const double T[3] = {P1[0] / L, P1[1] / L, P1[2] / L};
  const double D[3] = {BlobReal(data, 3), BlobReal(data, 4), BlobReal(data, 5)};
  double M[3];
  Cross(D, T, M);
  // Vanishes when D is parallel to the tangent, which leaves no normal to offset along.
  const double m = static_cast<float>(std::sqrt(Dot(M, M)));
  if (m <= 1e-36) {
    *status = 1;
    return;
  }
  const double N[3] = {M[0] / m, M[1] / m, M[2] / m};
  *status = 0;
  const int32_t k = *order;
  double N1[3] = {}, N2[3] = {};
  if (k >= 1) {
    // a is the rate of change of L, so T1 is the quotient rule applied to P1 / L; b below is the
    // rate of a.
    const double a = Dot(P2, T);
    double T1[3];
    for (int c = 0; c < 3; ++c) T1[c] = (P2[c] - a * T[c]) / L;
    Cross(D, T1, N1);
    if (k >= 2) {
      const double b = Dot(T1, P2) + Dot(P3, T);
      double T2[3];
      for (int c = 0; c < 3; ++c) T2[c] = (P3[c] - 2 * a * T1[c] - b * T[c]) / L;
      Cross(D, T2, N2);
    }
  }
  double d[3];
  if (const int32_t st = DistanceLaw(data, *t, k, d); st != 0) {
    *status = st;
    return;
  }
  for (int c = 0; c < 3; ++c) {
    result[c] = P[c] + d[0] * N[c];
    if (k >= 1) result[3 + c] = P1[c] + d[1] * N[c] + d[0] * N1[c];
    if (k >= 2) result[6 + c] = P2[c] + d[2] * N[c] + 2 * d[1] * N1[c] + d[0] * N2[c];
    if (k >= 3) result[9 + c] = 0;
  }
}

void CRV_EVAL_COS_UV(const int32_t* data, const double* t, const int32_t* order, double* result,
                     int32_t* status) {
  const int32_t form = data[0], n = data[2];
  if ((form != 2 && form != 12) || n <= 0) {
    *status = 1;
    return;
  }
  auto brk = [&](int32_t i) { return static_cast<double>(BlobReal(data, 3 + i)); };
  // The default covers t beyond the last break. A t on a break takes the segment that ends there,
  // and a t before the first break takes segment 1.
  int32_t i = n;
  for (int32_t j = 1; j <= n; ++j) {
    if (*t <= brk(j)) {
      i = j;
      break;
    }
  }
  double h = brk(i) - brk(i - 1);
  // Skips forward over segments of no length, and fails if the last one is reached without a
  // usable width.
  while (std::fabs(h) <= 1e-20) {
    if (i == n) {
      *status = 1;
      return;
    }
    ++i;
    h = brk(i) - brk(i - 1);
  }
  *status = 0;
  const double w = (*t - brk(i - 1)) / h;
  const int32_t values = 2 * (*order + 1), rows = *order + 1;
  ZERO_DBL_ARRAY(result, &values);
  double basis[20];
  HERMITE_BASIS_DBL(&w, &rows, basis);
  // Three head words and n + 1 breaks come first, then 8 reals a segment, four for u and four for
  // v: n = 3, i = 2 starts at 15.
  const int32_t seg = n + 4 + 8 * (i - 1);
  for (int32_t c = 0; c < 2; ++c) {
    for (int32_t r = 0; r <= *order; ++r) {
      for (int32_t j = 0; j < 4; ++j) result[2 * r + c] += basis[4 * r + j] * BlobReal(data, seg + 4 * c + j);
    }
  }
  for (int32_t r = 1; r <= *order; ++r) {
    // The basis is differentiated by w = (t - start) / h, so going back to t divides by a power of
    // h: h = 0.5 divides first derivatives by 0.5 and second ones by 0.25.
    const double f = r == 1 ? h : r == 2 ? h * h : std::pow(h, 3.0);
    result[2 * r] /= f;
    result[2 * r + 1] /= f;
  }
}

} // extern "C"
