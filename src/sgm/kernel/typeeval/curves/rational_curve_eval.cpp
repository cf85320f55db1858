// RationalBezier (109) and PieceWiseRationalPolynomialCurve (116)
// evaluation: the segment of t, its local parameter, and derivatives with
// respect to t, through the quotient rule where a weight is stored.
#include <algorithm>

#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Derivatives 0..last of a quotient a / w from those of a and w (w[0] != 0).
void Quotient(const double* a, const double* w, int last, double* c) {
  // Each line solves the Leibniz expansion of a = c * w for its highest derivative, so the entries
  // must be filled in ascending order. With a = {2, 3} and w = {2, 1}, c[0] is 1 and c[1] is (3 -
  // 1 * 1) / 2 = 1.
  c[0] = a[0] / w[0];
  if (last >= 1) c[1] = (a[1] - w[1] * c[0]) / w[0];
  if (last >= 2) c[2] = (a[2] - 2 * w[1] * c[1] - w[2] * c[0]) / w[0];
  if (last >= 3) c[3] = (a[3] - 3 * w[1] * c[2] - 3 * w[2] * c[1] - w[3] * c[0]) / w[0];
}

// Both evaluators keep their basis in a table of 100 doubles.
constexpr int32_t kBasisTable = 100;

} // namespace

extern "C" {

void CRV_EVAL_RATIONAL_BEZIER(const int32_t* data, const double* tp, const int32_t* order, double* result,
                              int32_t* status) {
  // After these three words come c + 1 breaks, b reals for the basis kernel, then the points. With
  // b = 4 and c = 2 they start at words 3, 6 and 10.
  const int32_t b = data[0], c = data[1], flag = data[2];
  // At order 3, b = 25 fills the table exactly and b = 26 is refused. The 64-bit product keeps a
  // large b from wrapping past the test.
  if (int64_t(b) * (int64_t(*order) + 1) > kBasisTable) {
    *status = 1;
    return;
  }
  *status = 0;
  const double t = *tp;
  // Only the interval search sees the rounded t. The local u uses the double, so next to a break
  // it can fall slightly outside 0..1.
  const float tf = static_cast<float>(t);
  const float* breaks = BlobReals(data, 3);
  const int32_t breakCount = c + 1;
  const int32_t l = PARAM_INTERVAL_FIND(&breakCount, breaks, &tf);
  const double h = double(breaks[l]) - breaks[l - 1];
  const double u = (t - breaks[l - 1]) / h;
  double acc[4][4];
  const int32_t sixteen = 16;
  ZERO_DBL_ARRAY(&acc[0][0], &sixteen);
  const int32_t last = std::clamp(*order, 0, 3), levels = last + 1;
  double table[kBasisTable];
  RATIONAL_BEZIER_KERNEL(&u, &b, &levels, BlobReals(data, c + 4), table);
  const int32_t stride = 3 + flag;
  // Neighbouring segments share an end point, so each starts b - 1 points after the one before.
  const float* p = BlobReals(data, c + b + 4 + int64_t(stride) * (b - 1) * (l - 1));
  for (int32_t j = 0; j < b; ++j, p += stride) {
    // Points are Cartesian: the weight scales each point once and forms the
    // denominator on its own.
    const double w = flag == 1 ? p[3] : 1.0;
    for (int r = 0; r < levels; ++r) {
      const double bw = table[r * b + j] * w;
      for (int q = 0; q < 3; ++q) acc[r][q] += bw * p[q];
      if (flag == 1) acc[r][3] += bw;
    }
  }
  double den[4] = {acc[0][3], acc[1][3], acc[2][3], acc[3][3]};
  if (flag == 1 && den[0] == 0) {
    *status = 1;
    return;
  }
  // Derivatives so far are by u; each order by t brings another factor 1 / h, so at h = 2 the
  // third is divided by 8.
  const double scale[4] = {1, 1 / h, 1 / (h * h), 1 / (h * h * h)};
  for (int q = 0; q < 3; ++q) {
    double a[4] = {acc[0][q], acc[1][q], acc[2][q], acc[3][q]}, d[4];
    if (flag == 1)
      Quotient(a, den, last, d);
    else
      std::copy(a, a + 4, d);
    for (int r = 0; r <= last; ++r) result[3 * r + q] = d[r] * scale[r];
  }
}

void PW_RATIONAL_CRV_KERNEL(const int32_t* kp, const int32_t* rational, const float* a, const double* u,
                            const int32_t* order, double* result) {
  // The caller must make sure that k * (last + 1) fits the table, since nothing is tested or
  // reported here.
  const int32_t k = *kp, last = std::clamp(*order, 0, 3);
  double table[kBasisTable];
  POWER_BASIS_N_DBL(kp, u, &last, table);
  const int components = *rational != 0 ? 4 : 3;
  double sums[4][4];
  for (int q = 0; q < components; ++q)
    for (int r = 0; r <= last; ++r) {
      double s = 0;
      const float* c = a + q * k;
      for (int32_t j = 0; j < k; ++j) s += table[r * k + j] * c[j];
      sums[q][r] = s;
    }
  // A zero weight leaves the sums undivided, where the Bezier evaluator reports status 1.
  const double w = *rational != 0 ? sums[3][0] : 0;
  for (int q = 0; q < 3; ++q) {
    double c[4];
    if (*rational != 0 && w != 0)
      Quotient(sums[q], sums[3], last, c);
    else
      std::copy(sums[q], sums[q] + last + 1, c);
    for (int r = 0; r <= last; ++r) result[3 * r + q] = c[r];
  }
}

void CRV_EVAL_PW_RATIONAL(const int32_t* data, const double* tp, const int32_t* order, double* result,
                          int32_t* status) {
  const int32_t k = data[0], m = data[1], flag = data[2];
  // A stored order beyond the basis table is refused rather than overrun.
  if (int64_t(k) * (std::clamp(*order, 0, 3) + 1) > kBasisTable) {
    *status = 1;
    return;
  }
  *status = 0;
  const double t = *tp;
  const float* breaks = BlobReals(data, 3);
  // A t on an inner break goes to the later segment: with breaks 0, 1, 2, t = 1 gives i = 2 and u
  // = 0. A t outside the breaks extrapolates the first or last segment.
  int32_t i = m - 1;
  for (int32_t j = 1; j <= m - 1; ++j)
    if (t < breaks[j]) {
      i = j;
      break;
    }
  const double h = double(breaks[i]) - breaks[i - 1];
  const double h2 = h * h, h3 = h2 * h;
  const double u = (t - breaks[i - 1]) / h;
  const float* span = BlobReals(data, m + 3 + int64_t(3 + flag) * k * (i - 1));
  PW_RATIONAL_CRV_KERNEL(&k, &flag, span, &u, order, result);
  for (int q = 0; q < 3; ++q) {
    if (*order >= 1) result[3 + q] /= h;
    if (*order >= 2) result[6 + q] /= h2;
    if (*order >= 3) result[9 + q] /= h3;
  }
}

} // extern "C"
