#pragma once
// An element's node ids as a vector, to compare with a list of them.

#include "deck_reader/deck.h"

#include <cstdint>
#include <vector>

inline std::vector<int32_t> NodesOf(const deck::Deck& d, const deck::Element& element)
{
    const std::span<const int32_t> ids = d.NodesOf(element);
    return {ids.begin(), ids.end()};
}

inline std::vector<int32_t> NodesOf(const deck::Deck& d, size_t element)
{
    return NodesOf(d, d.elements.at(element));
}
