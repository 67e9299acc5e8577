#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
class ZVyxNodeFinderTest : public vyxtest::SceneFixture
{
protected:
    // Root with children A (children X, Y) and B (child X).
    ZVyxNode* Tree()
    {
        ZVyxNode* root = mManager->CreateNode("Root");
        ZVyxNode* a = mManager->CreateNode("A");
        ZVyxNode* b = mManager->CreateNode("B");
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(mFirstX = mManager->CreateNode("X"));
        a->AddChild(mManager->CreateNode("Y"));
        b->AddChild(mSecondX = mManager->CreateNode("X"));
        return root;
    }
    ZVyxNode* mFirstX = nullptr;
    ZVyxNode* mSecondX = nullptr;
};

std::vector<std::string> Names(ZDynamicArrayTemplate<ZVyxNode*>& nodes)
{
    std::vector<std::string> names;
    for (ZVyxNode* node : nodes) names.push_back(node->GetNameWithoutPrefix().Buffer());
    return names;
}
} // namespace

TEST_F(ZVyxNodeFinderTest, SecondNodeOfANameMetInPreOrderIsTheDuplicate)
{
    ZVyxNode* root = Tree();
    ZVyxNodeFinderDuplicateName finder(nullptr);
    ZDynamicArrayTemplate<ZVyxNode*>& found = finder.Find(root);
    EXPECT_EQ(Names(finder.GetNodes()), (std::vector<std::string>{"Root", "A", "X", "Y", "B", "X"}));
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], mSecondX);
    ASSERT_EQ(finder.GetDuplicatedNodes().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedNodes()[0], mSecondX);
    // Names differing in case are no duplicates.
    mSecondX->SetName("Model::x", false);
    finder.Reset();
    EXPECT_EQ(finder.Find(root).GetCount(), 0);
    EXPECT_EQ(finder.GetNodes().GetCount(), 6);
}

TEST_F(ZVyxNodeFinderTest, SecondFindWithoutResetAppends)
{
    ZVyxNode* root = Tree();
    mSecondX->SetName("Model::Z", false);
    ZVyxNodeFinderDuplicateName finder(nullptr);
    EXPECT_EQ(finder.Find(root).GetCount(), 0);
    // The same nodes again: each is met already by pointer, and its name too.
    EXPECT_EQ(finder.Find(root).GetCount(), 6);
    EXPECT_EQ(finder.GetNodes().GetCount(), 6);
}

TEST_F(ZVyxNodeFinderTest, WithTheCheckClearedEveryNodeIsMetAndNoneFound)
{
    ZVyxNode* root = Tree();
    ZVyxNodeFinderDuplicateName finder(nullptr);
    finder.SetCheckFlag(ZVyxNodeFinderDuplicateName::eCheckNodes, false);
    EXPECT_FALSE(finder.GetCheckFlag(0));
    EXPECT_TRUE(finder.GetCheckFlag(4));
    EXPECT_FALSE(finder.GetCheckFlag(1));
    EXPECT_EQ(finder.Find(root).GetCount(), 0);
    EXPECT_EQ(finder.GetNodes().GetCount(), 6);
}

TEST_F(ZVyxNodeFinderTest, SceneRootNamesCountAsMet)
{
    ZVyxSceneRoot sceneRoot(mManager);
    ZVyxNode* inScene = mManager->CreateNode("Arm");
    ASSERT_TRUE(sceneRoot.GetRootNode()->AddChild(inScene));
    ZVyxNode* candidate = mManager->CreateNode("Top");
    candidate->AddChild(mManager->CreateNode("Arm"));
    ZVyxNodeFinderDuplicateName withScene(&sceneRoot);
    EXPECT_EQ(withScene.Find(candidate).GetCount(), 1);
    ZVyxNodeFinderDuplicateName withoutScene(nullptr);
    EXPECT_EQ(withoutScene.Find(candidate).GetCount(), 0);
    // Mode 1 compares with the scene as well: the new root is refused.
    EXPECT_FALSE(candidate->SetSceneRoot(&sceneRoot, ZVyxNode::eMakeRootNode));
    EXPECT_EQ(sceneRoot.GetNodeCount(), 2);
}

TEST_F(ZVyxNodeFinderTest, NewRootNodeReplacesTheOldOne)
{
    ZVyxSceneRoot sceneRoot(mManager);
    ZVyxNode* oldRoot = sceneRoot.GetRootNode();
    ZVyxNode* oldChild = mManager->CreateNode("Old");
    oldRoot->AddChild(oldChild);
    ZVyxNode* newRoot = mManager->CreateNode("NewRoot");
    ZVyxNode* newChild = mManager->CreateNode("New");
    newRoot->AddChild(newChild);
    ASSERT_TRUE(newRoot->SetSceneRoot(&sceneRoot, ZVyxNode::eMakeRootNode));
    EXPECT_EQ(sceneRoot.GetRootNode(), newRoot);
    EXPECT_EQ(sceneRoot.GetNodeCount(), 2);
    EXPECT_EQ(newChild->GetSceneRoot(), &sceneRoot);
    EXPECT_EQ(oldRoot->GetSceneRoot(), nullptr);
    EXPECT_EQ(oldChild->GetSceneRoot(), nullptr);
}

// The index answers what a recursive FindChild from its root answers: the first node of a name in
// pre-order (a deep node of an earlier branch before a shallow one of a later branch), with or
// without the name's prefix, never the root itself.
TEST_F(ZVyxNodeFinderTest, NameIndexAnswersAsARecursiveFindChild)
{
    ZVyxNode* root = Tree();
    ZVyxNode* y = mFirstX->GetParent()->GetChild(1);
    ZVyxNode* deepZ = mManager->CreateNode("Z");
    y->AddChild(deepZ);
    mSecondX->GetParent()->AddChild(mManager->CreateNode("Z"));
    ZVyxNode* name = mManager->CreateNode("Name");
    mSecondX->AddChild(name);
    const ZVyxNodeNameIndex index(root);
    const struct
    {
        const char* name;
        ZVyxNode* expected;
    } kIndexRows[] = {{"X", mFirstX},       {"Model::X", mFirstX}, {"Other::X", mFirstX}, {"Z", deepZ},
                      {"Y", y},             {"Root", nullptr},     {"Missing", nullptr},  {"x", nullptr},
                      {"", name},           {"Model::", name}};
    for (const auto& row : kIndexRows)
    {
        EXPECT_EQ(index.Find(row.name), row.expected) << row.name;
        EXPECT_EQ(root->FindChild(row.name, true), row.expected) << row.name;
    }
}

// A chain deeper than the stack allows one frame per level under the sanitizers: it joins a scene
// (a finder walk), is searched to its bottom, and destroyed, each without recursion.
TEST_F(ZVyxNodeFinderTest, ChainOfFiftyThousandLevelsIsWalkedFoundAndDestroyed)
{
    const int levels = 50000;
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxNode* top = mManager->CreateNode("Chain0");
    ZVyxNode* bottom = top;
    for (int i = 1; i < levels; ++i)
    {
        ZVyxNode* next = mManager->CreateNode(("Chain" + std::to_string(i)).c_str());
        ASSERT_TRUE(bottom->AddChild(next));
        bottom = next;
    }
    ASSERT_TRUE(scene->GetRootNode()->AddChild(top));
    EXPECT_EQ(bottom->GetSceneRoot(), scene->GetSceneRoot());
    EXPECT_EQ(scene->GetRootNode()->FindChild("Chain49999", true), bottom);
    EXPECT_EQ(scene->GetRootNode()->FindChild("Chain49999", false), nullptr);
    EXPECT_EQ(top->GetChildCount(true), levels - 1);
    const int before = mManager->GetNodeCount();
    ASSERT_TRUE(mManager->DestroyNode(top, true));
    EXPECT_EQ(mManager->GetNodeCount(), before - levels);
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
}
