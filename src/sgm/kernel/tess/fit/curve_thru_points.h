#pragma once
// The curve through picked points: the wrap of a closed point list with its
// periodic knots, and the preference switch the curve builder is given.
#include <cmath>
#include <cstdint>

extern "C" {
// A closed list (last point repeating the first) wrapped round: b points
// before the first and a after the last, n becoming n + a + b, and n + p
// knots (n the new count). Not interpolating: a = (p - 2) / 2 and b = p - 2
// - a; interpolating: a = b = p - 1. _A moves one value per point alike.
void ASM_FIT_SETUP_A(int32_t* n, const int32_t* p, float* points, float* values, float* knots,
                     const int32_t* interpolate, const int32_t* mode);
void ASM_FIT_SETUP_B(int32_t* n, const int32_t* p, float* points, float* knots, const int32_t* interpolate,
                     const int32_t* mode);
// The preference's logical value; 1 when it cannot be read.
int32_t APP_GET_LOGICAL_PREF(const int32_t* id);
// Interpolation of a wrapped closed list: the points become the control
// points of the collocation at the knot averages and the knots are rescaled
// to the parameters of places p and n - p + 1. Status 0; 1 for n < p, no
// work words or a failed solve (points and knots then as they were).
void ASM_FIT_SOLVE(const int32_t* n, const int32_t* p, float* points, float* knots, int32_t* status);
// The open NurbCurve through the n points: clamped knots from the polygon by
// the spacing mode (n + p values, written), the collocation solved, the
// curve built into blob. Status 0; 1 for fewer than two spans, no work words
// or a failed solve; otherwise the builder's.
void ASM_FIT_CURVE(const int32_t* n, const int32_t* p, const int32_t* closed, const float* points,
                   const int32_t* mode, float* knots, int32_t* blob, int32_t* status);
}

// The unit vector from one point to another (3 reals each); left as the
// difference when the points coincide.
inline void FitUnitLeg(const float* from, const float* to, float* d) {
  for (int c = 0; c < 3; ++c) d[c] = to[c] - from[c];
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0)
    for (int c = 0; c < 3; ++c) d[c] /= len;
}
