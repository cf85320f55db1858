/*
 * Runs k7kcl as a separate process on the shipped example scripts and on small faulty ones. The
 * examples must match their stored output in full with nothing on standard error. The rest fixes
 * the exit statuses, 1 for an error reported from a script and 2 when there is no script to open,
 * and the wording and place of the messages.
 */
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// The script runner run as a process: what it prints and how it exits.

namespace {

// Has no extension, so the test can add ".kcl" or ".expected.out" or pass it as it is.
const std::string kDemo = std::string(F7_SOURCE_DIR) + "/examples/kcl/demo";

TEST(K7kcl, TheDemoPrintsItsExpectedLinesAndSucceeds)
{
    TempDir dir;
    // ".kcl" is added when the name has none.
    for (const std::string& script : {kDemo + ".kcl", kDemo}) {
        const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
        EXPECT_EQ(run.exitCode, 0) << script << "\n" << run.err;
        EXPECT_EQ(run.out, readFileText(kDemo + ".expected.out")) << script;
        EXPECT_EQ(run.err, "");
    }
}

TEST(K7kcl, TheLibraryExampleCompilesItsLibraryAndCallsItsFunctions)
{
    const std::string examples = std::string(F7_SOURCE_DIR) + "/examples/kcl/";
    TempDir dir;
    // The script finds its library source beside it in the working directory.
    for (const char* file : {"library.kcl", "shapes.kcl"})
        dir.write(file, readFileText(examples + file));
    const K7importRun run = RunBuiltToolIn("k7kcl", dir, {"library.kcl"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, readFileText(examples + "library.expected.out"));
    EXPECT_EQ(run.err, "");
    const std::string library = readFileText(dir.file("shapes.klb"));
    // Guards the copy below, which reads two 32-bit words, 8 bytes, from the start of the file.
    ASSERT_GE(library.size(), 8u);
    int32_t words[2] = {};
    std::memcpy(words, library.data(), sizeof words);
    EXPECT_EQ(words[0], 1003);
    EXPECT_EQ(words[1], 33);
}

TEST(K7kcl, AReportedErrorExitsWithOne)
{
    TempDir dir;
    // The open parenthesis has no operand after it. Only the message prefix is checked here; the
    // full text is checked in the next test.
    const std::string script = dir.write("bad.kcl", "INTEGER i\ni = (\n!echo `1 + 1`\n");
    const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(KCL) "), std::string::npos) << run.err;
}

// Without the variable the runner finds the message database it was built
// with, so errors show their catalogue text and where they were raised.
TEST(K7kcl, ErrorsShowTheirTextAndPlaceWithoutTheVariableSet)
{
    TempDir dir;
    // The call is written in lower case, but the message shows the name in capitals.
    const std::string undefined = dir.write("undefined.kcl", "INTEGER i\ni = nosuch(3)\n");
    K7importRun run = RunBuiltToolWithout("k7kcl", "K7_MESSAGES_DATABASE_NAME", dir, {undefined});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(KCL) Function not found: NOSUCH\n"), std::string::npos) << run.err;

    // The fault is on the second line, and the message must give the path just as it was passed to
    // the tool.
    const std::string compile = dir.write("compile.kcl", "INTEGER i\ni = (\n");
    run = RunBuiltToolWithout("k7kcl", "K7_MESSAGES_DATABASE_NAME", dir, {compile});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(KCL) Operand expected\nFile: " + compile + ", Line: 2\n"), std::string::npos)
        << run.err;

    const std::string nested = dir.write("nested.kcl", "FUNCTION f()\n  RETURN nosuch(1)\nEND FUNCTION\n!echo `f()`\n");
    run = RunBuiltToolWithout("k7kcl", "K7_MESSAGES_DATABASE_NAME", dir, {nested});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(KCL) Function not found: NOSUCH\nCall traceback...\n  Function F, Line Number 2\n"),
              std::string::npos)
        << run.err;
}

TEST(K7kcl, AScriptThatCannotBeOpenedExitsWithTwo)
{
    TempDir dir;
    // Covers a path that does not exist and a call with no arguments; both must explain themselves
    // on standard error and leave standard output empty.
    for (const std::vector<std::string>& args : {std::vector<std::string>{dir.file("missing.kcl")},
                                                 std::vector<std::string>{}}) {
        const K7importRun run = RunBuiltTool("k7kcl", dir, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err, "");
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
