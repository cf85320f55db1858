// The nodes of a region of E solids on a block of 8-node bricks, evaluated
// through the region entries (RegnNodeEvalCount: the node evaluator with its
// unassociated-node search per solid, which asks for the mesh index and
// face connectivity), beside the same evaluation of the mesh alone: a
// region naming every brick. The block has s^3 nodes on the unit grid; the
// solids are g^3 boxes tiling it, each holding its bricks, the nodes inside
// a box associated with its solid and the nodes on the boxes' faces left
// unassociated, so that each solid's search finds them. Both regions give
// every node of the block (the counts are printed). Times are this thread's
// processor time, medians of interleaved repetitions; "one build" is the
// time of one build of the index over the mesh, which every solid cost
// before the index was kept per mesh.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/lbc.h"
#include "db/fem/fem_create.h"
#include "db/results/fem_connect.h"
#include "db/results/fem_index.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "regions/femeval/region_entries.h"
#include "support/peer_timing.h"
#include "support/geometry_records_builder.h"
#include "utilities/product/product_identity.h"

namespace {

constexpr int32_t kGroup = 1;
constexpr int32_t kHex8 = 8;
constexpr int32_t kDisplacement = 6;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "region_eval: %s failed\n", what);
        std::abort();
    }
}

// s^3 nodes, (s - 1)^3 bricks, g^3 solids; a Load/BC on the solids and one
// on every brick.
struct Model {
    std::string dir;
    int32_t s = 0, g = 0, nodes = 0, elements = 0, onSolids = 0, onMesh = 0;
    // First brick index of box m along an axis (m = g: one past the last).
    int32_t start(int32_t m) const { return (m * (s - 1) + g - 1) / g; }
    int32_t boxOf(int32_t i) const { return i * g / (s - 1); }

    Model(int32_t side, int32_t boxes) : s(side), g(boxes)
    {
        dir = (std::filesystem::temp_directory_path() / "regneval.XXXXXX").string();
        check(mkdtemp(dir.data()) != nullptr, "temporary directory");
        const std::string path = dir + "/block.db";
        DbInitProductIdentity();
        check(DbCreateFromTemplate(path.c_str()) == 0, "new database");
        check(DbOpenDatabase(path.c_str()) == 0, "open");
        f7test::GeometryRecordsBuilder geometry;
        std::vector<int32_t> solids;
        for (int32_t mz = 0; mz < g; ++mz)
            for (int32_t my = 0; my < g; ++my)
                for (int32_t mx = 0; mx < g; ++mx) {
                    const f7test::GeometryRecordsBuilder::P lo{float(start(mx)), float(start(my)), float(start(mz))},
                        hi{float(start(mx + 1)), float(start(my + 1)), float(start(mz + 1))};
                    solids.push_back(geometry.box(lo, hi).solid);
                }
        check(geometry.failure().empty(), "geometry");
        auto node = [this](int32_t i, int32_t j, int32_t k) { return 1 + i + s * j + s * s * k; };
        nodes = s * s * s;
        std::vector<float> xyz(3 * size_t(nodes));
        std::vector<int32_t> ids(static_cast<size_t>(nodes)), frames(static_cast<size_t>(nodes), 0);
        for (int32_t k = 0; k < s; ++k)
            for (int32_t j = 0; j < s; ++j)
                for (int32_t i = 0; i < s; ++i) {
                    const size_t n = size_t(node(i, j, k) - 1);
                    ids[n] = int32_t(n) + 1;
                    xyz[3 * n] = float(i);
                    xyz[3 * n + 1] = float(j);
                    xyz[3 * n + 2] = float(k);
                }
        int32_t failing = 0;
        check(DbFCreateNodes(nodes, frames.data(), frames.data(), xyz.data(), kGroup, ids.data(), &failing) == 0,
              "nodes");
        const int32_t e = s - 1;
        elements = e * e * e;
        std::vector<int32_t> connectivity, elementIds, topologies(size_t(elements), kHex8),
            kinds(size_t(elements), 4), owners;
        connectivity.reserve(8 * size_t(elements));
        for (int32_t k = 0; k < e; ++k)
            for (int32_t j = 0; j < e; ++j)
                for (int32_t i = 0; i < e; ++i) {
                    const int32_t c[8] = {node(i, j, k),         node(i + 1, j, k),
                                          node(i + 1, j + 1, k), node(i, j + 1, k),
                                          node(i, j, k + 1),     node(i + 1, j, k + 1),
                                          node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
                    connectivity.insert(connectivity.end(), c, c + 8);
                    elementIds.push_back(int32_t(elementIds.size()) + 1);
                    owners.push_back(solids[size_t(boxOf(i) + g * boxOf(j) + g * g * boxOf(k))]);
                }
        check(DbFCreateElems(elements, 8, topologies.data(), kinds.data(), owners.data(), connectivity.data(),
                             kGroup, elementIds.data(), &failing) == 0,
              "elements");
        // A node strictly inside a box belongs to its solid.
        auto inside = [this](int32_t i, int32_t* m) {
            if (i == 0 || i == s - 1) return false;
            *m = boxOf(std::min(i, s - 2));
            return i != start(*m);
        };
        for (int32_t k = 0; k < s; ++k)
            for (int32_t j = 0; j < s; ++j)
                for (int32_t i = 0; i < s; ++i) {
                    int32_t mx = 0, my = 0, mz = 0;
                    if (inside(i, &mx) && inside(j, &my) && inside(k, &mz))
                        geometry.associate(node(i, j, k), 4, solids[size_t(mx + g * my + g * g * mz)]);
                }
        check(geometry.failure().empty(), "node associations");
        onSolids = lbc("solids", std::vector<int32_t>(solids.size(), 4), solids);
        onMesh = lbc("mesh", std::vector<int32_t>(elementIds.size(), 124), elementIds);
    }
    static int32_t lbc(const char* name, const std::vector<int32_t>& kinds, const std::vector<int32_t>& ids)
    {
        const int32_t dims[3] = {0, 0, 0};
        int32_t id = 0;
        check(DbCreateLbc_New(name, 1, kDisplacement, dims, 0, -1, 1.0, nullptr, 1, 1, 0, 0, &id) == 0, "Load/BC");
        check(DbCreateBulkLbcAppRegion_New(id, 1, int32_t(ids.size()), kinds.data(), ids.data(), nullptr) == 0,
              "region");
        return id;
    }
    ~Model()
    {
        LbcRegnResetEvaluators();
        DbCloseDatabase();
        DbResetProductIdentity();
        std::filesystem::remove_all(dir);
    }
};

// The region's node count with its time; the evaluators start afresh.
int32_t evaluate(int32_t lbcId, double* seconds)
{
    LbcRegnResetEvaluators();
    int32_t count = -1;
    const double start = peer::ThreadSeconds();
    check(RegnNodeEvalCount(lbcId, 1, &count) == 0, "node evaluation");
    *seconds = peer::ThreadSeconds() - start;
    return count;
}

// Arguments: grid points a side, boxes a side.
void BM_RegionOfSolids(benchmark::State& state)
{
    const Model m(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    std::vector<double> ours, mesh, build;
    int32_t onSolids = 0, onMesh = 0;
    for (auto _ : state) {
        double t = 0;
        onSolids = evaluate(m.onSolids, &t);
        ours.push_back(t);
        onMesh = evaluate(m.onMesh, &t);
        mesh.push_back(t);
        const double start = peer::ThreadSeconds();
        FEMIndexInvalidate();
        check(FEMConnectBuild() == 0, "mesh index");
        build.push_back(peer::ThreadSeconds() - start);
    }
    const int32_t entities = m.g * m.g * m.g;
    const double o = peer::Median(ours), a = peer::Median(mesh), b = peer::Median(build);
    state.counters["nodes"] = m.nodes;
    state.counters["solids"] = entities;
    state.counters["ratio"] = o / a;
    std::printf("region_eval %d nodes, %d bricks, %d solids: %.3f s (%d nodes); mesh alone %.3f s (%d nodes): "
                "%.2fx; one build %.3f s, %d builds %.1f s\n",
                m.nodes, m.elements, entities, o, onSolids, a, onMesh, o / a, b, entities, b * entities);
}

BENCHMARK(BM_RegionOfSolids)
    ->Args({47, 3})
    ->Args({47, 6})
    ->Args({47, 10})
    ->Args({100, 3})
    ->Args({100, 6})
    ->Args({100, 10})
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
