#pragma once
// The size checks a curve or surface passes when it is written or
// replaced: too short or too small against the tolerance makes it
// degenerate, and the measure is left in its cache word (curve word 20,
// surface word 26). Also the planarity of an untrimmed surface and the
// area and planarity of a face.
#include <cstdint>

inline constexpr int32_t kSgmCurveNotEvaluable = 38000450;
inline constexpr int32_t kSgmSurfaceNotEvaluable = 38000451;

// kind 2 curve, 3 surface (any other: 0, nothing done). endPoints: two float
// 3-vectors or null; ids: a curve's two end vertices or a surface's four
// boundary curves, or null; edgeLengths: the four boundary lengths.
int32_t SgmDbCheckDegenerate(int32_t kind, float tolerance, int32_t* blob, const float* endPoints, int32_t mode,
                             const int32_t* ids, const float* edgeLengths, float* measure, int32_t* degenerate);
// flag 1 when the surface lies within tolerance of a plane.
int32_t SgmCalcSurfacePlanar(const int32_t* blob, float tolerance, int32_t* flag);
// The area of a face and of its parent surface, and the planarity flag.
int32_t SgmDbTSAreaAndPlanarity(int32_t* blob, float tolerance, int32_t degenerate, float* area, float* parentArea,
                                int32_t* planar);
