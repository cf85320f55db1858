// Shape-function values of HEX27 and TET10 at 100000 points: the functions
// are selected once, then evaluated point by point. When the build finds
// Gmsh, its Lagrange bases of the same element types run at the same points
// in the same run, and the ratio of the times is printed.
#include "feak7/elements.h"

#include <benchmark/benchmark.h>

#ifdef F7_HAVE_GMSH
#include <gmsh.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kPoints = 100000;

struct Element {
    const char* name;
    int32_t nodes;
    bool cube; // else the tetrahedron
};
const Element kElements[] = {{"HEX27", 27, true}, {"TET10", 10, false}};

// Points inside the element, in our natural coordinates.
std::vector<float> naturalPoints(bool cube)
{
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> p;
    while (p.size() < 3 * kPoints) {
        const float x = unit(random), y = unit(random), z = unit(random);
        if (!cube && x + y + z > 1.0f)
            continue;
        p.insert(p.end(), {x, y, z});
    }
    return p;
}

// Seconds per run of all points, by benchmark and element.
std::map<std::string, double> secondsPerRun;

void record(benchmark::State& state, const std::string& key, std::chrono::steady_clock::time_point from)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    secondsPerRun[key] = s / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
}

void BM_ElemShapeFuncsEval3(benchmark::State& state)
{
    const Element& e = kElements[state.range(0)];
    state.SetLabel(e.name);
    ElemShapeFuncArray functions;
    int32_t count = 0;
    if (ElemShapeFuncsByName(e.name, &count, functions) != 0) {
        state.SkipWithError("selection failed");
        return;
    }
    const std::vector<float> points = naturalPoints(e.cube);
    std::vector<float> values(kPoints * static_cast<size_t>(count));
    const auto from = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < kPoints; ++i)
            ElemShapeFuncsEval3(count, functions, points[3 * i], points[3 * i + 1], points[3 * i + 2],
                                values.data() + i * static_cast<size_t>(count));
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    record(state, std::string("ours ") + e.name, from);
}
BENCHMARK(BM_ElemShapeFuncsEval3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef F7_HAVE_GMSH
void BM_GmshGetBasisFunctions(benchmark::State& state)
{
    const Element& e = kElements[state.range(0)];
    state.SetLabel(e.name);
    // Its cube spans [-1, 1]; its tetrahedron is ours.
    const std::vector<float> points = naturalPoints(e.cube);
    std::vector<double> local(points.begin(), points.end());
    if (e.cube)
        for (double& c : local)
            c = 2.0 * c - 1.0;
    const int type = gmsh::model::mesh::getElementType(e.cube ? "Hexahedron" : "Tetrahedron", 2, false);
    int components = 0, orientations = 0;
    std::vector<double> basis;
    const auto from = std::chrono::steady_clock::now();
    for (auto _ : state) {
        gmsh::model::mesh::getBasisFunctions(type, local, "Lagrange", components, basis, orientations);
        benchmark::DoNotOptimize(basis.data());
        benchmark::ClobberMemory();
    }
    if (basis.size() != kPoints * static_cast<size_t>(e.nodes))
        state.SkipWithError("unexpected basis size");
    record(state, std::string("Gmsh ") + e.name, from);
}
BENCHMARK(BM_GmshGetBasisFunctions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef F7_HAVE_GMSH
    gmsh::initialize(0, nullptr, false);
    gmsh::option::setNumber("General.Terminal", 0);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef F7_HAVE_GMSH
    gmsh::finalize();
#endif
    for (const Element& e : kElements) {
        const auto ours = secondsPerRun.find(std::string("ours ") + e.name);
        const auto peer = secondsPerRun.find(std::string("Gmsh ") + e.name);
        if (ours != secondsPerRun.end() && peer != secondsPerRun.end() && peer->second > 0)
            std::printf("%s at %zu points, ElemShapeFuncsEval3 / Gmsh getBasisFunctions time: %.2f\n", e.name,
                        kPoints, ours->second / peer->second);
    }
    return 0;
}
