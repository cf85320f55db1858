// The solver's rules of what a deck applies, one small deck each, imported
// by the example caller and evaluated through the library: each step's load
// case becomes the rows the rule gives, written here from the solver's
// manual. A row is one value on one place: a node and degree of freedom, or
// a face or edge by its corner nodes and then, after a "/", its mid-side
// nodes. The manual's node numbering of each element lands on the
// database topology's edges.
#include "deck_reader/deck.h"
#include "deck_reader/step_loads.h"
#include "load_case_rows.h"
#include "support/k7import_run.h"
#include "support/temp_dir.h"

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/util/database_session.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs small solver decks through the importer and compares what lands in the database with
// expectations written by hand. One table of decks drives a parameterised test that imports a
// deck, opens the database and compares sorted load case rows and MPCs, or checks the text of a
// refusal. A second table drives a test that walks the edges of an element's topology to check
// where mid-side nodes landed. Both share a fixture that closes the database at teardown, provided
// the test has flagged it as open. The last test needs no database: it parses a deck and resolves
// its step loads in memory.
struct Rule
{
    // The sentence is also the row's identity. PrintTo finds the row by this pointer, and RuleName
    // turns the text into the test's name, so it has to be a string literal and differ from the
    // other rules in its letters or digits, not just in punctuation.
    const char* rule;
    // Complete text of the deck, written out as model.inp. Its line count matters where a refusal
    // is expected, because the expected message quotes a line number.
    std::string deck;
    // By step name, the rows of its load case, in any order.
    std::map<std::string, std::vector<std::string>> rows;
    // A deck the solver refuses: the text its refusal holds.
    std::string refusal = {};
    // The model's MPCs (f7test::MpcTexts), in any order.
    std::vector<std::string> mpcs = {};
};

// Declared ahead of its definition because PrintTo searches the table, while the table's rows need
// the deck builders that come in between. The unnamed namespace keeps the name local to this
// source even with extern.
extern const std::vector<Rule> kRules;

// Tests are named by their rule; the parameter prints as its row, so that
// a test's line holds the rule once.
void PrintTo(const Rule& rule, std::ostream* out)
{
    // Compares the pointers, not the characters. GoogleTest hands out copies of the rows, and a
    // copied Rule still points at the same literal, so the search finds the row the copy was made
    // from. The number printed counts from 1: the table's first row prints as "row 1".
    const auto row = std::find_if(kRules.begin(), kRules.end(), [&](const Rule& r) { return r.rule == rule.rule; });
    *out << "row " << (row - kRules.begin()) + 1;
}

// One element of each type, its nodes numbered as the manual numbers them,
// with its material and section.
std::string OneElement(const std::string& type, const std::string& nodes, int count)
{
    // Collects the node list of the element line with a comma before each number, so that it can
    // follow the element's id directly. With count 4 it becomes ", 1, 2, 3, 4" and the line reads
    // "1, 1, 2, 3, 4": element 1 on nodes 1 to 4.
    std::string ids;
    // The nodes are listed in plain ascending order, so the coordinates in the node text alone
    // decide which corner or edge each position of the element stands for. The count has to match
    // both the element type and the nodes given.
    for (int i = 1; i <= count; ++i)
        ids += ", " + std::to_string(i);
    // With a start position of 0, rfind can match at the front alone, which makes this a test for
    // the prefix "CPS". Those types get a data line with thickness 1 under their section; the
    // solid types get none.
    const bool planar = type.rfind("CPS", 0) == 0;
    return "*NODE\n" + nodes + "*ELEMENT, TYPE=" + type + ", ELSET=EALL\n1" + ids + "\n" +
           "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n" +
           (planar ? "1.\n" : "");
}

// Corners of the unit cube: 1 to 4 run round the bottom at z = 0, and 5 to 8 stand above them in
// the same order. The shell and membrane decks cut this text at its first "5," to keep the four
// bottom nodes, so a coordinate ending in 5 in the first four lines, such as ".5,", would cut it
// too early.
const std::string kBrickNodes = "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
                                "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n";
// Mid-side nodes 9 to 12 on the bottom edges, 13 to 16 on the top ones, 17
// to 20 on the upright ones.
const std::string kBrick20Nodes = kBrickNodes +
                                  "9, .5, 0, 0\n10, 1, .5, 0\n11, .5, 1, 0\n12, 0, .5, 0\n"
                                  "13, .5, 0, 1\n14, 1, .5, 1\n15, .5, 1, 1\n16, 0, .5, 1\n"
                                  "17, 0, 0, .5\n18, 1, 0, .5\n19, 1, 1, .5\n20, 0, 1, .5\n";
// Triangle 1, 2, 3 at z = 0 with 4, 5, 6 straight above. The face rows follow from this: the side
// over edge 1-2 has the corners 1, 2, 4, 5.
const std::string kWedgeNodes = "1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n5, 1, 0, 1\n6, 0, 1, 1\n";
// Node 1 is the right-angled corner at the origin, and 2, 3 and 4 lie one unit along x, y and z.
// The faces thus differ in their corner numbers, which is how the expected rows tell them apart.
const std::string kTetNodes = "1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n";
// Mid-side nodes of the tetrahedron: 5 on 1-2, 6 on 2-3, 7 on 3-1, 8 to 10
// on 1-4, 2-4, 3-4.
const std::string kTet10Nodes = kTetNodes + "5, .5, 0, 0\n6, .5, .5, 0\n7, 0, .5, 0\n"
                                            "8, 0, 0, .5\n9, .5, 0, .5\n10, 0, .5, .5\n";
// Of the wedge: 7 to 9 on the bottom edges, 10 to 12 on the top ones, 13
// to 15 on the upright ones.
const std::string kWedge15Nodes = kWedgeNodes +
                                  "7, .5, 0, 0\n8, .5, .5, 0\n9, 0, .5, 0\n10, .5, 0, 1\n11, .5, .5, 1\n"
                                  "12, 0, .5, 1\n13, 0, 0, .5\n14, 1, 0, .5\n15, 0, 1, .5\n";
// Counter-clockwise round the unit square, with two coordinates to a node. Edge n runs from node n
// to the next one, and edge 4 closes the square from 4 back to 1; the CPS4 rows write that edge as
// "1 4" because rows list corner nodes in ascending order.
const std::string kQuadNodes = "1, 0, 0\n2, 1, 0\n3, 1, 1\n4, 0, 1\n";
// Edge 3 closes the triangle from node 3 back to node 1, and its expected row reads "edge 1 3".
const std::string kTriNodes = "1, 0, 0\n2, 1, 0\n3, 0, 1\n";

// A step of one card.
std::string Step(const std::string& name, const std::string& cards)
{
    // The name given here is the load case the test later looks up, so it must match a key in the
    // rule's rows. The cards must end in a newline, or *END STEP would run on from the last data
    // line. Empty cards are allowed and give a step that shows just what is carried into it. Steps
    // with another procedure, or with loads ahead of the procedure card, are written out in full
    // in their decks instead.
    return "*STEP, NAME=" + name + "\n*STATIC\n" + cards + "*END STEP\n";
}

// The pressure Pn of value n on element 1 for each label given.
std::string EachLabel(int labels)
{
    // One card holds all the labels, and the value repeats the label's number so that a mix-up
    // shows. With equal values, two swapped faces would give the same rows; here a C3D8 whose P3
    // and P4 were exchanged would show 4 on face 1 2 5 6 where 3 is expected.
    std::string lines = "*DLOAD\n";
    // For labels = 2 this adds "1, P1, 1." and "1, P2, 2.". The caller passes the number of faces
    // or edges of its element type: 6 for a brick, 5 for a wedge, 4 for a tetrahedron or a
    // quadrilateral, 3 for a triangle.
    for (int n = 1; n <= labels; ++n)
        lines += "1, P" + std::to_string(n) + ", " + std::to_string(n) + ".\n";
    return lines;
}

// The unit cube, a node 99 beside it and a node set EMPTY without members,
// the cube's bottom fixed; one step of forces on EMPTY, node 7 and node 99,
// and node 99's displacement and temperature.
std::string EmptySetDeck(bool emptyFirst)
{
    // The load on the empty set gets a *CLOAD card of its own, so it can be moved to either end of
    // the step without touching the other cards.
    const std::string empty = "*CLOAD\nEMPTY, 3, -1.\n";
    // EMPTY is defined by an *NSET card with no data line under it. Node 99 belongs to no element,
    // so the deck also covers loads on a node outside the mesh. The flag moves the empty set's
    // card from the front of the step to its end, behind the boundary card, and changes nothing
    // else; both decks are therefore expected to give the same rows.
    return "*NODE\n" + kBrickNodes + "99, 5, 5, 5\n*ELEMENT, TYPE=C3D8, ELSET=EALL\n1, 1, 2, 3, 4, 5, 6, 7, 8\n" +
           "*NSET, NSET=BOTTOM\n1, 2, 3, 4\n*NSET, NSET=EMPTY\n*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n" +
           "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*BOUNDARY\nBOTTOM, 1, 3\n" +
           Step("Lone", (emptyFirst ? empty : "") + "*CLOAD\n7, 3, -2.\n99, 3, -3.\n" +
                            "*BOUNDARY\n99, 1, 2, 0.5\n99, 11, 11, 20.\n" + (emptyFirst ? "" : empty));
}

std::vector<std::string> EmptySetRows()
{
    // There is no row for EMPTY, which is the point of the rule: its force of -1 must neither
    // appear nor take the others away. The boundary line "99, 1, 2, 0.5" covers two degrees of
    // freedom and gives two rows, while degree of freedom 11 comes back as a temperature.
    std::vector<std::string> rows = {"FORCE node 7 dof 3 = -2", "FORCE node 99 dof 3 = -3",
                                     "DISPLACEMENT node 99 dof 1 = 0.5", "DISPLACEMENT node 99 dof 2 = 0.5",
                                     "TEMPERATURE node 99 = 20"};
    // The model's "BOTTOM, 1, 3" names no value and so holds at 0. Four nodes with three degrees
    // of freedom give 12 rows, which makes 17 with the five above.
    for (int node = 1; node <= 4; ++node)
        for (int dof = 1; dof <= 3; ++dof)
            rows.push_back("DISPLACEMENT node " + std::to_string(node) + " dof " + std::to_string(dof) + " = 0");
    // The order in which the rows were added does not matter, since the test sorts its expectation
    // before comparing.
    return rows;
}

// The fields come as rule, deck, rows, refusal, MPCs, so a row with MPCs passes an empty refusal
// to reach the last one. Values are worked out by hand. Centrifugal loads of 100 and 44 about z
// add up to 144, and the speed expected is its root, 12. An amplitude rising to 1 at time 2 stands
// at 0.25 when a step of 0.5 ends, so a force of 10 goes on as 2.5. The table must stay below the
// node texts, because these objects are initialised in order of definition.
const std::vector<Rule> kRules = {
    {"every face label of a C3D8 lands on the manual's face",
     OneElement("C3D8", kBrickNodes, 8) + Step("Faces", EachLabel(6)),
     {{"Faces",
       {"PRESSURE face 1 2 3 4 = 1", "PRESSURE face 5 6 7 8 = 2", "PRESSURE face 1 2 5 6 = 3",
        "PRESSURE face 2 3 6 7 = 4", "PRESSURE face 3 4 7 8 = 5", "PRESSURE face 1 4 5 8 = 6"}}}},
    {"every face label of a C3D20 lands on the manual's face",
     OneElement("C3D20", kBrick20Nodes, 20) + Step("Faces", EachLabel(6)),
     {{"Faces",
       {"PRESSURE face 1 2 3 4 / 9 10 11 12 = 1", "PRESSURE face 5 6 7 8 / 13 14 15 16 = 2",
        "PRESSURE face 1 2 5 6 / 9 13 17 18 = 3", "PRESSURE face 2 3 6 7 / 10 14 18 19 = 4",
        "PRESSURE face 3 4 7 8 / 11 15 19 20 = 5", "PRESSURE face 1 4 5 8 / 12 16 17 20 = 6"}}}},
    {"every face label of a C3D6 lands on the manual's face",
     OneElement("C3D6", kWedgeNodes, 6) + Step("Faces", EachLabel(5)),
     {{"Faces",
       {"PRESSURE face 1 2 3 = 1", "PRESSURE face 4 5 6 = 2", "PRESSURE face 1 2 4 5 = 3",
        "PRESSURE face 2 3 5 6 = 4", "PRESSURE face 1 3 4 6 = 5"}}}},
    {"every face label of a C3D4 lands on the manual's face",
     OneElement("C3D4", kTetNodes, 4) + Step("Faces", EachLabel(4)),
     {{"Faces",
       {"PRESSURE face 1 2 3 = 1", "PRESSURE face 1 2 4 = 2", "PRESSURE face 2 3 4 = 3",
        "PRESSURE face 1 3 4 = 4"}}}},
    {"every face label of a C3D10 lands on the manual's face",
     OneElement("C3D10", kTet10Nodes, 10) + Step("Faces", EachLabel(4)),
     {{"Faces",
       {"PRESSURE face 1 2 3 / 5 6 7 = 1", "PRESSURE face 1 2 4 / 5 8 9 = 2", "PRESSURE face 2 3 4 / 6 9 10 = 3",
        "PRESSURE face 1 3 4 / 7 8 10 = 4"}}}},
    {"every face label of a C3D15 lands on the manual's face",
     OneElement("C3D15", kWedge15Nodes, 15) + Step("Faces", EachLabel(5)),
     {{"Faces",
       {"PRESSURE face 1 2 3 / 7 8 9 = 1", "PRESSURE face 4 5 6 / 10 11 12 = 2",
        "PRESSURE face 1 2 4 5 / 7 10 13 14 = 3", "PRESSURE face 2 3 5 6 / 8 11 14 15 = 4",
        "PRESSURE face 1 3 4 6 / 9 12 13 15 = 5"}}}},
    {"every face label of a CPS4 lands on the manual's edge",
     OneElement("CPS4", kQuadNodes, 4) + Step("Edges", EachLabel(4)),
     {{"Edges",
       {"PRESSURE edge 1 2 = 1", "PRESSURE edge 2 3 = 2", "PRESSURE edge 3 4 = 3", "PRESSURE edge 1 4 = 4"}}}},
    {"a force of step 1 acts in step 2 and is gone after OP=NEW",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*CLOAD\n7, 1, 3.\n") + Step("Two", "*CLOAD\n8, 2, 1.\n") +
         Step("Three", "*CLOAD, OP=NEW\n8, 3, 2.\n"),
     {{"One", {"FORCE node 7 dof 1 = 3"}},
      {"Two", {"FORCE node 7 dof 1 = 3", "FORCE node 8 dof 2 = 1"}},
      {"Three", {"FORCE node 8 dof 3 = 2"}}}},
    {"two forces on one node and direction in one card give their sum",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*CLOAD\n7, 1, 3.\n7, 1, 4.\n7, 2, 1.\n"),
     {{"One", {"FORCE node 7 dof 1 = 7", "FORCE node 7 dof 2 = 1"}}}},
    {"forces of one step add up across cards; a later step replaces them",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=TOP\n5, 6, 7, 8\n" +
         Step("One", "*CLOAD\nTOP, 3, 1.\n*CLOAD\n7, 3, 2.\n") + Step("Two", "*CLOAD\n7, 3, 5.\n"),
     {{"One", {"FORCE node 5 dof 3 = 1", "FORCE node 6 dof 3 = 1", "FORCE node 7 dof 3 = 3", "FORCE node 8 dof 3 = 1"}},
      {"Two", {"FORCE node 5 dof 3 = 1", "FORCE node 6 dof 3 = 1", "FORCE node 7 dof 3 = 5", "FORCE node 8 dof 3 = 1"}}}},
    {"a step boundary replaces the model-data value",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" + Step("One", "*BOUNDARY\n1, 1, 1, 0.05\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0.05", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0"}}}},
    {"a step boundary on one node of a set replaces the set's value there only",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=BASE\n1, 2, 3\n*BOUNDARY\nBASE, 1, 2\n" +
         Step("One", "*BOUNDARY\n2, 1, 1, 0.05\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 2 dof 1 = 0.05",
               "DISPLACEMENT node 2 dof 2 = 0", "DISPLACEMENT node 3 dof 1 = 0", "DISPLACEMENT node 3 dof 2 = 0"}}}},
    {"OP=NEW on a boundary drops the earlier ones, model data included",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" + Step("One", "*BOUNDARY, OP=NEW\n2, 2, 2\n"),
     {{"One", {"DISPLACEMENT node 2 dof 2 = 0"}}}},
    {"pressures on one face in one step add up and go on into the next",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*DLOAD\n1, P1, 2.\n*DLOAD\n1, P1, 3.\n") +
         Step("Two", "*DLOAD\n1, P2, 1.\n"),
     {{"One", {"PRESSURE face 1 2 3 4 = 5"}}, {"Two", {"PRESSURE face 1 2 3 4 = 5", "PRESSURE face 5 6 7 8 = 1"}}}},
    {"an edge pressure keeps its amplitude",
     "*AMPLITUDE, NAME=RAMP\n0., 0., 1., 1.\n" + OneElement("CPS4", kQuadNodes, 4) +
         Step("Edges", "*DLOAD, AMPLITUDE=RAMP\n1, P2, 3.\n"),
     {{"Edges", {"PRESSURE edge 2 3 = 3 amplitude RAMP"}}}},
    {"a value under an amplitude goes on at its end-of-step value",
     "*AMPLITUDE, NAME=HALF\n0., 0., 1., 0.5\n*AMPLITUDE, NAME=TOTAL, TIME=TOTAL TIME\n0., 0., 2., 1.\n" +
         OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*CLOAD, AMPLITUDE=HALF\n7, 1, 10.\n*CLOAD, AMPLITUDE=TOTAL\n8, 1, 4.\n") + Step("Two", ""),
     {{"One", {"FORCE node 7 dof 1 = 10 amplitude HALF", "FORCE node 8 dof 1 = 4 amplitude TOTAL"}},
      {"Two", {"FORCE node 7 dof 1 = 5", "FORCE node 8 dof 1 = 4 amplitude TOTAL"}}}},
    {"a TIME DELAY moves the card's amplitude later in time, its end-of-step value too",
     "*AMPLITUDE, NAME=A\n0., 0., 2., 2.\n" + OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*CLOAD, AMPLITUDE=A, TIME DELAY=0.5\n7, 3, 4.\n*CLOAD, AMPLITUDE=A\n8, 3, 4.\n") +
         Step("Two", ""),
     {{"One", {"FORCE node 7 dof 3 = 4 amplitude A DELAY 0.5", "FORCE node 8 dof 3 = 4 amplitude A"}},
      {"Two", {"FORCE node 7 dof 3 = 2", "FORCE node 8 dof 3 = 4"}}}},
    {"a TIME DELAY without an amplitude is refused",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*CLOAD, TIME DELAY=0.5\n7, 3, 4.\n"),
     {},
     "model.inp:18: *CLOAD: TIME DELAY needs AMPLITUDE="},
    {"a value under an amplitude goes on at its value at the end of a dynamic step's time period",
     "*AMPLITUDE, NAME=RAMP\n0., 0., 2., 1.\n" + OneElement("C3D8", kBrickNodes, 8) +
         "*STEP, NAME=One\n*DYNAMIC\n0.1, 0.5\n*CLOAD, AMPLITUDE=RAMP\n7, 1, 10.\n*END STEP\n"
         "*STEP, NAME=Two\n*MODAL DYNAMIC, STEADY STATE\n0.1, 0.5\n*CLOAD, AMPLITUDE=RAMP\n8, 1, 10.\n*END STEP\n"
         "*STEP, NAME=Three\n*VISCO, CETOL=1e-3\n0.1, 1.5\n*CLOAD, AMPLITUDE=RAMP\n6, 1, 10.\n*END STEP\n" +
         Step("Four", ""),
     {{"One", {"FORCE node 7 dof 1 = 10 amplitude RAMP"}},
      {"Two", {"FORCE node 7 dof 1 = 2.5", "FORCE node 8 dof 1 = 10 amplitude RAMP"}},
      {"Three", {"FORCE node 6 dof 1 = 10 amplitude RAMP", "FORCE node 7 dof 1 = 2.5", "FORCE node 8 dof 1 = 5"}},
      {"Four", {"FORCE node 6 dof 1 = 7.5", "FORCE node 7 dof 1 = 2.5", "FORCE node 8 dof 1 = 5"}}}},
    {"a perturbation step starts without the forces and temperatures carried into it and keeps the pressures, "
     "its own loads go on after it; a plain frequency step keeps them all",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n*DLOAD\n1, P2, 5.\n*TEMPERATURE\n5, 20.\n") +
         "*STEP, NAME=Two\n*FREQUENCY\n2\n*END STEP\n"
         "*STEP, NAME=Three, PERTURBATION\n*FREQUENCY\n2\n*CLOAD\n8, 2, 1.\n*TEMPERATURE\n6, 30.\n*END STEP\n" +
         Step("Four", "*CLOAD\n6, 1, 2.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 1 = 3", "PRESSURE face 5 6 7 8 = 5", "TEMPERATURE node 5 = 20"}},
      {"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 1 = 3", "PRESSURE face 5 6 7 8 = 5", "TEMPERATURE node 5 = 20"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "FORCE node 8 dof 2 = 1", "PRESSURE face 5 6 7 8 = 5", "TEMPERATURE node 6 = 30"}},
      {"Four", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "FORCE node 6 dof 1 = 2", "FORCE node 8 dof 2 = 1", "PRESSURE face 5 6 7 8 = 5",
                "TEMPERATURE node 6 = 30"}}}},
    {"a buckling step acts with its own loads only, which go on after it unless it is a perturbation step",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n*DLOAD\n1, P2, 5.\n") +
         "*STEP, NAME=Two\n*BUCKLE\n2\n*CLOAD\n8, 2, 1.\n*END STEP\n" + Step("Three", "*CLOAD\n6, 1, 2.\n") +
         "*STEP, NAME=Four, PERTURBATION\n*BUCKLE\n2\n*CLOAD\n5, 3, 1.\n*END STEP\n" + Step("Five", ""),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 1 = 3", "PRESSURE face 5 6 7 8 = 5"}},
      {"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 8 dof 2 = 1"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "FORCE node 6 dof 1 = 2", "FORCE node 8 dof 2 = 1"}},
      {"Four", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "FORCE node 5 dof 3 = 1"}},
      {"Five", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0"}}}},
    {"a force on a set acts on a member as often as the set names it: twice on a line, through two sets, "
     "in overlapping ranges or in a second block of the set; a later step's does too",
     OneElement("C3D8", kBrickNodes, 8) +
         "*NSET, NSET=BIG\n7, 6\n*NSET, NSET=REP\nBIG, BIG, 7\n*NSET, NSET=GEN, GENERATE\n5, 8\n6, 7\n"
         "*NSET, NSET=TWICE\n8\n*NSET, NSET=TWICE\n8, 5\n" +
         Step("One", "*CLOAD\nREP, 3, -1.\nGEN, 1, 1.\nTWICE, 2, 1.\n") + Step("Two", "*CLOAD\nTWICE, 2, 3.\n"),
     {{"One", {"FORCE node 7 dof 3 = -3", "FORCE node 6 dof 3 = -2", "FORCE node 5 dof 1 = 1", "FORCE node 6 dof 1 = 2",
               "FORCE node 7 dof 1 = 2", "FORCE node 8 dof 1 = 1", "FORCE node 8 dof 2 = 2", "FORCE node 5 dof 2 = 1"}},
      {"Two", {"FORCE node 7 dof 3 = -3", "FORCE node 6 dof 3 = -2", "FORCE node 5 dof 1 = 1", "FORCE node 6 dof 1 = 2",
               "FORCE node 7 dof 1 = 2", "FORCE node 8 dof 1 = 1", "FORCE node 8 dof 2 = 6", "FORCE node 5 dof 2 = 3"}}}},
    {"a set named again passes on every naming as it stood then: one that grew between, and a set naming "
     "such a set twice; a set naming itself gains nothing",
     OneElement("C3D8", kBrickNodes, 8) +
         "*NSET, NSET=BIG\n7, 6\n*NSET, NSET=REP\nBIG, 7\n*NSET, NSET=BIG\n5\n*NSET, NSET=REP\nBIG\n"
         "*NSET, NSET=TOP\nREP, REP, 8, TOP\n" +
         Step("One", "*CLOAD\nTOP, 3, -1.\nREP, 1, 1.\n"),
     {{"One", {"FORCE node 7 dof 3 = -6", "FORCE node 6 dof 3 = -4", "FORCE node 5 dof 3 = -2", "FORCE node 8 dof 3 = -1",
               "FORCE node 7 dof 1 = 3", "FORCE node 6 dof 1 = 2", "FORCE node 5 dof 1 = 1"}}}},
    {"a set named after another set named it gives that set nothing more: the other keeps the naming as it "
     "stood then",
     OneElement("C3D8", kBrickNodes, 8) +
         "*NSET, NSET=A\n5\n*NSET, NSET=D\nA\n*NSET, NSET=C\nD, D\n*NSET, NSET=D\nA\n" +
         Step("One", "*CLOAD\nC, 1, 1.\nD, 2, 1.\n"),
     {{"One", {"FORCE node 5 dof 1 = 2", "FORCE node 5 dof 2 = 2"}}}},
    {"the members of NSET= of *NODE and ELSET= of *ELEMENT are in their sets before any *NSET or *ELSET card, "
     "wherever the mesh comes, and a GENERATE range takes every id of the mesh",
     "*NSET, NSET=A\n5\n*NSET, NSET=B\nA\n*NSET, NSET=G, GENERATE\n1, 8, 7\n*ELSET, ELSET=EA\n1\n"
     "*ELSET, ELSET=EB\nEA\n*NODE, NSET=A\n" +
         kBrickNodes + "*ELEMENT, TYPE=C3D8, ELSET=EA\n1, 1, 2, 3, 4, 5, 6, 7, 8\n"
                       "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*SOLID SECTION, ELSET=EA, MATERIAL=STEEL\n" +
         Step("One", "*CLOAD\nB, 1, 1.\nG, 2, 1.\n*DLOAD\nEB, P2, 10.\n"),
     {{"One", {"FORCE node 1 dof 1 = 1", "FORCE node 2 dof 1 = 1", "FORCE node 3 dof 1 = 1", "FORCE node 4 dof 1 = 1",
               "FORCE node 5 dof 1 = 2", "FORCE node 6 dof 1 = 1", "FORCE node 7 dof 1 = 1", "FORCE node 8 dof 1 = 1",
               "FORCE node 1 dof 2 = 1", "FORCE node 8 dof 2 = 1", "PRESSURE face 5 6 7 8 = 20"}}}},
    {"a pressure on a set acts on an element as often as the set names it; gravity, boundaries and "
     "temperatures act once",
     OneElement("C3D8", kBrickNodes, 8) + "*ELSET, ELSET=REP\n1, EALL\n*NSET, NSET=N\n7, 7\n" +
         Step("One", "*DLOAD\nREP, P2, 10.\nREP, GRAV, 10., 0., 0., -1.\n*BOUNDARY\nN, 1, 1, 0.5\n"
                     "*TEMPERATURE\nN, 30.\n"),
     {{"One", {"PRESSURE face 5 6 7 8 = 20", "INERTIAL element 1 dof 1 = 0", "INERTIAL element 1 dof 2 = 0",
               "INERTIAL element 1 dof 3 = -10", "DISPLACEMENT node 7 dof 1 = 0.5", "TEMPERATURE node 7 = 30"}}}},
    {"a steady-state dynamics step starts without the loads and temperatures carried into it but the "
     "centrifugal ones and takes none of its own temperatures; its loads and temperatures go on after it",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n*DLOAD\n1, P2, 5.\nEALL, GRAV, 9.81, 0., 0., -1.\n"
                     "EALL, CENTRIF, 100., 0., 0., 0., 0., 0., 1.\n*TEMPERATURE\n5, 20.\n") +
         "*STEP, NAME=Two\n*FREQUENCY, STORAGE=YES\n2\n*END STEP\n"
         "*STEP, NAME=Three\n*STEADY STATE DYNAMICS\n1., 2., 2\n*CLOAD\n8, 2, 1.\n*TEMPERATURE\n6, 30.\n"
         "*END STEP\n" +
         Step("Four", "*CLOAD\n6, 1, 2.\n"),
     {{"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 1 = 3", "PRESSURE face 5 6 7 8 = 5", "INERTIAL element 1 dof 1 = 0",
               "INERTIAL element 1 dof 2 = 0", "INERTIAL element 1 dof 3 = -9.81", "INERTIAL element 1 dof 4 = 0",
               "INERTIAL element 1 dof 5 = 0", "INERTIAL element 1 dof 6 = 10", "TEMPERATURE node 5 = 20"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "FORCE node 8 dof 2 = 1", "INERTIAL element 1 dof 4 = 0", "INERTIAL element 1 dof 5 = 0",
                 "INERTIAL element 1 dof 6 = 10"}},
      {"Four", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "FORCE node 6 dof 1 = 2", "FORCE node 8 dof 2 = 1", "INERTIAL element 1 dof 4 = 0",
                "INERTIAL element 1 dof 5 = 0", "INERTIAL element 1 dof 6 = 10", "TEMPERATURE node 6 = 30"}}}},
    {"a modal dynamics step keeps the loads carried into it, takes no step temperature and leaves the "
     "temperatures at their initial values",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" +
         "*INITIAL CONDITIONS, TYPE=TEMPERATURE\n5, 10.\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n*DLOAD\n1, P2, 5.\n*TEMPERATURE\n5, 20.\n") +
         "*STEP, NAME=Two\n*FREQUENCY, STORAGE=YES\n2\n*END STEP\n"
         "*STEP, NAME=Three\n*MODAL DYNAMIC\n0.01, 0.05\n*CLOAD\n8, 2, 1.\n*TEMPERATURE\n6, 30.\n*END STEP\n" +
         Step("Four", "*CLOAD\n6, 1, 2.\n"),
     {{"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "FORCE node 7 dof 1 = 3", "FORCE node 8 dof 2 = 1", "PRESSURE face 5 6 7 8 = 5",
                 "INITIAL TEMPERATURE node 5 = 10"}},
      {"Four", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "FORCE node 6 dof 1 = 2", "FORCE node 7 dof 1 = 3", "FORCE node 8 dof 2 = 1",
                "PRESSURE face 5 6 7 8 = 5", "INITIAL TEMPERATURE node 5 = 10"}}}},
    {"a step that solves for temperatures keeps the loads carried into it, and the step temperatures carried "
     "into it do not go on after it",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n*TEMPERATURE\n5, 20.\n") +
         "*STEP, NAME=Two\n*HEAT TRANSFER\n0.1, 1.\n*BOUNDARY\n2, 11, 11, 40.\n*END STEP\n" +
         Step("Three", "*CLOAD\n6, 1, 2.\n*TEMPERATURE\n8, 50.\n") +
         "*STEP, NAME=Four\n*COUPLED TEMPERATURE-DISPLACEMENT\n0.1, 1.\n*END STEP\n" + Step("Five", ""),
     {{"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 1 = 3", "TEMPERATURE node 2 = 40"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "FORCE node 6 dof 1 = 2", "FORCE node 7 dof 1 = 3", "TEMPERATURE node 2 = 40",
                 "TEMPERATURE node 8 = 50"}},
      {"Five", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "FORCE node 6 dof 1 = 2", "FORCE node 7 dof 1 = 3", "TEMPERATURE node 2 = 40"}}}},
    {"a procedure card drops the loads before it, its own step's too: a buckling card every load, a "
     "steady-state dynamics card all but the centrifugal ones, with the step temperatures",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n*INITIAL CONDITIONS, TYPE=TEMPERATURE\n5, 10.\n" +
         Step("One", "*CLOAD\n7, 1, 3.\n") +
         "*STEP, NAME=Two\n*CLOAD\n8, 2, 1.\n*DLOAD\n1, P2, 5.\n*BUCKLE\n2\n*CLOAD\n6, 1, 2.\n*END STEP\n" +
         Step("Three", "") + "*STEP, NAME=Four\n*FREQUENCY, STORAGE=YES\n2\n*END STEP\n" +
         "*STEP, NAME=Five\n*CLOAD\n7, 2, 4.\n*DLOAD\n1, P1, 2.\nEALL, CENTRIF, 100., 0., 0., 0., 0., 0., 1.\n"
         "*TEMPERATURE\n5, 20.\n*STEADY STATE DYNAMICS\n1., 2., 2\n*CLOAD\n8, 3, 1.\n*END STEP\n" +
         Step("Six", ""),
     {{"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "INITIAL TEMPERATURE node 5 = 10", "FORCE node 6 dof 1 = 2"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "INITIAL TEMPERATURE node 5 = 10", "FORCE node 6 dof 1 = 2"}},
      {"Five", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                "INITIAL TEMPERATURE node 5 = 10", "FORCE node 8 dof 3 = 1", "INERTIAL element 1 dof 4 = 0",
                "INERTIAL element 1 dof 5 = 0", "INERTIAL element 1 dof 6 = 10"}},
      {"Six", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "INITIAL TEMPERATURE node 5 = 10", "FORCE node 8 dof 3 = 1", "INERTIAL element 1 dof 4 = 0",
               "INERTIAL element 1 dof 5 = 0", "INERTIAL element 1 dof 6 = 10"}}}},
    {"a step temperature before a heat transfer card gives way to the step's solution, as those carried into "
     "it do",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY\n1, 1, 3\n*INITIAL CONDITIONS, TYPE=TEMPERATURE\n5, 10.\n" +
         Step("One", "*TEMPERATURE\n5, 20.\n") +
         "*STEP, NAME=Two\n*TEMPERATURE\n6, 30.\n*HEAT TRANSFER\n0.1, 1.\n*BOUNDARY\n2, 11, 11, 40.\n*END STEP\n" +
         Step("Three", ""),
     {{"Two", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "INITIAL TEMPERATURE node 5 = 10", "TEMPERATURE node 2 = 40"}},
      {"Three", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                 "INITIAL TEMPERATURE node 5 = 10", "TEMPERATURE node 2 = 40"}}}},
    {"a beam that leads a pressure card's set turns its P2 into P5 on the set's other elements",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE\n11, 3, 0, 0\n12, 5, 0, 0\n*ELEMENT, TYPE=B31, ELSET=EBEAM\n2, 11, 12\n"
         "*BEAM SECTION, ELSET=EBEAM, MATERIAL=STEEL, SECTION=RECT\n0.2, 0.2\n0., 0., 1.\n"
         "*ELSET, ELSET=MIX\n2, 1\n" +
         Step("One", "*DLOAD\nMIX, P2, 10.\nMIX, P1, 2.\n1, P2, 3.\n"),
     {{"One", {"PRESSURE face 3 4 7 8 = 10", "PRESSURE face 1 2 3 4 = 2", "PRESSURE face 5 6 7 8 = 3"}}}},
    {"a keyword line that ends in a comma leaves the next keyword whole",
     OneElement("C3D8", kBrickNodes, 8) + "*BOUNDARY,\n1, 1, 3\n*STEP,\n*STATIC,\n*CLOAD,\n7, 2, 4.\n*END STEP\n",
     {{"Step-1", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
                  "FORCE node 7 dof 2 = 4"}}}},
    {"a node-set equation gives one MPC per node, that node the dependent term",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=TOP\n5, 6, 7\n*EQUATION\n2\nTOP, 3, 2., 8, 3, -1.\n" +
         Step("One", "*CLOAD\n8, 3, 1.\n"),
     {{"One", {"FORCE node 8 dof 3 = 1"}}},
     "",
     {"MPC node 5 dof 3 = 0.5 * node 8 dof 3", "MPC node 6 dof 3 = 0.5 * node 8 dof 3",
      "MPC node 7 dof 3 = 0.5 * node 8 dof 3"}},
    {"every face label of a CPS3 lands on the manual's edge",
     OneElement("CPS3", kTriNodes, 3) + Step("Edges", EachLabel(3)),
     {{"Edges", {"PRESSURE edge 1 2 = 1", "PRESSURE edge 2 3 = 2", "PRESSURE edge 1 3 = 3"}}}},
    {"a shell's pressure P acts on the shell",
     "*NODE\n" + kBrickNodes.substr(0, kBrickNodes.find("5,")) +
         "*ELEMENT, TYPE=S4, ELSET=EALL\n1, 1, 2, 3, 4\n*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
         "*SHELL SECTION, ELSET=EALL, MATERIAL=STEEL\n0.1\n" +
         Step("Shell", "*DLOAD\n1, P, 3.\n"),
     {{"Shell", {"PRESSURE element 1 = 3"}}}},
    {"a shell takes P1 to P6 as its one pressure, and a membrane P1",
     "*NODE\n" + kBrickNodes.substr(0, kBrickNodes.find("5,")) +
         "*ELEMENT, TYPE=S4, ELSET=SHELL\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=M3D4, ELSET=MEMBRANE\n2, 1, 2, 3, 4\n"
         "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
         "*SHELL SECTION, ELSET=SHELL, MATERIAL=STEEL\n0.1\n*MEMBRANE SECTION, ELSET=MEMBRANE, MATERIAL=STEEL\n0.1\n" +
         Step("One", "*DLOAD\n1, P2, 3.\n1, P5, 1.\n2, P1, 2.\n") + Step("Two", "*DLOAD\n1, P, 1.\n"),
     {{"One", {"PRESSURE element 1 = 4", "PRESSURE element 2 = 2"}}, {"Two", {"PRESSURE element 1 = 1", "PRESSURE element 2 = 2"}}}},
    {"a membrane takes P1 and P2 on its top and bottom, P3 on as its edges' pressures, P not at all",
     "*NODE\n" + kBrickNodes.substr(0, kBrickNodes.find("5,")) + "5, 2, 0, 0\n" +
         "*ELEMENT, TYPE=M3D4, ELSET=EALL\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=M3D3, ELSET=EALL\n2, 2, 5, 3\n"
         "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n*MEMBRANE SECTION, ELSET=EALL, MATERIAL=STEEL\n0.1\n" +
         Step("One", "*DLOAD\n1, P1, 2.\n1, P2, .5\n1, P3, 1.\n1, P6, 4.\n1, P, 7.\n2, P4, 3.\n"),
     {{"One", {"PRESSURE element 1 = 2", "PRESSURE element 1 bottom = 0.5", "PRESSURE edge 1 2 = 1", "PRESSURE edge 1 4 = 4",
               "PRESSURE edge 3 5 = 3"}}}},
    {"a pressure on a set of solids and shells takes the label as the set's first element does",
     OneElement("C3D8", kBrickNodes, 8) +
         "*ELEMENT, TYPE=S4, ELSET=SH\n2, 5, 6, 7, 8\n*SHELL SECTION, ELSET=SH, MATERIAL=STEEL\n0.1\n"
         "*ELSET, ELSET=SOLIDFIRST\nEALL, SH\n*ELSET, ELSET=SHELLFIRST\nSH, EALL\n" +
         Step("One", "*DLOAD\nSOLIDFIRST, P2, 3.\n") + Step("Two", "*DLOAD, OP=NEW\nSHELLFIRST, P2, 4.\n"),
     {{"One", {"PRESSURE face 5 6 7 8 = 3", "PRESSURE element 2 bottom = 3"}},
      {"Two", {"PRESSURE face 1 2 3 4 = 4", "PRESSURE element 2 = 4"}}}},
    {"a boundary on a set of network and structural nodes acts on the structural ones",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE\n9, 2, 0, 0\n10, 3, 0, 0\n11, 4, 0, 0\n" +
         "*ELEMENT, TYPE=D, ELSET=NET\n2, 9, 10, 11\n*NSET, NSET=MIX\n7, 9, 10\n*BOUNDARY\n1, 1, 3\nMIX, 2, 2, 0.5\n" +
         Step("One", "*CLOAD\n8, 3, 1.\n*BOUNDARY\nMIX, 11, 11, 300.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "DISPLACEMENT node 7 dof 2 = 0.5", "FORCE node 8 dof 3 = 1", "TEMPERATURE node 7 = 300",
               "TEMPERATURE node 9 = 300", "TEMPERATURE node 10 = 300"}}}},
    {"a section on an element set without elements gives no element a property",
     OneElement("C3D8", kBrickNodes, 8) +
         "*ELSET, ELSET=EMPTY\n*MATERIAL, NAME=OTHER\n*ELASTIC\n1000., 0.3\n*SOLID SECTION, ELSET=EMPTY, MATERIAL=OTHER\n" +
         Step("One", "*CLOAD\n7, 3, 1.\n"),
     {{"One", {"FORCE node 7 dof 3 = 1"}}}},
    {"a number is read without the blanks inside it",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*CLOAD\n7, 3, 1 .5\n*DLOAD\n1, P2, - 2. 5\n"),
     {{"One", {"FORCE node 7 dof 3 = 1.5", "PRESSURE face 5 6 7 8 = -2.5"}}}},
    {"flow boundaries and mass flow cards of network nodes are not carried, their temperatures are",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE\n9, 2, 0, 0\n10, 3, 0, 0\n11, 4, 0, 0\n12, 5, 0, 0\n" +
         "*ELEMENT, TYPE=D, ELSET=NET\n2, 9, 10, 11\n*NSET, NSET=INLET\n9, 11\n"
         "*BOUNDARY\n1, 1, 3\n9, 2, 2, 3.e5\nINLET, 2, 2, 1.e5\n10, 11, 11, 300.\n"
         "*BOUNDARY, MASS FLOW\n10, 1, 1, 0.5\n12, 1, 1, 0.5\n" +
         Step("One", "*BOUNDARY\n10, 1, 1, 0.2\n*CLOAD\n7, 3, 1.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 3 = 1", "TEMPERATURE node 10 = 300"}}}},
    {"flow equations of network nodes are not carried, their temperature equations are",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE\n9, 2, 0, 0\n10, 3, 0, 0\n11, 4, 0, 0\n" +
         "*ELEMENT, TYPE=D, ELSET=NET\n2, 9, 10, 11\n*EQUATION\n2\n9, 2, 1., 11, 2, -1.\n1\n10, 1, 1.\n"
         "2\n10, 11, 1., 11, 11, -1.\n2\n5, 3, 2., 8, 3, -1.\n2\n6, 1, 1., 10, 1, -1.\n" +
         Step("One", "*CLOAD\n8, 3, 1.\n"),
     {{"One", {"FORCE node 8 dof 3 = 1"}}},
     "",
     {"MPC node 10 dof 11 = 1 * node 11 dof 11", "MPC node 5 dof 3 = 0.5 * node 8 dof 3"}},
    {"a boundary on a node that only fluid elements use is its velocity: not carried",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE\n9, 2, 0, 0\n10, 3, 0, 0\n11, 2, 1, 0\n12, 2, 0, 1\n" +
         "*ELEMENT, TYPE=F3D4, ELSET=FLUID\n2, 9, 10, 11, 12\n*BOUNDARY\n1, 1, 3\n9, 1, 3, 1.5\n" +
         Step("One", "*CLOAD\n7, 3, 1.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "FORCE node 7 dof 3 = 1"}}}},
    {"two forces on one node and direction in one step under different amplitudes are refused",
     "*AMPLITUDE, NAME=A\n0., 0., 1., 1.\n" + OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*CLOAD, AMPLITUDE=A\n7, 1, 1.\n*CLOAD\n7, 1, 2.\n"),
     {},
     "model.inp:23: node 7, degree of freedom 1 has two forces under different amplitudes in one step"},
    {"two pressures on one face in one step under different amplitudes are refused",
     "*AMPLITUDE, NAME=A\n0., 0., 1., 1.\n" + OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*DLOAD, AMPLITUDE=A\n1, P2, 1.\n*DLOAD\n1, P2, 2.\n"),
     {},
     "model.inp:23: element 1, label P2 has two pressures under different amplitudes in one step"},
    {"gravity loads of one set and direction add up in a step beside the others, a later step replaces them, "
     "point elements are left out",
     OneElement("C3D8", kBrickNodes, 8) +
         "*NODE\n9, 2, 0, 0\n10, 2, 1, 0\n*ELEMENT, TYPE=S4, ELSET=SH\n2, 2, 9, 10, 3\n"
         "*ELEMENT, TYPE=MASS, ELSET=EM\n3, 10\n"
         "*SHELL SECTION, ELSET=SH, MATERIAL=STEEL\n0.1\n*ELSET, ELSET=ALL\nEM, EALL, SH\n" +
         Step("One", "*DLOAD\nALL, GRAV, 9.81, 0., 0., -2.\nALL, GRAV, .19, 0., 0., -1.\nEALL, GRAV, 1.5, 0., 1.\n") +
         Step("Two", "*DLOAD\nALL, GRAV, 5., 0., 0., -1.\n") + Step("Three", "*DLOAD, OP=NEW\n2, GRAV, 2., 1., 0., 0.\nEM, GRAV, 1., 0., 0., 1.\n"),
     {{"One",
       {"INERTIAL element 1 dof 1 = 0", "INERTIAL element 1 dof 2 = 0", "INERTIAL element 1 dof 3 = -10",
        "INERTIAL element 2 dof 1 = 0", "INERTIAL element 2 dof 2 = 0", "INERTIAL element 2 dof 3 = -10",
        "INERTIAL element 1 dof 1 = 0", "INERTIAL element 1 dof 2 = 1.5", "INERTIAL element 1 dof 3 = 0"}},
      {"Two",
       {"INERTIAL element 1 dof 1 = 0", "INERTIAL element 1 dof 2 = 0", "INERTIAL element 1 dof 3 = -5",
        "INERTIAL element 2 dof 1 = 0", "INERTIAL element 2 dof 2 = 0", "INERTIAL element 2 dof 3 = -5",
        "INERTIAL element 1 dof 1 = 0", "INERTIAL element 1 dof 2 = 1.5", "INERTIAL element 1 dof 3 = 0"}},
      {"Three", {"INERTIAL element 2 dof 1 = 2", "INERTIAL element 2 dof 2 = 0", "INERTIAL element 2 dof 3 = 0"}}}},
    {"a centrifugal load is a rotational speed about its axis through the origin, one elsewhere is left out",
     "*AMPLITUDE, NAME=A\n0., 0., 1., 1.\n" + OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*DLOAD\nEALL, CENTRIF, 100., 0., 0., 5., 0., 0., 1.\nEALL, CENTRIF, 44., 0., 0., -1., 0., 0., 2.\n"
                     "EALL, CENTRIF, 9., 1., 0., 0., 0., 0., 1.\n*DLOAD, AMPLITUDE=A\n"
                     "EALL, CENTRIF, 4., 0., 0., 0., 1., 0., 0.\n"),
     {{"One", {"INERTIAL element 1 dof 4 = 0", "INERTIAL element 1 dof 5 = 0", "INERTIAL element 1 dof 6 = 12"}}}},
    {"two gravity loads of one set and direction in one step under different amplitudes are refused",
     "*AMPLITUDE, NAME=A\n0., 0., 1., 1.\n" + OneElement("C3D8", kBrickNodes, 8) +
         Step("One", "*DLOAD, AMPLITUDE=A\nEALL, GRAV, 1., 0., 0., -1.\n*DLOAD\nEALL, GRAV, 2., 0., 0., -1.\n"),
     {},
     "model.inp:23: element 1 has two gravity loads under different amplitudes in one step"},
    {"initial temperatures, velocities and displacements act in every step, a later line replacing on its node",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=TOP\n5, 6, 7, 8\n"
         "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nTOP, 20.\n7, 100.\n1\n*INITIAL CONDITIONS, TYPE=VELOCITY\n5, 2, 3.5\n"
         "*INITIAL CONDITIONS, TYPE=DISPLACEMENT\n5, 1, .25\n*INITIAL CONDITIONS, TYPE=STRESS\n1, 1, 1., 2., 3.\n" +
         Step("One", "*CLOAD\n8, 3, 1.\n") + Step("Two", "*CLOAD, OP=NEW\n*BOUNDARY, OP=NEW\n"),
     {{"One", {"INITIAL TEMPERATURE node 1 = 0", "INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20",
               "INITIAL TEMPERATURE node 7 = 100",
               "INITIAL TEMPERATURE node 8 = 20", "INITIAL VELOCITY node 5 dof 2 = 3.5",
               "INITIAL DISPLACEMENT node 5 dof 1 = 0.25", "FORCE node 8 dof 3 = 1"}},
      {"Two", {"INITIAL TEMPERATURE node 1 = 0", "INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20",
               "INITIAL TEMPERATURE node 7 = 100",
               "INITIAL TEMPERATURE node 8 = 20", "INITIAL VELOCITY node 5 dof 2 = 3.5",
               "INITIAL DISPLACEMENT node 5 dof 1 = 0.25"}}}},
    {"a step's temperature replaces on its node, in the step too, goes on, and OP=NEW drops the earlier ones; "
     "a boundary's temperature holds over it, and a heat transfer step takes none",
     "*AMPLITUDE, NAME=HALF\n0., 0., 1., .5\n" + OneElement("C3D8", kBrickNodes, 8) +
         "*NSET, NSET=TOP\n5, 6, 7, 8\n*INITIAL CONDITIONS, TYPE=TEMPERATURE\nTOP, 20.\n" +
         Step("One", "*TEMPERATURE\nTOP, 100.\n7, 150.\n*TEMPERATURE, AMPLITUDE=HALF\n8, 80.\n") +
         Step("Two", "*TEMPERATURE\n5, 60.\n*BOUNDARY\n6, 11, 11, 300.\n*TEMPERATURE, FILE=thermal.frd\n") +
         Step("Three", "*TEMPERATURE, OP=NEW\n7\n") + "*STEP, NAME=Four\n*HEAT TRANSFER\n*END STEP\n",
     {{"One", {"INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20", "INITIAL TEMPERATURE node 7 = 20",
               "INITIAL TEMPERATURE node 8 = 20", "TEMPERATURE node 5 = 100", "TEMPERATURE node 6 = 100",
               "TEMPERATURE node 7 = 150", "TEMPERATURE node 8 = 80 amplitude HALF"}},
      {"Two", {"INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20", "INITIAL TEMPERATURE node 7 = 20",
               "INITIAL TEMPERATURE node 8 = 20", "TEMPERATURE node 5 = 60", "TEMPERATURE node 6 = 300",
               "TEMPERATURE node 7 = 150", "TEMPERATURE node 8 = 40"}},
      {"Three", {"INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20", "INITIAL TEMPERATURE node 7 = 20",
                 "INITIAL TEMPERATURE node 8 = 20", "TEMPERATURE node 6 = 300", "TEMPERATURE node 7 = 0"}},
      {"Four", {"INITIAL TEMPERATURE node 5 = 20", "INITIAL TEMPERATURE node 6 = 20", "INITIAL TEMPERATURE node 7 = 20",
                "INITIAL TEMPERATURE node 8 = 20", "TEMPERATURE node 6 = 300"}}}},
    {"a temperature outside a step is refused",
     OneElement("C3D8", kBrickNodes, 8) + "*TEMPERATURE\n1, 20.\n" + Step("One", ""),
     {},
     "model.inp:16: *TEMPERATURE can only appear in a step"},
    {"initial conditions in a step are refused",
     OneElement("C3D8", kBrickNodes, 8) + Step("One", "*INITIAL CONDITIONS, TYPE=TEMPERATURE\n1, 20.\n"),
     {},
     "model.inp:18: *INITIAL CONDITIONS is model data and cannot appear in a step"},
    {"a face label the tetrahedron does not have is left out",
     OneElement("C3D4", kTetNodes, 4) + Step("Faces", "*DLOAD\n1, P5, 1.\n1, P6, 1.\n1, P1, 2.\n"),
     {{"Faces", {"PRESSURE face 1 2 3 = 2"}}}},
    {"a face label the wedge does not have is refused",
     OneElement("C3D6", kWedgeNodes, 6) + Step("Faces", "*DLOAD\n1, P6, 1.\n"),
     {},
     "model.inp:17: *DLOAD label P6: element 1 of type C3D6 has faces P1 to P5"},
    {"an edge label the triangle does not have is refused",
     OneElement("CPS3", kTriNodes, 3) + Step("Edges", "*DLOAD\n1, P4, 1.\n"),
     {},
     "model.inp:15: *DLOAD label P4: element 1 of type CPS3 has faces P1 to P3"},
    // The solver reads every line without its blanks, names on keyword and
    // data lines alike; a double quote is a character of the name, and a
    // comma inside quotes ends the field as any other does.
    {"names and labels are read without their blanks: sets, materials, amplitudes, face labels",
     "*NODE\n" + kBrickNodes + "*ELEMENT, TYPE=C3D8, ELSET=E ALL\n1, 1, 2, 3, 4, 5, 6, 7, 8\n" +
         "*N SET, NSET=B OT\n1, 2, 3, 4\n*NSET, NSET=TOP\n7, 8\n*MATERIAL, NAME=M AT\n*ELASTIC\n210000., 0.3\n" +
         "*SOLID SECTION, ELSET=EALL, MATERIAL=MAT\n*AMPLITUDE, NAME=R AMP\n0., 0., 1., 1.\n*BOUNDARY\nBOT, 1, 3\n" +
         Step("One", "*CLOAD, AMPLITUDE=RAMP\nT OP, 3, 1.\n*DLOAD\nE ALL, P 2, 5.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "DISPLACEMENT node 2 dof 1 = 0", "DISPLACEMENT node 2 dof 2 = 0", "DISPLACEMENT node 2 dof 3 = 0",
               "DISPLACEMENT node 3 dof 1 = 0", "DISPLACEMENT node 3 dof 2 = 0", "DISPLACEMENT node 3 dof 3 = 0",
               "DISPLACEMENT node 4 dof 1 = 0", "DISPLACEMENT node 4 dof 2 = 0", "DISPLACEMENT node 4 dof 3 = 0",
               "FORCE node 7 dof 3 = 1 amplitude RAMP", "FORCE node 8 dof 3 = 1 amplitude RAMP",
               "PRESSURE face 5 6 7 8 = 5"}}}},
    {"a quoted name keeps its quotes, and a comma inside them ends it",
     "*NODE\n" + kBrickNodes + "*ELEMENT, TYPE=C3D8, ELSET=EALL\n1, 1, 2, 3, 4, 5, 6, 7, 8\n" +
         "*NSET, NSET=\"Fix\"\n1, 2\n*MATERIAL, NAME=\"Steel, hot\"\n*ELASTIC\n210000., 0.3\n" +
         "*SOLID SECTION, ELSET=EALL, MATERIAL=\"Steel, cold\"\n*BOUNDARY\n\"Fix\", 1, 3\n" + Step("One", "*CLOAD\n7, 3, -1.\n"),
     {{"One", {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
               "DISPLACEMENT node 2 dof 1 = 0", "DISPLACEMENT node 2 dof 2 = 0", "DISPLACEMENT node 2 dof 3 = 0",
               "FORCE node 7 dof 3 = -1"}}}},
    {"a quoted set name is not the name without its quotes",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=\"BOT\"\n1, 2, 3, 4\n*BOUNDARY\nBOT, 1, 3\n" + Step("One", ""),
     {},
     "model.inp:19: node set BOT is not defined"},
    // The solver takes a node's later definition and adds it to the set of
    // each block that defines it, again where a set named it before.
    {"a node defined again is one node, which a set of both its blocks names twice",
     OneElement("C3D8", kBrickNodes, 8) + "*NODE, NSET=N\n7, 1.2, 1.1, 1.\n*NODE, NSET=N\n7, 1.5, 1.5, 1.5\n" +
         "*NODE, NSET=M\n8, 0., 1.2, 1.1\n" + Step("One", "*CLOAD\nN, 3, -1.\nM, 1, 2.\n"),
     {{"One", {"FORCE node 7 dof 3 = -2", "FORCE node 8 dof 1 = 2"}}}},
    // A node set without members gives a load that is not made; the step
    // holds the others, wherever the card stands.
    {"a load on an empty node set is left out and the step holds the others, the empty set's load first",
     EmptySetDeck(true), {{"Lone", EmptySetRows()}}},
    {"a load on an empty node set is left out and the step holds the others, the empty set's load last",
     EmptySetDeck(false), {{"Lone", EmptySetRows()}}},
    // Frames numbered from 1 in the deck's order; a node of two transforms
    // takes the last, a set defined after its transform counts whole, and
    // a load on nodes of several frames is held in each node's.
    {"a transformed node's boundary conditions, forces and equation terms are along its frame, rectangular or "
     "cylindrical; temperatures and initial conditions stay global",
     OneElement("C3D8", kBrickNodes, 8) +
         "*TRANSFORM, NSET=R\n0., 1., 0., -1., 0., 0.\n*TRANSFORM, NSET=C, TYPE=C\n0., 0., 0., 0., 0., 1.\n"
         "*NSET, NSET=R\n6, 7\n*NSET, NSET=C\n7\n*NSET, NSET=LOADED\n6, 7, 8\n*BOUNDARY\n1, 1, 3\n"
         "*EQUATION\n2\n7, 1, 1., 8, 1, -1.\n*INITIAL CONDITIONS, TYPE=VELOCITY\n6, 1, 2.\n" +
         Step("Local", "*BOUNDARY\n6, 1, 1, .01\n7, 2, 2, .02\n7, 11, 11, 30.\n*CLOAD\nLOADED, 3, 5.\n"),
     {{"Local",
       {"DISPLACEMENT node 1 dof 1 = 0", "DISPLACEMENT node 1 dof 2 = 0", "DISPLACEMENT node 1 dof 3 = 0",
        "DISPLACEMENT node 6 frame 1 dof 1 = 0.01", "DISPLACEMENT node 7 frame 2 dof 2 = 0.02",
        "TEMPERATURE node 7 = 30", "FORCE node 6 frame 1 dof 3 = 5", "FORCE node 7 frame 2 dof 3 = 5",
        "FORCE node 8 dof 3 = 5", "INITIAL VELOCITY node 6 dof 1 = 2"}}},
     "",
     {"MPC node 7 frame 2 dof 1 = 1 * node 8 dof 1"}},
    {"a transform whose points give no axes is refused",
     OneElement("C3D8", kBrickNodes, 8) + "*NSET, NSET=R\n6\n*TRANSFORM, NSET=R\n0., 0., 0., 1., 0., 0.\n" +
         Step("One", ""),
     {},
     "model.inp:19: *TRANSFORM: point a must lie off the origin and point b off the line through it"},
    {"a transform of a set the deck does not define is refused",
     OneElement("C3D8", kBrickNodes, 8) + "*TRANSFORM, NSET=NONE, TYPE=C\n0., 0., 0., 0., 0., 1.\n" + Step("One", ""),
     {},
     "model.inp:16: node set NONE is not defined"},
};

// A test that imports a deck into a database of its temporary directory
// and reads it back.
class ImportedDeck : public testing::Test
{
protected:
    // GoogleTest calls this after the test body even when an ASSERT has left it early, so the
    // database is closed on those paths too. It also runs before dir_ is destroyed, which means
    // the database is closed while its directory object still exists.
    void TearDown() override
    {
        // Tests that expect a refusal, or that stop at a failed import, return without opening
        // anything, and for them there is nothing to undo.
        if (open_)
        {
            // Undoes the test's set-up in reverse: the test initialises the product identity and
            // then opens the database, so the database is closed first and the identity reset
            // after it. Tests can run one after another in the same process, and an open database
            // would otherwise carry over into the next one.
            DbCloseDatabase();
            DbResetProductIdentity();
        }
    }
    // GoogleTest builds a new fixture object for each test, so each has its own TempDir and the
    // fixed names model.inp, model.db and model.log can be used throughout.
    TempDir dir_;
    // Set by the test itself, after DbOpenDatabase has returned 0. A new test that opens the
    // database has to do the same, or TearDown will leave it open.
    bool open_ = false;
};

// WithParamInterface adds just the parameter, because testing::Test already comes in through
// ImportedDeck. Deriving from testing::TestWithParam as well would bring in a second testing::Test
// base.
class SolverRules : public ImportedDeck, public testing::WithParamInterface<Rule>
{
};

// Runs once for each row of the table and has two paths. A row with a refusal text ends after
// checking the importer's exit code and error output; the others go on to read the imported
// database step by step and then compare the model's MPCs.
TEST_P(SolverRules, EachStepsLoadCaseHoldsWhatTheSolverApplies)
{
    const Rule& rule = GetParam();
    const std::string database = dir_.file("model.db");
    // The arguments are the deck, the database to create and the log. The deck's file name is part
    // of the expectations, since refusal texts begin with "model.inp:" and a line number.
    const K7importRun run = RunK7import(dir_, {dir_.write("model.inp", rule.deck), database, dir_.file("model.log")});
    // A non-empty refusal selects this path, and the row's rows and MPCs are then not looked at.
    // Such rows give an empty map for their steps.
    if (!rule.refusal.empty())
    {
        // An EXPECT rather than an ASSERT, so that the next check still runs and prints what the
        // importer said when it accepted a deck it should refuse.
        EXPECT_NE(run.exitCode, 0) << rule.rule;
        // The refusal is searched for as a part of the error output, so text before or after it
        // does not matter, but the line number and wording inside it must match exactly. Standard
        // output is not searched; it is printed to help with a failure.
        EXPECT_NE(run.err.find(rule.refusal), std::string::npos) << rule.rule << "\n" << run.out << run.err;
        return;
    }
    // Stops the test here if the import failed, because there would be no usable database to
    // compare with. The importer's output goes into the message.
    ASSERT_EQ(run.exitCode, 0) << rule.rule << "\n" << run.out << run.err;
    // The identity is set up before the database is opened, and TearDown takes both back in the
    // opposite order.
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
    // Comes after the ASSERT on purpose: if opening fails the body ends there, the flag stays
    // false and TearDown does not close a database that was not opened.
    open_ = true;
    // The map goes through the steps by name, not in the deck's order, which is fine because each
    // load case is expected to be complete in itself, with the loads carried into it. A step
    // missing from the map is not checked: the steady-state dynamics rule leaves out step One, for
    // instance.
    for (const auto& [step, expected] : rule.rows)
    {
        // Works on a copy because the rule is const. The rows stay in a vector and not a set,
        // since repeats count: in the rule on gravity loads, element 1 carries two separate loads
        // in step One, so "INERTIAL element 1 dof 1 = 0" is expected twice.
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        // Reads the load case whose name is the step's. An unnamed step needs its generated name
        // here, as in the rule whose step is looked up as "Step-1".
        const f7test::LoadCaseRows rows(step, true);
        // Not fatal, so the comparison below still runs and shows which rows did come back, and
        // the loop goes on to the remaining steps.
        EXPECT_EQ(rows.status, 0) << rule.rule << ", step " << step;
        // Compares the whole lists, so a row too many fails as surely as one missing. Both sides
        // must be in the order std::sort gives. The rows are text and numbers must be written as
        // they are printed back: a deck's ".01" is expected as "0.01".
        EXPECT_EQ(rows.Texts(), sorted) << rule.rule << ", step " << step;
    }
    // Most rules name no MPCs, and for those the list is empty. The comparison then checks that
    // the import made no MPC at all, so it also guards decks that have nothing to do with
    // equations.
    std::vector<std::string> mpcs = rule.mpcs;
    std::sort(mpcs.begin(), mpcs.end());
    EXPECT_EQ(f7test::MpcTexts(), mpcs) << rule.rule;
}

// GoogleTest accepts just letters, digits and underscores in a parameter's name and wants the
// names unique within the suite. The sentence is therefore joined into capitalised words: "a step
// boundary replaces the model-data value" becomes AStepBoundaryReplacesTheModelDataValue. Two
// rules that differ only in blanks or punctuation would give the same name.
std::string RuleName(const testing::TestParamInfo<Rule>& info)
{
    std::string name;
    // True at the start and after any character that is dropped, so the next letter kept begins a
    // new word. A digit clears it too: "step 1 acts" gives Step1Acts.
    bool upper = true;
    for (const char* c = info.param.rule; *c; ++c)
    {
        // The cast to unsigned char is needed because isalnum and toupper are undefined for
        // negative values, which a plain char can hold for characters outside ASCII.
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            // Characters inside a word keep their case, so names from the decks stay readable:
            // "OP=NEW on a boundary" starts as OPNEWOnABoundary and C3D8 stays C3D8.
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
        else
            upper = true;
    }
    return name;
}

// ValuesIn copies the rows, and the copies keep the rule pointers that PrintTo searches by.
// RuleName replaces GoogleTest's default numbering, so inserting a row into the table does not
// rename the tests after it.
INSTANTIATE_TEST_SUITE_P(Manual, SolverRules, testing::ValuesIn(kRules), RuleName);

// An element's mid-side nodes as the manual numbers them: the node on the
// edge between two corners, {corner, corner, mid-side node}.
using ManualEdges = std::vector<std::array<int32_t, 3>>;

// Four bottom edges, four top ones and four uprights. Neither the order of the edges nor the
// direction of a pair matters to the test, but their number does: it must equal the topology's
// edge count. The C3D20 pressure rows rest on the same numbering: face 1 2 5 6 has the edges 1-2,
// 5-6, 1-5 and 2-6, hence the mid-side nodes 9, 13, 17 and 18.
const ManualEdges kBrick20Edges = {{1, 2, 9},  {2, 3, 10}, {3, 4, 11}, {4, 1, 12}, {5, 6, 13}, {6, 7, 14},
                                   {7, 8, 15}, {8, 5, 16}, {1, 5, 17}, {2, 6, 18}, {3, 7, 19}, {4, 8, 20}};
// Three bottom edges, three top ones and three uprights, nine in all. The side face 1 2 4 5 takes
// its mid-side nodes 7, 10, 13 and 14 from here.
const ManualEdges kWedge15Edges = {{1, 2, 7},  {2, 3, 8},  {3, 1, 9},  {4, 5, 10}, {5, 6, 11},
                                   {6, 4, 12}, {1, 4, 13}, {2, 5, 14}, {3, 6, 15}};
// The three edges of the base come first, then the three that rise to node 4. Face 1 2 4 is
// bounded by 1-2, 1-4 and 2-4, which gives the nodes 5, 8 and 9 of its pressure row.
const ManualEdges kTet10Edges = {{1, 2, 5}, {2, 3, 6}, {3, 1, 7}, {1, 4, 8}, {2, 4, 9}, {3, 4, 10}};
// Shared by the shell, membrane, plane and axisymmetric types of eight nodes, which number their
// edges alike.
const ManualEdges kQuad8Edges = {{1, 2, 5}, {2, 3, 6}, {3, 4, 7}, {4, 1, 8}};
// The corners are 1 to 3, so mid-side nodes start at 4: node 4 lies on 1-2, 5 on 2-3 and 6 on 3-1.
const ManualEdges kTri6Edges = {{1, 2, 4}, {2, 3, 5}, {3, 1, 6}};
// Lines of three nodes: the ends 1 and 3, node 2 between them.
const ManualEdges kLine3Edges = {{1, 3, 2}};

// Each added node is the midpoint of its edge: node 6 at (1, .5) lies between node 2 at (1, 0) and
// node 3 at (1, 1), in agreement with kQuad8Edges.
const std::string kQuad8Nodes = kQuadNodes + "5, .5, 0\n6, 1, .5\n7, .5, 1\n8, 0, .5\n";
// Node 5 at (.5, .5) is the midpoint of the slanted edge from node 2 to node 3; nodes 4 and 6 lie
// on the two axes.
const std::string kTri6Nodes = kTriNodes + "4, .5, 0\n5, .5, .5\n6, 0, .5\n";
// Here the middle node comes second and not after the corners as in the other element types. The
// element line still lists 1, 2, 3 and thus reads end, middle, end along x.
const std::string kLine3Nodes = "1, 0, 0, 0\n2, .5, 0, 0\n3, 1, 0, 0\n";

// One element type with the mesh text and the edges it is checked against. The node text and edge
// list are held by reference, so they must be objects that live as long as the program, not
// temporaries built inside the table. Copies made by GoogleTest refer to the same objects.
struct Numbering
{
    // Goes into the *ELEMENT card and also serves as the test's name, so it must be unique in the
    // table and made of letters and digits.
    const char* type;
    const std::string& nodes;
    // Number of nodes written to the element line. It must equal the number of lines in the node
    // text, and the test expects the database to return just as many nodes for the element.
    int32_t count;
    const ManualEdges& edges;
    // Placed ahead of *NODE in the deck, so it has to end in a newline. The built-in types leave
    // it empty and their deck starts with the nodes.
    const char* definition = "";  // a user element type's *USER ELEMENT
};

// Without this, GoogleTest would print the parameter as raw bytes, because it has no printer for
// the struct.
void PrintTo(const Numbering& numbering, std::ostream* out) { *out << numbering.type; }

// Types with the same numbering share one node text and one edge list, so a row adds a check that
// the type is mapped to a topology with that numbering. To add a type with a numbering of its own,
// define its nodes and edges above and list the mid-side nodes by the corners they lie between.
const Numbering kNumberings[] = {
    {"C3D20", kBrick20Nodes, 20, kBrick20Edges}, {"C3D20R", kBrick20Nodes, 20, kBrick20Edges},
    {"C3D15", kWedge15Nodes, 15, kWedge15Edges}, {"C3D10", kTet10Nodes, 10, kTet10Edges},
    {"S8R", kQuad8Nodes, 8, kQuad8Edges},        {"CPS8", kQuad8Nodes, 8, kQuad8Edges},
    {"CPE8", kQuad8Nodes, 8, kQuad8Edges},       {"CAX8", kQuad8Nodes, 8, kQuad8Edges},
    {"M3D8", kQuad8Nodes, 8, kQuad8Edges},       {"S6", kTri6Nodes, 6, kTri6Edges},
    {"CPS6", kTri6Nodes, 6, kTri6Edges},         {"CAX6", kTri6Nodes, 6, kTri6Edges},
    {"B32", kLine3Nodes, 3, kLine3Edges},        {"B22", kLine3Nodes, 3, kLine3Edges},
    {"T3D3", kLine3Nodes, 3, kLine3Edges},       {"T2D3", kLine3Nodes, 3, kLine3Edges},
    {"D", kLine3Nodes, 3, kLine3Edges},
    // User elements of these counts are the solver's brick and wedge.
    {"U1", kBrick20Nodes, 20, kBrick20Edges, "*USER ELEMENT, TYPE=U1, NODES=20\n"},
    {"U2", kWedge15Nodes, 15, kWedge15Edges, "*USER ELEMENT, TYPE=U2, NODES=15\n"},
};

// Shares the temporary directory and the closing of the database with the rule tests, while its
// parameter is an element type instead of a deck.
class ManualNumbering : public ImportedDeck, public testing::WithParamInterface<Numbering>
{
};

// Each edge of the element's database topology holds, between its two
// corners, the node that the manual puts on that edge.
TEST_P(ManualNumbering, MidSideNodesLieOnTheirEdgesOfTheDatabaseTopology)
{
    const Numbering& n = GetParam();
    std::string ids;
    // As in OneElement, the nodes are listed in ascending order, so a node's number is also its
    // position in the manual's numbering. That is what allows the node ids read back to be
    // compared with the manual's edges directly.
    for (int32_t i = 1; i <= n.count; ++i)
        ids += ", " + std::to_string(i);
    // The deck is a bare mesh: no material, section or step. The import has to succeed on that
    // alone, and a failure here concerns the element type or its nodes.
    const std::string deck =
        std::string(n.definition) + "*NODE\n" + n.nodes + "*ELEMENT, TYPE=" + n.type + "\n1" + ids + "\n";
    const std::string database = dir_.file("model.db");
    const K7importRun run = RunK7import(dir_, {dir_.write("model.inp", deck), database, dir_.file("model.log")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    DbInitProductIdentity();
    ASSERT_EQ(DbOpenDatabase(database.c_str()), 0);
    open_ = true;

    const int32_t element = 1;
    // The edge definitions come as four entries to an edge, which is why the array is a multiple
    // of four and the loop below steps by four. An edge of order 2 uses the first three of its
    // entries.
    int32_t topology = 0, order = 0, edgeCount = 0, edgeNodes[4 * 48] = {}, count = 0, nodes[kDbMaxElementNodes] = {};
    char name[64] = {};
    // The check goes through two lookups: from the element to its topology, then from the topology
    // to its edges. The edges hold positions within the element, so the element's own node list is
    // needed as well to turn them into node ids.
    ASSERT_EQ(DbFGetElemEtop(1, &element, &topology), 0);
    ASSERT_EQ(DbFGetElemEdgeDef(&topology, name, &order, &edgeCount, edgeNodes), 0);
    // The nodes are read back from the database rather than assumed, so the test also holds if the
    // import stores them in another order than the deck's.
    ASSERT_EQ(DbFGetElemNodes(element, &count, nodes), 0);
    // Must hold before the loop, since the topology's positions are used as indices into this
    // list.
    ASSERT_EQ(count, n.count);
    ASSERT_EQ(order, 2) << name;  // three nodes to an edge: end, middle, end
    // Without this check a topology with too few edges would pass, because the loop visits just
    // the edges the topology has.
    ASSERT_EQ(edgeCount, static_cast<int32_t>(n.edges.size())) << name;
    for (int32_t e = 0; e < edgeCount; ++e)
    {
        // Positions count from 1, hence the minus 1 for the array index. The three entries are one
        // end, the middle and the other end of the edge.
        const int32_t a = nodes[edgeNodes[4 * e] - 1], mid = nodes[edgeNodes[4 * e + 1] - 1],
                      b = nodes[edgeNodes[4 * e + 2] - 1];
        // The topology may run an edge the other way from the manual, so both directions count as
        // a match. If a brick's edge reads 6, 18, 2, then a = 6 and b = 2 match the manual's pair
        // {2, 6}, whose mid-side node is 18.
        auto manual = std::find_if(n.edges.begin(), n.edges.end(), [&](const std::array<int32_t, 3>& edge) {
            return (edge[0] == a && edge[1] == b) || (edge[0] == b && edge[1] == a);
        });
        // Has to be fatal, because the next line dereferences the iterator. It fails when the
        // topology joins two nodes that share no edge in the manual, for example when corners were
        // stored in the wrong order.
        ASSERT_NE(manual, n.edges.end()) << name << " edge " << e + 1 << " runs from node " << a << " to " << b;
        // Not fatal, so one run lists all the edges whose middle node is misplaced, which shows
        // the pattern of a wrong permutation at once.
        EXPECT_EQ(mid, (*manual)[2]) << name << " edge " << e + 1 << " of nodes " << a << " and " << b;
    }
}

// The type names are plain letters and digits and can be used as they are. The prefix Manual may
// appear twice because the two suites have different names.
INSTANTIATE_TEST_SUITE_P(Manual, ManualNumbering, testing::ValuesIn(kNumberings),
                         [](const testing::TestParamInfo<Numbering>& info) { return std::string(info.param.type); });

// A step's load case holds the modelled sector's real loads: forces of other
// sectors and the imaginary parts of harmonic loads are left out, each card
// named, and never added to the modelled sector's.
TEST(SolverRulesOfSectors, ForcesOfOtherSectorsAndImaginaryPartsAreLeftOut)
{
    // Filled by the parser. The test needs it because a card that is left out shows up nowhere
    // else than in its warning and in the absence of its values.
    std::vector<std::string> warnings;
    // The deck mixes forces on one node and direction: 1 on sector 1, 2 on sector 2, 4 as an
    // imaginary part and 8 without a sector. The values are powers of two, so the sum tells which
    // cards were counted.
    const deck::Deck d = deck::ParseDeckText(
        "model.inp",
        OneElement("C3D8", kBrickNodes, 8) +
            Step("One", "*CLOAD, SECTOR=1\n7, 3, 1.\n*CLOAD, SECTOR=2\n7, 3, 2.\n"
                        "*CLOAD, LOAD CASE=2\n7, 3, 4.\n*CLOAD\n7, 3, 8.\n"
                        "*DLOAD, SECTOR=3\n1, P1, 5.\n*BOUNDARY, LOAD CASE=2\n1, 1, 1, .5\n"),
        &warnings);
    const deck::StepLoads loads = deck::LoadsOfSteps(d);
    // Fatal because the first entry is indexed below.
    ASSERT_EQ(loads.nodalOfStep.size(), 1u);
    std::vector<double> values;
    // The step holds indices into the common list of nodal loads. Entry 2 of the values is the
    // third degree of freedom, the one the deck's forces act on.
    for (int i : loads.nodalOfStep[0])
        values.push_back(loads.nodalLoads[i].values[2]);
    // Just one load is expected, with 1 + 8 = 9. Had sector 2 been added it would be 11, and with
    // the imaginary part 13.
    EXPECT_EQ(values, (std::vector<double>{9}));
    // The deck's one pressure card is for sector 3, so a correct parse holds no pressure at all.
    EXPECT_TRUE(d.pressures.empty());
    // One warning a card left out, in the deck's order.
    std::vector<std::string> leftOut;
    // Picks out the warnings by their wording, so that other messages the parser may give for this
    // deck do not disturb the count.
    for (const std::string& w : warnings)
        if (w.find("the card's lines are left out") != std::string::npos)
            leftOut.push_back(w);
    // One entry for each of the four cards left out, in the order they stand in the deck. Each
    // names the card with its parameter, so two *CLOAD cards dropped for different reasons can be
    // told apart.
    const std::vector<std::string> expected = {
        "*CLOAD, SECTOR=2: loads on sectors other than the modelled sector 1 are not carried",
        "*CLOAD, LOAD CASE=2: the imaginary part of a harmonic load is not carried",
        "*DLOAD, SECTOR=3: loads on sectors other than the modelled sector 1 are not carried",
        "*BOUNDARY, LOAD CASE=2: the imaginary part of a harmonic load is not carried"};
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(leftOut.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NE(leftOut[k].find(expected[k]), std::string::npos) << leftOut[k];
    // SECTOR and LOAD CASE are read: no card says otherwise.
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("is not read"), std::string::npos) << w;
}

} // namespace
