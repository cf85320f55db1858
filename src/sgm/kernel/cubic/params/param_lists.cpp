// Parameter lists: sorting with removal of near-duplicates, and the mapping
// of a sub-range's values back onto [0, 1].
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/sort_unique.h"
#include "utilities/util/array_sort.h"

namespace {

// Sorts parameter lists in place and carries the values of a sub-range over to [0, 1]. The
// PARAMS_SORT_UNIQUE entries share one routine and differ in mode, tolerance and flags, while
// PARAM_RESCALE stands apart and expects a list that is already ascending.
constexpr float kNearTolerance = 0.0001f;

using sort_unique::Mode;

void SortUnique(Mode mode, float tol, float* list, int32_t* n, const int32_t* flags) {
  sort_unique::SortUnique(mode, tol, list, n, flags,
                          [](float* l, int32_t* k) {
                            // The choice of sort depends on length alone: 15 values still go to
                            // the insertion sort, 16 to the quicksort.
                            if (*k <= 15)
                              MATH_INSERTION_SORT_REAL(l, k);
                            else
                              MATH_QUICKSORT_REAL(l, k);
                          });
}

} // namespace

extern "C" {

void PARAMS_SORT_UNIQUE(float* list, int32_t* n) { SortUnique(Mode::Unique, kNearTolerance, list, n, nullptr); }
void PARAMS_SORT_UNIQUE_A(float* list, int32_t* n) { SortUnique(Mode::SortOnly, kNearTolerance, list, n, nullptr); }
void PARAMS_SORT_UNIQUE_B(float* list, int32_t* n, const int32_t* flags) {
  SortUnique(Mode::Flagged, kNearTolerance, list, n, flags);
}
void PARAMS_SORT_UNIQUE_C(const float* tol, float* list, int32_t* n) {
  SortUnique(Mode::Unique, *tol, list, n, nullptr);
}

void PARAM_RESCALE(int32_t* n, float* list, const float* ap, const float* bp, const int32_t* reverse) {
  const float a = *ap, b = *bp;
  // A range that covers [0, 1] to within 0.0001 needs no mapping, only the optional reversal.
  if (!(a <= 0.0001f && b >= 0.9999f)) {
    const float d = b - a;
    if (std::fabs(d) <= 1e-20f) {
      list[0] = 0;
      list[1] = 1;
      return;
    }
    int64_t index = 0;
    const int32_t zero = 0;
    // The values are read from a copy because list is overwritten during the walk; if the
    // allocation fails, list and n stay unchanged.
    if (*n > 0 && MEM_ALLOC_WORDS(n, &zero, &index) != 0) return;
    const float* copy = *n > 0 ? PoolFloats(index) : nullptr;
    for (int32_t i = 0; i < *n; ++i) PoolFloats(index)[i] = list[i];
    // A missing neighbour of an end value counts as lying outside [a, b].
    const int32_t count = *n;
    int32_t out = 0;
    if (d > 0) {
      // With a = 0.25 and b = 0.75, the list 0, 0.2, 0.5, 0.8, 1 becomes 0, 0.5, 1: 0.2 and 0.8
      // are the outside neighbours that supply the ends.
      for (int32_t i = 0; i < count; ++i) {
        const float v = copy[i];
        if (v < a) {
          if (i + 1 < count && copy[i + 1] >= a) list[out++] = 0;
        } else if (v > b) {
          if (i > 0 && copy[i - 1] <= b) list[out++] = 1;
          break;
        } else {
          list[out++] = (v - a) / d;
        }
      }
    } else {
      // For a > b the walk runs from the back, so the results still ascend.
      for (int32_t i = count - 1; i >= 0; --i) {
        const float v = copy[i];
        if (v > a) {
          if (i > 0 && copy[i - 1] <= a) list[out++] = 0;
        } else if (v < b) {
          if (i + 1 < count && copy[i + 1] >= b) list[out++] = 1;
          break;
        } else {
          list[out++] = (v - a) / d;
        }
      }
    }
    *n = out;
    MEM_FREE_WORDS(&index);
  }
  if (*reverse != 0)
    for (int32_t i = 0, j = *n - 1; i <= j; ++i, --j) {
      const float x = list[i], y = list[j];
      list[i] = 1 - y;
      list[j] = 1 - x;
    }
}

} // extern "C"
