// Adaptive tessellation of clamped NurbCurves of 50 control points, their
// knots unevenly spaced: cubics (a polynomial one, a rational one, and one
// with a tangent break at a triple inner knot), curves of degrees 1, 2, 4,
// 5, 6 and 7 (those of 5 and 7 also rational), two kinked ones (degrees 3
// and 5, only continuous at an inner knot where the tangent turns by a few
// degrees, less than a tangent break), and a CompositeCurve of three cubics
// of 17 (the middle one rational) meeting at angles, at chord tolerances
// 1e-2, 1e-3 and 1e-4: CRV_TESS_RANGE beside Open CASCADE's
// GCPnts_QuasiUniformDeflection on the Geom_BSplineCurve of the same stored
// knots and poles, same run. The peer is timed at the deflection whose
// polyline is as accurate as ours (found before the clock starts), so that
// the times are compared only at equal accuracy. Prints our processor time
// over its time, the point counts and the largest deviation of each
// polyline from the curve over the tolerance, the peer's also at the same
// deflection: the curve sampled at 100 parameters between every pair of
// consecutive points, against the chord of the two points as written. Each
// iteration runs both sides in turn, which goes first alternating, so that
// a burst of other work on a shared machine meets both; the pairings run
// five times each, interleaved, and each ratio is the median of the
// iterations' ratios; the worst pairing last.
#include <benchmark/benchmark.h>

#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "support/peer_timing.h"
#include "../tests/support/occ_nurbs_curve.h"

namespace {

constexpr int32_t kPoles = 50, kRoom = 200000;
constexpr float kTolerances[] = {1e-2f, 1e-3f, 1e-4f};
// The turn at the kinked curves' corner (rad): a few degrees.
constexpr float kKink = 0.061f;

// What one benchmark curve is: its degree, rational or not, and where it
// is only continuous (a tangent break at random, or a small kink); the
// composite is made otherwise.
struct Kind {
  const char* name;
  int32_t degree;
  bool rational;
  int corner; // 0 none, 1 a tangent break, 2 a small kink
};
constexpr Kind kKinds[] = {
    {"polynomial", 3, false, 0},   {"rational", 3, true, 0},    {"tangent break", 3, false, 1},
    {"composite", 3, false, 0},    {"degree 1", 1, false, 0},   {"degree 2", 2, false, 0},
    {"degree 4", 4, false, 0},     {"degree 5", 5, false, 0},   {"degree 5 rational", 5, true, 0},
    {"degree 6", 6, false, 0},     {"degree 7", 7, false, 0},   {"degree 7 rational", 7, true, 0},
    {"kinked", 3, false, 2},       {"degree 5 kinked", 5, false, 2},
};
constexpr int kCurveCount = int(sizeof kKinds / sizeof kKinds[0]);
constexpr int kComposite = 3;

struct Curve {
  std::vector<int32_t> nurb;  // the blob: a NurbCurve or a CompositeCurve
  Handle(Geom_BSplineCurve) outside;
  // Ours where the outside curve is parameterised otherwise (the composite).
  bool ownParams = false;
  gp_Pnt at(double t) const {
    if (!ownParams) return outside->Value(t);
    double r[12] = {};
    int32_t st = 0;
    SgmEvalCurveD(nurb.data(), t, 0, r, &st);
    return gp_Pnt(r[0], r[1], r[2]);
  }
};

// A clamped curve of n poles at random (from `first` where given) of the
// given degree, its knots unevenly spaced, rational with weights from 0.4
// to 2.1 where asked; where it has a corner, its middle inner knot is taken
// degree times, the curve only continuous there: at a tangent break its
// two sides meet at a random angle, at a kink the pole after the corner
// pole is turned by kKink from the line of the two before.
Curve MakeNurb(int32_t n, const Kind& kind, unsigned seed, const float* first = nullptr) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const int32_t order = kind.degree + 1;
  std::vector<float> knots(size_t(order), 0.0f), points, weights;
  const bool cornered = kind.corner != 0 && kind.degree > 1;
  const int32_t inner = n - order - (cornered ? kind.degree - 1 : 0);
  float at = 0;
  int32_t cornerPole = -1;
  for (int32_t i = 0; i < inner; ++i) {
    at += 1.0f + 0.6f * unit(random);
    const int32_t times = cornered && i == inner / 2 ? kind.degree : 1;
    // At a knot taken degree times from index j the curve is at pole j - 1.
    if (times > 1) cornerPole = int32_t(knots.size()) - 1;
    for (int32_t t = 0; t < times; ++t) knots.push_back(at);
  }
  at += 1.0f + 0.6f * unit(random);
  for (int32_t i = 0; i < order; ++i) knots.push_back(at);
  const float x0 = first ? first[0] : 0;
  for (int32_t i = 0; i < n; ++i) {
    points.insert(points.end(), {x0 + float(i) + 0.3f * unit(random), 5 * unit(random), 5 * unit(random)});
    if (kind.rational) weights.push_back(1.25f + 0.85f * unit(random));
  }
  if (kind.corner == 2 && cornerPole > 0 && cornerPole + 1 < n) {
    // The pole after the corner on the line of the two before, turned by
    // kKink about a direction across it.
    float* a = &points[3 * size_t(cornerPole - 1)];
    float* c = a + 3;
    float* b = c + 3;
    const float e[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const float u[3] = {e[0] / len, e[1] / len, e[2] / len};
    // A unit vector across u.
    float w[3] = {-u[1], u[0], 0};
    const float wl = std::sqrt(w[0] * w[0] + w[1] * w[1]);
    for (float& x : w) x /= wl;
    const float next = 0.9f * len;
    for (int k = 0; k < 3; ++k) b[k] = c[k] + next * (std::cos(kKink) * u[k] + std::sin(kKink) * w[k]);
  }
  if (first) std::copy(first, first + 3, points.begin());
  if (kind.rational && first) weights[0] = 1;
  const int32_t k = order, isRational = kind.rational ? 1 : 0, mode = 1, count = n + k, d = 3, none = 0,
                company = 0, convert = 0;
  // The stored range is given in the knots' own units: the whole curve.
  const float start = 0, end = at;
  Curve c;
  c.nurb.resize(GeoNurbCurveWords(n, k, d, isRational, convert));
  int32_t status = 0;
  GEO_BUILD_NURB_CURVE(&n, &k, &isRational, &mode, &count, &d, points.data(),
                       kind.rational ? weights.data() : nullptr, knots.data(), &none, nullptr, &start, &end, &company,
                       &convert, c.nurb.data(), &status);
  // The outside curve takes the stored, normalised knots, weights and poles.
  c.outside = f7test::OccCurveOfNurbBlob(c.nurb.data());
  return c;
}

// Three members of 17 poles (the middle one rational) chained end to
// start, each meeting the next at an angle; the outside curve is the three
// joined into one B-spline, and our deviation is measured on our own
// composite's points at our parameters.
Curve MakeComposite() {
  std::vector<Curve> members;
  for (int i = 0; i < 3; ++i) {
    float first[3] = {0, 0, 0};
    if (i > 0) {
      const gp_Pnt end = members.back().outside->EndPoint();
      first[0] = float(end.X()), first[1] = float(end.Y()), first[2] = float(end.Z());
    }
    members.push_back(MakeNurb(17, kKinds[i == 1 ? 1 : 0], 60 + unsigned(i), i > 0 ? first : nullptr));
  }
  std::vector<int32_t> pool, starts;
  for (const Curve& m : members) {
    starts.push_back(int32_t(pool.size()) + 1);
    pool.insert(pool.end(), m.nurb.begin(), m.nurb.end());
  }
  const int32_t n = 3, none = 0, company = 0;
  std::vector<float> params(n + 1);
  float length = 0;
  Curve c;
  c.nurb.assign(23 + 2 * n + pool.size() + n, 0);
  GEO_BUILD_COMPOSITE_CURVE(&n, starts.data(), pool.data(), &none, nullptr, &company, params.data(), &length,
                            c.nurb.data());
  GeomConvert_CompCurveToBSplineCurve joined(members[0].outside);
  for (int i = 1; i < 3; ++i) joined.Add(members[size_t(i)].outside, 1e-6);
  c.outside = joined.BSplineCurve();
  c.ownParams = true;
  return c;
}

const Curve& TheCurve(int c) {
  static const std::vector<Curve> curves = [] {
    std::vector<Curve> all;
    for (int i = 0; i < kCurveCount; ++i)
      all.push_back(i == kComposite ? MakeComposite() : MakeNurb(kPoles, kKinds[i], 50 + unsigned(i > 3 ? i : 0)));
    return all;
  }();
  return curves[size_t(c)];
}

// The polyline of one run: its points and, where measured, their
// parameters.
struct Polyline {
  std::vector<gp_Pnt> points;
  std::vector<double> params;
};

peer::PairedTimings<Polyline> timings;

std::string Key(int c, int i) { return std::string(kKinds[c].name) + " tolerance " + std::to_string(kTolerances[i]); }

double matched[kCurveCount][3];

// Ours and the peer, at the deflection that matches our accuracy, timed in
// turn.
void BM_CrvTessRangeBesideQuasiUniformDeflection(benchmark::State& state) {
  const int c = int(state.range(0)), i = int(state.range(1));
  const float t0 = 0, t1 = 1, tol = kTolerances[i];
  std::vector<float> pts(3 * size_t(kRoom));
  const int32_t* nurb = TheCurve(c).nurb.data();
  auto ours = [&](std::vector<Polyline>& out) {
    int32_t n = 0;
    CRV_TESS_RANGE(&t0, &t1, &tol, nurb, &kRoom, pts.data(), &n);
    out[0].points.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) out[0].points[size_t(k)] = gp_Pnt(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]);
  };
  GeomAdaptor_Curve adaptor(TheCurve(c).outside);
  const double deflection = matched[c][i];
  auto theirs = [&](std::vector<Polyline>& out) {
    GCPnts_QuasiUniformDeflection q(adaptor, deflection);
    out[0].points.resize(size_t(q.NbPoints()));
    for (int k = 1; k <= q.NbPoints(); ++k) out[0].points[size_t(k - 1)] = q.Value(k);
  };
  timings.run(state, Key(c, i), 1, ours, theirs);
}
BENCHMARK(BM_CrvTessRangeBesideQuasiUniformDeflection)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kCurveCount - 1, 1), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The largest distance of the curve from the polyline's chords, sampled at
// 100 parameters between every pair of consecutive points.
double Deviation(int c, const Polyline& line, bool ours) {
  double worst = 0;
  for (size_t k = 0; k + 1 < line.points.size(); ++k) {
    const gp_Pnt &a = line.points[k], &b = line.points[k + 1];
    const gp_Vec e(a, b);
    const double L2 = e.SquareMagnitude();
    const double u0 = line.params[k], u1 = line.params[k + 1];
    for (int j = 1; j < 100; ++j) {
      const double t = u0 + (u1 - u0) * j / 100.0;
      const gp_Vec f(a, ours ? TheCurve(c).at(t) : TheCurve(c).outside->Value(t));
      const double s = L2 > 0 ? std::clamp(f.Dot(e) / L2, 0.0, 1.0) : 0.0;
      worst = std::max(worst, (f - s * e).Magnitude());
    }
  }
  return worst;
}

// Our polyline with its parameters (the same walk as the timed one, which
// writes the points only) and the peer's at a deflection.
Polyline OurLine(int c, float tol) {
  const float t0 = 0, t1 = 1;
  std::vector<float> pts(3 * size_t(kRoom)), params(kRoom);
  int32_t n = 0;
  CRV_TESS_RANGE_5(&t0, &t1, &tol, TheCurve(c).nurb.data(), &kRoom, pts.data(), params.data(), &n);
  Polyline line;
  for (int32_t k = 0; k < n; ++k) {
    line.points.emplace_back(pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]);
    line.params.push_back(params[k]);
  }
  return line;
}

Polyline PeerLine(int c, double deflection) {
  GeomAdaptor_Curve adaptor(TheCurve(c).outside);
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
double MatchedDeflection(int c, double ours, double tol) {
  double d = tol;
  for (int i = 0; i < 12; ++i) {
    const double dev = Deviation(c, PeerLine(c, d), false);
    if (dev <= ours && dev >= 0.99 * ours) break;
    d *= ours / dev;
    if (dev > ours) d *= 0.999;
  }
  for (int i = 0; i < 100 && Deviation(c, PeerLine(c, d), false) > ours; ++i) d *= 0.99;
  return d;
}

} // namespace

int main(int argc, char** argv) {
  peer::InitializeInterleaved(argc, argv, 5);
  double ourDev[kCurveCount][3];
  for (int c = 0; c < kCurveCount; ++c) {
    for (int i = 0; i < 3; ++i) {
      ourDev[c][i] = Deviation(c, OurLine(c, kTolerances[i]), true);
      matched[c][i] = MatchedDeflection(c, ourDev[c][i], kTolerances[i]);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double worstRatio = 0;
  std::string worst;
  for (int c = 0; c < kCurveCount; ++c) {
    for (int i = 0; i < 3; ++i) {
      const double tol = kTolerances[i];
      const std::string key = Key(c, i);
      if (!timings.has(key)) continue;
      const peer::PairedTimings<Polyline>::Pairs& t = timings.pairs(key);
      const std::vector<gp_Pnt>& timed = t.ourResults[0].points;
      const size_t n = timed.size();
      const Polyline checked = OurLine(c, kTolerances[i]);
      const bool sameWalk = checked.points.size() == n &&
                            std::equal(timed.begin(), timed.end(), checked.points.begin(),
                                       [](const gp_Pnt& a, const gp_Pnt& b) { return a.Distance(b) == 0; });
      const Polyline peer = PeerLine(c, tol), peerMatched = PeerLine(c, matched[c][i]);
      const double ratio = peer::Median(t.ratios);
      std::printf("CRV_TESS_RANGE of the %s curve at %g: %zu points%s, largest deviation %.3f tol; Open CASCADE "
                  "at the same deflection %zu points, %.3f tol; at equal accuracy (deflection %.3f tol, %zu points, "
                  "%.3f tol) %.2fx its time (median of %zu runs of each, timed in turn; quartiles %.2f and %.2f)\n",
                  kKinds[c].name, tol, n, sameWalk ? "" : " (the measured walk differs)", ourDev[c][i] / tol,
                  peer.points.size(), Deviation(c, peer, false) / tol, matched[c][i] / tol, peerMatched.points.size(),
                  Deviation(c, peerMatched, false) / tol, ratio, t.ratios.size(), peer::Quantile(t.ratios, 0.25),
                  peer::Quantile(t.ratios, 0.75));
      if (ratio > worstRatio) {
        worstRatio = ratio;
        char at[64];
        std::snprintf(at, sizeof at, "%s curve at %g", kKinds[c].name, tol);
        worst = at;
      }
    }
  }
  if (!worst.empty()) std::printf("worst: the %s, %.2fx Open CASCADE's time\n", worst.c_str(), worstRatio);
  return 0;
}
