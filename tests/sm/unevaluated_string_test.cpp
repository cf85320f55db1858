/*
 * Exercises strings whose backquoted text is kept raw and expanded when read. The fixture builds a
 * string variable over a char buffer; smunevalassign either copies plain text into that buffer or
 * replaces the data pointer by a form that holds the earlier pointer and the raw text. Reads
 * through smunevalget and smsymgetstring expand the form into temporaries and leave it in place,
 * while a writable pointer, smunevalexpand or smunevaldrop ends it and brings the buffer back.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_temps.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>

// No expression can be evaluated here yet, so a backquoted expression fails
// to expand; a doubled backquote expands to one without any expression.

namespace {

class UnevaluatedTest : public SmTest {
protected:
    void SetUp() override
    {
        SmTest::SetUp();
        state().exec.currentLevel = 0;
        std::strcpy(buffer_, "old");
        s_ = smtestvalue(SmClassGlobalRecord, SmTypeString, "s");
        // One less than the size of buffer_, which leaves room for the terminator when a text is
        // cut.
        s_.stringMax = 15;
        s_.data.text = buffer_;
    }
    // The variable's owner would drop its unevaluated form; here the test is.
    void TearDown() override
    {
        smunevaldropform(&s_);
        SmTest::TearDown();
    }

    bool unevaluated() const { return (s_.dataType & SmTypeUnevaluated) != 0; }
    int32_t globalTemps(int32_t kind)
    {
        int32_t n = 0;
        for (const SmTempNode* t = state().exec.globalTemps; t; t = t->next)
            n += t->kind == kind;
        return n;
    }

    char buffer_[16];
    SmValue s_;
};

TEST_F(UnevaluatedTest, TextWithoutABackquoteIsAssignedAtOnce)
{
    smunevalassign(&s_, "a backquote`");
    ASSERT_TRUE(unevaluated());
    smunevalassign(&s_, "plain text that is long");
    EXPECT_FALSE(unevaluated());
    EXPECT_EQ(s_.data.text, buffer_); // the earlier data is back
    EXPECT_STREQ(buffer_, "plain text that");

    SmValue i = smtestvalue(SmClassLocal, SmTypeInteger, "i");
    smunevalassign(&i, " 42 ");
    EXPECT_EQ(i.data.integer, 42);
    EXPECT_TRUE(errors().empty());
}

TEST_F(UnevaluatedTest, EveryReadEvaluatesTheTextAfresh)
{
    SmValue ref = smtestvalue(SmClassReference, SmTypeString, "r");
    ref.data.value = &s_;
    smunevalassign(&ref, "a``b");
    ASSERT_TRUE(unevaluated());
    // The form starts with the saved pointer to the earlier data, eight bytes here, so the raw
    // text begins at offset 8.
    EXPECT_STREQ(static_cast<const char*>(s_.data.pointer) + 8, "a``b");

    SmValue* first = smunevalget(&ref);
    SmValue* second = smunevalget(&s_);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->data.text, "a`b");
    EXPECT_STREQ(smsymgetstring(&s_), "a`b");
    EXPECT_EQ(first->dataType, SmTypeString);
    // Two smunevalget calls and one smsymgetstring make three evaluations, and each leaves its own
    // value on the process-wide list.
    EXPECT_EQ(globalTemps(SmTempValue), 3);
    EXPECT_TRUE(unevaluated());
    EXPECT_STREQ(buffer_, "old");
}

TEST_F(UnevaluatedTest, AFailedExpansionReadsAsTheRawText)
{
    smunevalassign(&s_, "x `1 + y");
    EXPECT_STREQ(smsymgetstring(&s_), "x `1 + y");
    // In place, a failed expansion leaves the earlier value.
    smunevalexpand(&s_);
    EXPECT_FALSE(unevaluated());
    EXPECT_STREQ(s_.data.text, "old");
}

TEST_F(UnevaluatedTest, WritingEvaluatesOnceAndLeavesAnOrdinaryString)
{
    smunevalassign(&s_, "a``b");
    char* text = smsymgetstringptr(&s_);
    EXPECT_EQ(text, buffer_);
    EXPECT_FALSE(unevaluated());
    EXPECT_STREQ(buffer_, "a`b");
}

TEST_F(UnevaluatedTest, AnArrayElementIsExpandedAtOnce)
{
    char data[2][6] = {"", ""};
    SmValue e = smtestvalue(SmClassElement, SmTypeString);
    e.stringMax = 5;
    e.data.text = data[1];
    smunevalassign(&e, "p``q");
    EXPECT_EQ(e.dataType, SmTypeString);
    EXPECT_STREQ(data[1], "p`q");
    // A text that fails to expand is stored raw, so the element ends up an ordinary string either
    // way.
    smunevalassign(&e, "`x");
    EXPECT_STREQ(data[1], "`x");
}

TEST_F(UnevaluatedTest, AFormOnTemporaryDataBelongsToTheTemporaries)
{
    SmValue copy{};
    smsymsetvalue(0, &s_, &copy);
    smunevalassign(&copy, "`a`");
    // The copied data went to the list of level 0, so the one node here is that of the form.
    EXPECT_EQ(globalTemps(SmTempData), 1);
    ASSERT_NE(state().exec.globalTemps, nullptr);
    EXPECT_EQ(state().exec.globalTemps->block, copy.data.pointer);
    smunevaldrop(&copy);
    EXPECT_STREQ(copy.data.text, "old");
    EXPECT_EQ(globalTemps(SmTempData), 1); // freed with the list, not here
}

TEST_F(UnevaluatedTest, DropActsOnlyOnAMarkedRecord)
{
    smunevalassign(&s_, "`a`");
    SmValue ref = smtestvalue(SmClassReference, SmTypeString, "r");
    ref.data.value = &s_;
    // Unlike smunevalassign, which writes through a reference, this call does not follow it, so s_
    // keeps its form.
    smunevaldrop(&ref);
    EXPECT_TRUE(unevaluated());
    smunevaldrop(&s_);
    EXPECT_FALSE(unevaluated());
    EXPECT_STREQ(s_.data.text, "old");
}

} // namespace
