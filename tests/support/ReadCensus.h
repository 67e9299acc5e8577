#pragma once
// What a refused read must leave as it was, as one text: the caller's scene (current take, takes,
// the root's children, poses, scene info, what its registry lists) and every object of the
// manager (nodes with their parents and takes, materials and textures by name, the count of
// each other kind). Furnish gives a scene content of its own to compare.
#include "sdk/base/ZStringArray.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vyxtest
{
inline std::string ReadCensus(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene)
{
    using namespace vyxplugins_200602;
    std::string out = "current ";
    out += scene->GetCurrentTakeName();
    out += "\ntakes";
    vyxplugins_200602_ZBaselib::ZStringArray takes(16);
    scene->FillTakeNameArray(takes);
    for (vyxplugins_200602_ZBaselib::ZString* t : takes)
        out += std::string(" ") + t->Buffer();
    vyxplugins_200602_ZBaselib::ZStringArrayDeleteAll(takes);
    out += "\nroot";
    for (int i = 0; i < scene->GetRootNode()->GetChildCount(); ++i)
        out += std::string(" ") + scene->GetRootNode()->GetChild(i)->GetName();
    out +=
        "\nposes " + std::to_string(scene->GetPoseCount()) + " info " + (scene->GetSceneInfo() ? "1" : "0");
    ZVyxSceneRoot* registry = scene->GetSceneRoot();
    out += "\nlisted";
    for (int count : {registry->GetNodeCount(), registry->GetMaterialCount(), registry->GetTextureCount(),
                      registry->GetVideoCount(), registry->GetGenericNodeCount()})
        out += " " + std::to_string(count);
    out += "\nnodes";
    for (int i = 0; i < manager->GetNodeCount(); ++i)
    {
        ZVyxNode* n = manager->GetNode(i);
        out += std::string(" ") + n->GetName() + "<" + (n->GetParent() ? n->GetParent()->GetName() : "-");
        for (int t = 0; t < n->GetTakeNodeCount(); ++t)
            out += std::string("/") + n->GetTakeNodeName(t);
    }
    out += "\nmaterials";
    for (int i = 0; i < manager->GetMaterialCount(); ++i)
        out += std::string(" ") + manager->GetMaterial(i)->GetName();
    out += "\ntextures";
    for (int i = 0; i < manager->GetTextureCount(); ++i)
        out += std::string(" ") + manager->GetTexture(i)->GetName();
    out += "\ncounts";
    for (int count : {manager->GetNodeAttributeCount(), manager->GetVideoCount(), manager->GetPoseCount(),
                      manager->GetGenericNodeCount(), manager->GetSceneCount(), manager->GetLinkCount(),
                      manager->GetShapeCount(), manager->GetConstraintCount(), manager->GetSceneInfoCount(),
                      manager->GetThumbnailCount()})
        out += " " + std::to_string(count);
    return out;
}

// A node with an attribute under the root, a take made current, a material and a texture.
inline void FurnishForCensus(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene)
{
    using namespace vyxplugins_200602;
    ZVyxNode* existing = manager->CreateNode("Existing");
    existing->SetNodeAttribute(manager->CreateNull());
    scene->GetRootNode()->AddChild(existing);
    ASSERT_TRUE(scene->CreateTake("before"));
    ASSERT_TRUE(scene->SetCurrentTake("before"));
    ASSERT_NE(manager->CreateMaterial("Paint"), nullptr);
    ASSERT_NE(manager->CreateTexture("Grain"), nullptr);
}

// What a read may be told before it starts: options set on the reader's own.
using CensusOptions = std::function<void(vyxplugins_200602::ZStreamOptions*)>;

// The status text of a read of path as the importer reads it (its read options, then Import);
// "read" when the file was not refused.
inline std::string CensusImport(vyxplugins_200602::ZVyxSdkManager* manager,
                                vyxplugins_200602::ZVyxScene* scene, const std::string& path,
                                const CensusOptions& set = {})
{
    using namespace vyxplugins_200602;
    ZVyxImporter importer(manager);
    if (!importer.Initialize(path.c_str()))
        return std::string("not initialised: ") + importer.GetStatusText();
    ZStreamOptions* options = importer.GetReadOptions(false);
    if (options && set) set(options);
    const bool read = options && importer.Import(scene, options);
    ZVyxIO::DestroyStreamOptions(options);
    return read ? "read" : importer.GetStatusText();
}

// The same through the reader itself, as a caller of the reader's class reads.
inline std::string CensusRead(vyxplugins_200602::ZVyxReader& reader, vyxplugins_200602::ZVyxScene* scene,
                              const std::string& path, const CensusOptions& set = {})
{
    using namespace vyxplugins_200602;
    if (!reader.FileOpen(path.c_str())) return std::string("not opened: ") + reader.GetStatusText();
    ZStreamOptions* options = reader.GetReadOptions(true);
    if (options && set) set(options);
    const bool read = options && reader.Read(scene, options);
    ZVyxIO::DestroyStreamOptions(options);
    reader.FileClose();
    return read ? "read" : reader.GetStatusText();
}

// A read of path refused through the importer and through the reader, each with the reason and
// each leaving the caller's scene and manager as they were; the census they were left at.
inline std::string ExpectRefusedWhole(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene,
                                      vyxplugins_200602::ZVyxReader& reader, const std::string& path,
                                      const std::string& reason, const CensusOptions& set = {})
{
    const std::string before = ReadCensus(manager, scene);
    EXPECT_EQ(CensusImport(manager, scene, path, set), reason);
    EXPECT_EQ(ReadCensus(manager, scene), before);
    EXPECT_EQ(CensusRead(reader, scene, path, set), reason);
    EXPECT_EQ(ReadCensus(manager, scene), before);
    return before;
}
} // namespace vyxtest
