// General function fields: term references spliced into the main text,
// vertical bars as commas, parameters replaced before the text is upper-
// cased, variable references as "%E" values, the failures, and texts of
// many short references sized by what they need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluated_texts.h"
#include "db/fa/field/field_create.h"
#include "db/model_db_fixture.h"
#include "fields/eval/field_expr.h"
#include "param/eval/current_params.h"

namespace {

using fieldtest::evaluatedTexts;

class GenFldTest : public ModelStoreTest {
protected:
    void SetUp() override
    {
        ModelStoreTest::SetUp();
        evaluatedTexts().clear();
    }
    void TearDown() override
    {
        ParamCurrentReset();
        ModelStoreTest::TearDown();
    }
    // A general field with the main text (term 0) and numbered terms.
    int32_t field(const std::string& main, const std::vector<std::pair<int32_t, std::string>>& terms = {})
    {
        const std::string name = "general" + std::to_string(++made_);
        int32_t id = 0;
        EXPECT_EQ(DbFCreateField(&id, name.c_str(), 2, 0, 0, 0, 2, 0, -1, 5, 0, 0, 0, 0, 0, 0, 0, "", "", "", 0, 0,
                                 0, 0, nullptr, nullptr, nullptr, nullptr),
                  0);
        if (!main.empty()) {
            EXPECT_EQ(DbCreateGeneralField(id, 0, 0, 0, int32_t(main.size()), main.c_str()), 0);
        }
        for (const auto& [term, text] : terms)
            EXPECT_EQ(DbCreateGeneralField(id, 0, 0, term, int32_t(text.size()), text.c_str()), 0);
        return id;
    }
    void param(int32_t id, const char* label, double value)
    {
        KdbRef<Param> p;
        ASSERT_EQ(Param::insert(p, id, Db::m_current), KdbResult::Success);
        p.set_label(label);
        p.set_regenValue(value);
    }
    // One variable X at points of one word each.
    int32_t evalX(int32_t id, const std::vector<float>& xs, std::vector<float>& results)
    {
        const int32_t x[1] = {1};
        results.assign(xs.size(), -1.0f);
        return GenFldEval(id, 1, x, int32_t(xs.size()), 1, xs.data(), results.data());
    }
    int32_t made_ = 0;
};

TEST_F(GenFldTest, TermsAreSplicedIntoOneText)
{
    const int32_t id = field("[3_a]+1", {{3, "'X*2"}});
    std::vector<float> r;
    ASSERT_EQ(evalX(id, {2.0f, -1.0f}, r), 0);
    EXPECT_EQ(evaluatedTexts()[0], "2.000000E+00*2+1");
    EXPECT_FLOAT_EQ(r[0], 5.0f);
    EXPECT_FLOAT_EQ(r[1], -1.0f);
    EXPECT_EQ(FldEvalGetContext().pointIndex, 1);

    // Inserted texts are not searched again; bars become commas.
    const int32_t nested = field("MAX([1_lo]|[2_hi])*[1_lo]", {{1, "'X"}, {2, "[1_lo]"}});
    ASSERT_EQ(evalX(nested, {4.0f}, r), kFldExprFailed);
    EXPECT_EQ(evaluatedTexts().back(), "MAX(4.000000E+00,[1_LO])*4.000000E+00");
    const int32_t bars = field("MAX(1|'X)");
    ASSERT_EQ(evalX(bars, {4.0f}, r), 0);
    EXPECT_FLOAT_EQ(r[0], 4.0f);
}

TEST_F(GenFldTest, ParametersAreReplacedBeforeTheTextIsUpperCased)
{
    param(1, "LEN", 2.5);
    param(2, "w", 4.0);
    const int32_t id = field("LEN*'x+w");
    std::vector<float> r;
    ASSERT_EQ(evalX(id, {2.0f}, r), 0);
    EXPECT_EQ(evaluatedTexts().back(), "2.5*2.000000E+00+4");
    EXPECT_FLOAT_EQ(r[0], 9.0f);
    const int32_t longer = field("LENGTH*'X");
    EXPECT_EQ(evalX(longer, {2.0f}, r), kFldExprFailed);
    EXPECT_EQ(evaluatedTexts().back(), "LENGTH*2.000000E+00");
}

TEST_F(GenFldTest, SlotsNameTheirPointWords)
{
    // Y (id 2) reads word 2, T (id 5) word 2 again, F (id 14) its own slot's
    // word; an apostrophe before no slot name is dropped.
    const int32_t slots[3] = {2, 5, 14};
    const int32_t id = field("'Y*100+'T*10+'F+'3");
    const std::vector<float> points{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    std::vector<float> r(2);
    ASSERT_EQ(GenFldEval(id, 3, slots, 2, 3, points.data(), r.data()), 0);
    EXPECT_FLOAT_EQ(r[0], 200.0f + 20.0f + 3.0f + 3.0f);
    EXPECT_FLOAT_EQ(r[1], 500.0f + 50.0f + 6.0f + 3.0f);
}

TEST_F(GenFldTest, Failures)
{
    std::vector<float> r;
    EXPECT_EQ(evalX(field(""), {1.0f}, r), kFldExprFailed);                       // no terms
    EXPECT_EQ(evalX(field("", {{2, "'X"}}), {1.0f}, r), kFldGeneralBadTerm);       // no main term
    EXPECT_EQ(evalX(field("[4_a]+1", {{3, "'X"}}), {1.0f}, r), kFldGeneralBadTerm);  // absent term
    EXPECT_EQ(evalX(field("[3]+1", {{3, "'X"}}), {1.0f}, r), kFldGeneralBadTerm);    // no underscore
    EXPECT_EQ(evalX(field("[3_a+1", {{3, "'X"}}), {1.0f}, r), kFldGeneralBadTerm);   // no bracket
    EXPECT_EQ(evalX(field("'X+"), {1.0f}, r), kFldExprFailed);
    EXPECT_TRUE(evaluatedTexts().size() == 1);

    const int32_t id = field("'X");
    const int32_t outside[1] = {24}, beyond[2] = {1, 7};
    const float p[2] = {1.0f, 2.0f};
    EXPECT_EQ(GenFldEval(id, 1, outside, 1, 1, p, r.data()), kFldGeneralBadTerm);
    // Slot 2's variable reads the second word, which a point of one word lacks.
    EXPECT_EQ(GenFldEval(id, 2, beyond, 1, 1, p, r.data()), kFldGeneralBadTerm);
    EXPECT_EQ(evaluatedTexts().size(), 1u);
}

TEST_F(GenFldTest, ManyShortReferencesFitTheirText)
{
    // Each 'X becomes a 13-character value and each one-letter parameter a
    // "%G" value of 11: far more than the text's own length.
    std::string refs, params;
    for (int i = 0; i < 300; ++i) {
        refs += (i ? "+'X" : "'X");
        params += (i ? "+A" : "A");
    }
    param(1, "A", -1234567.0);
    std::vector<float> r;
    ASSERT_EQ(evalX(field(refs), {-1.5f}, r), 0);
    EXPECT_FLOAT_EQ(r[0], -450.0f);
    EXPECT_EQ(evaluatedTexts().back().size(), 300u * 13u + 299u);
    ASSERT_EQ(evalX(field(params), {0.0f}, r), 0);
    EXPECT_EQ(evaluatedTexts().back().size(), 300u * 12u + 299u);
    EXPECT_NEAR(r[0], -1234570.0f * 300.0f, 1000.0f); // 300 single-precision additions
}

} // namespace
