#pragma once
// The services the patch and blend surface evaluators call, which tests may
// replace.
#include <cstdint>

struct SgmPatchSurfaceServices {
    // The power coefficients of one patch of a grid-form network.
    int32_t (*patchCoef)(int32_t power, const int32_t* network, int32_t n, double* coefficients);
};
SgmPatchSurfaceServices& SgmPatchSurfaceServicesGet();
void SgmPatchSurfaceServicesReset();
