#pragma once
// The database engine: one model database is one SQLite file holding the
// typed rows of a schema and the pages of the record store. One SQLite
// transaction is always open on a writable database; commit and rollback end
// it and begin the next, so a process that ends loses only what it had not
// committed. Nothing commits implicitly, not even close or the destructor.
//
// Inside the file: kdb_meta (engine mark, engine version, platform type,
// schema and product versions), kdb_entity, kdb_attribute and kdb_key (the
// schema, so that a file can be read without one), kdb_page (the page cache),
// one table "e_<entity>" per entity whose INTEGER PRIMARY KEY is the row's
// handle (kept by VACUUM) with a column "a_<attribute>" per attribute, and a
// table "s_<entity>_<attribute>" (owner, seq, member) per set or list. A
// stored reference is the entity's number in the file times 2^40 plus the
// row, so that a reference may name a row of an entity based on its target.
// Inverse sets are not stored: they are read from the references they follow.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kdb/cache_file.h"
#include "platform/kdb/handles.h"
#include "platform/kdb/kdb_result.h"
#include "platform/kdb/schema.h"

enum KdfOpen_t : int32_t {
  KdfOpenCreate = 1,   // a new file; an existing path is refused (52)
  KdfOpenInspect = 2,  // read only, with the schema stored in the file
  KdfOpenUpdate = 3,   // an existing file, read and write
  KdfOpenRead = 4,     // an existing file of this build, read only, with the caller's schema
  KdfOpenSeeded = 5,   // a file Database::writeSeed wrote, made the engine's file as Create makes one
};

enum KdfPlatform_t : int32_t {
  KdfPlatformUndefined = 0,
  KdfPlatformLinux64 = 9,  // little-endian, 64-bit words: this build's own files
};

// Version of the engine's file layout, recorded in every file.
inline constexpr const char* kKdbEngineVersion = "1.0";

// Tags holders of transaction handles; removing a handle lets it go.
class DbFileTransaction {
 public:
  int32_t addHandle();
  KdbResult removeHandle(int32_t handle);
  int32_t handleCount() const { return count_; }

 private:
  int32_t next_ = 1;
  int32_t count_ = 0;
  std::vector<int32_t> live_;
};

// The state of a database's rows: two equal marks of one open database
// mean that no row changed between them. A row written, a rollback or
// another open gives a new mark. Lets callers keep what they read from rows.
struct KdbRowsMark {
  uint64_t open = 0;
  uint64_t rollbacks = 0;
  int64_t changes = 0;
  bool operator==(const KdbRowsMark&) const = default;
};

class Database {
 public:
  Database();
  virtual ~Database();  // closes without committing
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool isOpen() const;
  KdbResult commit();
  KdbResult rollback();
  // open 0 when not open.
  KdbRowsMark rowsMark() const;

  KdbResult getFileSize(int64_t* size);
  KdbResult getFrag(float* fraction, int32_t* bytes);
  // Rebuilds the file without its free space; size gets the file's size
  // afterwards. Refused (13) while uncommitted changes exist.
  KdbResult compact(int64_t* size);

  // Texts recorded in the file; null when not open.
  const char* getProductVersion() const;
  const char* getDbEngineVersion() const;
  const char* getSchemaVersion() const;
  KdfPlatform_t getPlatformType() const;
  // Recorded with the next commit.
  KdbResult setProductVersion(const char* version);
  // A number kept in the file's header with the next commit (0: none), so
  // that whoever made the file can know it again without opening it.
  KdbResult setFileMark(int32_t mark);
  // The mark in the header of the file at path; 0 when it has none or is
  // no engine file. Read from the file's bytes: no lock taken, no journal
  // played.
  static int32_t fileMark(const char* path);
  // Whether the file at path (not followed when a link) begins as the
  // engine's rollback journal, or its write-ahead log, does.
  static bool isJournal(const char* path);
  static bool isWriteAheadLog(const char* path);
  // Writes into the empty file open as fd (for writing) an empty SQLite
  // database whose header bears mark and an identity of its own, and syncs
  // it; an open with KdfOpenSeeded makes it the engine's file. So a file can
  // be marked (and locked) before it has a name.
  static bool writeSeed(int fd, int32_t mark);
  // Whether the rollback journal (path and "-journal") or the write-ahead
  // log (path and "-wal") beside the file at path, if there is one, is one
  // the engine may play into it: none, one from which the engine would play
  // nothing, or one that shows it is the file's own. Every transaction of
  // the engine copies the file's first page, with the identity in its
  // header, into its journal or log first: a journal or log is the file's
  // when every copy of the first page the engine would play bears the
  // file's identity (a journal's with a change counter that the file's is
  // or follows), or, for a file without one, is of the transaction that gave
  // it one (that page alone, changed in nothing else). Any other (another
  // database's, one without a copy of the first page, a file that is no
  // journal) does not fit.
  static bool journalFits(const char* path);
  static bool writeAheadLogFits(const char* path);

  // The schema the rows are read with: the caller's, or the file's own for
  // an open without one.
  const KdbSchema* getSchema() const;
  CacheFile* getCacheFile();
  DbFileTransaction* getTransaction();

  // Rows.
  KdbResult lookup(const KeyStructure& key, InstanceHandle* row);
  KdbResult lookupByAutoId(const KdbEntity& entity, int64_t autoId, InstanceHandle* row);
  // The smallest or largest key among the rows whose first fields keys agree
  // with the key's (all rows for 0); the key gets its fields, row (may be
  // null) the row. Rows with an unset key field do not count.
  KdbResult lookupMin(KeyStructure* key, int32_t fields, InstanceHandle* row);
  KdbResult lookupMax(KeyStructure* key, int32_t fields, InstanceHandle* row);
  // Rows whose first fields key fields agree with the key's, in key order.
  KdbResult partialLookup(const KeyStructure& key, int32_t fields, BaseIter* it);
  // Rows with low <= key <= high, in key order.
  KdbResult rangeLookup(const KeyStructure& low, const KeyStructure& high, BaseIter* it);
  KdbResult getAll(const KdbEntity& entity, BaseIter* it);
  KdbResult getCount(const KdbEntity& entity, int32_t* count);
  // A new row with the key's values; 3 when a unique key is taken.
  KdbResult insert(const KeyStructure& key, InstanceHandle* row);
  // The bulk form of insert for keys of integer fields: count new rows, the
  // key fields of row i at cells[i * fields], numbered as single inserts
  // would number them; rowids (may be null) gets the rows. Stops at the
  // first row that fails, with its result and *done the rows made before it.
  KdbResult insertMany(const KdbKey& key, int32_t count, const int64_t* cells, int64_t* rowids, int32_t* done);
  // The bulk form of lookup for keys of integer fields: the key fields of
  // key i at cells[i * fields]; rowids[i] gets the first row with those
  // values (as lookup finds it), 0 when there is none. A value a field
  // cannot hold gives its result with nothing looked up.
  KdbResult lookupMany(const KdbKey& key, int32_t count, const int64_t* cells, int64_t* rowids);
  // New rows with the given cells of any columns (key fields and other
  // attributes alike), several per statement: what an insert followed by
  // one set per attribute writes, without the sets. Numbered as single
  // inserts would number them; rowids (may be null) gets the rows. Stops at
  // the first row that fails, with its result and *done the rows before it.
  KdbResult insertRows(const KdbRowCells& cells, int64_t* rowids, int32_t* done);
  // A new row with no values set.
  KdbResult allocate(const KdbEntity& entity, InstanceHandle* row);

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  friend class KdbSession;
  std::unique_ptr<Impl> impl_;
};

class KdbSession {
 public:
  using MessageCallback = void (*)(const char* text, int32_t type);  // 0 info, 1 warning, 2 error

  // Opens path into db (which must not be open). schema may be null for the
  // file's own schema; creating a file needs one. Results: 0, 42 not an
  // engine file, 46 damaged or truncated, 52 cannot be opened (missing,
  // unreadable, or held by another writer past the lock wait), 54 another platform or
  // engine version, or a schema that does not agree with the file's.
  static KdbResult openDb(Database* db, const char* path, KdfOpen_t mode, const KdbSchema* schema);
  // Rolls back what was not committed and closes.
  static KdbResult close(Database* db);
  static void registerMessageCallback(MessageCallback callback);
  // The most time (milliseconds) a connection waits for a lock that another
  // one holds (a reader's or another writer's) before its open, begin or
  // commit gives up; 0 never waits.
  static constexpr int32_t kDefaultLockWaitMs = 5000;
  static void setLockWait(int32_t milliseconds);
  // For tests: called each time a connection is about to wait for a lock,
  // so that a test can release the lock it holds without any timing.
  static void setLockWaitHook(void (*hook)(void*), void* data);
  // Sends a message to the registered callback (none: dropped).
  static void message(const std::string& text, int32_t type);
};

class KdbSysUtils {
 public:
  // The running system's name, as the operating system gives it.
  static const char* get_system_name();
};

// Failures for tests: the next call (of any engine or page operation, or of
// the named one) gives value, or throws KdbException with it. Page
// operations give value as a KdfResult.
class KdbFaultInjector {
 public:
  static void failNext(int32_t value, const char* operation = nullptr);
  static void throwNext(int32_t value, const char* operation = nullptr);
  static void reset();
  // Called at the start of each operation; 0 when no fault is due.
  static int32_t check(const char* operation);
  static bool armed();
  // Engine row operations made so far (lookups, inserts, iterator steps,
  // attribute and element reads and writes), for tests that count accesses.
  static int64_t callCount() { return calls_; }
  static void countCall() { ++calls_; }

 private:
  static inline int64_t calls_ = 0;
};
