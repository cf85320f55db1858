// Element-property regions: creation with their option rows, membership of
// elements and geometry (one region at a time), the bundle operations under
// them, the region queries and the property values.
#include "db/fa/ep/elem_props.h"

#include <cstring>
#include <string>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_list.h"
#include "elem_prop_fixture.h"

namespace {

// Counts an entity's rows directly in the current database, so a test can see rows that no region
// or bundle call would report.
int32_t rowCount(const KdbEntity* entity) {
  int32_t n = 0;
  Db::m_current->getCount(*entity, &n);
  return n;
}

using PropRegions = ElemPropDbTest;

// Both halves of a region's identity are unique: a used id with a new name and a new id with a
// used name are refused with the same status, 13000004.
TEST_F(PropRegions, ARegionIsMadeOnceByIdAndByNameAndReadsBack) {
  ASSERT_EQ(createRegion(5, "shell"), 0);
  EXPECT_EQ(createRegion(5, "other"), 13000004);
  EXPECT_EQ(createRegion(6, "shell"), 13000004);
  // The options go in as type, geometric, condense, formulation, laminate, dof but come back as
  // type, dof, condense, geometric, formulation, laminate. The two 1s given here are condense and
  // laminate, so they must return in the third and the last place; a mix-up with a neighbour that
  // holds 2 would show.
  ASSERT_EQ(DbFCreatePhysPropRegion(6, "beam", 2, 2, 1, 2, 1, 2), 0);
  char name[64] = {};
  int32_t type = 0, dof = 0, condense = 0, geometric = 0, formulation = 0, laminate = 0;
  ASSERT_EQ(fgtphyspropregion(6, name, &type, &dof, &condense, &geometric, &formulation, &laminate), 0);
  EXPECT_STREQ(name, "beam");
  EXPECT_EQ((std::vector<int32_t>{type, dof, condense, geometric, formulation, laminate}),
            (std::vector<int32_t>{2, 2, 1, 2, 2, 1}));
  EXPECT_EQ(fgtphyspropregion(7, name, &type, &dof, &condense, &geometric, &formulation, &laminate), 13000119);
  // The refused creations and the failed read above all ran before this check, so it shows that
  // such failures are told by status alone, with no message.
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbGetPhysPropRegionName(5, name), 0);
  EXPECT_STREQ(name, "shell");
  EXPECT_EQ(DbGetPhysPropRegionName(9, name), 1);  // the lookup's own result
}

// Every case starts from the accepted set 2, 1, 1, 1, 1, 1 and spoils one option, with 3 for the
// type or 9 for another. The status therefore tells which option had no row, for example 13000109
// for condense and 13000111 for formulation.
TEST_F(PropRegions, AMissingOptionRowIsNamedAndLeavesNoBundle) {
  struct Case {
    int32_t type, geometric, condense, formulation, laminate, dof, status;
  };
  const Case cases[] = {{3, 1, 1, 1, 1, 1, 13000113}, {2, 9, 1, 1, 1, 1, 13000108}, {2, 1, 9, 1, 1, 1, 13000109},
                        {2, 1, 1, 9, 1, 1, 13000111}, {2, 1, 1, 1, 9, 1, 13000110}, {2, 1, 1, 1, 1, 9, 13000114}};
  for (const Case& c : cases)
    EXPECT_EQ(DbFCreatePhysPropRegion(5, "p", c.type, c.geometric, c.condense, c.formulation, c.laminate, c.dof),
              c.status);
  // The bundle table is counted as well as the region table, because a bundle left behind by a
  // refused creation would belong to no region and could not be found through one.
  EXPECT_EQ(rowCount(PhysPropRegion::entity), 0);
  EXPECT_EQ(rowCount(AppRegionBundle::entity), 0);
}

TEST_F(PropRegions, IdsCountsAndTheLargestId) {
  int32_t top = -1;
  // With no regions the largest id is 0 and the call succeeds, while the id list below gives
  // 13000119 for the same empty table.
  EXPECT_EQ(DbGetMaxPhysicalProperty(&top), 0);
  EXPECT_EQ(top, 0);
  // The buffer starts with 9s so that the 0 in its first slot proves the call wrote there even
  // though it returned a failure.
  int32_t ids[4] = {9, 9, 9, 9};
  EXPECT_EQ(DbGetPhysPropRegionIds(4, ids), 13000119);
  EXPECT_EQ(ids[0], 0);
  // Region 8 is made before region 3, so the ids 3, 8 read back below show ascending order and not
  // the order of creation.
  ASSERT_EQ(createRegion(8, "b"), 0);
  ASSERT_EQ(createRegion(3, "a"), 0);
  EXPECT_EQ(DbGetMaxPhysicalProperty(&top), 0);
  EXPECT_EQ(top, 8);
  EXPECT_EQ(DbGetPhysPropRegionIds(4, ids), 0);
  // Slots beyond the last region read as 0, so a caller with a larger buffer finds the end of the
  // ids at the first 0.
  EXPECT_EQ((std::vector<int32_t>(ids, ids + 4)), (std::vector<int32_t>{3, 8, 0, 0}));
  int32_t one[1] = {0};
  // A buffer smaller than the number of regions is not an error: it gets the lowest ids that fit,
  // here 3, and region 8 is left out.
  EXPECT_EQ(DbGetPhysPropRegionIds(1, one), 0);
  EXPECT_EQ(one[0], 3);
  int32_t n = 0;
  EXPECT_EQ(fcntrgid(&n), 0);
  EXPECT_EQ(n, 2);
}

using ElementMembership = ElemPropDbTest;

// Walks one element through its whole life in regions: in none, in region 5, added to 5 again, and
// moved to 6. After each change the lookup by element and the member list of the region must
// agree.
TEST_F(ElementMembership, AnElementMovesBetweenRegionsAndStaysOnceInOne) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  ASSERT_EQ(createRegion(6, "b"), 0);
  addQuad(1);
  int32_t regionId = 0;
  // An element in no region gives 13000119 here. The lookup by geometry entity treats the same
  // state differently and succeeds with region 0.
  EXPECT_EQ(DbGetPhysPropRegionOfElem(1, &regionId), 13000119);
  ASSERT_EQ(DbFAssociateElementToRegion(1, 5), 0);
  EXPECT_EQ(DbGetPhysPropRegionOfElem(1, &regionId), 0);
  EXPECT_EQ(regionId, 5);
  // The first association creates the region's list as the bundle's first item. Since that first
  // member is an element, the list is marked as all FEM; a list begun with a curve is not.
  KdbRef<AppRegionList> list = region(5).appRegionBundle().appRegionBundleItems().get(0);
  EXPECT_TRUE(list.allFem());

  EXPECT_EQ(DbFAssociateElementToRegion(1, 5), 0);  // already there
  // Members are pairs of entity type and id. Elements are held under type 124, and curves further
  // down under type 2.
  EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{124, 1}}));
  ASSERT_EQ(DbFAssociateElementToRegion(1, 6), 0);
  EXPECT_TRUE(members(5).empty());
  EXPECT_EQ(members(6), (std::vector<std::pair<int32_t, int32_t>>{{124, 1}}));
  EXPECT_EQ(DbGetPhysPropRegionOfElem(1, &regionId), 0);
  EXPECT_EQ(regionId, 6);

  // The two failures are told apart: 13000041 for an element that does not exist, 13000119 for a
  // region that does not exist.
  EXPECT_EQ(DbFAssociateElementToRegion(2, 6), 13000041);
  EXPECT_EQ(DbFAssociateElementToRegion(1, 0), 13000119);
}

// Elements taken from the middle of a region's list and from its ends move
// whole, and the members left keep their order.
TEST_F(ElementMembership, ElementsMovedFromTheMiddleAndTheEndsLeaveTheRestInOrder) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  ASSERT_EQ(createRegion(6, "b"), 0);
  ASSERT_EQ(createRegion(7, "c"), 0);
  addQuad(1);
  // The elements may share the same four nodes, because membership depends on element ids and not
  // on shape or position.
  for (int32_t id = 2; id <= 6; ++id) meshtest::makeElement(id, meshtest::kQuad4, {1, 2, 3, 4});
  const int32_t all[] = {1, 2, 3, 4, 5, 6}, middle[] = {2, 5}, ends[] = {1, 6};
  int32_t statuses[6] = {-1, -1, -1, -1, -1, -1};
  // The statuses of this first call are overwritten by the two moves, which write slots 0 and 1
  // and then slots 2 and 3. The check below therefore covers the moves, and the member lists cover
  // the first call.
  DbFAssociateElementsToRegion(6, all, 5, statuses);
  DbFAssociateElementsToRegion(2, middle, 6, statuses);
  DbFAssociateElementsToRegion(2, ends, 7, statuses + 2);
  EXPECT_EQ((std::vector<int32_t>(statuses, statuses + 4)), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{124, 3}, {124, 4}}));
  EXPECT_EQ(members(6), (std::vector<std::pair<int32_t, int32_t>>{{124, 2}, {124, 5}}));
  EXPECT_EQ(members(7), (std::vector<std::pair<int32_t, int32_t>>{{124, 1}, {124, 6}}));
  for (int32_t id : all) {
    int32_t of = 0;
    ASSERT_EQ(DbGetPhysPropRegionOfElem(id, &of), 0) << id;
    // Looks from the element's side: 3 and 4 were left in region 5, 2 and 5 went to region 6, and
    // 1 and 6 went to region 7.
    EXPECT_EQ(of, id == 3 || id == 4 ? 5 : id == 2 || id == 5 ? 6 : 7) << id;
  }
}

// The target has to be found before the element gives up its old place. If the removal came first,
// a wrong region id would leave element 1 in no region although the call reported failure.
TEST_F(ElementMembership, AnUnknownTargetRegionLeavesTheElementWhereItIs) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  addQuad(1);
  ASSERT_EQ(DbFAssociateElementToRegion(1, 5), 0);
  for (int32_t unknown : {0, 99}) {
    EXPECT_EQ(DbFAssociateElementToRegion(1, unknown), 13000119);
    int32_t regionId = 0;
    EXPECT_EQ(DbGetPhysPropRegionOfElem(1, &regionId), 0);
    EXPECT_EQ(regionId, 5);
    EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{124, 1}}));
  }
}

// Elements new to any region go in as runs; the others take the single
// path between them, so the order and each status stay as one by one.
TEST_F(ElementMembership, ManyElementsJoinInOrderWithTheStatusOfEach) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  ASSERT_EQ(createRegion(6, "b"), 0);
  addQuad(1);
  for (int32_t id = 2; id <= 4; ++id) meshtest::makeElement(id, meshtest::kQuad4, {1, 2, 3, 4});
  ASSERT_EQ(DbFAssociateElementToRegion(4, 6), 0);

  // The list mixes the possible states: 1 and 2 are new, 9 does not exist, 4 is in region 6, the
  // second 2 has just joined, and 3 is new.
  const int32_t ids[] = {1, 2, 9, 4, 2, 3};
  int32_t statuses[6] = {-1, -1, -1, -1, -1, -1};
  DbFAssociateElementsToRegion(6, ids, 5, statuses);
  EXPECT_EQ((std::vector<int32_t>(statuses, statuses + 6)), (std::vector<int32_t>{0, 0, 13000041, 0, 0, 0}));
  // Element 4 stands before 3 because the call keeps the caller's order even though 4 takes the
  // single path. The unknown 9 and the repeated 2 add no entry, and the repeat still has status 0.
  EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{124, 1}, {124, 2}, {124, 4}, {124, 3}}));
  EXPECT_TRUE(members(6).empty());
  KdbRef<AppRegionList> list = region(5).appRegionBundle().appRegionBundleItems().get(0);
  EXPECT_TRUE(list.allFem());
  int32_t of = 0;
  EXPECT_EQ(DbGetPhysPropRegionOfElem(3, &of), 0);
  EXPECT_EQ(of, 5);

  const int32_t one[] = {3};
  // A missing region is reported in the status slot of the element, so callers have to read the
  // slots to learn that the target was wrong.
  DbFAssociateElementsToRegion(1, one, 7, statuses);
  EXPECT_EQ(statuses[0], 13000119);
}

// Runs longer than one engine batch, broken by elements that have an item
// already (one in another region, one met twice), still join in order.
TEST_F(ElementMembership, LongRunsKeepOrderAcrossElementsThatAreInARegion) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  ASSERT_EQ(createRegion(6, "b"), 0);
  addQuad(1);
  for (int32_t id = 2; id <= 200; ++id) meshtest::makeElement(id, meshtest::kQuad4, {1, 2, 3, 4});
  ASSERT_EQ(DbFAssociateElementToRegion(1, 5), 0);  // gives region 5 its list
  // Element 100 already has an item through region 6, so it interrupts the run of new elements in
  // the middle, after 99.
  ASSERT_EQ(DbFAssociateElementToRegion(100, 6), 0);
  std::vector<int32_t> ids;
  for (int32_t id = 2; id <= 200; ++id) ids.push_back(id);
  // Position k of the list holds id k + 2 before this insert, so the second 70 lands between 131
  // and 132, well after its first place at position 68. The list grows from 199 to 200 entries.
  ids.insert(ids.begin() + 130, 70);  // met again, later in the same call
  std::vector<int32_t> statuses(ids.size(), -1);
  DbFAssociateElementsToRegion(static_cast<int32_t>(ids.size()), ids.data(), 5, statuses.data());
  EXPECT_EQ(statuses, std::vector<int32_t>(ids.size(), 0));
  std::vector<std::pair<int32_t, int32_t>> expected;
  // The expected order is simply 1 to 200: element 1 joined first, 100 must land between 99 and
  // 101 despite its move, and the second 70 must change nothing.
  for (int32_t id = 1; id <= 200; ++id) expected.push_back({124, id});
  EXPECT_EQ(members(5), expected);
  EXPECT_TRUE(members(6).empty());
  int32_t of = 0;
  ASSERT_EQ(DbGetPhysPropRegionOfElem(100, &of), 0);
  EXPECT_EQ(of, 5);
  // One item row per element remains, so neither the move of 100 nor the repeated 70 left a spare
  // row behind.
  EXPECT_EQ(rowCount(AppRegionItem::entity), 200);
}

// Elements looked up a slice at a time give what one at a time gives:
// unknown ones (first, last of a slice, first of the next, several),
// repeats and a region that gets its list from the first element.
TEST_F(ElementMembership, UnknownElementsAmongManyGetTheirStatusWhereverTheyStand) {
  addQuad(1);
  struct Case {
    const char* what;
    std::vector<int32_t> unknown;  // positions given an id no element has
    int32_t repeatAt;              // a position given the id before it, or -1
    bool listFirst;                // the region has its list before the call
  };
  const Case cases[] = {
      {"all known", {}, -1, true},
      {"the first unknown", {0}, -1, true},
      {"the last of a slice unknown", {4095}, -1, true},
      {"the first of the next slice unknown", {4096}, -1, true},
      {"several unknown and a repeat", {10, 11, 4500}, 4200, true},
      {"the list made by the first element", {3}, 5, false},
  };
  // More than 4096 entries, so that the call goes on into a second slice, whose first position is
  // 4096.
  const int32_t n = 4300;
  // Every case gets a new region and a fresh block of 4300 ids, 100 to 4399 and then 4400 to 8699
  // and so on. The elements are thus in no region when their case begins, whatever the earlier
  // cases did.
  int32_t regionId = 10, firstId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(createRegion(regionId, std::to_string(regionId).c_str()), 0);
    std::vector<int32_t> ids;
    for (int32_t k = 0; k < n; ++k) ids.push_back(firstId + k);
    for (int32_t id : ids) meshtest::makeElement(id, meshtest::kQuad4, {1, 2, 3, 4});
    for (int32_t at : c.unknown) ids[size_t(at)] = -at - 1;
    // The repeat is set after the unknown ids, so it copies whatever now stands before it. In the
    // last case position 5 gets id 104, the id at position 4, and 105 is not in the list.
    if (c.repeatAt >= 0) ids[size_t(c.repeatAt)] = ids[size_t(c.repeatAt) - 1];
    if (c.listFirst) {
      // Element 1 is the same element in each case that needs it. Joining the new region takes it
      // out of the previous one, and it becomes the first member of the new list.
      ASSERT_EQ(DbFAssociateElementToRegion(1, regionId), 0);
    }
    std::vector<int32_t> statuses(ids.size(), -1);
    DbFAssociateElementsToRegion(n, ids.data(), regionId, statuses.data());
    std::vector<int32_t> wantStatuses(ids.size(), 0);
    std::vector<std::pair<int32_t, int32_t>> wantMembers;
    if (c.listFirst) wantMembers.push_back({124, 1});
    // Builds the expectation one element at a time. An unknown element gets 13000041 and no entry,
    // and a repeat gets 0 and no entry. In the last case, with position 3 unknown and position 5
    // repeated, the offsets from the first id that join are 0, 1, 2, 4, 6 and upward.
    for (size_t k = 0; k < ids.size(); ++k) {
      // Unknown ids were set to -at - 1, so position 0 gives -1 and not 0, and the sign alone
      // tells them from real elements.
      if (ids[k] < 0) wantStatuses[k] = 13000041;
      else if (int32_t(k) != c.repeatAt) wantMembers.push_back({124, ids[k]});
    }
    EXPECT_EQ(statuses, wantStatuses);
    // Read in one go: member by member is too slow for a list this long.
    KdbRefList<AppRegionItem> entries =
        KdbRef<AppRegionList>(region(regionId).appRegionBundle().appRegionBundleItems().get(0)).appRegionItems();
    std::vector<int64_t> cells;
    ASSERT_EQ(entries.readMemberInts({AppRegionItem::a_entityType, AppRegionItem::a_entityId}, &cells),
              KdbResult::Success);
    std::vector<std::pair<int32_t, int32_t>> got;
    // The cells come back flat, two for each item in the order asked for, type and then id, hence
    // the step of 2.
    for (size_t k = 0; k + 1 < cells.size(); k += 2) got.push_back({int32_t(cells[k]), int32_t(cells[k + 1])});
    EXPECT_EQ(got, wantMembers);
    regionId += 1;
    firstId += n;
  }
}

using GeometryMembership = ElemPropDbTest;

TEST_F(GeometryMembership, ACurveMovedToAnotherRegionLeavesTheFirstAndItsLoadsAreNotEvaluated) {
  makeType(5, 1);
  ASSERT_EQ(createRegion(5, "a"), 0);
  ASSERT_EQ(createRegion(7, "b"), 0);
  addCurve(3);
  // An LBC whose application region is property region 7.
  int32_t lbcId = 0;
  ASSERT_EQ(createLbc("on7", 5, &lbcId), 0);
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> app;
  ASSERT_EQ(DbLbcAndRegion(lbcId, 1, &lbc, &app), 0);
  // A property region can be used wherever a region bundle is wanted, which is what lets the LBC
  // apply to region 7 directly.
  KdbRef<RegionBundle> bundle = region(7);
  ASSERT_EQ(DbLbcAttachRegionBundle(bundle, app, lbc), 0);
  // The mark is set to 1 by hand so that its fall to 0 after the move can be seen.
  ASSERT_EQ(DbLbcSetEvaluated(lbcId, 1), 0);

  // The association takes the id before the type, so this is curve 3 of type 2. The lookup two
  // lines down takes the type first.
  ASSERT_EQ(DbFAssociateGeometryToRegion(3, 2, 0, 5), 0);
  int32_t regionId = 0;
  EXPECT_EQ(DbGetPhysPropRegionOfEntity(2, 3, &regionId), 0);
  EXPECT_EQ(regionId, 5);
  KdbRef<AppRegionList> list = region(5).appRegionBundle().appRegionBundleItems().get(0);
  EXPECT_FALSE(list.allFem());  // a curve first

  // The curve joins region 7, to which the LBC applies, so what the LBC covers changes and its
  // evaluated mark must be cleared along with the move.
  ASSERT_EQ(DbFAssociateGeometryToRegion(3, 2, 0, 7), 0);
  EXPECT_TRUE(members(5).empty());
  EXPECT_EQ(members(7), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}}));
  EXPECT_EQ(DbGetPhysPropRegionOfEntity(2, 3, &regionId), 0);
  EXPECT_EQ(regionId, 7);
  // Starts at 1, the opposite of the expected value, so a call that stored nothing would fail the
  // check.
  int32_t evaluated = 1;
  EXPECT_EQ(DbLbcGetEvaluated(lbcId, &evaluated), 0);
  EXPECT_EQ(evaluated, 0);
}

TEST_F(GeometryMembership, EntitiesAreCheckedAndAnEntityInNoRegionHasRegionZero) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  addCurve(3);
  // Three separate refusals: type 5 is not accepted as geometry, there is no curve 4, and there is
  // no region 6. None of them may add a member, which the last line checks.
  EXPECT_EQ(DbFAssociateGeometryToRegion(3, 5, 0, 5), 13000161);
  EXPECT_EQ(DbFAssociateGeometryToRegion(4, 2, 0, 5), 13000097);
  EXPECT_EQ(DbFAssociateGeometryToRegion(3, 2, 0, 6), 13000119);
  int32_t regionId = 9;
  EXPECT_EQ(DbGetPhysPropRegionOfEntity(2, 3, &regionId), 0);
  EXPECT_EQ(regionId, 0);
  EXPECT_TRUE(members(5).empty());
}

TEST_F(GeometryMembership, RemovalFormsDifferOnlyOnAMissingItem) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  addCurve(3);
  // Two calls remove an entity and take their arguments in different orders: id, type, sub, region
  // here, and region, type, id, sub in the next line. When the entity has no item the first gives
  // 13000022 and the second gives 0.
  EXPECT_EQ(DbRemoveEntityFromPhysPropRegion(3, 2, 0, 5), 13000022);
  EXPECT_EQ(DbPhysPropRegionRemoveEntity(5, 2, 3, 0), 0);
  ASSERT_EQ(DbAddEntityToPhysPropRegion(2, 3, 0, 5), 0);
  ASSERT_EQ(DbAddEntityToPhysPropRegion(1, 4, 0, 5), 0);  // joins the same list
  EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {1, 4}}));
  EXPECT_EQ(DbRemoveEntityFromPhysPropRegion(3, 2, 0, 5), 0);
  EXPECT_EQ(members(5), (std::vector<std::pair<int32_t, int32_t>>{{1, 4}}));
  KdbRef<PhysPropRegion> r = region(5);
  EXPECT_EQ(DbPhysPropRegionAddEntity(2, 0, 0, r), 0);  // id 0: nothing
  EXPECT_EQ(members(5).size(), 1u);
}

using PropBundles = ElemPropDbTest;

// Entities are added to a list that is the bundle's first item. Here that item is a named region,
// so the add is refused with 13000259.
TEST_F(PropBundles, ABundleWhoseFirstItemIsNamedTakesNoEntity) {
  KdbRef<AppRegionBundle> bundle;
  ASSERT_EQ(DbAllocateAppRegionBundle(&bundle), 0);
  KdbRef<NamedAppRegion> named;
  ASSERT_EQ(NamedAppRegion::insert(named, "nr", Db::m_current), KdbResult::Success);
  ASSERT_EQ(bundle.appRegionBundleItems().append(named), KdbResult::Success);
  EXPECT_EQ(DbAppRegionBundleAddEntity(123, 1, 0, bundle), 13000259);
}

TEST_F(PropBundles, AnItemHeldThroughTwoListsLeavesBothAndTheLoadsLoseTheirFemRegionsOnce) {
  makeType(5, 1);
  KdbRef<AppRegionBundle> bundle;
  ASSERT_EQ(DbAllocateAppRegionBundle(&bundle), 0);
  const int32_t kind = 123, id = 7, sub = 0;
  KdbRef<AppRegionList> first, second;
  // Both lists are built from the same type, id and sub, and both end up holding the one item that
  // the lookup by this key finds further down.
  ASSERT_EQ(DbCreateAppRegionListWith(1, &kind, &id, &sub, &first), 0);
  ASSERT_EQ(DbCreateAppRegionListWith(1, &kind, &id, &sub, &second), 0);
  KdbRef<NamedAppRegion> named;
  ASSERT_EQ(NamedAppRegion::insert(named, "nr", Db::m_current), KdbResult::Success);
  // The bundle reaches the first list directly and the second through the named region, so a
  // removal that looked only at direct lists would miss one.
  named.set_appRegionList(second);
  KdbRefList<AppRegionBundleItem> items = bundle.appRegionBundleItems();
  ASSERT_EQ(items.append(first), KdbResult::Success);
  ASSERT_EQ(items.append(named), KdbResult::Success);

  int32_t lbcId = 0;
  ASSERT_EQ(createLbc("load", 5, &lbcId), 0);
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> app;
  ASSERT_EQ(DbLbcAndRegion(lbcId, 1, &lbc, &app), 0);
  KdbRef<RegionBundle> held = bundle;
  ASSERT_EQ(DbLbcAttachRegionBundle(held, app, lbc), 0);
  KdbRef<LbcFemRegion> fem;
  // A FEM region row and the evaluated mark are put in place by hand, so that the clean-up set off
  // by the removal has something to take away.
  ASSERT_EQ(DbCreateLbcFemRegionRow(lbcId, 124, 9, 0, &fem), 0);
  ASSERT_EQ(DbLbcSetEvaluated(lbcId, 1), 0);

  KdbRef<AppRegionItem> item;
  ASSERT_EQ(AppRegionItem::lookup(item, kind, id, sub, Db::m_current), KdbResult::Success);
  ASSERT_EQ(DbRemoveItemFromAppRegionBundle(item, bundle), 0);
  EXPECT_EQ(first.appRegionItems().count(), 0);
  EXPECT_EQ(second.appRegionItems().count(), 0);
  EXPECT_EQ(rowCount(LbcFemRegion::entity), 0);
  int32_t evaluated = 1;
  EXPECT_EQ(DbLbcGetEvaluated(lbcId, &evaluated), 0);
  EXPECT_EQ(evaluated, 0);
  // Nothing held: no removal and no clean-up.
  ASSERT_EQ(DbCreateLbcFemRegionRow(lbcId, 124, 9, 0, &fem), 0);
  KdbRef<AppRegionItem> other;
  // This item exists in its table but is in neither list. The removal still returns 0, and the row
  // count of 1 afterwards shows that the LBC clean-up did not run.
  ASSERT_EQ(AppRegionItem::insert(other, 123, 8, 0, Db::m_current), KdbResult::Success);
  EXPECT_EQ(DbRemoveItemFromAppRegionBundle(other, bundle), 0);
  EXPECT_EQ(rowCount(LbcFemRegion::entity), 1);
}

using PropValues = ElemPropDbTest;

// Values are keyed by region id and word. This test makes no region, so storing a value does not
// need the region to exist.
TEST_F(PropValues, ValuesAreKeptPerRegionAndWordAndReadBack) {
  const float reals[3] = {1.5f, 2.5f, 3.5f};
  // The text has 39 characters, more than the 32 bytes that are kept.
  char text[40] = "a text longer than the thirty-two bytes";
  ASSERT_EQ(DbFCreatePhysPropValue(5, 3, 77, 2, 4, reals, text, 0, 10, 20), 0);
  EXPECT_EQ(DbFCreatePhysPropValue(5, 3, 0, 1, 0, reals, "", 0, 0, 0), 13000004);
  ASSERT_EQ(DbFCreatePhysPropValue(5, 1, 0, 11, 6, reals, "", 0, 0, 0), 0);
  // Node 99 does not exist, so the value is refused, and reading word 2 later finds nothing stored
  // for it.
  EXPECT_EQ(DbFCreatePhysPropValue(5, 2, 0, 8, 0, reals, "", 99, 0, 0), 13000020);

  int32_t argument = 0, type = 0, field = 0, first = 0, node = 0, second = 0;
  float out[3] = {};
  char got[32] = {};
  ASSERT_EQ(DbGetPhysPropValue(5, 3, &argument, &type, &field, out, got, &first, &node, &second), 0);
  // The creation takes the node before the two numbers 10 and 20, while the read returns it
  // between them, which gives 10, 0, 20 at the end.
  EXPECT_EQ((std::vector<int32_t>{argument, type, field, first, node, second}),
            (std::vector<int32_t>{77, 2, 4, 10, 0, 20}));
  EXPECT_EQ(out[2], 3.5f);
  // Compared as 32 raw bytes, because a text cut at that length has no terminator and a string
  // comparison would run past the buffer.
  EXPECT_EQ(std::memcmp(got, text, 32), 0);
  ASSERT_EQ(DbGetPhysPropValue(5, 1, &argument, &type, &field, out, got, &first, &node, &second), 0);
  EXPECT_EQ(field, 6);  // value types 11 and 12 keep it apart
  EXPECT_EQ(DbGetPhysPropValue(5, 2, &argument, &type, &field, out, got, &first, &node, &second), 13000121);

  int32_t count = 0;
  EXPECT_EQ(DbCountPhysPropValues(5, &count), 0);
  EXPECT_EQ(count, 2);
  int32_t words[4] = {};
  EXPECT_EQ(DbGetPhysPropValueWords(4, 5, words), 0);
  // The words come back in ascending order although word 3 was stored first.
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], 3);
  EXPECT_EQ(DbCountPhysPropValues(6, &count), 0);
  EXPECT_EQ(count, 0);
  // A region without values gives success, unlike the list of region ids, which fails when there
  // are none.
  EXPECT_EQ(DbGetPhysPropValueWords(4, 6, words), 0);
}

}  // namespace

namespace {

TEST_F(PropRegions, EngineFailuresAreMappedWithoutAReport) {
  ASSERT_EQ(createRegion(5, "a"), 0);
  // A recognisable value is put into the SQL code so that the check below can show these failures
  // leave it alone.
  DbLastSqlCode = 42;
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  // An engine error during the lookup becomes 13000002, and running out of memory becomes
  // 13000210. Neither may leave a half-added member, as the last check shows.
  EXPECT_EQ(DbAddEntityToPhysPropRegion(2, 3, 0, 5), 13000002);
  KdbFaultInjector::failNext(KdbResult::NoMemory, "lookup");
  EXPECT_EQ(DbAddEntityToPhysPropRegion(2, 3, 0, 5), 13000210);
  EXPECT_EQ(DbLastSqlCode, 42);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(members(5).empty());
}

}  // namespace
