// LBC variable definitions: display definitions, valid ids in display
// order with the caller's room, ids by data-box label, selection data types
// and the vector display check.
#include "db/fa/lbc/lbc_variables.h"

#include <cstring>

#include "lbc_fixture.h"

namespace {

// These tests run the reads of LBC variable definitions, and the vector check, against rows each
// test builds. SetUp() keeps the type made for 5 in type_, and variable() inserts rows beneath it,
// by default in category 2 and dimension 3. Queries that should match therefore pass 5, 2, 3, and
// a change to one of the three tests the filtering.
class LbcVariables : public LbcDbTest {
 protected:
  void SetUp() override {
    LbcDbTest::SetUp();
    type_ = makeType(5, 2);
  }
  KdbRef<LbcVariable> variable(int16_t id, int32_t order, const char* label, int16_t scalarOrVector = 0,
                               int16_t nullVector = 0, int16_t category = 2, int32_t dim = 3) {
    // EXPECT is used because googletest's ASSERT macros cannot stand in a function that returns a
    // value. The returned reference lets a test set further attributes on the row.
    KdbRef<LbcVariable> v;
    EXPECT_EQ(LbcVariable::insert(v, type_, category, dim, id, Db::m_current), KdbResult::Success);
    v.set_databoxDisplayOrder(order);
    v.set_databoxLabel(label);
    v.set_scalarOrVector(scalarOrVector);
    v.set_nullVectorFlag(nullVector);
    return v;
  }
  KdbRef<LbcType> type_;
};

TEST_F(LbcVariables, ValidIdsComeInDisplayOrderWithinTheRoomGiven) {
  variable(11, 3, "Z");
  variable(12, 1, "X");
  variable(13, 2, "Y");
  // Order 0 would put this id first if the category were not filtered.
  variable(14, 0, "other", 0, 0, 1, 3);  // another category
  int32_t ids[3] = {};
  // The count goes in as the room in the array and comes back as the number of ids written.
  int32_t count = 3;
  ASSERT_EQ(DbFGetValidLbcVarIds(5, 2, 3, &count, ids), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ((std::vector<int32_t>(ids, ids + 3)), (std::vector<int32_t>{12, 13, 11}));

  // Three ids match but there is room for two: the first two in display order are written, the
  // status is 13000093, and -7 shows the third slot untouched.
  int32_t two[3] = {0, 0, -7};
  count = 2;
  EXPECT_EQ(DbFGetValidLbcVarIds(5, 2, 3, &count, two), 13000093);
  EXPECT_EQ(count, 2);
  EXPECT_EQ((std::vector<int32_t>(two, two + 3)), (std::vector<int32_t>{12, 13, -7}));

  // Neither an unused dimension nor type 9 is an error. The count is refilled each time because
  // the call overwrites it.
  for (int32_t typeId : {5, 9}) {
    count = 3;
    EXPECT_EQ(DbFGetValidLbcVarIds(typeId, 2, 2, &count, ids), 0);
    EXPECT_EQ(count, 0);
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(LbcVariables, DisplayDefinitionsAreWrittenOnlyForAnExistingVariable) {
  KdbRef<LbcVariable> v = variable(11, 1, "F", 1, 1);
  v.set_databoxType(4);
  v.set_evalFlag(2);
  KdbFixedArray<int32_t, 4> labels = v.connectLabel();
  labels.set(3, 9);
  int32_t type = -1, sv = -1, nv = -1, normal = -1, resolve = -1, eval = -1;
  int32_t symbols[3] = {-1, -1, -1}, connect[4] = {-1, -1, -1, -1}, anchor[3] = {-1, -1, -1}, display[3] = {};
  // A missing variable still returns 0; only DbLastSqlCode, at 100, tells it from a hit, and the
  // type output keeps its -1.
  EXPECT_EQ(DbGetLbcVarDisplayDefn(5, 2, 3, 12, &type, &sv, &nv, &normal, symbols, connect, anchor, &resolve,
                                   display, &eval),
            0);
  EXPECT_EQ(DbLastSqlCode, 100);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(DbGetLbcVarDisplayDefn(5, 2, 3, 11, &type, &sv, &nv, &normal, symbols, connect, anchor, &resolve,
                                   display, &eval),
            0);
  EXPECT_EQ(DbLastSqlCode, 0);
  // The 9 set through the labels handle reached the row, and symbols[0] turned from -1 to 0, so an
  // unset symbol is written out as 0.
  EXPECT_EQ((std::vector<int32_t>{type, sv, nv, eval, connect[3], symbols[0]}),
            (std::vector<int32_t>{4, 1, 1, 2, 9, 0}));
}

TEST_F(LbcVariables, AVariableIsFoundByItsWholeLabel) {
  variable(11, 1, "Force");
  variable(12, 2, "Force X");
  int32_t id = 0;
  ASSERT_EQ(DbFGetLbcVarDefn(5, 2, 3, "Force X", &id), 0);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(DbFGetLbcVarDefn(5, 2, 3, "Forc", &id), 13000101);
  EXPECT_EQ(DbFGetLbcVarDefn(9, 2, 3, "Force", &id), 13000101);
  EXPECT_TRUE(messages().empty());
}

TEST_F(LbcVariables, SelectionDataTypesOfARegion) {
  KdbRef<ApplicationRegion> region;
  ASSERT_EQ(ApplicationRegion::lookup(region, type_, 2, Db::m_current), KdbResult::Success);
  KdbRef<LbcSelectDatatype> s;
  ASSERT_EQ(LbcSelectDatatype::insert(s, type_, 2, 3, region, Db::m_current), KdbResult::Success);
  s.set_geoSelectDatatype("CURVE");
  s.set_femSelectDatatype("NODE");
  char geo[16] = {}, fem[16] = {};
  ASSERT_EQ(DbGetLbcSelectDatatype(5, 2, 3, 2, geo, fem), 0);
  EXPECT_STREQ(geo, "CURVE");
  EXPECT_STREQ(fem, "NODE");
  EXPECT_EQ(DbGetLbcSelectDatatype(5, 2, 3, 1, geo, fem), 13000101);
  EXPECT_EQ(DbGetLbcSelectDatatype(5, 2, 3, 7, geo, fem), 13000101);
}

TEST_F(LbcVariables, TheVectorCheck) {
  int32_t flag = -1;
  // This test adds no variables for type 71, yet the flag is 1.
  EXPECT_EQ(lbcDisplTypeCheck(71, 2, 3, &flag), 0);  // by its type alone
  EXPECT_EQ(flag, 1);
  variable(11, 1, "Scalar", 0, 1);
  EXPECT_EQ(lbcDisplTypeCheck(5, 2, 3, &flag), 0);
  EXPECT_EQ(flag, 0);
  // Both rows have the null vector flag set, so it is scalarOrVector = 1 on this one that turns
  // the result to 1.
  variable(12, 2, "Vector", 1, 1);
  EXPECT_EQ(lbcDisplTypeCheck(5, 2, 3, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(LbcVariables, TheVectorCheckReportsTooManyVariables) {
  for (int16_t i = 1; i <= 41; ++i) variable(i, i, "v");
  int32_t flag = -1;
  EXPECT_EQ(lbcDisplTypeCheck(5, 2, 3, &flag), -1);
  // The flag is set to 0 even on failure, not left at -1.
  EXPECT_EQ(flag, 0);
}

TEST_F(LbcVariables, AnEngineErrorIsReportedAndFlagged) {
  variable(11, 1, "F");
  // Armed after the insert, so the fault meets the lookup inside the call under test. The count
  // then falls from 2 to 0.
  KdbFaultInjector::failNext(KdbResult::EngineError, "partialLookup");
  int32_t ids[2] = {};
  int32_t count = 2;
  EXPECT_EQ(DbFGetValidLbcVarIds(5, 2, 3, &count, ids), 13000007);
  EXPECT_EQ(count, 0);
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find("DbAbort during fetch - lbc_variable_defn"), std::string::npos);
}

}  // namespace
