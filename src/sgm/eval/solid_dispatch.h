#pragma once
// The solid dispatcher's copy of a working result into the caller's: each
// vector scaled by the product of its parameters' scales (L1, L2, L3), the
// solid's u and v derivatives exchanged when swap is set.
#include <cstdint>

// Vectors of a solid result written at a request level.
int32_t sgmSolidVectorsAt(int32_t request);
void sgmSolidScaleResult(const double* work, double L1, double L2, double L3, bool swap, int32_t request,
                         double* result);
// Copies the vectors of a complete working result that a request asks for.
void sgmCopySolidResult(const double* all, int32_t request, double* result);
