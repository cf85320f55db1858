// A square BoundedPlane covering a box, and a grid surface rebuilt as a
// NurbSurface over its grid parameters.
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/grid_network.h"
#include "sgm/kernel/tess/fit/curve_refit.h"

namespace {

constexpr int32_t kNoFrame = 38000832;

// x moved along the unit normal into the plane n . x = d.
void IntoPlane(const float* plane, const float* x, float* out) {
  const float s = plane[0] * x[0] + plane[1] * x[1] + plane[2] * x[2] - plane[3];
  for (int32_t c = 0; c < 3; ++c) out[c] = x[c] - plane[c] * s;
}

} // namespace

extern "C" {

void SRF_BOUNDING_PLANE(const float* plane, float* centre, const float* box, int32_t* blob, int32_t* status) {
  float normal[3] = {plane[0], plane[1], plane[2]};
  float corners[8][3];
  for (int32_t i = 0; i < 8; ++i) {
    const float x[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
    IntoPlane(plane, x, corners[i]);
  }
  float p[3];
  IntoPlane(plane, centre, p);
  for (int32_t c = 0; c < 3; ++c) centre[c] = p[c];

  float S = 0;
  int32_t R = -1;
  for (int32_t i = 0; i < 8; ++i) {
    const float d[3] = {corners[i][0] - p[0], corners[i][1] - p[1], corners[i][2] - p[2]};
    const float e = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (e - S > 1e-6f) {
      S = e;
      R = i;
    }
  }
  // A box that projects onto the centre gives no direction for the square.
  if (R < 0) {
    *status = kNoFrame;
    return;
  }
  const float V = 1.1f * S;
  float u[3], v[3];
  for (int32_t c = 0; c < 3; ++c) u[c] = (corners[R][c] - p[c]) / V;
  v[0] = normal[1] * u[2] - normal[2] * u[1];
  v[1] = normal[2] * u[0] - normal[0] * u[2];
  v[2] = normal[0] * u[1] - normal[1] * u[0];
  const float lo[2] = {-V, -V}, hi[2] = {V, V};
  const int32_t form = 1, none = 0, noClamp = 0;
  GEO_BUILD_BOUNDED_PLANE(lo, hi, &form, u, v, normal, p, &none, nullptr, &noClamp, blob, status);
}

void SRF_REFIT_TO_NURB(const int32_t* surface, const int32_t* capacity, int32_t* blob, int32_t* status) {
  *status = 0;
  const int32_t xform = surface[3] != 0 ? 1 : 0;
  // Only the grid form has grid dimensions to read.
  if (!SgmIsGridNetwork(surface)) {
    *status = 2;
    return;
  }
  int32_t nu = 0, nv = 0;
  SgmGridDims(surface, &nu, &nv);
  PoolWords params(int64_t(nu) + nv);
  if (!params) {
    *status = 1;
    return;
  }
  float* values = params.words();
  SgmGridGetData(surface, nu + nv, &nu, &nv, values);
  const int32_t cu = 3 * nu - 2, cv = 3 * nv - 2, ku = cu + 4, kv = cv + 4;
  PoolWords net(3 * int64_t(cu) * cv + ku + kv);
  if (!net) {
    *status = 1;
    return;
  }
  float* points = net.words();
  // A grid the patches cannot be read from leaves no control net to build on.
  if (SgmGridToPatches(surface, points) != 0) {
    *status = 2;
    return;
  }
  float* knots = points + 3 * int64_t(cu) * cv;
  float* at = knots;
  for (int32_t d = 0; d < 2; ++d) {
    const int32_t count = d == 0 ? nu : nv;
    const float* grid = values + (d == 0 ? 0 : nu);
    for (int32_t i = 1; i <= count; ++i) {
      const int32_t times = (i == 1 || i == count) ? 4 : 3;
      for (int32_t r = 0; r < times; ++r) *at++ = grid[i - 1];
    }
  }
  const int32_t order = 4, rational = 0, company = 0, convert = 0;
  const float zero = 0, one = 1;
  const float* matrix = reinterpret_cast<const float*>(surface + 6);
  GEO_BUILD_NURB_SURFACE(&cu, &cv, &order, &order, points, &rational, nullptr, &ku, knots, &kv, knots + ku, &zero,
                         &one, &zero, &one, &xform, matrix, &company, &convert, capacity, blob, status);
  if (*status != 0) *status = 2;
}

} // extern "C"
