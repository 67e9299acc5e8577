/*
 * Times a ZMalloc followed at once by its ZFree, for blocks of 16 and of 256 bytes.
 */
#include "sdk/base/ZMemoryHooks.h"

#include <benchmark/benchmark.h>

using namespace vyxplugins_200602_ZBaselib;

static void BM_ZMallocFree(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = ZMalloc(static_cast<size_t>(state.range(0)));
        benchmark::DoNotOptimize(p);
        ZFree(p);
    }
}
BENCHMARK(BM_ZMallocFree)->Arg(16)->Arg(256);
