// The front ends as a program using the SDK meets them, through the installed headers only:
// nodes of one name, takes after an import, the exporter's and importer's own password, the row
// a file name asks for, statuses and the reader's warnings.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class CallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        mManager = ZVyxSdkManager::Create();
    }
    void TearDown() override { mManager->Destroy(); }
    std::string Path(const char* name) const { return mHome.Path() + "/" + name; }
    // Exports through a new exporter; row -1 leaves the row to the exporter.
    bool Export(ZVyxScene* scene, const std::string& path, int row, ZVyxExporter** kept = nullptr)
    {
        ZVyxExporter* exporter = mManager->CreateExporter();
        if (kept) *kept = exporter;
        if (!exporter->Initialize(path.c_str())) return false;
        if (row >= 0) exporter->SetFileFormat(row);
        return exporter->Export(scene);
    }
    ZVyxScene* Import(const std::string& path)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxImporter* importer = mManager->CreateImporter();
        return importer->Initialize(path.c_str()) && importer->Import(scene) ? scene : nullptr;
    }
    vyxtest::TempHome mHome;
    ZVyxSdkManager* mManager = nullptr;
};
} // namespace

// Two children of the root named alike, the second one moved and with a child of its own: both
// come back, each with what it held, and the caller's scene keeps its names.
TEST_F(CallerTest, NodesOfOneNameAllComeBack)
{
    for (int row : {0, 1})
    {
        SCOPED_TRACE(row);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* first = mManager->CreateNode("Dup");
        ZVyxNode* second = mManager->CreateNode("Dup");
        ASSERT_TRUE(scene->GetRootNode()->AddChild(first));
        ASSERT_TRUE(scene->GetRootNode()->AddChild(second));
        ASSERT_TRUE(second->AddChild(mManager->CreateNode("Leaf")));
        second->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 0.0));
        const std::string path = Path("dup.vyx");
        ZVyxExporter* exporter = nullptr;
        ASSERT_TRUE(Export(scene, path, row, &exporter)) << exporter->GetStatusText();
        EXPECT_STREQ(first->GetName(), second->GetName());
        // The caller hears under which name the second was written.
        EXPECT_NE(exporter->GetMessageText().Find("Dup", 0), -1) << exporter->GetMessageText().Buffer();

        ZVyxScene* back = Import(path);
        ASSERT_NE(back, nullptr);
        ZVyxNode* root = back->GetRootNode();
        ASSERT_EQ(root->GetChildCount(), 2);
        EXPECT_STRNE(root->GetChild(0)->GetName(), root->GetChild(1)->GetName());
        EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0);
        ASSERT_EQ(root->GetChild(1)->GetChildCount(), 1);
        EXPECT_NE(std::strstr(root->GetChild(1)->GetChild(0)->GetName(), "Leaf"), nullptr);
        const ZgeTVector moved = root->GetChild(1)->GetDefaultLclTranslation();
        EXPECT_DOUBLE_EQ(moved[0], 1.0);
        EXPECT_DOUBLE_EQ(moved[1], 2.0);
        EXPECT_DOUBLE_EQ(moved[2], 3.0);
        EXPECT_DOUBLE_EQ(root->GetChild(0)->GetDefaultLclTranslation()[0], 0.0);
    }
}

// The take an import made current can be made current again; a take no node has fails and
// changes nothing, neither the scene's current take nor any node's.
TEST_F(CallerTest, SettingATakeAfterAnImport)
{
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->GetRootNode()->AddChild(mManager->CreateNode("Walker")));
    ASSERT_TRUE(scene->CreateTake("Walk"));
    ASSERT_TRUE(scene->SetCurrentTake("Walk"));
    const std::string path = Path("take.vyx");
    ASSERT_TRUE(Export(scene, path, 0));

    ZVyxScene* back = Import(path);
    ASSERT_NE(back, nullptr);
    const std::string current = back->GetCurrentTakeName();
    ASSERT_EQ(current, "Walk");
    EXPECT_TRUE(back->SetCurrentTake(current.c_str())) << back->GetError().GetErrorText();
    ZVyxNode* walker = back->GetRootNode()->GetChild(0);
    ASSERT_NE(walker, nullptr);
    const int before = walker->GetCurrentTakeNodeIndex();

    EXPECT_FALSE(back->SetCurrentTake("Run"));
    EXPECT_EQ(std::string(back->GetCurrentTakeName()), "Walk");
    EXPECT_EQ(walker->GetCurrentTakeNodeIndex(), before);
}
