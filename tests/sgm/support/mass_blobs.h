#pragma once
// Blobs of straight and box-shaped geometry for the mass-property tests: a
// straight ParametricCubic, bilinear ParametricBiCubic faces of a box with
// outward (or inward) normals Pu x Pv, and a box-shaped ParametricTriCubic.
#include <array>
#include <vector>

#include "support/geometry_blobs.h"

namespace f7test {

using Vec3 = std::array<float, 3>;

inline GeometryBlob StraightCubic(Vec3 a, Vec3 b) {
  std::vector<float> tail(12);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) tail[4 * c + k] = a[c] + (b[c] - a[c]) * static_cast<float>(k) / 3;
  return GeometryBlob::Curve(111, tail);
}

// P(u, v) = o + u U + v V as a bicubic Bezier patch.
inline GeometryBlob BilinearPatch(Vec3 o, Vec3 U, Vec3 V) {
  std::vector<float> tail(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c) tail[16 * c + i + 4 * j] = o[c] + U[c] * i / 3.0f + V[c] * j / 3.0f;
  return GeometryBlob::Surface(1009, tail);
}

// The six faces of the box [0, a] x [0, b] x [0, c].
inline std::vector<GeometryBlob> BoxFaces(float a, float b, float c, bool outward = true) {
  const Vec3 X{a, 0, 0}, Y{0, b, 0}, Z{0, 0, c}, O{0, 0, 0};
  const Vec3 sides[6][3] = {{O, Z, Y}, {X, Y, Z}, {O, X, Z}, {Y, Z, X}, {O, Y, X}, {Z, X, Y}};
  std::vector<GeometryBlob> faces;
  for (const auto& s : sides) faces.push_back(outward ? BilinearPatch(s[0], s[1], s[2]) : BilinearPatch(s[0], s[2], s[1]));
  return faces;
}

// Blobs one after another, with their 1-based start positions.
struct SurfaceList {
  std::vector<int32_t> base, position;
  explicit SurfaceList(const std::vector<GeometryBlob>& blobs) {
    for (const auto& b : blobs) {
      position.push_back(static_cast<int32_t>(base.size()) + 1);
      base.insert(base.end(), b.words.begin(), b.words.end());
    }
  }
  int32_t count() const { return static_cast<int32_t>(position.size()); }
};

// The box [0, a] x [0, b] x [0, c] as a tricubic hyperpatch.
inline GeometryBlob BoxSolid(float a, float b, float c) {
  std::vector<float> h(192);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int at = i + 4 * j + 16 * k;
        h[at] = a * i / 3.0f;
        h[64 + at] = b * j / 3.0f;
        h[128 + at] = c * k / 3.0f;
      }
  return GeometryBlob::Solid(2001, h);
}

} // namespace f7test
