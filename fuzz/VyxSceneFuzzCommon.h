#pragma once
// What the scene fuzz target does with an input: open it as a VYX file in memory and read it
// into a scene through the reader of its version (VYX 6, or VYX 5 and older), then walk what
// came back. The tests that replay the
// committed inputs and the hostile-file tests call the same function.
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstddef>
#include <cstdint>

namespace vyxfuzz
{
// Counts what was read, so that a walk of the scene touches every node and corner.
struct SceneCounts
{
    bool read = false;
    int nodes = 0;
    long corners = 0;
};

inline void WalkNode(vyxplugins_200602::ZVyxNode* node, SceneCounts& counts, int depth)
{
    if (!node || depth > 10000) return;
    ++counts.nodes;
    if (auto* mesh = dynamic_cast<vyxplugins_200602::ZVyxMesh*>(node->GetNodeAttribute()))
        for (int p = 0; p < mesh->GetPolygonCount(); ++p)
            for (int c = 0; c < mesh->GetPolygonSize(p); ++c)
                counts.corners += mesh->GetPolygonVertex(p, c) >= 0 ? 1 : 0;
    for (int i = 0; i < node->GetChildCount(); ++i)
        WalkNode(node->GetChild(i), counts, depth + 1);
}

inline SceneCounts RunSceneInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    SceneCounts counts;
    // Files hold markers, constraints and characters, as in a program that registered them.
    RegisterCharacterClasses();
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return counts;
    {
        IVyxObject file;
        if (file.FileOpen(data, size, false, false, nullptr))
        {
            ZVyxScene* scene = manager->CreateScene();
            ZStreamOptionsVyx options;
            if (file.GetFileVersion() < 6000)
            {
                ZVyxReaderVyx reader(manager);
                counts.read = scene && reader.Read(scene, &options, &file);
            }
            else
            {
                ZVyxReaderVyx6 reader(manager);
                counts.read = scene && reader.Read(scene, &options, &file);
            }
            if (scene) WalkNode(scene->GetRootNode(), counts, 0);
        }
    }
    manager->Destroy();
    return counts;
}
} // namespace vyxfuzz
