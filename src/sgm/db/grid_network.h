#pragma once
// Access to a BiCubicPatchNetwork (1003) in grid form (type-data word 0 = 5):
// d x c points (doubles, u fastest) with, per coordinate, the start and end
// derivatives of every u-segment and v-segment and four twists per patch.
// Patches are numbered from 1, u fastest.
#include <cstdint>

// 1 for a BiCubicPatchNetwork in grid form.
inline bool SgmIsGridNetwork(const int32_t* blob) {
  return blob != nullptr && blob[0] == 1003 && blob[5] > 0 && blob[blob[5] - 1] == 5;
}

extern "C" {
// The 48 coefficients of patch n, 16 per coordinate x, y, z. Hermite form
// (power 0): P00, P10, Pu00, Pu10; P01, P11, Pu01, Pu11; Pv00, Pv10, Puv00,
// Puv10; Pv01, Pv11, Puv01, Puv11 (first index along u). Power form (power
// non-zero): c[4a + b] the coefficient of v^a u^b over the patch's own unit
// square. 0, or 1 for another blob or a patch number out of range.
int32_t SgmBicubicGridPatchCoef(int32_t power, const int32_t* network, int32_t n, double* coefficients);
// Type-data words 1 and 2: the point counts along u and v.
void SgmGridDims(const int32_t* network, int32_t* d, int32_t* c);
// The d u-values then the c v-values of the grid lines when capacity holds
// d + c; otherwise d = c = 2 and {0, 1, 0, 1}.
void SgmGridGetData(const int32_t* network, int32_t capacity, int32_t* d, int32_t* c, float* values);
// The network as one Bezier control net of (3d - 2) x (3c - 2) float
// 3-vectors, u fastest. 0, 1 not a grid-form network, 2 a patch failed.
int32_t SgmGridToPatches(const int32_t* network, float* values);
}
