// Node and element creation through the entry points the model import
// calls: all nodes of a structured hexahedral mesh in one DbFCreateNodes
// call, then one DbFCreateElems call per 8-node hexahedron, then the commit.
// Reports nodes/s, elements/s and the commit time. The argument is the
// element count (a cube of side n^(1/3)); the small one is for profiling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_element_links.h"
#include "db/template/template_description.h"
#include "db/template/template_writers.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"
#include "support/scratch.h"

namespace {

constexpr int32_t kHex8 = 28;
constexpr int32_t kGroup = 1;

using bench::check;
using bench::seconds;

void BM_FemCreate(benchmark::State& state)
{
    // Rounding keeps a cube root that lands just under a whole number from being cut one short:
    // 27000 gives side 30, s = 31 and 29791 nodes. Both counts come from the side, so an argument
    // that is no cube still reports the mesh really made.
    const auto side = static_cast<int32_t>(std::lround(std::cbrt(static_cast<double>(state.range(0)))));
    const int32_t s = side + 1;
    const int32_t nodeCount = s * s * s;
    const int32_t elementCount = side * side * side;
    TemplateDescription description;
    std::string error;
    check(loadTemplateDescription(templateDirectory(), description, error));

    std::vector<float> xyz;
    xyz.reserve(3 * static_cast<size_t>(nodeCount));
    // i runs fastest, then j, then k, so the node at (i, j, k) is number 1 + i + s*j + s*s*k
    // counted from one; the connectivity below rests on this order.
    for (int32_t k = 0; k < s; ++k)
        for (int32_t j = 0; j < s; ++j)
            for (int32_t i = 0; i < s; ++i) xyz.insert(xyz.end(), {float(i), float(j), float(k)});
    const std::vector<int32_t> frames(nodeCount, 0);

    for (auto _ : state) {
        // Each pass fills a new database. The work up to the first clock reading stays out of the
        // counters, though the benchmark's own time includes it.
        const bench::ScratchDir dir("femcreate");
        const std::string path = dir.file("mesh.db");
        Db db;
        check(db.open(path.c_str(), KdfOpenCreate) == KdbResult::Success);
        check(writeTemplateElementTopologies(description, db) == 0);
        KdbRef<Group> group;
        check(Group::insert(group, kGroup, "default_group", &db) == KdbResult::Success);
        DbElemTopoCacheReset();
        dbStoreSetDatabase(&db);
        check(DbRollInRootInfo() == 0);

        std::vector<int32_t> ids(nodeCount, 0);
        int32_t failing = 0;
        auto start = std::chrono::steady_clock::now();
        check(DbFCreateNodes(nodeCount, frames.data(), frames.data(), xyz.data(), kGroup, ids.data(), &failing) == 0);
        const double nodeTime = seconds(start);

        start = std::chrono::steady_clock::now();
        const int32_t kind = 0, geometry = 0, topology = kHex8;
        for (int32_t k = 0; k < side; ++k) {
            for (int32_t j = 0; j < side; ++j) {
                for (int32_t i = 0; i < side; ++i) {
                    // Node ids are worked out from the grid position, not read from ids, so the
                    // nodes must be numbered from 1 in the order of xyz. With s = 101 the first
                    // brick gets 1, 2, 103, 102 and, one layer up, 10202, 10203, 10304, 10303.
                    const int32_t b = 1 + i + s * j + s * s * k;
                    const int32_t nodes[8] = {b, b + 1, b + 1 + s, b + s, b + s * s, b + 1 + s * s,
                                              b + 1 + s + s * s, b + s + s * s};
                    int32_t id = 0;
                    check(DbFCreateElems(1, 8, &topology, &kind, &geometry, nodes, kGroup, &id, &failing) == 0);
                }
            }
        }
        const double elementTime = seconds(start);

        // The commit time covers freeing the node-element links as well as the checkpoint.
        start = std::chrono::steady_clock::now();
        mDbFreeNodeElementLinks();
        check(dbStoreCheckpoint() == 0);
        const double commitTime = seconds(start);

        state.counters["nodes/s"] = nodeCount / nodeTime;
        state.counters["elements/s"] = elementCount / elementTime;
        state.counters["commit_s"] = commitTime;
        state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

        // The store lets go of the database before db is closed, because db lives only for this
        // pass.
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        db.close();
    }
    state.counters["nodes"] = nodeCount;
    state.counters["elements"] = elementCount;
}

// One pass per size (sides 100 and 30): the counters are assigned, not summed, so they hold the
// figures of the last pass.
BENCHMARK(BM_FemCreate)->Arg(1000000)->Arg(27000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
