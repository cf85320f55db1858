/*
 * Drives the interpreter from outside: typed script calls, evaluation of text, backquote
 * expansion, registered built-ins and the message display link. Each test sets up its functions or
 * variables through smsyseval or registers a C++ built-in, makes the call, and checks both the
 * returned value and what was left behind in the global table. Several also check that the input
 * level, call level or trace indent is back at its resting value, since a call that fails to
 * unwind would disturb later ones.
 */
#include "kcl_run.h"

#include "feak7/kcl.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/parser/sm_input.h"
#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/output/output_hooks.h"

#include <cstring>
#include <string>
#include <vector>

// The calls through which the system and the host reach the interpreter.

namespace {

class InterpreterCallsTest : public KclRunTest {
protected:
    // Compiles and runs the host's own text.
    void define(const std::string& text) { smsyseval(text.c_str(), nullptr); }
    SmValue* global(const char* name) { return smstabfindglobal(name); }
    std::string expand(const char* text)
    {
        // The text is copied before the buffer is freed. A null becomes "<null>" because an empty
        // string is a valid expansion and has to stay distinguishable.
        char* out = smexpanddynamic(text);
        const std::string s = out ? out : "<null>";
        smdynstrfree(out);
        return s;
    }
};

TEST_F(InterpreterCallsTest, ScriptCallsPassTypedArgumentsAndTakeTheResult)
{
    define("FUNCTION add(a, b); INTEGER a, b; RETURN a + b; END FUNCTION");
    ASSERT_EQ(recordsNamed("add"), 1);
    int32_t a = 40, b = 2, sum = -1;
    // The empty last entry ends the argument list; no count is passed.
    SmScriptArg args[3] = {{&a, SmTypeInteger, 0, 0, 0}, {&b, SmTypeInteger, 0, 0, 0}, {}};
    SmScriptResult result{&sum, -1};
    smcallscript("add", args, &result);
    EXPECT_EQ(result.dataType, SmTypeInteger);
    EXPECT_EQ(sum, 42);

    define("FUNCTION nothing(a); INTEGER a; a = 1; END FUNCTION");
    int32_t buffer = 77;
    // Both the buffer and the type start with values the call has to overwrite: a function without
    // a RETURN gives SmTypeNone and a zeroed buffer.
    SmScriptResult none{&buffer, -1};
    smcallscript("nothing", args, &none);
    EXPECT_EQ(none.dataType, SmTypeNone);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(a, 40); // passed by value
}

TEST_F(InterpreterCallsTest, ChangedArgumentsReachTheCaller)
{
    define("FUNCTION bump(v); INTEGER v; v = v + 1; END FUNCTION");
    SmValue ready = smtestvalue(SmClassNone, SmTypeInteger);
    ready.data.integer = 9;
    int32_t scalar = 5;
    // This entry points at a whole SmValue instead of a bare integer, and the changed parameter is
    // written back into it, 9 becoming 10.
    SmScriptArg six[2] = {{&ready, 6, 0, 0, 0}, {}};
    smcallscript("bump", six, nullptr);
    EXPECT_EQ(ready.data.integer, 10);
    // The 1 in the third field makes the difference from the add call above, where it was 0 and
    // the caller's variable kept its value. Here 5 becomes 6.
    SmScriptArg byAddress[2] = {{&scalar, SmTypeInteger, 1, 0, 0}, {}};
    smcallscript("bump", byAddress, nullptr);
    EXPECT_EQ(scalar, 6);

}

TEST_F(InterpreterCallsTest, OutsideTextIsOneNumericExpressionOrNothingRuns)
{
    define("INTEGER x = 0");
    struct Case {
        const char* text;
        int32_t status;
        float value;
    };
    // A refused text gives 7000009 and sets the value to 0, not the -1 it held before. An
    // assignment counts as an expression, so "x = 2" is accepted, yields 2 and does change x; a
    // string or a logical value is refused as not numeric.
    const Case cases[] = {
        {"2 * 3.5", 0, 7.0f},        {"-(1 + 2)", 0, -3.0f},          {"\"quoted\"", 7000009, 0.0f},
        {"1); x = 2", 7000009, 0.0f}, {"1; x = 2", 7000009, 0.0f},  {"x = 2", 0, 2.0f},
        {"!!input f", 7000009, 0.0f}, {"!echo 1", 7000009, 0.0f},   {"1 + @", 7000009, 0.0f},
        {"", 7000009, 0.0f},         {"2 /* open", 7000009, 0.0f}, {"TRUE", 7000009, 0.0f},
    };
    for (const Case& c : cases) {
        float v = -1.0f;
        EXPECT_EQ(smsysevalreal(c.text, &v), c.status) << c.text;
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
        // x must still be 0 even where the text begins with a complete expression, as in "1; x =
        // 2": the whole text is judged before any part runs.
        if (std::strcmp(c.text, "x = 2") != 0) {
            EXPECT_EQ(global("x")->data.integer, 0) << c.text;
        }
        global("x")->data.integer = 0;
    }
    // Refused text must not leave its input level open.
    EXPECT_EQ(state().lex.level, 0);
}

TEST_F(InterpreterCallsTest, BackquotedExpressionsExpandToTheirValues)
{
    define("INTEGER x = 0");
    EXPECT_EQ(expand("a `1+2` b"), "a 3 b");
    // A doubled backquote gives one literal backquote, so the three pieces are t, ` and 2.5,
    // joined by the hyphens.
    EXPECT_EQ(expand("`\"t\"`-``-`2.5`"), "t-`-2.5");
    // What is not one expression is reported, runs nothing and adds nothing.
    const int32_t before = smerrorcount();
    // Wrapped in parentheses, this text would read as two complete statements, the second setting
    // x. It has to be refused as a whole, leaving just the two blanks around it.
    EXPECT_EQ(expand("a `1); x = (2` b"), "a  b");
    EXPECT_EQ(expand("`!!input f`"), "");
    EXPECT_EQ(smerrorcount() - before, 2);
    EXPECT_EQ(expand("open `1"), "<null>");
    EXPECT_EQ(global("x")->data.integer, 0);
}

TEST_F(InterpreterCallsTest, TheHostsOwnTextUsesTheWholeLanguage)
{
    SmValue result{};
    // The result is that of the last statement: q goes from 4 to 8, and q + 1 gives 9 without
    // changing q.
    smsyseval("INTEGER q = 4; q = q * 2; q + 1", &result);
    EXPECT_EQ(result.dataType, SmTypeInteger);
    EXPECT_EQ(result.data.integer, 9);
    EXPECT_EQ(global("q")->data.integer, 8);
    EXPECT_EQ(state().lex.level, 0);
}

// A built-in that adds its arguments as integers. The result has to be initialised first, because
// the loop adds to whatever it holds.
void sumInto(int32_t count, SmValue* arguments, SmValue* result)
{
    smvalinit(result);
    result->dataType = SmTypeInteger;
    for (int32_t k = 0; k < count; ++k)
        result->data.integer += smsymgetint(&arguments[k]);
}

TEST_F(InterpreterCallsTest, BuiltinsRunFromKclOnTheCallersValues)
{
    ASSERT_EQ(smbltregister("host_sum", sumInto), 0);
    // A name of 32 characters is too long to register, and calling one gives 1, the answer for a
    // name that is not found.
    EXPECT_EQ(smbltregister(std::string(32, 'b').c_str(), sumInto), 7000064);
    SmValue result{};
    smsyseval("INTEGER n = 5; host_sum(n, 2, 30)", &result);
    EXPECT_EQ(result.data.integer, 37);
    EXPECT_EQ(smbltcall(std::string(32, 'h').c_str(), 0, nullptr, &result), 1);
    EXPECT_EQ(smbltfind("HOST_SUM"), &sumInto);
    EXPECT_EQ(state().exec.currentLevel, -1);
}

TEST_F(InterpreterCallsTest, ABuiltinRegisteredAfterItsNameWasAskedForIsFound)
{
    ASSERT_EQ(smbltregister("host_sum", sumInto), 0);
    SmValue result{};
    // Asking twice covers a miss that is remembered after the first call; registering the name, in
    // any case, must override it.
    EXPECT_EQ(smbltcall("later_sum", 0, nullptr, &result), 1);
    EXPECT_EQ(smbltcall("later_sum", 0, nullptr, &result), 1);
    ASSERT_EQ(smbltregister("Later_Sum", sumInto), 0);
    EXPECT_EQ(smbltfind("later_sum"), &sumInto);
    EXPECT_EQ(smbltfind("LATER_SUM"), &sumInto);
}

TEST_F(InterpreterCallsTest, MessageDisplayReachesKclThroughTheScriptLink)
{
    const MessageScriptLink& link = xfuncgetscriptlink();
    ASSERT_NE(link.available, nullptr);
    EXPECT_EQ(link.available(), 1);
    define("FUNCTION prompt(c, t, h, s); INTEGER c, t; STRING h[10], s[10]; RETURN c * 10 + t; END FUNCTION");
    EXPECT_EQ(link.call("prompt", 5, 1, "head", "text"), 51);
    // The link was obtained once and is asked again after the reset, so its answer follows the
    // interpreter's present state. The restart leaves the interpreter running again for whatever
    // follows.
    smstatereset();
    EXPECT_EQ(link.available(), 0);
    ASSERT_EQ(smstartup(), 0);
}

} // namespace

namespace {

// What the last built-in call saw of its arguments.
struct Seen {
    std::vector<uint8_t> types;
    std::vector<std::string> texts;
};
Seen g_seen;

// Records each argument for the test to inspect, starting afresh at every call. The type is read
// through data.value, so each argument has to arrive as a reference. Unevaluated text is noted
// with a marker instead of being fetched.
void look(int32_t count, SmValue* arguments, SmValue*)
{
    g_seen = {};
    for (int32_t k = 0; k < count; ++k) {
        const SmValue* holder = arguments[k].data.value;
        g_seen.types.push_back(holder->dataType);
        g_seen.texts.push_back((holder->dataType & SmTypeUnevaluated) ? "<unevaluated>"
                                                                       : smsymgetstring(&arguments[k]));
    }
}

TEST_F(InterpreterCallsTest, BuiltinCallsAndExitsAreTraced)
{
    ASSERT_EQ(smbltregister("probe", look), 0);
    SmValue result{};
    // As the cases below show, 0x2 names calls, 0x10 names exits and 0x40 adds time stamps. A
    // stamp joins the named line when there is one and otherwise gets its own line. The messages
    // pile up over the three calls, so the second call's lines are said[2] and said[3].
    state().options.traceWord = 0x2 | 0x10;
    ASSERT_EQ(smbltcall("probe", 0, nullptr, &result), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"[Call to   probe]", "[Exit from probe]"}));

    // Calls only, with their time stamps; then stamps alone.
    state().options.traceWord = 0x2 | 0x40;
    ASSERT_EQ(smbltcall("probe", 0, nullptr, &result), 0);
    state().options.traceWord = 0x40;
    ASSERT_EQ(smbltcall("probe", 0, nullptr, &result), 0);
    const std::vector<std::string> said = messages();
    ASSERT_EQ(said.size(), 6u);
    EXPECT_EQ(said[2].rfind("[Call to   probe]; Timestamp: ", 0), 0u) << said[2];
    EXPECT_EQ(said[3].rfind("Exit Timestamp: ", 0), 0u) << said[3];
    EXPECT_EQ(said[4].rfind("Call Timestamp: ", 0), 0u) << said[4];
    EXPECT_EQ(said[5].rfind("Exit Timestamp: ", 0), 0u) << said[5];
    EXPECT_EQ(state().exec.traceIndent, 0);
}

TEST_F(InterpreterCallsTest, ListedBuiltinsTakeOneArgumentUnexpanded)
{
    ASSERT_EQ(smbltregister("probe", look), 0);
    ASSERT_EQ(smbltregister("ui_wid_get", look), 0);
    SmValue text = smtestvalue(SmClassLocal, SmTypeString, "t");
    text.stringMax = 40;
    char buffer[41] = {};
    text.data.text = buffer;
    smunevalassign(&text, "a`1+2`b");
    ASSERT_NE(text.dataType & SmTypeUnevaluated, 0);
    SmValue result{};

    // Any other built-in sees the expanded text.
    SmValue one[1] = {smtestref(&text)};
    // The expansion must not alter the caller's variable, because the next call passes the same
    // one and expects it unevaluated.
    ASSERT_EQ(smbltcall("probe", 1, one, &result), 0);
    EXPECT_EQ(g_seen.texts, std::vector<std::string>{"a3b"});
    EXPECT_EQ(g_seen.types[0], SmTypeString);
    // ui_wid_get takes its third argument as it stands.
    SmValue label = smtestvalue(SmClassLiteral, SmTypeString);
    label.data.text = const_cast<char*>("w");
    SmValue three[3] = {label, label, smtestref(&text)};
    ASSERT_EQ(smbltcall("UI_WID_GET", 3, three, &result), 0);
    EXPECT_EQ(g_seen.texts, (std::vector<std::string>{"w", "w", "<unevaluated>"}));
    EXPECT_NE(g_seen.types[2] & SmTypeUnevaluated, 0);
    EXPECT_NE(text.dataType & SmTypeUnevaluated, 0); // the caller's variable keeps its text
    // The variable lives on this test's stack, so its unevaluated form is released here before it
    // goes out of scope.
    smunevaldropform(&text);
}

} // namespace
