#pragma once
// The cubic bases with their first three derivatives as 4 x 4 tables (row r
// the r-th derivative), shared by the basis entries, the segment evaluators
// and the patch evaluators, which inline them. A row count fills only the
// first rows: a point with its tangent needs two of the four.
#include <algorithm>
#include <cstdint>

namespace cubic_basis {

using Rows = double[4][4];

inline void Set(double* row, double a, double b, double c, double d) {
  row[0] = a, row[1] = b, row[2] = c, row[3] = d;
}

inline void Hermite(double t, Rows& rows, int count = 4) {
  Set(rows[0], t * t * (2 * t - 3) + 1, 1 - (t * t * (2 * t - 3) + 1), t * (t - 1) * (t - 1), t * t * (t - 1));
  if (count < 2) return;
  Set(rows[1], 6 * t * (t - 1), -6 * t * (t - 1), (1 - 3 * t) * (1 - t), t * (3 * t - 2));
  if (count < 3) return;
  Set(rows[2], 6 * (2 * t - 1), -6 * (2 * t - 1), 6 * t - 4, 6 * t - 2);
  if (count < 4) return;
  Set(rows[3], 12, -12, 6, 6);
}

inline void Bernstein(double t, Rows& rows, int count = 4) {
  const double s = 1 - t;
  Set(rows[0], s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t);
  if (count < 2) return;
  Set(rows[1], -3 * s * s, 3 * s * (1 - 3 * t), 3 * t * (2 - 3 * t), 3 * t * t);
  if (count < 3) return;
  Set(rows[2], 6 * s, 18 * t - 12, 6 - 18 * t, 6 * t);
  if (count < 4) return;
  Set(rows[3], -6, 18, -18, 6);
}

inline void Power(double t, Rows& rows, int count = 4) {
  Set(rows[0], t * t * t, t * t, t, 1);
  if (count < 2) return;
  Set(rows[1], 3 * t * t, 2 * t, 1, 0);
  if (count < 3) return;
  Set(rows[2], 6 * t, 2, 0, 0);
  if (count < 4) return;
  Set(rows[3], 6, 0, 0, 0);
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

enum class Basis { Hermite, Bernstein, Power };

template <Basis kind>
inline void Table(double t, Rows& rows, int count) {
  if constexpr (kind == Basis::Hermite)
    Hermite(t, rows, count);
  else if constexpr (kind == Basis::Bernstein)
    Bernstein(t, rows, count);
  else
    Power(t, rows, count);
}

// A cubic segment of count coordinates, one 4-value block each: values and
// derivatives up to min(order, 3) into out, the basis rows computed only as
// far. A count known at compile time (kCount) lets the loops unroll, as the
// evaluators run per sample, and takes two rows at a time in the two lanes
// of a vector: each lane sums its row in the same order as alone.
template <Basis kind, class Out, int32_t kCount = 0>
[[gnu::always_inline]] inline void EvalSegment(int32_t count, const float* c, double t, int32_t order, Out* out) {
  const int32_t top = std::clamp(order, 0, 3);
  Rows basis;
  Table<kind>(t, basis, top + 1);
  constexpr auto at = [](int j) { return kind == Basis::Power ? 3 - j : j; };
  auto single = [&](int32_t r) __attribute__((always_inline)) {
#pragma GCC unroll 3
    for (int32_t i = 0; i < count; ++i) {
      double sum = 0;
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) sum += basis[r][at(j)] * c[4 * i + j];
      out[r * count + i] = static_cast<Out>(sum);
    }
  };
  if constexpr (kCount > 0) {
    count = kCount;
    using Pair = double __attribute__((vector_size(16)));
    int32_t r = 0;
    for (; r + 1 <= top; r += 2) {
      Pair b[4];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) b[j] = Pair{basis[r][at(j)], basis[r + 1][at(j)]};
#pragma GCC unroll 3
      for (int32_t i = 0; i < kCount; ++i) {
        Pair sum = {0, 0};
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
          const double x = c[4 * i + j];
          sum += b[j] * Pair{x, x};
        }
        out[r * kCount + i] = static_cast<Out>(sum[0]);
        out[(r + 1) * kCount + i] = static_cast<Out>(sum[1]);
      }
    }
    if (r <= top) single(r);
  } else {
    for (int32_t r = 0; r <= top; ++r) single(r);
  }
}

} // namespace cubic_basis
