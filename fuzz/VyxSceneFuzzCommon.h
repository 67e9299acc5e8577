#pragma once
// What the scene fuzz target does with an input: open it as a VYX file in memory and read it
// into a scene through the reader of its version (VYX 6, or VYX 5 and older), then walk what
// came back. The scene and its manager are kept for the process and reset after each read.
// The tests that replay the committed inputs and the hostile-file tests call the same function.
#include "fuzz/SceneFuzzCommon.h"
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
#include <cstdio>
#include <cstdlib>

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

// Reads the input into the kept scene, shows the scene to visit(scene) and resets it. A read
// that leaves the manager holding more than it held when the scene was made aborts, so that
// the fuzzer reports it: the next input must find the scene as a new one.
template <class Visit> SceneCounts ReadSceneInput(scenefuzz::ReusedScene& kept, const uint8_t* data, size_t size, Visit&& visit)
{
    using namespace vyxplugins_200602;
    SceneCounts counts;
    ZVyxScene* scene = kept.Get();
    if (!scene) return counts;
    bool opened = false;
    {
        IVyxObject file;
        if (file.FileOpen(data, size, false, false, nullptr))
        {
            opened = true;
            ZStreamOptionsVyx options;
            if (file.GetFileVersion() < 6000)
            {
                ZVyxReaderVyx reader(kept.GetManager());
                counts.read = reader.Read(scene, &options, &file);
            }
            else
            {
                ZVyxReaderVyx6 reader(kept.GetManager());
                counts.read = reader.Read(scene, &options, &file);
            }
            WalkNode(scene->GetRootNode(), counts, 0);
            visit(scene);
        }
    }
    // An input that does not open reaches no reader: the scene is as the last reset left it.
    if (opened) kept.Reset();
    if (const char* kind = kept.KindNotAsMade())
    {
        fprintf(stderr, "The read left the manager with more or fewer %s than a new scene\n", kind);
        abort();
    }
    return counts;
}

// The process's kept scene; files hold markers, constraints and characters, as in a program
// that registered them.
inline SceneCounts RunSceneInput(const uint8_t* data, size_t size)
{
    vyxplugins_200602::RegisterCharacterClasses();
    return ReadSceneInput(scenefuzz::SharedScene(), data, size, [](vyxplugins_200602::ZVyxScene*) {});
}
} // namespace vyxfuzz
