/*
 * Builds the smallest mesh that can carry textures, a single triangle on a node under the root,
 * and returns its scene. The manager makes every object, and each texture is registered twice: in
 * the layer element's direct array and in the scene's own texture list.
 */
#pragma once
// A scene whose one mesh names texture files: a texture per file, all on layer 0.
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <string>
#include <vector>

namespace vyxtest
{
inline vyxplugins_200602::ZVyxScene* SceneWithTextures(vyxplugins_200602::ZVyxSdkManager* manager,
                                                       const std::vector<std::string>& files)
{
    using namespace vyxplugins_200602;
    ZVyxScene* scene = manager->CreateScene();
    ZVyxNode* node = manager->CreateNode("Box");
    scene->GetRootNode()->AddChild(node);
    ZVyxMesh* mesh = manager->CreateMesh();
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int v : {0, 1, 2})
        mesh->AddPolygon(v);
    mesh->EndPolygon();
    ZVyxLayerElementTexture* element = mesh->GetLayer(0)->GetOrCreateTextures();
    // With eALL_SAME one index entry serves the whole mesh. The 0 added after the loop selects the
    // first file's texture; the others are present in the direct array but no index names them.
    element->SetMappingMode(eALL_SAME);
    for (size_t i = 0; i < files.size(); ++i)
    {
        ZVyxTexture* texture = manager->CreateTexture(("T" + std::to_string(i)).c_str());
        texture->SetFileName(files[i].c_str());
        element->GetDirectArray().Add(texture);
        scene->GetSceneRoot()->AddTexture(texture);
    }
    element->GetIndexArray().Add(0);
    return scene;
}
} // namespace vyxtest
