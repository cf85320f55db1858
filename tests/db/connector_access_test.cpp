// Connector access: the scan, the variants' data, node pointers, loading
// the end points, the shared ids, counting and the existence test.
#include "db/fem/connector_access.h"

#include <algorithm>
#include <string>
#include <vector>

#include "connectors/connector_fixture.h"
#include "db/fem/phys_prop_values.h"
#include "mesh_fixture.h"
#include "sgm/db/event_notify.h"
#include "model_db_fixture.h"

namespace {

// One connector as a test writes it down. The low four bits of the state select the variant, and
// the members after it default to zero or empty, so a test names only the leading ones it needs.
struct ConnectorRow {
  int32_t id, type, state;
  int32_t region = 0, gs = 0, ga = 0, gb = 0;
  std::vector<int32_t> a = {}, b = {};
};

// A side as the connector's entity slot holds it: the grid weld's GA before
// its patch grids, the other kinds' GA after the list's first entry.
std::vector<int32_t> side(int32_t variant, int32_t g, const std::vector<int32_t>& list) {
  std::vector<int32_t> s = {g};
  // For variant 4, GA 12 and the list {21, 22, 23} give {12, 21, 22, 23}. For the others, GA 12
  // and {100, 21, 22} give {100, 12, 21, 22}. An empty list puts 0 in front, so that GA stays in
  // second place.
  if (variant != 4) s.insert(s.begin(), list.empty() ? 0 : list[0]);
  // The first entry is skipped only if it has already been moved to the front. The test for an
  // empty list keeps the iterator from stepping past the end.
  s.insert(s.end(), list.begin() + (variant != 4 && !list.empty() ? 1 : 0), list.end());
  return s;
}

// Made through the connector classes; a row state other than theirs is set
// on the row afterwards.
void addConnector(const ConnectorRow& c) {
  KdbRef<PhysPropRegion> region;
  // A region is made only when its row is missing, so one that a test has already added under a
  // name keeps that name.
  if (PhysPropRegion::lookup(region, c.region, Db::m_current) == KdbResult::NoRow) conntest::addRegion(c.region);
  const int32_t variant = c.state & 15;
  const std::vector<int32_t> a = side(variant, c.ga, c.a), b = side(variant, c.gb, c.b);
  if (c.type == 20) {
    conntest::fastener(c.id, variant, c.region, c.gs, a, b);
  } else if (variant == 3) {
    // A failed assertion returns from this helper only, so the calling test carries on after it.
    ASSERT_EQ(conntest::elementWeld(c.id, c.region, c.gs, a, b), 0);
  } else if (variant == 1 || variant == 2 || variant == 6 || variant == 7) {
    ASSERT_EQ(conntest::patchWeld(c.id, variant, c.region, c.gs, a, b), 0);
  } else {
    // Variants without a branch of their own, such as 9, are also built as grid welds and get
    // their real state below.
    ASSERT_EQ(conntest::gridWeld(c.id, c.region, c.gs, a, b), 0);
  }
  KdbRef<Connector> row;
  ASSERT_EQ(Connector::lookup(row, c.id, Db::m_current), KdbResult::Success);
  // State 3 | 16 is 19: the row is built as variant 3, and the extra bit is added here.
  if (row.state() != c.state) row.set_state(c.state);
}

void addRegion(int32_t id, const char* name) { conntest::addRegion(id, name); }

using ConnectorScanTest = ModelDbTest;

TEST_F(ConnectorScanTest, ScanOfOneTypeGivesItsRowsThenEndsThenIsNotStarted) {
  addConnector({1, 10, 4});
  addConnector({2, 20, 1});
  addConnector({3, 10, 4});
  int32_t id = 0;
  // The second argument 1 starts the scan and 0 steps it. Starting uses up no row, since the first
  // step still gives connector 1.
  EXPECT_EQ(DbGetConnectorId(&id, 1, 10), 0);
  EXPECT_EQ(DbGetConnectorId(&id, 0, 10), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DbGetConnectorId(&id, 0, 10), 0);
  EXPECT_EQ(id, 3);
  // The end is reported once and closes the scan, so one more step finds no scan running.
  EXPECT_EQ(DbGetConnectorId(&id, 0, 10), kDbConnectorScanEnd);
  EXPECT_EQ(DbGetConnectorId(&id, 0, 10), kDbConnectorScanNotStarted);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConnectorScanTest, NewStartDiscardsRunningScan) {
  addConnector({1, 10, 4});
  addConnector({2, 20, 1});
  int32_t id = 0;
  EXPECT_EQ(DbStartConnectorScan(), 0);
  EXPECT_EQ(DbGetNextConnectorId(&id), 0);
  EXPECT_EQ(id, 1);
  // The running scan has already passed connector 1. After the new start it comes up again, so no
  // position is carried over.
  EXPECT_EQ(DbStartConnectorScan(), 0);
  EXPECT_EQ(DbGetNextConnectorId(&id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DbGetNextConnectorId(&id), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(DbGetNextConnectorId(&id), kDbConnectorScanEnd);
}

TEST_F(ConnectorScanTest, MaxCountAndExistence) {
  int32_t max = -1, count = -1;
  EXPECT_EQ(DbGetMaxConnectorId(&max), 0);
  // An empty table gives 0 with a good status.
  EXPECT_EQ(max, 0);
  EXPECT_EQ(DbCountConnector(&count), 0);
  EXPECT_EQ(count, 0);
  // The larger id goes in first, so the maximum cannot be mistaken for the last row added.
  addConnector({7, 10, 4});
  addConnector({3, 20, 2});
  EXPECT_EQ(DbGetMaxConnectorId(&max), 0);
  EXPECT_EQ(max, 7);
  EXPECT_EQ(DbCountConnector(&count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DbConnectorExists(3), 1);
  EXPECT_EQ(DbConnectorExists(4), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConnectorScanTest, EngineErrorOfExistenceTestIsReportedAndFlagged) {
  KdbFaultInjector::failNext(KdbResult::EngineError);
  // The same return value carries 1, 0 or an error status, so a caller must compare it and not
  // just test it for non-zero.
  EXPECT_EQ(DbConnectorExists(3), kDbStatusEngineError);
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during select - Connector table"), std::string::npos);
}

TEST_F(ConnectorScanTest, MakeObjectReadsTheWeldVariants) {
  addRegion(5, "SPOT");
  addConnector({1, 10, 4, 5, 11, 12, 13, {21, 22, 23}, {31}});
  addConnector({2, 10, 3 | 16, 5, 11, 12, 13, {100, 21, 22}, {200, 31}});
  addConnector({3, 20, 1, 5});
  addConnector({4, 10, 9, 5});
  char name[32] = {};
  int32_t kind = 0, gs = 0, ga = 0, gb = 0, a[34] = {}, b[34] = {};
  double point[3] = {};
  EXPECT_EQ(DbConnectorMakeObject(1, name, &kind, &gs, point, &ga, &gb, a, b), 0);
  EXPECT_STREQ(name, "SPOT");
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(gs, 11);
  EXPECT_EQ(ga, 12);
  EXPECT_EQ(gb, 13);
  EXPECT_EQ(std::vector<int32_t>(a, a + 8), (std::vector<int32_t>{21, 22, 23, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b[0], 31);
  EXPECT_EQ(DbConnectorMakeObject(2, name, &kind, &gs, point, &ga, &gb, a, b), 0);
  EXPECT_EQ(kind, 3);  // the low four bits of the state select the variant
  // The slot holds {100, 12, 21, 22}. The read takes GA out of second place and closes the gap, so
  // the list has its first entry back in front.
  EXPECT_EQ(std::vector<int32_t>(a, a + 4), (std::vector<int32_t>{100, 21, 22, 0}));
  // Connectors 3 and 4 exist but have variants 1 and 9, which this read refuses. Id 9 has no row
  // at all and gets the other code.
  EXPECT_EQ(DbConnectorMakeObject(3, name, &kind, &gs, point, &ga, &gb, a, b), kDbConnectorVariantUnknown);
  EXPECT_EQ(DbConnectorMakeObject(4, name, &kind, &gs, point, &ga, &gb, a, b), kDbConnectorVariantUnknown);
  EXPECT_EQ(DbConnectorMakeObject(9, name, &kind, &gs, point, &ga, &gb, a, b), kDbNoSuchConnector);
}

TEST_F(ConnectorScanTest, FastenerDataSkipsTheListsFirstEntryAndEndsAtTheFirstNonPositiveId) {
  addRegion(5, "FAST");
  // On side A, 900 is skipped as the first entry, 21 and 22 are counted, and the 0 ends the list,
  // so 24 is not reached and the count is 2.
  addConnector({1, 20, 2, 5, 0, 12, 13, {900, 21, 22, 0, 24}, {901, 31}});
  addConnector({2, 10, 4, 5, 0, 12, 13, {21, 22}, {}});
  int32_t gs = 0, ga = 0, gb = 0, countA = -1, countB = -1, a[32] = {}, b[32] = {};
  EXPECT_EQ(DbConnectorGetFastenerData(1, &gs, &ga, &gb, &countA, a, &countB, b), 0);
  EXPECT_EQ(countA, 2);
  EXPECT_EQ(a[0], 21);
  EXPECT_EQ(a[1], 22);
  EXPECT_EQ(countB, 1);
  EXPECT_EQ(b[0], 31);
  EXPECT_EQ(DbConnectorGetFastenerData(2, &gs, &ga, &gb, &countA, a, &countB, b), 0);
  EXPECT_EQ(countA, 2);  // the grid weld's lists start at their first entry
  EXPECT_EQ(a[0], 21);
  EXPECT_EQ(countB, 0);
  EXPECT_EQ(DbConnectorGetFastenerData(3, &gs, &ga, &gb, &countA, a, &countB, b), kDbNoSuchConnector);
  // The count was 2 from the read before, so a failed lookup must reset it.
  EXPECT_EQ(countA, 0);
  EXPECT_EQ(countB, 0);
}

class ConnectorMeshTest : public ModelStoreTest {
 protected:
  void SetUp() override {
    ModelStoreTest::SetUp();
    // Connectors of these tests name region 5. Adding it here gives it a name before addConnector
    // would make it without one.
    addRegion(5, "WELD");
  }
};

TEST_F(ConnectorMeshTest, NodePointersHoldEveryPatternNodeOfTwoFullLists) {
  // 32 pattern nodes a side with the ends: 66 pointers.
  std::vector<int32_t> a = {500}, b = {600};
  for (int32_t i = 0; i < 32; ++i) {
    a.push_back(100 + i);
    b.push_back(200 + i);
    meshtest::makeNode(100 + i);
    meshtest::makeNode(200 + i);
  }
  meshtest::makeNode(12);
  meshtest::makeNode(13);
  conntest::addRegion(500);  // the sides' property regions
  conntest::addRegion(600);
  addConnector({1, 10, 6, 5, 0, 12, 13, a, b});
  int32_t count = 0;
  DbPersistentPtr* pointers = nullptr;
  ASSERT_EQ(DbConnectorNodePointers(1, &count, &pointers), 0);
  // Two lists of 32 pattern nodes and the two end nodes, 12 and 13, make 66.
  ASSERT_EQ(count, 66);
  DbPersistentPtr expected{};
  ASSERT_EQ(mDbLookupNodeKeyId(12, &expected), 0);
  EXPECT_EQ(pointers[0].segment, expected.segment);
  EXPECT_EQ(pointers[0].offset, expected.offset);
  // Node 231 is 200 + 31, the last pattern node of side B, and it takes the last place. GA comes
  // first, at index 0.
  ASSERT_EQ(mDbLookupNodeKeyId(231, &expected), 0);
  EXPECT_EQ(pointers[65].segment, expected.segment);
  EXPECT_EQ(pointers[65].offset, expected.offset);
}

TEST_F(ConnectorMeshTest, LoadGivesEndPointsAndTheirMidpointOrTheOwnGrid) {
  meshtest::makeNode(5, 0, 0, 0);
  meshtest::makeNode(9, 2, 4, 6);
  meshtest::makeNode(7, 9, 9, 9);
  // With GS 0 the connector has no grid of its own, so P0 is the midpoint of (0, 0, 0) and (2, 4,
  // 6), which is (1, 2, 3). The second connector names grid 7 and takes its position instead.
  addConnector({1, 10, 4, 5, 0, 5, 9});
  addConnector({2, 10, 4, 5, 7, 5, 9});
  PhysPropValueRecord diameter{};
  // The diameter is not on the connector row. It is read from the property values of its region,
  // so the record needs the region's id.
  diameter.regionId = 5;
  diameter.wordId = 4214;
  diameter.reals[0] = 2.5f;
  ASSERT_EQ(mDbCreatePhysPropValue(&diameter), 0);
  DbConnectorRecord r{};
  r.id = 1;
  ASSERT_EQ(DbConnectorLoad(&r), 0);
  EXPECT_FLOAT_EQ(r.diameter, 2.5f);
  EXPECT_FLOAT_EQ(r.P2[1], 4.0f);
  EXPECT_FLOAT_EQ(r.P0[0], 1.0f);
  EXPECT_FLOAT_EQ(r.P0[1], 2.0f);
  EXPECT_FLOAT_EQ(r.P0[2], 3.0f);
  // A fresh record for each load keeps values of the previous connector from passing the checks.
  r = DbConnectorRecord{};
  r.id = 2;
  ASSERT_EQ(DbConnectorLoad(&r), 0);
  EXPECT_FLOAT_EQ(r.P0[0], 9.0f);
  r = DbConnectorRecord{};
  r.id = 3;
  // Preset so that the 0 afterwards shows that a failed load clears the record's old diameter.
  r.diameter = 7;
  EXPECT_EQ(DbConnectorLoad(&r), kDbNoSuchConnector);
  EXPECT_EQ(r.diameter, 0);
}

TEST_F(ConnectorMeshTest, SharedIdsAndGroupJoinWithItsEvent) {
  meshtest::makeNode(1);
  addConnector({40, 20, 1, 5});
  int32_t id = 0;
  EXPECT_EQ(DbGetNextSharedId(&id), 0);
  // The largest connector id is 40, so the next shared id is 41. MPC ids are numbered apart from
  // it and start at 1.
  EXPECT_EQ(id, 41);
  EXPECT_EQ(DbGetNextMpcId(&id), 0);
  EXPECT_EQ(id, 1);  // no MPC yet
  std::vector<int32_t> posted;
  // The lambda captures nothing, so it can serve as a plain callback, and the vector reaches it
  // through the data pointer. Assigning replaces the contents, so only the latest event is kept.
  auto record = [](const int32_t* r, void* data) { static_cast<std::vector<int32_t>*>(data)->assign(r, r + 4); };
  DbEventAddCallback(179, record, &posted);
  EXPECT_EQ(DbConnectorAddToGroup(40, 3), KdbResult::NoRow) << "no group 3";
  EXPECT_TRUE(posted.empty());
  KdbRef<Group> group;
  ASSERT_EQ(Group::insert(group, 3, "welds", Db::m_current), KdbResult::Success);
  EXPECT_EQ(DbConnectorAddToGroup(40, 3), 0);
  EXPECT_EQ(DbConnectorAddToGroup(40, 3), 13000004) << "already a member";
  EXPECT_EQ(group.connectors().count(), 1);
  // The record holds the event number, a 9, the connector and the group. The refused second join
  // leaves the member count at 1.
  EXPECT_EQ(posted, (std::vector<int32_t>{179, 9, 40, 3}));
  posted.clear();
  EXPECT_EQ(DbConnectorAddToGroup(41, 3), kDbNoSuchConnector);
  EXPECT_TRUE(posted.empty());
  // Removed with the same function and data it was added with, before the local vector goes out of
  // scope.
  DbEventRemoveCallback(179, record, &posted);
}

}  // namespace
