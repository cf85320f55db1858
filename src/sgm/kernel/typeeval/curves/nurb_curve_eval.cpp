// NurbCurve (102) evaluation: span search, the triangular basis table,
// derivative control values and the quotient rule for rational curves, in a
// scratch array of the word pool kept between calls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

NurbCurveScratch scratch;

double* PoolDoubles(int64_t index) {
  return reinterpret_cast<double*>(reinterpret_cast<uintptr_t>(mempoolbase()) +
                                   static_cast<uintptr_t>(index - 1) * 4);
}

bool Allocate() {
  if (scratch.capacity > INT32_MAX) return false;
  const int32_t words = static_cast<int32_t>(scratch.capacity), noClear = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noClear, &index) != 0) return false;
  scratch.index = index;
  scratch.address = PoolDoubles(index);
  memaligndouble(mempoolbase(), &index);
  scratch.aligned = index;
  scratch.allocated = true;
  return true;
}

} // namespace

const NurbCurveScratch& NurbCurveScratchState() { return scratch; }

void NurbCurveScratchReset() {
  if (scratch.allocated) MEM_FREE_WORDS(&scratch.index);
  scratch = NurbCurveScratch{};
}

namespace {

// The span index s of the general kernel: the first of knots 2..n above tf,
// n when none is. The probes are std::upper_bound's, in the same order, so
// the answer is the same for any knot array; without branches, since the
// walks ask at scattered parameters.
inline int32_t SpanAbove(const float* knots, int32_t n, float tf) {
  const float* first = knots + 1;
  int32_t len = n - 1;
  while (len > 0) {
    const int32_t half = len >> 1;
    const bool right = !(tf < first[half]);
    first = right ? first + half + 1 : first;
    len = right ? len - half - 1 : half;
  }
  return static_cast<int32_t>(first - knots);
}

// The span s at tf: 1 before the first knot or for a single control point,
// else the first non-empty interval i < n with knot(i) <= t < knot(i + 1),
// which ends at the first of knots 2..n above t.
inline int32_t SpanIndex(int32_t n, int32_t k, const float* knots, float tf) {
  if (n + k < 2 || n == 1 || knots[0] > tf) return 1;
  return SpanAbove(knots, n, tf);
}

// The triangular basis table at t of the span after knot D, as cell(L, i)
// for levels i = 1..k, over a table of zeros. Near-zero values are flushed,
// and a knot interval of no length leaves its cell and the carry alone.
template <typename Cell>
inline void BasisTable(int32_t k, const float* knots, int32_t D, double t, Cell cell) {
  auto knot = [knots](int32_t i) { return knots[i - 1]; };
  cell(k, 1) = 1;
#pragma GCC unroll 8
  for (int32_t i = 2; i <= k; ++i) {
    double carry = 0;
#pragma GCC unroll 8
    for (int32_t L = k; L >= k - i + 1; --L) {
      double& c = cell(L, i);
      if (L == k - i + 1) {
        c = carry;
      } else {
        const double delta = double(knot(D + L + i - 1)) - knot(D + L);
        if (std::fabs(delta) <= 1e-6) continue;
        const double alpha = (t - knot(D + L)) / delta;
        const double N = alpha * cell(L, i - 1);
        c = L < k ? N + carry : N;
        carry = cell(L, i - 1) - N;
      }
      if (std::fabs(c) < 1e-6) c = 0;
    }
  }
}

// The factor of level i's difference of control values j - 1 and j: 0 over
// a knot interval of no length, where the basis is zero.
inline double DifferenceFactor(int32_t k, const float* knots, int32_t s, int32_t D, int32_t j, int32_t i) {
  const double delta = double(knots[s + j - i]) - knots[D + j - 1];
  return std::fabs(delta) > 1e-6 ? (k - i + 1) / delta : 0.0;
}

// The kernel for points in 3D with k and the order fixed: the general
// body's arithmetic, term for term and in the same order, on small tables of
// its own (unrolled, kept in registers) with the three coordinates carried
// together; a rational curve carries its weighted coordinates and weights
// together (the weight tables are the general body's Y, V). It runs in two
// steps: the span's control differences, which depend on the span alone,
// then the basis table and the sums at t.
template <int32_t K, bool Rational>
constexpr int32_t kCoordinates = Rational ? 4 : 3;

// x[i - 1][j - 1][g]: the level-i control differences of the span s (from
// control point D + 1), of the weights at g = 3.
template <int32_t K, int32_t Levels, bool Rational>
inline void SpanDifferences(const float* knots, int32_t s, int32_t D, const float* points, const float* weights,
                            double (&x)[Levels][K][kCoordinates<K, Rational>]) {
  constexpr int32_t k = K, levels = Levels, G = kCoordinates<K, Rational>;
#pragma GCC unroll 8
  for (int32_t j = 0; j < k; ++j) {
    const double w = Rational ? double(weights[D + j]) : 1.0;
#pragma GCC unroll 3
    for (int g = 0; g < 3; ++g) x[0][j][g] = points[3 * (D + j) + g] * w;
    if constexpr (Rational) x[0][j][3] = w;
  }
#pragma GCC unroll 8
  for (int32_t i = 2; i <= levels; ++i)
#pragma GCC unroll 8
    for (int32_t j = i; j <= k; ++j) {
      const double f = DifferenceFactor(k, knots, s, D, j, i);
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) x[i - 1][j - 1][g] = f * (x[i - 2][j - 1][g] - x[i - 2][j - 2][g]);
    }
}

// The point and derivatives up to Order at t from the span's differences.
// basis(j, i) is the table's cell (j, i); only levels k - Order..k are read.
template <int32_t K, int32_t Order, bool Rational, int32_t Levels, typename Basis>
inline void SpanSums(const double (&x)[Levels][K][kCoordinates<K, Rational>], Basis basis, double* result) {
  constexpr int32_t k = K, G = kCoordinates<K, Rational>;
  static_assert(Levels >= (K < Order + 1 ? K : Order + 1));
  // a[r][g]: the r-th derivative of coordinate g, and of the weight
  // function at g = 3.
  double a[Order + 1][G];
#pragma GCC unroll 8
  for (int32_t i = 1; i <= Order + 1; ++i) {
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) a[i - 1][g] = 0;
    if (i <= k)
#pragma GCC unroll 8
      for (int32_t j = i; j <= k; ++j) {
        const double b = basis(j, k - i + 1);
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) a[i - 1][g] += x[i - 1][j - 1][g] * b;
      }
  }
  if constexpr (!Rational) {
#pragma GCC unroll 4
    for (int32_t r = 0; r <= Order; ++r)
#pragma GCC unroll 3
      for (int g = 0; g < 3; ++g) result[r * 3 + g] = a[r][g];
  } else {
    double V[Order + 1];
#pragma GCC unroll 4
    for (int32_t r = 0; r <= Order; ++r) V[r] = a[r][3];
    if (std::fabs(V[0]) <= 1e-20) return;
    const double inv = 1 / V[0];
#pragma GCC unroll 3
    for (int g = 0; g < 3; ++g) {
      double C[4];
      C[0] = a[0][g] * inv;
      if constexpr (Order >= 1) C[1] = (a[1][g] - C[0] * V[1]) * inv;
      if constexpr (Order >= 2) C[2] = (a[2][g] - 2 * C[1] * V[1] - C[0] * V[2]) * inv;
      if constexpr (Order >= 3) C[3] = (a[3][g] - 3 * C[2] * V[1] - 3 * C[1] * V[2] - C[0] * V[3]) * inv;
#pragma GCC unroll 4
      for (int32_t r = 0; r <= Order; ++r) result[r * 3 + g] = C[r];
    }
  }
}

template <int32_t K, int32_t Order, bool Rational, int32_t Levels>
inline void SpanResult(const float* knots, int32_t D, double t, const double (&x)[Levels][K][kCoordinates<K, Rational>],
                       double* result) {
  double T[K][K] = {}; // T[L - 1][i - 1]
  BasisTable(K, knots, D, t, [&T](int32_t L, int32_t i) -> double& { return T[L - 1][i - 1]; });
  SpanSums<K, Order, Rational, Levels>(x, [&T](int32_t L, int32_t i) { return T[L - 1][i - 1]; }, result);
}

// The table's last two levels at t over a span whose knot differences are
// all of some length: the same operations as BasisTable on each cell, two
// cells a step, cell L in lane L - 1 + K % 2. Lanes a level does not use
// hold zeros (their difference is 1), so that they give zeros and carry
// nothing. Levels K and K - 1 are left in table[0] and table[1].
typedef double Pair __attribute__((vector_size(16)));

template <int32_t K>
inline void PlainBasisLevels(const double* knots, const double (*deltas)[8], double t, double (&table)[2][8]) {
  constexpr int32_t P = K + K % 2, pad = K % 2;
  // The levels in registers: pairs of cells, lane L - 1 + pad.
  Pair num[P / 2], level[P / 2];
#pragma GCC unroll 4
  for (int32_t q = 0; q < P / 2; ++q) {
    num[q] = t - *reinterpret_cast<const Pair*>(knots + 2 * q);
    level[q] = Pair{0, 0};
  }
  level[P / 2 - 1][1] = 1;
#pragma GCC unroll 8
  for (int32_t i = 2; i <= K; ++i) {
    if (i == K) {
#pragma GCC unroll 4
      for (int32_t q = 0; q < P / 2; ++q) *reinterpret_cast<Pair*>(table[1] + 2 * q) = level[q];
    }
    // Cells K - i + 1..K: the pairs from the top down that hold them.
    const int32_t low = pad + K - i;
    Pair above = Pair{0, 0};
#pragma GCC unroll 4
    for (int32_t q = P / 2 - 1; q >= 0; --q) {
      if (2 * q + 1 < low) break;
      const Pair pv = level[q];
      const Pair alpha = num[q] / *reinterpret_cast<const Pair*>(deltas[i - 1] + 2 * q);
      const Pair N = alpha * pv;
      const Pair carry = pv - N;
      // The carry of the cell above each: lane 1 of this pair for lane 0,
      // lane 0 of the pair above for lane 1.
      Pair c = N + __builtin_shufflevector(carry, above, 1, 2);
      above = carry;
      const auto flush = (c < 1e-6) & (c > -1e-6);
      level[q] = flush ? Pair{0, 0} : c;
    }
  }
#pragma GCC unroll 4
  for (int32_t q = 0; q < P / 2; ++q) *reinterpret_cast<Pair*>(table[0] + 2 * q) = level[q];
}

template <int32_t K, int32_t Order, bool Rational>
void NurbKernel3(int32_t n, const float* knots, double t, const float* points, const float* weights,
                 double* result) {
  constexpr int32_t levels = K < Order + 1 ? K : Order + 1;
  const int32_t s = SpanIndex(n, K, knots, static_cast<float>(t));
  const int32_t D = std::max(s - K, 0);
  double x[levels][K][kCoordinates<K, Rational>];
  SpanDifferences<K, levels, Rational>(knots, s, D, points, weights, x);
  SpanResult<K, Order, Rational, levels>(knots, D, t, x, result);
}

// The fixed-order kernel for order 0 to 3; false for any other order.
template <int32_t K, bool Rational>
bool NurbKernel3(int32_t n, const float* knots, double t, const float* points, const float* weights, int32_t order,
                 double* result) {
  switch (order) {
  case 0: NurbKernel3<K, 0, Rational>(n, knots, t, points, weights, result); return true;
  case 1: NurbKernel3<K, 1, Rational>(n, knots, t, points, weights, result); return true;
  case 2: NurbKernel3<K, 2, Rational>(n, knots, t, points, weights, result); return true;
  case 3: NurbKernel3<K, 3, Rational>(n, knots, t, points, weights, result); return true;
  default: return false;
  }
}

// One body for every order; orders up to 8 (degree 7) get it with k fixed at
// compile time, so that its small loops unroll.
template <int32_t K>
void NurbKernel(const int32_t* np, const int32_t* kp, const float* knots, const double* tp, double* T0,
                     const int32_t* dp, const float* points, const float* weights, double* X0, double* Y0,
                     const int32_t* rationalp, double* A0, double* V0, const int32_t* orderp, double* result) {
  // The tables never overlap each other or the result.
  double* __restrict T = T0;
  double* __restrict X = X0;
  double* __restrict Y = Y0;
  double* __restrict A = A0;
  double* __restrict V = V0;
  const int32_t n = *np, k = K > 0 ? K : *kp, d = *dp, order = *orderp;
  const bool rational = *rationalp == 1;
  if constexpr (K > 0) {
    if (!rational && d == 3 && NurbKernel3<K, false>(n, knots, *tp, points, weights, order, result)) return;
    if (rational && d == 3 && NurbKernel3<K, true>(n, knots, *tp, points, weights, order, result)) return;
  }
  const double t = *tp;
  auto t_ = [=](int32_t L, int32_t i) -> double& { return T[(L - 1) + k * (i - 1)]; };
  auto x_ = [=](int32_t j, int32_t i) -> double& { return X[(j - 1) + k * (i - 1)]; };
  auto y_ = [=](int32_t j, int32_t i) -> double& { return Y[(j - 1) + k * (i - 1)]; };
  std::fill(T, T + k * k, 0.0);
  const int32_t s = SpanIndex(n, k, knots, static_cast<float>(t));
  const int32_t D = std::max(s - k, 0);
  const int32_t levels = std::min(k, order + 1);
  // Factors of the derivative differences: on the stack for the usual orders.
  double stackFactors[K > 0 ? K * K : 1] = {};
  std::vector<double> heapFactors(K > 0 ? 0 : size_t(k) * k);
  double* factors = K > 0 ? stackFactors : heapFactors.data();
  auto factor = [=](int32_t j, int32_t i) -> double& { return factors[(j - 1) + k * (i - 1)]; };

  for (int32_t G = 1; G <= d; ++G) {
    const bool first = G == 1;
    if (first) BasisTable(k, knots, D, t, t_);
    for (int32_t j = 1; j <= k; ++j) {
      const int32_t p = D + j - 1;
      const double w = rational ? weights[p] : 1.0;
      x_(j, 1) = points[p * d + G - 1] * w;
      if (first && rational) y_(j, 1) = w;
    }
    if (first) {
      // The difference factors depend on the knots alone: once for every
      // coordinate. Over a knot interval of no length the basis below is
      // zero, and the factor 0 leaves no term over from an earlier call.
      for (int32_t i = 2; i <= levels; ++i)
        for (int32_t j = i; j <= k; ++j) factor(j, i) = DifferenceFactor(k, knots, s, D, j, i);
    }
    for (int32_t i = 2; i <= levels; ++i)
      for (int32_t j = 1; j <= k; ++j) {
        if (j < i) {
          x_(j, i) = 0;
          if (first && rational) y_(j, i) = 0;
          continue;
        }
        const double f = factor(j, i);
        x_(j, i) = f * (x_(j, i - 1) - x_(j - 1, i - 1));
        if (first && rational) y_(j, i) = f * (y_(j, i - 1) - y_(j - 1, i - 1));
      }
    for (int32_t i = 1; i <= order + 1; ++i) {
      double a = 0, v = 0;
      // Rows above i hold zeros in both tables.
      if (i <= k) {
        for (int32_t j = i; j <= k; ++j) a += x_(j, i) * t_(j, k - i + 1);
        if (first && rational)
          for (int32_t j = i; j <= k; ++j) v += y_(j, i) * t_(j, k - i + 1);
      }
      A[i - 1] = a;
      if (first && rational) V[i - 1] = v;
    }
    double* out = result + G - 1;
    if (!rational) {
      for (int32_t r = 0; r <= order; ++r) out[r * d] = A[r];
      continue;
    }
    if (std::fabs(V[0]) <= 1e-20) continue;
    double C[5] = {};
    const double inv = 1 / V[0];
    for (int32_t r = 0; r <= order; ++r) {
      double c;
      switch (r) {
      case 0: c = A[0] * inv; break;
      case 1: c = (A[1] - C[0] * V[1]) * inv; break;
      case 2: c = (A[2] - 2 * C[1] * V[1] - C[0] * V[2]) * inv; break;
      case 3: c = (A[3] - 3 * C[2] * V[1] - 3 * C[1] * V[2] - C[0] * V[3]) * inv; break;
      case 4: c = (A[4] - 4 * C[3] * V[1] - 6 * C[2] * V[2] - 4 * C[1] * V[3] - C[0] * V[4]) * inv; break;
      default: c = A[r] / V[r]; break;
      }
      if (r < 5) C[r] = c;
      out[r * d] = c;
    }
  }
}

} // namespace

NurbSpanEvaluator::NurbSpanEvaluator(const int32_t* data) {
  n_ = data[0];
  k_ = data[1];
  const bool rational = data[3] == 1;
  if (data[2] != 3 || k_ < 2 || k_ > 8 || n_ < 1) return;
  knots_ = BlobReals(data, 4);
  // The span search is a binary one: the span kept is the one it would find
  // only where the knots do not decrease.
  for (int32_t i = 1; i < n_ + k_; ++i)
    if (!(knots_[i - 1] <= knots_[i])) return;
  weights_ = BlobReals(data, n_ + k_ + 4);
  points_ = BlobReals(data, n_ + k_ + 4 + int64_t(n_) * data[3]);
  switch (k_ * 2 + (rational ? 1 : 0)) {
  case 4: run_ = &Run<2, false>; break;
  case 5: run_ = &Run<2, true>; break;
  case 6: run_ = &Run<3, false>; break;
  case 7: run_ = &Run<3, true>; break;
  case 8: run_ = &Run<4, false>; break;
  case 9: run_ = &Run<4, true>; break;
  case 10: run_ = &Run<5, false>; break;
  case 11: run_ = &Run<5, true>; break;
  case 12: run_ = &Run<6, false>; break;
  case 13: run_ = &Run<6, true>; break;
  case 14: run_ = &Run<7, false>; break;
  case 15: run_ = &Run<7, true>; break;
  case 16: run_ = &Run<8, false>; break;
  default: run_ = &Run<8, true>; break;
  }
}

template <int32_t K, bool Rational>
void NurbSpanEvaluator::Run(const NurbSpanEvaluator& e, double t, int32_t order, double* result) {
  constexpr int32_t G = kCoordinates<K, Rational>;
  static_assert(2 * K * G <= int32_t(sizeof e.spans_[0].x / sizeof e.spans_[0].x[0]));
  const float tf = static_cast<float>(t);
  Span* span = &e.spans_[e.current_];
  if (!(span->lo <= tf && tf < span->hi)) {
    e.current_ ^= 1;
    span = &e.spans_[e.current_];
  }
  auto& x = *reinterpret_cast<double(*)[2][K][G]>(span->x);
  if (!(span->lo <= tf && tf < span->hi)) {
    // The span SpanIndex gives at tf, and the values of tf that it gives
    // it for.
    const int32_t n = e.n_, s = SpanIndex(n, K, e.knots_, tf);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const bool one = n + K < 2 || n == 1;
    span->lo = one || s < 2 ? -inf : e.knots_[s - 1];
    span->hi = one || s >= n ? inf : e.knots_[s];
    span->D = std::max(s - K, 0);
    SpanDifferences<K, 2, Rational>(e.knots_, s, span->D, e.points_, e.weights_, x);
    // BasisTable's knot differences of this span, by level and cell.
    const float* kn = e.knots_ + span->D;
    constexpr int32_t pad = K % 2;
    bool plain = true;
    span->knots[0] = 0;
#pragma GCC unroll 8
    for (int32_t L = 1; L <= K; ++L) span->knots[pad + L - 1] = kn[L - 1];
#pragma GCC unroll 8
    for (int32_t i = 1; i <= K; ++i) {
      span->deltas[i - 1][0] = 1;
#pragma GCC unroll 8
      for (int32_t L = 1; L <= K; ++L) {
        double& delta = span->deltas[i - 1][pad + L - 1];
        delta = 1;
        if (i < 2 || L < K - i + 2) continue;
        delta = double(kn[L + i - 2]) - kn[L - 1];
        plain = plain && std::fabs(delta) > 1e-6;
      }
    }
    span->plain = plain;
  }
  if (span->plain) {
    alignas(16) double table[2][8];
    PlainBasisLevels<K>(span->knots, span->deltas, t, table);
    const double* last = table[0] + K % 2;
    const double* next = table[1] + K % 2;
    const auto basis = [last, next](int32_t L, int32_t i) { return i == K ? last[L - 1] : next[L - 1]; };
    if (order == 0)
      SpanSums<K, 0, Rational, 2>(x, basis, result);
    else
      SpanSums<K, 1, Rational, 2>(x, basis, result);
    return;
  }
  if (order == 0)
    SpanResult<K, 0, Rational, 2>(e.knots_, span->D, t, x, result);
  else
    SpanResult<K, 1, Rational, 2>(e.knots_, span->D, t, x, result);
}

extern "C" {

void NURB_CRV_KERNEL(const int32_t* np, const int32_t* kp, const float* knots, const double* tp, double* T0,
                     const int32_t* dp, const float* points, const float* weights, double* X0, double* Y0,
                     const int32_t* rationalp, double* A0, double* V0, const int32_t* orderp, double* result) {
  switch (*kp) {
  case 2: NurbKernel<2>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 3: NurbKernel<3>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 4: NurbKernel<4>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 5: NurbKernel<5>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 6: NurbKernel<6>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 7: NurbKernel<7>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  case 8: NurbKernel<8>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result); break;
  default: NurbKernel<0>(np, kp, knots, tp, T0, dp, points, weights, X0, Y0, rationalp, A0, V0, orderp, result);
  }
}

void CRV_EVAL_NURB(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status) {
  *status = 0;
  const int32_t n = data[0], k = data[1], flag = data[3];
  const int64_t m = std::max<int64_t>(k, *order + 1);
  const int64_t need = 6 * int64_t(k) * k + 4 * m + 1;
  if (!scratch.allocated && !Allocate()) {
    *status = 1;
    return;
  }
  if (need > scratch.capacity) {
    MEM_FREE_WORDS(&scratch.index);
    scratch.allocated = false;
    scratch.capacity = need + 10;
    if (!Allocate()) {
      *status = 1;
      return;
    }
  }
  double* T = PoolDoubles(scratch.aligned);
  double* X = T + k * k;
  double* Y = X + k * k;
  double* A = Y + k * k;
  double* V = A + m;
  const float* knots = BlobReals(data, 4);
  const float* weights = BlobReals(data, n + k + 4);
  const float* points = BlobReals(data, n + k + 4 + int64_t(n) * flag);
  NURB_CRV_KERNEL(&n, &k, knots, t, T, data + 2, points, weights, X, Y, data + 3, A, V, order, result);
}

} // extern "C"
