// Geometry conversion: sampling a patch and a NURBS surface into triangle meshes (with the
// evaluator's tables, the mapping and the link transfer) and splitting a large quad mesh.
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;

namespace
{
template <class S> void FillGrid(S* surface)
{
    const int u = surface->GetUCount();
    for (int k = 0; k < surface->GetControlPointCount(); ++k)
        surface->GetControlPoints()[k] = ZgeTVector(k % u, k / u, std::sin(k * 0.37), 1.0);
}

// Runs convert with a converter every iteration, destroys each result untimed, then the manager.
template <class Convert> void Measure(benchmark::State& state, ZVyxSdkManager* manager, Convert convert)
{
    ZVyxGeometryConverter converter(manager);
    for (auto _ : state)
    {
        ZVyxMesh* mesh = convert(converter);
        if (!mesh)
        {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(mesh->GetControlPoints());
        state.PauseTiming();
        manager->DestroyNodeAttribute(mesh);
        state.ResumeTiming();
    }
    manager->Destroy();
}

// 64 x 64 Bezier control points, steps 4 (253 x 253 samples), one blend shape and one link over
// every control point.
void BM_TriangulateBezierPatch(benchmark::State& state)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxPatch* patch = manager->CreatePatch();
    patch->InitControlPoints(64, ZVyxPatch::eBEZIER, 64, ZVyxPatch::eBEZIER);
    patch->SetStep(4, 4);
    FillGrid(patch);
    ZVyxShape* shape = manager->CreateShape();
    shape->ZVyxGeometryBase::Copy(*patch);
    patch->AddShape(shape, "Bulge");
    ZVyxLink* link = manager->CreateLink();
    link->SetLinkMode(ZVyxLink::eTOTAL1);
    for (int k = 0; k < patch->GetControlPointCount(); ++k) link->AddControlPointIndex(k, 0.5);
    patch->AddLink(link);
    Measure(state, manager, [&](ZVyxGeometryConverter& converter) { return converter.TriangulatePatch(patch); });
}

// 100 x 100 control points of order 4, open, uniform inner knots, steps 4 (389 x 389 samples).
void BM_TriangulateNurb(benchmark::State& state)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxNurb* nurb = manager->CreateNurb();
    nurb->SetOrder(4, 4);
    nurb->InitControlPoints(100, ZVyxNurb::eOPEN, 100, ZVyxNurb::eOPEN);
    nurb->SetStep(4, 4);
    for (double* knots : {nurb->GetUKnotVector(), nurb->GetVKnotVector()})
        for (int i = 0; i < 104; ++i) knots[i] = i < 4 ? 0 : i > 99 ? 97 : i - 3;
    FillGrid(nurb);
    Measure(state, manager, [&](ZVyxGeometryConverter& converter) { return converter.TriangulateNurb(nurb); });
}

// 1000 x 1000 quads over a grid of points.
void BM_TriangulateMesh(benchmark::State& state)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxMesh* mesh = manager->CreateMesh();
    const int side = 1000;
    mesh->InitControlPoints((side + 1) * (side + 1));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            const int p = j * (side + 1) + i;
            mesh->BeginPolygon(-1, -1, -1);
            mesh->AddPolygon(p);
            mesh->AddPolygon(p + 1);
            mesh->AddPolygon(p + side + 2);
            mesh->AddPolygon(p + side + 1);
            mesh->EndPolygon();
        }
    Measure(state, manager, [&](ZVyxGeometryConverter& converter) { return converter.TriangulateMesh(mesh); });
}
} // namespace

BENCHMARK(BM_TriangulateBezierPatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateNurb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateMesh)->Unit(benchmark::kMillisecond);
