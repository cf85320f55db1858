// The mesh index and face connectivity that region evaluation on geometry
// asks for once per geometry entity (RegnBuildConnectivity: the node
// evaluator, the face evaluators and the unassociated nodes of each solid
// call it), for E entities on a block of 8-node bricks, beside one build of
// the same index over the mesh alone. Before a build was kept per mesh the
// E calls cost E builds; now they cost one build and E - 1 checks, so the
// time grows with the mesh and hardly with E. Times are processor times of
// this thread, the median of the repetitions; the first build after the
// mesh is made is in both.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/fem/mesh_generation.h"
#include "db/fem/node_element_links.h"
#include "db/results/fem_connect.h"
#include "db/results/fem_index.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "regions/femeval/unassoc_nodes.h"
#include "support/peer_timing.h"
#include "utilities/product/product_identity.h"

namespace {

constexpr int32_t kGroup = 1;
constexpr int32_t kHex8 = 8;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "region_connectivity: %s failed\n", what);
        std::abort();
    }
}

// A new database holding s^3 nodes on the unit grid and (s - 1)^3 bricks.
struct Block {
    std::string dir;
    int32_t nodes = 0, elements = 0;
    explicit Block(int32_t s)
    {
        dir = (std::filesystem::temp_directory_path() / "regnconn.XXXXXX").string();
        check(mkdtemp(dir.data()) != nullptr, "temporary directory");
        const std::string path = dir + "/block.db";
        DbInitProductIdentity();
        check(DbCreateFromTemplate(path.c_str()) == 0, "new database");
        check(DbOpenDatabase(path.c_str()) == 0, "open");
        nodes = s * s * s;
        std::vector<float> xyz(3 * size_t(nodes));
        std::vector<int32_t> ids(static_cast<size_t>(nodes)), frames(static_cast<size_t>(nodes), 0);
        auto node = [s](int32_t i, int32_t j, int32_t k) { return 1 + i + s * j + s * s * k; };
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
        std::vector<int32_t> connectivity, elementIds, topologies(size_t(elements), kHex8), kinds(size_t(elements), 0),
            geometry(size_t(elements), 0);
        connectivity.reserve(8 * size_t(elements));
        for (int32_t k = 0; k < e; ++k)
            for (int32_t j = 0; j < e; ++j)
                for (int32_t i = 0; i < e; ++i) {
                    const int32_t c[8] = {node(i, j, k),         node(i + 1, j, k),         node(i + 1, j + 1, k),
                                          node(i, j + 1, k),     node(i, j, k + 1),         node(i + 1, j, k + 1),
                                          node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
                    connectivity.insert(connectivity.end(), c, c + 8);
                    elementIds.push_back(int32_t(elementIds.size()) + 1);
                }
        check(DbFCreateElems(elements, 8, topologies.data(), kinds.data(), geometry.data(), connectivity.data(),
                             kGroup, elementIds.data(), &failing) == 0,
              "elements");
    }
    ~Block()
    {
        DbCloseDatabase();
        DbResetProductIdentity();
        std::filesystem::remove_all(dir);
    }
};


double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Arguments: grid points a side, geometry entities. The repetitions
// interleave our E calls with the build over the mesh alone.
void BM_RegionConnectivity(benchmark::State& state)
{
    const auto s = static_cast<int32_t>(state.range(0));
    const auto entities = static_cast<int32_t>(state.range(1));
    Block block(s);
    std::vector<double> ours, mesh;
    for (auto _ : state) {
        DbMeshChanged();
        double start = peer::ThreadSeconds();
        for (int32_t i = 0; i < entities; ++i)
            check(RegnBuildConnectivity() == 0, "connectivity");
        ours.push_back(peer::ThreadSeconds() - start);
        start = peer::ThreadSeconds();
        FEMIndexInvalidate();
        check(FEMConnectBuild() == 0, "mesh index");
        mesh.push_back(peer::ThreadSeconds() - start);
    }
    const double o = median(ours), m = median(mesh);
    state.counters["nodes"] = block.nodes;
    state.counters["entities"] = entities;
    state.counters["s_per_call"] = o / entities;
    state.counters["ratio"] = o / m;
    std::printf("region_connectivity %d nodes, %d elements, %d entities: %.3f s (%.2e s a call), mesh alone "
                "%.3f s: %.2fx\n",
                block.nodes, block.elements, entities, o, o / entities, m, o / m);
}

BENCHMARK(BM_RegionConnectivity)
    ->Args({47, 10})
    ->Args({47, 100})
    ->Args({47, 1000})
    ->Args({100, 10})
    ->Args({100, 1000})
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
