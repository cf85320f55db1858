#include "platform/kdb/page_memory.h"

#include <unistd.h>

#include <cstring>
#include <system_error>

#include "utilities/memory/large_array.h"

PageMemory::~PageMemory() {
  if (helper_.joinable()) {
    helper_.join();
    UnmapZeroed(ahead_, block_, true);
  }
  for (const Block& b : blocks_) UnmapZeroed(b.base, b.size, b.size >= block_);
}

char* PageMemory::take(int32_t size) {
  const size_t n = rounded(size);
  if (auto it = free_.find(n); it != free_.end() && !it->second.empty()) {
    char* p = it->second.back();
    it->second.pop_back();
    std::memset(p, 0, n);
    return p;
  }
  if (n > block_ / 4) return map(n);
  if (n > left_) {
    next_ = nextBlock();
    left_ = next_ ? block_ : 0;
    if (!next_) return nullptr;
  }
  char* p = next_;
  next_ += n;
  left_ -= n;
  return p;
}

void PageMemory::give(char* p, int32_t size) {
  if (p) free_[rounded(size)].push_back(p);
}

char* PageMemory::map(size_t n) {
  char* p = static_cast<char*>(MapZeroed(n, n >= block_));
  if (p) blocks_.push_back(Block{p, n});
  return p;
}

char* PageMemory::nextBlock() {
  char* p = nullptr;
  if (helper_.joinable()) {
    helper_.join();  // waits only when the store outruns the helper
    p = ahead_;
    ahead_ = nullptr;
    if (p) {
      blocks_.push_back(Block{p, block_});
      ++madeAhead_;
    }
  }
  if (!p) p = map(block_);
  if (!p) return nullptr;
  if (++shared_ >= 2) prepareAhead();
  return p;
}

void PageMemory::prepareAhead() {
  const size_t n = block_;
  try {
    helper_ = std::thread([this, n] {
      char* p = static_cast<char*>(MapZeroed(n, true));
      if (p) {
        // One write a page has the kernel clear the memory here.
        const size_t step = size_t(sysconf(_SC_PAGESIZE));
        for (size_t i = 0; i < n; i += step) reinterpret_cast<volatile char*>(p)[i] = 0;
      }
      ahead_ = p;
    });
  } catch (...) {
    // No thread (or no memory for its state): the next mapping is made
    // when it is needed.
  }
}
