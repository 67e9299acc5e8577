#pragma once
// How an exchange reader grows with what a file holds: a file of n elements (groups, faces,
// layers, blocks, objects ...) read into a scene at 1,000, 10,000 and 100,000 elements. A reader
// linear in the file shows a flat "ns_per_element" and a flat "peak_per_file_byte" (the most SDK
// memory the read held at once over the file's size) across the sizes; each is shown beside its
// limit and their ratio (below 1 is within it), as is "peak_per_element" where a format sets one.
#include "bench/BenchLimit.h"
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <string>

namespace readgrowth
{
using namespace vyxplugins_200602;

using benchpeak::PeakHooks;

struct Format
{
    const char* extension;
    // The main file's text of n elements; side files (a material library) are written by it.
    std::function<std::string(int n, const std::string& path)> text;
    // Opens and reads path into the scene; false when refused.
    std::function<bool(ZVyxSdkManager*, ZVyxScene*, const std::string& path)> read;
    double limitNsPerElement;   // 10,000 ns: 100,000 elements in a second
    double limitPeakPerFileByte; // the scene's objects cost kilobytes each; lists a few bytes a byte
    // The most the read may hold at once per element, where one is set (0: none). Every page of
    // fresh memory costs time to touch, so this is the read's time too.
    double limitPeakPerElement = 0.0;
    // The format's own bound on elements: a larger size is read at that many.
    int most = 1 << 30;
};

inline void Growth(benchmark::State& state, const Format& format)
{
    const int n = static_cast<int>(state.range(0)) < format.most ? static_cast<int>(state.range(0)) : format.most;
    const std::string path = benchtemp::Path(std::string("growth.") + format.extension);
    const std::string text = format.text(n, path);
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    double seconds = 0.0;
    int64_t peak = 0;
    bool refused = false;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            PeakHooks hooks;
            refused = !format.read(manager, scene, path);
            peak = PeakHooks::sPeak;
        }
        const double one = benchlimit::SecondsSince(start);
        state.SetIterationTime(one);
        seconds += one;
        manager->Destroy();
    }
    std::remove(path.c_str());
    const double each = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    const double nsPerElement = n > 0 ? each * 1e9 / n : 0.0;
    const double peakPerByte = static_cast<double>(peak) / static_cast<double>(text.size());
    state.counters["elements"] = n;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["ns_per_element"] = nsPerElement;
    state.counters["limit_ns_per_element"] = format.limitNsPerElement;
    state.counters["time_ratio"] = nsPerElement / format.limitNsPerElement;
    state.counters["peak_per_file_byte"] = peakPerByte;
    state.counters["limit_peak_per_file_byte"] = format.limitPeakPerFileByte;
    state.counters["peak_ratio"] = peakPerByte / format.limitPeakPerFileByte;
    const double peakPerElement = n > 0 ? static_cast<double>(peak) / n : 0.0;
    state.counters["peak_per_element"] = peakPerElement;
    if (format.limitPeakPerElement > 0.0)
    {
        state.counters["limit_peak_per_element"] = format.limitPeakPerElement;
        state.counters["peak_element_ratio"] = peakPerElement / format.limitPeakPerElement;
    }
}

// n texts of part(i), one after the other.
inline std::string Repeated(int n, const std::function<std::string(int)>& part)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += part(i);
    return text;
}
} // namespace readgrowth

// Unqualified, for the registration macro, which makes names of it.
inline void BM_ReadGrowth(benchmark::State& state, const readgrowth::Format& format)
{
    readgrowth::Growth(state, format);
}

#define VYX_READ_GROWTH(name, format)                                                                        \
    BENCHMARK_CAPTURE(BM_ReadGrowth, name, format)                                                           \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)
