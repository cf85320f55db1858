#pragma once
// What the generated table classes share: inserting a row with its first
// values, looking a row up by key values, reading a reference out of a key.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/kdb/database.h"
#include "platform/kdb/handles.h"

class KdbRowValues {
 public:
  void addInt(const KdbAttribute* a, int64_t v);
  void addReal(const KdbAttribute* a, double v);
  void addText(const KdbAttribute* a, const char* v);
  void addRef(const KdbAttribute* a, const ObjectHandle& v);

  // A new row of entity with the values: the fields of key (null for none)
  // go in with the insert, the others are set on the new row. A value that
  // cannot be set removes the row again, so that no half-made row stays, and
  // its result is the insert's (3 for a value taken in any unique key).
  KdbResult insert(Database* db, const KdbKey* key, const KdbEntity& entity, InstanceHandle* row) const;
  // The row whose key fields hold the values.
  KdbResult lookup(Database* db, const KdbKey& key, InstanceHandle* row) const;

 private:
  struct Value {
    const KdbAttribute* attr;
    KeyValue cell;
  };
  static int32_t fieldOf(const KdbKey& key, const KdbAttribute& a);
  KdbResult fill(KeyStructure* key) const;
  std::vector<Value> values_;
};

// The reference held by field of key, bound to db (the current database when
// null); a null reference when unset.
void kdbKeyRef(const KeyStructure& key, int32_t field, Database* db, InstanceHandle* ref);
