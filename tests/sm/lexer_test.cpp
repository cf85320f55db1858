/*
 * Feeds source lines and small files to the lexer and checks the tokens, states and error numbers
 * that come out. Lines go onto a stack of input levels, so the one pushed last is read first, and
 * smtokenget then delivers one token at a time into the shared interpreter state. The tests copy
 * each token into a plain value before asking for the next, and compare whole sequences. Later
 * tests put files on the same stack, and the last one looks at the code bytes that reading a line
 * leaves behind.
 */
#include "sm/execute/sm_opcodes.h"
#include "sm/parser/sm_input.h"

#include "kcl_run.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

// One token as the tests compare it.
struct Tok {
    // The type decides which of the other fields counts. Those it does not use keep their
    // defaults, so comparing the whole struct is still exact.
    int32_t type;
    std::string text; // names, keywords, strings; the character of type 8
    int32_t number = 0; // integers, operator codes, keyword codes
    float real = 0.0f;
    bool operator==(const Tok& o) const
    {
        // The floats are compared exactly, so the lexer must arrive at the same float as the
        // compiler does for the literal in the test.
        return type == o.type && text == o.text && number == o.number && real == o.real;
    }
};

// GoogleTest finds this through the argument's namespace and prints tokens in readable form when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.type << " '" << t.text << "' " << t.number << " " << t.real << "}";
}

Tok name(const char* s) { return {SmTokName, s}; }
Tok keyword(const char* s, int32_t code) { return {SmTokKeyword, s, code}; }
Tok ch(char c) { return {SmTokChar, std::string(1, c)}; }
Tok integer(int32_t v) { return {SmTokInteger, "", v}; }
Tok real(float v) { return {SmTokReal, "", 0, v}; }
Tok str(const char* s) { return {SmTokString, s}; }
Tok op(int32_t code) { return {SmTokOperator, "", code}; }
Tok end() { return {SmTokEnd, ""}; }

class LexerTest : public KclRunTest {
protected:
    // A reference to the live token, which the next smtokenget changes. Use current() for a copy
    // that lasts.
    SmToken& token() { return state().lex.token; }
    Tok current()
    {
        const SmToken& t = token();
        switch (t.type) {
        case SmTokName:
        case SmTokKeyword:
        // The keyword code is copied just for keywords. Names and strings get 0, so they match
        // what name() and str() build.
        case SmTokString: return {t.type, t.value.text, t.type == SmTokKeyword ? t.keyword : 0};
        case SmTokChar: return ch(t.character);
        case SmTokInteger:
        case SmTokOperator: return {t.type, "", t.value.integer};
        case SmTokReal: return real(t.value.real);
        // A type not listed above also comes out as an end token, so look here first when an
        // unexpected end appears in a failure.
        default: return end();
        }
    }
    // The tokens of the pushed lines (the last pushed is read first) up to
    // the end of the input; statement ends inside a line are kept.
    std::vector<Tok> tokensOf(std::vector<std::string> lines)
    {
        // The previous call read until this flag was set. Without the reset a second call in the
        // same test could stop at once on the old value.
        state().lex.endOfInput = false;
        for (const std::string& l : lines)
            EXPECT_EQ(smgetnextlinepush(static_cast<int32_t>(l.size()), l.c_str()), 0);
        std::vector<Tok> out;
        // The bound stops a lexer that never reaches the end of its input from hanging the test.
        // The surplus tokens then make the comparison fail.
        for (int guard = 0; guard < 200; ++guard) {
            smtokenget();
            // Tested before the copy, so whatever token comes along with the end of input is not
            // recorded.
            if (state().lex.endOfInput)
                break;
            out.push_back(current());
        }
        return out;
    }
    std::vector<Tok> tokensOf(const char* line) { return tokensOf(std::vector<std::string>{line}); }
};

TEST_F(LexerTest, StatementsEndAtSemicolonsAndLineEnds)
{
    ASSERT_EQ(smgetnextlinepush(12, "x = 1; y = 2"), 0);
    std::vector<Tok> got;
    std::vector<bool> lineDone;
    // Reads until position is null, which marks a used-up line, rather than until the end of
    // input. The flag is noted per token to tell the two kinds of statement end apart.
    do {
        smtokenget();
        got.push_back(current());
        lineDone.push_back(token().position == nullptr);
    } while (token().position != nullptr);
    EXPECT_EQ(got, (std::vector<Tok>{name("x"), ch('='), integer(1), end(), name("y"), ch('='), integer(2), end()}));
    // The ";" leaves the rest of the line for the next statement.
    EXPECT_FALSE(lineDone[3]);
    // Entry 3 is the end made by the semicolon, entry 7 the one made by the end of the line.
    EXPECT_TRUE(lineDone[7]);
}

TEST_F(LexerTest, OperatorsAndSingleCharacters)
{
    // Code 0 is also the default number, so the type alone tells this operator from an end token.
    EXPECT_EQ(tokensOf("a==b"), (std::vector<Tok>{name("a"), op(0), name("b"), end()}));
    // A blank between the two signs keeps them from joining into the operator.
    EXPECT_EQ(tokensOf("a = = b"), (std::vector<Tok>{name("a"), ch('='), ch('='), name("b"), end()}));
    // Codes 1 to 9 follow the order written here. A "//" is an operator and does not start a
    // comment, and a "!" that is not first on its line is an ordinary character.
    EXPECT_EQ(tokensOf("x != <= >= // || && ** += -= < !"),
              (std::vector<Tok>{name("x"), op(1), op(2), op(3), op(4), op(5), op(6), op(7), op(8), op(9), ch('<'), ch('!'), end()}));
    EXPECT_EQ(tokensOf("Mixed_Case9"), (std::vector<Tok>{name("mixed_case9"), end()}));
}

TEST_F(LexerTest, KeywordsOfOneAndTwoWords)
{
    // A two-word keyword keeps its blanks in the text but has the code of the joined form: "END
    // IF" gives "end   if" with 14, as "EndIf" does. A tab does not join the words, so "end"
    // becomes a name and "if" a keyword. A keyword must also match the whole word, which leaves
    // "ending" and "classy" as names.
    struct Case {
        const char* line;
        std::vector<Tok> tokens;
    } const cases[] = {
        {"END   IF", {keyword("end   if", 14), end()}},
        {"EndIf", {keyword("endif", 14), end()}},
        {"end if", {keyword("end if", 14), end()}},
        {"end\tif", {name("end"), keyword("if", 22), end()}},
        {"end", {name("end"), end()}},
        {"elseif x", {keyword("elseif", 9), name("x"), end()}},
        {"else x", {keyword("else", 10), name("x"), end()}},
        {"End While", {keyword("end while", 17), end()}},
        {"classwide class classy", {keyword("classwide", 5), keyword("class", 4), name("classy"), end()}},
        {"widget_null widget widgets", {keyword("widget_null", 42), keyword("widget", 43), name("widgets"), end()}},
        {"informative", {keyword("informative", 23), end()}},
        {"endfor_x", {name("endfor_x"), end()}},
        {"elsewhere", {name("elsewhere"), end()}},
        {"ending", {name("ending"), end()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.line), c.tokens) << c.line;
}

TEST_F(LexerTest, Numbers)
{
    // 0x1F is 31 and 0XfF is 255, so prefix and digits may have either case. 2147483647 is the
    // largest value an int32_t holds and must pass without an error.
    EXPECT_EQ(tokensOf("0x1F .5 5. 2.5e2 1E-1 2147483647 0XfF"),
              (std::vector<Tok>{integer(31), real(0.5f), real(5.0f), real(250.0f), real(0.1f), integer(2147483647),
                                integer(255), end()}));
    EXPECT_TRUE(errors().empty());
    // Each value is just too big for its kind: 1e40 is above the float maximum of about 3.4e38,
    // 3000000000 is above 2147483647, and 0x100000000 needs 33 bits. The token keeps its type with
    // the value zero, so parsing can go on after the report.
    struct Bad {
        const char* line;
        Tok token;
    } const bad[] = {{"1e40", real(0.0f)}, {"3000000000", integer(0)}, {"0x100000000", integer(0)}};
    for (const Bad& b : bad) {
        // Cleared for each case, or the report of an earlier one would satisfy the check below.
        capture_.clear();
        EXPECT_EQ(tokensOf(b.line), (std::vector<Tok>{b.token, end()})) << b.line;
        EXPECT_TRUE(reported(7000021)) << b.line;
    }
}

TEST_F(LexerTest, StringsEndOnTheirLine)
{
    // A doubled quote inside a string stands for one quote, so the text is say "hi".
    EXPECT_EQ(tokensOf("\"say \"\"hi\"\"\" x"), (std::vector<Tok>{str("say \"hi\""), name("x"), end()}));
    EXPECT_TRUE(errors().empty());
    // The missing quote is reported, yet the text up to the line end still arrives as a string
    // token.
    EXPECT_EQ(tokensOf("\"open to the end"), (std::vector<Tok>{str("open to the end"), end()}));
    EXPECT_TRUE(reported(7000074));
}

TEST_F(LexerTest, ContinuationsAndComments)
{
    // The last pushed line is read first.
    EXPECT_EQ(tokensOf({"c", "a + @  "}), (std::vector<Tok>{name("a"), ch('+'), name("c"), end()}));
    // With more text behind it the "@" is an ordinary character and continues nothing.
    EXPECT_EQ(tokensOf("@x"), (std::vector<Tok>{ch('@'), name("x"), end()}));
    EXPECT_EQ(tokensOf("a /* note */ b"), (std::vector<Tok>{name("a"), name("b"), end()}));
    // A comment open at the line end swallows that end too, so a and b belong to one statement.
    EXPECT_EQ(tokensOf({"still */ b", "a /* spans"}), (std::vector<Tok>{name("a"), name("b"), end()}));
    EXPECT_FALSE(state().lex.inComment);
}

TEST_F(LexerTest, AContinuationOnAnEvaluationBoundaryEndsTheCallersLoop)
{
    ASSERT_EQ(smgetnextlinepush(3, "a @"), 0);
    // The single push made level 1, and the mark is set on it by hand. The "@" then must not read
    // on past this level: it raises endOfInput and uses up the mark.
    state().lex.levels[1].flags |= SmLevelBoundary;
    smtokenget();
    EXPECT_EQ(current(), name("a"));
    smtokenget();
    EXPECT_TRUE(state().lex.endOfInput);
    EXPECT_EQ(state().lex.levels[1].flags & SmLevelBoundary, 0);
}

TEST_F(LexerTest, LineKinds)
{
    // The line with "$" is read first and leaves nothing behind, not even a statement end.
    EXPECT_EQ(tokensOf({"kept", "$ dropped"}), (std::vector<Tok>{name("kept"), end()}));
    // A command line keeps the case of its letters and gives them one by one. The two ends come
    // from the semicolon and from the end of the line.
    EXPECT_EQ(tokensOf("  !Pl a;"), (std::vector<Tok>{ch('P'), ch('l'), ch('a'), end(), end()}));
    EXPECT_EQ(state().lex.lineKind, SmLineCommand);
    // On a directive line blanks separate the words, which arrive as strings. A comma or semicolon
    // inside a word stays in it, as in "noerror,x" and "y;", while a comma standing alone is a
    // character. Comments are still dropped.
    EXPECT_EQ(tokensOf("!!input \"my file\" noerror,x , y; /* c */ z"),
              (std::vector<Tok>{str("input"), str("my file"), str("noerror,x"), ch(','), str("y;"), str("z"), end()}));
    EXPECT_EQ(state().lex.lineKind, SmLineDirective);
}

TEST_F(LexerTest, TenPushedLevelsAreTooMany)
{
    for (int k = 1; k <= SmMaxInputLevel; ++k)
        ASSERT_EQ(smgetnextlinepush(1, "x"), 0);
    // The refused push must leave the level unchanged, or the index would run past the last
    // allowed level.
    EXPECT_EQ(smgetnextlinepush(1, "x"), 7000045);
    EXPECT_TRUE(reported(7000045));
    EXPECT_EQ(state().lex.level, SmMaxInputLevel);
}

TEST_F(LexerTest, DirectivesAreDispatchedAndDropped)
{
    ASSERT_EQ(smgetnextlinepush(1, "x"), 0);
    ASSERT_EQ(smgetnextlinepush(16, "!!TRA calls exits"), 0);
    smtokenget();
    // A result of 1 means the line was a directive and has been dealt with, 0 that an ordinary
    // statement waits. nextTokenNeeded tells the next call to fetch a token first, which is why
    // there is no smtokenget before it.
    EXPECT_EQ(smprsspecials(), 1);
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(state().lex.nextTokenNeeded);
    // The next statement starts on the next line.
    EXPECT_EQ(smprsspecials(), 0);
    EXPECT_EQ(current(), name("x"));

    ASSERT_EQ(smgetnextlinepush(8, "!!bogus 1"), 0);
    smtokenget();
    // An unknown directive still counts as dealt with, so the parser does not take its words for a
    // statement.
    EXPECT_EQ(smprsspecials(), 1);
    EXPECT_EQ(errors().front(), "(KCL) Unknown directive: bogus");
    EXPECT_EQ(token().position, nullptr);
}

TEST_F(LexerTest, APreprocessorLineRenamesTheLevelAndSetsTheLineCount)
{
    ASSERT_EQ(smgetnextlinepush(1, "x"), 0);
    ASSERT_EQ(smgetnextlinepush(17, "# 42 \"other.kcl\""), 0);
    smtokenget();
    EXPECT_EQ(smprsspecials(), 1);
    EXPECT_STREQ(state().lex.levels[2].fileName, "other.kcl");
    // Such a line gives the number of the line after it. The count is therefore set one lower, 42
    // - 1 = 41, and reading that line brings it to 42.
    EXPECT_EQ(state().lex.levels[2].lineCount, 41);
}

TEST_F(LexerTest, AnEndKeywordOutsideItsBlockIsReported)
{
    ASSERT_EQ(smgetnextlinepush(9, "end while"), 0);
    smtokenget();
    // The result is 1 when the current token is an end keyword of another block, which also stops
    // the compilation. A token that ends no block gives 0, as the "x" below shows.
    EXPECT_EQ(smendtoken("END IF"), 1);
    EXPECT_TRUE(state().report.compileStop);
    EXPECT_EQ(errors().front(), "(KCL) End keyword does not close the current block, expected: END IF");
    ASSERT_EQ(smgetnextlinepush(1, "x"), 0);
    smtokenget();
    EXPECT_EQ(smendtoken("END IF"), 0);
}

TEST_F(LexerTest, TheTokenBufferGrowsInHundreds)
{
    // The capacity is the next multiple of 100 strictly above the request: 100 gives 200, 150
    // still fits in 200, and 250 gives 300.
    EXPECT_EQ(smtokenalloc(100), 1);
    EXPECT_EQ(state().lex.tokenCapacity, 200);
    EXPECT_EQ(smtokenalloc(150), 1);
    EXPECT_EQ(state().lex.tokenCapacity, 200);
    EXPECT_EQ(smtokenalloc(250), 1);
    EXPECT_EQ(state().lex.tokenCapacity, 300);
    // Growing may move the buffer, so the token's text pointer has to follow it.
    EXPECT_EQ(token().value.text, state().lex.tokenBuffer);
}

// Adds a temporary directory, so that input comes from real files opened by sminputfile instead of
// pushed lines.
class SourceFileTest : public LexerTest {
protected:
    TempDir dir_;
};

TEST_F(SourceFileTest, ALongFileLineArrivesInPiecesOf400)
{
    const std::string path = dir_.write("long.kcl", std::string(1000, 'a') + "\nshort\n");
    ASSERT_EQ(sminputfile(path.c_str(), 0), 1);
    std::vector<int32_t> lengths;
    // The pieces are 400 + 400 + 200 = 1000 characters, then 5 for "short", with no newline
    // counted. At the end of the file its level is removed and its handle cleared.
    while (smgetnextline() == 0)
        lengths.push_back(state().lex.lineLength);
    EXPECT_EQ(lengths, (std::vector<int32_t>{400, 400, 200, 5}));
    EXPECT_EQ(state().lex.level, 0);
    EXPECT_EQ(state().lex.levels[1].file, nullptr);
    EXPECT_TRUE(errors().empty());
}

TEST_F(SourceFileTest, AFileIsFoundWithItsExtensionAndTokenised)
{
    dir_.write("prog.kcl", "x = 0x10 // \"s\"\n");
    const std::string stem = dir_.file("prog");
    // The name is given without its extension, and the level must record the full name that was
    // found.
    ASSERT_EQ(sminputfile(stem.c_str(), 0), 1);
    EXPECT_EQ(std::string(state().lex.levels[1].fileName), dir_.file("prog.kcl"));
    std::vector<Tok> got;
    for (smtokenget(); !state().lex.endOfInput; smtokenget())
        got.push_back(current());
    EXPECT_EQ(got, (std::vector<Tok>{name("x"), ch('='), integer(16), op(4), str("s"), end()}));
}

TEST_F(SourceFileTest, AMissingFileIsReportedUnlessAskedNotTo)
{
    // The quiet call comes first, so the empty error list proves that it reported nothing. Both
    // calls return 0, and neither leaves a level behind.
    EXPECT_EQ(sminputfile(dir_.file("none.kcl").c_str(), 1), 0);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(sminputfile(dir_.file("none.kcl").c_str(), 0), 0);
    EXPECT_TRUE(reported(7000027));
    EXPECT_EQ(state().lex.level, 0);
}

TEST_F(SourceFileTest, AFileEndingInsideACommentIsReported)
{
    const std::string path = dir_.write("open.kcl", "a /* never closed\nb\n");
    // This line waits below the file. When the file runs out inside its comment, the comment state
    // has to be cleared, or it would swallow this line as well.
    ASSERT_EQ(smgetnextlinepush(1, "z"), 0);
    ASSERT_EQ(sminputfile(path.c_str(), 0), 1);
    smtokenget();
    EXPECT_EQ(current(), name("a"));
    smtokenget();
    EXPECT_TRUE(reported(7000085));
    EXPECT_FALSE(state().lex.inComment);
}

TEST_F(SourceFileTest, FileNamesAlongThePath)
{
    char out[SmFileSpecBytes];
    dir_.write("lib.klb", "");
    const std::string stem = dir_.file("lib");
    // The second argument is the kind of request. In these calls 1 wants an existing file and
    // fails with 7000038, 2 refuses an existing one with 7000037, 3 and 4 accept a name that does
    // not exist yet, and 5 is refused.
    EXPECT_EQ(smiogetspec((stem + ".kcl").c_str(), 1, 1, SmFileLibrary, out), 0);
    EXPECT_EQ(std::string(out), dir_.file("lib.klb"));
    EXPECT_EQ(smiogetspec(dir_.file("new").c_str(), 1, 0, SmFileSource, out), 7000038);
    EXPECT_EQ(smiogetspec(stem.c_str(), 2, 1, SmFileLibrary, out), 7000037);
    EXPECT_EQ(smiogetspec(dir_.file("new").c_str(), 3, 1, SmFileObject, out), 0);
    EXPECT_EQ(std::string(out), dir_.file("new.kob"));
    // The dot in the directory "a.b" is not taken for an extension; just the ".d" after the last
    // slash is replaced.
    EXPECT_EQ(smiogetspec(dir_.file("a.b/c.d").c_str(), 4, 1, SmFileTemporary, out), 0);
    EXPECT_EQ(std::string(out), dir_.file("a.b/c.tmp"));
    EXPECT_EQ(smiogetspec("x", 5, 0, SmFileSource, out), 7000027);
    char name[16] = "f";
    smiosetext(name, sizeof name, SmFileSource);
    EXPECT_STREQ(name, "f.kcl");
    // A file type of 9 leaves the name as it is.
    smiosetext(name, sizeof name, 9);
    EXPECT_STREQ(name, "f.kcl");
}

} // namespace

namespace {

TEST_F(LexerTest, LineDebuggingPutsEachSourceLineIntoTheFunctionsCode)
{
    // With both switches on, reading a source line adds a record to the function's code.
    state().compile.functionBody = true;
    state().options.lineDebug = true;
    tokensOf({"!!trace calls", "  x = 1"});
    const SmCodeState& c = state().code;
    const std::vector<uint8_t> got(c.base, c.base + c.position);
    // The record is the opcode, the length in two bytes with the low one first, and the text
    // without its leading blanks: "x = 1" has 5 characters. The directive line adds no record.
    EXPECT_EQ(got, (std::vector<uint8_t>{SmOprDebugLine, 5, 0, 'x', ' ', '=', ' ', '1'}));
    state().compile.functionBody = false;
}

} // namespace
