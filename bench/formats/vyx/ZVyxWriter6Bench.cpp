// Export speed of the VYX 6 writer: a scene holding one mesh of about 1M triangles on 0.5M
// points, written as binary and as ASCII into a memory file. ContainerOnly writes the same
// fields straight through the container, which tells the share of the time spent there.
#include "bench/formats/vyx/GridBench.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using gridbench::kSide;

// Holds the grid both benchmarks write, with its manager, scene and mesh. The manager is created
// first because it makes the other two, and the scene and mesh pointers are not to be used once
// the destructor has destroyed it.
struct MeshScene
{
    MeshScene()
    {
        manager = ZVyxSdkManager::Create();
        scene = manager->CreateScene();
        mesh = gridbench::AddGridNode(manager, scene);
        gridbench::BuildGridMesh(mesh, kSide, 0.001, 1.0);
    }
    ~MeshScene() { manager->Destroy(); }
    ZVyxSdkManager* manager;
    ZVyxScene* scene;
    ZVyxMesh* mesh;
};

// Built on the first call and kept until the program ends, so callers fetch it ahead of their
// timed loop and must leave the mesh unchanged for the next benchmark.
MeshScene& Scene()
{
    static MeshScene scene;
    return scene;
}

// One block of 268,435,456 bytes that each written file overwrites from the start. Filling it with
// ones touches its pages.
std::vector<char>& Buffer()
{
    static std::vector<char> buffer(size_t(256) << 20, 1);
    return buffer;
}

// Each pass makes a new writer over the same buffer and scene, so the passes write the same
// content and the last size can stand for all of them in the byte count.
void Export(benchmark::State& state, int mode)
{
    MeshScene& s = Scene();
    Buffer(); // made (and its pages touched) before the timing
    uint64_t size = 0;
    for (auto _ : state)
    {
        ZVyxWriterVyx6 writer(s.manager);
        writer.SetFileMode(mode);
        writer.FileCreateMemory(Buffer().data(), Buffer().size());
        ZStreamOptionsVyx options;
        if (!writer.Write(s.scene, &options) || !writer.FileClose()) state.SkipWithError("write failed");
        size = writer.GetWrittenSize();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["MB"] = double(size) / 1e6;
    state.counters["triangles"] = double(s.mesh->GetPolygonCount());
}

// The mesh's two big fields written straight through the container.
void ContainerOnly(benchmark::State& state, bool binary)
{
    MeshScene& s = Scene();
    const int points = s.mesh->GetControlPointCount();
    // Three doubles a point, the fourth component left out: 501,264 points give 1,503,792 values.
    std::vector<double> xyz(size_t(points) * 3);
    for (int i = 0; i < points; ++i)
        for (int c = 0; c < 3; ++c)
            xyz[size_t(i) * 3 + size_t(c)] = s.mesh->GetControlPoints()[i].mData[c];
    const int corners = s.mesh->GetPolygonVertexCount();
    // A copy, since the complementing below must not reach the shared mesh.
    std::vector<int> indices(s.mesh->GetPolygonVertices(), s.mesh->GetPolygonVertices() + corners);
    // Complements the last corner of each triangle, which makes it negative even for index 0: the
    // first triangle 0, 1, 709 becomes 0, 1, -710. The step of three holds only while the grid is
    // all triangles.
    for (int i = 2; i < corners; i += 3)
        indices[size_t(i)] = ~indices[size_t(i)];
    uint64_t size = 0;
    for (auto _ : state)
    {
        ZVyx file;
        file.FileCreateMemory(Buffer().data(), Buffer().size(), binary, false, nullptr);
        file.FieldWriteBegin("Vertices");
        file.FieldWriteDn(xyz.data(), unsigned(xyz.size()));
        file.FieldWriteEnd();
        file.FieldWriteBegin("PolygonVertexIndex");
        // One call per index, 2,999,094 in all, where the points go in a single array call.
        for (int v : indices)
            file.FieldWriteI(v);
        file.FieldWriteEnd();
        if (!file.FileClose()) state.SkipWithError("write failed");
        size = file.GetWrittenSize();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.counters["MB"] = double(size) / 1e6;
}
} // namespace

BENCHMARK_CAPTURE(Export, Binary, int(ZVyxWriterVyx6::eBinary))->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(Export, Ascii, int(ZVyxWriterVyx6::eAscii))->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Set each of these beside the Export run of the same format.
BENCHMARK_CAPTURE(ContainerOnly, Binary, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(ContainerOnly, Ascii, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
