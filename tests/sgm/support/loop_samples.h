#pragma once
// How far one face's trimming loop runs from another's in model space: the
// edges are extracted as curves, sampled evenly in their parameter, and each
// sample's distance to the other loop is found by refining the nearest
// chords of its edges (a chord alone would cut the loop's corners).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/eval/geometry_eval.h"

namespace f7test {

using LoopPoint = std::array<double, 3>;
// The edge curves of one loop, in edge order.
using LoopCurves = std::vector<std::vector<int32_t>>;

inline LoopCurves LoopEdges(const int32_t* face, int32_t loop) {
  LoopCurves out;
  const int32_t edges = sgmdbqedlp(face, loop);
  for (int32_t e = 1; e <= edges; ++e) {
    std::vector<int32_t> curve(2 * static_cast<size_t>(face[1]) + 20000);
    EXPECT_EQ(sgmdbextedgts(face, loop, e, curve.data()), 0) << "loop " << loop << " edge " << e;
    curve.resize(static_cast<size_t>(std::max(curve[1], 1)));
    out.push_back(std::move(curve));
  }
  return out;
}

inline LoopPoint CurvePoint(const std::vector<int32_t>& curve, double t) {
  double r[18] = {};
  int32_t st = 0;
  SgmEvalCurveD(curve.data(), t, 0, r, &st);
  EXPECT_EQ(st, 0);
  return {r[0], r[1], r[2]};
}

// The distance of p from the chord a-b, and the chord's length.
inline double ChordDistance(const LoopPoint& p, const LoopPoint& a, const LoopPoint& b, double* length) {
  double d[3], w[3], dd = 0, dw = 0;
  for (int c = 0; c < 3; ++c) {
    d[c] = b[c] - a[c];
    w[c] = p[c] - a[c];
    dd += d[c] * d[c];
    dw += d[c] * w[c];
  }
  *length = std::sqrt(dd);
  const double s = dd > 0 ? std::clamp(dw / dd, 0.0, 1.0) : 0.0;
  double q = 0;
  for (int c = 0; c < 3; ++c) q += (w[c] - s * d[c]) * (w[c] - s * d[c]);
  return std::sqrt(q);
}

// The distance of p from the curve over [t0, t1]: n chords, and those that
// may hold the nearest point refined depth times more.
inline double CurveDistance(const std::vector<int32_t>& curve, double t0, double t1, const LoopPoint& p, int n,
                            int depth) {
  std::vector<LoopPoint> q;
  for (int k = 0; k <= n; ++k) q.push_back(CurvePoint(curve, t0 + (t1 - t0) * k / n));
  std::vector<double> d(n), len(n);
  for (int k = 0; k < n; ++k) d[k] = ChordDistance(p, q[k], q[k + 1], &len[k]);
  const double m = *std::min_element(d.begin(), d.end());
  if (depth == 0) return m;
  // A chord lies within half its length of its arc.
  double best = HUGE_VAL;
  for (int k = 0; k < n; ++k)
    if (d[k] - len[k] / 2 <= m)
      best = std::min(best, CurveDistance(curve, t0 + (t1 - t0) * k / n, t0 + (t1 - t0) * (k + 1) / n, p, 16,
                                          depth - 1));
  return best;
}

inline double DistanceToLoop(const LoopPoint& p, const LoopCurves& loop) {
  double best = HUGE_VAL;
  for (const auto& curve : loop) best = std::min(best, CurveDistance(curve, 0, 1, p, 32, 2));
  return best;
}

// The larger of the two one-sided distances between the loops, over samples
// of each edge.
inline double LoopGap(const LoopCurves& a, const LoopCurves& b, int perEdge = 32) {
  double gap = a.empty() || b.empty() ? HUGE_VAL : 0;
  for (const auto* from : {&a, &b}) {
    const LoopCurves& to = from == &a ? b : a;
    for (const auto& curve : *from)
      for (int k = 0; k <= perEdge; ++k) gap = std::max(gap, DistanceToLoop(CurvePoint(curve, double(k) / perEdge), to));
  }
  return gap;
}

} // namespace f7test
