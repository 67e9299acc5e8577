// Motion-capture files. BVH: a 20 MB file parsed alone, parsed into keys, and imported into a
// scene, each beside a limit timed in the same run (bench/BenchLimit.h), in two shapes:
//  - "Text20MB": 99 channels of two-decimal values ("-123.45"), 30.7k frames in 20 MB;
//  - "Issue100kFrames": the issue's shape, 99 channels x 100,000 frames, which fits 20 MB only
//    with one-digit values (3.3 times the keys of the first for the same bytes).
// AMC: 31 bones x 10,000 frames read onto its skeleton and imported onto its nodes. One text
// line of many values (time per value must not grow with the line).
#include "bench/BenchLimit.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveKey.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
const ZTime kPeriod(ZTime::kTicksPerSecond / 120);
constexpr int kJoints = 31;
constexpr int kChannels = 6 + 3 * kJoints; // 99

enum BvhShape
{
    kText20MB,
    kIssue100kFrames
};

// A root of six channels and a chain of 31 joints of three. Text20MB: frames of two-decimal
// values until the text reaches 20 MB; Issue100kFrames: 100,000 frames of one-digit values.
std::string MakeBvh(BvhShape shape, int* frames)
{
    std::string s = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
                    "Xrotation Yrotation\n";
    for (int j = 0; j < kJoints; ++j)
        s += "JOINT J" + std::to_string(j) + "\n{\n  OFFSET 0 3.5 0.25\n  CHANNELS 3 Zrotation Xrotation Yrotation\n";
    s += "End Site\n{\n  OFFSET 0 2 0\n}\n";
    for (int j = 0; j <= kJoints; ++j)
        s += "}\n";
    s += "MOTION\nFrames: 0000000\nFrame Time: 0.00833333\n";
    const size_t countAt = s.find("Frames: ") + 8;
    const size_t target = 20u << 20;
    s.reserve(target + 4096);
    char value[32];
    int n = 0;
    unsigned seed = 1;
    while (shape == kText20MB ? s.size() < target : n < 100000)
    {
        for (int c = 0; c < kChannels; ++c)
        {
            seed = seed * 1103515245u + 12345u;
            if (shape == kText20MB)
                snprintf(value, sizeof value, "%.2f ", static_cast<double>(seed >> 16) / 65536.0 * 360.0 - 180.0);
            else
                snprintf(value, sizeof value, "%u ", (seed >> 16) % 10);
            s += value;
        }
        s += "\n";
        ++n;
    }
    snprintf(value, sizeof value, "%07d", n);
    s.replace(countAt, 7, value);
    *frames = n;
    return s;
}

const std::string& Bvh(BvhShape shape, int* frames)
{
    static int counts[2] = {0, 0};
    static std::string texts[2];
    if (texts[shape].empty()) texts[shape] = MakeBvh(shape, &counts[shape]);
    *frames = counts[shape];
    return texts[shape];
}

// The floor of any text parser: from_chars over every number of the same text, best of three.
double FromCharsRate(const std::string& text)
{
    return benchlimit::BestRate(
        [&]
        {
            benchmark::DoNotOptimize(benchlimit::SumNumbers(text.data(), text.data() + text.size()));
        },
        static_cast<double>(text.size()), 3);
}

// Seconds to write bytes into memory just taken from the allocator: the page faults every fresh
// key takes, which this machine makes costly.
double FirstTouchSeconds(size_t bytes)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    char* p = static_cast<char*>(std::malloc(bytes));
    if (!p) return 0.0;
    std::memset(p, 1, bytes);
    benchmark::DoNotOptimize(p);
    std::free(p);
    return benchlimit::SecondsSince(start);
}

// Opens the text and reads its hierarchy and motion header.
bool OpenBvh(ZVyxFileBiovision& f, const std::string& text, benchmark::State& state)
{
    if (f.OpenMemory(text.data(), text.size()) && f.ReadSkeleton()) return true;
    state.SkipWithError("skeleton");
    return false;
}

void AddShapeCounters(benchmark::State& state, const std::string& text, int frames)
{
    state.counters["frames"] = frames;
    state.counters["MB"] = static_cast<double>(text.size()) / 1048576.0;
}

// Every value of every frame line read as a double. Limit: from_chars over the same text.
void BM_BvhParseAlone(benchmark::State& state, BvhShape shape)
{
    int frames = 0;
    const std::string& text = Bvh(shape, &frames);
    const double limit = FromCharsRate(text);
    benchlimit::RunAgainstLimit(state, static_cast<double>(text.size()), limit,
                                [&]
                                {
                                    ZVyxFileBiovision f(false);
                                    if (!OpenBvh(f, text, state)) return;
                                    std::vector<double> values(static_cast<size_t>(f.GetChannelTotal()));
                                    int n = 0;
                                    while (f.ReadFrameValues(values.data()))
                                        ++n;
                                    if (n != frames) state.SkipWithError("frame count");
                                    benchmark::DoNotOptimize(values.data());
                                });
    AddShapeCounters(state, text, frames);
}
BENCHMARK_CAPTURE(BM_BvhParseAlone, Text20MB, kText20MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BvhParseAlone, Issue100kFrames, kIssue100kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Times only what measured() does in each call (set-up and teardown stay out), reporting as
// RunAgainstLimit does; cold_ms is the first call of the process, before any warm-up.
template <class F> void RunMeasuredAgainstLimit(benchmark::State& state, double bytes, double limitRate, F&& measured)
{
    const double cold = measured();
    measured();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double one = measured();
        state.SetIterationTime(one);
        seconds += one;
    }
    const double rate = seconds > 0.0 ? bytes * static_cast<double>(state.iterations()) / seconds : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
    state.counters["real_B/s"] = benchmark::Counter(rate, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    state.counters["limit_B/s"] =
        benchmark::Counter(limitRate, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    state.counters["ratio"] = limitRate > 0.0 ? rate / limitRate : 0.0;
    state.counters["cold_ms"] = cold * 1000.0;
}

// Parsed into keys on plain curves (no scene, no filters). Limit: from_chars over the text;
// touch_ms: first writes to as many fresh bytes as the keys take, in the same run.
void BM_BvhParseAndKey(benchmark::State& state, BvhShape shape)
{
    int frames = 0;
    const std::string& text = Bvh(shape, &frames);
    const double limit = FromCharsRate(text);
    RunMeasuredAgainstLimit(state, static_cast<double>(text.size()), limit,
                            [&]
                            {
                                ZVyxFileBiovision f(false);
                                const benchlimit::Clock::time_point start = benchlimit::Clock::now();
                                if (!OpenBvh(f, text, state)) return 0.0;
                                std::vector<ZFCurve*> curves;
                                for (int i = 0; i < f.GetJointCount(); ++i)
                                    for (int a = 0; a < 3; ++a)
                                    {
                                        curves.push_back(f.GetJoint(i)->mTranslationCurves[a] = ZFCurve::Create());
                                        curves.push_back(f.GetJoint(i)->mRotationCurves[a] = ZFCurve::Create());
                                    }
                                int read = 0;
                                if (!f.ReadFrames(f.GetFrameCount(), ZTime(0), kPeriod, &read) || read != frames)
                                    state.SkipWithError("frames");
                                const double seconds = benchlimit::SecondsSince(start);
                                for (ZFCurve* c : curves)
                                    ZFCurve::Destroy(c);
                                return seconds;
                            });
    AddShapeCounters(state, text, frames);
    state.counters["touch_ms"] =
        1000.0 * FirstTouchSeconds(static_cast<size_t>(frames) * kChannels * sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey));
}
BENCHMARK_CAPTURE(BM_BvhParseAndKey, Text20MB, kText20MB)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_BvhParseAndKey, Issue100kFrames, kIssue100kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The whole import as the importer runs it: the BVH read into skeleton nodes of a scene, keyed,
// filtered, its take stored (the manager's teardown is not timed).
void BM_BvhImportIntoScene(benchmark::State& state, BvhShape shape)
{
    int frames = 0;
    const std::string& text = Bvh(shape, &frames);
    const double limit = FromCharsRate(text);
    RunMeasuredAgainstLimit(state, static_cast<double>(text.size()), limit,
                            [&]
                            {
                                ZVyxSdkManager* manager = ZVyxSdkManager::Create();
                                ZVyxScene* scene = manager->CreateScene();
                                const benchlimit::Clock::time_point start = benchlimit::Clock::now();
                                ZVyxFileBiovision f(false);
                                f.OpenMemory(text.data(), text.size());
                                ZVyxMotionImportSettings settings;
                                settings.mFrameCount = frames;
                                settings.mFramePeriod = kPeriod;
                                vyxplugins_200602_ZBaselib::ZString report;
                                if (f.Import(scene, "bench.bvh", settings, report) != kMotionImportDone ||
                                    settings.mFrameCount != frames)
                                    state.SkipWithError("import");
                                const double seconds = benchlimit::SecondsSince(start);
                                manager->Destroy();
                                return seconds;
                            });
    AddShapeCounters(state, text, frames);
    state.counters["touch_ms"] =
        1000.0 * FirstTouchSeconds(static_cast<size_t>(frames) * kChannels * sizeof(vyxplugins_200602_ZFCurve::ZFCurveKey));
}
BENCHMARK_CAPTURE(BM_BvhImportIntoScene, Text20MB, kText20MB)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_BvhImportIntoScene, Issue100kFrames, kIssue100kFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// 31 bones: root and a chain of 30, each with rx ry rz.
std::string MakeAsf()
{
    std::string s = ":version 1.10\n:name bench\n:units\n  length 0.45\n  angle deg\n:root\n  order TX TY TZ RX RY RZ\n"
                    "  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    for (int b = 0; b < 30; ++b)
        s += "begin\nid " + std::to_string(b + 1) + "\nname b" + std::to_string(b) +
             "\ndirection 0 1 0\nlength 2\naxis 0 0 10 XYZ\ndof rx ry rz\nlimits (-180 180) (-180 180) (-180 180)\nend\n";
    s += ":hierarchy\nbegin\nroot b0\n";
    for (int b = 0; b + 1 < 30; ++b)
        s += "b" + std::to_string(b) + " b" + std::to_string(b + 1) + "\n";
    return s + "end\n";
}

std::string MakeAmc(int frames)
{
    std::string s = ":FULLY-SPECIFIED\n:DEGREES\n";
    char line[256];
    for (int f = 1; f <= frames; ++f)
    {
        s += std::to_string(f) + "\n";
        snprintf(line, sizeof line, "root %.5g %.5g %.5g %.5g %.5g %.5g\n", f * 0.01, 17.5, 0.25, f * 0.1, 3.5, -2.25);
        s += line;
        for (int b = 0; b < 30; ++b)
        {
            snprintf(line, sizeof line, "b%d %.6g %.6g %.6g\n", b, (f % 360) * 0.5 - 90.0, b * 1.5 - 20.0, -7.25 + f * 0.001);
            s += line;
        }
    }
    return s;
}

void BM_AmcRead(benchmark::State& state)
{
    static const std::string asf = MakeAsf();
    static const std::string amc = MakeAmc(10000);
    for (auto _ : state)
    {
        ZVyxAsfScene scene;
        ZVyxFileAcclaimAsf a(false);
        a.OpenMemory(asf.data(), asf.size());
        if (!a.Read(&scene, false)) state.SkipWithError("asf");
        ZVyxFileAcclaimAmc m(false);
        m.OpenMemory(amc.data(), amc.size());
        ZVyxAmcHeader h;
        if (!m.ReadHeader(h) || h.mFrameCount != 10000) state.SkipWithError("header");
        int read = 0;
        if (!m.ReadFrames(&scene, ZTime(0), kPeriod, h.mFrameCount, &read) || read != 10000) state.SkipWithError("frames");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * amc.size());
    state.counters["MB"] = amc.size() / 1048576.0;
}
BENCHMARK(BM_AmcRead)->Unit(benchmark::kMillisecond);

// The ASF skeleton imported into a scene, then the AMC onto its nodes as a take.
void BM_AmcImportIntoScene(benchmark::State& state)
{
    static const std::string asf = MakeAsf();
    static const std::string amc = MakeAmc(10000);
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZVyxFileAcclaimAsf a(false);
        a.OpenMemory(asf.data(), asf.size());
        ZVyxMotionImportSettings settings;
        vyxplugins_200602_ZBaselib::ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        if (a.Import(scene, "bench.asf", settings, report, skeleton) != kMotionImportDone) state.SkipWithError("asf");
        ZVyxFileAcclaimAmc m(false);
        m.OpenMemory(amc.data(), amc.size());
        ZVyxAmcHeader h;
        if (!skeleton || !m.ReadHeader(h)) state.SkipWithError("header");
        ZVyxFileAcclaimAmc::ApplyHeader(h, settings);
        if (!skeleton || m.Import(scene, "bench.amc", skeleton, settings) != kMotionImportDone)
            state.SkipWithError("amc");
        state.PauseTiming();
        if (skeleton) skeleton->Destroy();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * amc.size());
}
BENCHMARK(BM_AmcImportIntoScene)->Unit(benchmark::kMillisecond);

// One line of n values read one by one.
void BM_LongLine(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "12.375 ";
    text += "\n";
    for (auto _ : state)
    {
        ZTextFile f("TST", " \t\r\n", "", true, false);
        f.OpenMemory(text.data(), text.size());
        double v = 0.0, sum = 0.0;
        int read = 0;
        while (f.ReadDouble(v, 1.0))
        {
            sum += v;
            ++read;
        }
        if (read != n) state.SkipWithError("values");
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_LongLine)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
} // namespace
