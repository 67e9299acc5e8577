// OBJ files: a generated 1M-triangle file, the egnaro sample and a cube read into a scene (parse and
// mesh build) beside tinyobjloader parsing the same file in the same run, the 1M-triangle read
// beside its one-second budget, and the 1M-triangle write beside its two-second budget.
#include "bench/BenchTemp.h"
#include "GridScene.h"
#include "bench/BenchLimit.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/formats/obj/ZVyxWriterObj.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vyxplugins_200602;

namespace
{
// The 1M-triangle file, written once by the writer itself.
const std::string& MillionFile()
{
    static const std::string path = [] {
        const std::string p = benchtemp::Path("million.obj");
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        gridbench::AddGrid(manager, scene, gridbench::kMillionSide);
        ZVyxWriterObj writer(manager);
        ZStreamOptionsObj options;
        writer.FileCreate(p.c_str());
        writer.Write(scene, &options);
        writer.FileClose();
        manager->Destroy();
        return p;
    }();
    return path;
}

bool ReadIntoScene(const std::string& path)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    bool ok;
    {
        ZVyxReaderObj reader(manager);
        ZStreamOptionsObj options;
        ok = reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    }
    manager->Destroy();
    return ok;
}

bool TinyParse(const std::string& path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    return tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), folder.c_str());
}

// The sample folder: $VYX_SAMPLES_DIR when set, else the tests' folder of the build.
std::string ObjSamplesDir()
{
    const char* env = std::getenv("VYX_SAMPLES_DIR");
    return env && *env ? env : VYX_BENCH_SAMPLES_DIR;
}

void ReadBesideTiny(benchmark::State& state, const std::string& path)
{
    const double bytes = gridbench::FileBytes(path);
    if (bytes == 0.0)
    {
        state.SkipWithError(("no input file " + path + " (set VYX_SAMPLES_DIR)").c_str());
        return;
    }
    const double tiny = benchlimit::BestRate([&] { benchmark::DoNotOptimize(TinyParse(path)); }, bytes, 2);
    benchlimit::RunAgainstLimit(state, bytes, tiny, [&] { benchmark::DoNotOptimize(ReadIntoScene(path)); });
}

void BM_ObjReadMillionBesideTinyobjloader(benchmark::State& state)
{
    ReadBesideTiny(state, MillionFile());
}
BENCHMARK(BM_ObjReadMillionBesideTinyobjloader)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjReadEgnaroBesideTinyobjloader(benchmark::State& state)
{
    ReadBesideTiny(state, ObjSamplesDir() + "/obj/animal3D_egnaro/egnaro_mesh.obj");
}
BENCHMARK(BM_ObjReadEgnaroBesideTinyobjloader)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small file: the fixed cost of a read shows beside the parse of a few lines.
void BM_ObjReadCubeBesideTinyobjloader(benchmark::State& state)
{
    ReadBesideTiny(state, ObjSamplesDir() + "/obj/tinyobjloader/cube.obj");
}
BENCHMARK(BM_ObjReadCubeBesideTinyobjloader)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ObjReadMillionBesideOneSecond(benchmark::State& state)
{
    const double bytes = gridbench::FileBytes(MillionFile());
    benchlimit::RunAgainstLimit(state, bytes, bytes / 1.0, [&] { benchmark::DoNotOptimize(ReadIntoScene(MillionFile())); });
}
BENCHMARK(BM_ObjReadMillionBesideOneSecond)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjWriteMillionBesideTwoSeconds(benchmark::State& state)
{
    gridbench::WriteMillionBeside<ZVyxWriterObj, ZStreamOptionsObj>(state, "written.obj", 2.0);
}
BENCHMARK(BM_ObjWriteMillionBesideTwoSeconds)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The generated file goes when the program ends.
struct RemoveMillion
{
    ~RemoveMillion() { unlink(benchtemp::Path("million.obj").c_str()); }
} gRemoveMillion;
} // namespace
