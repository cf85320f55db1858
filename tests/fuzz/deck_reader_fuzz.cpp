// The deck reader on hostile decks and their includes: the input is cut at
// each zero byte into the deck ("deck.inp") and the files it may include
// ("1.inp" to "7.inp"), all written to the scratch directory. What the
// reader takes is then made into the reader model that the import reads.
#include "fuzz_support.h"

#include "deck_reader/deck.h"
#include "deck_reader/reader_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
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
        deck::ReaderModel model(parsed, "fuzz.db");
    }
    catch (const deck::DeckError&)
    {
    }
    return 0;
}
