#pragma once
// Walks across a surface blob in one parameter direction with a step that
// follows the surface's bending, and a sampled area estimate.
#include <cstdint>

extern "C" {
// The refit grid's parameters in one direction (1 u, v fixed per line; 2 v):
// ten iso-lines are watched at once and a parameter is placed where one cubic
// no longer follows all of them. tolerance: chord tolerance; angle: degrees;
// range: start and end of the walk; params: maxCount doubles out. 0, 3 for
// another direction (count 0), or a failed evaluation's status.
int32_t SurfaceRefitIsoParams(int32_t ignored, const int32_t* surface, int32_t direction, double tolerance,
                              double angle, const double* range, int32_t maxCount, double* params, int32_t* count);
// Walks one iso-line from start towards end: direction 1 keeps u = fixed and
// walks v, any other keeps v = fixed and walks u. Output mode 0 points, 1
// points (out1) and unit tangents (out2), 2 walk parameters, 3 (u, v) pairs,
// 4 points (out1) and walk parameters (out2); precision 1 floats, else
// doubles. 0 when the walk reached end, else 1 (a mode outside 0 to 4 writes
// nothing).
int32_t SgmSurfaceIsoStep(int32_t mode, int32_t precision, const int32_t* surface, int32_t direction, double fixed,
                          double start, double end, double tolerance, int32_t maxCount, int32_t* count, void* out1,
                          void* out2);
// The surface's area over its unit square from sampled first derivatives; -1
// for a blob that is not a surface or cannot be evaluated.
double SgmSurfaceSampleGrid(const int32_t* surface);
}
