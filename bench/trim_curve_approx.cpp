// The four boundary curves of a bicubic NURBS patch as trimming segments in
// its unit square: CRV_APPROX_SEGMENTS beside Open CASCADE's
// GeomProjLib::Curve2d of the same curves, surface and tolerance, in the
// same run. Prints the time ratio, the record count, the largest distance of
// the records' ends from the peer's curves' ends and the accuracy of each
// side: the largest distance of the surface's points along its (u, v) curves
// from the boundary curves, over the tolerance.
#include <benchmark/benchmark.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "support/peer_timing.h"
#include "support/tolerance_database.h"

namespace {

constexpr float kTol = 0.005f;

// Pole (i, j) of the patch, i along u: a bump over [0, 3] x [0, 3].
double Pole(int c, int i, int j) {
  const double z = (i == 1 || i == 2) && (j == 1 || j == 2) ? 1.2 : 0.3 * (i - j) * 0.5;
  return c == 0 ? i : c == 1 ? j + 0.2 * i * (3 - i) : z;
}

struct Setup {
  std::vector<int32_t> surface;
  std::vector<std::vector<int32_t>> curves;
  Handle(Geom_BSplineSurface) peerSurface;
  std::vector<Handle(Geom_BezierCurve)> peerCurves;

  Setup() {
    const int32_t n = 4, k = 4, rational = 0, knotCount = 8, none = 0, company = 0, convert = 0;
    const float knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const float s = 0, e = 1;
    float net[48];
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) net[3 * (i + 4 * j) + c] = float(Pole(c, i, j));
    surface.assign(GeoNurbSurfaceWords(n, n, k, k, rational, convert), 0);
    const int32_t capacity = int32_t(surface.size());
    int32_t status = 9;
    GEO_BUILD_NURB_SURFACE(&n, &n, &k, &k, net, &rational, nullptr, &knotCount, knots, &knotCount, knots, &s, &e,
                           &s, &e, &none, nullptr, &company, &convert, &capacity, surface.data(), &status);
    if (status != 0) std::fprintf(stderr, "the patch was not built: %d\n", status);
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) poles.SetValue(i + 1, j + 1, gp_Pnt(Pole(0, i, j), Pole(1, i, j), Pole(2, i, j)));
    TColStd_Array1OfReal ends(1, 2);
    ends.SetValue(1, 0);
    ends.SetValue(2, 1);
    TColStd_Array1OfInteger mult(1, 2);
    mult.SetValue(1, 4);
    mult.SetValue(2, 4);
    peerSurface = new Geom_BSplineSurface(poles, ends, ends, mult, mult, 3, 3);
    // The boundaries u = 0, u = 1, v = 0, v = 1 as Bezier cubics of the edge poles.
    for (int edge = 0; edge < 4; ++edge) {
      std::vector<float> tail(12);
      TColgp_Array1OfPnt row(1, 4);
      for (int m = 0; m < 4; ++m) {
        const int i = edge == 0 ? 0 : edge == 1 ? 3 : m, j = edge == 2 ? 0 : edge == 3 ? 3 : m;
        for (int c = 0; c < 3; ++c) tail[4 * c + m] = float(Pole(c, i, j));
        row.SetValue(m + 1, gp_Pnt(Pole(0, i, j), Pole(1, i, j), Pole(2, i, j)));
      }
      std::vector<int32_t> blob(21, 0);
      blob[0] = 111;
      blob[5] = 22;
      for (int r = 0; r < 3; ++r) blob[6 + 5 * r] = std::bit_cast<int32_t>(1.0f);
      blob[19] = std::bit_cast<int32_t>(1.0f);
      blob[20] = std::bit_cast<int32_t>(-1.0f);
      for (float x : tail) blob.push_back(std::bit_cast<int32_t>(x));
      blob[1] = int32_t(blob.size());
      curves.push_back(blob);
      peerCurves.push_back(new Geom_BezierCurve(row));
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// Per curve: record count and the ends (u0, v0, u1, v1) of the chain.
struct Result {
  double count = 0, ends[4] = {0, 0, 0, 0};
};

peer::Timings<Result> timings;

void BM_CrvApproxSegments(benchmark::State& state) {
  Setup& s = setup();
  std::vector<float> work(20000), segs(12 * 400);
  timings.run(state, "ours", 4, [&](std::vector<Result>& out) {
    s.surface[26] = std::bit_cast<int32_t>(-1.0f); // the area is computed once per surface
    for (int k = 0; k < 4; ++k) {
      std::vector<int32_t>& c = s.curves[k];
      c[20] = std::bit_cast<int32_t>(-1.0f);
      const int32_t zero = 0, flags[2] = {0, 0};
      int32_t count = 0;
      CRV_APPROX_SEGMENTS(c.data(), s.surface.data(), &zero, &zero, &zero, flags, work.data(), &count, segs.data());
      out[k].count = count;
      if (count > 0) {
        const float* a = segs.data();
        const float* z = segs.data() + 12 * (count - 1);
        out[k].ends[0] = a[0];
        out[k].ends[1] = a[4];
        out[k].ends[2] = z[1];
        out[k].ends[3] = z[5];
      }
    }
  });
}
BENCHMARK(BM_CrvApproxSegments)->Unit(benchmark::kMicrosecond);

void BM_OcctCurve2d(benchmark::State& state) {
  Setup& s = setup();
  timings.run(state, "peer", 4, [&](std::vector<Result>& out) {
    for (int k = 0; k < 4; ++k) {
      double tol = kTol;
      Handle(Geom2d_Curve) c = GeomProjLib::Curve2d(s.peerCurves[k], 0, 1, s.peerSurface, tol);
      if (c.IsNull()) continue;
      const gp_Pnt2d a = c->Value(c->FirstParameter()), z = c->Value(c->LastParameter());
      out[k].count = 1;
      out[k].ends[0] = a.X();
      out[k].ends[1] = a.Y();
      out[k].ends[2] = z.X();
      out[k].ends[3] = z.Y();
    }
  });
}
BENCHMARK(BM_OcctCurve2d)->Unit(benchmark::kMicrosecond);

// The distance of q from the boundary curve k: its nearest orthogonal foot
// or an end.
double FromCurve(int k, const gp_Pnt& q) {
  const Handle(Geom_BezierCurve)& c = setup().peerCurves[size_t(k)];
  GeomAPI_ProjectPointOnCurve foot(q, c, 0, 1);
  double d = std::min(q.Distance(c->Value(0)), q.Distance(c->Value(1)));
  if (foot.NbPoints() > 0) d = std::min(d, foot.LowerDistance());
  return d;
}

// Our records for curve k, made again outside the clock: the largest
// distance of the surface at 50 points of each record's (u, v) cubics from
// the curve.
double OurDistance(int k) {
  Setup& s = setup();
  std::vector<float> work(20000), segs(12 * 400);
  s.surface[26] = std::bit_cast<int32_t>(-1.0f);
  s.curves[size_t(k)][20] = std::bit_cast<int32_t>(-1.0f);
  const int32_t zero = 0, flags[2] = {0, 0};
  int32_t count = 0;
  CRV_APPROX_SEGMENTS(s.curves[size_t(k)].data(), s.surface.data(), &zero, &zero, &zero, flags, work.data(), &count,
                      segs.data());
  double worst = count > 0 ? 0 : 1e30;
  for (int32_t r = 0; r < count; ++r) {
    const float* w = segs.data() + 12 * r;
    for (int i = 0; i <= 50; ++i) {
      // The Hermite cubics (start, end, start tangent, end tangent).
      const double t = i / 50.0, h[4] = {(2 * t - 3) * t * t + 1, (3 - 2 * t) * t * t, ((t - 2) * t + 1) * t,
                                         (t - 1) * t * t};
      const double u = h[0] * w[0] + h[1] * w[1] + h[2] * w[2] + h[3] * w[3];
      const double v = h[0] * w[4] + h[1] * w[5] + h[2] * w[6] + h[3] * w[7];
      worst = std::max(worst, FromCurve(k, s.peerSurface->Value(u, v)));
    }
  }
  return worst;
}

// The peer's curve for curve k, made again: the same at 200 points of it.
double PeerDistance(int k) {
  Setup& s = setup();
  double tol = kTol;
  const Handle(Geom2d_Curve) c = GeomProjLib::Curve2d(s.peerCurves[size_t(k)], 0, 1, s.peerSurface, tol);
  if (c.IsNull()) return 1e30;
  double worst = 0;
  const double a = c->FirstParameter(), b = c->LastParameter();
  for (int i = 0; i <= 200; ++i) {
    const gp_Pnt2d uv = c->Value(a + (b - a) * i / 200.0);
    worst = std::max(worst, FromCurve(k, s.peerSurface->Value(uv.X(), uv.Y())));
  }
  return worst;
}

} // namespace

int main(int argc, char** argv) {
  // The database stays open for the accuracy runs too: they read its
  // tolerance as the timed ones do.
  const bench::ToleranceDatabase db;
  if (!db.open) std::fprintf(stderr, "no model database: the tolerance reads are reported\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!timings.has("ours") || !timings.has("peer")) return 0;
  const auto& o = timings.results("ours");
  const auto& p = timings.results("peer");
  double gap = 0, records = 0, ours = 0, theirs = 0;
  for (int k = 0; k < 4; ++k) {
    records += o[k].count;
    for (int e = 0; e < 4; ++e) gap = std::max(gap, std::fabs(o[k].ends[e] - p[k].ends[e]));
    ours = std::max(ours, OurDistance(k));
    theirs = std::max(theirs, PeerDistance(k));
  }
  std::printf("4 boundary curves: %.2fx GeomProjLib::Curve2d's time (%.1f / %.1f us), %g records, largest end "
              "difference in (u, v) %.2g; largest distance from the curves / tolerance: ours %.3g, Open CASCADE's "
              "%.3g\n",
              timings.seconds("ours") / timings.seconds("peer"), timings.seconds("ours") * 1e6,
              timings.seconds("peer") * 1e6, records, gap, ours / kTol, theirs / kTol);
  return 0;
}
