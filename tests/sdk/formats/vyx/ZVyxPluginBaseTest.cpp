// The plug-in base classes: extra roots recognised by name, and the import's root preparation
// against the host's conversion matrix.
#include "tests/support/SceneFixture.h"
#include "sdk/formats/vyx/ZVyxPluginBase.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A host whose conversion is a translation, and which takes lower-case root names as older ones.
class TranslatingImport : public ZVyxPluginImportBase
{
public:
    ZgeTVector mShift{0.0, 0.0, 0.0, 0.0};
    bool mLowerCaseRoots = false;
    void GetConversionMatrix(ZgeAffineMatrix& matrix) override
    {
        matrix = ZgeAffineMatrix(mShift, ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 1, 1, 0));
    }
    bool IsOtherRootNode(ZVyxNode* node) override
    {
        return mLowerCaseRoots && std::strstr(node->GetName(), "vyx_root") != nullptr;
    }
};

class PluginBaseTest : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
    }
    ZVyxNode* Add(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
    ZVyxScene* mScene = nullptr;
};
} // namespace

TEST_F(PluginBaseTest, RootNodesAreRecognisedByName)
{
    struct Row
    {
        const char* name;
        bool lowerCaseRoots;
        bool root;
    } const rows[] = {
        {"Vyx_Root", false, true}, {"Old_Vyx_Root2", false, true}, {"vyx_root", false, false},
        {"vyx_root", true, true},  {"Vyx_Roo", false, false},
    };
    for (const Row& row : rows)
    {
        TranslatingImport plugin;
        plugin.mLowerCaseRoots = row.lowerCaseRoots;
        ZVyxNode* node = mManager->CreateNode(row.name);
        EXPECT_EQ(plugin.IsRootNode(node), row.root) << row.name;
        mManager->DestroyNode(node, true);
    }
    TranslatingImport plugin;
    EXPECT_FALSE(plugin.IsRootNode(nullptr));
    EXPECT_STREQ(plugin.GetRootName().Buffer(), "Vyx_Root");
}

TEST_F(PluginBaseTest, ARootThatTheConversionUndoesIsDroppedAndItsChildrenRefused)
{
    // Within 1e-4 of the identity the root goes; 0.001 away it stays and is refused itself.
    for (double offset : {0.0, 0.00005, 0.001})
    {
        SCOPED_TRACE(offset);
        mManager->DestroyScene(mScene, true);
        mScene = mManager->CreateScene();
        ZVyxNode* top = mScene->GetRootNode();
        ZVyxNode* root = Add(top, "Vyx_Root");
        root->SetDefaultLclTranslation(ZgeTVector(offset, 0.0, 0.0, 0.0));
        ZVyxNode* child = Add(root, "Arm");
        ZVyxNode* other = Add(top, "Prop");
        TranslatingImport plugin;
        plugin.PrepareRoots(top);
        const bool dropped = offset < 0.0001;
        EXPECT_EQ(plugin.IsDroppedRoot(root), dropped);
        EXPECT_FALSE(plugin.AcceptNode(root));
        EXPECT_EQ(plugin.AcceptNode(child), !dropped);
        EXPECT_TRUE(plugin.AcceptNode(other));
        EXPECT_FALSE(plugin.IsDroppedRoot(other));
    }
}

TEST_F(PluginBaseTest, TheParentTakesTheConversionAndASecondPassKeepsTheDroppedRoots)
{
    ZVyxNode* top = mScene->GetRootNode();
    TranslatingImport plugin;
    plugin.mShift = ZgeTVector(0.0, 0.0, 5.0, 0.0);
    plugin.PrepareRoots(top);
    EXPECT_EQ(top->GetDefaultLclTranslation()[2], 5.0) << "no root among the children: the parent still converts";
    EXPECT_EQ(plugin.GetDroppedCount(), 0);

    // A root whose global transform (the parent's shift included) the conversion undoes is
    // dropped; a second pass over a parent without roots refuses nothing and keeps it dropped.
    ZVyxNode* root = Add(top, "Vyx_Root");
    root->SetDefaultLclTranslation(ZgeTVector(0.0, 0.0, -10.0, 0.0));
    ZVyxNode* child = Add(root, "Arm");
    ZVyxNode* prop = Add(top, "Prop");
    plugin.PrepareRoots(top);
    EXPECT_TRUE(plugin.IsDroppedRoot(root));
    EXPECT_FALSE(plugin.AcceptNode(child));
    EXPECT_EQ(plugin.GetExcludedCount(), 1);
    plugin.PrepareRoots(prop);
    EXPECT_EQ(plugin.GetExcludedCount(), 0);
    EXPECT_EQ(plugin.GetDroppedCount(), 1);
    EXPECT_TRUE(plugin.AcceptNode(child));
    EXPECT_FALSE(plugin.AcceptNode(root));
}
