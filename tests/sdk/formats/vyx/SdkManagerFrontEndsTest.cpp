// The SDK manager makes working exporters and importers once the standard formats are
// registered, owns them, and deletes those left to it.
#include "tests/support/SceneFixture.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/support/CharacterClasses.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace vyxplugins_200602;

namespace
{
class SdkManagerFrontEndsTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        SceneFixture::SetUp();
    }
    std::string Path(const std::string& name) const { return mHome.Path() + "/" + name; }
    // Exports a scene of one node "Cube" through an exporter of the manager.
    void ExportCube(ZVyxSdkManager* manager, const std::string& path, int format)
    {
        ZVyxScene* scene = manager->CreateScene();
        ASSERT_TRUE(scene->GetRootNode()->AddChild(manager->CreateNode("Cube")));
        scene->SetSceneInfo(manager->CreateSceneInfo());
        scene->GetSceneInfo()->mTitle = "Cube scene";
        ZVyxExporter* exporter = manager->CreateExporter();
        ASSERT_NE(exporter, nullptr);
        exporter->SetFileFormat(format);
        ASSERT_TRUE(exporter->Initialize(path.c_str()));
        ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatusText();
        EXPECT_EQ(exporter->GetSdkManager(), manager);
        EXPECT_TRUE(manager->DestroyExporter(exporter));
    }
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(SdkManagerFrontEndsTest, ExportAndImportThroughTheManager)
{
    for (int format : {0, 1, 2})
    {
        SCOPED_TRACE(format);
        const std::string path = Path("cube" + std::to_string(format) + ".vyx");
        ExportCube(mManager, path, format);
        EXPECT_EQ(mManager->GetExporterCount(), 0);

        ZVyxImporter* importer = mManager->CreateImporter();
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(mManager->GetImporterCount(), 1);
        ASSERT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatusText();
        EXPECT_EQ(importer->GetFileFormat(), format);
        ZVyxScene* scene = mManager->CreateScene();
        ASSERT_TRUE(importer->Import(scene)) << importer->GetStatusText();
        ASSERT_EQ(scene->GetRootNode()->GetChildCount(), 1);
        EXPECT_STREQ(scene->GetRootNode()->GetChild(0)->GetName(), "Model::Cube");
        EXPECT_TRUE(mManager->DestroyImporter(importer));
        EXPECT_EQ(mManager->GetImporterCount(), 0);
        EXPECT_FALSE(mManager->DestroyImporter(importer)) << "already gone";
    }
}

TEST_F(SdkManagerFrontEndsTest, EachCallMakesItsOwnFrontEnd)
{
    ZVyxExporter* a = mManager->CreateExporter();
    ZVyxExporter* b = mManager->CreateExporter();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(mManager->GetExporterCount(), 2);
    // The exporter of another manager is not this one's to destroy.
    ZVyxSdkManager* other = ZVyxSdkManager::Create();
    ZVyxImporter* foreign = other->CreateImporter();
    ASSERT_NE(foreign, nullptr);
    EXPECT_FALSE(mManager->DestroyImporter(foreign));
    EXPECT_EQ(other->GetImporterCount(), 1);
    other->Destroy();
}

// Front ends still alive when their manager goes are deleted by it (ASan sees a leak or a freed
// scene information used otherwise): an importer that has taken a file's scene information over
// and an exporter that has built its writer and file.
TEST_F(SdkManagerFrontEndsTest, FrontEndsLeftToTheManagerGoWithIt)
{
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    const std::string path = Path("left.vyx");
    ExportCube(manager, path, 0);
    ZVyxImporter* importer = manager->CreateImporter();
    ASSERT_NE(importer, nullptr);
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    EXPECT_EQ(importer->GetTakeCount(), 0);
    ASSERT_NE(importer->GetSceneInfo(), nullptr);
    EXPECT_STREQ(importer->GetSceneInfo()->mTitle.Buffer(), "Cube scene");
    ZVyxExporter* exporter = manager->CreateExporter();
    ASSERT_NE(exporter, nullptr);
    ASSERT_TRUE(exporter->Initialize(Path("unwritten.vyx").c_str()));
    exporter->SetFileFormat(0);
    ASSERT_TRUE(exporter->HasWriter());
    manager->Destroy();
    // The writer dropped with its exporter leaves no file behind.
    EXPECT_FALSE(std::ifstream(Path("unwritten.vyx")).good());
}

// The standard start-up is all a program needs for the characters library's classes: a marker
// and a constraint are made, and a file's marker comes back as one through the importer.
TEST_F(SdkManagerFrontEndsTest, StandardFormatsBringTheCharacterClasses)
{
    const vyxtest::CharacterClassesGuard none(nullptr);
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    EXPECT_EQ(manager->CreateMarker(), nullptr);
    RegisterStandardFormats();
    EXPECT_NE(manager->CreateConstraint("Look", eConstraintAim), nullptr);
    ZVyxScene* scene = manager->CreateScene();
    EXPECT_EQ(scene->CreateCharacter("Hero"), 0);
    ZVyxNode* node = manager->CreateNode("Dot");
    ZVyxMarker* marker = manager->CreateMarker();
    ASSERT_NE(marker, nullptr);
    marker->SetType(ZVyxMarker::eOptical);
    node->SetNodeAttribute(marker);
    ASSERT_TRUE(scene->GetRootNode()->AddChild(node));
    const std::string path = Path("marker.vyx");
    ZVyxExporter* exporter = manager->CreateExporter();
    ASSERT_TRUE(exporter->Initialize(path.c_str()));
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatusText();
    ZVyxImporter* importer = manager->CreateImporter();
    ASSERT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatusText();
    ZVyxScene* back = manager->CreateScene();
    ASSERT_TRUE(importer->Import(back)) << importer->GetStatusText();
    ZVyxNode* read = back->GetRootNode()->FindChild("Dot", true);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetMarker(), nullptr);
    EXPECT_EQ(read->GetMarker()->GetType(), ZVyxMarker::eOptical);
    manager->Destroy();
}
