// Fasteners: what Create writes into the entity slots, the card text, the
// data handed to the connector factory, and rewriting.
#include "connectors/fastener_connectors.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "connector_fixture.h"
#include "db/model_db_fixture.h"

namespace {

using conntest::madeFastener;
using conntest::rows;
using conntest::slotText;

// Region 3 serves as the fasteners' own property, and regions 40 and 41 as the property regions of
// sides A and B.
class FastenerTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    for (int32_t id : {3, 40, 41}) conntest::addRegion(id);
  }
  template <class Fastener>
  std::string print(int32_t connectorId, int32_t expected = 0) {
    return conntest::printed<Fastener>(connectorId, expected);
  }
  // Looks the row up afresh on each call, so the checks see what is stored and not a handle kept
  // from before a change.
  KdbRef<Connector> row(int32_t id) {
    KdbRef<Connector> r;
    EXPECT_EQ(Connector::lookup(r, id, Db::m_current), KdbResult::Success);
    return r;
  }
};

TEST_F(FastenerTest, PropertyFastenerWithoutSideRegionsPrintsTheirAbsence) {
  // The leading 0 of each side means no region. It still takes up a position in the slot, shown as
  // "-", so that GA and GB stay second.
  ASSERT_EQ(madeFastener<TarvexCFAST_PROP>(5, 3, 0, {0, 11}, {0, 12}, 1.5, -2, 3.25), 0);
  EXPECT_EQ(row(5).type_id(), 20);
  EXPECT_EQ(row(5).state(), 1);
  EXPECT_EQ(slotText(5, 0), "P3 X");
  EXPECT_EQ(slotText(5, 1), "- N11");
  EXPECT_EQ(slotText(5, 2), "- N12");
  EXPECT_EQ(print<TarvexCFAST_PROP>(5), "CFAST 5 3  PROP  noIDA  noIDB  noGS  11 12\n 1.5 -2 3.25\n");
}

TEST_F(FastenerTest, LocationIsAGridAPointOrNothing) {
  struct Case {
    int32_t gs;
    const char* slot0;
    const char* card;
  };
  // Side B has a region but no grid. Its slot keeps an empty second position, and the card prints
  // noGB.
  const Case cases[] = {
      {21, "P3 N21", "CFAST 1 3  PROP 40 41 21 11  noGB \n 0 0 0\n"},
      {0, "P3 X", "CFAST 1 3  PROP 40 41  noGS  11  noGB \n 0 0 0\n"},
      // Nothing is written for GS -1, so it reads back as 0.
      {-1, "P3 -", "CFAST 1 3  PROP 40 41  noGS  11  noGB \n 0 0 0\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(madeFastener<TarvexCFAST_PROP>(1, 3, c.gs, {40, 11}, {41}), 0);
    EXPECT_EQ(slotText(1, 0), c.slot0) << c.gs;
    EXPECT_EQ(slotText(1, 1), "P40 N11") << c.gs;
    EXPECT_EQ(slotText(1, 2), "P41 -") << c.gs;
    // The 0 expected for GS -1 also shows that deleting the GS 0 fastener one turn earlier removed
    // its point.
    EXPECT_EQ(rows(SimXYZ::entity), c.gs == 0 ? 1 : 0) << c.gs;
    EXPECT_EQ(print<TarvexCFAST_PROP>(1), c.card) << c.gs;
    TarvexCFAST_PROP f;
    ASSERT_EQ(f.InitFromId(KdbRef<Connector>(), 1), 0);
    // The cases share connector id 1, so each has to be deleted before the next Create, which
    // would otherwise fail as a duplicate.
    ASSERT_EQ(f.Delete(), 0);
  }
}

TEST_F(FastenerTest, ElementFastenerWithAFullSideHandsOutGaAndThirtyGrids) {
  // Side A becomes element 100, GA 11 and grids 201 to 230, 32 entries in all.
  std::vector<int32_t> a = {100, 11}, further;
  for (int32_t i = 0; i < 30; ++i) further.push_back(201 + i);
  a.insert(a.end(), further.begin(), further.end());
  ASSERT_EQ(madeFastener<TarvexCFAST_ELEM>(6, 3, 21, a, {200, 12, 301}), 0);
  EXPECT_EQ(row(6).state(), 2);
  std::string side = "E100 N11";
  for (int32_t id : further) side += " N" + std::to_string(id);
  EXPECT_EQ(slotText(6, 1), side);
  EXPECT_EQ(slotText(6, 2), "E200 N12 N301");
  // The card shows the two elements, GS, GA and GB. The further grids are left out of it.
  EXPECT_EQ(print<TarvexCFAST_ELEM>(6), "CFAST 6 3  ELEM 100 200 21 11 12\n 0 0 0\n");

  TarvexCFAST_ELEM f(row(6));
  // 31 entries suffice for a side of 32, because GA and GB are handed out on their own: the
  // element comes first, then up to 30 further grids.
  int32_t pid = 0, gs = 0, ga = 0, gb = 0, listA[31], listB[31];
  // The -1 filling proves that GetData writes a 0 behind the last grid: side B gives 200, 301, 0.
  std::fill_n(listB, 31, -1);
  double location[3] = {-1, -1, -1};
  ASSERT_EQ(f.GetData(&pid, &gs, location, &ga, &gb, listA, listB), 0);
  EXPECT_EQ((std::vector<int32_t>{pid, gs, ga, gb}), (std::vector<int32_t>{3, 21, 11, 12}));
  EXPECT_EQ(f.countA, 32);
  EXPECT_EQ(listA[0], 100);
  EXPECT_EQ(std::vector<int32_t>(listA + 1, listA + 31), further);
  EXPECT_EQ((std::vector<int32_t>{listB[0], listB[1], listB[2]}), (std::vector<int32_t>{200, 301, 0}));
  EXPECT_EQ((std::vector<double>{location[0], location[1], location[2]}), (std::vector<double>{0, 0, 0}))
      << "a grid location leaves the point as the object holds it";
}

TEST_F(FastenerTest, LoadedFieldsPrintWhateverTheStatus) {
  TarvexCFAST_PROP f;
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.InitFromId(KdbRef<Connector>(), 9), KdbResult::NoRow);
  std::ostringstream out;
  EXPECT_EQ(f.Print(out), KdbResult::NoRow) << "not loaded: the load reports the status";
  // Both failing calls fall within the capture, yet the message appears once.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");
  EXPECT_EQ(out.str(), "");

  // The object is still bound to no row. With its fields set by hand, Print writes them and
  // returns 0, using id 9, which the failed binding left in the object.
  f.pid = 3;
  f.GS = 4;
  f.sideA[1] = 11;
  f.x = 0.5;
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.Print(out), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(out.str(), "CFAST 9 3  PROP  noIDA  noIDB 4 11  noGB \n 0.5 0 0\n");
}

TEST_F(FastenerTest, CreateIgnoresTheBindingAndStopsAtADuplicate) {
  TarvexCFAST_ELEM f;
  f.InitFromId(KdbRef<Connector>(), 7);
  f.pid = 3;
  f.GS = -1;
  ASSERT_EQ(f.Create(), 0) << "an object bound to no row still creates it";
  EXPECT_EQ(slotText(7, 0), "P3 -");
  EXPECT_EQ(slotText(7, 1), "- -") << "the initial two positions";

  // Counted before the second Create, which names region 40 and grids 21 and 11. None of them may
  // gain an entity when the id turns out to be taken.
  const int32_t regions = rows(SimPid::entity);
  testing::internal::CaptureStdout();
  EXPECT_EQ(madeFastener<TarvexCFAST_PROP>(7, 3, 21, {40, 11}, {}), 13000004);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(rows(Connector::entity), 1);
  EXPECT_EQ(rows(SimPid::entity), regions);
  EXPECT_EQ(rows(SimNode::entity), 0);
  // State 2 shows that the first fastener, an ELEM one, was not overwritten by the PROP one.
  EXPECT_EQ(row(7).state(), 2);
}

TEST_F(FastenerTest, RewriteReplacesTheSlotsAndKeepsRowAndGroups) {
  ASSERT_EQ(madeFastener<TarvexCFAST_PROP>(8, 3, 0, {40, 11, 31}, {41, 12}, 1, 2, 3), 0);
  KdbRef<Group> group;
  ASSERT_EQ(Group::insert(group, 1, "fasteners", Db::m_current), KdbResult::Success);
  TarvexCFAST_PROP f;
  ASSERT_EQ(f.InitFromId(KdbRef<Connector>(), 8), 0);
  ASSERT_EQ(f.JoinGroup(1), 0);
  // Loading first fills the fields from the row, so those not changed below, such as GA and side
  // B, are written back as they were.
  ASSERT_EQ(f.Load(), 0);
  f.GS = 21;
  // Dropping IDA leaves an empty first position instead of moving GA forward.
  f.sideA[0] = 0;
  f.sideA[2] = 32;
  ASSERT_EQ(f.Rewrite(), 0);
  EXPECT_EQ(slotText(8, 0), "P3 N21");
  EXPECT_EQ(slotText(8, 1), "- N11 N32");
  EXPECT_EQ(slotText(8, 2), "P41 N12");
  EXPECT_EQ(rows(SimXYZ::entity), 0) << "the old point went with the emptied slot";
  // The four nodes are 21, 11, 32 and 12.
  EXPECT_EQ(rows(SimNode::entity), 4) << "node 31 is no longer listed";
  EXPECT_EQ(row(8).state(), 1);
  // The row is kept and not deleted and made again, so its duid and its group membership survive.
  EXPECT_EQ(row(8).duid(), 1);
  int32_t count = 0, ids[1] = {};
  EXPECT_EQ(f.ListGroups(1, &count, ids), 0);
  EXPECT_EQ(count, 1);

  TarvexCFAST_PROP unbound;
  unbound.InitFromId(KdbRef<Connector>(), 9);
  testing::internal::CaptureStdout();
  EXPECT_EQ(unbound.Rewrite(), KdbResult::NoRow);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");
  EXPECT_EQ(slotText(8, 1), "- N11 N32");
}

TEST_F(FastenerTest, ElementFastenerBindsOnlyItsOwnVariant) {
  // A PROP fastener has state 1 while the ELEM class expects 2. The type is the same for both, so
  // the state alone decides here.
  ASSERT_EQ(madeFastener<TarvexCFAST_PROP>(8, 3, 0, {}, {}), 0);
  TarvexCFAST_ELEM elem;
  EXPECT_EQ(elem.InitFromId(KdbRef<Connector>(), 8), KdbResult::attributeNotInEntity);
  TarvexCFAST_PROP prop;
  EXPECT_EQ(prop.InitFromId(KdbRef<Connector>(), 8), 0);
}

}  // namespace
