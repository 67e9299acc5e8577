// Motion-capture files: a 20 MB BVH parsed alone, parsed into keys and imported into a scene, a
// 31-bone AMC of 10,000 frames read onto its skeleton and imported onto its nodes, and one text line of many values (time per value must not
// grow with the line).
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
const ZTime kPeriod(ZTime::kTicksPerSecond / 120);

// A root of six channels and a chain of 31 joints of three: 99 channels.
std::string MakeBvh(size_t targetBytes, int* frames)
{
    std::string s = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
                    "Xrotation Yrotation\n";
    const int joints = 31;
    for (int j = 0; j < joints; ++j)
        s += "JOINT J" + std::to_string(j) + "\n{\n  OFFSET 0 3.5 0.25\n  CHANNELS 3 Zrotation Xrotation Yrotation\n";
    s += "End Site\n{\n  OFFSET 0 2 0\n}\n";
    for (int j = 0; j <= joints; ++j)
        s += "}\n";
    s += "MOTION\nFrames: 0000000\nFrame Time: 0.00833333\n";
    const size_t countAt = s.find("Frames: ") + 8;
    char value[32];
    int n = 0;
    unsigned seed = 1;
    while (s.size() < targetBytes)
    {
        for (int c = 0; c < 6 + 3 * joints; ++c)
        {
            seed = seed * 1103515245u + 12345u;
            snprintf(value, sizeof value, "%.2f ", static_cast<double>(seed >> 16) / 65536.0 * 360.0 - 180.0);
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

const std::string& Bvh20MB(int* frames)
{
    static int n = 0;
    static const std::string text = MakeBvh(20u << 20, &n);
    *frames = n;
    return text;
}

// Opens the text and reads its hierarchy and motion header.
bool OpenBvh(ZVyxFileBiovision& f, const std::string& text, benchmark::State& state)
{
    if (f.OpenMemory(text.data(), text.size()) && f.ReadSkeleton()) return true;
    state.SkipWithError("skeleton");
    return false;
}

void BM_BvhParseAlone(benchmark::State& state)
{
    int frames = 0;
    const std::string& text = Bvh20MB(&frames);
    for (auto _ : state)
    {
        ZVyxFileBiovision f(false);
        if (!OpenBvh(f, text, state)) break;
        std::vector<double> values(f.GetChannelTotal());
        int n = 0;
        while (f.ReadFrameValues(values.data()))
            ++n;
        if (n != frames) state.SkipWithError("frame count");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    state.counters["frames"] = frames;
    state.counters["MB"] = text.size() / 1048576.0;
}
BENCHMARK(BM_BvhParseAlone)->Unit(benchmark::kMillisecond);

void BM_BvhParseAndKey(benchmark::State& state)
{
    int frames = 0;
    const std::string& text = Bvh20MB(&frames);
    for (auto _ : state)
    {
        ZVyxFileBiovision f(false);
        if (!OpenBvh(f, text, state)) break;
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
        for (ZFCurve* c : curves)
            ZFCurve::Destroy(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BvhParseAndKey)->Unit(benchmark::kMillisecond);

// The whole import: the BVH read into skeleton nodes of a scene, keyed and filtered.
void BM_BvhImportIntoScene(benchmark::State& state)
{
    int frames = 0;
    const std::string& text = Bvh20MB(&frames);
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZVyxFileBiovision f(false);
        f.OpenMemory(text.data(), text.size());
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = frames;
        settings.mFramePeriod = kPeriod;
        vyxplugins_200602_ZBaselib::ZString report;
        if (f.Import(scene, "bench.bvh", settings, report) != kMotionImportDone || settings.mFrameCount != frames)
            state.SkipWithError("import");
        state.PauseTiming();
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BvhImportIntoScene)->Unit(benchmark::kMillisecond);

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
