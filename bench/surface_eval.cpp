// Surface evaluation at request 2 (point, normal, first and pure second
// derivatives) of a PlacedSphere and a PlacedTorus blob (their frame in the
// type data) over a 100 x 100 parameter grid, beside Open CASCADE's D2 of the
// same surfaces in the same frame at the same points.
#include <bit>
#include <benchmark/benchmark.h>

#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <vector>

#include "sgm/utilities/blob_words.h"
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

// A blob of the type with its own parameter ranges; the tail's values
// before the frame, then the frame.
std::vector<int32_t> blob(int32_t type, std::initializer_list<float> values, float uEnd, float vStart, float vEnd)
{
    std::vector<int32_t> b(27, 0);
    b[0] = type;
    b[5] = 28;
    for (int r = 0; r < 3; ++r) {
        SetBlobReal(b.data(), 6 + 5 * r, 1.0f);
    }
    SetBlobReal(b.data(), 19, uEnd);
    SetBlobReal(b.data(), 20, vStart);
    SetBlobReal(b.data(), 21, vEnd);
    SetBlobReal(b.data(), 26, -1);
    for (const float t : values) {
        b.push_back(std::bit_cast<int32_t>(t));
    }
    const Frame f;
    for (const double* v : {f.o, f.x, f.y, f.z}) {
        for (int k = 0; k < 3; ++k) {
            b.push_back(std::bit_cast<int32_t>(float(v[k])));
        }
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

// The peer at (u0 + lu a, v0 + lv b), or at (v0 + lv b, u0 + lu a) when
// exchanged, for the grid's (a, b).
void runPeer(benchmark::State& state, const Handle(Geom_Surface) & s, double u0, double lu, double v0, double lv,
             bool exchanged = false)
{
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    for (auto _ : state) {
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                const double a = u0 + lu * (i / (kGrid - 1.0)), b = v0 + lv * (j / (kGrid - 1.0));
                s->D2(exchanged ? b : a, exchanged ? a : b, p, du, dv, duu, dvv, duv);
                benchmark::DoNotOptimize(p);
                benchmark::DoNotOptimize(duv);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void BM_SphereBlob(benchmark::State& state)
{
    runBlob(state, blob(1040, {2.0f}, float(kTwoPi), float(-kTwoPi / 4), float(kTwoPi / 4)));
}

void BM_SpherePeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_SphericalSurface(Frame().ax3(), 2.0);
    runPeer(state, s, 0, kTwoPi, -kTwoPi / 4, kTwoPi / 2);
}

void BM_TorusBlob(benchmark::State& state)
{
    runBlob(state, blob(1041, {3.0f, 1.0f}, float(kTwoPi), 0, float(kTwoPi)));
}

void BM_TorusPeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_ToroidalSurface(Frame().ax3(), 3.0, 1.0);
    // The blob's u runs around the tube and its v backwards around the axis.
    runPeer(state, s, 0, kTwoPi, 0, -kTwoPi, true);
}

BENCHMARK(BM_SphereBlob);
BENCHMARK(BM_SpherePeer);
BENCHMARK(BM_TorusBlob);
BENCHMARK(BM_TorusPeer);

} // namespace

BENCHMARK_MAIN();
