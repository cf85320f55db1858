/*
 * Builds a spline surface record from explicit knots, points and optional weights, and evaluates
 * it at one (u, v). MakeDblSurface has the kernel write the record into storage that DblSurface
 * owns, so the blob pointer is good only while that object lives. Eval hands the blob to the
 * evaluator and returns its 21 values with the status.
 */
#pragma once
// Double-precision NurbSurface records for the fitting-kernel tests, built
// with the kernel's own writer from explicit knots (used as given).
#include <cstdint>
#include <vector>

#include "sgm/kernel/fit/fit_kernel.h"

namespace f7test {

struct DblSurface {
  std::vector<double> store; // 8-byte aligned words
  int32_t* blob() { return reinterpret_cast<int32_t*>(store.data()); }
  const int32_t* tail() { return blob() + blob()[5] - 1; }
};

inline DblSurface MakeDblSurface(int32_t nu, int32_t nv, int32_t ku, int32_t kv, const std::vector<double>& uk,
                                 const std::vector<double>& vk, const std::vector<double>& points,
                                 const std::vector<double>& weights = {})
{
  DblSurface s;
  // Counted in doubles. The writer is given no capacity, so the extra 200 + 4 * (nu + nv) must
  // cover the header, the tail and the distinct knots.
  s.store.assign(200 + uk.size() + vk.size() + points.size() + weights.size() + 4 * (nu + nv), 0.0);
  const int32_t rational = weights.empty() ? 0 : 1;
  SgmBuildNurbFromBiCubic(7, nu, nv, ku, kv, rational, weights.data(), points.data(), static_cast<int32_t>(uk.size()),
                          uk.data(), static_cast<int32_t>(vk.size()), vk.data(), s.blob());
  return s;
}

struct SurfacePoint {
  double r[21] = {};
  int32_t status = -1;
  const double* P() const { return r; }
  const double* N() const { return r + 3; }
  const double* Pu() const { return r + 6; }
  const double* Pv() const { return r + 9; }
};

inline SurfacePoint Eval(const int32_t* blob, double u, double v, int32_t request = 3)
{
  SurfacePoint p;
  NurbSfBldEvl(blob, u, v, request, p.r, &p.status);
  return p;
}

} // namespace f7test
