#pragma once
// A count that moves whenever the mesh tables may no longer be what an
// index built over them saw: a node or element made or deleted, or the
// records released or rolled back (commit, undo, close). Caches of the
// whole mesh compare it with the count they were built at.
#include <cstdint>

uint64_t DbMeshGeneration();
void DbMeshChanged();
