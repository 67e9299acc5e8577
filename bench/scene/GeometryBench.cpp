// Building large meshes polygon by polygon: the polygon, corner and per-polygon index arrays grow
// in fixed blocks, so growth must stay linear in the number of polygons.
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

using namespace vyxplugins_200602;

namespace
{
// A strip of n triangles over n + 2 points, with material indices by polygon and UV indices by
// corner, as a reader fills a mesh.
void BM_BuildTriangleMesh(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    for (auto _ : state)
    {
        ZVyxMesh* mesh = manager->CreateMesh();
        mesh->InitControlPoints(triangles + 2);
        mesh->InitMaterialIndices(eBY_POLYGON);
        mesh->InitTextureUVIndices(eBY_POLYGON_VERTEX);
        for (int t = 0; t < triangles; ++t)
        {
            mesh->BeginPolygon(t & 3, -1, -1);
            mesh->AddPolygon(t, t);
            mesh->AddPolygon(t + 1, t + 1);
            mesh->AddPolygon(t + 2, t + 2);
            mesh->EndPolygon();
        }
        benchmark::DoNotOptimize(mesh->GetPolygonVertices());
        state.PauseTiming();
        manager->DestroyNodeAttribute(mesh);
        state.ResumeTiming();
    }
    manager->Destroy();
    state.SetItemsProcessed(state.iterations() * triangles);
}
} // namespace

// 250k to 2M triangles: the time per triangle stays flat when growth is linear.
BENCHMARK(BM_BuildTriangleMesh)->RangeMultiplier(2)->Range(250000, 2000000)->Unit(benchmark::kMillisecond);
