// Adaptive tessellation of a clamped cubic NurbCurve of 50 control points at
// chord tolerances 1e-2, 1e-3 and 1e-4: CRV_TESS_RANGE beside Open CASCADE's
// GCPnts_QuasiUniformDeflection on the Geom_BSplineCurve of the same stored
// knots and poles, same run. The peer is timed at the deflection whose
// polyline is as accurate as ours (found before the clock starts), so that
// the times are compared only at equal accuracy. Prints our processor time
// over its time, the point counts and the largest deviation of each
// polyline from the curve over the tolerance, the peer's also at the same
// deflection: the curve sampled at 100 parameters between every pair of
// consecutive points, against the chord of the two points as written. The
// benchmarks run five times each, interleaved.
#include <benchmark/benchmark.h>

#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "support/peer_timing.h"
#include "../tests/oracle/outside_nurbs.h"

namespace {

constexpr int32_t kPoles = 50, kOrder = 4, kRoom = 200000;
constexpr float kTolerances[] = {1e-2f, 1e-3f, 1e-4f};

struct Curve {
  std::vector<int32_t> nurb;
  Handle(Geom_BSplineCurve) outside;
};

Curve MakeCurve() {
  std::mt19937 random(50);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> knots, points;
  for (int32_t i = 0; i < kPoles + kOrder; ++i)
    knots.push_back(float(std::clamp(i - (kOrder - 1), 0, kPoles - kOrder + 1)));
  for (int32_t i = 0; i < kPoles; ++i)
    points.insert(points.end(), {float(i) + 0.3f * unit(random), 5 * unit(random), 5 * unit(random)});
  const int32_t n = kPoles, k = kOrder, rational = 0, mode = 1, count = n + k, d = 3, none = 0, company = 0,
                convert = 0;
  // The stored range is given in the knots' own units: the whole curve.
  const float start = 0, end = float(kPoles - kOrder + 1);
  Curve c;
  c.nurb.resize(GeoNurbCurveWords(n, k, d, rational, convert));
  int32_t status = 0;
  GEO_BUILD_NURB_CURVE(&n, &k, &rational, &mode, &count, &d, points.data(), nullptr, knots.data(), &none, nullptr,
                       &start, &end, &company, &convert, c.nurb.data(), &status);
  // The outside curve takes the stored, normalised knots and poles.
  c.outside = f7test::OutsideNurb(c.nurb.data(), kPoles, kOrder);
  return c;
}

const Curve& TheCurve() {
  static const Curve curve = MakeCurve();
  return curve;
}

// The polyline of one run: its points and, where measured, their
// parameters.
struct Polyline {
  std::vector<gp_Pnt> points;
  std::vector<double> params;
};

peer::Timings<Polyline> timings;

std::string Key(const char* who, int i) { return std::string(who) + " tolerance " + std::to_string(kTolerances[i]); }

void BM_CrvTessRange(benchmark::State& state) {
  const int i = int(state.range(0));
  const float t0 = 0, t1 = 1, tol = kTolerances[i];
  std::vector<float> pts(3 * size_t(kRoom));
  timings.run(state, Key("ours", i), 1, [&](std::vector<Polyline>& out) {
    int32_t n = 0;
    CRV_TESS_RANGE(&t0, &t1, &tol, TheCurve().nurb.data(), &kRoom, pts.data(), &n);
    out[0].points.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) out[0].points[size_t(k)] = gp_Pnt(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]);
  });
}
BENCHMARK(BM_CrvTessRange)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

double matched[3];

void PeerRun(benchmark::State& state, const std::string& key, double deflection) {
  GeomAdaptor_Curve adaptor(TheCurve().outside);
  timings.run(state, key, 1, [&](std::vector<Polyline>& out) {
    GCPnts_QuasiUniformDeflection q(adaptor, deflection);
    out[0].points.resize(size_t(q.NbPoints()));
    for (int k = 1; k <= q.NbPoints(); ++k) out[0].points[size_t(k - 1)] = q.Value(k);
  });
}

// At the deflection that matches our accuracy.
void BM_QuasiUniformDeflectionMatched(benchmark::State& state) {
  const int i = int(state.range(0));
  PeerRun(state, Key("outside matched", i), matched[i]);
}
BENCHMARK(BM_QuasiUniformDeflectionMatched)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The largest distance of the curve from the polyline's chords, sampled at
// 100 parameters between every pair of consecutive points.
double Deviation(const Polyline& line) {
  const Handle(Geom_BSplineCurve)& c = TheCurve().outside;
  double worst = 0;
  for (size_t k = 0; k + 1 < line.points.size(); ++k) {
    const gp_Pnt &a = line.points[k], &b = line.points[k + 1];
    const gp_Vec e(a, b);
    const double L2 = e.SquareMagnitude();
    const double u0 = line.params[k], u1 = line.params[k + 1];
    for (int j = 1; j < 100; ++j) {
      const gp_Vec f(a, c->Value(u0 + (u1 - u0) * j / 100.0));
      const double s = L2 > 0 ? std::clamp(f.Dot(e) / L2, 0.0, 1.0) : 0.0;
      worst = std::max(worst, (f - s * e).Magnitude());
    }
  }
  return worst;
}

// Our polyline with its parameters (the same walk as the timed one, which
// writes the points only) and the peer's at a deflection.
Polyline OurLine(float tol) {
  const float t0 = 0, t1 = 1;
  std::vector<float> pts(3 * size_t(kRoom)), params(kRoom);
  int32_t n = 0;
  CRV_TESS_RANGE_5(&t0, &t1, &tol, TheCurve().nurb.data(), &kRoom, pts.data(), params.data(), &n);
  Polyline line;
  for (int32_t k = 0; k < n; ++k) {
    line.points.emplace_back(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]);
    line.params.push_back(params[k]);
  }
  return line;
}

Polyline PeerLine(double deflection) {
  GeomAdaptor_Curve adaptor(TheCurve().outside);
  GCPnts_QuasiUniformDeflection q(adaptor, deflection);
  Polyline line;
  for (int k = 1; k <= q.NbPoints(); ++k) {
    line.points.push_back(q.Value(k));
    line.params.push_back(q.Parameter(k));
  }
  return line;
}

// The peer's deflection whose largest deviation is at most ours, and within
// a per cent of it where the search gets there.
double MatchedDeflection(double ours, double tol) {
  double d = tol;
  for (int i = 0; i < 12; ++i) {
    const double dev = Deviation(PeerLine(d));
    if (dev <= ours && dev >= 0.99 * ours) break;
    d *= ours / dev;
    if (dev > ours) d *= 0.999;
  }
  for (int i = 0; i < 100 && Deviation(PeerLine(d)) > ours; ++i) d *= 0.99;
  return d;
}

} // namespace

int main(int argc, char** argv) {
  // Five rounds of every benchmark in a random order, each side keeping its
  // fastest: on a shared machine the two sides then meet the same load.
  // Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5", interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  double ourDev[3];
  for (int i = 0; i < 3; ++i) {
    ourDev[i] = Deviation(OurLine(kTolerances[i]));
    matched[i] = MatchedDeflection(ourDev[i], kTolerances[i]);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int i = 0; i < 3; ++i) {
    const double tol = kTolerances[i];
    const std::string ours = Key("ours", i), equal = Key("outside matched", i);
    if (!timings.has(ours) || !timings.has(equal)) continue;
    const std::vector<gp_Pnt>& timed = timings.results(ours)[0].points;
    const size_t n = timed.size();
    const Polyline checked = OurLine(kTolerances[i]);
    const bool sameWalk = checked.points.size() == n &&
                          std::equal(timed.begin(), timed.end(), checked.points.begin(),
                                     [](const gp_Pnt& a, const gp_Pnt& b) { return a.Distance(b) == 0; });
    const Polyline peer = PeerLine(tol), peerMatched = PeerLine(matched[i]);
    std::printf("CRV_TESS_RANGE at %g: %zu points%s, largest deviation %.3f tol; Open CASCADE at the same "
                "deflection %zu points, %.3f tol; at equal accuracy (deflection %.3f tol, %zu points, %.3f tol) "
                "%.2fx its time\n",
                tol, n, sameWalk ? "" : " (the measured walk differs)", ourDev[i] / tol, peer.points.size(),
                Deviation(peer) / tol, matched[i] / tol, peerMatched.points.size(), Deviation(peerMatched) / tol,
                timings.seconds(ours) / timings.seconds(equal));
  }
  return 0;
}
