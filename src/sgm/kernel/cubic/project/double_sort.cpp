// Double-precision sorting of crossing lists: insertion, a quicksort without
// recursion over a three-value partition, and the unique family.
#include <algorithm>
#include <utility>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/sort_unique.h"

namespace {

constexpr double kNear = 1e-6;

// Handed to SortUnique as its sorter; short lists skip the partitioning.
void SortAscending(double* values, int32_t* n) {
  if (*n < 16)
    SORT_DBL_INSERTION(values, n);
  else
    SORT_DBL_QUICK(values, n);
}

void Unique(sort_unique::Mode mode, double* values, int32_t* n, const int32_t* flags) {
  sort_unique::SortUnique(mode, kNear, values, n, flags, SortAscending);
}

} // namespace

extern "C" {

// The strict comparison leaves equal values in their order and stops the shifting early on nearly
// sorted input.
void SORT_DBL_INSERTION(double* values, const int32_t* n) {
  for (int32_t j = 1; j < *n; ++j) {
    const double key = values[j];
    int32_t i = j - 1;
    for (; i >= 0 && values[i] > key; --i) values[i + 1] = values[i];
    values[i + 1] = key;
  }
}

// lo and *hi count from 1. On return *hi is the pivot's final position, with nothing larger before
// it and nothing smaller after it.
void SORT_DBL_PARTITION(double* values, const int32_t* lo, int32_t* hi) {
  double* x = values - 1; // x(1..n)
  const int32_t l = *lo, h = *hi, mid = (l + h) / 2;
  double s[3] = {x[l], x[mid], x[h]};
  std::sort(s, s + 3);
  // The median goes to the front as pivot, the smallest to the middle and the largest to the end:
  // 9, 5, 7 become 7, 5, 9. The end values stop both scans below, which have no bounds checks.
  x[l] = s[1];
  x[mid] = s[0];
  x[h] = s[2];
  const double pivot = s[1];
  int32_t i = l, j = h;
  for (;;) {
    do ++i; while (x[i] < pivot);
    do --j; while (x[j] > pivot);
    if (i >= j) break;
    std::swap(x[i], x[j]);
  }
  // x[j] isn't larger than the pivot, so it may move to the front.
  std::swap(x[l], x[j]);
  *hi = j;
}

void SORT_DBL_QUICK(double* values, const int32_t* n) {
  if (*n < 2) return;
  struct Range {
    int32_t lo, hi;
  };
  // The larger part is stacked and the smaller one handled next, so each level at least halves the
  // range; 24 entries suffice for up to 2^28 values.
  Range stack[24];
  int32_t depth = 0;
  Range cur{1, *n};
  for (;;) {
    while (cur.hi - cur.lo > 15) {
      int32_t p = cur.hi;
      SORT_DBL_PARTITION(values, &cur.lo, &p);
      // The pivot is in its final place and belongs to neither part.
      const Range left{cur.lo, p - 1}, right{p + 1, cur.hi};
      const bool leftLarger = left.hi - left.lo >= right.hi - right.lo;
      stack[depth++] = leftLarger ? left : right;
      cur = leftLarger ? right : left;
    }
    const int32_t count = cur.hi - cur.lo + 1;
    if (count > 1) SORT_DBL_INSERTION(values + cur.lo - 1, &count);
    if (depth == 0) return;
    cur = stack[--depth];
  }
}

void SORT_DBL_UNIQUE(double* values, int32_t* n) { Unique(sort_unique::Mode::Unique, values, n, nullptr); }
void SORT_DBL(double* values, int32_t* n) { Unique(sort_unique::Mode::SortOnly, values, n, nullptr); }
void SORT_DBL_UNIQUE_FLAGGED(double* values, int32_t* n, const int32_t* flags) {
  Unique(sort_unique::Mode::Flagged, values, n, flags);
}

} // extern "C"
