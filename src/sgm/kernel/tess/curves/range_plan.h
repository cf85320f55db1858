#pragma once
// The piece plan of the range tessellation: the window [t0, t1] of a curve
// cut at its member curves, its segments or its tangent breaks, each piece a
// span of the curve it runs on.
#include <cstdint>
#include <vector>

namespace tess {

struct RangePiece {
  float start, end;     // in the normalised parameter of curve
  const int32_t* curve; // the blob the span runs on: a member, or the curve itself
  int32_t member;       // the member number of a CompositeCurve, else 0
};

// The pieces of the window. breaks: the piece breaks of a NurbCurve or
// PieceWiseRationalPolynomialCurve (nb normalised values from 0 to 1, as
// PieceBreaks gives them), null when none could be had. No pieces for a
// CatiaCurve window whose end lies in an earlier segment than its start.
std::vector<RangePiece> PlanRange(const int32_t* curve, float t0, float t1, const float* breaks, int32_t nb);

// The ends of the pieces of a NurbCurve or PieceWiseRationalPolynomialCurve,
// listed as CRV_BREAK_PARAMS lists its breaks: a NurbCurve's knots of
// multiplicity at least its degree less one (where its curvature or its
// tangent jumps), whatever the turn there; a
// PieceWiseRationalPolynomialCurve's tangent breaks and its span joints
// where the tangent turns measurably.
void PieceBreaks(const int32_t* curve, int32_t* nb, float* list);

// The composite's boundary b(k) (k = 0 to M) in its stored units.
float CompositeBoundary(const int32_t* curve, int32_t k);

} // namespace tess
