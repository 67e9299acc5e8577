// A VYX 6 file whose "Definitions" list many object kinds (`Kind<i>`, none announced) before
// the one model it holds, ASCII and binary. The read must be linear in the kinds: its limit is
// the time per kind of the 10,000-kind file read in the same run (ratio 1: linear; a lookup of
// each kind in the kinds before it gives a ratio falling with the count).
#include "bench/BenchLimit.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const std::string& DefinitionsBenchFolder()
{
    static const struct Folder
    {
        std::string path = MakeTempDirectory(nullptr, "vyx-definitions-bench").Buffer();
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

void DefinitionsBenchBlock(ZVyx& f, const char* name, const char* value)
{
    f.FieldWriteBegin(name);
    if (value) f.FieldWriteS(value);
    f.FieldWriteBlockBegin();
}

void DefinitionsBenchEnd(ZVyx& f)
{
    f.FieldWriteBlockEnd();
    f.FieldWriteEnd();
}

// The file of `kinds` empty kinds and one model; its path, empty when it could not be written.
std::string DefinitionsBenchFile(int kinds, bool binary)
{
    const std::string path =
        DefinitionsBenchFolder() + "/kinds" + std::to_string(kinds) + (binary ? "b" : "a") + ".vyx";
    if (GetFileSizeBytes(path.c_str()) > 0) return path;
    ZVyx f;
    if (!f.FileCreate(path.c_str(), binary, false, nullptr)) return "";
    DefinitionsBenchBlock(f, "Definitions", nullptr);
    f.FieldWriteNamedI("Version", 100);
    for (int i = 0; i <= kinds; ++i)
    {
        const std::string kind = i < kinds ? "Kind" + std::to_string(i) : std::string("Model");
        DefinitionsBenchBlock(f, "ObjectType", kind.c_str());
        f.FieldWriteNamedI("Count", i < kinds ? 0 : 1);
        DefinitionsBenchEnd(f);
    }
    DefinitionsBenchEnd(f);
    DefinitionsBenchBlock(f, "Objects", nullptr);
    f.FieldWriteBegin("Model");
    f.FieldWriteS("Model::A");
    f.FieldWriteS("Null");
    f.FieldWriteBlockBegin();
    f.FieldWriteNamedI("Version", 232);
    DefinitionsBenchEnd(f);
    DefinitionsBenchEnd(f);
    DefinitionsBenchBlock(f, "Connections", nullptr);
    f.FieldWriteBegin("Connect");
    for (const char* v : {"OO", "Model::A", "Model::Scene"})
        f.FieldWriteS(v);
    f.FieldWriteEnd();
    DefinitionsBenchEnd(f);
    return f.FileClose() ? path : "";
}

bool DefinitionsBenchRead(const std::string& path)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZStreamOptionsVyx* options = ZStreamOptionsVyx::Create();
    bool ok;
    {
        ZVyxReaderVyx6 reader(manager);
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene, options) &&
             scene->GetRootNode()->GetChildCount() == 1;
    }
    options->Destroy();
    manager->Destroy();
    return ok;
}

void BM_DefinitionsManyKinds(benchmark::State& state)
{
    const int kinds = int(state.range(0));
    const bool binary = state.range(1) != 0;
    const std::string small = DefinitionsBenchFile(10000, binary), path = DefinitionsBenchFile(kinds, binary);
    if (small.empty() || path.empty() || !DefinitionsBenchRead(path))
    {
        state.SkipWithError("the file could not be written or read");
        return;
    }
    // The limit: kinds per second of the 10,000-kind file, read in this same run.
    const double limitRate = 10000.0 * benchlimit::BestRate([&] { DefinitionsBenchRead(small); }, 1.0, 3);
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    for (auto _ : state)
        DefinitionsBenchRead(path);
    const double seconds = benchlimit::SecondsSince(start) / double(state.iterations());
    const double rate = double(kinds) / seconds;
    state.counters["fileMB"] = double(GetFileSizeBytes(path.c_str())) / 1e6;
    state.counters["us/kind"] = 1e6 / rate;
    state.counters["limit_us/kind"] = 1e6 / limitRate;
    state.counters["ratio"] = rate / limitRate;
}
} // namespace

BENCHMARK(BM_DefinitionsManyKinds)
    ->ArgsProduct({{10000, 40000, 80000, 160000}, {0, 1}})
    ->ArgNames({"kinds", "binary"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
