#pragma once
// What the OBJ and DXF fuzz targets do with an input: write it to a file of a private folder
// (the readers open files, and an OBJ may name libraries beside it), read it into a scene with
// every gathering mode, then walk what came back. The tests that replay the committed inputs
// call the same functions.
#include "fuzz/SceneFuzzCommon.h"
#include "fuzz/SpillFolder.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"
#include "sdk/formats/obj/ZVyxReaderObj.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace exchangefuzz
{
// Every corner of every mesh below node; a walk without recursion.
inline long CountCorners(vyxplugins_200602::ZVyxNode* root)
{
    using namespace vyxplugins_200602;
    long corners = 0;
    ZDynamicArrayTemplate<ZVyxNode*> stack{64};
    stack.Add(root);
    while (stack.GetCount() > 0)
    {
        ZVyxNode* node = stack.TakeAt(stack.GetCount() - 1);
        ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH)
        {
            ZVyxMesh* mesh = static_cast<ZVyxMesh*>(attribute);
            for (int p = 0; p < mesh->GetPolygonCount(); ++p)
                for (int c = 0; c < mesh->GetPolygonSize(p); ++c)
                    corners += mesh->GetPolygonVertex(p, c) < mesh->GetControlPointCount() ? 1 : 0;
        }
        for (int i = 0; i < node->GetChildCount(); ++i) stack.Add(node->GetChild(i));
    }
    return corners;
}

inline long RunObjInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = Spill("input.obj", data, size);
    long corners = -1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return corners;
    {
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderObj reader(manager);
        ZStreamOptionsObj options;
        if (scene && reader.FileOpen(path.c_str()) && reader.Read(scene, &options))
            corners = CountCorners(scene->GetRootNode());
    }
    manager->Destroy();
    return corners;
}

// The three passes over one input (by layer, by entity, as one section), each read into a
// scene kept for the process and shown to visit(scene, derivation) before the scene is reset:
// a scene with its producer cameras costs many times what reading a small file does. A pass
// that leaves anything behind aborts, so the fuzzer reports it: every pass starts from the
// scene as it was made, as one in a process of its own would.
template <class Visit> void ReadDxfPasses(const uint8_t* data, size_t size, Visit&& visit)
{
    using namespace vyxplugins_200602;
    static scenefuzz::ReusedScene* const kept = new scenefuzz::ReusedScene();
    if (!kept->Get()) return;
    const std::string path = Spill("input.dxf", data, size);
    for (int derivation = 0; derivation < 3; ++derivation)
    {
        {
            ZVyxReaderDxf reader(kept->GetManager());
            ZStreamOptionsDxf options;
            options.SetObjectDerivation(derivation);
            if (reader.FileOpen(path.c_str()) && reader.Read(kept->Get(), &options)) visit(kept->Get(), derivation);
        }
        kept->Reset();
        if (!kept->IsAsMade()) abort();
    }
}

inline long RunDxfInput(const uint8_t* data, size_t size)
{
    long corners = -1;
    ReadDxfPasses(data, size, [&](vyxplugins_200602::ZVyxScene* scene, int) {
        corners += CountCorners(scene->GetRootNode());
    });
    return corners;
}
} // namespace exchangefuzz
