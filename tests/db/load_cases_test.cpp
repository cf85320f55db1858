// Load cases: creation with LBC assignments, the active load case, the name
// scan, modification, and reading a load case back with its LBCs or those
// of the cases it combines.
#include <cstring>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "db/fa/lc/jobs_steps.h"
#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "db/util/aggregate_access.h"

namespace {

// These tests create load cases through the public calls and read them back by name, by id or
// through row references. create() makes a plain case with its LBC assignments, and combine()
// turns a new, empty case into a combination by filling its two aggregates. A combination holds no
// LBCs of its own, so reads that expand it gather them from its parts, whose scales setScale() can
// change.
class LoadCasesTest : public AnalysisDbTest {
 protected:
  int32_t create(const char* name, std::vector<int32_t> lbcs = {}, std::vector<int32_t> priorities = {},
                 int32_t type = 1, const char* dynamic = "") {
    // One count covers both arrays, so the priorities must be as long as the LBC list; without any
    // given, each LBC gets 0.
    if (priorities.empty()) priorities.assign(lbcs.size(), 0);
    int32_t id = 0;
    EXPECT_EQ(DbCreateLoadCase(name, type, "about it", static_cast<int32_t>(lbcs.size()), lbcs.data(), dynamic,
                               0.5f, priorities.data(), &id),
              0)
        << name;
    return id;
  }
  // A load case combining others with factors; cases get the scales given.
  int32_t combine(const char* name, const std::vector<std::pair<int32_t, double>>& parts) {
    int32_t id = create(name);
    KdbRef<LoadCase> lc;
    EXPECT_EQ(LoadCase::lookup(lc, id, Db::m_current), KdbResult::Success);
    // These are handles onto the row's aggregates, so setting elements changes the stored case.
    // They are sized first, and the same index in both pairs a case with its factor.
    KdbRefVarArray<LoadCase> cases = lc.combinedCases();
    KdbVarArray<double> factors = lc.combinedScales();
    cases.setSize(static_cast<int32_t>(parts.size()));
    factors.setSize(static_cast<int32_t>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
      KdbRef<LoadCase> part;
      EXPECT_EQ(LoadCase::lookup(part, parts[i].first, Db::m_current), KdbResult::Success);
      cases.set(static_cast<int32_t>(i), part);
      factors.set(static_cast<int32_t>(i), parts[i].second);
    }
    return id;
  }
  void setScale(int32_t id, float scale) {
    KdbRef<LoadCase> lc;
    ASSERT_EQ(LoadCase::lookup(lc, id, Db::m_current), KdbResult::Success);
    lc.set_scale(scale);
  }
  int32_t count() {
    // Starting at -1 keeps a count that was not written from passing for an empty table.
    int32_t n = -1;
    DbCountLoadCases(&n);
    return n;
  }
};

TEST_F(LoadCasesTest, ExistingNameGives13000075AndChangesNothing) {
  create("static", {5});
  int32_t id = 0;
  const int32_t lbcs[] = {6, 7};
  // The call offers two LBCs where the stored case has one, so the later count of 1 shows that the
  // assignments were not replaced either.
  EXPECT_EQ(DbCreateLoadCase("static", 1, "other", 2, lbcs, "", 0, nullptr, &id), kDbLoadCaseExists);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(count(), 1);
  int32_t n = 0;
  EXPECT_EQ(DbCountLbcByLoadCaseName("static", &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(LoadCasesTest, NewIdsFollowTheLargestAndAssignmentsKeepTheirOrder) {
  EXPECT_EQ(create("a"), 1);
  // The LBC ids are sorted neither by id nor by priority, so reading back 30, 10, 20 proves that
  // the order of assignment is kept.
  const int32_t b = create("b", {30, 10, 20}, {3, 1, 2});
  EXPECT_EQ(b, 2);
  int32_t id = 0, type = 0, n = 0, ids[3] = {}, priorities[3] = {};
  float scale = 0, scales[3] = {}, map = 0;
  // Both buffers start as "x" so that the empty dynamic name read back must have been written.
  char description[257] = "x", dynamic[81] = "x";
  ASSERT_EQ(DbGetLoadCase("b", &id, &scale, &type, description, &n, ids, scales, priorities, dynamic, &map), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(type, 1);
  EXPECT_STREQ(description, "about it");
  EXPECT_STREQ(dynamic, "");
  EXPECT_EQ(map, 0.5f);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{30, 10, 20}));
  EXPECT_EQ(std::vector<int32_t>(priorities, priorities + 3), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(std::vector<float>(scales, scales + 3), (std::vector<float>{1, 1, 1}));
  int32_t largest = 0;
  DbGetMaxLoadCaseId(&largest);
  EXPECT_EQ(largest, 2);
}

TEST_F(LoadCasesTest, DynamicLoadCaseOnlyForTypeZero) {
  create("dyn");
  int32_t id = 0;
  // For type 0 the named dynamic case must exist. The call fails before anything is stored, so the
  // count stays at 1.
  EXPECT_EQ(DbCreateLoadCase("t", 0, "", 0, nullptr, "missing", 0, nullptr, &id), kDbNoSuchLoadCase);
  EXPECT_EQ(count(), 1);
  // Type 1 accepts the same missing name, since the reference is not resolved for it.
  create("s", {}, {}, 1, "missing");
  create("t", {}, {}, 0, "dyn");
  int32_t type = 0, n = 0, ids[1];
  float map = 0;
  char dynamic[81] = "x";
  // Outputs that are not wanted may be null. The case has no LBCs, so one slot in ids is enough.
  ASSERT_EQ(DbGetLoadCase("t", &id, nullptr, &type, nullptr, &n, ids, nullptr, nullptr, dynamic, &map), 0);
  EXPECT_STREQ(dynamic, "dyn");
  char before[81] = "kept";
  EXPECT_EQ(DbGetLoadCase("absent", &id, nullptr, &type, nullptr, &n, ids, nullptr, nullptr, before, &map),
            kDbNoSuchLoadCase);
  EXPECT_STREQ(before, "kept");
}

TEST_F(LoadCasesTest, AddingAnLbcToACombinedCaseGives3001308) {
  const int32_t a = create("a", {1});
  const int32_t c = combine("c", {{a, 1.0}});
  EXPECT_EQ(DbAddLbcToLoadCase(c, 9, 1), kDbLoadCaseCombines);
  int32_t n = -1;
  KdbRef<LoadCase> lc;
  ASSERT_EQ(LoadCase::lookup(lc, c, Db::m_current), KdbResult::Success);
  // Counting by reference sees only the case's own assignments, hence 0 here although part a has
  // an LBC. Counting by name adds up the parts of a combination.
  ASSERT_EQ(DbCountLbcByLoadCase(lc, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(DbAddLbcToLoadCase(a, 9, 4), 0);
  // The repeated LBC is refused and leaves the first assignment in place, so the case ends with
  // two LBCs, the added one last.
  EXPECT_EQ(DbAddLbcToLoadCase(a, 9, 4), kDbStatusDuplicateKey);
  int32_t id = 0, type = 0, ids[2] = {}, priorities[2] = {};
  float map = 0;
  ASSERT_EQ(DbGetLoadCase("a", &id, nullptr, &type, nullptr, &n, ids, nullptr, priorities, nullptr, &map), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ids[1], 9);
  EXPECT_EQ(priorities[1], 4);
}

TEST_F(LoadCasesTest, SharedLbcIsListedOnceWithTheSummedScale) {
  const int32_t a = create("a", {1, 2}, {10, 20});
  const int32_t b = create("b", {2, 3}, {21, 30});
  setScale(a, 2.0f);
  setScale(b, 3.0f);
  const int32_t c = combine("c", {{a, 0.5}, {b, 4.0}});
  // Two parts with two LBCs each need at most four slots, though the shared one brings the result
  // to three.
  int32_t n = 0, ids[4] = {}, priorities[4] = {};
  float scales[4] = {};
  // With 1 as first argument the scales are worked out: LBC 1 gives 1 x 2 x 0.5 = 1 and LBC 3
  // gives 1 x 3 x 4 = 12.
  ASSERT_EQ(DbGetCombinedCaseLbcs(1, c, &n, ids, scales, priorities), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{1, 2, 3}));
  // a x s x f: lbc 2 is 1 x 2 x 0.5 + 1 x 3 x 4.
  EXPECT_EQ(std::vector<float>(scales, scales + 3), (std::vector<float>{1.0f, 13.0f, 12.0f}));
  // LBC 2 has priority 20 in a and 21 in b. Priorities are not summed like scales: the one
  // reported is 20, from the part listed first, which is also the lower.
  EXPECT_EQ(std::vector<int32_t>(priorities, priorities + 3), (std::vector<int32_t>{10, 20, 30}));
  // With 0 as first argument the case scales and factors are left out and each LBC has scale 1,
  // even the shared one. The priorities may be null.
  ASSERT_EQ(DbGetCombinedCaseLbcs(0, c, &n, ids, scales, nullptr), 0);
  EXPECT_EQ(std::vector<float>(scales, scales + 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  int32_t total = 0;
  ASSERT_EQ(DbCountLbcByLoadCaseName("c", &total), 0);
  // The count by name takes the shared LBC once for each part, 2 + 2 = 4, while the list holds 3.
  // It is the room a caller needs, not the number of ids returned.
  EXPECT_EQ(total, 4);
  // The expanded read falls back to the combined cases.
  int32_t id = 0, type = 0;
  float map = 0;
  char description[257], dynamic[81];
  ASSERT_EQ(DbGetLoadCaseExpanded("c", &id, &type, description, &n, ids, dynamic, &map, priorities), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(DbGetCombinedCaseLbcs(1, 99, &n, ids, scales, nullptr), kDbNoSuchLoadCase);
}

TEST_F(LoadCasesTest, AggregateElementsAsTypedReferences) {
  const int32_t a = create("a", {4, 5});
  const int32_t c = combine("c", {{a, 1.0}});
  KdbRef<LoadCase> lc, combined;
  ASSERT_EQ(LoadCase::lookup(lc, a, Db::m_current), KdbResult::Success);
  KdbRef<AssignedLoadSet> set;
  // The index starts at 0, so 1 is the second assignment, LBC 5.
  ASSERT_EQ(KdbRefAssignedLoadSetGet(lc.assignedLoadSets(), &set, 1), KdbResult::Success);
  EXPECT_EQ(set.lbc(), 5);
  EXPECT_NE(KdbRefAssignedLoadSetGet(lc.assignedLoadSets(), &set, 2), KdbResult::Success);
  // A failed read past the end clears the reference, which still pointed at LBC 5 before the call.
  EXPECT_TRUE(set.isNull());
  ASSERT_EQ(LoadCase::lookup(combined, c, Db::m_current), KdbResult::Success);
  KdbRef<LoadCase> part;
  ASSERT_EQ(KdbRefLoadCaseGet(combined.combinedCases(), &part, 0), KdbResult::Success);
  EXPECT_EQ(part.id(), a);
}

TEST_F(LoadCasesTest, EmptyLoadCaseCountsZero) {
  create("empty");
  int32_t n = 5;
  ASSERT_EQ(DbCountLbcByLoadCaseName("empty", &n), 0);
  EXPECT_EQ(n, 0);
  int32_t id = 0, type = 0, ids[1];
  float map = 0;
  // Set back to 5 so that the 0 expected below must come from the expanded read, which treats a
  // case with neither LBCs nor parts as a success.
  n = 5;
  ASSERT_EQ(DbGetLoadCaseExpanded("empty", &id, &type, nullptr, &n, ids, nullptr, &map, nullptr), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(DbCountLbcByLoadCaseName("absent", &n), kDbNoSuchLoadCase);
}

TEST_F(LoadCasesTest, ActiveLoadCase) {
  char name[81] = "kept";
  // With no active case set, the read fails and leaves the caller's buffer as it was.
  EXPECT_EQ(DbFGetActiveLoadCase(name), kDbNoSuchLoadCase);
  EXPECT_STREQ(name, "kept");
  create("static");
  EXPECT_EQ(DbFSetActiveLoadCase("absent"), kDbNoSuchLoadCase);
  ASSERT_EQ(DbFSetActiveLoadCase("static"), 0);
  ASSERT_EQ(DbFGetActiveLoadCase(name), 0);
  EXPECT_STREQ(name, "static");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LoadCasesTest, ModifyingAnUnknownIdGivesNotFound) {
  const int32_t id = create("a");
  // Only one case exists, so the next id up is sure to be unused.
  EXPECT_EQ(DbFModifyLoadCase(id + 1, "new"), kDbNoSuchLoadCase);
  ASSERT_EQ(DbFModifyLoadCase(id, "new"), 0);
  KdbRef<LoadCase> lc;
  ASSERT_EQ(LoadCase::lookup(lc, id, Db::m_current), KdbResult::Success);
  EXPECT_EQ(lc.description().str(), "new");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LoadCasesTest, NameScanEndsWith13000117AndMustStartAgain) {
  create("b");
  create("a");
  // The scan has to be started before names are fetched. It yields them alphabetically, not in the
  // order of creation.
  ASSERT_EQ(DbFInitLoadCaseNames(), 0);
  std::vector<std::string> names;
  char name[81];
  while (DbFGetNextLoadCaseName(name) == 0) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  // The loop has already used up the scan; one more call gives the same end status and does not
  // start over.
  EXPECT_EQ(DbFGetNextLoadCaseName(name), kDbNoMoreNames);
  EXPECT_EQ(count(), 2);
  int32_t id = 0;
  EXPECT_EQ(DbGetLoadCaseId("b", &id), 0);
  // Ids follow creation, so "b" has 1 although it comes second in the scan.
  EXPECT_EQ(id, 1);
  // A null id pointer is accepted when the name is not found.
  EXPECT_EQ(DbGetLoadCaseId("c", nullptr), kDbNoSuchLoadCase);
  EXPECT_EQ(DbFGetLoadCaseIdFromName("c", &id), kDbNoSuchLoadCase);
  // The scan's normal end reports nothing.
  EXPECT_TRUE(messages().empty());
}

TEST_F(LoadCasesTest, GetOrCreateFindsByJobPositionThenByNameThenCreates) {
  // Calls the routine the way Fortran code does: text padded with blanks, without a terminator,
  // and lengths and numbers passed by pointer. The name is passed by reference because the routine
  // may rewrite it. It must fit in the 24 characters of the buffer.
  const auto call = [](const char* code, const char* job, int32_t position, std::string& name, int32_t* id) {
    char padded[24];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, name.data(), name.size());
    const int32_t codeLength = static_cast<int32_t>(std::strlen(code)), jobLength = static_cast<int32_t>(std::strlen(job));
    const int32_t nameLength = sizeof padded, type = 1, descriptionLength = 4;
    const int32_t st = DB_GET_OR_CREATE_LOAD_CASE(code, &codeLength, job, &jobLength, &position, padded, &nameLength,
                                                  &type, "desc", &descriptionLength, id);
    name.assign(padded, sizeof padded);
    // Cuts the padding off again. For an all-blank buffer find_last_not_of gives npos, which plus
    // 1 is 0, so the name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    return st;
  };
  const int32_t existing = create("Static Case");
  int32_t id = -1;
  std::string name = "Static Case";
  // This test sets up no job, so the case is found by its name.
  ASSERT_EQ(call("Orbis", "run", 1, name, &id), 0);
  EXPECT_EQ(id, existing);
  // Code 1 finds names case-blind and hands back the stored spelling.
  name = "STATIC CASE";
  ASSERT_EQ(call("Nova", "run", 1, name, &id), 0);
  EXPECT_EQ(id, existing);
  EXPECT_EQ(name, "Static Case");
  name = "fresh";
  ASSERT_EQ(call("Orbis", "run", 1, name, &id), 0);
  // Neither job nor name matches, so a case is created with the next id. The count of 2 shows that
  // the earlier calls created nothing.
  EXPECT_EQ(id, existing + 1);
  EXPECT_EQ(count(), 2);
}

}  // namespace
