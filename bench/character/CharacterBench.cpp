// Creating and destroying characters fully linked to 191-node skeletons.
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
constexpr int kNodeIds = ZVyxCharacter::kNodeIdCount;

// A chain of 191 nodes below the scene's root, one per node id.
std::vector<ZVyxNode*> BuildSkeleton(ZVyxSdkManager* manager, ZVyxScene* scene, int k)
{
    std::vector<ZVyxNode*> nodes;
    nodes.reserve(kNodeIds);
    ZVyxNode* parent = scene->GetRootNode();
    for (int id = 0; id < kNodeIds; ++id)
    {
        ZVyxNode* node = manager->CreateNode(("S" + std::to_string(k) + "_" + std::to_string(id)).c_str());
        parent->AddChild(node);
        nodes.push_back(node);
        parent = node;
    }
    return nodes;
}

ZVyxCharacter* LinkedCharacter(ZVyxScene* scene, const std::vector<ZVyxNode*>& nodes)
{
    auto* character = static_cast<ZVyxCharacter*>(scene->GetCharacter(scene->CreateCharacter("C")));
    for (int id = 0; id < kNodeIds; ++id)
    {
        ZVyxCharacterLink link;
        link.mNode = nodes[id];
        character->SetCharacterLink(id, link, true);
    }
    return character;
}

// 100, 300 and 1,000 characters, each linked through all 191 ids (link properties connected) to a
// skeleton of its own, then the characters destroyed: the same time per link at every count. The
// skeletons are built outside the timing (1,000 of them take several GB).
void BM_CharactersOnSkeletons(benchmark::State& state)
{
    const int kCharacters = static_cast<int>(state.range(0));
    RegisterCharacterClasses();
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    std::vector<std::vector<ZVyxNode*>> skeletons;
    for (int k = 0; k < kCharacters; ++k)
        skeletons.push_back(BuildSkeleton(manager, scene, k));
    auto round = [&]
    {
        for (int k = 0; k < kCharacters; ++k)
            LinkedCharacter(scene, skeletons[k]);
        while (scene->GetCharacterCount() > 0)
            scene->DestroyCharacter(scene->GetCharacterCount() - 1);
    };
    // One untimed round first: the first round also pays the first touch of fresh memory.
    round();
    for (auto _ : state)
        round();
    state.SetItemsProcessed(state.iterations() * kCharacters * kNodeIds);
    manager->Destroy();
}
BENCHMARK(BM_CharactersOnSkeletons)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
