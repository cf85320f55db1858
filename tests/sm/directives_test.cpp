/*
 * Runs "!!" directive lines and checks the options they set, the messages they print and the codes
 * reported for words they refuse. directive() runs a single line as a script of its own, with the
 * captured output cleared and the reader's stop flags reset, so messages() holds only what that
 * line wrote. The options themselves are not reset: they live in state() and carry over from one
 * directive to the next within a test, which several tests rely on. Tests of input and compile
 * directives also write source files to dir_ and check what is left on disk.
 */
#include "kcl_script.h"

#include "sm/interface/sm_search.h"
#include "sm/symfunc/sm_symtab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The "!!" directives: trace words, debug switches, settings, clearing,
// nested input and their refusals.

namespace {

class DirectiveTest : public KclScriptTest {
protected:
    // A reported compile error stops the file it stood in; each case reads afresh.
    int32_t directive(const std::string& line)
    {
        capture_.clear();
        state().report.compileStop = false;
        state().lex.stopReading = false;
        return script({line});
    }
    bool saidStarting(const std::string& start) const
    {
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        for (const std::string& m : messages())
            if (m.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(DirectiveTest, TraceWordsSetTheWordAndTheMaskLineShowsIt)
{
    // The cases build on one another. The word calls gives 0x3; exits and lines add 0x1C and
    // timestamp 0x40, which makes 0x5F in the second case; stdout adds 0x20 for 0x7F in the third.
    // In the fifth, stderr is 0x80 and calls 0x3, together 0x83. A bare "!!trace" changes nothing
    // and only prints the mask.
    const struct {
        std::string line;
        SmTraceWord word;
        const char* mask;
    } cases[] = {
        {"!!trace calls nolines", 0x3, "CALLS NOEXITS NOLINES NOTIMESTAMP"},
        {"!!trace exits lines timestamp", 0x5F, "CALLS EXITS LINES TIMESTAMP"},
        {"!!trace stdout", 0x7F, "STDOUT CALLS EXITS LINES TIMESTAMP"},
        {"!!trace lines none", 0x0, "NOCALLS NOEXITS NOLINES NOTIMESTAMP"},
        {"!!trace nostdout stderr calls", 0x83, "STDERR CALLS NOEXITS NOLINES NOTIMESTAMP"},
        {"!!trace nocalls noexits nostderr", 0x0, "NOCALLS NOEXITS NOLINES NOTIMESTAMP"},
        {"!!trace", 0x0, "NOCALLS NOEXITS NOLINES NOTIMESTAMP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(directive(c.line), 0) << c.line;
        EXPECT_EQ(state().options.traceWord, c.word) << c.line;
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("!! TRACE level mask is ") + c.mask}) << c.line;
        state().options.traceWord &= ~SmTraceStdout; // the lines of the next case are captured
    }
}

TEST_F(DirectiveTest, AnUnknownTraceWordIsReportedAndNoMaskIsPrinted)
{
    EXPECT_EQ(directive("!!trace calls sideways lines"), 1);
    EXPECT_TRUE(reported(7000034));
    EXPECT_FALSE(saidStarting("!! TRACE"));
    // The directive stops at the unknown word: calls before it has been applied, lines after it
    // has not. smtraceset() itself, tested below, goes on past such a word.
    EXPECT_EQ(state().options.traceWord, 0x3);
}

TEST_F(DirectiveTest, TraceSetDescribesTheWordBeforeItAppliesTheWords)
{
    char description[64];
    state().options.traceWord = SmTraceLines;
    // The description is of the word as it stood on entry, so it shows LINES alone although calls
    // and exits are set by the same call. An unknown word makes the result 0, otherwise it is 1.
    EXPECT_EQ(smtraceset("calls  bogus   exits", description), 0);
    EXPECT_STREQ(description, "NOCALLS NOEXITS LINES NOTIMESTAMP");
    EXPECT_EQ(state().options.traceWord, 0x1F); // the known words still apply
    EXPECT_EQ(smtraceset("stdout stderr none", description), 1);
    EXPECT_STREQ(description, "CALLS EXITS LINES NOTIMESTAMP");
    // Since stdout was named first, stderr after it has no effect, and none then clears the rest.
    EXPECT_EQ(state().options.traceWord, SmTraceStdout); // none keeps where the lines go
}

TEST_F(DirectiveTest, SizeSetsThePositiveCodeSizeAndShowsIt)
{
    state().code.sizeSetting = 4096;
    // Zero is refused and the old setting of 4096 stays. Without a number the directive only shows
    // the size.
    EXPECT_EQ(directive("!!size code 0"), 1);
    EXPECT_TRUE(reported(7000112));
    EXPECT_EQ(state().code.sizeSetting, 4096);
    EXPECT_EQ(directive("!!size code"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Maximum codesize is now 4096"});
    // The word code may be shortened, here to "co".
    EXPECT_EQ(directive("!!size co 9000"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Maximum codesize is now 9000"});
    ASSERT_EQ(script({"FUNCTION f()", "  RETURN 1", "END FUNCTION"}), 0);
    // The setting reaches the code buffer when the next function is compiled, which is why one is
    // compiled before the capacity is checked.
    EXPECT_EQ(state().code.capacity, 9000);
    EXPECT_EQ(directive("!!size"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Options are:  !! SIZE CODE <newsize>"});
    EXPECT_EQ(directive("!!size code 12 more"), 1);
    EXPECT_TRUE(reported(7000034));
}

TEST_F(DirectiveTest, IdebugAppliesItsWordsInOrderUnderTheCurrentState)
{
    state().options.memVerifyWord = 2;
    // OFF and ON hold for the words after them until the next one: memvercall is switched off,
    // clearing the low four bits, and fdump is switched on.
    EXPECT_EQ(directive("!!idebug off memvercall on fdump"), 0);
    EXPECT_EQ(state().options.memVerifyWord & 0xF, 0);
    EXPECT_TRUE(state().options.functionDump);
    // With neither ON nor OFF the words switch on.
    EXPECT_EQ(directive("!!idebug memveropcode memverpicket trace ftable memory picketgen picketcheck memfile"), 0);
    // A reference to the live options, so the checks after the next directive see its changes.
    const SmOptions& o = state().options;
    EXPECT_EQ(o.memVerifyWord, 0x43);
    EXPECT_TRUE(o.opcodeTrace && o.debugFtable && o.debugMemory && o.debugPicketgen && o.picketCheck &&
                o.memoryFile);
    EXPECT_EQ(directive("!!idebug off memverpicket trace fdump"), 0);
    // Switching memverpicket off takes 0x40 out of 0x43 and leaves the bits of memveropcode.
    EXPECT_EQ(o.memVerifyWord, 0x3);
    EXPECT_FALSE(o.opcodeTrace || o.functionDump);
    EXPECT_EQ(directive("!!idebug ON sideways"), 1);
    EXPECT_TRUE(reported(7000034));
}

TEST_F(DirectiveTest, IdebugAloneShowsItsHelp)
{
    EXPECT_EQ(directive("!!idebug"), 0);
    const std::vector<std::string> lines = messages();
    // The indexes below reach 13, so the count has to be certain first. A blank line stands at
    // each end and the heading at index 1.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), " ");
    EXPECT_EQ(lines[1], "!! Idebug options are");
    EXPECT_EQ(lines[13], "     PICKETCHECK -- Check pickets on func/blt returns");
    EXPECT_EQ(lines.back(), " ");
}

TEST_F(DirectiveTest, AFunctionIsDumpedAfterItsCompileWhenAsked)
{
    // The directive runs as soon as it is read, so the dump is already on when the function in the
    // same script is compiled.
    ASSERT_EQ(script({"!!idebug fdump", "FUNCTION shown(a)", "  INTEGER a", "  RETURN a", "END FUNCTION"}), 0);
    const std::vector<std::string> lines = messages();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Function defined is shown");
    EXPECT_TRUE(said("  Compiled: shown"));
    EXPECT_TRUE(saidStarting("Index=0, storage="));
}

TEST_F(DirectiveTest, OptionsSwitchWarnings)
{
    EXPECT_EQ(directive("!!options"), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"!! Current options are", "  NOWARNINGS"}));
    EXPECT_EQ(directive("!!options warn"), 0);
    EXPECT_TRUE(state().options.warnings);
    EXPECT_EQ(directive("!!options NOwarnings"), 0);
    EXPECT_FALSE(state().options.warnings);
    // Words apply from left to right, so the last one wins. Both "warn" and "warnings" are
    // accepted, in either case of letters, but "war" is too short.
    EXPECT_EQ(directive("!!options warnings nowarn"), 0);
    EXPECT_FALSE(state().options.warnings);
    EXPECT_EQ(directive("!!options war"), 1);
    EXPECT_TRUE(reported(7000034));
}

TEST_F(DirectiveTest, DebugTakesOnOrOffExactly)
{
    EXPECT_EQ(directive("!!debug on"), 0);
    EXPECT_TRUE(state().options.lineDebug);
    EXPECT_EQ(messages(), std::vector<std::string>{"!! DEBUG is ON"});
    EXPECT_EQ(directive("!!debug"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"!! DEBUG is ON"});
    // A refused word leaves the setting as it was, here ON.
    EXPECT_EQ(directive("!!debug of"), 1);
    EXPECT_TRUE(reported(7000034));
    EXPECT_TRUE(state().options.lineDebug);
    EXPECT_EQ(directive("!!debug off"), 0);
    EXPECT_FALSE(state().options.lineDebug);
}

TEST_F(DirectiveTest, ClearFreesFunctionsAndGlobals)
{
    ASSERT_EQ(script({"FUNCTION gone()", "  RETURN 1", "END FUNCTION", "GLOBAL INTEGER shared", "shared = 3"}), 0);
    // Without this check the null result after the clear would also pass if the function had never
    // been defined.
    ASSERT_NE(record("gone"), nullptr);
    EXPECT_EQ(directive("!!clear function gone"), 0);
    EXPECT_EQ(record("gone"), nullptr);
    EXPECT_TRUE(said("Cleared memory function gone"));
    EXPECT_EQ(directive("!!clear global shared"), 0);
    EXPECT_EQ(smstabfindglobal("shared"), nullptr);
    EXPECT_EQ(directive("!!clear"), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Options are:", "   !! CLEAR GLOBAL variable_name",
                                                    "   !! CLEAR FUNCTION function_name"}));
    // ALL is a known word that frees nothing: it gives a message and no error, unlike the unknown
    // word below.
    EXPECT_EQ(directive("!!clear all"), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Sorry, not implemented yet"});
    EXPECT_EQ(directive("!!clear everything"), 1);
    EXPECT_TRUE(reported(7000034));
}

TEST_F(DirectiveTest, InputReadsANestedFile)
{
    const std::string nested = dir_.write("nested.kcl", "FUNCTION inner()\n  RETURN 8\nEND FUNCTION\n");
    // The nested file is read to its end before the line after the directive, otherwise inner()
    // would not be defined when r is assigned.
    EXPECT_EQ(script({"!!input " + nested, "INTEGER r", "r = inner()"}), 0);
    EXPECT_EQ(runInt("inner"), 8);
    // The word noerror turns a missing file into a clean result; without it the same file is
    // reported.
    EXPECT_EQ(directive("!!input " + dir_.file("missing.kcl") + " noerror"), 0);
    EXPECT_EQ(directive("!!input " + dir_.file("missing.kcl")), 1);
    EXPECT_TRUE(reported(7000027));
    EXPECT_EQ(directive("!!input a b"), 1);
    EXPECT_TRUE(reported(7000034));
}

TEST_F(DirectiveTest, ADirectoryIsNoSourceToInputOrCompile)
{
    const std::string folder = dir_.file("folder");
    // On POSIX systems a directory can be opened for reading, and only the read fails, so a
    // successful open does not prove that there is a source.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The extension is added to the name given, so "into object kept" in the loop below means this
    // very file.
    const std::string kept = dir_.write("kept.kob", "an object file made before");
    for (const std::string& line : {"!!input " + folder, "!!compile " + folder + " into " + dir_.file("lib"),
                                    "!!compile " + folder + " into object " + dir_.file("kept")}) {
        EXPECT_EQ(directive(line), 1) << line;
        EXPECT_TRUE(reported(7000027)) << line;
        // The mode must end with the failed compile, or later directives would act as if a library
        // were still being made.
        EXPECT_FALSE(state().compile.compileInto) << line;
    }
    // Nothing was written for a source that could not be read.
    EXPECT_NE(access(dir_.file("lib.klb").c_str(), F_OK), 0);
    std::ifstream in(kept);
    // The old text shows that the target is not emptied before the source has been read.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an object file made before");
}

TEST_F(DirectiveTest, CompileIsRefusedWhileAFileIsCompiledIntoALibrary)
{
    const std::string other = dir_.write("other.kcl", "FUNCTION o()\n  RETURN 1\nEND FUNCTION\n");
    const std::string outer =
        dir_.write("outer.kcl", "!!compile " + other + " into " + dir_.file("x") + "\nFUNCTION p()\n  RETURN 2\nEND FUNCTION\n");
    // The "!!compile" inside outer.kcl is reached while outer.kcl is itself being compiled into a
    // library, and it is that inner directive which is refused.
    EXPECT_EQ(script({"!!compile " + outer + " into " + dir_.file("lib")}), 1);
    EXPECT_TRUE(reported(7000031));
    EXPECT_FALSE(state().compile.compileInto);
    EXPECT_EQ(directive("!!compile " + dir_.file("none.kcl") + " into " + dir_.file("lib")), 1);
    EXPECT_TRUE(reported(7000027));
    EXPECT_FALSE(state().compile.compileInto);
}

TEST_F(DirectiveTest, LibraryAndPathTextsHaveALimit)
{
    // Names of 10 letters, 20 a line, the lines continued with "@".
    auto names = [](int32_t lines) {
        std::string text;
        // Each name takes 11 characters with its space, so a line of 20 is 220. Three lines less
        // the first space give 3 * 220 - 1 = 659, and four give 879. The last line gets no "@",
        // which would join whatever came after it.
        for (int32_t k = 0; k < 20 * lines; ++k)
            text += " name" + std::to_string(100000 + k) + (k % 20 == 19 && k + 1 < 20 * lines ? " @\n" : "");
        return text;
    };
    EXPECT_EQ(directive("!!library add" + names(3)), 1); // 659 characters
    EXPECT_TRUE(reported(7000137));
    // A text over the limit is refused whole; none of its names is added.
    EXPECT_EQ(state().libraries.searchList.count, 0);
    // The same 659 characters fit a path, so its limit is the higher of the two and lies below
    // 879.
    EXPECT_EQ(directive("!!path add" + names(3)), 0);
    EXPECT_EQ(directive("!!path remove" + names(3)), 0);
    EXPECT_EQ(directive("!!path add" + names(4)), 1); // 879 characters
    EXPECT_TRUE(reported(7000137));
}

} // namespace
