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

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// A read takes no lock that a writer holds while it writes: it reads the
// last commit beside it without waiting.
TEST_F(DatabaseBesideTest, AReaderReadsBesideAWriterWithoutWaiting)
{
    import();
    Database writer;
    ASSERT_EQ(KdbSession::openDb(&writer, database_.c_str(), KdfOpenUpdate, nullptr), KdbResult::Success);
    f7test::LockRelease release{[&] { KdbSession::close(&writer); }};
    release.install();
    K7DatabaseCounts counts{};
    EXPECT_EQ(K7ReadDatabaseCounts(database_.c_str(), &counts), 0);
    EXPECT_EQ(release.calls, 0);
    EXPECT_EQ(counts.nodes, 20);
}

// A reader whose read transaction outlasts the import: the import waits
// for the commit lock once, says which lock it could not have, and ends
// (status 1) without waiting again at each later commit; the counts read
// beside the same reader do not wait at all.
void CountWait(void* waits)
{
    ++*static_cast<int*>(waits);
}

void SayWaits(int code, void* waits)
{
    std::fprintf(stderr, "waits %d\n", *static_cast<int*>(waits));
    std::fflush(stderr);
    std::_Exit(code);
}

TEST_F(DatabaseBesideTest, AnImportBesideAReaderThatStaysWaitsOnceAndSaysWhichLock)
{
    import();
    const std::string bytes = readFileText(database_);
    EXPECT_EXIT(
        {
            sqlite3* reader = nullptr;
            sqlite3_open_v2(database_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kdb_meta", nullptr, nullptr, nullptr);
            static int waits = 0;
            KdbSession::setLockWait(20);
            KdbSession::setLockWaitHook(CountWait, &waits);
            K7SetTerminationHook(SayWaits, &waits);
            deck::Deck parsed = deck::ParseDeckFile(dir_.write("other.inp", readFileText(std::string(F7_SOURCE_DIR) +
                                                                                          "/examples/cantilever.inp")));
            deck::ReaderModel model(parsed, database_);
            CK7fea entry;
            IFMFeaModel* target = nullptr;
            entry.CreateObject(&target);
            std::string log = dir_.file("other.log");
            const int result = entry.ReadFeaModel(&model, log.data());
            std::fprintf(stderr, "the import returned %d\n", result);
            SayWaits(3, &waits);
        },
        testing::ExitedWithCode(1), "keeps the commit lock(.|\n)*waits 1\n");
    EXPECT_EQ(readFileText(database_), bytes);

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database_.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kdb_meta", nullptr, nullptr, nullptr), SQLITE_OK);
    int waits = 0;
    KdbSession::setLockWaitHook(CountWait, &waits);
    K7DatabaseCounts counts{};
    EXPECT_EQ(K7ReadDatabaseCounts(database_.c_str(), &counts), 0);
    int found = -1;
    EXPECT_EQ(K7FindJob(database_.c_str(), 0, "cantilever", &found), 0);
    KdbSession::setLockWaitHook(nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(counts.nodes, 20);
    EXPECT_EQ(found, 1);
}

// A model that, while the import runs, has another run append a failure
// line to the shared log.
class SharedLogModel : public deck::ReaderModel {
public:
    SharedLogModel(const deck::Deck& parsed, const std::string& database, std::string log)
        : deck::ReaderModel(parsed, database), log_(std::move(log))
    {
    }
    unsigned int GetNumMaterials(int* count) override
    {
        std::ofstream(log_, std::ios::app) << "ERROR - CFMNode::ExportNodes() - : \nanother run's node failed\n";
        return deck::ReaderModel::GetNumMaterials(count);
    }

private:
    std::string log_;
};

TEST_F(DatabaseBesideTest, EachImportCountsItsOwnFailuresWhateverTheSharedLogHolds)
{
    const std::string log = dir_.file("shared.log");
    std::string brick = readFileText(std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp");
    {
        // A node beyond single precision fails its item.
        const size_t comma = brick.find("*NODE");
        ASSERT_NE(comma, std::string::npos);
        const size_t line = brick.find('\n', comma) + 1;
        const size_t end = brick.find('\n', line);
        const std::string id = brick.substr(line, brick.find(',', line) - line);
        std::string bad = brick;
        bad.replace(line, end - line, id + ", 1.7e308, 0, 0");
        deck::Deck parsed = deck::ParseDeckFile(dir_.write("bad.inp", bad));
        deck::ReaderModel model(parsed, dir_.file("bad.db"));
        ASSERT_EQ(K7CreateDatabase(dir_.file("bad.db").c_str()), 0);
        CK7fea entry;
        IFMFeaModel* target = nullptr;
        ASSERT_EQ(entry.CreateObject(&target), 0);
        std::string name = log;
        EXPECT_EQ(entry.ReadFeaModel(&model, name.data()), 0);
        EXPECT_GT(K7ImportFailureCount(), 0);
        EXPECT_NE(std::string(K7ImportFirstFailure()).find("Error in creating node"), std::string::npos)
            << K7ImportFirstFailure();
    }
    deck::Deck parsed = deck::ParseDeckFile(std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp");
    SharedLogModel model(parsed, database_, log);
    CK7fea entry;
    IFMFeaModel* target = nullptr;
    ASSERT_EQ(entry.CreateObject(&target), 0);
    std::string name = log;
    EXPECT_EQ(entry.ReadFeaModel(&model, name.data()), 0);
    EXPECT_EQ(K7ImportFailureCount(), 0) << K7ImportFirstFailure();
    EXPECT_STREQ(K7ImportFirstFailure(), "");
    EXPECT_NE(readFileText(log).find("another run's node failed"), std::string::npos);
}

} // namespace
