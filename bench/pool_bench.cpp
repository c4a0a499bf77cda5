// Hair records by the million on every render thread: the chunk pool against the general heap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "chunk_pool.h"

namespace {

// About the size of a segment line record.
constexpr std::size_t kRecordBytes = 32;
// Records a thread holds before giving them back, as a collapsing strand does.
constexpr int kBatch = 256;

LumoUtils::ChunkPool& sharedPool() {
    static LumoUtils::ChunkPool pool(kRecordBytes, true);
    return pool;
}

void BM_ChunkPool(benchmark::State& state) {
    std::vector<void*> held(kBatch);
    for (auto _ : state) {
        for (void*& p : held)
            p = sharedPool().allocate();
        benchmark::DoNotOptimize(held.data());
        for (void* p : held)
            LumoUtils::ChunkPool::release(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state) {
    std::vector<void*> held(kBatch);
    for (auto _ : state) {
        for (void*& p : held)
            p = std::malloc(kRecordBytes);
        benchmark::DoNotOptimize(held.data());
        for (void* p : held)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_ChunkPool)->ThreadRange(1, 16)->UseRealTime();
BENCHMARK(BM_Malloc)->ThreadRange(1, 16)->UseRealTime();
BENCHMARK_MAIN();
