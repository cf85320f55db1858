// Projection of 10000 points lying within a tenth of the curve's size of a
// ParametricCubic: CRV_PROJECT_POINT beside Open CASCADE's
// GeomAPI_ProjectPointOnCurve built per point, and CRV_PROJECT_POINT_B with
// its 101 samples made once beside one Init and a Perform per point, on the
// Bezier curve of the same poles; our per-point form also beside the peer
// initialised once. Prints the time ratios (thread processor time, the
// fastest repetition of each), the largest distance between the two feet
// and the accuracy of each side (its largest excess of distance over the
// nearer of the two feet), relative to the curve's size.
#include <benchmark/benchmark.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/peer_timing.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"

namespace {

constexpr int kPoints = 10000;
constexpr double kPoles[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}};
constexpr double kSize = 4.2;

struct Setup {
  std::vector<int32_t> blob;
  Handle(Geom_BezierCurve) curve;
  std::vector<float> points;

  Setup() {
    // A curve header of 21 words: identity placement, range [0, 1].
    blob.assign(21, 0);
    blob[0] = 111;
    blob[5] = 22;
    for (int i = 0; i < 3; ++i) blob[6 + 5 * i] = std::bit_cast<int32_t>(1.0f);
    blob[19] = std::bit_cast<int32_t>(1.0f);
    TColgp_Array1OfPnt poles(1, 4);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k) blob.push_back(std::bit_cast<int32_t>(static_cast<float>(kPoles[k][c])));
    blob[1] = static_cast<int32_t>(blob.size());
    for (int k = 0; k < 4; ++k) poles.SetValue(k + 1, gp_Pnt(kPoles[k][0], kPoles[k][1], kPoles[k][2]));
    curve = new Geom_BezierCurve(poles);
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> along(0, 1), off(-0.1 * kSize / std::sqrt(3.0), 0.1 * kSize / std::sqrt(3.0));
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt c = curve->Value(along(rng));
      points.insert(points.end(), {static_cast<float>(c.X() + off(rng)), static_cast<float>(c.Y() + off(rng)),
                                   static_cast<float>(c.Z() + off(rng))});
    }
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

using Foot = std::array<double, 3>;

peer::Timings<Foot> timings;

void BM_CrvProjectPoint(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "ours", kPoints, [&](std::vector<Foot>& found) {
    for (int i = 0; i < kPoints; ++i) {
      float t, q[3];
      CRV_PROJECT_POINT(&s.points[3 * i], s.blob.data(), &t, q);
      found[i] = {q[0], q[1], q[2]};
    }
  });
}
BENCHMARK(BM_CrvProjectPoint)->Unit(benchmark::kMillisecond);

void BM_CrvProjectPointB(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "ours samples once", kPoints, [&](std::vector<Foot>& found) {
    const int32_t n = 101, level = 1;
    float params[101], samples[6 * 101];
    for (int k = 0; k < n; ++k) {
      params[k] = static_cast<float>(k) * 0.01f;
      float r[12];
      int32_t status = 0;
      SgmEvalCurveFloat(s.blob.data(), &params[k], &level, r, &status);
      std::copy(r, r + 6, &samples[6 * k]);
    }
    for (int i = 0; i < kPoints; ++i) {
      float t, q[3];
      CRV_PROJECT_POINT_B(&s.points[3 * i], s.blob.data(), &n, params, samples, &t, q);
      found[i] = {q[0], q[1], q[2]};
    }
  });
}
BENCHMARK(BM_CrvProjectPointB)->Unit(benchmark::kMillisecond);

Foot peerFoot(const GeomAPI_ProjectPointOnCurve& p, const Setup& s, const gp_Pnt& at) {
  if (p.NbPoints() > 0) {
    const gp_Pnt f = p.NearestPoint();
    // The ends count too: the peer gives only orthogonal feet.
    gp_Pnt best = f;
    for (double t : {0.0, 1.0})
      if (s.curve->Value(t).Distance(at) < best.Distance(at)) best = s.curve->Value(t);
    return {best.X(), best.Y(), best.Z()};
  }
  const gp_Pnt a = s.curve->Value(0), b = s.curve->Value(1);
  const gp_Pnt best = a.Distance(at) <= b.Distance(at) ? a : b;
  return {best.X(), best.Y(), best.Z()};
}

void BM_OcctProjectPerPoint(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "peer", kPoints, [&](std::vector<Foot>& found) {
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt at(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
      GeomAPI_ProjectPointOnCurve p(at, s.curve);
      found[i] = peerFoot(p, s, at);
    }
  });
}
BENCHMARK(BM_OcctProjectPerPoint)->Unit(benchmark::kMillisecond);

void BM_OcctProjectInitOnce(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "peer init once", kPoints, [&](std::vector<Foot>& found) {
    GeomAPI_ProjectPointOnCurve p;
    p.Init(s.curve, 0, 1);
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt at(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
      p.Perform(at);
      found[i] = peerFoot(p, s, at);
    }
  });
}
BENCHMARK(BM_OcctProjectInitOnce)->Unit(benchmark::kMillisecond);

// The largest excess of a's distance from the points over the nearer of a's
// and b's feet, relative to the curve's size.
double largestExcess(const std::vector<Foot>& a, const std::vector<Foot>& b) {
  const Setup& s = setup();
  double worst = 0;
  for (int i = 0; i < kPoints; ++i) {
    const float* q = &s.points[3 * i];
    const auto dist = [&](const std::vector<Foot>& f) {
      const Foot& p = f[i];
      return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    };
    const double da = dist(a), db = dist(b);
    worst = std::max(worst, da - std::min(da, db));
  }
  return worst / kSize;
}

double largestGap(const std::vector<Foot>& a, const std::vector<Foot>& b) {
  double gap = 0;
  for (int i = 0; i < kPoints; ++i)
    gap = std::max(gap, std::hypot(a[i][0] - b[i][0], a[i][1] - b[i][1], a[i][2] - b[i][2]));
  return gap / kSize;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::pair<const char*, const char*> pairs[] = {
      {"ours", "peer"}, {"ours", "peer init once"}, {"ours samples once", "peer init once"}};
  for (const auto& [ours, peer] : pairs) {
    if (!timings.has(ours) || !timings.has(peer)) continue;
    const auto &a = timings.results(ours), &b = timings.results(peer);
    std::printf("%d points, %s / %s time: %.2f, largest foot distance / curve size: %.2g; largest excess over the "
                "nearer foot / curve size: ours %.2g, Open CASCADE's %.2g\n",
                kPoints, ours, peer, timings.seconds(ours) / timings.seconds(peer), largestGap(a, b),
                largestExcess(a, b), largestExcess(b, a));
  }
  return 0;
}
