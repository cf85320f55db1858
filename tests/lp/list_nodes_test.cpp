/*
 * Checks list nodes from the makers up to the printer. A list is a chain of cells ending in a nil
 * atom: a cell's value leads to its element and its next to the rest. Many tests parse a text, run
 * one operation and compare the printed result, so they lean on the parser and the printer as well
 * as on the operation. Makers without a context argument draw on the current context, which the
 * fixture sets, while printing and LpaEXTEND work from the context's cursor.
 */
#include "lp_fixture.h"

#include <cstring>

namespace {

using ListNodes = LpTest;

TEST_F(ListNodes, MakersFillEveryField)
{
    static_assert(sizeof(LpNode) == 32);
    LpNode* nil = nullptr;
    ASSERT_EQ(LpaGetNewAtom(context, &nil), 0);
    EXPECT_EQ(nil->tag, LP_TAG_ATOM);
    EXPECT_EQ(nil->type, LP_NIL);
    EXPECT_EQ(nil->value, nullptr);
    EXPECT_EQ(nil->aux, 0);
    EXPECT_EQ(nil->next, nullptr);

    LpNode* cell = nullptr;
    ASSERT_EQ(LpaGetNewNode(context, &cell), 0);
    EXPECT_EQ(cell->tag, LP_TAG_CELL);
    EXPECT_EQ(cell->type, LP_PAIR);
    EXPECT_EQ(cell->aux, LP_PAIR);
    EXPECT_EQ(cell->value, nullptr);
    EXPECT_EQ(cell->next, nullptr);

    // Node and text in one request, the text right after the node.
    const int32_t before = context->chunks->used;
    LpNode* text = nullptr;
    ASSERT_EQ(LpMakeString("Curve", &text), 0);
    // The node takes 32 bytes and "Curve" with its terminator 6; the sum of 38 rounds up to 40.
    EXPECT_EQ(context->chunks->used - before, 40);
    EXPECT_EQ(text->type, LP_STRING);
    EXPECT_EQ(text->value, reinterpret_cast<char*>(text + 1));
    EXPECT_STREQ(LpSTRING(text), "Curve");

    LpNode* keyword = nullptr;
    ASSERT_EQ(LpMakeKeyword(2, 6, &keyword), 0);
    EXPECT_STREQ(LpSTRING(keyword), "Label");
    // The output still holds the Label node here, so the null check shows that a failed lookup
    // clears it.
    EXPECT_EQ(LpMakeKeyword(19, 2, &keyword), 14000200);
    EXPECT_EQ(keyword, nullptr);
}

// The cons helpers take the list by address and store the new front cell there, so elements go in
// last first: 5, then Id. A refused keyword leaves the list as it was, with two elements.
TEST_F(ListNodes, ConsBuildsListsFromTheFront)
{
    LpNode* list = nullptr;
    ASSERT_EQ(LpMakeNil(&list), 0);
    ASSERT_EQ(LpConsString("5", &list), 0);
    ASSERT_EQ(LpConsKeyword(1, 6, &list), 0);
    EXPECT_EQ(print(list), "(Id 5)");
    EXPECT_EQ(LpConsKeyword(0, 6, &list), 14000200);
    EXPECT_EQ(LpCOUNT(list), 2);

    LpNode* outer = nullptr;
    // The nil that ends (Id 5) also ends the outer list, so the two lists share that node.
    ASSERT_EQ(LpCons(list, list->next->next, &outer), 0);
    EXPECT_EQ(print(outer), "((Id 5))");
}

// These makers report a missing current context with the same status as a failed heap request.
TEST_F(ListNodes, MakersWithoutAContextFail)
{
    LpSetCurrentContext(nullptr);
    LpNode* node = nullptr;
    EXPECT_EQ(LpMakeNil(&node), 14000001);
    EXPECT_EQ(LpMakeString("a", &node), 14000001);
    EXPECT_EQ(node, nullptr);
}

// LpCOUNT counts top-level elements, so (b c) is one. LpNULL asks for a nil atom: the end of a
// list passes, a null pointer does not.
TEST_F(ListNodes, AccessorsAndCount)
{
    LpNode* list = parse("(a (b c) d)");
    EXPECT_EQ(LpCOUNT(list), 3);
    EXPECT_EQ(LpCOUNT(parse("()")), 0);
    EXPECT_EQ(LpCOUNT(nullptr), 0);
    EXPECT_FALSE(LpATOM(list));
    EXPECT_TRUE(LpATOM(static_cast<LpNode*>(LpCAR(list))));
    EXPECT_FALSE(LpNULL(static_cast<LpNode*>(LpCAR(list))));
    EXPECT_TRUE(LpNULL(LpCDR(LpCDR(LpCDR(list)))));
    EXPECT_FALSE(LpNULL(nullptr));
    EXPECT_EQ(LpCAR(nullptr), nullptr);
}

TEST_F(ListNodes, IntegerText)
{
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {-45, "-45"}, {7, "7"}, {1000, "1000"}, {INT32_MAX, "2147483647"},
                 {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        // Twelve bytes just hold "-2147483648" and its terminator, and the x filling exposes a
        // terminator that was not written. INT32_MIN is a case of its own because its magnitude
        // does not fit in int32_t.
        char buffer[12];
        std::memset(buffer, 'x', sizeof buffer);
        LpIntToText(c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

// The nil node itself is turned into a cell, so the caller's p stays the head of the list and
// needs no update.
TEST_F(ListNodes, AppendToNilTakesOverTheFirstCell)
{
    LpNode* p = parse("()");
    LpNode* q = parse("(c)");
    ASSERT_EQ(LpaAPPEND(context, p, q), 0);
    EXPECT_EQ(p->tag, LP_TAG_CELL);
    EXPECT_EQ(print(p), "(c)");

    LpNode* r = parse("(a b)");
    ASSERT_EQ(LpaAPPEND(context, r, parse("(c (d))")), 0);
    EXPECT_EQ(print(r), "(a b c (d))");
}

TEST_F(ListNodes, AppendRefusesListsWithoutANilEnd)
{
    EXPECT_EQ(LpaAPPEND(context, parse("x"), parse("(c)")), 14000016);
    LpNode* improper = nullptr;
    LpNode* x = nullptr;
    ASSERT_EQ(LpMakeString("end", &x), 0);
    // The atom serves as element and as tail, so a walk ends at an atom that is not nil.
    ASSERT_EQ(LpCons(x, x, &improper), 0);
    EXPECT_EQ(LpaAPPEND(context, improper, parse("(c)")), 14000017);
}

TEST_F(ListNodes, ExtendLinksChainsAtTheTail)
{
    LpNode* result = nullptr;
    ASSERT_EQ(LpMakeNil(&result), 0);
    // The chain is hung on the pointer that cursor.tail addresses, so it must lead to the result
    // before the first call.
    context->cursor.tail = &result;
    ASSERT_EQ(LpaEXTEND(context, parse("x")), 0); // an atom adds nothing
    EXPECT_TRUE(LpNULL(result));
    ASSERT_EQ(LpaEXTEND(context, parse("(a b)")), 0);
    ASSERT_EQ(LpaEXTEND(context, parse("()")), 0);
    ASSERT_EQ(LpaEXTEND(context, parse("((c))")), 0);
    EXPECT_EQ(print(result), "(a b (c))");
    EXPECT_EQ(LpCOUNT(result), 3);
}

// The leading kind word is not searched, so Point is not found, and neither is y, whose sublist
// starts with a list and not with a word. The three searches differ in what they hand out: the
// values after the tag, the tag node, or the whole pair in a list of its own.
TEST_F(ListNodes, SearchesMatchTagsExactlyAfterTheKind)
{
    LpNode* item = parse("(Point (Id 5) x ((y)) (Label))");
    LpNode* found = nullptr;
    ASSERT_EQ(LpaSearchForAttribute(context, "Label", item, &found), 0);
    EXPECT_TRUE(LpNULL(found)) << "(Label) has the empty value list";
    EXPECT_EQ(LpaSearchForAttribute(context, "label", item, &found), 14000053);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(LpaSearchForAttribute(context, "Point", item, &found), 14000053);
    EXPECT_EQ(LpaSearchForAttribute(context, "y", item, &found), 14000053);

    ASSERT_EQ(LpaSearchForAttribute(context, "Id", item, &found), 0);
    EXPECT_EQ(print(found), "(5)");
    ASSERT_EQ(LpaSearchForTag(context, "Id", item, &found), 0);
    EXPECT_STREQ(LpSTRING(found), "Id");
    EXPECT_EQ(LpaSearchForTag(context, "Tip", item, &found), 14000052);
    ASSERT_EQ(LpaSearchForTagAndAttribute(context, "Id", item, &found), 0);
    EXPECT_EQ(print(found), "((Id 5))");
    EXPECT_EQ(LpaSearchForTagAndAttribute(context, "Tip", item, &found), 14000051);
}

// Atoms of every value type, built as the evaluators build them.
class ListPrinter : public LpTest {
protected:
    // The value is copied into the context's heap, so the atom outlives the caller's variable.
    LpNode* atom(int32_t type, const void* data, int32_t bytes)
    {
        LpNode* node = nullptr;
        void* space = nullptr;
        EXPECT_EQ(LpaGetNewAtom(context, &node), 0);
        EXPECT_EQ(LpGetHeapSpace(context, bytes, &space), 0);
        std::memcpy(space, data, static_cast<size_t>(bytes));
        node->type = type;
        node->value = space;
        return node;
    }
    LpNode* blob(std::initializer_list<float> values)
    {
        // A blob starts with its byte count, which leaves out the count itself: two floats store 8
        // and take 12 bytes. The block has room for 15 floats.
        char block[64];
        const auto bytes = static_cast<int32_t>(values.size() * 4);
        std::memcpy(block, &bytes, 4);
        if (values.size())  // an empty list's begin() may be null
            std::memcpy(block + 4, values.begin(), values.size() * 4);
        return atom(LP_BLOB, block, 4 + bytes);
    }
};

TEST_F(ListPrinter, ListsAndAtomsPrintAsText)
{
    EXPECT_EQ(print(parse("(Point (Id 5) (Label 7))")), "(Point (Id 5) (Label 7))");
    EXPECT_EQ(print(parse("(Point (Id 5) (Label 7))")).size(), 24u);
    EXPECT_EQ(print(parse("((a) (b (c)) () d)")), "((a) (b (c)) () d)");
    EXPECT_EQ(print(parse("abc")), "abc");
    EXPECT_EQ(print(parse("()")), "()");
    EXPECT_EQ(print(blob({1, 2})), "[1.000000 2.000000]");
    EXPECT_EQ(print(blob({})), "[]");
    const int32_t i = -12;
    const float f = 2.5f;
    EXPECT_EQ(print(atom(LP_INTEGER, &i, 4)), "-12");
    EXPECT_EQ(print(atom(LP_FLOAT, &f, 4)), "2.500000");
}

// An atom typed as a pair, an atom of an unknown type and a node with an odd tag are told apart by
// status.
TEST_F(ListPrinter, BadAtomsAndNodesAreReported)
{
    const int32_t i = 0;
    EXPECT_EQ(print(atom(LP_PAIR, &i, 4)), "<14000147>");
    EXPECT_EQ(print(atom(7, &i, 4)), "<14000148>");
    LpNode* odd = atom(LP_STRING, "x", 2);
    odd->tag = 3;
    EXPECT_EQ(print(odd), "<14000149>");
}

TEST_F(ListPrinter, TextMustFitWithItsTerminator)
{
    LpNode* item = parse("(Point (Id 5) (Label 7))");
    EXPECT_EQ(print(item, 25), "(Point (Id 5) (Label 7))");
    // The text has 24 characters, so the terminator needs a 25th byte.
    EXPECT_EQ(print(item, 24), "<14000146>");

    // What fitted stays in the buffer.
    LpNode* nil = nullptr;
    ASSERT_EQ(LpMakeNil(&nil), 0);
    // LpCons writes the holder straight into the cursor, because the printer starts at the element
    // under it.
    ASSERT_EQ(LpCons(item, nil, &context->cursor.cell), 0);
    char text[12];
    int32_t length = -1;
    EXPECT_EQ(LpaPrintSublist(context, sizeof text, text, &length), 14000146);
    // These 11 characters and the terminator fill the 12 bytes, so the 5 no longer fits.
    EXPECT_STREQ(text, "(Point (Id ");
    EXPECT_EQ(length, 11);
}

// Standing at the end of a list is no error for the printer: it succeeds and overwrites the old
// text with an empty one.
TEST_F(ListPrinter, EndOfListPrintsEmpty)
{
    context->cursor.cell = parse("()");
    char text[8] = "junk";
    int32_t length = -1;
    EXPECT_EQ(LpaPrintSublist(context, sizeof text, text, &length), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0);
}

// The parser accepts both depths. At 150 levels the text has 301 characters and would fit in 4096
// bytes, so the refusal comes from the depth, although the status is that of a short buffer.
TEST_F(ListPrinter, NestingPastTheStackIsRefusedNotOverrun)
{
    std::string deep(60, '(');
    deep += "x";
    deep += std::string(60, ')');
    EXPECT_EQ(print(parse(deep.c_str()), 4096), deep);
    std::string deeper(150, '(');
    deeper += "x";
    deeper += std::string(150, ')');
    EXPECT_EQ(print(parse(deeper.c_str()), 4096), "<14000146>");
}

} // namespace
