// How the TSQ writer grows with the objects a scene holds: n nodes below the root, each with a
// one-triangle mesh of its own material, written at 1,000, 4,000 and 16,000 objects. A writer
// linear in the scene shows a flat "us_per_object" across the sizes, beside its limit (100,000
// objects in ten seconds).
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tsqftk/tsqftk.h"

#include "bench/BenchLimit.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

using namespace vyxplugins_200602;

namespace
{
// Ten seconds over 100,000 objects: 10,000,000 / 100,000 = 100 microseconds each.
constexpr double kLimitUsPerObject = 100.0;

// Node and material names carry i, so none repeats within a scene, and the materials grow with n
// just as the nodes do.
void AddTriangleNodes(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const std::string name = "o" + std::to_string(i);
        ZVyxNode* node = manager->CreateNode(name.c_str());
        scene->GetRootNode()->AddChild(node);
        ZVyxMesh* mesh = manager->CreateMesh();
        mesh->InitControlPoints(3);
        mesh->GetControlPoints()[1] = vyxplugins_200602_ZBaselib::ZgeTVector(1, 0, 0);
        mesh->GetControlPoints()[2] = vyxplugins_200602_ZBaselib::ZgeTVector(0, 1, 0);
        mesh->InitMaterialIndices(eBY_POLYGON);
        // The 0 is an index into this mesh's own materials, so it is the same for every node; the
        // single material added below takes that place.
        mesh->BeginPolygon(0);
        for (int v = 0; v < 3; ++v)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        mesh->AddMaterial(manager->CreateMaterial(("m" + std::to_string(i)).c_str()), 0);
        node->SetNodeAttribute(mesh);
    }
}

// The scene is built once, outside the clock, and each pass writes it whole to the same path.
void BM_TsqWriteGrowth(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = benchtemp::Path("growth.tsq");
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    AddTriangleNodes(manager, scene, n);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            ZVyxWriterTSQ writer(manager);
            ZStreamOptionstsq options;
            if (!(writer.FileCreate(path.c_str()) && writer.Write(scene, &options)))
                state.SkipWithError("the file was not written");
        }
        // The writer has ended with the block above. The toolkit keeps its open files and errors
        // outside the writer, so they are cleared here before the next write; the clock covers
        // this too.
        CloseAllFilestsq();
        ClearErrorstsq();
        seconds += benchlimit::SecondsSince(start);
    }
    manager->Destroy();
    unlink(path.c_str());
    // For example, 4,000 objects written in 0.2 seconds give 0.2 * 1e6 / 4,000 = 50 microseconds
    // and a ratio of 0.5. Here a ratio of 1 or less is within the limit.
    const double us = seconds / static_cast<double>(state.iterations()) * 1e6 / n;
    state.counters["us_per_object"] = us;
    state.counters["limit_us_per_object"] = kLimitUsPerObject;
    state.counters["ratio"] = us / kLimitUsPerObject;
}
BENCHMARK(BM_TsqWriteGrowth)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
