// The cut of a bicubic Hermite patch by a plane, as one cubic between the
// two boundary crossings.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Intersects the plane with the patch's four boundary edges and joins exactly two crossings by one
// Hermite cubic in space and, when pflag is nonzero, a second in (u, v). Each edge is reduced to a
// scalar cubic whose root in [0, 1] goes to the patch evaluator, and the normal and derivatives
// found there give the cut's direction. Crossings gather in xs in edge order, so the
// lower-numbered edge starts the curve; found becomes 1 only if two remain after all edges.
struct Crossing {
  float p[3], d[3], uv[3], duv[3];
};

void Cross(const float* a, const float* b, float* w) {
  w[0] = a[1] * b[2] - a[2] * b[1];
  w[1] = a[2] * b[0] - a[0] * b[2];
  w[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

extern "C" void PATCH_PLANE_INTERSECT(const float* plane, const float* patch, const int32_t* pflag, float* space,
                                      float* param, int32_t* found) {
  *found = 0;
  Crossing xs[2];
  int k = 0;
  for (int edge = 1; edge <= 4; ++edge) {
    // Hermite coefficients of the edge: (i, j) of G for each of P0, P1, T0, T1.
    double f[4] = {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
      const float* g = patch + 16 * c;
      float h[4];
      for (int m = 0; m < 4; ++m)
        h[m] = edge == 1 ? g[4 * m] : edge == 2 ? g[1 + 4 * m] : edge == 3 ? g[m] : g[m + 4];
      // P0, P1, T0, T1 become power coefficients; weighted by the plane normal and summed over c,
      // they form one cubic whose roots are the crossings.
      const double a = 2 * (h[0] - h[1]) + h[2] + h[3], b = 3 * (h[1] - h[0]) - 2 * h[2] - h[3];
      f[0] += plane[c] * a;
      f[1] += plane[c] * b;
      f[2] += plane[c] * h[2];
      f[3] += plane[c] * h[0];
    }
    f[3] -= plane[3];
    const float cf[4] = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
    const float lo = 0, hi = 1, tol = 1e-6f;
    int32_t n = 0, status = 0;
    float roots[3];
    SOLVE_CUBIC(cf, &lo, &hi, &tol, &n, roots, &status);
    if (status != 0) {
      // Only an edge lying in the plane gives up; no real root skips the edge.
      bool inPlane = true;
      for (float c : cf) inPlane = inPlane && std::fabs(c) <= tol;
      if (inPlane) return;
      continue;
    }
    if (n > 1) return;
    if (n == 0) continue;
    const float s = roots[0];
    float u = edge <= 2 ? float(edge - 1) : s, v = edge <= 2 ? s : float(edge - 3);
    const int32_t request = 1;
    float val[12];
    int32_t est = 0;
    CUBIC_PATCH_SRF_EVAL_R(patch, &u, &v, &request, val, &est);
    if (est == 1) return;
    const float *P = val, *N = val + 3, *Pu = val + 6, *Pv = val + 9;
    // Edges 3 and 4 share corners with edges 1 and 2, so a cut through a corner would otherwise
    // count twice.
    if (edge >= 3) {
      bool corner = false;
      for (int q = 0; q < k; ++q) {
        float d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += (P[c] - xs[q].p[c]) * (P[c] - xs[q].p[c]);
        corner = corner || d2 <= 1e-8f;
      }
      if (corner) continue;
    }
    if (k == 2) return;
    float t[3];
    Cross(N, plane, t);
    const float len = std::sqrt(Dot(t, t));
    if (len < 1e-6f) return;
    for (float& c : t) c /= len;
    const float w = Dot(t, edge <= 2 ? Pu : Pv);
    if (w == 0) return;
    const bool atZero = edge == 1 || edge == 3;
    // The first tangent must enter the patch and the second leave it. On edge 2 (u = 1), w > 0
    // points outward: flipped if first, kept if second.
    const bool flip = k == 0 ? (atZero ? w < 0 : w > 0) : (atZero ? w > 0 : w < 0);
    if (flip)
      for (float& c : t) c = -c;
    Crossing& x = xs[k];
    float du = 0, dv = 0;
    if (*pflag) {
      const float nl = std::sqrt(Dot(N, N));
      if (nl < 1e-6f) return;
      float a[3], b[3];
      // Crossing t with Pv cancels its Pv share and leaves the Pu share, negated because Pv x Pu =
      // -(Pu x Pv).
      Cross(Pv, t, a);
      Cross(Pu, t, b);
      du = -Dot(a, N) / nl;
      dv = Dot(b, N) / nl;
    }
    for (int c = 0; c < 3; ++c) x.p[c] = P[c], x.d[c] = t[c];
    x.uv[0] = u, x.uv[1] = v, x.uv[2] = 0;
    x.duv[0] = du, x.duv[1] = dv, x.duv[2] = 0;
    ++k;
  }
  if (k != 2) return;
  *found = 1;
  GEO_HERMITE_FROM_ENDS(xs[0].p, xs[0].d, xs[1].p, xs[1].d, space);
  if (*pflag) GEO_HERMITE_FROM_ENDS(xs[0].uv, xs[0].duv, xs[1].uv, xs[1].duv, param);
}
