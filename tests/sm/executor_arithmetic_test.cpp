/*
 * Runs small functions, assembled opcode by opcode, to pin down the results of arithmetic and
 * comparison at the edges of their ranges. A test pushes the operands, applies one operator,
 * returns the result and checks its value and, where it matters, its type. Installing and running
 * are separate steps, and a function must be installed before it is run. Errors are checked
 * through the recorded reports, since a failed operation still gives back a value.
 */
#include "kcl_run.h"

#include <climits>

namespace {

using f7test::KclAssembler;

class ArithmeticTest : public KclRunTest {
protected:
    // Installs "calc", returning left op right.
    void calc(std::nullptr_t, int32_t left, uint8_t op, int32_t right)
    {
        KclAssembler a("calc");
        // The left operand is pushed first, so the operator finds the right one on top of the
        // stack. For subtraction and division this order decides the result.
        a.stmt(1).pushInt(left).pushInt(right).op(op).op(SmOprReturnExpr);
        // A fatal assertion leaves just this helper, and the calling test goes on to its run.
        ASSERT_NE(a.install(), nullptr);
    }
};

struct IntCase {
    int32_t left;
    uint8_t op;
    int32_t right;
    int32_t result;
};

// Plus, minus and times wrap around, so 65536 * 65536 = 2^32 becomes 0. Power saturates instead:
// 2^40 gives INT_MAX, and -2 to the odd power 41 gives INT_MIN. Fractions are cut toward zero, so
// -7 / 2 is -3, not -4, and 2 to the power -1 is 0. INT_MIN / -1 has no 32-bit result and gives
// INT_MIN.
TEST_F(ArithmeticTest, IntegerOperationsTruncateWrapAndSaturate)
{
    const IntCase cases[] = {
        {7, SmOprDivide, 2, 3},
        {-7, SmOprDivide, 2, -3},
        {2, SmOprPower, -1, 0},
        {2, SmOprPower, 10, 1024},
        {2, SmOprPower, 40, INT_MAX},
        {-2, SmOprPower, 41, INT_MIN},
        {INT_MIN, SmOprDivide, -1, INT_MIN},
        {INT_MAX, SmOprPlus, 1, INT_MIN},
        {INT_MIN, SmOprMinus, 1, INT_MAX},
        {65536, SmOprTimes, 65536, 0},
        {300, SmOprMinus, 100, 200},
    };
    for (const IntCase& c : cases) {
        // calc is installed again under the same name for each case, and the run must pick up the
        // newest code.
        calc(nullptr, c.left, c.op, c.right);
        // The opcode is converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(runInt("calc"), c.result) << c.left << " op " << int(c.op) << " " << c.right;
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(ArithmeticTest, NegatingTheSmallestIntegerWraps)
{
    KclAssembler a("neg");
    a.stmt(1).pushInt(INT_MIN).op(SmOprUminus).op(SmOprReturnExpr);
    a.install();
    EXPECT_EQ(runInt("neg"), INT_MIN);
}

TEST_F(ArithmeticTest, DivisionByZeroReportsAndGivesZero)
{
    calc(nullptr, 1, SmOprDivide, 0);
    // The run goes on after the report with 0 as the quotient. The real division below behaves
    // alike: it keeps its type and gives 0.0, not infinity.
    EXPECT_EQ(runInt("calc"), 0);
    EXPECT_TRUE(reported(7000033));

    KclAssembler a("rdiv");
    a.stmt(1).pushReal(1.0f).pushReal(0.0f).op(SmOprDivide).op(SmOprReturnExpr);
    a.install();
    const SmValue r = run("rdiv");
    EXPECT_EQ(r.dataType, SmTypeReal);
    EXPECT_EQ(r.data.real, 0.0f);
}

TEST_F(ArithmeticTest, MixedOperandsGiveReals)
{
    KclAssembler a("mixed");
    a.stmt(1).pushInt(7).pushReal(2.0f).op(SmOprDivide).op(SmOprReturnExpr);
    a.install();
    const SmValue r = run("mixed");
    EXPECT_EQ(r.dataType, SmTypeReal);
    // One real operand makes the division real, so 7 / 2.0 is 3.5, where two integers would give
    // 3.
    EXPECT_FLOAT_EQ(r.data.real, 3.5f);

    KclAssembler b("badpow");
    b.stmt(1).pushReal(-8.0f).pushReal(0.5f).op(SmOprPower).op(SmOprReturnExpr);
    b.install();
    // A negative base with a fractional exponent has no real result; it is reported and replaced
    // by 0.
    EXPECT_EQ(run("badpow").data.real, 0.0f);
    EXPECT_TRUE(reported(7000071));
}

TEST_F(ArithmeticTest, ComparisonsAndLogicals)
{
    struct Case {
        uint8_t op;
        int32_t left, right, result;
    };
    const Case cases[] = {
        {SmOprLessThan, 1, 2, 1}, {SmOprLessThan, 2, 2, 0}, {SmOprLessEqual, 2, 2, 1},
        {SmOprGreaterThan, 3, 2, 1}, {SmOprGreaterEqual, 1, 2, 0}, {SmOprEquality, 5, 5, 1},
        {SmOprInequality, 5, 5, 0},
    };
    for (const Case& c : cases) {
        calc(nullptr, c.left, c.op, c.right);
        const SmValue r = run("calc");
        // Comparing integers gives a logical, so the result must be read from data.logical.
        EXPECT_EQ(r.dataType, SmTypeLogical);
        EXPECT_EQ(r.data.logical, c.result) << int(c.op);
    }
    // Strings compare through the value comparison.
    KclAssembler a("strcmp");
    // The comparison result is combined with TRUE, which shows that it is left on the stack as a
    // logical other operators accept.
    a.stmt(1).pushString("abc").pushString("abd").op(SmOprLessThan).op(SmOprPushTrue).op(SmOprLogicalAnd)
        .op(SmOprReturnExpr);
    a.install();
    EXPECT_EQ(run("strcmp").data.logical, 1);
}

// The value comparison gives any negative or positive order (a character or
// length difference), not only -1 and 1.
TEST_F(ArithmeticTest, StringComparisonsHoldForOrdersOfAnySize)
{
    struct Case {
        const char* left;
        uint8_t op;
        const char* right;
        int32_t result;
    };
    // Several pairs appear in both orders, so that both signs are tested. "abc" and "abe" differ
    // by 2 in the last character, "abc" and "abcde" by 2 in length. A test for exactly -1 or 1
    // would fail on them. Case is ignored, so "ABC" equals "abc".
    const Case cases[] = {
        {"abc", SmOprLessThan, "abe", 1},      {"abe", SmOprLessThan, "abc", 0},
        {"c", SmOprGreaterThan, "a", 1},       {"a", SmOprGreaterThan, "c", 0},
        {"abc", SmOprInequality, "abe", 1},    {"abe", SmOprInequality, "abc", 1},
        {"abc", SmOprEquality, "abe", 0},      {"abc", SmOprLessEqual, "abcde", 1},
        {"abcde", SmOprLessEqual, "abc", 0},   {"z", SmOprGreaterEqual, "a", 1},
        {"a", SmOprGreaterEqual, "z", 0},      {"ABC", SmOprEquality, "abc", 1},
    };
    for (const Case& c : cases) {
        KclAssembler a("strord");
        a.stmt(1).pushString(c.left).pushString(c.right).op(c.op).op(SmOprReturnExpr);
        ASSERT_NE(a.install(), nullptr);
        const SmValue r = run("strord");
        EXPECT_EQ(r.dataType, SmTypeLogical);
        EXPECT_EQ(r.data.logical, c.result) << c.left << " op " << int(c.op) << " " << c.right;
    }
}

TEST_F(ArithmeticTest, AnUnknownOpcodeIsReportedWithItsCode)
{
    KclAssembler a("odd");
    // raw puts the byte 33 where an opcode is expected.
    a.stmt(1).raw(33).pushInt(4).op(SmOprReturnExpr);
    a.install();
    run("odd");
    EXPECT_TRUE(reported(7000122));
    // Fatal, because errors()[0] must not be read from an empty vector.
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors()[0], "(KCL) Unknown opcode: 33");
}

} // namespace
