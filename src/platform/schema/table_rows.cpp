/*
 * Holds attribute values as typed cells until a row operation needs them, then splits them between
 * a key and the row itself. The add methods append to one list; insert and lookup both move the
 * key's share into a KeyStructure through fill, and insert then writes the rest to the new row
 * through setValue. Both return NotOpen when given no database. Going the other way, kdbKeyRef
 * turns a reference cell of a key back into a bound row handle.
 */
#include "platform/schema/table_rows.h"

#include <optional>

#include "platform/schema/db.h"

namespace {

KdbResult setValue(InstanceHandle& row, const KdbAttribute& a, const KeyValue& c) {
  switch (c.kind) {
    case KeyValue::Kind::Int: return row.setInt(a, c.i);
    case KeyValue::Kind::Real: return row.setReal(a, c.d);
    case KeyValue::Kind::Text: return row.setText(a, c.s.c_str());
    case KeyValue::Kind::Ref: {
      // The cell keeps just an entity and a row id, so the target is bound again here, in the
      // database of the row being written.
      ObjectHandle target;
      if (KdbResult r = target.init(row.database(), *c.entity, c.i); r != KdbResult::Success) return r;
      return row.setRef(a, target);
    }
    case KeyValue::Kind::Null: return row.setNull(a);
  }
  return KdbResult::BadArgument;
}

}  // namespace

void KdbRowValues::addInt(const KdbAttribute* a, int64_t v) {
  KeyValue c;
  c.kind = KeyValue::Kind::Int;
  c.i = v;
  values_.push_back({a, c});
}

void KdbRowValues::addReal(const KdbAttribute* a, double v) {
  KeyValue c;
  c.kind = KeyValue::Kind::Real;
  c.d = v;
  values_.push_back({a, c});
}

void KdbRowValues::addText(const KdbAttribute* a, const char* v) {
  KeyValue c;
  if (v) {
    c.kind = KeyValue::Kind::Text;
    c.s = v;
  }
  values_.push_back({a, c});
}

void KdbRowValues::addRef(const KdbAttribute* a, const ObjectHandle& v) {
  KeyValue c;
  if (!v.isNull() && v.entity()) {
    c.kind = KeyValue::Kind::Ref;
    c.entity = v.entity();
    c.i = v.rowid();
  }
  values_.push_back({a, c});
}

// The field of key that holds attribute a, -1 for none. By name: a key of a
// derived table holds the fields its base declares.
int32_t KdbRowValues::fieldOf(const KdbKey& key, const KdbAttribute& a) {
  const auto& f = key.fields();
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i] == &a || f[i]->name() == a.name()) return static_cast<int32_t>(i);
  return -1;
}

// Puts the values that are fields of key into it.
KdbResult KdbRowValues::fill(KeyStructure* key) const {
  for (const Value& v : values_) {
    if (!v.attr) return KdbResult::UnknownName;
    // A value that is no field of the key is passed over without an error; insert sets it on the
    // row later, while lookup leaves it out of the search.
    int32_t f = fieldOf(key->key(), *v.attr);
    if (f >= 0) key->setCell(f, v.cell);
  }
  return KdbResult::Success;
}

KdbResult KdbRowValues::insert(Database* db, const KdbKey* key, const KdbEntity& entity, InstanceHandle* row) const {
  if (!db) return KdbResult::NotOpen;
  std::optional<KeyStructure> ks;
  KdbResult r;
  if (key) {
    ks.emplace(*key);
    if (r = fill(&*ks); r != KdbResult::Success) return r;
    r = db->insert(*ks, row);
  } else {
    r = db->allocate(entity, row);
  }
  if (r != KdbResult::Success) return r;
  for (const Value& v : values_) {
    // With a key on id and the values id, blobLength and cachePage, id went in with the insert and
    // this loop writes the other two.
    if (key && fieldOf(*key, *v.attr) >= 0) continue;
    if (r = setValue(*row, *v.attr, v.cell); r != KdbResult::Success) {
      row->remove();
      row->clear();
      return r;
    }
  }
  return KdbResult::Success;
}

KdbResult KdbRowValues::lookup(Database* db, const KdbKey& key, InstanceHandle* row) const {
  if (!db) return KdbResult::NotOpen;
  KeyStructure ks(key);
  if (KdbResult r = fill(&ks); r != KdbResult::Success) return r;
  return db->lookup(ks, row);
}

void kdbKeyRef(const KeyStructure& key, int32_t field, Database* db, InstanceHandle* ref) {
  const KeyValue& c = key.cell(field);
  ref->clear();
  if (c.kind == KeyValue::Kind::Ref && c.entity) ref->init(db ? db : Db::m_current, *c.entity, c.i);
}
