/*
 * Exercises the bytecode emitter of a script compiler: how instructions are laid out in a growing
 * buffer, how constant operands are folded and how jumps are patched. The rec helpers push
 * constants so that they also enter a ring of recent constants; smprsconstopt takes its operands
 * from that ring and either replaces their code with the result or emits the plain operator.
 * Position, ring and error count live in the shared compiler state, so a test that runs several
 * cases calls fresh between them.
 */
#include "sm/execute/sm_opcodes.h"
#include "sm/parser/sm_emit.h"

#include "kcl_run.h"

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

class EmitterTest : public KclRunTest {
protected:
    SmCodeState& cs() { return state().code; }
    Bytes code() const { return Bytes(smstate().code.base, smstate().code.base + smstate().code.position); }
    // A new compile: no errors counted, the buffer emptied.
    void fresh()
    {
        // A counted error stops further emission, so without this reset a failed case would
        // silence the next one.
        state().report.compileErrors = 0;
        state().report.compileStop = false;
        smprsinitcode(cs().sizeSetting);
    }
    // Constant pushes as the expression compiler records them.
    void recInt(int32_t v)
    {
        // Values from 0 to 255 take two bytes, others an opcode and four bytes, the same choice
        // the folds make for their results.
        if (v >= 0 && v <= 255) {
            smprsrecopbyte(SmOprPushIntByte, v);
            return;
        }
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        smprsemitbytes(SmOprPushInt, 4, b);
    }
    void recReal(float v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        smprsemitbytes(SmOprPushReal, 4, b);
    }
    // The length counts the closing zero.
    void recString(const std::string& s) { smprsrecstring(SmOprPushString, static_cast<int32_t>(s.size()) + 1, s.c_str()); }
    static Bytes int32Op(uint8_t op, int32_t v)
    {
        return {op, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)};
    }
    static Bytes realOp(float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return int32Op(SmOprPushReal, bits);
    }
};

TEST_F(EmitterTest, TheBufferStartsAt8192AndGrowsInSteps)
{
    EXPECT_EQ(cs().base, nullptr);
    smprsemitop(SmOprPushTrue);
    EXPECT_EQ(cs().capacity, 8192);
    EXPECT_EQ(cs().sizeSetting, 8192);
    EXPECT_EQ(state().symbols.compileRecord.code, cs().base);
    // One byte plus 2000 instructions of five bytes makes 10001, beyond the first 8192 but within
    // 16384.
    for (int k = 0; k < 2000; ++k)
        smprsemitoplong(SmOprPushInt, k);
    EXPECT_EQ(smprscodeoffset(), 10001);
    EXPECT_EQ(cs().sizeSetting, 16384);
    EXPECT_EQ(cs().capacity, 16384);
    // The next compile starts that large, emptied.
    EXPECT_NE(smprsinitcode(cs().sizeSetting), nullptr);
    EXPECT_EQ(smprscodeoffset(), 0);
    EXPECT_EQ(cs().capacity, 16384);
    smprsfreecode();
    EXPECT_EQ(cs().base, nullptr);
}

TEST_F(EmitterTest, OperandsAreWrittenLowByteFirst)
{
    fresh();
    smprsemitopbyte(SmOprPushIdByte, 7);
    smprsemitopshort(SmOprPushId, -2);
    smprsemitoplong2(SmOprIfThen, 0x01020304);
    smprsemitstring(SmOprClsFunc, 2, "ab");
    smprsemitlongstring(SmOprPushLongString, 1, "");
    // The short -2 is written as FE FF. Lengths take two bytes in the short string form and four
    // in the long one.
    EXPECT_EQ(code(), (Bytes{SmOprPushIdByte, 7, SmOprPushId, 0xFE, 0xFF, SmOprIfThen, 4, 3, 2, 1, SmOprClsFunc, 2, 0,
                             'a', 'b', SmOprPushLongString, 1, 0, 0, 0, 0}));
    const uint8_t* operand = nullptr;
    // The first two instructions take 2 and 3 bytes, so the third starts at offset 5.
    EXPECT_EQ(smprsreadop(5, &operand), SmOprIfThen);
    EXPECT_EQ(operand[0], 4);
    smprssetoffset(5);
    EXPECT_EQ(smprscodeoffset(), 5);
}

TEST_F(EmitterTest, IntegerFoldsTakeTheShortFormOnlyFrom0To255)
{
    // Only the result decides the form: 300 - 100 fits the short one although 300 does not. 7 / 2
    // drops the remainder, and the overflowing sum wraps round to INT32_MIN.
    struct Case {
        int32_t a, b;
        uint8_t op;
        Bytes result;
    } const cases[] = {
        {300, 100, SmOprMinus, {SmOprPushIntByte, 200}},
        {0, 255, SmOprPlus, {SmOprPushIntByte, 255}},
        {0, 256, SmOprPlus, int32Op(SmOprPushInt, 256)},
        {0, 1, SmOprMinus, int32Op(SmOprPushInt, -1)},
        {7, 2, SmOprDivide, {SmOprPushIntByte, 3}},
        {6, 7, SmOprTimes, {SmOprPushIntByte, 42}},
        {2147483647, 1, SmOprPlus, int32Op(SmOprPushInt, INT32_MIN)},
    };
    for (const Case& c : cases) {
        fresh();
        smprsemitop(SmOprPushTrue); // something before, left alone
        recInt(c.a);
        recInt(c.b);
        smprsconstopt(c.op);
        Bytes want = {SmOprPushTrue};
        want.insert(want.end(), c.result.begin(), c.result.end());
        EXPECT_EQ(code(), want) << c.a << " op " << int(c.op) << " " << c.b;
        // The result takes the place of both operands in the ring, which lets a following fold use
        // it, as the chain below does.
        EXPECT_EQ(cs().ring.count, 1);
    }
    // Chains fold left to right: 1 + 2 + 3.
    fresh();
    recInt(1);
    recInt(2);
    smprsconstopt(SmOprPlus);
    recInt(3);
    smprsconstopt(SmOprPlus);
    EXPECT_EQ(code(), (Bytes{SmOprPushIntByte, 6}));
    // -5
    fresh();
    recInt(5);
    smprsconstopt(SmOprUminus);
    EXPECT_EQ(code(), int32Op(SmOprPushInt, -5));
    EXPECT_TRUE(errors().empty());
}

TEST_F(EmitterTest, RealFolds)
{
    fresh();
    recInt(7);
    recReal(2.0f);
    smprsconstopt(SmOprDivide);
    EXPECT_EQ(code(), realOp(3.5f));
    fresh();
    recInt(2);
    recReal(3.5f);
    smprsconstopt(SmOprTimes);
    EXPECT_EQ(code(), realOp(7.0f));
    fresh();
    recReal(1.5f);
    smprsconstopt(SmOprUminus);
    EXPECT_EQ(code(), realOp(-1.5f));
    // smprsconstget tells the kind of the newest constant: 2 is real, 3 logical, 4 string and 0
    // none.
    EXPECT_EQ(smprsconstget(), 2);
    EXPECT_EQ(smprsconstreal(), -1.5f);
}

TEST_F(EmitterTest, BadConstantsAreReportedAndNothingMoreIsEmitted)
{
    struct Case {
        // Held as a function because the operands may only be pushed after fresh has emptied the
        // buffer.
        std::function<void()> operands;
        uint8_t op;
        int32_t code;
    } const cases[] = {
        {[&] { smprsrecop(SmOprPushTrue); recInt(1); }, SmOprPlus, 7000009},
        {[&] { recString("a"); recInt(1); }, SmOprPlus, 7000009},
        {[&] { recString("a"); recInt(1); }, SmOprConcatonate, 7000009},
        {[&] { recInt(1); recInt(0); }, SmOprDivide, 7000033},
        {[&] { recReal(1.0f); recInt(0); }, SmOprDivide, 7000033},
    };
    for (const Case& c : cases) {
        fresh();
        capture_.clear();
        c.operands();
        const int32_t before = smprscodeoffset();
        smprsconstopt(c.op);
        EXPECT_TRUE(reported(c.code)) << c.code;
        // The failed fold leaves the operands' code where it is.
        EXPECT_EQ(smprscodeoffset(), before);
        EXPECT_GT(state().report.compileErrors, 0);
        // The gate is shut for the rest of the compile.
        smprsemitop(SmOprPushTrue);
        int32_t head = -1;
        smprsappendchain(&head, -1);
        EXPECT_EQ(head, -1);
        EXPECT_EQ(smprscodeoffset(), before);
    }
}

TEST_F(EmitterTest, StringConstantsJoin)
{
    fresh();
    recString("a");
    recString("b");
    smprsconstopt(SmOprConcatonate);
    // Length 3 is two characters and one zero; the zero that closed "a" is dropped in the join.
    EXPECT_EQ(code(), (Bytes{SmOprPushString, 3, 0, 'a', 'b', 0}));
    EXPECT_EQ(smprsconstget(), 4);
    EXPECT_STREQ(smprsconststring(), "ab");

    // Beyond 32767 characters the result takes the long form.
    fresh();
    const std::string a(20000, 'a'), b(20000, 'b');
    recString(a);
    recString(b);
    smprsconstopt(SmOprConcatonate);
    const Bytes got = code();
    ASSERT_EQ(got.size(), 1u + 4 + 40001);
    EXPECT_EQ(got[0], SmOprPushLongString);
    int32_t length;
    std::memcpy(&length, &got[1], 4);
    EXPECT_EQ(length, 40001);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&got[5])), a + b);
    EXPECT_EQ(cs().ring.count, 1);
}

TEST_F(EmitterTest, APlainInstructionResetsTheRing)
{
    // f(1, 2) + 3: only the 3 is a constant when + comes.
    fresh();
    smprsemitopshort(SmOprPushId, 0);
    recInt(1);
    recInt(2);
    smprsemitopshort(SmOprFuncCall, 2);
    recInt(3);
    EXPECT_EQ(cs().ring.count, 1);
    // The call emptied the ring before 3 came, so only one constant is known and + is emitted as
    // it is. Had 2 stayed there, 2 + 3 would have been folded and an argument lost.
    smprsconstopt(SmOprPlus);
    const Bytes got = code();
    EXPECT_EQ(got.back(), SmOprPlus);
    // The ring restarts after 20 constants.
    fresh();
    for (int k = 0; k < 21; ++k)
        recInt(k);
    EXPECT_EQ(cs().ring.count, 1);
    EXPECT_EQ(smprsconstint(), 20);
    smprsconstdrop();
    // The 21 pushes of two bytes make 42, and dropping the last leaves 40. The restart forgot the
    // earlier twenty, so none can be read although their code remains.
    EXPECT_EQ(smprscodeoffset(), 40);
    EXPECT_EQ(smprsconstget(), 0);
}

TEST_F(EmitterTest, ConstantReaders)
{
    fresh();
    smprsrecop(SmOprPushTrue);
    EXPECT_EQ(smprsconstget(), 3);
    EXPECT_EQ(smprsconstlog(), 1);
    smprsemitbytes(SmOprPushLog, 4, "\0\0\0\0");
    EXPECT_EQ(smprsconstlog(), 0);
    recInt(200);
    EXPECT_EQ(smprsconstint(), 200);
    // Read as a string or a real, the integer on top gives an empty or zero value and is not
    // converted.
    EXPECT_STREQ(smprsconststring(), "");
    EXPECT_EQ(smprsconstreal(), 0.0f);
}

TEST_F(EmitterTest, JumpChainsArePatchedTogether)
{
    fresh();
    int32_t head = -1;
    std::vector<int32_t> jumps;
    for (int k = 0; k < 3; ++k) {
        smprsemitop(SmOprPushTrue);
        jumps.push_back(smprscodeoffset());
        // Has to run before the jump is emitted, since it links the current offset, where the jump
        // is about to go.
        smprsappendchain(&head, -1);
        smprsemitoplong(SmOprBreak, -1);
    }
    EXPECT_EQ(head, jumps[0]);
    smprspatchchain(head, 77);
    for (int32_t at : jumps)
        EXPECT_EQ(smreadint32(cs().base + at + 1), 77);
    // One jump patched to the current offset.
    const int32_t single = smprscodeoffset();
    smprsemitoplong(SmOprIfThen, -1);
    smprsemitop(SmOprEndIf);
    // A target of -1 stands for the current offset, here just past the EndIf.
    smprspatchlong(single, -1);
    EXPECT_EQ(smreadint32(cs().base + single + 1), smprscodeoffset());
}

} // namespace
