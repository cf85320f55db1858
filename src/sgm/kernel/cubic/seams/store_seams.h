#pragma once
// Services of the geometry store that the cubic kernel calls and that are
// not built yet; store_seams.cpp holds their weak stand-ins.
#include <cstdint>

// The grid lines of a BiCubicPatchNetwork in grid form: the nu u values, then
// the nv v values, when they fit capacity; else nu = nv = 2 and (0, 1, 0, 1).
void SgmGridGetData(const int32_t* blob, int32_t capacity, int32_t* nu, int32_t* nv, float* values);
