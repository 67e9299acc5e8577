#pragma once
// Scenes for the OBJ and DXF tests: a manager per test, cubes with or without normals and
// materials, and the text of a written file.
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/TempFiles.h"

#include <string>
#include <vector>

namespace vyxtest
{
using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZgeVector2;

class ExchangeFixture : public TempFileTest
{
protected:
    void SetUp() override
    {
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
    }
    void TearDown() override { mManager->Destroy(); }

    // A unit cube of 8 points and 6 quads under the root, named name.
    ZVyxMesh* AddCube(const char* name, bool normals, ZVyxNode* parent = nullptr)
    {
        static const int kQuads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(8);
        if (normals) mesh->InitNormals(0);
        for (int i = 0; i < 8; ++i)
        {
            const ZgeTVector p((i & 1) ^ ((i >> 1) & 1), (i >> 2) & 1, (i >> 1) & 1, 1.0);
            if (normals)
                mesh->SetControlPointAt(p, ZgeTVector(p[0] - 0.5, p[1] - 0.5, p[2] - 0.5, 1.0), i);
            else
                mesh->GetControlPoints()[i] = p;
        }
        for (const auto& q : kQuads)
        {
            mesh->BeginPolygon();
            for (int c : q) mesh->AddPolygon(c);
            mesh->EndPolygon();
        }
        ZVyxNode* node = mManager->CreateNode(name);
        node->SetNodeAttribute(mesh);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return mesh;
    }

    // A triangle (0, 1, 0), (0, 0, 0), (1, 0, 0), each with the normal (0, 0, 1), on a node
    // "Plate" under "Arm". Arm: moved (10, 0, 0), turned 90 degrees about Z, scaled 2. Plate:
    // moved (1, 0, 0), turned 90 degrees about Z around the pivot (0, 1, 0), and its geometry
    // offset by a move (0, 0, 1), a turn of 90 degrees about X and a scale (1, 1, 3).
    // Worked by hand, the first point lies at (8, 4, 4) in the world, its normal along +Y;
    // the second at (8, 4, 2); the third at (6, 4, 2).
    ZVyxMesh* AddPlacedTriangle()
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(3);
        mesh->InitNormals(0);
        const ZgeTVector up(0, 0, 1, 1);
        mesh->SetControlPointAt(ZgeTVector(0, 1, 0, 1), up, 0);
        mesh->SetControlPointAt(ZgeTVector(0, 0, 0, 1), up, 1);
        mesh->SetControlPointAt(ZgeTVector(1, 0, 0, 1), up, 2);
        mesh->BeginPolygon();
        for (int c : {0, 1, 2}) mesh->AddPolygon(c);
        mesh->EndPolygon();
        ZVyxNode* arm = mManager->CreateNode("Arm");
        arm->SetDefaultLclTranslation(ZgeTVector(10, 0, 0, 1));
        arm->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 1));
        arm->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 1));
        ZVyxNode* plate = mManager->CreateNode("Plate");
        plate->SetDefaultLclTranslation(ZgeTVector(1, 0, 0, 1));
        plate->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 1));
        plate->SetRotationPivot(0, ZgeTVector(0, 1, 0, 1));
        plate->SetGeometricTranslation(0, ZgeTVector(0, 0, 1, 1));
        plate->SetGeometricRotation(0, ZgeTVector(90, 0, 0, 1));
        plate->SetGeometricScaling(0, ZgeTVector(1, 1, 3, 1));
        plate->SetNodeAttribute(mesh);
        arm->AddChild(plate);
        mScene->GetRootNode()->AddChild(arm);
        return mesh;
    }

    ZVyxMaterial* Material(const char* name, double r, double g, double b)
    {
        ZVyxMaterial* m = mManager->CreateMaterial(name);
        m->SetDiffuseColor(ZVyxColor(r, g, b));
        return m;
    }

    // The root's children, and a node's mesh (null for other attributes).
    ZVyxNode* Top(int i) const { return mScene->GetRootNode()->GetChild(i); }
    int TopCount() const { return mScene->GetRootNode()->GetChildCount(); }
    static ZVyxMesh* MeshOf(ZVyxNode* node)
    {
        return node && node->GetNodeAttribute() && node->GetNodeAttribute()->GetAttributeType() == ZVyxNodeAttribute::eMESH
                   ? static_cast<ZVyxMesh*>(node->GetNodeAttribute())
                   : nullptr;
    }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size())
        {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    static std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines(text))
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        return out;
    }

    ZVyxSdkManager* mManager = nullptr;
    ZVyxScene* mScene = nullptr;
};
} // namespace vyxtest
