#pragma once
// The structure of a geometry blob checked before it is used: the header
// (type of the kind, length, tail index), and for the types whose words
// give counts (NURBS curves and surfaces, cubic splines, trimmed surfaces
// with their embedded parent, loops and edges) that the counts fit the
// length. A blob from outside (a database file, a reader's model) passes
// this before any evaluator sees it.
#include <cstdint>

// kind 2 curve (types 101-121) or 3 surface (1001-1050); other kinds pass.
// room is how many words the blob may take (its record); null when the
// blob is sound, else what is wrong with it.
const char* SgmBlobStructureFault(int32_t kind, const int32_t* blob, int64_t room);
