// Load/BC assignments of one load case through the entry points the model
// import calls: n Load/BCs added one at a time by DbAddLbcToLoadCase (the
// import's path, one call per Load/BC), or given at once to
// DbCreateLoadCase; then the commit and the load case read back whole by
// DbGetLoadCase, which must give the n ids in their order. Priorities take
// three values. Reports Load/BCs/s and the times of the assignments, the
// commit and the read (medians of five runs); the arguments are the count
// and the path (0 one at a time, 1 at creation).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fa/lc/load_case_contents.h"
#include "db/fa/lc/load_cases.h"
#include "db/util/model_rows.h"
#include "platform/schema/db.h"
#include "support/scratch.h"

namespace {

using bench::check;
using bench::seconds;

void BM_LoadCaseLbcs(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    const bool atCreation = state.range(1) != 0;
    std::vector<int32_t> ids(static_cast<size_t>(count)), priorities(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ids[static_cast<size_t>(i)] = 3 * i + 7;
        priorities[static_cast<size_t>(i)] = i % 3;
    }
    for (auto _ : state) {
        const bench::ScratchDir dir("lclbcs");
        const std::string path = dir.file("lc.db");
        Db db;
        check(db.open(path.c_str(), KdfOpenCreate) == KdbResult::Success);
        KdbRef<ControlInfo> control;
        check(ControlInfo::insert(control, Db::m_current) == KdbResult::Success);

        int32_t id = 0;
        auto start = std::chrono::steady_clock::now();
        if (atCreation) {
            check(DbCreateLoadCase("lc", 1, "", count, ids.data(), "", 0.0f, priorities.data(), &id) == 0);
        } else {
            check(DbCreateLoadCase("lc", 1, "", 0, nullptr, "", 0.0f, nullptr, &id) == 0);
            for (int32_t i = 0; i < count; ++i)
                check(DbAddLbcToLoadCase(id, ids[static_cast<size_t>(i)], priorities[static_cast<size_t>(i)]) == 0);
        }
        const double assignTime = seconds(start);

        start = std::chrono::steady_clock::now();
        check(db.commit() == KdbResult::Success);
        const double commitTime = seconds(start);

        start = std::chrono::steady_clock::now();
        std::vector<int32_t> got(static_cast<size_t>(count) + 1), gotPriorities(static_cast<size_t>(count) + 1);
        int32_t lbcCount = -1, type = 0, gotId = 0;
        float mapVariable = 0.0f;
        check(DbGetLoadCase("lc", &gotId, nullptr, &type, nullptr, &lbcCount, got.data(), nullptr,
                            gotPriorities.data(), nullptr, &mapVariable) == 0);
        const double readTime = seconds(start);
        check(lbcCount == count);
        got.resize(static_cast<size_t>(count));
        gotPriorities.resize(static_cast<size_t>(count));
        check(got == ids && gotPriorities == priorities);

        state.counters["lbcs/s"] = count / assignTime;
        state.counters["assign_s"] = assignTime;
        state.counters["commit_s"] = commitTime;
        state.counters["read_s"] = readTime;

        db.close();
    }
    state.counters["lbcs"] = count;
}

// Five runs of each size and path: the medians stand.
BENCHMARK(BM_LoadCaseLbcs)
    ->ArgsProduct({{10000, 31000, 100000}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
