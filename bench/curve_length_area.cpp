// Curve length and surface area computed afresh on every call (the cache
// word set to -1 before each): CRV_LENGTH on a ParametricCubic and SRF_AREA
// on a ParametricBiCubic beside Open CASCADE's GCPnts_AbscissaPoint::Length
// and BRepGProp::SurfaceProperties of the Bezier curve and face of the same
// poles. The peer's length is asked for with the tolerance 1e-6 (its default
// one misses the true length by about 2e-6 relative on this curve). Prints
// the time ratios, both results and the accuracy of each side: its relative
// difference from the length and area integrated in long double with a
// composite Gauss-Legendre rule on the curve and surface of the given poles.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "support/reference_quadrature.h"
#include "support/tolerance_database.h"

namespace {

constexpr int kCalls = 1000;
constexpr double kCurvePoles[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}};

double SurfacePole(int c, int i, int j) {
  const double x[3] = {i * 1.0 + 0.1 * j, j * 1.2, 0.3 * (i - 1.5) * (j - 1.5) + 0.2 * (i == j)};
  return x[c];
}

std::vector<int32_t> Header(int32_t type, int32_t words) {
  std::vector<int32_t> b(words, 0);
  b[0] = type;
  b[5] = words + 1;
  for (int i = 0; i < 3; ++i) b[6 + 5 * i] = std::bit_cast<int32_t>(1.0f);
  for (int k = 0; k < (words == 21 ? 1 : 2); ++k) b[19 + 2 * k] = std::bit_cast<int32_t>(1.0f);
  return b;
}

struct Setup {
  std::vector<int32_t> curveBlob, surfaceBlob;
  Handle(Geom_BezierCurve) curve;
  TopoDS_Face face;

  Setup() {
    curveBlob = Header(111, 21);
    TColgp_Array1OfPnt poles(1, 4);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k) curveBlob.push_back(std::bit_cast<int32_t>(static_cast<float>(kCurvePoles[k][c])));
    curveBlob[1] = static_cast<int32_t>(curveBlob.size());
    for (int k = 0; k < 4; ++k) poles.SetValue(k + 1, gp_Pnt(kCurvePoles[k][0], kCurvePoles[k][1], kCurvePoles[k][2]));
    curve = new Geom_BezierCurve(poles);

    surfaceBlob = Header(1009, 27);
    TColgp_Array2OfPnt net(1, 4, 1, 4);
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          surfaceBlob.push_back(std::bit_cast<int32_t>(static_cast<float>(SurfacePole(c, i, j))));
    surfaceBlob[1] = static_cast<int32_t>(surfaceBlob.size());
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        net.SetValue(i + 1, j + 1, gp_Pnt(SurfacePole(0, i, j), SurfacePole(1, i, j), SurfacePole(2, i, j)));
    face = BRepBuilderAPI_MakeFace(new Geom_BezierSurface(net), 1e-7);
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

std::map<std::string, double> secondsPerCall;
std::map<std::string, double> results;

void record(benchmark::State& state, const std::string& key, std::chrono::steady_clock::time_point from,
            double value) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  secondsPerCall[key] = s / static_cast<double>(state.iterations() * kCalls);
  results[key] = value;
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_CrvLength(benchmark::State& state) {
  std::vector<int32_t> blob = setup().curveBlob;
  float length = 0;
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      blob[20] = std::bit_cast<int32_t>(-1.0f);
      CRV_LENGTH(blob.data(), &length);
      benchmark::DoNotOptimize(length);
    }
  record(state, "CRV_LENGTH", from, length);
}
BENCHMARK(BM_CrvLength)->Unit(benchmark::kMicrosecond);

void BM_OcctCurveLength(benchmark::State& state) {
  const GeomAdaptor_Curve adaptor(setup().curve);
  double length = 0;
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      length = GCPnts_AbscissaPoint::Length(adaptor, 1e-6);
      benchmark::DoNotOptimize(length);
    }
  record(state, "GCPnts_AbscissaPoint::Length", from, length);
}
BENCHMARK(BM_OcctCurveLength)->Unit(benchmark::kMicrosecond);

void BM_SrfArea(benchmark::State& state) {
  std::vector<int32_t> blob = setup().surfaceBlob;
  float area = 0;
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      blob[26] = std::bit_cast<int32_t>(-1.0f);
      area = SRF_AREA(blob.data());
      benchmark::DoNotOptimize(area);
    }
  record(state, "SRF_AREA", from, area);
}
BENCHMARK(BM_SrfArea)->Unit(benchmark::kMicrosecond);

void BM_OcctSurfaceArea(benchmark::State& state) {
  const TopoDS_Face& face = setup().face;
  double area = 0;
  const auto from = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(face, props);
      area = props.Mass();
      benchmark::DoNotOptimize(area);
    }
  record(state, "BRepGProp::SurfaceProperties", from, area);
}
BENCHMARK(BM_OcctSurfaceArea)->Unit(benchmark::kMicrosecond);

// The cubic Bezier of four poles and its first derivative at t, in long
// double; poles p(k, c) for k = 0 .. 3.
template <typename Pole>
void Bezier(Pole p, long double t, long double* point, long double* derivative) {
  const long double r = 1 - t, b[4] = {r * r * r, 3 * t * r * r, 3 * t * t * r, t * t * t},
                    d[3] = {3 * r * r, 6 * t * r, 3 * t * t};
  for (int c = 0; c < 3; ++c) {
    point[c] = derivative[c] = 0;
    for (int k = 0; k < 4; ++k) point[c] += b[k] * p(k, c);
    for (int k = 0; k < 3; ++k) derivative[c] += d[k] * (p(k + 1, c) - p(k, c));
  }
}

long double Norm(const long double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

long double ReferenceLength() {
  return reference::Integral(
      [](long double t) {
        long double p[3], d[3];
        Bezier([](int k, int c) { return static_cast<long double>(kCurvePoles[k][c]); }, t, p, d);
        return Norm(d);
      },
      256);
}

// The area of the bicubic patch: |Pu x Pv| over the unit square, Pu from the
// rows of poles at v and Pv from the columns at u.
long double ReferenceArea() {
  return reference::Integral2(
      [](long double u, long double v) {
        long double rows[4][3], columns[4][3], p[3], pu[3], pv[3], d[3];
        for (int j = 0; j < 4; ++j)
          Bezier([j](int i, int c) { return static_cast<long double>(SurfacePole(c, i, j)); }, u, rows[j], d);
        for (int i = 0; i < 4; ++i)
          Bezier([i](int j, int c) { return static_cast<long double>(SurfacePole(c, i, j)); }, v, columns[i], d);
        Bezier([&rows](int j, int c) { return rows[j][c]; }, v, p, pv);
        Bezier([&columns](int i, int c) { return columns[i][c]; }, u, p, pu);
        const long double n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2],
                                  pu[0] * pv[1] - pu[1] * pv[0]};
        return Norm(n);
      },
      64);
}

} // namespace

int main(int argc, char** argv) {
  bench::RunWithToleranceDatabase(&argc, argv);
  const struct {
    const char *ours, *peer;
    long double exact;
  } pairs[] = {{"CRV_LENGTH", "GCPnts_AbscissaPoint::Length", ReferenceLength()},
               {"SRF_AREA", "BRepGProp::SurfaceProperties", ReferenceArea()}};
  for (const auto& [ours, peer, exact] : pairs) {
    const auto o = secondsPerCall.find(ours), p = secondsPerCall.find(peer);
    if (o == secondsPerCall.end() || p == secondsPerCall.end() || p->second <= 0) continue;
    const double a = results[ours], b = results[peer];
    const long double reference = exact;
    const auto error = [reference](double x) { return double(std::fabs(x - reference) / reference); };
    std::printf("%s / %s time: %.2f (%.2f / %.2f us a call), result %.9g vs %.9g (reference %.12Lg), relative "
                "error: ours %.2g, Open CASCADE's %.2g\n",
                ours, peer, o->second / p->second, o->second * 1e6, p->second * 1e6, a, b, exact, error(a),
                error(b));
  }
  return 0;
}
