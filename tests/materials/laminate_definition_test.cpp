// Laminate definition: stacking expansion, the checks of the given plies and
// offset, and whole definitions stored as composite materials.
#include "laminate_test_support.h"

#include "db/fa/mp/laminate.h"
#include "materials/lam/laminate_store.h"
#include "materials/util/comp/prop_word_checks.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// n given values expanded under code; room for 2n.
std::vector<float> expanded(std::vector<float> given, int32_t code, bool angles)
{
    const int32_t n = static_cast<int32_t>(given.size());
    // p starts at a value no count can have, so a routine that returned 0 without setting it would
    // show.
    int32_t p = -7;
    EXPECT_EQ(MAT_LAM_PLY_COUNT(&n, &code, &p), 0);
    // Room for 2n covers the largest expansion, codes 2 and 4. The filler -99 would show up in the
    // result if the expansion wrote fewer than p values.
    given.resize(static_cast<size_t>(2 * n), -99.0f);
    EXPECT_EQ(angles ? MAT_LAM_EXPAND_ANGLES(given.data(), &n, &code)
                     : MAT_LAM_EXPAND_THICKNESSES(given.data(), &n, &code),
              0);
    given.resize(static_cast<size_t>(p));
    return given;
}

// Expands three names and returns the first letter of each of the six slots. Names are 32
// characters wide and stand back to back without terminators; slots the expansion leaves alone
// keep their question mark.
std::string expandedNames(int32_t code)
{
    std::string names = std::string("A") + std::string(31, ' ') + "B" + std::string(31, ' ') + "C" +
                        std::string(31, ' ') + std::string(96, '?');
    const int32_t n = 3;
    EXPECT_EQ(MAT_LAM_EXPAND_NAMES(names.data(), &n, &code), 0);
    std::string order;
    for (size_t i = 0; i < names.size(); i += 32)
        order += names[i];
    return order;
}

} // namespace

// Codes 2 and 4 repeat the last given ply and yield 2n plies; codes 3 and 5 use it once as the
// middle and yield 2n - 1. Names come out alike for 2 and 4 and for 3 and 5: the difference lies
// in the angles, whose signs turn in the mirrored half under 4 and 5.
TEST(LaminateStacking, EachCodeMirrorsTheGivenPliesItsWay)
{
    EXPECT_EQ(expandedNames(1), "ABC???");
    EXPECT_EQ(expandedNames(2), "ABCCBA");
    EXPECT_EQ(expandedNames(3), "ABCBA?");
    EXPECT_EQ(expandedNames(4), "ABCCBA");
    EXPECT_EQ(expandedNames(5), "ABCBA?");
    EXPECT_EQ(expanded({0.1f, 0.2f, 0.3f}, 2, false), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.3f, 0.2f, 0.1f}));
    EXPECT_EQ(expanded({10, 20, 30}, 2, true), (std::vector<float>{10, 20, 30, 30, 20, 10}));
    EXPECT_EQ(expanded({10, 20, 30}, 4, true), (std::vector<float>{10, 20, 30, -30, -20, -10}));
    EXPECT_EQ(expanded({10, 20, 0}, 5, true), (std::vector<float>{10, 20, 0, -20, -10}));
    // A single ply is its own middle: 2 * 1 - 1 = 1, so nothing is added.
    EXPECT_EQ(expanded({45}, 3, true), (std::vector<float>{45}));
}

TEST(LaminateStacking, ACodeOutsideOneToFiveIsRefused)
{
    const int32_t n = 3;
    for (int32_t code : {0, 6, -1}) {
        int32_t p = -7;
        float a[6] = {1, 2, 3, 0, 0, 0};
        EXPECT_EQ(MAT_LAM_PLY_COUNT(&n, &code, &p), 1);
        // A refused code leaves the count as it was, so a caller must test the status before using
        // it.
        EXPECT_EQ(p, -7);
        EXPECT_EQ(MAT_LAM_EXPAND_ANGLES(a, &n, &code), 1);
        EXPECT_EQ(a[3], 0.0f);
    }
}

TEST_F(LaminateTest, AnUnrepeatedMiddlePlyOffZeroOrNinetyDegreesIsSaid)
{
    struct Case {
        std::vector<float> angles;
        bool warned;
    };
    // Under code 5 the middle ply is its own mirror image, so its angle must mean the same after a
    // change of sign. That holds for 0 and 90 degrees but not for 45 or 0.1. The middle ply is the
    // last one given, so the 30 in the last case does not matter.
    for (const Case& c : {Case{{45}, true}, Case{{0, 90}, false}, Case{{0, 0.1f}, true}, Case{{30, 0}, false}}) {
        prompts().clear();
        // The helper also expects status 0, so the message is a note and the expansion goes on.
        expanded(c.angles, 5, true);
        EXPECT_EQ(shownCount(kMsgMiddlePlyAngle), c.warned ? 1 : 0) << c.angles.back();
    }
}

TEST_F(LaminateTest, TotalThicknessNeedsEveryGivenPlyThickerThanZero)
{
    const float t[4] = {0.1f, 0.2f, 0.1f, 0.4f};
    const int32_t p = 4, n = 3;
    float total = 0;
    // The sum runs over all p = 4 plies, 0.1 + 0.2 + 0.1 + 0.4 = 0.8, and not just the first n =
    // 3, which would give 0.4.
    ASSERT_EQ(MAT_LAM_TOTAL_THICKNESS(t, &p, &n, &total), 0);
    EXPECT_FLOAT_EQ(total, 0.8f);
    const float zero[3] = {0.1f, 0.0f, 0.1f};
    EXPECT_EQ(MAT_LAM_TOTAL_THICKNESS(zero, &n, &n, &total), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgPlyThickness});
    EXPECT_NE(textOf(kMsgPlyThickness).find("0"), std::string::npos);
}

TEST_F(LaminateTest, TheOffsetTextHoldsOneNumberOrNothing)
{
    struct Case {
        const char* text;
        int32_t status;
        float value;
        int32_t blank;
        int32_t moreThanOne;
    };
    // Blank text is valid and sets a flag of its own, since a blank offset and a typed 0 lead to
    // different laminates: the first means the mid-plane, the second a true 0. Two numbers are
    // refused and leave value at its starting -9.
    const Case cases[] = {{"", 0, 0.0f, 1, 0},           {"    ", 0, 0.0f, 1, 0},     {"0.5", 0, 0.5f, 0, 0},
                          {"3", 0, 3.0f, 0, 0},          {"  -0.250000  ", 0, -0.25f, 0, 0},
                          {"0.5 0.7", 1, -9, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts().clear();
        const int32_t length = static_cast<int32_t>(std::strlen(c.text));
        float value = -9;
        int32_t blank = -1;
        EXPECT_EQ(MAT_GET_REAL(c.text, &length, &value, &blank), c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(blank, c.blank);
        EXPECT_EQ(shownCount(kMsgOffsetNotOneNumber), c.moreThanOne);
    }
}

// A word, backquoted or not, is no number: the list call that finds it is
// reported (with the routines' names outside production code), nothing is
// expanded or run, and the list goes back.
TEST_F(LaminateTest, AnOffsetThatIsNoNumberIsReportedAndRunsNothing)
{
    // The product name and the statistics switch outlive this test, so both are put back at the
    // end. The loop uses only EXPECT checks: a failing ASSERT would return at once and skip those
    // last lines.
    DbSetProductName("Zentrak/Pre");
    const bool counted = memdebugsettings().statistics;
    memdebugsettings().statistics = true;
    for (const char* text : {"abc", "`1+2`"}) {
        SCOPED_TRACE(text);
        prompts().clear();
        // Read before the call and compared after it: an equal count shows that the list built
        // while parsing was released on the failing path too.
        const double held = memstatistics(11).bytesHeld;
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        float value = -9;
        int32_t blank = -1;
        EXPECT_EQ(MAT_GET_REAL(text, &length, &value, &blank), 1);
        EXPECT_EQ(value, -9);
        EXPECT_EQ(blank, 0);
        // The message about more than one number must not appear, because the text holds one item
        // of the wrong kind.
        EXPECT_EQ(shownCount(kMsgOffsetNotOneNumber), 0);
        EXPECT_NE(textOf(16000001).find("LP_SUBLIST_TYPE"), std::string::npos);
        EXPECT_NE(textOf(16000002).find("MAT_GET_REAL"), std::string::npos);
        EXPECT_NE(textOf(16000101).find(text), std::string::npos);
        EXPECT_EQ(memstatistics(11).bytesHeld, held);
    }
    memdebugsettings().statistics = counted;
    DbResetProductIdentity();
}

TEST_F(LaminateTest, PlyMaterialNamesByIdAndTheDistinctOnes)
{
    const int32_t a = lamina("ply a"), b = lamina("ply b");
    // The first and last ids are equal on purpose, so the name list has a duplicate for
    // MAT_UNIQUE_NAMES to drop.
    const int32_t ids[3] = {b, a, b}, n = 3, width = 32;
    char names[3 * 32];
    ASSERT_EQ(MAT_LAM_CHECK_PLY_MATERIALS(ids, &n, names, &width), 0);
    EXPECT_EQ(std::string(names, 96), padded("ply b") + padded("ply a") + padded("ply b"));
    char unique[3 * 32];
    int32_t m = 0;
    ASSERT_EQ(MAT_UNIQUE_NAMES(names, &n, unique, &m), 0);
    EXPECT_EQ(m, 2);
    // The distinct names keep the order of their first appearance, b before a, and are not sorted.
    // Only m = 2 names of 32 characters are read, as the third slot is not part of the result.
    EXPECT_EQ(std::string(unique, 64), padded("ply b") + padded("ply a"));
    const int32_t zero = 0;
    // An empty list is a failure, not an empty result.
    EXPECT_EQ(MAT_UNIQUE_NAMES(names, &zero, unique, &m), 1);

    // A readable id comes first, so the check must go on past it to reach the unknown 999.
    const int32_t bad[2] = {a, 999};
    const int32_t two = 2;
    EXPECT_EQ(MAT_LAM_CHECK_PLY_MATERIALS(bad, &two, names, &width), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgPlyMaterialUnreadable});
}

TEST_F(LaminateTest, ACrossPlyLaminateIsStoredWithItsStiffnessAndLayers)
{
    const int32_t ply = lamina("lamina");
    const float t = 0.125f;
    // The total thickness is 0.5, so the offset -0.25 puts the reference surface exactly on the
    // mid-plane, the same place a blank offset would choose.
    ASSERT_EQ(create("cross ply", {ply, ply, ply, ply}, {t, t, t, t}, {0, 90, 90, 0}, "-0.250000"), 0);
    const int32_t id = idOf("cross ply");

    char name[33] = {}, description[2501] = {};
    int32_t category = 0, linearity = 0, directionality = 0, type = 0, hasValues = 0;
    ASSERT_EQ(DbFGetMaterial(id, 33, name, &category, &linearity, &directionality, 2501, description, &type,
                             &hasValues),
              0);
    EXPECT_EQ(category, 6);
    EXPECT_EQ(linearity, 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(directionality, 4);
    EXPECT_STREQ(description, "a laminate");

    // Two plies lie at 0 and two at 90 degrees, so A11 = 2t (Q11 + Q22) = 0.25 * 192157 = 48039.
    EXPECT_NEAR(word(id, 81), 2 * t * q11PlusQ22(181000.0), 0.5);  // A11 = 48039
    EXPECT_NEAR(word(id, 81), 48039.0, 1.0);
    // The outer plies, from 0.125 to 0.25 off the mid-plane, bring in Q11 and the inner ones Q22:
    // 0.0091146 * 181811 + 0.0013021 * 10346 = 1670.6.
    EXPECT_NEAR(word(id, 87), 1670.6, 0.1);                        // D11
    // A stack symmetric about its reference surface has no coupling of stretching and bending;
    // these six words must vanish but for rounding.
    for (int32_t w = 93; w <= 98; ++w)
        EXPECT_NEAR(word(id, w), 0.0, 1e-3) << w;
    // Words 39, 40 and 41 hold the total thickness, the number of plies and the offset.
    EXPECT_FLOAT_EQ(word(id, 39), 0.5f);
    EXPECT_FLOAT_EQ(word(id, 40), 4.0f);
    EXPECT_FLOAT_EQ(word(id, 41), -0.25f);

    // Layers -1 to -4, in order, of the ply material.
    for (int32_t layer = 1; layer <= 4; ++layer) {
        float angle = -1;
        // Layers are addressed by negative numbers counted from 1, so -1 is the first given ply.
        ASSERT_EQ(DbGetLamPlyOrientation(id, -layer, &angle), 0) << layer;
        EXPECT_EQ(angle, layer == 2 || layer == 3 ? 90.0f : 0.0f);
    }
    // The arrays have room for five layers, one more than stored, so the count of 4 comes from the
    // data and not from the capacity.
    int32_t layers = 0, plyIds[5] = {}, convention = 0;
    float thicknesses[5] = {}, orientations[5] = {}, offset = 0;
    int16_t flag = -1;
    char lamName[32];
    ASSERT_EQ(DbGetCompLamById(id, 5, lamName, &layers, plyIds, thicknesses, orientations, &convention, &offset,
                               &flag),
              0);
    EXPECT_EQ(layers, 4);
    EXPECT_EQ(plyIds[3], ply);
    EXPECT_EQ(convention, 1);
    // 0 says that the offset was given. ABlankOffsetPutsTheReferenceSurfaceOnTheMidPlane finds 1,
    // although both laminates end up with a mid-plane offset.
    EXPECT_EQ(flag, 0);
    EXPECT_FLOAT_EQ(offset, -0.25f);
    // A depth of 0 shows that the work arrays taken during creation were all given back.
    EXPECT_EQ(workArrayStackDepth(), 0);
}

TEST_F(LaminateTest, ABlankOffsetPutsTheReferenceSurfaceOnTheMidPlane)
{
    const int32_t ply = lamina("lamina");
    ASSERT_EQ(create("blank offset", {ply, ply, ply}, {0.1f, 0.2f, 0.1f}, {0, 45, 0}), 0);
    const int32_t id = idOf("blank offset");
    // Half the total thickness with a minus sign: -(0.1 + 0.2 + 0.1) / 2 = -0.2.
    EXPECT_FLOAT_EQ(word(id, 41), -0.2f);
    int32_t layers = 0, plyIds[3] = {}, convention = 0;
    float thicknesses[3] = {}, orientations[3] = {}, offset = 0;
    int16_t flag = 0;
    char lamName[32];
    ASSERT_EQ(DbGetCompLamById(id, 3, lamName, &layers, plyIds, thicknesses, orientations, &convention, &offset,
                               &flag),
              0);
    EXPECT_EQ(flag, 1);
}

TEST_F(LaminateTest, AMirroredStackStoresEveryPly)
{
    const int32_t a = lamina("a"), b = lamina("b", 140000.0f);
    // Code 4 doubles the three plies, so the stored count is 6 and the thickness 2 * 0.6 = 1.2.
    ASSERT_EQ(create("mirrored", {a, b, a}, {0.1f, 0.2f, 0.3f}, {0, 45, 90}, "0", "Create", 4), 0);
    const int32_t id = idOf("mirrored");
    EXPECT_FLOAT_EQ(word(id, 40), 6.0f);
    EXPECT_FLOAT_EQ(word(id, 39), 1.2f);
    // The typed 0 is kept as an offset; a blank one would have given -0.6.
    EXPECT_FLOAT_EQ(word(id, 41), 0.0f);
    // The mirrored half runs backwards with its signs turned. Its last angle is the negated 0,
    // which still compares equal to 0.
    const float expected[6] = {0, 45, 90, -90, -45, 0};
    for (int32_t layer = 1; layer <= 6; ++layer) {
        float angle = -1;
        ASSERT_EQ(DbGetLamPlyOrientation(id, -layer, &angle), 0);
        EXPECT_EQ(angle, expected[layer - 1]) << layer;
    }
}

TEST_F(LaminateTest, ADefinitionThatStopsStoresNothingAndSaysWhy)
{
    const int32_t ply = lamina("lamina");
    struct Case {
        const char* what;
        std::vector<int32_t> plies;
        std::vector<float> t;
        std::string offset, action;
        int32_t code;
        std::vector<int32_t> shown;
    };
    // Each row spoils one thing about an otherwise usable definition. An unknown stacking code and
    // an empty ply list are refused by status alone, so no message is expected for them.
    const Case cases[] = {
        {"a ply of no thickness", {ply, ply, ply}, {0.1f, 0.0f, 0.1f}, "", "Create", 1, {kMsgPlyThickness}},
        {"an unknown ply material", {ply, 999}, {0.1f, 0.1f}, "", "Create", 1, {kMsgPlyMaterialUnreadable}},
        {"two offsets", {ply}, {0.1f}, "0.5 0.7", "Create", 1, {kMsgOffsetNotOneNumber}},
        {"stacking code 6", {ply}, {0.1f}, "", "Create", 6, {}},
        {"no plies", {}, {}, "", "Create", 1, {}},
        {"action Update", {ply}, {0.1f}, "", "Update", 1, {kMsgBadAction}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        // One angle per ply, so the angle list itself is never the reason for a refusal.
        std::vector<float> angles(c.t.size(), 0.0f);
        EXPECT_EQ(create("failed", c.plies, c.t, angles, c.offset, c.action, c.code), 1);
        EXPECT_EQ(codes(), c.shown);
        int32_t id = 0;
        // The name must not be found: a refusal may not leave a material behind without its
        // layers.
        EXPECT_EQ(DbFGetMaterialIdFromName("failed", &id), kDbMaterialNotFound);
        // A definition can stop at several points, and each way out must give back the numeric and
        // the character work arrays it has taken.
        EXPECT_EQ(workArrayStackDepth(), 0);
        EXPECT_EQ(charArrayStackDepth(), 0);
    }
}

// Plies beyond what single precision holds make a record of inf or NaN (and
// matrices without a pivot on the way): the laminate is refused by name and
// nothing is stored, and no note on its stiffness follows.
TEST_F(LaminateTest, ALaminateWhosePropertiesOverflowIsRefusedByName)
{
    const int32_t ply = lamina("lamina"), huge = lamina("huge", 3e38f);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int32_t material;
        float thickness, angle;
    };
    // Each row overflows by another route. Bending stiffness grows with the cube of the thickness,
    // and (1e20)^3 = 1e60 is far above the float limit of about 3.4e38; the sine of infinity is
    // NaN; and constants of 3e38 leave almost no room for sums.
    const Case cases[] = {
        {"a ply 1e20 thick", ply, 1e20f, 0.0f},
        {"a ply angle beyond single precision", ply, 0.1f, inf},
        {"lamina constants of 3e38", huge, 0.1f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        EXPECT_EQ(create("overflowing", {c.material, c.material}, {c.thickness, c.thickness}, {c.angle, 0.0f}), 1);
        EXPECT_EQ(codes(), std::vector<int32_t>{kMsgLaminateNotFinite});
        // The text must carry the laminate's own name, not that of a ply material.
        EXPECT_NE(textOf(kMsgLaminateNotFinite).find("overflowing"), std::string::npos)
            << textOf(kMsgLaminateNotFinite);
        int32_t id = 0;
        EXPECT_EQ(DbFGetMaterialIdFromName("overflowing", &id), kDbMaterialNotFound);
        EXPECT_EQ(workArrayStackDepth(), 0);
    }
}

TEST_F(LaminateTest, CreatingAnExistingLaminateAsksAndADeclineLeavesItAsItWas)
{
    const int32_t ply = lamina("lamina"), other = lamina("other", 90000.0f);
    ASSERT_EQ(create("lam", {ply, ply}, {0.1f, 0.1f}, {0, 90}), 0);
    const int32_t id = idOf("lam");
    const float a11 = word(id, 81);

    // Declined: neither the values nor the layers change.
    prompts().clear();
    // The answer is queued beforehand because create asks while it runs. In these tests 1 declines
    // and 0 agrees.
    prompts().answerPrompts({1});
    // A declined question gives the same status 1 as an error; only the message shown tells them
    // apart.
    EXPECT_EQ(create("lam", {other, other, other}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgModifyExistingComposite});
    // The new plies differ in material, number and thickness, so a partial overwrite would show in
    // the stiffness, the ply count or the ply material.
    EXPECT_EQ(word(id, 81), a11);
    EXPECT_EQ(word(id, 40), 2.0f);
    int32_t layers = 0;
    ASSERT_EQ(DbFCountLaminateLayers(id, &layers), 0);
    // Room for one id is enough, since each version of the laminate uses a single ply material.
    int32_t plyIds[1] = {};
    ASSERT_EQ(DbGetUniqueLamPliesByIds(id, 1, plyIds), 0);
    EXPECT_EQ(plyIds[0], ply);

    // Answered yes: the laminate is modified, values and layers.
    prompts().clear();
    prompts().answerPrompts({0});
    EXPECT_EQ(create("lam", {other, other, other}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}), 0);
    // The id stays the same: the record is changed in place, so whatever refers to the laminate by
    // id still finds it.
    EXPECT_EQ(idOf("lam"), id);
    EXPECT_EQ(word(id, 40), 3.0f);
    EXPECT_NE(word(id, 81), a11);
    ASSERT_EQ(DbGetUniqueLamPliesByIds(id, 1, plyIds), 0);
    EXPECT_EQ(plyIds[0], other);
    float angle = 0;
    // Layer -3 exists only in the new definition, as the old one had two plies.
    EXPECT_EQ(DbGetLamPlyOrientation(id, -3, &angle), 0);
}

TEST_F(LaminateTest, ModifyingAMissingLaminateAsksBeforeCreatingIt)
{
    const int32_t ply = lamina("lamina");
    prompts().answerPrompts({1});
    // Modify on an unknown name puts a different question from Create on a known one. A refusal
    // ends with status 1 and no material under that name.
    EXPECT_EQ(create("new", {ply}, {0.1f}, {0}, "", "Modify"), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgCreateMissingComposite});
    int32_t id = 0;
    EXPECT_EQ(DbFGetMaterialIdFromName("new", &id), kDbMaterialNotFound);

    prompts().clear();
    prompts().answerPrompts({0});
    EXPECT_EQ(create("new", {ply}, {0.1f}, {0}, "", "Modify"), 0);
    id = idOf("new");
    EXPECT_FLOAT_EQ(word(id, 39), 0.1f);
    int32_t models = 0;
    // Counting the definitions shows that agreeing to the question creates exactly one for the new
    // laminate.
    ASSERT_EQ(DbCountMatlConstModelDefns(id, &models), 0);
    EXPECT_EQ(models, 1);
}
