// NURBS surface evaluation on a rational bicubic of 12 x 12 control points
// over a 100 x 100 grid: SRF_EVAL_NURB at levels 0, 1 and 2 beside Open
// CASCADE's Geom_BSplineSurface D0, D1 and D2 on the same knots, poles and
// weights, and the patch form of the same surface through
// SRF_EVAL_PW_RATIONAL beside GeomAdaptor_Surface on it, which caches its
// spans as the patch form does; same run. Prints our time over its time and
// the accuracy of both sides: each one's largest relative difference from
// Geom_BSplineSurface's own evaluation (for that one itself, from the
// adaptor's).
#include <benchmark/benchmark.h>

#include "../tests/oracle/outside_nurbs.h"

#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/peer_timing.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/output/output_hooks.h"

namespace {

constexpr int32_t kPoles = 12, kOrder = 4, kSpans = kPoles - kOrder + 1, kGrid = 100;

struct Surface {
  std::vector<int32_t> nurb, patches;
  Handle(Geom_BSplineSurface) outside;
};

void Quiet(const char*) {}

std::vector<int32_t> Build(const std::vector<float>& knots, const std::vector<float>& points,
                           const std::vector<float>& weights, int32_t convert) {
  const int32_t n = kPoles, k = kOrder, rational = 1, count = n + k, none = 0, company = 0;
  const int32_t capacity = int32_t(GeoNurbSurfaceWords(n, n, k, k, rational, convert));
  const float lo = knots.front(), hi = knots.back();
  std::vector<int32_t> blob(capacity);
  int32_t status = 0;
  // No database here: the closure test's tolerance read reports its failure.
  OutputHooks quiet;
  quiet.message = quiet.error = quiet.errorContinuation = quiet.defaultText = quiet.defaultError = Quiet;
  const OutputHooks previous = xfuncgethooks();
  xfuncsethooks(quiet);
  GEO_BUILD_NURB_SURFACE(&n, &n, &k, &k, points.data(), &rational, weights.data(), &count, knots.data(), &count,
                         knots.data(), &lo, &hi, &lo, &hi, &none, nullptr, &company, &convert, &capacity, blob.data(),
                         &status);
  xfuncsethooks(previous);
  if (status != 0) std::fprintf(stderr, "build failed: status %d\n", status);
  return blob;
}

Surface MakeSurface() {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> knots, points, weights;
  for (int32_t i = 0; i < kPoles + kOrder; ++i) knots.push_back(float(std::clamp(i - (kOrder - 1), 0, kSpans)));
  for (int32_t j = 0; j < kPoles; ++j)
    for (int32_t i = 0; i < kPoles; ++i) {
      points.insert(points.end(), {float(i) + 0.3f * unit(random), float(j) + 0.3f * unit(random), 2 * unit(random)});
      weights.push_back(1.0f + 0.25f * unit(random));
    }
  Surface s{Build(knots, points, weights, 0), Build(knots, points, weights, 1), {}};
  // The outside surface takes the stored, normalised data.
  const int32_t* b = s.nurb.data();
  const f7test::OutsideKnots outsideKnots = f7test::OutsideKnotVectors(b, 32, kPoles + kOrder);
  const TColStd_Array1OfReal& kv = outsideKnots.values;
  const TColStd_Array1OfInteger& mv = outsideKnots.mults;
  const int32_t weightsAt = 32 + 2 * (kPoles + kOrder), pointsAt = weightsAt + kPoles * kPoles;
  TColgp_Array2OfPnt poles(1, kPoles, 1, kPoles);
  TColStd_Array2OfReal wv(1, kPoles, 1, kPoles);
  for (int32_t j = 0; j < kPoles; ++j)
    for (int32_t i = 0; i < kPoles; ++i) {
      const int32_t p = j * kPoles + i;
      poles.SetValue(i + 1, j + 1, gp_Pnt(BlobReal(b, pointsAt + 3 * p), BlobReal(b, pointsAt + 3 * p + 1),
                                          BlobReal(b, pointsAt + 3 * p + 2)));
      wv.SetValue(i + 1, j + 1, BlobReal(b, weightsAt + p));
    }
  s.outside = new Geom_BSplineSurface(poles, wv, kv, kv, mv, mv, kOrder - 1, kOrder - 1);
  return s;
}

const Surface& TheSurface() {
  static const Surface surface = MakeSurface();
  return surface;
}

// Grid parameters off the knot lines, so that the grid is no kinder to
// either side.
double GridParam(int32_t i) { return (i + 0.5) / kGrid; }

// P, N, Pu, Pv, Puu, Pvv, Puv.
using Result = std::array<double, 21>;

peer::Timings<Result> timings;

std::string Key(const char* who, int level) { return std::string(who) + " level " + std::to_string(level); }

template <typename Eval>
void Run(benchmark::State& state, const std::string& key, Eval eval) {
  timings.run(state, key, size_t(kGrid) * kGrid, [&](std::vector<Result>& out) {
    for (int32_t j = 0; j < kGrid; ++j)
      for (int32_t i = 0; i < kGrid; ++i) eval(GridParam(i), GridParam(j), out[j * kGrid + i]);
  });
}

constexpr float kTol = 1e-10f;

void BM_SrfEvalNurb(benchmark::State& state) {
  const int32_t level = int32_t(state.range(0));
  const int32_t* data = TheSurface().nurb.data() + 27;
  Run(state, Key("nurb", level), [&](double u, double v, Result& r) {
    int32_t status = 0;
    SRF_EVAL_NURB(data, &u, &v, &level, &kTol, r.data(), &status);
  });
}
BENCHMARK(BM_SrfEvalNurb)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_SrfEvalPwRational(benchmark::State& state) {
  const int32_t level = int32_t(state.range(0));
  const int32_t* data = TheSurface().patches.data() + 27;
  Run(state, Key("patches", level), [&](double u, double v, Result& r) {
    int32_t status = 0;
    SRF_EVAL_PW_RATIONAL(data, &u, &v, &level, &kTol, r.data(), &status);
  });
}
BENCHMARK(BM_SrfEvalPwRational)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_GeomBSplineSurface(benchmark::State& state) {
  const int level = int(state.range(0));
  const Handle(Geom_BSplineSurface)& s = TheSurface().outside;
  Run(state, Key("outside", level), [&](double u, double v, Result& r) {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    if (level == 0) {
      s->D0(u, v, p);
    } else if (level == 1) {
      s->D1(u, v, p, du, dv);
    } else {
      s->D2(u, v, p, du, dv, duu, dvv, duv);
    }
    const gp_Vec n = du ^ dv;
    r = {p.X(),   p.Y(),   p.Z(),   n.X(),   n.Y(),   n.Z(),   du.X(),  du.Y(),  du.Z(),  dv.X(),  dv.Y(),
         dv.Z(),  duu.X(), duu.Y(), duu.Z(), dvv.X(), dvv.Y(), dvv.Z(), duv.X(), duv.Y(), duv.Z()};
  });
}
BENCHMARK(BM_GeomBSplineSurface)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_GeomAdaptorSurface(benchmark::State& state) {
  const int level = int(state.range(0));
  const GeomAdaptor_Surface s(TheSurface().outside);
  Run(state, Key("adaptor", level), [&](double u, double v, Result& r) {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    if (level == 0) {
      s.D0(u, v, p);
    } else if (level == 1) {
      s.D1(u, v, p, du, dv);
    } else {
      s.D2(u, v, p, du, dv, duu, dvv, duv);
    }
    const gp_Vec n = du ^ dv;
    r = {p.X(),   p.Y(),   p.Z(),   n.X(),   n.Y(),   n.Z(),   du.X(),  du.Y(),  du.Z(),  dv.X(),  dv.Y(),
         dv.Z(),  duu.X(), duu.Y(), duu.Z(), dvv.X(), dvv.Y(), dvv.Z(), duv.X(), duv.Y(), duv.Z()};
  });
}
BENCHMARK(BM_GeomAdaptorSurface)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The largest difference of each vector the level gives (P; N, Pu, Pv;
// Puu, Pvv) relative to its largest size; with away set, only at grid points
// 2 % of a span or more from the knot lines, beyond the reach of the basis
// flush.
double Worst(const std::vector<Result>& a, const std::vector<Result>& b, int level, bool away) {
  const int vectors = level == 0 ? 1 : level == 1 ? 4 : 6;
  auto nearKnot = [](double t) {
    const double f = t * kSpans - std::floor(t * kSpans);
    return f < 0.02 || f > 0.98;
  };
  double worst = 0;
  for (int q = 0; q < vectors; ++q) {
    double diff = 0, size = 1e-300;
    for (int32_t j = 0; j < kGrid; ++j)
      for (int32_t i = 0; i < kGrid; ++i) {
        const Result &x = a[j * kGrid + i], &y = b[j * kGrid + i];
        for (int c = 0; c < 3; ++c) size = std::max(size, std::fabs(y[3 * q + c]));
        if (away && (nearKnot(GridParam(i)) || nearKnot(GridParam(j)))) continue;
        for (int c = 0; c < 3; ++c) diff = std::max(diff, std::fabs(x[3 * q + c] - y[3 * q + c]));
      }
    worst = std::max(worst, diff / size);
  }
  return worst;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int level = 0; level <= 2; ++level) {
    const std::string outside = Key("outside", level), adaptor = Key("adaptor", level);
    const struct {
      const char* who;
      const std::string& peer;
      const char* peerName;
    } pairings[] = {{"nurb", outside, "Geom_BSplineSurface"}, {"patches", adaptor, "GeomAdaptor_Surface"}};
    if (!timings.has(outside) || !timings.has(adaptor)) continue;
    const auto& exact = timings.results(outside);
    for (const auto& p : pairings) {
      const std::string key = Key(p.who, level);
      if (!timings.has(key)) continue;
      const auto &ours = timings.results(key), &theirs = timings.results(p.peer);
      // The reference of Geom_BSplineSurface itself is the adaptor.
      const auto& reference = &theirs == &exact ? timings.results(adaptor) : exact;
      std::printf("%s beside %s: %.2fx its time; largest relative difference from Geom_BSplineSurface: ours %.3g "
                  "(%.3g away from the knots), %s's %.3g (%.3g)%s\n",
                  key.c_str(), p.peerName, timings.seconds(key) / timings.seconds(p.peer),
                  Worst(ours, exact, level, false), Worst(ours, exact, level, true), p.peerName,
                  Worst(theirs, reference, level, false), Worst(theirs, reference, level, true),
                  &theirs == &exact ? " (from GeomAdaptor_Surface)" : "");
    }
  }
  return 0;
}
