/*
 * Stores, reads, counts, updates and deletes the property values of a material, one row per
 * property word. Reads over a whole material open a cursor on its rows and hand each row to a
 * small callback, while single-row calls look up the material first and then the row by word id.
 * The modify path updates or inserts the given entries, then trims a composite's leftover words,
 * and last starts the update of dependent composites. Work runs on the current database, and the
 * modify path takes its results from the shared DbLastSqlCode, which the next block may change.
 */
#include "db/fa/mp/material_prop_values.h"

#include <cstring>

#include "db/fa/fa_status.h"
#include "db/fa/mp/material.h"
#include "db/util/access_frame.h"
#include "db/util/sql_error_report.h"
#include "materials/util/comp/composite_update.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemWordIdApplication = 7;
constexpr int32_t kFirstKeptWord = 99;  // words 99 to 120 are never trimmed

// Turns a null field into id 0, the value the write calls take for "no field", so ids read here
// can be passed back to them.
int32_t fieldIdOf(const MaterialPropValue& v) { return v.field_is_null() ? 0 : v.field().id(); }

// Opens the property-value rows of a material into it.
void openValues(DbChain& c, int32_t materialId, BaseIter& it) {
  KdbRef<Material> m;
  KeyStructure k(*MaterialPropValuem_mp::key);
  c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
  // Only the material is set in the key; the word is left open so that the partial lookup matches
  // the material's rows whatever their word.
  c.apply([&] { MaterialPropValuem_mp(k).set_material(m); });
  c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
}

// Walks the rows of a material in word order; row gets each one.
template <class Row>
int32_t walkValues(const char* source, int32_t materialId, Row&& row) {
  const DbBlockTexts openTexts{.source = source, .line = 40, .abortText = "DbAbort during open cursor - material",
                               .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  const DbBlockTexts fetchTexts{.source = source, .line = 55, .abortText = "DbAbort during fetch cursor - material",
                                .alertText = nullptr, .notFound = kDbNoRowGoesOn};
  BaseIter it;
  int32_t st = DbRunBlock(openTexts, [&](DbChain& c) { openValues(c, materialId, it); });
  // The material lookup and the opening of the rows share one block, so a missing material and one
  // without values both end here as an empty walk: row is not called and the result is 0.
  if (st == kDbNoRowGoesOn) return 0;
  if (st != 0) return st;
  for (int32_t i = 0;; ++i) {
    // Set only after a row was fetched and handed over. The end of the rows and a failed fetch
    // both leave it false and stop the loop; st then tells the two apart.
    bool more = false;
    st = DbRunBlock(fetchTexts, [&](DbChain& c) {
      KdbRef<MaterialPropValue> v;
      c.then([&] { return it.next(&v); });
      c.apply([&] {
        row(i, v);
        more = true;
      });
    });
    if (!more) break;
  }
  // Releases the cursor after a failed fetch as well as after the last row.
  it.empty();
  return st == kDbNoRowGoesOn ? 0 : st;
}

}  // namespace

// Checks the material once, then handles each entry in a block of its own. An error stops the
// loop, and this function does not take back the entries inserted before it.
int32_t DbCreateMaterialPropValue(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                  const float* values, int32_t count) {
  constexpr const char* kSource = "db/fa/mp/crmtprvl";
  static const DbBlockTexts materialTexts{.source = kSource, .line = 30,
                                          .abortText = "DbAbort during select - material", .alertText = nullptr,
                                          .notFound = kDbMaterialNotFound};
  static const DbBlockTexts entryTexts{.source = kSource, .line = 50,
                                       .abortText = "DbAbort during insert - matl_prop_value", .alertText = nullptr,
                                       .notFound = kDbNoRowGoesOn};
  KdbRef<Material> m;
  int32_t st = DbRunBlock(materialTexts, [&](DbChain& c) {
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
  });
  if (st != 0) return st;
  for (int32_t i = 0; i < count; ++i) {
    st = DbRunBlock(entryTexts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<MaterialPropValue> v;
      // The field is looked up before the insert, so an unknown field id ends the chain before a
      // row is created.
      if (fieldIds[i] != 0) c.then([&] { return Field::lookup(f, fieldIds[i], Db::m_current); });
      c.then([&] { return MaterialPropValue::insert(v, m, wordIds[i], Db::m_current); });
      c.apply([&] {
        if (fieldIds[i] != 0) v.set_field(f);
        else v.set_field_null();
        v.set_matlValue(values[i]);
      });
    });
    // kDbNoRowGoesOn is the unknown-field case: that entry is passed over and the loop goes on
    // with the next.
    if (st != 0 && st != kDbNoRowGoesOn) return st;
  }
  return 0;
}

int32_t DbCountMaterialPropValues(int32_t materialId, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/mp/ctmtprvl", .line = 30,
                                  .abortText = "DbAbort during select - matl_prop_value", .alertText = nullptr,
                                  .notFound = kDbNoRowGoesOn};
  *count = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    BaseIter it;
    openValues(c, materialId, it);
    // The count comes from the opened cursor, so no row is fetched.
    c.apply([&] { *count = it.getCount(); });
  });
  // A missing material is not told apart from one without values: both leave the count at 0 and
  // give kDbNoPropValues.
  if (st != 0 && st != kDbNoRowGoesOn) return st;
  return *count == 0 ? kDbNoPropValues : 0;
}

int32_t DbGetMaterialPropValues(int32_t materialId, int32_t* wordIds, int32_t* fieldIds, float* values) {
  // Index i runs from 0 in walk order, so entry i of the three arrays describes the same row.
  // Nothing checks the array sizes here; they must hold as many entries as
  // DbCountMaterialPropValues reports.
  return walkValues("db/fa/mp/gtmtprvl", materialId, [&](int32_t i, const MaterialPropValue& v) {
    wordIds[i] = v.materialPropId();
    fieldIds[i] = fieldIdOf(v);
    values[i] = v.matlValue();
  });
}

int32_t DbGetMaterialPropWordIds(int32_t materialId, int32_t* wordIds) {
  return walkValues("db/fa/mp/gtmtprwi", materialId,
                    [&](int32_t i, const MaterialPropValue& v) { wordIds[i] = v.materialPropId(); });
}

int32_t DbGetMatlPropValByPropWord(int32_t materialId, int32_t wordId, float* value, int32_t* fieldId) {
  static const DbBlockTexts texts{.source = "db/fa/mp/DbGetMatlPropValByPropWord", .line = 30,
                                  .abortText = "DbAbort during get - matl_prop_value",
                                  .alertText = "DbAlert during get - matl_prop_value",
                                  .notFound = kDbNoPropValues};
  *value = 0;
  *fieldId = 0;
  // A missing material and a missing word give the same kDbNoPropValues, and the outputs keep the
  // zeros set above because the last step is not reached.
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KdbRef<MaterialPropValue> v;
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    c.then([&] { return MaterialPropValue::lookup(v, m, wordId, Db::m_current); });
    c.apply([&] {
      *value = v.matlValue();
      *fieldId = fieldIdOf(v);
    });
  });
}

int32_t DbGetMatlPropValByPropWordOpt(int32_t materialId, int32_t wordId, float* value) {
  int32_t fieldId = 0;
  int32_t st = DbGetMatlPropValByPropWord(materialId, wordId, value, &fieldId);
  // An absent word becomes success with value 0, so the caller cannot tell it from a stored 0.
  return st == kDbNoPropValues ? 0 : st;
}

int32_t DbDeleteMaterialPropValue(int32_t materialId, int32_t wordId) {
  static const DbBlockTexts texts{.source = "db/fa/mp/fdlmatpr", .line = 30,
                                  .abortText = "DbAbort during delete - matl_prop_value",
                                  .alertText = "DbAlert during delete - matl_prop_value",
                                  .notFound = kDbNoRowGoesOn};
  // The row is removed only when both lookups found something. A missing material therefore also
  // counts as success, like a missing row.
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Material> m;
    KdbRef<MaterialPropValue> v;
    c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
    c.then([&] { return MaterialPropValue::lookup(v, m, wordId, Db::m_current); });
    c.then([&] { return v.remove(); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

namespace {

constexpr const char* kModifySource = "db/fa/mp/mdmtprvl";
constexpr const char* kUpdateAbort = "DbAbort during update - matl_prop_value table\n";
constexpr const char* kUpdateAlert = "DbAlert during update - matl_prop_value table\n";

// One block whose SQL code the modify path reads itself.
template <class Body>
int32_t sqlCodeOf(Body&& body) {
  static const DbBlockTexts quiet{.source = kModifySource, .line = 0, .abortText = "", .alertText = nullptr,
                                  .notFound = kDbNoRowGoesOn};
  // Cleared only once body has returned, so an exception that leaves body keeps it true.
  bool thrown = true;
  DbRunBlock(quiet, [&](DbChain& c) -> int32_t {
    body(c);
    thrown = false;
    // The code is read by the caller; no mapping here.
    return -1;
  });
  // Callers see 0 for success, 100 for no row, a negative code for an engine error, or 1.
  return thrown ? 1 : DbLastSqlCode;  // 1: an engine exception, the entry is skipped
}

// Binary search, so wordIds must ascend; in an unsorted list a given word could be missed and then
// trimmed. With {5, 20, 40} and word 30, mid 1 gives lo 2, mid 2 gives hi 1, and the search ends
// with false. A count of 0 starts with hi -1 and gives false at once.
bool givenWord(const int32_t* wordIds, int32_t count, int32_t word) {
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int32_t d = word - wordIds[mid];
    if (d == 0) return true;
    if (d < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return false;
}

}  // namespace

// status holds the first failure and text the message for it: below 0 is an abort, above 0 an
// alert. Each later stage runs only while status is still 0.
int32_t DbFModifyMaterialPropValues(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                    const float* values, int32_t count, int32_t* flag, int32_t entryCount,
                                    const CompositeConstituentEntry* entries) {
  const char* text = "";
  int32_t status = 0;

  // A composite's stored words, for the trimming below.
  int32_t category = 0;
  // The status is not needed: a category other than composite, such as the one given for a missing
  // material, just leaves trimming off.
  DbFGetMaterialAttribute(materialId, kMaterialKindCategory, &category);
  int32_t* stored = nullptr;
  int32_t storedCount = 0;
  if (category == kMaterialCategoryComposite) {
    // A composite without values keeps the count at 0, so no array is allocated and there is
    // nothing to trim.
    DbCountMaterialPropValues(materialId, &storedCount);
    if (storedCount > 0) {
      stored = static_cast<int32_t*>(
          MemAlloc(kMemWordIdApplication, sizeof(int32_t) * storedCount, __FILE__, __LINE__));
      if (!stored) return kDbNoMemory;
      if (int32_t st = DbGetMaterialPropWordIds(materialId, stored); st != 0) {
        MemFree(kMemWordIdApplication, stored, __FILE__, __LINE__);
        return st;
      }
    }
  }

  for (int32_t i = 0; i < count && status == 0; ++i) {
    int32_t code = sqlCodeOf([&](DbChain& c) {
      KdbRef<Material> m;
      KdbRef<MaterialPropValue> v;
      KdbRef<Field> f;
      c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
      c.then([&] { return MaterialPropValue::lookup(v, m, wordIds[i], Db::m_current); });
      if (fieldIds[i] != 0) c.then([&] { return Field::lookup(f, fieldIds[i], Db::m_current); });
      c.apply([&] {
        if (fieldIds[i] != 0) v.set_field(f);
        else v.set_field_null();
        v.set_matlValue(values[i]);
      });
    });
    // Neither an update that worked nor a skipped entry sets status, so the loop goes on to the
    // next entry.
    if (code == 0 || code == 1) continue;
    if (code < 0) {
      status = code;
      text = kUpdateAbort;
      break;
    }
    // Only 100, no row, leads on to the insert. It can come from the material, the value row or
    // the field, which is why the insert block looks up the material and the field again.
    if (code != 100) {
      status = code;
      text = "DbAlert during update matl_prop_value\n";
      break;
    }
    code = sqlCodeOf([&](DbChain& c) {
      KdbRef<Material> m;
      KdbRef<MaterialPropValue> v;
      KdbRef<Field> f;
      c.then([&] { return Material::lookup(m, materialId, Db::m_current); });
      if (fieldIds[i] != 0) c.then([&] { return Field::lookup(f, fieldIds[i], Db::m_current); });
      c.then([&] { return MaterialPropValue::insert(v, m, wordIds[i], Db::m_current); });
      c.apply([&] {
        if (fieldIds[i] != 0) v.set_field(f);
        v.set_matlValue(values[i]);
      });
    });
    if (code == 0 || code == 1) continue;
    // A 100 here means that the material or the field itself is missing. It ends the loop as an
    // alert, since it is above 0.
    status = code;
    text = code < 0 ? "DbAbort insert matl_prop_value\n" : "DbAlert insert matl_prop_value\n";
  }

  if (status == 0 && stored) {
    for (int32_t j = 0; j < storedCount; ++j) {
      // With stored words 5, 20 and 99 and only word 5 given, 20 is deleted, 5 stays because it
      // was given, and 99 stays because of the limit.
      if (stored[j] >= kFirstKeptWord || givenWord(wordIds, count, stored[j])) continue;
      if (int32_t st = DbDeleteMaterialPropValue(materialId, stored[j]); st != 0) {
        status = st;
        text = st < 0 ? kUpdateAbort : kUpdateAlert;
        break;
      }
    }
  }
  // The trimming loop leaves by break and not by return so that the array is freed here in each
  // case.
  if (stored) MemFree(kMemWordIdApplication, stored, __FILE__, __LINE__);

  if (status == 0 && *flag == -1 && entryCount > 0) {
    *flag = 0;
    // The flag is already 0 when it is passed on, so a modify call that receives the same flag
    // does not start a second composite update.
    if (int32_t st = UpdateCompositesForMatlModify(materialId, entryCount, entries, flag); st != 0) {
      status = st;
      text = st < 0 ? kUpdateAbort : kUpdateAlert;
    }
  }

  if (status < 0) {
    // -803 is the SQL code for a duplicate key. It gets its own status and is neither reported nor
    // marked in the error flag.
    if (DbLastSqlCode == -803) return kDbStatusDuplicateKey;
    DbSqlErrorReport(kModifySource, 150, text, DbLastSqlCode);
    DbSetErrorFlag();
    return kDbStatusEngineError;
  }
  // Alerts are reported but keep their code as the return value, while aborts above become
  // kDbStatusEngineError.
  if (status > 0) DbSqlErrorReport(kModifySource, 160, text, DbLastSqlCode);
  return status;
}

int32_t DbModifyMaterialPropValue(int32_t materialId, const int32_t* wordIds, const int32_t* fieldIds,
                                  const float* values, int32_t count) {
  int32_t entryCount = 0;
  CompositeConstituentEntry* entries = nullptr;
  int32_t st = GetAllCompositeConstituents(&entryCount, &entries);
  if (st == 0) {
    // -1 allows the composite update, which still runs only if the list has entries.
    int32_t flag = -1;
    st = DbFModifyMaterialPropValues(materialId, wordIds, fieldIds, values, count, &flag, entryCount, entries);
  }
  // Reached also when the list could not be read, so the count and pointer start as 0 and null.
  FreeCompositeConstituents(entryCount, entries);
  return st;
}

int32_t DbGetMaterialRecordData(int32_t materialId, int32_t index, char* name, int32_t* count, float* data) {
  *count = 0;
  // Fails first for a missing material, so kDbNoPropValues further down means that the material
  // lacks the word.
  if (int32_t st = DbGetMaterialNameById(materialId, name); st != 0) return st;
  // Read into locals so that data is written only when the word exists.
  float value = 0;
  int32_t fieldId = 0;
  const int32_t st = DbGetMatlPropValByPropWord(materialId, index, &value, &fieldId);
  if (st == kDbNoPropValues) return 0;
  if (st != 0) return st;
  data[0] = value;
  *count = 1;
  return 0;
}
