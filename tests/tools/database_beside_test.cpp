// An import and a reader of the same database side by side, as two
// processes would hold it: each waits for the other's lock and lets go of
// it, and neither fails. The test's own connection holds the lock and
// releases it the first time the other one waits, so nothing depends on time.
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"
#include "support/file_text.h"
#include "support/lock_release.h"
#include "support/temp_dir.h"

#include "feak7/database_entry.h"
#include "feak7/import_entry.h"
#include "platform/kdb/database.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

class DatabaseBesideTest : public testing::Test {
protected:
    void SetUp() override
    {
        DbInitProductIdentity();
        database_ = dir_.file("model.db");
        ASSERT_EQ(K7CreateDatabase(database_.c_str()), 0);
    }
    // The cantilever imported through the library's entry: its log's text.
    std::string import()
    {
        deck::Deck parsed = deck::ParseDeckFile(std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp");
        deck::ReaderModel model(parsed, database_);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        EXPECT_EQ(entry.CreateObject(&target), 0);
        std::string log = dir_.file("model.log");
        EXPECT_EQ(entry.ReadFeaModel(&model, log.data()), 0);
        return readFileText(log);
    }

    TempDir dir_;
    std::string database_;
};

TEST_F(DatabaseBesideTest, AnImportWaitsForAReaderToFinishAndCommits)
{
    // A reader in the middle of its read transaction.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kdb_meta", nullptr, nullptr, nullptr), SQLITE_OK);
    f7test::LockRelease release{[&] { EXPECT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }};
    release.install();
    const std::string log = import();
    sqlite3_close(reader);
    EXPECT_GE(release.calls, 1);
    EXPECT_NE(log.find("Translation Is Completed Successfully."), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    K7DatabaseCounts counts{};
    ASSERT_EQ(K7ReadDatabaseCounts(database_.c_str(), &counts), 0);
    EXPECT_EQ(counts.nodes, 20);
    EXPECT_EQ(counts.elements, 4);
}

TEST_F(DatabaseBesideTest, AReaderWaitsForTheWriterBeforeIt)
{
    import();
    Database writer;
    ASSERT_EQ(KdbSession::openDb(&writer, database_.c_str(), KdfOpenUpdate, nullptr), KdbResult::Success);
    f7test::LockRelease release{[&] { KdbSession::close(&writer); }};
    release.install();
    K7DatabaseCounts counts{};
    EXPECT_EQ(K7ReadDatabaseCounts(database_.c_str(), &counts), 0);
    EXPECT_EQ(release.calls, 1);
    EXPECT_EQ(counts.nodes, 20);
}

} // namespace
