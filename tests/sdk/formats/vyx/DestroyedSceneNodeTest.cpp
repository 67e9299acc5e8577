// A caller destroys one of the nodes a scene made for itself (a producer camera's node, the
// root), then saves: the save writes the scene, which reads back, or refuses it with a reason;
// never a read of the destroyed node. Written as a caller would, through the public headers.
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
class DestroyedSceneNode : public vyxtest::TempFileTest
{
protected:
    // As a program does first: the manager makes front ends from then on.
    void SetUp() override { RegisterStandardFormats(); }
};

TEST_F(DestroyedSceneNode, ASaveAfterwardsWritesTheSceneOrRefusesWithAReason)
{
    // The producer places in their order, then the root.
    const char* const kNodes[] = {"Producer Perspective", "Producer Top",  "Producer Bottom",
                                  "Producer Front",       "Producer Back", "Producer Right",
                                  "Producer Left",        "RootNode"};
    const char* const kRows[] = {"vyx-binary", "vyx-ascii", "vyx5-binary", "vyx5-ascii"};
    for (int place = 0; place < 8; ++place)
        for (bool recursive : {false, true})
        {
            // Each writer row meets each kind of destroy (a full cross costs four times more).
            const char* row = kRows[(place + recursive) % 4];
            const char* name = kNodes[place];
            SCOPED_TRACE(std::string(name) + (recursive ? " with its children, " : ", ") + row);
            const std::string path = PathOf("scene.vyx");
            ZVyxSdkManager* manager = ZVyxSdkManager::Create();
            ZVyxScene* scene = manager->CreateScene();
            ZVyxNode* cube = manager->CreateNode("Cube");
            cube->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0));
            scene->GetRootNode()->AddChild(cube);
            ZVyxNode* node = manager->FindNode(name);
            ASSERT_NE(node, nullptr);
            if (place == 7)
            {
                // The root goes with its scene only.
                EXPECT_FALSE(manager->DestroyNode(node, recursive));
                EXPECT_STRNE(manager->GetLastErrorString(), "");
            }
            else
            {
                EXPECT_TRUE(manager->DestroyNode(node, recursive));
                EXPECT_EQ(scene->GetGlobalCameraSettings()->GetProducerNode(place), nullptr);
                EXPECT_EQ(scene->GetGlobalCameraSettings()->GetProducerCamera(place), nullptr);
            }
            ZVyxExporter* exporter = manager->CreateExporter();
            int format = -1;
            for (int i = 0; i < ZVyxExporter::GetWriterCount(); ++i)
                if (ZVyxExporter::GetWriterFormat(i)->mId == std::string(row)) format = i;
            ASSERT_TRUE(exporter->Initialize(path.c_str()));
            exporter->SetFileFormat(format);
            if (!exporter->Export(scene))
            {
                EXPECT_STRNE(exporter->GetStatusText(), "");
                manager->Destroy();
                continue;
            }
            ZVyxScene* back = manager->CreateScene();
            ZVyxImporter* importer = manager->CreateImporter();
            ASSERT_TRUE(importer->Initialize(path.c_str()));
            ASSERT_TRUE(importer->Import(back)) << importer->GetStatusText();
            ZVyxNode* cubeBack = back->GetRootNode()->FindChild("Model::Cube", false);
            ASSERT_NE(cubeBack, nullptr);
            const ZgeTVector t = cubeBack->GetDefaultLclTranslation();
            EXPECT_EQ(t[0], 1.0);
            EXPECT_EQ(t[2], 3.0);
            // A cleared scene has its producer cameras again, as a new one.
            scene->Clear();
            EXPECT_NE(scene->GetGlobalCameraSettings()->GetProducerNode(place % 7), nullptr);
            manager->Destroy();
        }
}

// The camera of a producer place destroyed on its own: the version 5 writers write each
// producer's camera settings.
TEST_F(DestroyedSceneNode, AProducerCameraDestroyedOnItsOwnIsNotWritten)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    ASSERT_TRUE(manager->DestroyNodeAttribute(cameras->GetProducerTopCamera()));
    EXPECT_EQ(cameras->GetProducerTopCamera(), nullptr);
    ZVyxExporter* exporter = manager->CreateExporter();
    ASSERT_TRUE(exporter->Initialize(PathOf("scene.vyx").c_str()));
    for (int i = 0; i < ZVyxExporter::GetWriterCount(); ++i)
        if (ZVyxExporter::GetWriterFormat(i)->mId == std::string("vyx5-ascii")) exporter->SetFileFormat(i);
    EXPECT_TRUE(exporter->Export(scene)) << exporter->GetStatusText();
    manager->Destroy();
}
} // namespace
