// Message text lookups against the product's message database: each lookup
// is one binary search of the in-memory directory and one read of the record.
#include "utilities/message/message_files.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kDatabase = F7_BUILD_DIR "/data/messages.database";

// Every message number the database holds, read from its directory.
std::vector<int32_t> databaseNumbers()
{
    std::vector<int32_t> numbers;
    std::FILE* f = std::fopen(kDatabase, "rb");
    if (f == nullptr)
        return numbers;
    int32_t count = 0;
    if (std::fread(&count, 4, 1, f) == 1 && count > 0) {
        std::vector<int32_t> entries(2 * static_cast<size_t>(count));
        if (std::fread(entries.data(), 8, static_cast<size_t>(count), f) == static_cast<size_t>(count))
            for (int32_t i = 0; i < count; ++i)
                numbers.push_back(entries[2 * static_cast<size_t>(i)]);
    }
    std::fclose(f);
    return numbers;
}

void MessageLookup(benchmark::State& state)
{
    setenv("K7_MESSAGES_DATABASE_NAME", kDatabase, 1);
    msgresetfiles();
    const std::vector<int32_t> numbers = databaseNumbers();
    if (numbers.empty()) {
        state.SkipWithError("message database not found");
        return;
    }
    char buffer[256];
    // Spread the lookups over the whole directory in a scattered order.
    size_t i = 0;
    int64_t characters = 0;
    for (auto _ : state) {
        const int32_t n = msggetstring(numbers[i], sizeof buffer, buffer);
        benchmark::DoNotOptimize(buffer);
        characters += n;
        i = (i + 7919) % numbers.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["messages"] = static_cast<double>(numbers.size());
    state.counters["chars/lookup"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(MessageLookup)->Iterations(1000000)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
