/*
 * Manages the id memory of the region code: a counter for arrays shared between objects, a list
 * wrapped around DbIntList, and plain id arrays. The list does not order itself: add() appends,
 * while contains(), insertSorted() and findPair() search by halving, so callers must sort first or
 * fill it by insertSorted() alone. List arrays and plain id arrays belong to different memory
 * applications, so an array passed on by moveTo() is freed with RegnFreeIntList, not RegnFreeIds.
 */
#include "regions/femeval/region_lists.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "regions/femeval/app_exceptions.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kListApplication = 7;

// Lexicographic order of tuples of Width ids, for qsort.
template <int32_t Width>
int compareTuples(const void* a, const void* b) {
  const int32_t* x = static_cast<const int32_t*>(a);
  const int32_t* y = static_cast<const int32_t*>(b);
  // Compares instead of subtracting, because the difference of two ids can overflow.
  for (int32_t i = 0; i < Width; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Index of the first tuple not below key (width ids a tuple), in [0, n].
int32_t lowerBound(const int32_t* items, int32_t n, const int32_t* key, int32_t width) {
  // Equal tuples move hi down, so the first of several is found: for 3, 7, 7, 9 and key 7, hi goes
  // from 4 to 2 to 1, then lo becomes 1, the result.
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t* t = items + static_cast<ptrdiff_t>(mid) * width;
    bool below = false;
    for (int32_t i = 0; i < width; ++i) {
      if (t[i] != key[i]) {
        below = t[i] < key[i];
        break;
      }
    }
    if (below)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool findTuple(const int32_t* items, int32_t n, const int32_t* key, int32_t width) {
  if (!items || n <= 0) return false;
  const int32_t at = lowerBound(items, n, key, width);
  // A key above all tuples gives n, which must be ruled out before the tuple is read.
  return at < n && std::memcmp(items + static_cast<ptrdiff_t>(at) * width, key, sizeof(int32_t) * width) == 0;
}

}  // namespace

RegnRefCount::RegnRefCount() { addRef(); }

void RegnRefCount::addRef() {
  // A new counter starts at 0 and is raised below, so its creator counts as the first owner.
  if (!counter_) {
    try {
      counter_ = new int32_t(0);
    } catch (const std::exception&) {
      throw RegnMemAllocExcept(static_cast<int32_t>(sizeof(int32_t)), kRegnMemAllocCode);
    }
  }
  ++*counter_;
}

void RegnRefCount::release() {
  if (!counter_) return;
  // When other owners remain, counter_ still points to their counter, so an object must release
  // its share only once.
  if (--*counter_ == 0) {
    freeBuffers();
    delete counter_;
    counter_ = nullptr;
  }
}

bool RegnRefCount::share(const RegnRefCount& other) {
  if (&other == this || (counter_ && other.counter_ == counter_)) return false;
  // Comes first because it may free this object's arrays; the concrete class must copy other's
  // pointers only after share() returns.
  release();
  counter_ = other.counter_;
  addRef();
  return true;
}

RegnIntList::~RegnIntList() { clear(); }

void RegnIntList::add(int32_t id) {
  const int32_t before = list_.count;
  listAdd(&list_, id);
  // An unchanged count is how a failed append shows itself.
  if (!list_.items || list_.count == before) throw RegnBadAllocExcept(__FILE__, __LINE__, kRegnBadAllocCode);
}

int32_t RegnIntList::insertSorted(int32_t id) {
  if (contains(id)) return 0;
  const int32_t before = list_.count;
  listInsertSorted(&list_, id);
  if (!list_.items || list_.count == before) throw RegnBadAllocExcept(__FILE__, __LINE__, kRegnBadAllocCode);
  return 1;
}

bool RegnIntList::contains(int32_t id) const { return RegnSortedIdFind(list_, id); }

void RegnIntList::sort() {
  if (list_.count > 1) RegnSortTuples(list_.items, list_.count, 1);
}

void RegnIntList::sortUnique() {
  if (list_.count < 2) return;
  sort();
  // Keeps the first of each run: 3, 7, 7, 9 becomes 3, 7, 9 with kept at 3. Only the count
  // shrinks, not the array.
  int32_t kept = 1;
  for (int32_t i = 1; i < list_.count; ++i)
    if (list_.items[i] != list_.items[kept - 1]) list_.items[kept++] = list_.items[i];
  list_.count = kept;
}

void RegnIntList::sortPairs() {
  if (list_.count > 2) RegnSortTuples(list_.items, list_.count, 2);
}

void RegnIntList::sortTriples() {
  if (list_.count > 3) RegnSortTuples(list_.items, list_.count, 3);
}

void RegnIntList::sortSextuples() {
  if (list_.count > 6) RegnSortTuples(list_.items, list_.count, 6);
}

bool RegnIntList::findPair(int32_t id, int32_t subId) const {
  const int32_t key[2] = {id, subId};
  // The halved count leaves out an odd last id: 5 ids are searched as 2 pairs.
  return findTuple(list_.items, list_.count / 2, key, 2);
}

void RegnIntList::rewind() { RegnRewindIntList(&list_); }

int32_t RegnIntList::next(int32_t* id) { return listNext(&list_, id); }

int32_t RegnIntList::nextDistinct(int32_t* id) { return listNextOther(&list_, id); }

// Overwrites target without freeing it, so target must hold no array of its own.
void RegnIntList::moveTo(DbIntList* target) {
  *target = list_;
  // Without this the destructor would free the array that target now owns.
  list_ = DbIntList{};
}

void RegnIntList::clear() { RegnFreeIntList(&list_); }

void RegnFreeIntList(DbIntList* list) {
  if (list->items) MemFree(kListApplication, list->items, __FILE__, __LINE__);
  *list = DbIntList{};
}

void RegnRewindIntList(DbIntList* list) {
  list->cursor = 0;
  list->last = 0;
}

bool RegnSortedIdFind(const DbIntList& list, int32_t id) { return findTuple(list.items, list.count, &id, 1); }

int32_t* RegnAllocIds(int32_t n, int32_t zeroFill, const char* file, int32_t line) {
  if (n <= 0) return nullptr;
  // Computed in 64 bits, since 1000000000 ids already take 4000000000 bytes.
  const uint64_t bytes = sizeof(int32_t) * static_cast<uint64_t>(n);
  auto* ids = static_cast<int32_t*>(
      MemAlloc(kRegnIdsApplication, bytes, file, line));
  if (!ids) throw RegnMemAllocExcept(static_cast<int32_t>(bytes), kRegnMemAllocCode);
  if (zeroFill) std::memset(ids, 0, bytes);
  return ids;
}

void RegnFreeIds(int32_t** ids) {
  if (!*ids) return;
  MemFree(kRegnIdsApplication, *ids, __FILE__, __LINE__);
  *ids = nullptr;
}

void RegnSortTuples(int32_t* ids, int32_t count, int32_t width) {
  // Division drops an incomplete tuple: 7 ids of width 3 sort as 2 tuples and the seventh stays
  // last.
  const int32_t tuples = count / width;
  if (tuples < 2) return;
  const size_t size = sizeof(int32_t) * static_cast<size_t>(width);
  switch (width) {
    case 1: std::qsort(ids, static_cast<size_t>(tuples), size, compareTuples<1>); break;
    case 2: std::qsort(ids, static_cast<size_t>(tuples), size, compareTuples<2>); break;
    case 3: std::qsort(ids, static_cast<size_t>(tuples), size, compareTuples<3>); break;
    case 6: std::qsort(ids, static_cast<size_t>(tuples), size, compareTuples<6>); break;
    // Any other width leaves the ids as they are, without an error.
    default: break;
  }
}
