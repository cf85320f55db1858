// The checks of a Load/BC's regions before their fetch: count and types,
// the frame code of each region, and the restart of a two-region Load/BC.
#include <gtest/gtest.h>

#include "db/fa/lbc/lbc_variables.h"
#include "loadsbcs/femeval/region_checks.h"
#include "regions/mesh_region_fixture.h"

namespace {

// Runs the checks made on a Load/BC's regions and looks at what they return or leave stored. The
// variable helper stores the definitions that LbcLocalCidCheck is then asked about by id, under
// one type, category and dimension. The femRows helper counts a Load/BC's stored FEM rows, which
// shows whether LbcCheck2AppEval kept or removed them.
class RegionChecks : public MeshRegionTest {
 protected:
  void variable(int16_t id, int16_t category, int32_t dim, const char* label, int16_t scalarOrVector,
                int16_t normalDir = 0, int32_t symbol2 = 0) {
    KdbRef<LbcVariable> v;
    ASSERT_EQ(LbcVariable::insert(v, type_, category, dim, id, Db::m_current), KdbResult::Success);
    v.set_databoxLabel(label);
    v.set_scalarOrVector(scalarOrVector);
    v.set_normalDirFlag(normalDir);
    KdbFixedArray<int32_t, 3> symbols = v.graphSymbolArray();
    symbols.set(1, symbol2);
  }
  static int32_t femRows(int32_t lbcId) {
    int32_t n = 0;
    // The walk has to be started for this Load/BC before the loop can step through its rows.
    EXPECT_EQ(DbInitLbcFemRegionByLbc(lbcId), 0);
    while (DbNextLbcFemRegionByLbc()) ++n;
    return n;
  }
};

TEST_F(RegionChecks, FrameCodesFollowTheCategoryTheFrameAndTheVariables) {
  variable(1, 2, 2, "vector", 1);
  variable(2, 2, 2, "scalar", 0);
  variable(3, 2, 2, "normal", 0, 1, 3);
  const int32_t vector[1] = {1}, scalar[1] = {2}, normal[2] = {2, 3};
  struct Case {
    int32_t category, nVars;
    const int32_t* vars;
    // In these cases a frame other than -1 is passed on as the code. With frame -1, category 2
    // gives 0 for the scalar and -1 for the vector. The normal variable sets the second region to
    // -1 even with a frame: 5 gives 5 and -1.
    int32_t cFrame, first, second;
  } cases[] = {
      {1, 1, vector, 7, 7, 7},    {1, 1, vector, -1, -1, -1}, {2, 1, vector, -1, -1, -1},
      {2, 1, scalar, -1, 0, 0},   {2, 2, normal, -1, 0, -1},  {2, 1, vector, 5, 5, 5},
      {2, 2, normal, 5, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << " " << c.vars[0] << " frame " << c.cFrame);
    // No case expects -5, so a code left unwritten fails.
    int32_t codes[2] = {-5, -5};
    EXPECT_EQ(LbcLocalCidCheck(kType, c.category, 2, c.nVars, c.vars, 2, c.cFrame, codes), 0);
    EXPECT_EQ(codes[0], c.first);
    EXPECT_EQ(codes[1], c.second);
  }
}

TEST_F(RegionChecks, TheRegionCountGivesItsEntitiesAndTypes) {
  const int32_t id = newLbc();
  fillRegion(id, 2, {154, 154}, {12, 10}, {3, 1});
  int32_t count = -1, fem = -1, geo = -1;
  EXPECT_EQ(LbcRegionEvalCount(id, 2, &count, &fem, &geo), 0);
  EXPECT_EQ((std::vector<int32_t>{count, fem, geo}), (std::vector<int32_t>{2, 154, 0}));
  // Region 1 has no entities, and all three outputs must go back to 0 rather than keep the values
  // of the call before.
  EXPECT_EQ(LbcRegionEvalCount(id, 1, &count, &fem, &geo), 0);
  EXPECT_EQ((std::vector<int32_t>{count, fem, geo}), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(RegionChecks, ATwoRegionLoadBcKeepsItsFemDataOnlyWhenNothingIsLeftToEvaluate) {
  variable(9, 4, 1, "", 0);  // the variable of a Load/BC without data rows
  const int32_t id = newLbc();
  fillRegion(id, 1, {123}, {3});
  fillRegion(id, 2, {154}, {12}, {3});
  // Each row gives type, id, sub id and region; these two cover both entities, so nothing is left
  // to evaluate.
  evaluated(id, {{123, 3, 0, 1}, {154, 12, 3, 2}});
  EXPECT_EQ(LbcCheck2AppEval(id), 0);
  EXPECT_EQ(femRows(id), 2);
  const int32_t open = newLbc("open");
  fillRegion(open, 1, {123, 123}, {3, 4});
  fillRegion(open, 2, {154}, {12}, {3});
  // Node 4 has no row here, so the check removes the two rows that exist and the evaluation starts
  // over.
  evaluated(open, {{123, 3, 0, 1}, {154, 12, 3, 2}});
  EXPECT_EQ(LbcCheck2AppEval(open), 0);
  EXPECT_EQ(femRows(open), 0);
  // Removal is limited to the Load/BC that was checked.
  EXPECT_EQ(femRows(id), 2);
}

}  // namespace
