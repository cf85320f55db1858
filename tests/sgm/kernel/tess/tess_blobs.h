#pragma once
// Curve blobs for the tessellation tests: straight Hermite cubics, composite
// curves assembled word by word, knotted polylines as NurbCurves.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/curve_blobs.h"
#include "support/geometry_blobs.h"

namespace f7test {

// A ParametricCubic (Bezier poles per coordinate) from its end points and
// end tangents.
inline GeometryBlob HermiteCubic(const float (&p0)[3], const float (&p1)[3], const float (&t0)[3],
                                 const float (&t1)[3]) {
  std::vector<float> tail;
  for (int c = 0; c < 3; ++c) tail.insert(tail.end(), {p0[c], p0[c] + t0[c] / 3, p1[c] - t1[c] / 3, p1[c]});
  return GeometryBlob::Curve(111, tail);
}

inline GeometryBlob Segment(const float (&a)[3], const float (&b)[3]) {
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return HermiteCubic(a, b, d, d);
}

// A CompositeCurve of the members over the boundaries (one more than the
// members), with a filler word between members when asked.
inline GeometryBlob Composite(const std::vector<GeometryBlob>& members, const std::vector<float>& bounds,
                              bool fillers = false) {
  GeometryBlob b = GeometryBlob::Curve(105, {});
  const int32_t M = static_cast<int32_t>(members.size());
  b.words.push_back(M);
  for (float x : bounds) b.words.push_back(std::bit_cast<int32_t>(x));
  const size_t offsets = b.words.size();
  b.words.resize(offsets + M);
  for (int32_t k = 0; k < M; ++k) {
    b.words[offsets + k] = static_cast<int32_t>(b.words.size()) - 21 + 1;
    b.words.insert(b.words.end(), members[k].words.begin(), members[k].words.end());
    if (fillers) b.words.push_back(0);
  }
  b.words[1] = static_cast<int32_t>(b.words.size());
  return b;
}

// An order-2 NurbCurve through the points (3 each), knots spaced evenly.
inline std::vector<int32_t> NurbPolyline(const std::vector<float>& points) {
  NurbData c{static_cast<int32_t>(points.size() / 3), 2, {}, points, {}};
  c.knots.push_back(0);
  for (int32_t i = 0; i < c.n; ++i) c.knots.push_back(float(i) / float(c.n - 1));
  c.knots.push_back(1);
  return NurbBlob(c);
}

// Three points with a turn of angle a (rad) at the middle.
inline std::vector<float> Turn(float a) {
  return {0, 0, 0, 1, 0, 0, 1 + std::cos(a), std::sin(a), 0};
}

// An order-2 NurbSurface through nu x nv points (3 each, u fastest) with the
// knots (nu + 2 and nv + 2) and the ranges (u start, end, v start, end);
// empty when the builder refuses it.
inline std::vector<int32_t> LinearNurbs(int32_t nu, int32_t nv, const std::vector<float>& points,
                                        const std::vector<float>& uk, const std::vector<float>& vk,
                                        const std::vector<float>& range = {0, 1, 0, 1}) {
  const int32_t k = 2, rational = 0, none = 0, company = 0, convert = 0;
  const int32_t uc = int32_t(uk.size()), vc = int32_t(vk.size());
  std::vector<int32_t> blob(GeoNurbSurfaceWords(nu, nv, k, k, rational, convert));
  const int32_t capacity = int32_t(blob.size());
  int32_t status = 9;
  GEO_BUILD_NURB_SURFACE(&nu, &nv, &k, &k, points.data(), &rational, nullptr, &uc, uk.data(), &vc, vk.data(),
                         &range[0], &range[1], &range[2], &range[3], &none, nullptr, &company, &convert, &capacity,
                         blob.data(), &status);
  blob.resize(status == 0 ? blob[1] : 0);
  return blob;
}

// The bilinear NurbSurface over four corners (u fastest); empty when the
// builder refuses it.
inline std::vector<int32_t> BilinearPatch(const float (&points)[12]) {
  return LinearNurbs(2, 2, {points, points + 12}, {0, 0, 1, 1}, {0, 0, 1, 1});
}

// The CurveOnSurface u = value of the surface.
inline std::vector<int32_t> IsoLineU(const std::vector<int32_t>& surface, float value) {
  const int32_t direction = 1, company = 0, none = 0;
  std::vector<int32_t> blob(40 + surface.size());
  GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &value, surface.data(), &company, &none, nullptr, blob.data());
  blob.resize(blob[1]);
  return blob;
}

} // namespace f7test
