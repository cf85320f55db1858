// One C3D8 brick with its material and section: the start of many small test
// decks, 15 lines long, so that what a test adds starts at line 16.
#pragma once

namespace f7test {

inline const char* const kBrickDeck =
    "*NODE, NSET=NALL\n"
    "1, 0, 0, 0\n2, 1, 0, 0\n3, 1, 1, 0\n4, 0, 1, 0\n"
    "5, 0, 0, 1\n6, 1, 0, 1\n7, 1, 1, 1\n8, 0, 1, 1\n"
    "*ELEMENT, TYPE=C3D8, ELSET=EALL\n"
    "1, 1, 2, 3, 4, 5, 6, 7, 8\n"
    "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
    "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n";

} // namespace f7test
