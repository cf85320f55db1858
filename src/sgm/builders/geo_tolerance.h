#pragma once
// The model's geometric tolerance: the real value of preference 303.
#include <cstdint>

// What the geometry code uses when the tolerance cannot be read.
inline constexpr float kDefaultGeoTolerance = 0.005f;

extern "C" {
// 0 with the tolerance; otherwise the preference read's status, the
// tolerance unchanged, and the failed call reported (its status text too
// when *report is non-zero).
int32_t APP_DB_GET_GEO_TOL(const int32_t* report, float* tolerance);
}

// The tolerance, or kDefaultGeoTolerance when it cannot be read.
float GeoToleranceOrDefault(int32_t report);
