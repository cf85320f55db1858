#pragma once
// The cubic bases with their first three derivatives as 4 x 4 tables (row r
// the r-th derivative), shared by the basis entries and the patch
// evaluators, which inline them.
#include <algorithm>

namespace cubic_basis {

using Rows = double[4][4];

inline void Hermite(double t, Rows& rows) {
  const Rows r = {{t * t * (2 * t - 3) + 1, 1 - (t * t * (2 * t - 3) + 1), t * (t - 1) * (t - 1), t * t * (t - 1)},
                  {6 * t * (t - 1), -6 * t * (t - 1), (1 - 3 * t) * (1 - t), t * (3 * t - 2)},
                  {6 * (2 * t - 1), -6 * (2 * t - 1), 6 * t - 4, 6 * t - 2},
                  {12, -12, 6, 6}};
  std::copy(&r[0][0], &r[0][0] + 16, &rows[0][0]);
}

inline void Bernstein(double t, Rows& rows) {
  const double s = 1 - t;
  const Rows r = {{s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t},
                  {-3 * s * s, 3 * s * (1 - 3 * t), 3 * t * (2 - 3 * t), 3 * t * t},
                  {6 * s, 18 * t - 12, 6 - 18 * t, 6 * t},
                  {-6, 18, -18, 6}};
  std::copy(&r[0][0], &r[0][0] + 16, &rows[0][0]);
}

inline void Power(double t, Rows& rows) {
  const Rows r = {{t * t * t, t * t, t, 1}, {3 * t * t, 2 * t, 1, 0}, {6 * t, 2, 0, 0}, {6, 0, 0, 0}};
  std::copy(&r[0][0], &r[0][0] + 16, &rows[0][0]);
}

// The first `rows` rows of a basis block (a fifth row, the fourth
// derivatives, is zero).
inline void Fill(const Rows& table, int rows, double* basis) {
  const int given = std::min(rows, 4);
  for (int r = 0; r < given; ++r)
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) basis[4 * r + k] = table[r][k];
  if (rows == 5)
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) basis[16 + k] = 0.0;
}

} // namespace cubic_basis
