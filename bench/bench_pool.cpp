// Pools of 1 MB to 2 GB: creation alone, and creation with a first fill of the whole pool
// by blocks that are written once, as a client's first use pays it. Beside each, the same
// with a heap buffer cleared when it is made, as small pools are, for comparison: the cost
// of a pool is then all paid at creation, page by page. Times are the best of the repetitions.
//   taskset -c 5 build/bench/bench_pool
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/array/simplearray.h"
#include "util/memorymanager/memorymanager.h"

namespace {

const u32 Chunk = 256u << 20;  // the blocks of the first fill

u32 PoolBytes(const benchmark::State& state) { return (u32)((u64)state.range(0) << 20); }

// Every byte of the pool written once through blocks of at most 256 MB.
void FirstFill(memorymanager& pool) {
    std::vector<allocatedmemory_autopointer> blocks;
    for (u32 done = 0; done < pool.size;) {
        const u32 n = std::min(Chunk, pool.size - done);
        blocks.push_back(pool.allocate(n, 128));
        std::memset(blocks.back().address, 0x5A, n);
        benchmark::DoNotOptimize(blocks.back().address);
        done += n;
    }
}

void BM_Pool(benchmark::State& state) {
    const bool fill = state.range(1) != 0;
    for (auto _ : state) {
        memorymanager pool(PoolBytes(state));
        benchmark::DoNotOptimize(pool.data);
        if (fill) FirstFill(pool);
        benchmark::ClobberMemory();
    }
}

// A buffer of the pool's length from the heap, cleared at once, then filled the same way.
void BM_ClearedHeapBuffer(benchmark::State& state) {
    const bool fill = state.range(1) != 0;
    const u32 size = PoolBytes(state);
    for (auto _ : state) {
        u8* data = (u8*)_aligned_malloc((size_t)size + memorymanager::POOL_SPARE, 128);
        std::memset(data, 0, size);
        benchmark::DoNotOptimize(data);
        if (fill) {
            for (u32 done = 0; done < size;) {
                const u32 n = std::min(Chunk, size - done);
                std::memset(data + done, 0x5A, n);
                done += n;
            }
        }
        benchmark::ClobberMemory();
        _aligned_free(data);
    }
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (int fill : {0, 1})
        for (int mb : {1, 16, 256, 1024, 2048}) b->Args({mb, fill});
    b->ArgNames({"MB", "fill"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("best", Best)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Pool)->Apply(Sizes);
BENCHMARK(BM_ClearedHeapBuffer)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
