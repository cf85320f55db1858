#pragma once
// Curves and surfaces for the classification and face-parameter tests.
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/support/trimmed_faces.h"

namespace f7test {

inline std::vector<int32_t> LineBlob(const float* a, const float* b) {
  std::vector<int32_t> blob(64, 0);
  const int32_t none = 0, company = 0;
  GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, blob.data());
  return blob;
}

// The unit circle about the origin in the plane z = 0.
inline std::vector<int32_t> UnitCircleBlob() {
  std::vector<int32_t> blob(64, 0);
  const float z = 0, centre[3] = {0, 0, 0}, start[3] = {1, 0, 0};
  const int32_t none = 0, company = 0;
  GEO_BUILD_ARC(&z, centre, start, start, &none, nullptr, &company, blob.data());
  return blob;
}

// A ParametricBiCubic through Bezier values: x = u, y = v, z = 0, with the
// v = 1 row pulled to (0.5, 1, 0) when collapsed.
inline GeometryBlob SquarePatch(bool collapsedTop = false) {
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = collapsedTop && j == 3 ? 0.5f : float(i) / 3;
      p[16 + i + 4 * j] = float(j) / 3;
    }
  return GeometryBlob::Surface(1009, p);
}

} // namespace f7test
