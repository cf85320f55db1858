// A new database from the template holds the default load cases, group and
// viewport; the session's undo and close empty the group and preference caches.
#include <cstring>

#include "db/fa/lc/load_cases.h"
#include "db/graphics/groups.h"
#include "db/graphics/views.h"
#include "db/pref/preferences.h"
#include "db/util/transaction.h"
#include "model_db_fixture.h"

namespace {

class AnalysisSessionTest : public SessionDbTest {
 protected:
  void SetUp() override {
    SessionDbTest::SetUp();
    // The calls with null empty the caches, so that records kept from an earlier test's database
    // are not returned for this one.
    DbGetGroupInfo(nullptr);
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(AnalysisSessionTest, TemplateDefaults) {
  char name[81] = {};
  ASSERT_EQ(DbFGetActiveLoadCase(name), 0);
  EXPECT_STREQ(name, "Default");
  int32_t n = 0;
  DbCountLoadCases(&n);
  // The two load cases are Default and the time-dependent one looked up next.
  EXPECT_EQ(n, 2);
  int32_t id = 0;
  ASSERT_EQ(DbGetLoadCaseId("Default_Time_Dependent", &id), 0);
  EXPECT_EQ(id, 2);
  ASSERT_EQ(DbGetCurrentViewportId(&id), 0);
  EXPECT_EQ(id, 1);
  // The template has a current viewport but no current view, so this call reports a missing view.
  EXPECT_EQ(DbGetCurrentViewId(&id), kDbNoSuchView);
  ASSERT_EQ(DbGetCurrentGroupId(&id), 0);
  EXPECT_EQ(id, 1);
  DbGroupRecord g{};
  // The id chooses the group; the call fills in the other fields.
  g.id = 1;
  ASSERT_EQ(DbGetGroupInfo(&g), 0);
  EXPECT_STREQ(g.name, "default_group");
  EXPECT_EQ(g.color, 6);
  EXPECT_EQ(g.style, 1);
  EXPECT_EQ(g.vectorLoadFlag, 1);
  EXPECT_EQ(g.displayProperty, 0);
  EXPECT_EQ(g.matrix[0], 1.0f);
  EXPECT_EQ(g.matrix[1], 0.0f);
  float tolerance = 0;
  ASSERT_EQ(DbGetRealPreference(303, &tolerance), 0);
  EXPECT_FLOAT_EQ(tolerance, 0.005f);
}

TEST_F(AnalysisSessionTest, UndoEmptiesTheGroupAndPreferenceCaches) {
  DbGroupRecord g{};
  g.id = 1;
  // These first reads put the group and the preference into their caches, so that the undo has
  // something to empty.
  ASSERT_EQ(DbGetGroupInfo(&g), 0);
  float tolerance = 0;
  ASSERT_EQ(DbGetRealPreference(303, &tolerance), 0);
  // After the undo both are read from the database again.
  ASSERT_EQ(DbUndoLastOperation(), 0);
  // The count is taken after the undo, whose own engine calls would otherwise hide a read answered
  // from the cache.
  const int64_t before = KdbFaultInjector::callCount();
  ASSERT_EQ(DbGetGroupInfo(&g), 0);
  EXPECT_GT(KdbFaultInjector::callCount(), before);
  // A second starting count keeps the group's engine calls from passing for the preference's.
  const int64_t afterGroup = KdbFaultInjector::callCount();
  ASSERT_EQ(DbGetRealPreference(303, &tolerance), 0);
  EXPECT_GT(KdbFaultInjector::callCount(), afterGroup);
}

}  // namespace
