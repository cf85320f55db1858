// Parameter lists: sorting with removal of near-duplicates, and the mapping
// of a sub-range's values back onto [0, 1].
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/array_sort.h"

namespace {

constexpr float kNearTolerance = 0.0001f;
constexpr int32_t kIndexTable = 1000;

enum class Mode { Unique, SortOnly, Flagged };

bool Near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

// Drops flagged values lying near any other value; the rest keep their order.
void FlaggedPrefilter(float* list, int32_t* n, const int32_t* flags) {
  std::vector<float> kept;
  for (int32_t i = 0; i < *n; ++i) {
    bool drop = false;
    for (int32_t j = 0; j < *n && flags[i] != 0 && !drop; ++j) drop = j != i && Near(list[j], list[i], kNearTolerance);
    if (!drop) kept.push_back(list[i]);
  }
  for (size_t i = 0; i < kept.size(); ++i) list[i] = kept[i];
  *n = static_cast<int32_t>(kept.size());
}

void SortUnique(Mode mode, float tol, float* list, int32_t* n, const int32_t* flags) {
  if (mode == Mode::Flagged) FlaggedPrefilter(list, n, flags);
  if (*n <= 1) return;
  if (*n <= 15)
    MATH_INSERTION_SORT_REAL(list, n);
  else
    MATH_QUICKSORT_REAL(list, n);
  if (mode == Mode::SortOnly) return;
  auto droppable = [&](int32_t i) { return mode != Mode::Flagged || flags[i] == 1; };
  if (*n <= kIndexTable) {
    // Each value against its sorted predecessor, kept or not.
    int32_t keep[kIndexTable];
    int32_t kept = 0;
    keep[kept++] = 0;
    for (int32_t i = 1; i < *n; ++i)
      if (!(Near(list[i], list[i - 1], tol) && droppable(i))) keep[kept++] = i;
    if (kept < *n)
      for (int32_t k = 0; k < kept; ++k) list[k] = list[keep[k]];
    *n = kept;
    return;
  }
  // Longer lists: against the last value kept, compacted as it goes.
  int32_t last = 0;
  for (int32_t i = 1; i < *n; ++i)
    if (!(Near(list[i], list[last], tol) && droppable(i))) list[++last] = list[i];
  *n = last + 1;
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
  if (!(a <= 0.0001f && b >= 0.9999f)) {
    const float d = b - a;
    if (std::fabs(d) <= 1e-20f) {
      list[0] = 0;
      list[1] = 1;
      return;
    }
    int64_t index = 0;
    const int32_t zero = 0;
    if (*n > 0 && MEM_ALLOC_WORDS(n, &zero, &index) != 0) return;
    const float* copy = *n > 0 ? PoolFloats(index) : nullptr;
    for (int32_t i = 0; i < *n; ++i) PoolFloats(index)[i] = list[i];
    // A missing neighbour of an end value counts as lying outside [a, b].
    const int32_t count = *n;
    int32_t out = 0;
    if (d > 0) {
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
