// How the VYX 6 and VYX 5 readers grow with the models a file holds: 1k, 10k and 100k sibling
// null models of a few fields each, laid in binary and ASCII files and read into a scene. A
// reader linear in the file shows a flat "ns_per_model" and a flat "peak_per_file_B" (the most
// memory the read held at once over the file's size) across the three sizes; what a model costs
// is the node the scene makes of it.
#include "bench/BenchPeakHooks.h"
#include "bench/BenchTemp.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
void SiblingBlock(ZVyx& f, const char* kind, const std::string& name, const char* type, int version)
{
    f.FieldWriteBegin(kind);
    f.FieldWriteS(name.c_str());
    if (type) f.FieldWriteS(type);
    f.FieldWriteBlockBegin();
    f.FieldWriteNamedI("Version", version);
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
}

// n null models at the top of the scene: hung from it by connections in VYX 6, standing there
// in VYX 5. False when the file could not be written.
bool LaySiblings(const std::string& path, int version, bool binary, int n)
{
    ZVyx f;
    ZVyxFileHeaderInfo info;
    if (version == 5) info.mFileVersion = 5800;
    if (!f.FileCreate(path.c_str(), binary, false, version == 5 ? &info : nullptr)) return false;
    const auto name = [](int i) { return "Model::n" + std::to_string(i); };
    if (version == 5)
    {
        for (int i = 0; i < n; ++i) SiblingBlock(f, "Model", name(i), nullptr, 194);
        return f.FileClose();
    }
    f.FieldWriteBegin("Definitions");
    f.FieldWriteBlockBegin();
    f.FieldWriteNamedI("Version", 100);
    f.FieldWriteBegin("ObjectType");
    f.FieldWriteS("Model");
    f.FieldWriteBlockBegin();
    f.FieldWriteNamedI("Count", n);
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    f.FieldWriteBegin("Objects");
    f.FieldWriteBlockBegin();
    for (int i = 0; i < n; ++i) SiblingBlock(f, "Model", name(i), "Null", 232);
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    f.FieldWriteBegin("Connections");
    f.FieldWriteBlockBegin();
    for (int i = 0; i < n; ++i)
    {
        f.FieldWriteBegin("Connect");
        f.FieldWriteS("OO");
        f.FieldWriteS(name(i).c_str());
        f.FieldWriteS("Model::Scene");
        f.FieldWriteEnd();
    }
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
    return f.FileClose();
}

void Siblings(benchmark::State& state, int version, bool binary)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = benchtemp::Path("siblings.vyx");
    if (!LaySiblings(path, version, binary, n))
    {
        state.SkipWithError("the file could not be written");
        return;
    }
    const double file = static_cast<double>(std::filesystem::file_size(path));
    double peak = 0.0, models = 0.0, seconds = 0.0;
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        ZStreamOptionsVyx options;
        const auto start = std::chrono::steady_clock::now();
        {
            benchpeak::PeakHooks hooks;
            ZVyxReaderVyx6 reader6(manager);
            ZVyxReaderVyx reader5(manager);
            ZVyxReader& reader = version == 5 ? static_cast<ZVyxReader&>(reader5) : reader6;
            if (!reader.FileOpen(path.c_str()) || !reader.Read(scene, &options)) state.SkipWithError(reader.GetStatusText());
            peak = static_cast<double>(benchpeak::PeakHooks::sPeak);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        models = scene->GetRootNode()->GetChildCount();
        manager->Destroy();
    }
    std::remove(path.c_str());
    state.counters["file_B"] = file;
    state.counters["models"] = models;
    state.counters["peak_per_file_B"] = peak / file;
    state.counters["ns_per_model"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * n);
    // A null model is a node and its attribute; every page of fresh memory costs time to touch.
    constexpr double kLimitPerModel = 8.0 * 1024.0;
    state.counters["peak_per_model"] = peak / n;
    state.counters["limit_peak_per_model"] = kLimitPerModel;
    state.counters["peak_model_ratio"] = peak / n / kLimitPerModel;
}

BENCHMARK_CAPTURE(Siblings, Vyx6Binary, 6, true)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Siblings, Vyx6Ascii, 6, false)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Siblings, Vyx5Binary, 5, true)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Siblings, Vyx5Ascii, 5, false)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
