// Surface/surface intersection beside Open CASCADE in the same run:
// SRF_SRF_INTERSECT of two ParametricBiCubic patches (a saddle and a tilted
// dome meeting in one branch) against GeomAPI_IntSS on the Bezier surfaces
// of the same 4 x 4 nets, both at the tolerance 1e-3 of the patch size, with
// the model tolerance in a database. Prints the time ratio and, for both,
// the largest distance of a returned point from either patch relative to
// that tolerance.
#include <benchmark/benchmark.h>

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/surface_intersect.h"
#include "support/peer_timing.h"
#include "support/tolerance_database.h"

namespace {

using Point = std::array<double, 3>;
using Points = std::vector<Point>;

struct Setup {
  f7test::BezierPatch saddle = f7test::MakeBezierPatch(f7test::SaddlePole);
  f7test::BezierPatch dome = f7test::MakeBezierPatch(f7test::DomePole);
  double size = 0, tol = 0;
  Setup() {
    const gp_Pnt a = saddle.surface->Value(0, 0), b = saddle.surface->Value(1, 1);
    size = a.Distance(b);
    tol = 1e-3 * size;
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

peer::Timings<Points> timings;

void BM_SrfSrfIntersect(benchmark::State& state) {
  Setup& s = setup();
  std::vector<int32_t> words(20000), starts(60);
  timings.run(state, "ours", 1, [&](std::vector<Points>& out) {
    const float tol = static_cast<float>(s.tol);
    const int32_t capacity = static_cast<int32_t>(words.size());
    int32_t count = 0, status = 0;
    SRF_SRF_INTERSECT(s.saddle.blob.words.data(), s.dome.blob.words.data(), &tol, &tol, &capacity, &count,
                      words.data(), starts.data(), &status);
    out[0].clear();
    for (int32_t k = 0; k < count && status == 0; ++k)
      for (int i = 0; i <= 50; ++i) {
        float p[3] = {};
        SgmCurvePointFloat(words.data() + starts[k] - 1, i / 50.0f, p);
        out[0].push_back({p[0], p[1], p[2]});
      }
  });
}
BENCHMARK(BM_SrfSrfIntersect)->Unit(benchmark::kMillisecond);

void BM_OcctIntSS(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "peer", 1, [&](std::vector<Points>& out) {
    GeomAPI_IntSS peer(s.saddle.surface, s.dome.surface, s.tol);
    out[0].clear();
    for (int k = 1; k <= peer.NbLines(); ++k) {
      const Handle(Geom_Curve) c = peer.Line(k);
      const double a = c->FirstParameter(), b = c->LastParameter();
      for (int i = 0; i <= 50; ++i) {
        const gp_Pnt p = c->Value(a + (b - a) * i / 50.0);
        out[0].push_back({p.X(), p.Y(), p.Z()});
      }
    }
  });
}
BENCHMARK(BM_OcctIntSS)->Unit(benchmark::kMillisecond);

// The largest distance of the points from either patch.
double Worst(const Points& points) {
  Setup& s = setup();
  double worst = 0;
  for (const Point& q : points)
    for (const auto* patch : {&s.saddle, &s.dome}) {
      GeomAPI_ProjectPointOnSurf proj(gp_Pnt(q[0], q[1], q[2]), patch->surface);
      double d = 1e30;
      if (proj.NbPoints() > 0) d = proj.LowerDistance();
      // A point on the patch's edge may have no orthogonal foot.
      for (int e = 0; e <= 200 && d > s.tol; ++e)
        for (double t : {0.0, 1.0}) {
          d = std::min(d, patch->surface->Value(t, e / 200.0).Distance(gp_Pnt(q[0], q[1], q[2])));
          d = std::min(d, patch->surface->Value(e / 200.0, t).Distance(gp_Pnt(q[0], q[1], q[2])));
        }
      worst = std::max(worst, d);
    }
  return worst;
}

} // namespace

int main(int argc, char** argv) {
  bench::RunWithToleranceDatabase(&argc, argv);
  if (!timings.has("ours") || !timings.has("peer")) return 0;
  const Setup& s = setup();
  std::printf("srf/srf: %.2fx Open CASCADE's time; largest distance from either patch / tolerance: ours %.3g (%zu "
              "points), peer %.3g (%zu points)\n",
              timings.seconds("ours") / timings.seconds("peer"), Worst(timings.results("ours")[0]) / s.tol,
              timings.results("ours")[0].size(), Worst(timings.results("peer")[0]) / s.tol,
              timings.results("peer")[0].size());
  return 0;
}
