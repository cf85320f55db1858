// A million inserts and lookups into a B-tree index, ascending and random,
// against std::map with the same 4-byte keys and 8-byte data. Memory indexes
// use process-memory nodes; persistent ones use node segments on the pages of
// a database in a temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"

namespace {

constexpr int32_t kKeys = 1000000;

// Passed to the index as raw bytes, so its size must stay the 8 that newIndex gives to bTreeInit.
struct Data {
    int32_t segment;
    int32_t offset;
};

// The keys are 1 to kKeys without gaps or duplicates. The fixed seed gives the same shuffle on
// each call, so index and map meet the keys in one order.
std::vector<int32_t> keys(bool random)
{
    std::vector<int32_t> k(kKeys);
    std::iota(k.begin(), k.end(), 1);
    if (random) {
        std::mt19937 rng(42);
        std::shuffle(k.begin(), k.end(), rng);
    }
    return k;
}

// A database with the store rolled in, removed at the end of the program.
struct BenchStore {
    std::string dir;
    Db db;
    BenchStore()
    {
        // mkdtemp overwrites the six X's in place, hence a writable string instead of a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "btreebench.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        dir = tmpl;
        const std::string path = dir + "/bench.db";
        if (db.open(path.c_str(), KdfOpenCreate) != KdbResult::Success) {
            std::abort();
        }
        dbStoreSetDatabase(&db);
        DbRollInRootInfo();
    }
    // Undoes the constructor backwards: the store closes while its database is still set and open,
    // and the directory goes last, once the file is closed.
    ~BenchStore()
    {
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        db.close();
        std::filesystem::remove_all(dir);
    }
};

// Chooses the branch in both newIndex and dropIndex, so it must keep its value from the creation
// of an index to its drop.
bool g_persistent = false;

// The store is a function-local static, built on the first persistent request, so memory-only runs
// create no database. Persistent calls share one class index, dropped first so that entries of an
// earlier run don't carry over.
DbIndexDescriptor* newIndex()
{
    if (g_persistent) {
        static BenchStore store;
        DbIndexDescriptor* d = dbClassIndex(24, "id");  // key kind 0, 4-byte key, 8-byte data
        dbIndexDrop(d);
        return d;
    }
    auto* d = static_cast<DbIndexDescriptor*>(bTreeAlloc(sizeof(DbIndexDescriptor)));
    bTreeInit(d, 4, 8, dbIndexCompareInt);
    return d;
}

void dropIndex(DbIndexDescriptor* d)
{
    if (g_persistent) {
        dbIndexDrop(d);
    } else {
        bTreeDestroy(d);
    }
}

void BM_IndexInsert(benchmark::State& state)
{
    g_persistent = state.range(1) != 0;
    const std::vector<int32_t> k = keys(state.range(0) != 0);
    for (auto _ : state) {
        DbIndexDescriptor* d = newIndex();
        for (int32_t key : k) {
            const Data v{key, key};
            dbIndexInsert(d, &key, &v);
        }
        // Creating the index counts in the time, dropping it doesn't.
        state.PauseTiming();
        dropIndex(d);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_MapInsert(benchmark::State& state)
{
    const std::vector<int32_t> k = keys(state.range(0) != 0);
    for (auto _ : state) {
        std::map<int32_t, Data> m;
        for (int32_t key : k) {
            m.emplace(key, Data{key, key});
        }
        state.PauseTiming();
        // Cleared while the clock is stopped; otherwise the destructor at the end of the scope
        // would free the million nodes in timed code.
        m.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_IndexLookup(benchmark::State& state)
{
    g_persistent = state.range(1) != 0;
    const std::vector<int32_t> k = keys(state.range(0) != 0);
    DbIndexDescriptor* d = newIndex();
    // Filled in ascending order whatever the first argument, which changes the lookup order alone;
    // the filling is not timed.
    for (int32_t key = 1; key <= kKeys; ++key) {
        const Data v{key, key};
        dbIndexAppend(d, &key, &v);
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t key : k) {
            Data v;
            // No result is checked, since k holds exactly the keys appended above.
            dbIndexLookup(d, &key, &v);
            // The offset equals the key, so one pass adds 1 + 2 + ... + 1000000 = 500000500000,
            // too much for 32 bits.
            sum += v.offset;
        }
    }
    // Makes the sum count as used, so the compiler can't remove the lookups.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kKeys);
    dropIndex(d);
}

void BM_MapLookup(benchmark::State& state)
{
    const std::vector<int32_t> k = keys(state.range(0) != 0);
    std::map<int32_t, Data> m;
    for (int32_t key = 1; key <= kKeys; ++key) {
        m.emplace(key, Data{key, key});
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t key : k) {
            // Dereferenced without comparing to end(), which holds only while each looked-up key
            // was inserted above.
            sum += m.find(key)->second.offset;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// First argument: 0 ascending keys, 1 random order; second: 0 memory, 1 persistent index.
BENCHMARK(BM_IndexInsert)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLookup)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
