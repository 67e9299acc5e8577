// Skeleton files of many sibling joints, 1k, 10k and 100k, imported into a scene (BVH) or read
// into their skeleton and imported (ASF). Readers refuse more than 4096 joints where they meet
// them, so time and memory stay bounded by what a file may hold: the counters give the file's
// bytes, the heap the read held at its peak per byte of file, and whether the file was taken.
// The limit beside each run is the plain scan of the same bytes for numbers.
#include "bench/BenchLimit.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
std::string BvhSiblings(int siblings)
{
    std::string s = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                    "Xrotation Yrotation\n";
    for (int i = 0; i < siblings; ++i)
        s += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
             "End Site\n{\nOFFSET 0 1 0\n}\n}\n";
    s += "}\nMOTION\nFrames: 1\nFrame Time: 0.0333333\n";
    for (int i = 0; i < 6 + 3 * siblings; ++i)
        s += "0 ";
    return s + "\n";
}

std::string AsfSiblings(int bones)
{
    std::string s = ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n";
    for (int i = 0; i < bones; ++i)
        s += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\naxis 0 0 0 XYZ\ndof rx ry rz\nend\n";
    s += ":hierarchy\nbegin\nroot";
    for (int i = 0; i < bones; ++i)
        s += " b" + std::to_string(i);
    return s + "\nend\n";
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// One import of text into a new scene: whether it was taken, and the heap it held at the end
// (before the scene goes).
template <class Import> void RunImport(benchmark::State& state, const std::string& text, Import import)
{
    const double limit = benchlimit::BestRate(
        [&] { benchmark::DoNotOptimize(benchlimit::SumNumbers(text.data(), text.data() + text.size())); },
        static_cast<double>(text.size()));
    double taken = 0.0, held = 0.0;
    benchlimit::RunAgainstLimit(state, static_cast<double>(text.size()), limit, [&] {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        const size_t before = HeapInUse();
        taken = import(scene, text) ? 1.0 : 0.0;
        const size_t after = HeapInUse();
        held = after > before ? static_cast<double>(after - before) : 0.0;
        manager->Destroy();
    });
    state.counters["file_B"] = static_cast<double>(text.size());
    state.counters["held_per_file_B"] = held / static_cast<double>(text.size());
    state.counters["taken"] = taken;
}

void BM_BvhSiblings(benchmark::State& state)
{
    const std::string text = BvhSiblings(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileBiovision f(false);
        if (!f.OpenMemory(t.data(), t.size()) || !f.ReadHeader()) return false;
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 1;
        settings.mFramePeriod = MotionFramePeriod(30.0);
        vyxplugins_200602_ZBaselib::ZString report;
        return f.Import(scene, "bench.bvh", settings, report) == kMotionImportDone;
    });
}
BENCHMARK(BM_BvhSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsfSiblings(benchmark::State& state)
{
    const std::string text = AsfSiblings(static_cast<int>(state.range(0)));
    RunImport(state, text, [](ZVyxScene* scene, const std::string& t) {
        ZVyxFileAcclaimAsf f(false);
        if (!f.OpenMemory(t.data(), t.size())) return false;
        ZVyxMotionImportSettings settings;
        vyxplugins_200602_ZBaselib::ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        const bool ok = f.Import(scene, "bench.asf", settings, report, skeleton) == kMotionImportDone;
        if (skeleton) skeleton->Destroy();
        return ok;
    });
}
BENCHMARK(BM_AsfSiblings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
