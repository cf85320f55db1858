// Engine blocks through generated tables: chaining, the SQL code, its
// mapping with the block's texts, and the exception guard.
#include <string>
#include <vector>

#include "model_db_fixture.h"

namespace {

constexpr int32_t kNoSuchPreference = 13000088;
constexpr int32_t kNoSuchCode = 13000090;
constexpr int32_t kNoSuchType = 13000091;

// These texts name no not-found code, as the block does an insert and no lookup. Messages show the
// last part of source, here faddpref.
const DbBlockTexts kAddTexts{.source = "db/pref/faddpref",
                           .line = 40,
                           .abortText = "DbAbort during set - preference",
                           .alertText = "DbAlert during set - preference"};
const DbBlockTexts kGetTexts{.source = "db/pref/fgetpref",
                           .line = 52,
                           .abortText = "DbAbort during get - preference",
                           .alertText = "DbAlert during get - preference",
                           .notFound = kNoSuchPreference};

// A writer: the insert is chained, the setters after it are not.
int32_t addIntPreference(int32_t id, int32_t value) {
  // The insert's result decides the status of the block. The setters run only if the insert
  // succeeded, and their results are dropped, so a failing setter leaves the status at 0.
  return DbRunBlock(kAddTexts, [&](DbChain& c) {
    KdbRef<Preference> p;
    c.then([&] { return Preference::insert(p, id, Db::m_current); });
    c.apply([&] {
      p.set_dataType(1);
      p.set_intPref(value);
    });
  });
}

// A reader with a not-found code; value is written only on success.
int32_t readIntPreference(int32_t id, int32_t* value) {
  return DbRunBlock(kGetTexts, [&](DbChain& c) {
    KdbRef<Preference> p;
    c.then([&] { return Preference::lookup(p, id, Db::m_current); });
    // The output is assigned inside apply, so a missing row or an engine error leaves the caller's
    // value as it was.
    c.apply([&] { *value = p.intPref(); });
  });
}

// Two blocks: a read, then a second preference written with what the read
// found (or 0) and the SQL code that the first block left.
int32_t copyPreference(int32_t from, int32_t to, int32_t* codeAfterFirst) {
  int32_t value = 0;
  // This stops on a nonzero status only. An exception inside the block ends with status 0, so the
  // copy goes on with value still 0.
  if (int32_t st = readIntPreference(from, &value); st != 0) return st;
  *codeAfterFirst = DbLastSqlCode;
  return addIntPreference(to, value);
}

// Returns at once on a missing code, before the type is looked up.
int32_t setDefaultType(const char* codeName, const char* typeName, int32_t* typeLookups) {
  static const DbBlockTexts texts{.source = "db/pref/fstat4ac",
                                .line = 61,
                                .abortText = "DbAbort during select - analysis type",
                                .alertText = "DbAlert during select - analysis type"};
  // The body returns its own code for each missing row, because the single notFound field could
  // not tell a missing code from a missing type.
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KeyStructure ck(*AnalysisCodename::key), tk(*AnalysisTypename::key);
    // The names are written into the key structures through the typed views, and the lookups then
    // search by these keys.
    AnalysisCodename(ck).set_name(codeName);
    AnalysisTypename(tk).set_name(typeName);
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisType> type;
    if (c.then([&] { return Db::m_current->lookup(ck, &code); }) == KdbResult::NoRow) return kNoSuchCode;
    if (c.then([&] {
          // Counting inside the chained call shows whether the lookup was really run, not just
          // whether the function got this far.
          ++*typeLookups;
          return Db::m_current->lookup(tk, &type);
        }) == KdbResult::NoRow)
      return kNoSuchType;
    c.apply([&] { code.set_defaultAnalType(type); });
    return 0;
  });
}

// The control row must exist: SQL 100 is an error here.
int32_t readDefaultCodeId(int32_t* id) {
  static const DbBlockTexts texts{.source = "db/pref/fgancode",
                                .line = 30,
                                .abortText = "DbAbort during record select - control_info table",
                                .alertText = "DbAlert during select - control_info table",
                                .notFound = kDbNoRowIsError};
  // A missing control row makes the body return 0, and the status then comes from the stored SQL
  // code 100, which kDbNoRowIsError turns into an engine error.
  return DbRunBlock(texts, [&](DbChain& c) -> int32_t {
    KdbRef<ControlInfo> control;
    c.then([&] { return Db::m_current->lookupByAutoId(*KdbRef<ControlInfo>::m_entity, 1, &control); });
    // The test of c.ok() comes first because control refers to a row only after a successful
    // lookup.
    if (c.ok() && control.defaultAnalCode_is_null()) return 13000089;
    c.apply([&] { *id = control.defaultAnalCode().id(); });
    return 0;
  });
}

class AccessFrameTest : public ModelDbTest {
 protected:
  void addCodeAndType() {
    KdbRef<AnalysisCode> code;
    KdbRef<AnalysisType> type;
    ASSERT_EQ(AnalysisCode::insert(code, 1, "Nova", Db::m_current), KdbResult::Success);
    ASSERT_EQ(AnalysisType::insert(type, 2, "Modal", Db::m_current), KdbResult::Success);
  }
  // Builds the full message expected for a code. The vector part is empty in these tests, and file
  // is the last part of the block's source path.
  std::string line(int32_t code, const char* text, const char* file, int32_t at) const {
    return "Sql error : code = " + std::to_string(code) + " vector = []; " + text + ". Occurred in file " + file +
           " at line " + std::to_string(at);
  }
};

TEST_F(AccessFrameTest, SuccessStoresCodeZero) {
  // A leftover code shows that success stores 0 and does not merely leave the old value.
  DbLastSqlCode = 55;
  ASSERT_EQ(addIntPreference(5, 42), 0);
  int32_t v = 0;
  ASSERT_EQ(readIntPreference(5, &v), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(DbLastSqlCode, 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(AccessFrameTest, DuplicateInsertGives13000004AndPrintsNothing) {
  ASSERT_EQ(addIntPreference(5, 1), 0);
  EXPECT_EQ(addIntPreference(5, 2), kDbStatusDuplicateKey);
  EXPECT_EQ(DbLastSqlCode, -803);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  int32_t v = 0;
  ASSERT_EQ(readIntPreference(5, &v), 0);
  // The failed insert skipped the setters, so the first row keeps its value 1 and is not
  // overwritten with 2.
  EXPECT_EQ(v, 1);
}

TEST_F(AccessFrameTest, MissingRowGivesTheNotFoundCodeAndPrintsNothing) {
  int32_t v = -7;
  EXPECT_EQ(readIntPreference(9, &v), kNoSuchPreference);
  EXPECT_EQ(DbLastSqlCode, 100);
  // The preset -7 shows that the output was not written.
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST_F(AccessFrameTest, EngineErrorIsReportedFlaggedAndGives13000007) {
  ASSERT_EQ(addIntPreference(5, 1), 0);
  // The fault is set up after the row has been stored, so the reader fails although the row
  // exists.
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  int32_t v = -7;
  EXPECT_EQ(readIntPreference(5, &v), kDbStatusEngineError);
  int32_t code = KdbResult(KdbResult::EngineError).SQLCode();
  EXPECT_EQ(DbLastSqlCode, code);
  EXPECT_EQ(messages(), std::vector<std::string>{line(code, "DbAbort during get - preference", "fgetpref", 52)});
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  EXPECT_EQ(v, -7);
}

TEST_F(AccessFrameTest, PositiveCodePrintsTheAlertOnceAndSucceeds) {
  KdbFaultInjector::failNext(KdbResult::TextTruncated, "insert");
  EXPECT_EQ(addIntPreference(5, 1), 0);
  int32_t code = KdbResult(KdbResult::TextTruncated).SQLCode();
  // The test makes sense only if this result maps to a positive code, which counts as a warning:
  // it is reported, but the status stays 0 and the error flag stays clear.
  ASSERT_GT(code, 0);
  EXPECT_EQ(DbLastSqlCode, code);
  EXPECT_EQ(messages(), std::vector<std::string>{line(code, "DbAlert during set - preference", "faddpref", 40)});
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST_F(AccessFrameTest, ExceptionLeavesCodeZeroAndTheFunctionGoesOn) {
  ASSERT_EQ(addIntPreference(5, 42), 0);
  // throwNext raises an exception where failNext returns a result. The guard catches it, and the
  // block ends with code 0 and status 0.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookup");
  int32_t codeAfterFirst = -1;
  EXPECT_EQ(copyPreference(5, 6, &codeAfterFirst), 0);
  EXPECT_EQ(codeAfterFirst, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  // The second block ran; the value the first would have read stayed 0.
  int32_t v = -1;
  ASSERT_EQ(readIntPreference(6, &v), 0);
  // Preference 6 was written with 0, not with the 42 stored in preference 5.
  EXPECT_EQ(v, 0);
}

TEST_F(AccessFrameTest, ExceptionAfterAFoundRowKeepsTheOutputsUnchanged) {
  ASSERT_EQ(addIntPreference(5, 42), 0);
  // The lookup succeeds here and the exception comes from reading the column, before the
  // assignment to the output can happen.
  KdbFaultInjector::throwNext(KdbResult::EngineError, "getValue");
  int32_t v = -7;
  DbLastSqlCode = 55;
  EXPECT_EQ(readIntPreference(5, &v), 0);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(DbLastSqlCode, 0);
}

TEST_F(AccessFrameTest, FailingSetterAfterAGoodInsertDoesNotChangeTheResult) {
  // The fault hits the first setter, the one for dataType.
  KdbFaultInjector::failNext(KdbResult::EngineError, "setValue");
  EXPECT_EQ(addIntPreference(5, 42), 0);
  EXPECT_EQ(DbLastSqlCode, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  KdbRef<Preference> p;
  ASSERT_EQ(Preference::lookup(p, 5, Db::m_current), KdbResult::Success);
  EXPECT_EQ(p.dataType(), 0);  // the failed setter
  EXPECT_EQ(p.intPref(), 42);  // the next one still ran
}

TEST_F(AccessFrameTest, AFailedChainedCallSkipsTheRestOfTheChain) {
  int32_t lookups = 0;
  // No code or type exists yet, so the code lookup finds nothing and the function returns before
  // it counts a type lookup.
  EXPECT_EQ(setDefaultType("Nova", "Modal", &lookups), kNoSuchCode);
  EXPECT_EQ(lookups, 0);
  addCodeAndType();
  EXPECT_EQ(setDefaultType("Nova", "Static", &lookups), kNoSuchType);
  // The code is now found and the type is not: this is the first type lookup, since the earlier
  // call never reached it.
  EXPECT_EQ(lookups, 1);
  EXPECT_TRUE(messages().empty());
  ASSERT_EQ(setDefaultType("Nova", "Modal", &lookups), 0);
  KdbRef<AnalysisCode> code;
  ASSERT_EQ(AnalysisCode::lookup(code, 1, Db::m_current), KdbResult::Success);
  EXPECT_EQ(code.defaultAnalType().id(), 2);
}

TEST_F(AccessFrameTest, NoRowCountsAsAnErrorWhereTheRowMustExist) {
  int32_t id = -1;
  EXPECT_EQ(readDefaultCodeId(&id), kDbStatusEngineError);
  EXPECT_EQ(messages(),
            std::vector<std::string>{line(100, "DbAbort during record select - control_info table", "fgancode", 30)});
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  EXPECT_EQ(id, -1);

  DbClearErrorFlag();
  // The message of the first half must be dropped, or the check for no messages at the end would
  // fail.
  capture_.clear();
  KdbRef<ControlInfo> control;
  ASSERT_EQ(ControlInfo::insert(control, Db::m_current), KdbResult::Success);
  // The row now exists, but its default code is null. This is an ordinary status and prints
  // nothing.
  EXPECT_EQ(readDefaultCodeId(&id), 13000089);
  addCodeAndType();
  KdbRef<AnalysisCode> code;
  ASSERT_EQ(AnalysisCode::lookup(code, 1, Db::m_current), KdbResult::Success);
  ASSERT_EQ(control.set_defaultAnalCode(code), KdbResult::Success);
  EXPECT_EQ(readDefaultCodeId(&id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(AccessFrameTest, MappingOfSqlCodes) {
  struct Case {
    int32_t code;
    int32_t notFound;
    bool alert;
    int32_t status;
    const char* shown;  // the text reported, or null
    int32_t flag;
  };
  // Code 0 succeeds, -803 means a duplicate key and the other negative code is an engine error.
  // For 100 the notFound value decides; 1030 is a warning. A null alert text silences a warning
  // without changing its status.
  const Case cases[] = {
      {0, kNoSuchPreference, true, 0, nullptr, 0},
      {-803, kNoSuchPreference, true, kDbStatusDuplicateKey, nullptr, 0},
      {-1011, kNoSuchPreference, true, kDbStatusEngineError, "abort", 1},
      {100, kNoSuchPreference, true, kNoSuchPreference, nullptr, 0},
      {100, kDbNoRowIsWarning, true, 0, "alert", 0},
      {100, kDbNoRowIsWarning, false, 0, nullptr, 0},
      {100, kDbNoRowIsError, true, kDbStatusEngineError, "abort", 1},
      {1030, kNoSuchPreference, true, 0, "alert", 0},
      {1030, kNoSuchPreference, false, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    capture_.clear();
    // The flag and the captured messages outlast a call, so both are reset before each case.
    DbClearErrorFlag();
    DbBlockTexts texts{.source = "db/x/m", .line = 9, .abortText = "abort", .alertText = c.alert ? "alert" : nullptr,
                     .notFound = c.notFound};
    EXPECT_EQ(DbMapSqlCode(c.code, texts), c.status) << c.code << " " << c.notFound;
    std::vector<std::string> want;
    // A null shown means that no message at all is expected, so want stays empty.
    if (c.shown) want.push_back(line(c.code, c.shown, "m", 9));
    EXPECT_EQ(messages(), want) << c.code << " " << c.notFound;
    EXPECT_EQ(DbErrorFlagIsSet(), c.flag) << c.code << " " << c.notFound;
  }
}

TEST_F(AccessFrameTest, UnguardedBlocksLetTheExceptionPass) {
  KdbFaultInjector::throwNext(KdbResult::EngineError, "lookup");
  // The same kind of lookup as in the reader above, but without the guard that turns an exception
  // into status 0.
  auto run = [] {
    return DbRunBlockUnguarded(kGetTexts, [](DbChain& c) {
      KdbRef<Preference> p;
      c.then([&] { return Preference::lookup(p, 1, Db::m_current); });
    });
  };
  EXPECT_THROW(run(), KdbException);
}

TEST_F(AccessFrameTest, NextFreeIdIsTheLargestPlusOne) {
  // An empty table gives 1 as the first id.
  EXPECT_EQ(DbNextFreeId(*Preferenceid::key), 1);
  ASSERT_EQ(addIntPreference(3, 0), 0);
  ASSERT_EQ(addIntPreference(7, 0), 0);
  // Id 5 is inserted last, which shows that the largest id counts and not the newest: 7 + 1 = 8.
  ASSERT_EQ(addIntPreference(5, 0), 0);
  EXPECT_EQ(DbNextFreeId(*Preferenceid::key), 8);
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookupMax");
  // When the search for the largest id fails, the result is 1 as for an empty table, although id 7
  // exists, and nothing is printed.
  EXPECT_EQ(DbNextFreeId(*Preferenceid::key), 1);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
