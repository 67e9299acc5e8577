// TSQ import: two smoothed meshes of 65,535 vertices and 65,535 faces each (131,070 faces; one
// mesh holds at most 65,535), every quad's two triangles in different smoothing groups so that
// most vertices split, read beside a one-second budget.
#include "bench/BenchTemp.h"
#include "GridScene.h"
#include "bench/BenchLimit.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tsqftk/tsqftk.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unistd.h>

using namespace vyxplugins_200602;

namespace
{
// Builds both meshes in a toolkit database and writes them to path. The two hold the same grid and
// differ only in name.
void MakeFile(const std::string& path)
{
    const int columns = 255, rows = 257; // 65,535 vertices
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, DB_MESH_FILE);
    for (const char* name : {"gridA", "gridB"})
    {
        meshtsq* m = nullptr;
        InitMeshtsq(&m, 65535, 65535, MESH_SMOOTHING);
        std::strcpy(m->name, name);
        // Heights repeat 0, 2, 4, 1, 3 along a row; 255 is a multiple of 5, so every row has the
        // same profile.
        for (int i = 0; i < 65535; ++i)
            m->vertices[i] = {float(i % columns), float(i / columns), float((i * 7) % 5)};
        int f = 0;
        // The face count ends these loops, not the rows: 256 rows of 254 quads would make 130,048
        // triangles. As 65,535 is odd, the last quad gets only its first triangle, hence the
        // second test of f inside the body.
        for (int y = 0; y + 1 < rows && f < 65535; ++y)
            for (int x = 0; x + 1 < columns && f < 65535; ++x)
            {
                const uint16_t a = uint16_t(y * columns + x), b = uint16_t(a + 1), c = uint16_t(a + columns + 1),
                               d = uint16_t(a + columns);
                m->faces[f] = {a, b, c, 7};
                // The first triangle takes one of bits 0 to 3 and the second one of bits 4 to 7,
                // so triangles that share an edge never share a group. At x = 1, y = 2 the masks
                // are 8 and 128.
                m->smoothing[f++] = 1u << ((x + y) % 4);
                if (f < 65535)
                {
                    m->faces[f] = {a, c, d, 7};
                    m->smoothing[f++] = 16u << ((x + y) % 4);
                }
            }
        PutMeshtsq(db, m);
        ReleaseMeshtsq(&m);
    }
    filetsq* file = OpenFiletsq(path.c_str(), "wb");
    WriteDatabasetsq(file, db);
    ReleaseDatabasetsq(&db);
    CloseAllFilestsq();
    ReleaseFileTabletsq();
}

void BM_TsqReadTwoFullMeshesBesideOneSecond(benchmark::State& state)
{
    const std::string path = benchtemp::Path("grid.tsq");
    MakeFile(path);
    const double bytes = gridbench::FileBytes(path);
    // The limit is a rate: the file's bytes over the budget's one second. Creating and destroying
    // the manager belongs to the work that is run.
    benchlimit::RunAgainstLimit(state, bytes, bytes / 1.0, [&] {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxScene* scene = manager->CreateScene();
        {
            // The inner block ends the reader before the manager it was given is destroyed.
            ZVyxReaderTSQ reader(manager);
            ZStreamOptionstsq options;
            if (!(reader.FileOpen(path.c_str()) && reader.Read(scene, &options)))
                state.SkipWithError("the file was not read");
        }
        manager->Destroy();
    });
    unlink(path.c_str());
}
BENCHMARK(BM_TsqReadTwoFullMeshesBesideOneSecond)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// TSQ export: 200 small meshes each turning over 100 frames (a key per frame and channel
// sampled), written beside a two-second budget.
void BM_TsqWrite200AnimatedMeshesBesideTwoSeconds(benchmark::State& state)
{
    const std::string path = benchtemp::Path("animated.tsq");
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    for (int i = 0; i < 200; ++i)
    {
        gridbench::AddGrid(manager, scene, 4);
        // Child i is the node just added only while AddGrid appends exactly one child to the root
        // per call.
        ZVyxNode* node = scene->GetRootNode()->GetChild(i);
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        for (int frame : {0, 99})
        {
            vyxplugins_200602_ZBaselib::ZTime time;
            time.SetTime(0, 0, 0, frame, 0, 6);
            vyxplugins_200602_ZFCurve::ZFCurveKey key;
            // The turn differs by mesh: mesh 3 goes from 0 to 396, mesh 6 to 693. The same key
            // object is then set again for the translation, which reaches 9.9.
            key.Set(time, float(frame * (i % 7 + 1)));
            take->GetLclRotationY()->KeyAdd(time, key);
            key.Set(time, float(frame) * 0.1f);
            take->GetLclTranslationX()->KeyAdd(time, key);
        }
    }
    double bytes = 0.0;
    const auto write = [&] {
        ZVyxWriterTSQ writer(manager);
        ZStreamOptionstsq options;
        if (!(writer.FileCreate(path.c_str()) && writer.Write(scene, &options)))
            state.SkipWithError("the file was not written");
    };
    // One write comes before the measured ones because the limit, half the file's bytes per
    // second, needs its size.
    write();
    bytes = gridbench::FileBytes(path);
    benchlimit::RunAgainstLimit(state, bytes, bytes / 2.0, write);
    manager->Destroy();
    unlink(path.c_str());
}
BENCHMARK(BM_TsqWrite200AnimatedMeshesBesideTwoSeconds)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
