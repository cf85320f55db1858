// Curve length and surface area computed afresh on every call (the cache
// word set to -1 before each): CRV_LENGTH on a ParametricCubic and SRF_AREA
// on a ParametricBiCubic beside Open CASCADE's GCPnts_AbscissaPoint::Length
// and BRepGProp::SurfaceProperties of the Bezier curve and face of the same
// poles. The peer's length is asked for with the tolerance 1e-6 (its default
// one misses the true length by about 2e-6 relative on this curve). Prints
// the time ratios and the relative differences of the results.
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

} // namespace

int main(int argc, char** argv) {
  bench::RunWithToleranceDatabase(&argc, argv);
  const std::pair<const char*, const char*> pairs[] = {{"CRV_LENGTH", "GCPnts_AbscissaPoint::Length"},
                                                       {"SRF_AREA", "BRepGProp::SurfaceProperties"}};
  for (const auto& [ours, peer] : pairs) {
    const auto o = secondsPerCall.find(ours), p = secondsPerCall.find(peer);
    if (o == secondsPerCall.end() || p == secondsPerCall.end() || p->second <= 0) continue;
    const double a = results[ours], b = results[peer];
    std::printf("%s / %s time: %.2f (%.2f / %.2f us a call), result %.9g vs %.9g, relative difference %.2g\n",
                ours, peer, o->second / p->second, o->second * 1e6, p->second * 1e6, a, b,
                std::fabs(a - b) / std::fabs(b));
  }
  return 0;
}
