// Opening model databases through the session: new files, files of other
// platforms and products, files that are no database at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "db/util/database_session.h"
#include "db/util/persistent_segment.h"
#include "db/util/transaction.h"
#include "engine_file_edit.h"
#include "model_db_fixture.h"
#include "pgm/kernel_session.h"
#include "utilities/io/search_path.h"

namespace {

// Codes of the messages shown, in order (the prompt callback sees each one).
std::vector<int32_t> codes(const f7test::OutputCapture& capture)
{
    std::vector<int32_t> out;
    for (const f7test::HookCall& c : capture.callsOf(f7test::Hook::Prompt)) {
        out.push_back(c.kind);
    }
    return out;
}

bool has(const std::vector<int32_t>& v, int32_t code)
{
    return std::find(v.begin(), v.end(), code) != v.end();
}

std::string controlText(const KdbAttribute* attribute)
{
    InstanceHandle row;
    // The control information is read from the row with automatic id 1.
    EXPECT_EQ(Db::m_current->lookupByAutoId(*ControlInfo::entity, 1, &row), KdbResult::Success);
    KdbString text;
    row.getText(*attribute, &text);
    return text.str();
}

TEST_F(SessionDbTest, NewDatabaseFromTheTemplateOpensAndRecordsTheProduct)
{
    EXPECT_EQ(DbCheckSchemaVersion(), 1);
    EXPECT_EQ(controlText(ControlInfo::a_k7Version), "2010 64-Bit 16.2.107");
    EXPECT_EQ(controlText(ControlInfo::a_currProductUsingDb), "BREVIK/CORVALA_DATABASE_ACCESS");
    const std::string opened = std::string("Database version 3.10 created by ") + DbGetProductTitle() +
                               " successfully opened.";
    EXPECT_NE(std::find(messages().begin(), messages().end(), opened), messages().end());
    char name[256] = {};
    EXPECT_EQ(DbGetDatabaseFileName(255, name), 0);
    EXPECT_EQ(std::string(name), path_);
    // The open starts the kernel model once, and nothing has stopped it yet.
    EXPECT_EQ(KsCallCount("STAMOD"), 1);
    EXPECT_EQ(KsCallCount("STOMOD"), 0);
    // The store was rolled in: an empty segment table of one entry.
    EXPECT_NE(dbSegmentTable().entries, nullptr);
    EXPECT_EQ(dbSegmentTable().count, 1);
}

TEST_F(SessionDbTest, ReopenKeepsTheLastProductAndCloseEmptiesTheSession)
{
    // Set before the reopen, because the open is what records the product: the current name moves
    // to the last one and the new name takes its place.
    DbSetProductName("OTHER/PRODUCT");
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(controlText(ControlInfo::a_currProductUsingDb), "OTHER/PRODUCT");
    EXPECT_EQ(controlText(ControlInfo::a_lastProductUsingDb), "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_EQ(DbCloseDatabase(), 0);
    EXPECT_EQ(DbIsOpen(), 0);
    EXPECT_EQ(KsCallCount("STOMOD"), 2);  // the reopen closed once
    char name[8] = "x";
    // With no database open there is no name to give, and the call returns 1.
    EXPECT_EQ(DbGetDatabaseFileName(7, name), 1);
    EXPECT_EQ(dbSegmentTable().entries, nullptr);
    // Nothing open: only the caches are reset.
    EXPECT_EQ(DbCloseDatabase(), 0);
}

TEST_F(SessionDbTest, AnOpenWithoutAMarkerModelLeavesItsIdZero)
{
    // Without this the id could still be one remembered from an earlier open.
    edsPsForgetMarkerModel();
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(EdsPsMarkerModelId(), 0);
}

// For files that may be refused. Unlike SessionDbTest it leaves creating and opening to the test,
// so the file can be altered in between. Each open captures both the message hooks and the
// standard streams.
class OpenRefusedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbInitProductIdentity();
        path_ = dir_.file("model.db");
    }
    void TearDown() override
    {
        // Some tests do open the file, so it is closed before the product identity is reset.
        DbCloseDatabase();
        DbResetProductIdentity();
    }
    void makeDatabase(const std::string& sql)
    {
        ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
        if (!sql.empty()) {
            // Edits the file directly, so it must run while the database is closed.
            editEngineFile(path_, sql);
        }
    }
    // Opens with output captured; the prompt callback answers with index answer.
    int32_t open(int32_t answer = 1)
    {
        // The default answer 1 is No, so a test that expects no question will not start a
        // conversion by accident.
        capture_.answerPrompts({}, answer);
        // Keeps text buffered earlier out of the capture; the flushes after the open make sure its
        // own text gets in.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int32_t rc = DbOpenDatabase(path_.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        return rc;
    }

    TempDir dir_;
    std::string path_;
    std::string out_, err_;
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

TEST_F(OpenRefusedTest, NewerProductVersionIsRefusedAfterItsMessageAndAnOlderOneOpens)
{
    // One year newer than this product's 2010, so the open must stop.
    makeDatabase("UPDATE kdb_meta SET value='2011 64-Bit' WHERE name='product_version'");
    EXPECT_EQ(open(), 13100009);
    const std::vector<int32_t> shown = codes(capture_);
    ASSERT_TRUE(has(shown, 13100028));
    // The refusal is the last message shown; 13100029 also appears, but before it.
    EXPECT_EQ(shown.back(), 13100028);
    EXPECT_TRUE(has(shown, 13100029));
    EXPECT_EQ(DbIsOpen(), 0);

    editEngineFile(path_, "UPDATE kdb_meta SET value='2009 64-Bit' WHERE name='product_version'");
    // Drops the messages of the refused open, or the final check would find 13100028 from then.
    capture_.clear();
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(DbIsOpen(), 1);
    EXPECT_FALSE(has(codes(capture_), 13100028));
}

// One foreign platform number, the answer given to the question, and what the open must return and
// show.
struct PlatformCase {
    int32_t platform;
    int32_t promptAnswer;  // 0 Yes, 1 No
    int32_t status;
    std::vector<int32_t> messages;  // shown, in this order
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const PlatformCase& c, std::ostream* os)
{
    *os << "platform " << c.platform << (c.promptAnswer == 0 ? ", answered yes" : ", answered no");
}

class OtherPlatformTest : public OpenRefusedTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(OtherPlatformTest, FileOfAnotherPlatformIsNotOpened)
{
    const PlatformCase& c = GetParam();
    makeDatabase("UPDATE kdb_meta SET value='" + std::to_string(c.platform) + "' WHERE name='platform'");
    EXPECT_EQ(open(c.promptAnswer), c.status);
    // Compares the whole list, so an extra, missing or reordered message fails the case.
    EXPECT_EQ(codes(capture_), c.messages);
    EXPECT_EQ(DbIsOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, OtherPlatformTest,
    ::testing::Values(
        // Big-endian: shown as another platform's file, not newer than this product.
        PlatformCase{1, 0, 13000237, {13100022, 13100022, 13100029}},
        // 32-bit little-endian: conversion asked and declined.
        PlatformCase{6, 1, 13100009, {13100023, 13100029}},
        // Accepted, but no converter on the search path.
        PlatformCase{7, 0, 13100008, {13100023, 13100029}}));

TEST_F(OpenRefusedTest, FileThatIsNoDatabaseShowsTheConversionNoticeOnce)
{
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the open reads it.
    std::ofstream(path_) << "plain text, not a database\n";
    EXPECT_EQ(open(), 13000239);
    const std::string notice = "The " + path_ +
                               " file does not appear to be a BREVIK/CORVALA_DATABASE_ACCESS Version 2010 64-Bit "
                               "database.\nAn attempt will be made to convert this file.\n";
    ASSERT_NE(out_.find(notice), std::string::npos) << out_;
    // Searches again from one character past the first hit; finding nothing proves that the notice
    // came only once.
    EXPECT_EQ(out_.find(notice, out_.find(notice) + 1), std::string::npos);
    EXPECT_NE(err_.find(" Can't open file '" + path_ + "'!\n\n"), std::string::npos) << err_;
    EXPECT_EQ(DbIsOpen(), 0);
}

TEST_F(OpenRefusedTest, MissingFileIsRefusedAndNotCreated)
{
    // Gives the same status as a file that is no database.
    EXPECT_EQ(open(), 13000239);
    EXPECT_NE(err_.find(" Can't open file '" + path_ + "'!"), std::string::npos) << err_;
    // The failed open must not leave an empty file behind.
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
    EXPECT_EQ(DbIsOpen(), 0);
}

TEST_F(OpenRefusedTest, EngineVersionOfAnotherBuildGoesToTheOldFormatDetector)
{
    makeDatabase("UPDATE kdb_meta SET value='7.0' WHERE name='engine_version'");
    // No detector on the search path: the file cannot be used.
    EXPECT_EQ(open(), 13000001);
    // This is the only message, so no conversion question was asked.
    EXPECT_EQ(codes(capture_), std::vector<int32_t>{13100029});
}

TEST_F(OpenRefusedTest, DrivePathFormIsNormalisedAndAnOrdinaryAbsolutePathIsNot)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The names below are relative, so the test works inside its own directory and goes back
    // before the longer path is used.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(DbCreateFromTemplate("x:model.db"), 0);
    // The leading slash is dropped and "=" becomes ":", so "/x=model.db" opens the file created as
    // "x:model.db".
    EXPECT_EQ(DbOpenDatabase("/x=model.db"), 0);
    char name[256] = {};
    DbGetDatabaseFileName(255, name);
    EXPECT_STREQ(name, "x:model.db");
    // Closed while the directory it was opened from is still the current one.
    DbCloseDatabase();
    ASSERT_EQ(chdir(cwd), 0);
    // An absolute path keeps its leading slash (the fixture's path is one).
    makeDatabase("");
    EXPECT_EQ(open(), 0);
    DbGetDatabaseFileName(255, name);
    EXPECT_EQ(std::string(name), path_);
}

} // namespace

namespace {

TEST_F(SessionDbTest, ControlInformationThatCannotBeReadIsReportedAndFlagged)
{
    // Removes the messages from the fixture's own open, leaving only those of the failing read.
    capture_.clear();
    // Makes the next read by automatic id fail, which is how the control row is fetched.
    KdbFaultInjector::failNext(KdbResult::EngineError, "lookupByAutoId");
    EXPECT_EQ(DbOpenControlInfo(), 13000007);
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("DbAbort during select from the control_info table. Occurred in file memDbOpen "
                                     "at line 154"),
              std::string::npos)
        << messages().back();
    // The flag can be set here because a database is open; with none open it stays clear.
    EXPECT_EQ(DbErrorFlagIsSet(), 1);
}

TEST_F(SessionDbTest, DatabaseVersionIsTheControlRowsAndKeepsTheSqlCode)
{
    char version[32] = {};
    // The length passed is one less than the buffer, as with DbGetDatabaseFileName, while
    // DbReadDatabaseVersion below is given the full size.
    EXPECT_EQ(DbGetDatabaseVersion(version, 31), 0);
    EXPECT_STREQ(version, "3.10");
    EXPECT_EQ(DbLastSqlCode, 0);
    char k7[64] = "unknown";
    // Reads by path and gives the product version recorded in the file, not the schema version
    // 3.10.
    EXPECT_EQ(DbReadDatabaseVersion(path_.c_str(), k7, sizeof k7), 0);
    EXPECT_STREQ(k7, "2010 64-Bit 16.2.107");
    char missing[64] = "unknown";
    EXPECT_EQ(DbReadDatabaseVersion(dir_.file("none.db").c_str(), missing, sizeof missing), 13100008);
    // A failed read leaves the caller's text as it was, so a default set beforehand survives.
    EXPECT_STREQ(missing, "unknown");
}

TEST(SessionFlag, ErrorFlagWithNoDatabaseOpenStaysClear)
{
    DbClearErrorFlag();
    // The flag needs an open database; without one the request to set it has no effect.
    DbSetErrorFlag();
    EXPECT_EQ(DbErrorFlagIsSet(), 0);
}

TEST(SessionPaths, PathLongerThanTheFileNameBufferIsRefused)
{
    // 308 characters in all: 5 for the directory, 300 letters and 3 for the extension.
    const std::string path = "/tmp/" + std::string(300, 'a') + ".db";
    EXPECT_EQ(DbOpenDatabase(path.c_str()), 13000239);
    EXPECT_EQ(DbIsOpen(), 0);
}

using SessionDeathTest = SessionDbTest;

TEST_F(SessionDeathTest, ProductionCodeEndsOnAnIllegalSchemaVersion)
{
    KdbRef<ControlInfo> row;
    InstanceHandle h;
    ASSERT_EQ(Db::m_current->lookupByAutoId(*ControlInfo::entity, 1, &h), KdbResult::Success);
    row = h;
    // Three parts where the accepted form, as in "3.10", has two.
    ASSERT_EQ(row.set_databaseVersion("3.10.1"), KdbResult::Success);
    // The check runs in a child process, so its exit does not end the test. The parent keeps the
    // database open with the bad version still in the row, which the second check below relies on.
    EXPECT_EXIT(DbCheckSchemaVersion(), ::testing::ExitedWithCode(1),
                "");
    // The developers' build accepts it as a schema that is not current.
    DbSetProductName("Zentrak/Pre");
    EXPECT_EQ(DbCheckSchemaVersion(), 0);
}

} // namespace

namespace {

TEST_F(SessionDbTest, OpeningAnotherDatabaseClosesTheOpenOneWithItsWork)
{
    KdbRef<Preference> row;
    // Nothing in the test commits this row, so finding it at the end shows that closing kept the
    // work.
    ASSERT_EQ(Preference::insert(row, 9100, Db::m_current), KdbResult::Success);
    const std::string second = dir_.file("second.db");
    // Opening does not create files, so the second database must exist first.
    ASSERT_EQ(DbCreateFromTemplate(second.c_str()), 0);
    // No explicit close comes before this: the open itself closes the first database, and the next
    // open does the same to the second.
    ASSERT_EQ(DbOpenDatabase(second.c_str()), 0);
    ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    EXPECT_EQ(Preference::lookup(row, 9100, Db::m_current), KdbResult::Success);
}

} // namespace

namespace {

// A change made to a new database and whether its analysis codes then count as old.
struct OldCodesCase {
    const char* sql;
    bool old;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const OldCodesCase& c, std::ostream* os)
{
    *os << (c.sql[0] == '\0' ? "template codes" : c.sql);
}

class OldAnalysisCodes : public ::testing::TestWithParam<OldCodesCase> {};

TEST_P(OldAnalysisCodes, FewCodesOrLargeIdsAreOld)
{
    TempDir dir;
    const std::string path = dir.file("model.db");
    ASSERT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    // Without a statement the template is checked unchanged.
    if (GetParam().sql[0] != '\0') {
        editEngineFile(path, GetParam().sql);
    }
    // Takes the path and needs no open database.
    EXPECT_EQ(DbCheckOldAnalysisCodes(path.c_str()), GetParam().old);
}

// Two things make a file old: too few codes, as when only ids up to 2 remain, or an id that is too
// large. The limit lies between the last two cases, as 19999 still passes and 20000 does not.
INSTANTIATE_TEST_SUITE_P(Files, OldAnalysisCodes,
                         ::testing::Values(OldCodesCase{"", false},
                                           OldCodesCase{"DELETE FROM e_AnalysisCode WHERE a_id > 2", true},
                                           OldCodesCase{"UPDATE e_AnalysisCode SET a_id = 20000 WHERE a_id = 4", true},
                                           OldCodesCase{"UPDATE e_AnalysisCode SET a_id = 19999 WHERE a_id = 4", false}));

TEST(OldAnalysisCodesMissing, UnreadableFileIsNotOld)
{
    TempDir dir;
    // A file that cannot be read answers false, so a caller cannot tell it from one with current
    // codes.
    EXPECT_FALSE(DbCheckOldAnalysisCodes(dir.file("none.db").c_str()));
}

} // namespace
