// Laminae and composite shell sections of a deck: the lamina's words, the
// plies of a section with its name and offset, the reader's laminate with
// the bottom's position from the reference surface, and the errors.
#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test appends its own section text to one fixed deck, a unit-square S4 shell in set SKIN
// with the materials PLY (index 0) and CORE (index 1), and parses the whole from memory. The first
// three tests look at the parsed deck or at the DeckError it throws; the last hands the deck to a
// ReaderModel and reads the laminate back through the model's interfaces. The fixed text is 13
// lines long, so a test's own text starts at model.inp:14, and the expected errors depend on that
// count.
const char* const kShells =
    "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "*ELEMENT, TYPE=S4, ELSET=SKIN\n1, 1, 2, 3, 4\n"
    "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n140000., 9000., 0.3, 5000., 5000., 3500.\n"
    "*MATERIAL, NAME=CORE\n*ELASTIC\n100., 0.3\n";

deck::Deck Parse(const std::string& sections)
{
    return deck::ParseDeckText("model.inp", std::string(kShells) + sections);
}

// Gives a fixed text when the parse succeeds. It starts like none of the expected messages, so a
// deck that is wrongly accepted fails the comparison.
std::string ErrorOf(const std::string& sections)
{
    try
    {
        Parse(sections);
    }
    catch (const deck::DeckError& error)
    {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(CompositeSectionTest, ALaminaIsATwoDimensionalOrthotropicMaterial)
{
    deck::Deck d = Parse("*SHELL SECTION, ELSET=SKIN, MATERIAL=CORE\n1.\n");
    const deck::Material& ply = d.materials.at(0);
    EXPECT_EQ(ply.category, deck::kLamina);
    // The lamina line holds E1, E2, nu12, G12, G13 and G23. The last two words are not in rising
    // order: G13 (5000) is word 10 and G23 (3500) is word 9.
    const std::pair<int32_t, double> words[] = {{2, 140000}, {3, 9000}, {5, 0.3}, {8, 5000}, {10, 5000}, {9, 3500}};
    for (auto [word, value] : words)
        EXPECT_EQ(ply.Value(word), value) << word;
}

TEST(CompositeSectionTest, PliesNameAndOffsetOfASection)
{
    struct Case {
        std::string options;
        std::string name;
        double offset;
    };
    // The offset is a fraction of the thickness, not a length: the plies add up to 1.4 and SPOS
    // still gives 0.5.
    const Case cases[] = {{"", "SKIN", 0.0},
                          {", OFFSET=SPOS", "SKIN", 0.5},
                          {", OFFSET=SNEG, LAYUP=Face", "Face", -0.5},
                          {", OFFSET=0.25", "SKIN", 0.25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        deck::Deck d = Parse("*SHELL SECTION, ELSET=SKIN, COMPOSITE" + c.options +
                             "\n0.2, 3, PLY, 45.\n1.0, 3, CORE\n0.2, 3, PLY, -45., BOTTOM\n");
        ASSERT_EQ(d.sections.size(), 1u);
        const deck::Section& s = d.sections[0];
        EXPECT_TRUE(s.composite);
        EXPECT_EQ(s.kind, deck::SectionKind::Shell);
        // The section itself has no material; each ply holds its own index into the deck's
        // materials.
        EXPECT_EQ(s.materialIndex, -1);
        EXPECT_EQ(s.layup, c.name);
        EXPECT_EQ(s.offset, c.offset);
        ASSERT_EQ(s.plies.size(), 3u);
        EXPECT_EQ(s.plies[0].thickness, 0.2);
        EXPECT_EQ(s.plies[0].materialIndex, 0);
        EXPECT_EQ(s.plies[0].angle, 45.0);
        EXPECT_EQ(s.plies[1].materialIndex, 1);
        // The CORE line stops after the material. It gets 0, not the 45 of the ply before, since a
        // plain number is not passed on.
        EXPECT_EQ(s.plies[1].angle, 0.0);
        EXPECT_EQ(s.plies[2].angle, -45.0);
    }
}

TEST(CompositeSectionTest, ABadCompositeSectionIsAnErrorAtItsLine)
{
    struct Case {
        std::string sections;
        std::string error;
    };
    const Case cases[] = {
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE\n", "model.inp:14: *SHELL SECTION, COMPOSITE needs a ply line"},
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE\n0.2, 3, STEEL, 0.\n", "model.inp:15: material"},
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE\n0., 3, PLY, 0.\n",
         "model.inp:15: *SHELL SECTION, COMPOSITE: a ply's thickness must be greater than 0"},
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE\n0.2, 3\n",
         "model.inp:15: *SHELL SECTION, COMPOSITE: a ply needs a thickness and a material"},
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE\n0.2, 3, PLY, ORI\n", "model.inp:15: "},
        {"*SHELL SECTION, ELSET=SKIN, COMPOSITE, OFFSET=TOP\n0.2, 3, PLY\n", "model.inp:14: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sections);
        const std::string error = ErrorOf(c.sections);
        // Position 0 makes this a test of the beginning, so the entries that end after the line
        // number fix the place of the error and leave its wording open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(CompositeSectionTest, TheReadersLaminateFollowsTheMaterialsAndItsElementsUseIt)
{
    deck::Deck d = Parse("*SHELL SECTION, ELSET=SKIN, COMPOSITE, OFFSET=SPOS, LAYUP=FACE\n"
                         "0.2, 3, PLY, 45.\n0.6, 3, CORE, 0.\n");
    deck::ReaderModel model(d, "model.db");
    int count = -1;
    model.GetNumCompositeMats(&count);
    ASSERT_EQ(count, 1);
    IFMLamPlySeq* laminate = nullptr;
    model.EnumCompositeMats(&laminate);
    ASSERT_NE(laminate, nullptr);
    int id = 0, plies = 0;
    char name[128] = {};
    double offset = 0;
    laminate->GetId(&id);
    laminate->GetName(name);
    laminate->GetNumPlies(&plies);
    laminate->GetOffSet(&offset);
    EXPECT_EQ(id, 3);  // after the two materials
    EXPECT_STREQ(name, "FACE");
    ASSERT_EQ(plies, 2);
    // The reference surface on top: the bottom lies the whole thickness below.
    EXPECT_DOUBLE_EQ(offset, -0.8);
    IFMLamPly* layers[2] = {};
    laminate->EnumPlies(layers);
    int material = 0;
    double thickness = 0, angle = 0;
    char plyName[128] = {};
    int position = 1;
    layers[1]->GetMatId(&material);
    layers[1]->GetThickness(&thickness);
    layers[1]->GetOrientation(&angle);
    layers[1]->GetLayerName(&position, plyName);
    // Material ids count from 1, so CORE at index 1 of the deck has id 2.
    EXPECT_EQ(material, 2);
    EXPECT_EQ(thickness, 0.6);
    EXPECT_EQ(angle, 0.0);
    EXPECT_STREQ(plyName, "CORE");

    IFMElement* element = nullptr;
    model.EnumElements(&element);
    ASSERT_NE(element, nullptr);
    IFMLamPlySeq* used = nullptr;
    // Starts as a non-null pointer, so the null found below proves that the call wrote it.
    IFMMaterial* plain = reinterpret_cast<IFMMaterial*>(1);
    element->GetMaterial(&used);
    element->GetMaterial(&plain);
    EXPECT_EQ(used, laminate);
    EXPECT_EQ(plain, nullptr);
}
