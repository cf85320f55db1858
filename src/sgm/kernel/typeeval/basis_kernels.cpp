// Break-interval search, power bases of any length and double zero-fill,
// shared by the polynomial and rational evaluators.
#include <algorithm>
#include <cstring>

#include "sgm/kernel/typeeval/type_eval.h"

extern "C" {

// Gives the 1-based interval holding t and passes over repeated breaks. With breaks 0, 0, 1, 2 and
// t = 1, the test 1 < 1 fails at i = 2, so the answer is 3. A t below the first break gets the
// first interval of non-zero width.
int32_t PARAM_INTERVAL_FIND(const int32_t* n, const float* x, const float* t) {
  if (*n < 2) return 0;
  for (int32_t i = 1; i <= *n - 1; ++i) {
    if (x[i - 1] == x[i]) continue;
    if (*t < x[i]) return i;
  }
  return *n - 1;
}

void POWER_BASIS_N_DBL(const int32_t* n, const double* tp, const int32_t* g, double* table) {
  const int32_t count = *n, columns = std::clamp(*g, 0, 3) + 1;
  if (count < 1) return;
  const double t = *tp;
  double* b[4] = {table, table + count, table + 2 * count, table + 3 * count};
  b[0][0] = 1;
  for (int L = 1; L < columns; ++L) b[L][0] = 0;
  // Each running power starts at t and is first used in the row where its column reaches t to the
  // first power: rows 2, 3, 4 and 5 for q0 to q3. Earlier rows are constants. With t = 2, row 4
  // holds 8, 12, 12, 6.
  double q0 = t, q1 = t, q2 = t, q3 = t;
  for (int32_t i = 2; i <= count; ++i) {
    const double m = i - 1;
    b[0][i - 1] = q0;
    q0 *= t;
    if (columns > 1) {
      if (i == 2) {
        b[1][i - 1] = 1;
      } else {
        b[1][i - 1] = m * q1;
        q1 *= t;
      }
    }
    if (columns > 2) {
      if (i <= 3) {
        b[2][i - 1] = i == 2 ? 0 : 2;
      } else {
        b[2][i - 1] = m * (m - 1) * q2;
        q2 *= t;
      }
    }
    if (columns > 3) {
      if (i <= 4) {
        b[3][i - 1] = i == 4 ? 6 : 0;
      } else {
        b[3][i - 1] = m * (m - 1) * (m - 2) * q3;
        q3 *= t;
      }
    }
  }
}

void zero_dbl_array(double* a, int32_t n) {
  if (a == nullptr || n <= 0) return;
  a[0] = 0;
  // Doubling block copies from the zeroed front.
  for (int64_t b = 1; b < n; b *= 2) std::memcpy(a + b, a, sizeof(double) * std::min<int64_t>(b, n - b));
}

void ZERO_DBL_ARRAY(double* a, const int32_t* n) { zero_dbl_array(a, *n); }

} // extern "C"
