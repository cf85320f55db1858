/*
 * Tests the expansion of %...% directives in message templates, fed from arrays of ints and reals,
 * a block of fixed-width string fields, and variables reached by address. The expand helper stores
 * a template as a message, formats it into a 200-character buffer and checks the blank fill behind
 * the text. Tests about short output, long templates or the product's own messages call
 * msgfmtstringfc directly.
 */
#include "message_fixture.h"

#include "utilities/message/template_format.h"

#include <cerrno>
#include <cstring>

// Stands in for the command-language interpreter: a "variable" here is a
// FakeStringVariable.
struct FakeStringVariable {
    const char* text;
    int32_t length;
};

// Supplies the text behind a %V% directive. A null variable yields length 0, count 0 and null
// data.
void smsymbstrarray(void* variable, int32_t, int32_t* length, int32_t* count, char** data)
{
    auto* v = static_cast<FakeStringVariable*>(variable);
    *length = v != nullptr ? v->length : 0;
    *count = v != nullptr ? 1 : 0;
    *data = v != nullptr ? const_cast<char*>(v->text) : nullptr;
}

namespace {

class TemplateFormatTest : public MessageFilesTest {
protected:
    // Expands tpl (stored as message 7000001) and returns the text.
    std::string expand(const std::string& tpl, const int32_t* ints, const float* reals = nullptr,
                       const char* strings = nullptr, int32_t width = 0, int32_t code = 7000001)
    {
        // The same template is stored under two codes so that a test can compare them. Message
        // 10015 is the wording added when a name was recorded.
        useFiles({{7000001, tpl}, {7000002, tpl}, {10015, " (while handling %s)"}});
        // The filler is not a blank, so any position left unwritten fails the next check.
        std::string out(200, '\x7f');
        const int32_t n = msgfmtstringfc(code, ints, reals, strings, width, 200, out.data());
        // The result may exceed the buffer, so it is limited to 200 first. For a text of 4
        // characters, 196 blanks must follow.
        EXPECT_EQ(out.substr(static_cast<size_t>(n < 200 ? n : 200)), std::string(200 - (n < 200 ? n : 200), ' '));
        return out.substr(0, static_cast<size_t>(n));
    }
};

TEST_F(TemplateFormatTest, Directives)
{
    const int32_t ints[] = {42, -7, 3};
    const float reals[] = {2.5f, 1500.0f, 100.0f, 0.25f};
    // Directives take the next value of their array in turn, and a width aligns to the right. An
    // unknown or unclosed directive turns its % into four question marks and stops expansion: the
    // rest, later valid directives included, is copied as it stands.
    struct Case {
        const char* tpl;
        const char* expected;
    } const cases[] = {
        {"n=%I%", "n=42"},
        {"n=%I5%", "n=   42"},
        {"%I%,%I3%,%I1%", "42, -7,3"},
        {"%F%", "2.5"},
        {"%F.2%", "2.50"},
        {"%F% %E% %F%", "2.5 1.5E+03 100."},
        {"%F8.3%|", "   2.500|"},
        {"%G% %G% %G%", "2.5 1500 100"},
        {"100%% sure", "100% sure"},
        {"%Q% then %I% stays", "\?\?\?\?Q% then %I% stays"},
        {"%I5 unclosed %I%", "\?\?\?\?I5 unclosed %I%"},
        {"%I% %Z% %% %I%", "42 \?\?\?\?Z% %% %I%"},
        {"ends with %", "ends with \?\?\?\?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.tpl, ints, reals), c.expected) << c.tpl;
}

TEST_F(TemplateFormatTest, NullArraysGiveNoData)
{
    EXPECT_EQ(expand("%I% and %I4%", nullptr), "NO_DATA and NO_DATA");
    EXPECT_EQ(expand("%F% %A%", nullptr), "NO_DATA NO_DATA");
}

TEST_F(TemplateFormatTest, StringFieldsAreCutAtNulAndBlanksWithBackslashesDoubled)
{
    // Three fields of width 6.
    const char block[] = "abc   x\\y\0\0\0  pad ";
    // The fields are "abc   ", "x\y" with three NULs, and "  pad ". Only trailing blanks go, so
    // the last keeps its leading two and gains a third from width 6.
    EXPECT_EQ(expand("[%A%][%A%][%A6%]", nullptr, nullptr, block, 6), "[abc][x\\\\y][   pad]");
}

TEST_F(TemplateFormatTest, VariableTextComesFromTheAddressInTwoSlots)
{
    // The length of 20 is just an upper limit; the NUL after six characters ends the text.
    // Doubling the backslash makes seven, so width 10 adds three blanks.
    FakeStringVariable v{"C:\\dir\0junk", 20};
    int32_t slots[3];
    void* address = &v;
    // The pointer fills the first two int slots, and the following %I% reads the third.
    std::memcpy(slots, &address, sizeof address);
    slots[2] = 9;
    EXPECT_EQ(expand("<%V10%>%I%", slots), "<   C:\\\\dir>9");
}

TEST_F(TemplateFormatTest, EmptyVariableTextWritesNothing)
{
    // Two zero slots form a null address. They are still consumed, so %I% gets 9, and the width of
    // 5 adds no blanks.
    const int32_t slots[] = {0, 0, 9};
    EXPECT_EQ(expand("<%V5%>%I%", slots), "<>9");
}

TEST_F(TemplateFormatTest, ShortOutputIsFilledAndTheFullLengthReturned)
{
    useFiles({{7000001, "abcdef %I%"}});
    const int32_t ints[] = {12345};
    char out[5];
    // The full text "abcdef 12345" has 12 characters. Five fit, and no terminator is written.
    EXPECT_EQ(msgfmtstringfc(7000001, ints, nullptr, nullptr, 0, 5, out), 12);
    EXPECT_EQ(std::string(out, 5), "abcde");
}

TEST_F(TemplateFormatTest, LongTemplateIsReadWhole)
{
    // Exactly the size of the first template buffer and a bit over it.
    for (size_t size : {399u, 400u, 401u, 1000u}) {
        // The differing last character reveals a template cut short by one.
        const std::string tpl = std::string(size - 1, 'x') + "y";
        useFiles({{7000001, tpl}});
        std::string out(1200, ' ');
        EXPECT_EQ(msgfmtstringfc(7000001, nullptr, nullptr, nullptr, 0, 1200, out.data()),
                  static_cast<int32_t>(size));
        EXPECT_EQ(out.substr(0, size), tpl);
    }
}

TEST_F(TemplateFormatTest, LastSystemErrorIsAppendedToItsOwnCode)
{
    msgsetlast(7000001, ENOENT, "model.db");
    const std::string expected =
        std::string("open failed\n") + std::strerror(ENOENT) + " (while handling model.db)";
    EXPECT_EQ(expand("open failed", nullptr), expected);
    // The record stays for the next report of that code; other codes are plain.
    EXPECT_EQ(expand("open failed", nullptr), expected);
    EXPECT_EQ(expand("open failed", nullptr, nullptr, nullptr, 0, 7000002), "open failed");
}

TEST_F(TemplateFormatTest, RecordedNameIsNeverAFormat)
{
    // Error number 0 adds no system text, only the name.
    msgsetlast(7000001, 0, "%s%n%d");
    EXPECT_EQ(expand("x", nullptr), "x (while handling %s%n%d)");
}

TEST(ProductTemplateTest, CatalogueHeaderTemplatesExpand)
{
    msgresetfiles();
    // Two fields of width 10, filled up with NULs.
    const char fields[] = "Error\0\0\0\0\0Database\0\0";
    char out[40];
    const int32_t n = msgfmtstringfc(10009, nullptr, nullptr, fields, 10, sizeof out, out);
    ASSERT_EQ(n, 19);
    EXPECT_EQ(std::string(out, 19), "Error from Database");
    msgresetfiles();
}

} // namespace
