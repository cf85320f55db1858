#include "platform/kdb/cache_file.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/kdb/database.h"
#include "platform/kdb/database_impl.h"

namespace {

constexpr int32_t kMaxPageSize = 1 << 30;

struct Page {
  int32_t kind = 0, owner = 0, flag = 0;
  int32_t capacity = 0, curSize = 0;
  std::unique_ptr<char[]> data;
  bool dirty = false;
  bool locked = false;
};

KdfResult fault(const char* op) {
  if (!KdbFaultInjector::armed()) return KdfSuccess;
  return static_cast<KdfResult>(KdbFaultInjector::check(op));
}

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The checksum of a stored page: its number, sizes and the size bytes it
// stores. Any change of one of them changes it, barring chance.
int64_t pageChecksum(int32_t id, int32_t capacity, int32_t size, const char* data) {
  uint64_t h = mix(0x243F6A8885A308D3ull ^ (uint64_t(uint32_t(id)) << 32 | uint32_t(capacity)));
  h = mix(h ^ uint32_t(size));
  int32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, data + i, size - i);
  h = mix(h ^ tail ^ uint64_t(size - i) << 56);
  int64_t stored;
  std::memcpy(&stored, &h, 8);
  return stored;
}

KdfResult damaged(Database::Impl* db, int32_t id, const char* what) {
  KdbSession::message(db->path + ": page " + std::to_string(id) + " is damaged: " + what, 2);
  return KdfDamaged;
}

// Checks a page row whose sizes and bytes the statement gives from column
// first on (capacity, current size, data, checksum); the bytes, zero-filled
// to the capacity, go to *out when it is given.
KdfResult checkRow(Database::Impl* db, sqlite3_stmt* st, int first, int32_t id, std::unique_ptr<char[]>* out) {
  const int32_t cap = sqlite3_column_int(st, first);
  const int32_t cur = sqlite3_column_int(st, first + 1);
  const void* bytes = sqlite3_column_blob(st, first + 2);
  const int n = sqlite3_column_bytes(st, first + 2);
  if (cap <= 0 || cap > kMaxPageSize || cur < 0 || cur > cap || n > cap)
    return damaged(db, id, "its sizes do not fit together");
  std::unique_ptr<char[]> data(new (std::nothrow) char[cap]);
  if (!data) return KdfNoMemory;
  if (n > 0) std::memcpy(data.get(), bytes, n);
  std::memset(data.get() + n, 0, cap - n);
  if (db->pageChecksums && sqlite3_column_type(st, first + 3) != SQLITE_NULL &&
      sqlite3_column_int64(st, first + 3) != pageChecksum(id, cap, cur, data.get()))
    return damaged(db, id, "its bytes do not match their checksum");
  if (out) *out = std::move(data);
  return KdfSuccess;
}

const char* rowColumns(const Database::Impl* db) {
  return db->pageChecksums ? "capacity, cur_size, data, checksum" : "capacity, cur_size, data, NULL";
}

}  // namespace

struct CacheFile::Impl {
  Database::Impl* db;
  std::unordered_map<int32_t, Page> pages;

  // Reads the stored row of a page into p (a fresh buffer unless p has one
  // of the right capacity). KdfNoSuchPage when the row is gone.
  KdfResult read(int32_t id, Page* p) {
    sqlite3_stmt* st =
        db->prepare(std::string("SELECT kind, owner, flag, ") + rowColumns(db) + " FROM kdb_page WHERE id=?");
    if (!st) return KdfIoError;
    sqlite3_bind_int(st, 1, id);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      sqlite3_reset(st);
      return rc == SQLITE_DONE ? KdfNoSuchPage : KdfIoError;
    }
    std::unique_ptr<char[]> data;
    if (KdfResult r = checkRow(db, st, 3, id, &data); r != KdfSuccess) {
      sqlite3_reset(st);
      return r;
    }
    const int32_t cap = sqlite3_column_int(st, 3);
    // Addresses of a page that keeps its capacity stay where they were.
    if (p->data && p->capacity == cap) std::memcpy(p->data.get(), data.get(), cap);
    else p->data = std::move(data);
    p->kind = sqlite3_column_int(st, 0);
    p->owner = sqlite3_column_int(st, 1);
    p->flag = sqlite3_column_int(st, 2);
    p->capacity = cap;
    p->curSize = sqlite3_column_int(st, 4);
    p->dirty = false;
    sqlite3_reset(st);
    return KdfSuccess;
  }

  KdfResult get(int32_t id, Page** out) {
    if (!db->db) return KdfNotOpen;
    auto it = pages.find(id);
    if (it != pages.end()) {
      *out = &it->second;
      return KdfSuccess;
    }
    if (id <= 0) return KdfNoSuchPage;
    Page p;
    if (KdfResult r = read(id, &p); r != KdfSuccess) return r;
    *out = &(pages[id] = std::move(p));
    return KdfSuccess;
  }
};

CacheFile::CacheFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CacheFile::~CacheFile() = default;

KdfResult CacheFile::allocPage(int32_t* page, int32_t size, int32_t kind, int32_t owner, int32_t flag) {
  if (KdfResult f = fault("allocPage"); f != KdfSuccess) return f;
  Impl& c = *impl_;
  if (!page) return KdfBadSize;
  *page = 0;
  if (!c.db->db) return KdfNotOpen;
  if (size <= 0 || size > kMaxPageSize) return KdfBadSize;
  if (c.db->ensureWritable() != KdbResult::Success) return c.db->readOnly ? KdfReadOnly : KdfIoError;
  Page p;
  p.data.reset(new (std::nothrow) char[size]);
  if (!p.data) return KdfNoMemory;
  std::memset(p.data.get(), 0, size);
  sqlite3_stmt* st = c.db->prepare(
      "INSERT INTO kdb_page(kind, owner, flag, capacity, cur_size, data) VALUES(?,?,?,?,?,x'')");
  if (!st) return KdfIoError;
  sqlite3_bind_int(st, 1, kind);
  sqlite3_bind_int(st, 2, owner);
  sqlite3_bind_int(st, 3, flag);
  sqlite3_bind_int(st, 4, size);
  sqlite3_bind_int(st, 5, size);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return KdfIoError;
  int64_t id = sqlite3_last_insert_rowid(c.db->db);
  if (id <= 0 || id > INT32_MAX) return KdfIoError;
  if (c.db->pageChecksums) {
    // The row says size bytes of zeros, and its checksum says so too.
    sqlite3_stmt* sum = c.db->prepare("UPDATE kdb_page SET checksum=? WHERE id=?");
    if (!sum) return KdfIoError;
    sqlite3_bind_int64(sum, 1, pageChecksum(static_cast<int32_t>(id), size, size, p.data.get()));
    sqlite3_bind_int64(sum, 2, id);
    rc = sqlite3_step(sum);
    sqlite3_reset(sum);
    if (rc != SQLITE_DONE) return KdfIoError;
  }
  p.kind = kind;
  p.owner = owner;
  p.flag = flag;
  p.capacity = size;
  p.curSize = size;
  // The row says size bytes of zeros until the page is written.
  c.pages[static_cast<int32_t>(id)] = std::move(p);
  *page = static_cast<int32_t>(id);
  return KdfSuccess;
}

KdfResult CacheFile::addrForRead(int32_t page, void** address, int32_t) {
  if (KdfResult f = fault("addrForRead"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (address) *address = p->data.get();
  return KdfSuccess;
}

KdfResult CacheFile::addrForWrite(int32_t page, void** address) {
  if (KdfResult f = fault("addrForWrite"); f != KdfSuccess) return f;
  if (impl_->db->readOnly) return KdfReadOnly;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  p->dirty = true;
  if (address) *address = p->data.get();
  return KdfSuccess;
}

KdfResult CacheFile::lockPageInMemory(int32_t page) {
  if (KdfResult f = fault("lockPageInMemory"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  p->locked = true;
  return KdfSuccess;
}

KdfResult CacheFile::unlockAllPagesInMemory(int32_t kind, int32_t owner) {
  if (KdfResult f = fault("unlockAllPagesInMemory"); f != KdfSuccess) return f;
  if (!impl_->db->db) return KdfNotOpen;
  for (auto& [id, p] : impl_->pages)
    if (p.kind == kind && p.owner == owner) p.locked = false;
  return KdfSuccess;
}

KdfResult CacheFile::deletePage(int32_t page) {
  if (KdfResult f = fault("deletePage"); f != KdfSuccess) return f;
  Impl& c = *impl_;
  if (!c.db->db) return KdfNotOpen;
  if (c.db->readOnly) return KdfReadOnly;
  if (c.db->ensureWritable() != KdbResult::Success) return KdfIoError;
  sqlite3_stmt* st = c.db->prepare("DELETE FROM kdb_page WHERE id=?");
  if (!st) return KdfIoError;
  sqlite3_bind_int(st, 1, page);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return KdfIoError;
  bool existed = sqlite3_changes(c.db->db) > 0;
  c.pages.erase(page);
  return existed ? KdfSuccess : KdfNoSuchPage;
}

KdfResult CacheFile::getPageCurrentSize(int32_t page, int32_t* size) {
  if (KdfResult f = fault("getPageCurrentSize"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (size) *size = p->curSize;
  return KdfSuccess;
}

KdfResult CacheFile::getPageCapacity(int32_t page, int32_t* capacity) {
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (capacity) *capacity = p->capacity;
  return KdfSuccess;
}

KdfResult CacheFile::setPageCurrentSize(int32_t page, int32_t size) {
  if (KdfResult f = fault("setPageCurrentSize"); f != KdfSuccess) return f;
  if (impl_->db->readOnly) return KdfReadOnly;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (size < 0 || size > p->capacity) return KdfBadSize;
  p->curSize = size;
  p->dirty = true;
  return KdfSuccess;
}

std::unique_ptr<CacheFile> kdbMakeCache(Database::Impl* db) {
  auto impl = std::make_unique<CacheFile::Impl>();
  impl->db = db;
  return std::make_unique<CacheFile>(std::move(impl));
}

KdfResult kdbCacheWriteBack(CacheFile& cache) {
  CacheFile::Impl& c = cache.impl();
  sqlite3_stmt* st = nullptr;
  for (auto& [id, p] : c.pages) {
    if (!p.dirty) continue;
    if (!st)
      st = c.db->prepare(c.db->pageChecksums ? "UPDATE kdb_page SET cur_size=?, data=?, checksum=? WHERE id=?"
                                             : "UPDATE kdb_page SET cur_size=?1, data=?2 WHERE id=?4");
    else sqlite3_reset(st);
    if (!st) return KdfIoError;
    sqlite3_bind_int(st, 1, p.curSize);
    sqlite3_bind_blob(st, 2, p.data.get(), p.curSize, SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, pageChecksum(id, p.capacity, p.curSize, p.data.get()));
    sqlite3_bind_int(st, 4, id);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      sqlite3_reset(st);
      return KdfIoError;
    }
  }
  if (st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  // Only once every write went through: a failed commit keeps them dirty.
  for (auto& [id, p] : c.pages) p.dirty = false;
  return KdfSuccess;
}

void kdbCacheAfterRollback(CacheFile& cache) {
  CacheFile::Impl& c = cache.impl();
  // Every page in memory goes back to its committed bytes, in place where
  // its capacity allows, so locked addresses of surviving pages stay valid.
  for (auto it = c.pages.begin(); it != c.pages.end();) {
    if (c.read(it->first, &it->second) != KdfSuccess) it = c.pages.erase(it);
    else ++it;
  }
}

bool kdbCacheDirty(const CacheFile& cache) {
  for (const auto& [id, p] : const_cast<CacheFile&>(cache).impl().pages)
    if (p.dirty) return true;
  return false;
}

KdfResult kdbCacheVerifyAll(CacheFile& cache) {
  Database::Impl* db = cache.impl().db;
  if (!db->pageChecksums) return KdfSuccess;
  sqlite3_stmt* st = db->prepare("SELECT id, capacity, cur_size, data, checksum FROM kdb_page");
  if (!st) return KdfIoError;
  KdfResult r = KdfSuccess;
  int rc;
  while (r == KdfSuccess && (rc = sqlite3_step(st)) == SQLITE_ROW)
    r = checkRow(db, st, 1, sqlite3_column_int(st, 0), nullptr);
  if (r == KdfSuccess && rc != SQLITE_DONE) r = KdfIoError;
  sqlite3_reset(st);
  return r;
}
