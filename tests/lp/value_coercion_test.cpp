// Atoms coerced to numbers, texts and arrays; integers, reals and
// coordinate references read from text.
#include "pick_fixture.h"

#include <cmath>

namespace {

// The helpers make string atoms and lists of them. Atoms of other types are laid out by hand in
// the tests, with the value pointing at a local variable that must outlive the call.
class ValueCoercion : public PickDbTest {
protected:
    LpNode* string(const char* text)
    {
        LpNode* atom = nullptr;
        EXPECT_EQ(LpMakeString(text, &atom), 0);
        return atom;
    }
    LpNode* list(std::initializer_list<LpNode*> elements)
    {
        LpNode* chain = nullptr;
        EXPECT_EQ(LpMakeNil(&chain), 0);
        std::vector<LpNode*> items(elements);
        // Each cell is put in front of the chain, so the elements are taken from last to first to
        // end up in the order given. The nil atom made first closes the list.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            EXPECT_EQ(LpCons(*it, chain, &chain), 0);
        return chain;
    }
};

// The whole text must be a number, unlike with LpAtoi, which stops at the first character that
// does not fit. Fractions are cut towards zero, so -2.7 gives -2, and "~" counts as 0. A failure
// leaves both outputs alone, which the starting values 99 and -1 make visible.
TEST_F(ValueCoercion, StringsToIntegers)
{
    const struct {
        const char* text;
        int32_t status;
        int32_t value;
    } cases[] = {
        {"12", 0, 12}, {"2.7", 0, 2}, {"-2.7", 0, -2}, {"~", 0, 0}, {"abc", 14000059, 99},
        {"2147483648", 14000059, 99}, {"1.5x", 14000059, 99},
    };
    for (const auto& c : cases) {
        int32_t value = 99;
        int32_t length = -1;
        EXPECT_EQ(LpCOERCE(string(c.text), LP_WANT_INTEGER, 4, &value, &length), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(length, c.status == 0 ? 4 : -1) << c.text;
    }
    int32_t value = 0;
    int32_t length = 0;
    // The size is in bytes, and 3 cannot hold a 4-byte integer.
    EXPECT_EQ(LpCOERCE(string("12"), LP_WANT_INTEGER, 3, &value, &length), 14000061);
}

// Values too large for a float become the largest float of the same sign, not infinity. 1e-40
// becomes 0 although a float could hold it as a denormal, since the smallest normal float is about
// 1.2e-38. The 7.0 left after "1.5x" shows that a failure writes nothing.
TEST_F(ValueCoercion, StringsToFloatsAreClampedToSinglePrecision)
{
    const struct {
        const char* text;
        int32_t status;
        float value;
    } cases[] = {
        {"1e40", 0, 3.4028235e+38f}, {"-1e40", 0, -3.4028235e+38f}, {"1e-40", 0, 0.0f},
        {"1.5", 0, 1.5f},            {"~", 0, 0.0f},                {"1.5x", 14000060, 7.0f},
    };
    for (const auto& c : cases) {
        float value = 7.0f;
        int32_t length = -1;
        EXPECT_EQ(LpCOERCE(string(c.text), LP_WANT_FLOAT, 4, &value, &length), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(ValueCoercion, TextsAndTheirRoom)
{
    char text[8] = "zzzzzzz";
    int32_t length = -1;
    // The room has to include the closing zero, so "abc" needs 4 bytes. With 3 the text is not cut
    // short; the buffer keeps its z's. The length reported on success is 3, without the zero.
    EXPECT_EQ(LpCOERCE(string("abc"), LP_WANT_TEXT, 3, text, &length), 14000061);
    EXPECT_STREQ(text, "zzzzzzz");
    EXPECT_EQ(LpCOERCE(string("abc"), LP_WANT_TEXT, 4, text, &length), 0);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3);

    int32_t five = 5;
    LpNode integer{LP_TAG_ATOM, LP_INTEGER, &five, 0, nullptr};
    EXPECT_EQ(LpCOERCE(&integer, LP_WANT_TEXT, 8, text, &length), 0);
    EXPECT_STREQ(text, "5");
    EXPECT_EQ(length, 1);
}

// These pairs return status 0 like a real conversion, so the status alone does not tell a caller
// that nothing was written. The outputs keep their -3, and the printed notice is compared to the
// last character.
TEST_F(ValueCoercion, UnsupportedPairsPrintAndWriteNothing)
{
    int32_t five = 5;
    float half = 0.5f;
    LpNode integer{LP_TAG_ATOM, LP_INTEGER, &five, 0, nullptr};
    LpNode real{LP_TAG_ATOM, LP_FLOAT, &half, 0, nullptr};
    const struct {
        LpNode* atom;
        int32_t want;
        const char* notice;
    } cases[] = {
        {&integer, LP_WANT_FLOAT, "LpCOERCE does not support int/float conversion yet!\n"},
        {&real, LP_WANT_TEXT, "LpCOERCE does not support float/stringconversion yet!\n"},
        {&real, LP_WANT_INTEGER_ARRAY, "LpCOERCE does not support float/int_array conversion yet!\n"},
    };
    for (const auto& c : cases) {
        int32_t out = -3;
        int32_t length = -3;
        // Capturing starts anew for each pair and ends where the text is fetched, so a notice
        // cannot be credited to the next case.
        testing::internal::CaptureStdout();
        EXPECT_EQ(LpCOERCE(c.atom, c.want, 16, &out, &length), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.notice);
        EXPECT_EQ(out, -3);
        EXPECT_EQ(length, -3);
    }
}

TEST_F(ValueCoercion, WrongNodesAndWantedTypes)
{
    int32_t out = 0;
    int32_t length = 0;
    LpNode* nil = nullptr;
    ASSERT_EQ(LpMakeNil(&nil), 0);
    EXPECT_EQ(LpCOERCE(list({string("1")}), LP_WANT_INTEGER, 4, &out, &length), 14000054);
    EXPECT_EQ(LpCOERCE(nil, LP_WANT_INTEGER, 4, &out, &length), 14000055);
    EXPECT_EQ(LpCOERCE(string("1"), 6, 4, &out, &length), 14000058);
    // A string wanted as an integer array is no error either, but the length of 0 says that no
    // element came out.
    EXPECT_EQ(LpCOERCE(string("1"), LP_WANT_INTEGER_ARRAY, 4, &out, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(ValueCoercion, ArraysFromListsAndBlobs)
{
    float values[4] = {};
    int32_t count = -1;
    // Here the room and the count are in elements, whereas LpCOERCE measures in bytes. Three
    // elements therefore need a room of 3, and 2 is refused.
    EXPECT_EQ(LpCOERCE_TO_ARRAY(list({string("1"), string("2"), string("3")}), 3, values, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[2], 3.0f);
    EXPECT_EQ(LpCOERCE_TO_ARRAY(list({string("1"), string("2"), string("3")}), 2, values, &count), 14000068);
    EXPECT_EQ(LpCOERCE_TO_ARRAY(list({string("1"), list({string("2")})}), 3, values, &count), 14000067);
    EXPECT_EQ(LpCOERCE_TO_ARRAY(string("1"), 0, values, &count), 14000062);

    int32_t seven = 7;
    LpNode integer{LP_TAG_ATOM, LP_INTEGER, &seven, 0, nullptr};
    EXPECT_EQ(LpCOERCE_TO_ARRAY(&integer, 1, values, &count), 0);
    EXPECT_EQ(values[0], 7.0f) << "an integer atom is stored as a float";

    // The first word of a blob is the size of its data in bytes and is not copied: 12 stands for
    // the three integers after it. For the same blob LpCOERCE reports a length of 12, and
    // LpCOERCE_TO_ARRAY refuses a room of 2 elements.
    int32_t blob[4] = {12, 10, 20, 30};
    LpNode words{LP_TAG_ATOM, LP_BLOB, blob, 0, nullptr};
    int32_t copied[3] = {};
    int32_t length = 0;
    EXPECT_EQ(LpCOERCE(&words, LP_WANT_INTEGER_ARRAY, 12, copied, &length), 0);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(copied[2], 30);
    EXPECT_EQ(LpCOERCE_TO_ARRAY(&words, 2, copied, &count), 14000065);
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. A text without digits gives 0 and status 0, so callers cannot tell "abc" from "0". The
// largest value accepted is 2147483646; the next one fails and sets the result to 0, whereas
// LpCOERCE leaves it untouched.
TEST_F(ValueCoercion, Atoi)
{
    const struct {
        const char* text;
        int32_t status;
        int32_t value;
    } cases[] = {
        {"  -42abc", 0, -42}, {"abc", 0, 0}, {"2147483646", 0, 2147483646}, {"2147483647", 14000304, 0},
        {"+7", 0, 7},         {"", 0, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(LpAtoi(c.text, &value), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The kind tells what was read: 0 for a plain number, 1 to 3 for x, y and z, and 3 more with the
// letter N, as 6 for ZN10. The P may be left out, as in Z5, and case does not matter. The kind is
// set even when the lookup fails, so XP4 still reports 1.
TEST_F(ValueCoercion, StringToFloatReadsCoordinateReferences)
{
    buildModel();
    const struct {
        const char* text;
        int32_t status;
        float value;
        int32_t kind;
    } cases[] = {
        {"1.5", 0, 1.5f, 0},     {"YP3", 0, 30.0f, 2},  {"xp9", 0, 9.0f, 1},     {"Z5", 0, 500.0f, 3},
        {"ZN10", 0, 30.0f, 6},   {"Q3", 14000314, 0, 0}, {"XP3a", 14000314, 0, 1}, {"XP4", 14000314, 0, 1},
        {"XN99", 14000314, 0, 4},
    };
    for (const auto& c : cases) {
        float value = -1;
        int32_t kind = -1;
        EXPECT_EQ(LpStringToFloat(c.text, &value, &kind), c.status) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        // After a failure only the status and the kind are fixed; the value is not checked there.
        if (c.status == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
