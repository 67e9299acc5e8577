// How the marker and sampled-motion readers grow with what a file holds: each format imported
// into a scene with 1,000, 10,000 and 100,000 elements (markers, points, segments, sensors or
// nodes) of two frames each. A reader linear in the file shows a flat "ns_per_element" and a
// flat "peak_per_file_byte" (the most memory the read held at once over the file's size) across
// the three sizes. A file of more than 10,000 nodes is refused ("refused" 1), its cost shown
// beside; C3D's header holds at most 65,535 points.
#include "bench/BenchLimit.h"
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>

using namespace vyxplugins_200602;

namespace
{
using GrowthHooks = benchpeak::PeakHooks;

std::string GrowthTrcText(int n)
{
    std::string t = "PathFileType\t4\t(X/Y/Z)\tg.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\t"
                    "OrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n30\t30\t2\t" +
                    std::to_string(n) + "\tmm\t30\t1\t2\nFrame#\tTime";
    for (int i = 0; i < n; ++i)
        t += "\tM" + std::to_string(i) + "\t\t";
    t += "\n\t";
    for (int i = 1; i <= n; ++i)
        t += "\tX" + std::to_string(i) + "\tY" + std::to_string(i) + "\tZ" + std::to_string(i);
    t += "\n";
    for (int f = 1; f <= 2; ++f)
    {
        t += std::to_string(f) + "\t0." + std::to_string(f);
        for (int i = 0; i < n; ++i)
            t += "\t1\t2\t" + std::to_string(f);
        t += "\n";
    }
    return t;
}

std::string GrowthAoaText(int n)
{
    std::string t = "frames = 2 markers = " + std::to_string(n) + " Hz = 30\n";
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            t += "1 2 " + std::to_string(f + 1) + "\n";
    return t;
}

// Intel real form: header, a parameter section holding the POINT group, two frames of points.
std::string GrowthC3dText(int n)
{
    std::string b(1024, '\0');
    auto word = [&](size_t at, int v)
    {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto real = [](std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    b[0] = 2;
    b[1] = 0x50;
    word(2, n);
    word(6, 1);
    word(8, 2);
    const float scale = -1.0f, rate = 30.0f;
    std::memcpy(&b[12], &scale, 4);
    word(16, 3);
    word(18, 1);
    std::memcpy(&b[20], &rate, 4);
    const unsigned char section[] = {1, 80, 1, 84, 5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0, 0, 0};
    std::memcpy(&b[512], section, sizeof section);
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            for (float v : {1.0f, 2.0f, static_cast<float>(f), 0.0f})
                real(b, v);
    return b;
}

std::string GrowthVpmText(int n)
{
    std::string t;
    for (int i = 0; i < n; ++i)
        t += "Segment:\tS" + std::to_string(i) +
             "\nFrames:\t2\nFrame "
             "Time:\t0.0333\nXTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
             "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n"
             "1 2 3 0 0 0 100 100 100\n1 2 4 0 0 0 100 100 100\n";
    return t;
}

std::string GrowthBrdText(int n)
{
    std::string t;
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < n; ++i)
            t += std::to_string(f) + "\t" + std::to_string(i) + "\tP\t1\t2\t" + std::to_string(f) +
                 "\tQ\t0\t0\t0\t1\t0\t" + std::to_string(f * 33333) + "\n";
    return t;
}

std::string GrowthMovText(int n)
{
    std::string t;
    for (int f = 0; f < 2; ++f)
    {
        t += f ? "0.0333" : "0";
        for (int i = 0; i < n; ++i)
            t += " 1 2 " + std::to_string(f) + " 0 0 0 1 1 1";
        t += "\n";
    }
    return t;
}

struct GrowthFormat
{
    const char* extension;
    std::function<std::string(int)> text;
    std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
    int most; // the format's own bound on elements
};

void BM_MarkerGrowth(benchmark::State& state, const GrowthFormat& format)
{
    const int n =
        static_cast<int>(state.range(0)) < format.most ? static_cast<int>(state.range(0)) : format.most;
    const std::string path = benchtemp::Path(std::string("growth.") + format.extension);
    const std::string text = format.text(n);
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    RegisterCharacterClasses();
    double seconds = 0.0;
    int64_t peak = 0;
    bool refused = false;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            GrowthHooks hooks;
            ZVyxReader* reader = format.reader(manager);
            ZStreamOptions* options = reader->FileOpen(path.c_str()) ? reader->GetReadOptions(true) : nullptr;
            // A refusal is measured too: what refusing a file of that many elements costs.
            refused = !options || !reader->Read(scene, options);
            if (options) options->Destroy();
            delete reader;
            peak = GrowthHooks::sPeak;
        }
        const double one = benchlimit::SecondsSince(start);
        state.SetIterationTime(one);
        seconds += one;
        manager->Destroy();
    }
    std::remove(path.c_str());
    const double each = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["elements"] = n;
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["ns_per_element"] = n > 0 ? each * 1e9 / n : 0.0;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
    // An element is a keyed node (its channels and a block of keys a curve): every page of fresh
    // memory costs time to touch.
    constexpr double kLimitPerElement = 24.0 * 1024.0;
    const double perElement = n > 0 ? static_cast<double>(peak) / n : 0.0;
    state.counters["peak_per_element"] = perElement;
    state.counters["limit_peak_per_element"] = kLimitPerElement;
    state.counters["peak_element_ratio"] = perElement / kLimitPerElement;
}

const GrowthFormat kGrowthTrc{"trc", GrowthTrcText,
                              [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); }, 1 << 30};
const GrowthFormat kGrowthAoa{
    "aoa", GrowthAoaText, [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); }, 1 << 30};
const GrowthFormat kGrowthC3d{"c3d", GrowthC3dText, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); },
                              65535};
const GrowthFormat kGrowthVpm{"vpm", GrowthVpmText,
                              [](ZVyxSdkManager* m) { return new ZVyxReaderPuppeteer(m); }, 1 << 30};
const GrowthFormat kGrowthBrd{"brd", GrowthBrdText,
                              [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); }, 1 << 30};
const GrowthFormat kGrowthMov{"mov", GrowthMovText,
                              [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); }, 1 << 30};
} // namespace

#define VYX_GROWTH_BENCH(name, format)                                                                       \
    BENCHMARK_CAPTURE(BM_MarkerGrowth, name, format)                                                         \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(100000)                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)
VYX_GROWTH_BENCH(Trc, kGrowthTrc);
VYX_GROWTH_BENCH(Aoa, kGrowthAoa);
VYX_GROWTH_BENCH(C3d, kGrowthC3d);
VYX_GROWTH_BENCH(Vpm, kGrowthVpm);
VYX_GROWTH_BENCH(Brd, kGrowthBrd);
VYX_GROWTH_BENCH(Mov, kGrowthMov);
#undef VYX_GROWTH_BENCH
