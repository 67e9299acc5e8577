/*
 * Times the reuse pool and the C allocator on the same two patterns, a batch of 256 mixed blocks
 * and a single 24-byte block, so that their figures can be set side by side. A last benchmark
 * fills a segmented bit set by repeatedly taking its lowest clear bit.
 */
#include "sdk/base/ZMemoryReusePool.h"
#include "sdk/base/ZSegmentedBitSet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

// Allocate and free a batch of small blocks of mixed sizes: the pool against the C allocator.
static const size_t kSizes[] = {8, 12, 16, 24, 32, 48, 64, 96};

static void BM_PoolAllocFree(benchmark::State& state)
{
    // Built outside the loop, so its set-up is not timed and later rounds run on a pool that has
    // already had blocks returned to it. Each round holds 32 blocks of each of the 8 sizes, 9,600
    // bytes in all, before freeing them in allocation order.
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd allocator;
    std::vector<void*> blocks(256);
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = pool.Allocate(allocator, kSizes[i % 8]);
        for (void* p : blocks)
            pool.Free(allocator, p);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_PoolAllocFree);

static void BM_MallocFree(benchmark::State& state)
{
    std::vector<void*> blocks(256);
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = std::malloc(kSizes[i % 8]);
        // Without this the compiler may drop the malloc and free pairs.
        benchmark::DoNotOptimize(blocks.data());
        for (void* p : blocks)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MallocFree);

static void BM_PoolAllocFreeOne(benchmark::State& state)
{
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd allocator;
    for (auto _ : state)
    {
        void* p = pool.Allocate(allocator, 24);
        benchmark::DoNotOptimize(p);
        pool.Free(allocator, p);
    }
}
BENCHMARK(BM_PoolAllocFreeOne);

static void BM_MallocFreeOne(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::malloc(24);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFreeOne);

// Lowest-free-slot allocation as the world does it.
static void BM_BitSetFirstClearAndSet(benchmark::State& state)
{
    InitMemoryPools();
    for (auto _ : state)
    {
        // A new set each iteration, so the bits fill in order from 0 to 4095. It is gone before
        // ShutdownMemoryPools runs.
        ZSegmentedBitSet set;
        for (int i = 0; i < 4096; ++i)
            set.SetBit(set.GetFirstClearBit());
        benchmark::DoNotOptimize(set.GetBitCount());
    }
    ShutdownMemoryPools();
}
BENCHMARK(BM_BitSetFirstClearAndSet)->Unit(benchmark::kMicrosecond);
