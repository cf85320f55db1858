/*
 * Compiles short KCL statement sequences, checks the instructions they give, and runs many of the
 * same sources to see the effect. Most checks are about jump operands: a block's opening, its
 * exits and its end hold each other's code offsets, which are looked up by opcode in the list
 * codeOf returns. bodyOf results are compared without the statement number instructions. Reported
 * errors pile up in capture_, so a test that expects several of them clears it in between.
 */
#include "kcl_compile.h"

#include <algorithm>

namespace {

class StatementTest : public KclCompileTest {
protected:
    // The instructions of one opcode, in code order.
    static std::vector<KclIns> only(const std::vector<KclIns>& code, int32_t op)
    {
        std::vector<KclIns> out;
        std::copy_if(code.begin(), code.end(), std::back_inserter(out), [&](const KclIns& i) { return i.op == op; });
        return out;
    }
    // Gives the offset of the first instruction with this opcode, or -1 when the code has none.
    // Where an opcode occurs more than once, the later ones have to be picked out of only().
    static int32_t offsetOf(const std::vector<KclIns>& code, int32_t op)
    {
        for (const KclIns& i : code)
            if (i.op == op)
                return i.offset;
        return -1;
    }
    std::vector<std::string> uiTexts() const { return capture_.texts(f7test::Hook::UserInterface); }
};

TEST_F(StatementTest, StatementsOfOneLineAreNumberedInTurn)
{
    declare({"INTEGER x, y"});
    const std::vector<KclIns> numbers = only(codeOf({"x = 1; y = 2", "x = 3"}), SmOprStmtNumber);
    ASSERT_EQ(numbers.size(), 3u);
    // The operand holds the statement's place within its line in the low byte and the line number
    // above it. The two statements of the first line therefore share the upper part and count 1,
    // 2, and the next line starts again at 1.
    EXPECT_EQ(numbers[0].value & 0xFF, 1);
    EXPECT_EQ(numbers[1].value & 0xFF, 2);
    EXPECT_EQ(numbers[1].value >> 8, numbers[0].value >> 8);
    EXPECT_EQ(numbers[2].value & 0xFF, 1);
    // Pushed lines outside a function count from one past the level's line counter.
    EXPECT_EQ(numbers[2].value >> 8, state().lex.levels[1].lineCount + 1);
}

TEST_F(StatementTest, AnExpressionStatementMustEndAfterItsExpression)
{
    declare({"INTEGER x"});
    codeOf({"x = 1 2"});
    EXPECT_TRUE(reported(7000012));
    capture_.clear();
    // A keyword standing alone gives the same error. The clear before it matters, since the first
    // report would otherwise satisfy this check too.
    codeOf({"then"});
    EXPECT_TRUE(reported(7000012));
}

TEST_F(StatementTest, WhileJumpsToItsEndAndBreakLeavesIt)
{
    declare({"INTEGER i, n"});
    const std::vector<std::string> source = {"i = 0", "WHILE (i < 3)", "i += 1", "IF (i == 2) THEN", "BREAK",
                                             "END IF", "END WHILE"};
    const std::vector<KclIns> code = codeOf(source);
    const int32_t end = offsetOf(code, SmOprEndWhile);
    ASSERT_GE(end, 0);
    // Both the false condition and BREAK aim at SmOprEndWhile itself, not at the instruction
    // behind it.
    EXPECT_EQ(only(code, SmOprWhile).at(0).value, end);
    EXPECT_EQ(only(code, SmOprBreak).at(0).value, end);
    // The loop goes back to its condition's first instruction.
    const std::vector<KclIns> numbers = only(code, SmOprStmtNumber);
    // numbers[1] belongs to the WHILE line. Its instruction is five bytes long, so adding 5 gives
    // the first push of the condition, and later passes do not run the statement number again.
    EXPECT_EQ(only(code, SmOprEndWhile).at(0).value, numbers[1].offset + 5);
    EXPECT_EQ(state().symbols.compileRecord.controlBlocks, 1);
    exec(source);
    // i goes 0, 1, 2 and BREAK leaves there; had the condition ended the loop, i would be 3.
    EXPECT_EQ(globalInt("i"), 2);
}

TEST_F(StatementTest, IfElseIfElseLinksItsJumps)
{
    declare({"LOGICAL a, b", "INTEGER r"});
    const std::vector<std::string> source = {"IF (a) THEN", "r = 1", "ELSE IF (b) THEN", "r = 2", "ELSE", "r = 3",
                                             "END IF"};
    const std::vector<KclIns> code = codeOf(source);
    const int32_t endIf = offsetOf(code, SmOprEndIf);
    for (const KclIns& exit : only(code, SmOprEndThen))
        EXPECT_EQ(exit.value, endIf);
    // Three branches need two of these jumps, because the last branch runs straight into the end
    // of the block.
    EXPECT_EQ(only(code, SmOprEndThen).size(), 2u);
    // The first false jump goes to b's push, the second to SmOprElse.
    const int32_t bAt = code[static_cast<size_t>(
                                 std::find_if(code.begin(), code.end(),
                                              [](const KclIns& i) { return i.op == SmOprEndThen; }) -
                                 code.begin()) +
                             1]
                            .offset;
    // bAt is the instruction right behind the first SmOprEndThen, so a false condition skips r = 1
    // together with the jump that closes that branch.
    EXPECT_EQ(only(code, SmOprIfThen).at(0).value, bAt);
    EXPECT_EQ(only(code, SmOprElseIfThen).at(0).value, offsetOf(code, SmOprElse));

    struct Case {
        const char *a, *b;
        int32_t r;
    };
    // r tells which branch ran. With both conditions true it must be 1, since the first true
    // branch keeps the later ones from being tried.
    for (const Case& c : {Case{"TRUE", "TRUE", 1}, Case{"FALSE", "TRUE", 2}, Case{"FALSE", "FALSE", 3}}) {
        std::vector<std::string> run = {std::string("a = ") + c.a, std::string("b = ") + c.b};
        run.insert(run.end(), source.begin(), source.end());
        exec(run);
        EXPECT_EQ(globalInt("r"), c.r) << c.a << " " << c.b;
    }
}

TEST_F(StatementTest, AOneLineIfCarriesItsOwnStatement)
{
    declare({"INTEGER x, y"});
    const std::vector<KclIns> code = codeOf({"IF (x > 0) THEN y = 1"});
    std::vector<int32_t> ops;
    for (const KclIns& i : code)
        ops.push_back(i.op);
    // No END IF is written, yet the block is closed with SmOprEndThen and SmOprEndIf. The
    // statement after THEN gets a statement number of its own.
    EXPECT_EQ(ops, (std::vector<int32_t>{SmOprStmtNumber, SmOprPushIdByte, SmOprPushIntByte, SmOprGreaterThan,
                                         SmOprIfThen, SmOprStmtNumber, SmOprPushIdByte, SmOprPushIntByte,
                                         SmOprEqual, SmOprEndThen, SmOprEndIf}));
    // Without an ELSE, the false jump at index 4 and the branch exit at index 9 both meet at
    // SmOprEndIf, index 10.
    EXPECT_EQ(code[4].value, code[10].offset);
    EXPECT_EQ(code[9].value, code[10].offset);
    // The second IF is false for x = 1, so y must still be 5 and not 7.
    exec({"x = 1", "IF (x > 0) THEN y = 5", "IF (x < 0) THEN y = 7"});
    EXPECT_EQ(globalInt("y"), 5);
    capture_.clear();
    // The one-line form belongs to IF alone. After ELSE IF ... THEN a statement is surplus text
    // and gets the same code as RETURN i i.
    codeOf({"IF (x > 0) THEN", "ELSE IF (x < 0) THEN y = 1", "END IF"});
    EXPECT_TRUE(reported(7000036));
}

TEST_F(StatementTest, SwitchCasesLeaveAtEndSwitch)
{
    declare({"INTEGER k, r"});
    // The empty line between SWITCH and the first CASE is deliberate input: it must not upset the
    // block.
    const std::vector<std::string> source = {"SWITCH (k)", "", "CASE (1, 2)", "r = 10", "CASE (3)", "r = 30",
                                             "DEFAULT", "r = 99", "END SWITCH"};
    const std::vector<KclIns> code = codeOf(source);
    const int32_t end = offsetOf(code, SmOprEndSwitch);
    const std::vector<KclIns> ends = only(code, SmOprEndCase);
    // The two CASE bodies each end in a jump to the end; the DEFAULT body comes last and needs
    // none.
    ASSERT_EQ(ends.size(), 2u);
    for (const KclIns& e : ends)
        EXPECT_EQ(e.value, end);
    // The second SmOprCaseExpr is the 2 of CASE (1, 2). It lies before the first SmOprCase, so the
    // whole value list is tried before the body is entered or skipped.
    EXPECT_LT(only(code, SmOprCaseExpr).at(1).offset, offsetOf(code, SmOprCase));
    // Each SmOprCase skips to just past its SmOprEndCase.
    EXPECT_EQ(only(code, SmOprCase).at(0).value, ends[0].offset + 5);
    // 1 and 2 reach the same body, 3 must get past the first case, and 4 matches no case and falls
    // to DEFAULT.
    for (const auto& [k, r] : std::vector<std::pair<int32_t, int32_t>>{{1, 10}, {2, 10}, {3, 30}, {4, 99}}) {
        std::vector<std::string> run = {"k = " + std::to_string(k)};
        run.insert(run.end(), source.begin(), source.end());
        exec(run);
        EXPECT_EQ(globalInt("r"), r) << k;
    }
}

TEST_F(StatementTest, ALabelledBreakLeavesTheOuterLoop)
{
    declare({"INTEGER i, n"});
    const std::vector<std::string> source = {"n = 0", "FOR (i = 1 TO 10 BY 2) outer", "WHILE (TRUE)",
                                             "n += i", "IF (i >= 5) THEN", "BREAK outer", "END IF", "BREAK",
                                             "END WHILE", "END FOR"};
    const std::vector<KclIns> code = codeOf(source);
    const std::vector<KclIns> breaks = only(code, SmOprBreak);
    ASSERT_EQ(breaks.size(), 2u);
    // The labelled BREAK comes first in the code and names the FOR; the plain one belongs to the
    // innermost loop, the WHILE.
    EXPECT_EQ(breaks[0].value, offsetOf(code, SmOprEndFor));
    EXPECT_EQ(breaks[1].value, offsetOf(code, SmOprEndWhile));
    EXPECT_EQ(only(code, SmOprFor).at(0).value, offsetOf(code, SmOprEndFor));
    // SmOprEndFor goes back to SmOprFor itself, so that instruction is met again on every pass.
    EXPECT_EQ(only(code, SmOprEndFor).at(0).value, offsetOf(code, SmOprFor));
    exec(source);
    // i takes 1, 3 and 5, and 5 is added before the labelled BREAK. If that BREAK left only the
    // WHILE, 7 and 9 would be added as well and n would be 25.
    EXPECT_EQ(globalInt("n"), 1 + 3 + 5);
}

TEST_F(StatementTest, RepeatAndListRunTheirBodies)
{
    declare({"INTEGER i, n"});
    // The condition is tested after the body, so the pass that makes i 4 still adds it: 1 + 2 + 3
    // + 4 is 10.
    exec({"n = 0", "i = 0", "REPEAT", "i += 1", "n += i", "UNTIL (i >= 4)"});
    EXPECT_EQ(globalInt("n"), 10);
    // The items are a small literal, an expression and a number too big for a byte, so their code
    // differs in length and the offsets below cannot come from a fixed step.
    const std::vector<std::string> list = {"n = 0", "LIST (i = 2, 3 * 10, 400)", "n += i", "END LIST"};
    const std::vector<KclIns> code = codeOf(list);
    const std::vector<KclIns> nexts = only(code, SmOprListNext);
    const std::vector<KclIns> exprs = only(code, SmOprListExpr);
    ASSERT_EQ(nexts.size(), 3u);
    // SmOprListExpr is a single byte, so + 1 is the instruction right behind the item that each
    // SmOprListNext belongs to.
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(nexts[k].value, exprs[k].offset + 1);
    EXPECT_EQ(only(code, SmOprEndList).at(0).value, offsetOf(code, SmOprListEqual));
    EXPECT_EQ(only(code, SmOprList).at(0).value, offsetOf(code, SmOprEndList));
    exec(list);
    EXPECT_EQ(globalInt("n"), 432);
    const std::vector<KclIns> repeat = codeOf({"REPEAT", "CONTINUE", "UNTIL (TRUE)"});
    // CONTINUE goes to SmOprEndRepeat, not back to the top. SmOprEndRepeat holds the loop's exit,
    // just past the five bytes of SmOprUntil, and SmOprUntil holds the way back to SmOprRepeat.
    EXPECT_EQ(only(repeat, SmOprContinue).at(0).value, offsetOf(repeat, SmOprEndRepeat));
    EXPECT_EQ(only(repeat, SmOprEndRepeat).at(0).value, offsetOf(repeat, SmOprUntil) + 5);
    EXPECT_EQ(only(repeat, SmOprUntil).at(0).value, offsetOf(repeat, SmOprRepeat));
}

TEST_F(StatementTest, ReturnDumpAndOn)
{
    declare({"INTEGER x"});
    EXPECT_EQ(bodyOf({"RETURN"}), (std::vector<KclIns>{kop(SmOprReturnVoid)}));
    EXPECT_EQ(bodyOf({"RETURN x + 1"}), (std::vector<KclIns>{kop(SmOprPushIdByte, smprsfindsym("x")),
                                                            kop(SmOprPushIntByte, 1), kop(SmOprPlus),
                                                            kop(SmOprReturnExpr)}));
    const std::vector<KclIns> dump = bodyOf({"DUMP x, 2"});
    // Each expression of the list gets its own SmOprDump.
    EXPECT_EQ(only(dump, SmOprDump).size(), 2u);
    const std::vector<KclIns> on = bodyOf({"ON x handler"});
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[1].op, SmOprOn);
    // The handler was never declared. Naming it in ON enters it among the globals as a function
    // name, and its slot becomes the operand.
    ASSERT_NE(global("handler"), nullptr);
    EXPECT_EQ(global("handler")->storageClass, SmClassFunctionName);
    EXPECT_EQ(on[1].value, global("handler")->slot);
    exec({"x = 41", "DUMP x + 1"});
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages().back().find("42"), std::string::npos);
}

TEST_F(StatementTest, BlockErrorsAreReported)
{
    declare({"INTEGER i"});
    struct Case {
        std::vector<std::string> lines;
        int32_t code;
    };
    std::string nested;
    // Some codes cover several mistakes: 7000010 stands for a loop closed by the wrong END as well
    // as one never closed, and 7000012 for a closing word that fits no open block of its kind.
    const Case cases[] = {
        {{"BREAK"}, 7000134},
        {{"WHILE (TRUE)", "BREAK nowhere", "END WHILE"}, 7000049},
        {{"WHILE (TRUE) a_label_that_is_longer_than_the_store", "END WHILE"}, 7000064},
        {{"WHILE TRUE", "END WHILE"}, 7000098},
        {{"WHILE (TRUE", "END WHILE"}, 7000101},
        {{"IF (TRUE)", "END IF"}, 7000103},
        {{"IF (TRUE) THEN", "i = 1", "UNTIL (TRUE)"}, 7000012},
        {{"WHILE (TRUE)", "END FOR"}, 7000010},
        {{"WHILE (TRUE)", "i = 1"}, 7000010},
        {{"FOR (i 1 TO 2)", "END FOR"}, 7000088},
        {{"FOR (3 = 1 TO 2)", "END FOR"}, 7000089},
        {{"FOR (i = 1, 2)", "END FOR"}, 7000090},
        {{"FOR (nothing = 1 TO 2)", "END FOR"}, 7000120},
        {{"LIST (i 1)", "END LIST"}, 7000096},
        {{"LIST (3 = 1)", "END LIST"}, 7000097},
        {{"ON i"}, 7000092},
        {{"RETURN i i"}, 7000036},
        {{"END IF"}, 7000012},
    };
    for (const Case& c : cases) {
        // Without this, a code left by an earlier row could satisfy a later row that expects the
        // same one.
        capture_.clear();
        codeOf(c.lines);
        EXPECT_TRUE(reported(c.code)) << c.lines[0] << " " << c.code;
    }
}

TEST_F(StatementTest, TheTwentyFirstOpenBlockIsRefused)
{
    std::vector<std::string> lines(21, "WHILE (FALSE)");
    lines.insert(lines.end(), 21, "END WHILE");
    codeOf(lines);
    EXPECT_TRUE(reported(7000072));
    capture_.clear();
    // Taking away one opening and one closing line leaves 20 nested loops, the deepest nesting
    // that compiles without an error.
    lines.erase(lines.begin());
    lines.pop_back();
    codeOf(lines);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StatementTest, AStoppedCompileLeavesNoOpenBlockForTheNextStatement)
{
    // The bad expression stops the compile while the WHILE is still open. If that block stayed on
    // record, the lone BREAK below would find a loop to leave and report nothing.
    codeOf({"WHILE (TRUE)", "1 +"});
    EXPECT_FALSE(errors().empty());
    capture_.clear();
    codeOf({"BREAK"});
    EXPECT_TRUE(reported(7000134));
}

TEST_F(StatementTest, CommandLinesSplitAtBackquotes)
{
    declare({"INTEGER a"});
    // The line becomes text, expression, text: each piece is handed over by its own instruction
    // and SmOprUiCmdExe sends the joined command at the end.
    const std::vector<KclIns> code = bodyOf({"!echo `a+1` done"});
    ASSERT_EQ(code.size(), 7u);
    EXPECT_EQ(code[0], ktext(SmOprUiCmdSs, "echo "));
    EXPECT_EQ(code[1], kop(SmOprPushIdByte, smprsfindsym("a")));
    EXPECT_EQ(code[2], kop(SmOprPushIntByte, 1));
    EXPECT_EQ(code[3], kop(SmOprPlus));
    EXPECT_EQ(code[4], kop(SmOprUiCmdExp));
    EXPECT_EQ(code[5], ktext(SmOprUiCmdAs, " done"));
    EXPECT_EQ(code[6], kop(SmOprUiCmdExe));

    // A line without backquotes needs no joining, so one instruction carries it all and no
    // SmOprUiCmdExe follows.
    EXPECT_EQ(bodyOf({"!plain text"}), (std::vector<KclIns>{ktext(SmOprUiCommand, "plain text")}));
    // A command that begins with an expression opens with SmOprUiCmdSns, which has no text. The
    // doubled backquote stands for one literal backquote and becomes a piece of its own.
    EXPECT_EQ(bodyOf({"!`a`x``y"}), (std::vector<KclIns>{kop(SmOprUiCmdSns), kop(SmOprPushIdByte, 0),
                                                         kop(SmOprUiCmdExp), ktext(SmOprUiCmdAs, "x"),
                                                         ktext(SmOprUiCmdAs, "`"), ktext(SmOprUiCmdAs, "y"),
                                                         kop(SmOprUiCmdExe)}));
    // A comma at the end continues the command. The comma is kept, the blanks behind it are
    // dropped, the $ line is passed over, and the next line loses its leading blanks and its
    // exclamation mark.
    EXPECT_EQ(bodyOf({"!first,  ", "$ skipped", "  !second"}),
              (std::vector<KclIns>{ktext(SmOprUiCmdSs, "first,"), ktext(SmOprUiCmdAs, "second"),
                                   kop(SmOprUiCmdExe)}));
    EXPECT_TRUE(errors().empty());

    exec({"a = 41", "!echo `a+1` done", "!raw"});
    EXPECT_EQ(uiTexts(), (std::vector<std::string>{"echo 42 done", "raw"}));
}

TEST_F(StatementTest, CommandLinesAreChecked)
{
    // The backquote is never closed, so the rest of the line would be read as part of the
    // expression.
    codeOf({"!echo `a+1 done"});
    EXPECT_TRUE(reported(7000083));
    EXPECT_EQ(only(code(), SmOprUiCmdExe).size(), 0u); // nothing is emitted after a counted error
    capture_.clear();
    codeOf({"!" + std::string(800, 'x')});
    EXPECT_TRUE(reported(7000137));
    // The statement after a command line starts on the next line.
    capture_.clear();
    declare({"INTEGER z"});
    exec({"!cmd", "z = 3"});
    EXPECT_EQ(globalInt("z"), 3);
}

} // namespace
