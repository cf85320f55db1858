// Compaction at close of a fragmented database, and the size report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "db/util/maintenance.h"
#include "db/util/transaction.h"
#include "engine_file_edit.h"
#include "model_db_fixture.h"

namespace {

// These tests build a database file with a known share of free space, then open and close it and
// look for the compaction. Each removed blob frees 1/160 of the filler, about 0.6 percent, which
// lets a test place the file on either side of the limit. Compaction is recognised by a prompt and
// confirmed by the file size.
constexpr int kBlobs = 160;
constexpr int kBlobBytes = 256 * 1024;  // 40 MiB of filler

int64_t fileSize(const std::string& path)
{
    // The struct keyword is needed because the function stat has the same name. A file that cannot
    // be examined gives -1.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class CompactionAtClose : public ::testing::Test {
protected:
    void SetUp() override { DbInitProductIdentity(); }
    void TearDown() override
    {
        DbCloseDatabase();
        DbResetProductIdentity();
    }
    // A new database with freed filler: removed blobs of the 160.
    void makeFragmented(int removed)
    {
        ASSERT_EQ(DbCreateFromTemplate(path_.c_str()), 0);
        // The recursive query inserts the blobs with rowids from 1 up, so the DELETE removes
        // exactly the requested number. Their pages stay in the file as free space.
        editEngineFile(path_, "CREATE TABLE filler(b BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                  std::to_string(kBlobs) + ") INSERT INTO filler SELECT zeroblob(" +
                                  std::to_string(kBlobBytes) + ") FROM n;"
                                  "DELETE FROM filler WHERE rowid <= " + std::to_string(removed) + ";");
    }
    // Opens, checks the fragmentation is in [low, high) over 1 MiB, closes.
    bool compactedAtClose(float low, float high)
    {
        EXPECT_EQ(DbOpenDatabase(path_.c_str()), 0);
        float fraction = 0;
        int32_t bytes = 0;
        EXPECT_EQ(Db::m_current->getFrag(&fraction, &bytes), KdbResult::Success);
        EXPECT_GE(fraction, low);
        EXPECT_LT(fraction, high);
        // At least 1 MiB is free in both cases that use this, so the fraction is what decides
        // between them.
        EXPECT_GT(bytes, 1048575);
        // Drops whatever opening the database printed, so that only prompts from the close are
        // searched.
        capture_.clear();
        DbCloseDatabase();
        const auto calls = capture_.callsOf(f7test::Hook::Prompt);
        return std::any_of(calls.begin(), calls.end(), [](const f7test::HookCall& c) { return c.kind == 36000016; });
    }

    // Must stay ahead of path_, whose initialiser uses it; members are initialised in order of
    // declaration.
    TempDir dir_;
    std::string path_ = dir_.file("model.db");
    f7test::OutputCapture capture_{f7test::OutputCapture::kLines | f7test::OutputCapture::kPrompt};
};

TEST_F(CompactionAtClose, FivePercentOverTwoMegabytesIsCompacted)
{
    makeFragmented(10);  // 2.5 MiB free, about 6 percent
    const int64_t before = fileSize(path_);
    EXPECT_TRUE(compactedAtClose(0.05f, 0.07f));
    EXPECT_LT(fileSize(path_), before - 2 * 1024 * 1024);
    // The file still opens with its rows.
    ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    KdbRef<Preference> row;
    EXPECT_EQ(Preference::lookup(row, 303, Db::m_current), KdbResult::Success);
}

TEST_F(CompactionAtClose, FourPercentIsNotCompacted)
{
    makeFragmented(6);  // 1.5 MiB free, under 4 percent
    const int64_t before = fileSize(path_);
    EXPECT_FALSE(compactedAtClose(0.03f, 0.05f));
    EXPECT_GE(fileSize(path_), before);
}

TEST_F(CompactionAtClose, SizeReportShowsBothSizes)
{
    makeFragmented(10);
    ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    ASSERT_EQ(DbCheckpoint(), 0);  // compaction needs the work committed
    f7test::OutputCapture lines;
    int32_t size = 0;
    ASSERT_EQ(DbGetDatabaseSizeInfo(0, &size), 0);
    EXPECT_GT(size, 0);
    const std::vector<std::string> shown = lines.texts(f7test::Hook::Message);
    ASSERT_FALSE(shown.empty());
    // The size is in bytes and the division drops the remainder: 40000000 would be looked for as
    // 38.
    const std::string megabytes = std::to_string(size / 1048576);
    EXPECT_NE(shown.back().find("Database compacted: " + megabytes), std::string::npos) << shown.back();
}

TEST(DatabaseSizeInfo, NoDatabaseOpenGivesTheEngineErrorAndSizeZero)
{
    int32_t size = 7;
    EXPECT_EQ(DbGetDatabaseSizeInfo(0, &size), 13000007);
    EXPECT_EQ(size, 0);
    size = 7;
    // Unlike the size report, this succeeds without an open database, but it too sets the size to
    // 0.
    EXPECT_EQ(DbCompactIfFragmented(0, &size), 0);
    EXPECT_EQ(size, 0);
}

} // namespace
