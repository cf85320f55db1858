/*
 * Looks up the variable definitions of an LBC type for a category and element dimensionality:
 * their display settings, their ids in display order, an id by label, and the select datatypes of
 * a region. The lookups run as steps of a DbChain, each needing the reference found by the one
 * before, with the LBC type first. selectVariables gives the id list and the label search the same
 * set of rows. lbcDisplTypeCheck builds on the others: it lists the ids, then reads each
 * variable's display settings until one decides the answer.
 */
#include "db/fa/lbc/lbc_variables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/fa/fa_status.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kLabelMissing = 13000101;
// The most variables lbcDisplTypeCheck can take; a longer list makes it fail.
constexpr int32_t kCheckRoom = 40;

// Narrows to the 16 bits passed to the keys. A larger value wraps, so 65537 would select 1.
int16_t shortOf(int32_t v) { return static_cast<int16_t>(v); }

template <int N>
void copyInts(const KdbFixedArray<int32_t, N>& from, int32_t* to) {
  // N comes from the source array, so the target must have room for as many values.
  for (int32_t i = 0; i < static_cast<int32_t>(N); ++i) to[i] = from.get(i);
}

// The rows of (type, category, dimensionality), chained.
void selectVariables(DbChain& c, int32_t typeId, int32_t category, int32_t dimensionality, BaseIter* it) {
  KdbRef<LbcType> type;
  c.then([&] { return LbcType::lookup(type, typeId, Db::m_current); });
  // Stops before the key is built from an unbound type. The failure stays in the chain, so callers
  // test c.ok() before they use the iterator.
  if (!c.ok()) return;
  KeyStructure key(*LbcVariablelt_lc_ed_vi::key);
  LbcVariablelt_lc_ed_vi k(key);
  k.set_lbcType(type);
  k.set_lbcCategory(shortOf(category));
  k.set_elementDimensionality(dimensionality);
  // The 3 matches on the three parts set above and leaves the variable id open, which yields all
  // variables of the combination.
  c.then([&] { return Db::m_current->partialLookup(key, 3, it); });
}

void reportCall(const char* failed, int32_t status) {
  static const char kCaller[] = "lbcDisplTypeCheck";
  const int32_t show = 1;
  const int32_t failedLength = static_cast<int32_t>(std::strlen(failed));
  // Lengths leave out the NUL, so the caller's name counts 17.
  const int32_t callerLength = static_cast<int32_t>(sizeof kCaller - 1);
  const int32_t number = 0;
  UTL_REPORT_CALL_ERROR(&show, failed, &failedLength, kCaller, &callerLength, &status, &number);
}

}  // namespace

// The result is 0 even when a lookup fails, so it cannot tell whether the outputs were filled.
// Callers should preset them, as lbcDisplTypeCheck does.
int32_t DbGetLbcVarDisplayDefn(int32_t typeId, int32_t category, int32_t dimensionality, int32_t variableId,
                               int32_t* databoxType, int32_t* scalarOrVector, int32_t* nullVectorFlag,
                               int32_t* normalDirFlag, int32_t graphSymbolArray[3], int32_t connectLabel[4],
                               int32_t anchorStyleArray[3], int32_t* resolveConflict, int32_t displayType[3],
                               int32_t* evalFlag) {
  DbRunBlockQuiet([&](DbChain& c) {
    KdbRef<LbcType> type;
    KdbRef<LbcVariable> var;
    c.then([&] { return LbcType::lookup(type, typeId, Db::m_current); });
    c.then([&] {
      return LbcVariable::lookup(var, type, shortOf(category), dimensionality, shortOf(variableId), Db::m_current);
    });
    c.apply([&] {
      *databoxType = var.databoxType();
      *scalarOrVector = var.scalarOrVector();
      *nullVectorFlag = var.nullVectorFlag();
      *normalDirFlag = var.normalDirFlag();
      copyInts(var.graphSymbolArray(), graphSymbolArray);
      copyInts(var.connectLabel(), connectLabel);
      copyInts(var.anchorStyleArray(), anchorStyleArray);
      *resolveConflict = var.resolveConflict();
      copyInts(var.displayType(), displayType);
      *evalFlag = var.evalFlag();
    });
  });
  return 0;
}

// count is the room in ids on entry and the number written on return. No matching rows is a
// success with count 0.
int32_t DbFGetValidLbcVarIds(int32_t typeId, int32_t category, int32_t dimensionality, int32_t* count,
                             int32_t* ids) {
  static const DbBlockTexts kTexts{"db/fa/lbc/fgtvvids", 60, "DbAbort during fetch - lbc_variable_defn",
                                   "DbAlert during fetch - lbc_variable_defn", kDbNoRowGoesOn};
  // A negative room counts as 0, so the first row found already gives kDbMoreThanRoom and ids is
  // not touched.
  const int32_t room = std::max(*count, 0);
  int32_t written = 0;
  int32_t st = DbRunBlock(kTexts, [&](DbChain& c) -> int32_t {
    BaseIter it;
    selectVariables(c, typeId, category, dimensionality, &it);
    if (!c.ok()) return 0;
    std::vector<KdbRef<LbcVariable>> rows;
    rows.reserve(static_cast<size_t>(it.getCount()));
    KdbRef<LbcVariable> var;
    while (it.next(&var) == KdbResult::Success) rows.push_back(var);
    std::vector<std::pair<int32_t, int32_t>> order;  // (display order, variable id)
    order.reserve(rows.size());
    for (const KdbRef<LbcVariable>& r : rows) order.emplace_back(r.databoxDisplayOrder(), r.variableId());
    // All rows are sorted before any is cut off, so a short array gets the first ones in display
    // order. With room 2, ids 11, 12, 13 of orders 3, 1, 2 give 12 and 13 and kDbMoreThanRoom.
    // Equal orders keep the sequence of the walk.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : order) {
      if (written == room) return kDbMoreThanRoom;
      ids[written++] = entry.second;
    }
    return 0;
  });
  *count = written;
  return st == kDbNoRowGoesOn ? 0 : st;
}

int32_t DbFGetLbcVarDefn(int32_t typeId, int32_t category, int32_t dimensionality, const char* label,
                         int32_t* variableId) {
  static const DbBlockTexts kTexts{"db/fa/lbc/fglbcvdf", 40, "DbAbort during fetch - lbc variable defn",
                                   "DbAlert during select - lbc variable defn", kLabelMissing};
  // One byte more than the copy can fill, all zero at first, so the label ends in a NUL even when
  // it is cut at kDbLbcLabelLength.
  char wanted[kDbLbcLabelLength + 1] = {};
  if (label) std::memcpy(wanted, label, strnlen(label, kDbLbcLabelLength));
  return DbRunBlock(kTexts, [&](DbChain& c) -> int32_t {
    BaseIter it;
    selectVariables(c, typeId, category, dimensionality, &it);
    if (!c.ok()) return 0;
    KdbRef<LbcVariable> var;
    while (it.next(&var) == KdbResult::Success) {
      // The match is exact, including case and trailing blanks, and the first matching row wins.
      if (std::strcmp(var.databoxLabel().c_str(), wanted) != 0) continue;
      *variableId = var.variableId();
      return 0;
    }
    // Fed into the chain as a missing row, so an unknown label is reported as kLabelMissing, just
    // as a missing type is.
    c.then([] { return KdbResult(KdbResult::NoRow); });  // the end of the rows: no such label
    return 0;
  });
}

int32_t DbGetLbcSelectDatatype(int32_t typeId, int32_t category, int32_t dimensionality, int32_t regionId,
                               char* geoDatatype, char* femDatatype) {
  static const DbBlockTexts kTexts{"db/fa/lbc/DbGetLbcSelectDatatype", 40,
                                   "DbAbort during select - lbc_select_datatype",
                                   "DbAlert during select - lbc_select_datatype", kLabelMissing};
  return DbRunBlock(kTexts, [&](DbChain& c) {
    KdbRef<LbcType> type;
    KdbRef<ApplicationRegion> region;
    KdbRef<LbcSelectDatatype> select;
    c.then([&] { return LbcType::lookup(type, typeId, Db::m_current); });
    c.then([&] { return ApplicationRegion::lookup(region, type, regionId, Db::m_current); });
    c.then([&] {
      // The type and region found above are parts of this key, so the three lookups cannot change
      // places.
      return LbcSelectDatatype::lookup(select, type, shortOf(category), dimensionality, region, Db::m_current);
    });
    c.apply([&] {
      std::strcpy(geoDatatype, select.geoSelectDatatype().c_str());
      std::strcpy(femDatatype, select.femSelectDatatype().c_str());
    });
  });
}

int32_t lbcDisplTypeCheck(int32_t typeId, int32_t category, int32_t dimensionality, int32_t* flag) {
  *flag = 0;
  // These types are answered without reading the database.
  switch (typeId) {
    case 6:
    case 71:
    case 72:
    case 73:
    case 79: *flag = 1; return 0;
    default: break;
  }
  int32_t ids[kCheckRoom];
  // Passed in as the room and replaced by the number of ids found.
  int32_t n = kCheckRoom;
  int32_t st = DbFGetValidLbcVarIds(typeId, category, dimensionality, &n, ids);
  // More than 40 variables also ends up here, as kDbMoreThanRoom. The caller then gets -1 with
  // flag still 0.
  if (st != 0) {
    reportCall("DbFGetValidLbcVarIds", st);
    return -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Zeroed for each variable, so settings that could not be read fail the test below and do not
    // repeat those of the previous variable.
    LbcVarDisplayDefn d{};
    st = DbGetLbcVarDisplayDefn(typeId, category, dimensionality, ids[i], &d.databoxType, &d.scalarOrVector,
                                &d.nullVectorFlag, &d.normalDirFlag, d.graphSymbolArray, d.connectLabel,
                                d.anchorStyleArray, &d.resolveConflict, d.displayType, &d.evalFlag);
    if (st != 0) {
      reportCall("DbGetLbcVarDisplayDefn", st);
      return -1;
    }
    // One variable with both values at 1 settles the answer, and the rest are not read. With no
    // variables the flag stays 0.
    if (d.scalarOrVector == 1 && d.nullVectorFlag == 1) {
      *flag = 1;
      break;
    }
  }
  return 0;
}
