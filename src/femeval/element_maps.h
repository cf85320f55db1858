#pragma once
// Polynomial maps of element-like entities built from their interpolation
// grids, their evaluation, and the positions and local frames of parametric
// points. A map record holds per coordinate (x, y, z one after the other)
// the power-form coefficients of a cubic segment (4 slots), a patch (16) or
// a hyperpatch (64) in the slot layout of the power-form evaluators; a
// lower degree leaves the higher slots 0. A point entity's map is its point.
#include <cstdint>

inline constexpr int32_t kLbcMapWords = 3 * 64;
inline constexpr int32_t kLbcRegionFailed = 30001431;

// Slots per coordinate of a map of the dimension (1 for a point).
int32_t LbcMapSlots(int32_t dim);
// The grid and map of an entity, as LBC_BUILD_REGION_MAP, giving the first
// failing status itself: the grid's (-999, 2) or 1 from the cubic conversion.
int32_t LbcBuildMap(int32_t topologyId, int32_t nNodes, const int32_t* nodeIdx, const float* nodeCoords,
                    float* mapOut, int32_t* dimOut, int32_t* pOut);

extern "C" {

// grid: p^dim points of 3 reals in lattice order; p = 2 or 3.
void LBC_FILL_CURVE_MAP(const int32_t* p, const float* grid, float* map);
void LBC_FILL_SURF_MAP(const int32_t* p, const float* grid, float* map);
void LBC_FILL_SOLID_MAP(const int32_t* p, const float* grid, float* map);
// p = 4: the grid's values at 0, 1/3, 2/3, 1 converted to power form.
void LBC_FILL_CUBIC_MAP(const int32_t* dim, const float* grid, float* map, int32_t* status);

// out: the position, and with derivatives the first derivatives along u, v
// and w (12 reals; those beyond the dimension 0).
void LBC_EVAL_MAP(const int32_t* p, const int32_t* dim, const float* map, const float* param,
                  const int32_t* withDerivatives, float* out);

// The map of an entity (mapOut: kLbcMapWords reals) with its dimension and
// points per direction; 0 or 30001431.
int32_t LBC_BUILD_REGION_MAP(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                             const float* nodeCoords, float* mapOut, int32_t* dimOut, int32_t* pOut);
// Positions (3 reals) of n packed parametric points (3 reals each) and, with
// frameFlag 1, their frames (9 reals: two tangents and the normal, or three
// parametric directions); 0 or 30001431.
int32_t LBC_EVAL_REGION(const int32_t* topologyId, const int32_t* nNodes, const int32_t* nodeIdx,
                        const float* nodeCoords, const int32_t* n, const float* params, const int32_t* frameFlag,
                        float* positionsOut, float* framesOut);

} // extern "C"
