// A closed point list wrapped round its ends, with the knots of a periodic
// curve through it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/fit/curve_thru_points.h"

namespace {

// Places k of a list of width w move as the points do.
void Wrap(float* list, int32_t w, int32_t n, int32_t a, int32_t b) {
  auto at = [list, w](int32_t place) { return list + int64_t(place - 1) * w; };
  for (int32_t i = n; i >= 1; --i) std::copy(at(i), at(i) + w, at(i + b));
  // The incoming point q sits at place q + b now.
  for (int32_t j = 1; j <= b; ++j) std::copy(at(n - b + j - 1 + b), at(n - b + j - 1 + b) + w, at(j));
  for (int32_t j = 1; j <= a; ++j) std::copy(at(j + 1 + b), at(j + 1 + b) + w, at(n + b + j));
}

void Setup(int32_t* np, int32_t p, float* points, float* values, float* knots, bool interpolate, int32_t mode) {
  const int32_t n = *np, h = (p - 2) / 2;
  const int32_t a = interpolate ? p - 1 : h;
  const int32_t b = interpolate ? p - 1 : ((p - 2) % 2 == 0 ? h : h + 1);
  Wrap(points, 3, n, a, b);
  if (values != nullptr) Wrap(values, 1, n, a, b);
  const int32_t m = n + a + b;
  *np = m;
  auto place = [points](int32_t k) { return points + int64_t(k - 1) * 3; };
  const int32_t s = m - p + 2;
  float d1[3], d2[3], magnitudes[2];
  FitUnitLeg(place(a + 1), place(a + 2), d1);
  FitUnitLeg(place(m - p), place(m - p + 1), d2);
  // With no point wrapped after the last (a = 0) the polyline starts at the
  // first place: there is no place 0.
  const int32_t first = std::max(a, 1);
  const int32_t stride = 3, coords = 3;
  GEO_POLYLINE_ANGLES(&s, &stride, &coords, place(first), d1, d2, &mode, knots + (p - 1), magnitudes);
  auto knot = [knots](int32_t k) -> float& { return knots[k - 1]; };
  for (int32_t j = 1; j <= p - 1; ++j) {
    knot(p - j) = -knot(p + j);
    knot(p + s - 1 + j) = knot(p + j) + 1;
  }
  if (!interpolate)
    for (int32_t j = 1; j <= p - 1; ++j) knot(p - j) = knot(p + s - 1 - j) - 1;
}

} // namespace

extern "C" {

void ASM_FIT_SETUP_A(int32_t* n, const int32_t* p, float* points, float* values, float* knots,
                     const int32_t* interpolate, const int32_t* mode) {
  Setup(n, *p, points, values, knots, *interpolate != 0, *mode);
}

void ASM_FIT_SETUP_B(int32_t* n, const int32_t* p, float* points, float* knots, const int32_t* interpolate,
                     const int32_t* mode) {
  Setup(n, *p, points, nullptr, knots, *interpolate != 0, *mode);
}

} // extern "C"
