#pragma once
// The general section solver behind the TUBE and CROSS outline values. By
// default it is the shared no-op, which answers 0 and writes nothing; tests
// put a recording solver in its place.
#include <cstdint>

namespace beams {

// (2, total points, loops, points as (y, z) pairs, points per loop, four 0s,
// the 30 results, two 0s), every argument by address.
using OutlineSolver = int32_t (*)(const int32_t* kind, const int32_t* pointCount, const int32_t* loopCount,
                                  const float* points, const int32_t* loopPoints, const int32_t* zero1,
                                  const int32_t* zero2, const int32_t* zero3, const int32_t* zero4,
                                  float* results, const int32_t* zero5, const int32_t* zero6);

// Installs solver (null restores the no-op) and returns the one it replaces.
OutlineSolver setOutlineSolver(OutlineSolver solver);

}  // namespace beams
