/*
 * Times two sorted containers, one keyed by name and one by address, filled with 100,000 entries
 * and then asked for each of them. The containers are rebuilt in each iteration, while the names
 * and objects they point to are made once beforehand and outlive them.
 */
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZSortedKeyValueSet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Names like the ones a scene holds ("Model::Joint_00042"), in an order that is not sorted.
std::vector<std::vector<char>> MakeNames(int n)
{
    std::vector<std::vector<char>> names(static_cast<size_t>(n), std::vector<char>(32));
    unsigned x = 12345;
    for (int i = 0; i < n; ++i)
    {
        // A fixed seed and unsigned wrap-around give the same names on every run. The number may
        // repeat, but the index i at the end keeps each name unique; at 100,000 names the longest
        // takes 24 characters, within the 32 of the buffer.
        x = x * 1103515245u + 12345u;
        snprintf(names[static_cast<size_t>(i)].data(), 32, "Model::Joint_%05u_%d", x % 100000u, i);
    }
    return names;
}
} // namespace

// Target: 100k adds followed by 100k finds (one sort) under 100 ms.
static void BM_NameMapAdd100kFind100k(benchmark::State& state)
{
    const int n = 100000;
    std::vector<std::vector<char>> names = MakeNames(n);
    for (auto _ : state)
    {
        ZNamePointerMap map;
        for (int i = 0; i < n; ++i)
            map.Add(names[static_cast<size_t>(i)].data(), &names[static_cast<size_t>(i)]);
        int found = 0;
        for (int i = n - 1; i >= 0; --i)
            found += map.Find(names[static_cast<size_t>(i)].data()) != nullptr;
        // A missed name would make the time meaningless, so the run is reported as an error.
        if (found != n) state.SkipWithError("lookup missed");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NameMapAdd100kFind100k)->Unit(benchmark::kMillisecond);

static void BM_KeySetAdd100kFind100k(benchmark::State& state)
{
    const int n = 100000;
    std::vector<int> objects(static_cast<size_t>(n));
    for (auto _ : state)
    {
        ZSortedKeyValueSet set;
        // Added from the highest address down, so the keys arrive in reverse order and are then
        // looked up in ascending order.
        for (int i = n - 1; i >= 0; --i)
            set.Add(reinterpret_cast<uintptr_t>(&objects[static_cast<size_t>(i)]), static_cast<uintptr_t>(i));
        uintptr_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += set.Find(reinterpret_cast<uintptr_t>(&objects[static_cast<size_t>(i)]));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_KeySetAdd100kFind100k)->Unit(benchmark::kMillisecond);
