/*
 * Checks how KCL expressions compile and what they compute. Some tests hand a statement to bodyOf
 * and compare the instruction list it gives back; others run statements with exec and read the
 * globals afterwards. Variables have to be declared first, since an undeclared name compiles as a
 * function name. Tests that provoke several errors in a row call capture_.clear() in between, so
 * that each check sees just its own reports.
 */
#include "kcl_compile.h"

namespace {

class ExpressionTest : public KclCompileTest {
protected:
    int32_t slotOf(const char* name) { return smprsfindsym(name); }
    KclIns push(const char* name)
    {
        // The slot number decides the instruction: 255 still fits the one-byte operand, 256 needs
        // the wide form.
        const int32_t s = slotOf(name);
        return s < 256 ? kop(SmOprPushIdByte, s) : kop(SmOprPushId, s);
    }
    // The value of an expression run as an immediate statement.
    SmValue valueOf(const std::string& expression)
    {
        // The result passes through the global r, so the test must declare r first with the type
        // it wants back. If r is missing, the caller gets a zeroed value instead of a null
        // dereference.
        exec({"r = " + expression});
        SmValue* r = global("r");
        return r ? *r : SmValue{};
    }
};

TEST_F(ExpressionTest, AssignmentsGroupFromTheRight)
{
    declare({"INTEGER a, b, x"});
    // Both targets are pushed before the value. The first SmOprEqual stores 3 in b and has to
    // leave a result on the stack for the second one, which stores it in a.
    EXPECT_EQ(bodyOf({"a = b = 3"}), (std::vector<KclIns>{push("a"), push("b"), kop(SmOprPushIntByte, 3),
                                                        kop(SmOprEqual), kop(SmOprEqual)}));
    EXPECT_EQ(bodyOf({"x += 2"}), (std::vector<KclIns>{push("x"), kop(SmOprPushIntByte, 2), kop(SmOprPlusEqual)}));
    // 300 is too large for a one-byte operand, hence SmOprPushInt here and SmOprPushIntByte for
    // the 2 above.
    EXPECT_EQ(bodyOf({"x -= 300"}), (std::vector<KclIns>{push("x"), kop(SmOprPushInt, 300), kop(SmOprMinusEqual)}));
    // x goes from 5 to 7, then loses a, which is 3, and ends at 4.
    exec({"a = b = 3", "x = 5", "x += 2", "x -= a"});
    EXPECT_EQ(globalInt("a"), 3);
    EXPECT_EQ(globalInt("b"), 3);
    EXPECT_EQ(globalInt("x"), 4);
}

TEST_F(ExpressionTest, AnUndeclaredNameIsAFunction)
{
    const std::vector<KclIns> code = bodyOf({"f(1, \"a\")"});
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code[0].op, SmOprPushId); // function names take nameless slots
    EXPECT_GE(code[0].value, SmNamelessBase);
    EXPECT_EQ(code[1], kop(SmOprPushIntByte, 1));
    EXPECT_EQ(code[2], kstr("a"));
    EXPECT_EQ(code[3], kop(SmOprFuncCall, 2));
    EXPECT_TRUE(errors().empty());

    // Without parentheses the undeclared name is an error, yet it still leaves a symbol behind, of
    // unbound class.
    codeOf({"g"});
    EXPECT_TRUE(reported(7000120));
    ASSERT_NE(global("g"), nullptr);
    EXPECT_EQ(global("g")->storageClass, SmClassUnbound);
}

TEST_F(ExpressionTest, AFunctionNameIsNoValueAndAVariableNoFunction)
{
    // The call f(1) makes f known as a function name before the next statement tries to use it as
    // a value.
    declare({"INTEGER v", "f(1)"});
    codeOf({"v = f"});
    EXPECT_TRUE(reported(7000068));
    capture_.clear();
    codeOf({"v.m(1)"});
    EXPECT_FALSE(errors().empty());
    capture_.clear();
    codeOf({"v(1)"});
    EXPECT_TRUE(reported(7000075));
}

TEST_F(ExpressionTest, MemberCallsNameTheMemberAfterTheClass)
{
    declare({"INTEGER x", "c.m(0)"});
    // The member name travels as text in an instruction of its own. The final count of 1 covers
    // the argument x, not the class.
    EXPECT_EQ(bodyOf({"c.m(x)"}), (std::vector<KclIns>{push("c"), ktext(SmOprClsFunc, "m"), push("x"),
                                                       kop(SmOprFuncCall, 1)}));
    codeOf({"c.(x)"});
    EXPECT_TRUE(reported(7000069));
}

TEST_F(ExpressionTest, ConstantsFoldAndPowersDoNot)
{
    EXPECT_EQ(bodyOf({"(1 + 2) * 3"}), (std::vector<KclIns>{kop(SmOprPushIntByte, 9)}));
    EXPECT_EQ(bodyOf({"\"ab\" // \"cd\""}), (std::vector<KclIns>{kstr("abcd")}));
    // Folding an integer with a real gives a real constant, -5.0.
    EXPECT_EQ(bodyOf({"-2.5 * 2"}), (std::vector<KclIns>{kreal(-5.0f)}));
    // A power stays as instructions even with constant operands. The order shows left grouping: 2
    // ** 3 is computed first and its result is then raised to 2.
    EXPECT_EQ(bodyOf({"2 ** 3 ** 2"}), (std::vector<KclIns>{kop(SmOprPushIntByte, 2), kop(SmOprPushIntByte, 3),
                                                           kop(SmOprPower), kop(SmOprPushIntByte, 2),
                                                           kop(SmOprPower)}));
    EXPECT_EQ(bodyOf({"(!TRUE)"}), (std::vector<KclIns>{kop(SmOprPushTrue), kop(SmOprNot)}));
}

TEST_F(ExpressionTest, OperatorsRunWithTheirPrecedence)
{
    exec({"INTEGER r, a, b", "REAL q", "LOGICAL t", "STRING s[10]", "a = 2", "b = 3"});
    struct Case {
        const char* expression;
        int32_t value;
    };
    // The operands tell the groupings apart: 2 ** 3 ** 2 is 8 ** 2 = 64, where right grouping
    // would give 512; -2 ** 2 is 4 because the sign binds tighter than the power; a * b / 4 is 6 /
    // 4 = 1, where dividing first would give 0.
    const Case cases[] = {
        {"2 ** 3 ** 2", 64}, {"-2 ** 2", 4},       {"a + b * 4", 14},   {"(a + b) * 4", 20},
        {"a - b - 1", -2},   {"a * b / 4", 1},     {"7 / a", 3},        {"-a + 10", 8},
        {"a ** b", 8},       {"+a", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueOf(c.expression).data.integer, c.value) << c.expression;
    exec({"t = a < b && b < 3 || TRUE"}); // (a < b && b < 3) || TRUE
    EXPECT_EQ(global("t")->data.logical, 1);
    // (TRUE || FALSE) && FALSE is false; if && bound tighter than ||, the result would be true.
    exec({"t = TRUE || FALSE && FALSE"}); // one level, left to right
    EXPECT_EQ(global("t")->data.logical, 0);
    exec({"t = a == 2 && b != 2 && a <= b && b >= 3 && !(a > b)"});
    EXPECT_EQ(global("t")->data.logical, 1);
    // The integer a is converted for the real division; an integer division would give 0.
    exec({"q = a / 4.0"});
    EXPECT_FLOAT_EQ(global("q")->data.real, 0.5f);
    exec({"s = \"x\" // \"yz\""});
    EXPECT_STREQ(global("s")->data.text, "xyz");
}

TEST_F(ExpressionTest, ArrayConstantsBecomeConstantSymbols)
{
    struct Case {
        const char* text;
        int32_t type;
        int32_t stringMax;
        std::vector<int32_t> bounds;
    };
    // bounds holds the number of dimensions, then a lower and an upper bound for each. Three rows
    // of two therefore give 2, 1, 3, 1, 2. stringMax is the length of the longest string, 3 for
    // "bcd".
    const Case cases[] = {
        {"[1, 2.5, 3]", SmTypeReal, 0, {1, 1, 3}},
        {"[\"a\", \"bcd\"]", SmTypeString, 3, {1, 1, 2}},
        {"[TRUE FALSE TRUE]", SmTypeLogical, 0, {1, 1, 3}},
        {"[[1, 2][3, 4][5, 6]]", SmTypeInteger, 0, {2, 1, 3, 1, 2}},
        {"[-1, 2 + 3]", SmTypeInteger, 0, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<KclIns> code = bodyOf({c.text});
        ASSERT_EQ(code.size(), 1u) << c.text;
        EXPECT_EQ(code[0].op, SmOprPushId);
        const SmValue* v = smstabgetentry(code[0].value);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->storageClass, SmClassConstant);
        EXPECT_EQ(v->dataType, c.type) << c.text;
        EXPECT_EQ(v->stringMax, c.stringMax);
        EXPECT_TRUE(v->flags & SmFlagReferenced);
        ASSERT_NE(v->bounds, nullptr);
        EXPECT_EQ(std::vector<int32_t>(v->bounds, v->bounds + c.bounds.size()), c.bounds) << c.text;
    }
    const SmValue* reals = smstabgetentry(bodyOf({"[1, 2.5, 3]"})[0].value);
    const auto* r = static_cast<const float*>(reals->data.pointer);
    EXPECT_EQ(std::vector<float>(r, r + 3), (std::vector<float>{1.0f, 2.5f, 3.0f}));
    const SmValue* strings = smstabgetentry(bodyOf({"[\"a\", \"bcd\"]"})[0].value);
    // Each string fills stringMax + 1 = 4 bytes, padded with zeros. The explicit length 8 keeps
    // std::string from stopping at the first zero byte.
    EXPECT_EQ(std::string(static_cast<const char*>(strings->data.pointer), 8), std::string("a\0\0\0bcd\0", 8));
    const SmValue* grid = smstabgetentry(bodyOf({"[[1, 2][3, 4]]"})[0].value);
    const auto* g = static_cast<const int32_t*>(grid->data.pointer);
    EXPECT_EQ(std::vector<int32_t>(g, g + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ExpressionTest, MalformedArrayConstantsAreRefused)
{
    declare({"INTEGER x"});
    // Rows follow each other without a comma, so "[[1, 2], [3, 4]]" is refused while "[[1, 2][3,
    // 4]]" compiles. The others mix types, differ in row length, contain a variable, nest six
    // deep, lack the closing bracket or are empty. Each must give exactly one error, with no
    // follow-up reports.
    for (const char* text : {"[1, TRUE]", "[[1, 2], [3, 4]]", "[[1, 2][3]]", "[1, x]", "[[[[[[1]]]]]]", "[1, 2",
                             "[]", "[\"a\", 1]"}) {
        capture_.clear();
        codeOf({text});
        EXPECT_TRUE(reported(7000007)) << text;
        EXPECT_EQ(errors().size(), 1u) << text;
    }
}

TEST_F(ExpressionTest, ArrayConstantsRunAsValues)
{
    // The first subscript selects the row, so m(2, 1) is the first element of [3, 4].
    exec({"INTEGER m(2, 2)", "m = [[1, 2][3, 4]]", "INTEGER e", "e = m(2, 1)"});
    EXPECT_EQ(globalInt("e"), 3);
}

TEST_F(ExpressionTest, SubscriptsCarryTheirRangeFlags)
{
    declare({"INTEGER a(10, 10)", "INTEGER i"});
    const KclIns a = push("a");
    EXPECT_EQ(bodyOf({"a(2, i)"}), (std::vector<KclIns>{a, kop(SmOprPushIntByte, 2), push("i"), kop(SmOprArray, 2)}));
    // As soon as one subscript is a range, each subscript gets an SmOprArrayRange after all the
    // bounds are pushed. The flags add up: 1 for a first value, 2 for an upper bound, 4 for the
    // colon. So 2:5 gives 7, a bare colon 4, 4: gives 5 and a plain subscript 1.
    EXPECT_EQ(bodyOf({"a(2:5, 1)"}),
              (std::vector<KclIns>{a, kop(SmOprPushIntByte, 2), kop(SmOprPushIntByte, 5), kop(SmOprPushIntByte, 1),
                                   kop(SmOprArrayRange, 7), kop(SmOprArrayRange, 1), kop(SmOprArray, 2)}));
    EXPECT_EQ(bodyOf({"a(:, 3)"}), (std::vector<KclIns>{a, kop(SmOprPushIntByte, 3), kop(SmOprArrayRange, 4),
                                                       kop(SmOprArrayRange, 1), kop(SmOprArray, 2)}));
    EXPECT_EQ(bodyOf({"a(4:)"}),
              (std::vector<KclIns>{a, kop(SmOprPushIntByte, 4), kop(SmOprArrayRange, 5), kop(SmOprArray, 1)}));
    std::string many = "a(1";
    // Builds 41 subscripts, the first one plus 40 more.
    for (int k = 0; k < 40; ++k)
        many += ", 1";
    codeOf({many + ")"});
    EXPECT_TRUE(reported(7000105));
    capture_.clear();
    codeOf({"a(1 2)"});
    EXPECT_TRUE(reported(7000101));
}

TEST_F(ExpressionTest, BadOperandsAreReported)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    const Case cases[] = {{"1 + )", 7000099}, {"1 + then", 7000111}, {"(1 + 2", 7000101}, {"f(1", 7000101}};
    for (const Case& c : cases) {
        capture_.clear();
        codeOf({c.text});
        EXPECT_TRUE(reported(c.code)) << c.text;
        EXPECT_EQ(errors().size(), 1u) << c.text;
    }
}

TEST_F(ExpressionTest, SpecialCallsMarkTheirDollarArguments)
{
    declare({"INTEGER x"});
    const std::vector<KclIns> code = bodyOf({"> h(x, $x)"});
    ASSERT_EQ(code.size(), 5u);
    EXPECT_EQ(code[1], push("x"));
    // The marker stands before the argument it applies to and carries 2, the position of $x in the
    // list. The plain x gets none.
    EXPECT_EQ(code[2], kop(SmOprFuncSFArg, 2));
    EXPECT_EQ(code[3], push("x"));
    EXPECT_EQ(code[4], kop(SmOprFuncSpecial, 2));
    // The flag must not outlast the statement that set it.
    EXPECT_FALSE(state().compile.specialCall);
}

} // namespace
