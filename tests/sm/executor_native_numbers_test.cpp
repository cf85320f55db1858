// Statements on INTEGER and REAL scalars run on native numbers, and scalar
// arguments and results skip the generic copies. Each case here runs twice:
// as it stands, and with memory verified at each opcode, which makes the run
// loop take every opcode on its own through the generic code. Both runs must
// give the same result and the same reports.
#include "kcl_run.h"
#include "sm/execute/sm_stack.h"
#include "sm/symfunc/sm_values.h"
#include "support/kcl_samples.h"

#include <climits>
#include <cstring>
#include <functional>

namespace {

using f7test::KclAssembler;

// What one run leaves, copied out at once: the next run clears the captured reports, so comparing
// two runs needs each one's errors held here. A result's own data may be a pointer, which is why
// text stands beside it.
struct Outcome {
    SmValue result;
    std::vector<std::string> errors;
    std::string text; // a STRING result, read before the next run frees it
};

class NativeNumberTest : public KclRunTest {
protected:
    // Selects the way of running through memVerifyWord: 0 lets the decoded native code run, 0x23
    // asks for a check at each opcode and so sends the loop through the generic code. The word
    // goes back to 0 afterwards, so a later plain run is fast again.
    Outcome runWith(bool opcodeByOpcode, const char* name, std::vector<SmValue> args)
    {
        // Reports and messages are kept per run from here on. Tests that call errors(), messages()
        // or reported() after this method, or after both(), see the last run alone.
        capture_.clear();
        // A stopped run leaves its entries behind; each run here starts on
        // an empty stack, as the first run of a process does.
        state().stack.depth = 0;
        state().options.memVerifyWord = opcodeByOpcode ? (3 | 0x20) : 0;
        const SmValue result = run(name, std::move(args));
        smabortend(); // a stopped run says so now, not at the next one
        state().options.memVerifyWord = 0;
        const bool isText = (result.dataType & SmTypeMask) == SmTypeString && result.data.text;
        return {result, errors(), isText ? result.data.text : ""};
    }
    // The outcome of both ways, checked equal.
    Outcome both(const char* name, std::vector<SmValue> args = {})
    {
        // Runs the native way first, then opcode by opcode, on the same installed function.
        // Because the two outcomes are compared here, a caller need only check the returned fast
        // one against its numbers. Records and captured reports are left as the slow run left
        // them.
        const Outcome fast = runWith(false, name, args);
        const Outcome slow = runWith(true, name, args);
        EXPECT_EQ(fast.result.dataType, slow.result.dataType) << name;
        EXPECT_EQ(fast.result.storageClass, slow.result.storageClass) << name;
        EXPECT_EQ(fast.result.flags, slow.result.flags) << name;
        // A STRING result holds a pointer, which may differ from run to run, so the texts are
        // compared. For other types the whole SmData union is compared byte by byte: a REAL must
        // agree to its last bit, and stray bytes beside a small value would count as a difference
        // too.
        if ((fast.result.dataType & SmTypeMask) == SmTypeString)
            EXPECT_EQ(fast.text, slow.text) << name;
        else
            EXPECT_EQ(std::memcmp(&fast.result.data, &slow.result.data, sizeof(SmData)), 0)
                << name << " type " << int(fast.result.dataType) << ": " << fast.result.data.integer << " against "
                << slow.result.data.integer;
        EXPECT_EQ(fast.errors, slow.errors) << name;
        return fast;
    }
};

// One program with its expected result. The integer is checked for INTEGER and LOGICAL results;
// real is checked for other types unless it is 0.0, which means that no number is given and only
// the agreement of the two runs counts.
struct Case {
    const char* what;
    std::function<void(KclAssembler&)> body;
    uint8_t type;
    int32_t integer;
    float real;
};

// IF (i < 3) THEN; IF (i < 2) THEN; i = 100; END IF; END IF; RETURN i + 1,
// with i = start first; each false jump lands on its END IF, as the
// compiler lays it out.
void nestedIfs(KclAssembler& a, int32_t start)
{
    // Three paths come from the start value. With 5 the outer test fails and 5 + 1 = 6 is
    // returned; with 2 the inner one fails and gives 3; with 1 both hold, i becomes 100 and 101
    // comes back.
    const int16_t i = a.local("i", SmTypeInteger);
    a.stmt(1).pushId(i).pushInt(start).op(SmOprAssign);
    a.stmt(2).pushId(i).pushInt(3).op(SmOprLessThan);
    const int32_t outer = a.jump(SmOprIfThen);
    a.stmt(3).pushId(i).pushInt(2).op(SmOprLessThan);
    const int32_t inner = a.jump(SmOprIfThen);
    a.stmt(4).pushId(i).pushInt(100).op(SmOprAssign);
    // Patching before the END IF is emitted makes the false jump land on that opcode, not behind
    // it. The inner jump therefore runs two END IFs in a row, the inner block's and then the
    // outer's.
    a.patch(inner, a.here());
    a.op(SmOprEndIf);
    a.patch(outer, a.here());
    a.op(SmOprEndIf);
    a.stmt(5).pushId(i).pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
}

// IF (i < 3) THEN; r = 1; ELSE; r = 2; END IF; RETURN r (or the end of the
// function when atEnd), with i = start first; the false jump lands on the
// ELSE, the true branch's on the END IF.
void ifElse(KclAssembler& a, int32_t start, bool atEnd)
{
    const int16_t i = a.local("i", SmTypeInteger);
    const int16_t r = a.local("r", SmTypeInteger);
    a.stmt(1).pushId(i).pushInt(start).op(SmOprAssign);
    a.stmt(2).pushId(i).pushInt(3).op(SmOprLessThan);
    // Two forward jumps are left open: the IF's, taken when the test fails, and the one closing
    // the true branch, which skips the ELSE part. Start 1 gives r = 1 over the second jump, start
    // 7 gives r = 2 over the first.
    const int32_t toElse = a.jump(SmOprIfThen);
    a.stmt(3).pushId(r).pushInt(1).op(SmOprAssign);
    const int32_t toEnd = a.jump(SmOprEndThen);
    a.patch(toElse, a.here());
    a.op(SmOprElse);
    a.stmt(4).pushId(r).pushInt(2).op(SmOprAssign);
    a.patch(toEnd, a.here());
    a.op(SmOprEndIf);
    if (!atEnd)
        a.stmt(5).pushId(r).op(SmOprReturnExpr);
}

TEST_F(NativeNumberTest, ScalarStatementsGiveWhatEachOpcodeGives)
{
    const Case cases[] = {
        {"i = 2147483647; i = i + 1",
         [](KclAssembler& a) {
             // INT_MAX + 1 has to come out as INT_MIN. Signed overflow is undefined in C++, so
             // native code cannot form this sum with a plain int addition and be sure of the wrap.
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(i).pushInt(INT_MAX).op(SmOprAssign);
             a.stmt(2).pushId(i).pushId(i).pushInt(1).op(SmOprPlus).op(SmOprAssign);
             a.stmt(3).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, INT_MIN, 0.0f},
        {"i = 65537 * 65537 - 3",
         [](KclAssembler& a) {
             // 65537 * 65537 is 4295098369, which leaves 131073 modulo 2 to the 32nd; less 3 that
             // is 131070. The expected value is written in unsigned arithmetic, where the same
             // wrap is well defined.
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(i).pushInt(65537).pushInt(65537).op(SmOprTimes).pushInt(3).op(SmOprMinus).op(SmOprAssign);
             a.stmt(2).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, static_cast<int32_t>(65537u * 65537u - 3u), 0.0f},
        {"r = 7 * 0.5 + 7; i = r (truncated)",
         [](KclAssembler& a) {
             // i is the left operand of the product and the right operand of the sum, so an
             // INTEGER meets a REAL on both sides: 7 * 0.5 = 3.5, plus 7 is 10.5. Storing that in
             // i drops the fraction and leaves 10.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(i).pushInt(7).op(SmOprAssign);
             a.stmt(2).pushId(r).pushId(i).pushReal(0.5f).op(SmOprTimes).pushId(i).op(SmOprPlus).op(SmOprAssign);
             a.stmt(3).pushId(i).pushId(r).op(SmOprAssign);
             a.stmt(4).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, 10, 0.0f},
        {"r = 1e10; i = r saturates",
         [](KclAssembler& a) {
             // 1e10 is beyond INT_MAX, and a C++ cast of such a float to int is undefined. The
             // store must clamp to INT_MAX instead.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(r).pushReal(1e10f).op(SmOprAssign);
             a.stmt(2).pushId(i).pushId(r).op(SmOprAssign);
             a.stmt(3).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, INT_MAX, 0.0f},
        {"IF 2 < 2.5 THEN RETURN 1.25",
         [](KclAssembler& a) {
             a.stmt(1).ifThen([&] { a.pushInt(2).pushReal(2.5f).op(SmOprLessThan); },
                              [&] { a.stmt(2).pushReal(1.25f).op(SmOprReturnExpr); });
             a.stmt(3).pushInt(0).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 1.25f},
        {"RETURN 3 >= 4 (a LOGICAL result)",
         [](KclAssembler& a) { a.stmt(1).pushInt(3).pushInt(4).op(SmOprGreaterEqual).op(SmOprReturnExpr); },
         SmTypeLogical, 0, 0.0f},
        {"s = 0; FOR i = 1 TO 1000: s = s + i * 0.1",
         [](KclAssembler& a) {
             // 0.1 has no exact binary form, so the sums round as they go. No number is expected
             // (real is 0.0); the case rests on both() finding the same bits, which extra
             // precision kept between steps on one way could upset.
             const int16_t s = a.local("s", SmTypeReal);
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(s).pushInt(0).op(SmOprAssign);
             a.stmt(2).forLoop(
                 i, [&] { a.pushInt(1); }, [&] { a.pushInt(1000); },
                 [&] { a.stmt(3).pushId(s).pushId(s).pushId(i).pushReal(0.1f).op(SmOprTimes).op(SmOprPlus).op(SmOprAssign); });
             a.stmt(4).pushId(s).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 0.0f},
        // Assignments as the compiler writes them leave their target on the
        // stack as a copy, kept there across FOR steps until the next statement.
        {"s = 0; FOR i = 1 TO 1000: s = s + i * 0.5, each assignment leaving its target",
         [](KclAssembler& a) {
             const int16_t s = a.local("s", SmTypeReal);
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(s).pushInt(0).op(SmOprEqual);
             a.stmt(2).forLoop(
                 i, [&] { a.pushInt(1); }, [&] { a.pushInt(1000); },
                 [&] { a.stmt(3).pushId(s).pushId(s).pushId(i).pushReal(0.5f).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual); });
             a.stmt(4).pushId(s).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 250250.0f},
        {"j = (i = 5) + 1; RETURN j + i",
         [](KclAssembler& a) {
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t j = a.local("j", SmTypeInteger);
             a.stmt(1).pushId(j).pushId(i).pushInt(5).op(SmOprEqual).pushInt(1).op(SmOprPlus).op(SmOprAssign);
             a.stmt(2).pushId(j).pushId(i).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeInteger, 11, 0.0f},
        {"k = (i = 2.75): the INTEGER target's copy reads 2",
         [](KclAssembler& a) {
             // Assigning 2.75 to the INTEGER i stores 2, and the entry left on the stack stands
             // for the target, not for the value assigned. The outer assignment thus gives k 2.0
             // rather than 2.75.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t k = a.local("k", SmTypeReal);
             a.stmt(1).pushId(k).pushId(i).pushReal(2.75f).op(SmOprEqual).op(SmOprEqual);
             a.stmt(2).pushId(k).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 2.0f},
        {"RETURN (r = 2.5)",
         [](KclAssembler& a) {
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(r).pushReal(2.5f).op(SmOprEqual).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 2.5f},
        {"(i = 1) = 2 assigns through the copy",
         [](KclAssembler& a) {
             // The entry left by the first assignment still leads to i, so the second stores 2 in
             // the variable. If it were held as a bare number, i would stay 1.
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(i).pushInt(1).op(SmOprEqual).pushInt(2).op(SmOprEqual);
             a.stmt(2).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, 2, 0.0f},
        {"twenty assignments in one statement, more than are held at once",
         [](KclAssembler& a) {
             // No statement opcode comes between the assignments, so their twenty left targets
             // pile up on the stack. The sum of 1 to 20 is 210; an addition lost along the way
             // would change it.
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1);
             for (int32_t k = 1; k <= 20; ++k)
                 a.pushId(i).pushId(i).pushInt(k).op(SmOprPlus).op(SmOprEqual);
             a.stmt(2).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, 210, 0.0f},
        {"FOR k = 1 TO 4: s = s + 1.5 with a STATIC k, whose steps are left to the block's code",
         [](KclAssembler& a) {
             // After four passes s is 6.0 and k stands at 5, the first value past the limit,
             // giving 11.0. Adding k to the result checks the counter's last value too.
             const int16_t s = a.local("s", SmTypeReal);
             const int16_t k = a.staticVar("k", SmTypeInteger);
             a.stmt(1).pushId(s).pushInt(0).op(SmOprEqual);
             a.stmt(2).forLoop(
                 k, [&] { a.pushInt(1); }, [&] { a.pushInt(4); },
                 [&] { a.stmt(3).pushId(s).pushId(s).pushReal(1.5f).op(SmOprPlus).op(SmOprEqual); });
             a.stmt(4).pushId(s).pushId(k).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 11.0f},
        {"FOR r = 0.5 TO 2 BY 0.25 counting in an INTEGER",
         [](KclAssembler& a) {
             // r takes 0.5, 0.75 and so on up to 2, seven values, and ends at 2.25, so 7 + 2.25 =
             // 9.25. A step of 0.25 is exact in binary, so no rounding blurs the end test. n is
             // not set first and relies on a local starting at 0.
             const int16_t r = a.local("r", SmTypeReal);
             const int16_t n = a.local("n", SmTypeInteger);
             a.stmt(1).forLoopBy(
                 r, [&] { a.pushReal(0.5f); }, [&] { a.pushInt(2); }, [&] { a.pushReal(0.25f); },
                 [&] { a.stmt(2).pushId(n).pushId(n).pushInt(1).op(SmOprPlus).op(SmOprAssign); });
             a.stmt(3).pushId(n).pushId(r).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 9.25f},
        {"FOR i = 1 TO 3: FOR j = 4 TO 1 BY -1: n = n * 2 + i * j, each FOR finding its own block",
         [](KclAssembler& a) {
             // The passes for i = 1 bring n to 4, 11, 24, 49; i = 2 ends at 882 and i = 3 at
             // 14259. The loops leave i at 4 and j at 0, one step past their limits, and both are
             // added in. Doubling n each time makes the order of the passes count.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t j = a.local("j", SmTypeInteger);
             const int16_t n = a.local("n", SmTypeInteger);
             a.stmt(1).forLoop(i, [&] { a.pushInt(1); }, [&] { a.pushInt(3); }, [&] {
                 a.stmt(2).forLoopBy(
                     j, [&] { a.pushInt(4); }, [&] { a.pushInt(1); }, [&] { a.pushInt(-1); },
                     [&] { a.stmt(3).pushId(n).pushId(n).pushInt(2).op(SmOprTimes).pushId(i).pushId(j).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual); });
             });
             a.stmt(4).pushId(n).pushId(i).op(SmOprPlus).pushId(j).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeInteger, 14259 + 4 + 0, 0.0f},
        {"FOR i = 1 TO 50: a = a + i; b = b * 0.5 + a; c = i - 1, a body of three statements",
         [](KclAssembler& a) {
             // The body mixes INTEGER and REAL targets and both kinds of assignment. After n
             // passes b is close to n * n - n + 2, 2452 for 50, with the rest too small for a
             // float. c = 49 and i = 51 bring the sum to 2552.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t x = a.local("a", SmTypeInteger);
             const int16_t b = a.local("b", SmTypeReal);
             const int16_t c = a.local("c", SmTypeInteger);
             a.stmt(1).forLoop(i, [&] { a.pushInt(1); }, [&] { a.pushInt(50); }, [&] {
                 a.stmt(2).pushId(x).pushId(x).pushId(i).op(SmOprPlus).op(SmOprEqual);
                 a.stmt(3).pushId(b).pushId(b).pushReal(0.5f).op(SmOprTimes).pushId(x).op(SmOprPlus).op(SmOprAssign);
                 a.stmt(4).pushId(c).pushId(i).pushInt(1).op(SmOprMinus).op(SmOprEqual);
             });
             a.stmt(5).pushId(b).pushId(c).op(SmOprPlus).pushId(i).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 2552.0f},
        {"FOR i = 1 TO 5: s = s + i, its target still held at a RETURN with no statement before it",
         [](KclAssembler& a) {
             // s is 15 after the loop. The product follows with no statement opcode, so the target
             // left by the last s = s + i is still on the stack below it when 15 * 100 = 1500 is
             // returned.
             const int16_t s = a.local("s", SmTypeInteger);
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).forLoop(
                 i, [&] { a.pushInt(1); }, [&] { a.pushInt(5); },
                 [&] { a.stmt(2).pushId(s).pushId(s).pushId(i).op(SmOprPlus).op(SmOprEqual); });
             a.pushId(s).pushInt(100).op(SmOprTimes).op(SmOprReturnExpr);
         },
         SmTypeInteger, 1500, 0.0f},
        // Expressions of local scalars and numbers, in each operator form.
        {"k = 3 - i * i - j + 2147483647 with i = 65537 wraps",
         [](KclAssembler& a) {
             // The square wraps to 131073, so 3 - 131073 + 5 is -131065, and adding 2147483647
             // gives 2147352582. Operands come as two locals, as a number on the left, and as a
             // local or a number on the right.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t j = a.local("j", SmTypeInteger);
             const int16_t k = a.local("k", SmTypeInteger);
             a.stmt(1).pushId(i).pushInt(65537).op(SmOprAssign);
             a.stmt(2).pushId(j).pushInt(-5).op(SmOprAssign);
             a.stmt(3).pushId(k).pushInt(3).pushId(i).pushId(i).op(SmOprTimes).op(SmOprMinus).pushId(j).op(SmOprMinus);
             a.pushInt(INT_MAX).op(SmOprPlus).op(SmOprEqual);
             a.stmt(4).pushId(k).op(SmOprReturnExpr);
         },
         SmTypeInteger, static_cast<int32_t>(3u - 65537u * 65537u + 5u + 2147483647u), 0.0f},
        {"REAL + - * with an INTEGER on either side or on neither",
         [](KclAssembler& a) {
             // With r = 2.5 and i = 3, s is 5.5 * 0.5 - 7.5 + 0.25 = -4.5 and t is (5.5 - -0.5) *
             // 7.5 = 45. Subtraction appears with the INTEGER on the left and on the right, where
             // swapped operands would change the sign.
             const int16_t r = a.local("r", SmTypeReal);
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t s = a.local("s", SmTypeReal);
             const int16_t t = a.local("t", SmTypeReal);
             a.stmt(1).pushId(r).pushReal(2.5f).op(SmOprAssign);
             a.stmt(2).pushId(i).pushInt(3).op(SmOprAssign);
             // s = (r + i) * (i - r) - i * r + 0.25
             a.stmt(3).pushId(s).pushId(r).pushId(i).op(SmOprPlus).pushId(i).pushId(r).op(SmOprMinus).op(SmOprTimes);
             a.pushId(i).pushId(r).op(SmOprTimes).op(SmOprMinus).pushReal(0.25f).op(SmOprPlus).op(SmOprAssign);
             // t = ((i + r) - (r - i)) * (r * i)
             a.stmt(4).pushId(t).pushId(i).pushId(r).op(SmOprPlus).pushId(r).pushId(i).op(SmOprMinus).op(SmOprMinus);
             a.pushId(r).pushId(i).op(SmOprTimes).op(SmOprTimes).op(SmOprEqual);
             a.stmt(5).pushId(s).pushId(t).op(SmOprPlus).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, -4.5f + 45.0f},
        {"r = i * i * 0.5 reads the wrapped INTEGER product",
         [](KclAssembler& a) {
             // The product of two INTEGERs is formed, and wraps to 131073, before the REAL factor
             // is met; half of it is 65536.5. Going over to REAL one step early would give about
             // 2147549184 instead.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(i).pushInt(65537).op(SmOprAssign);
             a.stmt(2).pushId(r).pushId(i).pushId(i).op(SmOprTimes).pushReal(0.5f).op(SmOprTimes).op(SmOprEqual);
             a.stmt(3).pushId(r).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 65536.5f},
        // Assignments whose value's type is not the target's.
        {"i = r * 2 - 0.25 with r = -1.5 truncates toward zero",
         [](KclAssembler& a) {
             // -1.5 * 2 - 0.25 is -3.25, which becomes -3. Rounding down would give -4, so the
             // negative value is what tells the two apart.
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(r).pushReal(-1.5f).op(SmOprAssign);
             a.stmt(2).pushId(i).pushId(r).pushInt(2).op(SmOprTimes).pushReal(0.25f).op(SmOprMinus).op(SmOprEqual);
             a.stmt(3).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, -3, 0.0f},
        {"i = r * r with r = 1e5 saturates",
         [](KclAssembler& a) {
             const int16_t i = a.local("i", SmTypeInteger);
             const int16_t r = a.local("r", SmTypeReal);
             a.stmt(1).pushId(r).pushReal(1e5f).op(SmOprAssign);
             a.stmt(2).pushId(i).pushId(r).pushId(r).op(SmOprTimes).op(SmOprAssign);
             a.stmt(3).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, INT_MAX, 0.0f},
        {"r = 2 + 3 * 4 and r = r - j * j with j = 65537 store INTEGERs in a REAL",
         [](KclAssembler& a) {
             // r becomes 14.0 from an INTEGER sum. j * j wraps to 131073 and is converted only
             // when stored in the REAL s, so the last difference is 14 - 131073 = -131059.
             const int16_t r = a.local("r", SmTypeReal);
             const int16_t j = a.local("j", SmTypeInteger);
             const int16_t s = a.local("s", SmTypeReal);
             a.stmt(1).pushId(j).pushInt(65537).op(SmOprAssign);
             a.stmt(2).pushId(r).pushInt(2).pushInt(3).pushInt(4).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual);
             a.stmt(3).pushId(s).pushId(j).pushId(j).op(SmOprTimes).op(SmOprAssign);
             a.stmt(4).pushId(r).pushId(r).pushId(s).op(SmOprMinus).op(SmOprEqual);
             a.stmt(5).pushId(r).op(SmOprReturnExpr);
         },
         SmTypeReal, 0, 14.0f - static_cast<float>(static_cast<int32_t>(65537u * 65537u))},
        {"an outer IF's false jump onto its END IF", [](KclAssembler& a) { nestedIfs(a, 5); }, SmTypeInteger, 6,
         0.0f},
        {"an inner IF's false jump onto two END IFs", [](KclAssembler& a) { nestedIfs(a, 2); }, SmTypeInteger, 3,
         0.0f},
        {"two IFs taken", [](KclAssembler& a) { nestedIfs(a, 1); }, SmTypeInteger, 101, 0.0f},
        {"a false jump onto the ELSE", [](KclAssembler& a) { ifElse(a, 7, false); }, SmTypeInteger, 2, 0.0f},
        {"a true branch's jump onto the END IF", [](KclAssembler& a) { ifElse(a, 1, false); }, SmTypeInteger, 1,
         0.0f},
        {"a jump onto the END IF before the function's end", [](KclAssembler& a) { ifElse(a, 1, true); },
         SmTypeNone, 0, 0.0f},
        {"i = 0; REPEAT; i = i + 1; UNTIL (i >= 4): the jump back onto the REPEAT",
         [](KclAssembler& a) {
             // The UNTIL's jump goes back onto the REPEAT opcode itself, not behind it. i is
             // raised until 4 >= 4 holds, four passes, and 4 is returned.
             const int16_t i = a.local("i", SmTypeInteger);
             a.stmt(1).pushId(i).pushInt(0).op(SmOprAssign);
             const int32_t top = a.here();
             a.op(SmOprRepeat);
             a.stmt(2).pushId(i).pushId(i).pushInt(1).op(SmOprPlus).op(SmOprAssign);
             a.stmt(3).pushId(i).pushInt(4).op(SmOprGreaterEqual);
             a.jump(SmOprUntil, top);
             const int32_t after = a.jump(SmOprEndRepeat);
             a.patch(after, a.here());
             a.stmt(4).pushId(i).op(SmOprReturnExpr);
         },
         SmTypeInteger, 4, 0.0f},
    };
    // The hooks in force are kept to be put back, and quiet differs from them in notify alone. The
    // other hooks must stay, since the test goes on reading the captured reports.
    const OutputHooks hooked = xfuncgethooks();
    OutputHooks quiet = hooked;
    quiet.notify = nullptr;
    for (const Case& c : cases) {
        KclAssembler a("f");
        c.body(a);
        a.op(SmOprEndFunction);
        ASSERT_NE(a.install(), nullptr) << c.what;
        // With the host's notify hook, and with none, which the decoded run
        // has no call to check after.
        for (const bool notify : {true, false}) {
            xfuncsethooks(notify ? hooked : quiet);
            const Outcome o = both("f");
            // Restored before the checks, because a failing ASSERT leaves the test at once and
            // would leave the quiet hooks in place.
            xfuncsethooks(hooked);
            EXPECT_TRUE(o.errors.empty()) << c.what << " notify " << notify;
            // The type is asserted before the union is read, as integer and real share the same
            // bytes and the wrong member would give a meaningless number.
            ASSERT_EQ(o.result.dataType, c.type) << c.what << " notify " << notify;
            if (c.type == SmTypeInteger || c.type == SmTypeLogical) {
                EXPECT_EQ(o.result.data.integer, c.integer) << c.what << " notify " << notify;
            } else if (c.real != 0.0f) {
                EXPECT_EQ(o.result.data.real, c.real) << c.what << " notify " << notify;
            }
        }
    }
}

// f: s = 0; FOR i = 1 TO limit: s = s + i * 0.5; RETURN s, as the compiler
// writes it (s is variable 0).
SmFunction* installHalfSum(int32_t limit)
{
    // The sum is limit * (limit + 1) / 4: 18.0 for the limit of 8 and 5.0 for 4, both exact in a
    // float. s is declared first because a test changes its record through variables[0].
    KclAssembler a("f");
    const int16_t s = a.local("s", SmTypeReal);
    const int16_t i = a.local("i", SmTypeInteger);
    a.stmt(1).pushId(s).pushInt(0).op(SmOprEqual);
    a.stmt(2).forLoop(
        i, [&] { a.pushInt(1); }, [&] { a.pushInt(limit); },
        [&] { a.stmt(3).pushId(s).pushId(s).pushId(i).pushReal(0.5f).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual); });
    a.stmt(4).pushId(s).op(SmOprReturnExpr);
    a.op(SmOprEndFunction);
    return a.install();
}

// Calls of the notify hook so far. The hooks below compare it with a fixed count, so a test has to
// set it to 0 before each run or the hook acts at the wrong statement or not at all.
int32_t g_notifies = 0;

// The host's notify hook turning on the opcode trace at its sixth call.
void traceFromTheSixthStatement(int32_t, intptr_t, intptr_t)
{
    // In the half sum, statements 1 and 2 take the first two calls and the loop's body one per
    // pass, so the sixth call falls in pass four. Comparing for equality makes the hook act once.
    if (++g_notifies == 6)
        smstate().options.opcodeTrace = true;
}

TEST_F(NativeNumberTest, AnOpcodeTraceTheNotifyHookTurnsOnStartsAtOnce)
{
    ASSERT_NE(installHalfSum(8), nullptr);
    const OutputHooks captured = xfuncgethooks();
    OutputHooks hooks = captured;
    hooks.notify = traceFromTheSixthStatement;
    std::vector<std::string> traces[2];
    for (const bool opcodeByOpcode : {false, true}) {
        xfuncsethooks(hooks);
        g_notifies = 0;
        const Outcome o = runWith(opcodeByOpcode, "f", {});
        // runWith leaves this option alone. Left on, it would make the second run trace from its
        // first opcode and the two traces differ.
        state().options.opcodeTrace = false;
        xfuncsethooks(captured);
        EXPECT_TRUE(o.errors.empty()) << opcodeByOpcode;
        ASSERT_EQ(o.result.dataType, SmTypeReal) << opcodeByOpcode;
        EXPECT_EQ(o.result.data.real, 18.0f) << opcodeByOpcode;
        traces[opcodeByOpcode] = messages();
    }
    // From the sixth statement on (the fourth run of the loop's body), each
    // opcode is traced.
    EXPECT_GT(traces[0].size(), 20u);
    EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(NativeNumberTest, ALocalThatNoLongerHoldsItsDecodedTypeIsReadAsItIsNow)
{
    // r = r + i * 0.5 is decoded with r REAL; after the first run r's record
    // holds an INTEGER, which the next run must read and store as one.
    KclAssembler a("f");
    // On the first run r starts at 0 and ends at 3 * 0.5 = 1.5. It is read before anything is
    // assigned to it, so what its record holds at the start decides the sum.
    const int16_t r = a.local("r", SmTypeReal);
    const int16_t i = a.local("i", SmTypeInteger);
    a.stmt(1).pushId(i).pushInt(3).op(SmOprAssign);
    a.stmt(2).pushId(r).pushId(r).pushId(i).pushReal(0.5f).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual);
    a.stmt(3).pushId(r).op(SmOprReturnExpr);
    a.op(SmOprEndFunction);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    const Outcome first = both("f");
    EXPECT_EQ(first.result.dataType, SmTypeReal);
    SmValue* record = f->variables[r];
    for (const bool opcodeByOpcode : {false, true}) {
        // Set again for each way, so that both start from the same record. With 7 in it the sum is
        // 8.5, which is cut to 8 on storing; reading the bits of that 7 as a REAL would give about
        // 1.5.
        record->dataType = SmTypeInteger;
        record->data.integer = 7;
        const Outcome o = runWith(opcodeByOpcode, "f", {});
        EXPECT_TRUE(o.errors.empty()) << opcodeByOpcode;
        ASSERT_EQ(o.result.dataType, SmTypeInteger) << opcodeByOpcode;
        EXPECT_EQ(o.result.data.integer, 8) << opcodeByOpcode; // 7 + 1.5
    }
}

TEST_F(NativeNumberTest, ALoopBodysLocalThatNoLongerHoldsItsDecodedTypeIsReadAsItIsNow)
{
    // Decoded with s REAL; once its record holds an INTEGER, each s = s + i * 0.5
    // of the loop stores a truncated INTEGER.
    SmFunction* f = installHalfSum(4);
    ASSERT_NE(f, nullptr);
    // This call gets the code decoded with s as a REAL: 0.5 + 1 + 1.5 + 2 = 5.
    EXPECT_EQ(both("f").result.data.real, 5.0f);
    for (const bool opcodeByOpcode : {false, true}) {
        // Only the type is changed, since the first statement stores 0 in s. The sums are then
        // 0.5, 1, 2.5 and 4, each cut to an INTEGER before the next pass uses it, so 4 comes out
        // and not 5.
        f->variables[0]->dataType = SmTypeInteger; // s
        const Outcome o = runWith(opcodeByOpcode, "f", {});
        EXPECT_TRUE(o.errors.empty()) << opcodeByOpcode;
        ASSERT_EQ(o.result.dataType, SmTypeInteger) << opcodeByOpcode;
        EXPECT_EQ(o.result.data.integer, 4) << opcodeByOpcode; // 0, 1, 2, 4
    }
}

// Records of the function under test, kept here because the notify hooks below have no other way
// to reach them. They have to point into the function installed last, so the test sets them after
// each install.
SmValue* g_sum = nullptr;
SmValue* g_count = nullptr;

// Notify hooks that change what a running loop relies on at their seventh
// call (the first statement of the third pass, the first the loop's own
// routine runs), or the eighth (its second), and take themselves out: the
// statements after that call no hook.
void withoutNotifyHook()
{
    // Changes notify alone and keeps the other hooks as they are. Called from inside a notify
    // hook, it makes the counting stop there, so g_notifies stays at the call that acted.
    OutputHooks hooks = xfuncgethooks();
    hooks.notify = nullptr;
    xfuncsethooks(hooks);
}

void forgetTheLoopAtTheSeventhStatement(int32_t, intptr_t, intptr_t)
{
    // The first two statements take calls 1 and 2, the passes two each, so call 7 opens pass
    // three. With loopStep cleared, the loop's end can no longer rely on it, yet the result must
    // still be 18 + 8 = 26.
    if (++g_notifies == 7) {
        smstate().exec.frame->loopStep = nullptr;
        withoutNotifyHook();
    }
}

void anIntegerSumAtTheSeventhStatement(int32_t, intptr_t, intptr_t)
{
    // Two passes have brought s to 1.5, and the cast keeps 1. From then on s + i * 0.5 is stored
    // as an INTEGER pass by pass, so the change of type has to be noticed in the middle of a
    // running loop.
    if (++g_notifies == 7) {
        g_sum->dataType = SmTypeInteger;
        g_sum->data.integer = static_cast<int32_t>(g_sum->data.real);
        withoutNotifyHook();
    }
}

void aRealCountAtTheEighthStatement(int32_t, intptr_t, intptr_t)
{
    // At call 8 the third pass has already counted n to 3, and its sum is still to come. n goes on
    // as 3.0 and ends at 8.0; the value is converted along with the type, as the same bytes would
    // read as another number.
    if (++g_notifies == 8) {
        g_count->dataType = SmTypeReal;
        g_count->data.real = static_cast<float>(g_count->data.integer);
        withoutNotifyHook();
    }
}

TEST_F(NativeNumberTest, ALoopGoesOnAsTheNotifyHookLeftIt)
{
    struct HookCase {
        const char* what;
        void (*hook)(int32_t, intptr_t, intptr_t);
        uint8_t type;
        int32_t integer;
        float real;
    };
    // FOR i = 1 TO 8: n = n + 1; s = s + i * 0.5, then RETURN s + n.
    const HookCase cases[] = {
        {"the frame forgets its FOR block and variable", forgetTheLoopAtTheSeventhStatement, SmTypeReal, 0, 26.0f},
        // s at 1.5 becomes 1; then each sum truncated: 2, 4, 6, 9, 12, 16.
        {"the sum becomes an INTEGER", anIntegerSumAtTheSeventhStatement, SmTypeInteger, 16 + 8, 0.0f},
        // Counted as an INTEGER by the next pass's first statement, which
        // ran before the hook in this one.
        {"the count becomes a REAL", aRealCountAtTheEighthStatement, SmTypeReal, 0, 26.0f},
    };
    for (const HookCase& c : cases) {
        KclAssembler a("f");
        const int16_t s = a.local("s", SmTypeReal);
        const int16_t n = a.local("n", SmTypeInteger);
        const int16_t i = a.local("i", SmTypeInteger);
        a.stmt(1).pushId(s).pushInt(0).op(SmOprEqual);
        a.stmt(2).forLoop(i, [&] { a.pushInt(1); }, [&] { a.pushInt(8); }, [&] {
            a.stmt(3).pushId(n).pushId(n).pushInt(1).op(SmOprPlus).op(SmOprEqual);
            a.stmt(4).pushId(s).pushId(s).pushId(i).pushReal(0.5f).op(SmOprTimes).op(SmOprPlus).op(SmOprEqual);
        });
        a.stmt(5).pushId(s).pushId(n).op(SmOprPlus).op(SmOprReturnExpr);
        a.op(SmOprEndFunction);
        SmFunction* f = a.install();
        ASSERT_NE(f, nullptr) << c.what;
        g_sum = f->variables[s];
        g_count = f->variables[n];
        const OutputHooks captured = xfuncgethooks();
        OutputHooks hooks = captured;
        hooks.notify = c.hook;
        Outcome outcomes[2];
        for (const bool opcodeByOpcode : {false, true}) {
            // A hook may have changed these types in the run before, so both are set back for each
            // way. n is also zeroed, because the function adds to it without assigning it first; s
            // is set to 0 by its first statement.
            g_sum->dataType = SmTypeReal;
            g_count->dataType = SmTypeInteger;
            g_count->data.integer = 0;
            xfuncsethooks(hooks);
            g_notifies = 0;
            outcomes[opcodeByOpcode] = runWith(opcodeByOpcode, "f", {});
            xfuncsethooks(captured);
        }
        g_sum->dataType = SmTypeReal;
        g_count->dataType = SmTypeInteger;
        const Outcome& o = outcomes[0];
        EXPECT_TRUE(o.errors.empty()) << c.what;
        EXPECT_EQ(o.errors, outcomes[1].errors) << c.what;
        ASSERT_EQ(o.result.dataType, c.type) << c.what;
        ASSERT_EQ(outcomes[1].result.dataType, c.type) << c.what;
        EXPECT_EQ(std::memcmp(&o.result.data, &outcomes[1].result.data, sizeof(SmData)), 0) << c.what;
        if (c.type == SmTypeReal)
            EXPECT_EQ(o.result.data.real, c.real) << c.what;
        else
            EXPECT_EQ(o.result.data.integer, c.integer) << c.what;
    }
}

TEST_F(NativeNumberTest, EachOperatorAndOperandTypeEndsAnAssignmentAsTheOpcodesDo)
{
    // t = l op r for each operator, each pair of INTEGER and REAL locals and
    // either target type: the operator is the assignment's last step, or the
    // conversion to the target's type after it is.
    struct Operator {
        // Three operators, two types each for the left operand, the right operand and the target:
        // 24 small programs. Each stores its operands in locals first, so that the assignment
        // tested works on variables and not on numbers in the code.
        uint8_t op;
        const char* name;
    };
    for (const Operator o : {Operator{SmOprPlus, "+"}, Operator{SmOprMinus, "-"}, Operator{SmOprTimes, "*"}})
        for (const bool leftInteger : {true, false})
            for (const bool rightInteger : {true, false})
                for (const bool targetInteger : {true, false}) {
                    const std::string what = std::string(targetInteger ? "i" : "r") + " = " +
                                             (leftInteger ? "7 " : "2.5 ") + o.name + (rightInteger ? " -3" : " 0.75");
                    KclAssembler a("f");
                    const int16_t l = a.local("l", leftInteger ? SmTypeInteger : SmTypeReal);
                    const int16_t r = a.local("r", rightInteger ? SmTypeInteger : SmTypeReal);
                    const int16_t t = a.local("t", targetInteger ? SmTypeInteger : SmTypeReal);
                    if (leftInteger)
                        a.stmt(1).pushId(l).pushInt(7).op(SmOprAssign);
                    else
                        a.stmt(1).pushId(l).pushReal(2.5f).op(SmOprAssign);
                    if (rightInteger)
                        a.stmt(2).pushId(r).pushInt(-3).op(SmOprAssign);
                    else
                        a.stmt(2).pushId(r).pushReal(0.75f).op(SmOprAssign);
                    // The operator stands directly before the assignment. An INTEGER target with a
                    // REAL operand adds a conversion between the two, such as 2.5 * -3 = -7.5
                    // stored as -7.
                    a.stmt(3).pushId(t).pushId(l).pushId(r).op(o.op).op(SmOprEqual);
                    a.stmt(4).pushId(t).op(SmOprReturnExpr);
                    a.op(SmOprEndFunction);
                    ASSERT_NE(a.install(), nullptr) << what;
                    const Outcome out = both("f");
                    EXPECT_TRUE(out.errors.empty()) << what;
                    const float x = leftInteger ? 7.0f : 2.5f, y = rightInteger ? -3.0f : 0.75f;
                    // Working in float is enough even for two INTEGERs, as the values are small
                    // and exact in it: 7 * -3 is -21.0, and 2.5 * 0.75 is 1.875, of which an
                    // INTEGER target keeps 1.
                    const float value = o.op == SmOprPlus ? x + y : (o.op == SmOprMinus ? x - y : x * y);
                    ASSERT_EQ(out.result.dataType, targetInteger ? SmTypeInteger : SmTypeReal) << what;
                    if (targetInteger)
                        EXPECT_EQ(out.result.data.integer, static_cast<int32_t>(value)) << what; // toward zero
                    else
                        EXPECT_EQ(out.result.data.real, value) << what;
                }
}

TEST_F(NativeNumberTest, AnInputFormalKeepsItsDeclaredTypeOverTheCallersReal)
{
    // g(n) with n an INTEGER input formal called with 2.75: n reads as 2.
    KclAssembler a("g");
    // The last argument makes n an input formal, which takes a number of the other type and
    // converts it to its own. 2.75 is cut to 2 on the way in, so 2 + 1 = 3 is an INTEGER; adding
    // first would have given 3.75.
    const int16_t n = a.formal("n", SmTypeInteger, 0, true);
    a.stmt(1).pushId(n).pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
    a.install();
    const Outcome o = both("g", {smtestreal(2.75f)});
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.result.dataType, SmTypeInteger);
    EXPECT_EQ(o.result.data.integer, 3);
}

TEST_F(NativeNumberTest, AnIntegerFormalAndANumberGiveWhatTheOpcodesGive)
{
    // g(n) = n op k: each operator on an INTEGER formal and an INTEGER
    // number, at the ends of the range too.
    const uint8_t ops[] = {SmOprPlus,        SmOprMinus,      SmOprTimes,      SmOprLessThan,   SmOprLessEqual,
                           SmOprGreaterThan, SmOprGreaterEqual, SmOprEquality, SmOprInequality};
    // 2 and 2 meet the edge of the comparisons. INT_MAX with 1 overflows the sum, INT_MIN with 1
    // the difference, and 65537 with itself the product, so each arithmetic operator has a pair
    // that wraps.
    const std::pair<int32_t, int32_t> pairs[] = {{5, 2}, {2, 2}, {-3, 7}, {INT_MAX, 1}, {INT_MIN, 1}, {65537, 65537}};
    for (const uint8_t op : ops) {
        for (const auto& [value, k] : pairs) {
            SCOPED_TRACE(testing::Message() << "op " << int(op) << ", n " << value << ", k " << k);
            KclAssembler g("g");
            const int16_t n = g.formal("n", SmTypeInteger, 0);
            g.stmt(1).pushId(n).pushInt(k).op(op).op(SmOprReturnExpr);
            g.op(SmOprEndFunction);
            ASSERT_NE(g.install(), nullptr);
            const Outcome o = both("g", {smtestint(value)});
            EXPECT_TRUE(o.errors.empty());
            // The expected value is formed in 64 bits, where none of these pairs overflows, and
            // then cut to the low 32. INT_MAX + 1 becomes 2147483648 and, cut, INT_MIN.
            // Comparisons use the wide values as they are.
            const int64_t x = value, y = k;
            const auto wrapped = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
            switch (op) {
            case SmOprPlus: EXPECT_EQ(o.result.data.integer, wrapped(x + y)); break;
            case SmOprMinus: EXPECT_EQ(o.result.data.integer, wrapped(x - y)); break;
            case SmOprTimes: EXPECT_EQ(o.result.data.integer, wrapped(x * y)); break;
            case SmOprLessThan: EXPECT_EQ(o.result.data.logical, x < y ? 1 : 0); break;
            case SmOprLessEqual: EXPECT_EQ(o.result.data.logical, x <= y ? 1 : 0); break;
            case SmOprGreaterThan: EXPECT_EQ(o.result.data.logical, x > y ? 1 : 0); break;
            case SmOprGreaterEqual: EXPECT_EQ(o.result.data.logical, x >= y ? 1 : 0); break;
            case SmOprEquality: EXPECT_EQ(o.result.data.logical, x == y ? 1 : 0); break;
            default: EXPECT_EQ(o.result.data.logical, x != y ? 1 : 0); break;
            }
            // Holds as long as the six comparison opcodes are numbered up to SmOprGreaterEqual and
            // plus, minus and times above it. A renumbering of the opcodes could break this line
            // without any change in behaviour.
            EXPECT_EQ(o.result.dataType, op <= SmOprGreaterEqual ? SmTypeLogical : SmTypeInteger);
        }
    }
}

// t(n, x): i = n; r = x; IF (left op right) THEN; RETURN 1; END IF; RETURN 0,
// with n an INTEGER and x a REAL input formal; push gives the operands.
SmFunction* installTest(uint8_t op, const std::function<void(KclAssembler&, int16_t, int16_t, int16_t, int16_t)>& push)
{
    // The order of declaration gives the variable numbers: n is 0, x 1, i 2 and r 3. Tests below
    // change records through variables[0] and variables[3], so the order must stay.
    KclAssembler a("t");
    const int16_t n = a.formal("n", SmTypeInteger, 0, true);
    const int16_t x = a.formal("x", SmTypeReal, 1, true);
    const int16_t i = a.local("i", SmTypeInteger);
    const int16_t r = a.local("r", SmTypeReal);
    a.stmt(1).pushId(i).pushId(n).op(SmOprAssign);
    a.stmt(2).pushId(r).pushId(x).op(SmOprAssign);
    // push has to leave exactly two operands, left then right, as the comparison comes straight
    // after it. The IF's jump then tests that comparison with nothing in between.
    a.stmt(3);
    push(a, n, x, i, r);
    a.op(op);
    const int32_t skip = a.jump(SmOprIfThen);
    a.stmt(4).pushInt(1).op(SmOprReturnExpr);
    a.patch(skip, a.here());
    a.op(SmOprEndIf);
    a.stmt(5).pushInt(0).op(SmOprReturnExpr);
    a.op(SmOprEndFunction);
    return a.install();
}

TEST_F(NativeNumberTest, ATestedComparisonGivesWhatTheOpcodesGive)
{
    // Each comparison of each pair of operand types tested by an IF, on
    // values below, at and above each other.
    using Push = std::function<void(KclAssembler&, int16_t, int16_t, int16_t, int16_t)>;
    // Each form gives its operands twice: push as code, and left and right as plain functions of n
    // and x that say what the code should yield. i and r are copies of n and x, so i reads as n.
    const struct {
        const char* what;
        Push push;
        double (*left)(int32_t, float);
        double (*right)(int32_t, float);
    } forms[] = {
        {"n ? 2", [](KclAssembler& a, int16_t n, int16_t, int16_t, int16_t) { a.pushId(n).pushInt(2); },
         [](int32_t n, float) { return double(n); }, [](int32_t, float) { return 2.0; }},
        {"i ? 2", [](KclAssembler& a, int16_t, int16_t, int16_t i, int16_t) { a.pushId(i).pushInt(2); },
         [](int32_t n, float) { return double(n); }, [](int32_t, float) { return 2.0; }},
        {"r ? 2.5", [](KclAssembler& a, int16_t, int16_t, int16_t, int16_t r) { a.pushId(r).pushReal(2.5f); },
         [](int32_t, float x) { return double(x); }, [](int32_t, float) { return 2.5; }},
        {"i ? r", [](KclAssembler& a, int16_t, int16_t, int16_t i, int16_t r) { a.pushId(i).pushId(r); },
         [](int32_t n, float) { return double(n); }, [](int32_t, float x) { return double(x); }},
        {"x ? n", [](KclAssembler& a, int16_t n, int16_t x, int16_t, int16_t) { a.pushId(x).pushId(n); },
         [](int32_t, float x) { return double(x); }, [](int32_t n, float) { return double(n); }},
        {"n + i ? 5", [](KclAssembler& a, int16_t n, int16_t, int16_t i, int16_t) {
             // i equals n, so the left side is 2 * n, computed just before the test: 2, 4, 6 and
             // -8 against 5. The comparison then has a value to work on that no variable holds.
             a.pushId(n).pushId(i).op(SmOprPlus).pushInt(5);
         },
         [](int32_t n, float) { return 2.0 * n; }, [](int32_t, float) { return 5.0; }},
    };
    const uint8_t ops[] = {SmOprLessThan,     SmOprLessEqual, SmOprGreaterThan,
                           SmOprGreaterEqual, SmOprEquality,  SmOprInequality};
    // n lies below, at and above the 2 it is compared with, and x likewise around 2.5, so each
    // operator is seen both to hold and to fail in those forms. The last pair adds a negative n.
    const std::pair<int32_t, float> values[] = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}, {-4, 2.0f}};
    for (const auto& form : forms) {
        for (const uint8_t op : ops) {
            ASSERT_NE(installTest(op, form.push), nullptr);
            for (const auto& [n, x] : values) {
                SCOPED_TRACE(testing::Message() << form.what << ", op " << int(op) << ", n " << n << ", x " << x);
                const Outcome o = both("t", {smtestint(n), smtestreal(x)});
                EXPECT_TRUE(o.errors.empty());
                const double l = form.left(n, x), r = form.right(n, x);
                const bool holds = op == SmOprLessThan      ? l < r
                                   : op == SmOprLessEqual   ? l <= r
                                   : op == SmOprGreaterThan ? l > r
                                   : op == SmOprGreaterEqual ? l >= r
                                   : op == SmOprEquality    ? l == r
                                                            : l != r;
                ASSERT_EQ(o.result.dataType, SmTypeInteger);
                EXPECT_EQ(o.result.data.integer, holds ? 1 : 0);
            }
        }
    }
}

TEST_F(NativeNumberTest, ATestedLocalThatNoLongerHoldsItsDecodedTypeIsReadAsItIsNow)
{
    // IF (r < 2.5) is decoded with r REAL; once r's record holds an INTEGER
    // the test must read it as one.
    SmFunction* f = installTest(SmOprLessThan, [](KclAssembler& a, int16_t, int16_t, int16_t, int16_t r) {
        a.pushId(r).pushReal(2.5f);
    });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(both("t", {smtestint(0), smtestreal(3.0f)}).result.data.integer, 0);
    // The assignment to r stores into the record as it is: an INTEGER 2.
    f->variables[3]->dataType = SmTypeInteger;
    // x is 2.0 this time; the second statement stores it in r's changed record as an INTEGER 2,
    // and 2 < 2.5 returns 1. The last check shows that the store did not turn the record back into
    // a REAL.
    const Outcome o = both("t", {smtestint(0), smtestreal(2.0f)});
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.result.data.integer, 1);
    EXPECT_EQ(f->variables[3]->dataType, SmTypeInteger);
}

TEST_F(NativeNumberTest, ATestedFormalWhoseRecordChangedIsReadAsItIsNow)
{
    // IF (n < 2) is decoded with n an INTEGER input formal; its record then
    // made an assignable formal, or a REAL one.
    const struct {
        uint8_t storageClass;
        uint8_t type;
    } changes[] = {{SmClassArgument, SmTypeInteger}, {SmClassInput, SmTypeReal}};
    for (const auto& c : changes) {
        SCOPED_TRACE(testing::Message() << "class " << int(c.storageClass) << ", type " << int(c.type));
        // A new install for each change, so that the first run decodes a record as declared. The
        // change is then made in place, with no install in between that would replace the code.
        SmFunction* f = installTest(SmOprLessThan, [](KclAssembler& a, int16_t n, int16_t, int16_t, int16_t) {
            a.pushId(n).pushInt(2);
        });
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(both("t", {smtestint(1), smtestreal(0.0f)}).result.data.integer, 1);
        f->variables[0]->storageClass = c.storageClass;
        f->variables[0]->dataType = c.type;
        for (const int32_t n : {1, 2}) {
            const Outcome o = both("t", {smtestint(n), smtestreal(0.0f)});
            EXPECT_TRUE(o.errors.empty());
            EXPECT_EQ(o.result.data.integer, n < 2 ? 1 : 0);
        }
    }
}

TEST_F(NativeNumberTest, ErrorsPartWayThroughAStatementAreReportedInTheirPlace)
{
    // A string in a sum, a missing variable slot, an assignment to an input
    // formal, and more pushes than the stack holds: each reported where the
    // opcode that cannot go on stands, with what came before it done.
    const std::function<void(KclAssembler&, int16_t)> bodies[] = {
        [](KclAssembler& a, int16_t) {
            const int16_t i = a.local("i", SmTypeInteger);
            const int16_t t = a.local("t", SmTypeString, 8);
            a.stmt(1).pushId(i).pushInt(5).op(SmOprAssign);
            a.stmt(2).pushId(i).pushId(i).pushId(t).op(SmOprPlus).op(SmOprAssign);
            a.stmt(3).pushId(i).op(SmOprReturnExpr);
        },
        [](KclAssembler& a, int16_t) {
            const int16_t i = a.local("i", SmTypeInteger);
            a.stmt(1).pushId(i).pushInt(4).op(SmOprAssign);
            // Variable 99 does not exist, as the function has just n and i. The push of it comes
            // after i has been pushed twice, so the error falls in the middle of an expression.
            a.stmt(2).pushId(i).pushId(i).pushId(99).op(SmOprPlus).op(SmOprAssign);
            a.stmt(3).pushId(i).op(SmOprReturnExpr);
        },
        [](KclAssembler& a, int16_t n) {
            // An input formal may not be assigned. Here the value is a plain number; in the next
            // body it is computed first and the other kind of assignment is used, so the refusal
            // comes behind a calculation.
            a.stmt(1).pushId(n).pushInt(9).op(SmOprAssign);
            a.stmt(2).pushId(n).op(SmOprReturnExpr);
        },
        [](KclAssembler& a, int16_t n) {
            a.stmt(1).pushId(n).pushId(n).pushInt(9).op(SmOprTimes).op(SmOprEqual);
            a.stmt(2).pushId(n).op(SmOprReturnExpr);
        },
        [](KclAssembler& a, int16_t) {
            a.stmt(1);
            for (int32_t k = 0; k < SmStackSize + 2; ++k)
                a.pushInt(k);
            a.stmt(2).pushInt(1).op(SmOprReturnExpr);
        },
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(&body - bodies);
        KclAssembler a("h");
        // The formal is declared while the argument is evaluated, before the body runs, so n is
        // variable 0 in each function.
        body(a, a.formal("n", SmTypeInteger, 0, true));
        a.op(SmOprEndFunction);
        ASSERT_NE(a.install(), nullptr);
        const Outcome o = both("h", {smtestint(1)});
        EXPECT_FALSE(o.errors.empty()) << "body " << (&body - bodies);
    }
}

TEST_F(NativeNumberTest, AReportJustAfterALoopWithoutHooksNamesTheBodysLastLine)
{
    // The loop's later passes store no place or line of their own: what the
    // first pass with nothing outside stored must stand for them.
    KclAssembler a("f");
    const int16_t i = a.local("i", SmTypeInteger);
    const int16_t s = a.local("s", SmTypeInteger);
    const int16_t t = a.local("t", SmTypeString, 8);
    // The two statements carry line numbers 7 and 9, apart from the 1 before them, so a report
    // naming 9 can only come from the loop's last statement. Twenty passes leave plenty in which
    // nothing is stored.
    a.stmt(1).forLoop(i, [&] { a.pushInt(1); }, [&] { a.pushInt(20); }, [&] {
        a.stmt(7).pushId(s).pushId(s).pushId(i).op(SmOprPlus).op(SmOprEqual);
        a.stmt(9).pushId(s).pushId(s).pushInt(3).op(SmOprMinus).op(SmOprEqual);
    });
    // No statement opcode precedes this, so no new line number is recorded. Adding the STRING t to
    // s raises the error, and the report has to use the line left by the loop.
    a.pushId(s).pushId(t).op(SmOprPlus).op(SmOprReturnExpr);
    a.op(SmOprEndFunction);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    const OutputHooks hooked = xfuncgethooks();
    OutputHooks quiet = hooked;
    quiet.notify = nullptr;
    for (const bool opcodeByOpcode : {false, true}) {
        xfuncsethooks(quiet);
        const Outcome o = runWith(opcodeByOpcode, "f", {});
        xfuncsethooks(hooked);
        EXPECT_EQ(o.errors, (std::vector<std::string>{"(KCL) Wrong type on the expression stack: T",
                                                      "Call traceback...", "Execution aborted"}))
            << opcodeByOpcode;
        EXPECT_EQ(continuations(), std::vector<std::string>{"  Function F, Line Number 9"}) << opcodeByOpcode;
        // The record keeps the line above the low byte, so the shift by 8 reads it. It has to hold
        // 9 on both ways, not just the text of the report.
        EXPECT_EQ(f->lineWord >> 8, 9) << opcodeByOpcode;
    }
}

TEST_F(NativeNumberTest, RecursionGivesTheSameNumbersEitherWay)
{
    ASSERT_NE(f7test::installFib(), nullptr);
    const Outcome o = both("fib", {smtestint(15)});
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.result.data.integer, 610);
    // Depth 15 runs on the record and 14 copies; nothing is left running.
    EXPECT_EQ(recordsNamed("fib"), 15);
    for (const SmFunction& f : state().functions.records)
        EXPECT_EQ(f.flags & SmFuncRunning, 0);
}

TEST_F(NativeNumberTest, TheIdleRecordSearchFollowsRunsStartedFromOutside)
{
    // rec(n) calls itself to depth n; a run started on a copy directly, as a
    // host may start one, must leave that copy free for the next call.
    ASSERT_NE(f7test::installRec(), nullptr);
    EXPECT_EQ(runInt("rec", {smtestint(4)}), 4);
    ASSERT_EQ(recordsNamed("rec"), 4);
    SmFunction* first = nullptr;
    for (SmFunction& f : state().functions.records)
        if (f.code && std::strcmp(f.name, "rec") == 0) {
            first = &f;
            break;
        }
    ASSERT_NE(first, nullptr);
    SmValue one = smtestint(1);
    SmValue result{};
    // Starts the record directly instead of by name, so the search for an idle one takes no part.
    // If this run left it marked busy, the next rec(4) would need a fifth record.
    smfuncexecute(first, 1, &one, &result);
    EXPECT_EQ(result.data.integer, 1);
    EXPECT_EQ(runInt("rec", {smtestint(4)}), 4);
    EXPECT_EQ(recordsNamed("rec"), 4);
    EXPECT_TRUE(errors().empty());
    for (const SmFunction& f : state().functions.records)
        EXPECT_EQ(f.flags & SmFuncRunning, 0);
}

// g(k) = h(k) and h(k) = k * 10.
void installCallChain()
{
    // Sets up a chain two calls deep for the tests of levels: g(3) gives 30. An ASSERT in a helper
    // only leaves the helper, so a caller goes on even if an install here has failed.
    KclAssembler h("h");
    const int16_t k = h.formal("k", SmTypeInteger, 0);
    h.stmt(1).pushId(k).pushInt(10).op(SmOprTimes).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(h.install(), nullptr);
    KclAssembler g("g");
    const int16_t j = g.formal("k", SmTypeInteger, 0);
    const int16_t callH = g.function("h");
    // A call pushes the function's name entry first, then the arguments, and ends with the opcode
    // whose 16-bit operand is the number of arguments. The argument here is g's own formal, passed
    // on to h.
    g.stmt(1).pushId(callH).pushId(j).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(g.install(), nullptr);
}

TEST_F(NativeNumberTest, CallsNearTheLevelLimitTraceAndRefuseAsTheOpcodesDo)
{
    // f(n) = g(n + 1) + g(2) over installCallChain, with the call and exit
    // traces on: started two levels below the limit, g runs at level 200
    // and its call of h is refused there.
    installCallChain();
    KclAssembler f("f");
    const int16_t n = f.formal("n", SmTypeInteger, 0);
    const int16_t callG = f.function("g");
    // n + 1 is a computed argument and the 2 below a literal, so both kinds go through the calls.
    // With n = 2 the sum is g(3) + g(2) = 30 + 20 = 50.
    f.stmt(1).pushId(callG).pushId(n).pushInt(1).op(SmOprPlus).op(SmOprFuncCall).i16(1);
    f.pushId(callG).pushInt(2).op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(f.install(), nullptr);
    struct Start {
        int32_t level;
        bool refused;
        int32_t result;
    };
    // A run begins one level above currentLevel. From -1, the idle value, f, g and h are at 0, 1
    // and 2; from 197 they are at 198, 199 and 200, the highest allowed; from 198 h would need 201
    // and is refused.
    for (const Start start : {Start{-1, false, 50}, Start{197, false, 50}, Start{198, true, 0}}) {
        SCOPED_TRACE(start.level);
        std::vector<std::string> traces[2];
        Outcome outcomes[2];
        for (const bool opcodeByOpcode : {false, true}) {
            // Pretends that a run is already this deep, without having made the calls. It is set
            // back to -1 after each way, as a later run would otherwise start from here.
            state().exec.currentLevel = start.level;
            state().options.traceWord = 0x1 | 0x8;
            outcomes[opcodeByOpcode] = runWith(opcodeByOpcode, "f", {smtestint(2)});
            state().options.traceWord = 0;
            EXPECT_EQ(state().exec.currentLevel, start.level) << opcodeByOpcode;
            state().exec.currentLevel = -1;
            traces[opcodeByOpcode] = messages();
        }
        EXPECT_EQ(traces[0], traces[1]);
        EXPECT_EQ(outcomes[0].errors, outcomes[1].errors);
        // The refusal stops the run: g's exit, then f's.
        EXPECT_EQ(traces[0].size(), start.refused ? 4u : 10u);
        EXPECT_EQ(reported(7000026), start.refused);
        if (!start.refused) {
            EXPECT_EQ(outcomes[0].result.dataType, SmTypeInteger);
            EXPECT_EQ(outcomes[0].result.data.integer, start.result);
            EXPECT_EQ(outcomes[1].result.data.integer, start.result);
        }
        for (const SmFunction& r : state().functions.records)
            EXPECT_EQ(r.flags & SmFuncRunning, 0);
    }
}

TEST_F(NativeNumberTest, ReturnsLeaveTheLevelsAndTheTraceIndentAsTheyFoundThem)
{
    // f = g(1) + g(2) over installCallChain, with the call trace on; with
    // the picket check on, the returns take their every step.
    installCallChain();
    KclAssembler f("f");
    const int16_t callG = f.function("g");
    f.stmt(1).pushId(callG).pushInt(1).op(SmOprFuncCall).i16(1).pushId(callG).pushInt(2).op(SmOprFuncCall).i16(1);
    f.op(SmOprPlus).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(f.install(), nullptr);
    // One blank of indent for each level. g comes back to a single blank after h has returned,
    // which shows that the return takes the indent back.
    const std::vector<std::string> calls = {"[Call to   f]", " [Call to   g]", "  [Call to   h]", " [Call to   g]",
                                            "  [Call to   h]"};
    // Four runs: the quick and the full way of returning, each in native code and opcode by
    // opcode. All four must print the same calls.
    for (const bool picketCheck : {false, true})
        for (const bool opcodeByOpcode : {false, true}) {
            SCOPED_TRACE(testing::Message() << picketCheck << opcodeByOpcode);
            state().options.traceWord = 0x1;
            state().options.picketCheck = picketCheck;
            const Outcome o = runWith(opcodeByOpcode, "f", {});
            state().options.traceWord = 0;
            state().options.picketCheck = false;
            EXPECT_TRUE(o.errors.empty());
            EXPECT_EQ(o.result.data.integer, 30);
            EXPECT_EQ(messages(), calls);
            EXPECT_EQ(state().exec.traceIndent, 0);
            EXPECT_EQ(state().exec.currentLevel, -1);
            // f runs at level 0, g at 1 and h at 2. The entries above f's must be empty again,
            // since arguments or functions left there would point to something of a run that is
            // over.
            for (int32_t level = 1; level <= 3; ++level) {
                EXPECT_EQ(state().exec.levels[level].arguments, nullptr) << level;
                EXPECT_EQ(state().exec.levels[level].argumentCount, 0) << level;
                EXPECT_EQ(state().exec.levels[level].function, nullptr) << level;
            }
            for (const SmFunction& r : state().functions.records)
                EXPECT_EQ(r.flags & SmFuncRunning, 0);
        }
}

TEST_F(NativeNumberTest, AReturnFreesTheTemporariesOfItsLevel)
{
    // same() = ("ab" // "cd") == "abcd", whose concatenation leaves a
    // temporary on its level until the return; f returns same().
    KclAssembler q("same");
    // Concatenating gives a new text that no variable owns, so it hangs on the level until the
    // return frees it. The comparison turns it into a LOGICAL, so the text itself is not part of
    // the result and may be freed.
    q.stmt(1).pushString("ab").pushString("cd").op(SmOprConcatonate).pushString("abcd").op(SmOprEquality);
    q.op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(q.install(), nullptr);
    KclAssembler f("f");
    const int16_t callSame = f.function("same");
    f.stmt(1).pushId(callSame).op(SmOprFuncCall).i16(0).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(f.install(), nullptr);
    const Outcome o = both("f");
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.result.dataType, SmTypeLogical);
    EXPECT_EQ(o.result.data.integer, 1);
    // Null here means the list has been emptied and not just its blocks freed, which would leave a
    // pointer to freed memory.
    EXPECT_EQ(state().exec.levels[1].temps, nullptr);
}

TEST_F(NativeNumberTest, ScalarResultsKeepTheirHoldersRecordShape)
{
    // RETURN of a REAL local comes back as a copy of the local's record; of a
    // literal as a literal; a string still by the generic copy.
    KclAssembler a("shape");
    const int16_t r = a.local("r", SmTypeReal);
    a.stmt(1).pushId(r).pushReal(2.5f).op(SmOprAssign);
    a.stmt(2).pushId(r).op(SmOprReturnExpr);
    a.install();
    const Outcome o = both("shape");
    // The copy keeps the class of the local, not that of a literal. Its name is null all the same,
    // so the result has no pointer to the name in the function's record.
    EXPECT_EQ(o.result.storageClass, SmClassLocal);
    EXPECT_EQ(o.result.dataType, SmTypeReal);
    EXPECT_EQ(o.result.data.real, 2.5f);
    EXPECT_EQ(o.result.name, nullptr);

    KclAssembler b("text");
    b.stmt(1).pushString("abc").op(SmOprReturnExpr);
    b.install();
    // Run once, not through both(): only the text matters, and it is read at once, before another
    // run frees it.
    const SmValue s = run("text");
    ASSERT_EQ(s.dataType, SmTypeString);
    EXPECT_STREQ(s.data.text, "abc");
}

TEST_F(NativeNumberTest, AReturnedNumberOrTruthValueIsTheRecordTheGenericCopyMakes)
{
    // The record the generic pop and copy make of each pushed literal.
    const auto generic = [](const std::function<void()>& push) {
        push();
        SmValue popped;
        smexepopassign(-1, &popped);
        SmValue copy;
        smvalinit(&copy);
        smsymsetvalue(-1, &popped, &copy);
        return copy;
    };
    const struct {
        const char* name;
        std::function<void(KclAssembler&)> push;
        std::function<void()> pushed;
    } cases[] = {
        {"int", [](KclAssembler& a) { a.pushInt(-7); }, [] { smexepushint(-7); }},
        {"real", [](KclAssembler& a) { a.pushReal(2.5f); }, [] { smexepushreal(2.5f); }},
        {"truth", [](KclAssembler& a) { a.op(SmOprPushTrue); }, [] { smexepushlogical(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KclAssembler a(c.name);
        a.stmt(1);
        c.push(a);
        a.op(SmOprReturnExpr);
        ASSERT_NE(a.install(), nullptr);
        const SmValue got = both(c.name).result;
        // The runs just made may have left entries behind; the push by hand should start from an
        // empty stack as they did.
        state().stack.depth = 0;
        const SmValue want = generic(c.pushed);
        // Field by field, since both() compares only the type, class, flags and data of the two
        // results with each other. Slot, name, stringMax and bounds are held against the generic
        // copy here.
        EXPECT_EQ(got.slot, want.slot);
        EXPECT_EQ(got.storageClass, want.storageClass);
        EXPECT_EQ(got.dataType, want.dataType);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.stringMax, want.stringMax);
        EXPECT_EQ(got.bounds, want.bounds);
        EXPECT_EQ(std::memcmp(&got.data, &want.data, sizeof(SmData)), 0);
    }
}

TEST_F(NativeNumberTest, AReturnOfAVariableGivesWhatItsPushAndTheReturnGive)
{
    // RETURN v for each kind of variable, and where the push of v cannot
    // be the only entry held: below it a number, or a full stack.
    using Declare = std::function<int16_t(KclAssembler&)>;
    using Push = std::function<void(KclAssembler&)>;
    // v = value; RETURN v, with v as declare makes it.
    const auto setThenReturn = [](Declare declare, Push value) {
        // The closure is returned and called later from the table, so it captures by value;
        // references to declare and value would dangle by then.
        return [=](KclAssembler& a) {
            const int16_t v = declare(a);
            a.stmt(1).pushId(v);
            value(a);
            a.op(SmOprAssign);
            a.stmt(2).pushId(v).op(SmOprReturnExpr);
        };
    };
    const auto local = [](uint8_t type, int32_t stringMax = 0) {
        return [=](KclAssembler& a) { return a.local("v", type, stringMax); };
    };
    // RETURN of a formal given the run's argument.
    const auto formal = [](uint8_t type) {
        return [=](KclAssembler& a) { a.stmt(1).pushId(a.formal("n", type, 0, true)).op(SmOprReturnExpr); };
    };
    const struct {
        const char* what;
        std::function<void(KclAssembler&)> body;
        std::vector<SmValue> args;
        bool reports;
    } cases[] = {
        {"an INTEGER local", setThenReturn(local(SmTypeInteger), [](KclAssembler& a) { a.pushInt(-7); }), {}, false},
        {"an INTEGER local holding 0 beside an argument",
         [](KclAssembler& a) {
             // The argument 41 sits beside a local holding 0, so returning the wrong one of them,
             // or taking 0 for a missing value, would show.
             a.formal("n", SmTypeInteger, 0, true);
             const int16_t v = a.local("v", SmTypeInteger);
             a.stmt(1).pushId(v).pushInt(0).op(SmOprAssign);
             a.stmt(2).pushId(v).op(SmOprReturnExpr);
         },
         {smtestint(41)},
         false},
        {"a REAL local", setThenReturn(local(SmTypeReal), [](KclAssembler& a) { a.pushReal(2.5f); }), {}, false},
        {"a LOGICAL local", setThenReturn(local(SmTypeLogical), [](KclAssembler& a) { a.op(SmOprPushTrue); }), {},
         false},
        {"a STRING local", setThenReturn(local(SmTypeString, 8), [](KclAssembler& a) { a.pushString("abc"); }), {},
         false},
        {"a STATIC",
         setThenReturn([](KclAssembler& a) { return a.staticVar("v", SmTypeInteger); },
                       [](KclAssembler& a) { a.pushInt(5); }),
         {},
         false},
        {"an INTEGER input formal", formal(SmTypeInteger), {smtestint(41)}, false},
        {"a REAL formal given an INTEGER", formal(SmTypeReal), {smtestint(3)}, false},
        {"a number held below",
         [](KclAssembler& a) {
             const int16_t v = a.local("v", SmTypeInteger);
             a.stmt(1).pushId(v).pushInt(4).op(SmOprAssign);
             a.stmt(2).pushInt(9).pushId(v).op(SmOprReturnExpr);
         },
         {},
         false},
        {"a full stack",
         [](KclAssembler& a) {
             const int16_t v = a.local("v", SmTypeInteger);
             a.stmt(1);
             // Exactly SmStackSize pushes fill the stack without an error; the push of v is then
             // the one that has no room and makes the report.
             for (int32_t k = 0; k < SmStackSize; ++k)
                 a.pushInt(k);
             a.pushId(v).op(SmOprReturnExpr);
         },
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KclAssembler a("r");
        c.body(a);
        a.op(SmOprEndFunction);
        const SmFunction* f = a.install();
        ASSERT_NE(f, nullptr);
        // Leaves the generic run's codeOffset in the record, as both() runs that way last. The
        // extra native run after it then has to store the same offset.
        const Outcome o = both("r", c.args);
        EXPECT_EQ(!o.errors.empty(), c.reports);
        // The place the return leaves in the record, where a later report reads it.
        const int32_t slowAt = f->codeOffset;
        runWith(false, "r", c.args);
        EXPECT_EQ(f->codeOffset, slowAt);
    }
    // The values themselves, as the first case sets it.
    KclAssembler a("r");
    // The loop only compares the two ways with each other. Running the first case once more pins
    // the result to the INTEGER -7 that was assigned.
    cases[0].body(a);
    a.op(SmOprEndFunction);
    ASSERT_NE(a.install(), nullptr);
    const Outcome o = both("r");
    EXPECT_EQ(o.result.dataType, SmTypeInteger);
    EXPECT_EQ(o.result.data.integer, -7);
}

TEST_F(NativeNumberTest, AReturnedFormalOfARunGivenAReferenceToAReferenceIsTheNumberAtItsEnd)
{
    // A host may start a run with actuals of its own: here a reference to a
    // reference to 12, which the call protocol would have followed to its
    // end. RETURN n walks the whole chain both ways.
    SmValue number = smtestint(12);
    SmValue inner{};
    // The references are built by hand: inner points at number, outer is a copy of it pointing at
    // inner. All three live in the test's frame and so outlast the runs that follow the pointers.
    inner.slot = -1;
    inner.storageClass = SmClassReference;
    inner.dataType = SmTypeInteger;
    inner.data.value = &number;
    SmValue outer = inner;
    outer.data.value = &inner;
    KclAssembler a("r");
    // Without the flag for an input formal n stays a reference, so the chain is still whole when
    // RETURN reads it.
    a.stmt(1).pushId(a.formal("n", SmTypeInteger, 0)).op(SmOprReturnExpr).op(SmOprEndFunction);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    for (const bool opcodeByOpcode : {false, true}) {
        SCOPED_TRACE(opcodeByOpcode);
        state().options.memVerifyWord = opcodeByOpcode ? (3 | 0x20) : 0;
        SmValue result{};
        smfuncexecute(f, 1, &outer, &result);
        state().options.memVerifyWord = 0;
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(result.storageClass, SmClassLiteral);
        EXPECT_EQ(result.dataType, SmTypeInteger);
        EXPECT_EQ(result.data.integer, 12);
    }
}

// Calls, returns and jumps run inside the decoded code; each case installs
// its functions and runs the first, both ways.
struct CallCase {
    const char* what;
    std::vector<std::pair<const char*, std::function<void(KclAssembler&)>>> functions;
    std::vector<SmValue> args;
    // Whether errors are expected. The type is checked in either case, and so is the number for an
    // INTEGER or a REAL; for other types only the agreement of the two ways is checked.
    bool reports;
    uint8_t type;
    int32_t integer;
    float real;
};

TEST_F(NativeNumberTest, CallsJumpsAndReturnsGiveWhatEachOpcodeGives)
{
    // add(a, b) = a + b; a REAL input formal takes an INTEGER actual.
    const auto add = [](KclAssembler& a) {
        // a has to be an INTEGER, and b is turned into a REAL on the way in, so the sum is a REAL
        // even for two INTEGER actuals: add(1, 2) gives 3.0.
        const int16_t x = a.formal("a", SmTypeInteger, 0);
        const int16_t y = a.formal("b", SmTypeReal, 1, true);
        a.stmt(1).pushId(x).pushId(y).op(SmOprPlus).op(SmOprReturnExpr);
    };
    // bump(k) adds 1 to its argument, passed by reference; returns nothing.
    const auto bump = [](KclAssembler& a) {
        const int16_t k = a.formal("k", SmTypeInteger, 0);
        a.stmt(1).pushId(k).pushId(k).pushInt(1).op(SmOprPlus).op(SmOprAssign);
        a.stmt(2).op(SmOprReturnVoid);
    };
    // next(k) = k + 1; truth(b) gives its LOGICAL argument back.
    const auto next = [](KclAssembler& a) {
        const int16_t k = a.formal("k", SmTypeInteger, 0);
        a.stmt(1).pushId(k).pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
    };
    const auto truth = [](KclAssembler& a) {
        const int16_t b = a.formal("b", SmTypeLogical, 0);
        a.stmt(1).pushId(b).op(SmOprReturnExpr);
    };
    const CallCase cases[] = {
        {"a call of one computed argument under a number held",
         {{"f",
           [](KclAssembler& a) {
               // The 100 is pushed before the call's name entry and must still be there after the
               // return: next(6) is 7, and 107 follows.
               const int16_t g = a.function("next");
               a.stmt(1).pushInt(100).pushId(g).pushInt(2).pushInt(3).op(SmOprTimes).op(SmOprFuncCall).i16(1);
               a.op(SmOprPlus).op(SmOprReturnExpr);
           }},
          {"next", next}},
         {},
         false,
         SmTypeInteger,
         107,
         0.0f},
        {"a call of one computed argument as a statement of its own",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("next");
               a.stmt(1).pushId(g).pushInt(5).pushInt(1).op(SmOprMinus).op(SmOprFuncCall).i16(1);
               a.stmt(2).pushInt(9).op(SmOprReturnExpr);
           }},
          {"next", next}},
         {},
         false,
         SmTypeInteger,
         9,
         0.0f},
        {"a call of one truth value",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("truth");
               a.stmt(1).pushId(g).pushInt(1).pushReal(2.5f).op(SmOprLessThan).op(SmOprFuncCall).i16(1);
               a.op(SmOprReturnExpr);
           }},
          {"truth", truth}},
         {},
         false,
         SmTypeLogical,
         1,
         0.0f},
        {"a call of one argument whose expression reads a truth value",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("next");
               const int16_t t = a.local("t", SmTypeLogical);
               a.stmt(1).pushId(t).op(SmOprPushTrue).op(SmOprAssign);
               a.stmt(2).pushId(g).pushId(t).pushInt(1).op(SmOprPlus).op(SmOprFuncCall).i16(1);
               a.op(SmOprReturnExpr);
           }},
          {"next", next}},
         {},
         true,
         SmTypeInteger,
         1,
         0.0f},
        {"a call with a computed and a literal argument",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("add");
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushInt(4).op(SmOprAssign);
               a.stmt(2).pushId(g).pushId(i).pushInt(3).op(SmOprTimes).pushInt(5).op(SmOprFuncCall).i16(2);
               a.op(SmOprReturnExpr);
           }},
          {"add", add}},
         {},
         false,
         SmTypeReal,
         0,
         17.0f},
        {"a local passed by reference and changed by the callee, twice in one statement",
         {{"f",
           [](KclAssembler& a) {
               const int16_t b = a.function("bump");
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushInt(40).op(SmOprAssign);
               // Both calls stand in one statement, so the second must see i as the first left it:
               // 40, 41, 42. A copy of i held from before the first call would give 41.
               a.stmt(2).pushId(b).pushId(i).op(SmOprFuncCall).i16(1).pushId(b).pushId(i).op(SmOprFuncCall).i16(1);
               a.stmt(3).pushId(i).op(SmOprReturnExpr);
           }},
          {"bump", bump}},
         {},
         false,
         SmTypeInteger,
         42,
         0.0f},
        {"a call result held under the next call's name",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("add");
               a.stmt(1).pushInt(100);
               // add(1, 2) leaves 3.0 on the stack under the name entry of the second call, which
               // adds 3 + 0.5 = 3.5. With the 100 at the bottom that makes 106.5.
               a.pushId(g).pushInt(1).pushInt(2).op(SmOprFuncCall).i16(2);
               a.pushId(g).pushInt(3).pushReal(0.5f).op(SmOprFuncCall).i16(2);
               a.op(SmOprPlus).op(SmOprPlus).op(SmOprReturnExpr);
           }},
          {"add", add}},
         {},
         false,
         SmTypeReal,
         0,
         106.5f},
        {"one argument short",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("add");
               a.stmt(1).pushId(g).pushInt(1).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
           }},
          {"add", add}},
         {},
         true,
         SmTypeNone,
         0,
         0.0f},
        {"a function not in the table",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("nowhere");
               a.stmt(1).pushId(g).pushInt(1).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
           }},
          {"add", add}},
         {},
         true,
         SmTypeNone,
         0,
         0.0f},
        {"an argument formal read as an operand of each kind",
         {{"f",
           [](KclAssembler& a) {
               const int16_t n = a.formal("n", SmTypeInteger, 0, true);
               const int16_t r = a.local("r", SmTypeReal);
               a.stmt(1).pushId(r).pushId(n).pushReal(0.25f).op(SmOprTimes).pushId(n).op(SmOprMinus).op(SmOprEqual);
               a.stmt(2).ifThen([&] { a.pushId(n).pushId(r).op(SmOprGreaterThan); },
                                [&] { a.stmt(3).pushId(r).pushId(n).op(SmOprPlus).op(SmOprReturnExpr); });
               a.stmt(4).pushId(r).op(SmOprReturnExpr);
           }}},
         {smtestreal(8.5f)},
         false,
         SmTypeReal,
         0,
         2.125f},
        {"argument formals compared in each form",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("g");
               // g(1, 2.5) counts in decimal digits which tests held: i < 2 adds 1, x > i adds 10,
               // and x - 2.5 = 0 adds 1000, while 1 >= 2.5 and 3 - 1 <> 2 fail. 1011 + 1 * 2.5 is
               // 1013.5.
               a.stmt(1).pushId(g).pushInt(1).pushReal(2.5f).op(SmOprFuncCall).i16(2).op(SmOprReturnExpr);
           }},
          {"g",
           [](KclAssembler& a) {
               const int16_t i = a.formal("i", SmTypeInteger, 0);
               const int16_t x = a.formal("x", SmTypeReal, 1);
               const int16_t k = a.local("k", SmTypeInteger);
               const auto count = [&](int32_t n) {
                   return [&a, k, n] { a.stmt(3).pushId(k).pushId(k).pushInt(n).op(SmOprPlus).op(SmOprEqual); };
               };
               a.stmt(2).ifThen([&] { a.pushId(i).pushInt(2).op(SmOprLessThan); }, count(1));
               a.stmt(4).ifThen([&] { a.pushId(x).pushId(i).op(SmOprGreaterThan); }, count(10));
               a.stmt(5).ifThen([&] { a.pushId(i).pushId(x).op(SmOprGreaterEqual); }, count(100));
               a.stmt(6).ifThen([&] { a.pushId(x).pushReal(2.5f).op(SmOprMinus).pushReal(0.0f).op(SmOprEquality); },
                                count(1000));
               a.stmt(7).ifThen([&] { a.pushId(i).pushInt(3).op(SmOprTimes).pushInt(1).op(SmOprMinus).pushInt(2).op(SmOprInequality); },
                                count(10000));
               a.stmt(8).pushId(k).pushId(i).pushId(x).op(SmOprTimes).op(SmOprPlus).op(SmOprReturnExpr);
           }}},
         {},
         false,
         SmTypeReal,
         0,
         1013.5f},
        {"a jump past the code's end ends the function",
         {{"f",
           [](KclAssembler& a) {
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushInt(7).op(SmOprAssign);
               // The target 100000 lies far past the last opcode. Landing there ends the function
               // without a value, and the RETURN below is not reached.
               a.jump(SmOprEndThen, 100000);
               a.stmt(2).pushId(i).op(SmOprReturnExpr);
           }}},
         {},
         false,
         SmTypeNone,
         0,
         0.0f},
        {"a jump into an operand runs what lies there",
         {{"f",
           [](KclAssembler& a) {
               // PushInt 9 at 5: its operand's first byte reads as PushTrue.
               a.stmt(1);
               const int32_t at = a.here();
               a.op(SmOprPushInt).i32(SmOprPushTrue | (SmOprReturnExpr << 8));
               a.stmt(2).pushInt(1).op(SmOprReturnExpr);
               a.jump(SmOprEndThen, at + 1);
           }}},
         {},
         false,
         SmTypeInteger,
         1,
         0.0f},
        {"a jump into an operand as the first step after one the decoded run left",
         {{"f",
           [](KclAssembler& a) {
               a.stmt(1);
               const int32_t at = a.here();
               // The operand's low byte is PushTrue and the next one ReturnExpr, so its bytes read
               // as code. The jump to at + 1 skips the PushInt opcode and lands on them; the
               // LOGICAL result shows that they ran.
               a.op(SmOprPushInt).i32(SmOprPushTrue | (SmOprReturnExpr << 8));
               a.stmt(2).pushString("x");
               a.jump(SmOprEndThen, at + 1);
           }}},
         {},
         false,
         SmTypeLogical,
         0,
         0.0f},
        {"a callee's local starting at 0 at each call, beside a callee without locals",
         {{"f",
           [](KclAssembler& a) {
               const int16_t c = a.function("count");
               const int16_t o = a.function("one");
               // count() gives 1 each time, so 1 * 10 + 1 + one() = 12. Had i kept its value
               // between the calls, the second would give 2 and the sum 13.
               a.stmt(1).pushId(c).op(SmOprFuncCall).i16(0).pushInt(10).op(SmOprTimes);
               a.pushId(c).op(SmOprFuncCall).i16(0).op(SmOprPlus);
               a.pushId(o).op(SmOprFuncCall).i16(0).op(SmOprPlus).op(SmOprReturnExpr);
           }},
          {"count",
           [](KclAssembler& a) {
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushId(i).pushInt(1).op(SmOprPlus).op(SmOprAssign);
               a.stmt(2).pushId(i).op(SmOprReturnExpr);
           }},
          {"one", [](KclAssembler& a) { a.stmt(1).pushInt(1).op(SmOprReturnExpr); }}},
         {},
         false,
         SmTypeInteger,
         12,
         0.0f},
        {"a REAL returned as a number and an assignment's copy returned, subtracted",
         {{"f",
           [](KclAssembler& a) {
               const int16_t r = a.function("half");
               const int16_t c = a.function("seven");
               // seven() returns the entry its assignment left, which stands for a local of a call
               // that is over. The value 7 must have been taken out by then: 2.5 - 7 = -4.5.
               a.stmt(1).pushId(r).op(SmOprFuncCall).i16(0).pushId(c).op(SmOprFuncCall).i16(0);
               a.op(SmOprMinus).op(SmOprReturnExpr);
           }},
          {"half", [](KclAssembler& a) { a.stmt(1).pushReal(2.5f).op(SmOprReturnExpr); }},
          {"seven",
           [](KclAssembler& a) {
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushInt(7).op(SmOprEqual).op(SmOprReturnExpr);
           }}},
         {},
         false,
         SmTypeReal,
         0,
         -4.5f},
        {"a truth value returned and tested",
         {{"f",
           [](KclAssembler& a) {
               const int16_t t = a.function("more");
               a.stmt(1).ifThen([&] { a.pushId(t).op(SmOprFuncCall).i16(0); },
                                [&] { a.stmt(2).pushInt(1).op(SmOprReturnExpr); });
               a.stmt(3).pushInt(0).op(SmOprReturnExpr);
           }},
          {"more", [](KclAssembler& a) { a.stmt(1).pushInt(3).pushInt(2).op(SmOprGreaterThan).op(SmOprReturnExpr); }}},
         {},
         false,
         SmTypeInteger,
         1,
         0.0f},
        {"a STRING result as an operand of a product of two results",
         {{"f",
           [](KclAssembler& a) {
               const int16_t t = a.function("text");
               const int16_t h = a.function("half");
               a.stmt(1).pushId(t).op(SmOprFuncCall).i16(0).pushId(h).op(SmOprFuncCall).i16(0);
               a.op(SmOprTimes).op(SmOprReturnExpr);
           }},
          {"text", [](KclAssembler& a) { a.stmt(1).pushString("x").op(SmOprReturnExpr); }},
          {"half", [](KclAssembler& a) { a.stmt(1).pushReal(2.5f).op(SmOprReturnExpr); }}},
         {},
         true,
         SmTypeReal,
         0,
         2.5f},
        {"an assignment's copy passed as the first and as the second argument",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("add");
               const int16_t i = a.local("i", SmTypeInteger);
               // An assignment's entry is handed over as an argument, once for the INTEGER formal
               // and once for the REAL input one: add(4, 1) is 5 and add(2, 6) is 8, together 13.
               a.stmt(1).pushId(g).pushId(i).pushInt(4).op(SmOprEqual).pushInt(1).op(SmOprFuncCall).i16(2);
               a.pushId(g).pushInt(2).pushId(i).pushInt(6).op(SmOprEqual).op(SmOprFuncCall).i16(2);
               a.op(SmOprPlus).op(SmOprReturnExpr);
           }},
          {"add", add}},
         {},
         false,
         SmTypeReal,
         0,
         13.0f},
        {"a sum of two results assigned, then returned",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("next");
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushId(g).pushInt(2).op(SmOprFuncCall).i16(1);
               a.pushId(g).pushInt(5).op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprAssign);
               a.stmt(2).pushId(i).pushInt(1).op(SmOprPlus).op(SmOprReturnExpr);
           }},
          {"next", next}},
         {},
         false,
         SmTypeInteger,
         10,
         0.0f},
        {"a sum of two results under a return without a value",
         {{"f",
           [](KclAssembler& a) {
               const int16_t g = a.function("next");
               a.stmt(1).pushId(g).pushInt(2).op(SmOprFuncCall).i16(1);
               // The return names no value, yet the sum 3 + 6 lies on the stack and comes back as
               // the INTEGER 9.
               a.pushId(g).pushInt(5).op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprReturnVoid);
           }},
          {"next", next}},
         {},
         false,
         SmTypeInteger,
         9,
         0.0f},
        {"code ending in a cut-off operand",
         {{"f",
           [](KclAssembler& a) {
               const int16_t i = a.local("i", SmTypeInteger);
               a.stmt(1).pushId(i).pushInt(3).op(SmOprAssign);
               // A single byte follows an opcode that needs four. The code ends there, so the run
               // stops without a value and without a report.
               a.op(SmOprPushInt).raw(1);
           }}},
         {},
         false,
         SmTypeNone,
         0,
         0.0f},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, body] : c.functions) {
            KclAssembler a(name);
            body(a);
            // This case must end in its cut-off operand; an opcode appended behind it would lie
            // where the rest of that operand belongs.
            if (std::strcmp(c.what, "code ending in a cut-off operand") != 0)
                a.op(SmOprEndFunction);
            ASSERT_NE(a.install(), nullptr);
        }
        const Outcome o = both(c.functions.front().first, c.args);
        EXPECT_EQ(!o.errors.empty(), c.reports);
        EXPECT_EQ(o.result.dataType, c.type);
        if (c.type == SmTypeInteger) {
            EXPECT_EQ(o.result.data.integer, c.integer);
        } else if (c.type == SmTypeReal) {
            EXPECT_EQ(o.result.data.real, c.real);
        }
        for (const SmFunction& f : state().functions.records)
            EXPECT_EQ(f.flags & SmFuncRunning, 0);
    }
}

TEST_F(NativeNumberTest, ARecordGivenNewCodeRunsTheNewCode)
{
    // Installing a function again replaces its record's code: the run that
    // follows must not run what was decoded from the old code.
    for (int32_t v : {5, 6, 7}) {
        // Same name and same shape each time; only the numbers differ. 25, 36 and 49 show that the
        // new code ran, where the old would repeat the product before.
        KclAssembler a("f");
        const int16_t i = a.local("i", SmTypeInteger);
        a.stmt(1).pushId(i).pushInt(v).op(SmOprAssign);
        a.stmt(2).pushId(i).pushInt(v).op(SmOprTimes).op(SmOprReturnExpr);
        ASSERT_NE(a.install(), nullptr);
        EXPECT_EQ(runInt("f"), v * v);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(NativeNumberTest, ARecordWhoseCodeSizeOrVariableCountChangesInPlaceIsDecodedAgain)
{
    // f: i = 3; j = 4; RETURN i + j. Once it ran, its record loses the
    // RETURN (a smaller code size) or the variable j (a smaller count) with
    // neither its code nor the table changed: the next run must run what
    // the record holds then.
    for (const bool shorter : {true, false}) {
        SCOPED_TRACE(shorter ? "code size" : "variable count");
        KclAssembler a("f");
        const int16_t i = a.local("i", SmTypeInteger);
        const int16_t j = a.local("j", SmTypeInteger);
        a.stmt(1).pushId(i).pushInt(3).op(SmOprAssign);
        a.stmt(2).pushId(j).pushInt(4).op(SmOprAssign);
        const int32_t returnAt = a.here();
        a.stmt(3).pushId(i).pushId(j).op(SmOprPlus).op(SmOprReturnExpr).op(SmOprEndFunction);
        SmFunction* f = a.install();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(both("f").result.data.integer, 7);
        // returnAt is the offset of the third statement, so the shorter code ends after j = 4 and
        // returns nothing. With varCount at 1, j is no longer a variable of the function and its
        // use is reported.
        if (shorter)
            f->codeSize = returnAt;
        else
            f->varCount = 1;
        const Outcome o = both("f");
        if (shorter) {
            EXPECT_TRUE(o.errors.empty());
            EXPECT_EQ(o.result.dataType, SmTypeNone);
        } else {
            EXPECT_FALSE(o.errors.empty());
        }
    }
}

void hostTwice(int32_t count, SmValue* arguments, SmValue* result)
{
    // The built-in has to fill in the result itself: smvalinit first, then class, type and value.
    // With a count other than one it gives -1, which would spoil the expected sum.
    smvalinit(result);
    result->storageClass = SmClassLiteral;
    result->dataType = SmTypeInteger;
    result->data.integer = count == 1 ? 2 * smsymgetint(&arguments[0]) : -1;
}

TEST_F(NativeNumberTest, ACallFollowsTheTableAndTheBuiltInsAsTheyChange)
{
    // f calls g(i) three times in a loop. A call keeps what its name was
    // found to be: after g is given new code, or a built-in g is entered,
    // the same call must reach the new one.
    KclAssembler f("f");
    const int16_t g = f.function("g");
    const int16_t s = f.local("s", SmTypeInteger);
    const int16_t i = f.local("i", SmTypeInteger);
    f.stmt(1).forLoop(
        i, [&] { f.pushInt(1); }, [&] { f.pushInt(3); },
        [&] { f.stmt(2).pushId(s).pushId(s).pushId(g).pushId(i).op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprAssign); });
    f.stmt(3).pushId(s).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(f.install(), nullptr);
    // g is installed again while f is not, so f's call site still holds what it found on the last
    // run. The sums are k * (1 + 2 + 3): 60, then 600.
    for (int32_t k : {10, 100}) {
        KclAssembler a("g");
        const int16_t n = a.formal("n", SmTypeInteger, 0);
        a.stmt(1).pushId(n).pushInt(k).op(SmOprTimes).op(SmOprReturnExpr).op(SmOprEndFunction);
        ASSERT_NE(a.install(), nullptr);
        EXPECT_EQ(both("f").result.data.integer, 6 * k);
    }
    // Registered as G and called as g, so the name has to match whatever the case. The built-in is
    // expected to win over the g in the table: 2 * (1 + 2 + 3) = 12.
    ASSERT_EQ(smbltregister("G", hostTwice), 0);
    const Outcome o = both("f");
    EXPECT_TRUE(o.errors.empty());
    EXPECT_EQ(o.result.data.integer, 12);
}

} // namespace

TEST_F(NativeNumberTest, OneNumberArgumentIsCheckedAgainstTheFormalsAsTheOpcodesCheckIt)
{
    // f passes g one number, as a literal or computed; g's formals decide
    // whether the call is taken (0) or which report refuses it, for each
    // of the actuals below in turn, also once the call's site stands.
    struct Actual {
        const char* what;
        std::function<void(KclAssembler&)> push;
    };
    const Actual actuals[] = {
        {"a literal INTEGER", [](KclAssembler& a) { a.pushInt(3); }},
        {"a computed INTEGER", [](KclAssembler& a) { a.pushInt(2).pushInt(3).op(SmOprTimes); }},
        {"a literal REAL", [](KclAssembler& a) { a.pushReal(2.5f); }},
        {"a truth value", [](KclAssembler& a) { a.pushInt(1).pushInt(2).op(SmOprLessThan); }},
    };
    struct Formals {
        const char* what;
        std::function<void(KclAssembler&)> declare;
        // One entry for each of the four actuals, in their order: 0 if the call is taken, else the
        // number of the report.
        int32_t refusals[4];
    };
    constexpr int32_t kType = 7000001, kTooFew = 7000002, kTooMany = 7000003;
    // A plain formal takes just its own type, so even an INTEGER is refused by a REAL one. An
    // input formal is converted and takes either kind of number, though not a truth value. An
    // array formal takes none of these scalars.
    const Formals callees[] = {
        {"an INTEGER formal", [](KclAssembler& a) { a.formal("k", SmTypeInteger, 0); }, {0, 0, kType, kType}},
        {"a REAL formal", [](KclAssembler& a) { a.formal("k", SmTypeReal, 0); }, {kType, kType, 0, kType}},
        {"a REAL input formal", [](KclAssembler& a) { a.formal("k", SmTypeReal, 0, true); }, {0, 0, 0, kType}},
        {"an INTEGER input formal", [](KclAssembler& a) { a.formal("k", SmTypeInteger, 0, true); }, {0, 0, 0, kType}},
        {"a LOGICAL formal", [](KclAssembler& a) { a.formal("k", SmTypeLogical, 0); }, {kType, kType, kType, 0}},
        {"an INTEGER array formal",
         [](KclAssembler& a) { a.bounds(a.formal("k", SmTypeInteger, 0), {1, 1, 3}); },
         {kType, kType, kType, kType}},
        {"a local before the formal",
         [](KclAssembler& a) {
             // The formal is variable 1 here but still the first argument. The check must go by
             // the argument's position, not by the variable's number.
             a.local("j", SmTypeInteger);
             a.formal("k", SmTypeInteger, 0);
         },
         {0, 0, kType, kType}},
        {"two formals",
         [](KclAssembler& a) {
             // Type is checked before count: a REAL for the first formal gives the type report,
             // though the second argument is missing too. Only an actual that fits gets as far as
             // the report of too few.
             a.formal("k", SmTypeInteger, 0);
             a.formal("m", SmTypeInteger, 1);
         },
         {kTooFew, kTooFew, kType, kType}},
        {"a formal at the second position only", [](KclAssembler& a) { a.formal("m", SmTypeInteger, 1); },
         {kTooFew, kTooFew, kTooFew, kTooFew}},
        {"no formal", [](KclAssembler& a) { a.local("j", SmTypeInteger); }, {kTooMany, kTooMany, kTooMany, kTooMany}},
    };
    for (const Formals& callee : callees)
        for (size_t k = 0; k < std::size(actuals); ++k) {
            SCOPED_TRACE(testing::Message() << callee.what << ", " << actuals[k].what);
            // g and f are both installed afresh for each of the 40 pairs, so no call site carries
            // over from the pair before. g's statement is the same throughout and does not read
            // its formal.
            KclAssembler g("g");
            callee.declare(g);
            g.stmt(1).pushInt(7).op(SmOprReturnExpr).op(SmOprEndFunction);
            ASSERT_NE(g.install(), nullptr);
            KclAssembler f("f");
            const int16_t callG = f.function("g");
            f.stmt(1).pushId(callG);
            actuals[k].push(f);
            f.op(SmOprFuncCall).i16(1).op(SmOprReturnExpr).op(SmOprEndFunction);
            ASSERT_NE(f.install(), nullptr);
            // The first run finds what g is; the second calls it in place.
            both("f");
            const Outcome o = both("f");
            const int32_t refusal = callee.refusals[k];
            EXPECT_EQ(o.errors.empty(), refusal == 0) << (o.errors.empty() ? "" : o.errors.front());
            if (refusal)
                EXPECT_TRUE(reported(refusal));
            else
                EXPECT_EQ(o.result.data.integer, 7);
            for (const SmFunction& r : state().functions.records)
                EXPECT_EQ(r.flags & SmFuncRunning, 0);
        }
}

TEST_F(NativeNumberTest, AHeldResultReturnedToACallerReadsAsTheFullReturnLeavesIt)
{
    // g, which has no locals, returns a value its decoded run holds; f takes
    // it as it comes back, in a product, a comparison or an argument, also
    // through h.
    struct Callee {
        const char* what;
        std::function<void(KclAssembler&)> body; // before the RETURN
        bool real;                               // k is a REAL input formal
        // Bit c belongs to entry c of callers, so inserting a caller means renumbering. 1 << 5 is
        // the call that takes the result as its argument; 0x3C is bits 2 to 5: the product, the
        // sum, the comparison and that same call.
        uint32_t refusedBy;                      // the callers (by bit) that refuse it, alike either way
    };
    const Callee callees[] = {
        {"an INTEGER", [](KclAssembler& a) { a.pushInt(7); }, false, 0},
        {"a REAL", [](KclAssembler& a) { a.pushReal(2.5f); }, false, 1u << 5},
        {"a truth value", [](KclAssembler& a) { a.pushInt(1).pushInt(2).op(SmOprLessThan); }, false, 0x3Cu},
        {"its INTEGER formal", [](KclAssembler& a) { a.pushId(0); }, false, 0},
        {"its REAL input formal given an INTEGER", [](KclAssembler& a) { a.pushId(0); }, true, 0},
        {"a sum of its formal", [](KclAssembler& a) { a.pushId(0).pushInt(1).op(SmOprPlus); }, false, 0},
    };
    struct Caller {
        const char* what;
        std::function<void(KclAssembler&, int16_t callG, int16_t i)> body; // with the RETURN
    };
    const Caller callers[] = {
        {"returned as it comes", [](KclAssembler& a, int16_t g, int16_t) {
             a.stmt(2).pushId(g).pushInt(3).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
         }},
        {"of a local passed by reference", [](KclAssembler& a, int16_t g, int16_t i) {
             // g gets a reference to i here and not a number. If g returns its formal, the result
             // must be i's 6 itself and not something still pointing at f's local.
             a.stmt(2).pushId(g).pushId(i).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
         }},
        {"in a product", [](KclAssembler& a, int16_t g, int16_t) {
             a.stmt(2).pushId(g).pushInt(3).op(SmOprFuncCall).i16(1).pushInt(2).op(SmOprTimes).op(SmOprReturnExpr);
         }},
        {"in a sum of two calls", [](KclAssembler& a, int16_t g, int16_t) {
             a.stmt(2).pushId(g).pushInt(3).op(SmOprFuncCall).i16(1);
             a.pushId(g).pushInt(4).op(SmOprFuncCall).i16(1).op(SmOprPlus).op(SmOprReturnExpr);
         }},
        {"compared", [](KclAssembler& a, int16_t g, int16_t) {
             a.stmt(2).pushId(g).pushInt(3).op(SmOprFuncCall).i16(1).pushInt(5).op(SmOprLessThan).op(SmOprReturnExpr);
         }},
        {"as the argument of the next call", [](KclAssembler& a, int16_t g, int16_t) {
             // Inner and outer call are the same function, g(g(3)). The result of the first goes
             // into the argument place of the second and is checked there against g's formal,
             // which refuses a REAL for a plain INTEGER.
             a.stmt(2).pushId(g).pushId(g).pushInt(3).op(SmOprFuncCall).i16(1).op(SmOprFuncCall).i16(1);
             a.op(SmOprReturnExpr);
         }},
        {"of h's formal passed on", [](KclAssembler& a, int16_t, int16_t) {
             a.stmt(2).pushId(a.function("h")).pushInt(3).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr);
         }},
    };
    // h(k) = g(k): g's formal refers to h's.
    KclAssembler h("h");
    // h is installed once, before the loops, and stays while g is replaced for each pair. Its call
    // must reach the current g each time, although its own code does not change.
    const int16_t k = h.formal("k", SmTypeInteger, 0);
    const int16_t hCallsG = h.function("g");
    h.stmt(1).pushId(hCallsG).pushId(k).op(SmOprFuncCall).i16(1).op(SmOprReturnExpr).op(SmOprEndFunction);
    ASSERT_NE(h.install(), nullptr);
    for (const Callee& callee : callees)
        for (size_t c = 0; c < std::size(callers); ++c) {
            const Caller& caller = callers[c];
            SCOPED_TRACE(testing::Message() << callee.what << ", " << caller.what);
            KclAssembler g("g");
            // The callee bodies read the formal as pushId(0), so this checks that the first
            // declaration really is variable 0.
            ASSERT_EQ(g.formal("k", callee.real ? SmTypeReal : SmTypeInteger, 0, callee.real), 0);
            g.stmt(1);
            callee.body(g);
            g.op(SmOprReturnExpr).op(SmOprEndFunction);
            ASSERT_NE(g.install(), nullptr);
            KclAssembler f("f");
            const int16_t callG = f.function("g");
            const int16_t i = f.local("i", SmTypeInteger);
            f.stmt(1).pushId(i).pushInt(6).op(SmOprAssign);
            caller.body(f, callG, i);
            f.op(SmOprEndFunction);
            ASSERT_NE(f.install(), nullptr);
            // Twice, so that the second run calls g in place.
            both("f");
            const Outcome o = both("f");
            const bool refused = (callee.refusedBy >> c) & 1;
            EXPECT_EQ(o.errors.empty(), !refused) << (o.errors.empty() ? "" : o.errors.front());
            // No number is spelled out for the accepted pairs: both() has compared the results,
            // and this makes sure that there was one to compare.
            if (!refused) {
                EXPECT_NE(o.result.dataType, SmTypeNone);
            }
        }
}
