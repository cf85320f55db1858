#pragma once
// Structural checks of a B-tree index, reading the nodes through their storage kind.
#include <cstdint>
#include <string>
#include <vector>

#include "db/util/btree_index.h"

struct IndexShape {
    std::string error;                        // empty when every invariant holds
    std::vector<std::vector<uint8_t>> keys;   // every key in order
    std::vector<std::vector<uint8_t>> data;   // data of each key
    int32_t nodes = 0;
    int32_t depth = 0;
    int32_t notFullOffSpine = 0;              // nodes off the right spine with room left
};

// Walks the whole tree: key order across nodes, capacity and used sizes, leaf
// depth, the rightmost-leaf word.
IndexShape checkIndex(const DbIndexDescriptor& d);

// Keys as int32 (first word of each key).
std::vector<int32_t> firstWords(const IndexShape& s);
