#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scripts a user may write by mistake: each ends, once, with its error on
// standard error and exit status 1.

namespace {

const std::string kLongName(32, 'n');

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Case {
    const char* what;
    std::string script;
    const char* error;
};

TEST(K7kclHostileInput, AFaultyLineIsReportedOnceAndTheRunEndsWithOne)
{
    const std::vector<Case> cases = {
        {"an array beyond the byte range", "INTEGER a(600000000)\na(5) = 1\n", "(KCL) Bad dimension list"},
        {"an array beyond the index range", "INTEGER a(2147483647)\n", "(KCL) Bad dimension list"},
        {"bounds whose extent overflows", "REAL r(-2147483647:2147483647)\n", "(KCL) Bad dimension list"},
        {"dimensions whose product overflows", "INTEGER q(100000, 100000, 100000, 100000)\n",
         "(KCL) Bad dimension list"},
        {"a string array beyond the byte range", "STRING s[100000](100000)\n", "(KCL) Bad dimension list"},
        {"locals that together pass the byte range",
         "FUNCTION f()\nINTEGER a(400000000), b(400000000)\nRETURN\nEND FUNCTION\n", "(KCL) Bad dimension list"},
        {"a 32-character name in a statement", kLongName + " = 1\n", "(KCL) Name too long"},
        {"a 32-character label after BREAK", "WHILE (TRUE)\nBREAK " + kLongName + "\nEND WHILE\n",
         "(KCL) Unknown block label"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string script = dir.write("s.kcl", c.script + "!echo after the error\n");
        const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
        EXPECT_EQ(occurrences(run.err, "(KCL) "), 1u) << c.what << "\n" << run.err;
        EXPECT_EQ(occurrences(run.err, c.error), 1u) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out.find("after the error"), std::string::npos) << c.what << ": the file ends at its error";
    }
}

TEST(K7kclHostileInput, AUserInterfaceLineInAFileCompiledIntoALibraryIsRefusedOnce)
{
    TempDir dir;
    dir.write("source.kcl", "FUNCTION f()\nRETURN 1\nEND FUNCTION\n!echo from the source\n");
    dir.write("main.kcl", "!!compile source into lib\n!echo after the compile\n");
    const K7importRun run = RunBuiltToolIn("k7kcl", dir, {"main.kcl"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "(KCL) Only FUNCTION and CLASS definitions allowed"), 1u) << run.err;
    EXPECT_EQ(run.out.find("echo from the source"), std::string::npos) << "the refused line never runs";
    EXPECT_NE(run.out.find("Compiled: f"), std::string::npos) << run.out;
    EXPECT_FALSE(readFileText(dir.file("lib.klb")).empty()) << "the function before it is kept";
}

} // namespace
