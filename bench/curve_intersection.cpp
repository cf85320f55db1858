// Intersection points beside Open CASCADE in the same run: CRV_SRF_INTERSECT
// of 200 lines through a bicubic patch against GeomAPI_IntCS, and
// CRV_CRV_INTERSECT of 100 pairs of planar cubic Bezier curves crossing
// once against GeomAPI_ExtremaCurveCurve, each on the Bezier curves and
// surface of the same poles, with the model tolerance in a database. Prints
// the time ratios, the largest distance between the two meetings and the
// accuracy of each side: the largest gap between the two objects at the
// parameters it found (line and surface, or the two curves, evaluated in
// double on the given poles), all relative to the model size.
#include <benchmark/benchmark.h>

#include <GeomAPI_ExtremaCurveCurve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "sgm/kernel/intersect/intersect_kernel.h"
#include "support/peer_timing.h"
#include "support/tolerance_database.h"

namespace {

constexpr int kLines = 200;
constexpr int kPairs = 100;
constexpr double kSize = 5.8; // the patch's diagonal

using Pole = std::array<double, 3>;
using Point = std::array<double, 3>;

// A blob header of the given length with identity placement and unit ranges.
std::vector<int32_t> Header(int32_t type, int32_t words) {
  std::vector<int32_t> b(words, 0);
  b[0] = type;
  b[5] = words + 1;
  for (int i = 0; i < 3; ++i) b[6 + 5 * i] = std::bit_cast<int32_t>(1.0f);
  b[19] = std::bit_cast<int32_t>(1.0f);
  if (words == 27) {
    b[21] = std::bit_cast<int32_t>(1.0f);
    b[26] = std::bit_cast<int32_t>(-1.0f);
  }
  return b;
}

struct Cubic {
  std::vector<int32_t> blob;
  Handle(Geom_BezierCurve) curve;
};

Cubic MakeCubic(const std::array<Pole, 4>& p) {
  Cubic c{Header(111, 21), nullptr};
  TColgp_Array1OfPnt poles(1, 4);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) c.blob.push_back(std::bit_cast<int32_t>(static_cast<float>(p[i][k])));
  c.blob[1] = static_cast<int32_t>(c.blob.size());
  for (int i = 0; i < 4; ++i) poles.SetValue(i + 1, gp_Pnt(p[i][0], p[i][1], p[i][2]));
  c.curve = new Geom_BezierCurve(poles);
  return c;
}

double PatchPole(int c, int i, int j) {
  static constexpr double kZ[4][4] = {{0, 0.6, 0.4, -0.2}, {0.3, 1.4, 1.1, 0.2}, {0.1, 1.2, 1.6, 0.5},
                                      {-0.3, 0.2, 0.7, 0.1}};
  if (c == 0) return static_cast<float>(1.3 * i + 0.2 * j);
  if (c == 1) return static_cast<float>(1.1 * j - 0.15 * i);
  return static_cast<float>(kZ[i][j]);
}

struct Setup {
  std::vector<int32_t> patch = Header(1009, 27);
  Handle(Geom_BezierSurface) surface;
  std::vector<Cubic> lines, first, second;

  Setup() {
    std::vector<float> tail(48);
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) tail[16 * c + i + 4 * j] = static_cast<float>(PatchPole(c, i, j));
        poles.SetValue(i + 1, j + 1, gp_Pnt(PatchPole(0, i, j), PatchPole(1, i, j), PatchPole(2, i, j)));
      }
    for (float f : tail) patch.push_back(std::bit_cast<int32_t>(f));
    patch[1] = static_cast<int32_t>(patch.size());
    surface = new Geom_BezierSurface(poles);
    std::mt19937 rng(1302);
    std::uniform_real_distribution<double> in(0.15, 0.85), wobble(-0.3, 0.3);
    for (int i = 0; i < kLines; ++i) {
      gp_Pnt s;
      gp_Vec du, dv;
      surface->D1(in(rng), in(rng), s, du, dv);
      const gp_Vec n = du.Crossed(dv).Normalized();
      const gp_Pnt a = s.Translated(n * 1.5 + gp_Vec(wobble(rng), wobble(rng), 0));
      const gp_Pnt b = s.Translated(-n * 1.5 + gp_Vec(wobble(rng), wobble(rng), 0));
      std::array<Pole, 4> p;
      for (int k = 0; k < 4; ++k) {
        const double w = k / 3.0;
        p[k] = {a.X() + w * (b.X() - a.X()), a.Y() + w * (b.Y() - a.Y()), a.Z() + w * (b.Z() - a.Z())};
      }
      lines.push_back(MakeCubic(p));
    }
    for (int i = 0; i < kPairs; ++i) {
      // A rising and a falling curve, each monotone in x: one crossing.
      first.push_back(MakeCubic({Pole{0, 0, 0}, Pole{1.3, 0.5 + wobble(rng), 0}, Pole{2.7, 2.5 + wobble(rng), 0},
                                 Pole{4, 3, 0}}));
      second.push_back(MakeCubic({Pole{0, 3, 0}, Pole{1.3, 2.5 + wobble(rng), 0}, Pole{2.7, 0.5 + wobble(rng), 0},
                                  Pole{4, 0, 0}}));
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// A meeting: its point on the (first) curve and the parameters found, (t,
// u, v) on the line and the surface or (t1, t2) on the two curves.
struct Meeting {
  Point p{};
  double a = 0, b = 0, c = 0;
  bool found = false;
};

peer::Timings<Meeting> timings;

Point At(const Handle(Geom_BezierCurve) & c, double t) {
  const gp_Pnt p = c->Value(t);
  return {p.X(), p.Y(), p.Z()};
}

void BM_CrvSrfIntersect(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "crv/srf ours", kLines, [&](std::vector<Meeting>& out) {
    for (int i = 0; i < kLines; ++i) {
      const float tol = 1e-5f;
      const int32_t room = 4;
      int32_t count = 0, flags[4];
      float tuv[12] = {};
      CRV_SRF_INTERSECT(s.lines[i].blob.data(), s.patch.data(), &tol, &room, &count, tuv, flags);
      out[i] = count > 0 ? Meeting{At(s.lines[i].curve, tuv[0]), tuv[0], tuv[1], tuv[2], true}
                         : Meeting{Point{1e9, 1e9, 1e9}};
    }
  });
}
BENCHMARK(BM_CrvSrfIntersect)->Unit(benchmark::kMillisecond);

void BM_OcctIntCS(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "crv/srf peer", kLines, [&](std::vector<Meeting>& out) {
    for (int i = 0; i < kLines; ++i) {
      GeomAPI_IntCS peer(s.lines[i].curve, s.surface);
      Meeting m{Point{-1e9, -1e9, -1e9}};
      if (peer.NbPoints() > 0) {
        m = {Point{peer.Point(1).X(), peer.Point(1).Y(), peer.Point(1).Z()}, 0, 0, 0, true};
        peer.Parameters(1, m.b, m.c, m.a);
      }
      out[i] = m;
    }
  });
}
BENCHMARK(BM_OcctIntCS)->Unit(benchmark::kMillisecond);

void BM_CrvCrvIntersect(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "crv/crv ours", kPairs, [&](std::vector<Meeting>& out) {
    for (int i = 0; i < kPairs; ++i) {
      const float tol = 1e-3f;
      const int32_t room = 10;
      int32_t count = 0;
      float params[20], dist[10], p1[30], p2[30];
      CRV_CRV_INTERSECT(s.first[i].blob.data(), s.second[i].blob.data(), &tol, &room, &count, params, dist, p1, p2);
      out[i] = {At(s.first[i].curve, params[0]), params[0], params[1], 0, count > 0};
    }
  });
}
BENCHMARK(BM_CrvCrvIntersect)->Unit(benchmark::kMillisecond);

void BM_OcctExtremaCurveCurve(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "crv/crv peer", kPairs, [&](std::vector<Meeting>& out) {
    for (int i = 0; i < kPairs; ++i) {
      GeomAPI_ExtremaCurveCurve peer(s.first[i].curve, s.second[i].curve);
      double t1 = 0, t2 = 0;
      if (peer.NbExtrema() > 0) peer.LowerDistanceParameters(t1, t2);
      out[i] = {At(s.first[i].curve, t1), t1, t2, 0, peer.NbExtrema() > 0};
    }
  });
}
BENCHMARK(BM_OcctExtremaCurveCurve)->Unit(benchmark::kMillisecond);

// The largest gap between the two objects at the parameters of the
// meetings found, and how many were found.
struct Accuracy {
  double gap = 0;
  int found = 0;
};

Accuracy Gaps(bool surface, const std::vector<Meeting>& meetings) {
  Setup& s = setup();
  Accuracy a;
  for (size_t i = 0; i < meetings.size(); ++i) {
    const Meeting& m = meetings[i];
    if (!m.found) continue;
    ++a.found;
    const gp_Pnt p = surface ? s.lines[i].curve->Value(m.a) : s.first[i].curve->Value(m.a);
    const gp_Pnt q = surface ? s.surface->Value(m.b, m.c) : s.second[i].curve->Value(m.b);
    a.gap = std::max(a.gap, p.Distance(q));
  }
  return a;
}

} // namespace

int main(int argc, char** argv) {
  bench::RunWithToleranceDatabase(&argc, argv);
  for (const char* kind : {"crv/srf", "crv/crv"}) {
    const std::string ours = std::string(kind) + " ours", peer = std::string(kind) + " peer";
    if (!timings.has(ours) || !timings.has(peer)) continue;
    const auto& a = timings.results(ours);
    const auto& b = timings.results(peer);
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
      worst = std::max(worst, std::hypot(a[i].p[0] - b[i].p[0], a[i].p[1] - b[i].p[1], a[i].p[2] - b[i].p[2]));
    const bool surface = std::string(kind) == "crv/srf";
    const Accuracy ourGaps = Gaps(surface, a), peerGaps = Gaps(surface, b);
    std::printf("%s: %.2fx Open CASCADE's time, largest distance between the meetings / model size %.3g; largest "
                "gap at the parameters found / model size: ours %.3g (%d of %zu found), Open CASCADE's %.3g (%d)\n",
                kind, timings.seconds(ours) / timings.seconds(peer), worst / kSize, ourGaps.gap / kSize,
                ourGaps.found, a.size(), peerGaps.gap / kSize, peerGaps.found);
  }
  return 0;
}
