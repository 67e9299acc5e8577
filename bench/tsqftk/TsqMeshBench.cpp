// Putting and writing a mesh of 65,535 vertices and 131,070 faces: a face array holds at most
// 65,535 faces (its count is 16 bits), so the faces come as two objects sharing the vertices.
#include "bench/BenchTemp.h"
#include "tsqftk/tsqftk.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
meshtsq* MakeMesh(const char* name)
{
    meshtsq* m = nullptr;
    InitMeshtsq(&m, 65535, 65535, MESH_TEXVERTS | MESH_SMOOTHING);
    std::strcpy(m->name, name);
    for (uint32_t i = 0; i < 65535; ++i)
    {
        m->vertices[i] = {float(i), float(i % 256), float(i / 256)};
        // The remainders wrap the last faces round to the first vertices: face 65534 gets corners
        // 65534, 0 and 255, so every index stays within the 65,535 vertices.
        m->faces[i] = {uint16_t(i), uint16_t((i + 1) % 65535), uint16_t((i + 256) % 65535), 7};
        // One bit per face, repeating every 32 faces: face 33 gets bit 1, the value 2. The
        // remainder keeps the shift below the width of the value.
        m->smoothing[i] = 1u << (i % 32);
    }
    m->matgroupcount = 1;
    // The group count is set first, as this call is given no number of groups.
    AllocMeshArraystsq(m, MESH_MATGROUPS);
    std::strcpy(m->matgroups[0].name, "default");
    m->matgroups[0].facecount = 65535;
    AllocMatGroupFacestsq(m, 0, 65535);
    for (uint32_t i = 0; i < 65535; ++i)
        m->matgroups[0].faces[i] = uint16_t(i);
    return m;
}

void BM_PutAndWriteMesh(benchmark::State& state)
{
    ClearErrorstsq();
    // Both meshes are made once, outside the timing, and put into a new database in each
    // iteration; they stay the benchmark's own and are released after the loop.
    meshtsq* a = MakeMesh("half1");
    meshtsq* b = MakeMesh("half2");
    std::string path = benchtemp::Path("mesh.tsq");
    long bytes = 0;
    for (auto _ : state)
    {
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        CreateNewDatabasetsq(db, 1);
        PutMeshtsq(db, a);
        PutMeshtsq(db, b);
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        WriteDatabasetsq(f, db);
        CloseFiletsq(f);
        // Read before the release, which takes the root with it.
        bytes = long(db->root->size);
        ReleaseDatabasetsq(&db);
    }
    if (IsErrorPendingtsq()) state.SkipWithError("toolkit error");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    ReleaseMeshtsq(&a);
    ReleaseMeshtsq(&b);
    CloseAllFilestsq();
    unlink(path.c_str());
}
BENCHMARK(BM_PutAndWriteMesh)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
