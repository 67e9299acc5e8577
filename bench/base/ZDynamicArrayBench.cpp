/*
 * Times a million appends to an array that starts empty in each iteration, so its growth and its
 * destruction are part of the figure.
 */
#include "sdk/base/ZDynamicArrayTemplate.h"

#include <benchmark/benchmark.h>

using namespace vyxplugins_200602_ZBaselib;

// Target: 1M appends with block size 16 under 50 ms.
static void BM_ArrayAppend1M_Block16(benchmark::State& state)
{
    for (auto _ : state)
    {
        ZDynamicArrayTemplate<int> a(16);
        for (int i = 0; i < 1000000; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.Data());
    }
}
BENCHMARK(BM_ArrayAppend1M_Block16)->Unit(benchmark::kMillisecond);
