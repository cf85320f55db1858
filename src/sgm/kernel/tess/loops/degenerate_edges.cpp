// Which edges of a surface's unit parameter square collapse to one point.
#include <cmath>
#include <cstdint>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Each edge of the unit square is tested by evaluating the surface at its ends and, when these
// meet within tolerance, at its middle. Both entry points run the same body; one also hands back
// the smallest edge measure. A failed evaluation stops the scan with status 1, leaving the results
// of the edges tested so far.
float Dist(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

struct Edge {
  float a[2], b[2], m[2];
  int32_t direction, flag;
};

// u = 0, u = 1, v = 0, v = 1 in this order: a later collapsed edge decides
// the direction, the flags accumulate.
constexpr Edge kEdges[4] = {
    {{0, 0}, {0, 1}, {0, 0.5f}, 1, 0},
    {{1, 0}, {1, 1}, {1, 0.5f}, 1, 1},
    {{0, 0}, {1, 0}, {0.5f, 0}, 2, 0},
    {{0, 1}, {1, 1}, {0.5f, 1}, 2, 1},
};

void DegenerateEdges(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status, float& smallest) {
  const float tol = GeoToleranceOrDefault(1);
  *status = 0;
  *direction = 0;
  flags[0] = flags[1] = 0;
  smallest = 1e10f;
  const int32_t level = 0;
  auto eval = [&](const float* uv, float* p) {
    float r[3];
    int32_t st = 0;
    SgmEvalSurfaceFloat(surface, &uv[0], &uv[1], &level, r, &st);
    p[0] = r[0];
    p[1] = r[1];
    p[2] = r[2];
    return st == 0;
  };
  for (const Edge& e : kEdges) {
    float A[3], B[3], M[3];
    if (!eval(e.a, A) || !eval(e.b, B)) {
      *status = 1;
      return;
    }
    float measure = Dist(A, B);
    if (measure <= tol) {
      // Meeting ends alone do not prove a collapse, as the edge may be a closed curve. A full
      // circle of radius 1 has end distance 0, but 2 + 2 = 4 by way of its middle point.
      if (!eval(e.m, M)) {
        *status = 1;
        return;
      }
      measure = Dist(A, M) + Dist(M, B);
      if (measure <= tol) {
        *direction = e.direction;
        flags[e.flag] = 1;
      }
    }
    // For an edge whose ends meet, this is the longer path through the middle.
    if (measure < smallest) smallest = measure;
  }
}

} // namespace

extern "C" {

void SRF_DEGENERATE_EDGES(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status) {
  float smallest = 0;
  DegenerateEdges(surface, direction, flags, status, smallest);
}

void SRF_DEGENERATE_EDGES_X(const int32_t* surface, int32_t* direction, int32_t* flags, int32_t* status,
                            float* smallest) {
  DegenerateEdges(surface, direction, flags, status, *smallest);
}

} // extern "C"
