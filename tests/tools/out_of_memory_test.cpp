// The example callers when memory runs out, at allocations chosen over the
// whole run (the template's writer, the reader, the making of the model,
// the import, the read-backs): each run either does all its work or ends
// with exit code 4 and one line that says it ran out of memory, leaving
// nothing it made; an existing database keeps its last commit.
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kExitOutOfMemory = 4;
// Runs of each sweep, spread evenly over the allocations that the run
// makes after the program has loaded.
constexpr long kPoints = 60;

// A run of the tool with its allocation of number at (counted from the
// program's start) failing; 0: none.
K7importRun RunFailingAt(const std::string& tool, const TempDir& dir, const std::vector<std::string>& args,
                         long at)
{
    ScopedEnv preload("LD_PRELOAD", F7_FAILING_NEW);
    ScopedEnv fail("F7_FAIL_NEW_AT", std::to_string(at).c_str());
    return RunBuiltTool(tool, dir, args);
}

// The allocations that a run of the tool makes.
long Allocations(const std::string& tool, const TempDir& dir, const std::vector<std::string>& args)
{
    ScopedEnv preload("LD_PRELOAD", F7_FAILING_NEW);
    ScopedEnv count("F7_COUNT_NEW_TO", dir.file("count").c_str());
    RunBuiltTool(tool, dir, args);
    const std::string text = readFileText(dir.file("count"));
    std::filesystem::remove(dir.file("count"));
    return text.empty() ? 0 : std::stol(text);
}

// The allocations to fail: from the first after the program has loaded (a
// run given no arguments makes only those of the loading) to the last of
// a whole run.
std::vector<long> Points(const std::string& tool, const TempDir& dir, const std::vector<std::string>& args)
{
    const long loaded = Allocations(tool, dir, {});
    const long whole = Allocations(tool, dir, args);
    EXPECT_GT(whole, loaded);
    std::vector<long> points;
    for (long i = 0; i < kPoints; ++i)
        points.push_back(loaded + 1 + (whole - loaded - 1) * i / (kPoints - 1));
    return points;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The one line of a run out of memory, which is the run's last; what the
// run was doing, as the line says it.
std::string OutOfMemoryLine(const K7importRun& run, const std::string& tool)
{
    const std::string start = tool + ": the run ran out of memory";
    const std::vector<std::string> lines = Lines(run.err);
    int saying = 0;
    for (const std::string& line : lines)
        saying += line.find("memory") != std::string::npos ? 1 : 0;
    EXPECT_EQ(saying, 1) << run.err;
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return "";
    EXPECT_EQ(lines.back().rfind(start, 0), 0u) << run.err;
    return lines.back().substr(std::min(start.size(), lines.back().size()));
}

// The files of dir whose names start with name: the database, its journal,
// its log and its temporary files.
std::vector<std::string> FilesOf(const TempDir& dir, const std::string& name)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind(name, 0) == 0)
            files.push_back(entry.path().filename().string());
    return files;
}

const std::string kDeck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";

#define SKIP_UNDER_SANITIZERS()                                                                         \
    if (F7_TEST_ASAN)                                                                                   \
    GTEST_SKIP() << "the sanitizer's runtime must come first in the program's libraries"

TEST(OutOfMemory, AnImportIntoANewDatabaseEndsWithItsLineAndLeavesNothing)
{
    SKIP_UNDER_SANITIZERS();
    TempDir dir;
    const std::string database = dir.file("x.db");
    const std::vector<long> points = Points("k7import", dir, {kDeck, database});
    for (const std::string& name : FilesOf(dir, "x.db"))
        std::filesystem::remove(dir.file(name));
    std::set<std::string> doing;
    for (const long at : points)
    {
        SCOPED_TRACE("allocation " + std::to_string(at));
        const K7importRun run = RunFailingAt("k7import", dir, {kDeck, database}, at);
        if (run.exitCode == 0)
        {
            EXPECT_NE(run.out.find("holds 20 nodes, 4 elements"), std::string::npos) << run.out;
            for (const std::string& name : FilesOf(dir, "x.db"))
                std::filesystem::remove(dir.file(name));
            continue;
        }
        ASSERT_EQ(run.exitCode, kExitOutOfMemory) << run.err;
        const std::string line = OutOfMemoryLine(run, "k7import");
        doing.insert(line.substr(0, line.find(';')));
        if (line == " after the import; the import is committed to " + database)
        {
            // The summary's read-back: the database and its log are the import's.
            EXPECT_EQ(FilesOf(dir, "x.db"), (std::vector<std::string>{"x.db", "x.db.log"}));
            for (const std::string& name : FilesOf(dir, "x.db"))
                std::filesystem::remove(dir.file(name));
            continue;
        }
        // Before the program has the names, its line names nothing.
        if (line.find(';') != std::string::npos) {
            EXPECT_EQ(line.substr(line.find(';') + 1), " " + database + " is not made") << line;
        }
        EXPECT_EQ(FilesOf(dir, "x.db"), std::vector<std::string>());
    }
    // The sweep reaches the reading of the deck and the import itself.
    EXPECT_EQ(doing.count(" while the deck was read"), 1u);
    EXPECT_EQ(doing.count(" during the import"), 1u);
}

TEST(OutOfMemory, AnImportIntoADatabaseThereLeavesItAtItsLastCommit)
{
    SKIP_UNDER_SANITIZERS();
    TempDir dir;
    const std::string database = dir.file("x.db");
    const std::string plate = dir.write("plate.inp", "*NODE\n101, 0, 0, 0\n102, 1, 0, 0\n103, 1, 1, 0\n"
                                                     "104, 0, 1, 0\n*ELEMENT, TYPE=S4, ELSET=PLATE\n"
                                                     "101, 101, 102, 103, 104\n*MATERIAL, NAME=ALU\n*ELASTIC\n"
                                                     "70000, 0.3\n*SHELL SECTION, ELSET=PLATE, MATERIAL=ALU\n1.0\n");
    ASSERT_EQ(RunK7import(dir, {plate, database}).exitCode, 0);
    const std::string before = readFileText(database);
    std::filesystem::copy_file(database, dir.file("kept.db"));
    std::filesystem::remove(database + ".log");
    const std::vector<long> points = Points("k7import", dir, {kDeck, database});
    int ended = 0;
    for (const long at : points)
    {
        SCOPED_TRACE("allocation " + std::to_string(at));
        std::filesystem::remove(database + ".log");
        std::filesystem::copy_file(dir.file("kept.db"), database, std::filesystem::copy_options::overwrite_existing);
        const K7importRun run = RunFailingAt("k7import", dir, {kDeck, database}, at);
        if (run.exitCode == 0)
            continue;
        ASSERT_EQ(run.exitCode, kExitOutOfMemory) << run.err;
        const std::string line = OutOfMemoryLine(run, "k7import");
        if (line == " after the import; the import is committed to " + database)
            continue;
        ++ended;
        if (line.find(';') != std::string::npos) {
            EXPECT_EQ(line.substr(line.find(';') + 1), " " + database + " keeps its last commit") << line;
        }
        EXPECT_TRUE(readFileText(database) == before) << line;
        EXPECT_EQ(FilesOf(dir, "x.db"), std::vector<std::string>{"x.db"});
    }
    EXPECT_GT(ended, 0);
}

TEST(OutOfMemory, ANewDatabaseOfK7newdbIsMadeWholeOrNotAtAll)
{
    SKIP_UNDER_SANITIZERS();
    TempDir dir;
    const std::string database = dir.file("n.db");
    const std::vector<long> points = Points("k7newdb", dir, {database});
    int ended = 0;
    for (const long at : points)
    {
        SCOPED_TRACE("allocation " + std::to_string(at));
        std::filesystem::remove(database);
        const K7importRun run = RunFailingAt("k7newdb", dir, {database}, at);
        if (run.exitCode == 0)
        {
            EXPECT_EQ(FilesOf(dir, "n.db"), std::vector<std::string>{"n.db"});
            continue;
        }
        ASSERT_EQ(run.exitCode, kExitOutOfMemory) << run.err;
        ++ended;
        EXPECT_EQ(OutOfMemoryLine(run, "k7newdb"), "; " + database + " is not made");
        EXPECT_EQ(FilesOf(dir, "n.db"), std::vector<std::string>());
    }
    EXPECT_GT(ended, 0);
}

// The interpreter's entries let nothing out either: memory that runs out
// under them is the interpreter's own error, which k7kcl reports.
TEST(OutOfMemory, AScriptOfK7kclEndsWithTheInterpretersError)
{
    SKIP_UNDER_SANITIZERS();
    TempDir dir;
    const std::string script = std::string(F7_SOURCE_DIR) + "/examples/kcl/demo.kcl";
    int ended = 0;
    for (const long at : Points("k7kcl", dir, {script}))
    {
        SCOPED_TRACE("allocation " + std::to_string(at));
        const K7importRun run = RunFailingAt("k7kcl", dir, {script}, at);
        if (run.exitCode == 0)
            continue;
        ++ended;
        EXPECT_TRUE(run.exitCode == 1 || run.exitCode == 2) << run.exitCode;
        EXPECT_NE(run.err.find("Out of memory"), std::string::npos) << run.err;
    }
    EXPECT_GT(ended, 0);
}

} // namespace
