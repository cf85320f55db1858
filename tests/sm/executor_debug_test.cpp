/*
 * Checks the interpreter's debugging aids by the exact text they print. A test assembles a small
 * function, installs it, sets an option in the shared state, runs the function and compares the
 * captured messages or errors. MemoryVerifyTest adds pickets behind memory blocks, and these have
 * to be on before the interpreter starts up. The memory tests put a damaged byte back before they
 * free its block.
 */
#include "kcl_run.h"

#include "sm/execute/sm_listing.h"
#include "support/picket_mode.h"

namespace {

using f7test::KclAssembler;

class DebugTest : public KclRunTest {};

TEST_F(DebugTest, TheOpcodeTraceShowsEachInstructionBeforeItRuns)
{
    KclAssembler a("top");
    a.stmt(1).pushInt(300).pushReal(2.5f).op(SmOprPlus).pushString("hi").op(SmOprEndFunction);
    a.install();
    state().options.opcodeTrace = true;
    run("top");
    // Offsets are the byte sizes summed: a push of a number takes one opcode byte and four of
    // operand. The text takes 1 + 2 + 3 bytes, 16 to 22, its count of 3 being one more than the
    // letters of hi.
    const std::vector<std::string> want = {
        "   0000 StmtNumber [ 257 ]", "   0005 PushInt [ 300 ]",      "   0010 PushReal [ 2.5 ]",
        "   0015 Plus",               "   0016 PushString [ 3 \"hi\" ]", "   0022 EndFunction",
    };
    EXPECT_EQ(messages(), want);
}

TEST_F(DebugTest, TheDumpShowsVariablesAndEveryInstructionAtItsOffset)
{
    // REPEAT w = widget; UNTIL TRUE, and a text longer than the listing shows.
    KclAssembler a("shown");
    a.local("w", SmTypeWidget);
    const int32_t top = a.here();
    // Two four-byte operands follow PushWid, so the next opcode is at 1 + 9 = 10, though just the
    // first, 0x1234 = 4660, is listed.
    a.op(SmOprRepeat).op(SmOprPushWid).i32(0x1234).i32(0).op(SmOprPushTrue);
    a.jump(SmOprUntil, top);
    a.op(SmOprPushString).str(std::string(75, 'x'));
    a.op(SmOprEndFunction);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    smdebugdump(f);
    const std::vector<std::string> want = {
        "Function defined is shown",
        "Index=0, storage=5, datatype=5, array=0",
        "   Name=w, data=0, flag=0 strmax=0",
        "   0000 Repeat",
        "   0001 PushWid [ 4660 ]",
        "   0010 PushTrue",
        "   0011 Until [ 0 ]",
        "   0016 PushString [ 75 \"" + std::string(70, 'x') + "...\" ]",
        "   0094 EndFunction",
    };
    EXPECT_EQ(messages(), want);
}

TEST_F(DebugTest, AnUnknownOpcodeIsListedWithItsCode)
{
    // The return value is where the next instruction starts: 1 after the single unknown byte, and
    // the code's end, 4, when an operand is cut off.
    const uint8_t code[] = {33, SmOprPushInt, 1, 0};
    std::string line;
    EXPECT_EQ(smlistinstruction(code, 4, 0, &line), 1);
    EXPECT_EQ(line, "   0000 Unknown message code 33");
    // An operand cut off by the end of the code.
    EXPECT_EQ(smlistinstruction(code, 4, 1, &line), 4);
    EXPECT_EQ(line, "   0001 PushInt [ ? ]");
}

class MemoryVerifyTest : public DebugTest {
protected:
    // Picket mode from before the interpreter's first block to after its last.
    void SetUp() override
    {
        smstatereset();
        memresetfortests();
        startPicketMode();
        ASSERT_EQ(smstartup(), 0);
    }
    void TearDown() override
    {
        smstatereset();
        memresetfortests();
    }
    // Two statements; the first damages a tracked block's picket when asked.
    void installTwoLines()
    {
        KclAssembler a("top");
        a.stmt(1).pushInt(1).stmt(2).pushInt(2).op(SmOprReturnExpr);
        a.install();
    }
};

TEST_F(MemoryVerifyTest, ADamagedBlockIsReportedOnceAndTheCheckIsTurnedOff)
{
    installTwoLines();
    auto* block = static_cast<uint8_t*>(MemAlloc(16, 16, "test", 1));
    const uint8_t saved = block[16];
    // Byte 16 is the first past the 16 asked for. Flipping its bits changes it whatever it held.
    block[16] = static_cast<uint8_t>(saved ^ 0xFF);
    state().options.memVerifyWord = 2; // each line
    EXPECT_EQ(runInt("top"), 2);
    const std::string line = "Memory verification error detected, clearing memcheck";
    const std::vector<std::string> lines = errors();
    // Two statements run, yet one report is expected, as reporting clears the low four bits that
    // ask for the check.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
    EXPECT_EQ(state().options.memVerifyWord & 0xF, 0);
    block[16] = saved;
    MemFree(16, block, "test", 2);
}

TEST_F(MemoryVerifyTest, TheAllocationFormAloneAlwaysPasses)
{
    installTwoLines();
    auto* block = static_cast<uint8_t*>(MemAlloc(16, 16, "test", 1));
    const uint8_t saved = block[16];
    block[16] = static_cast<uint8_t>(saved ^ 0xFF);
    state().options.memVerifyWord = 3 | 0x20; // each opcode, allocation form
    EXPECT_EQ(runInt("top"), 2);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(state().options.memVerifyWord, 3 | 0x20);
    block[16] = saved;
    MemFree(16, block, "test", 2);
}

TEST_F(DebugTest, ThePicketCheckOnReturnFindsADamagedArgument)
{
    // poke(t) writes past the end of the caller's STRING t[3].
    KclAssembler p("poke");
    p.formal("t", SmTypeString, 0);
    p.stmt(1);
    p.install();
    // The caller's local, with pickets, damaged behind its text.
    KclAssembler holder("holder");
    const int16_t t = holder.local("t", SmTypeString, 3);
    state().options.debugPicketgen = true;
    SmFunction* f = holder.install();
    ASSERT_NE(f, nullptr);
    smfuncdynamic(f);
    // Three characters and a terminator fill four bytes, so this index is the first byte behind
    // the text's storage.
    f->variables[t]->data.text[smroundup(4)] = 'x';
    SmValue arg = smtestref(f->variables[t]);
    run("poke", {arg});
    EXPECT_TRUE(errors().empty());
    state().options.picketCheck = true;
    run("poke", {arg});
    EXPECT_TRUE(reported(7000011));
    smfuncdynamicfree(f);
}

} // namespace
