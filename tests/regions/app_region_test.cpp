// Application regions of Load/BCs read from the database: the geometric and
// FEM target types they resolve to, the all-FEM and geometry-only answers,
// their filtered entities, their failures, the Load/BC entity behind them
// and the entity lists built from them.
#include <gtest/gtest.h>

#include <vector>

#include "db/fa/lbc/app_region_query.h"
#include "db/pref/preferences.h"
#include "region_checks.h"
#include "region_fixture.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/app_region.h"
#include "regions/femeval/entity_lists.h"
#include "regions/femeval/lbc_entity.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// The three vectors run in parallel: index i is one entity in each of them.
struct Entities {
  std::vector<int32_t> types, ids, subIds;
};

// Reads a region's entities through one filter and trims the arrays to what came back. The room
// must cover the region, because getEntities throws when the arrays are too small; the default of
// 8 is enough for the regions built here.
Entities entitiesOf(const RegnAppRegion& region, int32_t kind, int32_t room = 8) {
  Entities e{std::vector<int32_t>(room), std::vector<int32_t>(room), std::vector<int32_t>(room)};
  int32_t count = room;
  // The count works both ways: it goes in as the room of the arrays and comes out as the number of
  // entities written. The closing 0 leaves the unmeshed filter off.
  region.getEntities(&count, e.types.data(), e.ids.data(), e.subIds.data(), kind, 0);
  for (auto* v : {&e.types, &e.ids, &e.subIds}) v->resize(static_cast<size_t>(count));
  return e;
}

using AppRegions = RegionDbTest;

TEST_F(AppRegions, PointsOfANodalRegionResolveToNodes) {
  const int32_t id = newLbc();
  // Types and ids pair up by position, so this region holds points 10, 11 and 12.
  fillRegion(id, 1, {1, 1, 1}, {10, 11, 12});
  const RegnAppRegion region(id, 1);
  EXPECT_EQ(region.count(), 3);
  EXPECT_EQ(region.geoEntityType(), 1);
  // The region has no FEM row. The node type 123 comes from the target types of the Load/BC,
  // matched to the point type 1.
  EXPECT_EQ(region.femEntityType(), 123);
  EXPECT_EQ(region.allFem(), 0);
  EXPECT_EQ(region.geometryOnly(), 1);
  EXPECT_EQ(entitiesOf(region, kRegnGeometryEntities).ids, (std::vector<int32_t>{10, 11, 12}));
}

TEST_F(AppRegions, FemRowsInListsNotMarkedYetMarkTheRegionAllFem) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123}, {4, 5});
  // Takes the stored all-FEM mark away again. The flag read back as 0 below proves that the region
  // has to work out its answer from the rows.
  unmark(id, 1);
  int32_t flag = -1;
  ASSERT_EQ(DbLbcAppRegionAllFem(id, 1, &flag), 0);
  ASSERT_EQ(flag, 0);
  const RegnAppRegion region(id, 1);
  EXPECT_EQ(region.allFem(), 1);
  EXPECT_EQ(region.geoEntityType(), 0);
  EXPECT_EQ(region.femEntityType(), 123);
  EXPECT_EQ(region.count(), 2);
  // Reading the region also stored the answer: the same query that gave 0 before now gives 1.
  // Building a region can therefore write to the database.
  ASSERT_EQ(DbLbcAppRegionAllFem(id, 1, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(AppRegions, AMixedRegionIsFilteredToGeometryOrToFemEntities) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {1, 123, 2, 123}, {10, 1, 20, 2});
  const RegnAppRegion region(id, 1);
  // Two geometric types occur, 1 and 2, and the region reports 1, which is both the first row and
  // the lower number.
  EXPECT_EQ(region.geoEntityType(), 1);
  EXPECT_EQ(region.femEntityType(), 123);
  // A mixed region answers 0 to both questions, so a 0 from one of them must not be read as a yes
  // to the other.
  EXPECT_EQ(region.allFem(), 0);
  EXPECT_EQ(region.geometryOnly(), 0);
  const Entities all = entitiesOf(region, kRegnAllEntities);
  EXPECT_EQ(all.types, (std::vector<int32_t>{1, 123, 2, 123}));
  const Entities geometry = entitiesOf(region, kRegnGeometryEntities);
  EXPECT_EQ(geometry.types, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(geometry.ids, (std::vector<int32_t>{10, 20}));
  // Filters keep the order of the rows: rows two and four are the FEM ones, giving ids 1 and 2.
  const Entities fem = entitiesOf(region, kRegnFemEntities);
  EXPECT_EQ(fem.ids, (std::vector<int32_t>{1, 2}));
  // The unmeshed filter counts the nodes on each geometric entity: here
  // the point is not in the database.
  std::vector<int32_t> t(8), i(8), s(8);
  int32_t count = 8;
  testing::internal::CaptureStderr();
  // The closing 1 turns the unmeshed filter on, which needs a database lookup for a geometric
  // entity; the calls above, with 0, did not fail on the same rows.
  EXPECT_THROW(region.getEntities(&count, t.data(), i.data(), s.data(), kRegnGeometryEntities, 1), RegnDbException);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The database function DbFCountNodesForGeometry returned"),
            std::string::npos);
}

TEST_F(AppRegions, EdgesOfSurfacesAndElementsResolveThroughTheBoundaryNames) {
  const int32_t id = newLbc();
  // The last list holds the sub-ids: edge 2 of surface 30 and edge 3 of element 8. The FEM filter
  // drops the surface row and keeps its sub-id out, leaving 3.
  fillRegion(id, 2, {149, 154}, {30, 8}, {2, 3});
  const RegnAppRegion region(id, 2);
  EXPECT_EQ(region.geoEntityType(), 149);
  EXPECT_EQ(region.femEntityType(), 154);
  const Entities fem = entitiesOf(region, kRegnFemEntities);
  EXPECT_EQ(fem.subIds, (std::vector<int32_t>{3}));
}

TEST_F(AppRegions, ArraysBelowTheCountThrowWithTheRoomAndTheCount) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123, 123, 123, 123}, {1, 2, 3, 4, 5});
  f7test::ExpectNoRoomFor(RegnAppRegion(id, 1), 5);
}

TEST_F(AppRegions, BadRegionIdsAndGeometricTypesAreNamedWithTheLoadBc) {
  const int32_t id = newLbc("clamp");
  // Type 4 is not among the geometric types of region 2. The exception comes out of the
  // constructor, so no region object exists with an invalid type.
  fillRegion(id, 2, {4}, {7});
  try {
    RegnAppRegion region(id, 2);
    ADD_FAILURE() << "no throw";
  } catch (const LbcInvalidGeoTypeExcept& e) {
    EXPECT_EQ(e.code(), 26006011);
    EXPECT_EQ(e.params().intAt(0), 4);
    // With the database open, the exception can read the Load/BC's name, where it would otherwise
    // show asterisks.
    EXPECT_EQ(e.params().stringAt(0), "clamp");
  }
  try {
    // The Load/BC's type has no region 7, and the constructor refuses the id with a different
    // exception and the id as its first parameter.
    RegnAppRegion region(id, 7);
    ADD_FAILURE() << "no throw";
  } catch (const LbcInvalidAppRegionIdExcept& e) {
    EXPECT_EQ(e.code(), 26002146);
    EXPECT_EQ(e.params().intAt(0), 7);
  }
}

// Reads of one region are shared while no row changes: rows added between
// two reads, or taken back by a rollback, are always seen.
TEST_F(AppRegions, ARegionReadAgainSeesRowsChangedSinceAndRolledBack) {
  const int32_t id = newLbc();
  // The commit fixes the state the later rollback returns to: a stored Load/BC without rows.
  // Without it, the rollback would reach back to before the Load/BC was created.
  ASSERT_EQ(Db::m_current->commit(), KdbResult::Success);
  // This read of the empty region comes first on purpose, so that there is an outdated result
  // which the next construction must not reuse.
  EXPECT_EQ(RegnAppRegion(id, 1).count(), 0);

  fillRegion(id, 1, {1, 1, 1}, {10, 11, 12});
  const RegnAppRegion filled(id, 1);
  EXPECT_EQ(filled.count(), 3);
  EXPECT_EQ(entitiesOf(filled, kRegnAllEntities).ids, (std::vector<int32_t>{10, 11, 12}));
  // A second region built with no change in between must give the same entities as the first.
  EXPECT_EQ(entitiesOf(RegnAppRegion(id, 1), kRegnAllEntities).ids, (std::vector<int32_t>{10, 11, 12}));

  ASSERT_EQ(Db::m_current->rollback(), KdbResult::Success);
  // A new object is built after the rollback, since the question is what a fresh read sees and not
  // what the earlier region still holds.
  const RegnAppRegion back(id, 1);
  EXPECT_EQ(back.count(), 0);
  EXPECT_TRUE(entitiesOf(back, kRegnAllEntities).ids.empty());
}

TEST_F(AppRegions, ARegionWithoutEntitiesIsEmpty) {
  const int32_t id = newLbc();
  const RegnAppRegion region(id, 1);
  EXPECT_EQ(region.count(), 0);
  EXPECT_EQ(region.femEntityType(), 0);
  // A room of zero is enough when there is nothing to return, so no exception for small arrays is
  // thrown here.
  EXPECT_TRUE(entitiesOf(region, kRegnAllEntities, 0).ids.empty());
}

TEST_F(AppRegions, ARegionWithoutTargetTypeNamesFailsWithTheLookupsStatus) {
  // The type is made without selecting any datatype for its region, so the lookup of target types
  // finds no names and fails, even though the row itself is an ordinary node.
  makeType(7, 1);
  const int32_t id = newLbc("bare", 7);
  fillRegion(id, 1, {123}, {1});
  testing::internal::CaptureStderr();
  try {
    RegnAppRegion region(id, 1);
    ADD_FAILURE() << "no throw";
  } catch (const LbcDbException& e) {
    // The lookup's status is the exception's own code, as with other Load/BC database failures.
    EXPECT_EQ(e.code(), 13000101);
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The database function LbcValidAppRegDbTypes returned status "
                                                        "13000101."),
            std::string::npos);
}

TEST_F(AppRegions, TheLoadBcEntityKeepsTheFirstThreeRegionsOfItsType) {
  // The type has four regions but the entity holds three, so datatypes are selected for the first
  // three.
  const KdbRef<LbcType> wide = makeType(8, 4);
  selectDatatype(wide, 1, 1, "GEO_NODAL", "FEM_NODAL");
  selectDatatype(wide, 2, 2, "GEO_SHELL_BNDRY", "FEM_SHELL_BNDRY");
  selectDatatype(wide, 3, 3, "GEO_SOLID_BNDRY", "FEM_SOLID_BNDRY");
  const int32_t id = newLbc("wide", 8);
  const LbcEntity lbc = LbcGetFactory().createLbcEntity(id);
  EXPECT_STREQ(lbc.name, "wide");
  EXPECT_EQ(lbc.appRegionCount, 3);
  // Region ids start at 1 and positions at 0, so region 3 sits at position 2. Region 4 exists in
  // the type, but it is not held and is refused like an unknown id.
  EXPECT_EQ(lbc.regionPosition(3), 2);
  EXPECT_THROW(lbc.regionPosition(4), LbcInvalidAppRegionIdExcept);
  EXPECT_EQ(lbc.validGeoTypeCount[0], 5);  // 1 to 4, then the node
  // The region id comes first, then the entity type: in region 1 type 3 leads to nodes, 123, and
  // in region 2 type 149 to element edges, 154. A FEM type leads to itself, and a geometric type
  // the region does not accept throws.
  EXPECT_EQ(lbc.femTypeFor(1, 3), 123);
  EXPECT_EQ(lbc.femTypeFor(2, 149), 154);
  EXPECT_EQ(lbc.femTypeFor(2, 154), 154);
  EXPECT_EQ(lbc.femTypeFor(3, 146), 153);
  EXPECT_THROW(lbc.femTypeFor(3, 1), LbcInvalidGeoTypeExcept);
  EXPECT_EQ(lbc.entityCount(2), 0);
}

// No database is open in this test, so an id of 0 must be answered before any read. Such a region
// is empty and still counts as all-FEM.
TEST(AppRegionsWithoutDatabase, LoadBcIdZeroGivesAnEmptyRegionWithoutReading) {
  const RegnAppRegion region(0, 1);
  EXPECT_EQ(region.count(), 0);
  EXPECT_EQ(region.allFem(), 1);
  int32_t count = 4, t[4], i[4], s[4];
  // The count goes in as a room of 4 and comes out as 0.
  region.getEntities(&count, t, i, s, kRegnAllEntities, 0);
  EXPECT_EQ(count, 0);
  const LbcEntity none = LbcGetFactory().createLbcEntity(0);
  EXPECT_EQ(none.appRegionCount, 0);
}

TEST(AppRegionsWithoutDatabase, EntityDimensionsByType) {
  // Pairs of entity type and expected dimension, where -1 is the answer for 123 and 152. The same
  // id serves every case because these answers depend on the type alone; type 124, which needs the
  // element itself, is tried on the cantilever.
  const std::pair<int32_t, int32_t> cases[] = {{1, 0},   {150, 0}, {157, 0}, {2, 1},  {149, 1},  {154, 1},
                                               {3, 2},   {146, 2}, {153, 2}, {4, 3},  {123, -1}, {152, -1}};
  for (const auto& [type, dimension] : cases) EXPECT_EQ(RegnEntityDimension(5, type), dimension) << type;
}

using RegionWarnings = RegionDbTest;

TEST_F(RegionWarnings, TheProximityWarningTakesInRangePreferencesAndNamesTheLoadBc) {
  const int32_t id = newLbc("press");
  fillRegion(id, 1, {123}, {1});
  const RegnAppRegion region(id, 1);
  {
    const RegnFaceByProximityMsg m(region, 6, 67001007);  // neither preference stored
    // With nothing stored, the message falls back on 20 percent and 30 degrees.
    EXPECT_FLOAT_EQ(m.realAt(0), 20.0f);
    EXPECT_FLOAT_EQ(m.realAt(1), 30.0f);
    EXPECT_EQ(m.stringAt(0), "Load/BC");
    EXPECT_EQ(m.stringAt(1), "press");
    EXPECT_EQ(m.intAt(0), 6);
  }
  // Preference 1107 feeds the first real and 1108 the second. 150 lies beyond 100 percent and is
  // replaced by the default of 20, while 45 degrees is accepted as it is, so each value is judged
  // separately.
  ASSERT_EQ(DbFAddPreference(1107, 3, 0, 0, 150.0f, nullptr), 0);
  ASSERT_EQ(DbFAddPreference(1108, 3, 0, 0, 45.0f, nullptr), 0);
  const RegnFaceByProximityMsg m(region, 6, 67001007);
  EXPECT_FLOAT_EQ(m.realAt(0), 20.0f);  // beyond 100 percent
  EXPECT_FLOAT_EQ(m.realAt(1), 45.0f);
}

using EntityLists = RegionDbTest;

TEST_F(EntityLists, AListHoldsTheFilteredEntitiesAndABorrowedOneFreesNothing) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {1, 123, 123}, {10, 1, 2});
  const RegnAppRegion region(id, 1);
  {
    // The last two arguments are the unmeshed filter and the borrowed mark; with the mark at 0 the
    // list keeps ownership of its arrays.
    const RegnEntityList fem(region, kRegnFemEntities, 0, 0);
    ASSERT_EQ(fem.count(), 2);
    EXPECT_EQ(fem.ids()[1], 2);
  }
  memdebugsettings().statistics = true;
  // The starting number is remembered, because blocks may have been freed under this index before;
  // the checks below compare against it.
  const double freed = memstatistics(33).blocksFreed;
  int32_t *types = nullptr, *ids = nullptr, *subIds = nullptr;
  {
    // With the borrowed mark at 1 the destructor leaves the arrays alone. Their pointers must be
    // copied out before the scope ends, and from then on the caller has to free them.
    const RegnEntityList borrowed(region, kRegnAllEntities, 0, 1);
    ASSERT_EQ(borrowed.count(), 3);
    types = borrowed.types();
    ids = borrowed.ids();
    subIds = borrowed.subIds();
  }
  EXPECT_EQ(memstatistics(33).blocksFreed, freed);
  EXPECT_EQ(ids[0], 10);
  EXPECT_EQ(types[2], 123);
  // RegnFreeIds takes the address of the pointer. One call for each of the three arrays accounts
  // for the three blocks counted next.
  for (int32_t** array : {&types, &ids, &subIds}) RegnFreeIds(array);
  EXPECT_EQ(memstatistics(33).blocksFreed, freed + 3);
  // The setting is shared by the whole process, so it is switched off again for the tests that
  // follow.
  memdebugsettings().statistics = false;

  // Region 2 has no rows. The list then holds a null pointer instead of an empty block, so callers
  // must look at the count first. The temporary region may go once the list is built.
  const RegnEntityList empty(RegnAppRegion(id, 2), kRegnAllEntities, 0, 0);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.ids(), nullptr);
}

TEST_F(EntityLists, PairsOfOneTypeAreSortedAndSharedByAssignment) {
  const int32_t id = newLbc();
  // Four rows, of which (124, 5) has another type and is passed over. The pairs (9, 3), (2, 4) and
  // (9, 1) come out ordered by id and then sub-id: 2 4, 9 1, 9 3.
  fillRegion(id, 2, {154, 124, 154, 154}, {9, 5, 2, 9}, {3, 0, 4, 1});
  RegnPairedEntityList copy;
  {
    const RegnPairedEntityList edges(RegnAppRegion(id, 2), 154);
    ASSERT_EQ(edges.pairCount(), 3);
    EXPECT_EQ(std::vector<int32_t>(edges.pairs(), edges.pairs() + 6), (std::vector<int32_t>{2, 4, 9, 1, 9, 3}));
    // The source goes out of scope right after the assignment, and the copy must still hold the
    // pairs, so their lifetime cannot hang on the first list.
    copy = edges;
  }
  ASSERT_EQ(copy.pairCount(), 3);
  EXPECT_EQ(copy.entityType(), 154);
  EXPECT_EQ(copy.pairs()[5], 3);
  // No row has type 153, which gives a count of zero and a null pointer, not a failure.
  const RegnPairedEntityList faces(RegnAppRegion(id, 2), 153);
  EXPECT_EQ(faces.pairCount(), 0);
  EXPECT_EQ(faces.pairs(), nullptr);
}

}  // namespace
