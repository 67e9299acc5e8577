// How each scene writer grows with the objects a scene holds: n nodes below the root, each with
// a one-triangle mesh of its own material and three keys, written through the exporter at 1,000,
// 4,000 and 16,000 objects. A writer linear in the scene shows a flat "us_per_object" across the
// sizes, beside its limit (100,000 objects in twenty seconds).
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/tsq/ZTsqFormat.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tsqftk/tsqftk.h"

#include "bench/BenchLimit.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

using namespace vyxplugins_200602;

namespace
{
// Twenty seconds is 20,000,000 us, which over 100,000 objects leaves 200 us for each.
constexpr double kLimitUsPerObject = 200.0;

// Gives every object its own node, mesh, material and keys, with names kept distinct by the index,
// so the work offered to a writer grows in step with n.
void AddTriangleNodes(ZVyxSdkManager* manager, ZVyxScene* scene, int n)
{
    for (int i = 0; i < n; ++i)
    {
        ZVyxNode* node = manager->CreateNode(("o" + std::to_string(i)).c_str());
        scene->GetRootNode()->AddChild(node);
        ZVyxMesh* mesh = manager->CreateMesh();
        mesh->InitControlPoints(3);
        mesh->GetControlPoints()[1] = vyxplugins_200602_ZBaselib::ZgeTVector(1, 0, 0);
        mesh->GetControlPoints()[2] = vyxplugins_200602_ZBaselib::ZgeTVector(0, 1, 0);
        mesh->InitMaterialIndices(eBY_POLYGON);
        // Materials are indexed by polygon, and 0 refers to the only material this mesh gets,
        // added below.
        mesh->BeginPolygon(0);
        for (int v = 0; v < 3; ++v)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        mesh->AddMaterial(manager->CreateMaterial(("m" + std::to_string(i)).c_str()), 0);
        node->SetNodeAttribute(mesh);
        // GetLclCurves fills the array from the default take. Only the first curve is keyed, with
        // values 0, 1 and 2 at 0, 1 and 2 seconds.
        vyxplugins_200602_ZFCurve::ZFCurve* curves[9];
        node->GetDefaultTakeNode()->GetLclCurves(curves);
        for (int k = 0; k < 3; ++k)
        {
            vyxplugins_200602_ZBaselib::ZTime time;
            time.SetSeconds(k);
            curves[0]->KeyAppendFast(time, static_cast<float>(k));
        }
    }
}

void BM_WriteGrowth(benchmark::State& state, int format)
{
    // A function-local static is initialised once, so the formats are registered on the first
    // entry only, though this function runs for every format and size.
    static const bool registered = [] {
        RegisterStandardFormats();
        RegisterColladaFormat();
        RegisterDxfFormat();
        RegisterObjFormat();
        RegisterTsqFormat();
        RegisterMotionFormats();
        return true;
    }();
    benchmark::DoNotOptimize(registered);
    const int n = static_cast<int>(state.range(0));
    // The extension is looked up by format number, so registration has to come before this.
    const std::string path = benchtemp::Path(std::string("growth.") + ZVyxExporter::GetWriterExtension(format));
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    // The scene is built once, ahead of the loop, so making it does not count as writing time.
    AddTriangleNodes(manager, scene, n);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        {
            // The exporter has a block of its own so that its destructor runs before the clock is
            // read and counts in the time.
            ZVyxExporter exporter(manager);
            exporter.SetFileFormat(format);
            // Export runs only when Initialize succeeded, and the status text is taken while the
            // exporter still exists.
            if (!exporter.Initialize(path.c_str()) || !exporter.Export(scene))
                state.SkipWithError(exporter.GetStatusText());
        }
        seconds += benchlimit::SecondsSince(start);
        // These calls come after the clock is read, so the tsq library's clean-up stays out of
        // us_per_object. They run whatever the format is.
        CloseAllFilestsq();
        ClearErrorstsq();
    }
    manager->Destroy();
    unlink(path.c_str());
    // The mean over the iterations, then per object: 16,000 objects written in 1.6 s come to 100
    // us each, a ratio of 0.5.
    const double us = seconds / static_cast<double>(state.iterations()) * 1e6 / n;
    state.counters["us_per_object"] = us;
    state.counters["limit_us_per_object"] = kLimitUsPerObject;
    state.counters["ratio"] = us / kLimitUsPerObject;
    state.SetLabel(ZVyxExporter::GetWriterDescription(format));
}
// The scene writers: VYX 6 binary and ASCII, VYX 5 binary, DXF, TSQ, OBJ and COLLADA.
BENCHMARK_CAPTURE(BM_WriteGrowth, Vyx6Binary, 0)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
// The last argument is the format number that picks the writer, the file extension and the label,
// so it has to agree with the benchmark's name.
BENCHMARK_CAPTURE(BM_WriteGrowth, Vyx6Ascii, 1)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteGrowth, Vyx5Binary, 3)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteGrowth, Dxf, 5)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteGrowth, Tsq, 6)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteGrowth, Obj, 7)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteGrowth, Collada, 8)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
