// Adaptive tessellation of a clamped cubic NurbCurve of 50 control points at
// chord tolerances 1e-2, 1e-3 and 1e-4: CRV_TESS_RANGE beside Open CASCADE's
// GCPnts_QuasiUniformDeflection on the Geom_BSplineCurve of the same stored
// knots and poles, same deflection, same run. Prints our processor time over
// its time, both point counts and the largest chord deviation of each
// polyline from the curve, relative to the tolerance.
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

// The polyline of one run: points and the number of them.
struct Polyline {
  std::vector<gp_Pnt> points;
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

void BM_QuasiUniformDeflection(benchmark::State& state) {
  const int i = int(state.range(0));
  GeomAdaptor_Curve adaptor(TheCurve().outside);
  timings.run(state, Key("outside", i), 1, [&](std::vector<Polyline>& out) {
    GCPnts_QuasiUniformDeflection q(adaptor, kTolerances[i]);
    out[0].points.resize(size_t(q.NbPoints()));
    for (int k = 1; k <= q.NbPoints(); ++k) out[0].points[size_t(k - 1)] = q.Value(k);
  });
}
BENCHMARK(BM_QuasiUniformDeflection)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The largest distance of the curve from the polyline's chords, sampled at
// 32 parameters inside each chord's parameter interval.
double Deviation(const std::vector<double>& params) {
  const Handle(Geom_BSplineCurve)& c = TheCurve().outside;
  double worst = 0;
  for (size_t k = 0; k + 1 < params.size(); ++k) {
    const gp_Pnt a = c->Value(params[k]), b = c->Value(params[k + 1]);
    const gp_Vec e(a, b);
    const double L2 = e.SquareMagnitude();
    for (int j = 1; j < 32; ++j) {
      const gp_Pnt p = c->Value(params[k] + (params[k + 1] - params[k]) * j / 32.0);
      const gp_Vec f(a, p);
      const double s = L2 > 0 ? std::clamp(f.Dot(e) / L2, 0.0, 1.0) : 0.0;
      worst = std::max(worst, (f - s * e).Magnitude());
    }
  }
  return worst;
}

// Our parameters (the same walk as the timed one) and the peer's.
std::vector<double> OurParams(float tol) {
  const float t0 = 0, t1 = 1;
  std::vector<float> pts(3 * size_t(kRoom)), params(kRoom);
  int32_t n = 0;
  CRV_TESS_RANGE_5(&t0, &t1, &tol, TheCurve().nurb.data(), &kRoom, pts.data(), params.data(), &n);
  return std::vector<double>(params.begin(), params.begin() + n);
}

std::vector<double> PeerParams(float tol) {
  GeomAdaptor_Curve adaptor(TheCurve().outside);
  GCPnts_QuasiUniformDeflection q(adaptor, tol);
  std::vector<double> params;
  for (int k = 1; k <= q.NbPoints(); ++k) params.push_back(q.Parameter(k));
  return params;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int i = 0; i < 3; ++i) {
    const std::string ours = Key("ours", i), outside = Key("outside", i);
    if (!timings.has(ours) || !timings.has(outside)) continue;
    const Polyline &a = timings.results(ours)[0], &b = timings.results(outside)[0];
    std::printf("CRV_TESS_RANGE at %g: %.2fx Open CASCADE's time; %zu points (largest chord deviation %.2f tol) "
                "against its %zu (%.2f tol)\n",
                double(kTolerances[i]), timings.seconds(ours) / timings.seconds(outside), a.points.size(),
                Deviation(OurParams(kTolerances[i])) / kTolerances[i], b.points.size(),
                Deviation(PeerParams(kTolerances[i])) / kTolerances[i]);
  }
  return 0;
}
