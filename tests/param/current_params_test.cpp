// The current parameter table and the substitution of parameter names, and
// the plain-number evaluation that stands in for the command language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/model_db_fixture.h"
#include "fields/eval/field_expr.h"
#include "param/eval/current_params.h"

namespace {

// Writes parameter records into a model database and follows their values into expression texts
// and numbers. The tests load the current table, replace names in a text by values, do the same
// through the field-expression calls, and evaluate a text to a float. The table outlives a single
// call, so the fixture resets it before the database goes away.
class CurrentParamsTest : public ModelDbTest {
protected:
    void TearDown() override
    {
        ParamCurrentReset();
        ModelDbTest::TearDown();
    }
    void param(int32_t id, const char* label, double value)
    {
        KdbRef<Param> p;
        // A failed insert leaves only this helper, and the test that called it runs on.
        ASSERT_EQ(Param::insert(p, id, Db::m_current), KdbResult::Success);
        p.set_label(label);
        p.set_regenValue(value);
    }
};

TEST_F(CurrentParamsTest, TheTableIsReloadedOnEveryRequest)
{
    int32_t count = -1;
    char** names = nullptr;
    float* values = nullptr;
    ASSERT_EQ(ParamGetCurrent(&count, &names, &values), 0);
    EXPECT_EQ(count, 0);

    param(3, "LEN", 2.5);
    // Forty characters are more than a label keeps, which the length check below relies on.
    param(8, std::string(40, 'q').c_str(), -1.0);
    ASSERT_EQ(ParamGetCurrent(&count, &names, &values), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "LEN");
    EXPECT_EQ(values[0], 2.5f);
    EXPECT_EQ(std::strlen(names[1]), 32u);  // a label keeps its first 32 characters
    EXPECT_EQ(values[1], -1.0f);

    // The stored record is changed without telling the table. The new value can appear below only
    // if the request reads the records again.
    KdbRef<Param> p;
    ASSERT_EQ(Param::lookup(p, 3, Db::m_current), KdbResult::Success);
    p.set_regenValue(7.0);
    ASSERT_EQ(ParamGetCurrent(&count, &names, &values), 0);
    EXPECT_EQ(values[0], 7.0f);
}

TEST(ParamSubstitute, WholeTokensOnlyCaseSensitive)
{
    char len[] = "LEN", w[] = "w_1", big[] = "BIG";
    char* names[3] = {len, w, big};
    const float values[3] = {2.5f, -0.125f, 1.0e7f};
    // Digits, points and underscores belong to a token, so "3LEN" and "LEN.5" are tokens of their
    // own and stay as they are. An apostrophe separates tokens: "LEN*'X" has the two tokens LEN
    // and X, of which only LEN is a known name.
    struct Case {
        const char* text;
        const char* want;
        int32_t tokens, substituted;
    } cases[] = {
        {"LEN*'X", "2.5*'X", 2, 1},
        {"LENGTH+len+'LEN", "LENGTH+len+'LEN", 3, 0},
        {"(w_1+LEN)/BIG", "(-0.125+2.5)/1E+07", 3, 3},
        {"3LEN+LEN.5+ 2.5", "3LEN+LEN.5+ 2.5", 3, 0},
        {"' LEN''", "' 2.5''", 1, 1},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        // The old text makes sure that an empty input also empties the output.
        std::string out = "old";
        int32_t tokens = -1, substituted = -1;
        EXPECT_EQ(ParamSubstitute(c.text, 3, names, values, out, &tokens, &substituted), 0);
        EXPECT_EQ(out, c.want) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(substituted, c.substituted) << c.text;
    }
}

TEST_F(CurrentParamsTest, ExpressionTextsGetTheCurrentValues)
{
    char out[kFldExprTextBytes];
    ASSERT_EQ(FldExprSubstituteParams("LEN*'X", out), 0);
    EXPECT_STREQ(out, "LEN*'X");  // no parameters: unchanged
    param(1, "LEN", 2.5);
    ASSERT_EQ(FldExprSubstituteParams("LEN*'X", out), 0);
    EXPECT_STREQ(out, "2.5*'X");
    // An expression text keeps 256 characters.
    param(2, "A", 1.0e7);
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "A+";
    // Each "A+" grows to the six characters "1E+07+", so 100 of them need 600. The fixed buffer
    // keeps the first 256, while the string variant below keeps them all.
    ASSERT_EQ(FldExprSubstituteParams(many.c_str(), out), 0);
    EXPECT_EQ(std::strlen(out), 256u);
    EXPECT_EQ(std::string(out, 7), "1E+07+1");
    std::string whole;
    ASSERT_EQ(FldExprSubstituteParamsText(many.c_str(), whole), 0);
    EXPECT_EQ(whole.size(), 600u);
}

TEST(FieldExpressionEvaluation, OneCommandLanguageExpressionGivesItsValue)
{
    float v = -1.0f;
    EXPECT_EQ(FldExprGetValue(" 2.5 ", &v), 0);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(FldExprGetValue("-1E+03", &v), 0);
    EXPECT_EQ(v, -1000.0f);
    EXPECT_EQ(FldExprGetValue("1+2", &v), 0);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(FldExprGetValue("(2.0)", &v), 0);
    EXPECT_EQ(v, 2.0f);
    // An empty text and two expressions in one text give an error, and the value is then set to 0
    // instead of keeping the -1.
    for (const char* text : {"", "1; 2"}) {
        v = -1.0f;
        EXPECT_EQ(FldExprGetValue(text, &v), 7000009) << text;
        EXPECT_EQ(v, 0.0f);
    }
}

} // namespace
