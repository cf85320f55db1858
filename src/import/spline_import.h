#pragma once
// The spline-curve and NURBS-surface import's own pieces, apart from the
// exporters of model_item_classes.h: a caller's spline read for the curve
// builder, and the dropping of repeated trimming points.

#include "feak7/import_log.h"

#include <cstdint>
#include <vector>

class IFMSplineCurve;

// A spline as the builders take it, in single precision: n points of x y z,
// n weights and n + k knots. Control points index from 0.
struct ImportSpline
{
    int32_t n = 0;
    int32_t k = 0;
    std::vector<float> points;
    std::vector<float> weights;
    std::vector<float> knots;
};

// Reads the caller's curve; negative counts are logged and taken as 0.
ImportSpline ReadImportSpline(IFMSplineCurve* curve, CMessage& log);

// Drops every control point whose x and y lie within 1e-6 of the previous
// kept one, with its weight and a knot; the order falls to the point count
// when fewer points than the order remain.
void DropRepeatedTrimPoints(ImportSpline& spline);

// Why the builders must not see the spline: its counts do not lay down a
// sound NURBS curve blob (the stored blobs' own check), a knot is not finite
// or comes before the one ahead of it, its knots span nothing, or a weight
// is not a finite positive number; null when it may be built.
const char* ImportSplineFault(int32_t n, int32_t k, const float* knots, const float* weights, int32_t weightCount);

// The curve's NurbCurve blob; false when the builder refuses it.
bool BuildImportSplineBlob(ImportSpline& spline, std::vector<int32_t>& blob);
