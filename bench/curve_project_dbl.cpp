// CRV_PROJECT_POINT_D of 10000 points near a cubic NURBS curve of 20 control
// points beside Open CASCADE's GeomAPI_ProjectPointOnCurve (one Init, a
// Perform per point) on the B-spline of the same stored knots and poles.
// Prints the time ratio, the largest difference of the distances where both
// find the same foot, overall and where the two curves coincide, and the
// accuracy of each side: its largest excess of distance over the nearer of
// the two feet, both taken on its own curve, relative to the curve's size.
#include <benchmark/benchmark.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/occ_nurbs_curve.h"
#include "support/peer_timing.h"

namespace {

constexpr int kPoints = 10000;
constexpr int32_t kPoles = 20, kOrder = 4;

struct Foot {
  double t = 0, d = 0;
};

struct Setup {
  std::vector<int32_t> blob;
  Handle(Geom_BSplineCurve) curve;
  std::vector<double> points;
  double size = 0;

  Setup() {
    std::vector<float> knots, poles;
    for (int32_t i = 0; i < kPoles + kOrder; ++i)
      knots.push_back(float(i < kOrder ? 0 : i >= kPoles ? kPoles - 3 : i - 3));
    for (int32_t i = 0; i < kPoles; ++i)
      poles.insert(poles.end(), {float(i), float((i * 7) % 5) - 2.0f, float((i * 3) % 4) * 0.5f});
    const int32_t n = kPoles, k = kOrder, rational = 0, mode = 1, count = n + k, d = 3, none = 0, company = 0,
                  convert = 0;
    const float start = 0, end = float(kPoles - 3); // the whole curve
    blob.assign(GeoNurbCurveWords(n, k, d, rational, convert), 0);
    int32_t status = 9;
    GEO_BUILD_NURB_CURVE(&n, &k, &rational, &mode, &count, &d, poles.data(), nullptr, knots.data(), &none, nullptr,
                         &start, &end, &company, &convert, blob.data(), &status);
    curve = f7test::OccCurveOfNurbBlob(blob.data());
    size = double(kPoles);
    std::mt19937 rng(82);
    std::uniform_real_distribution<double> along(0, 1), off(-0.3, 0.3);
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt c = curve->Value(along(rng));
      points.insert(points.end(), {c.X() + off(rng), c.Y() + off(rng), c.Z() + off(rng)});
    }
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

peer::Timings<Foot> timings;

void BM_CrvProjectPointD(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "ours", kPoints, [&](std::vector<Foot>& out) {
    for (int i = 0; i < kPoints; ++i) {
      double t = 0, q[3];
      CRV_PROJECT_POINT_D(&s.points[3 * i], s.blob.data(), &t, q);
      out[i] = {t, std::hypot(q[0] - s.points[3 * i], q[1] - s.points[3 * i + 1], q[2] - s.points[3 * i + 2])};
    }
  });
}
BENCHMARK(BM_CrvProjectPointD)->Unit(benchmark::kMillisecond);

void BM_OcctProjectPointOnCurve(benchmark::State& state) {
  const Setup& s = setup();
  timings.run(state, "peer", kPoints, [&](std::vector<Foot>& out) {
    GeomAPI_ProjectPointOnCurve p;
    p.Init(s.curve, 0, 1);
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt at(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
      p.Perform(at);
      // The ends count too: the peer gives only orthogonal feet.
      Foot f{0, s.curve->Value(0).Distance(at)};
      const double d1 = s.curve->Value(1).Distance(at);
      if (d1 < f.d) f = {1, d1};
      if (p.NbPoints() > 0 && p.LowerDistance() < f.d) f = {p.LowerDistanceParameter(), p.LowerDistance()};
      out[i] = f;
    }
  });
}
BENCHMARK(BM_OcctProjectPointOnCurve)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!timings.has("ours") || !timings.has("peer")) return 0;
  const auto &ours = timings.results("ours"), &theirs = timings.results("peer");
  // The distances as each library finds them, and the same where the two
  // curves coincide at both feet. They part only near the knots, where our
  // evaluator flushes basis values below 1e-6 to zero (up to ~2e-5 here), and
  // where our foot lies within a thousandth of a sample step of an end, which
  // the projection's end probes take as the end. Besides, ours against our own
  // curve at the peer's foot parameter (the projection alone).
  const Setup& s = setup();
  auto ourPoint = [&](double t) {
    double r[12];
    int32_t st = 0;
    SgmEvalCurveD(s.blob.data(), t, 0, r, &st);
    return gp_Pnt(r[0], r[1], r[2]);
  };
  auto coincide = [&](double t) { return ourPoint(t).Distance(s.curve->Value(t)) <= 1e-12; };
  double worst = 0, worstCoinciding = 0, worstSameCurve = 0;
  int same = 0, coinciding = 0, flushed = 0, ends = 0;
  for (int i = 0; i < kPoints; ++i) {
    if (std::fabs(ours[i].t - theirs[i].t) > 1e-4) continue; // another foot of equal standing
    const double diff = std::fabs(ours[i].d - theirs[i].d);
    worst = std::max(worst, diff);
    ++same;
    const bool probedEnd = (ours[i].t == 0 || ours[i].t == 1) && ours[i].t != theirs[i].t;
    if (probedEnd) {
      ++ends;
      continue;
    }
    const gp_Pnt at(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
    // Ours farther than the peer's foot on our curve: a foot missed.
    worstSameCurve = std::max(worstSameCurve, ours[i].d - ourPoint(theirs[i].t).Distance(at));
    if (!coincide(ours[i].t) || !coincide(theirs[i].t)) {
      ++flushed;
    } else {
      worstCoinciding = std::max(worstCoinciding, diff);
      ++coinciding;
    }
  }
  // Each side against the other's foot parameter on its own curve, at every
  // point.
  double oursOver = 0, peerOver = 0;
  for (int i = 0; i < kPoints; ++i) {
    const gp_Pnt at(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]);
    oursOver = std::max(oursOver, ours[i].d - std::min(ours[i].d, ourPoint(theirs[i].t).Distance(at)));
    peerOver = std::max(peerOver, theirs[i].d - std::min(theirs[i].d, s.curve->Value(ours[i].t).Distance(at)));
  }
  std::printf("%d points (%d with the same foot), CRV_PROJECT_POINT_D: %.2fx Open CASCADE's time; largest distance "
              "difference %.3g, %.3g at the %d feet where both curves coincide (%d near a knot, %d taken at an "
              "end); elsewhere than those ends ours farther than the peer's foot on our curve by at most %.3g; "
              "largest excess over the nearer foot, each on its own curve / curve size: ours %.3g, Open CASCADE's "
              "%.3g\n",
              kPoints, same, timings.seconds("ours") / timings.seconds("peer"), worst, worstCoinciding, coinciding,
              flushed, ends, worstSameCurve, oursOver / s.size, peerOver / s.size);
  return 0;
}
