// Valid deck forms that the keyword-format solvers accept: empty fields,
// trailing commas, nodes without coordinates, generated sets over gaps in
// the numbering, material tables and elastic types, temperatures, and what
// the reader skips with a warning.
#include "deck_reader/deck.h"
#include "deck_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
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

// A row whose deck must parse; the warnings are not looked at in this table. The check uses ASSERT
// macros, which leave only the lambda, so the loop goes on to the next row after a failure.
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
             // Three nodes show that neither the missing comma after 7 nor the trailing one after
             // 8 draws the next line into the node.
             ASSERT_EQ(d.nodes.size(), 3u);
             for (int i = 0; i < 3; ++i)
                 EXPECT_DOUBLE_EQ(d.nodes[0].xyz[i], 0.0);
             EXPECT_DOUBLE_EQ(d.nodes[1].xyz[0], 0.0);
             EXPECT_DOUBLE_EQ(d.nodes[2].xyz[0], 1.5);
         }},
        {"a trailing comma ends a line, it does not continue it",
         std::string(kBrick) + "*BOUNDARY\n4, 1, ,\n5, 2, 3,\n",
         [](const Deck& d) {
             // Two loads mean that the comma after the first line did not swallow the second. In
             // 4, 1, , the blank last degree of freedom leaves the range at 1 alone; 5, 2, 3,
             // covers 2 and 3, which are given[1] and given[2].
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
             // The brick is element index 0, so the shells are at indices 1 and 2. Each has its
             // four nodes on its line, so the comma at the end asks for no more.
             ASSERT_EQ(d.elements.size(), 3u);
             EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{1, 2, 3, 4}));
             EXPECT_EQ(NodesOf(d, 2), (std::vector<int32_t>{5, 6, 7, 8}));
         }},
        {"a long element continues only while nodes are missing",
         std::string(kBrick) + "*ELEMENT, TYPE=C3D8\n2, 1, 2, 3, 4,\n5, 6, 7, 8\n3, 8, 7, 6, 5, 4, 3, 2, 1,\n",
         [](const Deck& d) {
             // Element 2 has four of its eight nodes on the first line and takes the next line for
             // the rest. Element 3 is complete at node 1, so its trailing comma continues nothing.
             ASSERT_EQ(d.elements.size(), 3u);
             EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
             EXPECT_EQ(d.elements[2].id, 3);
         }},
        {"amplitude pairs are read a line at a time: a time without its amplitude has 0",
         "*AMPLITUDE, NAME=A\n0., 0., 1.,\n2., 2., 4.\n",
         [](const Deck& d) {
             // The first line gives (0, 0) and (1, blank), the second (2, 2) and (4, nothing). If
             // the lines were joined into one list, the blank would shift no field, but the 4
             // shows that a missing value is 0 at a line's end too.
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0., 1., 2., 4.}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{0., 0., 2., 0.}));
         }},
        {"an odd number of amplitude fields: the last time has 0", "*AMPLITUDE, NAME=A\n0, 1, 2\n",
         [](const Deck& d) {
             // The fields pair up as (0, 1) and (2, nothing), and the missing amplitude becomes 0
             // instead of the time being dropped.
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0., 2.}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{1., 0.}));
         }},
        {"a line's amplitude pairs end at a blank time and at the fourth pair",
         "*AMPLITUDE, NAME=A\n0., 1., , 5.\n1., 2., 2., 3., 3., 4., 4., 5., 5., 6.\n",
         [](const Deck& d) {
             // The first line stops at the blank time after (0, 1), so its 5 is lost. The second
             // line holds five pairs, of which the first four are kept and (5, 6) is not.
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0., 1., 2., 3., 4.}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{1., 2., 3., 4., 5.}));
         }},
        {"SHIFTX and SHIFTY move every amplitude pair", "*AMPLITUDE, NAME=A, SHIFTX=0.5, SHIFTY=-1\n0., 0., 1., 2.\n",
         [](const Deck& d) {
             // The shifts are added: times 0 and 1 become 0.5 and 1.5, amplitudes 0 and 2 become
             // -1 and 1.
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0.5, 1.5}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{-1., 1.}));
         }},
        {"an amplitude of another definition is read as pairs, as the solver reads it",
         "*AMPLITUDE, NAME=A, DEFINITION=SMOOTH STEP\n0., 0., 1., 1.\n",
         [](const Deck& d) {
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0., 1.}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{0., 1.}));
         }},
    };
    // A failure is reported with the row's description through the trace, because the check
    // lambdas do not name their row.
    for (const FormCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.check(ParseDeckText("model.inp", c.text));
    }
}

// The deck of text, or nothing where the case's message is the error that
// refuses it (checked here).
std::optional<Deck> ReadUnlessRefused(const std::string& text, bool refused, const char* line, const char* message,
                                      std::vector<std::string>& warnings)
{
    // An accepted text is parsed outside the try block, so an unexpected DeckError leaves the
    // function and fails the test with its own message.
    if (!refused)
        return ParseDeckText("model.inp", text, &warnings);
    try
    {
        ParseDeckText("model.inp", text, &warnings);
        ADD_FAILURE() << line << ": read without an error";
    }
    catch (const deck::DeckError& error)
    {
        // The whole message is compared, with file name and line number, not just its beginning.
        EXPECT_EQ(std::string(error.what()), message) << line;
    }
    return std::nullopt;
}

// A null message means that no warning at all may be given. Otherwise the list must hold exactly
// this one, so a second warning on the same line fails as well.
void ExpectWarning(const std::vector<std::string>& warnings, const char* message, const char* line)
{
    EXPECT_EQ(warnings, message ? std::vector<std::string>{message} : std::vector<std::string>{}) << line;
}

// Most element lines are read straight from their text; every other form
// of the same fields must read as its fields say.
TEST(DeckFormsTest, ElementLinesReadAsTheirFieldsWhateverTheirSpacingAndDigits)
{
    // An empty nodes list marks a line that must be refused, and message is then the error. With
    // nodes given, message is the one warning, or null when the line must read without any.
    struct Case
    {
        const char* line;
        std::vector<int32_t> nodes;  // of element 2, when it is made
        const char* message;         // the warning, or the error when no nodes
    };
    const std::vector<int32_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // The expected warnings count fields, not values: the single trailing comma is silent, while
    // two commas after the eighth node open an empty tenth field and are warned like a ninth node.
    // A repeated node is a warning and keeps the element; a missing, zero, undefined or unreadable
    // node refuses the deck.
    const std::vector<Case> cases = {
        {"2, 1, 2, 3, 4, 5, 6, 7, 8", eight, nullptr},
        {"2,1,2,3,4,5,6,7,8,", eight, nullptr},
        {"2 ,\t1 , 2,3 ,4,  5,6,7,8", eight, nullptr},
        {"2, 1, 2, 3, 4, 5, 6, 7, 8 ,", eight, nullptr},
        {"0000000002, 0000000001, 2, 3, 4, 5, 6, 7, 8", eight, nullptr},
        {"+2, 1, +2, 3, 4, 5, 6, 7, 8", eight, nullptr},
        {"2, 8, 7, 6, 5, 4, 3, 2, 1", {8, 7, 6, 5, 4, 3, 2, 1}, nullptr},
        {"2, 1, 2, 3, 4, 5, 6, 7, 8, 9",
         eight, "model.inp:13: *ELEMENT, TYPE=C3D8: node numbers after the 8 of the type are not read"},
        {"2, 1, 2, 3, 4, 5, 6, 7, 8,,", eight,
         "model.inp:13: *ELEMENT, TYPE=C3D8: node numbers after the 8 of the type are not read"},
        {"2, 1, 2, 3, 4, 5, 6, 7, 1",
         {1, 2, 3, 4, 5, 6, 7, 1}, "model.inp:13: *ELEMENT: an element that names a node more than once is taken as it is"},
        // The solver reads a line without its blanks: 2 3 is node 23.
        {"2, 1, 2 3, 4, 5, 6, 7, 8, 1", {}, "model.inp:13: node 23 is not defined"},
        {"2, 1, , 3, 4, 5, 6, 7, 8", {}, "model.inp:13: node id is missing"},
        {"2, 1, 0, 3, 4, 5, 6, 7, 8", {}, "model.inp:13: node id 0 is not positive"},
        {"2, 1, 2, 3, 4, 5, 6, 7, 1x", {}, "model.inp:13: node id '1x' is not an integer"},
        {"2, 1, 2, 3, 4, 5, 6, 7, 12345678901", {}, "model.inp:13: node id '12345678901' is out of range"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string(kBrick) + "*ELEMENT, TYPE=C3D8\n" + c.line + "\n";
        std::vector<std::string> warnings;
        const std::optional<Deck> read = ReadUnlessRefused(text, c.nodes.empty(), c.line, c.message, warnings);
        if (!read)
            continue;
        const Deck& d = *read;
        ASSERT_EQ(d.elements.size(), 2u) << c.line;
        EXPECT_EQ(d.elements[1].id, 2) << c.line;
        // Index 1 is the tested element, as the brick's own element stands at index 0.
        EXPECT_EQ(NodesOf(d, 1), c.nodes) << c.line;
        EXPECT_EQ(d.TypeOf(d.elements[1]), "C3D8") << c.line;
        ExpectWarning(warnings, c.message, c.line);
    }
}

TEST(DeckFormsTest, NodeLinesReadAsTheirFieldsWhateverTheirSpacingAndDigits)
{
    // An empty xyz marks a line that must be refused. A node at the origin is therefore written as
    // three zeros, not as an empty list.
    struct Case
    {
        const char* line;
        std::vector<double> xyz;  // of node 5, when it is made
        const char* message;      // the warning, or the error when no node
    };
    const std::vector<double> given = {1.5, -2.25, 3e-3};
    // The forms that must give the same three numbers include a D exponent (0.3D-2 is 3e-3), a
    // plus sign, leading zeros and a number without its leading zero. Overflow (1e999) and the
    // word inf are refused, although common number parsers would turn them into infinity.
    const std::vector<Case> cases = {
        {"5, 1.5, -2.25, 3e-3", given, nullptr},
        {"5,1.5,-2.25,3e-3,", given, nullptr},
        {"5 ,\t1.5 , -2.25,  3E-3", given, nullptr},
        {"0000000005, +1.5, -2.25, 0.3D-2", given, nullptr},
        {"+5, 1.5, -2.25, .003", given, nullptr},
        {"5, , -2.25", {0, -2.25, 0}, nullptr},
        {"5,,,", {0, 0, 0}, nullptr},
        {"5", {0, 0, 0}, nullptr},
        {"5, 0.30000000000000004, 1.2345678901234567e-300, -0", {0.30000000000000004, 1.2345678901234567e-300, -0.0},
         nullptr},
        {"5, 1.5, -2.25, 3e-3,,", given, "model.inp:2: *NODE: fields after the third coordinate are not read"},
        {"5, 1.5, -2.25, 3e-3, 4", given, "model.inp:2: *NODE: fields after the third coordinate are not read"},
        // The solver reads a line without its blanks.
        {"5, 1 .5", {1.5, 0, 0}, nullptr},
        {"0 5, 1 .5, - 2.2 5, 3 e-3", given, nullptr},
        {"5, 1e999", {}, "model.inp:2: coordinate '1e999' is not a number"},
        {"5, inf", {}, "model.inp:2: coordinate 'inf' is not a number"},
        {"5x, 1", {}, "model.inp:2: node id '5x' is not an integer"},
        {"0, 1", {}, "model.inp:2: node id 0 is not positive"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("*NODE\n") + c.line + "\n";
        std::vector<std::string> warnings;
        const std::optional<Deck> read = ReadUnlessRefused(text, c.xyz.empty(), c.line, c.message, warnings);
        if (!read)
            continue;
        const Deck& d = *read;
        ASSERT_EQ(d.nodes.size(), 1u) << c.line;
        EXPECT_EQ(d.nodes[0].id, 5) << c.line;
        for (int i = 0; i < 3; ++i)
        {
            // Compared exactly, not within a tolerance: 0.30000000000000004 is the next double
            // after the one 0.3 gives, and a reader that rounds differently would miss it.
            EXPECT_EQ(d.nodes[0].xyz[i], c.xyz[i]) << c.line;
            // Since -0.0 == 0.0 is true, the comparison above cannot see a lost minus sign; the
            // row that ends in -0 needs this one.
            EXPECT_EQ(std::signbit(d.nodes[0].xyz[i]), std::signbit(c.xyz[i])) << c.line;
        }
        ExpectWarning(warnings, c.message, c.line);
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
    // N covers 1 to 10 and keeps the six nodes that exist.
    EXPECT_EQ(d.nsets[d.nsetByName.at("N")].ids, (std::vector<int32_t>{1, 2, 5, 6, 8, 10}));
    // The step of 2 visits 1, 3, 5, 7 and 9, of which 3, 7 and 9 do not exist. The even ids are
    // skipped although 2, 6, 8 and 10 do exist.
    EXPECT_EQ(d.nsets[d.nsetByName.at("ODD")].ids, (std::vector<int32_t>{1, 5}));
    // The step of 3 visits 1, 4, 7 and 10, which all exist as elements. Nodes 4 and 7 do not, so
    // this also shows that an element set is checked against elements, not nodes.
    EXPECT_EQ(d.elsets[d.elsetByName.at("E")].ids, (std::vector<int32_t>{1, 4, 7, 10}));
}

// Looks in the deck's first material. It throws for a missing word, so the test fails with the
// word's id instead of following a null pointer. The reference points into the deck, which must
// outlive it.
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
    // The modulus changes between the rows, so it keeps both values with their temperatures 20 and
    // 400. Poisson's ratio is 0.3 in both rows and is stored as a constant, without temperatures.
    EXPECT_EQ(e.values, (std::vector<double>{200e3, 180e3}));
    EXPECT_EQ(e.temperatures, (std::vector<double>{20., 400.}));
    EXPECT_TRUE(WordOf(two, deck::kWordPoissonRatio).temperatures.empty());
    EXPECT_DOUBLE_EQ(two.materials[0].Value(deck::kWordPoissonRatio), 0.3);
}

TEST(DeckFormsTest, OrthotropicAndAnisotropicElasticityAreTheDatabasesWords)
{
    // The type is the text after TYPE=, and values is how many numbers one row of it holds before
    // the temperature.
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
        // Each value is its own position in the row, so a value found in the wrong word tells
        // where it came from. One number more than the type needs is written, the temperature. For
        // nine constants that is 1 to 8 on the first line and 9, 10 on the second; for 21 it is
        // lines of 8, 8 and 6. A full line ends without a comma, and the row still continues on
        // the next one.
        for (int i = 1; i <= c.values + 1; ++i)
            text += std::to_string(i) + (i % 8 == 0 || i == c.values + 1 ? ".\n" : "., ");
        Deck d = ParseDeckText("model.inp", text);
        EXPECT_EQ(d.materials[0].category, c.category);
        // Equal counts mean that the temperature after the last value did not become a word.
        ASSERT_EQ(d.materials[0].words.size(), c.words.size());
        // For ENGINEERING CONSTANTS the fifth number, nu13, is 5 and must be found in word 13,
        // while the sixth, nu23, is 6 and sits in word 6.
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_DOUBLE_EQ(d.materials[0].Value(c.words[i]), static_cast<double>(i + 1)) << i;
    }
}

TEST(DeckFormsTest, TemperaturesAndHeatTransferSteps)
{
    Deck d = ParseDeckText("model.inp", std::string(kBrick) +
                                            "*BOUNDARY\nNALL, 11, 11, 293.\n*STEP\n*HEAT TRANSFER, STEADY STATE\n"
                                            "0.5, 1., 1e-5, 1., 10.\n*BOUNDARY\n1, 11, , 400.\n1, 1, 3\n*END STEP\n");
    // One load comes from each *BOUNDARY data line; NALL stays one load and is not spread over its
    // eight nodes.
    ASSERT_EQ(d.nodalLoads.size(), 3u);
    EXPECT_EQ(d.nodalLoads[0].kind, deck::NodalKind::Temperature);
    EXPECT_DOUBLE_EQ(d.nodalLoads[0].values[0], 293.);
    EXPECT_EQ(d.nodalLoads[1].kind, deck::NodalKind::Temperature);
    EXPECT_DOUBLE_EQ(d.nodalLoads[1].values[0], 400.);
    // Steps count from 0, so the *BOUNDARY inside the first *STEP belongs to step 0.
    EXPECT_EQ(d.nodalLoads[1].step, 0);
    // The same node's displacement is a load of its own.
    EXPECT_EQ(d.nodalLoads[2].kind, deck::NodalKind::Displacement);
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0].procedure, "HEAT TRANSFER");
    // The procedure line has five numbers, and the count is 4: the fifth is not among the step's
    // data.
    EXPECT_EQ(d.steps[0].staticCount, 4);
    EXPECT_DOUBLE_EQ(d.steps[0].staticData[0], 0.5);
}

TEST(DeckFormsTest, WhatIsSkippedOrReadInPartIsWarnedOnceAKindWithItsLine)
{
    std::vector<std::string> warnings;
    // The deck repeats some skipped things on purpose: two CORIO lines and two *FREQUENCY steps.
    // Each kind may appear once in the warnings, with the line where it came first.
    Deck d = ParseDeckText(
        "model.inp",
        std::string(kBrick) +  // lines 1 to 11
            "*NODE\n9, 0, 0, 2\n10, 1, 0, 2\n*ELEMENT, TYPE=B31, ELSET=BEAMS\n2, 9, 10\n"  // 12 to 16
            "*MATERIAL, NAME=M\n*ELASTIC\n1., 0.3\n"                                      // 17 to 19
            "*BEAM SECTION, ELSET=BEAMS, MATERIAL=M, SECTION=RECT\n1., 2.\n0., 0., -1.\n"  // 20 to 22
            "*ORIENTATION, NAME=O\n1., 0., 0., 0., 1., 0.\n"                             // 23, 24
            "*SURFACE, NAME=EMPTY\n"                                                      // 25
            "*STEP\n*FREQUENCY\n10\n*DLOAD\nEALL, CORIO, 10., 0., 0., 0., 0., 0., 1.\n"   // 26 to 30
            "EALL, CORIO, 10., 0., 0., 0., 0., 0., 1.\n*DLOAD\nEALL, BX, 100.\n"
            "*END STEP\n*STEP\n*FREQUENCY\n5\n*END STEP\n",
        &warnings);
    EXPECT_EQ(d.nodes.size(), 10u);
    EXPECT_EQ(d.elements.size(), 2u);
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].kind, deck::SectionKind::Beam);
    // A beam's section is a line property, and its two RECT numbers stay in the deck's order.
    EXPECT_EQ(d.sections[0].dimension, 1);
    EXPECT_EQ(d.sections[0].shape, "RECT");
    EXPECT_EQ(d.sections[0].dimensions, (std::vector<double>{1., 2.}));
    EXPECT_TRUE(d.surfaces.empty());
    EXPECT_TRUE(d.pressures.empty());
    EXPECT_EQ(d.steps.size(), 2u);
    // The step itself is kept, as the count of two above shows; its procedure is left empty.
    EXPECT_TRUE(d.steps[0].procedure.empty());

    const std::vector<std::string> expected = {
        "model.inp:25: *SURFACE EMPTY has no data lines; it is skipped",
        "model.inp:27: *FREQUENCY steps are not carried: the step keeps its loads and boundary "
        "conditions but no analysis procedure",
        "model.inp:29: *DLOAD Coriolis loads (CORIO) are not read; their lines are skipped",
        "model.inp:32: *DLOAD body force loads (BX) are not read; their lines are skipped",
    };
    // Compared as a whole list, so the warnings must also come in the order of their lines. The
    // beam section and the unused orientation must give none.
    EXPECT_EQ(warnings, expected);
}

TEST(DeckFormsTest, OptionsThatAreNotReadAreWarned)
{
    std::vector<std::string> warnings;
    ParseDeckText("model.inp", "*NODE, SYSTEM=C\n1, 1., 90.\n*NODE, SYSTEM=C\n2, 1., 0.\n*NSET, NSET=A, UNSORTED\n1\n",
                  &warnings);
    // The second *NODE with SYSTEM adds no second warning, and UNSORTED on the *NSET draws none.
    EXPECT_EQ(warnings, (std::vector<std::string>{"model.inp:1: *NODE: option SYSTEM is not read"}));
}

// The constructs the solvers read that the import has a form for, each as
// the reader maps it, with what it says of what is not carried.
struct ConstructCase
{
    const char* what;
    std::string text;
    std::function<void(const Deck&)> check;
    // The complete list in order; an empty one means that the deck must read without a warning.
    std::vector<std::string> warnings;
};

const char* const kSquare = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n";  // lines 1 to 5

// A composite S4 section over the unit square in the x-y plane whose first
// ply names orientation O, defined by orientation.
std::string PlyDeck(const std::string& orientation)
{
    return std::string(kSquare) + "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n" + orientation +
           "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n1., 1., 0.3, 1., 1., 1.\n"
           "*SHELL SECTION, ELSET=P, COMPOSITE\n0.1, 3, PLY, O\n";
}

// Gives -1 when there is no ply to read, an angle that no test here expects, so a missing ply
// fails the comparison without an access past the end.
double FirstPlyAngle(const Deck& d)
{
    EXPECT_EQ(d.sections.size(), 1u);
    return d.sections.empty() || d.sections[0].plies.empty() ? -1.0 : d.sections[0].plies[0].angle;
}

TEST(DeckFormsTest, ConstructsTheSolversReadAreMappedOrSkippedWithAWarning)
{
    const std::vector<ConstructCase> cases = {
        {"springs and masses are points and bars; their properties are not carried",
         std::string(kSquare) + "*ELEMENT, TYPE=SPRINGA, ELSET=S\n1, 1, 2\n*ELEMENT, TYPE=MASS, ELSET=M\n2, 3\n"
                                "*SPRING, ELSET=S\n\n100.\n*MASS, ELSET=M\n1.\n",
         [](const Deck& d) {
             ASSERT_EQ(d.elements.size(), 2u);
             EXPECT_EQ(d.elements[0].shape, 2u);
             EXPECT_EQ(d.elements[1].shape, 1u);
             EXPECT_EQ(d.elements[1].dimension, 0);
             EXPECT_TRUE(d.sections.empty());
         },
         {"model.inp:10: *SPRING: the property of its elements is not carried; its data lines are skipped",
          "model.inp:13: *MASS: the property of its elements is not carried; its data lines are skipped"}},
        {"a membrane section is a thickness and a material",
         std::string(kSquare) + "*ELEMENT, TYPE=M3D4R, ELSET=M\n1, 1, 2, 3, 4\n*MATERIAL, NAME=A\n*ELASTIC\n1., 0.3\n"
                                "*MEMBRANE SECTION, ELSET=M, MATERIAL=A\n0.25\n",
         [](const Deck& d) {
             ASSERT_EQ(d.sections.size(), 1u);
             // A membrane has no kind of its own and is stored as a shell section.
             EXPECT_EQ(d.sections[0].kind, deck::SectionKind::Shell);
             EXPECT_TRUE(d.sections[0].hasThickness);
             EXPECT_DOUBLE_EQ(d.sections[0].thickness, 0.25);
             EXPECT_EQ(d.sections[0].materialIndex, 0);
         },
         {}},
        {"a truss's solid section is a line property with its area",
         std::string(kSquare) + "*ELEMENT, TYPE=T3D2, ELSET=T\n1, 1, 2\n*SOLID SECTION, ELSET=T, MATERIAL=a\n0.01\n"
                                "*MATERIAL, NAME=A\n*ELASTIC\n1., 0.3\n",
         [](const Deck& d) {
             ASSERT_EQ(d.sections.size(), 1u);
             EXPECT_EQ(d.sections[0].dimension, 1);
             EXPECT_TRUE(d.sections[0].hasThickness);
             EXPECT_DOUBLE_EQ(d.sections[0].thickness, 0.01);
             // The section names a before *MATERIAL defines A, so the index is found after the
             // whole deck is read and without regard to case.
             EXPECT_EQ(d.sections[0].materialIndex, 0);
         },
         {}},
        {"a material's thermal options: a reference temperature, a type, more directions than its elasticity",
         "*MATERIAL, NAME=A\n*ELASTIC\n1., 0.3\n*EXPANSION, ZERO=20.\n10e-6, 20.\n12e-6, 400.\n"
         "*CONDUCTIVITY, TYPE=CUBIC\n50.\n*EXPANSION, TYPE=ORTHO, ZERO=20.\n1e-6, 2e-6, 3e-6\n",
         [](const Deck& d) {
             ASSERT_EQ(d.materials.size(), 1u);
             EXPECT_EQ(d.materials[0].category, deck::kIsotropic);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordConductivity), 50.);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordExpansion + 2), 3e-6);
         },
         {"model.inp:4: *EXPANSION: ZERO= (the reference temperature) is not carried; the coefficients over "
          "temperature are taken about 0",
          "model.inp:7: *CONDUCTIVITY, TYPE=CUBIC is read as TYPE=ISO, as the solver reads it",
          "model.inp:9: *EXPANSION: thermal coefficients of more directions than the material's *ELASTIC are kept "
          "in their words; the material keeps the *ELASTIC's directionality"}},
        {"a beam section's lines after its direction",
         std::string(kSquare) + "*ELEMENT, TYPE=B31, ELSET=B\n1, 1, 2\n*MATERIAL, NAME=A\n*ELASTIC\n1., 0.3\n"
                                "*BEAM SECTION, ELSET=B, MATERIAL=A, SECTION=CIRC\n0.1\n1., 0., 0.\n0., 1., 0.\n",
         [](const Deck& d) {
             ASSERT_EQ(d.sections.size(), 1u);
             // The deck gives one number for CIRC, and the section holds it twice.
             EXPECT_EQ(d.sections[0].dimensions, (std::vector<double>{0.1, 0.1}));
             EXPECT_DOUBLE_EQ(d.sections[0].direction[0], 1.);
         },
         {"model.inp:14: *BEAM SECTION: lines after the section direction are not read"}},
        {"plies name materials defined later, in another case",
         std::string(kSquare) + "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n*SHELL SECTION, ELSET=P, COMPOSITE\n"
                                "0.1, 3, carbon, 0.\n0.1, 3, Glass, 90.\n*MATERIAL, NAME=GLASS\n*ELASTIC\n1., 0.3\n"
                                "*MATERIAL, NAME=Carbon\n*ELASTIC\n1., 0.3\n",
         [](const Deck& d) {
             ASSERT_EQ(d.sections.size(), 1u);
             ASSERT_EQ(d.sections[0].plies.size(), 2u);
             // Indices follow the order of the *MATERIAL keywords: GLASS comes first and is 0,
             // Carbon second and is 1. The plies name them in the opposite order and in other
             // letter cases.
             EXPECT_EQ(d.sections[0].plies[0].materialIndex, 1);
             EXPECT_EQ(d.sections[0].plies[1].materialIndex, 0);
         },
         {}},
        {"a node-based surface is a node set; a contact pair on it is skipped",
         std::string(kSquare) + "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n*NSET, NSET=EDGE\n1, 2\n"
                                "*SURFACE, NAME=TIPS, TYPE=NODE\nEDGE, 1.\n4\n*SURFACE, NAME=FACE\nP, S1\n"
                                "*CONTACT PAIR\nTIPS, FACE\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nsets.size(), 2u);
             EXPECT_EQ(d.nsets[1].name, "TIPS");
             // Nodes 1 and 2 come from the set EDGE and 4 from its own data line. The
             // element-based FACE remains a surface; the pair is dropped because one of its two
             // sides is TIPS.
             EXPECT_EQ(d.nsets[1].ids, (std::vector<int32_t>{1, 2, 4}));
             EXPECT_EQ(d.surfaces.size(), 1u);
             EXPECT_TRUE(d.contactPairs.empty());
         },
         {"model.inp:16: *CONTACT PAIR with a node-based surface (*SURFACE, TYPE=NODE) is not carried; the pair "
          "is skipped"}},
        {"a node-based surface takes its node sets as the whole deck makes them, as the solver reads surfaces "
         "after every set",
         std::string(kSquare) + "*SURFACE, NAME=TIPS, TYPE=NODE\nEDGE\n*NSET, NSET=EDGE\n1, 2\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nsets.size(), 2u);
             // TIPS stands after EDGE although its keyword comes first in the deck, since it can
             // be filled only once the sets it names are complete.
             EXPECT_EQ(d.nsets[1].name, "TIPS");
             EXPECT_EQ(d.nsets[1].ids, (std::vector<int32_t>{1, 2}));
         },
         {}},
        {"a node-based surface with a node set's name is not a group of its own",
         std::string(kSquare) + "*NSET, NSET=EDGE\n1, 2\n*SURFACE, NAME=edge, TYPE=NODE\n3\n",
         [](const Deck& d) {
             // The names edge and EDGE count as the same. The existing set wins and is left
             // unchanged: node 3 is not added to it.
             ASSERT_EQ(d.nsets.size(), 1u);
             EXPECT_EQ(d.nsets[0].ids, (std::vector<int32_t>{1, 2}));
         },
         {"model.inp:8: *SURFACE edge, TYPE=NODE has the name of a node set; it is not made a group"}},
        {"a node line with an empty field and one past z",
         "*NODE\n21, 0.75, 1.0, ,0.0\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nodes.size(), 1u);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[0], 0.75);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[1], 1.0);
             // The blank is the third coordinate, so z is 0 because nothing was given; the written
             // 0.0 is a fourth field, which causes the warning.
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[2], 0.0);
         },
         {"model.inp:2: *NODE: fields after the third coordinate are not read"}},
        {"degree of freedom 0 is the temperature",
         std::string(kSquare) + "*BOUNDARY\n1, 0, 0, 300.\n2, 0\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nodalLoads.size(), 2u);
             for (const deck::NodalLoad& load : d.nodalLoads)
                 EXPECT_EQ(load.kind, deck::NodalKind::Temperature);
             EXPECT_DOUBLE_EQ(d.nodalLoads[0].values[0], 300.0);
             EXPECT_DOUBLE_EQ(d.nodalLoads[1].values[0], 0.0);
         },
         {}},
        {"a node set's undefined nodes are skipped",
         std::string(kSquare) + "*NSET, NSET=A\n1, 7, 2, 8\n*NSET, NSET=B\nA, 3\n",
         [](const Deck& d) {
             ASSERT_EQ(d.nsets.size(), 2u);
             // Nodes 7 and 8 are both dropped, but the warning names just the first. Set B copies
             // what is left of A and adds 3, without a warning of its own.
             EXPECT_EQ(d.nsets[0].ids, (std::vector<int32_t>{1, 2}));
             EXPECT_EQ(d.nsets[1].ids, (std::vector<int32_t>{1, 2, 3}));
         },
         {"model.inp:7: *NSET A lists nodes that are not defined (the first 7); they are skipped"}},
    };
    for (const ConstructCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        c.check(ParseDeckText("model.inp", c.text, &warnings));
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(DeckFormsTest, APlyAngleComesFromItsOrientationProjectedOntoTheShell)
{
    struct AngleCase
    {
        const char* what;
        std::string orientation;
        double angle;
    } cases[] = {
        {"local 1-axis along the diagonal", "*ORIENTATION, NAME=O\n1., 1., 0., -1., 1., 0.\n", 45.0},
        {"turned about the normal", "*ORIENTATION, NAME=o\n1., 0., 0., 0., 1., 0.\n3, 30.\n", 30.0},
        {"a point c as the origin", "*ORIENTATION, NAME=O\n1., 2., 0., 0., 3., 0., 1., 1., 0.\n", 90.0},
        {"an axis out of the shell's plane", "*ORIENTATION, NAME=O\n1., 0., 1., 0., 1., 0.\n", 0.0},
        {"the default system turned about the 1-axis", "*ORIENTATION, NAME=O\n0., -1., 0., 0., 0., 1.\n", -90.0},
    };
    for (const AngleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        // The orientation may also come after the section.
        for (bool after : {false, true})
        {
            // The same rows are read in both orders, so the angle cannot depend on the orientation
            // being known when the ply line is read.
            std::string text = PlyDeck(after ? "" : c.orientation) + (after ? c.orientation : "");
            EXPECT_NEAR(FirstPlyAngle(ParseDeckText("model.inp", text, &warnings)), c.angle, 1e-9);
            // The index is evaluated only when the check fails, and then the list has an entry.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        }
    }
}

// On a shell out of the x-y plane (normal (1, -1, 1)) the solver gives a
// ply without an orientation global x projected onto the shell, as it does
// for an orientation of global x: both are angle 0; the shell's first edge
// lies 30 degrees from it.
TEST(DeckFormsTest, APlyAngleOnATiltedShellIsMeasuredFromGlobalXProjected)
{
    // Global x less its part along (1, -1, 1) is (2, 1, -1)/3. The first edge is (1, 1, 0), and
    // the cosine between them is 0.866, hence 30 degrees in the last row.
    struct AngleCase
    {
        const char* what;
        std::string orientation, plyEnd;
        double angle;
    } cases[] = {
        {"no orientation", "", "", 0.0},
        {"global x", "*ORIENTATION, NAME=O\n1., 0., 0., 0., 1., 0.\n", ", O", 0.0},
        {"along the first edge", "*ORIENTATION, NAME=O\n1., 1., 0., -1., 1., 2.\n", ", O", 30.0},
    };
    // ccx 2.20 still projects global x where the normal lies 0.01 degrees
    // from it (its bound is about 0.002 degrees, not the 0.1 its manual
    // gives): global z is then -90 degrees from it.
    const std::string nearX = "*NODE\n1, 0, 0, 0\n2, -1.74532925e-4, 0.99999998477, 0\n"
                              "3, -1.74532925e-4, 0.99999998477, 1\n4, 0, 0, 1\n"
                              "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n*ORIENTATION, NAME=O\n0., 0., 1., 0., 1., 0.\n"
                              "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n1., 1., 0.3, 1., 1., 1.\n"
                              "*SHELL SECTION, ELSET=P, COMPOSITE\n0.1, 3, PLY, O\n";
    std::vector<std::string> warnings;
    // The normal is about (1, 1.745e-4, 0), so what is left of x in the plane points along -y, and
    // z lies -90 degrees from that about the normal. The projection is only about 1.7e-4 long,
    // which makes rounding weigh more; the tolerance is wider than the 1e-9 used below.
    EXPECT_NEAR(FirstPlyAngle(ParseDeckText("model.inp", nearX, &warnings)), -90.0, 1e-6);
    EXPECT_TRUE(warnings.empty());
    for (const AngleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text = "*NODE\n1, 0, 0, 0\n2, 1, 1, 0\n3, 0.5, 1.5, 1\n4, -0.5, 0.5, 1\n"
                                 "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n" +
                                 c.orientation +
                                 "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n1., 1., 0.3, 1., 1., 1.\n"
                                 "*SHELL SECTION, ELSET=P, COMPOSITE\n0.1, 3, PLY" +
                                 c.plyEnd + "\n";
        std::vector<std::string> warnings;
        EXPECT_NEAR(FirstPlyAngle(ParseDeckText("model.inp", text, &warnings)), c.angle, 1e-9);
        EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
}

// ccx 2.20 gives a ply that names no orientation the one the ply before it
// named: the second ply lies at 30 degrees too; a ply's own angle stays.
TEST(DeckFormsTest, APlyWithoutAnOrientationTakesThatOfThePlyBefore)
{
    // The first ply, from PlyDeck, names O. The second and fourth name nothing, the fourth with a
    // trailing comma, and the third gives the number 0.
    const std::string text = PlyDeck("*ORIENTATION, NAME=O\n1., 0., 0., 0., 1., 0.\n3, 30.\n") +
                             "0.2, 3, PLY\n0.1, 3, PLY, 0.\n0.1, 3, PLY,\n";
    std::vector<std::string> warnings;
    const Deck d = ParseDeckText("model.inp", text, &warnings);
    ASSERT_EQ(d.sections.size(), 1u);
    ASSERT_EQ(d.sections[0].plies.size(), 4u);
    // The fourth ply is back at 30 although the one before it has 0: a number applies to its own
    // ply and does not replace the orientation named last.
    const double expected[] = {30.0, 30.0, 0.0, 30.0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(d.sections[0].plies[i].angle, expected[i], 1e-9) << i;
    EXPECT_TRUE(warnings.empty());
}

// Before any ply names one, the section's ORIENTATION= is the plies'.
TEST(DeckFormsTest, PliesWithoutAnOrientationTakeTheSections)
{
    const std::string text = std::string(kSquare) + "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n"
                             "*ORIENTATION, NAME=O\n1., 0., 0., 0., 1., 0.\n3, 30.\n"
                             "*ORIENTATION, NAME=Q\n0., 1., 0., -1., 0., 0.\n"
                             "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n1., 1., 0.3, 1., 1., 1.\n"
                             "*SHELL SECTION, ELSET=P, COMPOSITE, ORIENTATION=O\n0.1, 3, PLY\n0.1, 3, PLY, Q\n"
                             "0.1, 3, PLY\n";
    std::vector<std::string> warnings;
    const Deck d = ParseDeckText("model.inp", text, &warnings);
    ASSERT_EQ(d.sections.size(), 1u);
    ASSERT_EQ(d.sections[0].plies.size(), 3u);
    // The first ply takes the section's O, 30 degrees. The second names Q, whose 1-axis is global
    // y, hence 90, and the third follows that ply rather than the section.
    const double expected[] = {30.0, 90.0, 90.0};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(d.sections[0].plies[i].angle, expected[i], 1e-9) << i;
    EXPECT_TRUE(warnings.empty()) << warnings[0];
}

TEST(DeckFormsTest, APlyAngleThatIsNotOneAngleIsZeroWithAWarning)
{
    const std::string warning = "*SHELL SECTION, COMPOSITE: the ply angle of orientation O is not one angle on "
                                "these shells; the ply gets the angle 0";
    // Each entry is two lines long, which keeps the ply at model.inp:14 for all of them. A
    // cylindrical system turns from place to place, an axis along the normal has no projection,
    // and two numbers do not define a system.
    const std::vector<std::string> orientations = {
        "*ORIENTATION, NAME=O, SYSTEM=CYLINDRICAL\n0., 0., 0., 0., 0., 1.\n",
        "*ORIENTATION, NAME=O\n0., 0., 1., 1., 0., 0.\n",  // the 1-axis is the shell's normal
        "*ORIENTATION, NAME=O\n1., 0.\n",
    };
    for (const std::string& orientation : orientations)
    {
        SCOPED_TRACE(orientation);
        std::vector<std::string> warnings;
        // Compared exactly, as the angle here is a set 0 and not the outcome of a projection.
        EXPECT_EQ(FirstPlyAngle(ParseDeckText("model.inp", PlyDeck(orientation), &warnings)), 0.0);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "model.inp:14: " + warning);
    }
    // A folded pair of shells sees the axis at two angles.
    std::vector<std::string> warnings;
    // Element 1 lies in the x-y plane, where the axis (1, 1, 1) projects to (1, 1, 0), 45 degrees
    // from x. Element 2 stands in the y-z plane with x as its normal, so x itself has no
    // projection there to measure from. Both share one section, which can hold a single angle per
    // ply. The two extra nodes and the second element move the ply line to 17.
    std::string folded = std::string(kSquare) + "5, 0, 0, 1\n6, 0, 1, 1\n*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n"
                         "2, 1, 4, 6, 5\n*ORIENTATION, NAME=O\n1., 1., 1., 0., 1., 0.\n"
                         "*MATERIAL, NAME=PLY\n*ELASTIC\n1., 0.3\n*SHELL SECTION, ELSET=P, COMPOSITE\n0.1, 3, PLY, O\n";
    EXPECT_EQ(FirstPlyAngle(ParseDeckText("model.inp", folded, &warnings)), 0.0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "model.inp:17: " + warning);
}

} // namespace
