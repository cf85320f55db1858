// The native rational B-spline surface (type 43) asked for request 63 (point,
// first and second derivatives, unit normal) on a bicubic of 20 x 20 poles at
// a 200 x 200 grid, row by row, beside Open CASCADE's Geom_BSplineSurface D2
// (with the unit normal formed from its derivatives) on the same surface and
// points in the same run. Prints our time over its time and the accuracy of
// both sides: the largest difference of each vector from a long-double
// evaluation of the same surface, relative to that vector's largest size,
// and the largest such difference between the two sides.
#include <benchmark/benchmark.h>

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "sgm/ugeval/native_records.h"
#include "support/peer_timing.h"
#include "support/reference_bspline.h"

namespace {

constexpr int32_t kPoles = 20, kOrder = 4, kSpans = kPoles - kOrder + 1, kGrid = 200;

struct Surface {
    NativeSurfaceRecord* native = nullptr;
    Handle(Geom_BSplineSurface) outside;
    reference::RationalSurface exact;
};

Surface MakeSurface()
{
    std::mt19937 random(43);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> knots;
    for (int32_t i = 0; i < kPoles + kOrder; ++i)
        knots.push_back(double(std::clamp(i - (kOrder - 1), 0, kSpans)) / kSpans);
    std::vector<std::array<double, 4>> poles;  // x, y, z, weight; row by row in v
    for (int32_t j = 0; j < kPoles; ++j)
        for (int32_t i = 0; i < kPoles; ++i)
            poles.push_back({i + 0.3 * unit(random), j + 0.3 * unit(random), 2 * unit(random),
                             1.0 + 0.25 * unit(random)});

    std::vector<double> w = {2, 43, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int32_t x : {kPoles, kPoles, kOrder, kOrder, 0, 0, kPoles + kOrder, kPoles + kOrder})
        w.push_back(x);
    w.insert(w.end(), knots.begin(), knots.end());
    w.insert(w.end(), knots.begin(), knots.end());
    for (const auto& p : poles)
        w.insert(w.end(), {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]});
    w[2] = double(w.size());
    Surface s;
    int32_t status = 0;
    c_srf_make(w.data(), &status, &s.native);
    if (status != 0)
        std::fprintf(stderr, "native build failed: status %d\n", status);

    TColStd_Array1OfReal values(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int32_t i = 0; i <= kSpans; ++i) {
        values.SetValue(i + 1, double(i) / kSpans);
        mults.SetValue(i + 1, i == 0 || i == kSpans ? kOrder : 1);
    }
    TColgp_Array2OfPnt points(1, kPoles, 1, kPoles);
    TColStd_Array2OfReal weights(1, kPoles, 1, kPoles);
    for (int32_t j = 0; j < kPoles; ++j)
        for (int32_t i = 0; i < kPoles; ++i) {
            const auto& p = poles[j * kPoles + i];
            points.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
            weights.SetValue(i + 1, j + 1, p[3]);
        }
    s.outside = new Geom_BSplineSurface(points, weights, values, values, mults, mults, kOrder - 1, kOrder - 1);
    s.exact = {kPoles, kOrder - 1, kOrder - 1, knots, knots, poles};
    return s;
}

const Surface& TheSurface()
{
    static const Surface surface = MakeSurface();
    return surface;
}

// Off the knot lines, so that the grid is no kinder to either side.
double GridParam(int32_t i) { return (i + 0.5) / kGrid; }

// P, Pu, Pv, N, Puu, Puv, Pvv.
using Result = std::array<double, 21>;

peer::Timings<Result> timings;

template <typename Eval>
void Run(benchmark::State& state, const char* key, Eval eval)
{
    timings.run(state, key, size_t(kGrid) * kGrid, [&](std::vector<Result>& out) {
        for (int32_t j = 0; j < kGrid; ++j)
            for (int32_t i = 0; i < kGrid; ++i)
                eval(GridParam(i), GridParam(j), out[j * kGrid + i]);
    });
}

void BM_NativeBspline(benchmark::State& state)
{
    NativeSurfaceRecord* record = TheSurface().native;
    Run(state, "native", [&](double u, double v, Result& r) {
        NativeSurfaceResult res;
        const double uv[2] = {u, v};
        evsrfe(record, 63, uv, &res);
        std::copy(res.p, res.p + 21, r.begin());
    });
}
BENCHMARK(BM_NativeBspline)->Unit(benchmark::kMicrosecond);

void BM_GeomBSplineSurfaceD2(benchmark::State& state)
{
    const Handle(Geom_BSplineSurface)& s = TheSurface().outside;
    Run(state, "outside", [&](double u, double v, Result& r) {
        gp_Pnt p;
        gp_Vec du, dv, duu, dvv, duv;
        s->D2(u, v, p, du, dv, duu, dvv, duv);
        gp_Vec n = du ^ dv;
        const double len = n.Magnitude();
        if (len >= 1e-10)
            n /= len;
        r = {p.X(),   p.Y(),   p.Z(),   du.X(),  du.Y(),  du.Z(),  dv.X(),  dv.Y(),  dv.Z(),  n.X(),   n.Y(),
             n.Z(),   duu.X(), duu.Y(), duu.Z(), duv.X(), duv.Y(), duv.Z(), dvv.X(), dvv.Y(), dvv.Z()};
    });
}
BENCHMARK(BM_GeomBSplineSurfaceD2)->Unit(benchmark::kMicrosecond);

// The largest difference of each of the seven vectors relative to its
// largest size in b.
double Worst(const std::vector<Result>& a, const std::vector<Result>& b)
{
    double worst = 0;
    for (int32_t q = 0; q < 7; ++q) {
        double diff = 0, size = 1e-300;
        for (size_t k = 0; k < a.size(); ++k)
            for (int32_t c = 0; c < 3; ++c) {
                size = std::max(size, std::fabs(b[k][3 * q + c]));
                diff = std::max(diff, std::fabs(a[k][3 * q + c] - b[k][3 * q + c]));
            }
        worst = std::max(worst, diff / size);
    }
    return worst;
}

// The reference values at the grid, in the layout of a result.
std::vector<Result> Reference()
{
    std::vector<Result> out(size_t(kGrid) * kGrid);
    for (int32_t j = 0; j < kGrid; ++j)
        for (int32_t i = 0; i < kGrid; ++i) {
            const reference::SurfaceDerivatives d =
                reference::Evaluate(TheSurface().exact, GridParam(i), GridParam(j));
            const reference::Vec n = reference::Unit(reference::Cross(d.pu, d.pv));
            const reference::Vec* vectors[] = {&d.p, &d.pu, &d.pv, &n, &d.puu, &d.puv, &d.pvv};
            Result& r = out[size_t(j) * kGrid + i];
            for (int q = 0; q < 7; ++q)
                for (int c = 0; c < 3; ++c)
                    r[size_t(3 * q + c)] = double((*vectors[q])[size_t(c)]);
        }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (timings.has("native") && timings.has("outside")) {
        const std::vector<Result> exact = Reference();
        const auto &ours = timings.results("native"), &theirs = timings.results("outside");
        std::printf("native type 43, request 63: %.2fx Open CASCADE's time; largest relative difference from the "
                    "long-double reference: ours %.3g, Open CASCADE's %.3g; between them %.3g\n",
                    timings.seconds("native") / timings.seconds("outside"), Worst(ours, exact), Worst(theirs, exact),
                    Worst(ours, theirs));
    }
    evsrff(TheSurface().native);
    return 0;
}
