// The example caller against faults of its files: a file-size limit that
// makes the save fail, being ended at chosen moments of an import into a new
// database, a database it may not write. None may leave a database that later
// imports refuse, nor report a lost import as a success.
#include "database_reads.h"
#include "grid_deck.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include "db/fem/node_table.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class OverLimit
{
    Ends,      // SIGXFSZ ends the program at the write that crosses the limit
    FailsWrite // SIGXFSZ ignored: the write fails and the program goes on
};

struct ToolExit
{
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// k7import DECK DATABASE LOG with no file allowed to grow past limit bytes
// (0: no limit), as user uid when given.
ToolExit Import(const TempDir& dir, const std::string& deck, const std::string& database,
                const std::string& log, rlim_t limit = 0, OverLimit over = OverLimit::Ends,
                uid_t uid = 0)
{
    std::string tool = std::string(F7_BUILD_DIR) + "/tools/k7import";
    std::vector<std::string> args = {tool, deck, database, log};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string output = dir.file("output.txt");
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (limit != 0)
        {
            rlimit size = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        std::signal(SIGXFSZ, over == OverLimit::Ends ? SIG_DFL : SIG_IGN);
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0))
            _exit(126);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    ToolExit run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
    {
        run.exited = WIFEXITED(status);
        run.code = run.exited ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return run;
}

// Runs sql on the closed database file behind the library's back.
void EditFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(K7importFileFaultsTest, SaveStoppedByTheFileSizeLimitFailsAndKeepsThePreviousCommit)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    const std::string first = dir.write("first.inp", GridDeck(3, 0));
    ASSERT_EQ(Import(dir, first, database, dir.file("first.log")).code, 0)
        << readFileText(dir.file("output.txt"));
    const auto committed = std::filesystem::file_size(database);

    // The second deck needs far more room than the limit leaves.
    const std::string second = dir.write("second.inp", GridDeck(60, 100000));
    const std::string log = dir.file("second.log");
    ToolExit run = Import(dir, second, database, log, committed + 4096, OverLimit::FailsWrite);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, 1) << readFileText(dir.file("output.txt"));
    const std::string text = readFileText(log);
    EXPECT_EQ(text.find("Translation Is Completed Successfully."), std::string::npos) << text;
    EXPECT_EQ(text.find("Is Successfully Closed."), std::string::npos) << text;
    EXPECT_NE(text.find("Translation Failed"), std::string::npos) << text;

    EXPECT_EQ(StoredNodes(database).size(), 9u);
}

// A log that loses its lines (past a file-size limit here, as on a full file
// system) fails the run with a code of its own; what the import committed
// stays.
TEST(K7importFileFaultsTest, ALogThatCannotBeWrittenWholeFailsTheRunAndTheCommitStays)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    ASSERT_EQ(Import(dir, dir.write("first.inp", GridDeck(3, 0)), database, dir.file("first.log")).code, 0)
        << readFileText(dir.file("output.txt"));
    // The log is at the limit already: not one more byte of it can be written.
    const rlim_t limit = std::filesystem::file_size(database) + (1 << 20);
    const std::string log = dir.write("full.log", std::string(limit, '.'));
    ToolExit run = Import(dir, dir.write("second.inp", GridDeck(2, 1000)), database, log, limit,
                          OverLimit::FailsWrite);
    const std::string output = readFileText(dir.file("output.txt"));
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.code, 3) << output;
    EXPECT_NE(output.find(log + ": the log could not be written whole; the database keeps its last commit"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find(" holds "), std::string::npos) << output;
    EXPECT_EQ(std::filesystem::file_size(log), limit);
    EXPECT_EQ(StoredNodes(database).size(), 13u);
}

// Each run is ended when one of its files first grows past a limit drawn
// from the sizes a whole import writes, from the template's first pages to
// the final commit.
TEST(K7importFileFaultsTest, ImportEndedAtAnyMomentLeavesNoFileOrADatabaseTheNextImportOpens)
{
    TempDir dir;
    const std::string deck = dir.write("grid.inp", GridDeck(20, 0));
    const std::string next = dir.write("next.inp", GridDeck(2, 500000));
    const std::string whole = dir.file("whole.db");
    ASSERT_EQ(Import(dir, deck, whole, dir.file("whole.log")).code, 0)
        << readFileText(dir.file("output.txt"));
    const auto size = std::filesystem::file_size(whole);

    std::mt19937 draw(30);
    std::uniform_int_distribution<rlim_t> limits(1024, size);
    int ended = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const rlim_t limit = limits(draw);
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string database = dir.file("run" + std::to_string(attempt) + ".db");
        const std::string log = database + ".log";
        ToolExit run = Import(dir, deck, database, log, limit);
        if (!run.exited)
        {
            EXPECT_EQ(run.signal, SIGXFSZ);
            ++ended;
        }
        if (!std::filesystem::exists(database))
            continue;
        ToolExit after = Import(dir, next, database, log);
        ASSERT_EQ(after.code, 0) << readFileText(dir.file("output.txt"));
        const std::vector<int32_t> ids = StoredNodes(database);
        // The next import's nodes, after all or none of the ended one's.
        EXPECT_TRUE(ids.size() == 4u || ids.size() == 404u) << ids.size();
    }
    EXPECT_GE(ended, 5);
}

// A file the user may not write is said to be so, before anything is
// imported, rather than found out at the first write.
TEST(K7importFileFaultsTest, ADatabaseThatCannotBeWrittenIsRefusedSayingSo)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    const std::string deck = dir.write("grid.inp", GridDeck(2, 0));
    ASSERT_EQ(Import(dir, deck, database, dir.file("first.log")).code, 0);
    const auto before = readFileText(database);
    // The superuser writes whatever the mode says: the import then runs as
    // an ordinary user, who may read the folder but not the file.
    const uid_t user = geteuid() == 0 ? 65534 : 0;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(database, std::filesystem::perms(0444));
    const std::string log = dir.write("anyone.log", "");
    std::filesystem::permissions(log, std::filesystem::perms(0666));

    // Another deck: the job check reads the file, the import cannot write it.
    const std::string other = dir.write("other.inp", GridDeck(2, 0));
    ToolExit run = Import(dir, other, database, log, 0, OverLimit::Ends, user);
    const std::string output = readFileText(dir.file("output.txt"));
    EXPECT_EQ(run.code, 1) << output;
    EXPECT_NE(output.find(database + " cannot be written"), std::string::npos) << output;
    EXPECT_EQ(output.find("integrity is in doubt"), std::string::npos) << output;
    EXPECT_EQ(readFileText(database), before);
}

// Pages of the record store other than its root information (the one
// large page), as a condition on kdb_page.
constexpr const char* kStorePages = "capacity < 100000 AND cur_size > 16";

// Damaged page bytes: the next import refuses the database, naming the file
// and the page, and the file is left as it was.
TEST(K7importFileFaultsTest, ADamagedPageRefusesTheDatabaseNamingThePage)
{
    const struct
    {
        const char* what;
        const char* data;
    } cases[] = {
        {"random bytes", "randomblob(length(data))"},
        {"zeroed", "zeroblob(length(data))"},
        {"null", "NULL"},
        {"cut to 16 bytes", "substr(data, 1, 16)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string database = dir.file("model.db");
        ASSERT_EQ(Import(dir, dir.write("a.inp", GridDeck(6, 0)), database, dir.file("a.log")).code, 0);
        EditFile(database, std::string("UPDATE kdb_page SET data = ") + c.data +
                               " WHERE id = (SELECT min(id) FROM kdb_page WHERE " + kStorePages + ")");
        const std::string before = readFileText(database);

        ToolExit run = Import(dir, dir.write("b.inp", GridDeck(2, 1000)), database, dir.file("b.log"));
        const std::string output = readFileText(dir.file("output.txt"));
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.code, 1) << output;
        EXPECT_NE(output.find(database + ": page "), std::string::npos) << output;
        EXPECT_NE(output.find("is damaged"), std::string::npos) << output;
        EXPECT_EQ(readFileText(database), before);
    }
}

// Pages of a file that carry no checksum and are not packed (as files made
// before checksums) and are shorter than their segments: the store hands out
// no address past a page's end, it says the database is damaged.
TEST(K7importFileFaultsTest, APageShorterThanItsSegmentIsDamagedNeverWrittenPast)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    ASSERT_EQ(Import(dir, dir.write("a.inp", GridDeck(6, 0)), database, dir.file("a.log")).code, 0);
    EditFile(database, std::string("UPDATE kdb_page SET data = substr(data, 1, 16), capacity = 16, cur_size = 16,"
                                   " checksum = NULL, packed = NULL WHERE ") +
                           kStorePages);

    ToolExit run = Import(dir, dir.write("b.inp", GridDeck(20, 1000)), database, dir.file("b.log"));
    const std::string output = readFileText(dir.file("output.txt"));
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << output;
    EXPECT_NE(output.find("The database is damaged: page "), std::string::npos) << output;
}

// A file made before pages carried checksums opens as before; once written,
// its pages carry them.
TEST(K7importFileFaultsTest, AFileWithoutPageChecksumsOpensAndGetsThem)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    ASSERT_EQ(Import(dir, dir.write("a.inp", GridDeck(3, 0)), database, dir.file("a.log")).code, 0);
    EditFile(database, "ALTER TABLE kdb_page DROP COLUMN checksum");
    EXPECT_EQ(StoredNodes(database).size(), 9u);
    ASSERT_EQ(Import(dir, dir.write("b.inp", GridDeck(2, 1000)), database, dir.file("b.log")).code, 0)
        << readFileText(dir.file("output.txt"));
    EXPECT_EQ(StoredNodes(database).size(), 13u);
    EditFile(database, "CREATE TABLE seen AS SELECT count(*) AS n FROM kdb_page WHERE checksum IS NOT NULL");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT n FROM seen", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
