#pragma once
// Scratch arrays of the builders, taken from the word pool and released on
// scope exit.
#include <cstdint>

#include "utilities/memory/word_pool.h"

class PoolWords {
 public:
  explicit PoolWords(int64_t words) {
    if (words > 0 && words <= INT32_MAX) {
      const int32_t n = static_cast<int32_t>(words), noClear = 0;
      if (MEM_ALLOC_WORDS(&n, &noClear, &index_) != 0) index_ = 0;
    }
  }
  ~PoolWords() { MEM_FREE_WORDS(&index_); }
  PoolWords(const PoolWords&) = delete;
  PoolWords& operator=(const PoolWords&) = delete;
  explicit operator bool() const { return index_ != 0; }
  template <typename T>
  T* at(int64_t index) const {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(mempoolbase()) + static_cast<uintptr_t>(index - 1) * 4);
  }
  float* words() const { return at<float>(index_); }
  // The array from its first 8-byte boundary on.
  double* doubles() const {
    int64_t i = index_;
    memaligndouble(mempoolbase(), &i);
    return at<double>(i);
  }

 private:
  int64_t index_ = 0;
};

