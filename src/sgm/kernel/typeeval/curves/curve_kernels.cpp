// Polynomial space curves and Bernstein bases of any degree, shared by the
// CATIA and rational Bezier evaluators.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// A real power: exponent 0 gives 1, a negative exponent 0.
double Power(double x, int e) {
  if (e < 0) return 0;
  double p = 1;
  for (int i = 0; i < e; ++i) p *= x;
  return p;
}

} // namespace

extern "C" {

void POLY_CRV_EVAL_DBL(const int32_t* n, const double* a, const double* t, const int32_t* order, double* result) {
  // Orders outside 0..3 are clamped; rows is the highest derivative, so rows + 1 rows are filled.
  const int32_t count = *n, rows = std::clamp(*order, 0, 3);
  // At order 3 the four rows leave room for 25 coefficients.
  double table[100];
  POWER_BASIS_N_DBL(n, t, &rows, table);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r <= rows; ++r) {
      double s = 0;
      // Coefficients are grouped by coordinate, the result by derivative.
      for (int32_t i = 0; i < count; ++i) s += table[r * count + i] * a[c * count + i];
      result[3 * r + c] = s;
    }
}

void RATIONAL_BEZIER_KERNEL(const double* up, const int32_t* n, const int32_t* levels, const float* binomials,
                            double* table) {
  const double u = *up, w = 1 - u;
  // A count of rows, not an order: 1 asks for the values alone.
  const int32_t count = *n, lv = std::min(*levels, 4);
  for (int32_t j = 0; j < count; ++j) {
    const int k = count - 1 - j;
    const double beta = binomials[j];
    const double m = Power(u, j), o = Power(w, k);
    table[j] = beta * m * o;
    if (lv < 2) continue;
    // w falls as u rises, so odd derivatives of its power carry a minus sign.
    const double m1 = j * Power(u, j - 1), o1 = -k * Power(w, k - 1);
    // Product rule. For count 3, j = 1, binomial 2 and u = 0.25: 2 * (0.75 * 1 - 1 * 0.25) = 1,
    // the slope of 2u(1 - u).
    table[count + j] = beta * (o * m1 + o1 * m);
    if (lv < 3) continue;
    const double m2 = j * (j - 1) * Power(u, j - 2), o2 = k * (k - 1) * Power(w, k - 2);
    table[2 * count + j] = beta * (o2 * m + (o * m2 + 2 * o1 * m1));
    if (lv < 4) continue;
    const double m3 = j * (j - 1) * (j - 2) * Power(u, j - 3), o3 = -k * (k - 1) * (k - 2) * Power(w, k - 3);
    table[3 * count + j] = beta * (o3 * m + m3 * o + 3 * o1 * m2 + 3 * o2 * m1);
  }
}

} // extern "C"
