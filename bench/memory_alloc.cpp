// A million small blocks taken and given back through the tracked allocator
// (every debug setting off) and through the standard heap directly.
#include "utilities/memory/tracked_alloc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kBlocks = 1000000;

// Sizes run 8, 16, up to 64 and start again every eight blocks, 36 bytes on average, so one pass
// asks for 36 MB. Both benchmarks call this, which keeps their requests identical.
uint64_t sizeOf(int i)
{
    return 8 + static_cast<uint64_t>(i % 8) * 8; // 8 to 64 bytes
}

void BM_MemAllocFree(benchmark::State& state)
{
    memresetfortests();
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        // The million blocks are all live before the first is freed, so no block of this pass can
        // be served from one it has just released.
        for (int i = 0; i < kBlocks; ++i)
            blocks[static_cast<size_t>(i)] = MemAlloc(7, sizeOf(i), __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBlocks; ++i)
            MemFree(7, blocks[static_cast<size_t>(i)], __FILE__, __LINE__);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i)
            blocks[static_cast<size_t>(i)] = std::malloc(sizeOf(i));
        // Makes the pointers observable; otherwise the compiler may remove malloc and free pairs
        // whose memory is not used.
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBlocks; ++i)
            std::free(blocks[static_cast<size_t>(i)]);
        benchmark::ClobberMemory();
    }
    // An item is one allocation together with its free.
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

} // namespace

BENCHMARK(BM_MemAllocFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MallocFree)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
