// How often a node set names each member, held against the solver's way of
// building sets: a plain list that takes each id it is given and a copy of
// every set it names as that set stands then. Decks of set cards drawn at
// random, each set under a force of its own.
#include "deck_reader/deck.h"
#include "deck_reader/step_loads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 8;

struct DrawnDeck
{
    std::string text;
    std::vector<std::string> loaded;                     // the sets, one step each, in turn
    std::map<std::string, std::vector<int32_t>> model;  // what the solver's sets hold
};

// Cards of ids (some twice), GENERATE ranges that end on their stride, other sets and the set
// itself, on sets new and named again; a set's first card gives an id, as
// the solver drops a set that its first card leaves empty.
DrawnDeck Draw(std::mt19937& draw)
{
    DrawnDeck d;
    d.text = "*NODE\n";
    for (int n = 1; n <= kNodes; ++n)
        d.text += std::to_string(n) + ", " + std::to_string(n) + ".0, 0., 0.\n";
    std::vector<std::string> names;
    auto pick = [&](size_t n) { return static_cast<size_t>(draw() % n); };
    auto id = [&] { return static_cast<int32_t>(1 + pick(kNodes)); };
    const size_t cards = 3 + pick(8);
    for (size_t c = 0; c < cards; ++c)
    {
        const bool fresh = names.empty() || (names.size() < 5 && pick(3) == 0);
        const std::string name = fresh ? "S" + std::to_string(names.size()) : names[pick(names.size())];
        if (fresh)
            names.push_back(name);
        std::vector<int32_t>& set = d.model[name];
        if (!fresh && pick(5) == 0)
        {
            const int32_t first = id(), step = static_cast<int32_t>(1 + pick(2));
            int32_t last = first + step * static_cast<int32_t>(pick(3));
            while (last > kNodes)
                last -= step;
            d.text += "*NSET, NSET=" + name + ", GENERATE\n" + std::to_string(first) + ", " + std::to_string(last) +
                      ", " + std::to_string(step) + "\n";
            for (int32_t n = first; n <= last; n += step)
                set.push_back(n);
            continue;
        }
        d.text += "*NSET, NSET=" + name + "\n";
        std::string line;
        const size_t fields = 1 + pick(4);
        for (size_t f = 0; f < fields; ++f)
        {
            line += f ? ", " : "";
            if ((fresh && f == 0) || pick(2) == 0)
            {
                const int32_t n = id();
                line += std::to_string(n);
                set.push_back(n);
                continue;
            }
            const std::string& other = names[pick(names.size())];
            line += other;
            if (other != name)
            {
                const std::vector<int32_t> named = d.model[other];
                set.insert(set.end(), named.begin(), named.end());
            }
        }
        d.text += line + "\n";
    }
    for (const std::string& name : names)
    {
        d.loaded.push_back(name);
        d.text += "*STEP, NAME=" + name + "\n*STATIC\n*CLOAD, OP=NEW\n" + name + ", 1, 1.\n*END STEP\n";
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

TEST(SetNamingOracle, ForceOnEachMemberIsHowOftenTheSolversSetHoldsIt)
{
    std::mt19937 draw(2027);
    int differing = 0;
    for (int round = 0; round < 700; ++round)
    {
        const DrawnDeck d = Draw(draw);
        const deck::Deck deck = deck::ParseDeckText("drawn.inp", d.text, nullptr);
        const deck::StepLoads loads = deck::LoadsOfSteps(deck);
        ASSERT_EQ(loads.nodalOfStep.size(), d.loaded.size()) << d.text;
        for (size_t s = 0; s < d.loaded.size(); ++s)
        {
            std::map<int32_t, double> expected;
            for (int32_t n : d.model.at(d.loaded[s]))
                expected[n] += 1.0;
            const std::map<int32_t, double> forces = ForcesOf(deck, loads, s);
            EXPECT_EQ(forces, expected) << "set " << d.loaded[s] << " of the deck\n" << d.text;
            differing += forces != expected;
        }
        if (differing > 3)
            break;
    }
}

} // namespace
