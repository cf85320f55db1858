#pragma once
// Whether a parameter point of a trimmed surface lies inside its trimmed
// region, outside its outer loop or in a hole, by the two parameter lines
// through it, and the nearest point of the loop that excludes it.
#include <cstdint>

// Modes 1 outer loop only, 2 all loops; 11 and 12 also return the crossing
// values (nu u-values, then nv v-values), 12 collecting them over every loop.
// Result 0 inside (also for a blob of another type), 1 outside the outer
// loop (and for any other mode), -1 in a hole. (uOut, vOut): the clamped
// point when inside, else the nearest point of that loop, in the caller's
// orientation.
int32_t TrmSfuvioo(int32_t mode, const int32_t* blob, double u, double v, double tolerance, int32_t* nu,
                   int32_t* nv, double* values, double* uOut, double* vOut);
