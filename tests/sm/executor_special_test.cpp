/*
 * Exercises the interpreter with small KCL programs assembled opcode by opcode: special calls and
 * their journal, user interface commands, dumps, and array element access. A program has to be
 * installed before it is run, and so do the programs it calls by name. What a run produces is then
 * read from its return value, from the captured echoes, commands, messages and errors, and from
 * the interpreter state itself. The tests that set the call level or the picket option by hand put
 * them back before they end.
 */
#include "kcl_run.h"

namespace {

using f7test::Hook;
using f7test::KclAssembler;

class SpecialCallTest : public KclRunTest {
protected:
    std::vector<std::string> echoes() const { return capture_.texts(Hook::Echo); }
    // work(x, y) returns x + y.
    void installWork()
    {
        KclAssembler a("work");
        const int16_t x = a.formal("x", SmTypeInteger, 0);
        const int16_t y = a.formal("y", SmTypeInteger, 1);
        a.stmt(1).pushId(x).pushId(y).op(SmOprPlus).op(SmOprReturnExpr);
        a.install();
    }
};

TEST_F(SpecialCallTest, TheCallAndEachMarkedDeclarationGoToTheJournalOnce)
{
    installWork();
    // k = 5; t = work(k, 3) + work(k, 3) with k marked as declaration-passing.
    KclAssembler top("top");
    const int16_t k = top.local("k", SmTypeInteger);
    const int16_t w = top.function("work");
    top.stmt(1).pushId(k).pushInt(5).op(SmOprAssign);
    // The operand of SmOprFuncSFArg is the argument position being marked, here 1 for k, and that
    // of SmOprFuncSpecial is the argument count. The mark has to come before the call that uses
    // it. The first result, 5 + 3 = 8, waits on the stack during the second call, so the sum is
    // 16.
    top.stmt(2)
        .pushId(w).pushId(k).pushInt(3).op(SmOprFuncSFArg).i16(1).op(SmOprFuncSpecial).i16(2)
        .pushId(w).pushId(k).pushInt(3).op(SmOprFuncSFArg).i16(1).op(SmOprFuncSpecial).i16(2)
        .op(SmOprPlus).op(SmOprReturnExpr);
    top.install();
    EXPECT_EQ(runInt("top"), 16);
    // Both calls mark k, yet its declaration is echoed once, ahead of the first call, while the
    // call text appears for each of the two.
    EXPECT_EQ(echoes(), (std::vector<std::string>{"INTEGER k", "work( k, 3 )", "work( k, 3 )"}));
    EXPECT_EQ(state().exec.journalLevel, SmNoJournalLevel);
    // A mark left behind would still apply to the same argument position of a later special call.
    for (int32_t mark : state().exec.argumentMarks)
        EXPECT_EQ(mark, 0);
}

TEST_F(SpecialCallTest, CallsInsideAJournaledCallAreNotJournaled)
{
    KclAssembler leaf("leaf");
    const int16_t n = leaf.formal("n", SmTypeInteger, 0, true);
    leaf.stmt(1).pushId(n).op(SmOprReturnExpr);
    leaf.install();
    // outer(n) returns leaf(n) through a special call of its own.
    KclAssembler outer("outer");
    const int16_t m = outer.formal("m", SmTypeInteger, 0, true);
    const int16_t l = outer.function("leaf");
    outer.stmt(1).pushId(l).pushId(m).op(SmOprFuncSpecial).i16(1).op(SmOprReturnExpr);
    outer.install();
    KclAssembler top("top");
    const int16_t o = top.function("outer");
    // The echo shows the argument as the caller passed it, the REAL 1.5, although the formal is an
    // INTEGER. The inner call of leaf adds no echo because the call of outer holds the journal at
    // that point.
    top.stmt(1).pushId(o).pushReal(1.5f).op(SmOprFuncSpecial).i16(1);
    top.stmt(2).pushId(o).pushString("x").op(SmOprFuncSpecial).i16(1);
    top.install();
    run("top");
    // The second call is refused (a STRING for an INTEGER) but journaled first.
    EXPECT_EQ(echoes(), (std::vector<std::string>{"outer( 1.5 )", "outer( \"x\" )"}));
    EXPECT_TRUE(reported(7000001));
    // The refused call has to release the journal too, or later special calls would be taken for
    // nested ones and not echoed.
    EXPECT_EQ(state().exec.journalLevel, SmNoJournalLevel);
}

TEST_F(SpecialCallTest, AJournaledCallsReturnLetsADeeperSpecialCallBeJournaled)
{
    installWork();
    // top journals work(1, 2), then calls mid, whose own special call of
    // work(3, 4) is journaled too once the first has returned; with the
    // picket check on, the returns take their every step.
    KclAssembler mid("mid");
    const int16_t w = mid.function("work");
    mid.stmt(1).pushId(w).pushInt(3).pushInt(4).op(SmOprFuncSpecial).i16(2).op(SmOprReturnExpr);
    mid.install();
    KclAssembler top("top");
    const int16_t tw = top.function("work");
    const int16_t m = top.function("mid");
    top.stmt(1).pushId(tw).pushInt(1).pushInt(2).op(SmOprFuncSpecial).i16(2);
    // This continues statement 1, so the 3 from work(1, 2) is still on the stack when mid returns
    // 3 + 4 = 7, and the sum is 10.
    top.pushId(m).op(SmOprFuncCall).i16(0).op(SmOprPlus).op(SmOprReturnExpr);
    top.install();
    for (const bool picketCheck : {false, true}) {
        SCOPED_TRACE(picketCheck);
        // Without this the second pass would also see the echoes of the first.
        capture_.clear();
        state().options.picketCheck = picketCheck;
        EXPECT_EQ(runInt("top"), 10);
        state().options.picketCheck = false;
        EXPECT_EQ(echoes(), (std::vector<std::string>{"work( 1, 2 )", "work( 3, 4 )"}));
        EXPECT_EQ(state().exec.journalLevel, SmNoJournalLevel);
    }
}

TEST_F(SpecialCallTest, SetMarksOnlyForPositionsOneTo64)
{
    EXPECT_EQ(smsetsfarg(1), 0);
    // Marking a position that is already marked returns 7 instead of 0, which lets a caller tell a
    // first marking from a repeat.
    EXPECT_EQ(smsetsfarg(1), 7);
    EXPECT_EQ(smsetsfarg(64), 0);
    EXPECT_EQ(smsetsfarg(0), -1);
    EXPECT_EQ(smsetsfarg(65), -1);
}

TEST_F(SpecialCallTest, WorkNamesTakeTheClassOfTheFunctionOneLevelDown)
{
    // No program runs here. The caller is placed by hand at level 0 with level 1 current, because
    // the helpers read the function name from the level below the current one.
    SmFunction caller{};
    state().exec.levels[0].function = &caller;
    state().exec.currentLevel = 1;
    // The class is the text before the dot, cut to fit the size including the terminator: size 3
    // leaves room for "pa". A name with no dot, or with nothing before it, gives an empty class,
    // and the "junk" preset shows that the buffer really is overwritten.
    struct ClassCase {
        const char* function;
        int32_t size;
        const char* cls;
    } const classes[] = {{"panel.draw", 32, "panel"}, {"panel.draw", 3, "pa"}, {".draw", 32, ""}, {"draw", 32, ""}};
    for (const ClassCase& c : classes) {
        std::strcpy(caller.name, c.function);
        char out[32] = "junk";
        smgetclass(c.size, out);
        EXPECT_STREQ(out, c.cls) << c.function;
    }

    std::strcpy(caller.name, "panel.draw");
    const std::string name28(28, 'n'), name30(30, 'n');
    // With mark 7 the name is prefixed by the class and an underscore, within the 31 characters
    // that fit in out. A 28-character name leaves two for the class, hence "pa_". A 30-character
    // name leaves none, so the prefix is dropped and the name stays whole.
    struct NameCase {
        const char* name;
        int32_t mark;
        std::string work;
    } const names[] = {
        {"k", 7, "panel_k"},
        {"k", 3, "k"},
        {nullptr, 3, "?noarg?"},
        {name28.c_str(), 7, "pa_" + name28},
        {name30.c_str(), 7, name30},
    };
    for (const NameCase& c : names) {
        SmValue v = smtestvalue(SmClassLocal, SmTypeInteger, c.name);
        SmValue ref = smtestref(&v);
        char out[32];
        smsymworkname(&ref, c.mark, out);
        EXPECT_EQ(out, c.work);
    }
    // The level must not keep pointing at caller, which is a local of this test; -1 is the level
    // found when nothing is running.
    state().exec.currentLevel = -1;
    state().exec.levels[0].function = nullptr;
}

class CommandOpcodeTest : public KclRunTest {};

TEST_F(CommandOpcodeTest, UserInterfaceCommandsAreBuiltAndSent)
{
    KclAssembler a("top");
    a.stmt(1).op(SmOprUiCommand).str("ERASE ALL");
    // SmOprUiCmdSs starts a command with a literal, SmOprUiCmdExp appends the value on the stack
    // as text, SmOprUiCmdAs appends a literal, and SmOprUiCmdExe sends the result.
    a.stmt(2).op(SmOprUiCmdSs).str("PLOT ").pushInt(3).op(SmOprUiCmdExp).op(SmOprUiCmdAs).str(" ")
        .pushString("LINES").op(SmOprUiCmdExp).op(SmOprUiCmdExe);
    // SmOprUiCmdSns starts an empty command, so nothing from statement 2 may show up in front of
    // the X.
    a.stmt(3).op(SmOprUiCmdSns).op(SmOprUiCmdAs).str("X").op(SmOprUiCmdExe);
    a.install();
    run("top");
    EXPECT_EQ(capture_.texts(Hook::UserInterface), (std::vector<std::string>{"ERASE ALL", "PLOT 3 LINES", "X"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(CommandOpcodeTest, DumpPrintsTheDeclarationAndTheValue)
{
    KclAssembler a("top");
    const int16_t n = a.local("n", SmTypeInteger);
    const int16_t s = a.local("s", SmTypeString, 8);
    a.stmt(1).pushId(n).pushInt(4).op(SmOprAssign).pushId(s).pushString("ab").op(SmOprAssign);
    a.stmt(2).pushId(n).op(SmOprDump).pushId(s).op(SmOprDump);
    a.install();
    run("top");
    // The brackets hold the declared size of the string, 8, not its current length of 2.
    EXPECT_EQ(messages(), (std::vector<std::string>{"INTEGER n = 4", "STRING s[8] = \"ab\""}));
}

TEST_F(CommandOpcodeTest, OnReportsThatItIsNotImplemented)
{
    KclAssembler a("top");
    a.stmt(1).pushString("trap").op(SmOprOn).i16(2).pushInt(1).op(SmOprReturnExpr);
    a.install();
    // The error does not stop the run: the statement goes on and returns 1.
    EXPECT_EQ(runInt("top"), 1);
    EXPECT_EQ(errors(), (std::vector<std::string>{"A SetOn - Not Implemented - Called from: TOP, trap"}));
}

class ArrayOpcodeTest : public KclRunTest {};

TEST_F(ArrayOpcodeTest, SubscriptsSectionsAndFlatOffsets)
{
    // INTEGER a(3); a(2) = 7; a(3) = 9 (by flat offset 2);
    // RETURN a(2) + a(2:3)(2) * 10 + a[offset 0]
    KclAssembler f("top");
    const int16_t a = f.local("a", SmTypeInteger);
    f.bounds(a, {1, 1, 3});
    f.stmt(1).pushId(a).pushInt(2).op(SmOprArray).i16(1).pushInt(7).op(SmOprAssign);
    // Flat offsets count from 0 whatever the lower bound, so offset 2 is a(3).
    f.stmt(2).pushId(a).op(SmOprAryLongOff).i32(2).pushInt(9).op(SmOprAssign);
    // Offset 1 within the section a(2:3) is its second element, a(3) = 9, which gives 90 after the
    // multiplication. Offset 0 of the whole array is a(1), which is not assigned and reads as 0.
    f.stmt(3)
        .pushId(a).pushInt(2).op(SmOprArray).i16(1)
        .pushId(a).pushInt(2).pushInt(3).op(SmOprArrayRange).i16(7).op(SmOprArray).i16(1).op(SmOprAryOff).i16(1)
        .pushInt(10).op(SmOprTimes).op(SmOprPlus)
        .pushId(a).op(SmOprAryOff).i16(0).op(SmOprPlus)
        .op(SmOprReturnExpr);
    f.install();
    EXPECT_EQ(runInt("top"), 7 + 90 + 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ArrayOpcodeTest, ASubscriptOutOfRangeStopsTheRun)
{
    KclAssembler f("top");
    const int16_t a = f.local("a", SmTypeInteger);
    f.bounds(a, {1, 1, 3});
    f.stmt(1).pushId(a).pushInt(4).op(SmOprArray).i16(1);
    f.stmt(2).pushId(a).op(SmOprAryOff).i16(3);
    // A run that went on past the bad subscript would return 5, so a result without a value shows
    // that it stopped.
    f.stmt(3).pushInt(5).op(SmOprReturnExpr);
    f.install();
    EXPECT_EQ(run("top").dataType, SmTypeNone);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Subscript out of range", "Call traceback..."}));
    EXPECT_EQ(state().exec.currentLevel, -1);
}

TEST_F(ArrayOpcodeTest, StoppedRunsLeaveTheStackAsTheyFoundIt)
{
    // 1 + 2 + a(4): the stop leaves 1, 2 and the failed element pushed; the
    // run reports the element (no value) as its result.
    KclAssembler f("top");
    const int16_t a = f.local("a", SmTypeInteger);
    f.bounds(a, {1, 1, 3});
    f.stmt(1).pushInt(1).pushInt(2).pushId(a).pushInt(4).op(SmOprArray).i16(1).op(SmOprPlus).op(SmOprPlus);
    f.op(SmOprReturnExpr);
    f.install();
    KclAssembler g("later");
    g.stmt(1).pushInt(5).op(SmOprReturnExpr);
    g.install();
    const int32_t depth = state().stack.depth;
    // If a stopped run left even one value behind, this many runs would be more than enough to
    // fill the stack.
    for (int k = 0; k < 3 * SmStackSize; ++k) {
        const SmValue r = run("top");
        ASSERT_EQ(r.dataType, SmTypeNone);
        ASSERT_EQ(state().stack.depth, depth);
    }
    // A normal program still has to work after all those stops.
    EXPECT_EQ(runInt("later"), 5);
    EXPECT_FALSE(reported(7000114));
    EXPECT_EQ(state().exec.currentLevel, -1);
}

} // namespace
