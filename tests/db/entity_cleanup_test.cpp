// After an entity goes: it leaves every application region, the LBCs whose
// regions changed lose their finite-element regions and markers, markers of
// finite-element entities go, and fields on deleted geometry point nowhere.
#include "db/fa/lbc/entity_cleanup.h"

#include <algorithm>
#include <vector>

#include "db/fa/ep/elem_props.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/app_region_bundle.h"
#include "marker_fixture.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Adds load type 5 to the marker fixture, because loadOn creates each load with that type.
class EntityCleanup : public MarkerDbTest {
 protected:
  void SetUp() override {
    MarkerDbTest::SetUp();
    makeType(5, 1);
  }
  // Creates a load with one application region. kinds and ids run in parallel and the count comes
  // from ids, so both need the same length: {3, 3} with {4, 9} means surfaces 4 and 9.
  static int32_t loadOn(const char* name, const std::vector<int32_t>& kinds, const std::vector<int32_t>& ids) {
    int32_t id = 0;
    EXPECT_EQ(createLbc(name, 5, &id), 0);
    EXPECT_EQ(DbCreateBulkLbcAppRegion_New(id, 1, static_cast<int32_t>(ids.size()), kinds.data(), ids.data(),
                                           nullptr),
              0);
    return id;
  }
  // Gives a load the two things a cleanup must undo: a finite-element region row and the evaluated
  // flag. 100 + lbcId keeps the rows of different loads apart.
  static void evaluated(int32_t lbcId) {
    KdbRef<LbcFemRegion> row;
    ASSERT_EQ(DbCreateLbcFemRegionRow(lbcId, 123, 100 + lbcId, 0, &row), 0);
    ASSERT_EQ(DbLbcSetEvaluated(lbcId, 1), 0);
  }
  static int32_t femRegionsOf(int32_t lbcId) {
    int32_t n = 0;
    DbInitLbcFemRegionByLbc(lbcId);
    while (DbNextLbcFemRegionByLbc() != nullptr) ++n;
    return n;
  }
  static int32_t entitiesOf(int32_t lbcId) {
    int32_t n = 0;
    EXPECT_EQ(DbCountLbcEntities(lbcId, &n), 0);
    return n;
  }
  static KdbRef<Field> field(int32_t id, int16_t type, int32_t entity) {
    KdbRef<Field> f;
    EXPECT_EQ(Field::insert(f, id, ("f" + std::to_string(id)).c_str(), Db::m_current), KdbResult::Success);
    f.set_entityType(type);
    f.set_entityId(entity);
    return f;
  }
};

// Field 1 matches surface 4 in type and id, while the other two differ in one of them, so a match
// on the id or the type alone would show.
TEST_F(EntityCleanup, FieldsOnADeletedSurfacePointNowhereAndOthersStay) {
  KdbRef<Field> on = field(1, 3, 4);
  KdbRef<Field> otherId = field(2, 3, 5);
  KdbRef<Field> otherType = field(3, 2, 4);
  EXPECT_EQ(DbFieldsDetachSurface(4), 0);
  EXPECT_EQ(DbLastSqlCode, 0);
  EXPECT_EQ(on.entityType(), -1);
  EXPECT_EQ(on.entityId(), -1);
  EXPECT_EQ(otherId.entityId(), 5);
  EXPECT_EQ(otherType.entityType(), 2);
  EXPECT_EQ(DbFieldsDetachSurface(4), 0);
  // Finding no row is not a failure: the return value stays 0 and only the SQL code, SQLite's
  // "done", tells that nothing matched.
  EXPECT_EQ(DbLastSqlCode, 100);  // nothing left to change
  EXPECT_EQ(DbFieldsDetachCurve(4), 0);
  EXPECT_EQ(otherType.entityType(), -1);
}

// Load a is on surfaces 4 and 9, load b on 9 only. Removing surface 4 changes a, which loses its
// region row, flag and marker 1, although that marker is drawn on surface 9. Group 2, which showed
// marker 1, falls back to 0; b, marker 2 and group 3 stay as they were.
TEST_F(EntityCleanup, ASurfaceLeavesItsLoadsWhichLoseTheirFemRegionsAndMarkers) {
  const int32_t a = loadOn("a", {3, 3}, {4, 9});
  const int32_t b = loadOn("b", {3}, {9});
  evaluated(a);
  evaluated(b);
  link(a, 1);
  drawOn(1, 3, 9);
  link(b, 2);
  groupShowing(2, 1);
  groupShowing(3, 2);

  ASSERT_EQ(DbRegionRemoveGeometry(3, 4), 0);
  EXPECT_EQ(entitiesOf(a), 1);
  EXPECT_EQ(entitiesOf(b), 1);
  EXPECT_EQ(femRegionsOf(a), 0);
  EXPECT_EQ(femRegionsOf(b), 1);
  // The flag holds the opposite of the expected value before each read, so a call that left it
  // unwritten would fail the check.
  int32_t flag = 1;
  EXPECT_EQ(DbLbcGetEvaluated(a, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DbLbcGetEvaluated(b, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(markerExists(1));
  EXPECT_TRUE(markerExists(2));
  EXPECT_EQ(rows(MarkerEntity::entity), 0);
  EXPECT_EQ(currentMarkerOf(2), 0);
  EXPECT_EQ(currentMarkerOf(3), 2);
}

TEST_F(EntityCleanup, AnEntityNoRegionHoldsChangesNoLoad) {
  const int32_t a = loadOn("a", {3}, {4});
  evaluated(a);
  link(a, 1);
  // Kind 2 with the id of the loaded surface: the kind has to match as well as the id.
  ASSERT_EQ(DbRegionRemoveGeometry(2, 4), 0);
  EXPECT_EQ(femRegionsOf(a), 1);
  EXPECT_TRUE(markerExists(1));
}

TEST_F(EntityCleanup, WithoutLoadsTheEntityStillLeavesThePropertyRegions) {
  KdbRef<ElementType> type;
  ASSERT_EQ(ElementType::insert(type, 2, Db::m_current), KdbResult::Success);
  KdbRef<GeometricOption> g;
  KdbRef<CondenseOption> c;
  KdbRef<FormulationOption> f;
  KdbRef<LaminateOption> l;
  KdbRef<DofSet> d;
  GeometricOption::insert(g, 1, Db::m_current);
  CondenseOption::insert(c, 1, Db::m_current);
  FormulationOption::insert(f, 1, Db::m_current);
  LaminateOption::insert(l, 1, Db::m_current);
  DofSet::insert(d, 1, Db::m_current);
  // The region refers to element type 2 and to option row 1 of each kind, which is why those rows
  // are inserted first.
  ASSERT_EQ(DbFCreatePhysPropRegion(5, "p", 2, 1, 1, 1, 1, 1), 0);
  ASSERT_EQ(DbAddEntityToPhysPropRegion(3, 4, 0, 5), 0);
  int32_t region = 0;
  ASSERT_EQ(DbGetPhysPropRegionOfEntity(3, 4, &region), 0);
  ASSERT_EQ(region, 5);
  ASSERT_EQ(DbRegionRemoveGeometry(3, 4), 0);
  // An entity without a region is reported as region 0 with status 0. The variable still holds 5
  // here, so the 0 must come from the call.
  EXPECT_EQ(DbGetPhysPropRegionOfEntity(3, 4, &region), 0);
  EXPECT_EQ(region, 0);
}

// Load e holds element 7 and also a face of it, but is listed once; d comes in through an edge,
// and x, on element 8, stays out.
TEST_F(EntityCleanup, TheLoadsOfAnElementIncludeThoseOnItsFacesAndEdgesOnce) {
  const int32_t onElement = loadOn("e", {124, 153}, {7, 7});
  const int32_t onEdge = loadOn("d", {154}, {7});
  loadOn("x", {124}, {8});
  int32_t count = 0;
  int32_t* ids = nullptr;
  ASSERT_EQ(getData(124, 7, &count, &ids), 0);
  ASSERT_EQ(count, 2);
  std::vector<int32_t> got(ids, ids + count);
  // The list's order is not part of the check. The expected pair relies on ids rising in order of
  // creation.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int32_t>{onElement, onEdge}));
  // The caller owns the returned list and frees it. The next call must then overwrite the stale
  // pointer with null, since it finds no loads.
  MemFree(7, ids, __FILE__, __LINE__);
  ASSERT_EQ(getData(2, 7, &count, &ids), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids, nullptr);
}

TEST_F(EntityCleanup, AFiniteElementEntityTakesItsMarkersNotTheLoadsRegions) {
  const int32_t a = loadOn("a", {124}, {7});
  evaluated(a);
  // The marker is drawn on a face of element 7, not on the element itself, and is not linked to
  // load a; deleting the element must still reach it.
  drawOn(1, 153, 7);
  const int32_t ids[1] = {a};
  ASSERT_EQ(deleteLbcData(124, 7, 1, ids), 0);
  EXPECT_FALSE(markerExists(1));
  EXPECT_EQ(femRegionsOf(a), 1);  // the list is not used for these kinds
}

TEST_F(EntityCleanup, TheMarkerTableIsSortedByMarker) {
  groupShowing(2, 9);
  groupShowing(3, 4);
  groupShowing(4, 0);
  int32_t groups = 0;
  ASSERT_EQ(DbCountAllGroups(&groups), 0);
  // A group shows at most one marker, so the number of groups is room enough for both arrays.
  std::vector<int32_t> groupIds(groups), markerIds(groups);
  int32_t count = 0;
  ASSERT_EQ(updateData(&count, groupIds.data(), markerIds.data()), 0);
  // Group 4 shows marker 0, meaning none, and is left out. Sorting by marker must carry the group
  // ids along: (9, 2), (4, 3) becomes (4, 3), (9, 2).
  ASSERT_EQ(count, 2);
  EXPECT_EQ(markerIds[0], 4);
  EXPECT_EQ(groupIds[0], 3);
  EXPECT_EQ(markerIds[1], 9);
  EXPECT_EQ(groupIds[1], 2);

  // No group shows marker 5; its place in the list must not stop the deletion of 9. A count of 0
  // is accepted as well.
  int32_t doomed[2] = {9, 5};
  EXPECT_EQ(DbDeleteLbcMarkers(2, doomed), 0);
  EXPECT_EQ(currentMarkerOf(2), 0);
  EXPECT_EQ(currentMarkerOf(3), 4);
  EXPECT_FALSE(markerExists(9));
  EXPECT_EQ(DbDeleteLbcMarkers(0, doomed), 0);
}

}  // namespace
