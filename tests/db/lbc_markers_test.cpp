// Markers of loads: the marker entities of a deleted entity and its related
// kinds, markers left empty, the links to LBCs and the groups' references.
#include "db/fa/lbc/lbc_markers.h"

#include "marker_fixture.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using LbcMarkers = MarkerDbTest;

// Sets up marker entities, links and group references, deletes one side and checks what goes with
// it. Deleting element 5 also takes the rows of kinds 153 and 154 with that id; a marker left
// without rows then goes, along with its LBC links and the groups' references to it. Marker 2
// survives here through its node row, marker 3 because it shows another element.
TEST_F(LbcMarkers, AnElementTakesTheMarkerEntitiesOfItsFacesAndEdgesAndEmptyMarkersGo) {
  drawOn(1, 124, 5);
  drawOn(1, 153, 5);
  drawOn(1, 154, 5);
  drawOn(2, 124, 5);
  drawOn(2, 123, 9);  // marker 2 still shows a node
  drawOn(3, 124, 6);
  link(40, 1);
  link(40, 2);
  groupShowing(2, 1);
  ASSERT_EQ(DbMarkerEntity(124, 5), 0);
  EXPECT_FALSE(markerExists(1));
  EXPECT_TRUE(markerExists(2));
  EXPECT_TRUE(markerExists(3));
  EXPECT_EQ(rows(MarkerEntity::entity), 2);  // (123, 9) and (124, 6)
  EXPECT_EQ(rows(LbcMarkerInMarker::entity), 1);
  EXPECT_EQ(currentMarkerOf(2), 0);
}

TEST_F(LbcMarkers, SurfacesAndSolidsTakeTheirRelatedKindsAndOtherTypesNothing) {
  struct Case {
    int32_t type, related;
  };
  // Marker ids are offset by the type, 13 and 23 and then 14 and 24, so the two cases cannot
  // disturb each other. The second marker shows id 1 of another kind and must stay.
  for (const Case c : {Case{3, 149}, Case{4, 146}}) {
    drawOn(10 + c.type, c.type, 1);
    drawOn(10 + c.type, c.related, 1);
    drawOn(20 + c.type, 124, 1);
    ASSERT_EQ(DbMarkerEntity(c.type, 1), 0);
    EXPECT_FALSE(markerExists(10 + c.type)) << c.type;
    EXPECT_TRUE(markerExists(20 + c.type)) << c.type;
  }
  drawOn(30, 5, 1);
  EXPECT_EQ(DbMarkerEntity(5, 1), 0);
  EXPECT_TRUE(markerExists(30));
  // What remains is one row each for markers 23, 24 and 30.
  EXPECT_EQ(rows(MarkerEntity::entity), 3);
}

TEST_F(LbcMarkers, TheMarkersOfAnLbcAreListedForTheCaller) {
  int32_t count = -1;
  // A non-null start value shows that the call itself sets the pointer to null when there are no
  // links.
  int32_t* ids = reinterpret_cast<int32_t*>(1);
  EXPECT_EQ(DbLbcMarkerInMarker(7, &count, &ids), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids, nullptr);
  link(7, 4);
  link(7, 2);
  link(8, 3);
  ASSERT_EQ(DbLbcMarkerInMarker(7, &count, &ids), 0);
  ASSERT_EQ(count, 2);
  std::vector<int32_t> got(ids, ids + count);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int32_t>{2, 4}));
  // The list belongs to the caller, who has to free it.
  MemFree(7, ids, __FILE__, __LINE__);
}

TEST_F(LbcMarkers, ClearingACurrentMarkerLeavesOtherGroupsAlone) {
  groupShowing(2, 7);
  groupShowing(3, 8);
  groupShowing(4, 0);
  groupShowing(5, 7);
  EXPECT_EQ(DbClearGroupsCurrentMarker(7), 0);
  EXPECT_EQ(currentMarkerOf(2), 0);
  EXPECT_EQ(currentMarkerOf(3), 8);
  EXPECT_EQ(currentMarkerOf(4), 0);
  EXPECT_EQ(currentMarkerOf(5), 0);
}

TEST_F(LbcMarkers, DeletingAMarkerWithAllItsRowsAndTheCachedGroupSeesIt) {
  drawOn(6, 123, 1);
  drawOn(6, 123, 2);
  drawOn(7, 123, 3);
  link(1, 6);
  groupShowing(2, 6);
  DbGroupRecord g{};
  g.id = 2;
  // Reading the group before the deletion matters: a record kept from this read would still show
  // marker 6 afterwards.
  ASSERT_EQ(DbGetGroupInfo(&g), 0);
  EXPECT_EQ(g.crntMarker, 6);
  EXPECT_EQ(DbDeleteMarkerAll(6), 0);
  EXPECT_FALSE(markerExists(6));
  EXPECT_EQ(rows(MarkerEntity::entity), 1);
  EXPECT_EQ(rows(LbcMarkerInMarker::entity), 0);
  g = DbGroupRecord{};
  g.id = 2;
  ASSERT_EQ(DbGetGroupInfo(&g), 0);
  EXPECT_EQ(g.crntMarker, 0);
  EXPECT_EQ(DbDeleteMarker(6), 0);  // already gone
  EXPECT_EQ(DbMarkerEntityIterStart(6), 1);
}

}  // namespace
