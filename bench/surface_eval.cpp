// Surface evaluation at request 2 (point, normal, first and pure second
// derivatives) of a PlacedSphere (radius 2.9) and a PlacedTorus (radii 2.9
// and 0.71) blob (their frame in the type data, away from the origin and
// tilted off the coordinate axes) over a 100 x 100 parameter grid, beside Open CASCADE's D2 of the
// same surfaces in the same frame at the same points, same run. Prints our
// processor time over its time and the largest difference of the point and
// of each derivative (in our normalised parameters) relative to that
// vector's largest size over the grid: the accuracy of both sides, since
// either evaluates the closed form in double precision from the frame stored
// in single precision (ours takes its axes as stored, the peer makes them
// exactly orthonormal, which is most of the difference). The worst of the
// two last. Each ratio is of the medians of five rounds run in a random
// order.
#include <bit>
#include <benchmark/benchmark.h>

#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/peer_timing.h"
#include "sgm/utilities/blob_words.h"
#include "sgm/eval/geometry_eval.h"

namespace {

constexpr int kGrid = 100;
constexpr double kTwoPi = 6.283185307179586;

// The placement: axes X, Y, Z as the matrix's columns, and an origin away
// from it; the axis along no coordinate axis. Both sides take it as the
// blob stores it, in single precision.
struct Frame {
    double o[3], x[3], y[3], z[3];
    Frame()
    {
        const gp_Dir axis(0.3, -0.5, 0.81);
        const gp_Dir ref = gp_Dir(axis.Crossed(gp_Dir(0.9, 0.4, 0.1)).Crossed(axis));
        const gp_Dir side = axis.Crossed(ref);
        const gp_XYZ from[4] = {gp_XYZ(1.3, -0.7, 2.1), ref.XYZ(), side.XYZ(), axis.XYZ()};
        double* to[4] = {o, x, y, z};
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 3; ++c) {
                to[k][c] = float(from[k].Coord(c + 1));
            }
        }
    }
    gp_Ax3 ax3() const { return gp_Ax3(gp_Pnt(o[0], o[1], o[2]), gp_Dir(z[0], z[1], z[2]), gp_Dir(x[0], x[1], x[2])); }
};

// Radii that are not powers of two.
constexpr double kSphere = 2.9, kMajor = 2.9, kMinor = 0.71;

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

// P, Pu, Pv, Puu, Pvv in our normalised parameters.
using Result = std::array<double, 15>;
peer::Timings<Result> timings;

double GridParam(int i) { return i / (kGrid - 1.0); }

void runBlob(benchmark::State& state, const std::string& key, const std::vector<int32_t>& b)
{
    timings.run(state, key, size_t(kGrid) * kGrid, [&](std::vector<Result>& out) {
        double r[kSurfaceEvalDoubles];
        int32_t st = 0;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                SgmEvalSurfaceD(b.data(), GridParam(i), GridParam(j), 2, r, &st);
                Result& o = out[size_t(i) * kGrid + j];
                for (int k = 0; k < 3; ++k) {
                    o[k] = r[kSrfP + k];
                    o[3 + k] = r[kSrfPu + k];
                    o[6 + k] = r[kSrfPv + k];
                    o[9 + k] = r[kSrfPuu + k];
                    o[12 + k] = r[kSrfPvv + k];
                }
            }
        }
    });
}

// The peer at (u0 + lu a, v0 + lv b), or at (v0 + lv b, u0 + lu a) when
// exchanged, for the grid's (a, b); its derivatives taken to ours.
void runPeer(benchmark::State& state, const std::string& key, const Handle(Geom_Surface) & s, double u0, double lu,
             double v0, double lv, bool exchanged = false)
{
    timings.run(state, key, size_t(kGrid) * kGrid, [&](std::vector<Result>& out) {
        gp_Pnt p;
        gp_Vec du, dv, duu, dvv, duv;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                const double a = u0 + lu * GridParam(i), b = v0 + lv * GridParam(j);
                s->D2(exchanged ? b : a, exchanged ? a : b, p, du, dv, duu, dvv, duv);
                const gp_Vec &pu = exchanged ? dv : du, &pv = exchanged ? du : dv;
                const gp_Vec &puu = exchanged ? dvv : duu, &pvv = exchanged ? duu : dvv;
                out[size_t(i) * kGrid + j] = {p.X(),
                                              p.Y(),
                                              p.Z(),
                                              lu * pu.X(),
                                              lu * pu.Y(),
                                              lu * pu.Z(),
                                              lv * pv.X(),
                                              lv * pv.Y(),
                                              lv * pv.Z(),
                                              lu * lu * puu.X(),
                                              lu * lu * puu.Y(),
                                              lu * lu * puu.Z(),
                                              lv * lv * pvv.X(),
                                              lv * lv * pvv.Y(),
                                              lv * lv * pvv.Z()};
            }
        }
    });
}

void BM_SphereBlob(benchmark::State& state)
{
    runBlob(state, "sphere", blob(1040, {float(kSphere)}, float(kTwoPi), float(-kTwoPi / 4), float(kTwoPi / 4)));
}

void BM_SpherePeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_SphericalSurface(Frame().ax3(), float(kSphere));
    runPeer(state, "sphere peer", s, 0, kTwoPi, -kTwoPi / 4, kTwoPi / 2);
}

void BM_TorusBlob(benchmark::State& state)
{
    runBlob(state, "torus", blob(1041, {float(kMajor), float(kMinor)}, float(kTwoPi), 0, float(kTwoPi)));
}

void BM_TorusPeer(benchmark::State& state)
{
    Handle(Geom_Surface) s = new Geom_ToroidalSurface(Frame().ax3(), float(kMajor), float(kMinor));
    // The blob's u runs around the tube and its v backwards around the axis.
    runPeer(state, "torus peer", s, 0, kTwoPi, 0, -kTwoPi, true);
}

BENCHMARK(BM_SphereBlob);
BENCHMARK(BM_SpherePeer);
BENCHMARK(BM_TorusBlob);
BENCHMARK(BM_TorusPeer);

// The largest difference of each of the five vectors relative to its largest
// size over the grid.
double Worst(const std::vector<Result>& a, const std::vector<Result>& b)
{
    double worst = 0;
    for (int q = 0; q < 5; ++q) {
        double diff = 0, size = 1e-300;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                size = std::max(size, std::fabs(b[i][3 * q + c]));
                diff = std::max(diff, std::fabs(a[i][3 * q + c] - b[i][3 * q + c]));
            }
        }
        worst = std::max(worst, diff / size);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    peer::InitializeInterleaved(argc, argv, 5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double worstRatio = 0;
    std::string worst;
    for (const std::string who : {"sphere", "torus"}) {
        const std::string peer = who + " peer";
        if (!timings.has(who) || !timings.has(peer)) {
            continue;
        }
        const double ratio = timings.median(who) / timings.median(peer);
        std::printf("%s at request 2: %.2fx Open CASCADE's D2 time; largest difference of P and its derivatives "
                    "%.3g of each vector's size, either side\n",
                    who.c_str(), ratio, Worst(timings.results(who), timings.results(peer)));
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worst = who;
        }
    }
    if (!worst.empty()) {
        std::printf("worst: %s, %.2fx\n", worst.c_str(), worstRatio);
    }
    return 0;
}
