/*
 * Runs hand-assembled FOR, LIST, SWITCH, WHILE and REPEAT blocks and judges them by the number
 * each function returns. Forward jumps are emitted before their target is known: jump() gives the
 * place to fill in, here() the current position, and patch() joins the two. Backward jumps take
 * their target at once. The returned sums and counts are chosen so that a body run too often or
 * too rarely changes the result.
 */
#include "kcl_run.h"

namespace {

using f7test::KclAssembler;

class BlockTest : public KclRunTest {};

// count = 0; FOR i = start TO limit [BY step]: count += 1; RETURN count
void installFor(int32_t start, int32_t limit, int32_t step)
{
    KclAssembler a("loop");
    const int16_t i = a.local("i", SmTypeInteger);
    const int16_t n = a.local("n", SmTypeInteger);
    a.stmt(1).pushId(n).pushInt(0).op(SmOprAssign);
    // The lambdas emit code and do not run the loop. forLoop calls them at the point where the
    // start, limit, step or body belongs, so they must append to the same assembler.
    auto body = [&] { a.stmt(3).pushId(n).pushInt(1).op(SmOprPlusEqual); };
    auto from = [&] { a.pushInt(start); };
    auto to = [&] { a.pushInt(limit); };
    a.stmt(2);
    // A step of 1 uses the form without BY, so the table covers both forms.
    if (step == 1)
        a.forLoop(i, from, to, body);
    else
        a.forLoopBy(i, from, to, [&] { a.pushInt(step); }, body);
    a.stmt(4).pushId(n).op(SmOprReturnExpr);
    a.install();
}

TEST_F(BlockTest, ForRunsItsBodyOncePerStep)
{
    struct Case {
        int32_t start, limit, step, runs;
    };
    // The limit is included and is tested before the first pass. 0 to 10 by 5 visits 0, 5 and 10;
    // 10 to 1 by -3 visits 10, 7, 4 and 1; 1 to 0 by 1 runs no pass.
    const Case cases[] = {{1, 3, 1, 3}, {3, 1, -1, 3}, {1, 0, 1, 0}, {0, 10, 5, 3}, {10, 1, -3, 4}};
    for (const Case& c : cases) {
        installFor(c.start, c.limit, c.step);
        EXPECT_EQ(runInt("loop"), c.runs) << c.start << " to " << c.limit << " by " << c.step;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(BlockTest, ALoopWhoseLimitCallsALoopKeepsItsOwnLimit)
{
    installFor(1, 4, 1); // loop() gives 4
    KclAssembler a("outer");
    const int16_t i = a.local("i", SmTypeInteger);
    const int16_t n = a.local("n", SmTypeInteger);
    const int16_t loop = a.function("loop");
    // The limit expression runs a complete FOR loop while the outer one is still being set up. If
    // the two shared their limit or counter, the outer loop would not run exactly four times. n is
    // not assigned first, so the sum also relies on locals starting at zero.
    a.stmt(1).forLoop(i, [&] { a.pushInt(1); }, [&] { a.call(loop, 0); },
                      [&] { a.stmt(2).pushId(n).pushId(i).op(SmOprPlusEqual); });
    a.stmt(3).pushId(n).op(SmOprReturnExpr);
    a.install();
    EXPECT_EQ(runInt("outer"), 1 + 2 + 3 + 4);
}

TEST_F(BlockTest, RealLoopVariablesStepAsReals)
{
    KclAssembler a("rsum");
    const int16_t x = a.local("x", SmTypeReal);
    const int16_t s = a.local("s", SmTypeReal);
    a.stmt(1).forLoopBy(x, [&] { a.pushReal(0.0f); }, [&] { a.pushReal(1.0f); }, [&] { a.pushReal(0.25f); },
                        [&] { a.stmt(2).pushId(s).pushId(x).op(SmOprPlusEqual); });
    a.stmt(3).pushId(s).op(SmOprReturnExpr);
    a.install();
    // The sum is 0 + 0.25 + 0.5 + 0.75 + 1 = 2.5. These steps are exact in binary, so x meets the
    // limit exactly and the last pass is not lost to rounding.
    EXPECT_FLOAT_EQ(run("rsum").data.real, 2.5f);
}

// SWITCH v: CASE "ABC": r = 1; CASE "X", "Y": r = 2; DEFAULT: r = 3; END SWITCH
void installSwitch()
{
    KclAssembler a("pick");
    const int16_t v = a.formal("v", SmTypeString, 0, true);
    const int16_t r = a.local("r", SmTypeInteger);
    a.stmt(1).pushId(v).op(SmOprSwitch);
    // Collects the exits of the arms, whose common target is known only after the DEFAULT arm has
    // been emitted.
    std::vector<int32_t> ends;
    auto arm = [&](std::vector<std::string> labels, int32_t value) {
        // Several labels come before a single SmOprCase, so a match with one of them is enough to
        // enter the arm.
        for (const std::string& l : labels)
            a.pushString(l).op(SmOprCaseExpr);
        const int32_t skip = a.jump(SmOprCase);
        a.stmt(2).pushId(r).pushInt(value).op(SmOprAssign);
        ends.push_back(a.jump(SmOprEndCase));
        // An arm that does not match continues here, at the labels of the next arm or at DEFAULT.
        a.patch(skip, a.here());
    };
    arm({"ABC"}, 1);
    arm({"X", "Y"}, 2);
    a.op(SmOprDefault).stmt(3).pushId(r).pushInt(3).op(SmOprAssign);
    // The exits lead to the SmOprEndSwitch itself, not past it, so that an arm that matched also
    // closes the block.
    const int32_t end = a.here();
    a.op(SmOprEndSwitch);
    for (int32_t at : ends)
        a.patch(at, end);
    a.stmt(4).pushId(r).op(SmOprReturnExpr);
    a.install();
}

TEST_F(BlockTest, SwitchOnAStringIgnoresCaseAndTrailingBlanks)
{
    installSwitch();
    struct Case {
        const char* text;
        int32_t arm;
    };
    // Trailing blanks are ignored, but a longer word is not a match: "abcd" goes to DEFAULT, as
    // does the empty string.
    const Case cases[] = {{"abc  ", 1}, {"ABC", 1}, {"y", 2}, {"x ", 2}, {"abcd", 3}, {"", 3}};
    for (const Case& c : cases) {
        // The argument points into this copy, which must therefore be writable and live until the
        // run is over. stringMax is its length, 5 for "abc  ".
        std::string text = c.text;
        SmValue arg = smtestvalue(SmClassLiteral, SmTypeString);
        arg.data.text = text.data();
        arg.stringMax = static_cast<int32_t>(text.size());
        EXPECT_EQ(runInt("pick", {arg}), c.arm) << '"' << c.text << '"';
    }
    EXPECT_TRUE(errors().empty());
}

// The RETURN leaves the function before SmOprEndSwitch is reached, so the string held by the block
// has to be released when the frame is given back. The calls take one path each, through the CASE
// arm (1) and through DEFAULT (3), which add up to 4.
TEST_F(BlockTest, AReturnFromInsideASwitchFreesItsString)
{
    // arm(v): SWITCH v: CASE "ABC": RETURN 1; DEFAULT: RETURN 3; END SWITCH,
    // with no locals; top returns arm("abc") + arm("x").
    KclAssembler a("arm");
    const int16_t v = a.formal("v", SmTypeString, 0, true);
    a.stmt(1).pushId(v).op(SmOprSwitch).pushString("ABC").op(SmOprCaseExpr);
    const int32_t skip = a.jump(SmOprCase);
    a.stmt(2).pushInt(1).op(SmOprReturnExpr);
    a.patch(skip, a.here());
    a.op(SmOprDefault).stmt(3).pushInt(3).op(SmOprReturnExpr);
    a.op(SmOprEndSwitch);
    ASSERT_NE(a.install(), nullptr);
    KclAssembler top("top");
    const int16_t f = top.function("arm");
    top.stmt(1).pushId(f).pushString("abc").op(SmOprFuncCall).i16(1);
    top.pushId(f).pushString("x").op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprReturnExpr);
    ASSERT_NE(top.install(), nullptr);
    EXPECT_EQ(runInt("top"), 4);
    EXPECT_TRUE(errors().empty());
    // Every frame given back holds no SWITCH string.
    int32_t frames = 0;
    // The free frames are linked through previous. The inner loop goes up to blockCapacity and not
    // just over blocks in use, so a string left in an abandoned slot is found too.
    for (const SmExecFrame* k = state().exec.freeFrames; k; k = k->previous, ++frames)
        for (int32_t b = 0; b < k->blockCapacity; ++b)
            EXPECT_FALSE(k->blocks[b].kind == SmBlockSwitch && k->blocks[b].valueType == SmTypeString &&
                         k->blocks[b].value.text)
                << frames << " " << b;
    // top and arm were active at the same time, so at least two frames must have come back.
    // Without this check an empty list would pass unnoticed.
    EXPECT_GE(frames, 2);
}

TEST_F(BlockTest, ListAssignsEachItemInTurn)
{
    // s = 0; LIST v = 1, 20, 300: s += v; END LIST; RETURN s
    KclAssembler a("items");
    const int16_t v = a.local("v", SmTypeInteger);
    const int16_t s = a.local("s", SmTypeInteger);
    a.stmt(1).op(SmOprListInit).i16(v);
    // SmOprEndList jumps back to this position, so it must be taken before SmOprListEqual is
    // emitted and after SmOprListInit, which is not to be repeated.
    const int32_t equal = a.here();
    a.op(SmOprListEqual);
    for (int32_t item : {1, 20, 300}) {
        // The jump leads just past its own item, so an item can be skipped without evaluating it.
        const int32_t next = a.jump(SmOprListNext);
        a.pushInt(item).op(SmOprListExpr);
        a.patch(next, a.here());
    }
    const int32_t list = a.jump(SmOprList);
    a.stmt(2).pushId(s).pushId(v).op(SmOprPlusEqual);
    a.patch(list, a.here());
    a.jump(SmOprEndList, equal);
    a.stmt(3).pushId(s).op(SmOprReturnExpr);
    a.install();
    // The items differ in their decimal places, so the sum tells which were used: a repeated first
    // item would give 322, a missing last one 21.
    EXPECT_EQ(runInt("items"), 321);
    EXPECT_TRUE(errors().empty());
}

TEST_F(BlockTest, WhileRepeatAndBreak)
{
    // n = 0; WHILE n < 5: n += 1; END WHILE; REPEAT: n += 10; IF n > 30 THEN BREAK; UNTIL FALSE
    KclAssembler a("loops");
    const int16_t n = a.local("n", SmTypeInteger);
    a.stmt(1).pushId(n).pushInt(0).op(SmOprAssign);
    const int32_t top = a.here();
    a.stmt(2).pushId(n).pushInt(5).op(SmOprLessThan);
    const int32_t exit = a.jump(SmOprWhile);
    a.stmt(3).pushId(n).pushInt(1).op(SmOprPlusEqual);
    // The exit of the WHILE is patched to the SmOprEndWhile op itself, whose own jump leads back
    // to the condition.
    const int32_t endWhile = a.here();
    a.jump(SmOprEndWhile, top);
    a.patch(exit, endWhile);
    a.op(SmOprRepeat);
    // Taken after SmOprRepeat, so that going round again does not enter the block a second time.
    const int32_t body = a.here();
    a.stmt(4).pushId(n).pushInt(10).op(SmOprPlusEqual);
    // Filled in by the lambda when ifThen emits the branch. It is patched later, because the end
    // of the loop does not exist yet.
    int32_t brk = 0;
    a.ifThen([&] { a.pushId(n).pushInt(30).op(SmOprGreaterThan); }, [&] { brk = a.jump(SmOprBreak); });
    // The condition is constantly false, so the BREAK is the one way out of this loop.
    a.op(SmOprPushFalse);
    a.jump(SmOprUntil, body);
    const int32_t endRepeat = a.here();
    const int32_t after = a.jump(SmOprEndRepeat);
    a.patch(after, a.here());
    // BREAK goes to SmOprEndRepeat, so it passes through the end of the block like a normal exit.
    a.patch(brk, endRepeat);
    a.stmt(5).pushId(n).op(SmOprReturnExpr);
    a.install();
    // WHILE leaves n at 5; REPEAT then makes it 15, 25 and 35, and 35 > 30 breaks.
    EXPECT_EQ(runInt("loops"), 35);
}

} // namespace
