// MPC terms through the entry points the model import calls: one MPC with
// one sub-MPC and n terms by DbCreateMpcTerm, then the commit. The terms
// take every form the path knows: one node with one degree of freedom (an
// equation's independent term), several nodes with unsorted and repeated
// characters, and a term without characters. Reports terms/s, the time of
// the terms and of the commit (medians of five runs); the argument is the
// term count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "db/fem/mpc_create.h"
#include "db/util/persistent_segment.h"
#include "platform/schema/db.h"
#include "support/scratch.h"

namespace {

using bench::check;
using bench::seconds;

void BM_MpcTerms(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const bench::ScratchDir dir("mpcterms");
        const std::string path = dir.file("mpc.db");
        Db db;
        check(db.open(path.c_str(), KdfOpenCreate) == KdbResult::Success);
        dbStoreSetDatabase(&db);
        check(DbRollInRootInfo() == 0);
        check(DbCreateMpcNodal(7, 1, 0, 0.0) == 0);
        int32_t sub = 0;
        check(DbCreateSubMpc(7, &sub) == 0);

        auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t nodes[3] = {i + 1, i + 2, i + 3};
            const int32_t dofs[3] = {3, 1, 3};
            int32_t term = 0;
            const int32_t nodeCount = i % 7 == 0 ? 3 : 1;
            const int32_t dofCount = i % 11 == 0 ? 0 : nodeCount;
            check(DbCreateMpcTerm(7, sub, i == 0 ? 1 : 0, nodeCount, dofCount, 0.5 + i, nodes, dofs, &term) == 0);
            check(term == i + 1);
        }
        const double termTime = seconds(start);

        start = std::chrono::steady_clock::now();
        check(dbStoreCheckpoint() == 0);
        const double commitTime = seconds(start);

        state.counters["terms/s"] = count / termTime;
        state.counters["terms_s"] = termTime;
        state.counters["commit_s"] = commitTime;

        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        db.close();
    }
    state.counters["terms"] = count;
}

// Five runs of each size: the medians stand, the small sizes taking only a
// few milliseconds on a shared machine.
BENCHMARK(BM_MpcTerms)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
