// NurbCurve (102) evaluation: span search, the triangular basis table,
// derivative control values and the quotient rule for rational curves, in a
// scratch array of the word pool kept between calls.
#include <algorithm>
#include <cmath>
#include <cstdint>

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

extern "C" {

void NURB_CRV_KERNEL(const int32_t* np, const int32_t* kp, const float* knots, const double* tp, double* T,
                     const int32_t* dp, const float* points, const float* weights, double* X, double* Y,
                     const int32_t* rationalp, double* A, double* V, const int32_t* orderp, double* result) {
  const int32_t n = *np, k = *kp, d = *dp, order = *orderp;
  const bool rational = *rationalp == 1;
  const double t = *tp;
  const float tf = static_cast<float>(t);
  auto knot = [knots](int32_t i) { return knots[i - 1]; };
  auto t_ = [T, k](int32_t L, int32_t i) -> double& { return T[(L - 1) + k * (i - 1)]; };
  auto x_ = [X, k](int32_t j, int32_t i) -> double& { return X[(j - 1) + k * (i - 1)]; };
  auto y_ = [Y, k](int32_t j, int32_t i) -> double& { return Y[(j - 1) + k * (i - 1)]; };
  std::fill(T, T + k * k, 0.0);

  int32_t s = n;
  if (n + k < 2 || n == 1 || knot(1) > tf) {
    s = 1;
  } else {
    for (int32_t i = 1; i <= n - 1; ++i) {
      if (knot(i) == knot(i + 1)) continue;
      if (knot(i) <= tf && tf < knot(i + 1)) {
        s = i;
        break;
      }
    }
  }
  const int32_t D = std::max(s - k, 0);
  t_(k, 1) = 1;
  const int32_t levels = std::min(k, order + 1);

  for (int32_t G = 1; G <= d; ++G) {
    const bool first = G == 1;
    if (first) {
      for (int32_t i = 2; i <= k; ++i) {
        double carry = 0;
        for (int32_t L = k; L >= k - i + 1; --L) {
          if (L == k - i + 1) {
            t_(L, i) = carry;
          } else {
            const double delta = double(knot(D + L + i - 1)) - knot(D + L);
            if (std::fabs(delta) <= 1e-6) continue;
            const double alpha = (t - knot(D + L)) / delta;
            const double N = alpha * t_(L, i - 1);
            t_(L, i) = L < k ? N + carry : N;
            carry = t_(L, i - 1) - N;
          }
          if (std::fabs(t_(L, i)) < 1e-6) t_(L, i) = 0;
        }
      }
    }
    for (int32_t j = 1; j <= k; ++j) {
      const int32_t p = D + j - 1;
      const double w = rational ? weights[p] : 1.0;
      x_(j, 1) = points[p * d + G - 1] * w;
      if (first && rational) y_(j, 1) = w;
    }
    for (int32_t i = 2; i <= levels; ++i)
      for (int32_t j = 1; j <= k; ++j) {
        double xv = 0, yv = 0;
        if (j >= i) {
          const double delta = double(knot(s + j - i + 1)) - knot(D + j);
          // Over a knot interval of no length the basis below is zero: no
          // term is left over from an earlier call.
          if (std::fabs(delta) > 1e-6) {
            const double f = (k - i + 1) / delta;
            xv = f * (x_(j, i - 1) - x_(j - 1, i - 1));
            if (first && rational) yv = f * (y_(j, i - 1) - y_(j - 1, i - 1));
          }
        }
        x_(j, i) = xv;
        if (first && rational) y_(j, i) = yv;
      }
    for (int32_t i = 1; i <= order + 1; ++i) {
      double a = 0, v = 0;
      if (i <= k)
        for (int32_t j = 1; j <= k; ++j) {
          a += x_(j, i) * t_(j, k - i + 1);
          if (first && rational) v += y_(j, i) * t_(j, k - i + 1);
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
    for (int32_t r = 0; r <= order; ++r) {
      double c;
      switch (r) {
      case 0: c = A[0] / V[0]; break;
      case 1: c = (A[1] - C[0] * V[1]) / V[0]; break;
      case 2: c = (A[2] - 2 * C[1] * V[1] - C[0] * V[2]) / V[0]; break;
      case 3: c = (A[3] - 3 * C[2] * V[1] - 3 * C[1] * V[2] - C[0] * V[3]) / V[0]; break;
      case 4: c = (A[4] - 4 * C[3] * V[1] - 6 * C[2] * V[2] - 4 * C[1] * V[3] - C[0] * V[4]) / V[0]; break;
      default: c = A[r] / V[r]; break;
      }
      if (r < 5) C[r] = c;
      out[r * d] = c;
    }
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
