// VPM and MOV writes of 100 flagged nodes x 10,000 frames against their limit (2 s), with the
// printing of as many numbers by snprintf timed beside them.
#include "bench/BenchTemp.h"
#include "bench/BenchLimit.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Times writing one generated scene through either of two motion writers, chosen by a bool, and
// reports the mean seconds as a ratio to a limit. The scene is built once and written anew in each
// iteration to the same temporary path, by a new writer. The limit is only reported: passing it
// does not fail the run.
constexpr int kNodes = 100;
constexpr int kFrames = 10000;

// A flagged root with kNodes flagged children, each moving along X over the frames.
ZVyxScene* SampledScene(ZVyxSdkManager* manager)
{
    ZVyxScene* scene = manager->CreateScene();
    ZVyxNode* root = manager->CreateNode("Root");
    root->SetFlagged(true);
    scene->GetRootNode()->AddChild(root);
    for (int i = 0; i < kNodes; ++i)
    {
        ZVyxNode* n = manager->CreateNode(("N" + std::to_string(i)).c_str());
        n->SetFlagged(true);
        root->AddChild(n);
        UseTakeNode(n, "take");
        vyxplugins_200602_ZFCurve::ZFCurve* t[3];
        GetTransformCurves(n, "T", t);
        // Two keys give a ramp from 0 to i, so N0 stays at 0 and N99 reaches 99. Multiplying by
        // the ticks before dividing by 30 keeps the third of a second that kFrames / 30 would drop
        // (333).
        t[0]->KeyAppendFast(ZTime(0), 0.0f);
        t[0]->KeyAppendFast(ZTime(ZTime::kTicksPerSecond * kFrames / 30), static_cast<float>(i));
    }
    return scene;
}

// Nine numbers per node and frame in either format.
void BM_SampledWrite(benchmark::State& state, bool vpm)
{
    const double limitSeconds = 2.0;
    // The one added is the root, flagged as well: 101 x 10,000 x 9 = 9,090,000 numbers.
    const double numbers = static_cast<double>(kNodes + 1) * kFrames * 9;
    char buffer[64];
    const double printRate = benchlimit::BestRate(
        [&]
        {
            for (int i = 0; i < static_cast<int>(numbers); ++i)
                benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.10g\t", i * 0.37));
        },
        numbers, 1);
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = SampledScene(manager);
    const std::string path = benchtemp::Path("sampled");
    double seconds = 0.0;
    for (auto _ : state)
    {
        // The two writer types share only their base, so one branch is cast to give the
        // conditional a common type.
        std::unique_ptr<ZVyxWriter> made(vpm ? static_cast<ZVyxWriter*>(new ZVyxWriterPuppeteer(manager))
                                             : new ZVyxWriterRollcrestMov(manager));
        ZVyxWriter& writer = *made;
        auto* options = static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions());
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(kFrames);
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        // The clock covers create, write and close, not the setup above. SkipWithError does not
        // leave the body, so the options are still destroyed after a failure.
        if (!writer.FileCreate(path.c_str()) || !writer.Write(scene, options) || !writer.FileClose())
            state.SkipWithError("write failed");
        const double one = benchlimit::SecondsSince(start);
        state.SetIterationTime(one);
        seconds += one;
        options->Destroy();
    }
    std::remove(path.c_str());
    manager->Destroy();
    const double each = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["write_s"] = each;
    state.counters["limit_s"] = limitSeconds;
    state.counters["ratio"] = each / limitSeconds;
    // Turns the rate back into the seconds that printing the same count of numbers takes.
    state.counters["snprintf_s"] = printRate > 0.0 ? numbers / printRate : 0.0;
}
} // namespace

// Manual time makes the benchmark report what SetIterationTime was given.
BENCHMARK_CAPTURE(BM_SampledWrite, Vpm100x10k, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_SampledWrite, Mov100x10k, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
