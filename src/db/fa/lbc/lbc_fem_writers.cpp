#include "db/fa/lbc/lbc_fem_writers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "db/fa/fa_status.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNoDataMarker = 2147483647;
constexpr size_t kLabelLength = 47;  // characters of a data-box label as read

struct RegionScan {
  BaseIter iter;
  bool active = false;
};
RegionScan g_scan;

uint8_t byteOf(int32_t v) { return static_cast<uint8_t>(v & 0xff); }

int32_t writeData(int32_t lbcId, KdbRef<LbcFemRegion>& region, const LbcFemRegionInput& in, int32_t k) {
  Database* db = Db::m_current;
  KeyStructure key(*LbcFemDataAllKey::key);
  LbcFemDataAllKey fields(key);
  fields.set_lbc(lbcId);
  fields.set_lbcFemRegion(region);
  KdbRef<LbcFemData> row;
  KdbResult r = db->insert(key, &row);
  if (r != KdbResult::Success) return r.value();
  // A new row reads 0 where nothing was written: only other values are.
  if (in.lbcVariables[k] != 0) row.set_lbcVariable(in.lbcVariables[k]);
  if (byteOf(in.dataTypes[k]) != 0) row.set_dataType(byteOf(in.dataTypes[k]));
  if (byteOf(in.scalarOrVectors[k]) != 0) row.set_scalarOrVector(byteOf(in.scalarOrVectors[k]));
  if (byteOf(in.dynamicFlags[k]) != 0) row.set_dynamicFlag(byteOf(in.dynamicFlags[k]));
  if (in.integerValues[k] != 0) row.set_integerValue(in.integerValues[k]);
  bool anyReal = false;
  double reals[3];
  for (int32_t j = 0; j < 3; ++j) {
    reals[j] = in.realValues[3 * k + j];
    anyReal = anyReal || std::bit_cast<uint32_t>(in.realValues[3 * k + j]) != 0;
  }
  if (anyReal) {
    r = row.realValue().setReals(3, reals);
    if (r != KdbResult::Success) return r.value();
  }
  KdbRefFixedArray<Field, 3> dyn = row.dynField();
  for (int32_t j = 0; j < 3; ++j) {
    const int32_t fieldId = in.dynFieldIds[3 * k + j];
    if (fieldId == 0) continue;
    KdbRef<Field> field;
    r = Field::lookup(field, fieldId, db);
    if (r == KdbResult::Success) dyn.set(j, field);
    else if (r != KdbResult::NoRow) return r.value();
  }
  return 0;
}

int32_t writeRegions(int32_t lbcId, const LbcFemRegionInput& in, bool ordered) {
  LbcRecord* lbc = nullptr;
  if (const int32_t st = DbLoadLbc(lbcId, &lbc); st != 0) return st;
  const int32_t typeId = lbc->typeId;
  Database* db = Db::m_current;
  int32_t order = 0;
  int32_t k = 0;
  // Locations of one region follow each other: its row is looked up once.
  KdbRef<LbcType> type;
  KdbRef<ApplicationRegion> app;
  int32_t appId = 0;
  for (int32_t i = 0; i < in.count; ++i) {
    KdbRef<LbcFemRegion> region;
    if (const int32_t st = DbCreateLbcFemRegionRow(lbcId, in.entityTypes[i], in.entityIds[i], in.entitySubIds[i],
                                                   &region);
        st != 0)
      return st;
    const int32_t set = ordered ? in.appRegionSets[i] : 0;
    const int32_t femSet = ordered ? in.femSets[i] : 0;
    // A new row reads 0 where nothing was written: only other values are.
    if (ordered) {
      order = in.appRegionIds[i] != 0 || set != 0 || femSet != 0 ? 1 : order + 1;
      if (in.appRegionSetOrders[i] != 0) region.set_appRegionSetOrder(in.appRegionSetOrders[i]);
      region.set_femRegionSetOrder(order);
    }
    if (byteOf(in.nodePositions[i]) != 0) region.set_nodePosition(byteOf(in.nodePositions[i]));
    if (type.isNull()) {
      KdbResult r = LbcType::lookup(type, typeId, db);
      if (r != KdbResult::Success) return r.value();
    }
    if (in.appRegionIds[i] != 0) {
      if (in.appRegionIds[i] != appId) {
        KdbResult r = ApplicationRegion::lookup(app, type, in.appRegionIds[i], db);
        if (r != KdbResult::Success) return r.value();
        appId = in.appRegionIds[i];
      }
      region.set_appRegion(app);
    }
    if (set != 0) region.set_appRegionSet(set);
    if (femSet != 0) region.set_femSet(femSet);
    for (int32_t n = 0; n < in.dataCounts[i]; ++n, ++k)
      if (const int32_t st = writeData(lbcId, region, in, k); st != 0) return st;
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

int32_t fgalardf(int32_t mode, int32_t lbcTypeId, int32_t* regionId, char* label) {
  static const DbBlockTexts kTexts{"db/fa/lbc/fgalardf", 50, "DbAbort during fetch - appl geo defn table",
                                   "DbAlert during select - appl geo defn table", kDbNoRowGoesOn};
  if (mode == 1) {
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
    code = 0;
    row.clear();
  }
  DbLastSqlCode = code;
  if (code == 100) {
    dbLbcFemWritersReset();
    return kDbNoMoreRows;
  }
  if (code == 0) {
    if (!row.isNull()) {
      *regionId = row.id();
      const KdbString text = row.databoxLabel();
      const size_t n = std::min<size_t>(text.length(), kLabelLength);
      std::memcpy(label, text.c_str(), n);
      label[n] = '\0';
    }
    return 0;
  }
  const int32_t st = DbMapSqlCode(code, kTexts);
  return st == kDbNoRowGoesOn ? 0 : st;
}

int32_t DbFGetAllApplGeoRegionDefns(int32_t lbcTypeId) { return fgalardf(1, lbcTypeId, nullptr, nullptr); }

int32_t DbFGetNextApplGeoRegionDefn(int32_t* regionId, char* label) { return fgalardf(0, 0, regionId, label); }

int32_t utlIsIntMax(const void* word) {
  int32_t v = 0;
  std::memcpy(&v, word, sizeof v);
  return v == kNoDataMarker ? 1 : 0;
}
