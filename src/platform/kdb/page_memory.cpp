#include "platform/kdb/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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
  // A store that has carved a quarter of its first mapping is growing: the
  // helper faults in the rest of that mapping, from its end, while this
  // thread carves from the front, and then makes the next one.
  if (shared_ == 1 && !helper_.joinable() && block_ - left_ >= block_ / 4) prepareAhead(next_, left_);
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
  if (++shared_ >= 2) prepareAhead(nullptr, 0);
  return p;
}

// The whole pages of [from, from + bytes) made resident without writing to
// them (the thread that takes pages there may be writing), last first; left
// to the first writes where the kernel cannot.
static void populateBackwards(char* from, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(page - 1);
  constexpr uintptr_t kPiece = uintptr_t(2) << 20;
  while (end > begin) {
    const uintptr_t start = end - begin > kPiece ? end - kPiece : begin;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0) return;
    end = start;
  }
#else
  (void)from, (void)bytes;
#endif
}

void PageMemory::prepareAhead(char* rest, size_t restBytes) {
  const size_t n = block_;
  try {
    helper_ = std::thread([this, n, rest, restBytes] {
      if (rest) populateBackwards(rest, restBytes);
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
