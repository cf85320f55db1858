// NURBS curve evaluation on a clamped cubic of 50 control points, rational
// and not, at 10^4 parameters: CRV_EVAL_NURB at orders 0, 1 and 3 beside
// Open CASCADE's Geom_BSplineCurve D0, D1 and D3 on the same knots, poles and
// weights, and the span form of the same curve through CRV_EVAL_PW_RATIONAL
// beside it and beside GeomAdaptor_Curve, which caches its spans as the span
// form does (at scattered parameters it rebuilds them, so the direct
// evaluation is its faster form here); same run. Prints our processor time
// over its time and the accuracy of both sides: each one's largest relative
// difference from Geom_BSplineCurve's own evaluation (for that one itself,
// from the adaptor's).
#include <benchmark/benchmark.h>

#include "../tests/oracle/outside_nurbs.h"

#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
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
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kPoles = 50, kOrder = 4;
constexpr size_t kParams = 10000;

// One curve in three forms: nurb and spans are built from the same input, and outside is made from
// the data stored in nurb, so that all of them describe the same shape.
struct Curve {
  std::vector<int32_t> nurb, spans;
  Handle(Geom_BSplineCurve) outside;
};

// convert picks the form of the blob: 0 for the one CRV_EVAL_NURB reads, 1 for the span form
// CRV_EVAL_PW_RATIONAL reads. An empty weights vector makes the curve polynomial.
std::vector<int32_t> Build(const std::vector<float>& knots, const std::vector<float>& points,
                           const std::vector<float>& weights, int32_t convert) {
  const int32_t n = kPoles, k = kOrder, rational = weights.empty() ? 0 : 1, mode = 1, count = n + k, d = 3,
                none = 0, company = 0;
  const float start = 0, end = 1;
  // The builder gets a copy of the knots through a writable pointer, so the caller's vector is the
  // same for both builds.
  std::vector<float> kn = knots;
  // The size is computed from the same n, k, d, rational and convert that the builder gets; the
  // two calls must agree or the blob has the wrong length.
  std::vector<int32_t> blob(GeoNurbCurveWords(n, k, d, rational, convert));
  int32_t status = 0;
  GEO_BUILD_NURB_CURVE(&n, &k, &rational, &mode, &count, &d, points.data(), weights.data(), kn.data(), &none,
                       nullptr, &start, &end, &company, &convert, blob.data(), &status);
  return blob;
}

// The fixed seed gives the same curves on every run with the same library. The weights are drawn
// between the points from one generator, so the rational curve has different points from the
// polynomial one after the first.
Curve MakeCurve(bool rational) {
  std::mt19937 random(50);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> knots, points, weights;
  // Clamping i - 3 to 0..47 gives four knots at 0, single knots 1 to 46 and four at 47, which is
  // 54 in all and 47 equal spans.
  for (int32_t i = 0; i < kPoles + kOrder; ++i)
    knots.push_back(float(std::clamp(i - (kOrder - 1), 0, kPoles - kOrder + 1)));
  for (int32_t i = 0; i < kPoles; ++i) {
    points.insert(points.end(), {float(i) + 0.3f * unit(random), 5 * unit(random), 5 * unit(random)});
    // Weights lie between 0.25 and 2.25, so they stay positive and the denominator cannot vanish.
    if (rational) weights.push_back(1.25f + unit(random));
  }
  Curve c{Build(knots, points, weights, 0), Build(knots, points, weights, 1), {}};
  // The outside curve takes the stored, normalised data.
  const int32_t* b = c.nurb.data();
  // The 54 knots start at word 25 of the blob.
  const f7test::OutsideKnots outsideKnots = f7test::OutsideKnotVectors(b, 25, kPoles + kOrder);
  const TColStd_Array1OfReal& kv = outsideKnots.values;
  const TColStd_Array1OfInteger& mv = outsideKnots.mults;
  // Weights, if there are any, follow the knots at word 79. The points then start at word 129 for
  // the rational curve and at word 79 for the polynomial one.
  const int32_t weightsAt = 25 + kPoles + kOrder, pointsAt = weightsAt + (rational ? kPoles : 0);
  TColgp_Array1OfPnt poles(1, kPoles);
  TColStd_Array1OfReal wv(1, kPoles);
  for (int32_t i = 0; i < kPoles; ++i) {
    poles.SetValue(i + 1, gp_Pnt(BlobReal(b, pointsAt + 3 * i), BlobReal(b, pointsAt + 3 * i + 1),
                                 BlobReal(b, pointsAt + 3 * i + 2)));
    wv.SetValue(i + 1, rational ? BlobReal(b, weightsAt + i) : 1.0);
  }
  // Open CASCADE takes the degree, 3, where the builder takes the order, 4.
  c.outside = rational ? new Geom_BSplineCurve(poles, wv, kv, mv, kOrder - 1) : new Geom_BSplineCurve(poles, kv, mv, kOrder - 1);
  return c;
}

// Built once at first use, then shared by the benchmarks. The polynomial curve comes first so that
// the rational flag can serve as the index.
const std::array<Curve, 2>& Curves() {
  static const std::array<Curve, 2> curves = {MakeCurve(false), MakeCurve(true)};
  return curves;
}

// The parameters are scattered, not sorted, and fixed by the seed. Result i belongs to parameter i
// on every side, which the comparison in Worst relies on.
const std::vector<double>& Params() {
  static const std::vector<double> params = [] {
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> p(kParams);
    for (double& t : p) t = unit(random);
    return p;
  }();
  return params;
}

using Result = std::array<double, 12>;

// Filled by Run during the benchmarks and read by main after them. A result holds the point and
// three derivatives, three numbers each, so component q of derivative r is at 3 * r + q.
peer::Timings<Result> timings;

// Gives keys such as "nurb rational order 3". The benchmarks and main both form their keys here,
// so a changed wording still matches.
std::string Key(const char* who, bool rational, int order) {
  return std::string(who) + (rational ? " rational" : " polynomial") + " order " + std::to_string(order);
}

template <typename Eval>
void Run(benchmark::State& state, const std::string& key, Eval eval) {
  const auto& params = Params();
  timings.run(state, key, kParams, [&](std::vector<Result>& out) {
    for (size_t i = 0; i < kParams; ++i) eval(params[i], out[i]);
  });
}

// The second benchmark argument is an index into this table, not an order: argument 2 means order
// 3.
constexpr int kOrders[] = {0, 1, 3};

void BM_CrvEvalNurb(benchmark::State& state) {
  const bool rational = state.range(0) != 0;
  const int32_t order = kOrders[state.range(1)];
  // The evaluator's data begin 21 words into the blob, so the knots at word 25 are at word 4 of
  // what it sees.
  const int32_t* data = Curves()[rational].nurb.data() + 21;
  Run(state, Key("nurb", rational, order), [&](double t, Result& r) {
    int32_t status = 0;
    CRV_EVAL_NURB(data, &t, &order, r.data(), &status);
  });
}
BENCHMARK(BM_CrvEvalNurb)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_CrvEvalPwRational(benchmark::State& state) {
  const bool rational = state.range(0) != 0;
  const int32_t order = kOrders[state.range(1)];
  const int32_t* data = Curves()[rational].spans.data() + 21;
  Run(state, Key("spans", rational, order), [&](double t, Result& r) {
    int32_t status = 0;
    CRV_EVAL_PW_RATIONAL(data, &t, &order, r.data(), &status);
  });
}
BENCHMARK(BM_CrvEvalPwRational)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_GeomBSplineCurve(benchmark::State& state) {
  const bool rational = state.range(0) != 0;
  const int order = kOrders[state.range(1)];
  const Handle(Geom_BSplineCurve)& c = Curves()[rational].outside;
  // Vectors that the order does not ask for keep the zeros gp_Vec starts with, and Worst stops at
  // the order, so they do not enter the comparison.
  Run(state, Key("outside", rational, order), [&](double t, Result& r) {
    gp_Pnt p;
    gp_Vec d1, d2, d3;
    if (order == 0) {
      c->D0(t, p);
    } else if (order == 1) {
      c->D1(t, p, d1);
    } else {
      c->D3(t, p, d1, d2, d3);
    }
    r = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z(), d3.X(), d3.Y(), d3.Z()};
  });
}
BENCHMARK(BM_GeomBSplineCurve)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

void BM_GeomAdaptorCurve(benchmark::State& state) {
  const bool rational = state.range(0) != 0;
  const int order = kOrders[state.range(1)];
  // Made once outside the timed evaluations, so its construction is not measured and its span
  // cache carries over from one point to the next.
  const GeomAdaptor_Curve c(Curves()[rational].outside);
  Run(state, Key("adaptor", rational, order), [&](double t, Result& r) {
    gp_Pnt p;
    gp_Vec d1, d2, d3;
    if (order == 0) {
      c.D0(t, p);
    } else if (order == 1) {
      c.D1(t, p, d1);
    } else {
      c.D3(t, p, d1, d2, d3);
    }
    r = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z(), d3.X(), d3.Y(), d3.Z()};
  });
}
BENCHMARK(BM_GeomAdaptorCurve)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// The largest difference of each derivative relative to its largest size;
// with away set, only at parameters 2 % of a span or more from the knots,
// beyond the reach of the basis flush.
double Worst(const std::vector<Result>& a, const std::vector<Result>& b, int order, bool away) {
  // The knots are evenly spaced, so a parameter times 47 has its position within the span as its
  // fraction. Parameter 0.5 gives 23.5 and is kept; 0.2128 gives about 10.002, which is skipped
  // when away is set.
  constexpr int32_t kSpans = kPoles - kOrder + 1;
  double worst = 0;
  for (int r = 0; r <= order; ++r) {
    // Starting size at 1 avoids a division by zero and makes the measure absolute for a derivative
    // whose components all stay below 1.
    double diff = 0, size = 1;
    for (size_t i = 0; i < a.size(); ++i) {
      const double f = Params()[i] * kSpans - std::floor(Params()[i] * kSpans);
      // Size is taken before the skip, so both settings of away divide by the same number and the
      // figure away from the knots cannot exceed the full one.
      for (int q = 0; q < 3; ++q) size = std::max(size, std::fabs(b[i][3 * r + q]));
      if (away && (f < 0.02 || f > 0.98)) continue;
      for (int q = 0; q < 3; ++q) {
        diff = std::max(diff, std::fabs(a[i][3 * r + q] - b[i][3 * r + q]));
      }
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
  for (bool rational : {false, true})
    for (int order : kOrders) {
      const std::string outside = Key("outside", rational, order), adaptor = Key("adaptor", rational, order);
      // Both Open CASCADE results are needed, as each serves as the reference for the other. A
      // benchmark filter can leave either out, and the combination is then passed over.
      if (!timings.has(outside) || !timings.has(adaptor)) continue;
      // peer refers to the key strings declared just above, which outlive the table.
      const struct {
        const char* who;
        const std::string& peer;
        const char* peerName;
      } pairings[] = {{"nurb", outside, "Geom_BSplineCurve"},
                      {"spans", outside, "Geom_BSplineCurve"},
                      {"spans", adaptor, "GeomAdaptor_Curve"}};
      const auto& exact = timings.results(outside);
      for (const auto& p : pairings) {
        const std::string key = Key(p.who, rational, order);
        if (!timings.has(key)) continue;
        // The address comparisons below tell whether the peer is Geom_BSplineCurve. They depend on
        // results giving the same object each time for one key.
        const auto &ours = timings.results(key), &theirs = timings.results(p.peer);
        // The reference of Geom_BSplineCurve itself is the adaptor.
        const auto& reference = &theirs == &exact ? timings.results(adaptor) : exact;
        // A ratio below 1 means our side is faster. Each side's error is printed twice, over all
        // parameters and then away from the knots.
        std::printf("%s beside %s: %.2fx its time; largest relative difference from Geom_BSplineCurve: ours %.3g "
                    "(%.3g away from the knots), %s's %.3g (%.3g)%s\n",
                    key.c_str(), p.peerName, timings.seconds(key) / timings.seconds(p.peer),
                    Worst(ours, exact, order, false), Worst(ours, exact, order, true), p.peerName,
                    Worst(theirs, reference, order, false), Worst(theirs, reference, order, true),
                    &theirs == &exact ? " (from GeomAdaptor_Curve)" : "");
      }
    }
  return 0;
}
