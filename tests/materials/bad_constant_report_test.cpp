/*
 * Checks the wording of the message about a missing material constant, which is put together from
 * three codes: directionality, kind of constant and index. The fixture calls the reporter with
 * pointers and a blank-padded name, gathers the captured lines into one string, and the tests
 * search that string for the expected words. One Poisson ratio takes its name from the default
 * analysis code in the database, so those tests store a code before they report. The test of the
 * directionality names alone needs no database and stands outside the fixture.
 */
#include "materials/util/bad_constant_report.h"

#include "db/analysis_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BadConstantReport : public AnalysisDbTest {
protected:
    // The one message a report shows, all its lines together.
    std::string report(int32_t directionality, int32_t kind, int32_t index, const std::string& name = "STEEL_A")
    {
        // Earlier output is dropped first, since one test reports several times and must find only
        // the latest message.
        capture_.clear();
        // The name is passed in a field of 32 characters filled up with blanks. It must not be
        // longer than that, or the unsigned subtraction wraps around and asks for a huge string.
        // The expected texts have the colon right after the name, so the reporter has to trim the
        // blanks.
        const std::string padded = name + std::string(32 - name.size(), ' ');
        const int32_t length = 32;
        MAT_REPORT_BAD_CONSTANT(padded.c_str(), &length, &directionality, &kind, &index);
        std::string all;
        for (const auto& call : capture_.calls())
            all += call.text + "\n";
        return all;
    }

    // A failed insert leaves only this helper, because ASSERT returns from the function it stands
    // in. The failure is recorded, but the calling test goes on.
    void useDefaultCode(const char* name)
    {
        KdbRef<AnalysisCode> code;
        ASSERT_EQ(AnalysisCode::insert(code, 7, name, Db::m_current), KdbResult::Success);
        control().set_defaultAnalCode(code);
    }
};

} // namespace

TEST_F(BadConstantReport, NamesTheMaterialTheKindAndTheConstant)
{
    struct Case {
        int32_t directionality, kind, index;
        const char* text;
    };
    // An index has a meaning only together with its kind: 4 is NU among the engineering constants
    // and KAPPA22 among the conductivities.
    const Case cases[] = {
        {2, 1, 8, "orthotropic material STEEL_A: the engineering constant G23 is missing"},
        {1, 1, 1, "isotropic material STEEL_A: the engineering constant E is missing"},
        {1, 1, 4, "isotropic material STEEL_A: the engineering constant NU is missing"},
        {3, 2, 17, "anisotropic material STEEL_A: the elasticity matrix term C25 is missing"},
        {5, 3, 5, "2D anisotropic material STEEL_A: the 2D stiffness term Q23 is missing"},
        {2, 4, 2, "orthotropic material STEEL_A: the thermal expansion coefficient ALPHA22 is missing"},
        {3, 5, 6, "anisotropic material STEEL_A: the moisture expansion coefficient BETA31 is missing"},
        {4, 6, 4, "2D orthotropic material STEEL_A: the thermal conductivity KAPPA22 is missing"},
    };
    for (const Case& c : cases) {
        const std::string shown = report(c.directionality, c.kind, c.index);
        EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    }
}

TEST_F(BadConstantReport, TheThirdPoissonRatioIsNamedAfterTheDefaultAnalysisCode)
{
    // No default code, or one of another solver: nu13.
    EXPECT_NE(report(2, 1, 6).find("constant NU13 is"), std::string::npos);
    // Only the stored default changes between these checks and the one above. Index 6 for an
    // orthotropic material then gives NU31 instead of NU13, and index 10 for a 2D orthotropic one
    // follows the same rule.
    useDefaultCode("QUENDAL K5");
    EXPECT_NE(report(2, 1, 6).find("constant NU31 is"), std::string::npos);
    EXPECT_NE(report(4, 1, 10).find("constant NU31 is"), std::string::npos);
}

TEST_F(BadConstantReport, OnlyTheExactCodeNamesCount)
{
    struct Case {
        const char* code;
        const char* name;
    };
    // The whole name must match, including upper and lower case: the first name gives NU31, and
    // the same name in lower case gives NU13. A part of a known name is not enough either.
    const Case cases[] = {{"Brevik.Tarvex", "NU31"}, {"QUENDAL", "NU31"},   {"FEAK7/TARVEX", "NU31"},
                          {"QUENDAL K6", "NU13"},    {"brevik.tarvex", "NU13"}, {"TARVEX", "NU13"}};
    int32_t id = 20;
    for (const Case& c : cases) {
        KdbRef<AnalysisCode> code;
        ASSERT_EQ(AnalysisCode::insert(code, ++id, c.code, Db::m_current), KdbResult::Success) << c.code;
        // The default is replaced within one run and the expected name changes back to NU13 on the
        // way, so the reporter must look the code up for each message.
        control().set_defaultAnalCode(code);
        EXPECT_NE(report(2, 1, 10).find(std::string("constant ") + c.name + " is"), std::string::npos) << c.code;
    }
}

TEST(DirectionalityName, NamesOneToFiveAndBlanksTheRest)
{
    struct Case {
        int32_t code;
        const char* name;
    };
    for (const Case c : {Case{1, "isotropic"}, Case{4, "2D orthotropic"}, Case{5, "2D anisotropic"}, Case{0, ""},
                         Case{6, ""}}) {
        // The routine fills the field with blanks and writes no closing zero, so the text is
        // compared by its length of 20. Codes outside 1 to 5 give a field of blanks only.
        char text[20];
        const int32_t length = 20;
        MAT_DIRECTIONALITY_NAME(&c.code, text, &length);
        const std::string want = c.name + std::string(20 - std::strlen(c.name), ' ');
        EXPECT_EQ(std::string(text, 20), want) << c.code;
    }
    // A name longer than the field is cut off, here to the first 4 letters of "orthotropic".
    char shortText[4];
    const int32_t four = 4, code = 2;
    MAT_DIRECTIONALITY_NAME(&code, shortText, &four);
    EXPECT_EQ(std::string(shortText, 4), "orth");
}
