#pragma once
// Page cache of an open database file. Pages hold the record store's bytes
// inside the same SQLite file as the rows. A page is loaded into memory on
// first access and stays there until the file is closed, so an address handed
// out stays valid while the page lives (locking a page promises exactly that
// to the caller). Only pages marked dirty through addrForWrite are written
// back at commit; a rollback brings every page back to its committed state.
// Each stored page carries a checksum of its sizes and bytes, written with
// it and checked whenever it is read: a damaged page is refused, never used.
// The cache of the open file is Database::getCacheFile() (database.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;

// Results of the page layer. 0 is success; cacheResult (kdb_result.h) turns
// the others into a KdbResult.
enum KdfResult : int32_t {
  KdfSuccess = 0,
  KdfNoSuchPage = 1,    // the page number names no live page
  KdfBadSize = 2,       // a size below 0, above the page's capacity, or too large
  KdfNoMemory = 3,      // no memory for the page's bytes
  KdfIoError = 4,       // SQLite failed to read or write the page table
  KdfReadOnly = 5,      // the file was opened for inspection only
  KdfNotOpen = 6,       // the file behind the cache is closed
  KdfDamaged = 7,       // the stored page does not match its checksum or its sizes
};

class CacheFile {
 public:
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;
  ~CacheFile();

  // A new zero-filled page of size bytes; its number (1 or more) goes to
  // *page and its current size starts at size. kind and owner tag the page
  // (the store passes 108 and 999) for unlockAllPagesInMemory; flag is kept
  // with the page and has no effect on it.
  KdfResult allocPage(int32_t* page, int32_t size, int32_t kind, int32_t owner, int32_t flag);
  // The page's bytes (its whole capacity). flag is accepted for callers that
  // pass it and has no effect.
  KdfResult addrForRead(int32_t page, void** address, int32_t flag);
  // As addrForRead, and the page is written back at the next commit.
  KdfResult addrForWrite(int32_t page, void** address);
  KdfResult lockPageInMemory(int32_t page);
  KdfResult unlockAllPagesInMemory(int32_t kind, int32_t owner);
  KdfResult deletePage(int32_t page);
  // The current size is the part of the page that is stored (0 to capacity).
  KdfResult getPageCurrentSize(int32_t page, int32_t* size);
  KdfResult setPageCurrentSize(int32_t page, int32_t size);
  // The number of bytes addrForRead hands out for the page.
  KdfResult getPageCapacity(int32_t page, int32_t* capacity);

  // Used by the database that owns the cache.
  struct Impl;
  explicit CacheFile(std::unique_ptr<Impl> impl);
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A page of the record store and the current size the next commit gives it.
struct KdfPageAhead {
  int32_t page;
  int32_t size;
};
// Before a long run of work that leaves the pages alone: helper threads
// make the pages' rows for the next commit from copies of their bytes as
// they are now, in place of the rows of an earlier call, and flush the file
// now and then until the commit. The commit takes a row only for a page
// whose bytes are still those the row was made of (by a keyed digest: the
// rows keep no copy of their pages). Does nothing without helper threads; a
// page without memory for its row is left to the commit.
void kdbCachePackAhead(CacheFile& cache, const std::vector<KdfPageAhead>& pages);
// For tests: waits until the helpers have made every row; how many they made.
size_t kdbCachePackAheadFinish(CacheFile& cache);
// How many rows the last commit took from those made ahead.
size_t kdbCacheRowsTakenAhead(const CacheFile& cache);
