#pragma once
// The round trip's writer: the deck of an imported model written back in the
// solver's format from the open database alone, so that the solver's results
// of it can be held against those of the deck it was imported from.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace f7test {

// Writes the model of the open database as a deck to out: nodes, elements
// in the solver's node order, sets, equations, amplitudes, materials and
// sections, and in every step the loads, boundary conditions, temperatures
// and initial conditions of its load case, each step's cards with OP=NEW.
// What the database does not carry comes from the original deck at
// originalPath (its procedures, output requests and the keywords the import
// leaves out). Returns an empty text, or why the deck could not be written.
std::string WriteRebuiltDeck(const std::string& originalPath, std::ostream& out);

// A group of the open database, its nodes and its elements by rising id.
struct Group
{
    std::string name;
    std::vector<int32_t> nodes, elements;
};

// The groups of the open database in id order.
std::vector<Group> ReadGroups();

} // namespace f7test
