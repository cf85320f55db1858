// The keyword-deck parser: each keyword, includes, comments, continuations,
// generated sets and the errors it reports with file and line.
#include "deck_reader/deck.h"

#include "support/temp_dir.h"
#include "deck_nodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::DeckError;
using deck::ParseDeckFile;
using deck::ParseDeckText;

const char* const kTwoBricks =
    "*NODE, NSET=NALL\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "9, 2, 0, 0\n10, 2, 1, 0\n11, 2, 0, 1\n12, 2, 1, 1\n"
    "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
    "1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "2, 2, 9, 10, 3, 6, 11, 12, 7\n";

// The rest is put straight after the last element line, so it has to begin with a keyword line; a
// data line there would be taken as one more element.
std::string WithBricks(const std::string& rest)
{
    return std::string(kTwoBricks) + rest;
}

// The map's keys are in upper case whatever the deck wrote, so the caller passes upper case; the
// set itself keeps the deck's spelling in its name. A missing name throws std::out_of_range, which
// the handlers for DeckError below don't catch. The result points into the deck, which must
// outlive it.
const deck::Set& NodeSet(const Deck& d, const std::string& upperName)
{
    return d.nsets.at(d.nsetByName.at(upperName));
}

// The same lookup for element sets, which have a map of their own: a node set and an element set
// are looked up apart even under one name.
const deck::Set& ElementSet(const Deck& d, const std::string& upperName)
{
    return d.elsets.at(d.elsetByName.at(upperName));
}

// Gives the whole message of a refused deck, or "(no error)" for one that is read, so that a deck
// accepted by mistake shows up as a plain mismatch of strings. The name model.inp is only a label
// that comes back at the head of each message; no file is opened under it. Exceptions of other
// types pass through.
std::string ErrorOf(const std::string& text)
{
    try
    {
        ParseDeckText("model.inp", text);
    }
    catch (const DeckError& error)
    {
        return error.what();
    }
    return "(no error)";
}

TEST(DeckParserTest, NodesAndElements)
{
    Deck d = ParseDeckText("model.inp", kTwoBricks);
    ASSERT_EQ(d.nodes.size(), 12u);
    // Nodes are kept in the order of the deck, and an id is not an index: the ninth node line is
    // at index 8.
    EXPECT_EQ(d.nodes[8].id, 9);
    EXPECT_DOUBLE_EQ(d.nodes[8].xyz[0], 2.0);
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_EQ(d.elements[1].id, 2);
    EXPECT_EQ(d.TypeOf(d.elements[1]), "C3D8");
    // The shape is not the node count: the elements with 20 nodes further down have shape 8 as
    // well.
    EXPECT_EQ(d.elements[1].shape, 8u);
    EXPECT_EQ(d.elements[1].dimension, 3);
    // The ids come back in the order of the data line, not sorted, since the order says which
    // corner is which.
    EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{2, 9, 10, 3, 6, 11, 12, 7}));
    // NSET= on *NODE and ELSET= on *ELEMENT gather what their data lines define, without a *NSET
    // or *ELSET block.
    EXPECT_EQ(NodeSet(d, "NALL").ids.size(), 12u);
    EXPECT_EQ(ElementSet(d, "EALL").ids, (std::vector<int32_t>{1, 2}));
}

// One small deck and the checks of the part it fills. A failed ASSERT inside a check returns from
// that function alone, so the cases after it still run; that also is why the checks return void.
struct KeywordCase
{
    const char* what;
    std::string text;
    std::function<void(const Deck&)> check;
};

TEST(DeckParserTest, EachKeywordFillsItsPartOfTheDeck)
{
    const std::vector<KeywordCase> cases = {
        {"node with two coordinates", "*NODE\n7, 1.5, -2\n",
         [](const Deck& d) {
             // The size is asserted first because indexing an empty vector is undefined and could
             // end the whole test program. The line gives two coordinates, and the third becomes
             // 0.
             ASSERT_EQ(d.nodes.size(), 1u);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[1], -2.0);
             EXPECT_DOUBLE_EQ(d.nodes[0].xyz[2], 0.0);
         }},
        {"fortran exponent", "*NODE\n1, 1.5D3, 2e-1, 0.\n",
         [](const Deck& d) { EXPECT_DOUBLE_EQ(d.nodes[0].xyz[0], 1500.0); }},
        {"node set of ids and sets", WithBricks("*NSET, NSET=A\n1, 2\n*NSET, NSET=B\nA, 9, 2\n"),
         [](const Deck& d) { EXPECT_EQ(NodeSet(d, "B").ids, (std::vector<int32_t>{1, 2, 9})); }},
        {"generated element set", WithBricks("*ELSET, ELSET=E, GENERATE\n1, 2\n"),
         [](const Deck& d) { EXPECT_EQ(ElementSet(d, "E").ids, (std::vector<int32_t>{1, 2})); }},
        {"generated node set with step", WithBricks("*NSET, NSET=N, GENERATE\n1, 9, 4\n"),
         [](const Deck& d) { EXPECT_EQ(NodeSet(d, "N").ids, (std::vector<int32_t>{1, 5, 9})); }},
        {"material", "*MATERIAL, NAME=Steel\n*ELASTIC\n210000, 0.3\n*DENSITY\n7.8e-9\n",
         [](const Deck& d) {
             // *ELASTIC and *DENSITY name no material; they fill the one that the last *MATERIAL
             // opened.
             ASSERT_EQ(d.materials.size(), 1u);
             EXPECT_EQ(d.materials[0].name, "Steel");
             EXPECT_TRUE(d.materials[0].hasElastic);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordYoungsModulus), 210000.0);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordPoissonRatio), 0.3);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordDensity), 7.8e-9);
         }},
        {"solid section",
         WithBricks("*MATERIAL, NAME=M\n*ELASTIC\n1, 0\n*SOLID SECTION, ELSET=EALL, MATERIAL=M\n"),
         [](const Deck& d) {
             ASSERT_EQ(d.sections.size(), 1u);
             EXPECT_EQ(d.sections[0].kind, deck::SectionKind::Solid);
             EXPECT_EQ(d.sections[0].dimension, 3);
             // The section refers to its material by its place in the deck's list, not by name.
             EXPECT_EQ(d.sections[0].materialIndex, 0);
         }},
        {"shell section",
         "*NODE\n1,0,0\n2,1,0\n3,1,1\n4,0,1\n*ELEMENT, TYPE=S4R, ELSET=P\n1, 1, 2, 3, 4\n"
         "*MATERIAL, NAME=M\n*ELASTIC\n1, 0\n*SHELL SECTION, ELSET=P, MATERIAL=M\n2.5\n",
         [](const Deck& d) {
             // A shell section takes its thickness from the data line after it, and has dimension
             // 2 where the solid section above has 3.
             ASSERT_EQ(d.sections.size(), 1u);
             EXPECT_EQ(d.sections[0].kind, deck::SectionKind::Shell);
             EXPECT_EQ(d.sections[0].dimension, 2);
             EXPECT_DOUBLE_EQ(d.sections[0].thickness, 2.5);
         }},
        {"boundary by range and value",
         WithBricks("*NSET, NSET=FIX\n1, 4\n*BOUNDARY\nFIX, 1, 3\n5, 2, 2, 0.5\n"),
         [](const Deck& d) {
             // Degrees of freedom count from 1 in the deck and from 0 in the arrays: "FIX, 1, 3"
             // sets given[0] to given[2], and "5, 2, 2, 0.5" sets given[1] with the value 0.5. A
             // target is either a set, kept by index, or a single node, kept by id.
             ASSERT_EQ(d.nodalLoads.size(), 2u);
             const auto& fix = d.nodalLoads[0];
             EXPECT_EQ(fix.kind, deck::NodalKind::Displacement);
             EXPECT_EQ(fix.target.setIndex, d.nsetByName.at("FIX"));
             EXPECT_TRUE(fix.given[0] && fix.given[1] && fix.given[2]);
             EXPECT_FALSE(fix.given[3] || fix.given[4] || fix.given[5]);
             const auto& one = d.nodalLoads[1];
             EXPECT_EQ(one.target.node, 5);
             EXPECT_TRUE(one.given[1]);
             EXPECT_DOUBLE_EQ(one.values[1], 0.5);
             EXPECT_FALSE(one.given[0]);
         }},
        {"boundary type word", WithBricks("*BOUNDARY\n1, ENCASTRE\n2, xsymm\n"),
         [](const Deck& d) {
             // A type word stands for a group of degrees of freedom. ENCASTRE holds all six;
             // XSYMM, here in lower case, holds 1, 5 and 6, which are the indexes 0, 4 and 5.
             ASSERT_EQ(d.nodalLoads.size(), 2u);
             for (bool given : d.nodalLoads[0].given)
                 EXPECT_TRUE(given);
             EXPECT_TRUE(d.nodalLoads[1].given[0] && d.nodalLoads[1].given[4] &&
                         d.nodalLoads[1].given[5]);
             EXPECT_FALSE(d.nodalLoads[1].given[1]);
         }},
        {"point loads on one target merge", WithBricks("*CLOAD\n9, 1, 10.\n9, 3, -5.\n10, 3, 1\n"),
         [](const Deck& d) {
             // Three lines make two loads: both lines on node 9 go into one entry, 10 in direction
             // 1 and -5 in direction 3. Direction 2 was named by neither, so it stays not given,
             // which is not the same as given with 0.
             ASSERT_EQ(d.nodalLoads.size(), 2u);
             EXPECT_EQ(d.nodalLoads[0].kind, deck::NodalKind::Force);
             EXPECT_DOUBLE_EQ(d.nodalLoads[0].values[0], 10.0);
             EXPECT_DOUBLE_EQ(d.nodalLoads[0].values[2], -5.0);
             EXPECT_FALSE(d.nodalLoads[0].given[1]);
         }},
        {"face pressure on solids", WithBricks("*DLOAD\nEALL, P2, 3.5\n"),
         [](const Deck& d) {
             ASSERT_EQ(d.pressures.size(), 1u);
             EXPECT_EQ(d.pressures[0].face, 2);
             // The kind is 1 for pressure on the face of a solid and 2 for pressure on the edge of
             // a planar element, as the next case shows; the label P2 or P3 alone doesn't tell the
             // two apart.
             EXPECT_EQ(d.pressures[0].applicationKind, 1);
             EXPECT_EQ(d.pressures[0].dimension, 3);
             EXPECT_DOUBLE_EQ(d.pressures[0].magnitude, 3.5);
         }},
        {"edge pressure on planar elements",
         "*NODE\n1,0,0\n2,1,0\n3,1,1\n4,0,1\n*ELEMENT, TYPE=CPS4\n1, 1, 2, 3, 4\n*DLOAD\n1, P3, 2\n",
         [](const Deck& d) {
             EXPECT_EQ(d.pressures[0].applicationKind, 2);
             // The target was a number, so the element's id is kept; the case before names a set
             // instead.
             EXPECT_EQ(d.pressures[0].element, 1);
             EXPECT_EQ(d.pressures[0].face, 3);
         }},
        {"equation over two lines", WithBricks("*EQUATION\n3\n1, 1, 2., 2, 1, -1.,\n9, 1, -1.\n"),
         [](const Deck& d) {
             // The first data line gives the number of terms, and the reader takes node, degree of
             // freedom and coefficient until it has that many. Two terms stand on the first line
             // and the third on the next; the comma at the end of the first adds no empty term.
             ASSERT_EQ(d.equations.size(), 1u);
             ASSERT_EQ(d.equations[0].terms.size(), 3u);
             EXPECT_EQ(d.equations[0].terms[2].node, 9);
             EXPECT_DOUBLE_EQ(d.equations[0].terms[0].coefficient, 2.0);
         }},
        {"two equations in one block", WithBricks("*EQUATION\n2\n1, 1, 1., 2, 1, -1.\n2\n1, 2, 1., 2, 2, -1.\n"),
         [](const Deck& d) { EXPECT_EQ(d.equations.size(), 2u); }},
        {"amplitude", "*AMPLITUDE, NAME=Ramp\n0., 0., 1., 1.\n2., 0.5\n",
         [](const Deck& d) {
             // Values come as pairs of time and value, with any number of pairs to a line: here
             // (0, 0) and (1, 1), then (2, 0.5).
             ASSERT_EQ(d.amplitudes.size(), 1u);
             EXPECT_EQ(d.amplitudes[0].times, (std::vector<double>{0, 1, 2}));
             EXPECT_EQ(d.amplitudes[0].values, (std::vector<double>{0, 1, 0.5}));
         }},
        {"load with amplitude", WithBricks("*AMPLITUDE, NAME=R\n0, 0, 1, 1\n*CLOAD, AMPLITUDE=r\n9, 1, 1\n"),
         [](const Deck& d) { EXPECT_EQ(d.nodalLoads[0].amplitudeIndex, 0); }},
        {"contact pair",
         WithBricks("*SURFACE, NAME=S1\n1, S2\n*SURFACE, NAME=S2, TYPE=ELEMENT\nEALL, S4\n"
                    "*CONTACT PAIR, INTERACTION=Glue\nS1, S2\n"),
         [](const Deck& d) {
             // The first surface on the line is the slave and the second the master; both are
             // indexes into the deck's surfaces.
             ASSERT_EQ(d.contactPairs.size(), 1u);
             EXPECT_EQ(d.contactPairs[0].slave, 0);
             EXPECT_EQ(d.contactPairs[0].master, 1);
             // The set is resolved to its elements, and elements and faces run in parallel: one
             // label S4 on a set of two bricks gives the face 4 twice.
             EXPECT_EQ(d.surfaces[1].elements, (std::vector<int32_t>{1, 2}));
             EXPECT_EQ(d.surfaces[1].faces, (std::vector<int>{4, 4}));
         }},
        {"steps",
         WithBricks("*BOUNDARY\n1, 1, 3\n*STEP, NAME=Load, NLGEOM, INC=50\n*STATIC\n0.1, 1.0\n"
                    "*CLOAD\n9, 3, 1\n*END STEP\n*STEP\n*STATIC\n*END STEP\n"),
         [](const Deck& d) {
             // INC= becomes the limit of increments, and staticCount tells how many values the
             // line after *STATIC really gave, here two.
             ASSERT_EQ(d.steps.size(), 2u);
             EXPECT_EQ(d.steps[0].name, "Load");
             EXPECT_TRUE(d.steps[0].nlgeom);
             EXPECT_EQ(d.steps[0].maxIncrements, 50);
             EXPECT_EQ(d.steps[0].procedure, "STATIC");
             EXPECT_EQ(d.steps[0].staticCount, 2);
             EXPECT_DOUBLE_EQ(d.steps[0].staticData[0], 0.1);
             // A step without a name is named after its place among the steps, counted from 1.
             EXPECT_EQ(d.steps[1].name, "Step-2");
             // Loads before the first *STEP belong to the model and carry -1; the others carry the
             // index of their step, counted from 0.
             EXPECT_EQ(d.nodalLoads[0].step, -1);
             EXPECT_EQ(d.nodalLoads[1].step, 0);
         }},
        {"keywords, parameters and names in any case",
         "*node, nset=left\n1, 0, 0, 0\n2, 1, 0, 0\n*Element, Type=t3d2, ElSet=Bar\n1, 1, 2\n"
         "*nset, nset=Both\nLEFT, 2\n*Boundary\nboth, 1, 1\n",
         [](const Deck& d) {
             // Element types are turned to upper case, while a set's name stays as first written
             // and only its key changes case. So LEFT finds the set that the deck calls left.
             EXPECT_EQ(d.TypeOf(d.elements[0]), "T3D2");
             EXPECT_EQ(NodeSet(d, "BOTH").ids, (std::vector<int32_t>{1, 2}));
             EXPECT_EQ(NodeSet(d, "LEFT").name, "left");
             EXPECT_EQ(d.nodalLoads[0].target.setIndex, d.nsetByName.at("BOTH"));
         }},
        {"quoted names keep their quotes and lose their blanks, as the solver reads them",
         "*MATERIAL, NAME=\"Mild steel\"\n*AMPLITUDE, NAME=\"A 1\"\n0, 1\n",
         [](const Deck& d) {
             // The quotes are part of the stored name and the blank inside them is gone, so "Mild
             // steel" has to be looked for as "Mildsteel", quotes included.
             EXPECT_EQ(d.materials[0].name, "\"Mildsteel\"");
             EXPECT_EQ(d.amplitudes[0].name, "\"A1\"");
         }},
        {"material options that are not read",
         "*MATERIAL, NAME=M\n*ELASTIC\n1, 0.3\n*PLASTIC\n100, 0\n*DENSITY\n2.\n",
         [](const Deck& d) {
             // *PLASTIC is skipped with its data line but doesn't close the material, so the
             // *DENSITY after it still reaches M.
             EXPECT_TRUE(d.materials[0].hasElastic);
             EXPECT_DOUBLE_EQ(d.materials[0].Value(deck::kWordDensity), 2.0);
         }},
        {"comments and blank lines",
         "** header\n\n*NODE\n** between\n1, 0, 0, 0\n   \n**\n2, 1, 0, 0\n",
         [](const Deck& d) { EXPECT_EQ(d.nodes.size(), 2u); }},
        {"a keyword line that ends in a comma is whole; the next line is its data",
         "*NODE\n1,0,0,0\n2,1,0,0\n*ELEMENT, TYPE=T3D2, ELSET=B,\n1, 1, 2\n*BOUNDARY,\n1, 1, 3\n",
         [](const Deck& d) {
             // If the comma joined the next line to the keyword, "1, 1, 2" would be lost as
             // element data and the set B would be empty.
             EXPECT_EQ(d.TypeOf(d.elements[0]), "T3D2");
             EXPECT_EQ(ElementSet(d, "B").ids.size(), 1u);
             ASSERT_EQ(d.nodalLoads.size(), 1u);
             EXPECT_EQ(d.nodalLoads[0].target.node, 1);
             for (int dof = 0; dof < 6; ++dof)
                 EXPECT_EQ(d.nodalLoads[0].given[dof], dof < 3) << dof;
         }},
    };
    for (const KeywordCase& c : cases)
    {
        // The checks are lambdas far from this loop, so a failure inside one tells its case only
        // through this trace.
        SCOPED_TRACE(c.what);
        // A refused deck fails its own case and the loop goes on; uncaught, the exception would
        // end the test at the first one.
        try
        {
            // The deck is a temporary that lives until the check returns, so references the check
            // takes into it stay valid.
            c.check(ParseDeckText("model.inp", c.text));
        }
        catch (const DeckError& error)
        {
            ADD_FAILURE() << error.what();
        }
    }
}

// Node i lies at x = i on one straight line. An element made of them has no volume, which is
// enough for tests that look only at counts and order.
std::string TwentyNodeNodes()
{
    std::string text = "*NODE\n";
    for (int i = 1; i <= 20; ++i)
        text += std::to_string(i) + ", " + std::to_string(i) + ", 0, 0\n";
    return text;
}

// Reads the decks from the source tree, whose path the build must define as F7_SOURCE_DIR. Empty
// warnings mean that the reader skipped no keyword or option it warns about. An example that gets
// a second step or section needs the counts here changed.
TEST(DeckParserTest, ExampleDecksParseWithoutWarnings)
{
    for (const char* name : {"cantilever.inp", "shell_plate.inp", "laminate_plate.inp"})
    {
        std::vector<std::string> warnings;
        Deck d = ParseDeckFile(std::string(F7_SOURCE_DIR) + "/examples/" + name, &warnings);
        EXPECT_TRUE(warnings.empty()) << name;
        EXPECT_EQ(d.steps.size(), 1u) << name;
        EXPECT_EQ(d.sections.size(), 1u) << name;
    }
}

// The first line holds the element's id and 15 nodes, the second the other 5. The number of nodes
// of the type decides whether the element goes on, not the comma at the line's end.
TEST(DeckParserTest, LongElementsGoOnOverLines)
{
    // With a trailing comma and without one: both give twenty nodes.
    for (const char* elements :
         {"*ELEMENT, TYPE=C3D20R\n1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
          "16, 17, 18, 19, 20\n",
          "*ELEMENT, TYPE=C3D20\n1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n"
          "16, 17, 18, 19, 20\n"})
    {
        Deck d = ParseDeckText("model.inp", TwentyNodeNodes() + elements);
        ASSERT_EQ(d.elements.size(), 1u);
        EXPECT_EQ(d.elements[0].nodeCount, 20);
        // Node 20 is the last value of the second line, so finding it at the end shows that the
        // lines were joined in order.
        EXPECT_EQ(NodesOf(d, 0).back(), 20);
        EXPECT_EQ(d.elements[0].shape, 8u);
    }
}

// The name more.inp is written without a folder and exists only in mesh, so it is found only if
// the search starts from the folder of nodes.inp, the file that includes it, and not from that of
// main.inp.
TEST(DeckParserTest, IncludesAreFoundBesideTheIncludingFile)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("mesh"));
    dir.write("main.inp", "*INCLUDE, INPUT=mesh/nodes.inp\n*ELEMENT, TYPE=T3D2\n1, 1, 2\n");
    dir.write("mesh/nodes.inp", "*NODE\n1, 0, 0, 0\n*include, input=more.inp\n");
    dir.write("mesh/more.inp", "** nested\n*NODE\n2, 1, 0, 0\n");
    Deck d = ParseDeckFile(dir.file("main.inp"));
    ASSERT_EQ(d.nodes.size(), 2u);
    EXPECT_EQ(d.nodes[1].id, 2);
    // After the nested files end, reading goes on in main.inp, and the element there needs both
    // nodes already defined.
    EXPECT_EQ(d.elements.size(), 1u);
}

TEST(DeckParserTest, ErrorsInAnIncludedFileNameThatFile)
{
    TempDir dir;
    dir.write("main.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=\"part.inp\"\n");
    dir.write("part.inp", "** one\n*NODE\n2, 0, oops, 0\n");
    try
    {
        ParseDeckFile(dir.file("main.inp"));
        FAIL() << "no error";
    }
    catch (const DeckError& error)
    {
        // The line of the included file is named but not shown: the file
        // may be any file of the machine.
        EXPECT_EQ(std::string(error.what()), dir.file("part.inp") + ":3: coordinate is not a number");
    }
}

// The files a.inp and b.inp include each other, which must end in a DeckError and not in endless
// reading. For that case and for the missing main deck only the type of the error is checked.
TEST(DeckParserTest, IncludeCyclesAndMissingFilesAreErrors)
{
    TempDir dir;
    dir.write("a.inp", "*INCLUDE, INPUT=b.inp\n");
    dir.write("b.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=a.inp\n");
    EXPECT_THROW(ParseDeckFile(dir.file("a.inp")), DeckError);

    dir.write("c.inp", "*NODE\n1, 0, 0, 0\n*INCLUDE, INPUT=gone.inp\n");
    try
    {
        ParseDeckFile(dir.file("c.inp"));
        FAIL() << "no error";
    }
    catch (const DeckError& error)
    {
        std::string text = error.what();
        // With the position 0, rfind looks only at the start of the text, so this checks a prefix;
        // what follows it is left open. The message names the line of the *INCLUDE, as the missing
        // file has no line to name.
        EXPECT_EQ(text.rfind(dir.file("c.inp") + ":3: cannot open include file", 0), 0u) << text;
    }
    EXPECT_THROW(ParseDeckFile(dir.file("none.inp")), DeckError);
}

// *HEADING and its text pass without a warning, while *TIE is reported at its own line, the fifth.
// Its data line "A, B" is skipped with it and not read as a node.
TEST(DeckParserTest, KeywordsThatAreNotReadGiveWarnings)
{
    std::vector<std::string> warnings;
    Deck d = ParseDeckText("model.inp", "*HEADING\ntext\n*NODE\n1,0,0,0\n*TIE, NAME=T\nA, B\n",
                           &warnings);
    EXPECT_EQ(d.nodes.size(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "model.inp:5: *TIE is not read; its data lines are skipped");

}

// The solver does not read NAME of *STEP: a name that is too long for a
// load case or that an earlier step has is no refusal; the step's load case
// gets a name of its own, which a warning gives.
TEST(DeckParserTest, EveryStepsLoadCaseHasANameOfItsOwnThatFits)
{
    const std::string x31(31, 'x');
    struct Case
    {
        // The test splits this at commas, so a name can't contain one. An empty part writes
        // "NAME=" with nothing after it, which counts as no name: ",B" gives Step-1 and B.
        std::string names;  // the steps' NAME= values, "-" for none
        // A name is cut to 31 characters, and a taken one gets ~2, ~3 and so on within that same
        // limit: the second long name keeps 29 characters plus "~2", which is 31 again. A default
        // name can clash too: an unnamed second step after one called Step-2 becomes Step-2~2.
        std::vector<std::string> loadCases;
        // Compared whole and in order, so a missing, extra or doubled warning fails. A name that
        // is both too long and taken gets a single warning, with the final name in it.
        std::vector<std::string> warnings;
    } cases[] = {
        {"A,B", {"A", "B"}, {}},
        {x31 + ",-", {x31, "Step-2"}, {}},
        {"A,A,A", {"A", "A~2", "A~3"},
         {"model.inp:3: step name 'A' is used by an earlier step: its load case is named 'A~2'",
          "model.inp:5: step name 'A' is used by an earlier step: its load case is named 'A~3'"}},
        {x31 + "yz," + x31 + "yw",
         {x31, std::string(29, 'x') + "~2"},
         {"model.inp:1: step name '" + x31 + "yz' is longer than the 31 characters of a load case name: its load "
                                            "case is named '" + x31 + "'",
          "model.inp:3: step name '" + x31 + "yw' is longer than the 31 characters of a load case name: its load "
                                            "case is named '" + std::string(29, 'x') + "~2'"}},
        {"Step-2,-", {"Step-2", "Step-2~2"},
         {"model.inp:3: step name 'Step-2' is used by an earlier step: its load case is named 'Step-2~2'"}},
        {",B", {"Step-1", "B"}, {}},
    };
    for (const Case& c : cases)
    {
        std::string text;
        std::stringstream names(c.names);
        for (std::string name; std::getline(names, name, ',');)
            text += (name == "-" ? std::string("*STEP") : "*STEP, NAME=" + name) + "\n*END STEP\n";
        std::vector<std::string> warnings;
        Deck d = ParseDeckText("model.inp", text, &warnings);
        std::vector<std::string> loadCases;
        for (const auto& step : d.steps)
            loadCases.push_back(step.name);
        EXPECT_EQ(loadCases, c.loadCases) << c.names;
        EXPECT_EQ(warnings, c.warnings) << c.names;
    }
}

// A transform is read whole, its set found once the deck is read (the
// solver reads sets first), a type of the letter C cylindrical and blank
// coordinates 0; an option other than NSET and TYPE is warned of.
TEST(DeckParserTest, TransformsKeepTheirPointsTypeAndSet)
{
    std::vector<std::string> warnings;
    const Deck d = ParseDeckText("model.inp",
                                 "*NODE\n1,0,0,0\n2,1,0,0\n*TRANSFORM, NSET=N, TYPE=CYL\n1,2,3,,5,6\n"
                                 "*TRANSFORM, NSET=ALL, SYSTEM=X\n0,1,0,-1,0,0\n*NSET, NSET=N\n2\n*NSET, NSET=ALL\n1,2\n",
                                 &warnings);
    ASSERT_EQ(d.transforms.size(), 2u);
    EXPECT_TRUE(d.transforms[0].cylindrical);
    // Both sets are defined after the transforms that name them, so the index can only be filled
    // in at the end of reading.
    EXPECT_EQ(d.nsets[d.transforms[0].setIndex].name, "N");
    EXPECT_EQ((std::vector<double>(d.transforms[0].a, d.transforms[0].a + 3)), (std::vector<double>{1, 2, 3}));
    // The six values are the points a and b, three each. In "1,2,3,,5,6" the fourth is blank, so b
    // starts with 0 and the later values keep their places.
    EXPECT_EQ((std::vector<double>(d.transforms[0].b, d.transforms[0].b + 3)), (std::vector<double>{0, 5, 6}));
    EXPECT_FALSE(d.transforms[1].cylindrical);
    EXPECT_EQ(d.nsets[d.transforms[1].setIndex].name, "ALL");
    // The one unread option gives the only warning; the transform that carries it is kept all the
    // same, and without TYPE= it is not cylindrical.
    EXPECT_EQ(warnings, std::vector<std::string>{"model.inp:6: *TRANSFORM: option SYSTEM is not read"});
}

// The message is compared whole, with file, line and wording, so a change to the text of an error
// has to be made here too.
struct ErrorCase
{
    std::string text;
    std::string message;
};

// The line named is as a rule the one to correct: the keyword's line for a missing or unknown
// option, the data line for a bad value. Names are compared without regard to case but quoted as
// written, so M and m are one material, "defined twice" under the name m.
TEST(DeckParserTest, MalformedDecksNameFileAndLine)
{
    const std::string nodes = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n";  // lines 1 to 3
    const std::string beams = nodes + "*ELEMENT, TYPE=B31, ELSET=B\n1, 1, 2\n*MATERIAL, NAME=M\n";  // to 6
    // Some cases need working out. The quotient 1e300 / 1e-300 would be 1e600, beyond the largest
    // double of about 1.8e308, so it isn't finite although both numbers are. A second *ELEMENT
    // with ELSET=EALL adds to the set, which then holds bricks and a truss and can't take one
    // section. An empty element set may exist, but a surface made from it is refused.
    const std::vector<ErrorCase> cases = {
        {nodes + "*ELEMENT\n1, 1, 2\n", "model.inp:4: *ELEMENT needs TYPE="},
        {nodes + "*ELEMENT, TYPE=C3D99\n1, 1, 2\n", "model.inp:4: element type C3D99 is not supported"},
        {nodes + "*ELEMENT, TYPE=T3D2\n1, 1\n", "model.inp:5: element of type T3D2 needs 2 nodes, got 1"},
        {nodes + "*ELEMENT, TYPE=T3D2\n1, 1, 3\n", "model.inp:5: node 3 is not defined"},
        {nodes + "*ELEMENT, TYPE=T3D2\n1, 1, 2\n1, 2, 1\n", "model.inp:6: element 1 is defined twice"},
        {"*NODE\n-3, 0, 0, 0\n", "model.inp:2: node id -3 is not positive"},
        {"*NODE\n99999999999, 0, 0, 0\n", "model.inp:2: node id '99999999999' is out of range"},
        {"*NODE\n1.5, 0, 0, 0\n", "model.inp:2: node id '1.5' is not an integer"},
        {"*NODE\n,\n", "model.inp:2: node id is missing"},
        {nodes + "*NSET, NSET=A, GENERATE\n1, 2, 0\n", "model.inp:5: GENERATE increment must be positive"},
        {nodes + "*NSET, NSET=A, GENERATE\n1, 2, -1\n", "model.inp:5: GENERATE increment must be positive"},
        {nodes + "*NSET, NSET=A, GENERATE\n2, 1\n", "model.inp:5: GENERATE last id is below the first"},
        {nodes + "*NSET, NSET=A\nB\n", "model.inp:5: node set B is not defined"},
        {nodes + "*NSET\n1\n", "model.inp:4: *NSET needs NSET="},
        {"*ELASTIC\n1, 0.3\n", "model.inp:1: *ELASTIC must follow *MATERIAL"},
        {"*MATERIAL, NAME=M\n*ELASTIC, TYPE=HYPERELASTIC\n1, 2\n",
         "model.inp:2: *ELASTIC, TYPE=HYPERELASTIC is not supported"},
        {"*MATERIAL, NAME=M\n*ELASTIC\n1, 0.3\n2, 0.3\n",
         "model.inp:3: *ELASTIC with more than one row needs a temperature in each"},
        {"*MATERIAL, NAME=M\n*ELASTIC\n1, 0.3, 20\n2, 0.3, 10\n",
         "model.inp:4: *ELASTIC temperatures must rise"},
        {"*MATERIAL, NAME=M\n*ELASTIC\nstiff, 0.3\n", "model.inp:3: Elastic Modulus 'stiff' is not a number"},
        {"*MATERIAL, NAME=M\n*MATERIAL, NAME=m\n", "model.inp:2: material m is defined twice"},
        {WithBricks("*SOLID SECTION, ELSET=EALL, MATERIAL=NONE\n"),
         "model.inp:17: material NONE is not defined"},
        {WithBricks("*MATERIAL, NAME=M\n*SOLID SECTION, ELSET=NOPE, MATERIAL=M\n"),
         "model.inp:18: element set NOPE is not defined"},
        {WithBricks("*MATERIAL, NAME=M\n*SHELL SECTION, ELSET=EALL, MATERIAL=M\n1.\n"),
         "model.inp:18: *SHELL SECTION does not fit elements of type C3D8"},
        {WithBricks("*BOUNDARY\n1, 7\n"), "model.inp:18: first degree of freedom 7 is not 1 to 6"},
        {WithBricks("*BOUNDARY\n1, 3, 2\n"), "model.inp:18: last degree of freedom is below the first"},
        {WithBricks("*BOUNDARY\nLEFT, 1, 3\n"), "model.inp:18: node set LEFT is not defined"},
        {WithBricks("*BOUNDARY\n1, SPIN\n"), "model.inp:18: *BOUNDARY type 'SPIN' is not supported"},
        {WithBricks("*CLOAD\n1, 3\n"),
         "model.inp:18: *CLOAD line needs a target, a degree of freedom and a magnitude"},
        {WithBricks("*CLOAD, AMPLITUDE=X\n1, 3, 1\n"), "model.inp:17: amplitude X is not defined"},
        {WithBricks("*DLOAD\n3, P1, 1\n"), "model.inp:18: element 3 is not defined"},
        {WithBricks("*DLOAD\nEALL, GRAV, 9.81, 0., , 0.\n"), "model.inp:18: *DLOAD GRAV needs a direction that is not zero"},
        {WithBricks("*DLOAD\nEALL, CENTRIF, 1., 0., 0., 0.\n"),
         "model.inp:18: *DLOAD CENTRIF needs a direction that is not zero"},
        {WithBricks("*DLOAD\nEALL, GRAV, 9.81, x\n"), "model.inp:18: component 'x' is not a number"},
        {WithBricks("*DLOAD\nNONE, GRAV, 9.81, 0., 0., -1.\n"), "model.inp:18: element set NONE is not defined"},
        {nodes + "*INITIAL CONDITIONS\n1, 20.\n", "model.inp:4: *INITIAL CONDITIONS needs TYPE="},
        {nodes + "*INITIAL CONDITIONS, TYPE=VELOCITY\n1\n",
         "model.inp:5: *INITIAL CONDITIONS line needs a target and a degree of freedom"},
        {nodes + "*INITIAL CONDITIONS, TYPE=VELOCITY\n1, 7, 2.\n", "model.inp:5: degree of freedom 7 is not 1 to 6"},
        {nodes + "*INITIAL CONDITIONS, TYPE=TEMPERATURE\n9, 20.\n", "model.inp:5: node 9 is not defined"},
        {WithBricks("*EQUATION\n2\n1, 1, 0., 2, 1, 1.\n"),
         "model.inp:18: *EQUATION: the first coefficient must not be 0"},
        {WithBricks("*NSET, NSET=BOTH\n1, 2\n*EQUATION\n2\nBOTH, 1, 0., 9, 1, 1.\n"),
         "model.inp:20: *EQUATION: the first coefficient must not be 0"},
        {WithBricks("*EQUATION\n2\n1, 1, 1e-300, 2, 1, 1e300\n"),
         "model.inp:19: *EQUATION: the coefficient of term 2 over that of the dependent term is not a finite number"},
        {WithBricks("*NSET, NSET=BOTH\n1, 2\n*EQUATION\n2\n9, 1, 1., BOTH, 1, -1.\n"),
         "model.inp:21: *EQUATION: only the first term may be a node set, got BOTH"},
        {WithBricks("*EQUATION\n3\n1, 1, 1., 2, 1, 1.\n"), "model.inp:18: *EQUATION has fewer than 3 terms"},
        {WithBricks("*EQUATION\n-1\n"), "model.inp:18: *EQUATION needs 1 to 10000 terms, got -1"},
        {nodes + "*TRANSFORM\n0, 1, 0, 1, 0, 0\n", "model.inp:4: *TRANSFORM needs NSET="},
        {nodes + "*NSET, NSET=A\n1\n*TRANSFORM, NSET=A\n", "model.inp:6: *TRANSFORM needs a line of points a and b"},
        {nodes + "*NSET, NSET=A\n1\n*TRANSFORM, NSET=A\n0, x, 0, 1, 0, 0\n",
         "model.inp:7: *TRANSFORM coordinate 'x' is not a number"},
        {nodes + "*NSET, NSET=A\n1\n*TRANSFORM, NSET=A, TYPE=C\n1, 1, 0, 1, 1, 0\n",
         "model.inp:7: *TRANSFORM, TYPE=C: points a and b on the axis must differ"},
        {"*AMPLITUDE, NAME=A\n1, 1, 0, 2\n", "model.inp:2: *AMPLITUDE times must not decrease"},
        {"*STEP\n*STATIC\n", "model.inp:1: *STEP has no *END STEP"},
        {"*STEP\n*STEP\n", "model.inp:2: *STEP inside a step (missing *END STEP)"},
        {"*END STEP\n", "model.inp:1: *END STEP without *STEP"},
        {"*STATIC\n", "model.inp:1: *STATIC must be inside a step"},
        {"*STEP\n*NODE\n1, 0, 0, 0\n*END STEP\n", "model.inp:2: *NODE is model data and cannot appear in a step"},
        {"*INCLUDE\n", "model.inp:1: *INCLUDE needs INPUT="},
        {"*RESTART, READ\n*STEP\n*STATIC\n*END STEP\n",
         "model.inp:1: *RESTART, READ: the model is read from a restart file (.rin) of an earlier run, which the "
         "deck does not hold"},
        {WithBricks("*CONTACT PAIR\nS1, S2\n"), "model.inp:18: surface S1 is not defined"},
        {WithBricks("*ELSET, ELSET=NONE\n*SURFACE, NAME=S\nNONE, S1\n"), "model.inp:18: surface S has no elements"},
        {WithBricks("*NODE\n20,0,0\n21,1,0\n*ELEMENT, TYPE=T3D2, ELSET=EALL\n3, 20, 21\n"
                    "*MATERIAL, NAME=M\n*SOLID SECTION, ELSET=EALL, MATERIAL=M\n"),
         "model.inp:23: element set EALL mixes element kinds"},
        {WithBricks("*MATERIAL, NAME=M\n*MEMBRANE SECTION, ELSET=EALL, MATERIAL=M\n"),
         "model.inp:18: *MEMBRANE SECTION needs a thickness line"},
        {WithBricks("*SURFACE, NAME=N\n1, S1\n*SURFACE, NAME=n\n1, S2\n"), "model.inp:19: surface n is defined twice"},
        {WithBricks("*NSET, NSET=N\n1\n*SURFACE, NAME=N, TYPE=NODE\nN\n*SURFACE, NAME=n, TYPE=NODE\n1\n"),
         "model.inp:21: surface n is defined twice"},
        {WithBricks("*SURFACE, NAME=S, TYPE=NODE\nNOPE\n"), "model.inp:18: node set NOPE is not defined"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M\n0.1\n", "model.inp:7: *BEAM SECTION needs SECTION="},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=HEXA\n0.1\n",
         "model.inp:7: *BEAM SECTION, SECTION=HEXA is not a section the solver knows"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=RECT\n", "model.inp:7: *BEAM SECTION needs a line of dimensions"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=RECT\n0.1, 0.2\n0., , 0.\n",
         "model.inp:9: *BEAM SECTION: the first section direction has no length"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=PIPE\n0.1, 0.01\n",
         "model.inp:7: *BEAM SECTION, SECTION=PIPE fits only elements of type B32R, not B31"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=BOX\n0.2, 0.1, 0.01, 0.01, 0.01, 0.01\n",
         "model.inp:7: *BEAM SECTION, SECTION=BOX fits only elements of type B32R, not B31"},
        {beams + "*BEAM SECTION, ELSET=B, MATERIAL=M, SECTION=GENERAL\n1., 1., 0., 1., 0.8\n",
         "model.inp:7: *BEAM SECTION, SECTION=GENERAL fits only elements of type U1, not B31"},
        {"*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n*ELEMENT, TYPE=S3, ELSET=P\n1, 1, 2, 3\n*MATERIAL, NAME=M\n"
         "*SHELL SECTION, ELSET=P, COMPOSITE\n1., 3, M, NOPE\n",
         "model.inp:9: orientation NOPE is not defined"},
    };
    // EXPECT and not ASSERT, so one run shows every message that differs, each with the deck that
    // caused it.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

} // namespace
