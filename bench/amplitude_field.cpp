// An amplitude of n time-value pairs made as the model import makes it: one
// DbFCreateField call of a table field over one variable, with the n times
// and the n values, in an open model database. The argument is n; pairs/s
// (wall clock) stays level from 10k to 1M pairs when each column is written
// once. The first 201 pairs and the last are read back and the largest
// difference printed (the values are floats on both sides: 0 expected). The
// database is rolled back after each creation, outside the timing, so every
// iteration starts alike.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/fa/field/field_create.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"
#include "utilities/product/product_identity.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

// Times that step unevenly and values that swing, as a measured load history.
void MakePairs(int32_t n, std::vector<float>& times, std::vector<float>& values)
{
    times.resize(static_cast<size_t>(n));
    values.resize(static_cast<size_t>(n));
    double t = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        t += 0.37 + 0.11 * std::sin(0.7 * i);
        times[static_cast<size_t>(i)] = static_cast<float>(t);
        values[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.013 * i) * 250.0 + 3.0 * std::cos(1.9 * i));
    }
}

// The largest difference between what the field holds and what was given.
double StoredError(int32_t id, const std::vector<float>& times, const std::vector<float>& values)
{
    KdbRef<Field> f;
    KdbRef<FieldTable> t;
    check(Field::lookup(f, id, Db::m_current) == KdbResult::Success);
    check(FieldTable::lookup(t, f, Db::m_current) == KdbResult::Success);
    const int32_t n = static_cast<int32_t>(values.size());
    check(t.vals().getCount() == n && t.xvals().getCount() == n);
    double worst = 0.0;
    // A read loads the column: the first pairs and the last.
    for (int32_t i = 0; i < std::min(n, 201); ++i) {
        worst = std::max(worst, std::fabs(double(t.xvals().get(i)) - times[static_cast<size_t>(i)]));
        worst = std::max(worst, std::fabs(double(t.vals().get(i)) - values[static_cast<size_t>(i)]));
    }
    worst = std::max(worst, std::fabs(double(t.vals().get(n - 1)) - values.back()));
    worst = std::max(worst, std::fabs(double(t.xvals().get(n - 1)) - times.back()));
    return worst;
}

void BM_AmplitudeField(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<float> times, values;
    MakePairs(n, times, values);

    DbInitProductIdentity();
    std::string dir = (std::filesystem::temp_directory_path() / "amplitude.XXXXXX").string();
    check(mkdtemp(dir.data()) != nullptr);
    const std::string path = dir + "/model.db";
    check(DbCreateFromTemplate(path.c_str()) == 0);
    check(DbOpenDatabase(path.c_str()) == 0);

    double worst = 0.0;
    for (auto _ : state) {
        int32_t id = 0;
        const int32_t status = DbFCreateField(&id, "AMPLITUDE", 0, 0, 0, 0, 1, 0, -1, kFieldDefnTable, 1, 1, 0, 0, 0,
                                              0, 0, "", "", "", 0, n, 1, 1, times.data(), nullptr, nullptr,
                                              values.data());
        state.PauseTiming();
        check(status == 0);
        worst = std::max(worst, StoredError(id, times, values));
        check(Db::m_current->rollback() == KdbResult::Success);
        state.ResumeTiming();
    }
    state.counters["pairs"] = n;
    state.counters["pairs/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["max_error"] = worst;

    check(Db::m_current->rollback() == KdbResult::Success);
    DbCloseDatabase();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_AmplitudeField)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
