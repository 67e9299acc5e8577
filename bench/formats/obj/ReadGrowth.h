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

// bestOf > 1: a read under a second is timed again, on fresh pages, up to bestOf times in all
// while the reads took less than a second, and the best is taken, as a floor beside it is (a
// single short read is at the mercy of the machine's load of the moment; a long one averages it).
// afterEach runs after each read, untimed.
inline void Growth(benchmark::State& state, const Format& format, int bestOf = 1,
                   const std::function<void()>& afterEach = {})
{
    const int n = static_cast<int>(state.range(0)) < format.most ? static_cast<int>(state.range(0)) : format.most;
    const std::string path = benchtemp::Path(std::string("growth.") + format.extension);
    const std::string text = format.text(n, path);
    benchtemp::Spill(path, text);
    double seconds = 0.0;
    int64_t peak = 0;
    bool refused = false;
    for (auto _ : state)
    {
        double best = 0.0, spent = 0.0;
        for (int run = 0; run < bestOf && (run == 0 || spent < 1.0); ++run)
        {
            if (run > 0) malloc_trim(0);
            ZVyxSdkManager* manager = ZVyxSdkManager::Create();
            ZVyxScene* scene = manager->CreateScene();
            const benchlimit::Clock::time_point start = benchlimit::Clock::now();
            {
                PeakHooks hooks;
                refused = !format.read(manager, scene, path);
                peak = PeakHooks::sPeak;
            }
            const double one = benchlimit::SecondsSince(start);
            spent += one;
            if (run == 0 || one < best) best = one;
            manager->Destroy();
            if (afterEach) afterEach();
        }
        state.SetIterationTime(best);
        seconds += best;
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

// A read of a small file of the format, once: the first read of a process pays for the reader's
// and the SDK's first use (their tables, their code's pages), which no size of the file explains.
inline void WarmRead(const Format& format)
{
    const std::string path = benchtemp::Path(std::string("warm.") + format.extension);
    const std::string text = format.text(16, path);
    benchtemp::Spill(path, text);
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    format.read(manager, manager->CreateScene(), path);
    manager->Destroy();
    std::remove(path.c_str());
}

// What the scene model alone costs for what a read of n elements makes, without the file: the
// floor no reader can pass.
using FloorMaker = void (*)(ZVyxSdkManager*, ZVyxScene*, int n);

// The read's growth as Growth measures it (a short read the best of three), and beside it the
// floor timed in the same run, its best of three, a floor run after each read: the time limit is the format's own or, where the scene model alone comes near it,
// factor times the floor. On these machines a fresh page costs some microseconds to touch, a
// node and its mesh a page or more: read and floor each start on fresh pages (malloc_trim), and
// the first use of reader and SDK in the process is paid before either.
inline void GrowthBesideFloor(benchmark::State& state, const Format& format, FloorMaker floor, double factor)
{
    WarmRead(format);
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        floor(manager, manager->CreateScene(), 16);
        manager->Destroy();
    }
    const int n = static_cast<int>(state.range(0)) < format.most ? static_cast<int>(state.range(0)) : format.most;
    double best = 0.0;
    int64_t floorPeak = 0;
    int run = 0;
    // A floor run after each read, so that both see the machine's load of the same moments.
    const auto floorRun = [&]
    {
        malloc_trim(0);
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            PeakHooks hooks;
            floor(manager, scene, n);
            floorPeak = PeakHooks::sPeak;
        }
        const double seconds = benchlimit::SecondsSince(start);
        if (run++ == 0 || seconds < best) best = seconds;
        manager->Destroy();
        malloc_trim(0);
    };
    malloc_trim(0);
    Growth(state, format, 3, floorRun);
    while (run < 3) floorRun();
    const double floorNs = n > 0 ? best * 1e9 / n : 0.0;
    const double limit = format.limitNsPerElement > factor * floorNs ? format.limitNsPerElement : factor * floorNs;
    state.counters["floor_ns_per_element"] = floorNs;
    state.counters["floor_peak_per_element"] = n > 0 ? static_cast<double>(floorPeak) / n : 0.0;
    state.counters["floor_ratio"] = floorNs > 0.0 ? state.counters["ns_per_element"] / floorNs : 0.0;
    state.counters["limit_ns_per_element"] = limit;
    state.counters["time_ratio"] = state.counters["ns_per_element"] / limit;
}

// A read that makes no scene objects (its elements stay in the reader's own records): the format's
// own limit for its work, plus the time to touch as much fresh memory as the read held at its
// peak, timed in the same run (the best of three). The read starts on fresh pages as well, the
// reader's first use paid before it.
inline void GrowthBesideTouch(benchmark::State& state, const Format& format)
{
    WarmRead(format);
    malloc_trim(0);
    Growth(state, format);
    const int n = static_cast<int>(state.range(0)) < format.most ? static_cast<int>(state.range(0)) : format.most;
    const size_t peak = static_cast<size_t>(static_cast<double>(state.counters["peak_bytes"]));
    double touch = 0.0;
    for (int run = 0; run < 3; ++run)
    {
        const double seconds = benchlimit::FirstTouchSeconds(peak);
        if (run == 0 || seconds < touch) touch = seconds;
    }
    const double touchNs = n > 0 ? touch * 1e9 / n : 0.0;
    const double limit = format.limitNsPerElement + touchNs;
    state.counters["touch_ns_per_element"] = touchNs;
    state.counters["limit_ns_per_element"] = limit;
    state.counters["time_ratio"] = state.counters["ns_per_element"] / limit;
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

inline void BM_ReadGrowthBesideFloor(benchmark::State& state, const readgrowth::Format& format, readgrowth::FloorMaker floor,
                                     double factor)
{
    readgrowth::GrowthBesideFloor(state, format, floor, factor);
}
inline void BM_ReadGrowthBesideTouch(benchmark::State& state, const readgrowth::Format& format)
{
    readgrowth::GrowthBesideTouch(state, format);
}

// The sizes every growth row is read at, once each, timed by the row itself.
#define VYX_READ_GROWTH_SIZES(registration)                                                                  \
    registration                                                                                             \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)

#define VYX_READ_GROWTH(name, format) VYX_READ_GROWTH_SIZES(BENCHMARK_CAPTURE(BM_ReadGrowth, name, format))

// A row whose limit is factor times its floor, where that passes the format's own.
#define VYX_READ_GROWTH_BESIDE_FLOOR(name, format, floor, factor)                                            \
    VYX_READ_GROWTH_SIZES(BENCHMARK_CAPTURE(BM_ReadGrowthBesideFloor, name, format, floor, factor))
// A row whose limit is the format's own plus the touch of the fresh memory the read held.
#define VYX_READ_GROWTH_BESIDE_TOUCH(name, format)                                                           \
    VYX_READ_GROWTH_SIZES(BENCHMARK_CAPTURE(BM_ReadGrowthBesideTouch, name, format))
