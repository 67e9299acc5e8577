/*
 * Times reading a live object through a handle, and connecting or destroying a plug with many
 * sources. The handle loops share one plug made before timing starts, while the fan-in loops build
 * a new target each iteration over sources that last the whole run. Connecting and teardown are
 * measured separately, each with the clock paused for the other.
 */
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZPlug.h"
#include "sdk/object/ZWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vyxplugins_200602_ZBaselib;

static void BM_HandleIsValid(benchmark::State& state)
{
    InitSdkBase();
    ZPlug* plug = new ZPlug;
    HdlZObject handle(plug);
    for (auto _ : state)
    {
        // Makes the compiler assume the handle may have changed, so the check cannot be hoisted
        // out of the loop.
        benchmark::DoNotOptimize(handle);
        benchmark::DoNotOptimize(handle.IsValid());
    }
    plug->Destroy();
    ShutdownSdkBase();
}
BENCHMARK(BM_HandleIsValid);

static void BM_HandleGet(benchmark::State& state)
{
    InitSdkBase();
    ZPlug* plug = new ZPlug;
    HdlZObject handle(plug);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(handle);
        benchmark::DoNotOptimize(handle.Get());
    }
    plug->Destroy();
    ShutdownSdkBase();
}
BENCHMARK(BM_HandleGet);

// N sources connected to one plug, then all disconnected by destroying the plug.
static void BM_ConnectManySources(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<ZPlug*> sources(n);
    for (int i = 0; i < n; ++i)
        sources[i] = new ZPlug;
    for (auto _ : state)
    {
        ZPlug* target = new ZPlug;
        for (ZPlug* s : sources)
            target->ConnectSrc(s);
        benchmark::DoNotOptimize(target->GetSrcCount());
        state.PauseTiming();
        target->Destroy();
        state.ResumeTiming();
    }
    for (ZPlug* s : sources)
        s->Destroy();
    // One item is one connection, so 10 iterations at n = 10000 count as 100000 items.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ConnectManySources)->Arg(10000)->Unit(benchmark::kMillisecond);

// Tearing the same fan-in down: each disconnection searches from the end.
static void BM_DestroyPlugWithManySources(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<ZPlug*> sources(n);
    for (int i = 0; i < n; ++i)
        sources[i] = new ZPlug;
    for (auto _ : state)
    {
        // Destroy uses up the target, so each iteration needs a fresh one, connected off the
        // clock.
        state.PauseTiming();
        ZPlug* target = new ZPlug;
        for (ZPlug* s : sources)
            target->ConnectSrc(s);
        state.ResumeTiming();
        target->Destroy();
    }
    for (ZPlug* s : sources)
        s->Destroy();
}
BENCHMARK(BM_DestroyPlugWithManySources)->Arg(10000)->Unit(benchmark::kMillisecond);
