/*
 * Checks how a composite's constituents are walked to find property words given by fields. The
 * fixture stores plain materials, laminates, mixtures and Halpin-Tsai composites, runs
 * MAT_COMP_CHECK on one of them and returns its result with the stiffness and reference flags.
 * Which materials were read, and in what order, is told from the messages that field-given words
 * show. Further tests cover the list of constituent names, the property check that takes over the
 * flags, and the sorting of names that sets the reading order.
 */
#include "materials/util/comp/constituent_walk.h"

#include "db/fa/mp/laminate.h"
#include "material_db_fixture.h"
#include "material_record_fixture.h"
#include "materials/util/comp/pool_arrays.h"
#include "materials/util/comp/prop_word_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outputs start at -1, so one that the check leaves unwritten matches neither 0 nor 1.
struct Walk {
    int32_t result = -1, stiffness = -1, reference = -1;
};

class ConstituentWalk : public MaterialChecksTest {
protected:
    // Stores the row and its count in word 40, but no definition. Callers add layers or components
    // afterwards, which lets a composite refer to itself or to one made later.
    int32_t composite(const std::string& name, int32_t kind, int32_t count)
    {
        return make(name.c_str(), 1, {{40, static_cast<float>(count)}}, {1}, kMaterialCategoryComposite, kind);
    }
    int32_t laminate(const std::string& name, const std::vector<std::string>& plies)
    {
        const int32_t id = composite(name, 1, static_cast<int32_t>(plies.size()));
        // The layer names go in as one block of padded entries with no separator between them.
        std::string names;
        std::vector<float> t(plies.size(), 0.001f), o(plies.size(), 0.0f);
        for (const std::string& p : plies)
            names += padded(p);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(DbSetCompLamLayers(name.c_str(), static_cast<int32_t>(plies.size()), names.data(), t.data(),
                                     o.data(), 0, 0.0f, 0, nullptr),
                  0);
        return id;
    }
    int32_t mixture(const std::string& name, const std::vector<int32_t>& components)
    {
        const int32_t id = composite(name, 2, static_cast<int32_t>(components.size()));
        for (size_t i = 0; i < components.size(); ++i) {
            KdbRef<MixComponent> c;
            // Components are numbered from 1. The fractions are equal and add up to 1, so three
            // components get a third each.
            EXPECT_EQ(MixComponent::insert(c, row(id), static_cast<int32_t>(i + 1), Db::m_current),
                      KdbResult::Success);
            c.set_componentMaterial(row(components[i]));
            c.set_volFraction(1.0f / static_cast<float>(components.size()));
        }
        return id;
    }
    int32_t halpinTsai(const std::string& name, int32_t fibre, int32_t matrix)
    {
        const int32_t id = composite(name, 3, 2);
        KdbRef<HalpinTsai> h;
        EXPECT_EQ(HalpinTsai::insert(h, row(id), Db::m_current), KdbResult::Success);
        h.set_fiberMaterial(row(fibre));
        h.set_matrixMaterial(row(matrix));
        return id;
    }
    // A plain material whose density is given by a field: its check shows
    // 28004437 with its name, which tells that it was read.
    int32_t traced(const std::string& name, std::vector<PropValue> values = steelValues())
    {
        // The list was passed by value, so adding the field leaves the caller's values as they
        // were.
        values.push_back({23, 0.0f, kField});
        return make(name.c_str(), 1, values);
    }
    // E is given by a field, which raises the stiffness flag. It shows the field message too, so
    // read() lists this material as well.
    int32_t stiffnessByField(const std::string& name)
    {
        return make(name.c_str(), 1, {{2, 0.0f, kField}, {5, 0.3f}});
    }

    // Kind and word 40 come from the caller and not from the stored row, so a test can pass a
    // count that disagrees with the database.
    Walk walk(const std::string& name, int32_t kind, float word40)
    {
        TestRecord record{{40, word40}};
        const std::string text = padded(name);
        const int32_t length = 32, directionality = 1;
        Walk w;
        w.result = MAT_COMP_CHECK(text.c_str(), &length, &directionality, &kind, record.data(), &w.stiffness,
                                  &w.reference);
        return w;
    }
    // Names of the materials read, in order.
    std::vector<std::string> read() const
    {
        std::vector<std::string> names;
        for (const auto& call : prompts_->callsOf(f7test::Hook::Prompt))
            if (call.kind == kMsgFieldGivenWords)
                names.push_back(call.text.substr(0, call.text.find(':')));
        // The message text starts with the material's name, and a colon ends it.
        return names;
    }
};

} // namespace

TEST_F(ConstituentWalk, APlyMaterialUsedTwiceIsReadOnce)
{
    traced("carbon");
    laminate("lam", {"carbon", "carbon", "carbon"});
    const Walk w = walk("lam", 1, 3.0f);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(read(), std::vector<std::string>{"carbon"});
    // The field is on a word outside the stiffness, so it raises the reference flag alone.
    EXPECT_EQ(w.stiffness, 0);
    EXPECT_EQ(w.reference, 1);
}

TEST_F(ConstituentWalk, CompositeConstituentsAreWalkedAfterTheLevelAboveThem)
{
    traced("carbon");
    // This name sorts before glass and resin. If a composite were entered as soon as it was met,
    // carbon would be read first.
    const int32_t lam = laminate("alam", {"carbon"});
    const int32_t resin = traced("resin");
    const int32_t glass = traced("glass");
    mixture("mix", {resin, lam, glass});
    const Walk w = walk("mix", 2, 3.0f);
    EXPECT_EQ(w.result, 0);
    // The plain materials of the mixture come first, in name order and not in component order. The
    // laminate waits until its level is done, which puts carbon last.
    EXPECT_EQ(read(), (std::vector<std::string>{"glass", "resin", "carbon"}));
    EXPECT_EQ(w.stiffness, 0);
    EXPECT_EQ(w.reference, 1);
}

TEST_F(ConstituentWalk, AStiffnessFieldEndsTheWalkAtOnce)
{
    const int32_t matrix = stiffnessByField("matrix");
    // The z makes the fibre sort after the matrix, although the definition names it first.
    const int32_t fibre = traced("zfibre");
    halpinTsai("ht", fibre, matrix);
    prompts().clear();
    const Walk w = walk("ht", 3, 0.0f);
    // Ending early is a success: once a stiffness field is found, both flags are already 1 and the
    // rest could add nothing.
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.stiffness, 1);
    EXPECT_EQ(w.reference, 1);
    // The fibre comes after the matrix and is never read.
    EXPECT_EQ(read(), std::vector<std::string>{"matrix"});
}

TEST_F(ConstituentWalk, AMaterialThatIsNoCompositeIsNotWalked)
{
    traced("carbon");
    // For these kinds the result is 0 and both flags are cleared. Carbon has a field-given word,
    // but it is not read, so even the reference flag stays 0.
    for (int32_t kind : {0, 5, -1}) {
        const Walk w = walk("carbon", kind, 1.0f);
        EXPECT_EQ(w.result, 0);
        EXPECT_EQ(w.stiffness, 0);
        EXPECT_EQ(w.reference, 0);
    }
    EXPECT_TRUE(codes().empty());
}

TEST_F(ConstituentWalk, AnUnreadableTreeFailsAndEmptiesBothStacks)
{
    make("bare", 1, {});
    traced("carbon");
    laminate("lam", {"carbon", "bare"});
    // The stored count is 1 and the layer is readable. The case below fails through the 0 passed
    // as word 40.
    laminate("ghost", {"carbon"});
    struct Case {
        const char* what;
        const char* name;
        int32_t kind;
        float word40;
        int32_t code;
    };
    const Case cases[] = {
        {"a ply without property values", "lam", 1, 2.0f, kMsgCompositeUnreadable},
        {"word 40 undefined or below 1", "ghost", 1, 0.0f, kMsgCompositeUnreadable},
        {"a composite of no such name", "nothing", 1, 1.0f, kMsgCompositeUnreadable},
        {"a blank name", "", 4, 0.0f, kMsgCompositeUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts().clear();
        // An array the caller took before is emptied with the rest.
        int32_t number = 0;
        int64_t index = 0;
        // Shows that a failure unwinds the whole stack and not just what the walk itself took. A
        // caller can't go on using its earlier arrays after result 1.
        ASSERT_TRUE(matpool::pushWords(4, &number, &index));
        const Walk w = walk(c.name, c.kind, c.word40);
        EXPECT_EQ(w.result, 1);
        EXPECT_EQ(shownCount(c.code), 1);
        EXPECT_EQ(workArrayStackDepth(), 0);
        EXPECT_EQ(charArrayStackDepth(), 0);
    }
}

TEST_F(ConstituentWalk, NamesOfAnUnknownKindAreRefused)
{
    laminate("lam", {"lam"});
    const std::string name = padded("lam");
    const int32_t length = 32, kind = 5, count = 1;
    int32_t names = 0, number = 0;
    int64_t index = 0;
    // The laminate exists and has a layer, so the refusal comes from kind 5 alone. No name array
    // may stay on the stack.
    EXPECT_EQ(MAT_COMP_CONSTITUENT_NAMES(name.c_str(), &length, &kind, &count, &names, &number, &index), 3);
    EXPECT_EQ(charArrayStackDepth(), 0);
}

TEST_F(ConstituentWalk, ACompositeThatListsItselfEnds)
{
    traced("carbon");
    // a -> b -> a, and c lists itself.
    const int32_t a = composite("a", 2, 2);
    const int32_t b = mixture("b", {a});
    // Has no field, so the walk of a leaves the reference flag at 0 and shows no message.
    const int32_t carbon = make("carbon2", 1, steelValues());
    for (auto [i, component] : {std::pair{1, b}, std::pair{2, carbon}}) {
        KdbRef<MixComponent> c;
        ASSERT_EQ(MixComponent::insert(c, row(a), i, Db::m_current), KdbResult::Success);
        c.set_componentMaterial(row(component));
    }
    laminate("c", {"c", "carbon"});
    Walk w = walk("a", 2, 2.0f);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.reference, 0);
    w = walk("c", 1, 2.0f);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.reference, 1);
    // The prompts were not cleared between the two walks, so this covers both: carbon is read
    // once, for c.
    EXPECT_EQ(read(), std::vector<std::string>{"carbon"});
}

TEST_F(ConstituentWalk, TheWorklistGrowsPastAHundredComposites)
{
    make("steel", 1, steelValues());
    stiffnessByField("zsoft");
    std::vector<int32_t> laminates;
    for (int32_t i = 0; i < 120; ++i) {
        // Counting from 1000 keeps four digits in every name, so byte order is also number order
        // and lam1119, the one with the stiffness field, sorts last.
        const std::string name = "lam" + std::to_string(1000 + i);
        laminates.push_back(laminate(name, {i == 119 ? "zsoft" : "steel"}));
    }
    mixture("mix", laminates);
    const Walk w = walk("mix", 2, 120.0f);
    EXPECT_EQ(w.result, 0);
    // A list that dropped entries beyond the hundredth would never reach zsoft, and the flag would
    // stay 0.
    EXPECT_EQ(w.stiffness, 1);
    EXPECT_EQ(w.reference, 1);
}

TEST_F(ConstituentWalk, ThePropertyCheckTakesTheFlagsOfTheConstituents)
{
    const int32_t soft = stiffnessByField("soft");
    const int32_t glass = make("glass", 1, steelValues());
    mixture("mix", {soft, glass});
    prompts().clear();
    const std::string name = padded("mix");
    const int32_t length = 32, directionality = 1, n = 1, report = 1, group1 = 1, kind = 2;
    const int32_t words[1] = {40}, fields[1] = {0};
    // In and out share this buffer. It starts with one value for each listed word and ends as a
    // record indexed by word number, so it needs the full record size even for one word.
    std::vector<float> values(kMatRecordWords);
    values[0] = 2.0f;
    int32_t stiffness = 0, reference = 0;
    ASSERT_EQ(MAT_CHECK_PROP_WORDS(name.c_str(), &length, &directionality, words, fields, &n, &report, &group1,
                                   values.data(), &kind, &stiffness, &reference),
              0);
    EXPECT_EQ(stiffness, 1);
    EXPECT_EQ(reference, 1);
    // The mixture's own stiffness is missing, but a constituent's is a field.
    EXPECT_EQ(shownCount(kMsgNoStiffness), 0);
    // The 2 passed in the first slot has moved to the place of word 40.
    EXPECT_EQ(values[40 - 1], 2.0f);
}

TEST(SortAndDeleteDuplicateNames, KeepsTheFirstOfEachRunInByteOrder)
{
    auto entries = [](std::vector<std::string> names) {
        std::string block;
        for (std::string n : names) {
            n.resize(32, ' ');
            block += n;
        }
        return block;
    };
    std::string block = entries({"resin", "carbon", "resin", "Zinc", "carbon"});
    int32_t count = 5;
    SORTANDDELDUPLNAMES(block.data(), &count);
    EXPECT_EQ(count, 3);
    // Capitals come before small letters in byte order, so Zinc leads. Three entries of 32
    // characters are left of the five, and the count is updated to match.
    EXPECT_EQ(block.substr(0, 96), entries({"Zinc", "carbon", "resin"}));

    // A zero byte ends the comparison.
    block = entries({"ab", "ab"});
    block[2] = '\0';
    block[32 + 2] = '\0';
    // This byte differs from the first entry but lies behind the zero byte, so the two still count
    // as duplicates.
    block[32 + 5] = 'x';
    count = 2;
    sortanddelduplnames(block.data(), &count);
    EXPECT_EQ(count, 1);

    block = entries({"one"});
    count = 1;
    sortanddelduplnames(block.data(), &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(block, entries({"one"}));
}
