// A BVH file of 10,000, 100,000 and 1,000,000 frames (1x, 10x, 100x) of a two-joint skeleton (nine
// channels) read as the importer reads it (options, then the read into a scene). Time is shown
// beside a floor timed in the same run: the file read with fread, its numbers parsed with
// from_chars, the keys' bytes touched once and the same keys laid in curves one by one; the best
// of two reads beside the best of two floors, each timed right after its read. Memory
// is the most the SDK held at once over the file's size, beside its limit from the keys the
// values make (a 40-byte key for a value of about 7 characters: 5.7 times the file). Both stay
// flat across the three sizes when the read is linear.
#include "bench/BenchLimit.h"
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveKey.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
constexpr int kBvhFramesChannels = 9;
// What a read may hold at once over its keys: the keys, and the import filters' working copies of
// one joint's three curves (on this two-joint skeleton up to as much again).
constexpr double kBvhFramesPeakPerKeyByte = 2.0;
// The read against its floor: parsing, keying and filtering cost a few times the bare steps.
constexpr double kBvhFramesFloorFactor = 3.0;

std::string BvhFramesText(int frames)
{
    std::string s = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                    "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                    "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
                    "MOTION\nFrames: " +
                    std::to_string(frames) + "\nFrame Time: 0.00833333\n";
    s.reserve(s.size() + static_cast<size_t>(frames) * kBvhFramesChannels * 7);
    char value[32];
    unsigned seed = 7;
    for (int j = 0; j < frames; ++j)
    {
        for (int c = 0; c < kBvhFramesChannels; ++c)
        {
            seed = seed * 1103515245u + 12345u;
            std::snprintf(value, sizeof value, "%.2f ",
                          static_cast<double>((seed >> 16) % 36000) / 100.0 - 180.0);
            s += value;
        }
        s += '\n';
    }
    return s;
}

// Lays frames keys in each of the curves, one by one, frame after frame.
void BvhFramesLayKeys(vyxplugins_200602_ZFCurve::ZFCurve* const* curves, int frames)
{
    const vyxplugins_200602_ZBaselib::ZTime period = MotionFramePeriod(120.0);
    for (int c = 0; c < kBvhFramesChannels; ++c)
        curves[c]->KeyModifyBegin();
    for (int j = 0; j < frames; ++j)
        for (int c = 0; c < kBvhFramesChannels; ++c)
            curves[c]->KeyAppendFast(period * static_cast<int64_t>(j), static_cast<float>(j & 255));
    for (int c = 0; c < kBvhFramesChannels; ++c)
        curves[c]->KeyModifyEnd();
}

// The bare steps of the read: the file's bytes, its numbers, the first touch of its keys' bytes
// and the keys laid one by one (in memory touched before, so that no page is paid twice).
double BvhFramesFloorSeconds(const std::string& path, const std::string& text, int frames)
{
    using vyxplugins_200602_ZFCurve::ZFCurve;
    ZFCurve* curves[kBvhFramesChannels];
    for (int pass = 0; pass < 2; ++pass)
    {
        for (ZFCurve*& c : curves)
            c = ZFCurve::Create();
        if (pass == 1) break;
        BvhFramesLayKeys(curves, frames);
        for (ZFCurve* c : curves)
            ZFCurve::Destroy(c);
    }
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    BvhFramesLayKeys(curves, frames);
    double seconds = benchlimit::SecondsSince(start);
    for (ZFCurve* c : curves)
        ZFCurve::Destroy(c);
    seconds += benchlimit::FirstTouchSeconds(static_cast<size_t>(frames) * kBvhFramesChannels *
                                             sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey));
    const benchlimit::Clock::time_point read = benchlimit::Clock::now();
    std::vector<char> buffer(1 << 20);
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        while (std::fread(buffer.data(), 1, buffer.size(), f) > 0)
            benchmark::DoNotOptimize(buffer.data());
        std::fclose(f);
    }
    benchmark::DoNotOptimize(benchlimit::SumNumbers(text.data(), text.data() + text.size()));
    return seconds + benchlimit::SecondsSince(read);
}

void BM_BvhFrames(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const std::string text = BvhFramesText(frames);
    const std::string path = benchtemp::Path("frames.bvh");
    benchtemp::Spill(path, text);
    double each = 0.0, floor = 0.0;
    int64_t peak = 0;
    bool ok = true;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            benchpeak::PeakHooks hooks;
            ZVyxReaderBiovision reader(manager);
            ZStreamOptions* options = reader.FileOpen(path.c_str()) ? reader.GetReadOptions(true) : nullptr;
            ok = options && reader.Read(scene, options) && ok;
            if (options) options->Destroy();
            reader.FileClose();
            peak = benchpeak::PeakHooks::sPeak;
        }
        const double one = benchlimit::SecondsSince(start);
        state.SetIterationTime(one);
        manager->Destroy();
        // The floor right after each read, so that a spell of load on the machine weighs on both.
        const double bare = BvhFramesFloorSeconds(path, text, frames);
        each = each > 0.0 ? std::min(each, one) : one;
        floor = floor > 0.0 ? std::min(floor, bare) : bare;
    }
    std::remove(path.c_str());
    if (!ok) state.SkipWithError("read refused");
    const double bytes = static_cast<double>(text.size());
    state.counters["file_bytes"] = bytes;
    state.counters["read_s"] = each;
    state.counters["floor_s"] = floor;
    state.counters["limit_s"] = kBvhFramesFloorFactor * floor;
    state.counters["time_ratio"] = each / (kBvhFramesFloorFactor * floor);
    state.counters["ns_per_frame"] = each * 1e9 / frames;
    const double keyBytes =
        static_cast<double>(frames) * kBvhFramesChannels * sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey);
    const double limitPeak = kBvhFramesPeakPerKeyByte * keyBytes;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["key_bytes"] = keyBytes;
    state.counters["peak_per_file_byte"] = static_cast<double>(peak) / bytes;
    state.counters["limit_peak_per_file_byte"] = limitPeak / bytes;
    state.counters["peak_ratio"] = static_cast<double>(peak) / limitPeak;
}
BENCHMARK(BM_BvhFrames)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
} // namespace
