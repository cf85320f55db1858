/*
 * Feeds whole KCL scripts to the reader and checks what comes out: commands sent to the user
 * interface, messages, reported error codes, function records and global values. Most tests pass
 * source lines to script(), which gives 0 for a clean run and more when something was reported,
 * and then look at the captured output and the symbol tables. Functions and globals outlive a
 * script() call, so a later script in the same test can use what an earlier one defined. Tests
 * that run several scripts clear capture_ before output of an earlier one could be mistaken for
 * that of the next.
 */
#include "kcl_script.h"

#include "sm/parser/sm_parse.h"
#include "sm/symfunc/sm_symtab.h"
#include "utilities/memory/tracked_alloc.h"

#include <string>
#include <vector>

// KCL source compiled and run item by item from a file, as a script runs.

namespace {

class CompileDriverTest : public KclScriptTest {
protected:
    // The leading "!" of a command line is not part of the text captured here: "!echo inner"
    // arrives as "echo inner".
    std::vector<std::string> ui() const { return capture_.texts(f7test::Hook::UserInterface); }
};

TEST_F(CompileDriverTest, FunctionsCompileAndImmediateLinesRunAtOnce)
{
    // The assignment makes r = 2 * 21 = 42, and the backquoted call then doubles that to 84, so
    // the function runs both from a statement and from within a command line.
    EXPECT_EQ(script({"FUNCTION twice(a)", "  INTEGER a", "  RETURN 2 * a", "END FUNCTION", "INTEGER r",
                      "r = twice(21)", "!show `twice(r)`"}),
              0);
    const std::vector<std::string> said = messages();
    // The range built below needs two messages; any that follow them are left out of the
    // comparison.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{said.begin(), said.begin() + 2}),
              (std::vector<std::string>{"Compiling: twice", "  Compiled: twice"}));
    EXPECT_EQ(recordsNamed("twice"), 1);
    EXPECT_EQ(smstabfindglobal("r")->data.integer, 42);
    EXPECT_EQ(ui(), std::vector<std::string>{"show 84"});
}

TEST_F(CompileDriverTest, ACommandSentFromABackquotedCallLeavesTheOuterCommandWhole)
{
    EXPECT_EQ(script({"FUNCTION g()", "  !echo inner", "  RETURN 7", "END FUNCTION", "FUNCTION h()",
                      "  !echo mid `g()` end", "  RETURN 8", "END FUNCTION", "!echo outer `g()` tail",
                      "!echo first `h()` last"}),
              0);
    // A command leaves only when its backquotes are expanded, so the inner one arrives first. In
    // the last line h() is called while "echo first " is half built, and g() while "echo mid " is:
    // the order is g's command, h's, then the outer one, each with its own text whole.
    EXPECT_EQ(ui(), (std::vector<std::string>{"echo inner", "echo outer 7 tail", "echo inner", "echo mid 7 end",
                                              "echo first 8 last"}));
}

TEST_F(CompileDriverTest, ARecursiveFunctionWithAStaticStringRunsWithoutReports)
{
    // Each deeper call runs a copy of the running record.
    for (const char* declaration : {"STATIC STRING t[10]", "STATIC STRING t[VIRTUAL]", "STATIC STRING t[10] = \"ab\"",
                                    "STATIC STRING t[8](2)"}) {
        capture_.clear();
        // Each round defines r again with another declaration, so the record of the round before
        // is dropped first.
        smfuncclear("r", 1);
        // The array form is assigned through an element, t(1); the other three declare a single
        // string, which is assigned whole.
        const std::string set = std::string(declaration).find("(2)") != std::string::npos ? "t(1) = \"x\""
                                                                                           : "t = \"hello\"";
        EXPECT_EQ(script({"FUNCTION r(n)", "  INTEGER n", std::string("  ") + declaration, "  " + set,
                          "  IF (n > 0) THEN", "    RETURN r(n - 1) + 1", "  END IF", "  RETURN 0", "END FUNCTION",
                          "!echo `r(3)`"}),
                  0)
            << declaration;
        EXPECT_TRUE(errors().empty()) << declaration << ": " << (errors().empty() ? "" : errors()[0]);
        // r(3) calls r(2), r(1) and r(0). The last returns 0 and each of the three callers adds 1,
        // which gives 3.
        EXPECT_EQ(ui(), std::vector<std::string>{"echo 3"}) << declaration;
        for (const std::string& m : messages())
            EXPECT_EQ(m.find("more="), std::string::npos) << declaration << ": " << m;
    }
}

// A backquoted expression of a command line is a line of its own: a comment
// left open in it ends with it, rather than reading on into the lines after
// the command or past the file's end.
TEST_F(CompileDriverTest, ACommentLeftOpenInABackquotedExpressionEndsWithIt)
{
    // Had the open comment read on, it would have swallowed RETURN 7, and r could not become 7.
    EXPECT_EQ(script({"FUNCTION f()", "  !echo `1 /* open`", "  RETURN 7", "END FUNCTION", "INTEGER r", "r = f()"}), 0);
    // The text after << is evaluated only when the expectation fails, and then errors() has a
    // first entry.
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(smstabfindglobal("r")->data.integer, 7);
    EXPECT_EQ(ui(), std::vector<std::string>{"echo 1"});
    // On a file's last lines, with an error reported once the function ends
    // (an argument without a type): the report shows the line it came from.
    capture_.clear();
    EXPECT_GT(script({"FUNCTION g(n)", "  !echo `n /* open`", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000119));
    EXPECT_FALSE(reported(7000087));
}

TEST_F(CompileDriverTest, AContinuationInABackquotedExpressionEndsWithIt)
{
    // "@" at a line's end joins the next line to it. Inside the backquotes there is no next line,
    // so the expression is 1 + 2 = 3 and RETURN 7 stays a statement of its own.
    EXPECT_EQ(script({"FUNCTION f()", "  !echo `1 + 2 @`", "  RETURN 7", "END FUNCTION", "INTEGER r", "r = f()"}), 0);
    EXPECT_TRUE(errors().empty()) << errors()[0];
    EXPECT_EQ(smstabfindglobal("r")->data.integer, 7);
    EXPECT_EQ(ui(), std::vector<std::string>{"echo 3"});
    // Before the file's last line, with a report that shows the line after.
    capture_.clear();
    // The argument n never gets a type, which is reported when the function ends. The second
    // command gives the open continuation a following line that it must not join.
    EXPECT_GT(script({"FUNCTION g(n)", "  !echo `n @`", "  !echo `n`", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000119));
}

TEST_F(CompileDriverTest, AScriptWithCarriageReturnLineEndsReadsAsWithNewlines)
{
    // Written as one text so that the exact line ends reach the reader. The last line ends in a
    // carriage return with no newline after it, and must still give "last" without the extra
    // character.
    const std::string path = dir_.write("crlf.kcl", "FUNCTION twice(a)\r\n  INTEGER a\r\n  RETURN 2 * a\r\nEND FUNCTION\r\n"
                                                    "INTEGER r\r\nr = twice(21)\r\n!show `r`\r\n!last\r");
    ASSERT_EQ(sminputfile(path.c_str(), 0), 1);
    EXPECT_EQ(smrunall(), 0);
    EXPECT_TRUE(errors().empty());
    ASSERT_NE(smstabfindglobal("r"), nullptr);
    EXPECT_EQ(smstabfindglobal("r")->data.integer, 42);
    EXPECT_EQ(ui(), (std::vector<std::string>{"show 42", "last"}));
}

// Copies of a string's value (the statement's result, a function's return,
// a pushed argument) take what it holds, not what it was declared to hold;
// the variable keeps its declared limit.
TEST_F(CompileDriverTest, CopiesOfALongDeclaredStringTakeOnlyItsText)
{
    // A single copy at the declared length would take about 20,000,000 bytes, four times the
    // 5,000,000 allowed below.
    constexpr int64_t kDeclared = 20000000;
    ASSERT_EQ(script({"STRING s[" + std::to_string(kDeclared) + "]", "FUNCTION echo(t)", "  STRING t[VIRTUAL]",
                      "  RETURN t", "END FUNCTION"}),
              0);
    memdebugsettings().statistics = true;
    // Read after s has been declared, so the storage of the variable itself is not part of the
    // difference.
    const double before = memstatistics(16).bytesAllocated;
    // The three lines cover an assignment, a pushed argument with a returned value, and a
    // concatenation that lengthens the text from three characters to four.
    EXPECT_EQ(script({"s = \"abc\"", "!show `s` `echo(s)`", "s = s // \"d\""}), 0);
    const double taken = memstatistics(16).bytesAllocated - before;
    memdebugsettings().statistics = false;
    EXPECT_EQ(ui(), std::vector<std::string>{"show abc abc"});
    EXPECT_LT(taken, static_cast<double>(kDeclared) / 4) << taken;
    const SmValue* s = smstabfindglobal("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stringMax, kDeclared);
    EXPECT_STREQ(s->data.text, "abcd");
}

TEST_F(CompileDriverTest, AnArgumentWithoutTypeKeepsTheFunctionOut)
{
    // Only a is given a type. The lack of one for b shows when the function ends, too late for any
    // line to supply it, so neither a record nor a "Compiled" message may appear.
    EXPECT_GT(script({"FUNCTION f(a, b)", "  INTEGER a", "  RETURN a", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000119));
    EXPECT_EQ(recordsNamed("f"), 0);
    EXPECT_FALSE(said("  Compiled: f"));
}

TEST_F(CompileDriverTest, AFailedFunctionBodyIsNotRunAsImmediateStatements)
{
    // After "x = (" fails, the rest of the body must be skipped and not taken for immediate lines,
    // which would set hits to 99. The line after END FUNCTION is not run either, so hits stays 0
    // and not 1.
    EXPECT_GT(script({"INTEGER hits = 0", "FUNCTION g()", "  INTEGER x", "  x = (", "  hits = 99", "END FUNCTION",
                      "hits = hits + 1"}),
              0);
    EXPECT_EQ(recordsNamed("g"), 0);
    EXPECT_EQ(smstabfindglobal("hits")->data.integer, 0);
}

TEST_F(CompileDriverTest, ClassMembersAreNamedWithTheClass)
{
    EXPECT_EQ(script({"CLASS c", "  CLASSWIDE INTEGER n", "  FUNCTION m()", "    RETURN 5", "  END FUNCTION",
                      "END CLASS"}),
              0);
    EXPECT_EQ(recordsNamed("c.m"), 1);
    EXPECT_TRUE(said("Compiling: c.m"));
}

TEST_F(CompileDriverTest, AClasswideLineAfterAFunctionEndsTheClassBody)
{
    // m is complete before the misplaced line is met, so its record stays although the script as a
    // whole reports an error.
    EXPECT_GT(script({"CLASS c", "  FUNCTION m()", "    RETURN 5", "  END FUNCTION", "  CLASSWIDE INTEGER n",
                      "END CLASS"}),
              0);
    EXPECT_TRUE(reported(7000084));
    EXPECT_EQ(recordsNamed("c.m"), 1);
}

TEST_F(CompileDriverTest, RedeclaringAGlobalWithAnotherTypeReplacesIt)
{
    EXPECT_EQ(script({"INTEGER g", "g = 3", "INTEGER g", "REAL g"}), 0);
    EXPECT_TRUE(said("Overwriting global definition G"));
    EXPECT_EQ(smstabfindglobal("g")->dataType, SmTypeReal);
}

TEST_F(CompileDriverTest, NamesTooLongForTheStoresAreRefused)
{
    const std::string name(32, 'f');
    EXPECT_GT(script({"FUNCTION " + name + "()", "  RETURN 1", "END FUNCTION"}), 0);
    EXPECT_TRUE(reported(7000064));
    // A lookup by the first 31 characters would find a record stored under a shortened name.
    EXPECT_EQ(recordsNamed(name.substr(0, 31).c_str()), 0);
}

TEST_F(CompileDriverTest, AClassNameTooLongForItsStoreDefinesNothing)
{
    const std::string name(32, 'c');
    EXPECT_GT(script({"CLASS " + name, "  CLASSWIDE INTEGER n", "  FUNCTION m()", "    RETURN 5",
                      "  END FUNCTION", "END CLASS", "INTEGER after = 1"}),
              0);
    EXPECT_TRUE(reported(7000064));
    // Records without code are passed over. The class name holds only the letter c, so an "m" in a
    // name could come only from the method.
    for (const SmFunction& f : state().functions.records)
        EXPECT_TRUE(!f.code || std::strstr(f.name, "m") == nullptr) << f.name;
    // A name left here would be put before functions defined later.
    EXPECT_EQ(state().compile.className[0], '\0');
    // As after a failed FUNCTION, the rest is not run as immediate statements.
    EXPECT_EQ(smstabfindglobal("after"), nullptr);
}

TEST_F(CompileDriverTest, RedefiningAFunctionClearsTheOldOne)
{
    EXPECT_EQ(script({"FUNCTION k()", "  RETURN 1", "END FUNCTION", "FUNCTION k()", "  RETURN 2", "END FUNCTION"}),
              0);
    EXPECT_TRUE(said("Cleared memory function k"));
    EXPECT_EQ(recordsNamed("k"), 1);
    EXPECT_EQ(runInt("k"), 2);
}

} // namespace
