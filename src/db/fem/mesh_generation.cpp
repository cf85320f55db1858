#include "db/fem/mesh_generation.h"

namespace {

// Starts above 0, so that a cache that was never built is never current.
uint64_t g_generation = 1;

} // namespace

uint64_t DbMeshGeneration()
{
    return g_generation;
}

void DbMeshChanged()
{
    ++g_generation;
}
