// The projection of a point onto a surface along a direction: the nearest
// meeting ahead of the point that Newton's method reaches from the coarse
// grid points lying nearest to the ray.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

namespace {

constexpr int32_t kGridSteps = 10;   // 11 x 11 grid points over the unit square
constexpr int32_t kStarts = 6;       // the nearest grid points tried in turn
constexpr int32_t kIterations = 40;

struct Ray {
  double p[3];
  double d[3];
  double dd; // |d|^2
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The distance of x from the ray, and the ray parameter of its foot (t >= 0).
double RayDistance(const Ray& r, const double* x, double* t) {
  const double w[3] = {x[0] - r.p[0], x[1] - r.p[1], x[2] - r.p[2]};
  *t = std::max(0.0, Dot(w, r.d) / r.dd);
  const double e[3] = {w[0] - *t * r.d[0], w[1] - *t * r.d[1], w[2] - *t * r.d[2]};
  return std::sqrt(Dot(e, e));
}

// Solves the 3 x 3 system with columns a, b, c for rhs; false when singular.
bool Solve(const double* a, const double* b, const double* c, const double* rhs, double* x) {
  const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
                     c[0] * (a[1] * b[2] - a[2] * b[1]);
  const double scale = std::sqrt(Dot(a, a) * Dot(b, b) * Dot(c, c));
  if (!(std::fabs(det) > 1e-14 * scale)) return false;
  x[0] = (rhs[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (rhs[1] * c[2] - rhs[2] * c[1]) +
          c[0] * (rhs[1] * b[2] - rhs[2] * b[1])) / det;
  x[1] = (a[0] * (rhs[1] * c[2] - rhs[2] * c[1]) - rhs[0] * (a[1] * c[2] - a[2] * c[1]) +
          c[0] * (a[1] * rhs[2] - a[2] * rhs[1])) / det;
  x[2] = (a[0] * (b[1] * rhs[2] - b[2] * rhs[1]) - b[0] * (a[1] * rhs[2] - a[2] * rhs[1]) +
          rhs[0] * (a[1] * b[2] - a[2] * b[1])) / det;
  return true;
}

// Newton on F(u, v, t) = S(u, v) - p - t d from (u, v, t), held to the unit
// square; true when F vanishes within tol with t >= 0.
bool Newton(const int32_t* surface, const Ray& r, double tol, double* u, double* v, double* t, double* s) {
  double R[kSurfaceEvalDoubles];
  for (int32_t k = 0; k < kIterations; ++k) {
    int32_t st = 0;
    SgmEvalSurfaceD(surface, *u, *v, 1, R, &st);
    if (st == 1) return false;
    const double F[3] = {R[kSrfP] - r.p[0] - *t * r.d[0], R[kSrfP + 1] - r.p[1] - *t * r.d[1],
                         R[kSrfP + 2] - r.p[2] - *t * r.d[2]};
    if (std::sqrt(Dot(F, F)) <= tol) {
      std::copy(R + kSrfP, R + kSrfP + 3, s);
      return *t >= -tol / std::sqrt(r.dd);
    }
    const double minusD[3] = {-r.d[0], -r.d[1], -r.d[2]};
    const double rhs[3] = {-F[0], -F[1], -F[2]};
    double step[3];
    if (!Solve(R + kSrfPu, R + kSrfPv, minusD, rhs, step)) return false;
    *u = std::clamp(*u + step[0], 0.0, 1.0);
    *v = std::clamp(*v + step[1], 0.0, 1.0);
    *t += step[2];
  }
  return false;
}

}  // namespace

extern "C" void SRF_PROJECT_POINT_ALONG(const float* p, const float* d, const int32_t* surface, float* u, float* v,
                                        float* hit, int32_t* status) {
  *status = 1;
  Ray r{{p[0], p[1], p[2]}, {d[0], d[1], d[2]}, 0};
  r.dd = Dot(r.d, r.d);
  if (!(r.dd > 0)) return;
  struct Start {
    double distance, u, v, t;
  };
  std::vector<Start> starts;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int32_t j = 0; j <= kGridSteps; ++j) {
    for (int32_t i = 0; i <= kGridSteps; ++i) {
      const double gu = double(i) / kGridSteps, gv = double(j) / kGridSteps;
      double R[kSurfaceEvalDoubles];
      int32_t st = 0;
      SgmEvalSurfaceD(surface, gu, gv, 0, R, &st);
      if (st == 1) continue;
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], R[kSrfP + c]);
        hi[c] = std::max(hi[c], R[kSrfP + c]);
      }
      double t = 0;
      const double distance = RayDistance(r, R + kSrfP, &t);
      starts.push_back({distance, gu, gv, t});
    }
  }
  if (starts.empty()) return;
  const double size = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                (hi[2] - lo[2]) * (hi[2] - lo[2]));
  const double tol = 1e-7 * std::max(size, 1.0);
  const size_t tried = std::min<size_t>(kStarts, starts.size());
  std::partial_sort(starts.begin(), starts.begin() + tried, starts.end(),
                    [](const Start& a, const Start& b) { return a.distance < b.distance; });
  // A ray can cross the surface more than once and the starts nearest to it
  // may lie at a far crossing: the nearest crossing ahead of all is kept.
  bool found = false;
  double best = 0, bu = 0, bv = 0, bs[3] = {};
  for (size_t k = 0; k < tried; ++k) {
    double su = starts[k].u, sv = starts[k].v, st = starts[k].t, s[3];
    if (!Newton(surface, r, tol, &su, &sv, &st, s)) continue;
    if (found && st >= best) continue;
    found = true;
    best = st;
    bu = su;
    bv = sv;
    std::copy(s, s + 3, bs);
  }
  if (!found) return;
  *u = static_cast<float>(bu);
  *v = static_cast<float>(bv);
  for (int c = 0; c < 3; ++c) hit[c] = static_cast<float>(bs[c]);
  *status = 0;
}
