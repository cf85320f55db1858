/*
 * Exercises the expression stack of the interpreter: pushing scalars, references and copies, and
 * taking them off again through pops that convert, copy or refuse. The tests share the global
 * interpreter state, which the fixture brings to level 0 with an empty stack. Failed operations do
 * not throw; they report a message and give 0, so the tests compare return values and then the
 * whole list of errors, in order.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_frame.h"
#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>

namespace {

class StackTest : public SmTest {
protected:
    void SetUp() override
    {
        SmTest::SetUp();
        // The level has to be chosen before the reset, as the stack base is kept per level. No
        // reset is pending after this, which ResetEmptiesTheStackOnlyOnce relies on.
        state().exec.currentLevel = 0;
        smexestackreset();
    }
};

// Emptied entries and scratch records may be stored whole: every byte,
// padding too, must be what smvalinit leaves.
TEST(EmptyValueTest, EmptyingLeavesEveryByteAsInitialising)
{
    // Different fills expose bytes that were never written. A skipped padding byte would go
    // unnoticed over 0x00 but shows over 0xA5 or 0xFF.
    for (const unsigned char fill : {0x00, 0xA5, 0xFF}) {
        SmValue made;
        SmValue emptied;
        std::memset(static_cast<void*>(&made), fill, sizeof made);
        std::memset(static_cast<void*>(&emptied), fill, sizeof emptied);
        smvalinit(&made);
        smexesetempty(emptied);
        EXPECT_EQ(std::memcmp(&made, &emptied, sizeof made), 0) << int{fill};
        EXPECT_EQ(std::memcmp(&made, &kSmEmptyValue, sizeof made), 0) << int{fill};
    }
}

TEST_F(StackTest, HundredPushesFitAndTheNextOverflows)
{
    // Pushes 0 to 99, so the top value is 99 when the stack is full.
    for (int32_t i = 0; i < SmStackSize; ++i)
        smexepushint(i);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(smexestackdepth(), 100);
    smexepushint(100);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Expression stack overflow"});
    EXPECT_EQ(smexestackdepth(), 100);
    EXPECT_EQ(smexepopint(), 99); // the refused push left the top alone
    EXPECT_TRUE(state().report.runStop);
}

TEST_F(StackTest, PopsNeverGoBelowTheLevelsBase)
{
    smexepushint(1);
    smexepushint(2);
    // Saving moves the base up to the current top. The entries 1 and 2 stay in place but no longer
    // count, so the depth is 0.
    smexestacksave();
    EXPECT_EQ(smexestackdepth(), 0);
    // This pop and the two queries after it each find nothing above the base, return 0 and report
    // one underflow.
    EXPECT_EQ(smexepopint(), 0);
    EXPECT_EQ(smexetoptype(), 0);
    EXPECT_EQ(smexetopkind(1), 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Expression stack underflow", "(KCL) Expression stack underflow",
                                                  "(KCL) Expression stack underflow"}));
    smexepushint(3);
    // Restoring drops the 3 but leaves the base where it was, so the depth is still 0.
    smexestackrestore();
    EXPECT_EQ(smexestackdepth(), 0);
    // Lowering the base by hand uncovers the older entries, which shows that the pops above did
    // not touch them.
    state().exec.levels[0].stackBase = 0;
    EXPECT_EQ(smexepopint(), 2);
}

TEST_F(StackTest, PopsConvertWhatTheyMay)
{
    state().options.warnings = true;
    smexepushint(5);
    // An integer may stand for a logical, at the price of a warning when warnings are on. A real
    // may not: it gives 0 and an error.
    EXPECT_EQ(smexepoplogical(), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"===(KCL) INTEGER used as a LOGICAL"});
    EXPECT_TRUE(errors().empty());

    smexepushreal(2.7f);
    EXPECT_EQ(smexepoplogical(), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Wrong type on the expression stack"});
    capture_.clear();

    // Each value is pushed twice because a pop consumes it. Conversion to integer cuts towards
    // zero: -2.7 becomes -2, not -3.
    struct Case {
        void (*push)();
        int32_t asInt;
        float asReal;
    } const cases[] = {
        {[] { smexepushreal(2.7f); }, 2, 2.7f},
        {[] { smexepushreal(-2.7f); }, -2, -2.7f},
        {[] { smexepushint(-7); }, -7, -7.0f},
    };
    for (const auto& c : cases) {
        c.push();
        EXPECT_EQ(smexepopint(), c.asInt);
        c.push();
        EXPECT_FLOAT_EQ(smexepopreal(), c.asReal);
    }
    smexepushwidget(0xabc);
    EXPECT_EQ(smexepopwidget(), 0xabcu);
    // A nonzero logical comes back as 1, whatever number was pushed.
    smexepushlogical(7);
    EXPECT_EQ(smexepoplogical(), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StackTest, ReferencesAreReadThroughTheVariable)
{
    // The variables live in this test, and the stack entries refer to them, so they must stay in
    // scope until the last pop.
    char text[] = "abc";
    SmValue s = smtestvalue(SmClassLocal, SmTypeString, "s");
    s.stringMax = 3;
    s.data.text = text;
    SmValue i = smtestvalue(SmClassLocal, SmTypeInteger, "i");
    i.data.integer = 9;
    SmValue r = smtestvalue(SmClassLocal, SmTypeReal, "r");
    r.data.real = 3.9f;
    SmValue w = smtestvalue(SmClassLocal, SmTypeWidget, "w");
    w.data.widget = 0x55;
    SmValue flag = smtestvalue(SmClassLocal, SmTypeLogical, "flag");
    flag.data.logical = 1;

    smexepushref(&i);
    i.data.integer = 10; // a reference sees later changes
    EXPECT_EQ(smexepopint(), 10);
    smexepushref(&r);
    EXPECT_EQ(smexepopint(), 3);
    smexepushref(&flag);
    EXPECT_EQ(smexepoplogical(), 1);
    smexepushvalue(&w);
    EXPECT_EQ(smexepopwidget(), 0x55u);
    EXPECT_TRUE(errors().empty());

    // A string, a widget and a logical cannot be read as numbers. Each pop gives 0, and the
    // message names the variable in upper case, which is possible because the entry refers to a
    // variable. Errors on plain scalars carry no name.
    smexepushref(&s);
    EXPECT_EQ(smexepopint(), 0);
    smexepushref(&w);
    EXPECT_EQ(smexepopint(), 0);
    smexepushref(&flag);
    EXPECT_EQ(smexepopreal(), 0.0f);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Wrong type on the expression stack: S",
                                                  "(KCL) Wrong data type: W",
                                                  "(KCL) Wrong type on the expression stack: FLAG"}));
}

TEST_F(StackTest, TopKindAndTopType)
{
    SmValue r = smtestvalue(SmClassLocal, SmTypeReal, "r");
    // The extra type bit must not show in the answer: smexetoptype gives plain SmTypeString below.
    SmValue s = smtestvalue(SmClassLocal, SmTypeString | SmTypeUnevaluated, "s");
    smexepushint(1);
    smexepushint(2);
    // The argument says how many top entries to look at, without popping them. Two integers give
    // 1, integers together with a real give 2, and an operand that is no number gives 0 and an
    // error.
    EXPECT_EQ(smexetopkind(2), 1);
    smexepushref(&r);
    EXPECT_EQ(smexetopkind(3), 2);
    EXPECT_EQ(smexetoptype(), SmTypeReal);
    smexepushref(&s);
    EXPECT_EQ(smexetoptype(), SmTypeString);
    EXPECT_EQ(smexetopkind(2), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Wrong type on the expression stack: S"});
    smexepushlogical(1);
    EXPECT_EQ(smexetoptype(), SmTypeLogical);
}

TEST_F(StackTest, PoppedValuesAndAssignmentTargets)
{
    char text[] = "xyz";
    SmValue s = smtestvalue(SmClassLocal, SmTypeString, "s");
    s.stringMax = 3;
    s.data.text = text;

    // A value copy is independent of the variable.
    SmValue copy{};
    smexepushref(&s);
    smexepopvalue(&copy);
    // Changing the original after the pop shows whether the text was duplicated; a shared pointer
    // would now read "Xyz".
    text[0] = 'X';
    EXPECT_STREQ(copy.data.text, "xyz");
    EXPECT_EQ(copy.flags & SmFlagTempOwned, SmFlagTempOwned);

    // A scalar becomes a nameless literal first.
    SmValue any{};
    smexepushreal(1.5f);
    smexepopany(&any);
    EXPECT_EQ(any.storageClass, SmClassLiteral);
    EXPECT_EQ(any.dataType, SmTypeReal);
    EXPECT_EQ(any.data.real, 1.5f);

    // An assignment target stays a reference to the variable.
    SmValue target{};
    smexepushref(&s);
    smexepopref(&target);
    EXPECT_EQ(target.storageClass, SmClassReference);
    EXPECT_EQ(smsymderef(&target), &s);
    // Unlike smexepopvalue, smexepopoperand does not duplicate the text: the same pointer comes
    // back.
    smexepushcopy(&s);
    smexepopoperand(&target);
    EXPECT_EQ(target.data.text, text); // the data stays shared
    // smexepopoperand also takes a scalar and turns it into a literal, while smexepopref and
    // smexepopvalue refuse the same integer below.
    smexepushint(4);
    smexepopoperand(&target);
    EXPECT_EQ(target.storageClass, SmClassLiteral);
    EXPECT_EQ(target.data.integer, 4);
    EXPECT_TRUE(errors().empty());

    smexepushint(4);
    smexepopref(&target);
    smexepushint(4);
    smexepopvalue(&target);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Wrong type on the expression stack",
                                                  "(KCL) Wrong type on the expression stack"}));
    // Every popped entry is left empty.
    for (const SmStackEntry& e : state().stack.entries)
        EXPECT_EQ(e.value.data.pointer, nullptr);
}

TEST_F(StackTest, ResetEmptiesTheStackOnlyOnce)
{
    smexepushint(1);
    // Nothing asked for a reset, so this call must leave the entry alone. Once needsReset is set,
    // the next call empties the stack and clears the flag.
    smexestackreset();
    EXPECT_EQ(smexestackdepth(), 1);
    state().stack.needsReset = true;
    smexestackreset();
    EXPECT_EQ(smexestackdepth(), 0);
    EXPECT_FALSE(state().stack.needsReset);
}

} // namespace
