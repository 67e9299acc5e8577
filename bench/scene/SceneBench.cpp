// Building, attaching and destroying node hierarchies.
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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


// The nodes of a subtree visited once each in pre-order, their names filed in a plain hash set
// that is then let go: the floor of a duplicate-name check, whose cost per node grows with the
// subtree as the nodes and the set leave the caches.
double WalkSeconds(ZVyxNode* top)
{
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    {
        std::vector<ZVyxNode*> todo{top};
        std::unordered_set<std::string> names;
        while (!todo.empty())
        {
            ZVyxNode* node = todo.back();
            todo.pop_back();
            names.emplace(node->GetName());
            for (int i = node->GetChildCount(false) - 1; i >= 0; --i) todo.push_back(node->GetChild(i));
        }
        benchmark::DoNotOptimize(names.size());
    }
    return benchlimit::SecondsSince(start);
}

// A detached subtree of n nodes entering a scene in one connection: the duplicate-name check
// walks it once and every node is registered. Timed: the connection alone, the second time, so
// that first touches of fresh memory (very slow on virtual machines) stay out of the figure;
// beside it, in the same run, a walk of the subtree that files each node's name.
void BM_AttachSubtree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double attach = 0.0, walk = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
        ZVyxNode* top = BuildTree(manager, manager->CreateNode("Top"), n / 1000, 999, 0);
        sceneRoot->GetRootNode()->AddChild(top);
        sceneRoot->GetRootNode()->RemoveChild(top);
        walk += WalkSeconds(top);
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        state.ResumeTiming();
        const bool attached = sceneRoot->GetRootNode()->AddChild(top);
        state.PauseTiming();
        attach += benchlimit::SecondsSince(start);
        if (!attached || sceneRoot->GetNodeCount() < n) state.SkipWithError("subtree not attached");
        delete sceneRoot;
        manager->Destroy();
        state.ResumeTiming();
    }
    const double perNode = 1e6 / static_cast<double>(state.iterations()) / n;
    state.counters["attach_us"] = attach * perNode;
    state.counters["walk_us"] = walk * perNode;
    state.counters["attach/walk"] = walk > 0.0 ? attach / walk : 0.0;
    state.SetComplexityN(n);
}
BENCHMARK(BM_AttachSubtree)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Complexity()->Unit(benchmark::kMillisecond);

// Links made in an order a file can ask for: each a small subtree (a node with a child) below the
// tip of a chain that grew by one link the round before, so that a cycle check walking up from
// the parent would cost the chain's depth. Timed: those links, per link, beside the links of the
// same subtrees' leaves made in the same run (a leaf needs no cycle walk); flat from 1k to 100k.
void BM_LinkSubtreesBelowDeepParents(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double linkSeconds = 0.0, leafSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        std::vector<ZVyxNode*> chain, tops, leaves;
        for (int i = 0; i < n; ++i)
        {
            chain.push_back(manager->CreateNode(Name("P", i).c_str()));
            tops.push_back(manager->CreateNode(Name("S", i).c_str()));
            leaves.push_back(manager->CreateNode(Name("T", i).c_str()));
            if (i > 0) chain[i - 1]->AddChild(chain[i]);
        }
        benchlimit::Clock::time_point start = benchlimit::Clock::now();
        for (int i = 0; i < n; ++i) tops[i]->AddChild(leaves[i]);
        leafSeconds += benchlimit::SecondsSince(start);
        start = benchlimit::Clock::now();
        bool linked = true;
        for (int i = 0; i < n; ++i) linked &= chain[i]->AddChild(tops[i]);
        linkSeconds += benchlimit::SecondsSince(start);
        if (!linked) state.SkipWithError("subtree refused");
        manager->Destroy();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["link_us"] = linkSeconds / runs / n * 1e6;
    state.counters["leaf_link_us"] = leafSeconds / runs / n * 1e6;
    state.counters["ratio"] = leafSeconds > 0.0 ? linkSeconds / leafSeconds : 0.0;
}
BENCHMARK(BM_LinkSubtreesBelowDeepParents)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every material of a scene looked up by its full name, as a take's material blocks do, beside
// the same names looked up in a plain hash map in the same run; flat per name from 1k to 100k.
void BM_FindMaterialByName(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxSceneRoot* sceneRoot = new ZVyxSceneRoot(manager);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
    {
        ZVyxMaterial* material = manager->CreateMaterial(Name("Red", i).c_str());
        sceneRoot->AddMaterial(material);
        names.emplace_back(material->GetName());
    }
    std::unordered_map<std::string, int> plain;
    for (int i = 0; i < n; ++i) plain.emplace(names[i], i);
    double found = 0.0, seconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        for (const std::string& name : names) found += sceneRoot->FindMaterial(name.c_str()) != nullptr;
        seconds += benchlimit::SecondsSince(start);
        state.PauseTiming();
        const benchlimit::Clock::time_point plainStart = benchlimit::Clock::now();
        for (const std::string& name : names) found += static_cast<double>(plain.count(name));
        plainSeconds += benchlimit::SecondsSince(plainStart);
        state.ResumeTiming();
    }
    if (found != 2.0 * n * static_cast<double>(state.iterations())) state.SkipWithError("a material not found");
    state.SetItemsProcessed(state.iterations() * n);
    const double perName = 1e9 / static_cast<double>(state.iterations()) / n;
    state.counters["find_ns"] = seconds * perName;
    state.counters["plain_ns"] = plainSeconds * perName;
    state.counters["find/plain"] = plainSeconds > 0.0 ? seconds / plainSeconds : 0.0;
    delete sceneRoot;
    manager->Destroy();
}
BENCHMARK(BM_FindMaterialByName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
