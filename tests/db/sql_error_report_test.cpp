// The report line of a failed engine call and the serious-error flag.
#include <string>

#include "model_db_fixture.h"

namespace {

using SqlErrorReportTest = ModelDbTest;

TEST_F(SqlErrorReportTest, ReportsOneLineAndRaisesTheFlag) {
  // The source path is cut to its last part in the message, and code -1 is serious enough to raise
  // the flag.
  DbSqlErrorReport("db/util/dbTrigger", 146, "DbAbort during dbCurveDeleteCascade xycurve", -1);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Sql error : code = -1 vector = []; DbAbort during "
                                                  "dbCurveDeleteCascade xycurve. Occurred in file dbTrigger at line 146"}));
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
}

TEST_F(SqlErrorReportTest, NamesTheFileAfterTheLastSlash) {
  struct Case {
    const char* source;
    const char* file;
  };
  // A name without a slash is used whole, and a path that ends in a slash gives an empty name.
  const Case cases[] = {{"db/pref/fgetacid", "fgetacid"}, {"memDbOpen", "memDbOpen"}, {"db/util/", ""}};
  for (const Case& c : cases) {
    // Each case must see only its own message, as the size is checked to be one.
    capture_.clear();
    DbSqlErrorReport(c.source, 7, "DbAlert during select - load_case", 1030);
    ASSERT_EQ(messages().size(), 1u) << c.source;
    EXPECT_EQ(messages()[0], std::string("Sql error : code = 1030 vector = []; DbAlert during select - load_case. "
                                         "Occurred in file ") + c.file + " at line 7")
        << c.source;
  }
}

// Codes 1030 and 100 are reported like any other but do not cause an undo at the next commit.
TEST_F(SqlErrorReportTest, WarningsLeaveTheFlagClear) {
  DbSqlErrorReport("db/pref/fgetpref", 1, "DbAlert during get - preference", 1030);
  DbSqlErrorReport("db/pref/fgetpref", 1, "DbAlert during get - preference", 100);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST_F(SqlErrorReportTest, ALongReportIsCutTo519Characters) {
  std::string text(600, 'x');
  DbSqlErrorReport("db/util/undo", 185, text.c_str(), -1011);
  ASSERT_EQ(messages().size(), 1u);
  // The opening words take 38 characters, so 481 of the 600 x remain. The cut falls at the end and
  // takes the file and line with it.
  EXPECT_EQ(messages()[0].size(), 519u);
  EXPECT_EQ(messages()[0].rfind("Sql error : code = -1011 vector = []; xxx", 0), 0u);
}

TEST_F(SqlErrorReportTest, WithNoDatabaseOpenTheFlagStaysClear) {
  // The flag belongs to an open database: with none, neither the direct call nor a serious code
  // raises it.
  db_.close();
  ASSERT_EQ(Db::m_current, nullptr);
  DbSetErrorFlag();
  DbSqlErrorReport("db/util/undo", 185, "Error during commit transaction", -1011);
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  EXPECT_EQ(messages().size(), 1u);  // still reported
}

TEST_F(SqlErrorReportTest, SetErrorFlagRaisesItWhileOpen) {
  // Setting the flag directly is silent; only the report function shows a line.
  DbSetErrorFlag();
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  EXPECT_TRUE(messages().empty());
  DbClearErrorFlag();
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

}  // namespace
