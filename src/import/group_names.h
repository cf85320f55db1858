#pragma once
// The database keeps a group name of up to 31 characters. A reader's group
// of a longer name gets a group of its own, under a name that fits and that
// no other group of the database or of the import has: its first 31
// characters, or fewer and "~2", "~3", ... A reader's groups of one long
// name share that group; a name that fits is the group's name, as before.

#include "feak7/model_items.h"

#include <cstdint>

// The names of the import's groups that fit: no long name's group takes
// one of them. The driver forgets them, and the groups made for long names,
// as an import starts and ends.
void ImportKeepGroupNames(IFMGroup* const* groups, int32_t count);
void ImportForgetGroupNames();
