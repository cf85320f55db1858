#pragma once
// The bytes of the page cache's pages in memory. A large store holds
// hundreds of megabytes of pages: they are carved out of big zero-filled
// mappings, so that a new page needs no clearing and no mapping of its own,
// and the end gives everything back in a few unmaps. A page given back is
// kept for the next page of its size.
//
// The kernel clears a mapping's memory when it is first written, on the
// thread that writes it. Once a store has carved a quarter of its first
// mapping it is growing: a helper thread faults in the rest of that mapping
// from its end, then makes the next mapping and writes it once, and from
// then on stays one mapping ahead, so that the thread carving pages out of
// them waits less for the clearing. A store that fits in a quarter of one
// mapping starts no thread.
#include <cstddef>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <vector>

class PageMemory {
 public:
  static constexpr size_t kBlock = size_t(32) << 20;

  // block: the size of the shared mappings (a page above a quarter of it
  // gets a mapping of its own).
  explicit PageMemory(size_t block = kBlock) : block_(block) {}
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  ~PageMemory();

  // size zero bytes; null when there is no memory.
  char* take(int32_t size);
  void give(char* p, int32_t size);
  // Whether pages of size bytes are carved from the shared mappings.
  bool shared(int32_t size) const { return rounded(size) <= block_ / 4; }

  // How many shared mappings were made ahead on the helper and used.
  size_t blocksMadeAhead() const { return madeAhead_; }
  // Whether the helper is making (or has made) the next one.
  bool preparingAhead() const { return helper_.joinable(); }

 private:
  struct Block {
    char* base;
    size_t size;
  };

  static size_t rounded(int32_t size) { return (size_t(size) + 63) & ~size_t(63); }
  char* map(size_t n);
  char* nextBlock();
  // The next mapping, made on the helper; rest: what is left of the current
  // one, faulted in there first (null: nothing).
  void prepareAhead(char* rest, size_t restBytes);

  const size_t block_;
  std::vector<Block> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t shared_ = 0;  // shared mappings in use
  size_t madeAhead_ = 0;
  std::unordered_map<size_t, std::vector<char*>> free_;
  // The helper making the next shared mapping, and what it made (null when
  // the kernel had no memory); read only after joining it.
  std::thread helper_;
  char* ahead_ = nullptr;
};
