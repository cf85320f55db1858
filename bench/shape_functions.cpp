// Shape-function values of HEX27 and TET10 at 100000 points: the functions
// are selected once, then evaluated point by point. When the build finds
// Gmsh, its Lagrange bases of the same element types run at the same points
// in the same run, and the ratio of the times is printed with the accuracy
// of both sides: the largest error with which the functions' weights of the
// nodes reproduce the polynomials of the element's own space (the quadratic
// monomials) at the points, each side at its own nodes.
#include "feak7/elements.h"

#include <benchmark/benchmark.h>

#ifdef F7_HAVE_GMSH
#include <gmsh.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <array>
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

// Seconds per run of all points, by benchmark and element; and the values
// of the last run, all functions of a point together.
std::map<std::string, double> secondsPerRun;
std::map<std::string, std::vector<double>> lastValues;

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
    lastValues[std::string("ours ") + e.name].assign(values.begin(), values.end());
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
    lastValues[std::string("Gmsh ") + e.name] = basis;
}
BENCHMARK(BM_GmshGetBasisFunctions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// The quadratic monomials of the element's space: x^a y^b z^c with a, b, c
// up to 2 on the cube, of total degree up to 2 on the tetrahedron.
std::vector<std::array<int, 3>> Monomials(bool cube)
{
    std::vector<std::array<int, 3>> m;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 2; ++b)
            for (int c = 0; c <= 2; ++c)
                if (cube || a + b + c <= 2)
                    m.push_back({a, b, c});
    return m;
}

double Monomial(const std::array<int, 3>& m, const double* x)
{
    return std::pow(x[0], m[0]) * std::pow(x[1], m[1]) * std::pow(x[2], m[2]);
}

// Our nodes in natural coordinates: for each function the point of the
// element's lattice (steps of a half) where it is 1.
std::vector<double> OurNodes(const Element& e)
{
    ElemShapeFuncArray functions;
    int32_t count = 0;
    ElemShapeFuncsByName(e.name, &count, functions);
    std::vector<double> nodes(3 * size_t(count), -1);
    std::vector<float> values(static_cast<size_t>(count));
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 2; ++b)
            for (int c = 0; c <= 2; ++c) {
                if (!e.cube && a + b + c > 2)
                    continue;
                const float x = 0.5f * a, y = 0.5f * b, z = 0.5f * c;
                ElemShapeFuncsEval3(count, functions, x, y, z, values.data());
                for (int32_t k = 0; k < count; ++k)
                    if (std::fabs(values[size_t(k)] - 1.0f) < 1e-4f)
                        nodes[3 * size_t(k)] = x, nodes[3 * size_t(k) + 1] = y, nodes[3 * size_t(k) + 2] = z;
            }
    return nodes;
}

#ifdef F7_HAVE_GMSH
// Gmsh's nodes, brought into our natural coordinates.
std::vector<double> GmshNodes(const Element& e)
{
    const int type = gmsh::model::mesh::getElementType(e.cube ? "Hexahedron" : "Tetrahedron", 2, false);
    std::string name;
    int dim = 0, order = 0, count = 0, primary = 0;
    std::vector<double> nodes;
    gmsh::model::mesh::getElementProperties(type, name, dim, order, count, nodes, primary);
    if (e.cube)
        for (double& c : nodes)
            c = 0.5 * (c + 1.0);
    return nodes;
}
#endif

// The largest error of the nodes' weights in reproducing the monomials at
// the points; 1 when a node could not be placed.
double Reproduction(const Element& e, const std::vector<double>& values, const std::vector<double>& nodes)
{
    const std::vector<float> points = naturalPoints(e.cube);
    if (std::find(nodes.begin(), nodes.end(), -1.0) != nodes.end() || values.size() != kPoints * size_t(e.nodes))
        return 1;
    double worst = 0;
    for (const auto& m : Monomials(e.cube)) {
        std::vector<double> atNodes(size_t(e.nodes));
        for (int32_t k = 0; k < e.nodes; ++k)
            atNodes[size_t(k)] = Monomial(m, &nodes[3 * size_t(k)]);
        for (size_t i = 0; i < kPoints; ++i) {
            const double x[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
            double sum = 0;
            for (int32_t k = 0; k < e.nodes; ++k)
                sum += values[i * size_t(e.nodes) + size_t(k)] * atNodes[size_t(k)];
            worst = std::max(worst, std::fabs(sum - Monomial(m, x)));
        }
    }
    return worst;
}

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
    for (const Element& e : kElements) {
        const std::string ours = std::string("ours ") + e.name, peer = std::string("Gmsh ") + e.name;
        const auto o = secondsPerRun.find(ours);
        const auto p = secondsPerRun.find(peer);
        if (o == secondsPerRun.end() || p == secondsPerRun.end() || p->second <= 0)
            continue;
#ifdef F7_HAVE_GMSH
        const double peerError = Reproduction(e, lastValues[peer], GmshNodes(e));
#else
        const double peerError = 0;
#endif
        std::printf("%s at %zu points, ElemShapeFuncsEval3 / Gmsh getBasisFunctions time: %.2f; largest error "
                    "reproducing the quadratic monomials: ours %.3g, Gmsh's %.3g\n",
                    e.name, kPoints, o->second / p->second, Reproduction(e, lastValues[ours], OurNodes(e)),
                    peerError);
    }
#ifdef F7_HAVE_GMSH
    gmsh::finalize();
#endif
    return 0;
}
