// How often a set names each member, held against the solver's way of
// building sets: a plain list that takes each id it is given and a copy of
// every set it names as that set stands then, NSET= of every *NODE and
// ELSET= of every *ELEMENT before any *NSET or *ELSET card, wherever the
// deck puts them. Decks of mesh blocks and set cards drawn at random, each
// node set under a force of its own and each element set under a pressure.
#include "deck_reader/deck.h"
#include "deck_reader/step_loads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 8;
constexpr int kElements = 4;
const char* const kCorners[kNodes] = {"0., 0., 0.", "1., 0., 0.", "1., 1., 0.", "0., 1., 0.",
                                      "0., 0., 1.", "1., 0., 1.", "1., 1., 1.", "0., 1., 1."};

using Model = std::map<std::string, std::vector<int32_t>>;

struct DrawnDeck
{
    std::string text;
    // The sets, one step each, in turn: node sets, then element sets.
    std::vector<std::string> loaded[2];
    Model model[2];  // what the solver's sets hold: element sets, node sets
};

// A *NODE or *ELEMENT block: its ids (a node again, as a mesh moved) and
// the set it names, if any.
struct MeshBlock
{
    bool nodes = true;
    std::vector<int32_t> ids;
    std::string set;
};

// A set card: ids (some twice), GENERATE ranges that end on their stride,
// other sets and the set itself, on sets new and named again; a set's
// first card gives an id, as the solver drops a set that its first card
// leaves empty.
struct SetCard
{
    bool nodes = true;
    std::string text;
    std::string set;
    std::vector<std::pair<int32_t, std::string>> members;  // an id, or 0 and a set
};

DrawnDeck Draw(std::mt19937& draw)
{
    DrawnDeck d;
    auto pick = [&](size_t n) { return static_cast<size_t>(draw() % n); };
    const int counts[2] = {kElements, kNodes};
    std::vector<std::string> names[2];  // by kind, in the solver's order of definition
    // The mesh in blocks; every node and element defined, a node sometimes
    // twice. Their sets are there before any card.
    std::vector<MeshBlock> blocks;
    for (int kind = 1; kind >= 0; --kind)
    {
        const size_t first = blocks.size(), count = 1 + pick(3);
        for (size_t b = 0; b < count; ++b)
            blocks.push_back({kind == 1, {}, ""});
        for (int32_t id = 1; id <= counts[kind]; ++id)
            blocks[first + pick(count)].ids.push_back(id);
        if (kind == 1)
            for (size_t again = pick(3); again > 0; --again)
                blocks[first + pick(count)].ids.push_back(static_cast<int32_t>(1 + pick(kNodes)));
        for (size_t b = first; b < blocks.size(); ++b)
        {
            if (blocks[b].ids.empty() || pick(3) == 0)
                continue;
            std::vector<std::string>& known = names[kind];
            const bool fresh = known.empty() || pick(2) == 0;
            blocks[b].set = fresh ? std::string(kind ? "N" : "E") + std::to_string(known.size())
                                  : known[pick(known.size())];
            if (fresh)
                known.push_back(blocks[b].set);
        }
    }
    std::erase_if(blocks, [](const MeshBlock& b) { return b.ids.empty(); });
    std::vector<SetCard> cards;
    for (size_t c = 3 + pick(10); c > 0; --c)
    {
        const int kind = static_cast<int>(pick(2));
        std::vector<std::string>& known = names[kind];
        const auto id = [&] { return static_cast<int32_t>(1 + pick(static_cast<size_t>(counts[kind]))); };
        const std::string keyword = kind ? "NSET" : "ELSET";
        SetCard& card = cards.emplace_back();
        card.nodes = kind == 1;
        const bool fresh = known.empty() || (known.size() < 5 && pick(3) == 0);
        card.set = fresh ? std::string(kind ? "N" : "E") + std::to_string(known.size()) : known[pick(known.size())];
        if (fresh)
            known.push_back(card.set);
        if (!fresh && pick(5) == 0)
        {
            const int32_t first = id(), step = static_cast<int32_t>(1 + pick(2));
            int32_t last = first + step * static_cast<int32_t>(pick(3));
            while (last > counts[kind])
                last -= step;
            card.text = "*" + keyword + ", " + keyword + "=" + card.set + ", GENERATE\n" + std::to_string(first) +
                        ", " + std::to_string(last) + ", " + std::to_string(step) + "\n";
            for (int32_t n = first; n <= last; n += step)
                card.members.push_back({n, ""});
            continue;
        }
        card.text = "*" + keyword + ", " + keyword + "=" + card.set + "\n";
        for (size_t f = 0, fields = 1 + pick(4); f < fields; ++f)
        {
            card.text += f ? ", " : "";
            if ((fresh && f == 0) || pick(2) == 0)
            {
                const int32_t n = id();
                card.text += std::to_string(n);
                card.members.push_back({n, ""});
                continue;
            }
            const std::string& other = known[pick(known.size())];
            card.text += other;
            card.members.push_back({0, other});
        }
        card.text += "\n";
    }
    // The solver's sets: the mesh's blocks, then the cards, each in turn.
    for (const MeshBlock& b : blocks)
        if (!b.set.empty())
        {
            std::vector<int32_t>& set = d.model[b.nodes][b.set];
            set.insert(set.end(), b.ids.begin(), b.ids.end());
        }
    for (const SetCard& card : cards)
    {
        std::vector<int32_t>& set = d.model[card.nodes][card.set];
        for (const auto& [n, other] : card.members)
            if (n > 0)
                set.push_back(n);
            else if (other != card.set)
            {
                const std::vector<int32_t> named = d.model[card.nodes][other];
                set.insert(set.end(), named.begin(), named.end());
            }
    }
    // The deck: the cards in their order, each mesh block anywhere among
    // them, or the whole mesh before them.
    std::vector<std::string> parts;
    for (const SetCard& card : cards)
        parts.push_back(card.text);
    const bool meshFirst = pick(4) == 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const MeshBlock& b = blocks[i];
        std::string text = b.nodes ? "*NODE" : "*ELEMENT, TYPE=C3D8";
        text += b.set.empty() ? "\n" : (b.nodes ? ", NSET=" : ", ELSET=") + b.set + "\n";
        for (int32_t id : b.ids)
            text += std::to_string(id) + ", " + (b.nodes ? kCorners[id - 1] : "1, 2, 3, 4, 5, 6, 7, 8") + "\n";
        parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(meshFirst ? i : pick(parts.size() + 1)), text);
    }
    for (const std::string& part : parts)
        d.text += part;
    for (int kind = 1; kind >= 0; --kind)
        for (const std::string& name : names[kind])
        {
            d.loaded[kind].push_back(name);
            d.text += "*STEP, NAME=" + name + "\n*STATIC\n" +
                      (kind ? "*CLOAD, OP=NEW\n" + name + ", 1, 1.\n" : "*DLOAD, OP=NEW\n" + name + ", P2, 1.\n") +
                      "*END STEP\n";
        }
    return d;
}

// The force on each node in each step, as the step's loads put it there.
std::map<int32_t, double> ForcesOf(const deck::Deck& deck, const deck::StepLoads& loads, size_t step)
{
    std::map<int32_t, double> forces;
    for (int i : loads.nodalOfStep[step])
    {
        const deck::NodalLoad& load = loads.nodalLoads[static_cast<size_t>(i)];
        std::vector<int32_t> ids;
        if (auto list = loads.nodalLists.find(i); list != loads.nodalLists.end())
            ids = list->second;
        else if (load.target.subsetIndex >= 0)
            ids = deck.subsets[static_cast<size_t>(load.target.subsetIndex)];
        else if (load.target.setIndex >= 0)
            ids = deck.nsets[static_cast<size_t>(load.target.setIndex)].ids;
        else
            ids = {load.target.node};
        for (int32_t id : ids)
            forces[id] += load.values[0];
    }
    return forces;
}

// The pressure on each element in each step, likewise.
std::map<int32_t, double> PressuresOf(const deck::Deck& deck, const deck::StepLoads& loads, size_t step)
{
    std::map<int32_t, double> pressures;
    for (int i : loads.pressuresOfStep[step])
    {
        const deck::Pressure& pressure = loads.pressures[static_cast<size_t>(i)];
        std::vector<int32_t> ids;
        if (auto list = loads.pressureLists.find(i); list != loads.pressureLists.end())
            ids = list->second;
        else if (pressure.subsetIndex >= 0)
            ids = deck.subsets[static_cast<size_t>(pressure.subsetIndex)];
        else if (pressure.setIndex >= 0)
            ids = deck.elsets[static_cast<size_t>(pressure.setIndex)].ids;
        else
            ids = {pressure.element};
        for (int32_t id : ids)
            pressures[id] += pressure.magnitude;
    }
    return pressures;
}

TEST(SetNamingOracle, LoadOnEachMemberIsHowOftenTheSolversSetHoldsIt)
{
    std::mt19937 draw(2027);
    int differing = 0;
    for (int round = 0; round < 700 && differing <= 3; ++round)
    {
        const DrawnDeck d = Draw(draw);
        const deck::Deck deck = deck::ParseDeckText("drawn.inp", d.text, nullptr);
        const deck::StepLoads loads = deck::LoadsOfSteps(deck);
        ASSERT_EQ(loads.nodalOfStep.size(), d.loaded[1].size() + d.loaded[0].size()) << d.text;
        size_t step = 0;
        for (int kind = 1; kind >= 0; --kind)
            for (const std::string& name : d.loaded[kind])
            {
                std::map<int32_t, double> expected;
                for (int32_t n : d.model[kind].at(name))
                    expected[n] += 1.0;
                const std::map<int32_t, double> got = kind ? ForcesOf(deck, loads, step) : PressuresOf(deck, loads, step);
                EXPECT_EQ(got, expected) << "set " << name << " of the deck\n" << d.text;
                differing += got != expected;
                ++step;
            }
    }
}

} // namespace
