// Preferences through the one-entry cache, the change notification, the
// by-reference reader and the geometric tolerance.
#include <cstring>
#include <vector>

#include "analysis_fixture.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/event_notify.h"

namespace {

class PreferencesTest : public AnalysisDbTest {
 protected:
  void SetUp() override {
    AnalysisDbTest::SetUp();
    // The arguments are number, type, then the integer, logical, real and text values. The type
    // says which value counts: 1 integer, 2 logical, 3 real, 4 text.
    ASSERT_EQ(DbFAddPreference(7, 1, 42, 0, 0, nullptr), 0);
    ASSERT_EQ(DbFAddPreference(8, 3, 0, 0, 2.5f, nullptr), 0);
    ASSERT_EQ(DbFAddPreference(9, 4, 0, 0, 0, "abcdefghijklmnopqrstuvwxyz012345"), 0);
  }
};

TEST_F(PreferencesTest, ReadingTheSamePreferenceTwiceReadsTheDatabaseOnce) {
  int32_t i = 0;
  // The count of engine calls shows where a value came from: a read that leaves it unchanged was
  // served from the cache.
  const int64_t start = KdbFaultInjector::callCount();
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(i, 42);
  const int64_t afterFirst = KdbFaultInjector::callCount();
  EXPECT_GT(afterFirst, start);
  i = 0;
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(KdbFaultInjector::callCount(), afterFirst);
  // After a reset the database is read again.
  DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_GT(KdbFaultInjector::callCount(), afterFirst);
}

TEST_F(PreferencesTest, SetOfTheCachedPreferenceIsSeenByTheNextRead) {
  int32_t i = 0;
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(DbSetIntPreference(7, 43), 0);
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(i, 43);
}

TEST_F(PreferencesTest, AbsentNumberGives13000088AndLeavesTheCacheEmpty) {
  int32_t i = 5;
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DbFGetPreference(99, &i, nullptr, nullptr, nullptr), kDbNoSuchPreference);
  EXPECT_EQ(i, 42);
  // The failed read of 99 also emptied the cache, so preference 7, read just before, must come
  // from the database again.
  const int64_t before = KdbFaultInjector::callCount();
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_GT(KdbFaultInjector::callCount(), before);
  EXPECT_EQ(DbSetIntPreference(99, 1), kDbNoSuchPreference);
  EXPECT_TRUE(messages().empty());
}

TEST_F(PreferencesTest, SetOfAnotherTypeChangesOnlyThatValue) {
  // Type 2 is written to a preference of type 3: the logical changes, while the real and the
  // stored type stay.
  ASSERT_EQ(DbFSetPreference(8, 2, 0, 1, 0, nullptr), 0);
  int32_t l = 0;
  float r = 0;
  ASSERT_EQ(DbFGetPreference(8, nullptr, &l, &r, nullptr), 0);
  EXPECT_EQ(l, 1);
  EXPECT_FLOAT_EQ(r, 2.5f);
  KdbRef<Preference> p;
  ASSERT_EQ(Preference::lookup(p, 8, Db::m_current), KdbResult::Success);
  EXPECT_EQ(p.dataType(), 3);
}

TEST_F(PreferencesTest, TextComesBackWhole) {
  // 32 characters and the terminator.
  char text[33];
  ASSERT_EQ(DbFGetPreference(9, nullptr, nullptr, nullptr, text), 0);
  EXPECT_STREQ(text, "abcdefghijklmnopqrstuvwxyz012345");
}

TEST_F(PreferencesTest, DuplicateAddGives13000004) {
  EXPECT_EQ(DbFAddPreference(7, 1, 1, 0, 0, nullptr), kDbStatusDuplicateKey);
}

std::vector<std::vector<int32_t>> g_events;
// The values are copied out of the row the callback is handed. They go to a global because the
// test registers a plain function with a null context.
void record(const int32_t* r, void*) { g_events.push_back({r[0], r[1], r[2]}); }

TEST_F(PreferencesTest, EachChangeIsNotified) {
  g_events.clear();
  DbEventAddCallback(kDbPreferenceChangedEvent, record, nullptr);
  ASSERT_EQ(DbSetRealPreference(8, 1.0f), 0);
  // A set that fails because the number is absent is not announced, so one event remains, with
  // preference number 8 in its third place.
  EXPECT_EQ(DbSetRealPreference(99, 1.0f), kDbNoSuchPreference);
  DbEventRemoveCallback(kDbPreferenceChangedEvent, record, nullptr);
  EXPECT_EQ(g_events, (std::vector<std::vector<int32_t>>{{136, 4, 8}}));
}

TEST_F(PreferencesTest, EngineExceptionLeavesCacheEmptyAndOutputsUnchanged) {
  int32_t i = 5;
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookup");
  // A thrown engine exception gives status 0, as a good read does; the unchanged 5 is what shows
  // that no value came.
  EXPECT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(i, 5);
  const int64_t before = KdbFaultInjector::callCount();
  ASSERT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(i, 42);
  EXPECT_GT(KdbFaultInjector::callCount(), before);
}

TEST_F(PreferencesTest, EngineErrorIsReportedAndFlagged) {
  int32_t i = 5;
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  // An error the engine returns, unlike one it throws, reaches the caller as a status and leaves
  // both a message and the error flag.
  EXPECT_EQ(DbFGetPreference(7, &i, nullptr, nullptr, nullptr), kDbStatusEngineError);
  EXPECT_EQ(i, 5);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during get - preference"), std::string::npos);
  EXPECT_NE(messages()[0].find("fgetpref"), std::string::npos);
  EXPECT_TRUE(DbErrorFlagIsSet());
}

TEST_F(PreferencesTest, ByReferenceReaderPadsTheText) {
  const int32_t number = 9, type = 4, length = 40;
  int32_t i = 0, l = 0;
  float r = 0;
  char text[40];
  ASSERT_EQ(DB_GET_PREF(&number, &type, &i, &l, &r, text, &length), 0);
  // 32 characters plus 8 blanks fill the 40 bytes, leaving no room for a terminator, so the text
  // is compared by length.
  EXPECT_EQ(std::string(text, 40), std::string("abcdefghijklmnopqrstuvwxyz012345") + std::string(8, ' '));
  const int32_t absent = 99;
  i = 3;
  EXPECT_EQ(DB_GET_PREF(&absent, &type, &i, &l, &r, text, &length), kDbNoSuchPreference);
  EXPECT_EQ(i, 3);
}

TEST_F(PreferencesTest, GeometricToleranceIsPreference303) {
  const int32_t report = 0;
  float tol = -1;
  EXPECT_EQ(APP_DB_GET_GEO_TOL(&report, &tol), kDbNoSuchPreference);
  EXPECT_EQ(tol, -1);
  EXPECT_FLOAT_EQ(GeoToleranceOrDefault(0), 0.005f);
  // Added after the failed reads, so that finding the new value next shows that the earlier
  // absence was not remembered.
  ASSERT_EQ(DbFAddPreference(303, 3, 0, 0, 0.001f, nullptr), 0);
  EXPECT_EQ(APP_DB_GET_GEO_TOL(&report, &tol), 0);
  EXPECT_FLOAT_EQ(tol, 0.001f);
  EXPECT_FLOAT_EQ(GeoToleranceOrDefault(1), 0.001f);
}

}  // namespace
