// Where a straight chord of a face's parameter square crosses its trimming
// loops: the root finding against one Hermite segment in double precision,
// and the sorted list of chord parameters over all loops.
#include <bit>
#include <cmath>
#include <vector>

#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/trim_clip.h"

namespace {

constexpr int32_t kSegmentWords = 12;
constexpr double kNoExtent = 1e-20;
constexpr double kAlong = 1e-5;
constexpr double kAtStart = 1e-6;
constexpr double kVanishing = 1e-12;
constexpr double kLo = -1e-5, kHi = 1.00001;
constexpr float kKeepLo = -1e-4f, kKeepHi = 1.0001f;

bool InRange(double s) { return s >= kLo && s <= kHi; }

// Power form a t^3 + b t^2 + c t + d of one Hermite coordinate.
struct Cubic {
  double a, b, c, d;
  double At(double t) const { return ((a * t + b) * t + c) * t + d; }
};
Cubic Power(const float* h) {
  const double p0 = h[0], p1 = h[1], t0 = h[2], t1 = h[3];
  return {2 * (p0 - p1) + t0 + t1, 3 * (p1 - p0) - 2 * t0 - t1, t0, p0};
}

enum class Quadratic { NoRootAtZero, NoRootBelowZero };

// Roots of f in [0, 1] by degree: the cubic's roots, one quadratic root (+
// sqrt first, the other when it falls outside), or the linear root.
std::vector<double> Roots(const Cubic& f, Quadratic rule) {
  if (std::fabs(f.a) > kVanishing) {
    const double c[4] = {f.a, f.b, f.c, f.d}, lo = 0, hi = 1, tol = 1e-12;
    double r[3];
    int32_t n = 0, status = 0;
    CUBIC_REAL_ROOTS(c, &lo, &hi, &tol, &n, r, &status);
    if (status != 0) return {};
    return std::vector<double>(r, r + n);
  }
  if (std::fabs(f.b) > kVanishing) {
    const double disc = f.c * f.c - 4 * f.b * f.d;
    if (rule == Quadratic::NoRootAtZero ? disc <= 0 : disc < 0) return {};
    const double q = std::sqrt(disc);
    const double r = (-f.c + q) / (2 * f.b);
    return {InRange(r) ? r : (-f.c - q) / (2 * f.b)};
  }
  if (std::fabs(f.c) <= kVanishing) return {};
  const double r = -f.d / f.c;
  if (!InRange(r)) return {};
  return {r};
}

} // namespace

extern "C" {

void TRIM_SEGMENT_LINE_HIT(const float* seg, const float* x1p, const float* y1p, const float* x2p, const float* y2p,
                           float* hu, float* hv, int32_t* flag) {
  *flag = 1;
  const double x1 = *x1p, y1 = *y1p, dx = double(*x2p) - x1, dy = double(*y2p) - y1;
  const Cubic u = Power(seg), v = Power(seg + 4);
  if (std::fabs(dx) <= kNoExtent && std::fabs(dy) <= kNoExtent) return;

  if (std::fabs(dx) >= kAlong && std::fabs(dy) >= kAlong) {
    // A slanted chord: dy (u(t) - x1) - dx (v(t) - y1) = 0.
    const Cubic f{dy * u.a - dx * v.a, dy * u.b - dx * v.b, dy * u.c - dx * v.c,
                  dy * (u.d - x1) - dx * (v.d - y1)};
    const std::vector<double> roots =
        std::fabs(f.d) <= kAtStart ? std::vector<double>{0.0} : Roots(f, Quadratic::NoRootAtZero);
    for (double t : roots) {
      const double pu = u.At(t), pv = v.At(t);
      const double su = (pu - x1) / dx, sv = (pv - y1) / dy;
      if (!InRange(su) && !InRange(sv)) continue;
      *hu = static_cast<float>(pu);
      *hv = static_cast<float>(pv);
      if (roots.size() == 1) {
        *flag = 0;
        return;
      }
      // Of several roots, one where both chord parameters agree in size.
      const double num = sv <= su ? sv : su, den = sv <= su ? su : sv;
      if (std::fabs(den) <= kNoExtent) continue;
      if (std::fabs(num / den) > 0.2) {
        *flag = 0;
        return;
      }
    }
    return;
  }
  if (std::fabs(dx) >= kAlong) {
    // A chord along u: v(t) = y1.
    const std::vector<double> roots = Roots({v.a, v.b, v.c, v.d - y1}, Quadratic::NoRootBelowZero);
    if (roots.empty()) return;
    const double pu = u.At(roots[0]);
    if (!InRange((pu - x1) / dx)) return;
    *hu = static_cast<float>(pu);
    *hv = static_cast<float>(y1);
    *flag = 0;
    return;
  }
  // A chord along v: u(t) = x1, one root only.
  if (std::fabs(dy) < kAlong) return;
  const Cubic g{u.a, u.b, u.c, u.d - x1};
  const std::vector<double> roots = Roots(g, Quadratic::NoRootBelowZero);
  if (roots.empty() || (std::fabs(g.a) > kVanishing && roots.size() != 1)) return;
  const double pv = v.At(roots[0]);
  if (!InRange((pv - y1) / dy)) return;
  *hu = static_cast<float>(x1);
  *hv = static_cast<float>(pv);
  *flag = 0;
}

void TRIM_LINE_CROSSINGS(const float* a, const float* b, const int32_t* face, int32_t* count, float* params) {
  *count = 0;
  int32_t index = 0;
  if (SgmBlobGetLoopDataIndex(face, &index) != 0 || index < 1) return;
  const int32_t* loops = face + index - 1;
  const float* box = reinterpret_cast<const float*>(loops + 2);
  const float wu = box[1] - box[0], wv = box[3] - box[2];
  const float x1 = box[0] + a[0] * wu, y1 = box[2] + a[1] * wv;
  const float x2 = box[0] + b[0] * wu, y2 = box[2] + b[1] * wv;
  const bool alongU = std::fabs(y2 - y1) < std::fabs(x2 - x1);
  int32_t w = 6;
  for (int32_t k = 0; k < loops[0]; ++k) {
    const int32_t n = loops[w];
    for (int32_t j = 0; j < n; ++j) {
      const float* seg = reinterpret_cast<const float*>(loops + w + 1 + kSegmentWords * j);
      float X = 0, Y = 0;
      int32_t flag = 1;
      TRIM_SEGMENT_LINE_HIT(seg, &x1, &y1, &x2, &y2, &X, &Y, &flag);
      if (flag != 0) continue;
      const float t = alongU ? (X - x1) / (x2 - x1) : (Y - y1) / (y2 - y1);
      if (t > kKeepLo && t <= kKeepHi) params[(*count)++] = t;
    }
    w += 1 + kSegmentWords * n;
  }
  if (*count > 1) PARAMS_SORT_UNIQUE(params, count);
}

} // extern "C"
