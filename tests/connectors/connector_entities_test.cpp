// Database steps of every connector: the duid and the default part and
// connection, the row insertion, the shared entities, reading a slot back
// into ids, and property regions by name.
#include "connectors/connector_entities.h"

#include <string>

#include "connector_fixture.h"
#include "db/model_db_fixture.h"

namespace {

using conntest::rows;

class ConnectorEntitiesTest : public ModelDbTest {
 protected:
  // An override replaces the base SetUp, so that one is called explicitly, before the region is
  // added. Region 3 is the one the welds below refer to.
  void SetUp() override {
    ModelDbTest::SetUp();
    conntest::addRegion(3, "SPOT");
  }
  // Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value; after a
  // failed lookup the caller still receives r.
  KdbRef<Connector> row(int32_t id) {
    KdbRef<Connector> r;
    EXPECT_EQ(Connector::lookup(r, id, Db::m_current), KdbResult::Success);
    return r;
  }
};

TEST_F(ConnectorEntitiesTest, FirstConnectorMakesTheDefaultRowsAndTheSecondReusesThem) {
  KdbResult r;
  int32_t duid = -1;
  // Asking for the next duid neither reserves it nor creates default rows: the first weld below
  // still gets 1, and the part count is still 0.
  DbConnectorNextDuid(&r, &duid);
  EXPECT_EQ(r, KdbResult::Success);
  EXPECT_EQ(duid, 1);
  EXPECT_EQ(rows(SimPart::entity), 0);

  ASSERT_EQ(conntest::gridWeld(7, 3, 0, {}, {}), 0);
  EXPECT_EQ(row(7).duid(), 1);
  EXPECT_EQ(rows(SimPart::entity), 1);
  EXPECT_EQ(rows(Connection::entity), 1);
  KdbRef<Connection> connection = row(7).connection();
  EXPECT_EQ(connection.id(), -99);
  EXPECT_STREQ(connection.name().c_str(), "The Default Connection entity - Corvala 2005");
  EXPECT_EQ(connection.part().id(), -99);
  EXPECT_STREQ(connection.part().name().c_str(), "The Default SimPart entity - Corvala 2005");

  // The smaller id 4 gets the larger duid 2, so duids follow the order of insertion and not the
  // ids.
  ASSERT_EQ(conntest::gridWeld(4, 3, 0, {}, {}), 0);
  EXPECT_EQ(row(4).duid(), 2);
  EXPECT_EQ(rows(SimPart::entity), 1);
  EXPECT_EQ(rows(Connection::entity), 1);
  EXPECT_EQ(row(4).connection().id(), -99);
}

TEST_F(ConnectorEntitiesTest, CreateOfAnExistingIdGivesTheDuplicateCodeAndAddsNothing) {
  ASSERT_EQ(conntest::gridWeld(7, 3, 0, {11}, {}), 0);
  // Counted between the two calls. The second weld names grid 12, which is new, so an unchanged
  // count shows that the duplicate was refused without leaving a node behind.
  const int32_t nodes = rows(SimNode::entity);
  testing::internal::CaptureStdout();
  EXPECT_EQ(conntest::gridWeld(7, 3, 0, {12}, {}), 13000004);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a duplicate is silent";
  EXPECT_EQ(rows(Connector::entity), 1);
  EXPECT_EQ(rows(SimNode::entity), nodes);
}

TEST_F(ConnectorEntitiesTest, FailingDefaultPartIsSaidTwiceAndReportedByTheInsertion) {
  TarvexCWELD_GRIDID weld;
  weld.id = 7;
  weld.pid = 3;
  // A single injected failure produces all three printed lines: the default part fails, the
  // default connection that needs it fails in turn, and the insertion then reports the result.
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  testing::internal::CaptureStdout();
  EXPECT_EQ(DbConnectorInsert(weld, 10, 4), KdbResult::EngineError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nCould not initialize the default Part\n\nCould not initialize the default Connection\n"
            "Connector Error: database file error\n");
  EXPECT_EQ(rows(Connector::entity), 0);
}

TEST_F(ConnectorEntitiesTest, EngineExceptionIsReportedLikeItsResult) {
  // Here the failure is thrown instead of returned, and the caller must see the same result code
  // and the same line. The messages about the default rows do not appear.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookupMax");
  testing::internal::CaptureStdout();
  EXPECT_EQ(conntest::gridWeld(7, 3, 0, {}, {}), KdbResult::EngineError);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: database file error\n");
  EXPECT_EQ(rows(Connector::entity), 0);
}

TEST_F(ConnectorEntitiesTest, SharedEntitiesAreFoundOrInsertedOncePerId) {
  // Grid 11 stands in both lists of the first weld and grid 12 in both welds, yet only two nodes
  // are expected. Both welds use region 3, so one SimPid row serves them.
  ASSERT_EQ(conntest::gridWeld(1, 3, 0, {11, 12}, {11}), 0);
  ASSERT_EQ(conntest::gridWeld(2, 3, 0, {12}, {}), 0);
  EXPECT_EQ(rows(SimNode::entity), 2);
  EXPECT_EQ(rows(SimPid::entity), 1);
  TarvexCWELD_GRIDID weld;
  weld.InitFromId(KdbRef<Connector>(), 1);
  // Built on the connector of weld 1, so that the missing region is the only thing that can make
  // the next call fail.
  DbSimEntitiesArr missing(weld.connector, 0, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(DbSimPidFindOrInsert(99, missing), KdbResult::NoRow) << "no region 99";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");
  EXPECT_EQ(rows(SimPid::entity), 1);
}

TEST_F(ConnectorEntitiesTest, SlotIdsStopAtAnEntityThatHasNoId) {
  // Slot 0 of a patch weld without GS: the region, then a location point.
  ASSERT_EQ(conntest::patchWeld(5, 2, 3, 0, {}, {}, 1, 2, 3), 0);
  TarvexCWELD_ELPAT weld;
  ASSERT_EQ(weld.InitFromId(KdbRef<Connector>(), 5), 0);
  // The ids start at -1 and the count too, so that entries left alone can be told from stored
  // ones. An error keeps what was read before it: the region id 3 stays and the count is 1.
  int32_t ids[3] = {-1, -1, -1}, count = -1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.GetSlotIds(0, ids, 3, &count), KdbResult::invalidAttributeValue);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: bad argument\n");
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], -1) << "nothing stored for the point";
  EXPECT_EQ(count, 1);
}

TEST_F(ConnectorEntitiesTest, SlotIdsNeverWritePastTheCallersRoom) {
  ASSERT_EQ(conntest::gridWeld(5, 3, 0, {11, 12, 13}, {}), 0);
  TarvexCWELD_GRIDID weld;
  ASSERT_EQ(weld.InitFromId(KdbRef<Connector>(), 5), 0);
  int32_t ids[3] = {-1, -1, -1}, count = -1;
  testing::internal::CaptureStdout();
  // Three grids with room for two: the first two are stored and counted, the third position keeps
  // its -1, and the status says that the list is incomplete.
  EXPECT_EQ(weld.GetSlotIds(1, ids, 2, &count), KdbResult::invalidAttributeValue);
  // The text is dropped, but the call is still needed: it ends the capture, and a new one cannot
  // start while this one is active.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ids[0], 11);
  EXPECT_EQ(ids[1], 12);
  EXPECT_EQ(ids[2], -1);
  EXPECT_EQ(count, 2);
  int32_t all[4] = {};
  EXPECT_EQ(weld.GetSlotIds(1, all, 4, nullptr), 0) << "no count asked for";
  // The weld has three grids, so a 0 at the fourth position could be stored by the call or left
  // from the initial zeros.
  EXPECT_EQ(all[3], 0) << "the initial fourth position";
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.GetSlotIds(9, ids, 3, &count), KdbResult::NullReference) << "no such slot";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: Access made to null instance\n");
}

TEST_F(ConnectorEntitiesTest, RegionByName) {
  struct Case {
    const char* name;
    int32_t status, id, sqlCode;
  };
  // A name that is not found is an ordinary outcome: it has its own status and SQL code 100,
  // leaves id at -5, writes no message and does not set the error flag.
  const Case cases[] = {{"SPOT", 0, 3, 0}, {"NONE", 13000119, -5, 100}};
  for (const Case& c : cases) {
    int32_t id = -5;
    EXPECT_EQ(DbGetPhysPropRegionIdByName(c.name, &id), c.status) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(DbLastSqlCode, c.sqlCode) << c.name;
  }
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST_F(ConnectorEntitiesTest, FailingRegionLookupIsReportedAndFlagged) {
  int32_t id = -5;
  // Unlike a missing name, an engine failure must give a different status, set the flag and log
  // one message, although SPOT exists.
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  EXPECT_EQ(DbGetPhysPropRegionIdByName("SPOT", &id), 13000007);
  EXPECT_EQ(id, -5);
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  // Asserted, not just expected, because the next check reads the first message and an empty list
  // has none.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during select - region. Occurred in file gtrgnmid at line 49"),
            std::string::npos)
      << messages()[0];
}

}  // namespace
