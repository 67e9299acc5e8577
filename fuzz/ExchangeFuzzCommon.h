#pragma once
// What the OBJ and DXF fuzz targets do with an input: write it to a file of a private folder
// (the readers open files, and an OBJ may name libraries beside it), read it into a scene with
// every gathering mode, then walk what came back. The tests that replay the committed inputs
// call the same functions.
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
#include <unistd.h>

namespace exchangefuzz
{
// A folder of this process, made on first use.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vyx_exchange_fuzz_XXXXXX";
        return std::string(mkdtemp(pattern.data()) ? pattern : std::string("."));
    }();
    return folder;
}

// Removes a file of the folder. A file written for each input is written new each time: one
// rewritten in place (truncated to nothing, then written) makes ext4 start its write-back on
// close, which costs an input milliseconds of disk.
inline std::string Unspill(const char* name)
{
    std::string path = Folder() + "/" + name;
    unlink(path.c_str());
    return path;
}

inline std::string Spill(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = Unspill(name);
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}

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

inline long RunDxfInput(const uint8_t* data, size_t size)
{
    using namespace vyxplugins_200602;
    const std::string path = Spill("input.dxf", data, size);
    long corners = -1;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    if (!manager) return corners;
    for (int derivation = 0; derivation < 3; ++derivation)
    {
        ZVyxScene* scene = manager->CreateScene();
        ZVyxReaderDxf reader(manager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(derivation);
        if (scene && reader.FileOpen(path.c_str()) && reader.Read(scene, &options))
            corners += CountCorners(scene->GetRootNode());
    }
    manager->Destroy();
    return corners;
}
} // namespace exchangefuzz
