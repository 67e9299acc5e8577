// The bundled example: builds a small scene (a mesh with a material, a camera, a light and an
// animated node), exports it as a VYX 6 binary and an ASCII file, imports both into fresh
// scenes and prints what was written and what came back. It fails when the node names, the mesh
// or the keys did not survive.
//
//   vyx_demo [output-folder]     (default: a new folder under $TMPDIR; created when missing)
#include "sdk/base/ZFileUtils.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
struct Summary
{
    int nodes = 0;
    int meshes = 0;
    int polygons = 0;
    int keys = 0;
    // Every node's name, its mesh (points and polygons) and its keys, to tell whether two scenes
    // are the same, not only the same size.
    std::string shape;
};

void Count(ZVyxNode* node, Summary& s)
{
    ++s.nodes;
    // GetName() carries the class prefix ("Model::Cube"); the name a user gave is without it.
    s.shape += std::string("node ") + node->GetNameWithoutPrefix().Buffer() + "\n";
    char text[160];
    if (auto* mesh = dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute()))
    {
        ++s.meshes;
        s.polygons += mesh->GetPolygonCount();
        for (int i = 0; i < mesh->GetControlPointCount(); ++i)
        {
            const ZgeTVector& p = mesh->GetControlPoints()[i];
            std::snprintf(text, sizeof text, " point %g %g %g\n", p.mData[0], p.mData[1], p.mData[2]);
            s.shape += text;
        }
        for (int i = 0; i < mesh->GetPolygonCount(); ++i)
        {
            s.shape += " polygon";
            for (int v = 0; v < mesh->GetPolygonSize(i); ++v)
            {
                s.shape += ' ';
                s.shape += std::to_string(mesh->GetPolygonVertex(i, v));
            }
            s.shape += "\n";
        }
    }
    for (int t = 0; t < node->GetTakeNodeCount(); ++t)
        if (ZVyxTakeNode* take = node->GetTakeNode(t))
            if (ZFCurve* x = take->GetLclTranslationX())
                for (int k = 0; k < x->KeyGetCount(); ++k, ++s.keys)
                {
                    std::snprintf(text, sizeof text, " key %lld %g\n", (long long)x->KeyGetTime(k).Get(),
                                  double(x->KeyGetValue(k)));
                    s.shape += text;
                }
    for (int i = 0; i < node->GetChildCount(); ++i)
        Count(node->GetChild(i), s);
}

// A cube with a material, a camera and a light, and a node whose X position has three keys in the
// take "Bounce" (the default take holds default values only; files keep named takes).
ZVyxScene* BuildScene(ZVyxSdkManager* manager)
{
    ZVyxScene* scene = manager->CreateScene();
    ZVyxNode* root = scene->GetRootNode();
    ZVyxNode* cube = manager->CreateNode("Cube");
    root->AddChild(cube);
    ZVyxMesh* mesh = manager->CreateMesh();
    cube->SetNodeAttribute(mesh);
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->GetControlPoints()[i] = ZgeTVector(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 0);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& face : faces)
    {
        mesh->BeginPolygon();
        for (int v : face)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
    }
    mesh->CreateLayer();
    if (ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials())
    {
        materials->SetMappingMode(eALL_SAME);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(manager->CreateMaterial("Clay"));
        materials->GetIndexArray().Add(0);
    }
    ZVyxNode* camera = manager->CreateNode("Camera");
    root->AddChild(camera);
    camera->SetNodeAttribute(ZVyxNode::CreateCameraOf(manager));
    camera->SetDefaultLclTranslation(ZgeTVector(0, 2, 10, 0));
    ZVyxNode* light = manager->CreateNode("Sun");
    root->AddChild(light);
    light->SetNodeAttribute(ZVyxNode::CreateLightOf(manager));
    ZVyxNode* ball = manager->CreateNode("Ball");
    cube->AddChild(ball);
    scene->CreateTake("Bounce");
    scene->SetCurrentTake("Bounce");
    if (ZFCurve* x = ball->GetCurrentTakeNode()->GetLclTranslationX())
        for (int i = 0; i < 3; ++i)
        {
            ZTime t;
            t.SetSeconds(i * 0.5);
            vyxplugins_200602_ZFCurve::ZFCurveKey key;
            key.Set(t, float(i * 2));
            x->KeyAdd(t, key);
        }
    return scene;
}
} // namespace

int main(int argc, char** argv)
{
    RegisterStandardFormats();
    std::string folder;
    if (argc > 1)
    {
        folder = argv[1];
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder))
        {
            std::fprintf(stderr, "cannot make the output folder %s: %s\n", folder.c_str(),
                         ec ? ec.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }
    else
    {
        folder = MakeTempDirectory(nullptr, "vyx-demo").Buffer();
        if (folder.empty())
        {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return 1;
        }
    }

    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = BuildScene(manager);
    Summary written;
    Count(scene->GetRootNode(), written);
    std::printf("Built: %d nodes below the root, %d mesh of %d polygons, %d keys on Ball's X position\n",
                written.nodes - 1, written.meshes, written.polygons, written.keys);

    int failures = 0;
    for (bool binary : {true, false})
    {
        const std::string path = folder + (binary ? "/scene.vyx" : "/scene_ascii.vyx");
        ZVyxExporter exporter(manager);
        exporter.SetFileFormatBinary(binary);
        if (!exporter.Initialize(path.c_str()) || !exporter.Export(scene))
        {
            std::fprintf(stderr, "cannot export %s: %s\n", path.c_str(), exporter.GetStatusText());
            ++failures;
            continue;
        }
        ZVyxImporter importer(manager);
        ZVyxScene* back = manager->CreateScene();
        if (!importer.Initialize(path.c_str()) || !importer.Import(back))
        {
            std::fprintf(stderr, "cannot import %s: %s\n", path.c_str(), importer.GetStatusText());
            ++failures;
            continue;
        }
        Summary read;
        Count(back->GetRootNode(), read);
        std::string takes;
        for (int i = 0; i < importer.GetTakeCount(); ++i)
            takes += std::string(i ? ", " : "") + importer.GetTakeInfo(i)->mName.Buffer();
        const bool same = read.shape == written.shape;
        failures += same ? 0 : 1;
        std::printf("%-6s %s: %lld bytes; read back %d nodes below the root, %d mesh of %d polygons, %d keys, "
                    "takes: %s: %s\n",
                    binary ? "binary" : "ASCII", path.c_str(), (long long)GetFileSizeBytes(path.c_str()),
                    read.nodes - 1, read.meshes, read.polygons, read.keys, takes.empty() ? "none" : takes.c_str(),
                    same ? "same scene" : "DIFFERENT");
    }
    manager->Destroy();
    return failures == 0 ? 0 : 1;
}
