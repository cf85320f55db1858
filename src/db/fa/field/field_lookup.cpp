/*
 * Copies stored fields out of the database into the caller's scalars and buffers: the field row
 * first, then its function, table, finite-element or general-term part. Lookups are chained inside
 * DbRunBlock, so a part row is reached through the field row found before it. DbLastSqlCode is
 * shared state and has to be tested right after the block it describes. For finite-element values,
 * the field row supplies the entity type and value type, which then select the node or element
 * reader in field_value_records.
 */
#include "db/fa/field/field_lookup.h"

#include <algorithm>
#include <cstring>

#include "db/fa/fa_status.h"
#include "db/fa/field/field_create.h"
#include "db/fa/field/field_value_records.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

namespace {

constexpr int32_t kNodeEntity = 123;
constexpr int32_t kElementEntity = 124;

DbBlockTexts fieldTexts(const char* source, int32_t line) {
  return DbBlockTexts{.source = source, .line = line, .abortText = "DbAbort during select - field",
                      .alertText = "DbAlert during select - field", .notFound = kDbFieldNotFound};
}

// Cuts the name to 39 characters and terminates it, so out needs kFieldNameBuffer bytes. A
// 45-character name keeps its first 39, with the terminator at out[39].
void copyName(const KdbString& s, char* out) {
  const size_t n = std::min<size_t>(s.length(), kFieldNameBuffer - 1);
  std::memcpy(out, s.c_str(), n);
  out[n] = '\0';
}

// Reads one field row by id; read runs on the row when found.
template <class Read>
int32_t readField(const DbBlockTexts& texts, int32_t id, Read&& read) {
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Field> f;
    c.then([&] { return Field::lookup(f, id, Db::m_current); });
    c.apply([&] { read(f); });
  });
}

// -1 marks a field without a frame, since 0 is what DbGetFieldAll leaves in an output it did not
// read.
int32_t frameOf(const Field& f) {
  return f.cid_is_null() ? -1 : f.cid().id();
}

// Copies the smaller of wanted and the stored count and leaves the rest of out untouched. With
// wanted 5 and 3 stored values, only out[0] to out[2] are written.
template <class E>
void copyLeading(const KdbVarArray<E>& a, int32_t wanted, E* out) {
  if (!out) return;
  const int32_t n = std::min(wanted, a.getCount());
  for (int32_t i = 0; i < n; ++i) out[i] = a.get(i);
}

}  // namespace

int32_t getfldid(const char* name, int32_t* id) {
  return DbRunBlock(fieldTexts("db/fa/field/getfldid", 30), [&](DbChain& c) {
    KeyStructure k(*Fieldname::key);
    Fieldname(k).set_name(name);
    KdbRef<Field> f;
    c.then([&] { return Db::m_current->lookup(k, &f); });
    c.apply([&] { *id = f.id(); });
  });
}

// The name is staged in a local buffer, so a failed lookup leaves the caller's name as it was. On
// success all 40 bytes are copied, including the zeros after the terminator.
int32_t DbFGetFieldName(int32_t id, char* name, int32_t* fieldObject) {
  char local[kFieldNameBuffer] = {};
  int32_t st = readField(fieldTexts("db/fa/field/getfldnm", 30), id, [&](const Field& f) {
    copyName(f.name(), local);
    *fieldObject = f.fieldObject();
  });
  // DbLastSqlCode still describes the block just run; another database call placed before this
  // test could change it.
  if (DbLastSqlCode == 0) std::memcpy(name, local, kFieldNameBuffer);
  return st;
}

int32_t gtfldatt(int32_t id, char* name, int32_t* fieldObject, int32_t* nvar, int32_t* ivar1, int32_t* ivar2,
                 int32_t* ivar3) {
  char local[kFieldNameBuffer] = {};
  int32_t st = readField(fieldTexts("db/fa/field/gtfldatt", 30), id, [&](const Field& f) {
    copyName(f.name(), local);
    *fieldObject = f.fieldObject();
    *nvar = f.nvar();
    *ivar1 = f.ivar1();
    *ivar2 = f.ivar2();
    *ivar3 = f.ivar3();
  });
  if (DbLastSqlCode == 0) std::memcpy(name, local, kFieldNameBuffer);
  return st;
}

int32_t DbGetFieldObjectMethod(int32_t id, int32_t* fieldObject, int32_t* fieldDefnType) {
  return readField(fieldTexts("db/fa/field/getfldobjmth", 30), id, [&](const Field& f) {
    *fieldObject = f.fieldObject();
    *fieldDefnType = f.fieldDefnType();
  });
}

// The field row gives the common attributes, then fieldDefnType picks at most one further block.
// size1 to size3 are text lengths for a function field, but group, result element and result node
// ids for a finite-element field. If the second block fails, the common attributes are already
// filled in.
int32_t DbGetFieldAll(int32_t id, char* name, int32_t* fieldObject, int32_t* fieldType, int32_t* entityType,
                      int32_t* entityId, int32_t* extrapolationOption, int32_t* cidType, int32_t* cid,
                      int32_t* fieldDefnType, int32_t* spatialDynVar, int32_t* nvar, int32_t* ivar1,
                      int32_t* ivar2, int32_t* ivar3, int32_t* size1, int32_t* size2, int32_t* size3,
                      int32_t* linearDefn, int32_t* ndyn, int32_t* nx, int32_t* ny, int32_t* nz) {
  constexpr const char* kSource = "db/fa/field/getfield";
  name[0] = '\0';
  // Cleared up front because one call reads at most one of the three parts, and the outputs of the
  // others must still be 0.
  for (int32_t* out : {fieldObject, fieldType, entityType, entityId, extrapolationOption, cidType, cid,
                       fieldDefnType, spatialDynVar, nvar, ivar1, ivar2, ivar3, size1, size2, size3, linearDefn,
                       ndyn, nx, ny, nz})
    *out = 0;

  char local[kFieldNameBuffer] = {};
  int32_t st = readField(fieldTexts(kSource, 40), id, [&](const Field& f) {
    copyName(f.name(), local);
    *fieldObject = f.fieldObject();
    *fieldType = f.fieldType();
    *entityType = f.entityType();
    *entityId = f.entityId();
    *extrapolationOption = f.extrapolationOption();
    *cidType = f.cidType();
    *cid = frameOf(f);
    *fieldDefnType = f.fieldDefnType();
    *spatialDynVar = f.spatialDynVar();
    *nvar = f.nvar();
    *ivar1 = f.ivar1();
    *ivar2 = f.ivar2();
    *ivar3 = f.ivar3();
  });
  if (DbLastSqlCode == 0) std::memcpy(name, local, kFieldNameBuffer);
  // After a failed read *fieldDefnType is still 0, which equals kFieldDefnFunction, so going on
  // would start a function lookup for a field that was not read.
  if (st != 0) return st;

  if (*fieldDefnType == kFieldDefnFunction) {
    static const DbBlockTexts texts{.source = kSource, .line = 70,
                                    .abortText = "DbAbort during select - field_function",
                                    .alertText = "DbAlert during select - field_function"};
    // The field is looked up again because the first block's reference ended with its scope, and a
    // part row is found through a field reference, not an id.
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<FieldFunction> fn;
      c.then([&] { return Field::lookup(f, id, Db::m_current); });
      c.then([&] { return FieldFunction::lookup(fn, f, Db::m_current); });
      c.apply([&] {
        *size1 = fn.fn1_size();
        *size2 = fn.fn2_size();
        *size3 = fn.fn3_size();
      });
    });
  }
  if (*fieldDefnType == kFieldDefnFem) {
    static const DbBlockTexts texts{.source = kSource, .line = 85, .abortText = "DbAbort during select - field_fem",
                                    .alertText = "DbAlert during select - field_fem"};
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<FieldFem> fem;
      c.then([&] { return Field::lookup(f, id, Db::m_current); });
      c.then([&] { return FieldFem::lookup(fem, f, Db::m_current); });
      c.apply([&] {
        *size1 = fem.group_is_null() ? 0 : fem.group().id();
        *size2 = fem.fieldResElemId();
        *size3 = fem.fieldResNodeId();
      });
    });
  }
  // Type 3 reads a table too, but only when ivar1 is above 0. Otherwise it falls through, and
  // linearDefn and the grid counts stay 0.
  if (*fieldDefnType == kFieldDefnTable || (*fieldDefnType == 3 && *ivar1 > 0)) {
    static const DbBlockTexts texts{.source = kSource, .line = 100,
                                    .abortText = "DbAbort during select - field_table",
                                    .alertText = "DbAlert during select - field_table"};
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<FieldTable> t;
      c.then([&] { return Field::lookup(f, id, Db::m_current); });
      c.then([&] { return FieldTable::lookup(t, f, Db::m_current); });
      c.apply([&] {
        *linearDefn = t.linear_defn();
        *ndyn = t.dynvals().getCount();
        *nx = t.xvals().getCount();
        *ny = t.yvals().getCount();
        *nz = t.zvals().getCount();
      });
    });
  }
  return 0;
}

int32_t DbFGetField(int32_t id, char* name, int32_t* fieldObject, int32_t* fieldType, int32_t* entityType,
                    int32_t* entityId, int32_t* extrapolationOption, int32_t* cidType, int32_t* cid,
                    int32_t* fieldDefnType, int32_t* nvar, int32_t* ivar1, int32_t* ivar2, int32_t* ivar3,
                    int32_t* size1, int32_t* size2, int32_t* size3, int32_t* linearDefn, int32_t* nx,
                    int32_t* ny, int32_t* nz) {
  int32_t spatialDynVar = 0, ndyn = 0;
  return DbGetFieldAll(id, name, fieldObject, fieldType, entityType, entityId, extrapolationOption, cidType, cid,
                       fieldDefnType, &spatialDynVar, nvar, ivar1, ivar2, ivar3, size1, size2, size3, linearDefn,
                       &ndyn, nx, ny, nz);
}

namespace {

// The block of the table readers: no reports; a missing field or table
// reads nothing and gives 0, with the reason left in DbLastSqlCode.
const DbBlockTexts kQuietTexts{.source = "db/fa/field/getfield", .line = 150};

// read runs only when both rows were found, and its own status, such as a step out of range,
// passes through to the caller. kDbNoRowGoesOn is the internal marker of a failed chain; it
// becomes 0 at the end and does not leave this function.
template <class Read>
int32_t readTable(int32_t id, Read&& read) {
  int32_t st = DbRunBlock(kQuietTexts, [&](DbChain& c) -> int32_t {
    KdbRef<Field> f;
    KdbRef<FieldTable> t;
    c.then([&] { return Field::lookup(f, id, Db::m_current); });
    c.then([&] { return FieldTable::lookup(t, f, Db::m_current); });
    if (!c.ok()) return kDbNoRowGoesOn;
    return read(f, t);
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

}  // namespace

// Values are stored one dynamic step after another. Steps first to last are cut out and packed
// into vals without gaps, so vals needs room for (last - first + 1) times the values copied per
// step.
int32_t DbGetFieldTable(int32_t id, int32_t first, int32_t last, int32_t nx, int32_t ny, int32_t nz, float* dynvals,
                        float* xvals, float* yvals, float* zvals, float* vals) {
  return readTable(id, [&](const Field& f, const FieldTable& t) -> int32_t {
    const KdbVarArray<float> dyn = t.dynvals();
    const KdbVarArray<float> v = t.vals();
    const int32_t ndyn = dyn.getCount();
    // Without dynamic values only the range 0 to 0 is accepted, which makes the loop below run
    // once over the whole table.
    if (ndyn == 0) {
      if (first != 0) return kFieldFirstDynOutOfRange;
      if (last != 0) return kFieldLastDynOutOfRange;
    } else {
      if (first < 0 || first >= ndyn) return kFieldFirstDynOutOfRange;
      if (last < first || last >= ndyn) return kFieldLastDynOutOfRange;
    }
    // The step length comes from the stored count: 24 values with ndyn 2 give perStep 12, so step
    // 1 starts at index 12.
    const int32_t perStep = ndyn > 0 ? v.getCount() / ndyn : v.getCount();
    const int32_t wanted = nx * ny * nz * fieldTableComponents(f.fieldType());
    // Copies no more than is stored or asked for. A vector field (type 1) on a 2 by 2 by 1 grid
    // wants 2 * 2 * 1 * 3 = 12 values. The sizes are multiplied, so a 0 for one axis makes the
    // count 0 and no values are copied.
    const int32_t count = std::max(0, std::min(perStep, wanted));
    int32_t out = 0;
    for (int32_t step = first; step <= last; ++step)
      for (int32_t j = 0; j < count; ++j) vals[out++] = v.get(step * perStep + j);
    if (dynvals && ndyn > 0)
      for (int32_t step = first; step <= last; ++step) dynvals[step - first] = dyn.get(step);
    copyLeading(t.xvals(), nx, xvals);
    copyLeading(t.yvals(), ny, yvals);
    copyLeading(t.zvals(), nz, zvals);
    return 0;
  });
}

// For a table with dynamic values this returns the values of step 0 only.
int32_t DbGetFieldTableData(int32_t id, int32_t, int32_t nx, int32_t ny, int32_t nz, float* xvals, float* yvals,
                            float* zvals, float* vals) {
  return DbGetFieldTable(id, 0, 0, nx, ny, nz, nullptr, xvals, yvals, zvals, vals);
}

int32_t DbGetFieldDynValues(int32_t id, int32_t capacity, float* values) {
  return readTable(id, [&](const Field&, const FieldTable& t) -> int32_t {
    copyLeading(t.dynvals(), capacity, values);
    return 0;
  });
}

int32_t DbGetFieldFunctionText(int32_t id, int32_t, int32_t, int32_t, char* fn1, char* fn2, char* fn3) {
  int32_t st = DbRunBlock(kQuietTexts, [&](DbChain& c) -> int32_t {
    KdbRef<Field> f;
    KdbRef<FieldFunction> fn;
    c.then([&] { return Field::lookup(f, id, Db::m_current); });
    c.then([&] { return FieldFunction::lookup(fn, f, Db::m_current); });
    // A failed chain leaves the three buffers untouched and still ends as status 0, so callers
    // must look at DbLastSqlCode to notice it.
    if (!c.ok()) return kDbNoRowGoesOn;
    std::strcpy(fn1, fn.fn1().c_str());
    std::strcpy(fn2, fn.fn2().c_str());
    std::strcpy(fn3, fn.fn3().c_str());
    return 0;
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

namespace {

// Opens the general-field terms of a field into it.
KdbResult openTerms(DbChain& c, int32_t id, BaseIter& it) {
  // Only the field part of the key is set, and the search uses that one leading part, so the
  // iterator covers the field's terms whatever their ids. The key can be filled only after the
  // field is found, hence the step between the two lookups.
  KdbRef<Field> f;
  KeyStructure k(*FieldGeneralf_ti::key);
  c.then([&] { return Field::lookup(f, id, Db::m_current); });
  c.apply([&] { FieldGeneralf_ti(k).set_field(f); });
  return c.then([&] { return Db::m_current->partialLookup(k, 1, &it); });
}

}  // namespace

// A field without terms gives count 0 and status 0 here, while DbGetGenFldLen answers the same
// case with kFieldGeneralNoTerms.
int32_t DbCountGenFld(int32_t id, int32_t* count) {
  static const DbBlockTexts texts{.source = "db/fa/field/DbCountGenFld", .line = 30,
                                  .abortText = "DbAbort during count - field_general_functions",
                                  .alertText = "DbAlert during count - field_general_functions",
                                  .notFound = kDbNoRowGoesOn};
  *count = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    BaseIter it;
    openTerms(c, id, it);
    c.apply([&] { *count = it.getCount(); });
  });
  return st == kDbNoRowGoesOn ? 0 : st;
}

// On entry *count is the room in both arrays, which DbCountGenFld can supply; reading stops when
// it is used up. It is changed only to 0, when there are no terms.
int32_t DbGetGenFldLen(int32_t id, int32_t* count, int32_t* termIds, int32_t* dataLengths) {
  static const DbBlockTexts texts{.source = "db/fa/field/DbGetGenFldLen", .line = 30,
                                  .abortText = "DbError during fetch - field_general",
                                  .alertText = "DbAlert during fetch - field_general",
                                  .notFound = kFieldGeneralNoTerms};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    BaseIter it;
    openTerms(c, id, it);
    c.apply([&] {
      KdbRef<FieldGeneral> g;
      for (int32_t i = 0; i < *count && it.next(&g) == KdbResult::Success; ++i) {
        termIds[i] = g.termId();
        dataLengths[i] = g.fieldDataLength();
      }
      it.empty();
    });
  });
  if (st == kFieldGeneralNoTerms) *count = 0;
  return st;
}

// The caller must already know the text length, as DbGetGenFldLen returns it. A term whose
// recorded length differs is answered with kDbFieldNotFound, as if it did not exist.
int32_t DbGetGenFld(int32_t id, int32_t termId, int32_t expectedLength, int32_t* termFieldId,
                    int32_t* termFunctionType, char* text) {
  static const DbBlockTexts texts{.source = "db/fa/field/DbGetGenFld", .line = 30,
                                  .abortText = "DbAbort  - select field_general",
                                  .alertText = "DbAlert - select field_general", .notFound = kDbFieldNotFound};
  if (expectedLength == 0) text[0] = '\0';
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KdbRef<Field> f;
    KdbRef<FieldGeneral> g;
    c.then([&] { return Field::lookup(f, id, Db::m_current); });
    c.then([&] { return FieldGeneral::lookup(g, f, termId, Db::m_current); });
    if (!c.ok()) return 0;
    if (g.fieldDataLength() != expectedLength) return kDbFieldNotFound;
    *termFieldId = g.termField_is_null() ? 0 : g.termField().id();
    *termFunctionType = g.termFunctionType();
    if (expectedLength > 0) {
      const KdbString data = g.fieldData();
      // The stored text may be shorter than its recorded length, and blanks fill the gap: with
      // expectedLength 10 and 7 stored characters, 7 are copied and 3 blanks follow.
      const size_t n = std::min<size_t>(data.length(), expectedLength);
      std::memcpy(text, data.c_str(), n);
      std::memset(text + n, ' ', expectedLength - n);
    }
    return 0;
  });
}

// Tries the node records first and turns to the element records only when there are none, so the
// entity type need not be read. A field with both kinds would report its node records alone.
int32_t DbCountFemFieldValues(int32_t id, int32_t* count) {
  *count = 0;
  int32_t st = DbKeyedCount1(id, count);
  if (st == 0 && *count == 0) st = DbKeyedCount2(id, count);
  return st;
}

namespace {

// The entity type and value type of a field, through DbFGetField.
int32_t fieldKinds(int32_t id, int32_t* entityType, int32_t* fieldType) {
  char name[kFieldNameBuffer];
  int32_t fieldObject, entityId, extrapolation, cidType, cid, defnType, nvar, ivar1, ivar2, ivar3, size1, size2,
      size3, linearDefn, nx, ny, nz;
  // Going through DbFGetField also reads the definition part, so a failure there fails this call
  // although only two outputs are kept.
  return DbFGetField(id, name, &fieldObject, fieldType, entityType, &entityId, &extrapolation, &cidType, &cid,
                     &defnType, &nvar, &ivar1, &ivar2, &ivar3, &size1, &size2, &size3, &linearDefn, &nx, &ny, &nz);
}

}  // namespace

// On entry *count is the room in records, on return the number read. first and last choose
// positions inside a record, not records: 0 and 3 take four values from each, every value being
// one, three or six floats wide. Entity types other than node and element give count 0 and status
// 0.
int32_t DbGetFemFieldValues(int32_t id, int32_t* count, int32_t first, int32_t last, int32_t extras,
                            int32_t* extraCodes, int32_t* entityIds, int32_t* codes1, int32_t* codes2,
                            int32_t* codes3, int32_t* extraValues, float* values) {
  int32_t entityType = 0, fieldType = 0;
  if (int32_t st = fieldKinds(id, &entityType, &fieldType); st != 0) return st;
  if (entityType == kNodeEntity) return DbKeyedRecordsGet3(id, fieldType, count, first, last, entityIds, values);
  if (entityType == kElementEntity)
    return DbKeyedRecordsGet1(id, fieldType, count, first, last, extras, extraCodes, entityIds, codes1, codes2,
                              codes3, extraValues, values);
  *count = 0;
  return 0;
}

int32_t DbGetFemFieldValuesRange(int32_t id, int32_t* count, int32_t first, int32_t last, int32_t* extraCodes,
                                 int32_t* entityIds, int32_t* codes1, int32_t* codes2, int32_t* codes3,
                                 int32_t* extraValues, float* values) {
  return DbGetFemFieldValues(id, count, first, last, 1, extraCodes, entityIds, codes1, codes2, codes3, extraValues,
                             values);
}

int32_t DbGetFemFieldValuesFirst(int32_t id, int32_t* count, int32_t* extraCodes, int32_t* entityIds,
                                 int32_t* codes1, int32_t* codes2, int32_t* codes3, int32_t* extraValues,
                                 float* values) {
  return DbGetFemFieldValues(id, count, 0, 0, 1, extraCodes, entityIds, codes1, codes2, codes3, extraValues,
                             values);
}

// The extra arrays may be null because extras 0 keeps the element reader from touching them. Only
// position 0 of each record is read.
int32_t DbGetFemFieldValuesPlain(int32_t id, int32_t* count, int32_t* entityIds, int32_t* codes1, int32_t* codes2,
                                 int32_t* codes3, float* values) {
  return DbGetFemFieldValues(id, count, 0, 0, 0, nullptr, entityIds, codes1, codes2, codes3, nullptr, values);
}

namespace {

int32_t entityKinds(const char* source, int32_t id, int32_t* entityType, int32_t* fieldType) {
  return readField(fieldTexts(source, 30), id, [&](const Field& f) {
    *entityType = f.entityType();
    *fieldType = f.fieldType();
  });
}

}  // namespace

// *count is the room on entry. When more records match than fit, the two readers differ: the node
// reader stops and returns 0, while the element reader returns kDbMoreThanRoom with the arrays
// full.
int32_t gtflddfmbyent(int32_t id, int32_t* count, int32_t entityId, int32_t* extraCodes, int32_t* codes1,
                      int32_t* codes2, int32_t* codes3, int32_t* extraValues, float* values) {
  int32_t entityType = 0, fieldType = 0;
  if (int32_t st = entityKinds("db/fa/field/gtflddfmbyent", id, &entityType, &fieldType); st != 0) return st;
  if (entityType == kNodeEntity) return DbKeyedRecordsGetPair(id, entityId, fieldType, count, values);
  if (entityType == kElementEntity)
    return DbKeyedRecordsGetElemPair(id, fieldType, count, entityId, extraCodes, codes1, codes2, codes3,
                                     extraValues, values);
  return 0;
}

// *count is cleared before the field is read, so it is also 0 after a failed lookup.
int32_t ctflddfmbyent(int32_t id, int32_t entityId, int32_t* count) {
  int32_t entityType = 0, fieldType = 0;
  *count = 0;
  if (int32_t st = entityKinds("db/fa/field/ctflddfmbyent", id, &entityType, &fieldType); st != 0) return st;
  if (entityType == kNodeEntity) return DbKeyedCountPair(id, entityId, count);
  if (entityType == kElementEntity) return DbKeyedCountElemPair(id, entityId, count);
  return 0;
}
