/*
 * Exercises function calls: how arguments are checked and passed, what comes back, and how nested
 * and recursive calls enter and leave their levels. Callees are installed first, then run directly
 * or through an assembled caller, and the result is read together with the reported message
 * numbers. Between runs currentLevel is -1, and several tests check that a call, even a failed
 * one, returns to that state.
 */
#include "kcl_run.h"
#include "support/kcl_samples.h"

namespace {

using f7test::KclAssembler;

class CallTest : public KclRunTest {
protected:
    // pair(a, b) returns a + b; b is an input formal when asked.
    void installPair(uint8_t typeA, bool inputB = false)
    {
        // The last argument of formal marks an input formal, which b becomes on request.
        // Installing pair again replaces the earlier version, so a test can switch between the two
        // kinds.
        KclAssembler a("pair");
        const int16_t x = a.formal("a", typeA, 0);
        const int16_t y = a.formal("b", SmTypeInteger, 1, inputB);
        a.stmt(1).pushId(x).pushId(y).op(SmOprPlus).op(SmOprReturnExpr);
        ASSERT_NE(a.install(), nullptr);
    }
};

TEST_F(CallTest, ArgumentCountMustMatchTheFormals)
{
    installPair(SmTypeInteger);
    EXPECT_EQ(runInt("pair", {smtestint(2), smtestint(3)}), 5);
    EXPECT_TRUE(errors().empty());
    run("pair", {smtestint(2)});
    EXPECT_TRUE(reported(7000002));
    // The first report must go, so that the next check cannot be met by output from the call with
    // too few arguments.
    capture_.clear();
    run("pair", {smtestint(2), smtestint(3), smtestint(4)});
    EXPECT_TRUE(reported(7000003));
}

TEST_F(CallTest, InputFormalsAcceptTheOtherNumberType)
{
    installPair(SmTypeInteger, true);
    // The real 2.0 is converted for the input formal, so the sum stays an integer: 1 + 2 = 3.
    // Without the input mark the same call is refused and gives no value.
    SmValue r = run("pair", {smtestint(1), smtestreal(2.0f)});
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(r.data.integer, 3);

    installPair(SmTypeInteger, false);
    r = run("pair", {smtestint(1), smtestreal(2.0f)});
    EXPECT_TRUE(reported(7000001));
    EXPECT_EQ(r.dataType, SmTypeNone);
}

TEST_F(CallTest, AVariableIsPassedByReference)
{
    KclAssembler a("bump");
    const int16_t n = a.formal("n", SmTypeInteger, 0);
    a.stmt(1).pushId(n).pushInt(5).op(SmOprPlusEqual);
    a.install();
    // The variable belongs to the test, and the call gets just a reference to it. The change from
    // 10 to 15 must therefore show in var itself.
    SmValue var = smtestvalue(SmClassLocal, SmTypeInteger, "v");
    var.data.integer = 10;
    const SmValue r = run("bump", {smtestref(&var)});
    EXPECT_EQ(var.data.integer, 15);
    // The pushed sum is left on the stack and becomes the return value.
    EXPECT_EQ(r.data.integer, 15);
}

TEST_F(CallTest, AFunctionWithoutReturnGivesNoValue)
{
    KclAssembler a("quiet");
    // The second statement mark is what matters: the 7 left by the sum belongs to a finished
    // statement and must not become the return value. In the test above no statement follows the
    // sum, so there it does.
    a.stmt(1).pushInt(3).pushInt(4).op(SmOprPlus).stmt(2);
    a.install();
    EXPECT_EQ(run("quiet").dataType, SmTypeNone);
    EXPECT_EQ(state().exec.currentLevel, -1);
}

TEST_F(CallTest, AMissingFunctionIsNotFound)
{
    EXPECT_EQ(run("nowhere").dataType, SmTypeNone);
    EXPECT_TRUE(reported(7000040));
}

TEST_F(CallTest, RecursionRunsCopiesOfTheRecord)
{
    f7test::installRec();
    EXPECT_EQ(runInt("rec", {smtestint(10)}), 10);
    EXPECT_TRUE(errors().empty());
    // A record cannot serve two active calls, so ten nested calls need ten records of the same
    // name. The second run must find them free again and add none.
    EXPECT_EQ(recordsNamed("rec"), 10);
    // A second run reuses the records.
    EXPECT_EQ(runInt("rec", {smtestint(10)}), 10);
    EXPECT_EQ(recordsNamed("rec"), 10);
    // A running mark left on a record would make it look busy after the run has ended.
    for (const SmFunction& f : state().functions.records)
        EXPECT_EQ(f.flags & SmFuncRunning, 0);
}

TEST_F(CallTest, RecursionWithoutARecordToCopyIntoIsRefused)
{
    KclAssembler a("deep");
    const int16_t self = a.function("deep");
    // deep has no condition that ends its recursion, so it is the refusal that stops it.
    // Afterwards the level and the running marks must be back as if the call had returned.
    a.stmt(1).call(self, 0).op(SmOprReturnExpr);
    a.install();
    run("deep");
    EXPECT_TRUE(reported(7000041));
    EXPECT_EQ(state().exec.currentLevel, -1);
    for (const SmFunction& f : state().functions.records)
        EXPECT_EQ(f.flags & SmFuncRunning, 0);
}

TEST_F(CallTest, NoCallBeyondLevel200)
{
    KclAssembler a("leaf");
    a.stmt(1).pushInt(1).op(SmOprReturnExpr);
    a.install();
    SmValue result{};
    SmFunction* f = nullptr;
    // Sets the depth by hand instead of nesting 200 real calls. The next call enters level 200,
    // the last one allowed.
    state().exec.currentLevel = 199;
    smexefunction("leaf", 0, nullptr, &result, &f);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(state().exec.currentLevel, 200);
    // Cleared so that a null pointer after the second attempt comes from the refusal and not from
    // the call before.
    f = nullptr;
    smexefunction("leaf", 0, nullptr, &result, &f);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(reported(7000026));
    // smexefunction just entered leaf and did not run it, so the level is still raised and has to
    // be put back by hand.
    state().exec.currentLevel = -1;
}

TEST_F(CallTest, AClassTextStaysWithItsOwnCall)
{
    // c.m(inner(2)) with inner(x) = x * 10 and c.m(y) = y + 1.
    KclAssembler inner("inner");
    const int16_t x = inner.formal("x", SmTypeInteger, 0);
    inner.stmt(1).pushId(x).pushInt(10).op(SmOprTimes).op(SmOprReturnExpr);
    inner.install();
    KclAssembler m("c.m");
    const int16_t y = m.formal("y", SmTypeInteger, 0);
    m.stmt(1).pushId(y).pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
    m.install();
    KclAssembler top("top");
    const int16_t c = top.function("c");
    const int16_t in = top.function("inner");
    // The member text "m" is given before the argument is evaluated, and inner is called in
    // between. That inner call must not pick up the text: inner(2) is 20, and c.m(20) gives 21.
    top.stmt(1).pushId(c).op(SmOprClsFunc).str("m").pushId(in).pushInt(2).op(SmOprFuncCall).i16(1)
        .op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
    top.install();
    EXPECT_EQ(runInt("top"), 21);
    EXPECT_TRUE(errors().empty());
}

TEST_F(CallTest, SysCallCallsByAComputedName)
{
    KclAssembler a("leaf");
    a.stmt(1).pushInt(8).op(SmOprReturnExpr);
    a.install();
    SmValue name = smtestvalue(SmClassLiteral, SmTypeString);
    // The upper-case text finds the function installed as "leaf", so the lookup ignores case. The
    // length of 4 leaves out the terminator.
    char text[] = "LEAF";
    name.data.text = text;
    name.stringMax = 4;
    EXPECT_EQ(runInt("sys_call", {name}), 8);
    // A function name must be a string; an integer is reported and not looked up.
    run("sys_call", {smtestint(1)});
    EXPECT_TRUE(reported(7000019));
}

TEST_F(CallTest, CallAndExitTracesIndent)
{
    KclAssembler leaf("leaf");
    leaf.stmt(1).pushInt(1).op(SmOprReturnExpr);
    leaf.install();
    KclAssembler top("top");
    const int16_t l = top.function("leaf");
    top.stmt(1).call(l, 0).op(SmOprReturnExpr);
    top.install();
    state().options.traceWord = 0x1 | 0x8;
    run("top");
    // The indent grows by one blank per nested call, and a call and its exit share the same depth.
    // The extra blanks after "Call to" line the names up with those after "Exit from".
    const std::vector<std::string> want = {"[Call to   top]", " [Call to   leaf]", " [Exit from leaf]",
                                           "[Exit from top]"};
    EXPECT_EQ(messages(), want);
    EXPECT_EQ(state().exec.traceIndent, 0);
}

} // namespace
