#pragma once
// Services of the geometry blob builders that the cubic kernel calls and that
// are not built yet; builder_seams.cpp holds their weak stand-ins.
#include <cstdint>

extern "C" {
// The SurfaceOnSolid (1024) blob of the solid's iso surface on which
// parameter k (1 u, 2 v, 3 w) has the value, with an area estimate in word
// 26; blob holds the solid's length plus 50 words. Status 0, 1 for a bad k,
// or the area evaluation's status.
void GEO_BUILD_SURFACE_ON_SOLID_X(const int32_t* solid, const int32_t* k, const float* value, int32_t* blob,
                                  int32_t* status);
}
