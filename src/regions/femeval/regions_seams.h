#pragma once
// Routines of later subsystems that the region code calls before they are
// built; regions_seams.cpp holds their stand-ins.
#include <cstdint>

// Pick-list text of entity records of six words each, at most capacity
// characters; non-zero on failure.
int32_t LpPicklistStringCreator(const int32_t* records, int32_t recordCount, int32_t flags, int32_t capacity,
                                char* text, int32_t* length);
