#pragma once
// Inner state of an open database, shared by the engine's sources only.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kdb/database.h"

struct KdbStmt {
  sqlite3_stmt* s = nullptr;
  KdbStmt() = default;
  KdbStmt(const KdbStmt&) = delete;
  KdbStmt& operator=(const KdbStmt&) = delete;
  KdbStmt(KdbStmt&& o) noexcept : s(o.s) { o.s = nullptr; }
  ~KdbStmt() { if (s) sqlite3_finalize(s); }
};

// Statements of one entity's table that the busy paths use.
struct KdbEntityStore {
  std::string table;  // quoted table name
  int32_t fileNum = 0;
  std::vector<KdbStmt> insertKey;  // per key
  std::vector<KdbStmt> lookupKey;  // per key
  std::vector<KdbStmt> getAttr;    // per attribute
  std::vector<KdbStmt> setAttr;    // per attribute
  // Per set or list attribute: member insert, member test, count, emptiness.
  std::vector<KdbStmt> childInsert, childContains, childCount, childAny;
  KdbStmt exists;
};

// An aggregate column kept in memory by a writer between the calls that
// work on it (see Database::Impl::holdColumn).
struct KdbHeldColumn {
  const KdbEntity* entity = nullptr;
  const KdbAttribute* attr = nullptr;  // the row's own entity's
  int64_t rowid = 0;
  std::string table;  // quoted, as statements name it
  std::string bytes;
  bool dirty = false;
  uint64_t used = 0;
};

struct Database::Impl {
  Database* owner = nullptr;
  sqlite3* db = nullptr;
  std::string path;
  KdfOpen_t mode = KdfOpenInspect;
  bool readOnly = true;
  bool inTxn = false;
  // The file's identity (in its header), once the open has it: each
  // transaction begins by copying the first page, with it, into its journal.
  int32_t identity = 0;
  // Locks this connection waited for in vain: a lock that another process
  // kept through one whole wait is not waited for again.
  bool readLockMissed = false, writeLockMissed = false, commitLockMissed = false;
  const KdbSchema* schema = nullptr;
  std::unique_ptr<KdbSchema> ownSchema;
  std::vector<KdbEntityStore> stores;         // by entity index
  std::vector<const KdbEntity*> byFileNum;    // file entity number -> entity
  uint64_t serial = 0;
  uint64_t rollbacks = 0;  // of this open, for the rows mark
  uint64_t txnsBegun = 0;  // of this open
  int64_t pageRowChanges = 0;  // of the page store's own rows, left out of the rows mark
  std::string productVersion, engineVersion, schemaVersion;
  int32_t platform = 0;
  bool productDirty = false;
  std::unique_ptr<CacheFile> cache;
  DbFileTransaction txn;
  std::unordered_map<std::string, KdbStmt> stmtCache;
  int64_t changesAtBegin = 0;
  // What else a transaction may write without counting as a row's change:
  // the schema (its cookie at the begin), the header's mark, pages that a
  // failed statement changed and changed back (the journal's size at the
  // begin).
  int64_t schemaAtBegin = 0;
  int64_t journalAtBegin = -1;
  bool headerWritten = false;
  // Whether kdb_page has its checksum column (files made before it lack it).
  bool pageChecksums = false;
  // Whether kdb_page has its packed column (files made before it hold every
  // page's bytes as they are).
  bool pagePacking = false;

  // Aggregate columns held in memory (a few, the last used): an array grown
  // element by element would otherwise have its whole blob read and
  // rewritten at every element. Only a writer holds, inside its open
  // transaction, where no one else changes the file. A held column is
  // written back before any statement that names its table, before a
  // commit and when it makes room; a rollback forgets it.
  std::vector<std::unique_ptr<KdbHeldColumn>> held;
  uint64_t heldUses = 0;
  uint64_t heldChanges = 0;  // of this open, for the rows mark
  // The bytes of the row's column (own: the row's entity's attribute) to
  // read or change in place, read in when not held yet; a fixed array or
  // struct (fixedSize not npos) comes padded to its size. Null when the
  // column cannot be held (*r 0) or cannot be read (*r the fault).
  std::string* holdColumn(const ObjectHandle& row, const KdbAttribute& own, size_t fixedSize, KdbResult* r);
  // After a change to bytes that holdColumn gave; false for other bytes.
  bool heldChanged(const std::string* bytes);
  // Write back held columns and forget them: all, those of the tables a
  // statement names, the row's one.
  KdbResult releaseHeld();
  KdbResult releaseHeldNamedIn(const std::string& sql);
  KdbResult releaseHeldColumn(const ObjectHandle& row, const KdbAttribute& own);
  template <class Which>
  KdbResult releaseHeldIf(Which&& which);
  void forgetHeld() { held.clear(); }
  // One column of a row, written by its own statement.
  KdbResult updateColumn(const KdbEntity& e, const KdbAttribute& own, int64_t rowid, const KeyValue* cell,
                         const std::string* blob);

  // A cached statement, reset and unbound; null when it cannot be prepared
  // (or a held column of a table it names cannot be written back).
  sqlite3_stmt* prepare(const std::string& sql);
  sqlite3_stmt* prepareSlot(KdbStmt& slot, const std::string& sql);
  // The same with the text made by sql() only when the slot is still empty,
  // so that the busy paths build no text once prepared.
  template <class Sql>
  sqlite3_stmt* prepareSlotWith(KdbStmt& slot, Sql&& sql) {
    if (!slot.s) return prepareSlot(slot, sql());
    sqlite3_reset(slot.s);
    sqlite3_clear_bindings(slot.s);
    return slot.s;
  }
  KdbResult sqlResult(int rc) const;
  KdbResult exec(const char* sql);
  KdbResult beginTxn();
  // beginTxn once a commit is had: nothing it meets, a lack of memory
  // included, undoes that commit.
  void beginAfterCommit();
  KdbResult ensureWritable();
  // Whether SQLite ended the engine's transaction by itself after a failed
  // statement (it does so on a full disk, an I/O error and the like).
  bool txnEnded() const { return inTxn && sqlite3_get_autocommit(db) != 0; }
  bool hasUncommittedWork() const;
  // Takes note of what the transaction that begins now has written.
  void noteBegin();
  // Whether the transaction changed no page but its copy of the first page
  // (every write counts as a row's change, a change of the schema or the
  // mark, or a copy in the journal); the commit of such a transaction.
  bool wroteNothing();
  KdbResult commitNothing();

  int64_t encodeRef(const KdbEntity& e, int64_t rowid) const;
  bool decodeRef(int64_t v, const KdbEntity** e, int64_t* rowid) const;
  KdbEntityStore& store(const KdbEntity& e) { return stores[e.index()]; }
  KdbResult checkEntity(const KdbEntity& e) const;
  // A bound, live row handle of this database.
  KdbResult checkRow(const ObjectHandle& h) const;
  void bindHandle(BaseHandle& h) const;
  KdbResult bindCell(sqlite3_stmt* st, int idx, const KeyValue& c, const KdbAttribute& a) const;
  KeyValue columnCell(sqlite3_stmt* st, int col, const KdbAttribute& a) const;
  KdbResult rowExists(const KdbEntity& e, int64_t rowid);
  // The one integer the query gives (its parameters bound).
  KdbResult queryInt(sqlite3_stmt* st, int64_t* value);
  // count rows into table's columns (cols of them), many per statement;
  // bind(st, at, i) binds cell c of row i at parameter at[c], none where
  // at[c] is 0. shared (may be null) marks the columns whose cell is the
  // same in every row (kCellSame) or the first row's plus the row's number
  // (kCellCounting, integers only, the caller sure none overflows): a
  // statement of many rows binds them once. Stops at the first row that
  // fails, with *done the rows written before it.
  static constexpr char kCellSame = 1, kCellCounting = 2;
  template <class Bind>
  KdbResult insertRows(const std::string& table, const std::string& columns, int32_t cols, int32_t count,
                       Bind&& bind, int32_t* done, const char* shared = nullptr);
  // insertRows into the entity's table (at least one column) with the rows
  // numbered after its largest, as single inserts number them; rowids (may
  // be null) gets the numbers of the rows made.
  template <class Bind>
  KdbResult insertNumbered(const KdbEntity& e, const std::string& columns, int32_t cols, int32_t count, Bind&& bind,
                           int64_t* rowids, int32_t* done, const char* shared = nullptr);
};

// A new file's identity: any but 0, which is a file's without one.
int32_t kdbDrawIdentity();
// Whether SQLite reads the file at path through a write-ahead log: the
// file's header asks for one, or one is beside it.
bool kdbUsesWriteAheadLog(const char* path);

// Names inside the file.
std::string kdbTableName(const KdbEntity& e);
std::string kdbColumnName(const KdbAttribute& a);
std::string kdbChildTableName(const KdbAttribute& a);
bool kdbHasColumn(const KdbAttribute& a);
bool kdbHasChildTable(const KdbAttribute& a);
// The values an integer type holds; false for a type that is no integer.
bool kdbIntRange(KdbType t, int64_t* lo, int64_t* hi);

// The page cache's side of commit, rollback and close.
std::unique_ptr<CacheFile> kdbMakeCache(Database::Impl* db);
class FileFlusher;
// A long write-back starts flusher (may be null) and tells it what it stores.
KdfResult kdbCacheWriteBack(CacheFile& cache, FileFlusher* flusher = nullptr);
void kdbCacheAfterRollback(CacheFile& cache);
bool kdbCacheDirty(const CacheFile& cache);
// Every stored page against its checksum; KdfDamaged (and a message naming
// the file and the page) at the first that does not match.
KdfResult kdbCacheVerifyAll(CacheFile& cache);

template <class Bind>
KdbResult Database::Impl::insertRows(const std::string& table, const std::string& columns, int32_t cols,
                                     int32_t count, Bind&& bind, int32_t* done, const char* shared) {
  *done = 0;
  // One statement step per row costs more than the row itself. A batch
  // stops at a row a constraint refuses and keeps the rows before it (OR
  // FAIL: no statement journal to keep, which costs more than undoing);
  // the rest of that batch goes again row by row for the row's answer.
  constexpr int32_t kBatch = 64;
  std::string tuple = "(";
  for (int32_t c = 0; c < cols; ++c) tuple += c ? ",?" : "?";
  tuple += ")";
  const std::string single = "INSERT INTO " + table + "(" + columns + ") VALUES" + tuple;
  // A batch's parameters: a shared column's cell is ?c+1 in every row (a
  // counting one's ?c+1+i in row i) and bound with the first; cell c of
  // row i is ?cols+1+i*cols+c.
  std::vector<int> one(static_cast<size_t>(cols)), many;
  for (int32_t c = 0; c < cols; ++c) one[size_t(c)] = c + 1;
  std::string batch;
  if (count >= kBatch) {
    many.assign(static_cast<size_t>(kBatch) * cols, 0);
    batch = "INSERT OR FAIL INTO " + table + "(" + columns + ") VALUES";
    for (int32_t i = 0; i < kBatch; ++i) {
      batch += i ? ",(" : "(";
      for (int32_t c = 0; c < cols; ++c) {
        const bool same = shared && shared[c];
        const int p = same ? c + 1 : cols + 1 + i * cols + c;
        if (!same || i == 0) many[size_t(i) * cols + c] = p;
        batch += (c ? ",?" : "?") + std::to_string(p);
        if (same && shared[c] == kCellCounting && i > 0) batch += "+" + std::to_string(i);
      }
      batch += ")";
    }
  }
  // Fetched once: the cache holds them where they stay.
  sqlite3_stmt* const oneSt = prepare(single);
  sqlite3_stmt* const manySt = count >= kBatch ? prepare(batch) : nullptr;
  if (!oneSt || (count >= kBatch && !manySt)) return KdbResult::EngineError;
  int32_t kept = 0;  // rows a refused batch wrote before the row refused
  auto run = [&](int32_t rows, int32_t from) -> KdbResult {
    sqlite3_stmt* st = rows == 1 ? oneSt : manySt;
    for (int32_t i = 0; i < rows; ++i) bind(st, rows == 1 ? one.data() : many.data() + size_t(i) * cols, from + i);
    int rc = sqlite3_step(st);
    kept = (rc & 0xff) == SQLITE_CONSTRAINT ? std::clamp(sqlite3_changes(db), 0, rows - 1) : 0;
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? KdbResult::Success : sqlResult(sqlite3_extended_errcode(db));
  };
  while (*done < count) {
    const int32_t rows = count - *done >= kBatch ? kBatch : 1;
    KdbResult r = run(rows, *done);
    if (r == KdbResult::Success) {
      *done += rows;
      continue;
    }
    // Row by row only within the transaction: after SQLite ended it, a row
    // would be committed on its own.
    if (rows == 1 || txnEnded()) return r;
    const int32_t end = *done + kBatch;
    for (*done += kept; *done < end; ++*done)
      if ((r = run(1, *done)) != KdbResult::Success) return r;
  }
  return KdbResult::Success;
}

template <class Bind>
KdbResult Database::Impl::insertNumbered(const KdbEntity& e, const std::string& columns, int32_t cols,
                                         int32_t count, Bind&& bind, int64_t* rowids, int32_t* done,
                                         const char* shared) {
  *done = 0;
  int64_t largest = 0;
  if (KdbResult r = queryInt(prepare("SELECT ifnull(max(kdb_rowid), 0) FROM " + store(e).table), &largest); r != 0)
    return r;
  const int64_t first = largest + 1;
  // SQLite numbers the rows as it numbers a single insert, after the
  // table's largest, for far less than checking a number it is given.
  KdbResult r = insertRows(store(e).table, columns, cols, count, bind, done, shared);
  if (*done > 0 && sqlite3_last_insert_rowid(db) != first + *done - 1) return KdbResult::EngineError;
  if (rowids)
    for (int32_t i = 0; i < *done; ++i) rowids[i] = first + i;
  return r;
}
