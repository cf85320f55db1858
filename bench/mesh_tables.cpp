// Nodes and 8-node elements of a structured hexahedral mesh created in the
// store's node and element tables the way the element creation fills them
// (record, node list, node-to-element counts), then committed. Reports
// nodes/s, elements/s, the commit time, the database file size and the time
// of building the node-to-element links afterwards. The
// argument is the element count (a cube of side n^(1/3)); the small one is
// for profiling.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/fem/element_table.h"
#include "db/fem/node_element_links.h"
#include "db/fem/node_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"

namespace {

constexpr int32_t kHex8 = 9;

// Uses steady_clock, which no clock adjustment can move backwards, so an interval is never
// negative.
double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Numbers the nodes from 1 with i fastest, then j, then k, so the node at (i, j, k) has id 1 + i +
// s*j + s*s*k. createElements computes its corners from this same formula, so the loop order here
// must not change alone.
void createNodes(int32_t side)
{
    const int32_t s = side + 1;
    int32_t id = 0;
    for (int32_t k = 0; k < s; ++k) {
        for (int32_t j = 0; j < s; ++j) {
            for (int32_t i = 0; i < s; ++i) {
                DbNodeRecord* node = mDbCreateNode(++id);
                if (node == nullptr) {
                    std::abort();
                }
                node->x = i;
                node->y = j;
                node->z = k;
                node->visible = 1;
            }
        }
    }
}

// Needs createNodes to have run with the same side, since each corner is looked up by its id and a
// failed lookup aborts.
void createElements(int32_t side)
{
    const int32_t s = side + 1;
    int32_t id = 0;
    for (int32_t k = 0; k < side; ++k) {
        for (int32_t j = 0; j < side; ++j) {
            for (int32_t i = 0; i < side; ++i) {
                // With side 2, s is 3; the element at i = 1, j = 0, k = 1 has base 11 and nodes
                // 11, 12, 15, 14 on the lower face, then 20, 21, 24, 23 above them. Each face is
                // walked around its edge, not row by row.
                const int32_t base = 1 + i + s * j + s * s * k;
                const int32_t nodes[8] = {base,         base + 1,         base + 1 + s,         base + s,
                                          base + s * s, base + 1 + s * s, base + 1 + s + s * s, base + s + s * s};
                DbPersistentPtr element{};
                DbPersistentPtr list{};
                void* address = nullptr;
                // The list takes 64 bytes: eight node pointers of 8 bytes each.
                if (mDbCreateElement(++id, &element) != 0 || dbMalloc(0, 8 * 8, &list) != 0 ||
                    dbAddressForWrite(list, &address) != 0) {
                    std::abort();
                }
                auto* slots = static_cast<DbPersistentPtr*>(address);
                // The list holds persistent pointers to the node records, not node ids.
                for (int32_t n = 0; n < 8; ++n) {
                    if (mDbLookupNodeKeyId(nodes[n], &slots[n]) != 0) {
                        std::abort();
                    }
                }
                // address is reused for the element record; slots keeps the list's address, which
                // the last loop still reads.
                if (dbAddressForWrite(element, &address) != 0) {
                    std::abort();
                }
                auto* e = static_cast<DbElementRecord*>(address);
                e->topology = kHex8;
                e->shape = 8;
                e->nodeCount = 8;
                e->visible = 1;
                e->nodes = list;
                // Takes the pointers already in the list, which saves a second lookup of each
                // node. An inner node is reached from eight elements, a corner of the cube from
                // one.
                for (int32_t n = 0; n < 8; ++n) {
                    if (mDbAddElementToNode(slots[n], id) != 0) {
                        std::abort();
                    }
                }
            }
        }
    }
}

void BM_MeshTables(benchmark::State& state)
{
    // The cube root may come out just under a whole number, so it is rounded, not truncated. A
    // count that is no cube gives the nearest side: 30000 gives 31, hence 29791 elements.
    const auto side = static_cast<int32_t>(std::lround(std::cbrt(static_cast<double>(state.range(0)))));
    // The cast comes first so that the whole product is formed in 64 bits. Side 100 gives 1030301
    // nodes.
    const int64_t nodeCount = static_cast<int64_t>(side + 1) * (side + 1) * (side + 1);
    const int64_t elementCount = static_cast<int64_t>(side) * side * side;
    for (auto _ : state) {
        // mkdtemp writes the final name over the X characters in place, so dir must be a
        // modifiable string and path can be formed only afterwards.
        std::string dir = (std::filesystem::temp_directory_path() / "meshbench.XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr) {
            std::abort();
        }
        const std::string path = dir + "/mesh.db";
        Db db;
        if (db.open(path.c_str(), KdfOpenCreate) != KdbResult::Success) {
            std::abort();
        }
        // The table calls take no database argument, so the store is given this one before any of
        // them runs.
        dbStoreSetDatabase(&db);
        if (DbRollInRootInfo() != 0) {
            std::abort();
        }

        auto start = std::chrono::steady_clock::now();
        createNodes(side);
        const double nodeTime = seconds(start);
        start = std::chrono::steady_clock::now();
        createElements(side);
        const double elementTime = seconds(start);
        start = std::chrono::steady_clock::now();
        // Dropping the links counts towards the commit time, and leaves the build below to start
        // without any.
        mDbFreeNodeElementLinks();
        if (dbStoreCheckpoint() != 0) {
            std::abort();
        }
        const double commitTime = seconds(start);
        // The first element-by-node query builds the links over the whole mesh.
        start = std::chrono::steady_clock::now();
        if (mDbBuildNodeElementLinks() != 0) {
            std::abort();
        }
        const double linkTime = seconds(start);
        mDbFreeNodeElementLinks();

        state.counters["nodes/s"] = static_cast<double>(nodeCount) / nodeTime;
        state.counters["elements/s"] = static_cast<double>(elementCount) / elementTime;
        state.counters["commit_s"] = commitTime;
        state.counters["links_s"] = linkTime;
        // Read after the checkpoint and before the close, in units of a million bytes.
        state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

        // The store is closed and lets go of db before db itself closes; the directory goes last,
        // once nothing uses the file.
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        db.close();
        std::filesystem::remove_all(dir);
    }
    state.counters["nodes"] = static_cast<double>(nodeCount);
    state.counters["elements"] = static_cast<double>(elementCount);
}

BENCHMARK(BM_MeshTables)->Arg(1000000)->Arg(27000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
