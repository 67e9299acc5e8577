// Making the names of a scene unique (conversion mode 2), where a third of the names clash exactly
// and a third only in letter case.
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "bench/BenchLimit.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>

using namespace vyxplugins_200602;

namespace
{
std::string ClashingName(int i)
{
    std::string name = (i % 3 == 2 ? "bone" : "Bone") + std::to_string(i / 3);
    return name;
}

// Nodes in groups of 100 below the root: Bone0, Bone0, bone0, Bone1, ...
void BuildScene(ZVyxSdkManager* manager, ZVyxScene* scene, int count)
{
    ZVyxNode* group = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (i % 100 == 0)
        {
            group = manager->CreateNode(("Group" + std::to_string(i / 100)).c_str());
            scene->GetRootNode()->AddChild(group);
        }
        group->AddChild(manager->CreateNode(ClashingName(i).c_str()));
    }
}

// What the names alone cost in memory: each node's name read in registry order and filed in two
// plain hash maps, exactly and without regard to case, then looked up, and the maps let go, as
// renaming does once per name. It grows per name with the count as the map and the nodes leave the caches.
double NameTableSeconds(ZVyxScene* scene)
{
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    scene->FillNodeArray(nodes);
    const benchlimit::Clock::time_point start = benchlimit::Clock::now();
    {
        std::unordered_map<std::string, int> exact, folded;
        for (ZVyxNode* node : nodes)
        {
            std::string name(node->GetName());
            exact.emplace(name, 0);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            folded.emplace(name, 0);
        }
        size_t found = 0;
        for (ZVyxNode* node : nodes) found += exact.count(node->GetName());
        benchmark::DoNotOptimize(found);
    }
    return benchlimit::SecondsSince(start);
}

void BM_RenameForMode2(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    BuildScene(manager, scene, count);
    ZVyxSceneRenamer renamer(scene);
    double renaming = 0.0, table = 0.0;
    for (auto _ : state)
    {
        const benchlimit::Clock::time_point start = benchlimit::Clock::now();
        renamer.RenameFor(2);
        renaming += benchlimit::SecondsSince(start);
        state.PauseTiming();
        renamer.RenameFor(7); // the original names back for the next round
        table += NameTableSeconds(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    const double perName = 1e6 / static_cast<double>(state.iterations()) / count;
    state.counters["rename_us"] = renaming * perName;
    state.counters["name_table_us"] = table * perName;
    state.counters["rename/table"] = table > 0.0 ? renaming / table : 0.0;
    manager->Destroy();
}
BENCHMARK(BM_RenameForMode2)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The mechanism renaming replaced: one sorted name map, an exact and a case-blind lookup and an
// addition per name, so that each lookup sorts the whole map again.
void BM_SortedMapPerName(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        vyxplugins_200602_ZBaselib::ZNamePointerMap map;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = ClashingName(i);
            map.SetExact(true);
            void* found = map.Find(name.c_str());
            map.SetExact(false);
            if (!found) found = map.Find(name.c_str());
            benchmark::DoNotOptimize(found);
            map.Add(name.c_str(), nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortedMapPerName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
