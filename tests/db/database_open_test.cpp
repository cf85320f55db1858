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
    EXPECT_EQ(edsPsLinkState().running, 1);
    // The store was rolled in: an empty segment table of one entry.
    EXPECT_NE(dbSegmentTable().entries, nullptr);
    EXPECT_EQ(dbSegmentTable().count, 1);
}

TEST_F(SessionDbTest, ReopenKeepsTheLastProductAndCloseEmptiesTheSession)
{
    DbSetProductName("OTHER/PRODUCT");
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(controlText(ControlInfo::a_currProductUsingDb), "OTHER/PRODUCT");
    EXPECT_EQ(controlText(ControlInfo::a_lastProductUsingDb), "BREVIK/CORVALA_DATABASE_ACCESS");
    EXPECT_EQ(DbCloseDatabase(), 0);
    EXPECT_EQ(DbIsOpen(), 0);
    EXPECT_EQ(edsPsLinkState().running, 0);
    char name[8] = "x";
    EXPECT_EQ(DbGetDatabaseFileName(7, name), 1);
    EXPECT_EQ(dbSegmentTable().entries, nullptr);
    // Nothing open: only the caches are reset.
    EXPECT_EQ(DbCloseDatabase(), 0);
}

class OpenRefusedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbInitProductIdentity();
        path_ = dir_.file("model.db");
    }
    void TearDown() override
    {
        DbCloseDatabase();
        DbResetProductIdentity();
    }
    void makeDatabase(const std::string& sql)
    {
        ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
        if (!sql.empty()) {
            editEngineFile(path_, sql);
        }
    }
    // Opens with output captured; the prompt callback answers with index answer.
    int32_t open(int32_t answer = 1)
    {
        capture_.answerPrompts({}, answer);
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
    makeDatabase("UPDATE kdb_meta SET value='2011 64-Bit' WHERE name='product_version'");
    EXPECT_EQ(open(), 13100009);
    const std::vector<int32_t> shown = codes(capture_);
    ASSERT_TRUE(has(shown, 13100028));
    EXPECT_EQ(shown.back(), 13100028);
    EXPECT_TRUE(has(shown, 13100029));
    EXPECT_EQ(DbIsOpen(), 0);

    editEngineFile(path_, "UPDATE kdb_meta SET value='2009 64-Bit' WHERE name='product_version'");
    capture_.clear();
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(DbIsOpen(), 1);
    EXPECT_FALSE(has(codes(capture_), 13100028));
}

struct PlatformCase {
    int32_t platform;
    int32_t promptAnswer;  // 0 Yes, 1 No
    int32_t status;
    std::vector<int32_t> messages;  // shown, in this order
};

class OtherPlatformTest : public OpenRefusedTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(OtherPlatformTest, FileOfAnotherPlatformIsNotOpened)
{
    const PlatformCase& c = GetParam();
    makeDatabase("UPDATE kdb_meta SET value='" + std::to_string(c.platform) + "' WHERE name='platform'");
    EXPECT_EQ(open(c.promptAnswer), c.status);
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
    std::ofstream(path_) << "plain text, not a database\n";
    EXPECT_EQ(open(), 13000239);
    const std::string notice = "The " + path_ +
                               " file does not appear to be a BREVIK/CORVALA_DATABASE_ACCESS Version 2010 64-Bit "
                               "database.\nAn attempt will be made to convert this file.\n";
    ASSERT_NE(out_.find(notice), std::string::npos) << out_;
    EXPECT_EQ(out_.find(notice, out_.find(notice) + 1), std::string::npos);
    EXPECT_NE(err_.find(" Can't open file '" + path_ + "'!\n\n"), std::string::npos) << err_;
    EXPECT_EQ(DbIsOpen(), 0);
}

TEST_F(OpenRefusedTest, MissingFileIsRefusedAndNotCreated)
{
    EXPECT_EQ(open(), 13000239);
    EXPECT_NE(err_.find(" Can't open file '" + path_ + "'!"), std::string::npos) << err_;
    EXPECT_NE(access(path_.c_str(), F_OK), 0);
    EXPECT_EQ(DbIsOpen(), 0);
}

TEST_F(OpenRefusedTest, EngineVersionOfAnotherBuildGoesToTheOldFormatDetector)
{
    makeDatabase("UPDATE kdb_meta SET value='7.0' WHERE name='engine_version'");
    // No detector on the search path: the file cannot be used.
    EXPECT_EQ(open(), 13000001);
    EXPECT_EQ(codes(capture_), std::vector<int32_t>{13100029});
}

TEST_F(OpenRefusedTest, DrivePathFormIsNormalisedAndAnOrdinaryAbsolutePathIsNot)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(DbCreateFromTemplate("x:model.db"), 0);
    EXPECT_EQ(DbOpenDatabase("/x=model.db"), 0);
    char name[256] = {};
    DbGetDatabaseFileName(255, name);
    EXPECT_STREQ(name, "x:model.db");
    DbCloseDatabase();
    ASSERT_EQ(chdir(cwd), 0);
    // An absolute path keeps its leading slash (the fixture's path is one).
    makeDatabase("");
    EXPECT_EQ(open(), 0);
    DbGetDatabaseFileName(255, name);
    EXPECT_EQ(std::string(name), path_);
}

} // namespace
