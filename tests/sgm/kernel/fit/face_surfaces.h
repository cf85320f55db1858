#pragma once
// Surfaces and curves for the face trimming-loop tests: a plane patch over
// [0, 2] x [0, 2], a unit cylinder closed in u, arcs, a polyline that gives
// no segments, and a surface's own sample grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace f7test {

inline constexpr float kFaceTwoPi = 2 * std::numbers::pi_v<float>;

// x = U, y = V over [0, 2] x [0, 2]: normalised (u, v) = (x, y) / 2.
inline GeometryBlob FacePlane() { return GeometryBlob::Surface(1013, {}).Range(0, 0, 2).Range(1, 0, 2); }

// Radius 1, u the angle over [0, 2 pi], v the height over [0, 2].
inline GeometryBlob FaceCylinder() {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, kFaceTwoPi).Range(1, 0, 2);
  s.words[22] = 1;
  return s;
}

// The arc of radius r about (xc, yc) in the plane z from angle a0 to a1.
inline GeometryBlob FaceArc(float z, float xc, float yc, float r, float a0, float a1) {
  return GeometryBlob::Curve(104, {z, xc, yc, r, a0, a1});
}

// The surface's own sample grid, released with the object.
struct SurfaceGrid {
  int64_t index = 0;
  explicit SurfaceGrid(const GeometryBlob& s) {
    int32_t status = -1;
    SRF_PARAM_GRID(s.words.data(), &index, &status);
    EXPECT_EQ(status, 0);
  }
  ~SurfaceGrid() { MEM_FREE_WORDS(&index); }
};

// A PieceWiseLinear polyline of 401 vertices zigzagging from x0 along the
// plane z = 0: too many vertices for the preparation, which gives nothing.
inline GeometryBlob UnpreparablePolyline(float x0) {
  std::vector<float> tail = {0, 0};
  for (int32_t i = 0; i < 401; ++i) tail.push_back(float(i) / 400);
  for (int32_t i = 0; i < 401; ++i) tail.insert(tail.end(), {x0 + float(i) / 400, 0.5f + 0.3f * (i % 2), 0, 0});
  GeometryBlob poly = GeometryBlob::Curve(108, tail);
  poly.words[poly.words[5] - 1] = 4;
  poly.words[poly.words[5]] = 401;
  return poly;
}

} // namespace f7test
