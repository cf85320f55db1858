// Valid decks of the keyword solver with constructs the import has no form
// for: the reader maps each to what the import carries, or leaves that item
// out with one warning naming keyword and line, and imports the rest.
#include "brick_deck.h"
#include "deck_reader/deck.h"
#include "support/file_text.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/fa/mp/material.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"
#include "deck_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::ParseDeckText;

// Lines 1 to 15; what is added starts at line 16.
const std::string kBrick = f7test::kBrickDeck;

// A square shell P and its material, lines 1 to 10.
const std::string kShell =
    "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "*ELEMENT, TYPE=S4, ELSET=P\n1, 1, 2, 3, 4\n"
    "*MATERIAL, NAME=PLY\n*ELASTIC, TYPE=LAMINA\n140000., 10000., 0.3, 5000., 5000., 3500.\n";

// One row of the table: a deck, the totals that the import must report for it, and the start of
// one warning. The first test runs the rows through the k7import program; the tests after it look
// up single rows by their text in what, through Parsed, and check the parsed deck in detail.
struct SolverDeck
{
    // Serves as the trace label of a failure and as the lookup key of Parsed, which compares the
    // full text and takes the first match. Rewording it here means rewording it in the test that
    // asks for it, and two rows must not share it.
    const char* what;
    std::string text;
    // Totals after the reader has left items out, not those written in the text. The row of user
    // elements with 5 and 17 nodes writes three elements on 8 + 5 nodes and expects 13 nodes and 1
    // element.
    int nodes, elements;
    // "LINE: text" of the warning that names the construct, empty for none.
    std::string warning;
};

const std::vector<SolverDeck> kDecks = {
    {"network elements with an open inlet and outlet",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n*ELEMENT, TYPE=D, ELSET=PIPE\n1, 0, 1, 2\n2, 1, 2, 3\n"
     "3, 2, 3, 0\n*MATERIAL, NAME=AIR\n*DENSITY\n1.2e-9\n*FLUID SECTION, ELSET=PIPE, TYPE=ORIFICE\n1e-4\n",
     3, 3, "6: *ELEMENT: network elements with an open end (node 0) are made of their other nodes"},
    {"pressure and temperature degrees of freedom",
     kBrick + "*EQUATION\n2\n5, 11, 1., 6, 11, -1.\n2\n7, 8, 1., 8, 8, -1.\n*STEP\n*HEAT TRANSFER\n1., 1.\n"
              "*BOUNDARY\n1, 8, 8, 1.\n2, 11, 11, 300.\n*CLOAD\n3, 11, 5.\n4, 8, 1.\n*END STEP\n",
     8, 1, "25: *BOUNDARY on degree of freedom 8 (pressure) is not carried"},
    {"an equation removed in a step",
     kBrick + "*EQUATION\n2\n5, 1, 1., 6, 1, -1.\n*STEP\n*STATIC\n*EQUATION, REMOVE\n5, 1\n*END STEP\n", 8, 1,
     "21: *EQUATION, REMOVE is not carried"},
    {"keyword lines with blanks inside or without them",
     "*NO DE, N SET=NALL\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n"
     "8, 0, 1, 1\n*ELEMENT, TY PE=C3D8, ELSET=EALL\n1, 1, 2, 3, 4, 5, 6, 7, 8\n*Material, Name=STEEL\n"
     "*ELASTIC, TYPE=ISO TROPIC\n210000., 0.3\n*SOLIDSECTION, ELSET=EALL, MATERIAL=STEEL\n*SURFACE, NAME=S\n"
     "EALL, S1\n*STEP\n*STATIC\n*C LOAD\n8, 3, -1.\n*Dsload\nS, P, 1.\n*ENDSTEP\n",
     8, 1, "22: *DSLOAD is not read"},
    {"a node surface and an element surface of one name",
     kBrick + "*SURFACE, TYPE=NODE, NAME=A\nNALL\n*SURFACE, TYPE=ELEMENT, NAME=A\nEALL, S1\n*SURFACE, NAME=B\n"
              "EALL, S2\n*CONTACT PAIR, INTERACTION=I\nA, B\n",
     8, 1, ""},
    {"the sides of shells and faces of other labels in surfaces",
     kShell + "*SHELL SECTION, ELSET=P, MATERIAL=PLY\n1.\n*SURFACE, NAME=TOP\nP, SPOS\n*SURFACE, NAME=BOTTOM\n"
              "P, SNEG\n*SURFACE, NAME=EDGES\nP, E1\n1, S3\n*CONTACT PAIR, INTERACTION=I\nTOP, BOTTOM\n",
     4, 1, "18: *SURFACE face E1 is not carried"},
    {"user elements",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n*USER ELEMENT, TYPE=U1, NODES=2, INTEGRATION POINTS=2, MAXDOF=6\n"
     "1, 2, 3, 4, 5, 6\n*ELEMENT, TYPE=U1, ELSET=BEAM\n1, 1, 2\n*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
     "*SOLID SECTION, ELSET=BEAM, MATERIAL=STEEL\n",
     2, 1, "6: *ELEMENT, TYPE=U1: user elements get the topology of their node count; their property is not carried"},
    {"a distributing coupling under a solid section",
     kBrick + "*NODE\n9, 0.5, 0.5, 1.5\n*ELEMENT, TYPE=DCOUP3D, ELSET=C\n2, 9\n*SOLID SECTION, ELSET=C, MATERIAL=STEEL\n"
              "*DISTRIBUTING COUPLING, ELSET=C\nNALL, 1.\n",
     9, 2, "20: *SOLID SECTION on elements of type DCOUP3D: the section is not carried for them"},
    {"a composite ply of a user material",
     kShell + "*MATERIAL, NAME=UMAT\n*USER MATERIAL, CONSTANTS=2\n1., 2.\n*SHELL SECTION, ELSET=P, COMPOSITE\n"
              "0.1, 3, PLY, 0.\n0.1, 3, UMAT, 90.\n",
     4, 1, "14: *SHELL SECTION, COMPOSITE: ply material UMAT has no elastic constants (*ELASTIC)"},
    {"data lines with more fields than their keyword reads",
     kBrick + "*ELEMENT, TYPE=C3D8, ELSET=MORE\n2, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2\n"
              "*STEP\n*STATIC\n*CLOAD\n8, 3, 3, 0.\n*END STEP\n",
     8, 2, "17: *ELEMENT, TYPE=C3D8: node numbers after the 8 of the type are not read"},
    {"data lines before the first keyword", ">**\n" + kBrick, 8, 1,
     "1: data lines before the first keyword are skipped"},
    {"an amplitude named before it is defined",
     kBrick + "*STEP\n*STATIC\n*CLOAD, AMPLITUDE=Later\n8, 3, -1.\n*END STEP\n*AMPLITUDE, NAME=LATER\n0., 0., 1., 1.\n",
     8, 1, ""},
    {"equation terms of node sets and an equation of one term",
     kBrick + "*NSET, NSET=TOP\n5, 6\n*EQUATION\n2\nTOP, 3, 1., 7, 3, -1.\n1\n8, 2, 1.\n", 8, 1, ""},
    {"load labels that the import has no load for",
     kBrick + "*STEP\n*STATIC\n*DLOAD\nEALL, P2NP, 1.\nEALL, P, 1.\nEALL, P1, 2.\n*END STEP\n", 8, 1,
     "19: *DLOAD label P2NP is not carried"},
    {"a byte-order mark", "\xEF\xBB\xBF" + kBrick, 8, 1, ""},
    {"a user element defined after the elements of its type",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n*ELEMENT, TYPE=U1, ELSET=BEAM\n1, 1, 2\n"
     "*USER ELEMENT, TYPE=U1, NODES=2, INTEGRATION POINTS=2, MAXDOF=6\n1, 2, 3, 4, 5, 6\n",
     2, 1, "4: *ELEMENT, TYPE=U1: user elements get the topology of their node count; their property is not carried"},
    {"user elements of node counts that no topology has",
     kBrick + "*NODE\n9, 2, 0, 0\n10, 2, 1, 0\n11, 3, 0, 0\n12, 3, 1, 0\n13, 4, 0, 0\n"
              "*USER ELEMENT, TYPE=U5, NODES=5, INTEGRATION POINTS=1, MAXDOF=3\n"
              "*USER ELEMENT, TYPE=U17, NODES=17, INTEGRATION POINTS=1, MAXDOF=3\n"
              "*ELEMENT, TYPE=U5, ELSET=ODD\n2, 9, 10, 11, 12, 13\n"
              "*ELEMENT, TYPE=U17, ELSET=ODD\n3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 2,\n3, 4\n"
              "*ELSET, ELSET=MIXED\n1, 2, 3\n*SOLID SECTION, ELSET=ODD, MATERIAL=STEEL\n"
              "*STEP\n*STATIC\n*DLOAD\n2, P1, 1.\nODD, P2, 1.\n*CLOAD\n13, 1, 1.\n*END STEP\n",
     13, 1, "24: *ELEMENT, TYPE=U5: user elements of 5 nodes have no element topology in the import"},
    {"a boundary condition on a node id below the largest that the deck does not define",
     kBrick + "*NODE\n20, 2, 0, 0\n*BOUNDARY\n15, 1, 3\n1, 1, 3\n*STEP\n*STATIC\n*CLOAD\n12, 2, 1.\n8, 3, -1.\n"
              "*END STEP\n",
     9, 1, "19: *BOUNDARY names node 15, which the deck does not define; the line is left out"},
    {"a second solid section on an element",
     kBrick + "*MATERIAL, NAME=SOFT\n*ELASTIC\n1000., 0.3\n*SOLID SECTION, ELSET=EALL, MATERIAL=SOFT\n", 8, 1, ""},
    {"a user amplitude without pairs",
     kBrick + "*AMPLITUDE, NAME=QUADRATIC, USER\n*STEP\n*STATIC\n*CLOAD, AMPLITUDE=QUADRATIC\n8, 3, -1.\n*END STEP\n",
     8, 1, "16: *AMPLITUDE, USER: the values of a user subroutine are not carried"},
    {"the temperature as degree of freedom 0 in equations of a network",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 2, 0, 0\n4, 3, 0, 0\n*ELEMENT, TYPE=D, ELSET=PIPE\n1, 1, 2, 3\n"
     "*MATERIAL, NAME=AIR\n*DENSITY\n1.2e-9\n*EQUATION\n2\n3, 0, 1., 4, 0, -1.\n*STEP\n*HEAT TRANSFER\n"
     "*BOUNDARY\n1, 0, 0, 300.\n*END STEP\n",
     4, 1, ""},
    {"a node set used in a boundary condition before it is defined",
     kBrick + "*BOUNDARY\nFIX, 1, 3\n*NSET, NSET=FIX\n1, 2\n*STEP\n*STATIC\n*CLOAD\n8, 3, -1.\n*END STEP\n", 8, 1,
     ""},
    {"body load labels without a magnitude",
     kBrick + "*STEP\n*STATIC\n*DLOAD\nEALL, NEWTON\nEALL, P1NU\nEALL, P1, 2.\n*END STEP\n", 8, 1,
     "20: *DLOAD label P1NU is not carried"},
    {"a section on an element set without elements",
     kBrick + "*ELSET, ELSET=NONE\n*MATERIAL, NAME=SOFT\n*ELASTIC\n1000., 0.3\n*SOLID SECTION, ELSET=NONE, MATERIAL=SOFT\n",
     8, 1, "20: *SOLID SECTION: element set NONE has no elements; the section gives none a property"},
    {"a face label that the tetrahedron lacks",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n*ELEMENT, TYPE=C3D4, ELSET=EALL\n1, 1, 2, 3, 4\n"
     "*STEP\n*STATIC\n*DLOAD\nEALL, P5, 1.\n*END STEP\n",
     4, 1, "11: *DLOAD label P5 on elements of type C3D4 is not carried (a tetrahedron has faces P1 to P4)"},
    {"a pressure P on a membrane",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n*ELEMENT, TYPE=M3D4, ELSET=EALL\n1, 1, 2, 3, 4\n"
     "*STEP\n*STATIC\n*DLOAD\n1, P, 1.\n*END STEP\n",
     4, 1, "11: *DLOAD label P on elements of type M3D4 is not carried (P loads no face of a membrane"},
    {"a boundary on a set of network and structural nodes",
     kBrick + "*NODE\n9, 2, 0, 0\n10, 3, 0, 0\n11, 4, 0, 0\n*ELEMENT, TYPE=D, ELSET=NET\n2, 9, 10, 11\n"
              "*NSET, NSET=MIX\n7, 9\n*BOUNDARY\nMIX, 1, 2\n",
     11, 2, "25: *BOUNDARY on degrees of freedom 1 to 6 of nodes that only network or fluid elements use (their "
            "mass flow, pressure or velocity) is not carried; the line leaves them out"},
    {"a mechanical step after a heat transfer step",
     kBrick + "*STEP\n*HEAT TRANSFER\n1., 1.\n*BOUNDARY\n1, 11, 11, 300.\n*END STEP\n"
              "*STEP\n*STATIC\n*BOUNDARY\n1, 1, 3\n*END STEP\n",
     8, 1, "22: *STEP: the solver computes this step with the temperatures that the step of line 16 solves for; "
            "they are not carried (the step's load case holds no step temperatures of them)"},
    // The solver splits a keyword line at every comma and keeps a double
    // quote as a character: both names below are "STEEL.
    {"a quoted name with a comma and blanks",
     "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n*ELEMENT, TYPE=T3D2, ELSET=\"Bars, all\"\n1, 1, 2\n"
     "*MATERIAL, NAME=\"Steel, hot\"\n*ELASTIC\n200000., 0.3\n*SOLID SECTION, ELSET=\"Bars, all\", "
     "MATERIAL=\"Steel, cold\"\n",
     2, 1, ""},
};

// Runs the whole program, from deck file to database and log, where the tests below mostly call
// the parser alone. A new row is covered here without further code.
TEST(SolverDecksTest, EachConstructImportsWithTheCountsOfTheDeckAndNoError)
{
    for (const SolverDeck& d : kDecks)
    {
        // The checks below are shared by the rows, so without this trace a failure would not tell
        // which deck it came from.
        SCOPED_TRACE(d.what);
        // Declared inside the loop, so the fixed names model.inp, model.db and model.log of one
        // row do not meet those of another.
        TempDir dir;
        const std::string deckPath = dir.write("model.inp", d.text);
        const std::string database = dir.file("model.db"), log = dir.file("model.log");
        K7importRun run = RunK7import(dir, {deckPath, database, log});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The exit code is checked with EXPECT and the row is left with continue, so a failed
        // import reports its error output once and the remaining rows still run. ASSERT would end
        // the test at the first bad deck.
        if (run.exitCode != 0)
            continue;
        // Gives, for example, "8 nodes, 1 element, ". The singular is chosen for a count of 1.
        const std::string counts = std::to_string(d.nodes) + (d.nodes == 1 ? " node, " : " nodes, ") +
                                   std::to_string(d.elements) + (d.elements == 1 ? " element, " : " elements, ");
        // The text before and after the counts pins them down: with "holds " in front, 8 nodes
        // cannot match inside 18 nodes, and the comma behind keeps 1 element apart from a longer
        // phrase.
        EXPECT_NE(run.out.find("holds " + counts), std::string::npos) << run.out;
        // The database gained every family as the reader named it.
        EXPECT_EQ(run.out.find("the deck named"), std::string::npos) << run.out;
        const std::string logText = readFileText(log);
        // A zero exit code is not taken as enough: the log must be free of errors and must also
        // hold the closing success line, so a log that breaks off early does not pass.
        EXPECT_EQ(logText.find("ERROR"), std::string::npos) << logText;
        EXPECT_NE(logText.find("Translation Is Completed Successfully."), std::string::npos);
        // An empty warning skips this check; it does not demand a silent run. Tests that need
        // silence compare the list of warnings themselves.
        if (!d.warning.empty())
        {
            // The row's text starts with its line number, so joining it to the path and a colon
            // gives the form "path:6: *ELEMENT...". The same warning must reach both the error
            // output and the log, under a different prefix in each.
            EXPECT_NE(run.err.find("k7import: warning: " + deckPath + ":" + d.warning), std::string::npos) << run.err;
            EXPECT_NE(logText.find("WARNING: " + deckPath + ":" + d.warning), std::string::npos);
        }
    }
}

// The deck of the table that the case names, read by the parser.
Deck Parsed(const char* what, std::vector<std::string>* warnings = nullptr)
{
    // The text is parsed from memory under the name model.inp, which is why the expected messages
    // below begin with "model.inp:". Converting what to a string makes the comparison one of
    // characters, not of pointers.
    for (const SolverDeck& d : kDecks)
        if (std::string(d.what) == what)
            return ParseDeckText("model.inp", d.text, warnings);
    // FAIL cannot be used here, since it returns without a value and this function returns a Deck.
    // The caller goes on with an empty deck, so it should assert sizes before it indexes.
    ADD_FAILURE() << "no deck " << what;
    return {};
}

// The one element of a deck: a user element of two nodes, a bar of nodes 1
// and 2.
void ExpectOneUserBar(const Deck& d)
{
    // ASSERT leaves this helper but not the test that called it. Callers must not index the
    // elements afterwards on the strength of this check.
    ASSERT_EQ(d.elements.size(), 1u);
    EXPECT_EQ(d.elements[0].shape, 2u);
    EXPECT_EQ(NodesOf(d, 0), (std::vector<int32_t>{1, 2}));
}

// Traces the node lists: element 1 is written 0, 1, 2 and keeps 1 and 2; element 2 has no zero and
// keeps three nodes; element 3 is written 2, 3, 0 and keeps 2 and 3. The order of the nodes that
// stay is unchanged.
TEST(SolverDecksTest, NetworkElementsWithAnOpenEndAreBarsOfTheirPresentNodes)
{
    std::vector<std::string> warnings;
    Deck d = Parsed("network elements with an open inlet and outlet", &warnings);
    ASSERT_EQ(d.elements.size(), 3u);
    EXPECT_EQ(NodesOf(d, 0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(NodesOf(d, 2), (std::vector<int32_t>{2, 3}));
    for (const deck::Element& element : d.elements)
    {
        // The shape is the same with two nodes or three, so dropping an open end changes the node
        // list and not the kind of element.
        EXPECT_EQ(element.shape, 2u);
        EXPECT_EQ(element.dimension, 1);
    }
    // One warning for the deck, however many elements are open.
    int open = 0;
    // Adds 1 for each warning that contains the phrase. Elements 1 and 3 are both open, so a
    // warning per element would give 2.
    for (const std::string& warning : warnings)
        open += warning.find("open end") != std::string::npos;
    EXPECT_EQ(open, 1);

    // Node 0 anywhere else is still refused.
    for (const std::string& wrong : {std::string("*ELEMENT, TYPE=D\n1, 1, 0, 2\n"),
                                     std::string("*ELEMENT, TYPE=T3D2\n1, 0, 2\n"), std::string("*NODE\n0, 1, 1, 1\n")})
    {
        SCOPED_TRACE(wrong);
        // Nodes 1 and 2 are defined in front of the wrong lines, so the 0 is what is left to
        // refuse: as the middle node of a network element, as the end of a truss, and as the id of
        // a node.
        EXPECT_THROW(ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n" + wrong), deck::DeckError);
    }
}

TEST(SolverDecksTest, TemperatureDegreesOfFreedomAreCarriedAndPressuresLeftOut)
{
    std::vector<std::string> warnings;
    Deck d = Parsed("pressure and temperature degrees of freedom", &warnings);
    // The temperature equation is a constraint on degree of freedom 11;
    // the pressure equation is left out.
    ASSERT_EQ(d.equations.size(), 1u);
    // The constraint keeps the solver's number 11 for the temperature. A deck that writes 0 for it
    // ends at the same number, as the network deck further down checks.
    EXPECT_EQ(d.equations[0].terms[0].dof, 11);
    EXPECT_EQ(d.equations[0].terms[1].dof, 11);
    // The fixed temperature of node 2; neither concentrated load is carried.
    ASSERT_EQ(d.nodalLoads.size(), 1u);
    EXPECT_EQ(d.nodalLoads[0].kind, deck::NodalKind::Temperature);
    EXPECT_EQ(d.nodalLoads[0].target.node, 2);
    // A temperature is held in the first value, whatever its degree of freedom. Displacements and
    // forces use the index one below theirs, so a force in direction 3 is in values[2].
    EXPECT_EQ(d.nodalLoads[0].values[0], 300.0);
    const std::vector<std::string> expected = {
        "model.inp:19: *EQUATION with degree of freedom 8 (pressure) is not carried; the equation is left out",
        "model.inp:25: *BOUNDARY on degree of freedom 8 (pressure) is not carried; its lines are left out",
        "model.inp:28: *CLOAD on degree of freedom 11 is not carried; its lines are left out",
        "model.inp:29: *CLOAD on degree of freedom 8 is not carried; its lines are left out",
    };
    // Looks for whole messages, in no set order, and lets other warnings pass.
    for (const std::string& warning : expected)
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), warning), warnings.end()) << warning;
}

// One *EQUATION keyword holds both cases: a two-term equation whose first term is the set TOP,
// then an equation of one term on node 8.
TEST(SolverDecksTest, EquationsOfNodeSetsAndOfOneTerm)
{
    Deck d = Parsed("equation terms of node sets and an equation of one term");
    // A set as the first term: one equation per node of the set, that node
    // the dependent term, the other terms as written.
    ASSERT_EQ(d.equations.size(), 2u);
    // TOP holds nodes 5 and 6, so the one written equation becomes two: node 5 against node 7, and
    // node 6 against node 7, both in direction 3 with coefficients 1 and -1.
    for (size_t i = 0; i < 2; ++i)
    {
        const std::vector<deck::EquationTerm>& terms = d.equations[i].terms;
        ASSERT_EQ(terms.size(), 2u);
        EXPECT_EQ(terms[0].node, i == 0 ? 5 : 6);
        EXPECT_EQ(terms[0].dof, 3);
        EXPECT_EQ(terms[0].coefficient, 1.0);
        EXPECT_EQ(terms[1].node, 7);
        EXPECT_EQ(terms[1].dof, 3);
        EXPECT_EQ(terms[1].coefficient, -1.0);
    }
    // One term holds its degree of freedom at 0: a boundary condition of
    // the model, in force in every step.
    ASSERT_EQ(d.nodalLoads.size(), 1u);
    const deck::NodalLoad& held = d.nodalLoads[0];
    EXPECT_EQ(held.kind, deck::NodalKind::Displacement);
    EXPECT_EQ(held.target.node, 8);
    // Step -1 marks a condition that belongs to no step.
    EXPECT_EQ(held.step, -1);
    // The flags tell a degree of freedom held at 0 from one not mentioned, which the value alone
    // could not. The deck writes degree of freedom 2, so just index 1 is set.
    for (int dof = 0; dof < 6; ++dof)
        EXPECT_EQ(held.given[dof], dof == 1) << dof;
    EXPECT_EQ(held.values[1], 0.0);

    // An undefined set name stops the import, unlike a defined set without nodes, which costs a
    // warning and the equation.
    EXPECT_THROW(ParseDeckText("model.inp", kBrick + "*EQUATION\n2\nNOPE, 3, 1., 7, 3, -1.\n"), deck::DeckError);

    // A first term of an empty set makes no equation: no later term
    // becomes the dependent one, nor a lone term a fixed degree of freedom.
    std::vector<std::string> warnings;
    // With NONE dropped, the first equation would be left with node 2 alone, which reads as a held
    // degree of freedom. The second would begin with node 2 at coefficient 0, a dependent term
    // that cannot be solved for. Both equations therefore have to go as a whole.
    Deck empty = ParseDeckText("model.inp", kBrick + "*NSET, NSET=NONE\n*EQUATION\n2\nNONE, 1, 1., 2, 1, 0.\n"
                                                     "3\nNONE, 1, 1., 2, 1, 0., 3, 1, 1.\n", &warnings);
    EXPECT_TRUE(empty.equations.empty());
    EXPECT_TRUE(empty.nodalLoads.empty());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "model.inp:18: *EQUATION whose node set holds no node is not carried; the equation is left out"),
              warnings.end());
}

TEST(SolverDecksTest, ConstructsTheSolverReadsInItsOwnOrder)
{
    // The user element's definition comes after its elements: they get the
    // topology of its node count.
    ExpectOneUserBar(Parsed("a user element defined after the elements of its type"));
    // With no *USER ELEMENT anywhere in the deck, the node count of U1 stays unknown, so this is
    // an error and not a warning.
    EXPECT_THROW(ParseDeckText("model.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n*ELEMENT, TYPE=U1\n1, 1, 2\n"),
                 deck::DeckError);

    // User elements of a node count without a topology are left out; their
    // nodes, the sets that name them and the loads on their nodes stay.
    Deck odd = Parsed("user elements of node counts that no topology has");
    ASSERT_EQ(odd.elements.size(), 1u);
    EXPECT_EQ(odd.nodes.size(), 13u);
    // MIXED was written as 1, 2, 3 and loses the two elements left out.
    EXPECT_EQ(odd.elsets[odd.elsetByName.at("MIXED")].ids, (std::vector<int32_t>{1}));
    // The set stays known by name although it is empty; otherwise at() would throw here, and lines
    // that name ODD would refer to an unknown set.
    EXPECT_TRUE(odd.elsets[odd.elsetByName.at("ODD")].ids.empty());
    EXPECT_EQ(odd.sections.size(), 1u);
    // Both pressures are gone: the one on element 2 by number and the one on the set ODD.
    EXPECT_TRUE(odd.pressures.empty());
    ASSERT_EQ(odd.nodalLoads.size(), 1u);
    // Node 13 is used by the left-out elements alone, yet the force on it stays, because the node
    // does.
    EXPECT_EQ(odd.nodalLoads[0].target.node, 13);
    // The definition is refused by its node count even though no element uses the type. A count of
    // 17 passes the definition and is dropped later with a warning.
    EXPECT_THROW(ParseDeckText("model.inp", kBrick + "*USER ELEMENT, TYPE=U9, NODES=256\n"), deck::DeckError);

    // A node id up to the largest that the deck does not define is taken by
    // the solver with nothing to apply: its lines are left out. Above the
    // largest it is refused.
    std::vector<std::string> missing;
    // Node 20 is the largest id, so 15 in the *BOUNDARY and 12 in the *CLOAD lie below it without
    // being defined. The two remaining loads, on nodes 1 and 8, show that the neighbouring data
    // lines of the same keywords are kept.
    Deck below = Parsed("a boundary condition on a node id below the largest that the deck does not define", &missing);
    ASSERT_EQ(below.nodalLoads.size(), 2u);
    EXPECT_EQ(below.nodalLoads[0].target.node, 1);
    EXPECT_EQ(below.nodalLoads[1].target.node, 8);
    EXPECT_NE(std::find(missing.begin(), missing.end(),
                        "model.inp:24: *CLOAD names node 12, which the deck does not define; the line is left out"),
              missing.end());
    // Here the largest id is 8, so node 9 is above it and the deck is refused.
    EXPECT_THROW(ParseDeckText("model.inp", kBrick + "*BOUNDARY\n9, 1, 3\n"), deck::DeckError);

    // The later section of an element replaces the earlier one.
    Deck twice = Parsed("a second solid section on an element");
    // The earlier section disappears entirely, since EALL has no other element to keep it; it does
    // not stay behind as an empty one.
    ASSERT_EQ(twice.sections.size(), 1u);
    EXPECT_EQ(twice.materials[twice.sections[0].materialIndex].name, "SOFT");
    EXPECT_EQ(twice.sections[0].elements, (std::vector<int32_t>{1}));

    // The force under a user amplitude keeps its value without it.
    Deck amplitude = Parsed("a user amplitude without pairs");
    EXPECT_TRUE(amplitude.amplitudes.empty());
    ASSERT_EQ(amplitude.nodalLoads.size(), 1u);
    // Index -1 means no amplitude. The name is still accepted because the deck defines it; a name
    // defined nowhere is an error, as the test of late amplitudes shows.
    EXPECT_EQ(amplitude.nodalLoads[0].amplitudeIndex, -1);
    EXPECT_EQ(amplitude.nodalLoads[0].values[2], -1.0);

    // Degree of freedom 0 is the temperature in equations as in boundary
    // conditions.
    Deck network = Parsed("the temperature as degree of freedom 0 in equations of a network");
    ASSERT_EQ(network.equations.size(), 1u);
    EXPECT_EQ(network.equations[0].terms[0].dof, 11);
    EXPECT_EQ(network.equations[0].terms[1].dof, 11);

    // The set named before its *NSET holds the boundary condition.
    Deck before = Parsed("a node set used in a boundary condition before it is defined");
    ASSERT_FALSE(before.nodalLoads.empty());
    // The load refers to the set by index, so the name FIX has to be resolved once its later *NSET
    // has been read.
    EXPECT_EQ(before.nsets[before.nodalLoads[0].target.setIndex].ids, (std::vector<int32_t>{1, 2}));

    // Labels without a load in the import are left out, with or without a
    // magnitude; the face pressure stays.
    std::vector<std::string> warnings;
    Deck labels = Parsed("body load labels without a magnitude", &warnings);
    // P1NU must not be read as P1 with something behind it: the one pressure left is the line that
    // says P1 exactly.
    ASSERT_EQ(labels.pressures.size(), 1u);
    EXPECT_EQ(labels.pressures[0].label, "P1");
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "model.inp:18: *DLOAD Newtonian gravity loads (NEWTON) are not read; their lines are skipped"),
              warnings.end());
}

// The solver takes the name from the line without its blanks: to the
// line's end, or between the double quotes that open it, commas and all.
TEST(SolverDecksTest, AnIncludeNameIsReadWithoutItsBlanks)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("subdir"));
    dir.write("subdir/a.inp", "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n");
    dir.write("subdir/b,C.INP", "*NODE\n3, 0, 0, 0\n");
    // The deck writes the directory as "sub dir" where the disk has "subdir", so the files are
    // found when the blanks are removed. The second name has a comma inside its quotes and differs
    // in case from the file, b,C.INP on disk.
    const std::string main = dir.write("main.inp", "*INCLUDE, INPUT=" + dir.file("sub dir") + "/a.inp\n*INCLUDE, INPUT=\"" +
                                                       dir.file("sub dir") + "/b,c.inp\"\n");
    Deck d = deck::ParseDeckFile(main);
    // Two nodes come from the first file and one from the second, so 3 means that both were read.
    EXPECT_EQ(d.nodes.size(), 3u);
    // As the solver, a name without its closing quote is refused.
    const std::string open = dir.write("open.inp", "*INCLUDE, INPUT=\"" + dir.file("subdir") + "/a.inp\n");
    try
    {
        deck::ParseDeckFile(open);
        // Reached when nothing was thrown. The try block is used in place of EXPECT_THROW because
        // the text of the error is compared too.
        ADD_FAILURE() << "no error";
    }
    catch (const deck::DeckError& error)
    {
        EXPECT_STREQ(error.what(), (open + ":1: *INCLUDE: the file name has no closing double quote").c_str());
    }
}

TEST(SolverDecksTest, LoadsNameAmplitudesDefinedAfterThem)
{
    Deck d = Parsed("an amplitude named before it is defined");
    ASSERT_EQ(d.nodalLoads.size(), 1u);
    // The load writes Later and the definition LATER, so the name is matched without regard to
    // case. Index 0 is the first amplitude of the deck.
    EXPECT_EQ(d.nodalLoads[0].amplitudeIndex, 0);
    try
    {
        ParseDeckText("model.inp", kBrick + "*STEP\n*STATIC\n*CLOAD, AMPLITUDE=NEVER\n8, 3, -1.\n*END STEP\n");
        FAIL() << "no error";
    }
    catch (const deck::DeckError& error)
    {
        EXPECT_STREQ(error.what(), "model.inp:18: amplitude NEVER is not defined");
    }
}

TEST(SolverDecksTest, SurfacesKeepTheirTypesApartAndShellSidesAreShellFaces)
{
    // Node and element surfaces have separate names: the later A does not replace the earlier one,
    // and the contact pair takes the element surface.
    Deck same = Parsed("a node surface and an element surface of one name");
    // The node surface is a node set; the element surface a side of the pair.
    EXPECT_EQ(same.nsetByName.count("A"), 1u);
    ASSERT_EQ(same.contactPairs.size(), 1u);
    // The pair is written A, B; its first name is the slave side.
    EXPECT_EQ(same.surfaces.at(same.contactPairs[0].slave).name, "A");

    std::vector<std::string> warnings;
    Deck shells = Parsed("the sides of shells and faces of other labels in surfaces", &warnings);
    // The surfaces come in the order of the deck: TOP, BOTTOM, EDGES. EDGES has one face label
    // that is carried and one that is not, so the surface itself stays.
    ASSERT_EQ(shells.surfaces.size(), 3u);
    EXPECT_EQ(shells.surfaces[0].faces, (std::vector<int>{1}));  // SPOS: the top
    EXPECT_EQ(shells.surfaces[1].faces, (std::vector<int>{2}));  // SNEG: the bottom
    EXPECT_EQ(shells.surfaces[2].faces, (std::vector<int>{3}));  // E1 left out
    EXPECT_EQ(shells.contactPairs.size(), 1u);

    // A side of a shell on a solid, and a surface left with no face, are
    // left out; a pair on such a surface is skipped.
    Deck solid = ParseDeckText("model.inp", kBrick + "*SURFACE, NAME=S\nEALL, SPOS\n*SURFACE, NAME=T\nEALL, S2\n"
                                                     "*CONTACT PAIR\nS, T\n",
                               &warnings);
    // Surface S loses its one face, so it is dropped and the pair S, T has no first side. The size
    // is tested first in the same expression, so surfaces[0] is not touched when the list is
    // empty.
    EXPECT_TRUE(solid.surfaces.size() == 1 && solid.surfaces[0].name == "T");
    EXPECT_TRUE(solid.contactPairs.empty());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "model.inp:17: *SURFACE face SPOS on elements of type C3D8 is not carried (it names a side "
                        "of a shell); its lines are left out"),
              warnings.end());
}

TEST(SolverDecksTest, SectionsAreNotCarriedForElementsWithoutAPropertyForm)
{
    Deck user = Parsed("user elements");
    ExpectOneUserBar(user);
    // The deck does write a *SOLID SECTION on BEAM; it is left out because the user element is the
    // set's one element.
    EXPECT_TRUE(user.sections.empty());

    // The coupling's section is left out; the brick keeps its own.
    Deck coupling = Parsed("a distributing coupling under a solid section");
    ASSERT_EQ(coupling.sections.size(), 1u);
    EXPECT_EQ(coupling.sections[0].elements, (std::vector<int32_t>{1}));

    // A set of both: the section is the brick's only.
    Deck mixed = ParseDeckText("model.inp", kBrick + "*NODE\n9, 0.5, 0.5, 1.5\n*ELEMENT, TYPE=DCOUP3D, ELSET=EALL\n"
                                                     "2, 9\n");
    ASSERT_EQ(mixed.sections.size(), 1u);
    EXPECT_EQ(mixed.sections[0].elements, (std::vector<int32_t>{1}));

    Deck composite = Parsed("a composite ply of a user material");
    // One ply without elastic constants costs the whole layup, even though the other ply is
    // usable: leaving out a single ply would give a thinner shell. Both materials stay in the
    // deck.
    EXPECT_TRUE(composite.sections.empty());
    EXPECT_EQ(composite.materials.size(), 2u);
}

TEST(SolverDecksTest, LoadsOfLabelsWithoutALoadAreLeftOut)
{
    std::vector<std::string> warnings;
    Deck d = Parsed("load labels that the import has no load for", &warnings);
    ASSERT_EQ(d.pressures.size(), 1u);
    EXPECT_EQ(d.pressures[0].face, 1);
    EXPECT_EQ(d.pressures[0].magnitude, 2.0);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "model.inp:20: *DLOAD label P on elements of type C3D8 is not carried (face pressures of "
                        "solid elements take P1 to P6); its lines are left out"),
              warnings.end());
}

TEST(SolverDecksTest, FieldsAfterThoseAKeywordReadsAreIgnored)
{
    std::vector<std::string> warnings;
    Deck d = Parsed("data lines with more fields than their keyword reads", &warnings);
    ASSERT_EQ(d.elements.size(), 2u);
    // The line has ten numbers after the element id. The eight of the type are taken, and the
    // trailing 1 and 2 neither lengthen the element nor start another.
    EXPECT_EQ(NodesOf(d, 1), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(d.nodalLoads.size(), 1u);
    // The fields are node 8, direction 3 and magnitude 3; the fourth field, 0, must not replace
    // the magnitude.
    EXPECT_EQ(d.nodalLoads[0].values[2], 3.0);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "model.inp:21: *CLOAD: fields after the first 3 of a line are not read"),
              warnings.end());

    // Fields 1 and 0.3 are the two constants, 20 is the temperature of the row, and 4 is the field
    // too many.
    Deck material = ParseDeckText("model.inp", "*MATERIAL, NAME=M\n*ELASTIC\n1, 0.3, 20, 4\n", &warnings);
    EXPECT_EQ(material.materials.at(0).Value(deck::kWordYoungsModulus), 1.0);
    EXPECT_EQ(material.materials.at(0).Value(deck::kWordPoissonRatio), 0.3);
    // Compares the whole list although the vector was filled by the parse before, so the reader
    // has to start it afresh on each call.
    EXPECT_EQ(warnings, (std::vector<std::string>{"model.inp:3: *ELASTIC reads 2 values and a temperature a row; "
                                                  "the fields after them are not read"}));

    // Nodes given by id alone are accepted without a warning. The generated set runs from 1 to 3
    // in steps of 1, and the 9 behind the step is not read.
    Deck generated = ParseDeckText("model.inp", "*NODE\n1\n2\n3\n*NSET, NSET=G, GENERATE\n1, 3, 1, 9\n", &warnings);
    EXPECT_EQ(generated.nsets.at(0).ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"model.inp:6: *NSET: fields after the first 3 of a line are not read"}));
}

TEST(SolverDecksTest, KeywordLinesAreReadWithoutTheirBlanksAndQuotesAsCharacters)
{
    std::vector<std::string> warnings;
    // Blanks are left out and case is ignored before a keyword or parameter is matched, so "*NO
    // DE", "N SET", "*SOLIDSECTION" and "*C LOAD" are recognized. The counts below would fall
    // short if one of them were skipped.
    Deck blanks = Parsed("keyword lines with blanks inside or without them", &warnings);
    EXPECT_EQ(blanks.nodes.size(), 8u);
    EXPECT_EQ(blanks.nsets.at(0).ids.size(), 8u);
    ASSERT_EQ(blanks.sections.size(), 1u);
    ASSERT_EQ(blanks.steps.size(), 1u);
    EXPECT_EQ(blanks.steps[0].procedure, "STATIC");
    EXPECT_EQ(blanks.nodalLoads.size(), 1u);
    // Only the keyword the reader does not read is named.
    EXPECT_EQ(warnings, (std::vector<std::string>{"model.inp:22: *DSLOAD is not read; its data lines are skipped"}));

    Deck quoted = Parsed("a quoted name with a comma and blanks");
    ASSERT_EQ(quoted.materials.size(), 1u);
    EXPECT_EQ(quoted.materials[0].name, "\"Steel");
    EXPECT_EQ(quoted.elsets.at(0).name, "\"Bars");
    // The material is defined as "Steel, hot" and used as "Steel, cold". Cut at the comma, both
    // are the same name with its opening quote, so the section finds material 0.
    EXPECT_EQ(quoted.sections.at(0).materialIndex, 0);

    Deck marked = Parsed("a byte-order mark", &warnings);
    EXPECT_EQ(marked.nodes.size(), 8u);
    // Without removing the mark, the first line would not begin with an asterisk and would count
    // as data before the first keyword, which gives a warning. The table row does not check this
    // silence.
    EXPECT_TRUE(warnings.empty());
}

TEST(SolverDecksTest, AQuotedMaterialNameIsStoredAsTheSolverReadsIt)
{
    // The import program needs the deck's text, which Parsed does not hand out, so the row is
    // searched for here. The pointer stays valid because kDecks is constant and lives as long as
    // the program.
    const SolverDeck* quoted = nullptr;
    for (const SolverDeck& d : kDecks)
        if (std::string(d.what) == "a quoted name with a comma and blanks")
            quoted = &d;
    ASSERT_NE(quoted, nullptr);
    TempDir dir;
    const std::string database = dir.file("model.db");
    K7importRun run = RunK7import(dir, {dir.write("model.inp", quoted->text), database, dir.file("model.log")});
    // ASSERT, because the database opened below is the one that this run writes.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
    int32_t id = 0;
    // The name is looked up with its opening quote and without the part after the comma. The id
    // starts at 0, so a value above 0 shows that the lookup filled it in.
    EXPECT_EQ(DbFGetMaterialIdFromName("\"Steel", &id), 0);
    EXPECT_GT(id, 0);
    // The two checks before this are EXPECT, so the database is closed even when the lookup fails.
    DbCloseDatabase();
}

} // namespace
