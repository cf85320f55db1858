#pragma once
// A keyword and a plain id array as text, runs of ids folded into ranges:
// "Node 1:3,7,10:16:3". The pick lists and the geometry store's reports use it.
#include <cstdint>

extern "C" {

// Writes at most room characters into buffer (which holds room + 1, always
// terminated) and returns the length the text needs, each piece counted with
// one spare character. A null buffer with room 0 only measures.
int32_t appintarraylistbuild(const char* keyword, int32_t count, const int32_t* ids, int32_t room, char* buffer);

} // extern "C"
