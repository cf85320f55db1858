// Application regions: bundles and their lists, the queries and walkers,
// the region iterator, entity items and finite-element regions.
#include <array>
#include <vector>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_iter.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/region_results.h"
#include "lbc_fixture.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// The suites in this file are aliases of this one fixture: TEST_F takes the suite name from its
// first argument, so RegionLists or FemRegions report under their own names and share the set-up
// and helpers here.
class AppRegionTest : public LbcDbTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as makeType and the helpers below work on the current
    // database. Type 5 gets two application regions, so region ids 1 and 2 are valid in the tests
    // and 3 is not until a test adds it.
    LbcDbTest::SetUp();
    makeType(5, 2);
  }
  // Creates an LBC of type 5, the type SetUp made. The check is not fatal: after a failed create
  // the test runs on with whatever id holds, which is 0 unless createLbc wrote to it.
  int32_t newLbc(const char* name = "load") {
    int32_t id = 0;
    EXPECT_EQ(createLbc(name, 5, &id), 0);
    return id;
  }
  // The entity count passed on is the length of ids, so kinds, and subs when given, must be at
  // least as long. An empty subs goes in as a null pointer, not as an array of zeros.
  static int32_t bulk(int32_t lbcId, int32_t regionId, const std::vector<int32_t>& kinds,
                      const std::vector<int32_t>& ids, const std::vector<int32_t>& subs = {}) {
    return DbCreateBulkLbcAppRegion_New(lbcId, regionId, static_cast<int32_t>(ids.size()), kinds.data(), ids.data(),
                                        subs.empty() ? nullptr : subs.data());
  }
  // Goes from ids to rows, from the region to the bundle paired with it in this LBC, and from
  // there to the application region bundle. The checks are not fatal, so a failing step shows as a
  // test failure while the remaining steps still run.
  static KdbRef<AppRegionBundle> bundleOf(int32_t lbcId, int32_t regionId) {
    KdbRef<Lbc> lbc;
    KdbRef<ApplicationRegion> region;
    KdbRef<RegionBundle> bundle;
    KdbRef<AppRegionBundle> app;
    EXPECT_EQ(DbLbcAndRegion(lbcId, regionId, &lbc, &region), 0);
    EXPECT_EQ(DbLbcFindRegionBundle(region, lbc, &bundle), 0);
    EXPECT_EQ(DbRegionBundleAsAppRegionBundle(bundle, &app), 0);
    return app;
  }
  static KdbRef<AppRegionList> newList() {
    KdbRef<AppRegionList> list;
    EXPECT_EQ(DbCreateAppRegionList(&list), 0);
    return list;
  }
  // Counts the item rows of the whole database, not those of one list. That is how the tests
  // notice an item left behind or an entity stored twice.
  static int32_t itemCount() {
    int32_t n = 0;
    Db::m_current->getCount(*AppRegionItem::entity, &n);
    return n;
  }
};

using RegionBundles = AppRegionTest;

TEST_F(RegionBundles, TheBulkRegionFillsThePairedBundleOnceAndClearsEvaluated) {
  int32_t id = newLbc();
  // The flag is set beforehand so that its being false after the bulk call can only come from that
  // call.
  DbLbcSetEvaluated(id, 1);
  ASSERT_EQ(bulk(id, 1, {123, 123, 124}, {1, 2, 9}, {0, 0, 70000}), 0);
  EXPECT_FALSE(lbcRow(id).evaluated());
  int32_t count = 0;
  EXPECT_EQ(DbLbcAppRegionEntityCount(id, 1, &count), 0);
  EXPECT_EQ(count, 3);
  KdbRef<AppRegionBundle> app = bundleOf(id, 1);
  ASSERT_EQ(app.appRegionBundleItems().count(), 1);

  // The list count is taken before the refused call. Region 1 already holds a list, so the second
  // bulk fill fails with 13000263, and an equal count afterwards shows that it left no stray list
  // row.
  int32_t lists = 0;
  Db::m_current->getCount(*AppRegionList::entity, &lists);
  EXPECT_EQ(bulk(id, 1, {123}, {5}), 13000263);
  int32_t after = 0;
  Db::m_current->getCount(*AppRegionList::entity, &after);
  EXPECT_EQ(after, lists);  // no list is left over
  EXPECT_EQ(app.appRegionBundleItems().count(), 1);
}

TEST_F(RegionBundles, CountZeroOnlyClearsEvaluatedAndBadIdsAreNamed) {
  int32_t id = newLbc();
  DbLbcSetEvaluated(id, 1);
  // Empty vectors make a count of 0. The call succeeds, appends no list to the bundle and still
  // clears the evaluated flag.
  EXPECT_EQ(bulk(id, 1, {}, {}), 0);
  EXPECT_FALSE(lbcRow(id).evaluated());
  EXPECT_EQ(bundleOf(id, 1).appRegionBundleItems().count(), 0);
  // The two bad ids give different statuses: region 3 does not belong to the type's two regions
  // and gives 13000213, while id + 1 names an LBC that was never created and gives 13000103.
  EXPECT_EQ(bulk(id, 3, {123}, {1}), 13000213);
  EXPECT_EQ(bulk(id + 1, 1, {123}, {1}), 13000103);
}

TEST_F(RegionBundles, ARegionAddedToTheTypeLaterGetsABundleAttached) {
  int32_t id = newLbc();
  KdbRef<LbcType> type;
  ASSERT_EQ(LbcType::lookup(type, 5, Db::m_current), KdbResult::Success);
  // Regions 3 of the type comes after the LBC: not paired yet.
  KdbRef<ApplicationRegion> third;
  ASSERT_EQ(ApplicationRegion::insert(third, type, 3, Db::m_current), KdbResult::Success);
  // The LBC was created when the type had two regions, so it has no entry for region 3. The bulk
  // call adds one to both of its lists, the regions and the bundles, which must stay equally long
  // because they are paired by position.
  ASSERT_EQ(bulk(id, 3, {2}, {40}), 0);
  KdbRef<Lbc> lbc = lbcRow(id);
  ASSERT_EQ(lbc.appRegions().count(), 3);
  ASSERT_EQ(lbc.regionBundles().count(), 3);
  EXPECT_EQ(lbc.appRegions().get(2).id(), 3);
  int32_t count = 0;
  EXPECT_EQ(DbLbcAppRegionEntityCount(id, 3, &count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(RegionBundles, UnevenListsAreRefused) {
  int32_t id = newLbc();
  KdbRef<Lbc> lbc = lbcRow(id);
  KdbRefList<RegionBundle> bundles = lbc.regionBundles();
  // Regions and bundles are matched by index. With entry 1 taken from the bundles alone there are
  // two regions and one bundle, and the query for region 1 is refused with 13000264 although the
  // bundle at index 0 is still there.
  bundles.removeAt(1);
  int32_t count = 0;
  EXPECT_EQ(DbLbcAppRegionEntityCount(id, 1, &count), 13000264);
}

TEST_F(RegionBundles, AReplacedBundleGoesWithItsListsAndItems) {
  int32_t id = newLbc();
  // Gives region 1 one list with two items, so that the zero counts at the end prove the old
  // bundle took its list and both items with it.
  ASSERT_EQ(bulk(id, 1, {2, 2}, {40, 41}), 0);
  KdbRef<Lbc> lbc = lbcRow(id);
  KdbRef<ApplicationRegion> region = lbc.appRegions().get(0);
  KdbRef<AppRegionBundle> fresh;
  ASSERT_EQ(DbAllocateAppRegionBundle(&fresh), 0);
  // The attach call takes a reference to the base type, so the new bundle is passed through one.
  // It takes the old one's place under region 1, which is why the LBC still has two bundles
  // afterwards.
  KdbRef<RegionBundle> asBundle = fresh;
  ASSERT_EQ(DbLbcAttachRegionBundle(asBundle, region, lbc), 0);
  EXPECT_EQ(lbc.regionBundles().count(), 2);
  int32_t bundles = 0, lists = 0;
  Db::m_current->getCount(*AppRegionBundle::entity, &bundles);
  Db::m_current->getCount(*AppRegionList::entity, &lists);
  EXPECT_EQ(bundles, 2);  // the fresh one and region 2's
  EXPECT_EQ(lists, 0);
  EXPECT_EQ(itemCount(), 0);
}

TEST_F(RegionBundles, AStillReferencedBundleIsNotDeleted) {
  newLbc();
  // The LBC just made is the first in a new database and so has id 1. It still refers to this
  // bundle, and the delete is refused with 13000258.
  KdbRef<AppRegionBundle> app = bundleOf(1, 1);
  EXPECT_EQ(DbDeleteAppRegionBundle(app, 0), 13000258);
}

TEST_F(RegionBundles, ABundleDeletedWithItsFemRegionsLetsItsLbcsGoFirst) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {123}, {1}), 0);
  KdbRef<LbcFemRegion> row;
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 123, 1, 0, &row), 0);
  KdbRef<RegionBundle> bundle = lbcRow(id).regionBundles().get(0);
  // The flag is set through the bundle, which reaches the LBCs that hold it. The check on the LBC
  // row after it shows that the flag arrived there.
  ASSERT_EQ(DbRegionBundleSetLbcsEvaluated(bundle, 1), 0);
  EXPECT_TRUE(lbcRow(id).evaluated());
  KdbRef<AppRegionBundle> app = bundleOf(id, 1);
  // With 1 as second argument the finite-element rows of the holding LBCs go and their evaluated
  // flags are cleared before the refusal. The error status therefore does not mean that nothing
  // changed.
  EXPECT_EQ(DbDeleteAppRegionBundle(app, 1), 13000258);  // the LBC still holds it
  int32_t rows = -1;
  Db::m_current->getCount(*LbcFemRegion::entity, &rows);
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(lbcRow(id).evaluated());
}

TEST_F(RegionBundles, APropertyRegionStandsForItsBundle) {
  KdbRef<AppRegionBundle> inner;
  ASSERT_EQ(DbAllocateAppRegionBundle(&inner), 0);
  KdbRef<PhysPropRegion> prop;
  ASSERT_EQ(Db::m_current->allocate(*PhysPropRegion::entity, &prop), KdbResult::Success);
  // The property region is itself a region bundle that refers to an application region bundle.
  // Converting it gives the inner one, and asking for the holder of the inner one leads back. Page
  // references are compared because they tell whether two references mean the same row.
  prop.set_id(3);
  prop.set_appRegionBundle(inner);
  KdbRef<RegionBundle> asBundle = prop;
  KdbRef<AppRegionBundle> out;
  EXPECT_EQ(DbRegionBundleAsAppRegionBundle(asBundle, &out), 0);
  EXPECT_EQ(out.getPageReference(), inner.getPageReference());
  KdbRef<RegionBundle> holder;
  EXPECT_EQ(DbAppRegionBundleHolder(inner, &holder), 0);
  EXPECT_EQ(holder.getPageReference(), prop.getPageReference());
  KdbRef<RegionBundle> none;
  EXPECT_EQ(DbRegionBundleAsAppRegionBundle(none, &out), 13000266);
}

using RegionQueries = AppRegionTest;

TEST_F(RegionQueries, AnAllFemListOfGeometryCountsAllAndListsNoneForFiniteElements) {
  KdbRef<AppRegionBundle> app;
  ASSERT_EQ(DbAllocateAppRegionBundle(&app), 0);
  KdbRef<AppRegionList> list;
  const int32_t kinds[] = {2, 3}, ids[] = {40, 50};
  // Creates a list of two geometry entities with the all-FEM flag forced to 1. The flag and the
  // kinds now disagree on purpose, which separates the queries that go by the flag from those that
  // look at each item.
  ASSERT_EQ(DbCreateAppRegionListWithFlagged(2, 1, kinds, ids, nullptr, &list), 0);
  ASSERT_TRUE(list.allFem());
  app.appRegionBundleItems().append(list);

  struct Case {
    int32_t mode, count, listed;
  };
  // Mode 101 counts and lists both entities. Mode 102 finds none, because the flag says the list
  // is all FEM. Mode 103 counts 2 by the flag but lists 0, as neither kind 2 nor kind 3 is a
  // finite-element kind. Capacity goes in as the room in the arrays and comes back as the number
  // listed.
  for (const Case& c : {Case{101, 2, 2}, Case{102, 0, 0}, Case{103, 2, 0}}) {
    int32_t count = -1, capacity = 5, got[5];
    EXPECT_EQ(DbAppRegionBundleCount(app, c.mode, &count), 0) << c.mode;
    EXPECT_EQ(count, c.count) << c.mode;
    EXPECT_EQ(DbAppRegionBundleEntities(app, c.mode, &capacity, nullptr, got, nullptr), 0) << c.mode;
    EXPECT_EQ(capacity, c.listed) << c.mode;
  }
  // The values just outside 101 to 103 are refused by both calls with the same status.
  for (int32_t mode : {100, 104}) {
    int32_t count = 0, capacity = 5, got[5];
    EXPECT_EQ(DbAppRegionBundleCount(app, mode, &count), 13000261);
    EXPECT_EQ(DbAppRegionBundleEntities(app, mode, &capacity, nullptr, got, nullptr), 13000261);
  }
}

TEST_F(RegionQueries, AMixedListSelectsByKind) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {2, 123, 3, 124}, {40, 1, 50, 9}), 0);
  KdbRef<AppRegionBundle> app = bundleOf(id, 1);
  int32_t count = 0, capacity = 4, kinds[4], ids[4];
  // Without the all-FEM flag the kinds decide. Of {2, 123, 3, 124} mode 102 counts the two
  // geometry entries, and mode 103 lists 123 and 124 with ids 1 and 9 in list order.
  EXPECT_EQ(DbAppRegionBundleCount(app, 102, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DbAppRegionBundleEntities(app, 103, &capacity, kinds, ids, nullptr), 0);
  ASSERT_EQ(capacity, 2);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(kinds[1], 124);
}

TEST_F(RegionQueries, ASmallCapacityGetsTheFirstEntities) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {123, 123, 123}, {7, 8, 9}, {1, 2, 3}), 0);
  // Room for two of the three entities is no error: the call returns 0, fills in ids 7 and 8 and
  // leaves capacity at 2. A caller cannot tell from this status that more entities exist.
  int32_t capacity = 2, kinds[2], ids[2], subs[2];
  EXPECT_EQ(DbGetLbcAppRegion(id, 1, &capacity, kinds, ids, subs), 0);
  EXPECT_EQ(capacity, 2);
  EXPECT_EQ(ids[1], 8);
  EXPECT_EQ(subs[1], 2);
}

TEST_F(RegionQueries, RegionCountsAllFemAndGeometryOnly) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {123, 123}, {1, 2}), 0);
  ASSERT_EQ(bulk(id, 2, {2}, {40}), 0);
  int32_t regions[2], counts[2], total = 0, allFem = -1, geo = -1;
  EXPECT_EQ(DbFCountLbcApplRegionEntity(id, regions, counts), 0);
  // Puts region ids and counts side by side: region 1 has 2 entities and region 2 has 1. The total
  // over both regions is the 3 checked next.
  EXPECT_EQ(std::vector<int32_t>({regions[0], counts[0], regions[1], counts[1]}), (std::vector<int32_t>{1, 2, 2, 1}));
  EXPECT_EQ(DbCountLbcEntities(id, &total), 0);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(DbLbcAppRegionAllFem(id, 1, &allFem), 0);
  EXPECT_EQ(allFem, 1);
  EXPECT_EQ(DbLbcAppRegionAllFem(id, 2, &allFem), 0);
  EXPECT_EQ(allFem, 0);
  EXPECT_EQ(DbLbcAppRegionGeoOnly(id, 1, &geo), 0);
  EXPECT_EQ(geo, 0);
  EXPECT_EQ(DbLbcAppRegionGeoOnly(id, 2, &geo), 0);
  EXPECT_EQ(geo, 1);
  // Region 2 holds a curve, so its flag was 0 before. The setter changes the flag without regard
  // to what the list contains, and the LBC query below reports the new value.
  EXPECT_EQ(DbLbcAppRegionSetAllFem(id, 2), 0);
  EXPECT_EQ(DbLbcAppRegionAllFem(id, 2, &allFem), 0);
  EXPECT_EQ(allFem, 1);
  // The flags start at 9 so that the 0 expected in the third place, for which the type has no
  // region, must have been written by the call.
  int32_t flags[3] = {9, 9, 9}, cat, type, dims[3], dyn, frame, couple, order, equiv, mod;
  float scale;
  char name[kDbLbcNameLength + 1];
  EXPECT_EQ(DbGetLbc_New(id, name, &cat, &type, dims, &dyn, &frame, &scale, flags, &couple, &order, &equiv, &mod), 0);
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 3), (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(RegionQueries, EmptyBundlesAnswerAllFemAndGeometryOnly) {
  int32_t id = newLbc();
  // The answers start at -1, so a call that wrote nothing would show. With no entity to contradict
  // either, an empty region answers 1 to both questions.
  int32_t allFem = -1, geo = -1, regions[2], counts[2];
  EXPECT_EQ(DbLbcAppRegionAllFem(id, 1, &allFem), 0);
  EXPECT_EQ(allFem, 1);
  EXPECT_EQ(DbLbcAppRegionGeoOnly(id, 1, &geo), 0);
  EXPECT_EQ(geo, 1);
  EXPECT_EQ(DbFCountLbcApplRegionEntity(id, regions, counts), 0);
  EXPECT_EQ(counts[0] + counts[1], 0);
}

using RegionLists = AppRegionTest;

TEST_F(RegionLists, NodesThenACurveThenAnElementMakeAllFemFalse) {
  KdbRef<AppRegionList> list = newList();
  EXPECT_EQ(DbAppRegionListAdd(123, 1, 0, list), 0);
  EXPECT_EQ(DbAppRegionListAdd(123, 2, 0, list), 0);
  EXPECT_TRUE(list.allFem());
  // The curve turns the flag off, and the element added after it does not turn it on again. One
  // entity that is not finite-element is enough for the life of the list's contents.
  EXPECT_EQ(DbAppRegionListAdd(2, 40, 0, list), 0);
  EXPECT_FALSE(list.allFem());
  EXPECT_EQ(DbAppRegionListAdd(124, 9, 0, list), 0);
  EXPECT_FALSE(list.allFem());
  EXPECT_EQ(list.appRegionItems().count(), 4);
  int32_t geo = -1;
  EXPECT_EQ(DbAppRegionListIsGeometry(list, &geo), 0);
  EXPECT_EQ(geo, 0);
}

TEST_F(RegionLists, TheSameItemTwiceStaysOnceAndIdZeroIsIgnored) {
  KdbRef<AppRegionList> list = newList();
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  EXPECT_EQ(DbAppRegionListAppend(2, 40, 1, items), 0);
  EXPECT_EQ(DbAppRegionListAppend(2, 40, 1, items), 0);
  // An id of 0 gives success but neither an entry nor an item row. A caller cannot read the number
  // of entries from the number of successful appends.
  EXPECT_EQ(DbAppRegionListAppend(2, 0, 1, items), 0);
  EXPECT_EQ(items.count(), 1);
  EXPECT_EQ(itemCount(), 1);
}

TEST_F(RegionLists, ABulkAppendThatFailsKeepsWhatWentInAndAllFem) {
  KdbRef<AppRegionList> list = newList();
  ASSERT_EQ(DbAppRegionListAdd(123, 1, 0, list), 0);
  const int32_t kinds[] = {123, 2, 123}, ids[] = {2, 40, 3};
  // Faults are armed under two operation names, so the append fails whichever of them it reaches
  // first. The reset further down matters: a fault that has not fired would otherwise hit the
  // retry.
  KdbFaultInjector::failNext(KdbResult::EngineError, "listInsert");
  KdbFaultInjector::failNext(KdbResult::EngineError, "setInsert");
  // The first append fails here: nothing more goes in, allFem stays true.
  EXPECT_EQ(DbAppRegionListAddMany(3, kinds, ids, nullptr, list), 13000002);
  KdbFaultInjector::reset();
  EXPECT_TRUE(list.allFem());
  EXPECT_EQ(DbAppRegionListAddMany(3, kinds, ids, nullptr, list), 0);
  EXPECT_FALSE(list.allFem());
  // One node from before and the three of the retry. The failed call had put nothing in, so none
  // of its entries is missing or doubled.
  EXPECT_EQ(list.appRegionItems().count(), 4);
}

// A list's members as (item row, kind, id, sub-id), in order.
std::vector<std::array<int64_t, 4>> membersOf(const KdbRef<AppRegionList>& list) {
  std::vector<std::array<int64_t, 4>> out;
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    KdbRef<AppRegionItem> item = items.get(i);
    // The row id is part of the comparison, so two lists are equal only if their items also sit in
    // the same rows, which depends on the order in which items are created.
    out.push_back({item.rowid(), item.entityType(), item.entityId(), item.entitySubId()});
  }
  return out;
}

TEST_F(RegionLists, ANewListFilledInBulkEqualsOneFilledOneByOne) {
  struct Case {
    const char* name;
    std::vector<int32_t> kinds, ids, subs;
    std::vector<int32_t> heldElsewhere;  // node ids whose items another list holds already
  };
  std::vector<Case> cases = {
      {"nodes", {123, 123, 123}, {4, 5, 6}, {}, {}},
      {"repeats and zeros", {123, 123, 123, 123, 123, 123, 123}, {5, 0, 5, 6, 0, 6, 7}, {}, {}},
      {"one id, other kinds and sub-ids", {123, 124, 123, 124}, {5, 5, 5, 5}, {0, 0, 1, 0}, {}},
      {"items of another list", {123, 123, 123, 123, 123}, {1, 3, 2, 7, 3}, {}, {3, 7}},
      {"geometry among them", {123, 2, 124}, {1, 40, 9}, {}, {}},
      {"zeros only", {123, 2}, {0, 0}, {}, {}},
      {"nothing", {}, {}, {}, {}},
      {"more than a slice", {}, {}, {}, {4500, 9000}},
  };
  Case& big = cases.back();
  for (int32_t i = 0; i < 9000; ++i) {
    big.kinds.push_back(123);
    // For i = 2 the id is 2, already used at i = 1. For i = 5 it is 3, which has not come before,
    // so the ids step back as well as repeat. The last i, 8999, gives 4500, an item the other list
    // already holds.
    big.ids.push_back(i % 3 == 2 ? i / 2 + 1 : i + 1);  // every third a repeat
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KdbRef<AppRegionList> other = newList();
    for (int32_t id : c.heldElsewhere) ASSERT_EQ(DbAppRegionListAdd(123, id, 0, other), 0);
    const int32_t before = itemCount();
    const int32_t n = static_cast<int32_t>(c.ids.size());
    const int32_t* subs = c.subs.empty() ? nullptr : c.subs.data();

    // One by one, then gone again with the items it made.
    KdbRef<AppRegionList> one = newList();
    KdbRefList<AppRegionItem> oneItems = one.appRegionItems();
    // The append works on the item list alone and does not see the owner's flag, so the expected
    // flag is worked out here. Entries with id 0 are left out, and a list of zeros or of nothing
    // keeps true.
    bool allFem = true;
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(DbAppRegionListAppend(c.kinds[i], c.ids[i], subs ? subs[i] : 0, oneItems), 0);
      if (c.ids[i] != 0) allFem = allFem && DbIsFemKind(c.kinds[i]);
    }
    const auto want = membersOf(one);
    const int32_t wantItems = itemCount();
    // The reference list must go before the bulk one is filled. Its own items go with it and those
    // of the other list stay, so the bulk fill starts from the same rows and can be compared by
    // row id.
    ASSERT_EQ(DbRemoveAppRegionList(one), 0);
    ASSERT_EQ(itemCount(), before);

    KdbRef<AppRegionList> bulk = newList();
    ASSERT_EQ(DbAppRegionListAddMany(n, c.kinds.data(), c.ids.data(), subs, bulk), 0);
    EXPECT_EQ(membersOf(bulk), want);
    EXPECT_EQ(itemCount(), wantItems);
    EXPECT_EQ(static_cast<bool>(bulk.allFem()), allFem);

    KdbRef<AppRegionList> flagged = newList();
    // The flag is given as 0, so the list reports false even where all its kinds are
    // finite-element. Its members are the bulk list's very items, and the item count does not
    // rise.
    ASSERT_EQ(DbAppRegionListAddManyFlagged(n, 0, c.kinds.data(), c.ids.data(), subs, flagged), 0);
    EXPECT_EQ(membersOf(flagged), want);
    EXPECT_FALSE(flagged.allFem());
    EXPECT_EQ(itemCount(), wantItems);
    ASSERT_EQ(DbRemoveAppRegionList(flagged), 0);
    ASSERT_EQ(DbRemoveAppRegionList(bulk), 0);
    ASSERT_EQ(DbRemoveAppRegionList(other), 0);
    ASSERT_EQ(itemCount(), 0);
  }
}

TEST_F(RegionLists, ANewListWhoseBulkFillFailsKeepsWhatOneByOneWouldHave) {
  KdbRef<AppRegionList> other = newList();
  ASSERT_EQ(DbAppRegionListAdd(123, 2, 0, other), 0);
  const int32_t kinds[] = {123, 123, 123}, ids[] = {1, 2, 3};
  // The first member's list row fails: its item was made, no later one.
  KdbRef<AppRegionList> list = newList();
  KdbFaultInjector::failNext(KdbResult::EngineError, "setInsert");
  // Node 1 gets its item row, then its list entry fails. The two items counted below are node 2,
  // held by the other list, and node 1, while node 3 was not reached.
  EXPECT_EQ(DbAppRegionListAddMany(3, kinds, ids, nullptr, list), 13000002);
  KdbFaultInjector::reset();
  EXPECT_EQ(list.appRegionItems().count(), 0);
  EXPECT_EQ(itemCount(), 2);
  KdbRef<AppRegionItem> item;
  EXPECT_EQ(AppRegionItem::lookup(item, 123, 1, 0, Db::m_current), KdbResult::Success);
  EXPECT_EQ(AppRegionItem::lookup(item, 123, 3, 0, Db::m_current), KdbResult::NoRow);
  // The first item fails: nothing is made or appended.
  KdbRef<AppRegionList> second = newList();
  const int32_t fresh[] = {5, 6};
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_NE(DbAppRegionListAddMany(2, kinds, fresh, nullptr, second), 0);
  KdbFaultInjector::reset();
  EXPECT_EQ(second.appRegionItems().count(), 0);
  EXPECT_EQ(itemCount(), 2);
  // The refill finds the items of nodes 1 and 2 in place and creates only node 3, which brings the
  // count from 2 to 3.
  EXPECT_EQ(DbAppRegionListAddMany(3, kinds, ids, nullptr, second), 0);
  EXPECT_EQ(second.appRegionItems().count(), 3);
  EXPECT_EQ(itemCount(), 3);
}

TEST_F(RegionLists, ANewListTakesTheNextId) {
  for (int32_t i = 0; i < 4; ++i) newList();
  EXPECT_EQ(newList().id(), 5);
}

TEST_F(RegionLists, AnItemHeldByTwoListsStaysUntilItsLastListLetsGo) {
  KdbRef<AppRegionList> a = newList(), b = newList();
  ASSERT_EQ(DbAppRegionListAdd(2, 40, 0, a), 0);
  ASSERT_EQ(DbAppRegionListAdd(2, 41, 0, a), 0);
  ASSERT_EQ(DbAppRegionListAdd(2, 40, 0, b), 0);
  KdbRef<AppRegionItem> item;
  ASSERT_EQ(AppRegionItem::lookup(item, 2, 40, 0, Db::m_current), KdbResult::Success);
  EXPECT_EQ(item.appRegionList().count(), 2);  // kept by the engine
  EXPECT_EQ(DbAppRegionListRemoveItem(item, a), 0);
  EXPECT_EQ(a.appRegionItems().count(), 1);
  EXPECT_EQ(AppRegionItem::lookup(item, 2, 40, 0, Db::m_current), KdbResult::Success);
  // The item still exists through list b but is no longer in list a, so a second removal from a is
  // refused with 13000256.
  EXPECT_EQ(DbAppRegionListRemoveItem(item, a), 13000256);
  EXPECT_EQ(DbAppRegionListRemoveItem(item, b), 0);
  EXPECT_EQ(AppRegionItem::lookup(item, 2, 40, 0, Db::m_current), KdbResult::NoRow);
}

TEST_F(RegionLists, NamedRegionItemsNeedTheirExactCount) {
  KdbRef<AppRegionList> list = newList();
  const int32_t kinds[] = {123, 123, 2}, ids[] = {1, 2, 40}, subs[] = {0, 5, 0};
  ASSERT_EQ(DbAppRegionListAddMany(3, kinds, ids, subs, list), 0);
  KdbRef<NamedAppRegion> named;
  ASSERT_EQ(NamedAppRegion::insert(named, "left_edge", Db::m_current), KdbResult::Success);
  named.set_appRegionList(list);
  EXPECT_EQ(list.namedAppRegion().count(), 1);  // kept by the engine

  int32_t allFem = -1, t[3] = {}, i[3] = {}, s[3] = {};
  // Room for 2 does not match the 3 items and gives 13000072. The arrays stay untouched, as the 0
  // still in i[0] shows.
  EXPECT_EQ(DbGetRegionItems("left_edge", 2, &allFem, t, i, s), 13000072);
  EXPECT_EQ(i[0], 0);
  EXPECT_EQ(DbGetRegionItems("left_edge", 3, &allFem, t, i, s), 0);
  EXPECT_EQ(allFem, 0);
  EXPECT_EQ(std::vector<int32_t>(i, i + 3), (std::vector<int32_t>{1, 2, 40}));
  EXPECT_EQ(s[1], 5);
  EXPECT_EQ(DbGetRegionItems("right_edge", 3, &allFem, t, i, s), 13000119);
}

using RegionIterator = AppRegionTest;

TEST_F(RegionIterator, AnEmptyFirstRegionIsSkippedAndTheSecondHandsOutItsEntities) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 2, {123, 123, 124}, {7, 8, 9}, {0, 0, 70000}), 0);
  ASSERT_EQ(DbInitLbcAppRegionByLbc(id), 0);
  std::vector<int32_t> orders, ids;
  // The first region has no entities and is passed over without an entry of its own. The order
  // number starts at 1 with the first entity handed out.
  while (LbcAppRegionEntry* e = DbNextLbcAppRegionByLbc()) {
    EXPECT_EQ(e->lbcId, id);
    EXPECT_EQ(e->regionId, 2);
    EXPECT_EQ(e->regionSet, 1);
    orders.push_back(e->setOrder);
    ids.push_back(e->entityId);
    if (e->entityId == 9) {
      EXPECT_EQ(e->entitySubId, 70000);
    }
  }
  EXPECT_EQ(orders, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(ids, (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(DbNextLbcAppRegionByLbc(), nullptr);  // stays at its end
}

TEST_F(RegionIterator, NoRegionsOrTwoEmptyOnesEndAtTheFirstStep) {
  makeType(6, 0);
  int32_t bare = 0;
  ASSERT_EQ(createLbc("bare", 6, &bare), 0);
  int32_t empty = newLbc();
  for (int32_t id : {bare, empty}) {
    DbInitLbcAppRegionByLbc(id);
    EXPECT_EQ(DbNextLbcAppRegionByLbc(), nullptr) << id;
  }
  // No LBC has id 99. Whatever the init call returns, the next step must hand out nothing,
  // including anything left from the iteration before it.
  DbInitLbcAppRegionByLbc(99);
  EXPECT_EQ(DbNextLbcAppRegionByLbc(), nullptr);
}

TEST_F(RegionIterator, ByEntityFindsEveryLbcAndTheSurfaceAlias) {
  int32_t a = newLbc("a"), b = newLbc("b"), c = newLbc("c");
  ASSERT_EQ(bulk(a, 1, {3}, {50}), 0);
  ASSERT_EQ(bulk(b, 2, {149}, {50}, {80000}), 0);
  ASSERT_EQ(bulk(c, 1, {3}, {51}), 0);
  // Asking for kind 3 also finds the entity stored as kind 149 under LBC b, and it is reported as
  // kind 3. LBC c has id 51 and does not match. The order number runs on from one LBC to the next.
  ASSERT_EQ(DbInitLbcAppRegionByEntity(3, 50), 0);
  std::vector<std::vector<int32_t>> got;
  while (LbcAppRegionEntry* e = DbNextLbcAppRegionByEntity())
    got.push_back({e->lbcId, e->regionId, e->entityType, e->entitySubId, e->setOrder});
  EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{{a, 1, 3, 0, 1}, {b, 2, 3, 80000, 2}}));
}

TEST_F(RegionIterator, ABundleSharedByTwoLbcsAnswersForEach) {
  int32_t a = newLbc("a"), b = newLbc("b");
  ASSERT_EQ(bulk(a, 1, {2}, {40}), 0);
  KdbRef<Lbc> lbcB = lbcRow(b);
  KdbRef<RegionBundle> shared = lbcRow(a).regionBundles().get(0);
  KdbRef<ApplicationRegion> region = lbcB.appRegions().get(0);
  // Puts the bundle of a in the place of b's own for region 1, so that one item is reached through
  // two LBCs and has to be reported once for each.
  ASSERT_EQ(DbLbcAttachRegionBundle(shared, region, lbcB), 0);
  int32_t n = 0, *lbcs = nullptr, *regions = nullptr, *subs = nullptr;
  ASSERT_EQ(DbGetLbcsByEntity(2, 40, &n, &lbcs, &regions, &subs), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::vector<int32_t>(lbcs, lbcs + 2), (std::vector<int32_t>{a, b}));
  // The query allocated these three arrays and the caller has to free each of them.
  MemFree(7, lbcs, __FILE__, __LINE__);
  MemFree(7, regions, __FILE__, __LINE__);
  MemFree(7, subs, __FILE__, __LINE__);
}

using RegionItems = AppRegionTest;

TEST_F(RegionItems, FindOrCreateReturnsTheSameItemWhicheverCallComesFirst) {
  KdbRef<AppRegionItem> first, second, third;
  ASSERT_EQ(DbFindOrCreateAppRegionItem(2, 40, 0, &first), 0);   // made: insert comes first next
  ASSERT_EQ(DbFindOrCreateAppRegionItem(2, 40, 0, &second), 0);  // duplicate, then found
  ASSERT_EQ(DbFindOrCreateAppRegionItem(2, 40, 0, &third), 0);   // lookup first again
  EXPECT_EQ(second.getPageReference(), first.getPageReference());
  EXPECT_EQ(third.getPageReference(), first.getPageReference());
  EXPECT_EQ(itemCount(), 1);
  KeyStructure key(*AppRegionItemxEntity::key);
  // The typed view writes its fields into the key it was built on, so the lookup is given key and
  // not k. No item has id 41, which gives 13000256.
  AppRegionItemxEntity k(key);
  k.set_entityType(2);
  k.set_entityId(41);
  k.set_entitySubId(0);
  KdbRef<AppRegionItem> none;
  EXPECT_EQ(DbLookupAppRegionItem(key, &none), 13000256);
}

TEST_F(RegionItems, AnEntityInSingleEntryListsLeavesThemAtOnce) {
  int32_t a = newLbc("a"), b = newLbc("b");
  ASSERT_EQ(bulk(a, 1, {2}, {40}), 0);
  ASSERT_EQ(bulk(b, 1, {2}, {40}), 0);
  // Each list holds only this curve, so one call empties both, and the shared item goes once
  // neither list refers to it.
  ASSERT_EQ(DbRemoveEntityFromAppRegions(2, 40), 0);
  EXPECT_EQ(itemCount(), 0);
  int32_t count = -1;
  DbLbcAppRegionEntityCount(a, 1, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(RegionItems, AnEntityInALongerListIsMarkedThenPurged) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {3, 3, 2}, {50, 51, 40}), 0);
  KdbRef<AppRegionList> list;
  // The reference is taken before the removal so that the id can be read from the same list row
  // afterwards.
  ASSERT_EQ(AppRegionList::lookup(list, 1, Db::m_current), KdbResult::Success);
  ASSERT_EQ(DbRemoveEntityFromAppRegions(3, 50), 0);
  EXPECT_EQ(list.id(), 1);  // the mark is gone again
  int32_t capacity = 3, ids[3];
  ASSERT_EQ(DbLbcAppRegionEntities(id, 1, &capacity, nullptr, ids, nullptr), 0);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + capacity), (std::vector<int32_t>{51, 40}));
  EXPECT_EQ(itemCount(), 2);
}

TEST_F(RegionItems, RemovingASurfaceAlsoRemovesItsAliasItem) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {149, 2}, {50, 40}), 0);
  // The entity was stored as kind 149 and is removed by asking for kind 3 with the same id. Only
  // the curve with id 40 is left.
  ASSERT_EQ(DbRemoveEntityFromAppRegions(3, 50), 0);
  int32_t capacity = 2, ids[2], kinds[2];
  ASSERT_EQ(DbLbcAppRegionEntities(id, 1, &capacity, kinds, ids, nullptr), 0);
  ASSERT_EQ(capacity, 1);
  EXPECT_EQ(ids[0], 40);
}

using FemRegions = AppRegionTest;

TEST_F(FemRegions, RowsNumberOnSharingTheirItemAndReadBackWithFullSubIds) {
  int32_t id = newLbc();
  KdbRef<LbcFemRegion> row;
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 124, 9, 70000, &row), 0);
  EXPECT_EQ(row.id(), 1);
  // The order 40000 and the sub-id 70000 are too large for a signed and an unsigned 16-bit value.
  // Reading both back whole shows that neither is cut on the way through the record.
  row.set_appRegionSetOrder(40000);
  row.set_femSet(2);
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 124, 9, 70000, &row), 0);
  EXPECT_EQ(row.id(), 2);
  EXPECT_EQ(itemCount(), 1);

  ASSERT_EQ(DbInitLbcFemRegionByLbc(id), 0);
  LbcFemRegionRecord* rec = DbNextLbcFemRegionByLbc();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->lbcId, id);
  EXPECT_EQ(rec->entityType, 124);
  EXPECT_EQ(rec->entitySubId, 70000);
  EXPECT_EQ(rec->appRegionSetOrder, 40000);
  EXPECT_EQ(rec->femSet, 2);
  EXPECT_EQ(rec->femRegionId, 1);
  ASSERT_NE(DbNextLbcFemRegionByLbc(), nullptr);
  EXPECT_EQ(DbNextLbcFemRegionByLbc(), nullptr);

  // The top id is free again once its row is gone.
  row.remove();
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 123, 3, 0, &row), 0);
  // Row 1 is the highest left after the removal, so the new row is numbered 2 again. Ids of
  // removed rows can come back and must not be kept as lasting names.
  EXPECT_EQ(row.id(), 2);
}

TEST_F(FemRegions, DeletingAnLbcsRowsReleasesItemsAndClearsEvaluated) {
  int32_t id = newLbc(), other = newLbc("other");
  KdbRef<LbcFemRegion> row;
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 123, 1, 0, &row), 0);
  ASSERT_EQ(DbCreateLbcFemRegionRow(other, 123, 1, 0, &row), 0);
  DbLbcSetEvaluated(id, 1);
  EXPECT_EQ(DbDeleteLbcFemRegionByLbc(id), 0);
  EXPECT_FALSE(lbcRow(id).evaluated());
  // Both rows were made for node 1 and share one item. It has to outlive the first LBC's rows and
  // goes with the second's.
  EXPECT_EQ(itemCount(), 1);  // still used by the other LBC's row
  EXPECT_EQ(DbDeleteLbcFemRegionByLbc(other), 0);
  EXPECT_EQ(itemCount(), 0);

  // Without rows the flag is left alone.
  DbLbcSetEvaluated(id, 1);
  EXPECT_EQ(DbDeleteLbcFemRegionByLbc(id), 0);
  EXPECT_TRUE(lbcRow(id).evaluated());
  EXPECT_EQ(DbInitLbcFemRegionByLbc(id), 0);
  EXPECT_EQ(DbNextLbcFemRegionByLbc(), nullptr);
}

TEST_F(FemRegions, ANodeRemovedFromTheRegionsTakesItsRowsAlong) {
  int32_t id = newLbc();
  ASSERT_EQ(bulk(id, 1, {123, 123}, {1, 2}), 0);
  KdbRef<LbcFemRegion> row;
  ASSERT_EQ(DbCreateLbcFemRegionRow(id, 123, 1, 0, &row), 0);
  // Node 1 is used by a region list and by a finite-element row. The call clears both uses and
  // then the item, so only node 2 is left.
  ASSERT_EQ(DbRemoveEntityFromAppRegions(123, 1), 0);
  int32_t rows = 0;
  Db::m_current->getCount(*LbcFemRegion::entity, &rows);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(itemCount(), 1);
}

}  // namespace
