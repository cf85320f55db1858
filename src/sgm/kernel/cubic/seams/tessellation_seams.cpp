// Weak stand-ins for the services of the tessellation kernel that the cubic
// kernel calls before their owners land.
#include "sgm/kernel/cubic/seams/tessellation_seams.h"

#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"

extern "C" {

// Owner: the tessellation kernel's degenerate-edge test (src/sgm/kernel/tess).
[[gnu::weak]] void SRF_DEGENERATE_EDGES(const int32_t* surface, int32_t* direction, int32_t* flags,
                                        int32_t* status) {
  const float tol = GeoToleranceOrDefault(1);
  *status = 0;
  *direction = 0;
  flags[0] = flags[1] = 0;
  struct Edge {
    float a[2], b[2], m[2];
    int32_t direction, flag;
  };
  static constexpr Edge kEdges[4] = {{{0, 0}, {0, 1}, {0, 0.5f}, 1, 0},
                                     {{1, 0}, {1, 1}, {1, 0.5f}, 1, 1},
                                     {{0, 0}, {1, 0}, {0.5f, 0}, 2, 0},
                                     {{0, 1}, {1, 1}, {0.5f, 1}, 2, 1}};
  auto at = [&](const float* uv, float* p) {
    const int32_t level = 0;
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &uv[0], &uv[1], &level, p, &st);
    return st == 0;
  };
  auto distance = [](const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };
  for (const Edge& e : kEdges) {
    float a[3], b[3], m[3];
    if (!at(e.a, a) || !at(e.b, b)) {
      *status = 1;
      return;
    }
    if (!(distance(a, b) <= tol)) continue;
    if (!at(e.m, m)) {
      *status = 1;
      return;
    }
    if (!(distance(a, m) + distance(m, b) <= tol)) continue;
    *direction = e.direction;
    flags[e.flag] = 1;
  }
}

// Owner: the tessellation kernel's iso-line stepping. No steps: callers fall
// back on their unit list.
[[gnu::weak]] void SRF_TESS_ISO_3(const int32_t*, const float*, const float*, const float*, const float*,
                                  const int32_t*, const int32_t*, float*, int32_t* count) {
  *count = 0;
}

} // extern "C"
