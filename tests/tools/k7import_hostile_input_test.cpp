// The example caller on input a hostile or careless user gives it: decks
// the reader refuses, a log that is the database, a second deck of one file
// name, and what a creation ended half way left beside the database. Each is
// refused before the database is touched, or cleaned up.
#include "database_reads.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/template/template_database.h"
#include "feak7/database_entry.h"
#include "platform/kdb/database.h"
#include "platform/kdb/database_impl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A plate of one shell, node and element ids starting after first.
std::string PlateDeck(int first)
{
    std::string deck = "*NODE\n";
    static const char* const kCorners[] = {"0, 0", "1, 0", "1, 1", "0, 1"};
    for (int i = 1; i <= 4; ++i)
        deck += std::to_string(first + i) + ", " + kCorners[i - 1] + ", 0\n";
    deck += "*ELEMENT, TYPE=S4, ELSET=PLATE\n" + std::to_string(first + 1) + ", " + std::to_string(first + 1) +
            ", " + std::to_string(first + 2) + ", " + std::to_string(first + 3) + ", " + std::to_string(first + 4) +
            "\n*MATERIAL, NAME=STEEL" + std::to_string(first) + "\n*ELASTIC\n200000, 0.3\n"
            "*SHELL SECTION, ELSET=PLATE, MATERIAL=STEEL" + std::to_string(first) + "\n1.0\n";
    return deck;
}

TEST(K7importHostileInputTest, ADeckTheReaderRefusesEndsWithStatusTwoNamingTheFileAndLeavesNoDatabase)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    std::vector<std::pair<std::string, std::string>> cases = {
        {dir.write("big.inp", PlateDeck(2147483640) + "*NODE\n2147483647, 0, 0, 0\n"),
         dir.file("big.inp") + ":14: node id 2147483647 is above the largest id 2147483646"},
        {dir.write("hex.inp", "*NODE\n1, 0x10, 0, 0\n"), dir.file("hex.inp") + ":2: coordinate '0x10' is not a number"},
    };
    if (std::filesystem::exists("/proc/self/mem"))
        cases.push_back({dir.write("mem.inp", PlateDeck(0) + "*INCLUDE, INPUT=/proc/self/mem\n"),
                         "/proc/self/mem:1: the file cannot be read"});
    for (const auto& [deck, message] : cases)
    {
        K7importRun run = RunK7import(dir, {deck, database});
        EXPECT_EQ(run.exitCode, 2) << deck;
        EXPECT_EQ(run.err, "k7import: " + message + "\n");
        EXPECT_FALSE(std::filesystem::exists(database));
        EXPECT_FALSE(std::filesystem::exists(database + ".log"));
    }
}

// A template file that is a pipe nobody writes is refused as a template:
// the deck's refusal, which waits for the template's writer, comes at once,
// and a good deck is refused for its database, leaving nothing beside it.
TEST(K7importHostileInputTest, ATemplateFileThatIsAPipeHoldsNoRun)
{
    TempDir home;
    const std::string shipped = std::string(F7_BUILD_DIR) + "/data/template";
    std::filesystem::copy(shipped, home.file("template"));
    std::filesystem::remove(home.file("template/groups.txt"));
    ASSERT_EQ(::mkfifo(home.file("template/groups.txt").c_str(), 0644), 0);
    ScopedEnv k7home("K7_HOME", home.path().c_str());
    TempDir dir;
    const std::string database = dir.file("model.db");
    K7importRun run = RunK7import(dir, {dir.write("bad.inp", "*NODE\n1, 0, 0, x\n"), database});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "k7import: " + dir.file("bad.inp") + ":2: coordinate 'x' is not a number\n");
    run = RunK7import(dir, {dir.write("plate.inp", PlateDeck(0)), database});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE((run.out + run.err).find("groups.txt: is not a file"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.err.find("k7import: " + database + ": the database could not be created"), std::string::npos)
        << run.err;
    run = RunBuiltTool("k7newdb", dir, {database});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(database + ".log"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("model.db", 0), std::string::npos) << entry.path();
}

TEST(K7importHostileInputTest, ALogThatIsTheDatabaseUnderAnySpellingIsRefused)
{
    TempDir dir;
    const std::string deck = dir.write("plate.inp", PlateDeck(0));
    const std::string database = dir.file("model.db");
    // Not made yet, then made.
    K7importRun run = RunK7import(dir, {deck, database, database});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "k7import: the log " + database + " is the database " + database + "\n");
    EXPECT_FALSE(std::filesystem::exists(database));
    // A link to the database that is not made yet, as the log or as the
    // database beside a log of the path it names.
    std::filesystem::create_symlink("model.db", dir.file("ahead.log"));
    std::filesystem::create_symlink("ahead.log", dir.file("chain.log"));
    std::filesystem::create_symlink("plain.log", dir.file("ahead.db"));
    const std::pair<std::string, std::string> ahead[] = {
        {database, dir.file("ahead.log")}, {database, dir.file("chain.log")},
        {dir.file("ahead.db"), dir.file("plain.log")}};
    for (const auto& [named, log] : ahead)
    {
        run = RunK7import(dir, {deck, named, log});
        EXPECT_EQ(run.exitCode, 2) << log;
        EXPECT_EQ(run.err, "k7import: the log " + log + " is the database " + named + "\n");
        EXPECT_FALSE(std::filesystem::exists(database));
        EXPECT_FALSE(std::filesystem::exists(dir.file("plain.log")));
    }

    ASSERT_EQ(RunK7import(dir, {deck, database}).exitCode, 0);
    const std::string stored = readFileText(database);
    std::filesystem::create_directories(dir.file("sub"));
    std::filesystem::create_hard_link(database, dir.file("linked.db"));
    for (const std::string& log : {dir.path() + "/./model.db", dir.path() + "/sub/../model.db", dir.file("linked.db"),
                                   dir.file("ahead.log")})
    {
        run = RunK7import(dir, {dir.write("other.inp", PlateDeck(100)), database, log});
        EXPECT_EQ(run.exitCode, 2) << log;
        EXPECT_NE(run.err.find("is the database"), std::string::npos) << run.err;
        // Not opened: not a byte changed.
        EXPECT_TRUE(readFileText(database) == stored) << log;
    }
}

// k7import with args, pausing before it opens its log: turn() runs there.
// Whether the run paused in *paused.
K7importRun RunTurningTheLog(const TempDir& dir, const std::vector<std::string>& args,
                             const std::function<void()>& turn, bool* paused)
{
    *paused = false;
    K7importRun run;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return run;
    const std::string tool = std::string(F7_BUILD_DIR) + "/tools/k7import";
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = dir.file("turn.out"), err = dir.file("turn.err");
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(ends[0]);
        setenv("K7IMPORT_TEST_PAUSE_FD", std::to_string(ends[1]).c_str(), 1);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(ends[1]);
    char byte = 0;
    if (pid > 0 && read(ends[0], &byte, 1) == 1)
    {
        *paused = true;
        turn();
        if (write(ends[0], &byte, 1) != 1)
            ADD_FAILURE() << "the run did not wait for the turn";
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    close(ends[0]);
    run.out = readFileText(out);
    run.err = readFileText(err);
    return run;
}

// The log's link turned, after the checks of its path and before its open,
// to the database not made yet or to a file the engine writes beside the
// database: what was opened is refused, no file the run made is left at
// that name, and a database that was there is as it was.
TEST(K7importHostileInputTest, ALogTurnedToTheDatabaseOrAFileBesideItAfterItsChecksIsRefusedLeavingNothing)
{
    const struct
    {
        const char* target;
        bool databaseMade;
        const char* says;
    } cases[] = {
        {"model.db", false, " is the database "},
        {"model.db-journal", true, " is a file the database engine writes beside "},
        {"model.db-journal", false, " is a file the database engine writes beside "},
        {"model.db.new-1-0123456789abcdef", false, " is a file the database engine writes beside "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.target) + (c.databaseMade ? " of a database" : " of no database yet"));
        TempDir dir;
        const std::string database = dir.file("model.db");
        std::string before;
        if (c.databaseMade)
        {
            ASSERT_EQ(RunK7import(dir, {dir.write("first.inp", PlateDeck(100)), database}).exitCode, 0);
            before = readFileText(database);
        }
        const std::string log = dir.file("turn.log");
        std::filesystem::create_symlink("plain.log", log);
        bool paused = false;
        const K7importRun run = RunTurningTheLog(
            dir, {dir.write("plate.inp", PlateDeck(0)), database, log},
            [&] {
                std::filesystem::remove(log);
                std::filesystem::create_symlink(c.target, log);
            },
            &paused);
        EXPECT_TRUE(paused);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("the log " + log + c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file(c.target)));
        EXPECT_FALSE(std::filesystem::exists(dir.file("plain.log")));
        if (c.databaseMade)
        {
            EXPECT_TRUE(readFileText(database) == before);
        }
    }
}

// The log is appended to: a file of the deck as the log would lose the
// deck its text.
TEST(K7importHostileInputTest, ALogThatIsAFileOfTheDeckIsRefused)
{
    TempDir dir;
    const std::string part = dir.write("part.inp", "*NODE\n100, 5, 5, 5\n");
    const std::string deck = dir.write("plate.inp", PlateDeck(0) + "*INCLUDE, INPUT=part.inp\n");
    std::filesystem::create_symlink("plate.inp", dir.file("linked.log"));
    const std::string database = dir.file("model.db");
    const std::pair<std::string, std::string> cases[] = {
        {deck, deck}, {dir.file("linked.log"), deck}, {dir.path() + "/./part.inp", dir.path() + "/part.inp"}};
    for (const auto& [log, file] : cases)
    {
        const std::string before = readFileText(file);
        K7importRun run = RunK7import(dir, {deck, database, log});
        EXPECT_EQ(run.exitCode, 2) << log;
        EXPECT_EQ(run.err, "k7import: the log " + log + " is the deck file " + file + "\n");
        EXPECT_EQ(readFileText(file), before);
        EXPECT_FALSE(std::filesystem::exists(database));
    }
}

// The reader's warnings quote the deck; what they quote is no failure of
// the import.
TEST(K7importHostileInputTest, WarningsThatQuoteFailureTextsDoNotFailTheRun)
{
    TempDir dir;
    const std::string deck = dir.write("duplicate node id exists.inp",
                                       PlateDeck(0) + "*ERROR IN CREATING\n1\n*FAILED WITH CODE\n");
    const std::string database = dir.file("model.db");
    K7importRun run = RunK7import(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string log = readFileText(database + ".log");
    EXPECT_NE(log.find("WARNING: " + deck + ":13: *ERROR IN CREATING is not read"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: " + deck + ":15: *FAILED WITH CODE is not read"), std::string::npos) << log;
    EXPECT_EQ(ReadCounts(database).elements, 1);
}

TEST(K7importHostileInputTest, ASecondDeckOfOneFileNameIsRefusedNamingTheJob)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    const std::string first = dir.write("a/model.inp", PlateDeck(0));
    const std::string second = dir.write("b/model.inp", PlateDeck(100));
    const std::string database = dir.file("x.db");
    ASSERT_EQ(RunK7import(dir, {first, database}).exitCode, 0);
    const K7DatabaseCounts stored = ReadCounts(database);
    const std::string log = readFileText(database + ".log");

    for (const std::string& deck : {second, first})
    {
        K7importRun run = RunK7import(dir, {deck, database});
        EXPECT_EQ(run.exitCode, 2) << deck;
        EXPECT_EQ(run.err, "k7import: " + database +
                               " holds the job model already, from a deck of the same file name; the deck is not "
                               "imported\n");
        const K7DatabaseCounts after = ReadCounts(database);
        EXPECT_EQ(std::memcmp(&stored, &after, sizeof after), 0);
        EXPECT_EQ(readFileText(database + ".log"), log);
    }
    // Under another file name the deck imports.
    K7importRun run = RunK7import(dir, {dir.write("b/other.inp", PlateDeck(100)), database});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A database file at path that bears mark in its header, as a creation
// marks the file it is writing.
void MarkedDatabase(const std::string& path, int32_t mark)
{
    ASSERT_EQ(K7CreateDatabase(path.c_str()), 0);
    Database db;
    ASSERT_EQ(KdbSession::openDb(&db, path.c_str(), KdfOpenUpdate, nullptr), KdbResult::Success);
    ASSERT_EQ(db.setFileMark(mark), KdbResult::Success);
    ASSERT_EQ(db.commit(), KdbResult::Success);
    KdbSession::close(&db);
    ASSERT_EQ(Database::fileMark(path.c_str()), mark);
}

// Only what the library can prove it left goes: a temporary file that holds
// the creation's mark and that no process holds locked. A user's file of
// such a name, a live creation's file (in whatever PID namespace), a file
// without the mark, and another database's leftovers stay.
TEST(K7importHostileInputTest, WhatAnEndedCreationLeftIsRemovedOnlyWhenMarkedAndHeldByNobody)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    const std::string ended = database + ".new-999999-0123456789abcdef";
    const std::string live = database + ".new-999998-fedcba9876543210";
    const std::string users = database + ".new-20240101";
    const std::string other = dir.file("other.db.new-999999-0123456789abcdef");
    MarkedDatabase(ended, kTemplateTemporaryMark);
    MarkedDatabase(live, kTemplateTemporaryMark);
    MarkedDatabase(other, kTemplateTemporaryMark);
    ASSERT_EQ(K7CreateDatabase(users.c_str()), 0);
    dir.write(std::filesystem::path(ended).filename().string() + "-journal", "left");
    dir.write("model.db.new-x", "left");
    // A creation that runs holds its file locked.
    const int held = open(live.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_EQ(RunK7import(dir, {dir.write("plate.inp", PlateDeck(0)), database}).exitCode, 0);
    close(held);
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_FALSE(std::filesystem::exists(ended + "-journal"));
    for (const std::string& stays : {live, users, other, database + ".new-x"})
        EXPECT_TRUE(std::filesystem::exists(stays)) << stays;
    EXPECT_EQ(ReadCounts(users).groups, 1) << "the user's database is whole";
}

// A marked leftover that another program reads or writes through the
// engine's own locks, without the creation's flock, is held: it stays, with
// the writer's journal beside it.
TEST(K7importHostileInputTest, AMarkedLeftoverThatALiveReaderOrWriterHoldsStays)
{
    const struct
    {
        const char* what;
        const char* sql;
        bool journal;
    } cases[] = {
        {"writer", "BEGIN IMMEDIATE; CREATE TABLE held(x); INSERT INTO held VALUES(1);", true},
        {"reader", "BEGIN; SELECT count(*) FROM sqlite_master;", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string database = dir.file("model.db");
        const std::string held = database + ".new-999999-0123456789abcdef";
        MarkedDatabase(held, kTemplateTemporaryMark);
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        const pid_t holder = fork();
        if (holder == 0)
        {
            close(ready[0]);
            close(done[1]);
            sqlite3* db = nullptr;
            const bool holding = sqlite3_open(held.c_str(), &db) == SQLITE_OK &&
                                 sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            char byte = holding ? 'y' : 'n';
            if (write(ready[1], &byte, 1) == 1)
                (void)!read(done[0], &byte, 1);
            _exit(holding ? 0 : 1);
        }
        ASSERT_GT(holder, 0);
        close(ready[1]);
        close(done[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y');
        EXPECT_EQ(std::filesystem::exists(held + "-journal"), c.journal);

        const K7importRun run = RunK7import(dir, {dir.write("plate.inp", PlateDeck(0)), database});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(std::filesystem::exists(held));
        EXPECT_EQ(std::filesystem::exists(held + "-journal"), c.journal);
        close(done[1]);
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, 0), holder);
        EXPECT_EQ(status, 0);
    }
}

// A writer of the database in a process of its own, which ends with no
// commit and no close once work (true when it did what it should) is done.
void EndWriter(const std::function<bool()>& work)
{
    const pid_t writer = fork();
    if (writer == 0)
        _exit(work() ? 0 : 2);
    ASSERT_GT(writer, 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_EQ(status, 0);
}

// Such a writer, another program through SQLite alone, that ends after
// sql, its journal or log left beside the file.
void EndWriterAfter(const std::string& database, const char* sql)
{
    EndWriter([&] {
        sqlite3* db = nullptr;
        return sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    });
}

constexpr const char* kCutWithoutFirstPage = "PRAGMA cache_size=1; BEGIN; DELETE FROM kdb_page; DELETE FROM e_Group;";
constexpr const char* kCutWithFirstPage =
    "PRAGMA cache_size=1; BEGIN; CREATE TABLE held(x); DELETE FROM kdb_page; DELETE FROM e_Group;";

// Such a writer's hot journal (the file holds half of the change). By
// default its transaction has not changed the first page.
void LeaveHotJournal(const std::string& database, const char* sql = kCutWithoutFirstPage)
{
    EndWriterAfter(database, sql);
    ASSERT_TRUE(std::filesystem::exists(database + "-journal"));
}

// The same change by the engine's own writer, which ends half way.
void LeaveEnginesHotJournal(const std::string& database)
{
    const std::string before = readFileText(database);
    EndWriter([&] {
        auto* db = new Database;  // never closed
        return KdbSession::openDb(db, database.c_str(), KdfOpenUpdate, nullptr) == KdbResult::Success &&
               sqlite3_exec(db->impl().db, "PRAGMA cache_size=1; DELETE FROM kdb_page; DELETE FROM e_Group;", nullptr,
                            nullptr, nullptr) == SQLITE_OK;
    });
    ASSERT_TRUE(std::filesystem::exists(database + "-journal"));
    ASSERT_FALSE(readFileText(database) == before) << "the file holds half of the change";
}

// The page numbers of the records in the first part of a rollback journal,
// with where each copy starts.
std::vector<std::pair<uint32_t, size_t>> JournalRecords(const std::string& journal)
{
    const std::string bytes = readFileText(journal);
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    std::vector<std::pair<uint32_t, size_t>> records;
    if (bytes.size() < 28)
        return records;
    const size_t sector = word(20), page = word(24);
    for (size_t at = sector; at + 8 + page <= bytes.size() && word(at) != 0; at += page + 8)
        records.push_back({word(at), at + 4});
    return records;
}

// A read of a database whose writer ended half way finds its last commit:
// the journal is played back first, as a writer's open plays it.
TEST(K7importHostileInputTest, AReadAfterAWriterEndedHalfWayFindsTheLastCommit)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    ASSERT_EQ(RunK7import(dir, {dir.write("plate.inp", PlateDeck(0)), database}).exitCode, 0);
    const K7DatabaseCounts before = ReadCounts(database);
    LeaveEnginesHotJournal(database);
    const K7DatabaseCounts after = ReadCounts(database);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_FALSE(std::filesystem::exists(database + "-journal"));
    EXPECT_EQ(RunK7import(dir, {dir.write("again.inp", PlateDeck(100)), database}).exitCode, 0);
}

// Nodes that make a database larger than the plate's.
std::string ManyNodes()
{
    std::string nodes = "*NODE\n";
    for (int id = 1000; id < 3000; ++id)
        nodes += std::to_string(id) + ", " + std::to_string(id) + ", 0, 0\n";
    return nodes;
}

// A database of deck at path whose writer ended half way, through SQLite
// alone: sql runs first, with a commit, then the transaction that is cut.
void OtherDatabaseEnded(const TempDir& dir, const std::string& path, const std::string& deck, const char* first,
                        const char* cut)
{
    ASSERT_EQ(RunK7import(dir, {dir.write(std::filesystem::path(path).stem().string() + ".inp", deck), path}).exitCode,
              0);
    if (first)
        EndWriterAfter(path, first);
    EndWriterAfter(path, cut);
}

// Another database's journal or write-ahead log beside a database, hot as
// its writer left it, is not played into it, nor is a file that is no
// journal or log: the job check's read refuses the database naming it, and
// the file and that journal or log stay byte for byte. Without it the
// database is whole.
TEST(K7importHostileInputTest, AJournalThatIsNotTheDatabasesIsNotPlayedIntoIt)
{
    const struct
    {
        const char* what;
        const char* suffix;
        // Puts the hostile file beside base (other: a database's path to use).
        std::function<void(const TempDir&, const std::string& base, const std::string& other)> make;
    } cases[] = {
        {"another database's journal with its first page", "-journal",
         [](const TempDir& dir, const std::string&, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100), nullptr, kCutWithFirstPage);
         }},
        {"another database's journal without its first page", "-journal",
         [](const TempDir& dir, const std::string&, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100) + ManyNodes(), nullptr, kCutWithoutFirstPage);
         }},
        {"another database's journal without its first page, of as many pages", "-journal",
         [](const TempDir& dir, const std::string& base, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100), nullptr, kCutWithoutFirstPage);
             for (const auto& [page, at] : JournalRecords(other + "-journal"))
                 ASSERT_NE(page, 1u);
             ASSERT_EQ(std::filesystem::file_size(other), std::filesystem::file_size(base));
         }},
        {"a journal of a database without an identity", "-journal",
         [](const TempDir& dir, const std::string&, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100), "PRAGMA user_version=0", kCutWithFirstPage);
         }},
        {"another database's journal, its identity made 0", "-journal",
         [](const TempDir& dir, const std::string&, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100), nullptr, kCutWithFirstPage);
             const std::string journal = other + "-journal";
             std::string bytes = readFileText(journal);
             bool zeroed = false;
             for (const auto& [page, at] : JournalRecords(journal))
                 if (page == 1) {
                     bytes.replace(at + 60, 4, 4, '\0');
                     zeroed = true;
                 }
             ASSERT_TRUE(zeroed);
             dir.write("s1.db-journal", bytes);
         }},
        {"a text", "-journal",
         [](const TempDir& dir, const std::string&, const std::string&) { dir.write("base.db-journal", "notes\n"); }},
        {"another database's write-ahead log", "-wal",
         [](const TempDir& dir, const std::string&, const std::string& other) {
             OtherDatabaseEnded(dir, other, PlateDeck(100), nullptr, "PRAGMA journal_mode=WAL; VACUUM;");
         }},
        {"a text at the log's name", "-wal",
         [](const TempDir& dir, const std::string&, const std::string&) { dir.write("base.db-wal", "notes\n"); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string base = dir.file("base.db"), beside = base + c.suffix, other = dir.file("s1.db");
        const std::string deck = dir.write("base.inp", PlateDeck(0));
        ASSERT_EQ(RunK7import(dir, {deck, base}).exitCode, 0);
        c.make(dir, base, other);
        if (std::filesystem::exists(other + c.suffix))
            std::filesystem::rename(other + c.suffix, beside);
        ASSERT_TRUE(std::filesystem::exists(beside));
        const std::string bytes = readFileText(base), besideBytes = readFileText(beside);

        K7importRun run = RunK7import(dir, {deck, base});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(beside + " is not a journal of " + base), std::string::npos) << run.err;
        EXPECT_TRUE(readFileText(base) == bytes);
        EXPECT_TRUE(readFileText(beside) == besideBytes);
        K7DatabaseCounts counts{};
        EXPECT_NE(K7ReadDatabaseCounts(base.c_str(), &counts), 0);
        EXPECT_TRUE(readFileText(base) == bytes);
        EXPECT_FALSE(std::filesystem::exists(base + "-shm"));

        std::filesystem::remove(beside);
        run = RunK7import(dir, {deck, base});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("holds the job base already"), std::string::npos) << run.err;
        EXPECT_EQ(ReadCounts(base).elements, 1);
        EXPECT_EQ(ReadCounts(base).groups, 2) << "default_group and PLATE, without the other database's";
    }
}

// A journal or log beside a name that holds no file, left by a writer of a
// database deleted since, belongs to nothing: the new database at that
// name, made by either tool, is the template's, and the journal or log is
// gone.
TEST(K7importHostileInputTest, AnOrphanJournalIsNotPlayedIntoANewDatabase)
{
    std::string old = PlateDeck(0);
    for (size_t at; (at = old.find("ELSET=PLATE")) != std::string::npos;)
        old.replace(at, 11, "ELSET=OLD");
    for (const char* suffix : {"-journal", "-wal"})
        for (const bool import : {true, false})
        {
            SCOPED_TRACE(std::string(suffix) + (import ? " k7import" : " k7newdb"));
            TempDir dir;
            const std::string database = dir.file("model.db");
            ASSERT_EQ(RunK7import(dir, {dir.write("plate.inp", old), database}).exitCode, 0);
            if (std::strcmp(suffix, "-wal") == 0)
                EndWriterAfter(database, "PRAGMA journal_mode=WAL; VACUUM;");
            else
                LeaveHotJournal(database);
            ASSERT_TRUE(std::filesystem::exists(database + suffix));
            std::filesystem::remove(database);
            std::filesystem::remove(database + "-shm");

            K7importRun run = import ? RunK7import(dir, {dir.write("again.inp", PlateDeck(100)), database})
                                     : RunBuiltTool("k7newdb", dir, {database});
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_FALSE(std::filesystem::exists(database + suffix));
            // Only this run's model: the deleted database's is not in it.
            const K7DatabaseCounts counts = ReadCounts(database);
            EXPECT_EQ(counts.nodes, import ? 4 : 0);
            EXPECT_EQ(counts.elements, import ? 1 : 0);
            EXPECT_EQ(counts.groups, import ? 2 : 1) << "default_group, PLATE, without the deleted database's OLD";
            int found = -1;
            EXPECT_EQ(K7FindJob(database.c_str(), 0, "plate", &found), 0);
            EXPECT_EQ(found, 0);
        }
}

// A database kept with a write-ahead log (another program put it in that
// mode): the job check's read, and any read, leaves no log and no log index
// beside it, and finds what it holds.
TEST(K7importHostileInputTest, AReadOfADatabaseKeptWithAWriteAheadLogLeavesNothingBesideIt)
{
    TempDir dir;
    const std::string database = dir.file("model.db");
    const std::string deck = dir.write("plate.inp", PlateDeck(0));
    ASSERT_EQ(RunK7import(dir, {deck, database}).exitCode, 0);
    EndWriterAfter(database, "PRAGMA journal_mode=WAL;");
    std::filesystem::remove(database + "-wal");
    std::filesystem::remove(database + "-shm");
    auto nothingBeside = [&] {
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(std::filesystem::exists(database + suffix)) << suffix;
    };
    int found = 0;
    EXPECT_EQ(K7FindJob(database.c_str(), 0, "plate", &found), 0);
    EXPECT_EQ(found, 1);
    nothingBeside();
    EXPECT_EQ(ReadCounts(database).elements, 1);
    nothingBeside();
    const K7importRun run = RunK7import(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("holds the job plate already"), std::string::npos) << run.err;
    nothingBeside();
}

// Only the engine's journal or log goes from beside a name that holds no
// file: a user's file at the journal's or the log's name stays, and no
// database is made beside it, since the engine would take it as its
// journal or log (and remove it).
TEST(K7importHostileInputTest, AUsersFileAtTheJournalNameStaysAndNoDatabaseIsMade)
{
    const struct
    {
        const char* what;
        const char* text;  // null: a link to notes.txt
    } cases[] = {{"text", "my notes\n"}, {"empty", ""}, {"link", nullptr}};
    const struct
    {
        const char* suffix;
        const char* says;
    } names[] = {{"-journal", ": a file that is not the engine's journal"},
                 {"-wal", ": a file that is not the engine's write-ahead log"}};
    for (const auto& name : names)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(name.suffix) + " " + c.what);
            TempDir dir;
            const std::string database = dir.file("model.db");
            const std::string journal = database + name.suffix;
            const std::string notes = dir.write("notes.txt", "my notes\n");
            if (c.text)
                dir.write(std::string("model.db") + name.suffix, c.text);
            else
                std::filesystem::create_symlink("notes.txt", journal);
            K7importRun run = RunK7import(dir, {dir.write("plate.inp", PlateDeck(0)), database});
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_NE(run.err.find("k7import: " + journal + name.says), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(database + ".log"));
            run = RunBuiltTool("k7newdb", dir, {database});
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_FALSE(std::filesystem::exists(database));
            EXPECT_EQ(std::filesystem::is_symlink(journal), c.text == nullptr);
            EXPECT_EQ(readFileText(journal), c.text ? c.text : "my notes\n");
            EXPECT_EQ(readFileText(notes), "my notes\n");
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
        }
}

// A long file name gets its database: the temporary file beside it and its
// journal fit the file system's limit of 255 bytes. A name without room for
// the engine's journal is made by the library but refused by the tool,
// which could not commit to it.
TEST(K7importHostileInputTest, ALongDatabaseNameGetsItsDatabase)
{
    TempDir dir;
    const std::string deck = dir.write("plate.inp", PlateDeck(0));
    // Names in the working directory, as a user gives them.
    const std::string longest(247, 'd');
    K7importRun run = RunBuiltToolIn("k7import", dir, {deck, longest, "d.log"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(longest + " holds 4 nodes, 1 element"), std::string::npos) << run.out;

    const std::string made(249, 'e');
    run = RunBuiltToolIn("k7newdb", dir, {made});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(made)));

    const std::string tooLong(248, 'f');
    run = RunBuiltToolIn("k7import", dir, {deck, tooLong, "f.log"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the engine's journal beside it leaves room for 247"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file(tooLong)));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();

    // The whole path, as given, has at most 255 characters.
    const std::string folder(200, 'g');
    std::filesystem::create_directories(dir.file(folder));
    const std::string fullest = folder + "/" + std::string(54, 'h');
    run = RunBuiltToolIn("k7import", dir, {deck, fullest, "g.log"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = RunBuiltToolIn("k7import", dir, {deck, fullest + "h", "h.log"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "k7import: the database name must have 1 to 255 characters\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file(fullest + "h")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("h.log")));
}

} // namespace
