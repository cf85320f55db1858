#pragma once
// Orientation of evaluated values against the geometry: vectors turned
// from the geometry frame into the element frame, scalars flipped where
// the element direction opposes the geometry direction. Values are three
// floats a location; components without data hold NoDataMarker.
#include <cstdint>

extern "C" {

// One region of L locations inside value blocks of stride F locations, one
// block per variable with evalFlag not 0: 0, or 26006004 (posted) when the
// work buffer cannot be had.
int32_t LbcGeoElemTransOffSet(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                              const int32_t* L, const int32_t* targetElemDim, const int32_t* femType,
                              const float* elemDirs, const float* elemFrames, const float* geoDirs,
                              const float* geoFrames, float* values, const int32_t* F);
// Variables with evalFlag 2 are oriented: vectors transformed, scalars
// flipped unless the target is 3-dimensional or element edges (the _2
// form: unless the category is 3).
void LBC_ORIENT_VECTORS(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                        const int32_t* L, const int32_t* targetElemDim, const int32_t* femType,
                        const float* elemDirs, const float* elemFrames, const float* geoDirs, const float* geoFrames,
                        float* values);
void LBC_ORIENT_VECTORS_2(const int32_t* nVars, const int32_t* scalarOrVector, const int32_t* evalFlag,
                          const int32_t* L, const int32_t* category, const float* elemDirs, const float* elemFrames,
                          const float* geoDirs, const float* geoFrames, float* values);
void LBC_FLIP_BY_REFERENCE(const int32_t* nSets, const int32_t* L, const float* elemDirs, const float* geoDirs,
                           float* values);
void LBC_TRANSFORM_VECTORS(const int32_t* nSets, const int32_t* L, const float* elemFrames, const float* geoFrames,
                           float* values);

}  // extern "C"
