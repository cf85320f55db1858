#pragma once
// The distinct constituent materials among the rows of a composite (layers
// or mixture components): rows whose componentMaterial names the same stored
// row count once. Row is the table, Key its key class led by the composite
// material.
#include <algorithm>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace db_constituents {

// Steps it to its end; gives the step's result (EndOfIteration at the end).
template <class Row>
KdbResult collect(BaseIter& it, std::vector<InstanceHandle>* out) {
  KdbRef<Row> row;
  KdbResult r;
  while ((r = it.next(&row)) == KdbResult::Success) {
    const InstanceHandle material = row.componentMaterial();
    const auto same = [&](const InstanceHandle& h) { return h.getPageReference() == material.getPageReference(); };
    if (std::none_of(out->begin(), out->end(), same)) out->push_back(material);
  }
  return r;
}

// The composite's rows in key order, their distinct constituents in *out.
template <class Row, class Key>
void gather(DbChain& c, int32_t materialId, std::vector<InstanceHandle>* out) {
  KdbRef<Material> m;
  KeyStructure k(*Key::key);
  BaseIter it;
  c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
  c.apply([&] { Key(k).set_material(m); });
  c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
  // The end of the rows is success.
  if (c.then([&] { return collect<Row>(it, out); }) == KdbResult::EndOfIteration) c = DbChain();
}

}  // namespace db_constituents

// The number of distinct constituents; no row gives 0 and success.
template <class Row, class Key>
int32_t countDistinctConstituents(const DbBlockTexts& texts, int32_t materialId, int32_t* count) {
  *count = 0;
  std::vector<InstanceHandle> found;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) { db_constituents::gather<Row, Key>(c, materialId, &found); });
  if (st == kDbNoRowGoesOn) return 0;
  if (st == 0) *count = static_cast<int32_t>(found.size());
  return st;
}

// The distinct constituent ids in the engine's order of references, at most
// maxCount, the rest of the first maxCount entries 0.
template <class Row, class Key>
int32_t uniqueConstituentIds(const DbBlockTexts& texts, int32_t materialId, int32_t maxCount, int32_t* ids) {
  std::vector<InstanceHandle> found;
  DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    db_constituents::gather<Row, Key>(c, materialId, &found);
    return -1;  // the code is kept, not mapped
  });
  std::sort(found.begin(), found.end(),
            [](const InstanceHandle& a, const InstanceHandle& b) { return a.rowid() < b.rowid(); });
  for (int32_t i = 0; i < maxCount; ++i) ids[i] = 0;
  for (size_t i = 0; i < found.size() && static_cast<int32_t>(i) < maxCount; ++i) {
    bool got = false;
    int32_t st = DbRunBlock(texts, [&](DbChain& c) {
      int64_t id = 0;
      c.then([&] { return found[i].getInt(*Material::a_id, &id); });
      c.apply([&] {
        ids[i] = static_cast<int32_t>(id);
        got = true;
      });
    });
    if (st != 0 && st != kDbNoRowGoesOn) return st;
    if (!got) break;
  }
  DbLastSqlCode = 0;
  return 0;
}
