#pragma once
// What the OBJ and DXF fuzz targets do with an input: write it to a file of a private folder
// (the readers open files, and an OBJ may name libraries beside it), read it into a scene with
// every gathering mode, then walk what came back. The tests that replay the committed inputs
// call the same functions.
#include "fuzz/SceneFuzzCommon.h"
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
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace exchangefuzz
{
inline const std::string& Folder();

// Empties and removes the folder when the process exits (a fuzzer's time limit ends it through
// exit too), so that runs and test replays do not leave one folder each behind.
inline void RemoveFolder()
{
    const std::string& folder = Folder();
    if (folder == ".") return;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') unlink((folder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// A folder of this process, made on first use. The name is kept for the process's life: the
// removal at exit runs after static objects are destroyed.
inline const std::string& Folder()
{
    static const std::string* const folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vyx_exchange_fuzz_XXXXXX";
        return new std::string(mkdtemp(pattern.data()) ? pattern : std::string("."));
    }();
    static const bool removed_at_exit = *folder != "." && std::atexit(RemoveFolder) == 0;
    (void)removed_at_exit;
    return *folder;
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
