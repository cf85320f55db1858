/*
 * Compiles variable declarations, both as immediate lines and inside a function, and checks the
 * instructions, storage, initial values and error codes they give. For immediate lines codeOf()
 * returns the compiled code, which runGlobal() can then run, while exec() compiles and runs in one
 * step. For functions the order is beginFunction() with the argument names, compile() with the
 * body, install(), and then runInt() to call the result. Symbols stay defined between calls within
 * a test, and some cases depend on that.
 */
#include "kcl_compile.h"

namespace {

class DeclarationTest : public KclCompileTest {
protected:
    std::vector<int32_t> boundsOf(const SmValue* v)
    {
        // The first word is the number of dimensions and a low and high bound follow for each, so
        // a(0:4, 3) reads as 2, 0, 4, 1, 3: 1 + 2 * 2 = 5 words. From SmVirtualDims up the word
        // marks virtual storage, and only the marker is returned. A value without bounds gives an
        // empty list.
        if (!v || !v->bounds)
            return {};
        const int32_t n = v->bounds[0] >= SmVirtualDims ? 1 : 1 + 2 * v->bounds[0];
        return std::vector<int32_t>(v->bounds, v->bounds + n);
    }
    // Whether a warning line (a message) with the code's text was written.
    bool warned(int32_t code) const
    {
        char text[SmErrorTextBytes];
        smgtxterror(code, text);
        // The messages carry the text behind "===" and may go on after it, so only the start is
        // compared and a closing colon is dropped. Because of the "===" the string cannot be empty
        // when back() is called.
        std::string wanted = std::string("===") + text;
        if (wanted.back() == ':')
            wanted.pop_back();
        for (const std::string& m : messages())
            if (m.compare(0, wanted.size(), wanted) == 0)
                return true;
        return false;
    }
};

TEST_F(DeclarationTest, ImmediateDeclarationsMakeGlobalsAndAssignTheirValues)
{
    const std::vector<KclIns> code = codeOf({"INTEGER i, j(3) = 1, 2, 3"});
    ASSERT_NE(global("i"), nullptr);
    ASSERT_NE(global("j"), nullptr);
    EXPECT_EQ(global("i")->storageClass, SmClassGlobalRecord);
    const int32_t j = global("j")->slot;
    std::vector<KclIns> expected;
    // Each element takes four instructions: push the variable, apply a zero-based offset, push the
    // value, assign. Three elements make 12, and one closing statement number makes 13.
    for (int32_t k = 0; k < 3; ++k) {
        expected.push_back(kop(SmOprPushIdByte, j));
        expected.push_back(kop(SmOprAryOff, k));
        expected.push_back(kop(SmOprPushIntByte, k + 1));
        expected.push_back(kop(SmOprAssign));
    }
    ASSERT_EQ(code.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<KclIns>(code.begin(), code.end() - 1), expected);
    EXPECT_EQ(code.back().op, SmOprStmtNumber);
    // Compiling only made the storage; the values 1, 2, 3 get there when the code runs.
    runGlobal();
    const auto* data = static_cast<const int32_t*>(global("j")->data.pointer);
    EXPECT_EQ(std::vector<int32_t>(data, data + 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DeclarationTest, ADeclarationWithoutValuesCompilesToNothing)
{
    // Storage is set up during the compile itself, so without initial values there is nothing left
    // to run.
    EXPECT_TRUE(codeOf({"REAL x, y(4)", "WIDGET w"}).empty());
    EXPECT_NE(global("w"), nullptr);
}

TEST_F(DeclarationTest, InitialValuesOfEveryType)
{
    // The bounds 0:4 and 1:3 give 5 * 3 = 15 elements, one bracket group of three for each first
    // subscript, so the last value lands at index 14. Whole numbers are converted to REAL on the
    // way.
    exec({"REAL a(0:4, 3) = [1, 2, 3][4, 5, 6][7, 8, 9][10, 11, 12][13, 14, -15.5]",
          "STRING s[3] = \"abc\"", "LOGICAL t(2) = TRUE, FALSE", "INTEGER n = -7", "WIDGET w = WIDGET_NULL"});
    const SmValue* a = global("a");
    EXPECT_EQ(boundsOf(a), (std::vector<int32_t>{2, 0, 4, 1, 3}));
    const auto* r = static_cast<const float*>(a->data.pointer);
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    EXPECT_FLOAT_EQ(r[14], -15.5f);
    EXPECT_STREQ(global("s")->data.text, "abc");
    EXPECT_EQ(static_cast<const int32_t*>(global("t")->data.pointer)[0], 1);
    EXPECT_EQ(globalInt("n"), -7);
}

TEST_F(DeclarationTest, StringLengthsAndVirtualStorage)
{
    codeOf({"STRING s[VIRTUAL]", "INTEGER v(VIRTUAL)"});
    const SmValue* s = global("s");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stringMax, 1);
    EXPECT_TRUE(s->flags & SmFlagVirtualString);
    EXPECT_EQ(boundsOf(global("v")), (std::vector<int32_t>{SmVirtualDims}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DeclarationTest, BadDeclarationsAreRefused)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    const std::string longName(32, 'n');
    std::string manyDims = "INTEGER d(1";
    // Twenty more are added to the first, which makes 21 dimensions.
    for (int k = 0; k < 20; ++k)
        manyDims += ", 1";
    manyDims += ")";
    const std::string tooLong = "INTEGER " + longName;
    // The entries point into manyDims and tooLong, so both strings must be finished before this
    // table and live as long as it does. LOCAL and STATIC are refused here because the lines stand
    // outside a function. 2147483647 is the largest signed 32-bit number, and the length one below
    // it is refused as well.
    const Case cases[] = {
        {"STRING t[]", 7000014},        {"STRING u(2)", 7000102},          {"STRING u[2", 7000100},
        {"INTEGER e()", 7000008},       {"INTEGER e(x)", 7000008},         {"INTEGER e(2", 7000101},
        {manyDims.c_str(), 7000008},    {tooLong.c_str(), 7000064},        {"INTEGER 3", 7000082},
        {"INTEGER if", 7000111},        {"INTEGER k k", 7000036},          {"LOCAL INTEGER q", 7000013},
        {"STATIC INTEGER q", 7000013},  {"INTEGER z = TRUE", 7000079},     {"INTEGER y(2) = 1", 7000079},
        {"INTEGER v(VIRTUAL) = 1", 7000048}, {"STRING w[2147483646]", 7000008}, {"STRING w[2147483647]", 7000008},
    };
    for (const Case& c : cases) {
        // Without this, a code reported by an earlier case could satisfy a later one.
        capture_.clear();
        codeOf({c.text});
        EXPECT_TRUE(reported(c.code)) << c.text;
    }
    EXPECT_EQ(global(longName.c_str()), nullptr);
}

TEST_F(DeclarationTest, RedeclaringAGlobalKeepsOrReplacesIt)
{
    exec({"INTEGER g", "g = 5", "INTEGER g"});
    EXPECT_EQ(globalInt("g"), 5);
    EXPECT_TRUE(messages().empty());
    // A change of type makes a new variable that starts at zero; the 5 is not converted.
    exec({"REAL g"});
    EXPECT_EQ(messages(), (std::vector<std::string>{"Overwriting global definition G"}));
    ASSERT_NE(global("g"), nullptr);
    EXPECT_EQ(global("g")->dataType, SmTypeReal);
    EXPECT_EQ(global("g")->data.real, 0.0f);
}

TEST_F(DeclarationTest, AScopeWordWithoutATypeStartsAStatement)
{
    codeOf({"INTEGER x"});
    // "GLOBAL" is consumed; the rest is an ordinary statement.
    const std::vector<KclIns> code = codeOf({"GLOBAL x = 1"});
    EXPECT_TRUE(errors().empty());
    ASSERT_FALSE(code.empty());
    // An assignment statement starts with its statement number and ends in SmOprEqual, whereas a
    // declaration's initial values end in SmOprAssign followed by the statement number.
    EXPECT_EQ(code[0].op, SmOprStmtNumber);
    EXPECT_EQ(code.back(), kop(SmOprEqual));
}

TEST_F(DeclarationTest, AFunctionsVariablesHaveTheirStorageAndRun)
{
    // The argument names must be known before the body, so that INTEGER a gives the argument its
    // type and does not make a new variable.
    beginFunction("f", {"a", "b"});
    compile({"INTEGER a", "READONLY INTEGER b", "INTEGER n = 4, m(2) = 10, 20", "STATIC INTEGER s(2) = 7, 8",
             "STRING t[5] = \"hello!\"", "LOCAL STRING u[3]", "IF (t == \"hello\") THEN n = n + 1000",
             "INTEGER v(3)", "v = [100, 200, 300]", "RETURN a + n + m(2) + s(1) + b + v(3)"});
    const SmValue* a = smstabfindsym("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->storageClass, SmClassArgument);
    EXPECT_EQ(a->dataType, SmTypeInteger);
    EXPECT_EQ(smstabfindsym("b")->storageClass, SmClassInput);
    const SmFunction& rec = state().symbols.compileRecord;
    EXPECT_EQ(rec.dynamicSize, 8 + 8 + 4 + 12); // m's two elements, t's six bytes rounded, u's four, v's three
    // Storage is handed out in order of declaration: m takes bytes 0 to 7, t 8 to 15, so u starts
    // at 16.
    EXPECT_EQ(smstabfindsym("u")->data.integer, 16);
    // The bounds are three words (one dimension, low, high), 12 bytes; the data is two integers, 8
    // bytes. With the 40-byte record that makes 60.
    EXPECT_EQ(rec.staticSize, 12 + 40 + 8); // s: bounds, record, data
    const auto* s = static_cast<const int32_t*>(smstabfindsym("s")->data.pointer);
    EXPECT_EQ(s[1], 8); // stored at once
    ASSERT_TRUE(errors().empty()) << reportText();
    install();
    EXPECT_TRUE(errors().empty());
    // "hello!" is cut to the declared five characters.
    EXPECT_EQ(runInt("f", {smtestint(1), smtestint(2)}), 1 + 1004 + 20 + 7 + 2 + 300);
}

TEST_F(DeclarationTest, FunctionDeclarationErrors)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    // All cases go into the same open function, so their order matters: the first INTEGER a gives
    // the argument its type without error, and only then is the second a duplicate.
    const Case cases[] = {
        {"INTEGER f", 7000133},          {"INTEGER k, k", 7000035},       {"GLOBAL INTEGER g = 1", 7000078},
        {"INTEGER a", 0},                {"INTEGER a", 7000035},
    };
    beginFunction("f", {"a"});
    for (const Case& c : cases) {
        capture_.clear();
        // The error of one case would otherwise stop the compile of the next.
        state().report.compileErrors = 0;
        state().report.compileStop = false;
        compile({c.text});
        if (c.code == 0)
            EXPECT_TRUE(errors().empty()) << c.text;
        else
            EXPECT_TRUE(reported(c.code)) << c.text;
    }
}

TEST_F(DeclarationTest, ArgumentsDeclaredWithShapesWarn)
{
    // These are warnings, written only while the option is on, and they do not count as compile
    // errors.
    state().options.warnings = true;
    beginFunction("f", {"a", "s"});
    compile({"INTEGER a(3)", "STRING s[4]"});
    EXPECT_TRUE(warned(7000123));
    EXPECT_TRUE(warned(7000124));
    EXPECT_EQ(state().report.compileErrors, 0);
}

} // namespace
