// The deck reader on hostile decks and their includes: the input is cut at
// each zero byte into the deck ("deck.inp") and the files it may include
// ("1.inp" to "7.inp"), all written to the scratch directory. What the
// reader takes is then made into the reader model that the import reads,
// once copying the deck's node lists and once taking them as k7import does;
// the two must give every element the same nodes.
#include "fuzz_support.h"

#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kIncludes = 7;

deck::ReadLimits Limits()
{
    // Small enough that no input spends more than a moment.
    deck::ReadLimits limits;
    limits.includedFiles = 64;
    limits.lines = 200'000;
    limits.setMembers = 1'000'000;
    limits.lineLength = 1 << 16;
    return limits;
}

// Every element's node ids, as the import reads them, one list after another.
std::vector<int> ElementNodeLists(deck::ReaderModel& model)
{
    int count = 0;
    model.GetNumElements(&count);
    std::vector<IFMElement*> elements(static_cast<size_t>(count), nullptr);
    if (count > 0)
        model.EnumElements(elements.data());
    std::vector<int> lists;
    for (IFMElement* element : elements)
    {
        int nodes = 0;
        element->GetNumNodes(&nodes);
        lists.push_back(nodes);
        std::vector<int> ids(static_cast<size_t>(nodes), 0);
        int* out = ids.data();
        if (nodes > 0)
            element->EnumNodes(&out);
        lists.insert(lists.end(), ids.begin(), ids.end());
    }
    return lists;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    f7fuzz::enterScratchDirectory();
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0 && parts.size() <= kIncludes)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    f7fuzz::writeFile("deck.inp", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    for (int i = 1; i <= kIncludes; ++i)
    {
        const std::string name = std::to_string(i) + ".inp";
        if (static_cast<size_t>(i) < parts.size())
            f7fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size());
        else
            std::remove(name.c_str());
    }
    try
    {
        std::vector<std::string> warnings;
        deck::Deck parsed = deck::ParseDeckFile("deck.inp", &warnings, Limits());
        deck::ReaderModel copying(parsed, "fuzz.db");
        // k7import's model takes the deck's node lists: it must hold what
        // the copying one holds.
        deck::ReaderModel taking(std::move(parsed), "fuzz.db");
        if (ElementNodeLists(copying) != ElementNodeLists(taking))
            std::abort();
    }
    catch (const deck::DeckError&)
    {
    }
    return 0;
}
