/*
 * Implements a database file on one SQLite connection: opening and checking it, fitting its tables
 * to a schema, committing and rolling back, and finding and inserting rows by key. An open goes
 * through Opener, which fills the database's Impl step by step; closeImpl takes the same Impl back
 * to the closed state after a failure, a close or destruction. A writable file normally has a
 * write transaction open at all times, so commit and rollback end one and try to begin the next.
 * Row calls check the entity, and for writes the transaction, before they prepare, bind and step a
 * statement. The message callback, the lock wait settings and the serial counter are shared by
 * every database in the process.
 */
#include "platform/kdb/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "platform/kdb/database_impl.h"
#include "platform/kdb/file_flusher.h"

namespace {

// Process-wide engine state.
struct EngineState {
  // Null until one is registered, and message() drops its text while it is.
  KdbSession::MessageCallback callback = nullptr;
  // Starts at 1 because closeImpl sets a closed database's serial to 0. Each successful open takes
  // a new number, so checkRow can tell a handle of an earlier open from one of the present open,
  // even when both point to the same Database.
  uint64_t nextSerial = 1;
  std::string systemName;
  // The limit for one whole wait, not for one sleep. At 0 waitForLock gives up on its first call.
  int32_t lockWaitMs = KdbSession::kDefaultLockWaitMs;
  // Runs at most once for a wait, before its first sleep. It does not run when the limit is 0 or
  // the lock has been missed before, since waitForLock returns earlier then.
  void (*waitHook)(void*) = nullptr;
  void* waitHookData = nullptr;
};
EngineState engine;

// The lock a connection waits for: a read lock outside a transaction of a
// read-only file, the write lock outside a transaction of a writable one,
// the commit lock (which every reader keeps) inside one.
bool* missedLock(Database::Impl& d) {
  // The flag is handed back by address so that waitForLock can both test it and set it, and
  // reportMissedLock can tell the locks apart. While BEGIN IMMEDIATE runs, inTxn must still be
  // false, or a wait for the write lock would be booked as one for the commit lock.
  if (d.inTxn) return &d.commitLockMissed;
  return d.readOnly ? &d.readLockMissed : &d.writeLockMissed;
}

// What a connection that gave up waiting says: which lock another
// process kept.
void reportMissedLock(const Database::Impl& d, const bool* missed) {
  // It is the address that is compared, not the flag's value: by now the flag is true whichever
  // lock it stands for.
  const char* what = missed == &d.commitLockMissed
                         ? " cannot be committed: another process reads it and keeps the commit lock"
                     : missed == &d.readLockMissed
                         ? " cannot be read: another process commits to it and keeps the read lock"
                         : " cannot be written: another process writes it and keeps the write lock";
  KdbSession::message(d.path + what, 2);
}

// SQLite's busy handler: while another connection holds the lock this one
// needs, wait in growing steps until the engine's limit has passed, then
// give up (SQLITE_BUSY reaches the caller). A lock missed once is given up
// at once, so that waits do not add up over the commits of one session.
int waitForLock(void* data, int count) {
  // Milliseconds for the successive sleeps. The last entry repeats for every later one, and the
  // first seven add up to 188.
  static constexpr int kSteps[] = {1, 2, 5, 10, 20, 50, 100};
  static constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);
  Database::Impl& d = *static_cast<Database::Impl*>(data);
  bool* missed = missedLock(d);
  // Returning 0 tells SQLite to stop trying, and its call fails with SQLITE_BUSY. The flag stays
  // set until closeImpl clears it.
  if (*missed) return 0;
  int64_t waited = 0;
  // SQLite passes only the number of earlier calls for this wait, so the time spent is added up
  // again from the table: at count 3 it is 1 + 2 + 5 = 8 ms, at count 8 it is 188 + 100 = 288 ms.
  // Time SQLite itself spends between the calls is not counted.
  for (int i = 0; i < count; ++i) waited += kSteps[std::min(i, kStepCount - 1)];
  if (waited >= engine.lockWaitMs) {
    *missed = true;
    reportMissedLock(d, missed);
    return 0;
  }
  if (count == 0 && engine.waitHook) engine.waitHook(engine.waitHookData);
  // The last sleep is cut to what is left of the limit. With a limit of 200 ms, the call at count
  // 7 has 188 ms behind it and sleeps 12 rather than 100; the call at count 8 then gives up.
  const int64_t step = std::min<int64_t>(kSteps[std::min(count, kStepCount - 1)], engine.lockWaitMs - waited);
  sqlite3_sleep(static_cast<int>(step));
  // A value other than 0 makes SQLite try for the lock again.
  return 1;
}

// Written by createMeta and compared by readMeta, so another text here would make every existing
// file answer NotEngineFile.
constexpr const char* kMagic = "feak7-kdb";
// A stored reference is one integer: the entity's number in the file above bit 40, the rowid below
// it. Entity 3, row 5 is 3 * 2^40 + 5 = 3298534883333. The columns of existing files hold such
// values, so the shift is part of the file format.
constexpr int kRefShift = 40;
// The low 40 bits, which is also the largest rowid a reference can carry: 1099511627775.
constexpr int64_t kRowMask = (int64_t(1) << kRefShift) - 1;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The call is counted whether or not a fault is armed. Callers return any result other than
// Success before they do their work. Some calls share a name: insert, insertMany and insertRows
// all ask for "insert", lookup and lookupMany for "lookup".
KdbResult fault(const char* op) {
  KdbFaultInjector::countCall();
  if (!KdbFaultInjector::armed()) return KdbResult::Success;
  return KdbResult(KdbFaultInjector::check(op));
}

// Gives the declared type of the column. A Ref falls to INTEGER because encodeRef packs it into
// one 64-bit number. Set and List never matter here, as kdbHasColumn keeps them from getting a
// column.
const char* sqlType(const KdbAttribute& a) {
  switch (a.type()) {
    case KdbType::Float: case KdbType::Double: return "REAL";
    case KdbType::String: return "TEXT";
    case KdbType::FixedArray: case KdbType::VarArray: case KdbType::Struct: return "BLOB";
    default: return "INTEGER";
  }
}

// The text of the dims column: {3, 4} becomes "3,4" and no dimensions become the empty text.
// readSchema undoes it with split and atoi.
std::string joinInts(const std::vector<int32_t>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

// Empty parts between separators are kept, so "a,,b" gives three parts and "a," gives "a" and an
// empty one. Empty input gives no part at all, which is what lets an empty dims or members column
// read back as an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::string cur;
  for (char c : s) {
    if (c == sep) { out.push_back(cur); cur.clear(); }
    else cur += c;
  }
  out.push_back(cur);
  return out;
}

// Builds "name:type" pairs joined by commas, with the type as its enum number. readSchema takes
// the text apart at the commas and then at the colon and refuses an entry that has not exactly two
// parts, so a member name can contain neither sign. The numbers are stored in files, so the values
// of KdbType must not move.
std::string membersText(const KdbAttributeDesc& d) {
  std::string s;
  for (size_t i = 0; i < d.members.size(); ++i)
    s += (i ? "," : "") + d.members[i].name + ":" + std::to_string(static_cast<int32_t>(d.members[i].type));
  return s;
}

// What must agree between the file and the caller's schema.
std::string signature(const KdbAttributeDesc& d) {
  // The attribute's name is left out because reconcile has already paired the two sides by name.
  // Everything else counts: a dimension changed from 3 to 4 gives another text, and the open
  // answers OtherPlatform.
  return std::to_string(static_cast<int32_t>(d.type)) + "|" + std::to_string(static_cast<int32_t>(d.element)) +
         "|" + joinInts(d.dims) + "|" + d.target + "|" + d.inverseOf + "|" + membersText(d);
}

// SQLite gives a null pointer for a NULL column, from which no std::string can be made. Callers
// therefore cannot tell NULL from empty text here; columnCell tests for NULL first.
std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// The stored schema of a file, as read back.
struct FileAttr {
  // The attribute's number within its entity, as stored. It orders the attributes when they are
  // read back, and reconcile numbers new ones above the highest.
  int32_t num;
  KdbAttributeDesc desc;
};
struct FileKey {
  int32_t num;
  KdbKeyDesc desc;
};
struct FileEntity {
  // The entity's number in this file, the one references carry. It need not equal the entity's
  // index in the caller's schema.
  int32_t num;
  std::string name, base;
  std::vector<FileAttr> attrs;  // flattened, bases first
  std::vector<FileKey> keys;
};

}  // namespace

// The prefix keeps the tables of entities apart from the engine's own kdb_ tables and from child
// tables and indexes, which begin with s_, k_ and r_. These names are in existing files, and
// readSchema builds the e_ and s_ names again, without quotes, to check that the tables exist.
std::string kdbTableName(const KdbEntity& e) { return quoted("e_" + e.name()); }
std::string kdbColumnName(const KdbAttribute& a) { return quoted("a_" + a.name()); }
std::string kdbChildTableName(const KdbAttribute& a) { return quoted("s_" + a.entity().name() + "_" + a.name()); }
bool kdbHasColumn(const KdbAttribute& a) { return a.type() != KdbType::Set && a.type() != KdbType::List; }
// A Set or List that is declared as an inverse has neither a column nor a table; addAttribute
// stores only its description. readSchema repeats this test on the stored description, so the two
// must change together.
bool kdbHasChildTable(const KdbAttribute& a) { return !kdbHasColumn(a) && !a.inverseOf(); }

// ---- DbFileTransaction

int32_t DbFileTransaction::addHandle() {
  // Numbers only go up, so a handle once removed is not given out again by the same object, and a
  // late second removal finds nothing. closeImpl puts a new object in place, which starts the
  // numbering afresh.
  live_.push_back(next_);
  ++count_;
  return next_++;
}

// An unknown handle, or one removed before, changes nothing and gives InvalidHandle; count_ moves
// only together with live_.
KdbResult DbFileTransaction::removeHandle(int32_t handle) {
  auto it = std::find(live_.begin(), live_.end(), handle);
  if (it == live_.end()) return KdbResult::InvalidHandle;
  live_.erase(it);
  --count_;
  return KdbResult::Success;
}

// ---- Impl helpers

sqlite3_stmt* Database::Impl::prepareSlot(KdbStmt& slot, const std::string& sql) {
  // The text is used only while the slot is empty, so a slot must be used with the same SQL each
  // time. A statement found in the slot is reset and its bindings cleared, so a parameter the
  // caller leaves unbound is NULL and not the value of an earlier call.
  if (!slot.s) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &slot.s, nullptr) != SQLITE_OK) {
      if (slot.s) sqlite3_finalize(slot.s);
      slot.s = nullptr;
      return nullptr;
    }
  } else {
    sqlite3_reset(slot.s);
    sqlite3_clear_bindings(slot.s);
  }
  return slot.s;
}

sqlite3_stmt* Database::Impl::prepare(const std::string& sql) {
  // A failure with the held objects gives the same null as SQL that cannot be prepared, so callers
  // need only one test. Statements taken through prepareSlot directly do not pass this step.
  if (!held.empty() && releaseHeldNamedIn(sql) != KdbResult::Success) return nullptr;
  // The full text is the key, so each table or key gets its own statement. The cache keeps
  // ownership: callers reset what they get but never finalize it.
  return prepareSlot(stmtCache[sql], sql);
}

KdbResult Database::Impl::sqlResult(int rc) const {
  // The low byte is the primary code. The extended code matters only for constraints, where it
  // separates a duplicate key from, say, a NOT NULL failure. SQLITE_BUSY has no case of its own
  // and ends as EngineError, which is why callers that want CannotOpen test for it before they
  // call this.
  switch (rc & 0xff) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return KdbResult::Success;
    case SQLITE_NOMEM: return KdbResult::NoMemory;
    case SQLITE_READONLY: return KdbResult::ReadOnly;
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return KdbResult::DuplicateKey;
      return KdbResult::EngineError;
    default: return KdbResult::EngineError;
  }
}

KdbResult Database::Impl::exec(const char* sql) {
  // Unlike prepare, which looks at the held objects its text names, this releases all of them
  // before the SQL runs.
  if (KdbResult r = releaseHeld(); r != KdbResult::Success) return r;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return sqlResult(rc);
}

KdbResult Database::Impl::beginTxn() {
  // Made first: memory short for it begins nothing.
  const std::string identityPragma = identity != 0 ? "PRAGMA user_version=" + std::to_string(identity) : std::string();
  // IMMEDIATE takes the write lock at once, so a conflict with another writer shows up here and
  // not at some later insert.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc == SQLITE_BUSY ? KdbResult::CannotOpen : sqlResult(rc);
  // The first page goes into the journal before anything else, with the
  // identity that tells whose journal it is (rewriting it changes nothing).
  if (identity != 0) {
    rc = sqlite3_exec(db, identityPragma.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // Without this SQLite would have a transaction open while inTxn says there is none, and the
      // next BEGIN would fail.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return sqlResult(rc);
    }
  }
  inTxn = true;
  ++txnsBegun;
  // Comes after the identity is written, because that puts the first page into the journal.
  // Measured earlier, the journal would seem to have grown, and wroteNothing could not hold for an
  // untouched transaction.
  noteBegin();
  return KdbResult::Success;
}

void Database::Impl::beginAfterCommit() {
  try {
    // The result is dropped: inTxn simply stays false when no transaction could begin, and
    // ensureWritable begins one at the next write.
    beginTxn();
  } catch (const std::bad_alloc&) {
  }
}

namespace {
int64_t schemaCookie(Database::Impl& d) {
  // Stays at -1 when the query fails. wroteNothing asks for a starting value of 0 or more, so two
  // failed readings are not taken for an unchanged schema.
  int64_t cookie = -1;
  return d.queryInt(d.prepare("PRAGMA schema_version"), &cookie) == KdbResult::Success ? cookie : -1;
}
int64_t journalSize(const Database::Impl& d) {
  struct stat st {};
  // A journal that is not there counts as -1, so its appearing later is a change just as its
  // growing is.
  return ::stat((d.path + "-journal").c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}
}  // namespace

void Database::Impl::noteBegin() {
  // Takes the starting values that wroteNothing compares with, and hasUncommittedWork uses the
  // first of them. It has to run after the begin and before any work of the caller, or that work
  // would be counted as having been there from the start.
  changesAtBegin = sqlite3_total_changes64(db);
  schemaAtBegin = schemaCookie(*this);
  journalAtBegin = journalSize(*this);
  headerWritten = false;
}

// Called by commit only once wroteNothing has held, so the ROLLBACK loses no work of the caller.
KdbResult Database::Impl::commitNothing() {
  // Committing the copy of the first page would rewrite the file's header
  // for nothing: it is rolled back, and an empty transaction committed in
  // its place waits for the locks any commit waits for.
  int rc = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return sqlResult(rc);
  // Cleared between the two steps so that a wait in the BEGIN below counts as one for the write
  // lock, and so that a failed BEGIN leaves the state ensureWritable knows how to recover from.
  inTxn = false;
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc == SQLITE_BUSY ? KdbResult::CannotOpen : sqlResult(rc);
  inTxn = true;
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    inTxn = false;
    beginAfterCommit();
    return KdbResult::Success;
  }
  // A commit that could not be had leaves the transaction open, as any
  // does, and it takes its copy of the first page.
  const KdbResult failed = rc == SQLITE_BUSY ? KdbResult::CannotOpen : sqlResult(rc);
  // sqlite3_get_autocommit is nonzero when no transaction is open. If SQLite ended this one, or
  // the identity cannot be written into it, the transaction is given up altogether, and the next
  // write begins another. The caller gets the commit's own failure either way.
  if (sqlite3_get_autocommit(db) != 0 ||
      sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(identity)).c_str(), nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    inTxn = false;
    return failed;
  }
  // The journal has just taken a copy of the first page again, so the starting values are read
  // anew for the next commit to compare with.
  noteBegin();
  return failed;
}

// No single measure is enough. An insert moves the change count but not the schema version, while
// CREATE TABLE moves the schema version but not the change count. If a value cannot be read the
// answer is false, and commit does an ordinary COMMIT.
bool Database::Impl::wroteNothing() {
  // Any page changed, even by a statement that failed and was undone, has
  // its copy in the journal first.
  return inTxn && !txnEnded() && sqlite3_total_changes64(db) == changesAtBegin && !headerWritten &&
         schemaAtBegin >= 0 && schemaCookie(*this) == schemaAtBegin && journalSize(*this) == journalAtBegin;
}

// Every write calls this first. On Success a transaction is open, either the one already there or
// a new one.
KdbResult Database::Impl::ensureWritable() {
  if (readOnly) return KdbResult::ReadOnly;
  // A failed begin after a commit leaves no transaction; writing then would
  // commit every statement on its own.
  if (!inTxn) return beginTxn();
  // So would writing after SQLite ended the transaction itself (a full disk,
  // an I/O error): the work since the last commit is gone, and nothing more
  // is written until the caller's rollback.
  if (txnEnded()) return KdbResult::EngineError;
  return KdbResult::Success;
}

bool Database::Impl::hasUncommittedWork() const {
  // Work can also wait outside SQLite: in a product version not yet stored, in changed cache pages
  // and in held objects marked dirty. compact refuses to run while any of these is true.
  return (inTxn && sqlite3_total_changes64(db) != changesAtBegin) || productDirty || (cache && kdbCacheDirty(*cache)) ||
         std::any_of(held.begin(), held.end(), [](const auto& h) { return h->dirty; });
}

int64_t Database::Impl::encodeRef(const KdbEntity& e, int64_t rowid) const {
  // Uses the entity's number in the file and not its index in the schema, which may differ from
  // caller to caller. The rowid must lie within kRowMask, since a larger one would change the
  // entity's number.
  return (int64_t(stores[e.index()].fileNum) << kRefShift) | rowid;
}

// Undoes encodeRef: 3298534883333 gives entity number 3 and row 5. The outputs count only when the
// result is true, since *e may already be set when the rowid turns out to be 0.
bool Database::Impl::decodeRef(int64_t v, const KdbEntity** e, int64_t* rowid) const {
  int64_t num = v >> kRefShift;
  // Entity numbers start at 1, so 0 is no entity. A null slot stands for an entity that the file
  // has but the present schema does not know.
  if (num <= 0 || num >= static_cast<int64_t>(byFileNum.size()) || !byFileNum[num]) return false;
  *e = byFileNum[num];
  *rowid = v & kRowMask;
  return *rowid > 0;
}

KdbResult Database::Impl::checkEntity(const KdbEntity& e) const {
  if (!db) return KdbResult::NotOpen;
  // Compared by address: an entity of another KdbSchema object is refused even if that schema was
  // built from the same description.
  if (&e.schema() != schema) return KdbResult::InvalidHandle;
  return KdbResult::Success;
}

KdbResult Database::Impl::checkRow(const ObjectHandle& h) const {
  if (!db) return KdbResult::NotOpen;
  // Tested before the handle's database, so a handle that names no row gives NullReference and not
  // InvalidHandle.
  if (h.entity() == nullptr || h.rowid() == 0) return KdbResult::NullReference;
  // The database pointer alone is not enough, since it stays the same over a close and a new open;
  // the serial is what refuses a handle from before.
  if (h.database() == nullptr || &h.database()->impl() != this || h.serial_ != serial) return KdbResult::InvalidHandle;
  return checkEntity(*h.entity());
}

void Database::Impl::bindHandle(BaseHandle& h) const {
  // Only the engine's own code reaches the protected members.
  struct Access : BaseHandle {
    static void set(BaseHandle& b, Database* d, uint64_t s) {
      // Through member pointers: b is no Access, so no cast to one.
      b.*(&Access::db_) = d;
      b.*(&Access::serial_) = s;
    }
  };
  Access::set(h, owner, serial);
}

KdbResult Database::Impl::bindCell(sqlite3_stmt* st, int idx, const KeyValue& c, const KdbAttribute& a) const {
  // An empty cell becomes SQL NULL whatever the attribute's type. Callers that must not have NULL
  // in a key, such as bindKey, test for it before they come here.
  if (c.kind == KeyValue::Kind::Null) return sqlite3_bind_null(st, idx) == SQLITE_OK ? KdbResult::Success : KdbResult::EngineError;
  switch (a.type()) {
    case KdbType::String:
      if (c.kind != KeyValue::Kind::Text) return KdbResult::WrongType;
      // SQLITE_STATIC means the bytes are not copied. The cell must stay as it is until the
      // statement has been stepped and reset, or the parameter bound again.
      sqlite3_bind_text(st, idx, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
      return KdbResult::Success;
    case KdbType::Ref:
      if (c.kind != KeyValue::Kind::Ref || !c.entity) return KdbResult::WrongType;
      // Both must hold: the entity belongs to the open schema, and it is the attribute's target or
      // a kind of it.
      if (&c.entity->schema() != schema || !c.entity->isKindOf(*a.target())) return KdbResult::WrongType;
      sqlite3_bind_int64(st, idx, encodeRef(*c.entity, c.i));
      return KdbResult::Success;
    case KdbType::Float: case KdbType::Double:
      // Integers are accepted for real attributes and converted; above 2^53 a double no longer
      // holds every integer exactly.
      if (c.kind == KeyValue::Kind::Int) sqlite3_bind_double(st, idx, static_cast<double>(c.i));
      else if (c.kind == KeyValue::Kind::Real) sqlite3_bind_double(st, idx, c.d);
      else return KdbResult::WrongType;
      return KdbResult::Success;
    default:
      if (c.kind != KeyValue::Kind::Int) return KdbResult::WrongType;
      sqlite3_bind_int64(st, idx, c.i);
      return KdbResult::Success;
  }
}

KeyValue Database::Impl::columnCell(sqlite3_stmt* st, int col, const KdbAttribute& a) const {
  KeyValue c;
  // A NULL column gives the cell just as it is constructed.
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return c;
  switch (a.type()) {
    case KdbType::String: c.kind = KeyValue::Kind::Text; c.s = columnText(st, col); break;
    case KdbType::Ref: {
      const KdbEntity* e = nullptr;
      int64_t row = 0;
      // A reference that names no known entity or no row leaves the cell as a NULL column would,
      // and no error is reported.
      if (decodeRef(sqlite3_column_int64(st, col), &e, &row)) {
        c.kind = KeyValue::Kind::Ref;
        c.entity = e;
        c.i = row;
      }
      break;
    }
    case KdbType::Float: case KdbType::Double: c.kind = KeyValue::Kind::Real; c.d = sqlite3_column_double(st, col); break;
    default: c.kind = KeyValue::Kind::Int; c.i = sqlite3_column_int64(st, col); break;
  }
  return c;
}

// Accepts the null that prepare returns on failure, so the two calls can be nested as schemaCookie
// does. *value is written only when a row came, and keeps the caller's starting value otherwise.
KdbResult Database::Impl::queryInt(sqlite3_stmt* st, int64_t* value) {
  if (!st) return KdbResult::EngineError;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *value = sqlite3_column_int64(st, 0);
  sqlite3_reset(st);
  return rc == SQLITE_ROW ? KdbResult::Success : sqlResult(sqlite3_extended_errcode(db));
}

// A missing row gives NullReference, the answer for a reference that leads nowhere; lookupByAutoId
// turns it into NoRow. The table's rowid and its kdb_rowid column are the same number.
KdbResult Database::Impl::rowExists(const KdbEntity& e, int64_t rowid) {
  KdbEntityStore& s = store(e);
  sqlite3_stmt* st = prepareSlotWith(s.exists, [&] { return "SELECT 1 FROM " + s.table + " WHERE rowid=?"; });
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, rowid);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) return KdbResult::Success;
  return rc == SQLITE_DONE ? KdbResult::NullReference : sqlResult(rc);
}

// ---- Opening

namespace {

// Opening sorts errors differently from sqlResult: bytes that cannot be read or understood mean
// DamagedFile, and what is left, a busy file among it, means CannotOpen.
KdbResult openResult(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB: return KdbResult::NotEngineFile;
    case SQLITE_CORRUPT: case SQLITE_IOERR: case SQLITE_FORMAT: return KdbResult::DamagedFile;
    case SQLITE_NOMEM: return KdbResult::NoMemory;
    default: return KdbResult::CannotOpen;
  }
}

bool writableFileAndFolder(const char* path) {
  std::string folder = path;
  const size_t slash = folder.rfind('/');
  // The folder part of the path: "a/b.kdb" gives "a", "/b.kdb" gives "/", and a bare "b.kdb" gives
  // ".".
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  return ::access(path, W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0;
}

// Does the work of one open and is dropped afterwards; what must outlast it goes into the Impl.
// Its steps depend on each other: readMeta sets the version that schemaFromFile uses, readSchema
// fills files for schemaFromFile and reconcile, and reconcile needs the stores to be sized
// already.
struct Opener {
  explicit Opener(Database::Impl& impl) : d(impl) {}
  Database::Impl& d;
  // Set by every step that alters the file's layout. It makes open commit the layout on its own
  // before the caller gets the database.
  bool changed = false;
  // Tells openDb that a failed open may delete the file. It is set only after this open itself
  // made the file, so one that was there before is never removed.
  bool made = false;  // the file, by a create
  std::map<std::string, FileEntity> files;  // by name
  // The highest entity number in the file. New entities count on from it, and it gives byFileNum
  // its size.
  int32_t lastEntityNum = 0;

  KdbResult step(sqlite3_stmt* st, int* rc) {
    *rc = sqlite3_step(st);
    // Row and end are both Success, so loops also look at *rc. A loop that stops with anything but
    // SQLITE_DONE in it has failed, and openResult names the failure.
    return (*rc == SQLITE_ROW || *rc == SQLITE_DONE) ? KdbResult::Success : openResult(*rc);
  }

  KdbResult createMeta() {
    static const char* ddl =
        "CREATE TABLE kdb_meta(name TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE kdb_entity(num INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, base TEXT);"
        "CREATE TABLE kdb_attribute(entity INTEGER, num INTEGER, name TEXT, type INTEGER, element INTEGER,"
        " dims TEXT, target TEXT, inverse TEXT, members TEXT, PRIMARY KEY(entity, num));"
        "CREATE TABLE kdb_key(entity INTEGER, num INTEGER, name TEXT, fields TEXT, is_unique INTEGER,"
        " PRIMARY KEY(entity, num));"
        "CREATE TABLE kdb_page(id INTEGER PRIMARY KEY, kind INTEGER, owner INTEGER, flag INTEGER,"
        " capacity INTEGER, cur_size INTEGER, data BLOB, checksum INTEGER, packed INTEGER);";
    if (d.exec(ddl) != KdbResult::Success) return KdbResult::CannotOpen;
    sqlite3_stmt* st = d.prepare("INSERT INTO kdb_meta VALUES(?,?)");
    // Both version rows are made now, though still empty, because reconcile and commit store
    // versions with an UPDATE, which would change nothing if the row were not there.
    const std::pair<const char*, std::string> rows[] = {
        {"engine", kMagic}, {"engine_version", kKdbEngineVersion}, {"platform", std::to_string(KdfPlatformLinux64)},
        {"schema_version", ""}, {"product_version", ""}};
    for (const auto& [k, v] : rows) {
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, k, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, v.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) return KdbResult::CannotOpen;
    }
    changed = true;
    return KdbResult::Success;
  }

  KdbResult readMeta() {
    sqlite3_stmt* st = d.prepare("SELECT name, value FROM kdb_meta");
    if (!st) return KdbResult::DamagedFile;
    std::map<std::string, std::string> meta;
    int rc;
    while (step(st, &rc) == KdbResult::Success && rc == SQLITE_ROW) meta[columnText(st, 0)] = columnText(st, 1);
    if (rc != SQLITE_DONE) return openResult(rc);
    // Reading through [] gives an absent name an empty value, so a table without the engine row
    // fails here too.
    if (meta["engine"] != kMagic) return KdbResult::NotEngineFile;
    d.engineVersion = meta["engine_version"];
    d.platform = std::atoi(meta["platform"].c_str());
    d.schemaVersion = meta["schema_version"];
    d.productVersion = meta["product_version"];
    return KdbResult::Success;
  }

  KdbResult readSchema() {
    sqlite3_stmt* st = d.prepare("SELECT num, name, base FROM kdb_entity ORDER BY num");
    if (!st) return KdbResult::DamagedFile;
    std::map<int32_t, FileEntity*> byNum;
    int rc;
    while (step(st, &rc) == KdbResult::Success && rc == SQLITE_ROW) {
      FileEntity fe;
      fe.num = sqlite3_column_int(st, 0);
      fe.name = columnText(st, 1);
      fe.base = columnText(st, 2);
      lastEntityNum = std::max(lastEntityNum, fe.num);
      // byNum points into files. Nodes of a std::map do not move, so these pointers hold while
      // more entities are added.
      byNum[fe.num] = &(files[fe.name] = fe);
    }
    if (rc != SQLITE_DONE) return openResult(rc);
    // The order by number matters: schemaFromFile leaves out a base's attributes by counting from
    // the front of each entity's list.
    st = d.prepare("SELECT entity, num, name, type, element, dims, target, inverse, members FROM kdb_attribute ORDER BY entity, num");
    if (!st) return KdbResult::DamagedFile;
    while (step(st, &rc) == KdbResult::Success && rc == SQLITE_ROW) {
      auto it = byNum.find(sqlite3_column_int(st, 0));
      // An attribute whose entity has no row of its own cannot come from a whole file.
      if (it == byNum.end()) return KdbResult::DamagedFile;
      FileAttr fa;
      fa.num = sqlite3_column_int(st, 1);
      fa.desc.name = columnText(st, 2);
      fa.desc.type = static_cast<KdbType>(sqlite3_column_int(st, 3));
      fa.desc.element = static_cast<KdbType>(sqlite3_column_int(st, 4));
      for (const auto& n : split(columnText(st, 5), ',')) fa.desc.dims.push_back(std::atoi(n.c_str()));
      fa.desc.target = columnText(st, 6);
      fa.desc.inverseOf = columnText(st, 7);
      for (const auto& m : split(columnText(st, 8), ',')) {
        auto nt = split(m, ':');
        if (nt.size() != 2) return KdbResult::DamagedFile;
        KdbAttributeDesc md;
        md.name = nt[0];
        md.type = static_cast<KdbType>(std::atoi(nt[1].c_str()));
        fa.desc.members.push_back(md);
      }
      it->second->attrs.push_back(fa);
    }
    if (rc != SQLITE_DONE) return openResult(rc);
    st = d.prepare("SELECT entity, num, name, fields, is_unique FROM kdb_key ORDER BY entity, num");
    if (!st) return KdbResult::DamagedFile;
    while (step(st, &rc) == KdbResult::Success && rc == SQLITE_ROW) {
      auto it = byNum.find(sqlite3_column_int(st, 0));
      if (it == byNum.end()) return KdbResult::DamagedFile;
      FileKey fk;
      fk.num = sqlite3_column_int(st, 1);
      fk.desc.name = columnText(st, 2);
      fk.desc.fields = split(columnText(st, 3), ',');
      fk.desc.unique = sqlite3_column_int(st, 4) != 0;
      it->second->keys.push_back(fk);
    }
    if (rc != SQLITE_DONE) return openResult(rc);
    // Every table the stored schema names must be there.
    st = d.prepare("SELECT name FROM sqlite_master WHERE type='table'");
    if (!st) return KdbResult::DamagedFile;
    std::set<std::string> tables;
    while (step(st, &rc) == KdbResult::Success && rc == SQLITE_ROW) tables.insert(columnText(st, 0));
    if (rc != SQLITE_DONE) return openResult(rc);
    if (!tables.count("kdb_page")) return KdbResult::DamagedFile;
    if (KdbResult r = pageColumns(); r != 0) return r;
    for (const auto& [name, fe] : files) {
      if (!tables.count("e_" + name)) return KdbResult::DamagedFile;
      for (const auto& fa : fe.attrs) {
        // The same rule as kdbHasChildTable, put in terms of the stored description because no
        // KdbAttribute exists yet at this point.
        bool child = (fa.desc.type == KdbType::Set || fa.desc.type == KdbType::List) && fa.desc.inverseOf.empty();
        if (child && !tables.count("s_" + name + "_" + fa.desc.name)) return KdbResult::DamagedFile;
      }
    }
    return KdbResult::Success;
  }

  // Files made before pages carried checksums, or before pages were stored
  // packed, get the column on their first open for update; their pages are
  // checked (packed) once written again.
  KdbResult pageColumns() {
    for (auto [column, flag] : {std::pair{"checksum", &d.pageChecksums}, std::pair{"packed", &d.pagePacking}}) {
      sqlite3_stmt* st =
          d.prepare(std::string("SELECT count(*) FROM pragma_table_info('kdb_page') WHERE name='") + column + "'");
      int rc;
      if (!st) return KdbResult::DamagedFile;
      if (KdbResult r = step(st, &rc); r != 0 || rc != SQLITE_ROW) return r != 0 ? r : KdbResult::DamagedFile;
      *flag = sqlite3_column_int(st, 0) > 0;
      sqlite3_reset(st);
      // A file opened for reading without the column is accepted as it is, with the flag left
      // false; only a writable one gets the column.
      if (*flag || d.readOnly) continue;
      if (d.exec((std::string("ALTER TABLE kdb_page ADD COLUMN ") + column + " INTEGER").c_str()) != KdbResult::Success)
        return KdbResult::CannotOpen;
      *flag = true;
      changed = true;
    }
    return KdbResult::Success;
  }

  // The file's own schema, for an open without one. Stored attributes are
  // flattened; the description gives each entity only those after its base's.
  KdbResult schemaFromFile() {
    KdbSchemaDesc sd;
    sd.version = d.schemaVersion;
    std::vector<const FileEntity*> order;
    for (const auto& [n, fe] : files) order.push_back(&fe);
    // files is sorted by name, while the schema is rebuilt in the order in which the entities were
    // numbered.
    std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->num < b->num; });
    for (const FileEntity* fe : order) {
      KdbEntityDesc ed;
      ed.name = fe->name;
      ed.base = fe->base;
      // How many leading attributes and keys belong to the base. If the base has 3 attributes and
      // this entity 5, the first 3 are skipped and the last 2 become its own.
      size_t skipA = 0, skipK = 0;
      if (!fe->base.empty()) {
        auto b = files.find(fe->base);
        if (b == files.end()) return KdbResult::DamagedFile;
        skipA = b->second.attrs.size();
        skipK = b->second.keys.size();
      }
      for (size_t i = skipA; i < fe->attrs.size(); ++i) ed.attributes.push_back(fe->attrs[i].desc);
      for (size_t i = skipK; i < fe->keys.size(); ++i) ed.keys.push_back(fe->keys[i].desc);
      sd.entities.push_back(ed);
    }
    std::string err;
    d.ownSchema = KdbSchema::build(sd, &err);
    if (!d.ownSchema) return KdbResult::DamagedFile;
    // Points into ownSchema, so it is valid only as long as that is; closeImpl clears both.
    d.schema = d.ownSchema.get();
    return KdbResult::Success;
  }

  KdbResult run(const std::string& sql) {
    if (d.exec(sql.c_str()) != KdbResult::Success) return KdbResult::DamagedFile;
    changed = true;
    return KdbResult::Success;
  }

  // Stores the attribute's description, then makes what holds its values: a column, an index for a
  // Ref, a child table with its indexes, or nothing for an inverse. newTable says that the CREATE
  // TABLE in reconcile already included the column.
  KdbResult addAttribute(const KdbEntity& e, int32_t num, const KdbAttribute& a, bool newTable) {
    const auto& ad = a.desc();
    sqlite3_stmt* st = d.prepare(
        "INSERT INTO kdb_attribute(entity, num, name, type, element, dims, target, inverse, members)"
        " VALUES(?,?,?,?,?,?,?,?,?)");
    if (!st) return KdbResult::DamagedFile;
    std::string dims = joinInts(ad.dims), members = membersText(ad);
    sqlite3_bind_int(st, 1, d.stores[e.index()].fileNum);
    sqlite3_bind_int(st, 2, num);
    sqlite3_bind_text(st, 3, ad.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 4, static_cast<int>(ad.type));
    sqlite3_bind_int(st, 5, static_cast<int>(ad.element));
    sqlite3_bind_text(st, 6, dims.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, ad.target.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, ad.inverseOf.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 9, members.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) return KdbResult::DamagedFile;
    changed = true;
    const std::string table = kdbTableName(e);
    // In a table that already has rows, the added column is NULL in each of them.
    if (kdbHasColumn(a) && !newTable)
      if (KdbResult r = run("ALTER TABLE " + table + " ADD COLUMN " + kdbColumnName(a) + " " + sqlType(a)); r != 0) return r;
    if (a.type() == KdbType::Ref) {
      // Lets the rows that refer to a given row be found without reading the whole table.
      std::string idx = quoted("r_" + e.name() + "_" + a.name());
      if (KdbResult r = run("CREATE INDEX " + idx + " ON " + table + "(" + kdbColumnName(a) + ")"); r != 0) return r;
    }
    if (kdbHasChildTable(a)) {
      std::string ct = kdbChildTableName(a);
      std::string base = "s_" + e.name() + "_" + a.name();
      // Keyed as the entries are read (by owner, in seq order), so no
      // separate (owner, seq) index. Tables made before have a rowid and
      // that index; the queries on them give the same answers either way.
      if (KdbResult r = run("CREATE TABLE " + ct +
                            "(owner INTEGER NOT NULL, seq INTEGER NOT NULL, member INTEGER NOT NULL,"
                            " PRIMARY KEY(owner, seq)) WITHOUT ROWID");
          r != 0)
        return r;
      // In a Set an owner can have a member only once, and this index enforces it. A List gets no
      // such index and may hold the same member at several seq values.
      if (a.type() == KdbType::Set)
        if (KdbResult r = run("CREATE UNIQUE INDEX " + quoted(base + "_m") + " ON " + ct + "(owner, member)"); r != 0) return r;
      // The primary key finds members by owner; this index answers the opposite question, which
      // owners have a given member.
      if (KdbResult r = run("CREATE INDEX " + quoted(base + "_r") + " ON " + ct + "(member)"); r != 0) return r;
    }
    return KdbResult::Success;
  }

  // The field names go into kdb_key as plain text, for reconcile to compare at later opens, while
  // the quoted column names go into the index.
  KdbResult addKey(const KdbEntity& e, int32_t num, const KdbKey& k) {
    std::string fields, cols;
    for (size_t i = 0; i < k.fields().size(); ++i) {
      fields += (i ? "," : "") + k.fields()[i]->name();
      cols += (i ? "," : "") + kdbColumnName(*k.fields()[i]);
    }
    sqlite3_stmt* st = d.prepare("INSERT INTO kdb_key(entity, num, name, fields, is_unique) VALUES(?,?,?,?,?)");
    if (!st) return KdbResult::DamagedFile;
    sqlite3_bind_int(st, 1, d.stores[e.index()].fileNum);
    sqlite3_bind_int(st, 2, num);
    sqlite3_bind_text(st, 3, k.name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, fields.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 5, k.unique() ? 1 : 0);
    if (sqlite3_step(st) != SQLITE_DONE) return KdbResult::DamagedFile;
    std::string idx = quoted("k_" + e.name() + "_" + k.name());
    // For a unique key this fails if rows already in the table hold the same values twice. Rows
    // with NULL in a key field do not clash, as SQLite treats each NULL as different in a unique
    // index.
    return run(std::string("CREATE ") + (k.unique() ? "UNIQUE " : "") + "INDEX " + idx + " ON " + kdbTableName(e) + "(" + cols + ")");
  }

  // Brings the file's tables to the caller's schema: new entities, attributes
  // and keys are added; anything declared differently refuses the open.
  KdbResult reconcile() {
    for (const auto& ep : d.schema->entities()) {
      const KdbEntity& e = *ep;
      KdbEntityStore& s = d.stores[e.index()];
      auto it = files.find(e.name());
      if (it == files.end()) {
        // The store's fileNum is not set, and getAll and getCount answer for a fileNum of 0 that
        // there are no rows, without touching a table.
        if (d.readOnly) continue;  // nothing of it is in the file
        s.fileNum = ++lastEntityNum;
        sqlite3_stmt* st = d.prepare("INSERT INTO kdb_entity(num, name, base) VALUES(?,?,?)");
        if (!st) return KdbResult::DamagedFile;
        sqlite3_bind_int(st, 1, s.fileNum);
        sqlite3_bind_text(st, 2, e.name().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, e.base() ? e.base()->name().c_str() : "", -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) return KdbResult::DamagedFile;
        // An INTEGER PRIMARY KEY column is the rowid itself under another name, so the queries
        // that use rowid and this column see the same number.
        std::string ddl = "CREATE TABLE " + kdbTableName(e) + "(kdb_rowid INTEGER PRIMARY KEY";
        for (const auto& a : e.attributes())
          if (kdbHasColumn(*a)) ddl += ", " + kdbColumnName(*a) + " " + sqlType(*a);
        if (KdbResult r = run(ddl + ")"); r != 0) return r;
        for (const auto& a : e.attributes())
          if (KdbResult r = addAttribute(e, a->index(), *a, true); r != 0) return r;
        for (const auto& k : e.keys())
          if (KdbResult r = addKey(e, k->index(), *k); r != 0) return r;
        continue;
      }
      FileEntity& fe = it->second;
      s.fileNum = fe.num;
      if (fe.base != (e.base() ? e.base()->name() : std::string())) return KdbResult::OtherPlatform;
      int32_t nextAttr = 0;
      // One above the highest number in use, not the number of attributes, so a gap leads to no
      // clash: with 0, 1 and 4 stored, the next is 5.
      for (const auto& fa : fe.attrs) nextAttr = std::max(nextAttr, fa.num + 1);
      // Only the schema's attributes are walked. One that the file has and the schema lacks is
      // left in the file and does not refuse the open.
      for (const auto& a : e.attributes()) {
        auto fa = std::find_if(fe.attrs.begin(), fe.attrs.end(), [&](const FileAttr& x) { return x.desc.name == a->name(); });
        if (fa != fe.attrs.end()) {
          if (signature(fa->desc) != signature(a->desc())) return KdbResult::OtherPlatform;
        } else if (d.readOnly) {
          return KdbResult::OtherPlatform;
        } else if (KdbResult r = addAttribute(e, nextAttr++, *a, false); r != 0) {
          return r;
        }
      }
      int32_t nextKey = 0;
      for (const auto& fk : fe.keys) nextKey = std::max(nextKey, fk.num + 1);
      for (const auto& k : e.keys()) {
        auto fk = std::find_if(fe.keys.begin(), fe.keys.end(), [&](const FileKey& x) { return x.desc.name == k->name(); });
        std::vector<std::string> names;
        for (auto f : k->fields()) names.push_back(f->name());
        if (fk != fe.keys.end()) {
          // The order of the fields counts as well as their names, since it decides how the index
          // sorts.
          if (fk->desc.fields != names || fk->desc.unique != k->unique()) return KdbResult::OtherPlatform;
        } else if (d.readOnly) {
          return KdbResult::OtherPlatform;
        } else if (KdbResult r = addKey(e, nextKey++, *k); r != 0) {
          // A key that cannot be added means that the file's rows do not fit the schema, for
          // instance duplicates under a new unique key, so the answer is a mismatch and not
          // damage.
          return r == KdbResult::DamagedFile ? KdbResult::OtherPlatform : r;
        }
      }
    }
    // Stored only after all tables have been fitted, so a refused open does not get as far as
    // changing the version.
    if (!d.readOnly && d.schemaVersion != d.schema->version()) {
      d.schemaVersion = d.schema->version();
      sqlite3_stmt* st = d.prepare("UPDATE kdb_meta SET value=? WHERE name='schema_version'");
      if (!st) return KdbResult::DamagedFile;
      sqlite3_bind_text(st, 1, d.schemaVersion.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) return KdbResult::DamagedFile;
      changed = true;
    }
    // One slot more than the highest number, as slot 0 is never used. Slots for entities that the
    // schema does not know stay null, which decodeRef tests for.
    d.byFileNum.assign(lastEntityNum + 1, nullptr);
    for (const auto& ep : d.schema->entities()) {
      KdbEntityStore& s = d.stores[ep->index()];
      if (s.fileNum > 0) d.byFileNum[s.fileNum] = ep.get();
    }
    return KdbResult::Success;
  }

  // The file's identity, in its header, before the open's first write: the
  // first page goes into the journal with it. A file without one (made
  // before identities) gets one in a transaction of its own, so that a
  // journal whose copy of the first page lacks it can only be that one's.
  KdbResult claimFirstPage() {
    int32_t identity = 0;
    sqlite3_stmt* st = d.prepare("PRAGMA user_version");
    if (!st) return KdbResult::DamagedFile;
    if (sqlite3_step(st) == SQLITE_ROW) identity = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    // 0 is what SQLite reports for a header field never set, and so stands for a file without an
    // identity.
    const bool given = identity == 0;
    if (given) identity = kdbDrawIdentity();
    // Run even when the identity was there already: writing the same value again is what brings
    // the first page into the journal.
    if (KdbResult r = d.exec(("PRAGMA user_version=" + std::to_string(identity)).c_str()); r != 0) return r;
    d.identity = identity;
    // With an identity found in the file, the transaction open has begun simply goes on. Only a
    // new identity is committed by itself, and a fresh transaction begun after it.
    if (!given) return KdbResult::Success;
    if (d.exec("COMMIT") != KdbResult::Success) return KdbResult::CannotOpen;
    d.inTxn = false;
    return d.beginTxn();
  }

  // A writer that ended in the middle of a transaction left its journal,
  // which only a writer plays: the file is brought back to its last commit
  // first, as any update open would, so that a read finds it whole.
  bool backAtLastCommit(const char* path) {
    struct stat journal;
    // No journal, or an empty one, means there is nothing to bring back.
    if (::stat((std::string(path) + "-journal").c_str(), &journal) != 0 || journal.st_size == 0) return true;
    sqlite3* probe = nullptr;
    bool usable = false;
    if (sqlite3_open_v2(path, &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      sqlite3_extended_result_codes(probe, 1);
      sqlite3_busy_handler(probe, waitForLock, &d);
      // Opening alone reads nothing; this query makes SQLite look at the journal. A read-only
      // connection cannot play one and answers SQLITE_READONLY_ROLLBACK, while a journal that
      // needs no playing lets the read succeed.
      const int rc = sqlite3_exec(probe, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      usable = rc == SQLITE_OK;
      if (rc == SQLITE_READONLY_ROLLBACK) {
        sqlite3_close_v2(probe);
        probe = nullptr;
        if (sqlite3_open_v2(path, &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
          sqlite3_busy_handler(probe, waitForLock, &d);
          // The first read on a connection that may write is what plays the journal; the count
          // itself is not used.
          usable = sqlite3_exec(probe, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
      }
    }
    // SQLite usually hands out a connection even when the open fails, so it is closed whatever
    // happened above.
    if (probe) sqlite3_close_v2(probe);
    return usable;
  }

  KdbResult open(const char* path, KdfOpen_t mode, const KdbSchema* schema) {
    d.path = path;
    d.mode = mode;
    d.readOnly = mode == KdfOpenInspect || mode == KdfOpenRead;
    struct stat sb;
    bool exists = ::stat(path, &sb) == 0;
    // A create needs a schema and a path where nothing exists yet. Every other mode needs an
    // existing file, and a seeded open needs a schema as well; the rest can use the schema in the
    // file.
    if (mode == KdfOpenCreate ? (exists || !schema) : !exists || (mode == KdfOpenSeeded && !schema))
      return KdbResult::CannotOpen;
    if (exists && !S_ISREG(sb.st_mode)) return KdbResult::CannotOpen;
    // An update needs the file and its folder (for the journal) writable;
    // finding out at the first write would look like a damaged database.
    if (mode == KdfOpenUpdate && !writableFileAndFolder(path)) return KdbResult::ReadOnly;
    if (mode == KdfOpenCreate) {
      // A new file begins as a seed, with its identity: its first
      // transaction, as every later one, journals a first page that bears it.
      const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      // O_EXCL makes this fail if something has appeared at the path since the stat above, so a
      // file of someone else is not overwritten.
      if (fd < 0) return KdbResult::CannotOpen;
      made = true;
      const bool seeded = Database::writeSeed(fd, 0);
      ::close(fd);
      if (!seeded) return KdbResult::CannotOpen;
    }
    // Any open plays a journal or log it finds beside the file: one of
    // another file would be played into this one.
    for (const auto& [suffix, fits] : {std::pair{"-journal", &Database::journalFits},
                                       std::pair{"-wal", &Database::writeAheadLogFits}}) {
      if (!fits(path)) {
        KdbSession::message(std::string(path) + suffix + " is not a journal of " + path +
                                ", and is not played into it: the file is not opened",
                            2);
        return KdbResult::CannotOpen;
      }
    }
    // A read of a file that keeps a write-ahead log makes the log and its
    // index beside it, and only a connection that may write removes them
    // as it closes: where the file and its folder allow, a read opens such
    // a connection, and writes nothing through it.
    const bool readWithLog = d.readOnly && kdbUsesWriteAheadLog(path) && writableFileAndFolder(path);
    int flags = d.readOnly && !readWithLog ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    flags |= SQLITE_OPEN_NOMUTEX;
    // An inspection is not included, since playing a journal writes to the file.
    if (mode == KdfOpenRead && !backAtLastCommit(path)) return KdbResult::CannotOpen;
    if (sqlite3_open_v2(path, &d.db, flags, nullptr) != SQLITE_OK) return KdbResult::CannotOpen;
    // Without extended codes sqlResult could not tell a duplicate key from any other broken
    // constraint.
    sqlite3_extended_result_codes(d.db, 1);
    // Another process's reader or writer holds the file only for a while:
    // every lock this connection takes waits for it a bounded time.
    sqlite3_busy_handler(d.db, waitForLock, &d);
    if (readWithLog && d.exec("PRAGMA query_only=1") != KdbResult::Success) return KdbResult::CannotOpen;
    if (!d.readOnly) {
      // Not beginTxn, because the identity is not known yet. claimFirstPage supplies it, and the
      // noteBegin near the end takes the starting values.
      int rc = sqlite3_exec(d.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return openResult(rc);
      d.inTxn = true;
    }
    sqlite3_stmt* st = d.prepare("SELECT count(*) FROM sqlite_master WHERE name='kdb_meta'");
    if (!st) return openResult(sqlite3_errcode(d.db));
    int rc;
    if (KdbResult r = step(st, &rc); r != 0 || rc != SQLITE_ROW) return r != 0 ? r : KdbResult::DamagedFile;
    bool hasMeta = sqlite3_column_int(st, 0) > 0;
    sqlite3_reset(st);
    // A seed is made the engine's file once, as a new file is.
    if (hasMeta && mode == KdfOpenSeeded) return KdbResult::CannotOpen;
    if (!hasMeta) {
      if (mode != KdfOpenCreate && mode != KdfOpenSeeded) return KdbResult::NotEngineFile;
      if (KdbResult r = claimFirstPage(); r != 0) return r;
      if (KdbResult r = createMeta(); r != 0) return r;
    }
    if (KdbResult r = readMeta(); r != 0) return r;
    // Only the part before the first dot must agree: a file of 3.1 would fit an engine 3.7, but
    // not an engine 4.0.
    if (d.platform != KdfPlatformLinux64 || split(d.engineVersion, '.').empty() ||
        split(d.engineVersion, '.')[0] != split(kKdbEngineVersion, '.')[0]) {
      // Only an inspection looks at another build's file.
      if (mode != KdfOpenInspect) return KdbResult::OtherPlatform;
    }
    // Done after the version test, so that a file of another build is refused before anything is
    // written to it. A file without kdb_meta had its first page claimed above.
    if (hasMeta && !d.readOnly) {
      if (KdbResult r = claimFirstPage(); r != 0) return r;
    }
    if (KdbResult r = readSchema(); r != 0) return r;
    if (schema) d.schema = schema;
    else if (KdbResult r = schemaFromFile(); r != 0) return r;
    d.stores.clear();
    // One store for each entity of the schema, found by the entity's index; the statement lists in
    // it are sized by the entity's keys and attributes and found the same way.
    d.stores.resize(d.schema->entities().size());
    for (const auto& e : d.schema->entities()) {
      KdbEntityStore& s = d.stores[e->index()];
      s.table = kdbTableName(*e);
      s.insertKey.resize(e->keys().size());
      s.lookupKey.resize(e->keys().size());
      s.getAttr.resize(e->attributes().size());
      s.setAttr.resize(e->attributes().size());
      for (auto* v : {&s.childInsert, &s.childContains, &s.childCount, &s.childAny}) v->resize(e->attributes().size());
    }
    if (KdbResult r = reconcile(); r != 0) return r;
    if (changed) {
      // The file's own layout is committed at once, before any of the caller's work.
      if (d.exec("COMMIT") != KdbResult::Success) return KdbResult::CannotOpen;
      // Cleared before beginTxn, which sets it again only if it succeeds. If it fails, closeImpl
      // must not try to roll back a transaction that is not there.
      d.inTxn = false;
      if (KdbResult r = d.beginTxn(); r != 0) return r;
    }
    // Needed when the layout did not change: the transaction may then be the one begun above by
    // hand, and starting values taken before now would count the open's own write of the header as
    // work.
    if (!d.readOnly) d.noteBegin();
    d.cache = kdbMakeCache(&d);
    // A damaged page refuses the file before any of it is used.
    if (mode == KdfOpenUpdate) {
      if (KdfResult pr = kdbCacheVerifyAll(*d.cache); pr != KdfSuccess)
        return pr == KdfDamaged ? KdbResult::DamagedFile : KdbResult::CannotOpen;
    }
    return KdbResult::Success;
  }
};

// Runs after a failed open and from the destructor too, so it has to cope with an Impl filled only
// in part, even one without a connection.
void closeImpl(Database::Impl& d) {
  d.forgetHeld();
  // The cache and the statements depend on the connection, so they go before it is closed.
  d.cache.reset();
  d.stores.clear();
  d.stmtCache.clear();
  if (d.db) {
    // Closing with a transaction open rolls it back: nothing is committed here.
    if (d.inTxn) sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(d.db);
  }
  d.db = nullptr;
  d.inTxn = false;
  d.identity = 0;
  d.readLockMissed = d.writeLockMissed = d.commitLockMissed = false;
  d.byFileNum.clear();
  d.ownSchema.reset();
  d.schema = nullptr;
  // No open database has serial 0, so handles and marks of the session just ended match nothing
  // later.
  d.serial = 0;
  d.rollbacks = 0;
  d.pageRowChanges = 0;
  d.heldChanges = 0;
  d.productDirty = false;
  d.pageChecksums = false;
  d.txn = DbFileTransaction();
}

}  // namespace

KdbResult KdbSession::openDb(Database* db, const char* path, KdfOpen_t mode, const KdbSchema* schema) {
  if (KdbResult f = fault("openDb"); f != 0) return f;
  if (!db || !path) return KdbResult::BadArgument;
  if (db->isOpen()) return KdbResult::BadArgument;
  if (mode != KdfOpenCreate && mode != KdfOpenInspect && mode != KdfOpenUpdate && mode != KdfOpenRead &&
      mode != KdfOpenSeeded)
    return KdbResult::BadArgument;
  Database::Impl& d = db->impl();
  d.owner = db;
  Opener op(d);
  // Starts as NoMemory so that a bad_alloc thrown anywhere in the open leaves that as the answer.
  KdbResult r = KdbResult::NoMemory;
  try {
    r = op.open(path, mode, schema);
  } catch (const std::bad_alloc&) {
  }
  // A statement the engine had no memory to prepare is no damage of the file.
  if (r == KdbResult::DamagedFile && d.db && sqlite3_errcode(d.db) == SQLITE_NOMEM) r = KdbResult::NoMemory;
  if (r != KdbResult::Success) {
    const bool created = op.made;
    // Closes the connection before the file is unlinked, and returns the Database to a state in
    // which openDb can be called on it again.
    closeImpl(d);
    // A file this open began to create is not left half made.
    if (created) ::unlink(path);
    if (r == KdbResult::NotEngineFile) message(std::string(path) + " is probably not a kdf file", 2);
    else if (r == KdbResult::OtherPlatform) message(std::string(path) + " doesn't match requested version", 2);
    else if (r == KdbResult::DamagedFile) message(std::string(path) + " is damaged or truncated", 2);
    else if (r == KdbResult::ReadOnly) message(std::string(path) + " cannot be written: the file or its folder is read-only", 2);
    else if (r == KdbResult::CannotOpen) message(std::string(path) + " cannot be opened, or another process writes it", 2);
    return r;
  }
  // Given only after success, so failed opens use up no serial.
  d.serial = engine.nextSerial++;
  return r;
}

// Work not yet committed is lost, as closeImpl rolls it back. Callers that want to keep it must
// commit first.
KdbResult KdbSession::close(Database* db) {
  if (!db) return KdbResult::BadArgument;
  if (KdbResult f = fault("close"); f != 0) return f;
  if (!db->isOpen()) return KdbResult::NotOpen;
  closeImpl(db->impl());
  return KdbResult::Success;
}

void KdbSession::registerMessageCallback(MessageCallback callback) { engine.callback = callback; }

// A negative wait counts as 0, with which a busy lock is given up at once.
void KdbSession::setLockWait(int32_t milliseconds) { engine.lockWaitMs = std::max<int32_t>(milliseconds, 0); }

void KdbSession::setLockWaitHook(void (*hook)(void*), void* data) {
  engine.waitHook = hook;
  engine.waitHookData = data;
}

void KdbSession::message(const std::string& text, int32_t type) {
  // The text belongs to the caller's string, so a callback that wants to keep it must copy it.
  if (engine.callback) engine.callback(text.c_str(), type);
}

const char* KdbSysUtils::get_system_name() {
  // Asked of the system once. The string does not change afterwards, so the pointer returned stays
  // valid; a failed uname is remembered as "unknown" too.
  if (engine.systemName.empty()) {
    struct utsname u;
    engine.systemName = uname(&u) == 0 ? u.sysname : "unknown";
  }
  return engine.systemName.c_str();
}

// ---- Database

Database::Database() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

Database::~Database() { closeImpl(*impl_); }

bool Database::isOpen() const { return impl_->db != nullptr; }

// Meant to be compared with an earlier mark. The serial differs after a new open, the rollback
// count after a rollback or compact, and the last number moves as rows change. A closed database
// gives the default mark.
KdbRowsMark Database::rowsMark() const {
  const Impl& d = *impl_;
  if (!d.db) return KdbRowsMark{};
  // Pages made and dropped between commits are no rows callers read.
  return KdbRowsMark{d.serial, d.rollbacks,
                     sqlite3_total_changes64(d.db) - d.pageRowChanges + static_cast<int64_t>(d.heldChanges)};
}

KdbResult Database::commit() {
  if (KdbResult f = fault("commit"); f != 0) return f;
  Impl& d = *impl_;
  if (!d.db) return KdbResult::NotOpen;
  if (d.readOnly) return KdbResult::Success;
  // Can begin a transaction when none is open, so a begin that failed after the last commit shows
  // its error here.
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  // Held objects, the product version and the cache pages all go into SQLite before wroteNothing
  // is asked. Any of them left until later would be missing from the count and from the commit.
  if (KdbResult r = d.releaseHeld(); r != 0) return r;
  if (d.productDirty) {
    sqlite3_stmt* st = d.prepare("UPDATE kdb_meta SET value=? WHERE name='product_version'");
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_text(st, 1, d.productVersion.c_str(), -1, SQLITE_TRANSIENT);
    if (int rc = sqlite3_step(st); rc != SQLITE_DONE) return d.sqlResult(rc);
  }
  // A long write-back has the file flushed as it goes; the flusher stops
  // once the COMMIT has synced it.
  FileFlusher flusher(d.db);
  if (KdfResult pr = kdbCacheWriteBack(*d.cache, &flusher); pr != KdfSuccess) return cacheResult(d.cache.get(), pr);
  if (d.wroteNothing()) return d.commitNothing();
  int rc = sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
  flusher.stop();
  // inTxn and productDirty stay as they are, so after a busy answer the work is still in the open
  // transaction, and the caller can commit again or roll back.
  if (rc != SQLITE_OK) return rc == SQLITE_BUSY ? KdbResult::CannotOpen : d.sqlResult(rc);
  d.inTxn = false;
  d.productDirty = false;
  // The work is committed. Should the next transaction not begin now (nor
  // memory be had for it), the next write tries again and reports it.
  d.beginAfterCommit();
  return KdbResult::Success;
}

KdbResult Database::rollback() {
  if (KdbResult f = fault("rollback"); f != 0) return f;
  Impl& d = *impl_;
  if (!d.db) return KdbResult::NotOpen;
  if (d.readOnly) return KdbResult::Success;
  // Rows may change back even when the rollback fails part way.
  ++d.rollbacks;
  // Dropped and not released: releasing held objects would be work in a transaction that is about
  // to be undone.
  d.forgetHeld();
  if (d.inTxn) {
    // A transaction SQLite ended itself is rolled back already.
    if (!d.txnEnded()) {
      int rc = sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return d.sqlResult(rc);
    }
    d.inTxn = false;
  }
  // The version lives in memory until a commit, so undoing the SQLite transaction does not bring
  // it back; the stored text is read again.
  if (d.productDirty) {
    sqlite3_stmt* st = d.prepare("SELECT value FROM kdb_meta WHERE name='product_version'");
    if (st && sqlite3_step(st) == SQLITE_ROW) d.productVersion = columnText(st, 0);
    if (st) sqlite3_reset(st);
    d.productDirty = false;
  }
  // A begin that fails here is not reported, since the rollback itself is done; ensureWritable
  // tries again at the next write.
  d.beginTxn();
  kdbCacheAfterRollback(*d.cache);
  return KdbResult::Success;
}

KdbResult Database::getFileSize(int64_t* size) {
  if (KdbResult f = fault("getFileSize"); f != 0) return f;
  if (!isOpen()) return KdbResult::NotOpen;
  struct stat sb;
  // The size on disk at this moment. Changes of the open transaction may still be in SQLite's
  // memory and need not show in it.
  if (::stat(impl_->path.c_str(), &sb) != 0) return KdbResult::EngineError;
  if (size) *size = sb.st_size;
  return KdbResult::Success;
}

KdbResult Database::getFrag(float* fraction, int32_t* bytes) {
  if (KdbResult f = fault("getFrag"); f != 0) return f;
  if (!isOpen()) return KdbResult::NotOpen;
  int64_t pages = 0, freePages = 0, pageSize = 0;
  for (auto [sql, out] : {std::pair{"PRAGMA page_count", &pages}, std::pair{"PRAGMA freelist_count", &freePages},
                          std::pair{"PRAGMA page_size", &pageSize}}) {
    sqlite3_stmt* st = impl_->prepare(sql);
    if (!st || sqlite3_step(st) != SQLITE_ROW) return KdbResult::EngineError;
    *out = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
  }
  // The free share of the file's pages: 25 free pages of 100 give 0.25, and with pages of 4096
  // bytes the second output is 102400.
  if (fraction) *fraction = pages > 0 ? static_cast<float>(freePages) / static_cast<float>(pages) : 0.0f;
  // Held at 2147483647 when the free space is larger than an int32_t can say.
  if (bytes) *bytes = static_cast<int32_t>(std::min<int64_t>(freePages * pageSize, INT32_MAX));
  return KdbResult::Success;
}

KdbResult Database::compact(int64_t* size) {
  if (KdbResult f = fault("compact"); f != 0) return f;
  Impl& d = *impl_;
  if (!d.db) return KdbResult::NotOpen;
  if (d.readOnly) return KdbResult::ReadOnly;
  // Uncommitted work would be lost by the ROLLBACK below, so the caller must commit or roll back
  // first.
  if (d.hasUncommittedWork()) return KdbResult::BadArgument;
  // Nothing is undone for the caller here, but the count makes marks taken before the compact
  // differ from those taken after it.
  ++d.rollbacks;
  d.forgetHeld();
  if (d.inTxn) {
    // SQLite refuses VACUUM inside a transaction, and a writable database normally has one open.
    sqlite3_exec(d.db, "ROLLBACK", nullptr, nullptr, nullptr);
    d.inTxn = false;
  }
  // VACUUM keeps the rowids: every table's rowid is its INTEGER PRIMARY KEY.
  d.stmtCache.clear();
  // VACUUM also fails while another statement on the connection is still running, so the stores'
  // statements go as well as the cached ones. Each slot is set to null so that prepareSlot
  // prepares it again on its next use.
  for (auto& s : d.stores) {
    for (auto* v : {&s.insertKey, &s.lookupKey, &s.getAttr, &s.setAttr, &s.childInsert, &s.childContains,
                    &s.childCount, &s.childAny})
      for (auto& st : *v) { if (st.s) sqlite3_finalize(st.s); st.s = nullptr; }
    if (s.exists.s) sqlite3_finalize(s.exists.s);
    s.exists.s = nullptr;
  }
  int rc = sqlite3_exec(d.db, "VACUUM", nullptr, nullptr, nullptr);
  // Begun even when VACUUM failed, so the database can be written again either way; the failure of
  // VACUUM is then the one reported.
  KdbResult begin = d.beginTxn();
  if (rc != SQLITE_OK) return d.sqlResult(rc);
  if (begin != 0) return begin;
  KdbSession::message("KDF COMPACT INFO: " + d.path + " compacted", 0);
  return getFileSize(size);
}

// The pointer is into the Impl's own string, so it holds only until the version is set or read
// again or the database is closed.
const char* Database::getProductVersion() const { return isOpen() ? impl_->productVersion.c_str() : nullptr; }
const char* Database::getDbEngineVersion() const { return isOpen() ? impl_->engineVersion.c_str() : nullptr; }
const char* Database::getSchemaVersion() const { return isOpen() ? impl_->schemaVersion.c_str() : nullptr; }

KdfPlatform_t Database::getPlatformType() const {
  if (!isOpen()) return KdfPlatformUndefined;
  return static_cast<KdfPlatform_t>(impl_->platform);
}

KdbResult Database::setProductVersion(const char* version) {
  if (KdbResult f = fault("setProductVersion"); f != 0) return f;
  if (!isOpen()) return KdbResult::NotOpen;
  if (impl_->readOnly) return KdbResult::ReadOnly;
  // Changes memory only. commit writes the text to kdb_meta, and rollback reads the stored one
  // back. A null version is stored as empty text.
  impl_->productVersion = version ? version : "";
  impl_->productDirty = true;
  return KdbResult::Success;
}

const KdbSchema* Database::getSchema() const { return impl_->schema; }
CacheFile* Database::getCacheFile() { return impl_->cache.get(); }
DbFileTransaction* Database::getTransaction() { return isOpen() ? &impl_->txn : nullptr; }

// ---- Rows

namespace {

// The first n fields, each followed by order, which carries its own leading space: fields x and y
// with " DESC" give "a_x" DESC, "a_y" DESC. With an empty order the same text serves as the column
// list of an INSERT.
std::string keyColumns(const KdbKey& k, size_t n, const char* order) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? ", " : "") + kdbColumnName(*k.fields()[i]) + order;
  return s;
}

// Gives one =? for each of the first n fields, joined by AND. For n = 0 the text is empty, so
// partialLookup leaves out the WHERE altogether.
std::string keyWhere(const KdbKey& k, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? " AND " : "") + kdbColumnName(*k.fields()[i]) + "=?";
  return s;
}

// first is the parameter number of the first field, counted from 1 as SQLite does; rangeLookup
// binds its second key at 1 + n.
KdbResult bindKey(Database::Impl& d, sqlite3_stmt* st, int first, const KeyStructure& key, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const KeyValue& c = key.cell(static_cast<int32_t>(i));
    // In SQL nothing equals NULL, so such a key could match no row. Most lookups turn this result
    // into NoRow, while rangeLookup passes it on.
    if (c.kind == KeyValue::Kind::Null) return KdbResult::NullReference;
    if (KdbResult r = d.bindCell(st, first + static_cast<int>(i), c, *key.key().fields()[i]); r != 0) return r;
  }
  return KdbResult::Success;
}

// Column 0 of the statement must be the rowid. All rows are read before this returns, so the
// iterator keeps no statement running and later writes do not disturb it; the price is memory for
// every row found.
KdbResult collect(Database::Impl& d, sqlite3_stmt* st, const KdbEntity& e, BaseIter* it,
                  std::vector<std::pair<const KdbEntity*, int64_t>>* rows) {
  rows->clear();
  int rc;
  try {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows->emplace_back(&e, sqlite3_column_int64(st, 0));
  } catch (const std::bad_alloc&) {
    // The statement is ended and the part of the list already read is dropped, so a caller never
    // takes half a result for a whole one.
    sqlite3_reset(st);
    rows->clear();
    return KdbResult::NoMemory;
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return d.sqlResult(rc);
  (void)it;
  // Finding nothing is reported as NoRow and not as an empty Success.
  return rows->empty() ? KdbResult::NoRow : KdbResult::Success;
}

}  // namespace

KdbResult Database::lookup(const KeyStructure& key, InstanceHandle* row) {
  if (KdbResult f = fault("lookup"); f != 0) return f;
  Impl& d = *impl_;
  const KdbKey& k = key.key();
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  KdbEntityStore& s = d.store(k.entity());
  sqlite3_stmt* st = d.prepareSlotWith(s.lookupKey[k.index()], [&] {
    // With a key that is not unique, the row with the lowest rowid is the one found.
    return "SELECT rowid FROM " + s.table + " WHERE " + keyWhere(k, k.fields().size()) + " ORDER BY rowid LIMIT 1";
  });
  if (!st) return KdbResult::EngineError;
  if (KdbResult r = bindKey(d, st, 1, key, k.fields().size()); r != 0) return r == KdbResult::NullReference ? KdbResult::NoRow : r;
  int rc = sqlite3_step(st);
  // row may be null, which makes the call a plain test of whether the key exists. The rowid is
  // read before the reset below, as a column cannot be read after it.
  if (rc == SQLITE_ROW && row) {
    *row = InstanceHandle(k.entity());
    row->rowid_ = sqlite3_column_int64(st, 0);
    d.bindHandle(*row);
  }
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) return KdbResult::Success;
  return rc == SQLITE_DONE ? KdbResult::NoRow : d.sqlResult(rc);
}

KdbResult Database::lookupMany(const KdbKey& k, int32_t count, const int64_t* cells, int64_t* rowids) {
  if (KdbResult f = fault("lookup"); f != 0) return f;
  if (count < 0 || (count > 0 && (!cells || !rowids))) return KdbResult::BadArgument;
  Impl& d = *impl_;
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  const int32_t fields = static_cast<int32_t>(k.fields().size());
  KeyStructure scratch(k);
  // Every cell is checked before rowids is touched, so a value that a field cannot take leaves the
  // caller's array as it was.
  for (int64_t i = 0; i < int64_t{count} * fields; ++i)
    if (KdbResult r = scratch.setInt(static_cast<int32_t>(i % fields), cells[i]); r != 0) return r;
  // 0 is the answer for a key without a row; the queries return rows only for the keys they find.
  for (int32_t i = 0; i < count; ++i) rowids[i] = 0;
  if (count == 0) return KdbResult::Success;
  // Many keys a statement: one step per key costs more than its lookup.
  constexpr int32_t kBatch = 64;
  // Each key becomes one tuple of its position followed by its fields. For two fields that is
  // (?,?,?), with column1 the position and column2 and column3 joined to the key's columns.
  // min(rowid) picks the same row as lookup does for a key that is not unique.
  auto statement = [&](int32_t keys) {
    std::string tuple = "(?";
    for (int32_t f = 0; f < fields; ++f) tuple += ",?";
    tuple += ")";
    std::string values = tuple;
    for (int32_t i = 1; i < keys; ++i) values += "," + tuple;
    std::string on;
    for (int32_t f = 0; f < fields; ++f)
      on += (f ? " AND t." : "t.") + kdbColumnName(*k.fields()[f]) + "=k.column" + std::to_string(f + 2);
    return d.prepare("SELECT k.column1, min(t.rowid) FROM (VALUES " + values + ") k JOIN " + d.store(k.entity()).table +
                     " t ON " + on + " GROUP BY k.column1");
  };
  // Fetched once: the cache holds them where they stay.
  sqlite3_stmt* const one = statement(1);
  sqlite3_stmt* const many = count >= kBatch ? statement(kBatch) : nullptr;
  if (!one || (count >= kBatch && !many)) return KdbResult::EngineError;
  for (int32_t from = 0; from < count;) {
    // Full batches first, then single keys: 130 keys take two batches of 64 and two single steps,
    // so no more than two statements need to be prepared.
    const int32_t keys = count - from >= kBatch ? kBatch : 1;
    sqlite3_stmt* st = keys == 1 ? one : many;
    for (int32_t i = 0; i < keys; ++i) {
      // The tuple's first parameter. With two fields a tuple has 3, so the key at i = 2 has its
      // position at 7 and its cells at 8 and 9.
      const int at = i * (fields + 1) + 1;
      sqlite3_bind_int64(st, at, from + i);
      for (int32_t f = 0; f < fields; ++f) {
        // The results need no test here, since the loop at the start has already put each of these
        // cells through setInt.
        scratch.setInt(f, cells[int64_t{from + i} * fields + f]);
        d.bindCell(st, at + 1 + f, scratch.cell(f), *k.fields()[f]);
      }
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) rowids[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return d.sqlResult(rc);
    from += keys;
  }
  return KdbResult::Success;
}

KdbResult Database::lookupByAutoId(const KdbEntity& entity, int64_t autoId, InstanceHandle* row) {
  if (KdbResult f = fault("lookupByAutoId"); f != 0) return f;
  Impl& d = *impl_;
  if (KdbResult r = d.checkEntity(entity); r != 0) return r;
  // The id is the rowid itself, so it must lie in the range a reference can carry, 1 to kRowMask.
  if (autoId <= 0 || autoId > kRowMask) return KdbResult::NoRow;
  KdbResult r = d.rowExists(entity, autoId);
  if (r == KdbResult::NullReference) return KdbResult::NoRow;
  if (r != 0) return r;
  if (row) {
    *row = InstanceHandle(entity);
    row->rowid_ = autoId;
    d.bindHandle(*row);
  }
  return KdbResult::Success;
}

namespace {

// Finds the first or last row in key order among those whose leading fields equal the key's, and
// writes the row's whole key back into *key. When no row is found, *key keeps what it held.
KdbResult lookupEdge(Database& db, KeyStructure* key, int32_t fields, InstanceHandle* row, bool max) {
  Database::Impl& d = db.impl();
  if (!key) return KdbResult::BadArgument;
  const KdbKey& k = key->key();
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  size_t n = k.fields().size();
  if (fields < 0 || static_cast<size_t>(fields) > n) return KdbResult::IndexOutOfRange;
  const char* dir = max ? " DESC" : " ASC";
  std::string where;
  // SQLite sorts NULL before every value, so without IS NOT NULL a minimum could be a row with an
  // empty key field. For a key of two fields with the first one given, the condition is "first =?
  // AND second IS NOT NULL".
  for (size_t i = 0; i < n; ++i)
    where += (i ? " AND " : "") + kdbColumnName(*k.fields()[i]) + (i < static_cast<size_t>(fields) ? "=?" : " IS NOT NULL");
  std::string sql = "SELECT rowid";
  for (size_t i = 0; i < n; ++i) sql += ", " + kdbColumnName(*k.fields()[i]);
  // Rows with equal keys are ordered by rowid in the same direction, so the minimum takes the
  // lowest rowid and the maximum the highest.
  sql += " FROM " + kdbTableName(k.entity()) + " WHERE " + where + " ORDER BY " + keyColumns(k, n, dir) +
         ", rowid" + dir + " LIMIT 1";
  sqlite3_stmt* st = d.prepare(sql);
  if (!st) return KdbResult::EngineError;
  if (KdbResult r = bindKey(d, st, 1, *key, fields); r != 0) return r == KdbResult::NullReference ? KdbResult::NoRow : r;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    // Column 0 is the rowid, so field i is in column i + 1. All cells are copied before the reset
    // ends the row.
    for (size_t i = 0; i < n; ++i) key->setCell(static_cast<int32_t>(i), d.columnCell(st, static_cast<int>(i) + 1, *k.fields()[i]));
    if (row) {
      *row = InstanceHandle(k.entity());
      struct Access : ObjectHandle { static void set(ObjectHandle& h, int64_t r) { h.*(&Access::rowid_) = r; } };
      Access::set(*row, sqlite3_column_int64(st, 0));
      d.bindHandle(*row);
    }
  }
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) return KdbResult::Success;
  return rc == SQLITE_DONE ? KdbResult::NoRow : d.sqlResult(rc);
}

}  // namespace

KdbResult Database::lookupMin(KeyStructure* key, int32_t fields, InstanceHandle* row) {
  if (KdbResult f = fault("lookupMin"); f != 0) return f;
  return lookupEdge(*this, key, fields, row, false);
}

KdbResult Database::lookupMax(KeyStructure* key, int32_t fields, InstanceHandle* row) {
  if (KdbResult f = fault("lookupMax"); f != 0) return f;
  return lookupEdge(*this, key, fields, row, true);
}

KdbResult Database::partialLookup(const KeyStructure& key, int32_t fields, BaseIter* it) {
  if (KdbResult f = fault("partialLookup"); f != 0) return f;
  Impl& d = *impl_;
  if (!it) return KdbResult::BadArgument;
  // Emptied before anything can fail, so an early return does not leave the rows of an earlier
  // lookup in the iterator.
  it->empty();
  const KdbKey& k = key.key();
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  size_t n = k.fields().size();
  if (fields < 0 || static_cast<size_t>(fields) > n) return KdbResult::IndexOutOfRange;
  std::string sql = "SELECT rowid FROM " + kdbTableName(k.entity());
  if (fields > 0) sql += " WHERE " + keyWhere(k, fields);
  // Sorted by the whole key, not just by the fields given. With fields = 0 this lists every row of
  // the entity in key order.
  sql += " ORDER BY " + keyColumns(k, n, "") + ", rowid";
  sqlite3_stmt* st = d.prepare(sql);
  if (!st) return KdbResult::EngineError;
  if (KdbResult r = bindKey(d, st, 1, key, fields); r != 0) return r == KdbResult::NullReference ? KdbResult::NoRow : r;
  // Ties the iterator to this open of the database, as bindHandle does for a handle.
  it->db_ = this;
  it->serial_ = d.serial;
  return collect(d, st, k.entity(), it, &it->rows_);
}

KdbResult Database::rangeLookup(const KeyStructure& low, const KeyStructure& high, BaseIter* it) {
  if (KdbResult f = fault("rangeLookup"); f != 0) return f;
  Impl& d = *impl_;
  if (!it) return KdbResult::BadArgument;
  it->empty();
  const KdbKey& k = low.key();
  // Both ends must be of the very same key object; an equal key of another schema is refused.
  if (&high.key() != &k) return KdbResult::BadArgument;
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  size_t n = k.fields().size();
  // Row values compare field by field, as the key orders them.
  std::string cols = "(" + keyColumns(k, n, "") + ")";
  // Both ends are included. For a range from (1, 5) to (2, 3), rows (1, 9) and (2, 0) are found
  // but (2, 4) is not, since the second field counts only where the first ones are equal.
  std::string marks = "(";
  for (size_t i = 0; i < n; ++i) marks += i ? ",?" : "?";
  marks += ")";
  std::string sql = "SELECT rowid FROM " + kdbTableName(k.entity()) + " WHERE " + cols + " >= " + marks + " AND " +
                    cols + " <= " + marks + " ORDER BY " + keyColumns(k, n, "") + ", rowid";
  sqlite3_stmt* st = d.prepare(sql);
  if (!st) return KdbResult::EngineError;
  if (KdbResult r = bindKey(d, st, 1, low, n); r != 0) return r;
  if (KdbResult r = bindKey(d, st, 1 + static_cast<int>(n), high, n); r != 0) return r;
  it->db_ = this;
  it->serial_ = d.serial;
  return collect(d, st, k.entity(), it, &it->rows_);
}

KdbResult Database::getAll(const KdbEntity& entity, BaseIter* it) {
  if (KdbResult f = fault("getAll"); f != 0) return f;
  Impl& d = *impl_;
  if (!it) return KdbResult::BadArgument;
  it->empty();
  if (KdbResult r = d.checkEntity(entity); r != 0) return r;
  // The schema knows the entity but this file has no table for it, so a query would fail; there
  // are simply no rows.
  if (d.store(entity).fileNum == 0) return KdbResult::NoRow;
  sqlite3_stmt* st = d.prepare("SELECT rowid FROM " + kdbTableName(entity) + " ORDER BY rowid");
  if (!st) return KdbResult::EngineError;
  it->db_ = this;
  it->serial_ = d.serial;
  return collect(d, st, entity, it, &it->rows_);
}

KdbResult Database::getCount(const KdbEntity& entity, int32_t* count) {
  if (KdbResult f = fault("getCount"); f != 0) return f;
  Impl& d = *impl_;
  if (count) *count = 0;
  if (KdbResult r = d.checkEntity(entity); r != 0) return r;
  if (d.store(entity).fileNum == 0) return KdbResult::Success;
  sqlite3_stmt* st = d.prepare("SELECT count(*) FROM " + kdbTableName(entity));
  if (!st) return KdbResult::EngineError;
  int rc = sqlite3_step(st);
  // Held at 2147483647 for a table with more rows than the result can say.
  if (rc == SQLITE_ROW && count) *count = static_cast<int32_t>(std::min<int64_t>(sqlite3_column_int64(st, 0), INT32_MAX));
  sqlite3_reset(st);
  return rc == SQLITE_ROW ? KdbResult::Success : d.sqlResult(rc);
}

KdbResult Database::insert(const KeyStructure& key, InstanceHandle* row) {
  if (KdbResult f = fault("insert"); f != 0) return f;
  Impl& d = *impl_;
  const KdbKey& k = key.key();
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  KdbEntityStore& s = d.store(k.entity());
  KdbStmt& slot = s.insertKey[k.index()];
  // A statement already in the slot is used without clearing its bindings, since the loop below
  // binds each of its parameters again.
  sqlite3_stmt* st = slot.s;
  if (!st) {
    std::string marks;
    for (size_t i = 0; i < k.fields().size(); ++i) marks += i ? ",?" : "?";
    st = d.prepareSlot(slot, "INSERT INTO " + s.table + "(" + keyColumns(k, k.fields().size(), "") + ") VALUES(" + marks + ")");
    if (!st) return KdbResult::EngineError;
  }
  for (size_t i = 0; i < k.fields().size(); ++i)
    if (KdbResult r = d.bindCell(st, static_cast<int>(i) + 1, key.cell(static_cast<int32_t>(i)), *k.fields()[i]); r != 0) {
      // Text is bound without a copy, so the bindings are dropped rather than left pointing into
      // the caller's key.
      sqlite3_clear_bindings(st);
      return r;
    }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  // The extended code is read from the connection so that a repeated unique key comes out as
  // DuplicateKey.
  if (rc != SQLITE_DONE) return d.sqlResult(sqlite3_extended_errcode(d.db));
  if (row) {
    *row = InstanceHandle(k.entity());
    // Must be read before any other insert on this connection, which would replace it. Attributes
    // outside the key are NULL in the new row.
    row->rowid_ = sqlite3_last_insert_rowid(d.db);
    d.bindHandle(*row);
  }
  return KdbResult::Success;
}

KdbResult Database::insertMany(const KdbKey& k, int32_t count, const int64_t* cells, int64_t* rowids,
                               int32_t* done) {
  *done = 0;
  if (KdbResult f = fault("insert"); f != 0) return f;
  if (count < 0 || (count > 0 && !cells)) return KdbResult::BadArgument;
  Impl& d = *impl_;
  if (KdbResult r = d.checkEntity(k.entity()); r != 0) return r;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  if (count == 0) return KdbResult::Success;
  const int32_t fields = static_cast<int32_t>(k.fields().size());
  // The rows up to the first cell that a key could not take go in; that
  // cell's result is the answer.
  // Integer fields by their range, as setting the key's cell checks them.
  KeyStructure scratch(k);
  std::vector<int64_t> lo(static_cast<size_t>(fields)), hi(static_cast<size_t>(fields));
  std::vector<char> ranged(static_cast<size_t>(fields));
  for (int32_t f = 0; f < fields; ++f)
    ranged[size_t(f)] = kdbIntRange(k.fields()[f]->type(), &lo[size_t(f)], &hi[size_t(f)]);
  int32_t valid = 0;
  KdbResult bad = KdbResult::Success;
  // Stops at the first cell that does not fit. Ranged fields are compared directly with lo and hi;
  // the others go through setInt, whose result is kept in bad.
  for (; valid < count && bad == KdbResult::Success; ++valid)
    for (int32_t f = 0; f < fields && bad == KdbResult::Success; ++f) {
      const int64_t v = cells[int64_t{valid} * fields + f];
      if (!ranged[size_t(f)]) bad = scratch.setInt(f, v);
      else if (v < lo[size_t(f)] || v > hi[size_t(f)]) bad = KdbResult::BadArgument;
    }
  // The loop counts the failing row before it stops. A bad cell in row 3 leaves valid at 4, and
  // this makes it 3, so rows 0, 1 and 2 go in.
  if (bad != KdbResult::Success) --valid;
  // A ranged field's cell is the integer itself; the others are real fields
  // (setInt refuses any other kind) and take the cell's conversion.
  // A field with one cell in every row, or an integer one counting up by
  // one a row (consecutive ids), is bound once a statement.
  std::vector<char> same(size_t(fields), valid > 1 ? Impl::kCellSame : char{0});
  // The second row decides which pattern to test for: a value unlike the first row's can only be a
  // counting field. Only ranged fields may count, because the step is worked out on integers.
  for (int32_t f = 0; f < fields; ++f)
    if (valid > 1 && ranged[size_t(f)] && cells[fields + f] != cells[f]) same[size_t(f)] = Impl::kCellCounting;
  // Every later row must bear the pattern out. 10, 11, 12 stays a counting field; 10, 11, 13 fails
  // at row 2, where the difference is 3, and the field is then bound row by row.
  for (int32_t row = 1; row < valid; ++row)
    for (int32_t f = 0; f < fields; ++f) {
      const int64_t v = cells[int64_t{row} * fields + f];
      // Modulo 2^64 the step is the row's number, and v above the first
      // cell: then it is exactly the first plus row, none overflowing.
      const bool counts = v > cells[f] && uint64_t(v) - uint64_t(cells[f]) == uint64_t(row);
      if (same[size_t(f)] == Impl::kCellSame ? v != cells[f] : !counts) same[size_t(f)] = 0;
    }
  KdbResult r = d.insertNumbered(
      k.entity(), keyColumns(k, k.fields().size(), ""), fields, valid,
      [&](sqlite3_stmt* s, const int* at, int32_t row) {
        const int64_t* rowCells = cells + int64_t{row} * fields;
        for (int32_t f = 0; f < fields; ++f) {
          // A position of 0 means that the statement has no parameter for this field in this row,
          // as with a field bound once for all rows.
          if (at[f] == 0) continue;
          if (ranged[size_t(f)]) {
            sqlite3_bind_int64(s, at[f], rowCells[f]);
            continue;
          }
          scratch.setInt(f, rowCells[f]);
          d.bindCell(s, at[f], scratch.cell(f), *k.fields()[f]);
        }
      },
      rowids, done, same.data());
  // A failure of the database comes before the bad cell, since it is the reason why not even the
  // valid rows all went in.
  return r != KdbResult::Success ? r : bad;
}

KdbResult Database::insertRows(const KdbRowCells& cells, int64_t* rowids, int32_t* done) {
  *done = 0;
  if (KdbResult f = fault("insert"); f != 0) return f;
  if (cells.status() != KdbResult::Success) return cells.status();
  Impl& d = *impl_;
  const KdbEntity& e = cells.entity();
  if (KdbResult r = d.checkEntity(e); r != 0) return r;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  const int32_t count = cells.rows();
  if (count == 0) return KdbResult::Success;
  // The entity's own attributes: a base entity's stand for its copies here.
  std::vector<const KdbAttribute*> own;
  std::string names;
  for (const KdbAttribute* a : cells.columns()) {
    // An attribute of a base entity is replaced by the one of the same name in this entity, so
    // that the column belongs to the table being written. An attribute of an unrelated entity
    // gives UnknownName.
    const KdbAttribute* o = &a->entity() == &e ? a : (e.isKindOf(a->entity()) ? e.findAttribute(a->name()) : nullptr);
    if (!o) return KdbResult::UnknownName;
    if (!kdbHasColumn(*o)) return KdbResult::WrongType;
    own.push_back(o);
    names += (names.empty() ? "" : ", ") + kdbColumnName(*o);
  }
  const int32_t cols = static_cast<int32_t>(own.size());
  // References are checked before anything is written: a batch binds its
  // cells without a way back.
  for (size_t i = 0; i < cells.cells_.size(); ++i) {
    const KeyValue& cell = cells.cells_[i];
    if (cell.kind == KeyValue::Kind::Ref && &cell.entity->schema() != d.schema) return KdbResult::WrongType;
  }
  return d.insertNumbered(
      e, names, cols, count,
      [&](sqlite3_stmt* s, const int* at, int32_t row) {
        for (int32_t c = 0; c < cols; ++c) {
          if (at[c] == 0) continue;
          // Cells lie row after row: with 3 columns, row 2, column 1 is cell 7.
          const KeyValue& cell = cells.cells_[size_t(row) * cols + c];
          // Text given for an attribute that is not a String holds raw bytes, as for the array and
          // struct types whose columns are BLOB. bindCell would refuse it as the wrong type.
          if (cell.kind == KeyValue::Kind::Text && own[c]->type() != KdbType::String)
            sqlite3_bind_blob(s, at[c], cell.s.data(), static_cast<int>(cell.s.size()), SQLITE_STATIC);
          else
            d.bindCell(s, at[c], cell, *own[c]);
        }
      },
      rowids, done);
}

KdbResult Database::allocate(const KdbEntity& entity, InstanceHandle* row) {
  if (KdbResult f = fault("allocate"); f != 0) return f;
  Impl& d = *impl_;
  if (KdbResult r = d.checkEntity(entity); r != 0) return r;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  // Makes a row with every attribute NULL. Unique keys do not stand in the way of several such
  // rows, since SQLite does not take NULLs in a unique index for equal.
  sqlite3_stmt* st = d.prepare("INSERT INTO " + kdbTableName(entity) + " DEFAULT VALUES");
  if (!st) return KdbResult::EngineError;
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return d.sqlResult(sqlite3_extended_errcode(d.db));
  if (row) {
    *row = InstanceHandle(entity);
    row->rowid_ = sqlite3_last_insert_rowid(d.db);
    d.bindHandle(*row);
  }
  return KdbResult::Success;
}
