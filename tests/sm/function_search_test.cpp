/*
 * Checks where a called function is found and how libraries and object files are made, listed,
 * changed and checked on loading. A typical test compiles small functions into files of a
 * temporary directory, names them with a "!!library" or "!!path" command, and then calls or loads
 * a function by name. A function that is already loaded is not looked up again, so tests clear it
 * from the table before they expect a library to answer. Other tests write records directly, to
 * get file contents that compiling would not produce.
 */
#include "kcl_script.h"

#include "sm/execute/sm_opcodes.h"
#include "sm/interface/sm_search.h"
#include "sm/parser/sm_parse.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"
#include "utilities/io/search_path.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// Called functions that are not in the table come from the libraries of the
// search list, and with full search also from a file named after them; the
// search list is kept by the "library" directive.

namespace {

namespace fs = std::filesystem;

class FunctionSearchTest : public KclScriptTest {
protected:
    // The directory comes off the search path while dir_ can still name it, before the base class
    // tears down.
    void TearDown() override
    {
        filedeletepath(dir_.path().c_str());
        KclScriptTest::TearDown();
    }

    // Gives the source of a function without arguments whose value tells which copy ran: f returns
    // 1 from one library and 22 from another.
    static std::string returning(const char* name, int32_t value)
    {
        return std::string("FUNCTION ") + name + "()\n  RETURN " + std::to_string(value) + "\nEND FUNCTION\n";
    }
    // Compiles source into the library (or object file) target of the directory.
    void compileInto(const std::string& target, const std::string& source, bool object = false)
    {
        // The target is given without an extension; the command adds .klb for a library and .kob
        // for an object file. A failed ASSERT leaves just this helper, so the calling test goes
        // on.
        const std::string file = dir_.write(target + "_source.kcl", source);
        ASSERT_EQ(script({"!!compile " + file + " into " + (object ? "object " : "") + dir_.file(target)}), 0)
            << testing::PrintToString(errors()) << testing::PrintToString(messages());
    }
    // Writes the function as it stands into a new library (or object file) at path.
    void writeRecord(const std::string& path, SmFunction* f, bool object = false)
    {
        // The flag has to be set before the file is created and stay set through the write. It is
        // cleared afterwards, so that later commands work on libraries again.
        state().compile.objectFile = object;
        SmLibrary l{};
        std::snprintf(l.fileName, sizeof l.fileName, "%s", path.c_str());
        ASSERT_EQ(smlibcreatefile(object ? 0 : 16, &l), 0);
        ASSERT_EQ(smfuncwrite(&l, f), 0);
        smlibrelease(&l);
        state().compile.objectFile = false;
    }
    // A reported compile error stops the file it stood in; the next script reads again.
    int32_t scriptAfterErrors(const std::vector<std::string>& lines)
    {
        state().report.compileStop = false;
        state().lex.stopReading = false;
        return script(lines);
    }
    std::vector<std::string> listNames() const
    {
        std::vector<std::string> names;
        const SmLibrarySearchList& l = smstate().libraries.searchList;
        for (int32_t k = 0; k < l.count; ++k)
            names.emplace_back(l.entries[k].listName);
        return names;
    }
    // Messages from the first that starts with from.
    std::vector<std::string> messagesFrom(const std::string& from) const
    {
        // Once the first match is in out, the non-empty test lets every later message through,
        // whatever its text. Searching from position 0 with rfind makes it a test of the beginning
        // alone.
        std::vector<std::string> all = messages(), out;
        for (const std::string& m : all)
            if (!out.empty() || m.rfind(from, 0) == 0)
                out.push_back(m);
        return out;
    }

    // The variable starts out unset, so a value in the caller's environment cannot switch on the
    // full search. Tests that need it set it themselves.
    ScopedEnv full_{"K7_KCL_FULLSEARCH", nullptr};
};

TEST_F(FunctionSearchTest, TheSearchListIsReadInOrderAndARepeatedAddMovesALibraryToTheFront)
{
    compileInto("first", returning("f", 1));
    compileInto("second", returning("g", 2) + returning("f", 22));
    EXPECT_EQ(record("f"), nullptr); // compiled into the libraries only
    ASSERT_EQ(script({"!!library add " + dir_.file("first") + " " + dir_.file("second")}), 0);

    // g is missing from the first library, so the search has to build that index and go on to the
    // second. f is in both, and the first library answers with 1.
    EXPECT_EQ(runInt("g"), 2);
    const SmLibrarySearchList& list = state().libraries.searchList;
    ASSERT_EQ(list.count, 2);
    EXPECT_NE(list.entries[0].index, nullptr); // the first index was built and missed
    EXPECT_EQ(runInt("f"), 1);
    ASSERT_NE(record("f"), nullptr);
    EXPECT_EQ(record("f")->flags & SmFuncSaved, SmFuncSaved);

    // Without this the loaded f would answer again with 1 and the new order would not show.
    smfuncclear("f", 1);
    ASSERT_EQ(script({"!!library " + dir_.file("second")}), 0); // a name alone is added
    EXPECT_EQ(listNames(), (std::vector<std::string>{dir_.file("second"), dir_.file("first")}));
    EXPECT_EQ(runInt("f"), 22);
}

TEST_F(FunctionSearchTest, ALibraryNamedTwiceInOneCommandIsListedOnceWhereItFirstStands)
{
    compileInto("a", returning("fa", 1));
    compileInto("b", returning("fb", 2));
    // Adding an already listed library in a later command moves it to the front, but a repeat
    // within one command does not: a, b, a stays a, b. Commas and blanks both separate names.
    ASSERT_EQ(script({"!!library add " + dir_.file("a") + ", " + dir_.file("b") + " " + dir_.file("a"), "!!library"}),
              0);
    EXPECT_EQ(listNames(), (std::vector<std::string>{dir_.file("a"), dir_.file("b")}));
    EXPECT_EQ(messagesFrom("Current library search list"),
              (std::vector<std::string>{"Current library search list...", "   " + dir_.file("a"),
                                        "   " + dir_.file("b")}));
}

TEST_F(FunctionSearchTest, AnObjectFileNamedAfterTheFunctionIsFoundOnlyByTheFullSearch)
{
    compileInto("h", returning("h", 3), true);
    EXPECT_TRUE(fs::exists(dir_.file("h.kob")));
    // No temporary file may be left beside the finished object file.
    EXPECT_FALSE(fs::exists(dir_.file("h.tmp")));
    ASSERT_EQ(script({"!!path add " + dir_.path()}), 0);

    // The directory is on the path, but without the full search the loader does not try a file
    // named after the function.
    EXPECT_EQ(smfuncload("h"), -1);
    // With 1 the file is not considered and the answer is 0; with 2 it is found and the answer is
    // 3, even without the environment variable. Once h has been loaded, asking with 1 gives 2.
    EXPECT_EQ(smfuncwhere("h", 1), 0);
    EXPECT_EQ(smfuncwhere("h", 2), 3);
    {
        ScopedEnv full("K7_KCL_FULLSEARCH", "1");
        EXPECT_EQ(runInt("h"), 3);
    }
    EXPECT_EQ(smfuncwhere("h", 1), 2);
    EXPECT_EQ(smfuncwhere("sys_nothing_by_this_name", 2), 0);
}

TEST_F(FunctionSearchTest, OnlyAPlainNameIsTriedAsAFileName)
{
    ASSERT_EQ(script({"FUNCTION k()", "  RETURN 4", "END FUNCTION"}), 0);
    // The record is copied as a structure and serves as the template for each file below, where
    // just the name changes. k stays in the table meanwhile.
    SmFunction saved = *record("k");
    ASSERT_EQ(script({"!!path add " + dir_.path()}), 0);
    ScopedEnv full("K7_KCL_FULLSEARCH", "1");
    // Each file holds a function whose name is the way to it.
    fs::create_directory(dir_.file("sub"));
    // A file exists for each name, so a refusal comes from the name and not from a missing file. A
    // slash, the name ".." and a second dot are refused; one dot, as in class and member, and
    // underscores with digits are accepted.
    const struct {
        const char* name;
        std::string file;
        bool found;
    } cases[] = {
        {"sub/k", dir_.file("sub/k.kob"), false},
        {"..", dir_.path() + "/...kob", false},
        {"a.b.c", dir_.file("a.b.c.kob"), false},
        {"cls.k", dir_.file("cls.k.kob"), true},
        {"k_2", dir_.file("k_2.kob"), true},
    };
    for (const auto& c : cases) {
        SmFunction f = saved;
        std::snprintf(f.name, sizeof f.name, "%s", c.name);
        writeRecord(c.file, &f, true);
        EXPECT_EQ(smfuncload(c.name) >= 0, c.found) << c.name;
    }
}

TEST(FunctionCodeCheck, CodeThatReadsOutsideTheFunctionIsRefused)
{
    // varCount is 1, so slot 0 is the one valid slot. Operands are stored low byte first, which
    // makes {1, 0} slot 1 and {0xFF, 0xFF} slot -1. Jump targets count from the start of the code:
    // SmOprEndThen takes five bytes, so 5 is the end and allowed, 6 lies beyond it, and 2 falls
    // inside the operand.
    const struct {
        const char* what;
        std::vector<uint8_t> code;
        bool sound;
    } cases[] = {
        {"push and return", {SmOprPushIntByte, 7, SmOprReturnExpr}, true},
        {"slot inside", {SmOprPushId, 0, 0, SmOprReturnExpr}, true},
        {"slot outside", {SmOprPushId, 1, 0, SmOprReturnExpr}, false},
        {"byte slot outside", {SmOprPushIdByte, 5, SmOprReturnExpr}, false},
        {"negative slot", {SmOprPushId, 0xFF, 0xFF}, false},
        {"operand past the end", {SmOprPushInt, 1, 2}, false},
        {"string past the end", {SmOprPushString, 9, 0, 'a'}, false},
        {"unknown opcode", {33}, false},
        {"jump to the end", {SmOprEndThen, 5, 0, 0, 0}, true},
        {"jump past the end", {SmOprEndThen, 6, 0, 0, 0}, false},
        {"jump into an operand", {SmOprEndThen, 2, 0, 0, 0}, false},
        {"negative jump", {SmOprEndThen, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"WHILE whose end is no instruction of five bytes",
         {SmOprPushTrue, SmOprWhile, 6, 0, 0, 0, SmOprPushTrue, SmOprEndWhile, 0, 0, 0, 0},
         false},
        {"WHILE loop", {SmOprPushTrue, SmOprWhile, 6, 0, 0, 0, SmOprEndWhile, 0, 0, 0, 0}, true},
        {"BREAK onto an instruction of one byte", {SmOprBreak, 5, 0, 0, 0, SmOprPushTrue}, false},
        {"BREAK onto END SWITCH", {SmOprBreak, 5, 0, 0, 0, SmOprEndSwitch}, true},
    };
    // In the good loop SmOprWhile names offset 6, where the five-byte SmOprEndWhile begins. The
    // bad loop has a one-byte push at that offset and is refused. SmOprBreak likewise may not land
    // on a one-byte push, but may on SmOprEndSwitch, which has one byte too.
    for (const auto& c : cases) {
        SmFunction f{};
        // The check takes a pointer to writable code, so the constant case is copied first.
        std::vector<uint8_t> code = c.code;
        f.varCount = 1;
        f.codeSize = static_cast<int32_t>(code.size());
        f.code = code.data();
        EXPECT_EQ(smfunccheckcode(&f), c.sound ? 1 : 0) << c.what;
    }
}

TEST_F(FunctionSearchTest, TheLoaderRefusesCodeThatJumpsOutOfTheFunction)
{
    f7test::KclAssembler a("leap");
    a.stmt(1).pushInt(5);
    // The function is a few bytes long, so target 4000 is far outside it.
    a.jump(SmOprEndThen, 4000);
    a.op(SmOprReturnExpr);
    SmFunction saved = *a.install();
    // The record is written before the function is cleared from the table; after that, the library
    // is the place left to find it.
    writeRecord(dir_.file("bad.klb"), &saved);
    smfuncclear("leap", 1);
    ASSERT_EQ(script({"!!library add " + dir_.file("bad")}), 0);
    EXPECT_EQ(smfuncload("leap"), -1);
    EXPECT_TRUE(reported(7000055));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().back().find("bad.klb, function leap"), std::string::npos) << errors().back();
    // A refused function must not leave an entry in the table.
    EXPECT_EQ(record("leap"), nullptr);
}

TEST_F(FunctionSearchTest, ARecordWithMoreExtraAreaThanItsVariablesUseStillLoads)
{
    ASSERT_EQ(script({"FUNCTION roomy(n)", "  INTEGER n", "  RETURN n + 1", "END FUNCTION"}), 0);
    SmFunction* f = record("roomy");
    // The size is raised just for the write and put back at once, so that the record in the table
    // agrees with its real area again before it is cleared.
    f->extraSize += 8;
    writeRecord(dir_.file("roomy.klb"), f);
    f->extraSize -= 8;
    smfuncclear("roomy", 1);
    ASSERT_EQ(script({"!!library add " + dir_.file("roomy")}), 0);
    EXPECT_EQ(runInt("roomy", {smtestint(4)}), 5);
    // The mismatch is reported although the function loads and gives 4 + 1 = 5. Its sizes appear
    // as a continuation line, not as a message of their own, which is why the messages are
    // searched in vain and the continuations hold the match.
    EXPECT_TRUE(reported(7000050));
    EXPECT_TRUE(messagesFrom("more=").empty());
    std::vector<std::string> more;
    for (const std::string& c : continuations())
        if (c.rfind("more=", 0) == 0)
            more.push_back(c);
    ASSERT_FALSE(more.empty());
    EXPECT_TRUE(std::regex_match(more[0], std::regex("more=[0-9a-f]+ omore=[0-9a-f]+ o-e=[0-9a-f]+ len=[0-9a-f]+")))
        << more[0];
}

TEST_F(FunctionSearchTest, ASelectedListingShowsTheKnownFunctionAndMarksTheUnknownOne)
{
    compileInto("lib", returning("f", 1) + returning("other", 2));
    // The library also holds "other", which was not asked for and must not be listed. That leaves
    // six heading lines and one line for each requested name.
    ASSERT_EQ(script({"!!library list " + dir_.file("lib") + " f g"}), 0);
    const std::vector<std::string> lines = messagesFrom("Selected contents");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Selected contents of library " + dir_.file("lib"));
    EXPECT_EQ(lines[1], "Revision of library: 779");
    EXPECT_EQ(lines[2], "Format of library  : 64-Bit");
    EXPECT_EQ(lines[3], "Total entries in library is 256");
    EXPECT_EQ(lines[4], "Date Added         Size  Name");
    EXPECT_EQ(lines[5], lines[3]);
    EXPECT_TRUE(std::regex_match(lines[6], std::regex("\\d\\d-[A-Z][a-z][a-z]-\\d\\d \\d\\d:\\d\\d +\\d+  F")))
        << lines[6];
    // Date and time take 15 characters, the size is right-aligned in 8, and two blanks and the
    // name F make up the last 3. A found name is shown in upper case, while an unknown one keeps
    // the spelling of the command.
    EXPECT_EQ(lines[6].size(), 15u + 8u + 3u);
    EXPECT_EQ(lines[7], "***Not Found***          g");
}

TEST_F(FunctionSearchTest, AFullListingShowsEveryEntryOfALibraryOrObjectFile)
{
    compileInto("lib", returning("one", 1) + returning("two", 2));
    compileInto("obj", returning("three", 3), true);
    // An object file goes through the same listing as a library and must show its single function
    // in the same layout.
    for (const char* file : {"lib", "obj"}) {
        capture_.clear();
        ASSERT_EQ(script({std::string("!!library list ") + dir_.file(file)}), 0) << file;
        const std::vector<std::string> lines = messagesFrom("Contents of library");
        ASSERT_GE(lines.size(), 6u) << file;
        std::vector<std::string> names;
        // The six heading lines are skipped. The name starts at column 25, after 15 characters of
        // date, 8 of size and two blanks.
        for (size_t k = 6; k < lines.size(); ++k)
            names.push_back(lines[k].substr(25));
        EXPECT_EQ(names, std::string(file) == "lib" ? (std::vector<std::string>{"ONE", "TWO"})
                                                     : (std::vector<std::string>{"THREE"}));
    }
}

TEST_F(FunctionSearchTest, CreateMakesANewLibraryAndRefusesAnExistingFile)
{
    ASSERT_EQ(script({"!!library create " + dir_.file("fresh") + " 0"}), 0);
    EXPECT_TRUE(fs::exists(dir_.file("fresh.klb")));
    // Creating a library does not put it on the search list.
    EXPECT_TRUE(listNames().empty());
    EXPECT_EQ(script({"!!library create " + dir_.file("fresh")}), 1);
    EXPECT_TRUE(reported(7000052));
    char full[SmFileSpecBytes];
    // Asked directly about the existing file, smiogetspec answers 7000037, a different code from
    // the 7000052 that the command reports.
    EXPECT_EQ(smiogetspec(dir_.file("fresh").c_str(), 2, 1, SmFileLibrary, full), 7000037);
}

TEST_F(FunctionSearchTest, DeleteRemoveAndKeepopenWorkOnWhatIsThereAndReportTheRest)
{
    compileInto("lib", returning("f", 1) + returning("g", 2));
    const std::string lib = dir_.file("lib");
    ASSERT_EQ(script({"!!library add " + lib, "!!library keepopen " + lib}), 0);
    EXPECT_EQ(state().libraries.searchList.entries[0].flags & SmLibKeepOpen, SmLibKeepOpen);
    // One bad name does not undo the rest: f is deleted, "nothere" is reported, and the script
    // returns 1. Afterwards f is found nowhere, while g is still found in the library.
    EXPECT_EQ(script({"!!library delete " + lib + " f nothere"}), 1);
    EXPECT_TRUE(reported(7000059));
    EXPECT_EQ(smfuncwhere("f", 2), 0);
    EXPECT_EQ(smfuncwhere("g", 1), 3);
    // The errors above have stopped the compiler, so the stop flags must be cleared before another
    // script can run. Here too the listed library is removed although the second name is not on
    // the list.
    EXPECT_EQ(scriptAfterErrors({"!!library remove " + lib + " " + dir_.file("other")}), 1);
    EXPECT_TRUE(reported(7000060));
    EXPECT_TRUE(listNames().empty());
    EXPECT_EQ(scriptAfterErrors({"!!library sort a b"}), 1);
    EXPECT_TRUE(reported(7000051));
    capture_.clear();
    // Calling the function directly with an unknown keyword must report the same code as the
    // directive.
    smsetlibrary("bogus", "x");
    EXPECT_TRUE(reported(7000051));
}

TEST_F(FunctionSearchTest, ALibraryThatCannotBeOpenedIsNotAdded)
{
    EXPECT_EQ(script({"!!library add " + dir_.file("missing")}), 1);
    EXPECT_TRUE(reported(7000038));
    EXPECT_TRUE(listNames().empty());
    ASSERT_EQ(scriptAfterErrors({"!!library"}), 0);
    EXPECT_TRUE(said("Current library search list is empty"));
}

TEST_F(FunctionSearchTest, PathCommandsAddInFrontAndRemove)
{
    const std::string a = dir_.file("da"), b = dir_.file("db");
    ASSERT_EQ(script({"!!path add " + a + " " + b, "!!path"}), 0);
    std::vector<std::string> lines = messagesFrom("Current path");
    // At least three lines, not exactly three, because the path may hold entries from before the
    // test. The new ones stand in front of them, in the order of the command.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Current path...");
    EXPECT_EQ(lines[1], "   " + a);
    EXPECT_EQ(lines[2], "   " + b);
    // The middle directory was never added. It is reported, and the one after it must still be
    // removed.
    EXPECT_EQ(script({"!!path remove " + a + " " + dir_.file("never") + " " + b}), 1);
    EXPECT_TRUE(reported(7000108));
    char entry[SmFileSpecBytes];
    // Each call takes the index the previous one returned, starting from 0, and a negative result
    // ends the walk.
    for (int32_t i = filegetnextpath(0, sizeof entry, entry); i >= 0; i = filegetnextpath(i, sizeof entry, entry))
        EXPECT_TRUE(entry != a && entry != b) << entry;
    smsetpath("bogus", "x");
    EXPECT_TRUE(reported(7000107));
}

TEST_F(FunctionSearchTest, NoneEmptiesThePath)
{
    ASSERT_EQ(script({"!!path none", "!!path"}), 0);
    EXPECT_TRUE(said("Current path is empty"));
    // The script has emptied the path, so it is set up again before other tests use it.
    fileinitpath(2);
}

} // namespace
