/*
 * Looks up analysis codes and types by name, links a default type to a code, and reads the model's
 * default code and type from the control row. Names are resolved through each table's name key,
 * while the defaults are references followed from a row already found. A reference that is null
 * gets an answer of its own, so callers can tell an unset default from a row that does not exist.
 */
#include "db/pref/analysis_codes.h"

#include "db/util/access_frame.h"
#include "db/util/model_rows.h"

namespace {

constexpr size_t kNameRoom = 32;

const DbBlockTexts kCodeByName{.source = "db/pref/fgetacid",
                               .line = 38,
                               .abortText = "DbAbort during select on name - analysis code table",
                               .alertText = "DbAlert during select on name - analysis code table",
                               .notFound = kDbNoSuchAnalysisCode};
const DbBlockTexts kTypeByName{.source = "db/pref/fgetatid",
                               .line = 38,
                               .abortText = "DbAbort during select on name - analysis type table",
                               .alertText = "DbAlert during select on name - analysis type table",
                               .notFound = kDbNoSuchAnalysisType};
// There is no notFound code here because two tables are searched: the block's body answers each
// missing row itself, with a different code.
const DbBlockTexts kSetTypeForCode{.source = "db/pref/fstat4ac",
                                   .line = 52,
                                   .abortText = "DbAbort during select - analysis type",
                                   .alertText = "DbAlert during select - analysis type"};
const DbBlockTexts kTypeForCode{.source = "db/pref/fgtat4ac",
                                .line = 47,
                                .abortText = "DbAbort during fetch - analysis code table",
                                .alertText = "DbAlert during select - analysis code table",
                                .notFound = kDbNoSuchAnalysisCode};
// The control row must exist: no row is an error there.
const DbBlockTexts kDefaultCode{.source = "db/pref/fgancode",
                                .line = 41,
                                .abortText = "DbAbort during record select - control_info table",
                                .alertText = "DbAlert during select - control_info table",
                                .notFound = kDbNoRowIsError};
const DbBlockTexts kDefaultType{.source = "db/pref/fgantype",
                                .line = 41,
                                .abortText = "DbAbort during record select - control_info table",
                                .alertText = "DbAlert during select - control_info table",
                                .notFound = kDbNoRowIsError};

// Table and NameKey must belong together, since the key picks the index and the row is received as
// a Table. With a null id the call just tests whether the name exists.
template <class Table, class NameKey>
int32_t idByName(const DbBlockTexts& texts, const char* name, int32_t* id) {
  return DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Table> row;
    KeyStructure key(*NameKey::key);
    NameKey(key).set_name(name);
    c.then([&] { return Db::m_current->lookup(key, &row); });
    c.apply([&] {
      if (id) *id = row.id();
    });
  });
}

// One default of the control row: the code's name or id, or the type's name.
template <class Read>
int32_t controlDefault(const DbBlockTexts& texts, bool type, Read&& read) {
  // type selects which reference is tested for null, so it must match the one that read follows. A
  // mismatch would let read follow a reference that was never checked.
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    if (!c.ok()) return 0;
    // read runs only past this test, which is why the callbacks below use the reference without
    // testing it again.
    if (type ? control.defaultAnalType_is_null() : control.defaultAnalCode_is_null()) return kDbNoDefault;
    read(control);
    return 0;
  });
}

}  // namespace

int32_t DbFGetAnalysisCodeId(const char* codeName, int32_t* codeId) {
  return idByName<AnalysisCode, AnalysisCodename>(kCodeByName, codeName, codeId);
}

int32_t DbFGetAnalysisTypeId(const char* typeName, int32_t* typeId) {
  return idByName<AnalysisType, AnalysisTypename>(kTypeByName, typeName, typeId);
}

// Both names are resolved before anything is changed, so an unknown name leaves the code's default
// type as it was. The code is looked up first: when both names are unknown, the answer is
// kDbNoSuchAnalysisCode.
int32_t DbFSetAnalysisTypeForACode(const char* codeName, const char* typeName) {
  return DbRunBlock(kSetTypeForCode, [&](DbChain& c) -> int32_t {
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisType> type;
    KeyStructure codeKey(*AnalysisCodename::key);
    AnalysisCodename(codeKey).set_name(codeName);
    if (c.then([&] { return Db::m_current->lookup(codeKey, &code); }) == KdbResult::NoRow)
      return kDbNoSuchAnalysisCode;
    KeyStructure typeKey(*AnalysisTypename::key);
    AnalysisTypename(typeKey).set_name(typeName);
    if (c.then([&] { return Db::m_current->lookup(typeKey, &type); }) == KdbResult::NoRow)
      return kDbNoSuchAnalysisType;
    // The default is stored as a reference to the type's row, not as its name;
    // DbFGetAnalysisTypeForACode follows it back.
    c.apply([&] { code.set_defaultAnalType(type); });
    return 0;
  });
}

// An unknown code and a code without a default type give different answers, kDbNoSuchAnalysisCode
// and kDbNoSuchAnalysisType. In both cases typeName is not written.
int32_t DbFGetAnalysisTypeForACode(const char* codeName, char* typeName) {
  return DbRunBlock(kTypeForCode, [&](DbChain& c) -> int32_t {
    KdbRef<AnalysisCode> code;
    KeyStructure key(*AnalysisCodename::key);
    AnalysisCodename(key).set_name(codeName);
    c.then([&] { return Db::m_current->lookup(key, &code); });
    if (!c.ok()) return 0;
    if (code.defaultAnalType_is_null()) return kDbNoSuchAnalysisType;
    DbCopyText(typeName, code.defaultAnalType().name(), kNameRoom);
    return 0;
  });
}

// codeName may be null; the result then still tells whether a default code is set, with
// kDbNoDefault when it is not.
int32_t DbFGetDefaultAnalysisCode(char* codeName) {
  return controlDefault(kDefaultCode, false, [&](const KdbRef<ControlInfo>& control) {
    if (codeName) DbCopyText(codeName, control.defaultAnalCode().name(), kNameRoom);
  });
}

// Shares its texts and null test with the name variant, so both give the same answer for the same
// control row.
int32_t DbFGetDefaultAnalysisCodeId(int32_t* codeId) {
  return controlDefault(kDefaultCode, false, [&](const KdbRef<ControlInfo>& control) {
    if (codeId) *codeId = control.defaultAnalCode().id();
  });
}

// The default type is the control row's own reference, not the default type of the default code,
// so it can differ from what DbFGetAnalysisTypeForACode gives for that code.
int32_t DbFGetDefaultAnalysisType(char* typeName) {
  return controlDefault(kDefaultType, true, [&](const KdbRef<ControlInfo>& control) {
    if (typeName) DbCopyText(typeName, control.defaultAnalType().name(), kNameRoom);
  });
}
