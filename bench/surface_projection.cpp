// Projection of 10000 points lying within a tenth of the surface's size of a
// bicubic Bezier surface (a ParametricBiCubic), each without a start:
// SRF_PROJECT_POINT from (-1, -1) beside Open CASCADE's projectors on the
// Geom_BezierSurface of the same poles, each set up once on the surface and
// performed per point: GeomAPI_ProjectPointOnSurf (Init once) and
// Extrema_ExtPS with its tree search and only the minimum asked for. Beside
// them, the batch form: the surface's sample grid built once (SRF_PARAM_GRID)
// and SRF_PROJECT_POINT_2 per point; the grid's build time is printed too.
// Prints each pairing's time ratio and, over the points whose peer foot lies
// inside, the largest difference of the distances found and the accuracy of
// each side: its largest excess over the nearer of the two feet, relative to
// the distance for points farther than a thousandth of the surface's size
// (nearer ones settle to a parameter step, not to a relative distance), and
// relative to the size for all.
#include <benchmark/benchmark.h>

#include <Extrema_ExtPS.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "support/tolerance_database.h"
#include "support/peer_timing.h"

namespace {

constexpr int kPoints = 10000;
constexpr double kZ[4][4] = {{0, 0.6, 0.4, -0.2}, {0.3, 1.4, 1.1, 0.2}, {0.1, 1.2, 1.6, 0.5}, {-0.3, 0.2, 0.7, 0.1}};
constexpr double kSize = 4.4;

// Poles single precision holds exactly, so that both surfaces are the same.
double Pole(int c, int i, int j) {
  const double x = c == 0 ? 1.3 * i + 0.2 * j : c == 1 ? 1.1 * j - 0.15 * i : kZ[i][j];
  return static_cast<float>(x);
}

// Distance, whether the foot lies inside the square (the peer gives
// orthogonal feet only), and its parameters.
struct Foot {
  double dist;
  bool inside;
  double u = -1, v = -1;
};

struct Setup {
  std::vector<int32_t> blob;
  Handle(Geom_BezierSurface) surface;
  std::vector<double> points;

  Setup() {
    // A surface header of 27 words: identity placement, ranges [0, 1], area
    // not known yet.
    blob.assign(27, 0);
    blob[0] = 1009;
    blob[5] = 28;
    for (int i = 0; i < 3; ++i) blob[6 + 5 * i] = std::bit_cast<int32_t>(1.0f);
    blob[19] = blob[21] = std::bit_cast<int32_t>(1.0f);
    blob[26] = std::bit_cast<int32_t>(-1.0f);
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) blob.push_back(std::bit_cast<int32_t>(static_cast<float>(Pole(c, i, j))));
    blob[1] = static_cast<int32_t>(blob.size());
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) poles.SetValue(i + 1, j + 1, gp_Pnt(Pole(0, i, j), Pole(1, i, j), Pole(2, i, j)));
    surface = new Geom_BezierSurface(poles);
    std::mt19937 rng(68);
    std::uniform_real_distribution<double> in(0, 1), off(-0.1 * kSize / std::sqrt(3.0), 0.1 * kSize / std::sqrt(3.0));
    for (int i = 0; i < kPoints; ++i) {
      const gp_Pnt s = surface->Value(in(rng), in(rng));
      points.insert(points.end(), {s.X() + off(rng), s.Y() + off(rng), s.Z() + off(rng)});
    }
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

peer::Timings<Foot>& timings() {
  static peer::Timings<Foot> t;
  return t;
}

void BM_SrfProjectPoint(benchmark::State& state) {
  std::vector<int32_t> blob = setup().blob;
  const std::vector<double>& pts = setup().points;
  timings().run(state, "ours", kPoints, [&](std::vector<Foot>& out) {
    for (int i = 0; i < kPoints; ++i) {
      double u = -1, v = -1, res[12];
      const double* p = &pts[3 * i];
      SRF_PROJECT_POINT(p, blob.data(), &u, &v, res);
      out[i] = {std::hypot(p[0] - res[0], p[1] - res[1], p[2] - res[2]), true};
    }
  });
}
BENCHMARK(BM_SrfProjectPoint)->Unit(benchmark::kMillisecond);

// The peer's nearest orthogonal foot, if any.
Foot PeerFoot(const GeomAPI_ProjectPointOnSurf& p) {
  if (p.NbPoints() == 0) return {0, false};
  double u = 0, v = 0;
  p.LowerDistanceParameters(u, v);
  return {p.LowerDistance(), u > 1e-6 && u < 1 - 1e-6 && v > 1e-6 && v < 1 - 1e-6};
}

// The grid is built inside every sweep: its cost belongs to the batch.
void BM_SrfProjectPointGrid(benchmark::State& state) {
  std::vector<int32_t> blob = setup().blob;
  const std::vector<double>& pts = setup().points;
  timings().run(state, "ours grid", kPoints, [&](std::vector<Foot>& out) {
    int64_t grid = 0;
    int32_t status = 0;
    SRF_PARAM_GRID(blob.data(), &grid, &status);
    for (int i = 0; i < kPoints; ++i) {
      double u = -1, v = -1, res[12];
      const double* p = &pts[3 * i];
      SRF_PROJECT_POINT_2(p, blob.data(), &grid, &u, &v, res);
      out[i] = {std::hypot(p[0] - res[0], p[1] - res[1], p[2] - res[2]), true, u, v};
    }
    MEM_FREE_WORDS(&grid);
  });
}
BENCHMARK(BM_SrfProjectPointGrid)->Unit(benchmark::kMillisecond);

void BM_SrfParamGridBuild(benchmark::State& state) {
  std::vector<int32_t> blob = setup().blob;
  timings().run(state, "grid build", 1, [&](std::vector<Foot>& out) {
    int64_t grid = 0;
    int32_t status = 0;
    SRF_PARAM_GRID(blob.data(), &grid, &status);
    out[0] = {double(status), grid != 0};
    MEM_FREE_WORDS(&grid);
  });
}
BENCHMARK(BM_SrfParamGridBuild)->Unit(benchmark::kMillisecond);

void BM_OcctProjectInitOnce(benchmark::State& state) {
  const Setup& s = setup();
  timings().run(state, "peer init once", kPoints, [&](std::vector<Foot>& out) {
    GeomAPI_ProjectPointOnSurf p;
    p.Init(s.surface, 0, 1, 0, 1);
    for (int i = 0; i < kPoints; ++i) {
      p.Perform(gp_Pnt(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]));
      out[i] = PeerFoot(p);
    }
  });
}
BENCHMARK(BM_OcctProjectInitOnce)->Unit(benchmark::kMillisecond);

// The tree search set up once on the surface, asked for the minimum only.
void BM_OcctExtremaTree(benchmark::State& state) {
  const Setup& s = setup();
  const GeomAdaptor_Surface adaptor(s.surface);
  timings().run(state, "peer tree", kPoints, [&](std::vector<Foot>& out) {
    Extrema_ExtPS ext;
    ext.SetFlag(Extrema_ExtFlag_MIN);
    ext.SetAlgo(Extrema_ExtAlgo_Tree);
    ext.Initialize(adaptor, 0, 1, 0, 1, 1e-9, 1e-9);
    for (int i = 0; i < kPoints; ++i) {
      ext.Perform(gp_Pnt(s.points[3 * i], s.points[3 * i + 1], s.points[3 * i + 2]));
      Foot f{0, false};
      if (ext.IsDone() && ext.NbExt() > 0) {
        int best = 1;
        for (int k = 2; k <= ext.NbExt(); ++k)
          if (ext.SquareDistance(k) < ext.SquareDistance(best)) best = k;
        double u = 0, v = 0;
        ext.Point(best).Parameter(u, v);
        f = {std::sqrt(ext.SquareDistance(best)), u > 1e-6 && u < 1 - 1e-6 && v > 1e-6 && v < 1 - 1e-6};
      }
      out[i] = f;
    }
  });
}
BENCHMARK(BM_OcctExtremaTree)->Unit(benchmark::kMillisecond);

// Largest distance differences over the points whose peer foot lies inside:
// relative beyond a thousandth of the size, and of the size for all; and,
// where our parameters are known, the distance to the peer's surface at them
// against the peer's own (the two surfaces differ by the single-precision
// rounding of our evaluator, which bounds the plain comparison).
struct Gaps {
  double worst = 0, worstOfSize = 0, onPeer = 0;
  // Each side's largest excess over the nearer foot: relative, and of the size.
  double oursOver = 0, oursOverSize = 0, peerOver = 0, peerOverSize = 0;
  int compared = 0;
};
Gaps Compare(const std::vector<Foot>& ours, const std::vector<Foot>& peer) {
  const Setup& s = setup();
  Gaps g;
  for (int i = 0; i < kPoints; ++i) {
    if (!peer[i].inside) continue;
    const double gap = std::fabs(ours[i].dist - peer[i].dist);
    const double nearer = std::min(ours[i].dist, peer[i].dist);
    if (peer[i].dist > 1e-3 * kSize) {
      g.worst = std::max(g.worst, gap / peer[i].dist);
      g.oursOver = std::max(g.oursOver, (ours[i].dist - nearer) / nearer);
      g.peerOver = std::max(g.peerOver, (peer[i].dist - nearer) / nearer);
    }
    g.worstOfSize = std::max(g.worstOfSize, gap / kSize);
    g.oursOverSize = std::max(g.oursOverSize, (ours[i].dist - nearer) / kSize);
    g.peerOverSize = std::max(g.peerOverSize, (peer[i].dist - nearer) / kSize);
    if (ours[i].u >= 0 && peer[i].dist > 1e-3 * kSize) {
      const gp_Pnt q = s.surface->Value(ours[i].u, ours[i].v);
      const double d = std::hypot(s.points[3 * i] - q.X(), s.points[3 * i + 1] - q.Y(), s.points[3 * i + 2] - q.Z());
      g.onPeer = std::max(g.onPeer, std::fabs(d - peer[i].dist) / peer[i].dist);
    }
    ++g.compared;
  }
  return g;
}

void Report(const char* what, const std::string& ours, const std::string& peer) {
  auto& t = timings();
  if (!t.has(ours) || !t.has(peer)) return;
  const Gaps g = Compare(t.results(ours), t.results(peer));
  std::printf("%s: %d points (%d with an inside peer foot): %.3fx Open CASCADE's time, largest distance "
              "difference %.3g relative (beyond 1e-3 of the size), %.3g of the size",
              what, kPoints, g.compared, t.seconds(ours) / t.seconds(peer), g.worst, g.worstOfSize);
  if (g.onPeer > 0) std::printf("; on its surface at our parameters %.3g relative", g.onPeer);
  std::printf("; largest excess over the nearer foot: ours %.3g relative (%.3g of the size), Open CASCADE's %.3g "
              "(%.3g)\n",
              g.oursOver, g.oursOverSize, g.peerOver, g.peerOverSize);
}

} // namespace

int main(int argc, char** argv) {
  bench::RunWithToleranceDatabase(&argc, argv);
  Report("per point, beside GeomAPI_ProjectPointOnSurf set up once", "ours", "peer init once");
  Report("per point, beside Extrema_ExtPS tree set up once", "ours", "peer tree");
  Report("grid once, beside GeomAPI_ProjectPointOnSurf set up once", "ours grid", "peer init once");
  Report("grid once, beside Extrema_ExtPS tree set up once", "ours grid", "peer tree");
  if (timings().has("grid build")) std::printf("grid build: %.3f ms\n", 1e3 * timings().seconds("grid build"));
  return 0;
}
