/*
 * Exercises the expression language from text to result: cutting text into tokens, reading tokens
 * into lists, sending an action list to an entry of a dispatch table, typing tokens by value, and
 * expanding backquoted expressions. Most tests parse a short text, run one call on it and compare
 * the printed list with the status. The dispatcher tests replace table entries with a probe that
 * leaves its arguments in one global record, which must be cleared before each test. Where a call
 * fails, the tests also check what it leaves behind in its result.
 */
#include "lp_fixture.h"
#include "feak7/kcl.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/sm_state.h"

#include <string>

namespace {

using ExpressionParser = LpTest;

// One separator is consumed together with the token before it, so "a,,b" leaves ",b", and reading
// that gives "~" for the empty place. A bracket is a token by itself and also ends a word without
// being consumed. A newline stays in the word when a blank follows it, but is dropped before a
// closing bracket or the end of the text.
TEST_F(ExpressionParser, TokensSplitAtBlanksBracketsAndSeparators)
{
    const struct {
        const char* text;
        const char* token;
        const char* rest;
    } cases[] = {
        {"  abc def", "abc", "def"},  {"abc , def", "abc", " def"}, {"a,,b", "a", ",b"},
        {",b", "~", "b"},             {"/b", "~", "b"},             {"ab/c", "ab", "c"},
        {"(x", "(", "x"},             {"]x", "]", "x"},             {"ab(c", "ab", "(c"},
        {"ab\n)", "ab", ")"},         {"ab\n", "ab", ""},           {"ab\n x", "ab\n", "x"},
        {"", "", ""},                 {"   ", "", ""},
    };
    for (const auto& c : cases) {
        const char* start = nullptr;
        // A length left at -1 would become a huge size below, so an unset length cannot pass for
        // an empty token.
        int32_t length = -1;
        const char* next = nullptr;
        EXPECT_EQ(LpParseToken(c.text, &start, &length, &next), 0);
        // The token is given by start and length, not by a terminator. For an empty place "~" does
        // not occur in the text, so start need not point into the input.
        EXPECT_EQ(std::string(start, static_cast<size_t>(length)), c.token) << '"' << c.text << '"';
        EXPECT_STREQ(next, c.rest) << '"' << c.text << '"';
    }
}

// Reading stops after the first complete atom or list, which is why "abc def" gives only abc and
// "trailing" is dropped.
TEST_F(ExpressionParser, TextsReadAsListsOrAtoms)
{
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"abc def", "abc"},
        {"()", "()"},
        {"(a,,b)", "(a ~ b)"},
        {"(a , b)", "(a b)"},
        {"(a/b,c)", "(a b c)"},
        {"(a (b c) () d) trailing", "(a (b c) () d)"},
        {"(Evaluate Id ((Point (Id 3))))", "(Evaluate Id ((Point (Id 3))))"},
        {"(< x > [ y ] {z})", "(< x > [ y ] { z })"},
        {"(a \nb c\n)", "(a c)"}, // a word that begins with a newline is passed over
        {"\na b)", "(b)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print(parse(c.text)), c.printed) << '"' << c.text << '"';

    // An empty place is a string atom and not nil, so it is counted and the elements after it keep
    // their positions.
    LpNode* list = parse("(a,,b)");
    EXPECT_EQ(LpCOUNT(list), 3);
    EXPECT_STREQ(LpSTRING(static_cast<LpNode*>(LpCAR(LpCDR(list)))), "~");
}

TEST_F(ExpressionParser, MalformedTextsAreReported)
{
    // Starts as a valid node, so the nullptr expected below shows that the failing call cleared
    // it.
    LpNode* result = context->root;
    EXPECT_EQ(LpaParseExpression(context, ")", &result), 14000050);
    EXPECT_EQ(result, nullptr);
    const struct {
        const char* text;
        const char* kept;
    } unclosed[] = {{"(a (b)", "(a (b))"}, {"(a (b", "(a (b))"}, {"(a b", "(a b)"}, {"(", "()"}};
    // Running out of text closes each list still open: "(a (b" is reported, yet reads as (a (b)).
    for (const auto& c : unclosed) {
        EXPECT_EQ(LpaParseExpression(context, c.text, &result), 14000049) << c.text;
        EXPECT_EQ(print(result), c.kept) << "what was read stays a proper list";
    }
}

TEST_F(ExpressionParser, DeepNestingNeedsNoMachineStack)
{
    // At this depth, a parser that called itself for each bracket would risk exhausting the stack.
    const std::string deep = std::string(200000, '(') + std::string(200000, ')');
    LpNode* list = parse(deep.c_str());
    int32_t depth = 0;
    for (LpNode* n = list; n && !LpATOM(n); n = static_cast<LpNode*>(LpCAR(n)))
        ++depth;
    EXPECT_EQ(depth, 199999) << "the innermost () is a nil atom";
}

TEST_F(ExpressionParser, HeapLimitEndsARunawayTextCleanly)
{
    // One MiB leaves about 26 bytes for each of the 40000 words. The list is never closed either,
    // so 14000001 rather than 14000049 shows that the limit was met before the end of the text.
    lpstate().heapLimit = uint64_t{1} << 20;
    std::string text = "(";
    for (int i = 0; i < 40000; ++i)
        text += "x ";
    LpNode* result = nullptr;
    EXPECT_EQ(LpaParseExpression(context, text.c_str(), &result), 14000001);
    EXPECT_GT(LpCOUNT(result), 1000) << "what was read stays a proper list";
}

// Probes put into dispatch entries record what reached them.
struct ProbeCall {
    LpNode* argument = nullptr;
    // The append slot of the context on entry, kept to compare with the address of the caller's
    // result.
    LpNode** tail = nullptr;
    LpNode** result = nullptr;
    int calls = 0;
};
// Dispatch entries are plain functions without data of their own, so the record has to be global.
ProbeCall g_probe;

int32_t probe(LpContext* context, LpNode* argument, LpNode** result)
{
    g_probe.argument = argument;
    g_probe.tail = context->cursor.tail;
    g_probe.result = result;
    ++g_probe.calls;
    LpNode* piece = nullptr;
    // The outer brackets are the list handed to the append, so the result gains the single item
    // (probed).
    LpaParseExpression(context, "((probed))", &piece);
    LpaEXTEND(context, piece);
    // Being neither zero nor a code from the tables, 77 shows that the status is passed through
    // unchanged.
    return 77;
}

class ExpressionDispatch : public LpTest {
protected:
    void SetUp() override
    {
        LpTest::SetUp();
        // The record outlives a test, so without this the call counts would carry over.
        g_probe = ProbeCall{};
    }
    int32_t evaluate(const char* text, LpNode** result)
    {
        return LpaEvaluateExpression(context, parse(text), result);
    }
};

TEST_F(ExpressionDispatch, ActionsAndAttributesMatchBySynonymInAnyCase)
{
    *lpevaluateentry(2) = probe;
    // Stands for a list the caller is still building, whose append slot must survive the nested
    // evaluation.
    LpNode* outerTail = nullptr;
    context->cursor.tail = &outerTail;
    LpNode* result = nullptr;
    EXPECT_EQ(evaluate("(Ev Lbl x ignored)", &result), 77);
    EXPECT_EQ(g_probe.calls, 1);
    EXPECT_STREQ(LpSTRING(g_probe.argument), "x") << "only element 3 is passed on";
    EXPECT_EQ(g_probe.tail, &result) << "appends go to the result";
    EXPECT_EQ(context->cursor.tail, &outerTail) << "the caller's tail slot comes back";
    EXPECT_EQ(print(result), "((probed))") << "a failed dispatch keeps what was appended";

    EXPECT_EQ(evaluate("(EVALUATE label (a b))", &result), 77);
    EXPECT_EQ(print(g_probe.argument), "(a b)");
    EXPECT_EQ(g_probe.calls, 2);
}

// Evaluate hands on its third element as it is, while construct hands on everything after the
// attribute: the separate words a and b arrive as the list (a b).
TEST_F(ExpressionDispatch, ConstructPassesTheRestOfTheList)
{
    *lpconstructentry(1) = probe;
    *lpconstructentry(19) = probe;
    LpNode* result = nullptr;
    EXPECT_EQ(evaluate("(Construct 2PC a b)", &result), 77);
    EXPECT_EQ(print(g_probe.argument), "(a b)");
    EXPECT_EQ(evaluate("(make planevector (p) (v))", &result), 77);
    EXPECT_EQ(print(g_probe.argument), "((p) (v))");
    EXPECT_EQ(g_probe.calls, 2);
}

// The code tells which part failed: 14000041 for an action that is not text, 14000045 for an
// unknown one, 14000042 or 14000044 for the attribute, and 14000043 for a missing argument.
TEST_F(ExpressionDispatch, FailuresOfTheExpression)
{
    const struct {
        const char* text;
        int32_t status;
    } cases[] = {
        {"(Evaluate Id)", 14000043},
        {"(Evaluate Origin x)", 14000042},
        {"(Construct Foo x)", 14000044},
        {"(Run Id x)", 14000045},
        {"(() Id x)", 14000041},
        {"((Evaluate) Id x)", 14000041},
        {"(Evaluate () x)", 14000042},
        {"(Evaluate (Id) x)", 14000042},
        {"Evaluate", 14000041},
        // The evaluator's and the constructor's own codes.
        {"(Evaluate PickList x)", 14000139},
        {"(Ev PickList (x))", 14000141},
        {"(Co VectorPlane a b)", 14000381},
        {"(Co VectorPlane a)", 14000382},
    };
    for (const auto& c : cases) {
        LpNode* result = nullptr;
        EXPECT_EQ(evaluate(c.text, &result), c.status) << c.text;
        EXPECT_TRUE(LpNULL(result)) << c.text;
    }
}

using TokenItems = LpTest;

// A number must fill the whole token, so 12x is a String. A prefix with nothing behind it, as in
// "F:", still makes a Field, with a Value that has no element.
TEST_F(TokenItems, TokensAreTypedByValue)
{
    LpNode* result = nullptr;
    ASSERT_EQ(LpaEvalToken(context, parse("(12 1.5e3 ~ f:temp M:steel abc -7 12x F:)"), &result), 0);
    EXPECT_EQ(print(result), "((Integer (Value 12)) (Float (Value 1.5e3)) (Null (Value ~)) (Field (Value temp)) "
                             "(Material (Value steel)) (String (Value abc)) (Integer (Value -7)) "
                             "(String (Value 12x)) (Field (Value)))");
    // Every value text is a string atom.
    LpNode* value = nullptr;
    LpNode* first = static_cast<LpNode*>(LpCAR(result));
    ASSERT_EQ(LpaSearchForAttribute(context, "Value", first, &value), 0);
    EXPECT_EQ(static_cast<LpNode*>(LpCAR(value))->type, LP_STRING);
}

TEST_F(TokenItems, ReachedThroughTheDispatcherAndSizedByTheToken)
{
    const std::string longToken(5000, 'q');
    const std::string text = "(evaluate TOKEN (" + longToken + " 3))";
    LpNode* result = nullptr;
    ASSERT_EQ(LpaEvaluateExpression(context, parse(text.c_str()), &result), 0);
    // 8192 leaves room for the 5000-character token and the lists around it.
    EXPECT_EQ(print(result, 8192), "((String (Value " + longToken + ")) (Integer (Value 3)))");
    EXPECT_EQ(LpCOUNT(result), 2);
}

TEST_F(TokenItems, ElementsMustBeTextAtoms)
{
    LpNode* result = nullptr;
    EXPECT_EQ(LpaEvalToken(context, parse("(1 (2) 3)"), &result), 14000214);
    EXPECT_EQ(print(result), "((Integer (Value 1)))");
    EXPECT_EQ(LpaEvalToken(context, parse("(1 () 3)"), &result), 14000214);
    // The result slot is reused from the failed calls, so nil here also shows that old items are
    // not kept.
    ASSERT_EQ(LpaEvalToken(context, parse("()"), &result), 0);
    EXPECT_TRUE(LpNULL(result));
}

TEST_F(TokenItems, HeapLimitEndsTheItemsCleanly)
{
    lpstate().heapLimit = uint64_t{1} << 20;
    LpNode* result = nullptr;
    std::string text = "(";
    // The token list has to fit within the limit, since its parse must succeed. The items need
    // several cells for each token, so the second step is the one that runs out.
    for (int i = 0; i < 8000; ++i)
        text += "t ";
    text += ")";
    LpNode* list = nullptr;
    ASSERT_EQ(LpaParseExpression(context, text.c_str(), &list), 0);
    EXPECT_EQ(LpaEvalToken(context, list, &result), 14000001);
    EXPECT_GT(LpCOUNT(result), 100);
}

// The code passed in is also the return value, and each call appends another Error sublist instead
// of replacing the last.
TEST_F(TokenItems, ErrorsAreRecordedInTheItem)
{
    LpNode* item = parse("(Point (Id 5))");
    EXPECT_EQ(LpaEvalError(context, "Location", 14000152, item), 14000152);
    EXPECT_EQ(LpaEvalError(context, "%s%n", -3, item), -3) << "the text is never a format";
    EXPECT_EQ(print(item), "(Point (Id 5) (Error (Location 14000152)) (Error (%s%n -3)))");
}

using Backquotes = LpTest;

TEST_F(Backquotes, PlainTextsComeBackAsACopy)
{
    const char* text = "Point 1:3";
    char* expanded = nullptr;
    ASSERT_EQ(LpExpandBackquotes(text, &expanded), 0);
    // Even with nothing to expand, success gives a new string that the caller must free with
    // smdynstrfree.
    EXPECT_NE(expanded, text);
    EXPECT_STREQ(expanded, text);
    smdynstrfree(expanded);
}

// The command language evaluates the host's backquoted expressions.
class BackquoteExpressions : public LpTest {
protected:
    void SetUp() override
    {
        LpTest::SetUp();
        smstatereset();
        ASSERT_EQ(smstartup(), 0);
    }
    void TearDown() override
    {
        smstatereset();
        LpTest::TearDown();
    }
};

TEST_F(BackquoteExpressions, AFailedExpressionIsReportedAndTheRestIsExpanded)
{
    // Only the difference is compared, so errors counted earlier do not matter.
    const int32_t before = smerrorcount();
    char* expanded = nullptr;
    ASSERT_EQ(LpExpandBackquotes("Point `n` and `1+2`", &expanded), 0);
    // The failed `n` expands to nothing, which leaves the two blanks around it side by side.
    EXPECT_STREQ(expanded, "Point  and 3");
    EXPECT_EQ(smerrorcount() - before, 1);
    smdynstrfree(expanded);
}

TEST_F(BackquoteExpressions, AnUnclosedBackquoteGivesTheInputBack)
{
    // Doubled backquotes expand pass after pass until one is left alone,
    // which no pass can expand.
    for (const char* text : {"a `1+2", "Point ````"}) {
        char* expanded = nullptr;
        EXPECT_EQ(LpExpandBackquotes(text, &expanded), 14000281) << text;
        // On failure the output is the input pointer itself, so it must not be freed here.
        EXPECT_EQ(expanded, text);
    }
}

} // namespace
