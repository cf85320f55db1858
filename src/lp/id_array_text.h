#pragma once
// Pick-list text of one keyword and a plain id array, runs of ids folded
// into ranges: "Node 1:3,7,10:16:3".
#include <cstdint>

// Writes at most room characters into buffer (which holds room + 1, always
// terminated) and returns the length the text needs, each piece counted with
// one spare character. A null buffer with room 0 only measures.
extern "C" int32_t appintarraylistbuild(const char* keyword, int32_t count, const int32_t* ids, int32_t room,
                                        char* buffer);
