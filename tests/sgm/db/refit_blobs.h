#pragma once
// Surfaces for the refit and stepping tests: a plane, a cylinder patch (its
// generators along v, or along u when swapped) and a grid-form network
// through samples of such a patch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "../eval/eval_blobs.h"
#include "sgm/builders/builders.h"
#include "sgm/db/surface_refit.h"

namespace refit_test {

// The plane (x, y, 0) over [0, w] x [0, h].
inline Words Plane(float w = 1, float h = 1) {
  Words b = surfaceBlob(1013, {});
  setRange(b, 18, 0, w);
  setRange(b, 20, 0, h);
  return b;
}

// A cylinder of radius r: angle [0, a] and height [0, 1]. swapped puts the
// angle on v, so the straight generators run along u.
inline Words Cylinder(float r, float a, bool swapped = false) {
  Words b = surfaceBlob(1014, floats({r}));
  setRange(b, 18, 0, a);
  setRange(b, 20, 0, 1);
  if (swapped) b[4] = 1;
  return b;
}

// A grid-form network through d x c samples (points and exact first
// derivatives) of the cylinder x = r cos(a u), y = r sin(a u), z = v.
inline Words CylinderNetwork(int32_t d, int32_t c, double r = 2, double a = std::numbers::pi / 2) {
  std::vector<double> points, derivatives;
  for (int32_t j = 0; j < c; ++j)
    for (int32_t i = 0; i < d; ++i) {
      const double u = double(i) / (d - 1), v = double(j) / (c - 1), t = a * u;
      points.insert(points.end(), {r * std::cos(t), r * std::sin(t), v});
      derivatives.insert(derivatives.end(), {-a * r * std::sin(t), a * r * std::cos(t), 0, 0, 0, 1});
    }
  std::vector<int16_t> flags(2 * d * c, 1);
  Words net(200000, 0);
  if (SgmBuildBiCubicFromGrid(1, 52054, d, c, points.data(), net.data(), derivatives.data(), flags.data()) != 0)
    return {};
  net.resize(static_cast<size_t>(net[1]));
  return net;
}

// P of patch coefficients in power form at (s, t) of the patch's own square.
inline V3 PowerPoint(const double* co, double s, double t) {
  V3 p{};
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) p[k] += co[16 * k + 4 * a + b] * std::pow(t, a) * std::pow(s, b);
  return p;
}

// A bicubic Bezier patch as a NurbSurface of orders 4 x 4.
inline Words BezierNurb(int32_t rational) {
  const int32_t n = 4, k = 4, count = 8, xform = 0, company = 52054, convert = 0, capacity = 4000;
  std::vector<float> pts, weights(16, 1), knots{0, 0, 0, 0, 1, 1, 1, 1};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) pts.insert(pts.end(), {float(i), float(j), float((i - 1.5) * (j - 1.5)) / 4});
  if (rational) weights[5] = 2;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const double lo = 0, hi = 1, area = -1;
  Words blob(capacity, 0);
  int32_t st = 1;
  GEO_BUILD_NURB_SURFACE_B(&n, &n, &k, &k, pts.data(), &rational, weights.data(), &count, knots.data(), &count,
                           knots.data(), &lo, &hi, &lo, &hi, &xform, identity, &company, &convert, &capacity, &area,
                           blob.data(), &st);
  EXPECT_EQ(st, 0);
  blob.resize(static_cast<size_t>(blob[1]));
  return blob;
}

} // namespace refit_test
