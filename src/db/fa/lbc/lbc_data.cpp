/*
 * Stores and reads the values of an LBC: numbers, text and references to fields and application
 * regions. Reading goes through one walk in g_data: startWalk selects the rows of an LBC, and each
 * DbGetNextLbcInputData call copies one into the shared record, turning references into ids. The
 * bulk reader drives the same walk, so calling it in the middle of a row-by-row read ends that
 * read. A returned record holds its values only until the next row is fetched.
 */
#include "db/fa/lbc/lbc_data.h"

#include "db/graphics/groups.h"
#include "db/fa/lbc/region_results.h"
#include "platform/schema/tables.h"
#include "utilities/strings/padded_text.h"

namespace {

struct DataWalk {
  BaseIter iter;
  LbcDataRecord record{};
};
DataWalk g_data;

// Starts the walk over the LBC's rows; a missing LBC or no rows give an
// empty walk and success.
int32_t startWalk(int32_t lbcId) {
  // Emptied first, so a missing LBC leaves nothing to walk instead of the rest of an earlier walk.
  g_data.iter.empty();
  KdbRef<Lbc> lbc;
  KdbResult r = Lbc::lookup(lbc, lbcId, Db::m_current);
  if (r == KdbResult::NoRow) return 0;
  if (r != 0) return r;
  KeyStructure key(*LbcDatalbcVariable::key);
  LbcDatalbcVariable(key).set_lbc(lbc);
  r = Db::m_current->partialLookup(key, 1, &g_data.iter);
  return r == KdbResult::NoRow ? 0 : r.value();
}

// Gives 0 both for a null reference and for an id that cannot be read.
int32_t idOf(const ObjectHandle& row, const KdbAttribute* idAttr) {
  int64_t id = 0;
  if (row.isNull() || row.getInt(*idAttr, &id) != 0) return 0;
  return static_cast<int32_t>(id);
}

// The record is blanked before it is filled, so nothing of the previous row remains in it.
void copyRow(const KdbRef<LbcData>& row, LbcDataRecord* rec) {
  *rec = LbcDataRecord{};
  rec->lbcId = row.lbc().id();
  rec->variableId = row.lbcVariableId();
  rec->dataType = row.dataType();
  rec->scalarOrVector = row.scalarOrVector();
  rec->dynamicFlag = row.dynamicFlag();
  rec->evalFlag = row.evalFlag();
  rec->integerValue = row.integerValue();
  stringcopyn(rec->charValue, row.charValue().c_str(), kDbLbcDataTextLength);
  KdbFixedArray<float, 3> reals = row.realValue();
  KdbRefFixedArray<Field, 3> fields = row.field();
  KdbRefFixedArray<Field, 3> dynFields = row.dynField();
  KdbRefVarArray<ApplicationRegion> regions = row.appRegion();
  // The region array varies in length, unlike the fixed field arrays, so places past its count are
  // reported as 0: a single region gives id, 0, 0.
  int32_t nRegions = regions.getCount();
  for (int32_t i = 0; i < 3; ++i) {
    rec->realValue[i] = reals.get(i);
    rec->fieldIds[i] = idOf(fields.get(i), Field::a_id);
    rec->dynFieldIds[i] = idOf(dynFields.get(i), Field::a_id);
    rec->regionIds[i] = i < nRegions ? idOf(regions.get(i), ApplicationRegion::a_id) : 0;
  }
  rec->nodeId = row.nodeId();
}

}  // namespace

void dbLbcDataReset() { g_data.iter.empty(); }

int32_t DbCreateLbcInputData(int32_t lbcId, int32_t variableId, int32_t dataType, int32_t scalarOrVector,
                             int32_t dynamicFlag, int32_t evalFlag, int32_t integerValue, const char* charValue,
                             const float realValue[3], const int32_t fieldIds[3], const int32_t dynFieldIds[3],
                             const int32_t regionIds[3], int32_t nodeId) {
  // The group id itself is not used, but without a current group nothing is written.
  int32_t group = 0;
  if (int32_t st = DbGetCurrentGroupId(&group); st != 0) return st;
  Database* db = Db::m_current;
  KdbRef<Lbc> lbc;
  KdbResult r = Lbc::lookup(lbc, lbcId, db);
  if (r == KdbResult::NoRow) return kRgnStatusLbcMissing;
  if (r != 0) return r;
  KeyStructure key(*LbcDatalbcVariable::key);
  LbcDatalbcVariable k(key);
  // Both key parts are set, so a second row for the same LBC and variable is refused as a
  // duplicate and the existing one stays unchanged.
  k.set_lbc(lbc);
  k.set_lbcVariableId(variableId);
  KdbRef<LbcData> row;
  r = db->insert(key, &row);
  if (r == KdbResult::DuplicateKey) return kRgnStatusDuplicate;
  if (r != 0) return r;

  const auto byte = [](int32_t v) { return static_cast<uint8_t>(v & 0xff); };
  row.set_dataType(byte(dataType));
  row.set_scalarOrVector(byte(scalarOrVector));
  row.set_dynamicFlag(byte(dynamicFlag));
  row.set_evalFlag(byte(evalFlag));
  row.set_integerValue(integerValue);
  row.set_charValue(charValue ? charValue : "");
  KdbFixedArray<float, 3> reals = row.realValue();
  for (int32_t i = 0; i < 3; ++i) reals.set(i, realValue[i]);

  // Each lookup overwrites this result. If a field is not found but a later region is, the
  // function returns success and the field's place stays unset.
  KdbResult last = KdbResult::Success;
  const auto setFields = [&](const int32_t* ids, KdbRefFixedArray<Field, 3> slots) {
    for (int32_t i = 0; i < 3; ++i) {
      // An id of 0 means no reference; it is not looked up and does not change the result.
      if (ids[i] == 0) continue;
      KdbRef<Field> field;
      last = Field::lookup(field, ids[i], db);
      if (last == KdbResult::Success) slots.set(i, field);
    }
  };
  setFields(fieldIds, row.field());
  setFields(dynFieldIds, row.dynField());
  KdbRefVarArray<ApplicationRegion> regions = row.appRegion();
  // Sized to three before filling, so each region keeps its position: ids 0, 5, 0 put region 5 in
  // the middle place.
  regions.setSize(3);
  KdbRef<LbcType> type = lbc.lbcType();
  for (int32_t i = 0; i < 3; ++i) {
    if (regionIds[i] == 0) continue;
    KdbRef<ApplicationRegion> region;
    // Regions are identified within a type, so only a region of this LBC's own type can be found.
    last = ApplicationRegion::lookup(region, type, regionIds[i], db);
    if (last == KdbResult::Success) regions.set(i, region);
  }
  row.set_nodeId(nodeId);
  return last;
}

int32_t DbCountLbcData(int32_t lbcId, int32_t* count) {
  *count = 0;
  KdbRef<Lbc> lbc;
  KdbResult r = Lbc::lookup(lbc, lbcId, Db::m_current);
  if (r == KdbResult::NoRow) return 0;
  if (r != 0) return r;
  KeyStructure key(*LbcDatalbcVariable::key);
  LbcDatalbcVariable(key).set_lbc(lbc);
  // A local iterator, so counting does not disturb a walk in progress.
  BaseIter it;
  r = Db::m_current->partialLookup(key, 1, &it);
  if (r == KdbResult::NoRow) return 0;
  if (r != 0) return r;
  *count = it.getCount();
  return 0;
}

int32_t DbGetAllLbcInputData(int32_t lbcId) { return startWalk(lbcId); }

LbcDataRecord* DbGetNextLbcInputData() {
  KdbRef<LbcData> row;
  // The end of the rows and a failing read both give null, so a caller cannot tell them apart.
  if (g_data.iter.next(&row) != KdbResult::Success) return nullptr;
  copyRow(row, &g_data.record);
  return &g_data.record;
}

int32_t DbGetBulkLbcInputData(int32_t lbcId, int32_t* rowCount, int32_t* variableIds, int32_t* dataTypes,
                              int32_t* scalarOrVectors, int32_t* dynamicFlags, int32_t* evalFlags,
                              int32_t* integerValues, char*, float* realValues, int32_t* fieldIds,
                              int32_t* dynFieldIds, int32_t* regionIds, int32_t* nodeIds) {
  *rowCount = 0;
  if (int32_t st = startWalk(lbcId); st != 0) return st;
  int32_t n = 0;
  // No capacity is passed in, so the loop writes as many entries as there are rows; the arrays
  // must be sized for that beforehand.
  for (LbcDataRecord* rec; (rec = DbGetNextLbcInputData()) != nullptr; ++n) {
    variableIds[n] = rec->variableId;
    dataTypes[n] = rec->dataType;
    scalarOrVectors[n] = rec->scalarOrVector;
    dynamicFlags[n] = rec->dynamicFlag;
    evalFlags[n] = rec->evalFlag;
    integerValues[n] = rec->integerValue;
    for (int32_t i = 0; i < 3; ++i) {
      // Row n fills places 3n to 3n + 2, so row 2 uses 6, 7 and 8.
      realValues[3 * n + i] = rec->realValue[i];
      fieldIds[3 * n + i] = rec->fieldIds[i];
      dynFieldIds[3 * n + i] = rec->dynFieldIds[i];
      regionIds[3 * n + i] = rec->regionIds[i];
    }
    nodeIds[n] = rec->nodeId;
  }
  *rowCount = n;
  return 0;
}

int32_t DbDeleteLbcDataByNode(int32_t kind, int32_t nodeId) {
  if (kind != kRgnKindNode) return 0;
  BaseIter it;
  // The key used elsewhere here starts with the LBC, which is of no help in finding a node, so the
  // rows of all LBCs are scanned.
  KdbResult r = Db::m_current->getAll(*LbcData::entity, &it);
  if (r == KdbResult::NoRow) return 0;
  if (r != 0) return r;
  KdbRef<LbcData> row;
  // A removal that fails returns at once; rows removed before it stay removed.
  while ((r = it.next(&row)) == KdbResult::Success)
    if (row.nodeId() == nodeId && (r = row.remove()) != 0) return r;
  // Any result but success stops the loop, and only the normal end of the rows becomes 0.
  return r == KdbResult::EndOfIteration ? 0 : r.value();
}
