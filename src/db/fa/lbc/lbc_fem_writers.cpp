/*
 * Stores the finite-element rows of an evaluated LBC and walks the application regions of an LBC
 * type. Both create calls pack their arrays into an LbcFemRegionInput for writeRegions, which
 * works in batches: it finds or makes the entity items, inserts the region rows, then has
 * writeDataRows insert the data rows that refer to them. Dynamic fields are set last, on rows
 * already in. The index k carries the position in the per-data-row arrays from batch to batch. The
 * region walk lives in g_scan, so a start must precede a next, and a new start drops the earlier
 * walk.
 */
#include "db/fa/lbc/lbc_fem_writers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNoDataMarker = 2147483647;
constexpr size_t kLabelLength = 47;  // characters of a data-box label as read

// The flag is separate from the iterator because a start whose lookup found nothing still counts
// as an open scan.
struct RegionScan {
  BaseIter iter;
  bool active = false;
};
RegionScan g_scan;

// Keeps the low 8 bits: 256 becomes 0 and -1 becomes 255. A result of 0 is then stored as a null
// cell by addNonZero.
uint8_t byteOf(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

// Locations written per batch of rows: bounds the cells held at once.
constexpr int32_t kChunk = 512;

// A new row reads 0 where nothing was written: only other values are.
void addNonZero(KdbRowCells& cells, int64_t v) {
  // One cell is added either way; otherwise the later values of the row would land in the wrong
  // columns.
  if (v != 0) cells.addInt(v);
  else cells.addNull();
}

// The dynamic fields of a data row, set after the row is in.
int32_t writeDynFields(int64_t rowid, const LbcFemRegionInput& in, int32_t k) {
  Database* db = Db::m_current;
  KdbRef<LbcFemData> row;
  KdbResult r = row.init(db, *LbcFemData::entity, rowid);
  if (r != KdbResult::Success) return r.value();
  KdbRefFixedArray<Field, 3> dyn = row.dynField();
  for (int32_t j = 0; j < 3; ++j) {
    // Three ids belong to each data row, so data row 5 reads entries 15 to 17.
    const int32_t fieldId = in.dynFieldIds[3 * k + j];
    if (fieldId == 0) continue;
    KdbRef<Field> field;
    r = Field::lookup(field, fieldId, db);
    // An id that names no field leaves its slot alone. Another lookup failure ends the call, with
    // the slots before it already handled.
    if (r == KdbResult::Success) dyn.set(j, field);
    else if (r != KdbResult::NoRow) return r.value();
  }
  return 0;
}

// The data rows of regions [0, regions) of a batch; k is the batch's first
// data row.
int32_t writeDataRows(int32_t lbcId, const LbcFemRegionInput& in, int32_t from, int32_t regions,
                      const std::vector<int64_t>& regionRows, int32_t k) {
  Database* db = Db::m_current;
  // The adds in the loop must follow this attribute order, one cell or cell group per attribute.
  KdbRowCells cells(*LbcFemData::entity,
                    {LbcFemData::a_lbc, LbcFemData::a_lbcFemRegion, LbcFemData::a_lbcVariable, LbcFemData::a_dataType,
                     LbcFemData::a_scalarOrVector, LbcFemData::a_dynamicFlag, LbcFemData::a_integerValue,
                     LbcFemData::a_realValue});
  std::vector<int32_t> withFields;  // data rows (by input index) that name dynamic fields
  // k counts over the whole input while rows[] below counts from this batch; subtracting first
  // turns one into the other.
  const int32_t first = k;
  for (int32_t i = 0; i < regions; ++i) {
    KdbRef<LbcFemRegion> region;
    KdbResult r = region.init(db, *LbcFemRegion::entity, regionRows[size_t(i)]);
    if (r != KdbResult::Success) return r.value();
    // A count of 0 or less adds no rows and leaves k in place, which agrees with how writeRegions
    // steps over the batch.
    for (int32_t n = 0; n < in.dataCounts[from + i]; ++n, ++k) {
      cells.addInt(lbcId);
      cells.addRef(region);
      addNonZero(cells, in.lbcVariables[k]);
      addNonZero(cells, byteOf(in.dataTypes[k]));
      addNonZero(cells, byteOf(in.scalarOrVectors[k]));
      addNonZero(cells, byteOf(in.dynamicFlags[k]));
      addNonZero(cells, in.integerValues[k]);
      bool anyReal = false;
      double reals[3];
      for (int32_t j = 0; j < 3; ++j) {
        reals[j] = in.realValues[3 * k + j];
        // The bits are compared, not the value, so -0.0 counts as written although it equals 0.
        anyReal = anyReal || std::bit_cast<uint32_t>(in.realValues[3 * k + j]) != 0;
      }
      // One nonzero real stores all three: 0, 0, 2.5 goes in as a full triple, while three plain
      // zeros become a null.
      if (anyReal) cells.addReals(3, reals);
      else cells.addNull();
      if (in.dynFieldIds[3 * k] != 0 || in.dynFieldIds[3 * k + 1] != 0 || in.dynFieldIds[3 * k + 2] != 0)
        withFields.push_back(k);
    }
  }
  std::vector<int64_t> rows(size_t(cells.rows()));
  int32_t done = 0;
  const KdbResult r = db->insertRows(cells, rows.data(), &done);
  for (int32_t w : withFields) {
    // The indexes were collected in rising order, so the first one past the inserted rows ends the
    // loop. With first 100 and done 3, data row 102 is handled and 103 stops it.
    if (w - first >= done) break;
    if (const int32_t st = writeDynFields(rows[size_t(w - first)], in, w); st != 0) return st;
  }
  // An insert failure comes out only after the inserted rows have their fields; a failure while
  // setting those fields is returned in its place.
  return r.value();
}

// Does the work of both create calls. ordered decides whether the three set arrays are read; the
// plain form passes them as null.
int32_t writeRegions(int32_t lbcId, const LbcFemRegionInput& in, bool ordered) {
  LbcRecord* lbc = nullptr;
  if (const int32_t st = DbLoadLbc(lbcId, &lbc); st != 0) return st;
  // The LBC is loaded before this test, so a failed load is reported even for an empty input.
  // Below here count is positive, which the size casts rely on.
  if (in.count <= 0) return 0;
  const int32_t typeId = lbc->typeId;
  Database* db = Db::m_current;
  KdbRef<LbcType> type;
  if (KdbResult r = LbcType::lookup(type, typeId, db); r != KdbResult::Success) return r.value();
  int32_t next = 1;
  if (const int32_t st = DbNextLbcFemRegionId(&next); st != 0) return st;
  // Locations of one region follow each other: its row is looked up once.
  KdbRef<ApplicationRegion> app;
  // The id that app is bound to, 0 before the first lookup. Region id 0 skips the lookup and
  // leaves app bound, so ids 7, 7, 0, 7 need one lookup.
  int32_t appId = 0;
  // Declared outside the batch loop, as is k, so that the numbering goes on across a batch
  // boundary.
  int32_t order = 0;
  int32_t k = 0;
  KdbRowCells cells(*LbcFemRegion::entity,
                    {LbcFemRegion::a_id, LbcFemRegion::a_lbc, LbcFemRegion::a_appRegionItem, LbcFemRegion::a_appRegion,
                     LbcFemRegion::a_appRegionSet, LbcFemRegion::a_appRegionSetOrder, LbcFemRegion::a_femSet,
                     LbcFemRegion::a_femRegionSetOrder, LbcFemRegion::a_nodePosition});
  // The first batch is the largest, so its size serves them all: a count of 1200 runs as 512, 512
  // and 176.
  std::vector<int64_t> regionRows(size_t(std::min(in.count, kChunk)));
  std::vector<int64_t> keys(3 * regionRows.size()), items(regionRows.size());
  for (int32_t from = 0; from < in.count; from += kChunk) {
    const int32_t rows = std::min(kChunk, in.count - from);
    cells.clear();
    // The entities' items, looked up together; the ones not there yet are
    // made one at a time below.
    for (int32_t i = 0; i < rows; ++i) {
      keys[3 * size_t(i)] = in.entityTypes[from + i];
      keys[3 * size_t(i) + 1] = in.entityIds[from + i];
      keys[3 * size_t(i) + 2] = in.entitySubIds[from + i];
    }
    int32_t status = db->lookupMany(*AppRegionItemxEntity::key, rows, keys.data(), items.data()).value();
    for (int32_t i = from; i < from + rows && status == 0; ++i) {
      KdbRef<AppRegionItem> item;
      // 0 means the entity had no item when the batch was looked up. An entity repeated in the
      // batch can show 0 twice; the second request then gets the item made by the first.
      if (items[size_t(i - from)] != 0) {
        if (KdbResult r = item.init(db, *AppRegionItem::entity, items[size_t(i - from)]); r != KdbResult::Success) {
          status = r.value();
          break;
        }
      } else if ((status = DbLbcFemRegionItem(in.entityTypes[i], in.entityIds[i], in.entitySubIds[i], &item)) != 0) {
        break;
      }
      if (in.appRegionIds[i] != 0 && in.appRegionIds[i] != appId) {
        if (KdbResult r = ApplicationRegion::lookup(app, type, in.appRegionIds[i], db); r != KdbResult::Success) {
          status = r.value();
          break;
        }
        appId = in.appRegionIds[i];
      }
      const int32_t set = ordered ? in.appRegionSets[i] : 0;
      const int32_t femSet = ordered ? in.femSets[i] : 0;
      // i runs over the whole input, so ids continue between batches: with next 41, the first row
      // of the second batch (i = 512) gets 553.
      cells.addInt(next + i);
      cells.addInt(lbcId);
      cells.addRef(item);
      if (in.appRegionIds[i] != 0) cells.addRef(app);
      else cells.addNull();
      addNonZero(cells, set);
      addNonZero(cells, ordered ? in.appRegionSetOrders[i] : 0);
      addNonZero(cells, femSet);
      if (ordered) {
        // Region ids 0, 5, 0, 0 with no sets give the orders 1, 1, 2, 3: a region with an id or
        // set restarts the count at 1, and the next one without continues from there.
        order = in.appRegionIds[i] != 0 || set != 0 || femSet != 0 ? 1 : order + 1;
        cells.addInt(order);
      } else {
        cells.addNull();
      }
      addNonZero(cells, byteOf(in.nodePositions[i]));
    }
    int32_t done = 0;
    // The loop above breaks before adding any cell of the failing region, so cells holds complete
    // rows and those ahead of the failure can still go in.
    KdbResult r = db->insertRows(cells, regionRows.data(), &done);
    if (status == 0 && r != KdbResult::Success) status = r.value();
    // The rows that went in get their data before a failure is reported.
    const int32_t st = writeDataRows(lbcId, in, from, done, regionRows, k);
    // A failure of the region rows takes precedence over one of their data rows.
    if (status != 0) return status;
    if (st != 0) return st;
    // writeDataRows has its own copy of k, so the batch's data rows are stepped over here.
    for (int32_t i = from; i < from + rows; ++i) k += std::max(in.dataCounts[i], 0);
  }
  return 0;
}

}  // namespace

void dbLbcFemWritersReset() {
  g_scan.iter.empty();
  g_scan.active = false;
}

int32_t DbCreateLbcFemRegionData(int32_t lbcId, int32_t count, const int32_t* entityTypes, const int32_t* entityIds,
                                 const int32_t* entitySubIds, const int32_t* nodePositions,
                                 const int32_t* appRegionIds, const int32_t* dataCounts, const int32_t* lbcVariables,
                                 const int32_t* dataTypes, const int32_t* scalarOrVectors,
                                 const int32_t* dynamicFlags, const int32_t* integerValues, const float* realValues,
                                 const int32_t* dynFieldIds) {
  // The values are matched to the members by position, so a change to the order in
  // LbcFemRegionInput must be repeated in both create calls.
  const LbcFemRegionInput in{count,      entityTypes,  entityIds,       entitySubIds, nodePositions,
                             appRegionIds, nullptr,    nullptr,         nullptr,      dataCounts,
                             lbcVariables, dataTypes,  scalarOrVectors, dynamicFlags, integerValues,
                             realValues,   dynFieldIds};
  return writeRegions(lbcId, in, false);
}

int32_t DbCreateLbcFemRegionDataOrdered(int32_t lbcId, int32_t count, const int32_t* entityTypes,
                                        const int32_t* entityIds, const int32_t* entitySubIds,
                                        const int32_t* nodePositions, const int32_t* appRegionIds,
                                        const int32_t* appRegionSetOrders, const int32_t* appRegionSets,
                                        const int32_t* femSets, const int32_t* dataCounts,
                                        const int32_t* lbcVariables, const int32_t* dataTypes,
                                        const int32_t* scalarOrVectors, const int32_t* dynamicFlags,
                                        const int32_t* integerValues, const float* realValues,
                                        const int32_t* dynFieldIds) {
  const LbcFemRegionInput in{count,        entityTypes,        entityIds,     entitySubIds,    nodePositions,
                             appRegionIds, appRegionSetOrders, appRegionSets, femSets,         dataCounts,
                             lbcVariables, dataTypes,          scalarOrVectors, dynamicFlags,  integerValues,
                             realValues,   dynFieldIds};
  return writeRegions(lbcId, in, true);
}

// The LBC half of the key is read from the region, so this must run while the region row still
// exists. The region row itself is left in place.
int32_t DbDeleteLbcFemData(const KdbRef<LbcFemRegion>& region) {
  KeyStructure key(*LbcFemDataAllKey::key);
  LbcFemDataAllKey k(key);
  k.set_lbc(region.lbc());
  k.set_lbcFemRegion(region);
  BaseIter it;
  KdbResult r = Db::m_current->partialLookup(key, 2, &it);
  if (r == KdbResult::NoRow) return 0;
  if (r != KdbResult::Success) return r.value();
  KdbRef<LbcFemData> row;
  while (it.next(&row) == KdbResult::Success)
    if ((r = row.remove()) != KdbResult::Success) return r.value();
  return 0;
}

// Mode 1 starts the scan; any other mode fetches the next region.
int32_t fgalardf(int32_t mode, int32_t lbcTypeId, int32_t* regionId, char* label) {
  static const DbBlockTexts kTexts{"db/fa/lbc/fgalardf", 50, "DbAbort during fetch - appl geo defn table",
                                   "DbAlert during select - appl geo defn table", kDbNoRowGoesOn};
  if (mode == 1) {
    // Dropped before the lookups, so that a failed start cannot go on handing out regions of the
    // previous type.
    g_scan.iter.empty();
    DbRunBlockQuiet([&](DbChain& c) {
      KdbRef<LbcType> type;
      c.then([&] { return LbcType::lookup(type, lbcTypeId, Db::m_current); });
      if (!c.ok()) return;
      KeyStructure key(*ApplicationRegionlt_ari::key);
      ApplicationRegionlt_ari(key).set_lbcType(type);
      c.then([&] { return Db::m_current->partialLookup(key, 1, &g_scan.iter); });
    });
    g_scan.active = true;
    return 0;
  }
  if (!g_scan.active) return kDbCursorNotOpen;
  KdbRef<ApplicationRegion> row;
  int32_t code = 0;
  try {
    code = g_scan.iter.next(&row).SQLCode();
  } catch (const KdbException&) {
    // An engine exception is treated as code 0 without a row: the call returns 0 and leaves
    // regionId and label unchanged.
    code = 0;
    row.clear();
  }
  DbLastSqlCode = code;
  // The end of the rows closes the scan, so a further fetch gets kDbCursorNotOpen until a new
  // start.
  if (code == 100) {
    dbLbcFemWritersReset();
    return kDbNoMoreRows;
  }
  if (code == 0) {
    if (!row.isNull()) {
      *regionId = row.id();
      const KdbString text = row.databoxLabel();
      // A longer label is cut, so label needs room for 48 bytes with the NUL.
      const size_t n = std::min<size_t>(text.length(), kLabelLength);
      std::memcpy(label, text.c_str(), n);
      label[n] = '\0';
    }
    return 0;
  }
  const int32_t st = DbMapSqlCode(code, kTexts);
  return st == kDbNoRowGoesOn ? 0 : st;
}

// The null outputs are fine here because mode 1 returns before it would write them.
int32_t DbFGetAllApplGeoRegionDefns(int32_t lbcTypeId) { return fgalardf(1, lbcTypeId, nullptr, nullptr); }

int32_t DbFGetNextApplGeoRegionDefn(int32_t* regionId, char* label) { return fgalardf(0, 0, regionId, label); }

int32_t utlIsIntMax(const void* word) {
  int32_t v = 0;
  // The bytes are copied, so word may point to a 4-byte value of another type, such as a float, or
  // be unaligned.
  std::memcpy(&v, word, sizeof v);
  return v == kNoDataMarker ? 1 : 0;
}
