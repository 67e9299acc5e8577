// Building, attaching and destroying node hierarchies.
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
std::string Name(const char* stem, int i)
{
    return stem + std::to_string(i);
}

// Parents below the root, each with children, then a chain hanging from the first child.
ZVyxNode* BuildTree(ZVyxSdkManager* manager, ZVyxNode* root, int parents, int children, int chain)
{
    for (int p = 0; p < parents; ++p)
    {
        ZVyxNode* parent = manager->CreateNode(Name("P", p).c_str());
        root->AddChild(parent);
        for (int c = 0; c < children; ++c)
            parent->AddChild(manager->CreateNode(Name("C", p * children + c).c_str()));
    }
    ZVyxNode* link = root;
    for (int i = 0; i < chain; ++i)
    {
        ZVyxNode* next = manager->CreateNode(Name("L", i).c_str());
        link->AddChild(next);
        link = next;
    }
    return root;
}

// 10 nodes of 1,000 children each and a 100-deep chain, built inside a scene and destroyed.
// One untimed round first: the first build in a process also pays the first touch of its ~400 MB,
// which on a virtual machine can cost more than the build itself.
void BuildAndDestroyInScene()
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
    BuildTree(manager, sceneRoot->GetRootNode(), 10, 1000, 100);
    benchmark::DoNotOptimize(sceneRoot->GetNodeCount());
    manager->DestroyNode(sceneRoot->GetRootNode(), true);
    delete sceneRoot;
    manager->Destroy();
}

void BM_BuildAndDestroyInScene(benchmark::State& state)
{
    BuildAndDestroyInScene();
    for (auto _ : state) BuildAndDestroyInScene();
}
BENCHMARK(BM_BuildAndDestroyInScene)->Unit(benchmark::kMillisecond);


// A detached subtree of n nodes entering a scene in one connection: the duplicate-name check
// walks it once and every node is registered. Timed: the connection alone, the second time, so
// that first touches of fresh memory (very slow on virtual machines) stay out of the figure.
void BM_AttachSubtree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
        ZVyxNode* top = BuildTree(manager, manager->CreateNode("Top"), n / 1000, 999, 0);
        sceneRoot->GetRootNode()->AddChild(top);
        sceneRoot->GetRootNode()->RemoveChild(top);
        state.ResumeTiming();
        const bool attached = sceneRoot->GetRootNode()->AddChild(top);
        state.PauseTiming();
        if (!attached || sceneRoot->GetNodeCount() < n) state.SkipWithError("subtree not attached");
        delete sceneRoot;
        manager->Destroy();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AttachSubtree)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Complexity()->Unit(benchmark::kMillisecond);

// The same subtree built and destroyed node by node, for the cost per node.
void BM_BuildAndDestroyDetached(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxNode* top = BuildTree(manager, manager->CreateNode("Top"), n / 1000, 999, 0);
        manager->DestroyNode(top, true);
        manager->Destroy();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_BuildAndDestroyDetached)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);
} // namespace

// A chain of n nodes built link by link below a node of a manager that already holds n other
// nodes, then destroyed from its top in one call: about the same time per link from 10k to 100k
// (the destroy keeps its own stack, so no depth is too deep for it).
void BM_ChainBuildAndDestroy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    BuildTree(manager, manager->CreateNode("Others"), 1, n, 0);
    auto round = [&]
    {
        ZVyxNode* top = manager->CreateNode("Top");
        BuildTree(manager, top, 0, 0, n);
        if (!manager->DestroyNode(top, true)) state.SkipWithError("chain not destroyed");
    };
    round();
    for (auto _ : state) round();
    state.SetItemsProcessed(state.iterations() * n);
    manager->Destroy();
}
BENCHMARK(BM_ChainBuildAndDestroy)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
