// Binding an object to its row, group membership held by the group and by
// the connector's group slot, and deleting a connector.
#include <string>
#include <vector>

#include "connector_fixture.h"
#include "db/model_db_fixture.h"

namespace {

using conntest::rows;

// Each test starts from a database with property region 3, which its welds name as pid, and two
// empty groups, 1 and 2.
class ConnectorGroupsTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    conntest::addRegion(3);
    // Group n is kept in groups_[n - 1], so groups_[0] is group 1. Id 3 stays free for the test
    // that joins a group which does not exist.
    for (int32_t id : {1, 2})
      ASSERT_EQ(Group::insert(groups_[id - 1], id, id == 1 ? "welds" : "seams", Db::m_current), KdbResult::Success);
  }
  KdbRef<Group> groups_[2];
};

TEST_F(ConnectorGroupsTest, BindingChecksTheRowsTypeAndVariant) {
  ASSERT_EQ(conntest::elementWeld(5, 3, 0, {}, {}), 0);
  ASSERT_EQ(conntest::gridWeld(6, 3, 0, {}, {}), 0);
  KdbRef<Connector> row;
  ASSERT_EQ(Connector::lookup(row, 6, Db::m_current), KdbResult::Success);
  // 0x14 is 20, and its low four bits are 4, the state of a grid weld, so the binding below still
  // succeeds.
  row.set_state(0x14);  // bits above the low four are not the variant's
  TarvexCWELD_GRIDID grid;
  EXPECT_EQ(grid.InitFromId(KdbRef<Connector>(), 6), 0);
  EXPECT_EQ(grid.id, 6);
  // The refused binding still leaves the object on connector 5, which is why the JoinGroup below
  // reaches that row and adds it to group 1.
  EXPECT_EQ(grid.InitFromId(KdbRef<Connector>(), 5), KdbResult::attributeNotInEntity);
  EXPECT_EQ(grid.status, KdbResult::attributeNotInEntity);
  EXPECT_EQ(grid.JoinGroup(1), 0) << "group operations work on the row whatever the binding";
  EXPECT_EQ(groups_[0].connectors().count(), 1);
  EXPECT_EQ(grid.InitFromId(KdbRef<Connector>(), 9), KdbResult::NoRow);

  TarvexCWELD_ELPAT patch;
  TarvexCFAST_PROP prop;
  EXPECT_EQ(patch.InitFromId(KdbRef<Connector>(), 5), KdbResult::attributeNotInEntity);
  EXPECT_EQ(prop.InitFromId(KdbRef<Connector>(), 5), KdbResult::attributeNotInEntity) << "a weld is no fastener";
  // The handle still points at connector 6, which was created as a grid weld. Changing its state
  // alone is enough for the patch class to accept it, whatever its slots hold.
  for (int32_t state : {1, 2, 6, 7}) {
    row.set_state(state);
    EXPECT_EQ(patch.InitFromId(KdbRef<Connector>(), 6), 0) << state;
  }
}

TEST_F(ConnectorGroupsTest, JoiningListingAndLeaving) {
  ASSERT_EQ(conntest::gridWeld(6, 3, 0, {}, {}), 0);
  TarvexCWELD_GRIDID weld;
  weld.InitFromId(KdbRef<Connector>(), 6);
  ASSERT_EQ(weld.JoinGroup(1), 0);
  // A second join is refused with 13000004, the code that Create also returns for an id already
  // taken, and adds no second entry: the listing below still counts one group.
  EXPECT_EQ(weld.JoinGroup(1), 13000004);
  int32_t count = -1, ids[2] = {-1, -1};
  // The first argument is the room in ids. With room for none and one group to report, the call
  // fails, sets count to 0 and leaves ids untouched.
  EXPECT_EQ(weld.ListGroups(0, &count, ids), 13000242);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(weld.ListGroups(1, &count, ids), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], 1);

  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.JoinGroup(3), KdbResult::NoRow) << "no group 3";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");

  EXPECT_EQ(weld.LeaveGroup(1), 0);
  EXPECT_EQ(groups_[0].connectors().count(), 0);
  EXPECT_EQ(rows(SimGroup::entity), 0) << "nothing holds the group's entity any more";
  // Belonging to no group is not an error: the listing succeeds with a count of 0.
  EXPECT_EQ(weld.ListGroups(1, &count, ids), 0);
  EXPECT_EQ(count, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.LeaveGroup(1), KdbResult::NoRow) << "the group has no entity";
  testing::internal::GetCapturedStdout();
}

TEST_F(ConnectorGroupsTest, DeleteLeavesEveryGroupAndKeepsSharedNodes) {
  ASSERT_EQ(conntest::gridWeld(6, 3, 21, {11, 12}, {13}), 0);
  ASSERT_EQ(conntest::gridWeld(8, 3, 0, {12}, {}), 0);
  TarvexCWELD_GRIDID weld, other;
  weld.InitFromId(KdbRef<Connector>(), 6);
  other.InitFromId(KdbRef<Connector>(), 8);
  for (int32_t g : {1, 2}) ASSERT_EQ(weld.JoinGroup(g), 0);
  ASSERT_EQ(other.JoinGroup(2), 0);
  // Grids 21, 11, 12 and 13 make four nodes. The second weld adds none, since it shares node 12
  // with the first.
  ASSERT_EQ(rows(SimNode::entity), 4);

  EXPECT_EQ(weld.Delete(), 0);
  EXPECT_EQ(weld.status, 0);
  EXPECT_EQ(groups_[0].connectors().count(), 0);
  EXPECT_EQ(groups_[1].connectors().count(), 1);
  EXPECT_EQ(rows(Connector::entity), 1);
  EXPECT_EQ(rows(SimNode::entity), 1) << "only node 12, which the other weld lists";
  KdbRef<SimNode> node;
  EXPECT_EQ(SimNode::lookup(node, 12, Db::m_current), KdbResult::Success);
  EXPECT_EQ(rows(SimGroup::entity), 1) << "group 2 still holds the other weld";
  // Both welds name region 3 and share one entity for it, which must outlive the first weld
  // because the second still lists it.
  EXPECT_EQ(rows(SimPid::entity), 1);
  int32_t count = 0, ids[2] = {};
  EXPECT_EQ(other.ListGroups(2, &count, ids), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], 2);
}

TEST_F(ConnectorGroupsTest, RewriteOfAWeldThatListedAGridTwiceEmptiesBothPositions) {
  // Grid 11 is given both as GA and as the first patch grid, so one slot lists the same node at
  // two positions.
  ASSERT_EQ(conntest::gridWeld(6, 3, 0, {11, 11}, {}), 0);
  TarvexCWELD_GRIDID weld;
  weld.InitFromId(KdbRef<Connector>(), 6);
  int32_t pid = 0, gs = 0, ga = 0, gb = 0, a[8] = {}, b[8] = {};
  ASSERT_EQ(weld.GetData(&pid, &gs, &ga, &gb, a, b), 0);
  ASSERT_EQ(a[0], 11);
  // By now sideA holds the stored 11, 11. Clearing the second entry asks for a slot with a single
  // 11.
  weld.sideA[1] = 0;
  ASSERT_EQ(weld.Rewrite(), 0);
  int32_t ids[4] = {-1, -1, -1, -1};
  EXPECT_EQ(weld.GetSlotIds(1, ids, 4, nullptr), 0);
  // A position missed while emptying the old slot could show up here as a second 11, or keep the
  // node's row alive after the Delete below.
  EXPECT_EQ((std::vector<int32_t>(ids, ids + 4)), (std::vector<int32_t>{11, 0, 0, 0}));
  EXPECT_EQ(weld.Delete(), 0);
  EXPECT_EQ(rows(SimNode::entity), 0);
}

TEST_F(ConnectorGroupsTest, DeleteOfARowWithoutEntitySlotsFails) {
  KdbRef<Connector> row;
  // Inserted directly instead of through Create, the row has the type 10 and state 4 of a grid
  // weld but a null connection, so there are no slots for Delete to empty.
  ASSERT_EQ(Connector::insert(row, 4, 10, 4, 1, KdbRef<Connection>(), Db::m_current), KdbResult::Success);
  TarvexCWELD_GRIDID weld;
  weld.InitFromId(KdbRef<Connector>(), 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.Delete(), KdbResult::NullReference);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: Access made to null instance\n");
  EXPECT_EQ(weld.status, KdbResult::NullReference);
  // The failed Delete leaves the connector's row in place.
  EXPECT_EQ(rows(Connector::entity), 1);
}

}  // namespace
