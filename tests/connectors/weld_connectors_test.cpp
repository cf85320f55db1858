// Spot welds: what Create writes into the entity slots, the card text,
// the data handed to the connector factory, and rewriting.
#include "connectors/weld_connectors.h"

#include <sstream>
#include <string>
#include <vector>

#include "connector_fixture.h"
#include "db/model_db_fixture.h"

namespace {

using conntest::rows;

class WeldTest : public ModelDbTest {
 protected:
  // The welds below name regions 3, 40 and 41 as their pid or as patches, so these are added
  // before each test.
  void SetUp() override {
    ModelDbTest::SetUp();
    for (int32_t id : {3, 40, 41}) conntest::addRegion(id);
  }
  std::string slot(int32_t connectorId, int32_t s) { return conntest::slotText(connectorId, s); }
  template <class Weld>
  std::string print(int32_t connectorId, int32_t expected = 0) {
    // expected is the status that printing should return; tests of unbound welds pass NoRow.
    return conntest::printed<Weld>(connectorId, expected);
  }
};

TEST_F(WeldTest, GridWeldWithoutGridsHoldsOnlyItsRegion) {
  ASSERT_EQ(conntest::gridWeld(7, 3, 0, {}, {}), 0);
  EXPECT_EQ(slot(7, 0), "P3");
  // An empty side A still shows four positions, while an empty side B shows a single one.
  EXPECT_EQ(slot(7, 1), "- - - -") << "the initial four positions";
  EXPECT_EQ(slot(7, 2), "-");
  EXPECT_EQ(print<TarvexCWELD_GRIDID>(7), "CWELD 7 3  noGS  GRIDID   noGA  noGB   sptyp\n\n\n");
}

TEST_F(WeldTest, GridWeldLayoutCardAndData) {
  // The arguments are the weld id, pid, GS and the grids of sides A and B. The 0 in side A is a
  // hole, not the end of the list: 13 keeps the third position.
  ASSERT_EQ(conntest::gridWeld(7, 3, 21, {11, 0, 13}, {12, 14, 15, 16, 17, 18, 19, 20, 22}), 0);
  EXPECT_EQ(slot(7, 0), "P3 N21");
  EXPECT_EQ(slot(7, 1), "N11 - N13 -");
  EXPECT_EQ(slot(7, 2), "N12 N14 N15 N16 N17 N18 N19 N20 N22");
  // The first grid of each side goes on the first line as GA and GB, and the others follow on a
  // line per side. The hole in side A is left out of the card.
  EXPECT_EQ(print<TarvexCWELD_GRIDID>(7), "CWELD 7 3 21 GRIDID  11 12  sptyp\n13 \n14 15 16 17 18 19 20 22 \n");

  TarvexCWELD_GRIDID weld(KdbRef<Connector>{});
  ASSERT_EQ(Connector::lookup(weld.connector, 7, Db::m_current), KdbResult::Success);
  int32_t pid = 0, gs = 0, ga = 0, gb = 0, a[8], b[8];
  ASSERT_EQ(weld.GetData(&pid, &gs, &ga, &gb, a, b), 0);
  EXPECT_EQ((std::vector<int32_t>{pid, gs, ga, gb}), (std::vector<int32_t>{3, 21, 11, 12}));
  // GA and GB are returned apart, so the arrays start with the second grid of each side. The hole
  // stays as a 0, which puts 13 at index 1.
  EXPECT_EQ(std::vector<int32_t>(a, a + 8), (std::vector<int32_t>{0, 13, 0, 0, 0, 0, 0, 0}));
  // The count covers all four positions of slot 1, including the two empty ones.
  EXPECT_EQ(weld.countA, 4);
  EXPECT_EQ(std::vector<int32_t>(b, b + 8), (std::vector<int32_t>{14, 15, 16, 17, 18, 19, 20, 22}));
}

TEST_F(WeldTest, ElementWeldWithoutSecondElement) {
  // Each side starts with its element, then GA or GB, then further grids. The 0 in side B means
  // that there is no second element.
  ASSERT_EQ(conntest::elementWeld(8, 3, 21, {100, 11, 31}, {0, 12}), 0);
  EXPECT_EQ(slot(8, 1), "E100 N11 N31");
  // The missing element keeps its place as a dash, so GB is still found in the second position.
  EXPECT_EQ(slot(8, 2), "- N12");
  EXPECT_EQ(print<TarvexCWELD_ELEMID>(8), "CWELD 8 3 21 ELEMID  11 12\n 100  noSHIDB  ");
  TarvexCWELD_ELEMID weld;
  weld.InitFromId(KdbRef<Connector>(), 8);
  int32_t pid = 0, gs = 0, ga = 0, gb = 0, a[9], b[9];
  ASSERT_EQ(weld.GetData(&pid, &gs, &ga, &gb, a, b), 0);
  EXPECT_EQ((std::vector<int32_t>{pid, gs, ga, gb}), (std::vector<int32_t>{3, 21, 11, 12}));
  // GA is returned apart, so grid 31 moves up to follow element 100.
  EXPECT_EQ(std::vector<int32_t>(a, a + 3), (std::vector<int32_t>{100, 31, 0}));
  EXPECT_EQ(b[0], 0);
}

TEST_F(WeldTest, AlignedWeldAlwaysPrintsNoGS) {
  TarvexCWELD_ALIGN w;
  w.id = 9;
  w.pid = 3;
  w.GA = 11;
  ASSERT_EQ(w.Create(), 0);
  EXPECT_EQ(slot(9, 0), "P3");
  EXPECT_EQ(slot(9, 1), "N11");
  EXPECT_EQ(slot(9, 2), "-");
  EXPECT_EQ(print<TarvexCWELD_ALIGN>(9), "CWELD 9 3  noGS  ALIGN  11  noGB \n");
  TarvexCWELD_ALIGN weld;
  weld.InitFromId(KdbRef<Connector>(), 9);
  // The outputs start at -1 so that an output left alone differs from one set to 0.
  int32_t pid = 0, ga = -1, gb = -1;
  ASSERT_EQ(weld.GetData(&pid, &ga, &gb), 0);
  EXPECT_EQ((std::vector<int32_t>{pid, ga, gb}), (std::vector<int32_t>{3, 11, -1})) << "GB 0 is not written";
}

TEST_F(WeldTest, PatchWeldKinds) {
  struct Case {
    // kind is the value passed in and state the one stored in the row. They differ for kind 4,
    // which is stored as state 2.
    int32_t kind, state;
    const char* side;
    const char* card;
  };
  // Kinds 6, 1 and 7 hold the patch as a region, P40, and their cards leave out the patch ids.
  // Kinds 2 and 4 hold an element, E40, and print both ids on a line of their own. No location is
  // given, so each card ends with zeros.
  const Case cases[] = {
      {6, 6, "P40 N11 N31", "CWELD 1 3 21PARTPATA 11 12\n 0 0 0\n"},
      {1, 1, "P40 N11 N31", "CWELD 1 3 21PARTPAT 11 12\n 0 0 0\n"},
      {7, 7, "P40 N11 N31", "CWELD 1 3 21SEARCHRAD 11 12\n 0 0 0\n"},
      {2, 2, "E40 N11 N31", "CWELD 1 3 21ELPAT 11 12\n 40 41\n 0 0 0\n"},
      {4, 2, "E40 N11 N31", "CWELD 1 3 21ELPAT 11 12\n 40 41\n 0 0 0\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(conntest::patchWeld(1, c.kind, 3, 21, {40, 11, 31}, {41, 12}), 0);
    KdbRef<Connector> row;
    ASSERT_EQ(Connector::lookup(row, 1, Db::m_current), KdbResult::Success);
    EXPECT_EQ(row.state(), c.state) << c.kind;
    EXPECT_EQ(slot(1, 0), "P3 N21") << c.kind;
    EXPECT_EQ(slot(1, 1), c.side) << c.kind;
    EXPECT_EQ(print<TarvexCWELD_ELPAT>(1), c.card) << c.kind;
    TarvexCWELD_ELPAT weld;
    weld.InitFromId(KdbRef<Connector>(), 1);
    // Each case creates connector 1 again, so the row must go before the next one.
    ASSERT_EQ(weld.Delete(), 0);
  }
}

TEST_F(WeldTest, PatchWeldWithLocationGetsANewPointOnRewrite) {
  // With GS 0 and a location, slot 0 holds a point, shown as X, where a grid would otherwise
  // stand.
  ASSERT_EQ(conntest::patchWeld(2, 2, 3, 0, {40, 11, 31, 32}, {0, 12}, 1.5, -2, 3.25), 0);
  EXPECT_EQ(slot(2, 0), "P3 X");
  EXPECT_EQ(print<TarvexCWELD_ELPAT>(2), "CWELD 2 3  noGS ELPAT 11 12\n 40  noSHIDB \n 1.5 -2 3.25\n");

  TarvexCWELD_ELPAT weld;
  weld.InitFromId(KdbRef<Connector>(), 2);
  int32_t pid = 0, gs = -1, ga = 0, gb = 0, a[33] = {}, b[33] = {};
  // Unlike the element weld, which returns 0 for a missing second element, this reader does not
  // touch the entry, and the mark shows it.
  b[0] = -7;
  double location[3] = {};
  ASSERT_EQ(weld.GetData(&pid, &gs, location, &ga, &gb, a, b), 0);
  EXPECT_EQ((std::vector<int32_t>{pid, gs, ga, gb}), (std::vector<int32_t>{3, 0, 11, 12}));
  // Element 40 stays first; GA 11 is taken out, so 31 and 32 move up behind it.
  EXPECT_EQ(std::vector<int32_t>(a, a + 4), (std::vector<int32_t>{40, 31, 32, 0}));
  EXPECT_EQ(b[0], -7) << "no SHIDB: left as it was";
  EXPECT_EQ((std::vector<double>{location[0], location[1], location[2]}), (std::vector<double>{1.5, -2, 3.25}));

  weld.x = 9;
  // Position 2 of side A held grid 31. Clearing it leaves a hole in slot 1, and 32 stays in the
  // fourth position.
  weld.sideA[2] = 0;
  ASSERT_EQ(weld.Rewrite(), 0);
  EXPECT_EQ(rows(SimXYZ::entity), 1) << "the old point went with the emptied slot";
  // Grids 11, 32 and 12 are left.
  EXPECT_EQ(rows(SimNode::entity), 3) << "node 31 is no longer listed";
  EXPECT_EQ(slot(2, 1), "E40 N11 - N32");
  KdbRef<Connector> row;
  ASSERT_EQ(Connector::lookup(row, 2, Db::m_current), KdbResult::Success);
  EXPECT_EQ(row.state(), 2);
  EXPECT_EQ(row.duid(), 1);
  EXPECT_EQ(print<TarvexCWELD_ELPAT>(2), "CWELD 2 3  noGS ELPAT 11 12\n 40  noSHIDB \n 9 -2 3.25\n");
}

TEST_F(WeldTest, PatchRowOfAnotherVariantReadsWithItsFields) {
  ASSERT_EQ(conntest::patchWeld(2, 6, 3, 21, {40, 11}, {}), 0);
  KdbRef<Connector> row;
  ASSERT_EQ(Connector::lookup(row, 2, Db::m_current), KdbResult::Success);
  // Creating with kind 4 stores state 2, so state 4 has to be set on the row by hand.
  row.set_state(4);
  TarvexCWELD_ELPAT weld(row);
  // Loading returns a nonzero status for this row, yet the fields checked below are filled from
  // it.
  EXPECT_EQ(weld.Load(), 13000246);
  EXPECT_EQ(weld.pid, 3);
  EXPECT_EQ(weld.GS, 21);
  EXPECT_EQ(weld.sideA[1], 11);
}

TEST_F(WeldTest, UnboundWeldsFailBeforeWritingAnything) {
  // The grid, element and aligned welds hand the status back as it is; the
  // patch welds' loading reports it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(print<TarvexCWELD_GRIDID>(5, KdbResult::NoRow), "");
  EXPECT_EQ(print<TarvexCWELD_ELEMID>(5, KdbResult::NoRow), "");
  EXPECT_EQ(print<TarvexCWELD_ALIGN>(5, KdbResult::NoRow), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A second capture keeps the patch weld's message apart from the silence of the other three.
  testing::internal::CaptureStdout();
  EXPECT_EQ(print<TarvexCWELD_ELPAT>(5, KdbResult::NoRow), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");

  TarvexCWELD_GRIDID weld;
  weld.InitFromId(KdbRef<Connector>(), 5);
  // Create and Rewrite must fail before this grid becomes a node row. It also shows up in the
  // error text printed at the end.
  weld.GS = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.Create(), KdbResult::NoRow);
  EXPECT_EQ(weld.Rewrite(), KdbResult::NoRow);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rows(Connector::entity), 0);
  EXPECT_EQ(rows(SimNode::entity), 0);
  weld.pid = 3;  // loaded: the error form of the card
  std::ostringstream out;
  testing::internal::CaptureStdout();
  EXPECT_EQ(weld.Print(out), KdbResult::NoRow);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connector Error: no such row\n");
  // With pid set, Print gets as far as writing to the stream, where the unloaded weld above left
  // it empty.
  EXPECT_EQ(out.str(), "ERROR in TarvexCWELD connection id = 5\n 4 GRIDID ");
}

TEST_F(WeldTest, GridWeldRewriteReplacesTheSidesAndKeepsTheGroups) {
  ASSERT_EQ(conntest::gridWeld(7, 3, 0, {11, 12}, {13}), 0);
  KdbRef<Group> group;
  ASSERT_EQ(Group::insert(group, 1, "welds", Db::m_current), KdbResult::Success);
  TarvexCWELD_GRIDID weld;
  // GB 13 is not copied into the object here, so Rewrite takes side B as empty and clears slot 2.
  // The patch test above calls GetData before it changes fields, and its side B survives.
  weld.InitFromId(KdbRef<Connector>(), 7);
  ASSERT_EQ(weld.JoinGroup(1), 0);
  weld.pid = 40;
  weld.sideA[0] = 14;
  weld.sideA[1] = 0;
  ASSERT_EQ(weld.Rewrite(), 0);
  EXPECT_EQ(slot(7, 0), "P40");
  EXPECT_EQ(slot(7, 1), "N14 - - -");
  EXPECT_EQ(slot(7, 2), "-") << "slot 2 had GB 13, which the object does not hold";
  // SetUp adds three regions, but one row is expected here, the one for pid 40 in slot 0.
  EXPECT_EQ(rows(SimPid::entity), 1) << "region 3 went with the emptied slot";
  int32_t count = 0, ids[1] = {};
  EXPECT_EQ(weld.ListGroups(1, &count, ids), 0);
  EXPECT_EQ(count, 1);
}

}  // namespace
