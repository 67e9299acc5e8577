#pragma once
// What a registered exchange format must do through the front ends: a scene written by the
// exporter's row for the file's extension and read back by the importer's.
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace vyxtest
{
// A node "Tri" holding a one-triangle mesh at (1, 2, 3) (2, 2, 3) (1, 4, 3), below the root.
inline void AddTriangleNode(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene)
{
    using namespace vyxplugins_200602;
    ZVyxNode* node = manager->CreateNode("Tri");
    scene->GetRootNode()->AddChild(node);
    ZVyxMesh* mesh = manager->CreateMesh();
    node->SetNodeAttribute(mesh);
    mesh->InitControlPoints(3);
    mesh->GetControlPoints()[0] = ZgeTVector(1, 2, 3, 0);
    mesh->GetControlPoints()[1] = ZgeTVector(2, 2, 3, 0);
    mesh->GetControlPoints()[2] = ZgeTVector(1, 4, 3, 0);
    mesh->BeginPolygon();
    for (int corner = 0; corner < 3; ++corner)
        mesh->AddPolygon(corner);
    mesh->EndPolygon();
}

// Empty on success, else the front end's status text.
inline std::string ExportByExtension(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene,
                                     const std::string& path)
{
    using vyxplugins_200602::ZVyxExporter;
    // The exporter writes the row it is given (the plug-in matches the extension to a row).
    const std::string extension = path.substr(path.rfind('.') + 1);
    int row = 0;
    while (row < ZVyxExporter::GetWriterCount() && extension != ZVyxExporter::GetWriterExtension(row))
        ++row;
    ZVyxExporter exporter(manager);
    if (!exporter.Initialize(path.c_str())) return "export: not initialised";
    exporter.SetFileFormat(row);
    if (!exporter.Export(scene))
        return std::string("export: ") + (exporter.GetStatusText() ? exporter.GetStatusText() : "?");
    return "";
}

inline std::string ImportByExtension(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene,
                                     const std::string& path)
{
    vyxplugins_200602::ZVyxImporter importer(manager);
    if (!importer.Initialize(path.c_str()) || !importer.Import(scene))
        return std::string("import: ") + (importer.GetStatusText() ? importer.GetStatusText() : "?");
    return "";
}

// The first mesh found below the node, depth first; null when none.
inline vyxplugins_200602::ZVyxMesh* FirstMesh(vyxplugins_200602::ZVyxNode* node)
{
    if (auto* mesh = node->GetMesh()) return mesh;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (auto* mesh = FirstMesh(node->GetChild(i))) return mesh;
    return nullptr;
}

// The stand-in refuses the triangle scene by the extension; after registering, the exporter writes
// it and, when the format is read too, the importer brings back its one polygon. The standard
// descriptors are back at the end.
inline void ExpectRowsAfterRegistering(const char* extension, void (*registerFormat)(), bool readable)
{
    using namespace vyxplugins_200602;
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/tri." + extension;
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    AddTriangleNode(manager, scene);
    RegisterStandardFormats();
    EXPECT_NE(ExportByExtension(manager, scene, path), "") << "the stand-in refuses";
    registerFormat();
    EXPECT_EQ(ExportByExtension(manager, scene, path), "");
    ZVyxScene* back = manager->CreateScene();
    const std::string read = ImportByExtension(manager, back, path);
    if (readable)
    {
        EXPECT_EQ(read, "");
        ZVyxMesh* mesh = FirstMesh(back->GetRootNode());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonCount(), 1);
    }
    else
    {
        EXPECT_NE(read, "") << "no reader";
    }
    RegisterStandardFormats();
    manager->Destroy();
}
} // namespace vyxtest
