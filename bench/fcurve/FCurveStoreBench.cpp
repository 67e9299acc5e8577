// Writing and reading back a long curve through a binary VYX file in memory.
#include "bench/BenchLimit.h"
#include "bench/fcurve/FCurveBenchTime.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/io/ZVyx.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using fcurvebench::kFrame;

void AppendKeys(ZFCurve& c, int n)
{
    for (int i = 0; i < n; ++i)
        c.KeyAppendFast(ZTime(i * kFrame), static_cast<float>(i % 977) * 0.25f);
}
} // namespace

// The time to have as much new memory as the keys of a curve take (allocated through the same
// hooks as the keys, so with the same page advice; each page touched; freed): what a new curve's
// storage costs before any key is read. On a machine with costly page faults it is a large part
// of a retrieve of a million keys.
static double FreshKeyMemorySeconds(int keys)
{
    const size_t bytes = static_cast<size_t>(keys) * sizeof(ZFCurveKey);
    double best = 1e9;
    for (int run = 0; run < 3; ++run)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        auto* p = static_cast<volatile char*>(vyxplugins_200602_ZBaselib::ZMalloc(bytes));
        if (!p) return 0.0;
        for (size_t i = 0; i < bytes; i += 4096)
            p[i] = 1;
        vyxplugins_200602_ZBaselib::ZFree(const_cast<char*>(p));
        const double seconds = benchlimit::SecondsSince(start);
        if (seconds < best) best = seconds;
    }
    return best;
}

// Writes a curve into a memory file; answers the bytes written.
static size_t StoreInto(const ZFCurve& curve, std::vector<char>& buffer)
{
    ZVyx out;
    out.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr);
    curve.Store(out);
    out.FileClose();
    return static_cast<size_t>(out.GetWrittenSize());
}

// Retrieving again into one curve, which lets its keys go first. Limit of this and the next:
// memcpy of the file's bytes.
static void BM_RetrieveBinary(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve curve;
    AppendKeys(curve, keys);
    std::vector<char> buffer(static_cast<size_t>(keys) * 40 + (1 << 20)), copy(buffer.size());
    const size_t written = StoreInto(curve, buffer);
    const double limit = benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), written); },
                                              static_cast<double>(written));
    ZFCurve back;
    benchlimit::RunAgainstLimit(state, static_cast<double>(written), limit,
                                [&]
                                {
                                    ZVyx in;
                                    in.FileOpen(buffer.data(), written, false, true, nullptr);
                                    back.RetrieveIfPresent(in);
                                });
    if (back.KeyGetCount() != keys) state.SkipWithError("keys lost");
    state.counters["file_bytes"] = static_cast<double>(written);
    state.counters["fresh_key_memory_ms"] = FreshKeyMemorySeconds(keys) * 1e3;
}
BENCHMARK(BM_RetrieveBinary)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Retrieving into a new curve each time, as a reader does.
static void BM_RetrieveNewCurve(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve curve;
    AppendKeys(curve, keys);
    std::vector<char> buffer(static_cast<size_t>(keys) * 40 + (1 << 20)), copy(buffer.size());
    const size_t written = StoreInto(curve, buffer);
    const double limit = benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), written); },
                                              static_cast<double>(written));
    benchlimit::RunAgainstLimit(state, static_cast<double>(written), limit,
                                [&]
                                {
                                    ZVyx in;
                                    in.FileOpen(buffer.data(), written, false, true, nullptr);
                                    ZFCurve back;
                                    back.RetrieveIfPresent(in);
                                    benchmark::DoNotOptimize(back.KeyGetCount());
                                });
    state.counters["fresh_key_memory_ms"] = FreshKeyMemorySeconds(keys) * 1e3;
}
BENCHMARK(BM_RetrieveNewCurve)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_StoreOnlyBinary(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve curve;
    AppendKeys(curve, keys);
    std::vector<char> buffer(static_cast<size_t>(keys) * 40 + (1 << 20)), copy(buffer.size());
    const size_t written = StoreInto(curve, buffer);
    const double limit = benchlimit::BestRate([&] { std::memcpy(copy.data(), buffer.data(), written); },
                                              static_cast<double>(written));
    benchlimit::RunAgainstLimit(state, static_cast<double>(written), limit,
                                [&] { StoreInto(curve, buffer); });
}
BENCHMARK(BM_StoreOnlyBinary)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The container's share of reading: opening the file and selecting the "Key" field.
static void BM_OpenAndSelectKeys(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve curve;
    AppendKeys(curve, keys);
    std::vector<char> buffer(static_cast<size_t>(keys) * 40 + (1 << 20));
    size_t written = StoreInto(curve, buffer);
    for (auto _ : state)
    {
        ZVyx in;
        in.FileOpen(buffer.data(), written, false, true, nullptr);
        in.FieldReadBegin("Key");
        benchmark::DoNotOptimize(in.FieldReadValuesLeft());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_OpenAndSelectKeys)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The container's share of reading the values: every value of "Key" read in order.
static void BM_ReadKeyValues(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    ZFCurve curve;
    AppendKeys(curve, keys);
    std::vector<char> buffer(static_cast<size_t>(keys) * 40 + (1 << 20));
    size_t written = StoreInto(curve, buffer);
    for (auto _ : state)
    {
        ZVyx in;
        in.FileOpen(buffer.data(), written, false, true, nullptr);
        in.FieldReadBegin("Key");
        double sum = 0;
        for (int i = 0; i < keys; ++i)
        {
            sum += static_cast<double>(in.FieldReadT().Get());
            sum += in.FieldReadD();
            sum += in.FieldReadC() + in.FieldReadC() + in.FieldReadC();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_ReadKeyValues)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
