#pragma once
// A zero-filled array tracked under the composite application for the
// life of the object (room for one element at least).
#include "utilities/memory/tracked_alloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

inline constexpr int32_t kMemCompositeApplication = 30;

template <typename T>
struct TrackedArray {
  T* p = nullptr;
  explicit TrackedArray(int32_t n) {
    const size_t bytes = sizeof(T) * static_cast<size_t>(std::max(n, 1));
    p = static_cast<T*>(MemAlloc(kMemCompositeApplication, bytes, __FILE__, __LINE__));
    if (p) std::memset(p, 0, bytes);
  }
  ~TrackedArray() {
    if (p) MemFree(kMemCompositeApplication, p, __FILE__, __LINE__);
  }
  TrackedArray(const TrackedArray&) = delete;
  TrackedArray& operator=(const TrackedArray&) = delete;
};

