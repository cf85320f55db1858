// In-place inversion of small dense matrices by Gauss-Jordan elimination with
// full pivoting. Matrices are stored by columns: A(i, j) at i + n j (from 0).
#include <cmath>
#include <memory>
#include <utility>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/vector_math.h"

namespace {

// Work records of one inversion; small systems keep them on the stack.
constexpr int32_t kStackOrder = 12;

struct PivotRecord {
  int32_t row;
  int32_t column;
};

// Inverts w (n x n, by columns) in place. Returns 1 when no pivot is left: an
// exact zero, or only NaN among the remaining entries (w then holds the
// partly reduced matrix); else 0 with the smallest pivot magnitude in
// minPivot.
int32_t GaussJordanInvert(double* w, int32_t n, bool* marked, PivotRecord* steps, double* minPivot) {
  auto at = [w, n](int32_t i, int32_t j) -> double& { return w[i + static_cast<size_t>(n) * j]; };
  for (int32_t k = 0; k < n; ++k) marked[k] = false;
  double smallest = 0;
  for (int32_t step = 0; step < n; ++step) {
    int32_t r = -1, c = -1;
    double m = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (marked[i]) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (marked[j]) continue;
        double v = std::fabs(at(i, j));
        if (v > m) {
          m = v;
          r = i;
          c = j;
        }
      }
    }
    // NaN compares false with everything: a matrix of NaN has no pivot.
    if (r < 0 || m == 0) return 1;
    if (step == 0 || m < smallest) smallest = m;
    marked[c] = true;
    if (r != c)
      for (int32_t j = 0; j < n; ++j) std::swap(at(r, j), at(c, j));
    steps[step] = {r, c};
    double p = at(c, c);
    at(c, c) = 1;
    for (int32_t j = 0; j < n; ++j) at(c, j) /= p;
    for (int32_t l = 0; l < n; ++l) {
      if (l == c) continue;
      double f = at(l, c);
      if (f == 0) continue;
      at(l, c) = 0;
      for (int32_t j = 0; j < n; ++j) at(l, j) -= f * at(c, j);
    }
  }
  for (int32_t step = n - 1; step >= 0; --step) {
    auto [r, c] = steps[step];
    if (r != c)
      for (int32_t i = 0; i < n; ++i) std::swap(at(i, r), at(i, c));
  }
  *minPivot = smallest;
  return 0;
}

// Runs the inversion with its work records on the stack for small orders and
// on the heap beyond. With direct null, copyIn fills a double work copy and
// copyOut takes it back, whatever the outcome.
template <class CopyIn, class CopyOut>
int32_t InvertWith(int32_t n, double tol, double* direct, CopyIn copyIn, CopyOut copyOut) {
  const size_t cells = static_cast<size_t>(n) * n;
  double stackCells[kStackOrder * kStackOrder];
  bool stackMarks[kStackOrder];
  PivotRecord stackSteps[kStackOrder];
  std::unique_ptr<double[]> heapCells;
  std::unique_ptr<bool[]> heapMarks;
  std::unique_ptr<PivotRecord[]> heapSteps;
  bool* marks = stackMarks;
  PivotRecord* steps = stackSteps;
  double* w = direct ? direct : stackCells;
  if (n > kStackOrder) {
    heapMarks = std::make_unique<bool[]>(n);
    heapSteps = std::make_unique<PivotRecord[]>(n);
    marks = heapMarks.get();
    steps = heapSteps.get();
    if (!direct) {
      heapCells = std::make_unique<double[]>(cells);
      w = heapCells.get();
    }
  }
  if (!direct) copyIn(w, cells);
  double minPivot = 0;
  int32_t status = GaussJordanInvert(w, n, marks, steps, &minPivot);
  if (status == 0 && tol >= minPivot) status = 1;
  if (!direct) copyOut(w, cells);
  return status;
}

} // namespace

extern "C" void STORE_DBL_AS_REAL(const double* x, float* r) { MATH_DBL_TO_REAL(*x, r); }

extern "C" void MATRIX_INVERT(float* a, const int32_t* n, const float* tol, int32_t* status) {
  if (*n < 1) {
    *status = 1;
    return;
  }
  *status = InvertWith(
      *n, *tol, nullptr,
      [a](double* w, size_t cells) {
        for (size_t i = 0; i < cells; ++i) w[i] = a[i];
      },
      [a](const double* w, size_t cells) {
        for (size_t i = 0; i < cells; ++i) STORE_DBL_AS_REAL(&w[i], &a[i]);
      });
}

extern "C" void MATRIX_INVERT_D(double* a, const int32_t* n, const double* tol, int32_t* status) {
  if (*n < 1) {
    *status = 1;
    return;
  }
  *status = InvertWith(*n, *tol, a, [](double*, size_t) {}, [](const double*, size_t) {});
}
