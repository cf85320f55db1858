#pragma once
// Handles of the engine: rows, the containers inside a row, iterators, key
// values and typed access to one attribute or element. A handle names its
// database and stops being valid when that database is closed.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/kdb/kdb_result.h"
#include "platform/kdb/schema.h"

class Database;
class InstanceHandle;
struct sqlite3_stmt;

// Owned text.
class KdbString {
 public:
  KdbString() = default;
  explicit KdbString(std::string s) : s_(std::move(s)) {}
  const char* c_str() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  size_t length() const { return s_.size(); }
  void assign(std::string s) { s_ = std::move(s); }

 private:
  std::string s_;
};

// One stored value: a key field, or an attribute read from a row.
struct KeyValue {
  enum class Kind : uint8_t { Null, Int, Real, Text, Ref };
  Kind kind = Kind::Null;
  int64_t i = 0;                      // Int, and the row of a Ref
  double d = 0;
  std::string s;
  const KdbEntity* entity = nullptr;  // Ref
};

class BaseHandle {
 public:
  virtual ~BaseHandle() = default;
  // 0 for a handle of an open database that names something, 7 for an
  // unbound or null handle, 4 for a handle of a closed database.
  KdbResult checkValidHandle() const;
  Database* database() const { return db_; }

 protected:
  friend class Database;
  Database* db_ = nullptr;
  uint64_t serial_ = 0;
};

// One row: its entity and its rowid (0 = no row).
class ObjectHandle : public BaseHandle {
 public:
  struct pageRef {
    int32_t page = 0;  // the entity's number in the file
    int32_t slot = 0;  // the row
    bool operator==(const pageRef&) const = default;
  };

  ObjectHandle() = default;
  explicit ObjectHandle(const KdbEntity& entity) : entity_(&entity) {}

  const KdbEntity* entity() const { return entity_; }
  int64_t rowid() const { return rowid_; }
  bool isNull() const { return rowid_ == 0; }
  // Two handles name the same row exactly when their page references agree.
  pageRef getPageReference() const;
  void clear() { rowid_ = 0; }
  // Binds to a row of an open database (4 when the entity is not of its
  // schema, 7 for row 0; the row itself is checked when used).
  KdbResult init(Database* db, const KdbEntity& entity, int64_t rowid);

  // Typed access by attribute. Numbers convert between the integer and real
  // types; an integer that does not fit gives 13.
  KdbResult getInt(const KdbAttribute& a, int64_t* v) const;
  KdbResult setInt(const KdbAttribute& a, int64_t v);
  KdbResult getReal(const KdbAttribute& a, double* v) const;
  KdbResult setReal(const KdbAttribute& a, double v);
  KdbResult getText(const KdbAttribute& a, KdbString* v) const;
  KdbResult setText(const KdbAttribute& a, const char* v);
  // A null reference gives result 7 and a cleared out handle.
  KdbResult getRef(const KdbAttribute& a, InstanceHandle* v) const;
  KdbResult setRef(const KdbAttribute& a, const ObjectHandle& v);  // a null v unsets it
  KdbResult setNull(const KdbAttribute& a);
  // Non-zero while the attribute holds no value.
  int32_t isNull(const KdbAttribute& a) const;
  // The row leaves its table, its sets and lists; references to it become null.
  KdbResult remove();
  // References, set and list entries that name this row.
  KdbResult getReferenceCount(int32_t* count) const;

 protected:
  friend class Database;
  const KdbEntity* entity_ = nullptr;
  int64_t rowid_ = 0;
};

class InstanceHandle : public ObjectHandle {
 public:
  using ObjectHandle::ObjectHandle;
};

// A reference value held by the caller; the typed references derive from it.
// It is an instance handle, so that the engine's lookups and inserts bind it.
class BaseRef : public InstanceHandle {
 public:
  using InstanceHandle::InstanceHandle;
};

// Rows handed out one by one; next gives result 2 after the last.
class BaseIter {
 public:
  KdbResult next(InstanceHandle* row);
  int32_t getCount() const { return static_cast<int32_t>(rows_.size()); }
  void empty();

 private:
  friend class Database;
  friend class SetHandle;
  Database* db_ = nullptr;
  uint64_t serial_ = 0;
  std::vector<std::pair<const KdbEntity*, int64_t>> rows_;
  size_t pos_ = 0;
};

// A fixed array, variable array or struct inside a row, or one level of a
// nested fixed array.
class AggregateHandle : public BaseHandle {
 public:
  AggregateHandle() = default;
  // Binds to the attribute of the row (7 when the row is null).
  KdbResult bind(const ObjectHandle& row, const KdbAttribute& a);
  // Elements at this level (members for a struct).
  int32_t getCount() const;
  // The index-th sub-array of a nested fixed array.
  KdbResult getElement(int32_t index, AggregateHandle* sub) const;
  KdbResult getInt(int32_t index, int64_t* v) const;
  KdbResult setInt(int32_t index, int64_t v);
  KdbResult getReal(int32_t index, double* v) const;
  KdbResult setReal(int32_t index, double v);
  // Elements 0 to count-1 of a real array at once: one read, one write.
  KdbResult setReals(int32_t count, const double* v);
  KdbResult getRef(int32_t index, InstanceHandle* v) const;
  KdbResult setRef(int32_t index, const ObjectHandle& v);
  const KdbAttribute* attribute() const { return attr_; }

 protected:
  KdbResult elementAt(int32_t index, int32_t* offset, KdbType* type) const;
  // The column's bytes to read or change in place: those the database holds
  // for a writer, else a copy read into *copy, which store writes back.
  KdbResult load(std::string* copy, std::string** bytes) const;
  KdbResult store(std::string* bytes);
  ObjectHandle row_;
  const KdbAttribute* attr_ = nullptr;
  int32_t level_ = 0;   // fixed arrays: dimension this handle walks
  int32_t first_ = 0;   // fixed arrays: first flat element of this level
};

class VarArrayHandle : public AggregateHandle {
 public:
  // n elements; new ones get fill.
  KdbResult setSize(int32_t n, int64_t fill = 0);
  // count numbers after the last element, in one write (bulk data that
  // element-wise sets would rewrite once per element).
  KdbResult appendInts(const int64_t* v, int32_t count);
  KdbResult appendReals(const double* v, int32_t count);
};

class StructHandle : public AggregateHandle {
 public:
  // Member index by name, -1 when none.
  int32_t memberIndex(const std::string& name) const;
};

// Rows held by a row: distinct members (sets) or an ordered list with a
// current position (lists).
class SetHandle : public BaseHandle {
 public:
  KdbResult bind(const ObjectHandle& row, const KdbAttribute& a);
  // Sets: 3 when the row is already there.
  KdbResult insert(const ObjectHandle& member);
  // The bulk form of insert: count rows of entity after the last member.
  // Stops at the first that fails (3 for a row a set holds already), with
  // *done the members added before it.
  KdbResult insertMany(const KdbEntity& entity, int32_t count, const int64_t* rows, int32_t* done);
  // 1 when the row is not there.
  KdbResult remove(const ObjectHandle& member);
  KdbResult removeAll();
  KdbResult contains(const ObjectHandle& member, int32_t* found) const;
  KdbResult getCount(int32_t* count) const;
  // Whether getCount would give 0, without counting the members.
  KdbResult isEmpty(bool* empty) const;
  KdbResult initIterator(BaseIter* it) const;
  const KdbAttribute* attribute() const { return attr_; }

 protected:
  KdbResult members(std::vector<std::pair<const KdbEntity*, int64_t>>* out) const;
  ObjectHandle row_;
  const KdbAttribute* attr_ = nullptr;
};

class ListHandle : public SetHandle {
 public:
  KdbResult append(const ObjectHandle& member);
  // Before position index (0 to count).
  KdbResult insertAt(int32_t index, const ObjectHandle& member);
  KdbResult getAt(int32_t index, InstanceHandle* member) const;
  KdbResult replaceAt(int32_t index, const ObjectHandle& member);
  KdbResult removeAt(int32_t index);
  // The current position: first sets it to 0, next moves it on (2 at the
  // end), removeCurrent removes the entry there so that next gives the one
  // after it.
  KdbResult first(InstanceHandle* member);
  KdbResult next(InstanceHandle* member);
  KdbResult removeCurrent();
  // The integer columns of every member in list order, in one read: values
  // gets count x columns numbers (0 where null). WrongType, with values
  // empty, when some member is not a row of the list's target entity itself
  // (the caller walks the members one by one then).
  KdbResult readMemberInts(const std::vector<const KdbAttribute*>& columns, std::vector<int64_t>* values) const;

 private:
  KdbResult listCheck(bool write) const;
  KdbResult entryAt(int32_t index, int64_t* seq, InstanceHandle* member) const;
  KdbResult readEntry(sqlite3_stmt* st, int64_t* seq, InstanceHandle* member) const;
  KdbResult removeSeq(int64_t seq);
  int32_t pos_ = -1;      // index of the current entry
  int64_t curSeq_ = 0;    // its place in the stored order (0: before the first)
  bool current_ = false;  // the entry at curSeq_ is still there
};

// Key values of one key of an entity.
class KeyStructure {
 public:
  explicit KeyStructure(const KdbKey& key);
  const KdbKey& key() const { return *key_; }
  int32_t fieldCount() const { return static_cast<int32_t>(cells_.size()); }
  // Field index of an attribute of the key, -1 when not a field.
  int32_t fieldIndex(const KdbAttribute& a) const;
  KdbResult setInt(int32_t field, int64_t v);
  KdbResult setReal(int32_t field, double v);
  KdbResult setText(int32_t field, const char* v);
  KdbResult setRef(int32_t field, const ObjectHandle& v);
  KdbResult getInt(int32_t field, int64_t* v) const;
  KdbResult getReal(int32_t field, double* v) const;
  KdbResult getText(int32_t field, KdbString* v) const;
  const KeyValue& cell(int32_t field) const { return cells_[field]; }
  void setCell(int32_t field, KeyValue c) { cells_[field] = std::move(c); }

 private:
  const KdbKey* key_;
  std::vector<KeyValue> cells_;
};

// The cells of new rows for Database::insertRows, row after row, each row's
// cells in the order of the columns. A null cell leaves its column as a
// single insert without it would (read back as 0 or a null reference).
class KdbRowCells {
 public:
  KdbRowCells(const KdbEntity& entity, std::vector<const KdbAttribute*> columns);
  const KdbEntity& entity() const { return *entity_; }
  const std::vector<const KdbAttribute*>& columns() const { return columns_; }
  int32_t rows() const { return static_cast<int32_t>(cells_.size() / columns_.size()); }
  // The next cell; checked against its column's type as the set of one
  // attribute would check it (the first failure stays the answer).
  KdbResult addInt(int64_t v);
  KdbResult addRef(const ObjectHandle& v);  // a null handle: a null cell
  // A real fixed array from its first count elements, the rest 0.
  KdbResult addReals(int32_t count, const double* v);
  void addNull();
  // Whether every cell added so far was taken.
  KdbResult status() const { return status_; }
  void clear();

 private:
  friend class Database;
  const KdbAttribute& next() const { return *columns_[cells_.size() % columns_.size()]; }
  const KdbEntity* entity_;
  std::vector<const KdbAttribute*> columns_;
  std::vector<KeyValue> cells_;  // array cells hold their bytes as text
  KdbResult status_ = KdbResult::Success;
};

// Typed get and set of one attribute of a row, one field of a key or one
// element of an aggregate.
class DbValue {
 public:
  DbValue(ObjectHandle& row, const KdbAttribute& a) : row_(&row), attr_(&a) {}
  DbValue(KeyStructure& key, const KdbAttribute& field) : key_(&key), field_(key.fieldIndex(field)) {}
  DbValue(AggregateHandle& agg, int32_t index) : agg_(&agg), index_(index) {}

  template <typename T>
    requires std::is_arithmetic_v<T>
  KdbResult get(T* v) const {
    if constexpr (std::is_floating_point_v<T>) {
      double d = 0;
      KdbResult r = getReal(&d);
      if (r == KdbResult::Success) *v = static_cast<T>(d);
      return r;
    } else {
      int64_t i = 0;
      KdbResult r = getInt(&i);
      if (r == KdbResult::Success) *v = static_cast<T>(i);
      return r;
    }
  }
  template <typename T>
    requires std::is_arithmetic_v<T>
  KdbResult set(T v) {
    if constexpr (std::is_floating_point_v<T>) return setReal(static_cast<double>(v));
    else return setInt(static_cast<int64_t>(v));
  }
  KdbResult get(KdbString* v) const;
  KdbResult set(const char* v);
  KdbResult get(InstanceHandle* v) const;
  KdbResult set(const ObjectHandle& v);

 private:
  KdbResult getInt(int64_t* v) const;
  KdbResult setInt(int64_t v);
  KdbResult getReal(double* v) const;
  KdbResult setReal(double v);
  ObjectHandle* row_ = nullptr;
  const KdbAttribute* attr_ = nullptr;
  KeyStructure* key_ = nullptr;
  int32_t field_ = -1;
  AggregateHandle* agg_ = nullptr;
  int32_t index_ = 0;
};

// Typed get and set of the member at one position of a set or list.
class DbSetValue {
 public:
  DbSetValue(SetHandle& set, int32_t index) : set_(&set), index_(index) {}
  KdbResult get(InstanceHandle* v) const;
  // Lists only: replaces the entry.
  KdbResult set(const ObjectHandle& v);

 private:
  SetHandle* set_;
  int32_t index_;
};
