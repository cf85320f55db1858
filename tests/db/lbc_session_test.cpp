// The LBC usage lists through the session: the close forgets them.
#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/lbc.h"
#include "db/graphics/groups.h"
#include "db/util/model_rows.h"
#include "db/util/transaction.h"
#include "model_db_fixture.h"

namespace {

// Checks that usage lists do not outlive a session. The fixture resets the loads state around the
// base SetUp and TearDown and provides a current viewport with an active group, which creating an
// LBC requires. The test builds a list for a curve, adds a second LBC to that curve, then reopens
// the model and builds again.
class LbcSessionTest : public SessionDbTest {
 protected:
  void SetUp() override {
    dbLbcStateReset();
    SessionDbTest::SetUp();
    KdbRef<ControlInfo> control;
    ASSERT_EQ(DbControlRow(control), KdbResult::Success);
    // The order of the test matters: the active group is reached through the current viewport, so
    // the viewport is checked for null first.
    if (control.currentVp_is_null() || control.currentVp().activeGroup_is_null()) {
      KdbRef<Group> group;
      KdbRef<Viewport> vp;
      ASSERT_EQ(Group::insert(group, 901, "lbc_group", Db::m_current), KdbResult::Success);
      ASSERT_EQ(Viewport::insert(vp, 901, Db::m_current), KdbResult::Success);
      vp.set_activeGroup(group);
      control.set_currentVp(vp);
    }
    DbGetGroupInfo(nullptr);
  }
  void TearDown() override {
    SessionDbTest::TearDown();
    dbLbcStateReset();
  }
  static bool evaluated(int32_t id) {
    KdbRef<Lbc> lbc;
    EXPECT_EQ(Lbc::lookup(lbc, id, Db::m_current), KdbResult::Success);
    return lbc.evaluated();
  }
};

TEST_F(LbcSessionTest, TheCloseMakesTheNextUsageBuildReadTheRegionsAgain) {
  KdbRef<LbcType> type;
  KdbRef<ApplicationRegion> region;
  ASSERT_EQ(LbcType::insert(type, 900, Db::m_current), KdbResult::Success);
  ASSERT_EQ(ApplicationRegion::insert(region, type, 1, Db::m_current), KdbResult::Success);
  const int32_t dims[3] = {0, 1, 0}, curve[] = {2}, ids[] = {40};
  int32_t first = 0, second = 0;
  ASSERT_EQ(DbCreateLbc_New("first", 1, 900, dims, 0, -1, 1.0, nullptr, 0, 0, 0, 0, &first), 0);
  ASSERT_EQ(DbCreateLbc_New("second", 1, 900, dims, 0, -1, 1.0, nullptr, 0, 0, 0, 0, &second), 0);
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(first, 1, 1, curve, ids, nullptr), 0);
  DbLbcUsageCacheBuild(2, 40);  // the list of curve 40: the first LBC only
  ASSERT_EQ(DbCreateBulkLbcAppRegion_New(second, 1, 1, curve, ids, nullptr), 0);
  // Set before the commit, so the flag is stored as true and only a rebuilt list can clear it.
  DbLbcSetEvaluated(second, 1);
  ASSERT_EQ(DbCommit(), 0);

  ASSERT_EQ(reopen(), 0);
  DbLbcUsageCacheBuild(2, 40);
  // A list kept over the close would still hold only the first LBC and leave this flag true.
  EXPECT_FALSE(evaluated(second));
}

}  // namespace
