/*
 * Turns typed reads and writes made through row, array, struct, set, list and key handles into
 * SQLite statements. A row handle is an entity plus a rowid; its scalar values travel as KeyValue
 * cells, and its arrays and structs as BLOBs of little-endian elements. Inside an open write
 * transaction such BLOBs can be held in memory and changed there, so a plain column read or write
 * first flushes the held copy of that column. Stored sets and lists are child-table rows of
 * (owner, seq, member), while inverse ones are computed from the attribute they follow. A handle
 * carries the database serial it was bound under, and validity checks compare the two before the
 * database is used.
 */
#include "platform/kdb/handles.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "platform/kdb/database.h"
#include "platform/kdb/database_impl.h"

// Gives the inclusive range of an integer type, with Logical limited to 0 and 1. For other types
// it returns false and leaves lo and hi as they were, which fits relies on.
bool kdbIntRange(KdbType t, int64_t* lo, int64_t* hi) {
  switch (t) {
    case KdbType::Int8: *lo = -128, *hi = 127; return true;
    case KdbType::UInt8: *lo = 0, *hi = 255; return true;
    case KdbType::Logical: *lo = 0, *hi = 1; return true;
    case KdbType::Int16: *lo = -32768, *hi = 32767; return true;
    case KdbType::Int32: *lo = INT32_MIN, *hi = INT32_MAX; return true;
    case KdbType::Int64: *lo = INT64_MIN, *hi = INT64_MAX; return true;
    default: return false;
  }
}

namespace {

// Hook for injected failures: the call is counted even when nothing is armed, but op is checked
// only when the injector is armed. Operations run it before they change stored data, so an
// injected failure leaves the database as it was.
KdbResult fault(const char* op) {
  KdbFaultInjector::countCall();
  if (!KdbFaultInjector::armed()) return KdbResult::Success;
  return KdbResult(KdbFaultInjector::check(op));
}

bool isIntType(KdbType t) {
  return t == KdbType::Int8 || t == KdbType::UInt8 || t == KdbType::Int16 || t == KdbType::Int32 ||
         t == KdbType::Int64 || t == KdbType::Logical;
}

// The bounds start as the full 64-bit range, so a type without an integer range accepts any value.
// For UInt8, 255 fits and 300 does not.
bool fits(KdbType t, int64_t v) {
  int64_t lo = INT64_MIN, hi = INT64_MAX;
  kdbIntRange(t, &lo, &hi);
  return v >= lo && v <= hi;
}

// Little-endian element codec for array and struct BLOBs.
void putLE(char* p, uint64_t v, int n) {
  // Byte i takes the 8 bits from bit 8*i, so the stored order does not depend on the host. With n
  // = 2, 0x0102 becomes 02 01 and -2 becomes FE FF; bits above n bytes are dropped.
  for (int i = 0; i < n; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
uint64_t getLE(const char* p, int n) {
  uint64_t v = 0;
  // Going through unsigned char matters: a plain char of 0x80 or more could be sign-extended and
  // set all the higher bits of v.
  for (int i = 0; i < n; ++i) v |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// The narrowing cast restores the sign that getLE does not know about: FE FF reads as 0xFFFE, and
// as an int16_t that is -2. Types not named here are read as 8 bytes.
int64_t readIntElement(const char* p, KdbType t) {
  switch (t) {
    case KdbType::Int8: return static_cast<int8_t>(getLE(p, 1));
    case KdbType::UInt8: case KdbType::Logical: return static_cast<uint8_t>(getLE(p, 1));
    case KdbType::Int16: return static_cast<int16_t>(getLE(p, 2));
    case KdbType::Int32: return static_cast<int32_t>(getLE(p, 4));
    default: return static_cast<int64_t>(getLE(p, 8));
  }
}

// Rebuilds the number from its bit pattern. memcpy is used because reading the integer through a
// float pointer would break the aliasing rules.
double readRealElement(const char* p, KdbType t) {
  if (t == KdbType::Float) {
    uint32_t u = static_cast<uint32_t>(getLE(p, 4));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  uint64_t u = getLE(p, 8);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// Inverse of readRealElement. For a Float element v is first rounded to the nearest float, so a
// later read may return a slightly different double.
void writeRealElement(char* p, KdbType t, double v) {
  if (t == KdbType::Float) {
    float f = static_cast<float>(v);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putLE(p, u, 4);
  } else {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    putLE(p, u, 8);
  }
}

// Null for a handle with no database; callers turn that into NullReference before using the
// pointer.
Database::Impl* implOf(const BaseHandle& h) { return h.database() ? &h.database()->impl() : nullptr; }

// The row's own attribute for a, which may be a base entity's.
KdbResult ownColumn(const ObjectHandle& h, const KdbAttribute& a, Database::Impl** d, const KdbAttribute** own) {
  *d = implOf(h);
  if (!*d) return KdbResult::NullReference;
  if (KdbResult r = (*d)->checkRow(h); r != 0) return r;
  // The attribute must belong to the row's entity or to one it is based on. A derived entity has
  // its own copy of an inherited attribute, and that copy, found by name, is used from here on
  // because statement slots and held columns are keyed by it.
  if (!h.entity()->isKindOf(a.entity()) && &a.entity() != h.entity()) return KdbResult::UnknownName;
  *own = &a.entity() == h.entity() ? &a : h.entity()->findAttribute(a.name());
  if (!*own) return KdbResult::UnknownName;
  // Cell access needs a column in the entity's table, so an attribute without one is refused
  // before any SQL is built.
  if (!kdbHasColumn(**own)) return KdbResult::WrongType;
  return KdbResult::Success;
}

// Reads one column of a row from the file.
KdbResult selectColumn(Database::Impl& d, const ObjectHandle& h, const KdbAttribute& a, KeyValue* cell,
                       std::string* blob) {
  KdbEntityStore& s = d.store(*h.entity());
  // The slot is picked by a.index() within the store of the row's own entity, so a must be that
  // entity's copy, as ownColumn delivers it. A base entity's attribute could pick the wrong slot.
  sqlite3_stmt* st = d.prepareSlotWith(s.getAttr[a.index()],
                                       [&] { return "SELECT " + kdbColumnName(a) + " FROM " + s.table + " WHERE rowid=?"; });
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, h.rowid());
  int rc = sqlite3_step(st);
  // No row means that the handle's rowid is gone, which is reported as NullReference; other codes
  // are engine errors. The statement is reset on this path too, so it does not stay active.
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? KdbResult::NullReference : d.sqlResult(rc);
  }
  if (blob) {
    const void* p = sqlite3_column_blob(st, 0);
    // The bytes are copied before the reset, since SQLite's pointer does not outlive it. SQLite
    // returns a null pointer for NULL and for a zero-length BLOB, hence the fallback, which is
    // used with length 0.
    blob->assign(p ? static_cast<const char*>(p) : "", sqlite3_column_bytes(st, 0));
    // With a blob requested, the cell only tells NULL from not NULL; the content goes to blob and
    // the cell's own text is not filled.
    if (cell) cell->kind = sqlite3_column_type(st, 0) == SQLITE_NULL ? KeyValue::Kind::Null : KeyValue::Kind::Text;
  } else {
    *cell = d.columnCell(st, 0, a);
  }
  sqlite3_reset(st);
  return KdbResult::Success;
}

// Reads one column of a row.
KdbResult readColumn(const ObjectHandle& h, const KdbAttribute& a, KeyValue* cell, std::string* blob) {
  Database::Impl* d;
  const KdbAttribute* own;
  if (KdbResult r = ownColumn(h, a, &d, &own); r != 0) return r;
  // A held copy of this column may be newer than the file, so it is written back first; otherwise
  // the SELECT would return the old value. This also drops the copy, so pointers to its bytes end
  // here.
  if (!d->held.empty())
    if (KdbResult r = d->releaseHeldColumn(h, *own); r != 0) return r;
  return selectColumn(*d, h, *own, cell, blob);
}

// Stores a cell or a BLOB in the row's column. blob is used when it is given; otherwise cell must
// not be null, because updateColumn dereferences it.
KdbResult writeColumn(ObjectHandle& h, const KdbAttribute& a, const KeyValue* cell, const std::string* blob) {
  Database::Impl* d;
  const KdbAttribute* own;
  if (KdbResult r = ownColumn(h, a, &d, &own); r != 0) return r;
  if (KdbResult r = d->ensureWritable(); r != 0) return r;
  // The held copy has to go before the new value is stored. If it stayed dirty, a later write-back
  // would overwrite what is set here.
  if (!d->held.empty())
    if (KdbResult r = d->releaseHeldColumn(h, *own); r != 0) return r;
  return d->updateColumn(*h.entity(), *own, h.rowid(), cell, blob);
}

// Converts an integer to the form the attribute stores. A value outside an integer type's range is
// refused rather than cut, so 256 for UInt8 gives BadArgument, and c is then left untouched.
KdbResult intCell(const KdbAttribute& a, int64_t v, KeyValue* c) {
  if (isIntType(a.type())) {
    if (!fits(a.type(), v)) return KdbResult::BadArgument;
    c->kind = KeyValue::Kind::Int;
    c->i = v;
  } else if (a.type() == KdbType::Float || a.type() == KdbType::Double) {
    c->kind = KeyValue::Kind::Real;
    // A Float attribute gets the value already rounded to float, so the cell equals what the type
    // can represent: 16777217 becomes 16777216.
    c->d = a.type() == KdbType::Float ? static_cast<float>(v) : static_cast<double>(v);
  } else {
    return KdbResult::WrongType;
  }
  return KdbResult::Success;
}

KdbResult realCell(const KdbAttribute& a, double v, KeyValue* c) {
  if (a.type() == KdbType::Float || a.type() == KdbType::Double) {
    c->kind = KeyValue::Kind::Real;
    c->d = a.type() == KdbType::Float ? static_cast<float>(v) : v;
    return KdbResult::Success;
  }
  // An integer attribute takes a real only when it is whole: 3.0 is stored as 3 and 3.5 is
  // refused. The limits lie just inside the int64_t range of about 9.22e18, so the cast is
  // defined; NaN fails the equality test and infinity the limits. intCell then applies the
  // narrower range of the type.
  if (isIntType(a.type()) && std::nearbyint(v) == v && v >= -9.2e18 && v <= 9.2e18) return intCell(a, static_cast<int64_t>(v), c);
  return a.isScalar() ? KdbResult::BadArgument : KdbResult::WrongType;
}

// Points out at a row without checking that the row exists. The rowids come from stored references
// or from earlier queries, and e is the row's actual entity, which may be derived from the
// attribute's target.
void setRow(InstanceHandle* out, const KdbEntity* e, int64_t rowid, Database::Impl& d) {
  // A class derived from ObjectHandle can name its protected members. The pointers formed this way
  // are pointers to ObjectHandle's members, so they can be applied to any handle.
  struct Access : ObjectHandle {
    static void set(ObjectHandle& h, const KdbEntity* e, int64_t r) {
      h.*(&Access::entity_) = e;
      h.*(&Access::rowid_) = r;
    }
  };
  *out = InstanceHandle();
  Access::set(*out, e, rowid);
  d.bindHandle(*out);
}

// Where rows of other entities name rows of e: (sql counting or clearing, kind).
struct Referrer {
  // A Ref column, or an attribute with a child table, whose target is the entity or one it is
  // based on. The attribute's type decides which of the two forms of SQL is built.
  const KdbAttribute* attr;
};

// Walks the whole schema because references are stored only on the referring side. The kind test
// runs from e to the target, so an attribute that targets a base entity is found for a row of a
// derived one as well.
std::vector<Referrer> referrers(const KdbSchema& s, const KdbEntity& e) {
  std::vector<Referrer> out;
  for (const auto& x : s.entities())
    for (const auto& a : x->attributes())
      if ((a->type() == KdbType::Ref || kdbHasChildTable(*a)) && e.isKindOf(*a->target())) out.push_back({a.get()});
  return out;
}

// The attribute an inverse set follows, and its copies in derived entities.
std::vector<const KdbAttribute*> inverseSources(const KdbSchema& s, const KdbAttribute& a) {
  // Each entity based on the attribute's entity keeps its own copy in its own table, so an inverse
  // set has to query one source per entity.
  std::vector<const KdbAttribute*> out;
  for (const auto& e : s.entities())
    if (e->isKindOf(a.entity()))
      if (const KdbAttribute* own = e->findAttribute(a.name())) out.push_back(own);
  return out;
}

}  // namespace

// ---- BaseHandle, ObjectHandle

KdbResult BaseHandle::checkValidHandle() const {
  if (!db_) return KdbResult::NullReference;
  // An open database is not enough: the serial stored at bind time must equal the current one, or
  // the handle counts as stale.
  if (!db_->isOpen() || db_->impl().serial != serial_) return KdbResult::InvalidHandle;
  return KdbResult::Success;
}

ObjectHandle::pageRef ObjectHandle::getPageReference() const {
  pageRef p;
  // Maps a row to its entity's file number and its rowid as a 32-bit slot. An unbound, null or
  // stale handle gives the default pageRef.
  if (!db_ || !entity_ || rowid_ == 0 || checkValidHandle() != 0) return p;
  p.page = db_->impl().store(*entity_).fileNum;
  p.slot = static_cast<int32_t>(rowid_);
  return p;
}

// Binds the handle to a rowid without looking the row up. The entity is set first, so a failed
// init leaves a null handle that still knows its type.
KdbResult ObjectHandle::init(Database* db, const KdbEntity& entity, int64_t rowid) {
  entity_ = &entity;
  rowid_ = 0;
  db_ = nullptr;
  if (!db || !db->isOpen()) return KdbResult::NotOpen;
  // Schemas are compared by address: the entity must come from the very schema object the database
  // uses.
  if (&entity.schema() != db->getSchema()) return KdbResult::InvalidHandle;
  if (rowid <= 0) return KdbResult::NullReference;
  rowid_ = rowid;
  db->impl().bindHandle(*this);
  return KdbResult::Success;
}

KdbResult ObjectHandle::getInt(const KdbAttribute& a, int64_t* v) const {
  if (KdbResult f = fault("getValue"); f != 0) return f;
  KeyValue c;
  if (KdbResult r = readColumn(*this, a, &c, nullptr); r != 0) return r;
  // NULL reads as 0 with Success, so isNull is needed to tell it from a stored 0. A real loses its
  // fraction: 2.9 reads as 2 and -2.9 as -2.
  if (c.kind == KeyValue::Kind::Int) *v = c.i;
  else if (c.kind == KeyValue::Kind::Real) *v = static_cast<int64_t>(c.d);
  else if (c.kind == KeyValue::Kind::Null) *v = 0;
  else return KdbResult::WrongType;
  return KdbResult::Success;
}

KdbResult ObjectHandle::setInt(const KdbAttribute& a, int64_t v) {
  if (KdbResult f = fault("setValue"); f != 0) return f;
  KeyValue c;
  // The value is converted before the row is looked up, so an out-of-range value is reported even
  // when the row is gone.
  if (KdbResult r = intCell(a, v, &c); r != 0) return r;
  return writeColumn(*this, a, &c, nullptr);
}

KdbResult ObjectHandle::getReal(const KdbAttribute& a, double* v) const {
  if (KdbResult f = fault("getValue"); f != 0) return f;
  KeyValue c;
  if (KdbResult r = readColumn(*this, a, &c, nullptr); r != 0) return r;
  // An integer column is widened to double, and NULL reads as 0 just as in getInt.
  if (c.kind == KeyValue::Kind::Real) *v = c.d;
  else if (c.kind == KeyValue::Kind::Int) *v = static_cast<double>(c.i);
  else if (c.kind == KeyValue::Kind::Null) *v = 0;
  else return KdbResult::WrongType;
  return KdbResult::Success;
}

KdbResult ObjectHandle::setReal(const KdbAttribute& a, double v) {
  if (KdbResult f = fault("setValue"); f != 0) return f;
  KeyValue c;
  if (KdbResult r = realCell(a, v, &c); r != 0) return r;
  return writeColumn(*this, a, &c, nullptr);
}

KdbResult ObjectHandle::getText(const KdbAttribute& a, KdbString* v) const {
  if (KdbResult f = fault("getValue"); f != 0) return f;
  if (a.type() != KdbType::String) return KdbResult::WrongType;
  KeyValue c;
  if (KdbResult r = readColumn(*this, a, &c, nullptr); r != 0) return r;
  v->assign(c.s);
  return KdbResult::Success;
}

KdbResult ObjectHandle::setText(const KdbAttribute& a, const char* v) {
  if (KdbResult f = fault("setValue"); f != 0) return f;
  if (a.type() != KdbType::String) return KdbResult::WrongType;
  KeyValue c;
  // A null pointer leaves the cell in its default Null kind and clears the column, while an empty
  // string is passed on as a Text cell.
  if (v) {
    c.kind = KeyValue::Kind::Text;
    c.s = v;
  }
  return writeColumn(*this, a, &c, nullptr);
}

KdbResult ObjectHandle::getRef(const KdbAttribute& a, InstanceHandle* v) const {
  if (KdbResult f = fault("getValue"); f != 0) return f;
  if (a.type() != KdbType::Ref) return KdbResult::WrongType;
  KeyValue c;
  if (KdbResult r = readColumn(*this, a, &c, nullptr); r != 0) return r;
  // Without a reference the caller still gets a usable result: a null handle typed with the
  // attribute's target, along with NullReference.
  if (c.kind != KeyValue::Kind::Ref) {
    *v = InstanceHandle(*a.target());
    return KdbResult::NullReference;
  }
  setRow(v, c.entity, c.i, db_->impl());
  return KdbResult::Success;
}

KdbResult ObjectHandle::setRef(const KdbAttribute& a, const ObjectHandle& v) {
  if (KdbResult f = fault("setValue"); f != 0) return f;
  if (a.type() != KdbType::Ref) return KdbResult::WrongType;
  KeyValue c;
  // A null handle stores NULL. Any other must pass checkRow against this row's database, because
  // the stored reference holds just entity and rowid and could not express a row of another
  // database.
  if (!v.isNull()) {
    Database::Impl* d = implOf(*this);
    if (!d) return KdbResult::NullReference;
    if (KdbResult r = d->checkRow(v); r != 0) return r;
    c.kind = KeyValue::Kind::Ref;
    c.entity = v.entity();
    c.i = v.rowid();
  }
  return writeColumn(*this, a, &c, nullptr);
}

KdbResult ObjectHandle::setNull(const KdbAttribute& a) {
  if (KdbResult f = fault("setValue"); f != 0) return f;
  // A default KeyValue has the Null kind, which is all this write needs.
  KeyValue c;
  return writeColumn(*this, a, &c, nullptr);
}

// Also returns 1 when the column cannot be read, so a failure looks the same as NULL. It does not
// go through the fault hook.
int32_t ObjectHandle::isNull(const KdbAttribute& a) const {
  KeyValue c;
  std::string blob;
  // Arrays and structs are read through the blob path, which sets the cell's kind; the bytes
  // fetched here are dropped.
  bool isBlob = a.type() == KdbType::FixedArray || a.type() == KdbType::VarArray || a.type() == KdbType::Struct;
  if (readColumn(*this, a, &c, isBlob ? &blob : nullptr) != 0) return 1;
  return c.kind == KeyValue::Kind::Null ? 1 : 0;
}

// Deletes the row, then its own child-table entries, then the references other rows hold to it.
// These are separate statements with no transaction opened here, so undoing a failure halfway is
// up to the caller's rollback.
KdbResult ObjectHandle::remove() {
  if (KdbResult f = fault("remove"); f != 0) return f;
  Database::Impl* d = implOf(*this);
  if (!d) return KdbResult::NullReference;
  if (KdbResult r = d->checkRow(*this); r != 0) return r;
  if (KdbResult r = d->ensureWritable(); r != 0) return r;
  const KdbEntity& e = *entity_;
  sqlite3_stmt* st = d->prepare("DELETE FROM " + kdbTableName(e) + " WHERE rowid=?");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, rowid_);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return d->sqlResult(rc);
  // Nothing deleted means that the row was already gone, so the clean-up below is not started.
  if (sqlite3_changes(d->db) == 0) return KdbResult::NullReference;
  // Set and list entries are keyed by the owner's rowid and would otherwise stay behind without an
  // owner.
  for (const auto& a : e.attributes()) {
    if (!kdbHasChildTable(*a)) continue;
    st = d->prepare("DELETE FROM " + kdbChildTableName(*a) + " WHERE owner=?");
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, rowid_);
    if ((rc = sqlite3_step(st)) != SQLITE_DONE) return d->sqlResult(rc);
  }
  // One encoded integer carries both entity and rowid, so the same bound value finds the row in
  // each referring table.
  int64_t ref = d->encodeRef(e, rowid_);
  for (const Referrer& x : referrers(*d->schema, e)) {
    const KdbAttribute& a = *x.attr;
    // File number 0 marks an entity whose tables are not to be queried; the loops over inverse
    // sources skip it in the same way.
    if (d->store(a.entity()).fileNum == 0) continue;
    // A referring column becomes NULL, while set and list entries are deleted outright, repeated
    // ones included. A list keeps its other seqs, so gaps appear, which index access through
    // OFFSET tolerates.
    std::string sql = a.type() == KdbType::Ref
                          ? "UPDATE " + kdbTableName(a.entity()) + " SET " + kdbColumnName(a) + "=NULL WHERE " + kdbColumnName(a) + "=?"
                          : "DELETE FROM " + kdbChildTableName(a) + " WHERE member=?";
    st = d->prepare(sql);
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, ref);
    if ((rc = sqlite3_step(st)) != SQLITE_DONE) return d->sqlResult(rc);
  }
  // Done last, so the handle keeps its rowid if a step fails. Other handles to the same row are
  // not changed and keep the old rowid.
  rowid_ = 0;
  return KdbResult::Success;
}

// Counts references rather than referring rows: three rows with a Ref to this one and a list that
// names it twice give 5.
KdbResult ObjectHandle::getReferenceCount(int32_t* count) const {
  if (KdbResult f = fault("getReferenceCount"); f != 0) return f;
  Database::Impl* d = implOf(*this);
  if (!d) return KdbResult::NullReference;
  if (KdbResult r = d->checkRow(*this); r != 0) return r;
  int64_t ref = d->encodeRef(*entity_, rowid_), n = 0;
  for (const Referrer& x : referrers(*d->schema, *entity_)) {
    const KdbAttribute& a = *x.attr;
    if (d->store(a.entity()).fileNum == 0) continue;
    std::string sql = a.type() == KdbType::Ref
                          ? "SELECT count(*) FROM " + kdbTableName(a.entity()) + " WHERE " + kdbColumnName(a) + "=?"
                          : "SELECT count(*) FROM " + kdbChildTableName(a) + " WHERE member=?";
    sqlite3_stmt* st = d->prepare(sql);
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, ref);
    if (sqlite3_step(st) != SQLITE_ROW) return KdbResult::EngineError;
    n += sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
  }
  // count may be null when the caller wants just the result code.
  if (count) *count = static_cast<int32_t>(n);
  return KdbResult::Success;
}

// ---- Held columns

KdbResult Database::Impl::updateColumn(const KdbEntity& e, const KdbAttribute& own, int64_t rowid, const KeyValue* cell,
                                       const std::string* blob) {
  // own must be e's own attribute, since its index picks the slot in e's store and its name the
  // column.
  KdbEntityStore& s = store(e);
  sqlite3_stmt* st = prepareSlotWith(s.setAttr[own.index()],
                                     [&] { return "UPDATE " + s.table + " SET " + kdbColumnName(own) + "=? WHERE rowid=?"; });
  if (!st) return KdbResult::EngineError;
  if (blob) {
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so the blob must
    // stay unchanged until the step below is done. Each later use of the slot binds parameter 1
    // again before stepping.
    sqlite3_bind_blob(st, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
  } else if (KdbResult r = bindCell(st, 1, *cell, own); r != 0) {
    return r;
  }
  sqlite3_bind_int64(st, 2, rowid);
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return sqlResult(sqlite3_extended_errcode(db));
  // An UPDATE that matches no row is no error to SQLite, so the change count is what reveals a
  // missing rowid.
  return sqlite3_changes(db) > 0 ? KdbResult::Success : KdbResult::NullReference;
}

namespace {

// Enough for the arrays one call works on together; the blobs can be large,
// so the ones held before the new one are kept to a bound.
constexpr size_t kHeldColumns = 8;
// This is 33554432 bytes, compared with the total of the columns already held. A single held BLOB
// of 40 MiB is therefore accepted, and evicted when another column is to be held.
constexpr size_t kHeldBytes = size_t(32) << 20;

// Writes a changed held column to the file; an unchanged one costs nothing. The dirty mark is
// cleared before the write, so a failed write is reported once and not tried again.
KdbResult writeBack(Database::Impl& d, KdbHeldColumn& h) {
  if (!h.dirty) return KdbResult::Success;
  h.dirty = false;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  return d.updateColumn(*h.entity, *h.attr, h.rowid, nullptr, &h.bytes);
}

}  // namespace

// Writes back and drops the held columns that which picks, and returns the first failure. Pointers
// from holdColumn to the dropped bytes are invalid afterwards.
template <class Which>
KdbResult Database::Impl::releaseHeldIf(Which&& which) {
  // Every column chosen goes, written or not: one that failed is the
  // transaction's failure, which the caller's rollback ends.
  KdbResult first = KdbResult::Success;
  // The predicate may do the writing because erase_if calls it once per element. held is being
  // compacted meanwhile, so nothing reached from writeBack may add to it or remove from it.
  std::erase_if(held, [&](const std::unique_ptr<KdbHeldColumn>& h) {
    if (!which(*h)) return false;
    if (KdbResult r = writeBack(*this, *h); r != 0 && first == 0) first = r;
    return true;
  });
  return first;
}

KdbResult Database::Impl::releaseHeld() {
  return releaseHeldIf([](const KdbHeldColumn&) { return true; });
}

// Releases columns whose table name occurs anywhere in the SQL. The substring test may pick too
// many, as the name T1 is also found in T10, but that only causes an early write-back.
KdbResult Database::Impl::releaseHeldNamedIn(const std::string& sql) {
  return releaseHeldIf([&](const KdbHeldColumn& h) { return sql.find(h.table) != std::string::npos; });
}

// The attribute is compared by address, so own must be the copy that belongs to the row's entity.
KdbResult Database::Impl::releaseHeldColumn(const ObjectHandle& row, const KdbAttribute& own) {
  return releaseHeldIf(
      [&](const KdbHeldColumn& h) { return h.entity == row.entity() && h.rowid == row.rowid() && h.attr == &own; });
}

// Returns the in-memory bytes of a row's BLOB column, reading them on first use. Null with Success
// in r means that the column cannot be held and the caller must work on its own copy; null with an
// error means failure. The pointer lasts until the column is released or evicted.
std::string* Database::Impl::holdColumn(const ObjectHandle& row, const KdbAttribute& own, size_t fixedSize,
                                        KdbResult* r) {
  *r = KdbResult::Success;
  // Holding delays writes, so it is limited to a writable database with a transaction still open.
  // Otherwise the caller goes straight to the file.
  if (readOnly || !inTxn || txnEnded()) return nullptr;
  for (auto& h : held)
    if (h->entity == row.entity() && h->rowid == row.rowid() && h->attr == &own) {
      // heldUses serves as a clock: each use takes a higher number, so the smallest one marks the
      // least recently used column.
      h->used = ++heldUses;
      return &h->bytes;
    }
  auto heldBytes = [&] {
    size_t n = 0;
    for (const auto& h : held) n += h->bytes.size();
    return n;
  };
  // Makes room before the new column is read. With 8 columns held, the least recently used one is
  // written back and dropped, leaving 7; dropping goes on while the rest exceed the byte limit.
  while (!held.empty() && (held.size() >= kHeldColumns || heldBytes() > kHeldBytes)) {
    auto oldest = std::min_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a->used < b->used; });
    KdbResult w = writeBack(*this, **oldest);
    // Dropped even when its write failed, in line with releaseHeldIf. The caller then gets the
    // error in place of a column.
    held.erase(oldest);
    if (w != 0) {
      *r = w;
      return nullptr;
    }
  }
  auto h = std::make_unique<KdbHeldColumn>();
  KeyValue cell;
  if ((*r = selectColumn(*this, row, own, &cell, &h->bytes)) != 0) return nullptr;
  // npos stands for a variable array, whose stored length is kept. A fixed array or struct is
  // brought to its full size, so a NULL or short BLOB reads as trailing zeros; this alone does not
  // mark the column dirty.
  if (fixedSize != std::string::npos) h->bytes.resize(fixedSize, '\0');
  h->entity = row.entity();
  h->attr = &own;
  h->rowid = row.rowid();
  // The table name is kept so that releaseHeldNamedIn can look for it in SQL text.
  h->table = store(*row.entity()).table;
  h->used = ++heldUses;
  // held owns the columns through unique_ptr, so a growing vector moves the pointers and not the
  // strings. Bytes handed out earlier stay where they are.
  held.push_back(std::move(h));
  return &held.back()->bytes;
}

// Recognizes a held column by the address of its string and marks it for a later write-back. False
// tells the caller that the bytes are a private copy which it must write itself.
bool Database::Impl::heldChanged(const std::string* bytes) {
  for (auto& h : held)
    if (&h->bytes == bytes) {
      h->dirty = true;
      ++heldChanges;
      return true;
    }
  return false;
}

// ---- BaseIter

KdbResult BaseIter::next(InstanceHandle* row) {
  if (KdbResult f = fault("next"); f != 0) return f;
  // An iterator that was never set up, or was emptied, counts as finished and not as invalid.
  if (!db_) return KdbResult::EndOfIteration;
  if (!db_->isOpen() || db_->impl().serial != serial_) return KdbResult::InvalidHandle;
  if (pos_ >= rows_.size()) return KdbResult::EndOfIteration;
  // The rows are the list collected by initIterator, so later changes to the set do not show here.
  // A row deleted since then is still handed out.
  const auto& [e, rowid] = rows_[pos_++];
  if (row) setRow(row, e, rowid, db_->impl());
  return KdbResult::Success;
}

void BaseIter::empty() {
  // Clearing db_ as well makes next report the end until the iterator is set up again.
  rows_.clear();
  pos_ = 0;
  db_ = nullptr;
}

// ---- Aggregates

KdbResult AggregateHandle::bind(const ObjectHandle& row, const KdbAttribute& a) {
  if (a.type() != KdbType::FixedArray && a.type() != KdbType::VarArray && a.type() != KdbType::Struct)
    return KdbResult::WrongType;
  if (row.isNull()) return KdbResult::NullReference;
  if (KdbResult r = row.checkValidHandle(); r != 0) return r;
  // Nothing is assigned before all checks pass, so a failed bind leaves an earlier binding in
  // place. level_ 0 and first_ 0 mean the whole array, which getElement then narrows; no data is
  // read yet.
  row_ = row;
  attr_ = &a;
  level_ = 0;
  first_ = 0;
  db_ = row.database();
  serial_ = row.database()->impl().serial;
  return KdbResult::Success;
}

// Sets bytes either to the held column or to copy, filled from the file. The caller must keep copy
// alive while it uses bytes, and must pass the same pointer to store after a change.
KdbResult AggregateHandle::load(std::string* copy, std::string** bytes) const {
  Database::Impl* d;
  const KdbAttribute* own;
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = ownColumn(row_, *attr_, &d, &own); r != 0) return r;
  // The size the BLOB must have: 12 Double elements need 12 * 8 = 96 bytes. A variable array has
  // no fixed size, since its length follows from the BLOB.
  const size_t fixedSize = attr_->type() == KdbType::VarArray ? std::string::npos
                           : attr_->type() == KdbType::Struct ? size_t(attr_->elementSize())
                                                              : size_t(attr_->elementCount()) * attr_->elementSize();
  KdbResult r;
  // Stops here with held bytes or with an error. Null together with Success falls through to the
  // private copy.
  if ((*bytes = d->holdColumn(row_, *own, fixedSize, &r)) || r != 0) return r;
  KeyValue c;
  if ((r = readColumn(row_, *attr_, &c, copy)) != 0) return r;
  // The same sizing that holdColumn applies, so callers see equal bytes on both paths.
  if (fixedSize != std::string::npos) copy->resize(fixedSize, '\0');
  *bytes = copy;
  return KdbResult::Success;
}

// A held column is just marked as changed and written later. A private copy is written to the row
// at once, as it would be lost when the caller returns.
KdbResult AggregateHandle::store(std::string* bytes) {
  if (db_ && db_->impl().heldChanged(bytes)) return KdbResult::Success;
  ObjectHandle row = row_;
  return writeColumn(row, *attr_, nullptr, bytes);
}

// For a 3 by 4 array a newly bound handle reports 3, and one from getElement reports 4. A variable
// array has to be loaded to be counted, and a failed load counts as 0.
int32_t AggregateHandle::getCount() const {
  if (!attr_) return 0;
  if (attr_->type() == KdbType::Struct) return attr_->elementCount();
  if (attr_->type() == KdbType::FixedArray) return attr_->desc().dims[level_];
  std::string copy, *b;
  if (load(&copy, &b) != 0) return 0;
  return static_cast<int32_t>(b->size() / attr_->elementSize());
}

KdbResult AggregateHandle::getElement(int32_t index, AggregateHandle* sub) const {
  if (!attr_) return KdbResult::NullReference;
  // Sub-arrays exist above the last dimension only; in the last one, elements are reached through
  // elementAt.
  if (attr_->type() != KdbType::FixedArray || level_ + 1 >= static_cast<int32_t>(attr_->desc().dims.size()))
    return KdbResult::WrongType;
  const auto& dims = attr_->desc().dims;
  if (index < 0 || index >= dims[level_]) return KdbResult::IndexOutOfRange;
  // One step at this level skips all elements of the deeper ones. With dims 2, 3, 4 the stride at
  // level 0 is 12, so index 1 starts at element 12. Index 2 below that has stride 4 and starts at
  // 12 + 8 = 20.
  int32_t stride = 1;
  for (size_t i = level_ + 1; i < dims.size(); ++i) stride *= dims[i];
  *sub = *this;
  sub->level_ = level_ + 1;
  sub->first_ = first_ + index * stride;
  return KdbResult::Success;
}

// Finds the byte offset and type of an element without loading the data. With first_ 20, index 3
// and 8-byte elements the offset is 23 * 8 = 184; a struct takes its offset and type from the
// member.
KdbResult AggregateHandle::elementAt(int32_t index, int32_t* offset, KdbType* type) const {
  if (!attr_) return KdbResult::NullReference;
  if (attr_->type() == KdbType::Struct) {
    if (index < 0 || index >= attr_->elementCount()) return KdbResult::IndexOutOfRange;
    *offset = attr_->memberOffsets()[index];
    *type = attr_->desc().members[index].type;
    return KdbResult::Success;
  }
  if (attr_->type() == KdbType::FixedArray) {
    const auto& dims = attr_->desc().dims;
    // A handle above the last dimension names whole sub-arrays, which have no single element type
    // to read.
    if (level_ + 1 != static_cast<int32_t>(dims.size())) return KdbResult::WrongType;
    if (index < 0 || index >= dims[level_]) return KdbResult::IndexOutOfRange;
  } else if (index < 0) {
    // A variable array's length is unknown until it is loaded, so just the lower bound is tested
    // here. Callers compare the offset with the loaded size.
    return KdbResult::IndexOutOfRange;
  }
  *offset = (first_ + index) * attr_->elementSize();
  *type = attr_->element();
  return KdbResult::Success;
}

KdbResult AggregateHandle::getInt(int32_t index, int64_t* v) const {
  if (KdbResult f = fault("getElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t == KdbType::Ref) return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  // Catches an index past the end of a variable array: five Int32 elements take 20 bytes, so index
  // 5 would need bytes 20 to 23 and 24 > 20.
  if (off + kdbTypeSize(t) > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  *v = (t == KdbType::Float || t == KdbType::Double) ? static_cast<int64_t>(readRealElement(&(*b)[off], t)) : readIntElement(&(*b)[off], t);
  return KdbResult::Success;
}

KdbResult AggregateHandle::getReal(int32_t index, double* v) const {
  if (KdbResult f = fault("getElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t == KdbType::Ref) return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  if (off + kdbTypeSize(t) > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  *v = (t == KdbType::Float || t == KdbType::Double) ? readRealElement(&(*b)[off], t) : static_cast<double>(readIntElement(&(*b)[off], t));
  return KdbResult::Success;
}

KdbResult AggregateHandle::setInt(int32_t index, int64_t v) {
  if (KdbResult f = fault("setElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t == KdbType::Ref) return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  if (off + kdbTypeSize(t) > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  // An integer that does not fit is refused before a byte changes. This matters because b may be
  // the held column, where a change without store would not be marked for writing.
  if (t == KdbType::Float || t == KdbType::Double) writeRealElement(&(*b)[off], t, static_cast<double>(v));
  else if (!fits(t, v)) return KdbResult::BadArgument;
  else putLE(&(*b)[off], static_cast<uint64_t>(v), kdbTypeSize(t));
  return store(b);
}

KdbResult AggregateHandle::setReal(int32_t index, double v) {
  if (KdbResult f = fault("setElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t != KdbType::Float && t != KdbType::Double) {
    // A fraction for an integer element gives WrongType, whereas ObjectHandle::setReal answers
    // BadArgument for an integer attribute.
    if (t == KdbType::Ref || std::nearbyint(v) != v) return KdbResult::WrongType;
    // setInt checks the element type's range and runs the fault hook again, so such a write counts
    // as two calls.
    return setInt(index, static_cast<int64_t>(v));
  }
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  if (off + kdbTypeSize(t) > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  writeRealElement(&(*b)[off], t, v);
  return store(b);
}

KdbResult AggregateHandle::setReals(int32_t count, const double* v) {
  if (KdbResult f = fault("setElement"); f != 0) return f;
  // Nothing to write is a success, even on a handle that was never bound.
  if (count <= 0) return KdbResult::Success;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  // Every element is checked before any is written: the bytes may be the
  // ones the database holds.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < count; ++i) {
      int32_t off;
      KdbType t;
      // Indexes count from the handle's own first_, so on a sub-array this fills that sub-array. A
      // struct works too, as long as its first count members are Float or Double.
      if (KdbResult r = elementAt(i, &off, &t); r != 0) return r;
      if (t != KdbType::Float && t != KdbType::Double) return KdbResult::WrongType;
      if (off + kdbTypeSize(t) > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
      if (pass == 1) writeRealElement(&(*b)[off], t, v[i]);
    }
  return store(b);
}

KdbResult AggregateHandle::getRef(int32_t index, InstanceHandle* v) const {
  if (KdbResult f = fault("getElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t != KdbType::Ref) return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  if (off + 8 > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  Database::Impl& d = db_->impl();
  const KdbEntity* e = nullptr;
  int64_t rowid = 0;
  // A reference inside a BLOB can outlive the row it names, so the row's existence is tested on
  // each read. A reference that does not decode, or whose row is gone, gives a null handle of the
  // target type.
  if (!d.decodeRef(static_cast<int64_t>(getLE(&(*b)[off], 8)), &e, &rowid) || d.rowExists(*e, rowid) != 0) {
    *v = InstanceHandle(*attr_->target());
    return KdbResult::NullReference;
  }
  setRow(v, e, rowid, d);
  return KdbResult::Success;
}

KdbResult AggregateHandle::setRef(int32_t index, const ObjectHandle& v) {
  if (KdbResult f = fault("setElement"); f != 0) return f;
  int32_t off;
  KdbType t;
  if (KdbResult r = elementAt(index, &off, &t); r != 0) return r;
  if (t != KdbType::Ref) return KdbResult::WrongType;
  Database::Impl& d = db_->impl();
  // A null handle is stored as zero, the same bits that pad a short BLOB or fill new elements.
  int64_t enc = 0;
  if (!v.isNull()) {
    if (KdbResult r = d.checkRow(v); r != 0) return r;
    if (!v.entity()->isKindOf(*attr_->target())) return KdbResult::WrongType;
    enc = d.encodeRef(*v.entity(), v.rowid());
  }
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  if (off + 8 > static_cast<int32_t>(b->size())) return KdbResult::IndexOutOfRange;
  putLE(&(*b)[off], static_cast<uint64_t>(enc), 8);
  return store(b);
}

KdbResult VarArrayHandle::setSize(int32_t n, int64_t fill) {
  if (KdbResult f = fault("setSize"); f != 0) return f;
  if (!attr_) return KdbResult::NullReference;
  if (attr_->type() != KdbType::VarArray) return KdbResult::WrongType;
  // Caps the array at 1 << 26 = 67108864 bytes, which is 8388608 elements of 8 bytes. Dividing the
  // cap rather than multiplying n keeps the test from overflowing.
  if (n < 0 || n > (1 << 26) / attr_->elementSize()) return KdbResult::IndexOutOfRange;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  // The old count is taken before the resize, so fill reaches new elements only: going from 2 to 5
  // fills 2, 3 and 4, and shrinking fills none.
  size_t old = b->size() / attr_->elementSize();
  b->resize(size_t(n) * attr_->elementSize(), '\0');
  KdbType t = attr_->element();
  for (size_t i = old; i < static_cast<size_t>(n); ++i) {
    char* p = &(*b)[i * attr_->elementSize()];
    // Ref elements take no fill and keep the zeros that resize gave them.
    if (t == KdbType::Float || t == KdbType::Double) writeRealElement(p, t, static_cast<double>(fill));
    else if (t != KdbType::Ref) putLE(p, static_cast<uint64_t>(fill), kdbTypeSize(t));
  }
  return store(b);
}

namespace {

// Appends count values to a variable array of numbers through put.
template <class V, class Put>
KdbResult appendValues(const KdbAttribute* attr, std::string* b, const V* v, int32_t count, Put put) {
  const size_t size = static_cast<size_t>(attr->elementSize());
  const size_t old = b->size() / size;
  // A negative count is tested first, because the cast to size_t would turn it into a huge number.
  // The cap is the same as in setSize and applies to old and new elements together.
  if (count < 0 || old + static_cast<size_t>(count) > static_cast<size_t>((1 << 26) / attr->elementSize()))
    return KdbResult::IndexOutOfRange;
  // Grows once for all values, then put encodes each in place. Three Int16 elements plus two new
  // ones go from 6 to 10 bytes, written at offsets 6 and 8.
  b->resize((old + static_cast<size_t>(count)) * size, '\0');
  for (int32_t i = 0; i < count; ++i)
    if (KdbResult r = put(&(*b)[(old + static_cast<size_t>(i)) * size], v[i]); r != 0) {
      // The bytes may be the ones the database holds: nothing of a refused
      // append stays.
      b->resize(old * size);
      return r;
    }
  return KdbResult::Success;
}

}  // namespace

KdbResult VarArrayHandle::appendInts(const int64_t* v, int32_t count) {
  if (KdbResult f = fault("setSize"); f != 0) return f;
  if (!attr_) return KdbResult::NullReference;
  if (attr_->type() != KdbType::VarArray || attr_->element() == KdbType::Ref) return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  const KdbType t = attr_->element();
  // The range is checked for each value, so a single one that does not fit makes appendValues take
  // back the whole append.
  KdbResult r = appendValues(attr_, b, v, count, [t](char* p, int64_t x) -> KdbResult {
    if (t == KdbType::Float || t == KdbType::Double) writeRealElement(p, t, static_cast<double>(x));
    else if (!fits(t, x)) return KdbResult::BadArgument;
    else putLE(p, static_cast<uint64_t>(x), kdbTypeSize(t));
    return KdbResult::Success;
  });
  // After a refusal the bytes have their old length again, so there is nothing to store.
  return r != 0 ? r : store(b);
}

KdbResult VarArrayHandle::appendReals(const double* v, int32_t count) {
  if (KdbResult f = fault("setSize"); f != 0) return f;
  if (!attr_) return KdbResult::NullReference;
  // Real elements only: whole numbers are not converted for integer arrays here, unlike in
  // setReal.
  if (attr_->type() != KdbType::VarArray || (attr_->element() != KdbType::Float && attr_->element() != KdbType::Double))
    return KdbResult::WrongType;
  std::string copy, *b;
  if (KdbResult r = load(&copy, &b); r != 0) return r;
  const KdbType t = attr_->element();
  KdbResult r = appendValues(attr_, b, v, count, [t](char* p, double x) -> KdbResult {
    writeRealElement(p, t, x);
    return KdbResult::Success;
  });
  return r != 0 ? r : store(b);
}

// Gives the index that the element getters and setters expect, or -1 for an unknown name, an
// unbound handle or an attribute that is not a struct.
int32_t StructHandle::memberIndex(const std::string& name) const {
  if (!attr_ || attr_->type() != KdbType::Struct) return -1;
  const auto& m = attr_->desc().members;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// ---- Sets and lists

KdbResult SetHandle::bind(const ObjectHandle& row, const KdbAttribute& a) {
  if (a.type() != KdbType::Set && a.type() != KdbType::List) return KdbResult::WrongType;
  if (row.isNull()) return KdbResult::NullReference;
  if (KdbResult r = row.checkValidHandle(); r != 0) return r;
  if (!row.entity()->isKindOf(a.entity())) return KdbResult::UnknownName;
  // For an inherited attribute the row's entity has its own copy. That copy must be bound, since
  // the child table and the statement slots are found through attr_->entity().
  const KdbAttribute* own = row.entity()->findAttribute(a.name());
  row_ = row;
  attr_ = own ? own : &a;
  db_ = row.database();
  serial_ = db_->impl().serial;
  return KdbResult::Success;
}

// Collects the members as entity and rowid pairs. A stored set comes in seq order; an inverse one
// comes source by source, by rowid within each. out is meant for use on Success only.
KdbResult SetHandle::members(std::vector<std::pair<const KdbEntity*, int64_t>>* out) const {
  out->clear();
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  sqlite3_stmt* st;
  if (const KdbAttribute* base = attr_->inverseOf()) {
    // Kept by the engine: the rows whose attribute names this one, in the
    // attribute's entity and in every entity based on it.
    int64_t ref = d.encodeRef(*row_.entity(), row_.rowid());
    for (const KdbAttribute* inv : inverseSources(*d.schema, *base)) {
      if (d.store(inv->entity()).fileNum == 0) continue;
      // A Ref source gives the rowids that hold the reference, a set or list source the owners.
      // DISTINCT is needed because a list may name this row twice, and its owner is still one
      // member.
      st = inv->type() == KdbType::Ref
               ? d.prepare("SELECT rowid FROM " + kdbTableName(inv->entity()) + " WHERE " + kdbColumnName(*inv) + "=? ORDER BY rowid")
               : d.prepare("SELECT DISTINCT owner FROM " + kdbChildTableName(*inv) + " WHERE member=? ORDER BY owner");
      if (!st) return KdbResult::EngineError;
      sqlite3_bind_int64(st, 1, ref);
      int rc;
      // Growing the vector can throw. The statement has to be reset before leaving, or it would
      // stay active on the connection.
      try {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) out->emplace_back(&inv->entity(), sqlite3_column_int64(st, 0));
      } catch (const std::bad_alloc&) {
        sqlite3_reset(st);
        out->clear();
        return KdbResult::NoMemory;
      }
      sqlite3_reset(st);
      if (rc != SQLITE_DONE) return d.sqlResult(rc);
    }
    return KdbResult::Success;
  }
  st = d.prepare("SELECT member FROM " + kdbChildTableName(*attr_) + " WHERE owner=? ORDER BY seq");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  int rc;
  try {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const KdbEntity* e = nullptr;
      int64_t rowid = 0;
      // An entry whose reference does not decode is left out, so the result can be shorter than
      // getCount, which counts table rows.
      if (d.decodeRef(sqlite3_column_int64(st, 0), &e, &rowid)) out->emplace_back(e, rowid);
    }
  } catch (const std::bad_alloc&) {
    sqlite3_reset(st);
    out->clear();
    return KdbResult::NoMemory;
  }
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? KdbResult::Success : d.sqlResult(rc);
}

namespace {

// The member's encoded reference after the checks every change makes.
KdbResult changeCheck(const BaseHandle& set, const ObjectHandle& row, const KdbAttribute* attr,
                      const ObjectHandle& member, int64_t* enc) {
  if (!attr) return KdbResult::NullReference;
  if (KdbResult r = set.checkValidHandle(); r != 0) return r;
  Database::Impl& d = set.database()->impl();
  // An inverse set has no entries of its own to change; it changes when the attribute it follows
  // is set.
  if (attr->inverseOf()) return KdbResult::BadArgument;  // kept by the engine
  if (KdbResult r = d.checkRow(row); r != 0) return r;
  if (KdbResult r = d.checkRow(member); r != 0) return r;
  if (!member.entity()->isKindOf(*attr->target())) return KdbResult::WrongType;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  *enc = d.encodeRef(*member.entity(), member.rowid());
  return KdbResult::Success;
}

// Runs a statement that returns no rows. The error code of a failed step survives the reset, so
// the detailed code can still be read from the connection.
KdbResult stepDone(Database::Impl& d, sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? KdbResult::Success : d.sqlResult(sqlite3_extended_errcode(d.db));
}

}  // namespace

KdbResult SetHandle::insert(const ObjectHandle& member) {
  if (KdbResult f = fault("setInsert"); f != 0) return f;
  int64_t enc;
  if (KdbResult r = changeCheck(*this, row_, attr_, member, &enc); r != 0) return r;
  Database::Impl& d = db_->impl();
  // Sets have a unique (owner, member) index; lists may repeat a member.
  sqlite3_stmt* st = d.prepareSlotWith(d.store(attr_->entity()).childInsert[attr_->index()], [&] {
    // The new seq is one above the owner's highest: after 1, 2 and 5 comes 6. An empty set has no
    // maximum, so ifnull makes the first seq 1, which leaves 0 free as the position before the
    // first entry.
    std::string t = kdbChildTableName(*attr_);
    return "INSERT INTO " + t + "(owner, seq, member) VALUES(?1, (SELECT ifnull(max(seq), 0) + 1 FROM " + t +
           " WHERE owner=?1), ?2)";
  });
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int64(st, 2, enc);
  // A member that a set already has violates the unique index and comes back as the engine's
  // error.
  return stepDone(d, st);
}

// Adds many rows of one entity by rowid. The kind test is made once for the entity, and rowids are
// checked only for being positive, not for naming an existing row.
KdbResult SetHandle::insertMany(const KdbEntity& entity, int32_t count, const int64_t* rows, int32_t* done) {
  *done = 0;
  if (KdbResult f = fault("setInsert"); f != 0) return f;
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  if (attr_->inverseOf()) return KdbResult::BadArgument;  // kept by the engine
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  if (count < 0 || (count > 0 && !rows)) return KdbResult::BadArgument;
  if (KdbResult r = d.checkEntity(entity); r != 0) return r;
  if (!entity.isKindOf(*attr_->target())) return KdbResult::WrongType;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  // The rows are cut at the first rowid that is not positive: 5, 8, 0, 9 gives valid 2, so 5 and 8
  // are inserted and the call ends with NullReference.
  int32_t valid = 0;
  while (valid < count && rows[valid] > 0) ++valid;
  const std::string t = kdbChildTableName(*attr_);
  sqlite3_stmt* st = d.prepare("SELECT ifnull(max(seq), 0) FROM " + t + " WHERE owner=?");
  if (st) sqlite3_bind_int64(st, 1, row_.rowid());
  int64_t last = 0;
  if (KdbResult r = d.queryInt(st, &last); r != 0) return r;
  // The owner is the same in every row and seq counts up from last + 1.
  const char kinds[] = {Database::Impl::kCellSame,
                        last <= INT64_MAX - 1 - valid ? Database::Impl::kCellCounting : char{0}, 0};
  // Counting is chosen for seq only if last + 1 + valid stays within INT64_MAX; otherwise its kind
  // is 0.
  KdbResult r = d.insertRows(
      t, "owner, seq, member", 3, valid,
      [&](sqlite3_stmt* s, const int* at, int32_t i) {
        // A zero position means that the column needs no binding for this row, so owner and seq
        // are bound just where insertRows asks. The member is bound for each row.
        if (at[0]) sqlite3_bind_int64(s, at[0], row_.rowid());
        if (at[1]) sqlite3_bind_int64(s, at[1], last + 1 + i);
        sqlite3_bind_int64(s, at[2], d.encodeRef(entity, rows[i]));
      },
      done, kinds);
  if (r != KdbResult::Success) return r;
  return valid < count ? KdbResult::NullReference : KdbResult::Success;
}

KdbResult SetHandle::remove(const ObjectHandle& member) {
  if (KdbResult f = fault("setRemove"); f != 0) return f;
  int64_t enc;
  if (KdbResult r = changeCheck(*this, row_, attr_, member, &enc); r != 0) return r;
  Database::Impl& d = db_->impl();
  std::string t = kdbChildTableName(*attr_);
  // Removes a single entry, the one with the lowest seq: taking A from the list A, B, A leaves B,
  // A.
  sqlite3_stmt* st = d.prepare("DELETE FROM " + t + " WHERE owner=?1 AND seq=(SELECT seq FROM " + t +
                               " WHERE owner=?1 AND member=?2 ORDER BY seq LIMIT 1)");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int64(st, 2, enc);
  if (KdbResult r = stepDone(d, st); r != 0) return r;
  // Without a match the inner SELECT is NULL and deletes nothing, which is reported as NoRow
  // rather than as success.
  return sqlite3_changes(d.db) > 0 ? KdbResult::Success : KdbResult::NoRow;
}

KdbResult SetHandle::removeAll() {
  if (KdbResult f = fault("setRemoveAll"); f != 0) return f;
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  if (attr_->inverseOf()) return KdbResult::BadArgument;
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  if (KdbResult r = d.ensureWritable(); r != 0) return r;
  sqlite3_stmt* st = d.prepare("DELETE FROM " + kdbChildTableName(*attr_) + " WHERE owner=?");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  // Removing from a set that is already empty succeeds, as the change count is not consulted.
  return stepDone(d, st);
}

KdbResult SetHandle::contains(const ObjectHandle& member, int32_t* found) const {
  *found = 0;
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  // A null member is simply not contained; this is no error.
  if (member.isNull() || !member.entity()) return KdbResult::Success;
  if (attr_->inverseOf()) {
    std::vector<std::pair<const KdbEntity*, int64_t>> m;
    if (KdbResult r = members(&m); r != 0) return r;
    for (const auto& [e, rowid] : m)
      if (e == member.entity() && rowid == member.rowid()) *found = 1;
    return KdbResult::Success;
  }
  // The encoding depends on the schema, so a member of another schema must not reach encodeRef.
  if (&member.entity()->schema() != d.schema) return KdbResult::InvalidHandle;
  sqlite3_stmt* st = d.prepareSlotWith(d.store(attr_->entity()).childContains[attr_->index()], [&] {
    return "SELECT 1 FROM " + kdbChildTableName(*attr_) + " WHERE owner=? AND member=? LIMIT 1";
  });
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int64(st, 2, d.encodeRef(*member.entity(), member.rowid()));
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) *found = 1;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? KdbResult::Success : d.sqlResult(rc);
}

KdbResult SetHandle::getCount(int32_t* count) const {
  *count = 0;
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  sqlite3_stmt* st;
  if (const KdbAttribute* base = attr_->inverseOf()) {
    // The sources are separate tables, so their counts add up. count stays 0 until all of them
    // have been read.
    int64_t n = 0;
    for (const KdbAttribute* inv : inverseSources(*d.schema, *base)) {
      if (d.store(inv->entity()).fileNum == 0) continue;
      st = inv->type() == KdbType::Ref
               ? d.prepare("SELECT count(*) FROM " + kdbTableName(inv->entity()) + " WHERE " + kdbColumnName(*inv) + "=?")
               : d.prepare("SELECT count(DISTINCT owner) FROM " + kdbChildTableName(*inv) + " WHERE member=?");
      if (!st) return KdbResult::EngineError;
      sqlite3_bind_int64(st, 1, d.encodeRef(*row_.entity(), row_.rowid()));
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) n += sqlite3_column_int64(st, 0);
      sqlite3_reset(st);
      if (rc != SQLITE_ROW) return d.sqlResult(rc);
    }
    *count = static_cast<int32_t>(n);
    return KdbResult::Success;
  } else {
    st = d.prepareSlotWith(d.store(attr_->entity()).childCount[attr_->index()],
                           [&] { return "SELECT count(*) FROM " + kdbChildTableName(*attr_) + " WHERE owner=?"; });
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, row_.rowid());
  }
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *count = static_cast<int32_t>(sqlite3_column_int64(st, 0));
  sqlite3_reset(st);
  return rc == SQLITE_ROW ? KdbResult::Success : d.sqlResult(rc);
}

KdbResult SetHandle::isEmpty(bool* empty) const {
  *empty = true;
  // A stored set needs just one row to be known as not empty, so LIMIT 1 spares counting a large
  // set.
  if (attr_ && !attr_->inverseOf()) {
    if (KdbResult r = checkValidHandle(); r != 0) return r;
    Database::Impl& d = db_->impl();
    if (KdbResult r = d.checkRow(row_); r != 0) return r;
    sqlite3_stmt* st = d.prepareSlotWith(d.store(attr_->entity()).childAny[attr_->index()],
                                         [&] { return "SELECT 1 FROM " + kdbChildTableName(*attr_) + " WHERE owner=? LIMIT 1"; });
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, row_.rowid());
    int rc = sqlite3_step(st);
    *empty = rc != SQLITE_ROW;
    sqlite3_reset(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? KdbResult::Success : d.sqlResult(rc);
  }
  // Inverse sets are counted from the references they follow.
  int32_t count = 0;
  // If counting fails, empty stays true, so the flag means something only together with Success.
  KdbResult r = getCount(&count);
  *empty = count == 0;
  return r;
}

KdbResult SetHandle::initIterator(BaseIter* it) const {
  if (KdbResult f = fault("initIterator"); f != 0) return f;
  it->empty();
  // db_ is set only after this succeeds. If it fails, next reports the end, even when some rows
  // were already collected.
  if (KdbResult r = members(&it->rows_); r != 0) return r;
  it->db_ = db_;
  it->serial_ = serial_;
  return KdbResult::Success;
}

namespace {

// seq of the entry at index, or 0 when there is none.
int64_t seqAt(Database::Impl& d, const KdbAttribute& a, int64_t owner, int32_t index) {
  // OFFSET counts entries and not seq values, so gaps do not matter: with seqs 1, 4 and 6, index 1
  // gives 4. Zero can mean none because insert numbers from 1.
  sqlite3_stmt* st = d.prepare("SELECT seq FROM " + kdbChildTableName(a) + " WHERE owner=? ORDER BY seq LIMIT 1 OFFSET ?");
  if (!st) return 0;
  sqlite3_bind_int64(st, 1, owner);
  sqlite3_bind_int(st, 2, index);
  int64_t seq = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_reset(st);
  return seq;
}

}  // namespace

KdbResult ListHandle::listCheck(bool write) const {
  if (!attr_) return KdbResult::NullReference;
  if (KdbResult r = checkValidHandle(); r != 0) return r;
  // An inverse list can be read through these checks but not written, since it has no stored
  // entries.
  if (attr_->type() != KdbType::List || (write && attr_->inverseOf())) return KdbResult::WrongType;
  Database::Impl& d = db_->impl();
  if (KdbResult r = d.checkRow(row_); r != 0) return r;
  return write ? d.ensureWritable() : KdbResult::Success;
}

KdbResult ListHandle::append(const ObjectHandle& member) {
  // An unbound handle passes this test on purpose of the null check and gets NullReference from
  // insert.
  if (attr_ && attr_->type() != KdbType::List) return KdbResult::WrongType;
  return insert(member);
}

KdbResult ListHandle::insertAt(int32_t index, const ObjectHandle& member) {
  if (KdbResult f = fault("listInsert"); f != 0) return f;
  int64_t enc;
  if (KdbResult r = changeCheck(*this, row_, attr_, member, &enc); r != 0) return r;
  if (attr_->type() != KdbType::List) return KdbResult::WrongType;
  int32_t n = 0;
  if (KdbResult r = getCount(&n); r != 0) return r;
  if (index < 0 || index > n) return KdbResult::IndexOutOfRange;
  // At the end nothing has to move, and the cursor cannot lie behind the new entry, so a plain
  // insert does.
  if (index == n) return insert(member);
  Database::Impl& d = db_->impl();
  std::string t = kdbChildTableName(*attr_);
  // The new entry takes the seq of the one now at index, after that one and its followers have
  // moved up.
  int64_t seq = seqAt(d, *attr_, row_.rowid(), index);
  // (owner, seq) is a key: shift through negative seqs so that no step of
  // the update meets an entry not moved yet.
  for (const char* shift : {" SET seq=-(seq+1) WHERE owner=?1 AND seq>=?2", " SET seq=-seq WHERE owner=?1 AND seq<0"}) {
    // With seqs 1, 2, 3 and index 1, seq is 2. The first statement turns 2 and 3 into -3 and -4,
    // the second makes them 3 and 4, and 2 is free for the new entry.
    sqlite3_stmt* st = d.prepare("UPDATE " + t + shift);
    if (!st) return KdbResult::EngineError;
    sqlite3_bind_int64(st, 1, row_.rowid());
    // Only the first statement has a ?2; binding it on the second would be out of range.
    if (sqlite3_bind_parameter_count(st) > 1) sqlite3_bind_int64(st, 2, seq);
    if (KdbResult r = stepDone(d, st); r != 0) return r;
  }
  sqlite3_stmt* st = d.prepare("INSERT INTO " + t + "(owner, seq, member) VALUES(?,?,?)");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int64(st, 2, seq);
  sqlite3_bind_int64(st, 3, enc);
  KdbResult r = stepDone(d, st);
  // A cursor at or behind the insertion point follows its entry: from seq 3 at position 2 to seq 4
  // at position 3. A cursor before it stays, so next will reach the new entry.
  if (r == 0 && curSeq_ >= seq) {
    ++curSeq_;
    ++pos_;
  }
  return r;
}

KdbResult ListHandle::entryAt(int32_t index, int64_t* seq, InstanceHandle* member) const {
  Database::Impl& d = db_->impl();
  sqlite3_stmt* st = d.prepare("SELECT seq, member FROM " + kdbChildTableName(*attr_) +
                               " WHERE owner=? ORDER BY seq LIMIT 1 OFFSET ?");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int(st, 2, index);
  return readEntry(st, seq, member);
}

// Steps a fully bound statement that selects seq and member, and resets it on each path. No row
// gives IndexOutOfRange, which next turns into EndOfIteration.
KdbResult ListHandle::readEntry(sqlite3_stmt* st, int64_t* seq, InstanceHandle* member) const {
  Database::Impl& d = db_->impl();
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? KdbResult::IndexOutOfRange : d.sqlResult(rc);
  }
  *seq = sqlite3_column_int64(st, 0);
  const KdbEntity* e = nullptr;
  int64_t rowid = 0;
  bool ok = d.decodeRef(sqlite3_column_int64(st, 1), &e, &rowid);
  sqlite3_reset(st);
  // seq is already set at this point, so callers can still replace or remove an entry whose member
  // does not decode.
  if (!ok) return KdbResult::NullReference;
  if (member) setRow(member, e, rowid, d);
  return KdbResult::Success;
}

KdbResult ListHandle::getAt(int32_t index, InstanceHandle* member) const {
  if (KdbResult f = fault("listGet"); f != 0) return f;
  if (KdbResult r = listCheck(false); r != 0) return r;
  if (index < 0) return KdbResult::IndexOutOfRange;
  int64_t seq;
  return entryAt(index, &seq, member);
}

KdbResult ListHandle::replaceAt(int32_t index, const ObjectHandle& member) {
  if (KdbResult f = fault("listReplace"); f != 0) return f;
  int64_t enc;
  if (KdbResult r = changeCheck(*this, row_, attr_, member, &enc); r != 0) return r;
  if (attr_->type() != KdbType::List) return KdbResult::WrongType;
  if (index < 0) return KdbResult::IndexOutOfRange;
  int64_t seq;
  // NullReference is let through because the entry itself exists; replacing it is a way to give it
  // a valid member again.
  if (KdbResult r = entryAt(index, &seq, nullptr); r != 0 && r != KdbResult::NullReference) return r;
  Database::Impl& d = db_->impl();
  sqlite3_stmt* st = d.prepare("UPDATE " + kdbChildTableName(*attr_) + " SET member=? WHERE owner=? AND seq=?");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, enc);
  sqlite3_bind_int64(st, 2, row_.rowid());
  sqlite3_bind_int64(st, 3, seq);
  return stepDone(d, st);
}

// Deletes one entry and leaves the other seqs alone. Callers must have run listCheck(true), since
// nothing is checked here.
KdbResult ListHandle::removeSeq(int64_t seq) {
  Database::Impl& d = db_->impl();
  sqlite3_stmt* st = d.prepare("DELETE FROM " + kdbChildTableName(*attr_) + " WHERE owner=? AND seq=?");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  sqlite3_bind_int64(st, 2, seq);
  return stepDone(d, st);
}

KdbResult ListHandle::removeAt(int32_t index) {
  if (KdbResult f = fault("listRemove"); f != 0) return f;
  if (KdbResult r = listCheck(true); r != 0) return r;
  if (index < 0) return KdbResult::IndexOutOfRange;
  int64_t seq;
  if (KdbResult r = entryAt(index, &seq, nullptr); r != 0 && r != KdbResult::NullReference) return r;
  KdbResult r = removeSeq(seq);
  // An entry at or before the cursor shifts the later ones down by one index. With the cursor on
  // seq 3 at position 2, removing index 0 gives position 1, while curSeq_ stays 3.
  if (r == 0 && seq <= curSeq_) {
    // The cursor keeps its place: next gives the entry after it.
    if (seq == curSeq_) current_ = false;
    --pos_;
  }
  return r;
}

KdbResult ListHandle::first(InstanceHandle* member) {
  // Stored seqs start at 1, so 0 lies before all of them, and position -1 becomes 0 when next
  // succeeds.
  curSeq_ = 0;
  pos_ = -1;
  return next(member);
}

KdbResult ListHandle::next(InstanceHandle* member) {
  if (KdbResult f = fault("listNext"); f != 0) return f;
  if (KdbResult r = listCheck(false); r != 0) return r;
  Database::Impl& d = db_->impl();
  sqlite3_stmt* st = d.prepare("SELECT seq, member FROM " + kdbChildTableName(*attr_) +
                               " WHERE owner=? AND seq>? ORDER BY seq LIMIT 1");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, row_.rowid());
  // The search goes on from the last seq and not from an index, so entries added or removed
  // between calls do not make it skip or repeat others.
  sqlite3_bind_int64(st, 2, curSeq_);
  int64_t seq = 0;
  KdbResult r = readEntry(st, &seq, member);
  if (r == KdbResult::IndexOutOfRange) {
    // curSeq_ stays on the last entry, so one appended afterwards is found by the next call.
    current_ = false;  // past the end
    return KdbResult::EndOfIteration;
  }
  // The cursor also moves onto an entry whose member does not decode, so the following call
  // continues past it.
  curSeq_ = seq;
  ++pos_;
  current_ = true;
  return r;
}

// Reads integer columns of all members with one join instead of one query per member. The values
// lie member by member in list order: three members and two columns give six values.
KdbResult ListHandle::readMemberInts(const std::vector<const KdbAttribute*>& columns,
                                     std::vector<int64_t>* values) const {
  values->clear();
  if (KdbResult f = fault("listNext"); f != 0) return f;
  if (KdbResult r = listCheck(false); r != 0) return r;
  if (attr_->inverseOf()) return KdbResult::WrongType;  // kept from the members' side: no stored order
  const KdbEntity& target = *attr_->target();
  std::string cols;
  for (const KdbAttribute* a : columns) {
    // The columns must be the target's own attributes, as the join covers only its table; a base
    // entity's copy is refused.
    if (&a->entity() != &target || !kdbHasColumn(*a) || !isIntType(a->type())) return KdbResult::WrongType;
    cols += ", t." + kdbColumnName(*a);
  }
  Database::Impl& d = db_->impl();
  // A member of the target's own table is its row number above the table's
  // reference base; any other member joins no row.
  const int64_t base = d.encodeRef(target, 0);
  sqlite3_stmt* st = d.prepare("SELECT t.kdb_rowid" + cols + " FROM " + kdbChildTableName(*attr_) + " c LEFT JOIN " +
                               d.store(target).table + " t ON t.kdb_rowid = c.member - ? WHERE c.owner=? ORDER BY c.seq");
  if (!st) return KdbResult::EngineError;
  sqlite3_bind_int64(st, 1, base);
  sqlite3_bind_int64(st, 2, row_.rowid());
  const int n = static_cast<int>(columns.size());
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // The LEFT JOIN keeps an entry that matches no row of the target's table and shows it with a
    // NULL rowid. The whole read is then refused, where an inner join would silently leave the
    // entry out and shift the values.
    if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
      sqlite3_reset(st);
      values->clear();
      return KdbResult::WrongType;
    }
    // Column 0 is the rowid, so the requested ones start at 1. SQLite returns 0 for a NULL read as
    // an integer.
    for (int c = 0; c < n; ++c) values->push_back(sqlite3_column_int64(st, c + 1));
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) {
    values->clear();
    return d.sqlResult(rc);
  }
  return KdbResult::Success;
}

KdbResult ListHandle::removeCurrent() {
  if (KdbResult f = fault("listRemove"); f != 0) return f;
  if (KdbResult r = listCheck(true); r != 0) return r;
  // There is no current entry before the first call to next, past the end, or after a removal, so
  // calling this twice in a row is refused.
  if (!current_ || curSeq_ <= 0) return KdbResult::IndexOutOfRange;
  KdbResult r = removeSeq(curSeq_);
  if (r != 0) return r;
  // The entry may have been deleted by other means since next returned it; the cursor then stays
  // as it is.
  if (sqlite3_changes(db_->impl().db) == 0) return KdbResult::IndexOutOfRange;
  // next continues after the removed entry, whose seq is kept as the cursor.
  current_ = false;
  // next adds one again, which gives the index that the following entry has moved to.
  --pos_;
  return KdbResult::Success;
}

// ---- Keys

KeyStructure::KeyStructure(const KdbKey& key) : key_(&key), cells_(key.fields().size()) {}

int32_t KeyStructure::fieldIndex(const KdbAttribute& a) const {
  const auto& f = key_->fields();
  // A field matches by address, or by name when the attribute belongs to an entity based on the
  // key's, because derived entities have their own copies.
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i] == &a || (f[i]->name() == a.name() && a.entity().isKindOf(key_->entity()))) return static_cast<int32_t>(i);
  return -1;
}

KdbResult KeyStructure::setInt(int32_t field, int64_t v) {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  // The same conversion as for a row's attribute, so a key value is rounded and range-checked like
  // a stored one. A refused value leaves the field's earlier cell in place.
  return intCell(*key_->fields()[field], v, &cells_[field]);
}

KdbResult KeyStructure::setReal(int32_t field, double v) {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  return realCell(*key_->fields()[field], v, &cells_[field]);
}

KdbResult KeyStructure::setText(int32_t field, const char* v) {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  if (key_->fields()[field]->type() != KdbType::String) return KdbResult::WrongType;
  KeyValue c;
  if (v) {
    c.kind = KeyValue::Kind::Text;
    c.s = v;
  }
  // Replaces the whole cell, so nothing of an earlier value remains; a null pointer makes the
  // field NULL.
  cells_[field] = std::move(c);
  return KdbResult::Success;
}

KdbResult KeyStructure::setRef(int32_t field, const ObjectHandle& v) {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  const KdbAttribute& a = *key_->fields()[field];
  if (a.type() != KdbType::Ref) return KdbResult::WrongType;
  KeyValue c;
  // Just the target kind is tested. The key is built from its definition alone and has no database
  // in which to look the row up.
  if (!v.isNull()) {
    if (!v.entity()->isKindOf(*a.target())) return KdbResult::WrongType;
    c.kind = KeyValue::Kind::Ref;
    c.entity = v.entity();
    c.i = v.rowid();
  }
  cells_[field] = std::move(c);
  return KdbResult::Success;
}

KdbResult KeyStructure::getInt(int32_t field, int64_t* v) const {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  const KeyValue& c = cells_[field];
  // A NULL field, which includes one never set, gives NullReference here, while
  // ObjectHandle::getInt reads NULL as 0.
  if (c.kind == KeyValue::Kind::Int) *v = c.i;
  else if (c.kind == KeyValue::Kind::Real) *v = static_cast<int64_t>(c.d);
  else if (c.kind == KeyValue::Kind::Null) return KdbResult::NullReference;
  else return KdbResult::WrongType;
  return KdbResult::Success;
}

KdbResult KeyStructure::getReal(int32_t field, double* v) const {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  const KeyValue& c = cells_[field];
  if (c.kind == KeyValue::Kind::Real) *v = c.d;
  else if (c.kind == KeyValue::Kind::Int) *v = static_cast<double>(c.i);
  else if (c.kind == KeyValue::Kind::Null) return KdbResult::NullReference;
  else return KdbResult::WrongType;
  return KdbResult::Success;
}

KdbResult KeyStructure::getText(int32_t field, KdbString* v) const {
  if (field < 0 || field >= fieldCount()) return KdbResult::IndexOutOfRange;
  const KeyValue& c = cells_[field];
  // NULL is tested before the kind, so an unset field is told apart from one that holds a number.
  if (c.kind == KeyValue::Kind::Null) return KdbResult::NullReference;
  if (c.kind != KeyValue::Kind::Text) return KdbResult::WrongType;
  v->assign(c.s);
  return KdbResult::Success;
}

// ---- DbValue, DbSetValue

KdbResult DbValue::getInt(int64_t* v) const {
  // The value stands for a row attribute, a key field or an array element, tried in that order.
  // agg_ is used without a test, so it must be set when the other two are null.
  if (row_) return row_->getInt(*attr_, v);
  if (key_) return key_->getInt(field_, v);
  return agg_->getInt(index_, v);
}

KdbResult DbValue::setInt(int64_t v) {
  if (row_) return row_->setInt(*attr_, v);
  if (key_) return key_->setInt(field_, v);
  return agg_->setInt(index_, v);
}

KdbResult DbValue::getReal(double* v) const {
  if (row_) return row_->getReal(*attr_, v);
  if (key_) return key_->getReal(field_, v);
  return agg_->getReal(index_, v);
}

KdbResult DbValue::setReal(double v) {
  if (row_) return row_->setReal(*attr_, v);
  if (key_) return key_->setReal(field_, v);
  return agg_->setReal(index_, v);
}

KdbResult DbValue::get(KdbString* v) const {
  if (row_) return row_->getText(*attr_, v);
  if (key_) return key_->getText(field_, v);
  // Arrays and structs have no text access, so an element ends here.
  return KdbResult::WrongType;
}

KdbResult DbValue::set(const char* v) {
  if (row_) return row_->setText(*attr_, v);
  if (key_) return key_->setText(field_, v);
  return KdbResult::WrongType;
}

KdbResult DbValue::get(InstanceHandle* v) const {
  if (row_) return row_->getRef(*attr_, v);
  // A key field can be given a reference but not asked for one, so it falls through to WrongType.
  if (agg_) return agg_->getRef(index_, v);
  return KdbResult::WrongType;
}

KdbResult DbValue::set(const ObjectHandle& v) {
  if (row_) return row_->setRef(*attr_, v);
  if (key_) return key_->setRef(field_, v);
  return agg_->setRef(index_, v);
}

KdbResult DbSetValue::get(InstanceHandle* v) const {
  // A list finds an entry by index with one query. Any other set has its members collected first
  // and is then stepped through.
  if (auto* list = dynamic_cast<ListHandle*>(set_)) return list->getAt(index_, v);
  BaseIter it;
  if (KdbResult r = set_->initIterator(&it); r != 0) return r;
  if (index_ < 0 || index_ >= it.getCount()) return KdbResult::IndexOutOfRange;
  // Passing null moves the iterator on without building a handle for the skipped rows.
  for (int32_t i = 0; i < index_; ++i) it.next(nullptr);
  return it.next(v);
}

KdbResult DbSetValue::set(const ObjectHandle& v) {
  if (auto* list = dynamic_cast<ListHandle*>(set_)) return list->replaceAt(index_, v);
  // A plain set offers no replacement by position.
  return KdbResult::WrongType;
}

// ---- KdbRowCells

KdbRowCells::KdbRowCells(const KdbEntity& entity, std::vector<const KdbAttribute*> columns)
    : entity_(&entity), columns_(std::move(columns)) {}

KdbResult KdbRowCells::addInt(int64_t v) {
  KeyValue c;
  KdbResult r = intCell(next(), v, &c);
  // A cell is added even when the value was refused, so the cells after it still line up with
  // their columns. status_ keeps the first failure until clear.
  cells_.push_back(std::move(c));
  if (r != 0 && status_ == 0) status_ = r;
  return r;
}

KdbResult KdbRowCells::addRef(const ObjectHandle& v) {
  const KdbAttribute& a = next();
  KeyValue c;
  KdbResult r = KdbResult::Success;
  if (a.type() != KdbType::Ref) {
    r = KdbResult::WrongType;
  } else if (!v.isNull()) {
    // The kind is tested only on a valid handle. The row itself is not looked up, and a refused
    // reference leaves a Null cell.
    if ((r = v.checkValidHandle()) == 0 && !v.entity()->isKindOf(*a.target())) r = KdbResult::WrongType;
    if (r == 0) {
      c.kind = KeyValue::Kind::Ref;
      c.entity = v.entity();
      c.i = v.rowid();
    }
  }
  cells_.push_back(std::move(c));
  if (r != 0 && status_ == 0) status_ = r;
  return r;
}

KdbResult KdbRowCells::addReals(int32_t count, const double* v) {
  const KdbAttribute& a = next();
  KeyValue c;
  KdbResult r = KdbResult::Success;
  if (a.type() != KdbType::FixedArray || (a.element() != KdbType::Float && a.element() != KdbType::Double)) {
    r = KdbResult::WrongType;
  } else if (count < 0 || count > a.elementCount()) {
    r = KdbResult::IndexOutOfRange;
  } else {
    // The raw bytes travel in the cell's string, with Text as the kind that marks content.
    c.kind = KeyValue::Kind::Text;
    // The BLOB gets the array's full size, zeroed: three doubles for an array of four give 32
    // bytes, the last 8 of them zero.
    c.s.assign(size_t(a.elementCount()) * a.elementSize(), '\0');
    for (int32_t i = 0; i < count; ++i) writeRealElement(&c.s[size_t(i) * a.elementSize()], a.element(), v[i]);
  }
  cells_.push_back(std::move(c));
  if (r != 0 && status_ == 0) status_ = r;
  return r;
}

// The column's type is not looked at, so this cannot fail and leaves status_ alone.
void KdbRowCells::addNull() { cells_.emplace_back(); }

// The entity and columns stay, so the object can be filled again; the remembered failure is
// dropped with the cells.
void KdbRowCells::clear() {
  cells_.clear();
  status_ = KdbResult::Success;
}
