// Surface evaluation at request 2 (point, normal, first and pure second
// derivatives) of a placed sphere and a placed torus blob over a 100 x 100
// parameter grid, beside Open CASCADE's D2 of the same surfaces.
#include <benchmark/benchmark.h>

#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <vector>

#include "sgm/db/blob_words.h"
#include "sgm/eval/geometry_eval.h"

namespace {

constexpr int kGrid = 100;
constexpr double kTwoPi = 6.283185307179586;

// The placement: axes X, Y, Z as the matrix's columns, and an origin.
struct Frame {
    double o[3] = {1, -2, 0.5};
    double x[3] = {0.6, 0.8, 0};
    double y[3] = {-0.8, 0.6, 0};
    double z[3] = {0, 0, 1};
    gp_Ax3 ax3() const { return gp_Ax3(gp_Pnt(o[0], o[1], o[2]), gp_Dir(z[0], z[1], z[2]), gp_Dir(x[0], x[1], x[2])); }
};

std::vector<int32_t> blob(int32_t type, std::initializer_list<float> tail, float uEnd, float vStart, float vEnd)
{
    std::vector<int32_t> b(27, 0);
    b[0] = type;
    b[3] = 1;
    b[5] = 28;
    const Frame f;
    for (int r = 0; r < 3; ++r) {
        sgmSetWordFloat(b.data(), 6 + 4 * r, float(f.x[r]));
        sgmSetWordFloat(b.data(), 7 + 4 * r, float(f.y[r]));
        sgmSetWordFloat(b.data(), 8 + 4 * r, float(f.z[r]));
        sgmSetWordFloat(b.data(), 9 + 4 * r, float(f.o[r]));
    }
    sgmSetWordFloat(b.data(), 19, uEnd);
    sgmSetWordFloat(b.data(), 20, vStart);
    sgmSetWordFloat(b.data(), 21, vEnd);
    sgmSetWordFloat(b.data(), 26, -1);
    for (const float t : tail) {
        b.push_back(sgmFloatBits(t));
    }
    b[1] = static_cast<int32_t>(b.size());
    return b;
}

void runBlob(benchmark::State& state, const std::vector<int32_t>& b)
{
    double r[kSurfaceEvalDoubles];
    int32_t st = 0;
    for (auto _ : state) {
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                SgmEvalSurfaceD(b.data(), i / (kGrid - 1.0), j / (kGrid - 1.0), 2, r, &st);
                benchmark::DoNotOptimize(r);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void runPeer(benchmark::State& state, const Handle(Geom_Surface) & s, double u0, double lu, double v0, double lv)
{
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    for (auto _ : state) {
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                s->D2(u0 + lu * (i / (kGrid - 1.0)), v0 + lv * (j / (kGrid - 1.0)), p, du, dv, duu, dvv, duv);
                benchmark::DoNotOptimize(p);
                benchmark::DoNotOptimize(duv);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void BM_SphereBlob(benchmark::State& state)
{
    runBlob(state, blob(1032, {2.0f}, float(kTwoPi), float(-kTwoPi / 4), float(kTwoPi / 4)));
}

void BM_SpherePeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_SphericalSurface(Frame().ax3(), 2.0);
    runPeer(state, s, 0, kTwoPi, -kTwoPi / 4, kTwoPi / 2);
}

void BM_TorusBlob(benchmark::State& state)
{
    runBlob(state, blob(1016, {3.0f, 1.0f, 0, float(kTwoPi), 0, float(kTwoPi)}, 1, 0, 1));
}

void BM_TorusPeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_ToroidalSurface(Frame().ax3(), 3.0, 1.0);
    runPeer(state, s, 0, kTwoPi, 0, kTwoPi);
}

BENCHMARK(BM_SphereBlob);
BENCHMARK(BM_SpherePeer);
BENCHMARK(BM_TorusBlob);
BENCHMARK(BM_TorusPeer);

} // namespace

BENCHMARK_MAIN();
