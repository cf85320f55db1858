// Valid deck forms that the keyword-format solvers accept: empty fields,
// trailing commas, nodes without coordinates, generated sets over gaps in
// the numbering, material tables and elastic types, temperatures, and what
// the reader skips with a warning.
#include "deck_reader/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::ParseDeckText;

const char* const kBrick =
    "*NODE, NSET=NALL\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
    "1, 1, 2, 3, 4, 5, 6, 7, 8\n";

struct FormCase
{
    const char* what;
    std::string text;
    std::function<void(const Deck&)> check;
};

TEST(DeckFormsTest, EmptyFieldsAndTrailingCommasReadAsTheSolversReadThem)
{
    const std::vector<FormCase> cases = {
        {"empty coordinate is 0", "*NODE\n1, 1.0, ,2.0\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nodes.size(), 1u);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[0], 1.0);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[1], 0.0);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[2], 2.0);
         }},
        {"node with only an id sits at the origin", "*NODE\n7\n8,\n9, 1.5\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nodes.size(), 3u);
             for (int i = 0; i < 3; ++i)
                 EXPECT_DOUBLE_EQ(d.nodes[0].xyz[i], 0.0);
             EXPECT_DOUBLE_EQ(d.nodes[1].xyz[0], 0.0);
             EXPECT_DOUBLE_EQ(d.nodes[2].xyz[0], 1.5);
         }},
        {"a trailing comma ends a line, it does not continue it",
         std::string(kBrick) + "*BOUNDARY\n4, 1, ,\n5, 2, 3,\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nodalLoads.size(), 2u);
             EXPECT_EQ(d.nodalLoads[0].target.node, 4);
             EXPECT_TRUE(d.nodalLoads[0].given[0]);
             EXPECT_FALSE(d.nodalLoads[0].given[1]);
             EXPECT_EQ(d.nodalLoads[1].target.node, 5);
             EXPECT_TRUE(d.nodalLoads[1].given[1] && d.nodalLoads[1].given[2]);
         }},
        {"element lines that end in a comma",
         std::string(kBrick) + "*ELEMENT, TYPE=S4\n2, 1, 2, 3, 4,\n3, 5, 6, 7, 8,\n",
         [](const Deck& d) {
             ASSERT_EQ(d.elements.size(), 3u);
             EXPECT_EQ(d.elements[1].nodes, (std::vector<int32_t>{1, 2, 3, 4}));
             EXPECT_EQ(d.elements[2].nodes, (std::vector<int32_t>{5, 6, 7, 8}));
         }},
        {"a long element continues only while nodes are missing",
         std::string(kBrick) + "*ELEMENT, TYPE=C3D8\n2, 1, 2, 3, 4,\n5, 6, 7, 8\n3, 8, 7, 6, 5, 4, 3, 2, 1,\n",
         [](const Deck& d) {
             ASSERT_EQ(d.elements.size(), 3u);
             EXPECT_EQ(d.elements[1].nodes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
             EXPECT_EQ(d.elements[2].id, 3);
         }},
        {"amplitude pairs may break across lines", "*AMPLITUDE, NAME=A\n0., 0., 1.,\n2., 2., 4.\n",
         [](const Deck& d) {
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0., 1., 2.}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{0., 2., 4.}));
         }},
    };
    for (const FormCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.check(ParseDeckText("model.inp", c.text));
    }
}

TEST(DeckFormsTest, GeneratedSetsHoldTheIdsOfTheRangeThatExist)
{
    // Nodes 1 to 10 but 3, 4, 7 and 9; elements 1 to 10 but 2 and 5.
    std::string text = "*NODE\n";
    for (int id : {1, 2, 5, 6, 8, 10})
        text += std::to_string(id) + ", " + std::to_string(id) + ", 0, 0\n";
    text += "*ELEMENT, TYPE=T3D2\n";
    for (int id : {1, 3, 4, 6, 7, 8, 9, 10})
        text += std::to_string(id) + ", 1, 2\n";
    text += "*NSET, NSET=N, GENERATE\n1, 10\n*NSET, NSET=ODD, GENERATE\n1, 10, 2\n"
            "*ELSET, ELSET=E, GENERATE\n1, 10, 3\n";
    Deck d = ParseDeckText("model.inp", text);
    EXPECT_EQ(d.nsets[d.nsetByName.at("N")].ids, (std::vector<int32_t>{1, 2, 5, 6, 8, 10}));
    EXPECT_EQ(d.nsets[d.nsetByName.at("ODD")].ids, (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(d.elsets[d.elsetByName.at("E")].ids, (std::vector<int32_t>{1, 4, 7, 10}));
}

const deck::MaterialWord& WordOf(const Deck& d, int32_t id)
{
    const deck::MaterialWord* word = d.materials.at(0).Word(id);
    if (!word)
        throw std::runtime_error("no word " + std::to_string(id));
    return *word;
}

TEST(DeckFormsTest, ElasticTablesOverTemperature)
{
    // One row is a constant whatever its temperature.
    Deck one = ParseDeckText("model.inp", "*MATERIAL, NAME=M\n*ELASTIC\n200e3, 0.3, 20.\n*DENSITY\n7.8e-9, 20.\n");
    EXPECT_EQ(WordOf(one, deck::kWordYoungsModulus).values, (std::vector<double>{200e3}));
    EXPECT_TRUE(WordOf(one, deck::kWordYoungsModulus).temperatures.empty());
    EXPECT_TRUE(WordOf(one, deck::kWordDensity).temperatures.empty());

    // Rows over temperature: a column that changes is a table, one that
    // does not stays a constant.
    Deck two = ParseDeckText("model.inp", "*MATERIAL, NAME=M\n*ELASTIC\n200e3, 0.3, 20.\n180e3, 0.3, 400.\n");
    const deck::MaterialWord& e = WordOf(two, deck::kWordYoungsModulus);
    EXPECT_EQ(e.values, (std::vector<double>{200e3, 180e3}));
    EXPECT_EQ(e.temperatures, (std::vector<double>{20., 400.}));
    EXPECT_TRUE(WordOf(two, deck::kWordPoissonRatio).temperatures.empty());
    EXPECT_DOUBLE_EQ(two.materials[0].Value(deck::kWordPoissonRatio), 0.3);
}

TEST(DeckFormsTest, OrthotropicAndAnisotropicElasticityAreTheDatabasesWords)
{
    struct ElasticCase
    {
        const char* type;
        int32_t category;
        int values;
        // The database's word of each value, in the deck's order.
        std::vector<int32_t> words;
    };
    const std::vector<ElasticCase> cases = {
        // E1 E2 E3 nu12 nu13 nu23 G12 G13 G23
        {"ENGINEERING CONSTANTS", deck::kOrthotropic, 9, {2, 3, 4, 5, 13, 6, 8, 10, 9}},
        // D1111 D1122 D2222 D1133 D2233 D3333 D1212 D1313 D2323
        {"ORTHO", deck::kOrthotropic, 9, {54, 55, 57, 56, 58, 59, 60, 65, 63}},
        // D1111 D1122 D2222 D1133 D2233 D3333 D1112 D2212 D3312 D1212 D1113
        // D2213 D3313 D1213 D1313 D1123 D2223 D3323 D1223 D1323 D2323
        {"ANISOTROPIC", deck::kAnisotropic, 21,
         {54, 55, 57, 56, 58, 59, 66, 69, 72, 60, 68, 71, 74, 62, 65, 67, 70, 73, 61, 64, 63}},
    };
    for (const ElasticCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Eight numbers a line, the temperature after the last value.
        std::string text = std::string("*MATERIAL, NAME=M\n*ELASTIC, TYPE=") + c.type + "\n";
        for (int i = 1; i <= c.values + 1; ++i)
            text += std::to_string(i) + (i % 8 == 0 || i == c.values + 1 ? ".\n" : "., ");
        Deck d = ParseDeckText("model.inp", text);
        EXPECT_EQ(d.materials[0].category, c.category);
        ASSERT_EQ(d.materials[0].words.size(), c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_DOUBLE_EQ(d.materials[0].Value(c.words[i]), static_cast<double>(i + 1)) << i;
    }
}

TEST(DeckFormsTest, TemperaturesAndHeatTransferSteps)
{
    Deck d = ParseDeckText("model.inp", std::string(kBrick) +
                                            "*BOUNDARY\nNALL, 11, 11, 293.\n*STEP\n*HEAT TRANSFER, STEADY STATE\n"
                                            "0.5, 1., 1e-5, 1., 10.\n*BOUNDARY\n1, 11, , 400.\n1, 1, 3\n*END STEP\n");
    ASSERT_EQ(d.nodalLoads.size(), 3u);
    EXPECT_EQ(d.nodalLoads[0].kind, deck::NodalKind::Temperature);
    EXPECT_DOUBLE_EQ(d.nodalLoads[0].values[0], 293.);
    EXPECT_EQ(d.nodalLoads[1].kind, deck::NodalKind::Temperature);
    EXPECT_DOUBLE_EQ(d.nodalLoads[1].values[0], 400.);
    EXPECT_EQ(d.nodalLoads[1].step, 0);
    // The same node's displacement is a load of its own.
    EXPECT_EQ(d.nodalLoads[2].kind, deck::NodalKind::Displacement);
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0].procedure, "HEAT TRANSFER");
    EXPECT_EQ(d.steps[0].staticCount, 4);
    EXPECT_DOUBLE_EQ(d.steps[0].staticData[0], 0.5);
}

TEST(DeckFormsTest, WhatIsSkippedOrReadInPartIsWarnedOnceAKindWithItsLine)
{
    std::vector<std::string> warnings;
    Deck d = ParseDeckText(
        "model.inp",
        std::string(kBrick) +  // lines 1 to 11
            "*NODE\n9, 0, 0, 2\n10, 1, 0, 2\n*ELEMENT, TYPE=B31, ELSET=BEAMS\n2, 9, 10\n"  // 12 to 16
            "*MATERIAL, NAME=M\n*ELASTIC\n1., 0.3\n"                                      // 17 to 19
            "*BEAM SECTION, ELSET=BEAMS, MATERIAL=M, SECTION=RECT\n1., 2.\n0., 0., -1.\n"  // 20 to 22
            "*ORIENTATION, NAME=O\n1., 0., 0., 0., 1., 0.\n"                             // 23, 24
            "*SURFACE, NAME=EMPTY\n"                                                      // 25
            "*STEP\n*FREQUENCY\n10\n*DLOAD\nEALL, GRAV, 9.81, 0., 0., -1.\n"              // 26 to 30
            "EALL, GRAV, 9.81, 0., 0., -1.\n*DLOAD\nEALL, CENTRIF, 100., 0., 0., 0., 0., 0., 1.\n"
            "*END STEP\n*STEP\n*FREQUENCY\n5\n*END STEP\n",
        &warnings);
    EXPECT_EQ(d.nodes.size(), 10u);
    EXPECT_EQ(d.elements.size(), 2u);
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].kind, deck::SectionKind::Beam);
    EXPECT_EQ(d.sections[0].dimension, 1);
    EXPECT_TRUE(d.surfaces.empty());
    EXPECT_TRUE(d.pressures.empty());
    EXPECT_EQ(d.steps.size(), 2u);
    EXPECT_TRUE(d.steps[0].procedure.empty());

    const std::vector<std::string> expected = {
        "model.inp:20: *BEAM SECTION: the section's shape, dimensions and orientation are not "
        "carried; its elements get a line property and the material",
        "model.inp:23: *ORIENTATION is not read; its data lines are skipped",
        "model.inp:25: *SURFACE EMPTY has no data lines; it is skipped",
        "model.inp:27: *FREQUENCY steps are not carried: the step keeps its loads and boundary "
        "conditions but no analysis procedure",
        "model.inp:29: *DLOAD gravity loads (GRAV) are not read; their lines are skipped",
        "model.inp:32: *DLOAD centrifugal loads (CENTRIF) are not read; their lines are skipped",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(DeckFormsTest, OptionsThatAreNotReadAreWarned)
{
    std::vector<std::string> warnings;
    ParseDeckText("model.inp", "*NODE, SYSTEM=C\n1, 1., 90.\n*NODE, SYSTEM=C\n2, 1., 0.\n*NSET, NSET=A, UNSORTED\n1\n",
                  &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"model.inp:1: *NODE: option SYSTEM is not read"}));
}

} // namespace
