#pragma once
// A square grid of side x side nodes and its quadrilateral shells, as deck
// text, node and element ids starting after first.
#include <string>

inline std::string GridDeck(int side, int first)
{
    std::string deck = "*NODE\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            deck += std::to_string(first + j * side + i + 1) + ", " + std::to_string(i) + ".0, " +
                    std::to_string(j) + ".0, 0.0\n";
    deck += "*ELEMENT, TYPE=S4, ELSET=GRID\n";
    int element = first;
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            const int a = first + j * side + i + 1;
            deck += std::to_string(++element) + ", " + std::to_string(a) + ", " +
                    std::to_string(a + 1) + ", " + std::to_string(a + side + 1) + ", " +
                    std::to_string(a + side) + "\n";
        }
    return deck;
}
