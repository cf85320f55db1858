#pragma once
// A model database with its control row, a current viewport and group, the
// record store rolled in, and helpers that make LBC types with application
// regions, LBCs and their regions' entities. The module state of the loads
// layer is reset around each test.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "db/fa/lbc/app_region_item.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lbc/lbc_fem_region.h"

class LbcDbTest : public AnalysisDbTest {
 protected:
  void SetUp() override {
    AnalysisDbTest::SetUp();
    resetLayer();
    rollStoreIn();
    KdbRef<Group> group;
    KdbRef<Viewport> vp;
    ASSERT_EQ(Group::insert(group, 1, "default_group", Db::m_current), KdbResult::Success);
    ASSERT_EQ(Viewport::insert(vp, 1, Db::m_current), KdbResult::Success);
    vp.set_activeGroup(group);
    control().set_currentVp(vp);
  }
  void TearDown() override {
    resetLayer();
    AnalysisDbTest::TearDown();
  }
  static void resetLayer() {
    dbLbcStateReset();
    dbAppRegionItemReset();
    dbLbcFemRegionReset();
    dbLbcDataReset();
  }

  // An LBC type with application regions 1 to regions.
  static KdbRef<LbcType> makeType(int32_t typeId, int32_t regions) {
    KdbRef<LbcType> type;
    EXPECT_EQ(LbcType::insert(type, typeId, Db::m_current), KdbResult::Success);
    for (int32_t i = 1; i <= regions; ++i) {
      KdbRef<ApplicationRegion> r;
      EXPECT_EQ(ApplicationRegion::insert(r, type, i, Db::m_current), KdbResult::Success);
    }
    return type;
  }
  static int32_t createLbc(const char* name, int32_t typeId, int32_t* id, int32_t frameId = -1,
                           double scale = 1.0) {
    const int32_t dims[3] = {1, 2, 3};
    return DbCreateLbc_New(name, 4, typeId, dims, 0, frameId, scale, nullptr, 1, 2, 0, 0, id);
  }
  static KdbRef<Lbc> lbcRow(int32_t id) {
    KdbRef<Lbc> lbc;
    EXPECT_EQ(Lbc::lookup(lbc, id, Db::m_current), KdbResult::Success);
    return lbc;
  }
};
