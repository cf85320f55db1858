// Parameters, named settings, and the MPC summary of the pick lists.
#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis_fixture.h"
#include "db/fem/mpc_summary.h"
#include "db/fem/mpc_tables.h"
#include "db/param/params.h"
#include "db/pref/named_settings.h"

namespace {

class ParamsTest : public AnalysisDbTest {
 protected:
  // The three reals differ so that a reader which swaps them is caught, and 1.5, 2.5 and 3.5 have
  // exact binary forms, so a later exact comparison as float holds. A failed assertion here ends
  // the helper, not the calling test.
  void makeParam(int32_t id, const char* label) {
    KdbRef<Param> p;
    ASSERT_EQ(Param::insert(p, id, Db::m_current), KdbResult::Success);
    p.set_label(label);
    p.set_externLabel("ext");
    p.set_description("what it is");
    p.set_category(2);
    p.set_defaultValue(1.5);
    p.set_regenValue(2.5);
    p.set_modValue(3.5);
    p.set_useCount(4);
  }
};

TEST_F(ParamsTest, IdsAndCount) {
  makeParam(4, "a");
  makeParam(9, "b");
  int32_t n = 0;
  ASSERT_EQ(DbGetNumParams(&n), 0);
  EXPECT_EQ(n, 2);
  // More ids asked for than exist: the surplus stays.
  int32_t ids[4] = {-1, -1, -1, -1};
  ASSERT_EQ(DbGetParamIds(4, ids), 0);
  std::vector<int32_t> got(ids, ids + 4);
  // Only the two filled slots are sorted, because the test fixes no order for the ids. Sorting all
  // four would move the -1 fillers to the front and hide which slots were written.
  std::sort(got.begin(), got.begin() + 2);
  EXPECT_EQ(got, (std::vector<int32_t>{4, 9, -1, -1}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(ParamsTest, OneParameter) {
  makeParam(4, "len");
  char label[40], ext[256], description[256];
  int32_t category = 0, uses = 0;
  float d = 0, r = 0, m = 0;
  ASSERT_EQ(DbGetParam(4, label, ext, description, &category, &d, &r, &m, &uses), 0);
  EXPECT_STREQ(label, "len");
  EXPECT_STREQ(ext, "ext");
  EXPECT_STREQ(description, "what it is");
  EXPECT_EQ(category, 2);
  EXPECT_EQ(std::vector<float>({d, r, m}), (std::vector<float>{1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(uses, 4);
  std::strcpy(label, "kept");
  category = 77;
  EXPECT_EQ(DbGetParam(5, label, ext, description, &category, &d, &r, &m, &uses), kDbNoSuchParam);
  EXPECT_STREQ(label, "kept");
  EXPECT_EQ(category, 77);
}

TEST(NamedSettingsTest, LookupByExactNameAndType) {
  int32_t v = 5;
  EXPECT_EQ(EnvPrefGetLogical("LbcUseLbcByEntity", &v), kEnvPrefAbsent);
  EXPECT_EQ(v, 5);
  EnvPrefEntry logical{nullptr, kEnvPrefLogical, 1, "Flag"};
  EnvPrefEntry integer{&logical, kEnvPrefInt, 42, "Count"};
  // The list head is global and now runs Count, then Flag, then null, so finding Flag below needs
  // a walk past the first entry.
  EnvPrefList() = &integer;
  EXPECT_EQ(EnvPrefGetLogical("Count", &v), kEnvPrefOtherType);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(EnvPrefGetInt("Count", &v), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(EnvPrefGetLogical("Flag", &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(EnvPrefGetLogical("flag", &v), kEnvPrefAbsent);
  // The entries are locals of this test, so the global head must let go of them before they go out
  // of scope.
  EnvPrefList() = nullptr;
}

class MpcSummaryTest : public AnalysisStoreTest {
 protected:
  void makeMpc(int32_t id, int32_t type) {
    DbMpcRecord* mpc = nullptr;
    ASSERT_EQ(mDbCreateMpc(id, &mpc), 0);
    mpc->typeId = type;
    mpc->value8 = 0.25;
    mpc->value16 = 3;
    mpc->value28 = 11;
  }
  void makeTerm(int32_t mpc, int32_t sub, int32_t term, int16_t dofs) {
    DbMpcTermRecord* t = nullptr;
    ASSERT_EQ(mDbCreateMpcTerm(mpc, sub, term, &t), 0);
    t->dofCount = dofs;
  }
  void makeTermNode(int32_t mpc, int32_t sub, int32_t term, int32_t node, int32_t position) {
    DbMpcTermNodeRecord* n = nullptr;
    ASSERT_EQ(mDbCreateMpcTermNode(mpc, sub, term, node, &n), 0);
    n->position = position;
  }
  void makeType(int32_t id, int32_t sequenceFlag) {
    KdbRef<MpcType> t;
    ASSERT_EQ(MpcType::insert(t, id, Db::m_current), KdbResult::Success);
    t.set_sequenceFlag(sequenceFlag);
  }
  // Starting at -1, a value these tests do not store, lets a caller tell an output that was left
  // alone from one written as 0.
  struct Summary {
    int32_t type = -1, shortValue = -1, intValue = -1, sequenceFlag = -1, subs = -1, firstTerms = -1, nodes = -1,
            dofs = -1;
    double real = -1;
  };
  int32_t summary(int32_t mpc, Summary& s) {
    return LpaGetMpcByLabelD(mpc, &s.type, &s.shortValue, &s.intValue, &s.real, &s.sequenceFlag, &s.subs,
                             &s.firstTerms, &s.nodes, &s.dofs);
  }
};

TEST_F(MpcSummaryTest, SubMpcsTermsAndNodes) {
  makeType(2, 1);
  makeMpc(7, 2);
  DbSubMpcRecord* sub = nullptr;
  ASSERT_EQ(mDbCreateSubMpc(7, 1, &sub), 0);
  ASSERT_EQ(mDbCreateSubMpc(7, 2, &sub), 0);
  // Terms 1, 2 and 3 get as many dofs as their number, and the lone term of sub-MPC 2 gets 5. The
  // expected 5 is therefore the highest dof count over both sub-MPCs, not the first one's 3 or the
  // sum 11.
  for (int32_t term : {1, 2, 3}) makeTerm(7, 1, term, static_cast<int16_t>(term));
  makeTerm(7, 2, 1, 5);
  makeTermNode(7, 1, 1, 100, 1);
  makeTermNode(7, 1, 2, 101, 4);
  Summary s;
  ASSERT_EQ(summary(7, s), 0);
  EXPECT_EQ(s.type, 2);
  EXPECT_EQ(s.real, 0.25);
  EXPECT_EQ(s.shortValue, 3);
  EXPECT_EQ(s.intValue, 11);
  EXPECT_EQ(s.sequenceFlag, 1);
  EXPECT_EQ(s.subs, 2);
  // Three is the term count of sub-MPC 1 alone; both together have four.
  EXPECT_EQ(s.firstTerms, 3);
  EXPECT_EQ(s.dofs, 5);
  // The highest position, 4, is reported, not the number of term nodes, which is two.
  EXPECT_EQ(s.nodes, 4);
}

TEST_F(MpcSummaryTest, MpcWithoutTerms) {
  makeType(2, 0);
  makeMpc(7, 2);
  Summary s;
  ASSERT_EQ(summary(7, s), 0);
  EXPECT_EQ(s.subs, 0);
  EXPECT_EQ(s.firstTerms, 0);
  EXPECT_EQ(s.dofs, 0);
  EXPECT_EQ(s.nodes, 0);
  float real = 0;
  int32_t w[8] = {};
  // The float variant takes its outputs in the same order, with the real fourth, hence w[0] to
  // w[2] before it and w[3] to w[7] after.
  ASSERT_EQ(LpaGetMpcByLabel(7, &w[0], &w[1], &w[2], &real, &w[3], &w[4], &w[5], &w[6], &w[7]), 0);
  EXPECT_EQ(real, 0.25f);
}

TEST_F(MpcSummaryTest, MissingMpcOrTypeGives13000142) {
  Summary s;
  EXPECT_EQ(summary(7, s), 13000142);
  EXPECT_EQ(s.type, -1);
  // Type 3 has no MpcType row, so the MPC read succeeds and the type lookup after it fails, with
  // the same status as a missing MPC.
  makeMpc(7, 3);
  EXPECT_EQ(summary(7, s), 13000142);
  // What was read before the type lookup stays.
  EXPECT_EQ(s.type, 3);
  EXPECT_EQ(s.sequenceFlag, -1);
}

}  // namespace
