// The extra roots of a file on import (Y up turned to Z up, master scale 1): a root that the
// conversion undoes is not made and its children stand under the host's root; any other root
// stays a node of its own under the host's root and takes the conversion; a reference root of an
// older file is renamed after the root name first; other top-level nodes go under the import root.
#include "plugin/import/VyxOrvImport.h"

#include "sdk/formats/vyx/ZVyxExporter.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;

class ImportRoots : public vyxtest::PluginSceneTest
{
};

TEST_F(ImportRoots, UndoneRootsAreDroppedOthersKeptWithTheConversion)
{
    const struct
    {
        const char* top;  // the file's top-level node, parent of Box01 (0, 5, 0)
        double turn;      // its turn about X, degrees
        std::vector<std::string> chain; // Box01's host ancestors below the host's root
        float y, z;       // Box01's world position
    } rows[] = {
        {"Vyx_Root", -90.0, {}, 5.0f, 0.0f},
        {"Vyx_Root", 0.0, {"Vyx_Root"}, 0.0f, 5.0f},
        {"BVH:reference", -90.0, {}, 5.0f, 0.0f},
        {"HTR:reference", 0.0, {"Vyx_Root"}, 0.0f, 5.0f},
        {"Null01", 0.0, {"Null01", "Vyx_Root"}, 0.0f, 5.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.top) + " " + std::to_string(row.turn));
        {
            ZVyxScene* scene = mManager->CreateScene();
            ZVyxNode* top = mManager->CreateNode(row.top);
            ASSERT_TRUE(scene->GetRootNode()->AddChild(top));
            top->SetDefaultLclRotation(ZgeTVector(row.turn, 0.0, 0.0));
            ZVyxNode* box = mManager->CreateNode("Box01");
            ASSERT_TRUE(top->AddChild(box));
            box->SetDefaultLclTranslation(ZgeTVector(0.0, 5.0, 0.0));
            ZVyxExporter exporter(mManager);
            ASSERT_TRUE(exporter.Initialize(File("roots.vyx").c_str()) && exporter.Export(scene));
        }
        orvhost::Interface* host = LoadHost("orvscene 1\n");
        GetVyxOrvUserParams()->SetImportMode(kMerge);
        orvhost::ImpInterface ii(host);
        VyxOrvImport importer;
        ASSERT_EQ(importer.DoImport(File("roots.vyx").c_str(), &ii, host, 1), 1);

        orvhost::INode* box = host->FindNode("Box01");
        ASSERT_NE(box, nullptr) << orvhost::WriteOrvScene(host);
        std::vector<std::string> chain;
        for (orvhost::INode* p = box->GetParentNode(); p && p != host->GetRootNode(); p = p->GetParentNode())
            chain.push_back(p->GetName());
        EXPECT_EQ(chain, row.chain) << orvhost::WriteOrvScene(host);
        EXPECT_EQ(host->GetRootNode()->NumberOfChildren(), 1);
        for (const char* renamed : {"BVH:reference", "HTR:reference"})
            EXPECT_EQ(host->FindNode(renamed), nullptr) << renamed;
        const orvhost::Point3 p = box->GetNodeTM(0).GetTrans();
        EXPECT_NEAR(p.x, 0.0f, 1e-4);
        EXPECT_NEAR(p.y, row.y, 1e-4);
        EXPECT_NEAR(p.z, row.z, 1e-4);
    }
}
} // namespace
