#pragma once
// TrimmedSurface (1002) faces over a ParametricBiCubic for the integration,
// area and trimming tests: the parent x = u + u^2 / 2, y = v, z = 0 (area
// element 1 + u), trimming loops given as straight segments in its
// parameter square, and a chosen orientation code.
#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/support/trim_loops.h"
#include "support/geometry_blobs.h"

namespace f7test {

// Bezier values of x = u + u^2 / 2, y = v, z = 0.
inline std::vector<float> StretchedPatchValues() {
  const float x[4] = {0, 1 / 3.0f, 5 / 6.0f, 1.5f}, y[4] = {0, 1 / 3.0f, 2 / 3.0f, 1};
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = x[i];
      p[16 + i + 4 * j] = y[j];
    }
  return p;
}
inline GeometryBlob StretchedPatch() { return GeometryBlob::Surface(1009, StretchedPatchValues()); }

// Radius 1 round z, closed in u over the full turn; v runs the height 0 to 2.
inline GeometryBlob ClosedCylinder() {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * std::numbers::pi_v<float>).Range(1, 0, 2);
  s.words[22] = 1;
  return s;
}

// A face over parent with the loops (12-word segments each) in the parent
// parameter box (a, b) x (c, d), one edge per loop (or one per segment),
// cached area -1.
inline GeometryBlob TrimmedFace(const GeometryBlob& parent, const std::vector<std::vector<float>>& loops,
                                int32_t code, float a = 0, float b = 1, float c = 0, float d = 1,
                                bool edgePerSegment = false) {
  std::vector<float> tail = {0, 0, a, b, c, d};
  for (const auto& loop : loops) {
    tail.push_back(0);
    tail.insert(tail.end(), loop.begin(), loop.end());
  }
  GeometryBlob face = GeometryBlob::Surface(1002, tail);
  const int32_t t = face.words[5] - 1;
  face.words[t] = static_cast<int32_t>(loops.size());
  int32_t w = t + 6;
  for (const auto& loop : loops) {
    face.words[w] = static_cast<int32_t>(loop.size() / 12);
    w += 1 + static_cast<int32_t>(loop.size());
  }
  face.words[t + 1] = w - t + 1; // the parent right after the loops
  face.words.insert(face.words.end(), parent.words.begin(), parent.words.end());
  for (const auto& loop : loops) {
    const int32_t segments = static_cast<int32_t>(loop.size() / 12);
    if (edgePerSegment) {
      face.words.push_back(segments);
      face.words.insert(face.words.end(), static_cast<size_t>(segments), 1);
    } else {
      face.words.insert(face.words.end(), {1, segments});
    }
  }
  face.words[1] = static_cast<int32_t>(face.words.size());
  face.Orientation(code);
  return face;
}

// The unit square with a clockwise hole [u0, u1] x [v0, v1].
inline std::vector<std::vector<float>> SquareAndHole(float u0, float u1, float v0, float v1) {
  return {UnitSquare(), PolygonLoop({u0, v0, u0, v1, u1, v1, u1, v0})};
}

// The stretched patch's face with the hole [0.1, 0.4] x [0.5, 0.9]: area
// 1.5 - 0.15 = 1.35 whatever the orientation code.
inline GeometryBlob HoledFace(int32_t code) {
  return TrimmedFace(StretchedPatch(), SquareAndHole(0.1f, 0.4f, 0.5f, 0.9f), code);
}

} // namespace f7test
