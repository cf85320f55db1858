/*
 * Tests the interpreter's operations on values: assignment, concatenation, comparison and array
 * indexing. The helpers build records that point at the test's own arrays, an operation runs on
 * them, and the test then checks the target, the result record and the captured messages. A
 * refusal shows as a message, not as a return value, so several refusals can run in a row and have
 * their messages compared at the end. New strings and section bounds are registered as temporaries
 * of the current level, which the fixture sets to 0.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_temps.h"
#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>

namespace {

class ValueOperationsTest : public SmTest {
protected:
    void SetUp() override
    {
        SmTest::SetUp();
        state().exec.currentLevel = 0;
    }
};

SmValue number(uint8_t type, const char* name = "n")
{
    return smtestvalue(SmClassLocal, type, name);
}

// The value points at data and does not copy it, so the array must outlive the value; max leaves
// out the terminator.
SmValue text(char* data, int32_t max, const char* name = "t")
{
    SmValue v = smtestvalue(SmClassLocal, SmTypeString, name);
    v.stringMax = max;
    v.data.text = data;
    return v;
}

TEST_F(ValueOperationsTest, ScalarAssignmentConverts)
{
    struct Case {
        uint8_t targetType, sourceType;
        int32_t sourceBits; // integer value or float bits
        int32_t expectedBits;
        bool refused;
    };
    // Gives the bit pattern of a float, so one integer column can hold integers and reals alike.
    auto bits = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // A real is cut toward zero, 3.7 to 3 and -3.7 to -3; a nonzero integer or logical turns into
    // 1 when logicals are involved, as 7 and 5 show; real and logical do not convert into each
    // other.
    const Case cases[] = {
        {SmTypeInteger, SmTypeReal, bits(3.7f), 3, false},
        {SmTypeInteger, SmTypeReal, bits(-3.7f), -3, false},
        {SmTypeInteger, SmTypeLogical, 7, 1, false},
        {SmTypeLogical, SmTypeInteger, 5, 1, false},
        {SmTypeLogical, SmTypeInteger, 0, 0, false},
        {SmTypeReal, SmTypeInteger, 2, bits(2.0f), false},
        {SmTypeReal, SmTypeReal, bits(1.5f), bits(1.5f), false},
        {SmTypeReal, SmTypeLogical, 1, -99, true},
        {SmTypeLogical, SmTypeReal, bits(1.0f), -99, true},
    };
    for (const auto& c : cases) {
        SmValue target = number(c.targetType, "target");
        target.data.integer = -99;
        SmValue source = number(c.sourceType);
        source.data.integer = c.sourceBits;
        capture_.clear();
        smexeassign(&target, &source);
        EXPECT_EQ(target.data.integer, c.expectedBits) << int(c.targetType) << " from " << int(c.sourceType);
        EXPECT_EQ(errors().size(), c.refused ? 1u : 0u);
    }
    // The capture is cleared in each round, so just the message of the last case, a real into a
    // logical, is left.
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Values of these types cannot be assigned: TARGET"});
}

TEST_F(ValueOperationsTest, StringAssignmentCutsToTheMaximumOrGrowsAVirtualString)
{
    char small[9] = "";
    char source[] = "twelve chars";
    // Eight characters and the terminator fill the nine bytes exactly, so a cut one character too
    // late would write past small.
    SmValue target = text(small, 8);
    SmValue from = text(source, 12);
    smexeassign(&target, &from);
    EXPECT_STREQ(small, "twelve c");

    SmValue v = smtestvalue(SmClassGlobalRecord, SmTypeString, "v");
    v.flags = SmFlagVirtualString;
    ASSERT_EQ(smvirtstralloc(&v, 1), 0);
    smexeassign(&v, &from);
    // The virtual string has grown to the 12 characters of the source, where a fixed one would
    // have cut it.
    EXPECT_EQ(v.stringMax, 12);
    EXPECT_STREQ(v.data.text, "twelve chars");
    smvirtstrfree(&v, 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ValueOperationsTest, AnUnassignableTargetIsRefusedAndTheScratchStringIsNotWritten)
{
    char source[] = "text";
    SmValue from = text(source, 4);
    SmValue literal = smtestvalue(SmClassLiteral, SmTypeString, "lit");
    literal.stringMax = 300;
    smexeassign(&literal, &from);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Value cannot be assigned: LIT"});
    // smsymgetstringptr hands out the shared scratch string for a target it refuses; the
    // assignment has to stop instead of writing there.
    EXPECT_STREQ(state().scratch.string, "");
}

TEST_F(ValueOperationsTest, BlocksOfTheSameSizeAndTypeCopy)
{
    // A descriptor holds the number of dimensions, then a low and a high bound for each: 1:3 here
    // and 1:4 below, three elements against four.
    int32_t bounds[] = {1, 1, 3};
    int32_t other[] = {1, 1, 4};
    int32_t a[3] = {}, b[3] = {1, 2, 3}, c[4] = {};
    SmValue ta = number(SmTypeInteger, "a");
    ta.bounds = bounds;
    ta.data.pointer = a;
    SmValue sb = number(SmTypeInteger, "b");
    sb.bounds = bounds;
    sb.data.pointer = b;
    SmValue tc = number(SmTypeInteger, "c");
    tc.bounds = other;
    tc.data.pointer = c;
    smexeassign(&ta, &sb);
    EXPECT_EQ(a[2], 3);
    smexeassign(&tc, &sb);
    SmValue w1 = number(SmTypeWidget, "w1"), w2 = number(SmTypeWidget, "w2");
    // Needs more than 32 bits, so a copy of the low half alone would show.
    w2.data.widget = 0x1234567890ull;
    smexeassign(&w1, &w2);
    EXPECT_EQ(w1.data.widget, 0x1234567890ull);
    smexeassign(&w1, &ta);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Values of these types cannot be assigned: C",
                                                  "(KCL) Values of these types cannot be assigned: W1"}));
}

TEST_F(ValueOperationsTest, AnUnevaluatedSourceStaysUnevaluatedInAStringTarget)
{
    char before[8] = "old", target[8] = "";
    SmValue u = text(before, 7, "u");
    smunevalassign(&u, "x``y");
    SmValue t = text(target, 7);
    smexeassign(&t, &u);
    ASSERT_EQ(t.dataType, SmTypeString | SmTypeUnevaluated);
    EXPECT_STREQ(static_cast<const char*>(t.data.pointer) + 8, "x``y");
    EXPECT_STREQ(smsymgetstring(&t), "x`y");
    // Assigning an ordinary value drops the target's text.
    char plain[] = "new";
    SmValue p = text(plain, 3);
    smexeassign(&t, &p);
    // The saved pointer is back before the copy, so the new text lands in target and not in the
    // form.
    EXPECT_EQ(t.dataType, SmTypeString);
    EXPECT_STREQ(target, "new");
    // A number never keeps a text: it takes the text's value, refused here.
    SmValue i = number(SmTypeInteger, "i");
    smexeassign(&i, &u);
    EXPECT_EQ(i.dataType, SmTypeInteger);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Values of these types cannot be assigned: I"});
    smunevaldrop(&u);
    smunevaldrop(&t);
}

TEST_F(ValueOperationsTest, ConcatenationMakesATemporaryString)
{
    char a[] = "abc", b[] = "de";
    SmValue l = text(a, 5), r = text(b, 2), result{};
    smexeconcatonate(&l, &r, &result);
    EXPECT_STREQ(result.data.text, "abcde");
    // The sum of the actual lengths, 3 + 2, not of the maxima, which would give 5 + 2 = 7.
    EXPECT_EQ(result.stringMax, 5);
    EXPECT_EQ(result.storageClass, SmClassLiteral);
    ASSERT_NE(state().exec.levels[0].temps, nullptr);
    EXPECT_EQ(state().exec.levels[0].temps->block, result.data.pointer);
    SmValue i = number(SmTypeInteger);
    smexeconcatonate(&l, &i, &result);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Values of these types cannot be assigned"});
}

TEST_F(ValueOperationsTest, Comparison)
{
    char abc[] = "abc", upper[] = "ABC  ", abcd[] = "abcd", ab[] = "ab";
    SmValue s1 = text(abc, 3), s2 = text(upper, 5), s3 = text(abcd, 4), s4 = text(ab, 2);
    // Case and trailing blanks do not count, so abc equals ABC with two blanks after it.
    EXPECT_EQ(smexecmpvalue(&s1, &s2), 0);
    EXPECT_LT(smexecmpvalue(&s1, &s3), 0);
    EXPECT_GT(smexecmpvalue(&s1, &s4), 0);

    SmValue i = number(SmTypeInteger), j = number(SmTypeInteger), r = number(SmTypeReal);
    i.data.integer = 5;
    j.data.integer = 3;
    EXPECT_EQ(smexecmpvalue(&i, &j), 2);
    // In 32 bits INT32_MIN - 1 would wrap to a large positive number and turn the order round.
    i.data.integer = INT32_MIN;
    j.data.integer = 1;
    EXPECT_LT(smexecmpvalue(&i, &j), 0); // the difference does not wrap
    i.data.integer = 2;
    r.data.real = 2.5f;
    // With a real on one side the result is -1 or 1: the difference of -0.5, cut to an integer,
    // would read as equal.
    EXPECT_EQ(smexecmpvalue(&i, &r), -1);
    EXPECT_EQ(smexecmpvalue(&r, &i), 1);
    r.data.integer = 0x7FFFFFFF; // no data reads as 0.0
    i.data.integer = 1;
    EXPECT_EQ(smexecmpvalue(&r, &i), -1);
    EXPECT_TRUE(errors().empty());

    SmValue l = number(SmTypeLogical);
    // A refused comparison also returns 0, so the message alone tells it from equality.
    EXPECT_EQ(smexecmpvalue(&s1, &i), 0);
    EXPECT_EQ(smexecmpvalue(&l, &i), 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Values of these types cannot be compared",
                                                  "(KCL) Values of these types cannot be compared"}));

    SmValue w1 = number(SmTypeWidget), w2 = number(SmTypeWidget);
    w1.data.widget = 1;
    w2.data.widget = 1;
    EXPECT_EQ(smexecmpvalue(&w1, &w2), 0);
}

class IndexingTest : public ValueOperationsTest {
protected:
    void SetUp() override
    {
        ValueOperationsTest::SetUp();
        // Each element holds its own flat offset, so a value read back tells which element was
        // reached.
        for (int32_t k = 0; k < 12; ++k)
            data_[k] = k;
        a_ = number(SmTypeInteger, "a");
        a_.bounds = bounds_;
        a_.data.pointer = data_;
    }
    int32_t bounds_[5] = {2, 1, 3, 1, 4};
    int32_t data_[12];
    SmValue a_;
};

TEST_F(IndexingTest, ElementsAndSections)
{
    SmValue r{};
    const int32_t index[] = {2, 3};
    smexearray(&a_, 2, index, 0, nullptr, &r);
    EXPECT_EQ(r.storageClass, SmClassElement);
    EXPECT_EQ(r.bounds, nullptr);
    // Row 2, column 3 of rows four wide lies at (2 - 1) * 4 + (3 - 1) = 6.
    EXPECT_EQ(smsymgetint(&r), 6);

    // a(2:3, 1:4)
    const int32_t full[] = {2, 3, 1, 4};
    // The flags tell how many subscripts a dimension takes from the list: two for 7, one for 1 or
    // 5, none for 4.
    const int32_t fullFlags[] = {7, 7};
    smexearray(&a_, 2, full, 2, fullFlags, &r);
    EXPECT_EQ(r.storageClass, SmClassSection);
    ASSERT_NE(r.bounds, nullptr);
    // The section has bounds of its own, starting at 1, but shares the array's data: row 2 starts
    // at offset 4.
    EXPECT_EQ(r.bounds[0], 2);
    EXPECT_EQ(r.bounds[1], 1);
    EXPECT_EQ(r.bounds[2], 2);
    EXPECT_EQ(r.bounds[3], 1);
    EXPECT_EQ(r.bounds[4], 4);
    EXPECT_EQ(r.data.pointer, data_ + 4);
    EXPECT_EQ(state().exec.levels[0].temps->block, r.bounds);

    // a(2, 1:2), a(2:, :) and a(:, 3) as the compiler flags them
    const int32_t row[] = {2, 1, 2};
    const int32_t rowFlags[] = {1, 7};
    smexearray(&a_, 2, row, 2, rowFlags, &r);
    // The dimension with a single subscript drops out, which leaves one dimension of 1:2.
    EXPECT_EQ(r.bounds[0], 1);
    EXPECT_EQ(r.bounds[2], 2);
    EXPECT_EQ(r.data.pointer, data_ + 4);
    const int32_t open[] = {2};
    const int32_t openFlags[] = {5, 4};
    smexearray(&a_, 2, open, 2, openFlags, &r);
    EXPECT_EQ(r.bounds[2], 2);
    EXPECT_EQ(r.bounds[4], 4);
    EXPECT_EQ(r.data.pointer, data_ + 4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(IndexingTest, RefusedSubscripts)
{
    SmValue r{};
    const int32_t twoOne[] = {1, 2, 2};
    const int32_t rangeThenIndex[] = {7, 1};
    const int32_t outside[] = {4, 1};
    const int32_t backwards[] = {3, 2, 1, 4};
    const int32_t backwardsFlags[] = {7, 7};
    const int32_t columnFlags[] = {4, 1};
    const int32_t column[] = {3};
    // The elements lie at offsets 1 and 5, and a descriptor of low and high bounds has no place
    // for such a step.
    smexearray(&a_, 2, twoOne, 2, rangeThenIndex, &r); // a(1:2, 2)
    smexearray(&a_, 2, outside, 0, nullptr, &r);
    smexearray(&a_, 2, backwards, 2, backwardsFlags, &r);
    smexearray(&a_, 2, column, 2, columnFlags, &r); // a(:, 3)
    smexearray(&a_, 1, outside, 0, nullptr, &r);
    SmValue scalar = number(SmTypeInteger, "x");
    smexearray(&scalar, 1, outside, 0, nullptr, &r);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Subscript out of range", "(KCL) Subscript out of range",
                                                  "(KCL) Subscript out of range", "(KCL) Subscript out of range",
                                                  "(KCL) Wrong number of subscripts",
                                                  "(KCL) Variable has no array bounds: X"}));
}

TEST_F(IndexingTest, FlatOffsets)
{
    SmValue r{};
    // Flat offsets count from 0 whatever the bounds say, so 11 is the last of the 12 elements.
    smexearrayoffset(&a_, 11, &r);
    EXPECT_EQ(smsymgetint(&r), 11);
    smexearrayoffset(&a_, 12, &r);
    smexearrayoffset(&a_, -1, &r);
    SmValue scalar = number(SmTypeInteger, "x");
    smexearrayoffset(&scalar, 0, &r);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Subscript out of range", "(KCL) Subscript out of range",
                                                  "(KCL) Variable has no array bounds: X"}));

    char strings[3][4] = {"ab", "cd", "ef"};
    int32_t bounds[] = {1, 0, 2};
    SmValue s = smtestvalue(SmClassLocal, SmTypeString, "s");
    s.bounds = bounds;
    s.stringMax = 3;
    s.data.text = strings[0];
    // String elements are stringMax + 1 = 4 bytes apart, which puts element 2 at byte 8.
    smexearrayoffset(&s, 2, &r);
    EXPECT_EQ(r.stringMax, 3);
    EXPECT_STREQ(smsymgetstring(&r), "ef");
}

} // namespace
