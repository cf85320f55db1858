// Analysis codes and types by name, the default type of a code and the
// defaults of the control row.
#include <cstring>

#include "analysis_fixture.h"
#include "db/pref/analysis_codes.h"

namespace {

using AnalysisCodesTest = AnalysisDbTest;

TEST_F(AnalysisCodesTest, IdsByName) {
  int32_t id = 0;
  // The fixture stores Nova as code 1 and Orbis as code 2, Structural as type 1 and Thermal as
  // type 2.
  EXPECT_EQ(DbFGetAnalysisCodeId("Orbis", &id), 0);
  EXPECT_EQ(id, 2);
  // A null output is accepted, so the call can serve as a plain test that the name exists.
  EXPECT_EQ(DbFGetAnalysisCodeId("Nova", nullptr), 0);
  EXPECT_EQ(DbFGetAnalysisTypeId("Thermal", &id), 0);
  EXPECT_EQ(id, 2);
  // One mark serves both failing calls: neither may write the id.
  id = 77;
  EXPECT_EQ(DbFGetAnalysisCodeId("Nope", &id), kDbNoSuchAnalysisCode);
  EXPECT_EQ(DbFGetAnalysisTypeId("Nope", &id), kDbNoSuchAnalysisType);
  EXPECT_EQ(id, 77);
  EXPECT_TRUE(messages().empty());
}

TEST_F(AnalysisCodesTest, UnknownCodeGives13000090WithoutLookingTheTypeUp) {
  // The counter keeps running over the fixture's own calls, so only its growth from here on is
  // compared.
  const int64_t before = KdbFaultInjector::callCount();
  EXPECT_EQ(DbFSetAnalysisTypeForACode("Nope", "Thermal"), kDbNoSuchAnalysisCode);
  // The one name lookup of the code, and nothing else.
  EXPECT_EQ(KdbFaultInjector::callCount() - before, 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(AnalysisCodesTest, DefaultTypeOfACode) {
  char name[33] = "untouched";
  // Nova exists but has no default type yet. This gives the same status as an unknown type name,
  // while an unknown code name has its own, checked at the end.
  EXPECT_EQ(DbFGetAnalysisTypeForACode("Nova", name), kDbNoSuchAnalysisType);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(DbFSetAnalysisTypeForACode("Nova", "Nope"), kDbNoSuchAnalysisType);
  // The failed set stored nothing, so there is still no default.
  EXPECT_EQ(DbFGetAnalysisTypeForACode("Nova", name), kDbNoSuchAnalysisType);
  ASSERT_EQ(DbFSetAnalysisTypeForACode("Nova", "Thermal"), 0);
  EXPECT_EQ(DbFGetAnalysisTypeForACode("Nova", name), 0);
  EXPECT_STREQ(name, "Thermal");
  EXPECT_EQ(DbFGetAnalysisTypeForACode("Nope", name), kDbNoSuchAnalysisCode);
}

TEST_F(AnalysisCodesTest, DefaultsOfTheControlRow) {
  char name[33] = "untouched";
  int32_t id = 0;
  // The control row exists, but its defaults are unset; this gives kDbNoDefault and not an engine
  // error.
  EXPECT_EQ(DbFGetDefaultAnalysisCode(name), kDbNoDefault);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(DbFGetDefaultAnalysisType(name), kDbNoDefault);
  KdbRef<AnalysisCode> code;
  KdbRef<AnalysisType> type;
  ASSERT_EQ(AnalysisCode::lookup(code, 2, Db::m_current), KdbResult::Success);
  ASSERT_EQ(AnalysisType::lookup(type, 1, Db::m_current), KdbResult::Success);
  // The code and the type get different ids, 2 and 1, so a mix-up of the two defaults would show
  // in the names read back.
  control().set_defaultAnalCode(code);
  control().set_defaultAnalType(type);
  EXPECT_EQ(DbFGetDefaultAnalysisCode(name), 0);
  EXPECT_STREQ(name, "Orbis");
  EXPECT_EQ(DbFGetDefaultAnalysisCodeId(&id), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(DbFGetDefaultAnalysisCode(nullptr), 0);
  EXPECT_EQ(DbFGetDefaultAnalysisType(name), 0);
  EXPECT_STREQ(name, "Structural");
}

TEST_F(AnalysisCodesTest, MissingControlRowIsAReportedError) {
  KdbRef<ControlInfo> c = control();
  // Without its row the control table gives a reported engine error, unlike the silent
  // kDbNoDefault of a row with empty defaults.
  ASSERT_EQ(c.remove(), KdbResult::Success);
  int32_t id = 5;
  EXPECT_EQ(DbFGetDefaultAnalysisCodeId(&id), kDbStatusEngineError);
  EXPECT_EQ(id, 5);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during record select - control_info table"), std::string::npos);
  EXPECT_TRUE(DbErrorFlagIsSet());
}

TEST_F(AnalysisCodesTest, EngineExceptionEndsWithSuccessAndLeavesTheOutput) {
  int32_t id = 5;
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookup");
  // The caller sees status 0 although nothing was read; the unchanged id is the one sign of it.
  EXPECT_EQ(DbFGetAnalysisCodeId("Orbis", &id), 0);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(DbLastSqlCode, 0);
}

}  // namespace
