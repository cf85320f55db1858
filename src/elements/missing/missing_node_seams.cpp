// Stand-ins for services other subsystems own; a definition of the owner
// replaces each one.
#include "elements/missing/missing_nodes.h"

#include "utilities/util/array_sort.h"

// Owner: the regions, loads and fields evaluation sorts.
extern "C" [[gnu::weak]] void SORT_REAL_ASCENDING(float* a, const int32_t* n)
{
    if (*n >= 2) MATH_QUICKSORT_REAL(a, n);
}
