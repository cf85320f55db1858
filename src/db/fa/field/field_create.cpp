/*
 * Creates fields: a Field row with the common attributes, then one row with the definition, which
 * is function texts, a value table or a finite-element reference. DbCreateField first checks the
 * dynamic variable and the name, then settles the id, and only then writes. The definition is
 * written in a second block that looks the new field up again by id, so the Field row has to come
 * first. DbFCreateField is the same path without a dynamic variable, and DbCreateGeneralField adds
 * term rows to a field that already exists. Each block reports through its own texts, and its
 * notFound entry decides what a missing row means.
 */
#include "db/fa/field/field_create.h"

#include "db/fa/fa_status.h"
#include "db/util/access_frame.h"
#include "platform/schema/tables.h"

#include <vector>

namespace {

constexpr const char* kCrField = "db/fa/field/crfield";

// Sizes a variable array and fills it from values (none: zeros). The
// values go in one write of the column: a write a value would store the
// whole column each time.
void fillArray(KdbVarArray<float> a, int32_t n, const float* values) {
  // A negative count is taken as zero, which also keeps the pointer range below valid. A non-null
  // values must hold at least n floats.
  if (n < 0) n = 0;
  if (!values) {
    a.setSize(n);
    return;
  }
  // Appending starts at the end of the array, so old entries are cleared first and values[0] lands
  // at the front.
  if (a.getCount() != 0) a.setSize(0);
  const std::vector<double> column(values, values + n);
  a.appendReals(column.data(), n);
}

// Without a dynamic variable (0) the count must not be positive: 0 with ndyn 2 gives
// kFieldDynBadCount. With one, the field must have object 0 and a table definition, the variable
// must be 13 or 14, and ndyn at least 1. The tests run in that order, so a wrong definition type
// is reported before a wrong count.
int32_t checkDynamicVariable(int32_t fieldObject, int32_t fieldDefnType, int32_t spatialDynVar, int32_t ndyn) {
  if (spatialDynVar == 0) return ndyn > 0 ? kFieldDynBadCount : 0;
  if (fieldObject != 0 || fieldDefnType != kFieldDefnTable) return kFieldDynNotPlainTable;
  if (spatialDynVar != 13 && spatialDynVar != 14) return kFieldDynBadVariable;
  return ndyn < 1 ? kFieldDynBadCount : 0;
}

// Missing is the good outcome here, so the block maps no row to kDbNoRowGoesOn and the function
// turns that into 0. The name is refused when both the status and the SQL code are 0. The SQL code
// is that of the last database call, so no other call may come between the block and the test.
int32_t checkNameFree(const char* name) {
  static const DbBlockTexts texts{.source = kCrField, .line = 60, .abortText = "DbError during select - field",
                                  .alertText = "DbAlert during select - field", .notFound = kDbNoRowGoesOn};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KeyStructure k(*Fieldname::key);
    Fieldname(k).set_name(name);
    KdbRef<Field> f;
    c.then([&] { return Db::m_current->lookup(k, &f); });
  });
  if (st == kDbNoRowGoesOn) return 0;
  if (st != 0) return st;
  // Found, or an engine exception: the name counts as taken.
  return DbLastSqlCode == 0 ? kFieldNameInUse : 0;
}

// A given id below the largest that names a finite-element field is taken.
int32_t checkGivenId(int32_t id) {
  // Both lookups must succeed for the id to be refused. An id with no Field row, or with one that
  // has no FieldFem row, ends as no row and passes; an id held by another kind of field is
  // therefore met only by the insert in DbCreateField.
  static const DbBlockTexts texts{.source = kCrField, .line = 90, .abortText = "DbAbort during select - field_fem table",
                                  .alertText = "DbAlert during select - field_fem table",
                                  .notFound = kDbNoRowGoesOn};
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Field> f;
    KdbRef<FieldFem> fem;
    c.then([&] { return Field::lookup(f, id, Db::m_current); });
    c.then([&] { return FieldFem::lookup(fem, f, Db::m_current); });
  });
  if (st == kDbNoRowGoesOn) return 0;
  if (st != 0) return st;
  return DbLastSqlCode == 0 ? kDbStatusDuplicateKey : 0;
}

}  // namespace

// Number of values stored for each table point: three for type 1, two for type 10, one for any
// other type.
int32_t fieldTableComponents(int32_t fieldType) {
  if (fieldType == 1) return 3;
  if (fieldType == 10) return 2;
  return 1;
}

// Only the sizes of the first nvar variables count. Type 1 with nvar 2, nx 4 and ny 3 has 12
// points and 36 values; with a dynamic variable and ndyn 5 that becomes 180. An nvar outside 1 to
// 3 gives 0. The caller's vals array must hold this many floats, because DbCreateField copies that
// many.
int32_t fieldTableValueCount(int32_t fieldType, int32_t nvar, int32_t nx, int32_t ny, int32_t nz,
                             int32_t spatialDynVar, int32_t ndyn) {
  int32_t points = 0;
  if (nvar == 1) points = nx;
  else if (nvar == 2) points = nx * ny;
  else if (nvar == 3) points = nx * ny * nz;
  int32_t n = fieldTableComponents(fieldType) * points;
  if (spatialDynVar != 0) n *= ndyn;
  return n;
}

// With no fields at all the result is 0 and the status success, so the first automatic id is 1.
int32_t gtmaxfld(int32_t* largest) {
  static const DbBlockTexts texts{.source = "db/fa/field/gtmaxfld", .line = 30,
                                  .abortText = "DbError during fetch - field",
                                  .alertText = "DbAlert during fetch - field", .notFound = kDbNoRowGoesOn};
  int32_t found = 0;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KeyStructure k(*Fieldid::key);
    c.then([&] { return Db::m_current->lookupMax(&k, 0, nullptr); });
    // The maximum comes back in the key itself, so it is read from there and not from a row.
    c.apply([&] { found = Fieldid(k).id(); });
  });
  *largest = found;
  return st == kDbNoRowGoesOn ? 0 : st;
}

// The id goes both ways: 0 asks for a new one, and the chosen number is stored in it before the
// row is written, so it stays changed even if a later step fails. The meaning of size1 to size3
// depends on the definition type: text sizes for a function, group and result ids for a
// finite-element field, unused for a table.
int32_t DbCreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType, int32_t entityType,
                      int32_t entityId, int32_t extrapolationOption, int32_t cidType, int32_t cid,
                      int32_t fieldDefnType, int32_t nvar, int32_t ivar1, int32_t ivar2, int32_t ivar3,
                      int32_t size1, int32_t size2, int32_t size3, const char* fn1, const char* fn2,
                      const char* fn3, int32_t linearDefn, int32_t spatialDynVar, int32_t ndyn, int32_t nx,
                      int32_t ny, int32_t nz, const float* dynvals, const float* xvals, const float* yvals,
                      const float* zvals, const float* vals) {
  // Both checks come before the id is chosen, so a refused call leaves the caller's id and the
  // database unchanged.
  if (int32_t st = checkDynamicVariable(fieldObject, fieldDefnType, spatialDynVar, ndyn); st != 0) return st;
  if (int32_t st = checkNameFree(name); st != 0) return st;

  int32_t largest = 0;
  if (int32_t st = gtmaxfld(&largest); st != 0) return st;
  // With a largest id of 41, a request for 0 becomes 42. A given id above 41 can't be in use and
  // needs no lookup; one from 1 to 40 is checked.
  if (*id == 0) {
    *id = largest + 1;
  } else if (*id > 0 && *id < largest) {
    if (int32_t st = checkGivenId(*id); st != 0) return st;
  }
  const int32_t fieldId = *id;

  // A negative frame id means no frame; a frame id that names no frame writes
  // nothing.
  static const DbBlockTexts rowTexts{.source = kCrField, .line = 140, .abortText = "DbAbort during insert - field",
                                     .alertText = "DbAlert during insert - field"};
  int32_t st = DbRunBlock(rowTexts, [&](DbChain& c) -> int32_t {
    KdbRef<CoordinateFrame> frame;
    KdbRef<Field> f;
    // Frame 0 is looked up like any other id. The lookup stands before the insert so that an
    // unknown frame returns with no Field row made.
    if (cid >= 0 && c.then([&] { return CoordinateFrame::lookup(frame, cid, Db::m_current); }) == KdbResult::NoRow)
      return kFieldNoSuchFrame;
    c.then([&] { return Field::insert(f, fieldId, name, Db::m_current); });
    c.apply([&] {
      f.set_fieldObject(static_cast<int16_t>(fieldObject));
      f.set_fieldType(static_cast<int16_t>(fieldType));
      f.set_entityType(static_cast<int16_t>(entityType));
      f.set_entityId(entityId);
      f.set_extrapolationOption(extrapolationOption);
      f.set_cidType(static_cast<int16_t>(cidType));
      // Without a frame the handle was never filled, so the reference is left unset.
      if (cid >= 0) f.set_cid(frame);
      f.set_nvar(nvar);
      f.set_ivar1(ivar1);
      f.set_ivar2(ivar2);
      f.set_ivar3(ivar3);
      f.set_fieldDefnType(static_cast<int16_t>(fieldDefnType));
      f.set_spatialDynVar(spatialDynVar);
    });
    return 0;
  });
  // The definition row hangs on the Field row, so nothing more is tried once that has failed.
  if (st != 0) return st;

  if (fieldDefnType == kFieldDefnFunction) {
    static const DbBlockTexts texts{.source = kCrField, .line = 170,
                                    .abortText = "DbAbort during insert - field_function"};
    // The field handle of the block above was local to it, so the row is found again by id.
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<FieldFunction> fn;
      c.then([&] { return Field::lookup(f, fieldId, Db::m_current); });
      c.then([&] { return FieldFunction::insert(fn, f, Db::m_current); });
      c.apply([&] {
        // The sizes are stored as the caller gives them; they are not compared with the texts.
        fn.set_fn1_size(size1);
        fn.set_fn2_size(size2);
        fn.set_fn3_size(size3);
        fn.set_fn1(fn1 ? fn1 : "");
        fn.set_fn2(fn2 ? fn2 : "");
        fn.set_fn3(fn3 ? fn3 : "");
      });
    });
  }
  if (fieldDefnType == kFieldDefnTable) {
    // Anything but success is an error here, a missing field included.
    static const DbBlockTexts texts{.source = kCrField, .line = 190,
                                    .abortText = "DbAbort during insert - create field table",
                                    .alertText = "DbAbort during insert - create field table",
                                    .notFound = kDbNoRowIsError};
    // Worked out from the same arguments that were stored on the Field row, so the length of vals
    // agrees with its type and variable count.
    const int32_t count = fieldTableValueCount(fieldType, nvar, nx, ny, nz, spatialDynVar, ndyn);
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<FieldTable> t;
      c.then([&] { return Field::lookup(f, fieldId, Db::m_current); });
      c.then([&] { return FieldTable::insert(t, f, Db::m_current); });
      c.apply([&] {
        t.set_linear_defn(static_cast<int16_t>(linearDefn));
        fillArray(t.vals(), count, vals);
        // The axis arrays follow their own counts, whatever nvar is: ny 2 stores two y values even
        // for a table of one variable. A null array with a positive count is stored as that many
        // zeros.
        fillArray(t.dynvals(), ndyn, dynvals);
        fillArray(t.xvals(), nx, xvals);
        fillArray(t.yvals(), ny, yvals);
        fillArray(t.zvals(), nz, zvals);
      });
    });
  }
  if (fieldDefnType == kFieldDefnFem) {
    static const DbBlockTexts texts{.source = kCrField, .line = 215, .abortText = "DbAbort during insert - field_fem",
                                    .alertText = "DbAlert during insert - field_fem"};
    return DbRunBlock(texts, [&](DbChain& c) {
      KdbRef<Field> f;
      KdbRef<Group> group;
      KdbRef<FieldFem> fem;
      c.then([&] { return Field::lookup(f, fieldId, Db::m_current); });
      // Here size1 is a group id. The group is looked up before the insert, as the new row must
      // refer to it.
      c.then([&] { return Group::lookup(group, size1, Db::m_current); });
      c.then([&] { return FieldFem::insert(fem, f, Db::m_current); });
      c.apply([&] {
        fem.set_group(group);
        fem.set_fieldResElemId(size2);
        fem.set_fieldResNodeId(size3);
      });
    });
  }
  // Any other definition type gets the Field row alone.
  return 0;
}

int32_t DbFCreateField(int32_t* id, const char* name, int32_t fieldObject, int32_t fieldType, int32_t entityType,
                       int32_t entityId, int32_t extrapolationOption, int32_t cidType, int32_t cid,
                       int32_t fieldDefnType, int32_t nvar, int32_t ivar1, int32_t ivar2, int32_t ivar3,
                       int32_t size1, int32_t size2, int32_t size3, const char* fn1, const char* fn2,
                       const char* fn3, int32_t linearDefn, int32_t nx, int32_t ny, int32_t nz,
                       const float* xvals, const float* yvals, const float* zvals, const float* vals) {
  // Passing 0 for the variable and its count satisfies checkDynamicVariable, leaves the value
  // count unmultiplied and gives an empty dynvals array.
  return DbCreateField(id, name, fieldObject, fieldType, entityType, entityId, extrapolationOption, cidType, cid,
                       fieldDefnType, nvar, ivar1, ivar2, ivar3, size1, size2, size3, fn1, fn2, fn3, linearDefn, 0,
                       0, nx, ny, nz, nullptr, xvals, yvals, zvals, vals);
}

// Adds one term row, keyed by the field and termId. A termFieldId of 0 or less means the term
// refers to no field; a positive one must name an existing field.
int32_t DbCreateGeneralField(int32_t fieldId, int32_t termFieldId, int32_t termFunctionType, int32_t termId,
                             int32_t dataLength, const char* data) {
  static const DbBlockTexts texts{.source = "db/fa/field/DbCrtGenFld", .line = 40,
                                  .abortText = "DbAbort  - insert into field_general",
                                  .alertText = "DbAlert - insert into field_general"};
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Field> f, term;
    KdbRef<FieldGeneral> g;
    c.then([&] { return Field::lookup(f, fieldId, Db::m_current); });
    if (termFieldId > 0) c.then([&] { return Field::lookup(term, termFieldId, Db::m_current); });
    // Comes after both lookups, so that the row is inserted only when the fields it refers to have
    // been found.
    c.then([&] { return FieldGeneral::insert(g, f, termId, Db::m_current); });
    c.apply([&] {
      if (termFieldId > 0) g.set_termField(term);
      g.set_termFunctionType(termFunctionType);
      // The length is stored as given and not measured from data, so the caller has to keep the
      // two in agreement.
      g.set_fieldDataLength(dataLength);
      g.set_fieldData(data ? data : "");
    });
  });
}
