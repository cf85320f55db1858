/*
 * Gives region tests a Load/BC type with two application regions on top of the LbcDbTest database.
 * A test makes a Load/BC with newLbc, fills one of its regions with fillRegion, and can then
 * change the stored lists with unmark. The helpers share no state but the database that SetUp
 * prepared, and they pass ids between them, so a Load/BC must exist before its region is filled or
 * unmarked.
 */
#pragma once
// A model database with Load/BC type 6 of application regions 1 and 2 and
// the target-type names of each region, for Load/BCs of category 4 with
// element dimensions 1, 2 and 3 by position.
#include <string>
#include <vector>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/lbc_fixture.h"

class RegionDbTest : public LbcDbTest {
 protected:
  static constexpr int32_t kType = 6;

  void SetUp() override {
    LbcDbTest::SetUp();
    type_ = makeType(kType, 2);
    selectDatatype(type_, 1, 1, "GEO_NODAL", "FEM_NODAL");
    selectDatatype(type_, 2, 2, "SURFACE_EDGE", "ELEM_EDGE_2D");
  }

  // ASSERT_EQ returns from this helper alone, so after a failure here SetUp carries on with the
  // next region.
  static void selectDatatype(const KdbRef<LbcType>& type, int32_t regionId, int32_t dim, const char* geo,
                             const char* fem) {
    KdbRef<ApplicationRegion> region;
    ASSERT_EQ(ApplicationRegion::lookup(region, type, regionId, Db::m_current), KdbResult::Success);
    KdbRef<LbcSelectDatatype> s;
    ASSERT_EQ(LbcSelectDatatype::insert(s, type, 4, dim, region, Db::m_current), KdbResult::Success);
    s.set_geoSelectDatatype(geo);
    s.set_femSelectDatatype(fem);
  }
  static int32_t newLbc(const char* name = "load", int32_t typeId = kType) {
    int32_t id = 0;
    EXPECT_EQ(createLbc(name, typeId, &id), 0);
    return id;
  }
  static void fillRegion(int32_t lbcId, int32_t regionId, const std::vector<int32_t>& kinds,
                         const std::vector<int32_t>& ids, const std::vector<int32_t>& subIds = {}) {
    // The count is taken from ids, so kinds needs an entry for every id, and so does subIds unless
    // it is empty and goes in as null.
    ASSERT_EQ(DbCreateBulkLbcAppRegion_New(lbcId, regionId, static_cast<int32_t>(ids.size()), kinds.data(),
                                           ids.data(), subIds.empty() ? nullptr : subIds.data()),
              0);
  }
  // Clears the all-FEM mark of every list of the region.
  static void unmark(int32_t lbcId, int32_t regionId) {
    KdbRef<Lbc> lbc;
    KdbRef<ApplicationRegion> region;
    KdbRef<RegionBundle> bundle;
    KdbRef<AppRegionBundle> app;
    ASSERT_EQ(DbLbcAndRegion(lbcId, regionId, &lbc, &region), 0);
    ASSERT_EQ(DbLbcFindRegionBundle(region, lbc, &bundle), 0);
    ASSERT_EQ(DbRegionBundleAsAppRegionBundle(bundle, &app), 0);
    KdbRefList<AppRegionBundleItem> items = app.appRegionBundleItems();
    for (int32_t i = 0; i < items.count(); ++i) {
      InstanceHandle item;
      items.getAt(i, &item);
      KdbRef<AppRegionList> list;
      ASSERT_EQ(DbBundleItemList(item, &list), 0);
      // The mark sits on the list, not on the bundle, hence the walk through the items.
      list.set_allFem(false);
    }
  }

  KdbRef<LbcType> type_;
};
