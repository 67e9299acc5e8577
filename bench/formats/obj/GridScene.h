#pragma once
// Generated geometry for the OBJ and DXF benchmarks: a grid of k x k quads split into triangles,
// as a scene (one mesh node with normals and UVs) and as files, in a temporary folder.
#include "bench/BenchTemp.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace gridbench
{
// 708 x 708 quads: 1,002,528 triangles.
constexpr int kMillionSide = 708;

inline void SpillFile(const std::string& path, const std::string& text)
{
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

// One mesh node of 2 k^2 triangles on (k + 1)^2 points, with a normal and a UV per point.
inline void AddGrid(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene, int k)
{
    using namespace vyxplugins_200602;
    const int side = k + 1;
    ZVyxMesh* mesh = manager->CreateMesh();
    mesh->InitControlPoints(side * side);
    mesh->InitNormals(0);
    mesh->GetLayer(0)->GetNormals()->GetDirectArray().SetCount(side * side);
    mesh->InitTextureUVIndices(eBY_VERTICE);
    mesh->InitTextureUV(side * side);
    mesh->ReservePolygons(2 * k * k, 6 * k * k);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int i = y * side + x;
            mesh->GetControlPoints()[i] = vyxplugins_200602_ZBaselib::ZgeTVector(x * 0.01, 0.001 * ((x * 7 + y * 3) % 13), y * 0.01, 1.0);
            mesh->GetLayer(0)->GetNormals()->GetDirectArray()[i] = vyxplugins_200602_ZBaselib::ZgeTVector(0, 1, 0, 1);
            mesh->GetTextureUV()[i] = vyxplugins_200602_ZBaselib::ZgeVector2(x / double(k), y / double(k));
        }
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x)
        {
            const int a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
            const int tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris)
            {
                mesh->BeginPolygon();
                for (int v : t) mesh->AddPolygon(v);
                mesh->EndPolygon();
            }
        }
    ZVyxNode* node = manager->CreateNode("grid");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
}
inline double FileBytes(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0.0;
}

// Writes the 1M-triangle grid scene with Writer and its default Options, timed beside a budget
// of seconds for the bytes written.
template <class Writer, class Options> void WriteMillionBeside(benchmark::State& state, const char* name, double seconds)
{
    using namespace vyxplugins_200602;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    AddGrid(manager, scene, kMillionSide);
    const std::string path = benchtemp::Path(name);
    auto write = [&] {
        Writer writer(manager);
        Options options;
        benchmark::DoNotOptimize(writer.FileCreate(path.c_str()) && writer.Write(scene, &options) && writer.FileClose());
    };
    write();
    const double bytes = FileBytes(path);
    benchlimit::RunAgainstLimit(state, bytes, bytes / seconds, write);
    manager->Destroy();
    unlink(path.c_str());
}
} // namespace gridbench
