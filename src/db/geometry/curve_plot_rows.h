#pragma once
// The engine rows of a curve's XY plots: its XYCurve row, the XYCurveData
// rows of that plot and the XYPostedCurve rows that post it.
#include <cstdint>

// Removes them; a curve without plots, or a schema without the tables, has
// nothing to remove. Engine failures are reported and give 13000007 (13000004
// for a duplicate key).
int32_t dbRemoveCurvePlotRows(int32_t curveId);
