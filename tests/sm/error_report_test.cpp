/*
 * Calls the report, output and string routines directly and compares what they produce with exact
 * text. Output that goes through the hooks is recorded in capture_ and read back through errors(),
 * continuations() and messages(), while output that bypasses the hooks is caught from standard
 * output or standard error. The recording grows from call to call, so a test that wants just its
 * latest output clears it first. The interpreter state behind state() steers the results: tests
 * set options, lexer input or call levels before the report and read the counters and stop flags
 * after it.
 */
#include "sm_fixture.h"

#include "sm/misc/sm_report.h"

using f7test::Hook;

namespace {

using ReportTest = SmTest;

// The ending of the message text decides where the detail goes. After a colon the name joins the
// error line in upper case; otherwise it follows on a continuation line and keeps its own case.
TEST_F(ReportTest, DetailAfterAColonJoinsTheLine)
{
    // 7000035 ends in ":", 7000065 does not.
    smerrorname(203, 7000035, "count");
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Name declared twice: COUNT"}));
    EXPECT_TRUE(continuations().empty());

    // Without this the first report would still be in errors() and the exact comparison below
    // would fail.
    capture_.clear();
    smerrorname(203, 7000065, "count");
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Out of memory"}));
    EXPECT_EQ(continuations(), (std::vector<std::string>{"Extra information:  count"}));
}

TEST_F(ReportTest, EveryKindOfDetail)
{
    // report is a plain function pointer, so the lambdas in the table must capture nothing. more
    // holds the continuation lines expected after the error line. With no detail the closing colon
    // is dropped, as the smerrorvoid row shows. For smerrorstring the number before the text is an
    // I/O status: 2 adds its wording as a continuation, 0 adds none. A message number without a
    // text still gives the bare "(KCL)" prefix.
    struct Case {
        void (*report)();
        const char* line;
        std::vector<std::string> more;
    } const cases[] = {
        {[] { smerrorvoid(203, 7000035); }, "(KCL) Name declared twice", {}},
        {[] { smerrortext(203, 7000035, "As Is"); }, "(KCL) Name declared twice: As Is", {}},
        {[] { smerrorint(203, 7000067, 12); }, "(KCL) No variable at slot: 12", {}},
        {[] { smerrorint2(203, 7000070, 3, 4); }, "(KCL) Storage larger than declared: [ 3 , 4 ]", {}},
        {[] { smerrorint(203, 7000065, 12); }, "(KCL) Out of memory", {"Extra information: [ 12 ]"}},
        {[] { smerrorint2(203, 7000065, 3, 4); }, "(KCL) Out of memory", {"Extra information: [ 3 , 4 ]"}},
        {[] { smerrorstring(203, 7000027, 2, "a.kcl"); }, "(KCL) Unable to open file: a.kcl", {"File does not exist"}},
        {[] { smerrorstring(203, 7000027, 0, "a.kcl"); }, "(KCL) Unable to open file: a.kcl", {}},
        {[] { smerrorvoid(203, 7999999); }, "(KCL)", {}},
    };
    for (const auto& c : cases) {
        capture_.clear();
        c.report();
        // The whole vector is compared, so a second error line or a stray continuation fails the
        // case too.
        EXPECT_EQ(errors(), std::vector<std::string>{c.line}) << c.line;
        EXPECT_EQ(continuations(), c.more) << c.line;
    }
}

// smerrortoken takes no detail argument; it reads the current token from the lexer state, so the
// token must be filled in before the call. The token type selects the form: a name in upper case,
// a character in quotes, and for an integer no detail, which also removes the colon.
TEST_F(ReportTest, TokenDetailShowsCharactersQuotedAndNamesInUpperCase)
{
    char name[] = "alpha";
    SmToken& t = state().lex.token;
    t.type = SmTokName;
    t.value.text = name;
    smerrortoken(3, 7000082);
    t.type = SmTokChar;
    t.character = ';';
    smerrortoken(3, 7000082);
    t.type = SmTokInteger;
    t.value.integer = 5;
    smerrortoken(3, 7000082);
    // The three reports are compared together, in call order, because nothing was cleared between
    // them.
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Name expected: ALPHA", "(KCL) Name expected: \";\"",
                                                  "(KCL) Name expected"}));

    capture_.clear();
    t.type = SmTokName;
    // The text is set again because the integer case above wrote to value.
    t.value.text = name;
    smerrortoken(3, 7000065);
    // Only the type changes here, since character still holds the ';' stored earlier.
    t.type = SmTokChar;
    smerrortoken(3, 7000065);
    EXPECT_EQ(continuations(), (std::vector<std::string>{"Identifier is \"ALPHA\"", "Character is \";\""}));
}

// The severities 1, 101 and 201 are the warning levels of the compile, run-time and general ranges
// that the other tests use with 3 and 5, 103 and 104, and 203. While options.warnings is off, a
// warning must leave no trace at all: no hook call, no count and no stop flag.
TEST_F(ReportTest, WarningsAreDroppedWhileTheOptionIsOffAndGoToMessagesWhenOn)
{
    for (int32_t severity : {1, 101, 201})
        smerrorname(severity, 7000139, "unused");
    EXPECT_TRUE(capture_.calls().empty());
    EXPECT_EQ(state().report.compileErrors, 0);
    EXPECT_EQ(state().report.runErrors, 0);
    EXPECT_FALSE(state().report.runStop);

    state().options.warnings = true;
    smerrorname(201, 7000065, "unused");
    // A warning uses the message hook for its continuation as well. The "===" prefix marks the
    // first line, and three blanks indent the next one to match.
    EXPECT_EQ(messages(), (std::vector<std::string>{"===(KCL) Out of memory", "   Extra information:  unused"}));
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(capture_.texts(Hook::Flush).empty());
    // The flag must be down again once the report is finished, or it would outlast the warning it
    // belongs to.
    EXPECT_FALSE(state().report.warningInProgress);
}

TEST_F(ReportTest, CompileErrorsShowTheFileLineAndSourceAndStopTheCompile)
{
    // The place shown in a compile error comes from the current input level, so the level is
    // filled in as a file and lex.level is pointed at it.
    SmInputLevel& level = state().lex.levels[1];
    level.mode = SmInputFile;
    std::strcpy(level.fileName, "/tmp/prog.kcl");
    level.lineCount = 7;
    state().lex.level = 1;
    // The line has 4 + 120 = 124 characters, longer than the report shows. It is cut to the first
    // 100, that is "x = " and 96 of the y's.
    const std::string source = "x = " + std::string(120, 'y');
    // currentLine is a bare pointer into source, so source must stay alive and unchanged until the
    // last report that prints it.
    state().lex.currentLine = source.c_str();

    smerrorvoid(5, 7000120);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Undeclared variable"}));
    EXPECT_EQ(continuations(), (std::vector<std::string>{"File: /tmp/prog.kcl, Line: 7",
                                                         "Line is \"" + source.substr(0, 100) + "\""}));
    EXPECT_EQ(state().report.compileErrors, 1);
    EXPECT_TRUE(state().report.compileStop);
    // A compile error flushes the output once, in contrast to the warning test, where no flush is
    // expected.
    EXPECT_EQ(capture_.texts(Hook::Flush).size(), 1u);

    // A compile warning shows the same place but counts nothing.
    state().options.warnings = true;
    smerrorname(1, 7000123, "a");
    EXPECT_EQ(state().report.compileErrors, 1);
    // Two of the three messages are the File and Line texts, which leaves one for the warning
    // together with its name.
    EXPECT_EQ(messages().size(), 3u);

    // With functionBody set, smabortend words its report as an aborted compile; the run-time test
    // below leaves it alone and gets "Execution aborted". In both cases the call also resets the
    // matching counter and stop flag, so that the next compile or run starts fresh.
    state().compile.functionBody = true;
    capture_.clear();
    smabortend();
    EXPECT_EQ(errors(), (std::vector<std::string>{"Compilation aborted"}));
    EXPECT_EQ(state().report.compileErrors, 0);
    EXPECT_FALSE(state().report.compileStop);
}

// The traceback walks from currentLevel down to level 0, which puts the innermost function first.
// Its heading goes out as a second error and the functions follow as continuations. The record
// named "*temp*" at level 0 is left out.
TEST_F(ReportTest, RunTimeErrorsPrintTheTracebackInnermostFirstAndStopTheRun)
{
    SmFunction outer{}, inner{}, temp{};
    std::strcpy(outer.name, "outer");
    outer.lineWord = (12 << 8) | 1;
    std::strcpy(inner.name, "lib.inner");
    inner.lineWord = (3 << 8) | 4;
    std::strcpy(temp.name, "*temp*");
    state().exec.levels[0].function = &temp;
    state().exec.levels[1].function = &outer;
    state().exec.levels[2].function = &inner;
    state().exec.currentLevel = 2;

    smerrorvoid(103, 7000033);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Division by zero", "Call traceback..."}));
    EXPECT_EQ(continuations(), (std::vector<std::string>{"  Function LIB.INNER, Line Number 3.4",
                                                         "  Function OUTER, Line Number 12"}));
    EXPECT_EQ(state().report.runErrors, 1);
    EXPECT_TRUE(state().report.runStop);

    // 104 stops without counting.
    smerrorvoid(104, 7000033);
    EXPECT_EQ(state().report.runErrors, 1);

    capture_.clear();
    smabortend();
    EXPECT_EQ(errors(), (std::vector<std::string>{"Execution aborted"}));
    EXPECT_FALSE(state().report.runStop);
    EXPECT_EQ(state().report.runErrors, 0);
}

TEST_F(ReportTest, TracebackFormsAndTheDirectMode)
{
    SmFunction f{};
    std::strcpy(f.name, "f");
    state().exec.levels[0].function = &f;
    state().exec.currentLevel = 0;
    struct Case {
        int32_t word;
        const char* line;
    } const cases[] = {
        {255, "  Function F"},
        {(9 << 8) | 0, "  Function F, Line Number 9"},
        {(9 << 8) | 2, "  Function F, Line Number 9.2"},
    };
    for (const auto& c : cases) {
        capture_.clear();
        f.lineWord = c.word;
        smcalltracebackshow();
        EXPECT_EQ(continuations(), std::vector<std::string>{c.line});
    }

    testing::internal::CaptureStdout();
    // The argument 1 sends the traceback to standard output, under a heading of its own. The line
    // word is still the one from the last case, hence 9.2.
    smcalltraceback(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KCL Call traceback...\n  Function F, Line Number 9.2\n");

    // No level with a real function name prints nothing.
    std::strcpy(f.name, "*temp*");
    capture_.clear();
    // With just a "*temp*" record on the stack even the heading is held back, so no hook is
    // called.
    smcalltraceback(0);
    EXPECT_TRUE(capture_.calls().empty());
}

// The status picks the wording, and different statuses may share one, as 6 and 19 do. A status
// without a wording of its own, such as 77, is shown by its number.
TEST_F(ReportTest, IoErrorWording)
{
    struct Case {
        int32_t status;
        const char* text;
    } const cases[] = {
        {2, "File does not exist"}, {5, "Error in I/O operation"}, {6, "Device does not exist"},
        {19, "Device does not exist"}, {9, "Unable to access file"}, {13, "No privilege to access file"},
        {17, "File already exists"}, {24, "Too many simultaneously open files"}, {28, "No space left on disk"},
        {77, "Error code 77"},
    };
    for (const auto& c : cases) {
        // The routine is given no buffer size, so the buffer must hold the longest wording. Here
        // that is the one for status 24, with 34 characters and the terminator.
        char text[40];
        smioerrorcode(7000055, c.status, text);
        EXPECT_STREQ(text, c.text);
    }
}

// Hooks that call back into the interpreter while they run.
void reenteringError(const char* text)
{
    // This call is made while the outer smerroroutput is still running the hook. The guard
    // therefore sends it to standard error; through the hook it would recurse without end.
    smerroroutput((std::string("inner ") + text).c_str());
    // These values all differ from those the test starts with (false, 1, 0 and 5), so a field the
    // guard failed to restore would show.
    smstate().report.runStop = true;
    smstate().report.compileErrors = 9;
    smstate().report.runErrors = 9;
    smstate().symbols.declarationClass = 4;
}

// Starts at -1, a value the test does not expect from the hook, so that a hook that never ran
// cannot pass for one that saw 0.
int32_t traceSeenByHook = -1;

void recordTrace(const char*)
{
    traceSeenByHook = smstate().options.traceWord;
}

TEST_F(ReportTest, OutputGuardBypassesHooksWhenReenteredAndRestoresTheState)
{
    OutputHooks hooks;
    hooks.error = reenteringError;
    hooks.message = recordTrace;
    // Replaces the recording hooks for this test, which is why the results are read from standard
    // error and from traceSeenByHook, not from errors() or messages().
    xfuncsethooks(hooks);
    state().symbols.declarationClass = 5;
    state().report.compileErrors = 1;

    testing::internal::CaptureStderr();
    smerroroutput("outer");
    // Only the inner text reaches standard error. The outer one went to the hook, which put "inner
    // " before it and reported it again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "*Error: inner outer\n");
    EXPECT_FALSE(state().report.runStop);
    EXPECT_EQ(state().report.compileErrors, 1);
    EXPECT_EQ(state().report.runErrors, 0);
    EXPECT_EQ(state().symbols.declarationClass, 5);
    EXPECT_FALSE(state().report.outputBusy);

    // The trace word is cleared while a hook runs and put back afterwards: the hook sees 0, and
    // the caller finds 0x1 again.
    state().options.traceWord = 0x1;
    smprintmessage("m");
    EXPECT_EQ(traceSeenByHook, 0);
    EXPECT_EQ(state().options.traceWord, 0x1);
}

TEST_F(ReportTest, ReenteredRoutinesWriteStraightToStandardError)
{
    // Raising the flag by hand puts the routines in the position of a call made from inside a
    // hook, without needing a hook that calls back.
    state().report.outputBusy = true;
    testing::internal::CaptureStderr();
    smerroroutput("e");
    smerrorcontinue("c");
    smprintmessage("m");
    smuicommandsend("u");
    smecholine("x");
    smflushoutput();
    // Input cannot be asked for while output is busy, so the answer is -1. The cast is needed
    // because the parameter is not const; the literal must not be written to, which holds on this
    // path.
    EXPECT_EQ(smqueryinput(1, const_cast<char*>("q")), -1);
    // The continuation is padded to eight columns, the width of "*Error: ", so the texts line up.
    // smecholine and smflushoutput add nothing here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "*Error: e\n*       c\nm\nUI:u\n");
    EXPECT_TRUE(capture_.calls().empty());
}

TEST_F(ReportTest, TraceLinesFollowTheTraceWord)
{
    testing::internal::CaptureStdout();
    // With both bits set the line goes to standard output, so 0x20 takes precedence over 0x80.
    state().options.traceWord = 0x20 | 0x80;
    smtraceoutput("to stdout");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");

    testing::internal::CaptureStderr();
    state().options.traceWord = 0x80;
    smtraceoutput("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

    state().options.traceWord = 0;
    smtraceoutput("to messages");
    EXPECT_EQ(messages(), std::vector<std::string>{"to messages"});

    // The stderr bit also echoes every message to standard output.
    testing::internal::CaptureStdout();
    state().options.traceWord = 0x80;
    smprintmessage("echoed");
    smechoinput("input");
    // Echoed lines start with a newline and do not end with one. The echoed input is printed but
    // does not reach the message hook, as the next check shows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nechoed\ninput");
    EXPECT_EQ(messages(), (std::vector<std::string>{"to messages", "echoed"}));
}

TEST(SmStrings, CaseFreeComparison)
{
    EXPECT_EQ(stringcmpnocase("Alpha", "aLPHA"), 0);
    EXPECT_LT(stringcmpnocase("abc", "ABD"), 0);
    EXPECT_GT(stringcmpnocase("abcd", "ABC"), 0);
    EXPECT_EQ(stringncmpnocase("PREfix", "prefab", 3), 0);
    // Five characters compare "prefi" with "prefa", which differ in the last one, whereas the
    // first three are equal apart from case.
    EXPECT_NE(stringncmpnocase("PREfix", "prefab", 5), 0);
    // A count beyond both strings is allowed, because the comparison ends at the terminator.
    EXPECT_EQ(stringncmpnocase("ab", "AB", 10), 0);

    char out[8] = "xxxxxxx";
    stringnupper(out, "ab", 2);
    EXPECT_EQ(std::string(out, 7), "ABxxxxx"); // no terminator added
    stringnlower(out, "Q", 5);
    EXPECT_STREQ(out, "q"); // stops after the NUL
    stringupper(out, "mIx");
    EXPECT_STREQ(out, "MIX");
    stringlower(out, "mIx");
    EXPECT_STREQ(out, "mix");
}

// The index counts from 0, and blanks around a token are trimmed. With collapse set, a run of
// delimiters counts as one and leading ones are skipped: in "a,,c", index 1 is an empty token
// without collapse and "c" with it.
TEST_F(ReportTest, TokenSplitter)
{
    char out[16];
    struct Case {
        const char* text;
        char delimiter;
        int32_t index;
        int32_t collapse;
        // found separates an empty token (1) from a missing one (0); the output is an empty string
        // in both cases.
        int32_t found;
        const char* token;
    } const cases[] = {
        {"a, b ,c", ',', 0, 0, 1, "a"},
        {"a, b ,c", ',', 1, 0, 1, "b"},
        {"a, b ,c", ',', 2, 0, 1, "c"},
        {"a, b ,c", ',', 3, 0, 0, ""},
        {"a,,c", ',', 1, 0, 1, ""},
        {"a,,c", ',', 1, 1, 1, "c"},
        {",,a", ',', 0, 1, 1, "a"},
        {"  calls  nolines ", ' ', 1, 1, 1, "nolines"},
        {"  calls  nolines ", ' ', 2, 1, 0, ""},
        {"", ',', 0, 0, 0, ""},
        {"averyveryverylongword", ',', 0, 0, 1, "averyveryverylo"},
    };
    for (const auto& c : cases) {
        // The size includes the terminator, so the overlong word is cut to 15 characters and still
        // counts as found.
        EXPECT_EQ(stringtok(c.text, c.delimiter, c.index, c.collapse, sizeof out, out), c.found) << c.text;
        EXPECT_STREQ(out, c.token) << c.text << " " << c.index;
    }
}

TEST_F(ReportTest, TokenSplitterGoesOnWithTheLastText)
{
    char out[8];
    // This must come before the calls with a text, since those leave one behind for a null pointer
    // to go on with.
    EXPECT_EQ(stringtok(nullptr, ',', 0, 0, sizeof out, out), 0);
    const char text[] = "p,q,r,s";
    EXPECT_EQ(stringtok(text, ',', 1, 0, sizeof out, out), 1);
    EXPECT_STREQ(out, "q");
    // A null text means the last one given, and the index counts from its start, not from the last
    // token returned. That is why index 3 gives "s" and index 0 afterwards gives "p" again.
    EXPECT_EQ(stringtok(nullptr, ',', 3, 0, sizeof out, out), 1);
    EXPECT_STREQ(out, "s");
    EXPECT_EQ(stringtok(nullptr, ',', 0, 0, sizeof out, out), 1);
    EXPECT_STREQ(out, "p");
}

} // namespace
