#pragma once
// Trimming loops for the segment, loop and trimmed-surface tests: straight
// 12-word segments in a unit parameter square.
#include <cstdint>
#include <vector>

namespace f7test {

// A straight segment from (u0, v0) to (u1, v1), tangents the chord, box of the
// ends.
inline void AppendLine(std::vector<float>& segs, float u0, float v0, float u1, float v1) {
  const float du = u1 - u0, dv = v1 - v0;
  segs.insert(segs.end(), {u0, u1, du, du, v0, v1, dv, dv, u0 < u1 ? u0 : u1, u0 < u1 ? u1 : u0,
                           v0 < v1 ? v0 : v1, v0 < v1 ? v1 : v0});
}

// The open run of straight segments through the points (u, v) in turn.
inline std::vector<float> Polyline(const std::vector<float>& points) {
  std::vector<float> segs;
  for (size_t i = 0; i + 3 < points.size(); i += 2)
    AppendLine(segs, points[i], points[i + 1], points[i + 2], points[i + 3]);
  return segs;
}

// The closed polygon through the corners, in the order given.
inline std::vector<float> PolygonLoop(const std::vector<float>& corners) {
  std::vector<float> segs;
  const size_t n = corners.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    AppendLine(segs, corners[2 * i], corners[2 * i + 1], corners[2 * j], corners[2 * j + 1]);
  }
  return segs;
}

// The unit square, counterclockwise from (0, 0) (or clockwise).
inline std::vector<float> UnitSquare(bool clockwise = false) {
  return clockwise ? PolygonLoop({0, 0, 0, 1, 1, 1, 1, 0}) : PolygonLoop({0, 0, 1, 0, 1, 1, 0, 1});
}

// The unit square counterclockwise followed by the hole [0.25, 0.75]^2
// clockwise: two loops of four segments.
inline std::vector<float> SquareWithHole() {
  std::vector<float> segs = UnitSquare();
  const std::vector<float> hole = PolygonLoop({0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f});
  segs.insert(segs.end(), hole.begin(), hole.end());
  return segs;
}

// A band loop across the seam u = 1 of a surface closed in u: from (0.8, 0.2)
// to (1.2, 0.2), up to (1.2, 0.6), back to (0.8, 0.6) and down.
inline std::vector<float> LoopAcrossSeam() { return PolygonLoop({0.8f, 0.2f, 1.2f, 0.2f, 1.2f, 0.6f, 0.8f, 0.6f}); }

} // namespace f7test
