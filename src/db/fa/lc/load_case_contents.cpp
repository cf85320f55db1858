/*
 * Reads load cases back, counts their LBC assignments and flattens combined load cases into one
 * list of LBCs. The expanded read takes the case's own assignments first and turns to the cases it
 * combines only when there are none. Counts come from the index of the assignment table, while the
 * entries are read from the load case's assignedLoadSets array, so the two must agree for each
 * case. Output arrays carry no size, so callers must size them beforehand. The C entry points
 * convert blank-padded text and call the same functions.
 */
#include "db/fa/lc/load_case_contents.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "db/fa/lc/jobs_steps.h"
#include "db/util/access_frame.h"
#include "db/util/model_rows.h"
#include "utilities/strings/padded_text.h"

namespace {

// Both limits leave out the terminator, so the local buffers are declared one character larger.
constexpr size_t kNameRoom = 80;
constexpr size_t kDescriptionRoom = 256;
// Stands for "no row" where that only means nothing to count.
constexpr int32_t kNothing = 1;

const DbBlockTexts kCountTexts{.source = "db/fa/lc/DbCountLbcByLoadCase",
                               .line = 41,
                               .abortText = "DbError during count - assigned_load_set",
                               .alertText = "DbAlert during count - assigned_load_set",
                               .notFound = kNothing};
const DbBlockTexts kCountByNameTexts{.source = "db/fa/lc/DbCountLbcByLoadCase",
                                     .line = 77,
                                     .abortText = "DbError during select - load_case",
                                     .alertText = "DbAlert during select - load_case",
                                     .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kGetTexts{.source = "db/fa/lc/DbGetLoadCase",
                             .line = 63,
                             .abortText = "DbError during select - load_case",
                             .alertText = "DbAlert during select - load_case",
                             .notFound = kDbNoSuchLoadCase};
const DbBlockTexts kDynamicTexts{.source = "db/fa/lc/DbGetLoadCase",
                                 .line = 92,
                                 .abortText = "DbError during select - load_case",
                                 .alertText = "DbAlert during select - load_case",
                                 .notFound = kDbNoDynamicLoadCase};

KdbResult lookupByName(const char* name, KdbRef<LoadCase>& lc) {
  KeyStructure key(*LoadCasename::key);
  LoadCasename(key).set_name(name);
  return Db::m_current->lookup(key, &lc);
}

}  // namespace

// Counts through the index on load case and LBC with only the load case set, so no assignment row
// has to be read. A case without assignments counts as 0, not as a failure, and count is written
// only on success.
int32_t DbCountLbcByLoadCase(KdbRef<LoadCase> loadCase, int32_t* count) {
  int32_t n = 0;
  int32_t st = DbRunBlockUnguarded(kCountTexts, [&](DbChain& c) {
    KeyStructure key(*AssignedLoadSetlc_l::key);
    DbValue(key, *AssignedLoadSetlc_l::a_loadCase).set(loadCase);
    BaseIter sets;
    c.then([&] { return Db::m_current->partialLookup(key, 1, &sets); });
    c.apply([&] { n = sets.getCount(); });
  });
  if (st == kNothing) st = 0;
  if (st != 0) return st;
  *count = n;
  return 0;
}

// A case's own assignments win: the combined cases are consulted only when its own count is 0.
int32_t DbCountLbcByLoadCaseName(const char* name, int32_t* count) {
  KdbRef<LoadCase> lc;
  int32_t st =
      DbRunBlockUnguarded(kCountByNameTexts, [&](DbChain& c) { c.then([&] { return lookupByName(name, lc); }); });
  if (st != 0) return st;
  *count = 0;
  if ((st = DbCountLbcByLoadCase(lc, count)) != 0) return st;
  if (*count >= 1) return 0;

  st = DbRunBlockUnguarded(kCountByNameTexts, [&](DbChain& c) { c.then([&] { return lookupByName(name, lc); }); });
  if (st != 0) return st;
  KdbRefVarArray<LoadCase> combined = lc.combinedCases();
  const int32_t cases = combined.getCount();
  // Adds the counts without removing repeats. Cases holding LBCs 4, 7 and 7, 9 give 4 here
  // although DbGetCombinedCaseLbcs lists 3, so the sum is an upper bound suited to sizing its
  // arrays.
  for (int32_t i = 0; i < cases; ++i) {
    int32_t n = 0;
    if ((st = DbCountLbcByLoadCase(combined.get(i), &n)) != 0) return st;
    *count += n;
  }
  return 0;
}

int32_t DbGetLoadCase(const char* name, int32_t* id, float* scale, int32_t* type, char* description,
                      int32_t* lbcCount, int32_t* lbcIds, float* lbcScales, int32_t* priorities, char* dynamicName,
                      float* mapVariable) {
  KdbRef<LoadCase> lc;
  // Texts are read into local buffers first, so a read that breaks off does not leave half a text
  // with the caller.
  char text[kDescriptionRoom + 1] = {};
  int32_t dynamicId = 0;
  bool read = false;
  int32_t st = DbRunBlock(kGetTexts, [&](DbChain& c) {
    c.then([&] { return lookupByName(name, lc); });
    c.apply([&] {
      *id = lc.id();
      if (scale) *scale = lc.scale();
      *type = lc.loadCaseType();
      *mapVariable = lc.mapVariable();
      DbCopyText(text, lc.description(), kDescriptionRoom);
      dynamicId = lc.dynamicLoadCase().id();
      read = true;
    });
  });
  if (st != 0) return st;
  // The block can return 0 although a warning was recorded, so the read flag and the SQL code are
  // tested too; otherwise the caller's buffer stays as it was. The copy includes the terminator,
  // at most 257 bytes.
  if (description && read && DbLastSqlCode == 0) std::memcpy(description, text, std::strlen(text) + 1);

  // An id of 0 or less means there is no dynamic load case, and the name is then set to empty.
  // With an id, a missing row has its own status, kDbNoDynamicLoadCase, which separates it from an
  // unknown load case.
  if (dynamicId > 0) {
    char dynamic[kNameRoom + 1] = {};
    bool named = false;
    st = DbRunBlock(kDynamicTexts, [&](DbChain& c) {
      KdbRef<LoadCase> d;
      c.then([&] { return LoadCase::lookup(d, dynamicId, Db::m_current); });
      c.apply([&] {
        DbCopyText(dynamic, d.name(), kNameRoom);
        named = true;
      });
    });
    if (st != 0) return st;
    if (dynamicName && named && DbLastSqlCode == 0) std::memcpy(dynamicName, dynamic, std::strlen(dynamic) + 1);
  } else if (dynamicName) {
    dynamicName[0] = '\0';
  }

  int32_t n = 0;
  if ((st = DbCountLbcByLoadCase(lc, &n)) != 0) return st;
  *lbcCount = n;
  // Entry i of each array describes the same assignment, in the order of the load case's slots.
  // lbcIds is required, the other two arrays are not.
  return DbRunBlock(kGetTexts, [&](DbChain&) {
    KdbRefVarArray<AssignedLoadSet> sets = lc.assignedLoadSets();
    for (int32_t i = 0; i < n; ++i) {
      KdbRef<AssignedLoadSet> set = sets.get(i);
      lbcIds[i] = set.lbc();
      if (lbcScales) lbcScales[i] = set.loadCaseLbcScale();
      if (priorities) priorities[i] = set.priority();
    }
  });
}

int32_t DbGetCombinedCaseLbcs(int32_t sumFlag, int32_t loadCaseId, int32_t* count, int32_t* lbcIds, float* scales,
                              int32_t* priorities) {
  return DbRunBlockUnguarded(kGetTexts, [&](DbChain& c) -> int32_t {
    KdbRef<LoadCase> lc;
    c.then([&] { return LoadCase::lookup(lc, loadCaseId, Db::m_current); });
    if (!c.ok()) return 0;
    KdbRefVarArray<LoadCase> combined = lc.combinedCases();
    const int32_t cases = combined.getCount();
    // Returns 0 without touching count, so a caller must set it beforehand; DbGetLoadCaseExpanded
    // arrives here with it at 0.
    if (cases == 0) return 0;
    KdbVarArray<double> factors = lc.combinedScales();
    int32_t listed = 0;
    for (int32_t k = 0; k < cases; ++k) {
      KdbRef<LoadCase> part = combined.get(k);
      // Factor k belongs to combined case k, so the two arrays must be kept in step.
      const double f = factors.get(k);
      const double s = part.scale();
      int32_t n = 0;
      if (int32_t st = DbCountLbcByLoadCase(part, &n); st != 0) return st;
      KdbRefVarArray<AssignedLoadSet> sets = part.assignedLoadSets();
      for (int32_t j = 0; j < n; ++j) {
        KdbRef<AssignedLoadSet> set = sets.get(j);
        const int32_t g = set.lbc();
        const double a = set.loadCaseLbcScale();
        // Searches the LBCs listed so far, which keeps the order of first appearance and lets each
        // LBC take one entry.
        int32_t at = 0;
        while (at < listed && lbcIds[at] != g) ++at;
        if (at < listed) {
          // Take LBC 7 with assignment scale 1, case scale 2 and factor 0.5 in one case, then 3, 1
          // and 2 in the next: 1 + 6 gives 7. Without sumFlag the entry stays at 1, the first
          // assignment scale. The priority is the first one in both modes.
          if (sumFlag && scales) scales[at] = static_cast<float>(scales[at] + a * s * f);
          continue;
        }
        lbcIds[listed] = g;
        if (scales) scales[listed] = static_cast<float>(sumFlag ? a * s * f : a);
        if (priorities) priorities[listed] = set.priority();
        ++listed;
      }
    }
    *count = listed;
    return 0;
  });
}

int32_t DbGetLoadCaseExpanded(const char* name, int32_t* id, int32_t* type, char* description, int32_t* lbcCount,
                              int32_t* lbcIds, char* dynamicName, float* mapVariable, int32_t* priorities) {
  int32_t st = DbGetLoadCase(name, id, nullptr, type, description, lbcCount, lbcIds, nullptr, priorities,
                             dynamicName, mapVariable);
  if (st != 0 || *lbcCount != 0) return st;
  // Reached only with status 0 and no own LBCs, so id is already valid. Scales are not asked for,
  // which makes the sum flag irrelevant.
  return DbGetCombinedCaseLbcs(0, *id, lbcCount, lbcIds, nullptr, priorities);
}

namespace {

std::string unpadded(const char* name, int32_t length) {
  // One character more than the field, for the terminator; the later resize drops what lies behind
  // it, so the string's length is that of the text.
  std::string text(size_t(std::max(length, 0)) + 1, '\0');
  utlFStrToCStr(length, length, name, text.data());
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

extern "C" {

void DB_COUNT_LBC_BY_LOAD_CASE(const char* name, const int32_t* nameLength, int32_t* count, int32_t* status) {
  *count = 0;
  *status = DbCountLbcByLoadCaseName(unpadded(name, *nameLength).c_str(), count);
}

void DB_GET_LOAD_CASE(const char* name, const int32_t* nameLength, int32_t* id, char* description, int32_t* type,
                      int32_t* lbcCount, int32_t* lbcIds, int32_t* priorities, char* dynamicName, int32_t* status) {
  // The buffers start out empty so that the conversions below have terminated text to work on even
  // when the read fails.
  char text[kDescriptionRoom + 1] = {}, dynamic[kNameRoom + 1] = {};
  float mapVariable = 0;
  *status = DbGetLoadCaseExpanded(unpadded(name, *nameLength).c_str(), id, type, text, lbcCount, lbcIds, dynamic,
                                  &mapVariable, priorities);
  utlCStrToFStr(int32_t(kDescriptionRoom), text, description);
  utlCStrToFStr(int32_t(kNameRoom), dynamic, dynamicName);
}

}  // extern "C"
