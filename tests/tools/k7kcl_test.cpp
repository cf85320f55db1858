#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

// The script runner run as a process: what it prints and how it exits.

namespace {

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

TEST(K7kcl, AReportedErrorExitsWithOne)
{
    TempDir dir;
    const std::string script = dir.write("bad.kcl", "INTEGER i\ni = (\n!echo `1 + 1`\n");
    const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(KCL) "), std::string::npos) << run.err;
}

TEST(K7kcl, AScriptThatCannotBeOpenedExitsWithTwo)
{
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{dir.file("missing.kcl")},
                                                 std::vector<std::string>{}}) {
        const K7importRun run = RunBuiltTool("k7kcl", dir, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err, "");
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
