#pragma once
// The loads fixture with an element type and option rows for property
// regions, a few curves in the geometry index and a quadrilateral element.
#include <cstdint>

#include "db/fa/ep/elem_props.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "lbc_fixture.h"
#include "mesh_fixture.h"

class ElemPropDbTest : public LbcDbTest {
 protected:
  void SetUp() override {
    LbcDbTest::SetUp();
    Database* db = Db::m_current;
    KdbRef<ElementType> type;
    ASSERT_EQ(ElementType::insert(type, 2, db), KdbResult::Success);
    for (int16_t code : {int16_t{1}, int16_t{2}}) {
      KdbRef<GeometricOption> g;
      KdbRef<CondenseOption> c;
      KdbRef<FormulationOption> f;
      KdbRef<LaminateOption> l;
      KdbRef<DofSet> d;
      ASSERT_EQ(GeometricOption::insert(g, code, db), KdbResult::Success);
      ASSERT_EQ(CondenseOption::insert(c, code, db), KdbResult::Success);
      ASSERT_EQ(FormulationOption::insert(f, code, db), KdbResult::Success);
      ASSERT_EQ(LaminateOption::insert(l, code, db), KdbResult::Success);
      ASSERT_EQ(DofSet::insert(d, code, db), KdbResult::Success);
    }
  }
  // A region of element type 2 with every option code 1.
  static int32_t createRegion(int32_t id, const char* name) {
    return DbFCreatePhysPropRegion(id, name, 2, 1, 1, 1, 1, 1);
  }
  // A curve id in the geometry index (the record itself is a bare block).
  static void addCurve(int32_t id) {
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 16, &p), 0);
    ASSERT_EQ(mDbInsertCurveId(id, &p), 0);
  }
  static void addQuad(int32_t id) {
    meshtest::addTopologies();
    for (int32_t n = 1; n <= 4; ++n) meshtest::makeNode(n);
    meshtest::makeElement(id, meshtest::kQuad4, {1, 2, 3, 4});
  }
  static KdbRef<PhysPropRegion> region(int32_t id) {
    KdbRef<PhysPropRegion> r;
    EXPECT_EQ(DbLookupPhysPropRegion(id, &r, Db::m_current), 0);
    return r;
  }
  // Members of a region's bundle, as (kind, id) pairs.
  static std::vector<std::pair<int32_t, int32_t>> members(int32_t regionId) {
    std::vector<std::pair<int32_t, int32_t>> out;
    KdbRefList<AppRegionBundleItem> items = region(regionId).appRegionBundle().appRegionBundleItems();
    for (int32_t i = 0; i < items.count(); ++i) {
      KdbRef<AppRegionList> list = items.get(i);
      KdbRefList<AppRegionItem> entries = list.appRegionItems();
      for (int32_t j = 0; j < entries.count(); ++j)
        out.emplace_back(entries.get(j).entityType(), entries.get(j).entityId());
    }
    return out;
  }
};
