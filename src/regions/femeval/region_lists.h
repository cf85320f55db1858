#pragma once
// Id arrays and lists of the region code: shared ownership of arrays among
// copies made by assignment, a growable sortable id list, and the
// allocation of id arrays (memory application 33).
#include <cstdint>

#include "db/util/int_list.h"

inline constexpr int32_t kRegnIdsApplication = 33;

// Objects that share arrays share one counter; the last release frees the
// arrays (freeBuffers) and the counter. Only assignment shares: a new object
// has a counter of its own. Each concrete destructor calls release() itself,
// so that its own freeBuffers runs.
class RegnRefCount {
 public:
  RegnRefCount();
  RegnRefCount(const RegnRefCount&) = delete;
  virtual ~RegnRefCount() = default;
  virtual void freeBuffers() = 0;

 protected:
  void addRef();
  void release();
  // Shares other's counter (after releasing this object's own); the
  // concrete class then copies other's pointers and fields. False when
  // nothing changed (the same object or already sharing).
  bool share(const RegnRefCount& other);
  RegnRefCount& operator=(const RegnRefCount&) = delete;

 private:
  int32_t* counter_ = nullptr;
};

// A growable list of ids (memory application 7) with a read cursor.
class RegnIntList {
 public:
  RegnIntList() = default;
  RegnIntList(const RegnIntList&) = delete;
  RegnIntList& operator=(const RegnIntList&) = delete;
  virtual ~RegnIntList();

  void add(int32_t id);
  // 1 when the id was added, 0 when it was present.
  int32_t insertSorted(int32_t id);
  bool contains(int32_t id) const;
  void sort();
  void sortUnique();
  // Consecutive tuples of 2, 3 or 6 ids in lexicographic order; an
  // incomplete trailing tuple stays where it is.
  void sortPairs();
  void sortTriples();
  void sortSextuples();
  bool findPair(int32_t id, int32_t subId) const;
  void rewind();
  // 1 and the next id, 0 at the end.
  int32_t next(int32_t* id);
  // The same, skipping ids equal to the one returned before.
  int32_t nextDistinct(int32_t* id);
  // Hands the array and the counters to target; this list becomes empty.
  void moveTo(DbIntList* target);
  void clear();
  int32_t count() const { return list_.count; }
  const int32_t* items() const { return list_.items; }

 private:
  DbIntList list_{};
};

// Frees a list's array (application 7) and empties it; rewinding sets the
// cursor and the last value to 0.
void RegnFreeIntList(DbIntList* list);
void RegnRewindIntList(DbIntList* list);

// Binary search in the ascending items of a list.
bool RegnSortedIdFind(const DbIntList& list, int32_t id);

// n ids (zeroed with zeroFill set), or null for n <= 0; RegnMemAllocExcept
// (67001003) when there is no memory.
// The caller's file and line name the block (the builtins serve every
// compiler the build takes, std::source_location not all of them).
int32_t* RegnAllocIds(int32_t n, int32_t zeroFill, const char* file = __builtin_FILE(), int32_t line = __builtin_LINE());
// Frees *ids when present and empties the pointer.
void RegnFreeIds(int32_t** ids);

// Sorts count / width tuples of width (1, 2, 3 or 6) ids in place,
// lexicographically; a trailing incomplete tuple stays last.
void RegnSortTuples(int32_t* ids, int32_t count, int32_t width);
