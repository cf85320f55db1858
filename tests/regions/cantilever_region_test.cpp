// The shipped cantilever deck imported by the example caller: the region of
// its clamped end's boundary condition, read back as an application region,
// and the region warnings posted on that database.
#include <gtest/gtest.h>

#include "db/fa/lbc/lbc.h"
#include "db/util/database_session.h"
#include "platform/schema/tables.h"
#include "posted_messages.h"
#include "region_checks.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/app_region.h"
#include "support/k7import_run.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

namespace {

// Kind 2 is what makes the message's last string read "Curve".
struct FoundNodes {
  int32_t kind() const { return 2; }
  int32_t geoId() const { return 3; }
  int32_t count() const { return 1; }
  float tol() const { return 0.005f; }
};

class CantileverRegion : public testing::Test {
 protected:
  // The import has to finish before the database it writes can be opened. A fatal failure in SetUp
  // makes GoogleTest skip the test body but still run TearDown, so the closing calls there must
  // cope with a session that was not opened.
  void SetUp() override {
    const std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    database_ = dir_.file("cantilever.db");
    const K7importRun run = RunK7import(dir_, {deck, database_, dir_.file("cantilever.log")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database_.c_str()), 0);
  }
  void TearDown() override {
    DbCloseDatabase();
    DbResetProductIdentity();
  }
  // The Load/BC of the deck's *BOUNDARY: the one Displacement (type 6).
  static int32_t boundaryLbc(int32_t* category, int32_t* dim) {
    int32_t count = 0, ids[8] = {};
    // ASSERT macros need a function returning void, so this helper, which returns the id, reports
    // with EXPECT and carries on.
    EXPECT_EQ(DbCountLbcs(&count), 0);
    EXPECT_EQ(DbGetLbcIds(count, ids), 0);
    for (int32_t i = 0; i < count; ++i) {
      char name[kDbLbcNameLength + 1] = {};
      int32_t type = 0, dims[3] = {}, dynamic = 0, frame = 0, allFem[3] = {}, couple = 0, order = 0, equiv = 0,
              modAcid = 0;
      float scale = 0;
      EXPECT_EQ(DbGetLbc_New(ids[i], name, category, &type, dims, &dynamic, &frame, &scale, allFem, &couple, &order,
                             &equiv, &modAcid),
                0);
      *dim = dims[0];
      // Returns at the first match, which leaves category and dim holding the values of that
      // Load/BC. When none matches the result is 0, and they keep those of the last one read.
      if (type == 6) return ids[i];
    }
    return 0;
  }

  // Declared first and therefore destroyed last, after TearDown has closed the database inside
  // this directory.
  TempDir dir_;
  std::string database_;
  f7test::OutputCapture capture_;  // the session's lines
};

TEST_F(CantileverRegion, TheClampedEndIsAnAllFemRegionOfItsNodeSet) {
  int32_t category = 0, dim = -1;
  const int32_t lbcId = boundaryLbc(&category, &dim);
  ASSERT_NE(lbcId, 0);
  const RegnAppRegion region(lbcId, 1);
  EXPECT_EQ(region.allFem(), 1);
  // The deck gives nodes and no geometry, so there is no geometric type to report.
  EXPECT_EQ(region.geoEntityType(), 0);
  EXPECT_EQ(region.femEntityType(), 123);
  EXPECT_EQ(region.count(), 4);  // FIXED: nodes 1, 6, 11, 16

  f7test::ExpectNoRoomFor(region, 4);
  // Room for exactly four is accepted; the limit is the count itself.
  int32_t types[4], ids[4], subIds[4], count = 4;
  region.getEntities(&count, types, ids, subIds, kRegnFemEntities, 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[3], 16);

  // The same id is asked for as an element and as a node: for type 124 the answer 3 comes from the
  // stored element, while type 123 gives -1.
  EXPECT_EQ(RegnEntityDimension(1, 124), 3);  // a C3D8 brick
  EXPECT_EQ(RegnEntityDimension(1, 123), -1);
}

TEST_F(CantileverRegion, WarningsOfAutomaticTypeShowAsNewOnceOnTheDatabase) {
  RegnMessagesReset();
  f7test::PostedMessages posted;
  // The region is a default one without a Load/BC although a database is open, so the choice
  // between first and repeated does not need a stored region.
  const RegnAppRegion region;
  RegnUnassocNodesFndMsg found(region, FoundNodes{}, 67001008);
  EXPECT_EQ(found.stringAt(3), "Curve");
  // Type 0 asks for the automatic choice: 3 for the first showing and 1 for the second.
  found.post(0, kRegnApplicationBase);
  found.post(0, kRegnApplicationBase);
  ASSERT_EQ(posted.all().size(), 2u);
  EXPECT_EQ(posted.all()[0].type, 3);
  EXPECT_EQ(posted.all()[1].type, 1);
  RegnMessagesReset();
}

}  // namespace
