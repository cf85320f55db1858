#pragma once
// How far a curve turns where one piece's end tangent meets the next one's
// start tangent.
#include <algorithm>
#include <cmath>

// The angle between directions a and b, 0 to pi. Taken with atan2 of the
// cross and dot products so that a turn past a right angle keeps its size and
// a reversed tangent (a cusp) counts as pi, not as 0.
inline double TangentTurn(const double* a, const double* b) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}
