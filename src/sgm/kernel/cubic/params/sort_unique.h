#pragma once
// The shared body of the kernel's sort-and-unique routines over single- and
// double-precision lists: an optional prefilter of flagged values, a sort,
// then the drop of values near their sorted predecessor.
#include <cmath>
#include <cstdint>
#include <vector>

namespace sort_unique {

enum class Mode { Unique, SortOnly, Flagged };

template <class T>
bool Near(T a, T b, T tol) {
  return std::fabs(a - b) <= tol;
}

// Drops flagged values lying near any other value; the rest keep their order.
template <class T>
void FlaggedPrefilter(T tol, T* list, int32_t* n, const int32_t* flags) {
  std::vector<T> kept;
  for (int32_t i = 0; i < *n; ++i) {
    bool drop = false;
    for (int32_t j = 0; j < *n && flags[i] != 0 && !drop; ++j) drop = j != i && Near(list[j], list[i], tol);
    if (!drop) kept.push_back(list[i]);
  }
  for (size_t i = 0; i < kept.size(); ++i) list[i] = kept[i];
  *n = static_cast<int32_t>(kept.size());
}

// sort(list, n) orders the list ascending; flags are read by sorted position.
template <class T, class Sort>
void SortUnique(Mode mode, T tol, T* list, int32_t* n, const int32_t* flags, Sort sort) {
  constexpr int32_t kIndexTable = 1000;
  if (mode == Mode::Flagged) FlaggedPrefilter(tol, list, n, flags);
  if (*n <= 1) return;
  sort(list, n);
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

} // namespace sort_unique
