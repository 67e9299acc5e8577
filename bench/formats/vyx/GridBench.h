#pragma once
// What the VYX 6 benchmarks share: the grid mesh they write and read, and the timings read
// beside a figure (the best of a few runs, a file's bytes read, fresh memory first touched).
#include "bench/BenchLimit.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace gridbench
{
constexpr int kSide = 708; // the 1M-triangle grid: 501,264 points, 999,698 triangles

// side x side points, two triangles a square; z is (x ^ y) * zScale.
inline void BuildGridMesh(vyxplugins_200602::ZVyxMesh* mesh, int side, double zScale, double w)
{
    using vyxplugins_200602_ZBaselib::ZgeTVector;
    mesh->InitControlPoints(side * side);
    ZgeTVector* points = mesh->GetControlPoints();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            points[y * side + x] = ZgeTVector(x * 0.125, y * 0.25, (x ^ y) * zScale, w);
    const int quads = (side - 1) * (side - 1);
    mesh->ReservePolygons(2 * quads, 6 * quads);
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            const int triangles[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : triangles)
            {
                mesh->BeginPolygon();
                for (int k = 0; k < 3; ++k)
                    mesh->AddPolygon(t[k]);
                mesh->EndPolygon();
            }
        }
}

// A node "Grid" below the scene's root holding a new mesh; the mesh.
inline vyxplugins_200602::ZVyxMesh* AddGridNode(vyxplugins_200602::ZVyxSdkManager* manager,
                                                vyxplugins_200602::ZVyxScene* scene)
{
    vyxplugins_200602::ZVyxNode* node = manager->CreateNode("Grid");
    scene->GetRootNode()->AddChild(node);
    vyxplugins_200602::ZVyxMesh* mesh = manager->CreateMesh();
    node->SetNodeAttribute(mesh);
    return mesh;
}

// Seconds of the fastest of a few runs of f.
template <class F> double BestSeconds(F&& f, int runs = 3)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        f();
        best = std::min(best, benchlimit::SecondsSince(start));
    }
    return best;
}

// The best time to read a file's bytes into fresh memory; negative when the read fell short.
inline double ReadBytesSeconds(const char* path, size_t bytes)
{
    bool whole = true;
    const double seconds = BestSeconds(
        [&]
        {
            std::vector<char> read(bytes);
            FILE* f = std::fopen(path, "rb");
            whole = f && std::fread(read.data(), 1, read.size(), f) == read.size() && whole;
            if (f) std::fclose(f);
            benchmark::DoNotOptimize(read.data());
        });
    return whole ? seconds : -1.0;
}

// The best time to first touch as much fresh memory from the SDK's allocator (the kind of pages
// a read gets): the share of a large read that the machine's page clearing sets.
inline double FirstTouchSeconds(size_t bytes)
{
    return BestSeconds(
        [&]
        {
            char* fresh = static_cast<char*>(vyxplugins_200602_ZBaselib::ZMalloc(bytes));
            for (size_t i = 0; fresh && i < bytes; i += 4096)
                fresh[i] = 1;
            benchmark::DoNotOptimize(fresh);
            vyxplugins_200602_ZBaselib::ZFree(fresh);
        });
}
} // namespace gridbench
