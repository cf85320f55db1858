/*
 * Runs the built k7kcl tool on scripts and compiled library files that it has to refuse, and
 * judges it by its exit status and the text on its two output streams. A table of faulty scripts
 * goes through one loop, two tests cover a refused line during a library compile and a string that
 * grows too long at run time, and the last one overwrites sizes in a compiled record before
 * calling the function. Messages are counted where a second report of the same error must fail the
 * test.
 */
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Scripts a user may write by mistake: each ends, once, with its error on
// standard error and exit status 1.

namespace {

// Serves both as an assigned name and as a BREAK label, and the two uses expect different errors.
const std::string kLongName(32, 'n');

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Case {
    const char* what;
    std::string script;
    const char* error;
    // Without a line number this accepts an error on any line of the script; a case that gives its
    // own place pins the line or another file.
    const char* place = "s.kcl, Line: ";
};

TEST(K7kclHostileInput, AFaultyLineIsReportedOnceAndTheRunEndsWithOne)
{
    // The bounds case spans 4,294,967,295 elements, and the product of the four dimensions is
    // 10^20, too large even for 64 bits. The script with the NUL byte passes its length, 20,
    // because a string built from the bare literal would end at that byte.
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
        {"a NUL byte in a line", std::string("INTEGER i\n!echo a\0b\n", 20), "(KCL) Source line holds a NUL byte",
         "s.kcl, Line: 2\n"},
        {"a line past the line limit", std::string(70000, ' ') + "\n",
         "(KCL) Source line longer than 65536 characters"},
        {"a device without line ends as input", "!!input /dev/zero\n", "(KCL) Source line holds a NUL byte",
         "File: /dev/zero, Line: 1\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Each script in the table ends with a line end, so the added echo is a line of its own
        // and its text in the output shows that reading went on.
        const std::string script = dir.write("s.kcl", c.script + "!echo after the error\n");
        const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err;
        // The bare prefix counts messages of any kind; together with the next check it proves that
        // the expected error is the only one.
        EXPECT_EQ(occurrences(run.err, "(KCL) "), 1u) << c.what << "\n" << run.err;
        EXPECT_EQ(occurrences(run.err, c.error), 1u) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.place), std::string::npos) << c.what << "\n" << run.err;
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

TEST(K7kclHostileInput, AVirtualStringGrownPastItsBoundIsAStorageError)
{
    TempDir dir;
    // 8 characters doubled 21 times pass 16,777,215.
    const std::string script = dir.write("s.kcl", "STRING s[VIRTUAL]\nINTEGER i\ns = \"xxxxxxxx\"\n"
                                                  "FOR (i = 1 TO 30)\ns = s // s\nEND FOR\n!echo `i`\n");
    const K7importRun run = RunBuiltTool("k7kcl", dir, {script});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(occurrences(run.err, "(KCL) "), 1u) << run.err;
    EXPECT_EQ(occurrences(run.err, "(KCL) Virtual string length out of range"), 1u) << run.err;
    // Twenty doublings give 8,388,608 characters; the 21st would give 16,777,216, one past the
    // bound, so i is still 21. The echo after the loop does run here, which is how the value can
    // be read.
    EXPECT_NE(run.out.find("echo 21\n"), std::string::npos) << "the run stops at the refused growth\n" << run.out;
}

// Stores value at offset of the stored record of the function named name
// (its 64-byte name field, the last one in the file).
void damageRecord(const std::string& path, const std::string& name, size_t offset, int32_t value)
{
    std::string bytes = readFileText(path);
    std::string field = name;
    // Padding with NUL bytes to the full field keeps "fn" from matching a longer name that merely
    // starts with it.
    field.resize(64, '\0');
    const size_t at = bytes.rfind(field);
    // A fatal assertion leaves only this helper, not the test that called it, and needs the
    // function to return void.
    ASSERT_NE(at, std::string::npos);
    // The offset counts from the start of the name and is not checked, so offset plus four bytes
    // must stay inside the file.
    std::memcpy(bytes.data() + at + offset, &value, sizeof value);
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the tool runs again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(K7kclHostileInput, ALibraryOrObjectFileWithImplausibleSizesIsRefusedAsDamaged)
{
    struct Field {
        const char* what;
        size_t offset;
    };
    // Offsets in the 184-byte record.
    const Field fields[] = {{"variable count", 84}, {"code size", 88},     {"static size", 92},
                            {"dynamic size", 96},   {"extra size", 112},   {"control blocks", 164}};
    const std::string source = "FUNCTION fn()\nINTEGER a(10), i\nSTATIC INTEGER s(4)\n"
                               "FOR (i = 1 TO 3)\na(i) = i\nEND FOR\nRETURN a(3)\nEND FUNCTION\n";
    for (const bool object : {false, true}) {
        const std::string file = object ? "lib.kob" : "lib.klb";
        for (const Field& f : fields) {
            // A new directory for each field and file kind, so one damaged size is tested at a
            // time.
            TempDir dir;
            dir.write("source.kcl", source);
            dir.write("make.kcl", std::string("!!compile source into ") + (object ? "object " : "") + "lib\n");
            ASSERT_EQ(RunBuiltToolIn("k7kcl", dir, {"make.kcl"}).exitCode, 0);
            // The value still fits a signed 32-bit integer, so it is read as a huge positive size
            // and not as a negative one.
            damageRecord(dir.file(file), "fn", f.offset, 1800000000);
            dir.write("use.kcl", "!!library add lib\n!echo `fn()`\n");
            ScopedEnv full("K7_KCL_FULLSEARCH", "1");
            const K7importRun run = RunBuiltToolIn("k7kcl", dir, {"use.kcl"});
            EXPECT_EQ(run.exitCode, 1) << file << " " << f.what << "\n" << run.err;
            EXPECT_NE(run.err.find("(KCL) Library read or write failed: " + file + ", function fn"), std::string::npos)
                << file << " " << f.what << "\n" << run.err;
            // An echo line is printed with its value filled in, so a refused fn() must leave no
            // such line at all.
            EXPECT_EQ(run.out.find("echo"), std::string::npos) << file << " " << f.what;
        }
    }
}

} // namespace
