// Node and element blocks long enough that their lines are read ahead on
// several threads and cross the reader's megabyte chunks: every form of line
// reads as it does on its own, and what is refused or warned of names the
// line that the deck's order reaches first.
#include "deck_reader/deck.h"
#include "deck_reader/work_pool.h"
#include "deck_errors.h"
#include "deck_nodes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using deck::Deck;
using deck::ParseDeckFile;
using deck::ParseDeckText;

// A column of bricks, four nodes a layer: node n at x = n + 0.25, y and z
// of its corner and layer; element e on layers e and e + 1.
constexpr int32_t kLayers = 24'000;
constexpr int32_t kNodes = 4 * kLayers;
constexpr int32_t kElements = kLayers - 1;
constexpr size_t kChunk = size_t{1} << 20;  // the reader's chunk

double X(int32_t n) { return n + 0.25; }
int Y(int32_t n) { return (n - 1) % 4 / 2; }
int Z(int32_t n) { return (n - 1) / 4; }

std::vector<int32_t> BrickNodes(int32_t e)
{
    const int32_t a = 4 * (e - 1);
    return {a + 1, a + 2, a + 4, a + 3, a + 5, a + 6, a + 8, a + 7};
}

// Forms of a node line that mean the same node: the plain one first, then
// those read straight from the text too, then those read by their fields.
std::string NodeForm(int32_t n, int form)
{
    const std::string y = std::to_string(Y(n)), z = std::to_string(Z(n));
    const std::string x = std::to_string(n) + ".25";
    switch (form)
    {
    case 1: return std::to_string(n) + ", " + x + ", " + y + ", " + z + ",";
    case 2: return std::to_string(n) + ", " + std::to_string(n * 100 + 25) + "D-2, " + y + ", " + z;
    case 3: return std::to_string(n) + ", " + std::to_string(n) + " .25, " + y + ", " + z;
    case 4: return "0000000000" + std::to_string(n) + "," + x + "," + y + "," + z;
    case 5: return std::to_string(n) + ", " + x + ", " + y + ", " + z + ", 9";
    default: return std::to_string(n) + ", " + x + ", " + y + ", " + z;
    }
}
constexpr int kNodeForms = 6;
const char* const kNodeExtraField = "*NODE: fields after the third coordinate are not read";

// Forms of an element, one or two lines.
std::vector<std::string> ElementForm(int32_t e, int form)
{
    std::vector<int32_t> ids = BrickNodes(e);
    auto join = [](const std::string& first, const std::vector<int32_t>& rest, size_t from, size_t to) {
        std::string line = first;
        for (size_t i = from; i < to; ++i)
            line += (line.empty() ? "" : ", ") + std::to_string(rest[i]);
        return line;
    };
    const std::string id = std::to_string(e);
    switch (form)
    {
    case 1: return {join(id, ids, 0, 8) + ","};
    case 2: return {join(id, ids, 0, 3) + ",", join("", ids, 3, 8)};
    case 3: return {"0000000000" + join(id, ids, 0, 8)};
    case 4: ids.push_back(1); return {join(id, ids, 0, 9)};
    // The second line alone would be an element of its own.
    case 5: ids.push_back(1); return {id + ",", join("", ids, 0, 9)};
    default: return {join(id, ids, 0, 8)};
    }
}
constexpr int kElementForms = 6;
const char* const kElementExtraId = "*ELEMENT, TYPE=C3D8: node numbers after the 8 of the type are not read";

// The deck as lines, with the line of each node and element; lines that
// start near an edge of the reader's chunks, and every 997th, take the other
// forms in turn.
struct ColumnDeck
{
    std::vector<std::string> lines;
    std::vector<int> nodeLine, elementLine;  // by id, from 1
    std::vector<int> edgeNodes;              // the first node of a chunk
    int firstNodeExtraField = 0, firstElementExtraId = 0;

    ColumnDeck() : nodeLine(kNodes + 1), elementLine(kElements + 1)
    {
        size_t offset = 0;
        int special = 0;
        auto add = [&](const std::string& line) {
            lines.push_back(line);
            offset += line.size() + 1;
        };
        auto nearEdge = [&] {
            const size_t into = offset % kChunk;
            return offset > kChunk / 2 && (into < 300 || into > kChunk - 300);
        };
        add("*HEADING");
        add("column of bricks");
        add("*NODE, NSET=NALL");
        for (int32_t n = 1; n <= kNodes; ++n)
        {
            if (offset / kChunk > edgeNodes.size())
                edgeNodes.push_back(n);
            const int form = nearEdge() || n % 997 == 0 ? 1 + special++ % (kNodeForms - 1) : 0;
            nodeLine[n] = static_cast<int>(lines.size()) + 1;
            if (form == 5 && !firstNodeExtraField)
                firstNodeExtraField = nodeLine[n];
            add(NodeForm(n, form));
        }
        add("*ELEMENT, TYPE=C3D8, ELSET=EALL");
        for (int32_t e = 1; e <= kElements; ++e)
        {
            const int form = nearEdge() || e % 997 == 0 ? 1 + special++ % (kElementForms - 1) : 0;
            elementLine[e] = static_cast<int>(lines.size()) + 1;
            if ((form == 4 || form == 5) && !firstElementExtraId)
                firstElementExtraId = elementLine[e];
            for (const std::string& line : ElementForm(e, form))
                add(line);
        }
    }

    std::string Text() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    std::string& NodeText(int32_t n) { return lines[nodeLine[n] - 1]; }
    std::string& ElementText(int32_t e) { return lines[elementLine[e] - 1]; }
};

std::string At(int line, const std::string& message)
{
    return "model.inp:" + std::to_string(line) + ": " + message;
}

std::string OverBudget(int64_t members)
{
    return "the sets of the deck name more than " + std::to_string(members) + " members";
}

TEST(DeckRunsTest, EveryFormOfLineReadsInARunAsOnItsOwn)
{
    const ColumnDeck column;
    ASSERT_GE(column.Text().size(), 3 * kChunk);
    ASSERT_GE(column.edgeNodes.size(), 2u);
    std::vector<std::string> warnings;
    const Deck d = ParseDeckText("model.inp", column.Text(), &warnings);
    ASSERT_EQ(d.nodes.size(), static_cast<size_t>(kNodes));
    for (int32_t n = 1; n <= kNodes; ++n)
    {
        const deck::Node& node = d.nodes[n - 1];
        if (node.id != n || node.xyz[0] != X(n) || node.xyz[1] != Y(n) || node.xyz[2] != Z(n))
            FAIL() << "node " << n << " of line " << column.nodeLine[n] << " read as " << node.id << " at "
                   << node.xyz[0] << ", " << node.xyz[1] << ", " << node.xyz[2];
    }
    ASSERT_EQ(d.elements.size(), static_cast<size_t>(kElements));
    for (int32_t e = 1; e <= kElements; ++e)
        if (d.elements[e - 1].id != e || NodesOf(d, e - 1) != BrickNodes(e))
            FAIL() << "element " << e << " of line " << column.elementLine[e] << " read as " << d.elements[e - 1].id;
    const deck::Set& nall = d.nsets.at(d.nsetByName.at("NALL"));
    const deck::Set& eall = d.elsets.at(d.elsetByName.at("EALL"));
    ASSERT_EQ(nall.ids.size(), static_cast<size_t>(kNodes));
    ASSERT_EQ(eall.ids.size(), static_cast<size_t>(kElements));
    for (int32_t n = 1; n <= kNodes; ++n)
        ASSERT_EQ(nall.ids[n - 1], n);
    for (int32_t e = 1; e <= kElements; ++e)
        ASSERT_EQ(eall.ids[e - 1], e);
    EXPECT_EQ(warnings, (std::vector<std::string>{At(column.firstNodeExtraField, kNodeExtraField),
                                                  At(column.firstElementExtraId, kElementExtraId)}));
}

// The solver takes a node's later definition: in the block's run, read
// ahead on threads, across a chunk's edge, in a later block and in an
// included file, whichever comes last; the node stays one, in its first
// place, and a field left out is 0.
TEST(DeckRunsTest, ANodeDefinedAgainTakesItsLastDefinitionWhereverItStands)
{
    std::string text = "*NODE, NSET=NALL\n";
    int line = 1;
    std::vector<int> nodeLine(kNodes + 1);
    std::vector<std::pair<int, int32_t>> again;  // the line, its node
    auto add = [&](const std::string& l) {
        text += l + "\n";
        return ++line;
    };
    bool edge = false;
    for (int32_t n = 1; n <= kNodes; ++n)
    {
        nodeLine[n] = add(NodeForm(n, 0));
        if (n == 30'000)
            again.emplace_back(add("5, 1., 2., 3."), 5);
        if (n == 60'000)
            again.emplace_back(add("5, 4., 5., 6."), 5);
        if (n == 70'000)
            again.emplace_back(add("3, 7., 8., 9."), 3);
        // A line that starts three characters before the chunk's end.
        if (!edge && text.size() + 60 > kChunk)
        {
            add("**" + std::string(kChunk - 3 - text.size() - 3, '-'));
            again.emplace_back(add("1, .5"), 1);
            edge = true;
        }
    }
    again.emplace_back(add("*NODE, NSET=MOVED") + 1, 3);
    add("3, 10., 11., 12.");
    add("*INCLUDE, INPUT=moved.inc");
    TempDir dir;
    dir.write("moved.inc", "*NODE\n3, 13., 14., 15.\n");
    std::vector<std::string> warnings;
    const std::string deckPath = dir.write("model.inp", text);
    const Deck d = ParseDeckFile(deckPath, &warnings);
    ASSERT_EQ(d.nodes.size(), static_cast<size_t>(kNodes));
    const std::map<int32_t, std::array<double, 3>> moved = {{1, {.5, 0, 0}}, {3, {13, 14, 15}}, {5, {4, 5, 6}}};
    for (int32_t n = 1; n <= kNodes; ++n)
    {
        const deck::Node& node = d.nodes[n - 1];
        const auto m = moved.find(n);
        const std::array<double, 3> xyz = m != moved.end() ? m->second : std::array<double, 3>{X(n), 1.0 * Y(n), 1.0 * Z(n)};
        if (node.id != n || node.xyz[0] != xyz[0] || node.xyz[1] != xyz[1] || node.xyz[2] != xyz[2])
            FAIL() << "node " << n << " read as " << node.id << " at " << node.xyz[0] << ", " << node.xyz[1] << ", "
                   << node.xyz[2];
    }
    // Each warning names the line taken and the definition it replaces.
    std::vector<std::string> expected;
    std::map<int32_t, std::string> latest;
    auto defined = [&](const std::string& where, int32_t n) {
        const auto [before, first] = latest.try_emplace(n, deckPath + ":" + std::to_string(nodeLine[n]));
        expected.push_back(where + ": node " + std::to_string(n) + ", defined at " + before->second +
                           ", is defined again: the solver takes this line's coordinates");
        before->second = where;
    };
    for (const auto& [at, n] : again)
        defined(deckPath + ":" + std::to_string(at), n);
    defined(dir.file("moved.inc") + ":2", 3);
    std::vector<std::string> definedAgain;
    std::copy_if(warnings.begin(), warnings.end(), std::back_inserter(definedAgain),
                 [](const std::string& w) { return w.find("is defined again") != std::string::npos; });
    EXPECT_EQ(definedAgain, expected);
    EXPECT_EQ(d.nsets.at(d.nsetByName.at("NALL")).ids.size(), static_cast<size_t>(kNodes));
    EXPECT_EQ(d.nsets.at(d.nsetByName.at("MOVED")).ids, (std::vector<int32_t>{3}));
}

struct FaultCase
{
    const char* what;
    std::function<void(ColumnDeck&)> change;
    std::function<std::string(const ColumnDeck&)> error;
    deck::ReadLimits limits;
};

TEST(DeckRunsTest, TheFirstFaultInTheDecksOrderIsReportedAtItsLine)
{
    const int32_t edge = ColumnDeck().edgeNodes.at(0);  // first node of the second chunk
    const std::vector<FaultCase> cases = {
        {"a bad number deep in the node block",
         [](ColumnDeck& c) { c.NodeText(50'001) = "50001, 1.2.3, 0, 0"; },
         [](const ColumnDeck& c) { return At(c.nodeLine[50'001], "coordinate '1.2.3' is not a number"); },
         {}},
        {"undefined nodes in two element lines: the lower element",
         [](ColumnDeck& c) {
             c.ElementText(kElements - 10) = std::to_string(kElements - 10) + ", 1, 2, 3, 4, 5, 6, 7, 88888888";
             c.ElementText(15'000) = "15000, 1, 2, 3, 4, 5, 6, 7, 99999999";
         },
         [](const ColumnDeck& c) { return At(c.elementLine[15'000], "node 99999999 is not defined"); },
         {}},
        {"an element defined twice",
         [](ColumnDeck& c) { c.ElementText(20'000) = "17, 1, 2, 3, 4, 5, 6, 7, 8"; },
         [](const ColumnDeck& c) { return At(c.elementLine[20'000], "element 17 is defined twice"); },
         {}},
        // Node k + 1 passes a budget of k set members when its line is
        // taken: a fault of a plain line, found in the deck's order only.
        {"a bad number before the set members' budget is passed, at the chunk's edge",
         [edge](ColumnDeck& c) { c.NodeText(edge - 1) = std::to_string(edge - 1) + ", 0, 1e999, 0"; },
         [edge](const ColumnDeck& c) { return At(c.nodeLine[edge - 1], "coordinate '1e999' is not a number"); },
         deck::ReadLimits{.setMembers = edge - 1}},
        {"the set members' budget passed before a bad number, at the chunk's edge",
         [edge](ColumnDeck& c) { c.NodeText(edge) = std::to_string(edge) + ", 0, x, 0"; },
         [edge](const ColumnDeck& c) { return At(c.nodeLine[edge - 1], OverBudget(edge - 2)); },
         deck::ReadLimits{.setMembers = edge - 2}},
        {"the set members' budget passed before the line that passes the deck's lines",
         [](ColumnDeck&) {},
         [](const ColumnDeck& c) { return At(c.nodeLine[30'000], OverBudget(29'999)); },
         deck::ReadLimits{.lines = 30'010, .setMembers = 29'999}},
        {"blank lines, a comment and CR LF ends before a bad number deep in the node block",
         [](ColumnDeck& c) {
             c.NodeText(40'000) += "\r\n\r\n   \t\r\n** a note\r";
             c.NodeText(50'001) = "50001, 1.2.3, 0, 0\r";
         },
         [](const ColumnDeck& c) { return At(c.nodeLine[50'001] + 3, "coordinate '1.2.3' is not a number"); },
         {}},
        {"a line too long deep in the node block",
         [](ColumnDeck& c) { c.NodeText(40'001) = "40001, 0, 0, " + std::string(120, '1'); },
         [](const ColumnDeck& c) { return At(c.nodeLine[40'001], "the line is longer than 100 characters"); },
         deck::ReadLimits{.lineLength = 100}},
        {"the deck's lines passed deep in the node block",
         [](ColumnDeck&) {},
         [](const ColumnDeck& c) {
             return At(c.nodeLine[40'001], "the deck and its includes have more than " +
                                               std::to_string(c.nodeLine[40'000]) + " lines");
         },
         deck::ReadLimits{.lines = ColumnDeck().nodeLine[40'000]}},
        {"the set members' budget passed before a line that is too long",
         [](ColumnDeck& c) { c.NodeText(30'002) = "**" + std::string(200, '-'); },
         [](const ColumnDeck& c) { return At(c.nodeLine[30'000], OverBudget(29'999)); },
         deck::ReadLimits{.setMembers = 29'999, .lineLength = 100}},
    };
    for (const FaultCase& c : cases)
    {
        ColumnDeck column;
        c.change(column);
        EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", column.Text(), nullptr, c.limits); }), c.error(column))
            << c.what;
    }
}

// A block whose lines rise above every id held is taken whole; its set
// must still find a member named again, also once the set's ids have
// stopped rising.
TEST(DeckRunsTest, ASetOfBlocksTakenWholeKnowsItsMembersAfterIdsThatFell)
{
    const std::string text = "*NODE, NSET=S\n20, 0, 0, 0\n10, 1, 0, 0\n"
                             "*NODE, NSET=S\n30, 2, 0, 0\n40, 3, 0, 0\n"
                             "*NODE, NSET=R\n50, 4, 0, 0\n60, 5, 0, 0\n"
                             "*ELEMENT, TYPE=T3D2, ELSET=E\n2, 10, 20\n1, 20, 30\n"
                             "*ELEMENT, TYPE=T3D2, ELSET=E\n3, 30, 40\n4, 40, 50\n"
                             "*NSET, NSET=S\n40, 10, 50\n*NSET, NSET=R\n60\n*ELSET, ELSET=E\n4, 2\n";
    const Deck d = ParseDeckText("model.inp", text);
    EXPECT_EQ(d.nsets.at(d.nsetByName.at("S")).ids, (std::vector<int32_t>{20, 10, 30, 40, 50}));
    EXPECT_EQ(d.nsets.at(d.nsetByName.at("R")).ids, (std::vector<int32_t>{50, 60}));
    EXPECT_EQ(d.elsets.at(d.elsetByName.at("E")).ids, (std::vector<int32_t>{2, 1, 3, 4}));
    ASSERT_EQ(d.nodes.size(), 6u);
    for (int32_t id : {10, 20, 30, 40, 50, 60})
        EXPECT_EQ(d.nodes.at(d.nodeById.at(id)).id, id);
    for (int32_t id : {1, 2, 3, 4})
        EXPECT_EQ(d.elements.at(d.elementById.at(id)).id, id);

    // The sets' budget is passed at its line in a block taken whole too.
    std::string nodes = "*NODE, NSET=ALL\n";
    for (int32_t n = 1; n <= 3000; ++n)
        nodes += std::to_string(n) + ", 0, 0, 0\n";
    EXPECT_EQ(ErrorOf([&] { ParseDeckText("model.inp", nodes, nullptr, deck::ReadLimits{.setMembers = 2500}); }),
              At(2502, OverBudget(2500)));
}

TEST(DeckRunsTest, APoolDoesEverySliceOnceAndGivesBackTheFirstFailure)
{
    deck::WorkPool pool(4);
    std::vector<std::atomic<int>> done(100'000);
    pool.ForEach(done.size(), 1000, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            ++done[i];
    });
    for (size_t i = 0; i < done.size(); ++i)
        ASSERT_EQ(done[i].load(), 1) << i;
    EXPECT_THROW(pool.ForEach(done.size(), 1000,
                              [&](size_t begin, size_t) {
                                  if (begin > 0)
                                      throw std::runtime_error("slice");
                              }),
                 std::runtime_error);
    // The pool goes on after a failure.
    std::atomic<size_t> items{0};
    pool.ForEach(done.size(), 1000, [&](size_t begin, size_t end) { items += end - begin; });
    EXPECT_EQ(items.load(), done.size());
}

} // namespace
