// The example caller as a program: what it refuses, with which exit code,
// and that a refused run leaves no database behind.
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string err;
};

ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& args)
{
    std::string tool = std::string(F7_BUILD_DIR) + "/tools/k7import";
    std::vector<char*> argv;
    argv.push_back(tool.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string errPath = dir.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.err = readFileText(errPath);
    return run;
}

TEST(K7importTest, WrongArgumentsShowTheUsage)
{
    TempDir dir;
    ToolRun run = RunTool(dir, {"only-one"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: k7import DECK DATABASE [LOG]"), std::string::npos);
}

TEST(K7importTest, MalformedDeckIsRefusedBeforeTheDatabaseIsTouched)
{
    TempDir dir;
    std::string deck = dir.write("model.inp", "*NODE\n1, 0, 0, 0\n*ELEMENT\n1, 1\n");
    std::string database = dir.file("model.db");
    ToolRun run = RunTool(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(deck + ":3: *ELEMENT needs TYPE="), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(database));
    EXPECT_FALSE(std::filesystem::exists(database + ".log"));

    // An existing database is left as it was.
    std::string existing = dir.write("existing.db", "contents");
    run = RunTool(dir, {deck, existing, dir.file("run.log")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(readFileText(existing), "contents");
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.log")));
}

TEST(K7importTest, MissingDeckIsAnInputError)
{
    TempDir dir;
    ToolRun run = RunTool(dir, {dir.file("none.inp"), dir.file("model.db")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot open deck"), std::string::npos) << run.err;
}

TEST(K7importTest, MissingDatabaseIsMadeFromTheTemplateAndOtherPathsAreRefused)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string database = dir.file("new.db");
    ToolRun run = RunTool(dir, {deck, database});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(database));

    run = RunTool(dir, {deck, dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not a database file"), std::string::npos) << run.err;
}

TEST(K7importTest, DatabaseThatCannotBeMadeIsRefusedAndLeavesNothing)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    std::string database = dir.file("no-such-dir/new.db");
    ToolRun run = RunTool(dir, {deck, database, dir.file("new.log")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("could not be created"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(database));
}

TEST(K7importTest, DatabaseNameTooLongForTheImportIsRefused)
{
    TempDir dir;
    std::string deck = std::string(F7_SOURCE_DIR) + "/examples/cantilever.inp";
    ToolRun run = RunTool(dir, {deck, dir.path() + "/" + std::string(300, 'd')});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("database name"), std::string::npos) << run.err;
}

} // namespace
