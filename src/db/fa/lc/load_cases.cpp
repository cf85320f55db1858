/*
 * Creates, finds, changes and lists load cases and keeps the active one in the control row.
 * Creation runs as a series of blocks: the name is checked, an id chosen, the dynamic case
 * resolved, the row inserted and the LBCs assigned, with an early return at the first failure.
 * Listing names relies on one file-wide scan, so DbFInitLoadCaseNames must run before
 * DbFGetNextLoadCaseName. The get-or-create entry point ties these together with the job
 * functions, and it may restart that scan itself.
 */
#include "db/fa/lc/load_cases.h"

#include <cctype>
#include <cstring>
#include <string>

#include "db/fa/lc/jobs_steps.h"
#include "db/pref/analysis_codes.h"
#include "db/util/access_frame.h"
#include "db/util/model_rows.h"
#include "utilities/strings/padded_text.h"

namespace {

// Both limits leave out the terminator, so a buffer for a name needs 81 bytes.
constexpr size_t kNameRoom = 80;
constexpr size_t kDescriptionRoom = 256;
// Stands for "no row" in blocks where that is the expected answer.
constexpr int32_t kAbsent = 1;

const DbBlockTexts kNameFreeTexts{.source = "db/fa/lc/fcrlc",
                                  .line = 71,
                                  .abortText = "DbError during select - load_case",
                                  .alertText = "DbAlert during select - load_case",
                                  .notFound = kAbsent};
const DbBlockTexts kDynamicTexts{.source = "db/fa/lc/fcrlc",
                                 .line = 95,
                                 .abortText = "DbError during select - load_case",
                                 .alertText = "DbAlert during select - load_case",
                                 .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kInsertTexts{.source = "db/fa/lc/fcrlc",
                                .line = 118,
                                .abortText = "DbError during insert - load_case",
                                .alertText = "DbAlert during insert - load_case"};
const DbBlockTexts kAssignTexts{.source = "db/fa/lc/fcrlc",
                                .line = 146,
                                .abortText = "DbError during insert - assigned_load_set",
                                .alertText = "DbAlert during insert - assigned_load_set"};
const DbBlockTexts kAddLbcTexts{.source = "db/fa/lc/fcrlclbc",
                                .line = 52,
                                .abortText = "DbError during insert - assigned_load_set",
                                .alertText = "DbAlert during insert - assigned_load_set"};
const DbBlockTexts kIdTexts{.source = "db/results/resload/DbGetLoadCaseId",
                            .line = 37,
                            .abortText = "DbAbort during select - load_case",
                            .alertText = "DbAlert during select - load_case",
                            .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kIdFromNameTexts{.source = "db/fa/lc/gtlcidnm",
                                    .line = 35,
                                    .abortText = "DbAbort during select - load_case",
                                    .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kActiveControlTexts{.source = "db/fa/lc/fgactvlc",
                                       .line = 48,
                                       .abortText = "DbAbort during record select - control_info table",
                                       .alertText = "DbAlert during select - control_info table",
                                       .notFound = kDbNoRowIsError};
const DbBlockTexts kActiveCaseTexts{.source = "db/fa/lc/fgactvlc",
                                    .line = 71,
                                    .abortText = "DbAbort during record select - load case table",
                                    .alertText = "DbAlert during select - load case table",
                                    .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kSetActiveCaseTexts{.source = "db/fa/lc/factvlc",
                                       .line = 44,
                                       .abortText = "DbAbort during select - load case table",
                                       .alertText = "DbAlert during select - load case table",
                                       .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kSetActiveControlTexts{.source = "db/fa/lc/factvlc",
                                          .line = 66,
                                          .abortText = "DbAbort during update - control info table",
                                          .alertText = "DbAlert during update - control info table",
                                          .notFound = kDbNoRowIsError};
const DbBlockTexts kModifyTexts{.source = "db/fa/lc/fmolc",
                                .line = 39,
                                .abortText = "DbError during select - load_case",
                                .alertText = "DbAlert during select - load_case",
                                .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kNextNameTexts{.source = "db/fa/lc/fgtallcn",
                                  .line = 57,
                                  .abortText = "DbAbort during fetch - load case table",
                                  .alertText = "DbAlert during fetch - load case table"};

// The position of the one name listing, shared by its callers. Starting a second listing replaces
// the first, and two interleaved ones would take names from each other.
struct NameScan {
  BaseIter names;
};
NameScan scan;

KdbResult lookupByName(const char* name, KdbRef<LoadCase>& lc) {
  KeyStructure key(*LoadCasename::key);
  LoadCasename(key).set_name(name);
  return Db::m_current->lookup(key, &lc);
}

// Adds the assignment of lbc to the load case; the new row goes to slot of
// assignedLoadSets (a new last slot for -1).
void assign(DbChain& c, KdbRef<LoadCase>& lc, int32_t lbc, int32_t priority, int32_t slot) {
  KdbRef<AssignedLoadSet> set;
  c.then([&] { return AssignedLoadSet::insert(set, lc, lbc, Db::m_current); });
  c.apply([&] {
    set.set_priority(priority);
    set.set_loadCaseLbcScale(1.0f);
    // The assignment is held twice: as a table row, which the counting goes by, and as an entry of
    // this array, which the reading goes by. Writing only one of them would make count and
    // contents disagree.
    KdbRefVarArray<AssignedLoadSet> sets = lc.assignedLoadSets();
    // With three slots in use, -1 becomes slot 3 and the array grows to 4. A slot of 0 or more
    // must already exist, which DbCreateLoadCase ensures by sizing the array first.
    if (slot < 0) {
      slot = sets.getCount();
      sets.setSize(slot + 1);
    }
    sets.set(slot, set);
  });
}

// Turns a fixed-length field into a string: it ends at the first null character if there is one,
// then loses its trailing blanks, so "AB  " of length 4 becomes "AB". Leading blanks stay, and a
// length of 0 or less gives an empty string.
std::string trimmed(const char* text, int32_t length) {
  std::string s(text, length > 0 ? static_cast<size_t>(length) : 0);
  size_t end = s.find('\0');
  if (end != std::string::npos) s.resize(end);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int32_t DbCreateLoadCase(const char* name, int32_t type, const char* description, int32_t lbcCount,
                         const int32_t* lbcIds, const char* dynamicName, float mapVariable, const int32_t* priorities,
                         int32_t* id) {
  KdbRef<LoadCase> lc;
  // The lookup is expected to fail: a row found means the name is taken, kAbsent lets creation go
  // on, and any other status is a real failure.
  int32_t st = DbRunBlock(kNameFreeTexts, [&](DbChain& c) { c.then([&] { return lookupByName(name, lc); }); });
  if (st == 0) return kDbLoadCaseExists;
  if (st != kAbsent) return st;

  int32_t newId = 0;
  // The new id is one above the highest: 7 gives 8, and an empty table, reported as 0, gives 1.
  DbGetMaxLoadCaseId(&newId);
  newId += 1;

  int32_t dynamicId = 0;
  // The dynamic name counts only for type 0 and is ignored for other types. It is resolved before
  // the insert, so an unknown name returns without having created a load case.
  if (type == 0 && dynamicName && dynamicName[0] != '\0') {
    st = DbRunBlock(kDynamicTexts, [&](DbChain& c) {
      KdbRef<LoadCase> dynamic;
      c.then([&] { return lookupByName(dynamicName, dynamic); });
      c.apply([&] { dynamicId = dynamic.id(); });
    });
    if (st != 0) return st;
  }

  st = DbRunBlock(kInsertTexts, [&](DbChain& c) {
    c.then([&] { return LoadCase::insert(lc, newId, name, Db::m_current); });
    c.apply([&] {
      lc.set_loadCaseType(type);
      lc.set_description(description ? description : "");
      lc.set_mapVariable(mapVariable);
      lc.set_scale(1.0f);
      KdbRef<LoadCase> dynamic;
      // The result is tested here and kept out of the chain, so a dynamic case that cannot be read
      // leaves the link unset without failing the insert.
      if (dynamicId > 0 && LoadCase::lookup(dynamic, dynamicId, Db::m_current) == KdbResult::Success)
        lc.set_dynamicLoadCase(dynamic);
      // Makes slots 0 to lbcCount - 1 ahead of the loop below, which fills them by index.
      if (lbcCount > 0) lc.assignedLoadSets().setSize(lbcCount);
    });
  });
  if (st != 0) return st;

  // Slot i takes entry i, so the caller's order is kept; without a priorities array each
  // assignment gets priority 0. The id is handed out only after the loop, so a failed assignment
  // leaves the caller's id unset.
  for (int32_t i = 0; i < lbcCount; ++i) {
    st = DbRunBlock(kAssignTexts,
                    [&](DbChain& c) { assign(c, lc, lbcIds[i], priorities ? priorities[i] : 0, i); });
    if (st != 0) return st;
  }
  *id = newId;
  return 0;
}

int32_t DbFCreateLoadCase(const char* name, int32_t type, const char* description, int32_t lbcCount,
                          const int32_t* lbcIds, const char* dynamicName, double mapVariable,
                          const int32_t* priorities, int32_t* id) {
  return DbCreateLoadCase(name, type, description, lbcCount, lbcIds, dynamicName, static_cast<float>(mapVariable),
                          priorities, id);
}

// Adds one LBC in a new last slot, with scale 1.
int32_t DbAddLbcToLoadCase(int32_t loadCaseId, int32_t lbcId, int32_t priority) {
  return DbRunBlock(kAddLbcTexts, [&](DbChain& c) -> int32_t {
    KdbRef<LoadCase> lc;
    c.then([&] { return LoadCase::lookup(lc, loadCaseId, Db::m_current); });
    // A combining case may have no LBCs of its own: readers look at the combined cases only when
    // the own count is 0, so a single own assignment would hide all of them.
    if (c.ok() && lc.combinedCases().getCount() >= 1) return kDbLoadCaseCombines;
    assign(c, lc, lbcId, priority, -1);
    return 0;
  });
}

// id may be null, which makes this a plain test for whether the name exists.
int32_t DbGetLoadCaseId(const char* name, int32_t* id) {
  return DbRunBlock(kIdTexts, [&](DbChain& c) {
    KdbRef<LoadCase> lc;
    c.then([&] { return lookupByName(name, lc); });
    c.apply([&] {
      if (id) *id = lc.id();
    });
  });
}

// The same lookup as DbGetLoadCaseId, but here id must not be null.
int32_t DbFGetLoadCaseIdFromName(const char* name, int32_t* id) {
  return DbRunBlockUnguarded(kIdFromNameTexts, [&](DbChain& c) {
    KdbRef<LoadCase> lc;
    c.then([&] { return lookupByName(name, lc); });
    c.apply([&] { *id = lc.id(); });
  });
}

// Goes from the control row to the active id and from there to the name. The name is read into a
// local buffer first; the caller's must hold 81 bytes.
int32_t DbFGetActiveLoadCase(char* name) {
  int32_t activeId = 0;
  int32_t st = DbRunBlock(kActiveControlTexts, [&](DbChain& c) -> int32_t {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    if (!c.ok()) return 0;
    activeId = control.activeLoadCase().id();
    // An id of 0 means no load case is active, reported with the same status as an active id whose
    // row is gone.
    return activeId == 0 ? kDbNoSuchLoadCase : 0;
  });
  if (st != 0) return st;
  char read[kNameRoom + 1] = {};
  bool found = false;
  st = DbRunBlock(kActiveCaseTexts, [&](DbChain& c) {
    KdbRef<LoadCase> lc;
    c.then([&] { return LoadCase::lookup(lc, activeId, Db::m_current); });
    c.apply([&] {
      DbCopyText(read, lc.name(), kNameRoom);
      found = true;
    });
  });
  // A warning or an engine exception leaves the caller's buffer as it was.
  if (st == 0 && found && DbLastSqlCode == 0) std::memcpy(name, read, std::strlen(read) + 1);
  return st;
}

// Looks the load case up first, so an unknown name returns before the control row is touched and
// the active case stays as it was.
int32_t DbFSetActiveLoadCase(const char* name) {
  KdbRef<LoadCase> lc;
  int32_t st = DbRunBlock(kSetActiveCaseTexts, [&](DbChain& c) { c.then([&] { return lookupByName(name, lc); }); });
  if (st != 0) return st;
  return DbRunBlock(kSetActiveControlTexts, [&](DbChain& c) {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    c.apply([&] { control.set_activeLoadCase(lc); });
  });
}

// Replaces the whole description; a null one clears it.
int32_t DbFModifyLoadCase(int32_t loadCaseId, const char* description) {
  // An unknown id is its own status: nothing was changed.
  return DbRunBlockUnguarded(kModifyTexts, [&](DbChain& c) {
    KdbRef<LoadCase> lc;
    c.then([&] { return LoadCase::lookup(lc, loadCaseId, Db::m_current); });
    c.apply([&] { lc.set_description(description ? description : ""); });
  });
}

// Reports 0 for an empty table and also when the engine throws, and its status is 0 in both cases.
// With 8 as the next free id the result is 7.
int32_t DbGetMaxLoadCaseId(int32_t* maxId) {
  try {
    *maxId = DbNextFreeId(*LoadCaseid::key) - 1;
  } catch (const KdbException&) {
    *maxId = 0;
  }
  // Clears the code because later reads test it before they copy their text out; a leftover value
  // would hold those copies back.
  DbLastSqlCode = 0;
  return 0;
}

// The status is 0 even when the engine throws, so callers should set count beforehand, as the
// get-or-create function does with 0.
int32_t DbCountLoadCases(int32_t* count) {
  try {
    Db::m_current->getCount(*LoadCase::entity, count);
  } catch (const KdbException&) {
  }
  DbLastSqlCode = 0;
  return 0;
}

int32_t DbFInitLoadCaseNames() {
  KdbResult r = KdbResult::Success;
  try {
    KeyStructure none(*LoadCasename::key);
    // No key field is used, so the scan runs over the whole name index. The outcome goes to
    // DbLastSqlCode, as the return value is 0 in any case.
    r = Db::m_current->partialLookup(none, 0, &scan.names);
  } catch (const KdbException&) {
  }
  DbLastSqlCode = r.SQLCode();
  return 0;
}

int32_t DbFGetNextLoadCaseName(char* name) {
  // The scan's end is its own status, not an SQL code to report.
  return DbRunBlock(kNextNameTexts, [&](DbChain& c) -> int32_t {
    KdbRef<LoadCase> lc;
    // At the end the scan is emptied and name is left unwritten, so callers must test for
    // kDbNoMoreNames before using the buffer.
    if (c.then([&] { return scan.names.next(&lc); }) == KdbResult::EndOfIteration) {
      scan.names.empty();
      return kDbNoMoreNames;
    }
    c.apply([&] { DbCopyText(name, lc.name(), kNameRoom); });
    return 0;
  });
}

// Tries four ways in turn: the job's load case at the given position, the exact name, for code id
// 1 a name match that ignores the stored name's case, and at last a new load case. Only the
// not-found statuses lead on to the next way; other failures are returned with id 0.
extern "C" int32_t DB_GET_OR_CREATE_LOAD_CASE(const char* codeName, const int32_t* codeNameLength,
                                              const char* jobName, const int32_t* jobNameLength,
                                              const int32_t* position, char* loadCaseName,
                                              const int32_t* loadCaseNameLength, const int32_t* type,
                                              const char* description, const int32_t* descriptionLength,
                                              int32_t* id) {
  *id = 0;
  const std::string code = trimmed(codeName, *codeNameLength);
  const std::string job = trimmed(jobName, *jobNameLength);
  // Cut to what a load case stores, so the searches below compare with the same 80 characters that
  // a creation would use.
  const std::string wanted = trimmed(loadCaseName, *loadCaseNameLength).substr(0, kNameRoom);
  const std::string text = trimmed(description, *descriptionLength).substr(0, kDescriptionRoom);

  int32_t codeId = 0;
  int32_t st = DbFGetAnalysisCodeId(code.c_str(), &codeId);
  // An unknown code is no failure here; it only skips the search by job and goes on by name.
  if (st != 0 && st != kDbNoSuchAnalysisCode) return st;
  if (st == 0) {
    int32_t jobId = 0;
    st = DbGetIdGivenJobNameCode(codeId, job.c_str(), &jobId);
    if (st == 0) st = DbFGetLoadCaseForACode(codeId, job.c_str(), *position, id);
    if (st == 0) {
      // Only a text containing ";-" replaces the description of a load case found through its job:
      // "Wing;-Gust" is stored, "Wing" leaves the old one in place.
      if (text.find(";-") != std::string::npos) DbFModifyLoadCase(*id, text.c_str());
      return 0;
    }
    *id = 0;
    // A missing job or load case leads on to the search by name; other failures end the call.
    if (st != kDbNoSuchLoadCase && st != kDbNoSuchAnalysisCode && st != kDbNoSuchJob) return st;
  }

  st = DbFGetLoadCaseIdFromName(wanted.c_str(), id);
  // Both a hit and a real failure return here, and just the not-found status passes on.
  if (st != kDbNoSuchLoadCase) {
    if (st != 0) *id = 0;
    return st;
  }
  *id = 0;

  if (codeId == 1) {
    int32_t count = 0;
    DbCountLoadCases(&count);
    DbFInitLoadCaseNames();
    // The count limits the loop, and the scan may still end earlier, which the kDbNoMoreNames test
    // handles.
    for (int32_t i = 0; i < count; ++i) {
      char stored[kNameRoom + 1] = {};
      st = DbFGetNextLoadCaseName(stored);
      if (st == kDbNoMoreNames) break;
      if (st != 0) return st;
      // Only the stored name is folded to upper case and stripped at both ends: stored " Gust
      // load" becomes "GUST LOAD", which matches a wanted "GUST LOAD" but not "Gust Load".
      std::string blind(stored);
      for (char& ch : blind) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // For a name of blanks only, the search finds nothing and returns npos, so the erase empties
      // the whole string.
      blind.erase(0, blind.find_first_not_of(' '));
      while (!blind.empty() && blind.back() == ' ') blind.pop_back();
      if (blind != wanted) continue;
      // Gives the caller the stored spelling in place of its own, so that later exact lookups by
      // that name succeed. The lookup below likewise needs the stored form, not the folded one.
      utlCStrToFStr(*loadCaseNameLength, stored, loadCaseName);
      st = DbFGetLoadCaseIdFromName(stored, id);
      if (st == 0) return 0;
      *id = 0;
      // If the row is gone by now, the loop ends and a new load case is created; other failures
      // are returned.
      if (st != kDbNoSuchLoadCase) return st;
      break;
    }
  }

  // The new case starts without LBCs and, through the empty dynamic name, without a dynamic case
  // even for type 0.
  st = DbCreateLoadCase(wanted.c_str(), *type, text.c_str(), 0, nullptr, "", 0.0f, nullptr, id);
  if (st != 0) *id = 0;
  return st;
}
