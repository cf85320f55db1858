// Expression fields: variable references replaced by the point's formatted
// values, the built text handed to the command language, components without
// text, no-value points, the limits of the built text, the variable table
// and the evaluation context.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "evaluated_texts.h"
#include "fields/eval/field_expr.h"
#include "utilities/app/interrupt_poll.h"

namespace {

using fieldtest::evaluatedTexts;

// Fixture for evaluating texts at a single point. Tests check both the numbers returned and
// evaluatedTexts(), the record of what was handed to the command language, which shows whether a
// failure came before or after that step.
class FldExprTest : public ::testing::Test {
protected:
    // The record outlives a single test, and several tests count its entries or index it from 0,
    // so each one must start with it empty.
    void SetUp() override { evaluatedTexts().clear(); }

    // Evaluates up to three texts at one point with slots (X, 1), (Y, 2), (Z, 3).
    int32_t evalOne(const std::vector<std::string>& texts, const float* point, float* results,
                    const int32_t* varIds = kXyz, int32_t stride = 3)
    {
        // The strings are copied into a local array so that the pointers passed below stay valid
        // during the call; places the caller did not fill become empty texts.
        const std::string t[3] = {texts.size() > 0 ? texts[0] : "", texts.size() > 1 ? texts[1] : "",
                                  texts.size() > 2 ? texts[2] : ""};
        const int32_t len[3] = {int32_t(t[0].size()), int32_t(t[1].size()), int32_t(t[2].size())};
        // Counts the caller's texts, not the padding: {"", "'Y"} is two components, the first
        // without text.
        const auto ncomp = int32_t(texts.size());
        const float noData = std::bit_cast<float>(int32_t{2147483647});
        return FLD_EXPR_EVAL_ONE(varIds, kCoords, &len[0], t[0].c_str(), &len[1], t[1].c_str(), &len[2],
                                 t[2].c_str(), point, &ncomp, &stride, &noData, results);
    }

    // Entry i of the ids pairs with entry i of kCoords, which gives the one-based word of the
    // point that the slot reads.
    static constexpr int32_t kXyz[3] = {1, 2, 3};
    static constexpr int32_t kCoords[3] = {1, 2, 3};
};

TEST_F(FldExprTest, ReferencesBecomeFormattedValuesInParentheses)
{
    const float point[3] = {2.0f, 0.0f, 0.0f};
    float r[1] = {};
    ASSERT_EQ(evalOne({"'X*3"}, point, r), 0);
    // The value fills 15 characters, padded with blanks on the right, so a reference always takes
    // 17 with its parentheses.
    EXPECT_EQ(evaluatedTexts().back(), "(2.00000E+00    )*3");
    EXPECT_FLOAT_EQ(r[0], 6.0f);

    const float p[3] = {1.0f, 2.0f, -0.5f};
    float three[3] = {};
    ASSERT_EQ(evalOne({"'X+'Y", "'Z*'Z*4", "7"}, p, three), 0);
    EXPECT_FLOAT_EQ(three[0], 3.0f);
    EXPECT_FLOAT_EQ(three[1], 1.0f);
    EXPECT_FLOAT_EQ(three[2], 7.0f);
    // Entry 0 belongs to the first call above, so this call's texts start at 1. The third, a plain
    // 7, is not compared here.
    EXPECT_EQ(evaluatedTexts()[1], "(1.00000E+00    )+(2.00000E+00    )");
    EXPECT_EQ(evaluatedTexts()[2], "(-5.00000E-01   )*(-5.00000E-01   )*4");
}

TEST_F(FldExprTest, SlotsPickTheirCoordinateAndTheFirstMatchingName)
{
    // T stands for ids 5, 10 and 13 alike: the first slot holding one wins.
    const int32_t ids[3] = {4, 13, 5};
    // R is id 4 in slot 1 and reads 3; T is found in slot 2 as id 13 and reads 8, giving 11.
    // Taking id 5 in slot 3 would have given 12.
    const float p[3] = {3.0f, 8.0f, 9.0f};
    float r[1] = {};
    ASSERT_EQ(evalOne({"'T+'R"}, p, r, ids), 0);
    EXPECT_FLOAT_EQ(r[0], 11.0f);
    // Slots beyond the stride are not searched; id 0 is skipped.
    const int32_t sparse[3] = {0, 2, 1};
    ASSERT_EQ(evalOne({"'X"}, p, r, sparse, 3), 0);
    EXPECT_FLOAT_EQ(r[0], 9.0f);
    EXPECT_EQ(evalOne({"'X"}, p, r, sparse, 2), kFldExprNoVariable);
}

TEST_F(FldExprTest, UnknownReferenceAndFailedEvaluation)
{
    const int32_t xy[3] = {1, 2, 0};
    const float p[3] = {1.0f, 2.0f, 0.0f};
    float r[1] = {};
    EXPECT_EQ(evalOne({"'Q"}, p, r, xy), kFldExprNoVariable);
    // This text has no reference to resolve, so it gets as far as the evaluation and fails there
    // with a different status.
    EXPECT_EQ(evalOne({"2*+"}, p, r, xy), kFldExprFailed);
}

TEST_F(FldExprTest, AComponentWithoutTextYieldsTheNoDataReal)
{
    const float p[3] = {1.0f, 2.0f, 0.0f};
    float r[2] = {};
    ASSERT_EQ(evalOne({"", "'Y"}, p, r), 0);
    // These bits form a NaN, which is unequal even to itself, so the comparison has to be made on
    // the integer pattern.
    EXPECT_EQ(std::bit_cast<int32_t>(r[0]), 2147483647);
    EXPECT_FLOAT_EQ(r[1], 2.0f);
    // An empty component is never handed over; only the second one reaches the command language.
    EXPECT_EQ(evaluatedTexts().size(), 1u);
}

TEST_F(FldExprTest, TheBuiltTextStaysWithinItsLimit)
{
    const float p[3] = {1.0f, 0.0f, 0.0f};
    float r[1] = {};
    // 17 characters per reference: 120 fit in 2047, 121 do not.
    std::string fits, over;
    for (int i = 0; i < 120; ++i)
        fits += "'X";
    over = fits + "'X";
    EXPECT_EQ(evalOne({fits}, p, r), kFldExprFailed);  // evaluates, but is not arithmetic
    // 120 references of 17 characters make 2040; one more would make 2057, beyond 2047.
    EXPECT_EQ(evaluatedTexts().back().size(), 2040u);
    evaluatedTexts().clear();
    EXPECT_EQ(evalOne({over}, p, r), kFldExprFailed);
    // The status is the same as for a failed evaluation, so the empty record is what proves the
    // text was refused before being handed over.
    EXPECT_TRUE(evaluatedTexts().empty());
    // Plain characters count against the limit just as replaced references do: 2048 digits are one
    // too many.
    const std::string tail(2048, '1');
    EXPECT_EQ(evalOne({tail}, p, r), kFldExprFailed);
    EXPECT_TRUE(evaluatedTexts().empty());
}

TEST_F(FldExprTest, PointsSkipNoValuePointsAndSetThePointIndex)
{
    const int32_t n = 45, ncomp = 1, stride = 3;
    std::vector<float> points(3 * n);
    for (int32_t j = 0; j < n; ++j)
        points[3 * j] = float(j);
    // A no-value marker in the first word of point 4; its result must become 0 and not twice the
    // marker.
    points[3 * 4] = -12345.6f;
    std::vector<float> results(n, -1.0f);
    const std::string t = "'X*2";
    const int32_t len = int32_t(t.size()), none = 0;
    ASSERT_EQ(FLD_EXPR_EVAL_POINTS(kXyz, kCoords, &len, t.c_str(), &none, "", &none, "", points.data(), &n, &ncomp,
                                   &stride, results.data()),
              0);
    for (int32_t j = 0; j < n; ++j)
        EXPECT_FLOAT_EQ(results[j], j == 4 ? 0.0f : 2.0f * j) << j;
    // The skipped point builds no text, which leaves 44 for 45 points.
    EXPECT_EQ(evaluatedTexts().size(), size_t(n - 1));
    // The index counts from 0 and is left at the last point, 44, once the loop ends.
    EXPECT_EQ(FldEvalGetContext().pointIndex, n - 1);
    EXPECT_EQ(APP_CHECK_CONTINUE(), 1);  // nothing ever stops the loop
    EXPECT_EQ(AppAlwaysTrue2(), 1);

    const std::string bad = "'Q";
    const int32_t badLen = 2;
    // A reference that cannot be resolved ends the whole call with the status that the
    // single-point evaluation gives.
    EXPECT_EQ(FLD_EXPR_EVAL_POINTS(kXyz, kCoords, &badLen, bad.c_str(), &none, "", &none, "", points.data(), &n,
                                   &ncomp, &stride, results.data()),
              kFldExprNoVariable);
}

TEST(FldVarNameTable, TwentyThreeNamesWithTheirIds)
{
    char buffer[kFldVarNameBuffer];
    const char* names[kFldVarCount];
    int32_t ids[kFldVarCount];
    FldVarNameTable(buffer, names, ids);
    // T appears at ids 5, 10 and 13, so a name does not identify one id; which is meant depends on
    // the slots in use.
    const char* want[kFldVarCount] = {"X", "Y",  "Z", "R", "T",   "P", "C1", "C2",  "C3",   "T",    "E", "ER",
                                      "T", "F", "RAD", "U", "V", "UD", "FRI", "FMPD", "FMPR", "B", "H"};
    for (int32_t i = 0; i < kFldVarCount; ++i) {
        EXPECT_STREQ(names[i], want[i]) << i;
        EXPECT_EQ(ids[i], i + 1);
    }
}

TEST(FldEvalContext, SetAndClear)
{
    const int32_t ids[2] = {7, 8}, faces[2] = {1, 2};
    FldEvalSetContext(12, 2, 153, ids, faces, nullptr, nullptr);
    FldEvalSetPointIndex(5);
    const FldEvalContext& c = FldEvalGetContext();
    EXPECT_EQ(c.fieldId, 12);
    EXPECT_EQ(c.entityCount, 2);
    EXPECT_EQ(c.targetKind, 153);
    // This compares addresses: the context keeps the caller's arrays and does not copy them, so
    // they must outlive its use.
    EXPECT_EQ(c.entityIds, ids);
    EXPECT_EQ(c.faces, faces);
    EXPECT_EQ(c.pointIndex, 5);
    FldEvalClearContext();
    // Read through the reference taken before the clear, which shows that the getter returns the
    // live context and not a snapshot.
    EXPECT_EQ(c.fieldId, 0);
}

} // namespace
