// A small ASCII VYX file (one mesh model in about 900 bytes: the class of the ASCII fuzzer's seed) read
// into a scene, beside the limit of a millisecond a file and, timed in the same run, what the
// fixed parts cost: the container's parse of the same bytes alone, and a manager with an empty
// scene made and destroyed (what every fuzzer input pays before its file is read).
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace vyxplugins_200602;

namespace
{
constexpr double kLimitSecondsPerFile = 1e-3;

constexpr std::string_view kSmallAsciiFile = R"(; VYX 6.0.0 project file
; Created by VYX SDK/VYX Plugins
; ----------------------------------------------------

VYXHeaderExtension:  {
    VYXHeaderVersion: 1003
    VYXVersion: 6000
    CreationTimeStamp:  {
        Version: 1000
        Year: 2026
        Month: 12
        Day: 14
        Hour: 13
        Minute: 33
        Second: 35
        Millisecond: 676
    }
    Creator: "VYX SDK/VYX Plugins build 28/02/2006"
}
CreationTime: "2026-12-14 13:33:35:676"
Creator: "VYX SDK/VYX Plugins build 28/02/2006"
Definitions:  {
    Version: 100
    Count: 1
    ObjectType: "Model" {
        Count: 1
    }
}
Objects:  {
    Model: "Model::Cube", "Mesh" {
        Version: 232
        Vertices: 0,0,0,1,0,0,1,1,0,0,1,0,0,0,1,1,0,1,1,1,1,0,1,1
        PolygonVertexIndex: 0,1,2,-4,4,5,6,-8,0,1,5,-5,2,3,7,-7
    }
}
Connections:  {
    Connect: "OO", "Model::Cube", "Model::Scene"
}
)";

// The file read into a new scene of the manager, then the scene destroyed; false when the read
// failed or lost its model.
bool ReadSmallFile(ZVyxSdkManager* manager)
{
    IVyxObject file;
    if (!file.FileOpen(kSmallAsciiFile.data(), kSmallAsciiFile.size(), false, false, nullptr)) return false;
    ZVyxScene* scene = manager->CreateScene();
    ZStreamOptionsVyx options;
    ZVyxReaderVyx6 reader(manager);
    const bool read = scene && reader.Read(scene, &options, &file);
    const int models = read ? scene->GetRootNode()->GetChildCount() : -1;
    if (models != 1) std::fprintf(stderr, "read: %s, models: %d\n", reader.GetStatusText(), models);
    manager->DestroyScene(scene, true);
    return models == 1;
}

// The container alone: the same bytes opened and their main section parsed.
bool ParseSmallFile()
{
    IVyxObject file;
    return file.FileOpen(kSmallAsciiFile.data(), kSmallAsciiFile.size(), false, false, nullptr) &&
           file.OpenMainSection();
}

void MakeEmptyScene()
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    benchmark::DoNotOptimize(manager->CreateScene());
    manager->Destroy();
}

template <class F> double SecondsPerCall(F&& f, int calls)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (int i = 0; i < calls; ++i) f();
    return benchlimit::SecondsSince(start) / calls;
}

// Each iteration: a manager made, the file read into a scene, the manager destroyed, as a fuzzer
// input does it.
void BM_SmallAsciiFileIntoScene(benchmark::State& state)
{
    const double bytes = static_cast<double>(kSmallAsciiFile.size());
    benchlimit::RunAgainstLimit(state, bytes, bytes / kLimitSecondsPerFile, [] {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        if (!ReadSmallFile(manager)) std::abort();
        manager->Destroy();
    });
    const double perFile = bytes / state.counters["real_B/s"].value;
    state.counters["us_per_file"] = perFile * 1e6;
    state.counters["time/limit"] = perFile / kLimitSecondsPerFile;
    state.counters["container_us"] = SecondsPerCall([] { benchmark::DoNotOptimize(ParseSmallFile()); }, 200) * 1e6;
    state.counters["empty_scene_us"] = SecondsPerCall(MakeEmptyScene, 200) * 1e6;
}
BENCHMARK(BM_SmallAsciiFileIntoScene)->Unit(benchmark::kMicrosecond);
} // namespace
