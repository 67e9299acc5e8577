// The character pose: its private scene, the copy of another pose's hierarchy and character, and
// the refusal of poses nested in a pose's scene.
#include "sdk/character/ZVyxCharacterPose.h"
#include "tests/sdk/character/CharacterFixture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Poses are created in the fixture's scene, filled with nodes under their root where a test needs
// them, and then read back through names, counts, links and node registrations. The copy test
// fills both the hierarchy and the character before assigning, because the assignment pairs the
// nodes of the two poses by name. Registrations are compared as text of the form
// kind:id:sub-index, where kind 0 is a character link and kind 3 an auxiliary effector.
class CharacterPoseTest : public vyxtest::CharacterFixture
{
protected:
    // CreateCharacterPose answers an index, so the pose has to be fetched back from the scene with
    // it.
    ZVyxCharacterPose* Pose(const char* name)
    {
        const int index = mScene->CreateCharacterPose(name);
        return static_cast<ZVyxCharacterPose*>(mScene->GetCharacterPose(index));
    }
    // Returns the new node so that calls nest: Under(Under(root, "Hips"), "Spine") builds the
    // chain root, Hips, Spine.
    ZVyxNode* Under(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        parent->AddChild(node);
        return node;
    }
};

TEST_F(CharacterPoseTest, NewPoseHoldsOneCharacterAndAnEmptyRoot)
{
    ZVyxCharacterPose* pose = Pose("P");
    ASSERT_NE(pose, nullptr);
    EXPECT_STREQ(pose->GetName(), "Pose::P");
    EXPECT_EQ(pose->GetObjectType(), 9);
    EXPECT_STREQ(pose->GetTypeName().Buffer(), "");
    EXPECT_EQ(pose->GetPropertyHandler(), nullptr);
    ASSERT_NE(pose->GetCharacter(), nullptr);
    EXPECT_STREQ(pose->GetCharacter()->GetName(), "Constraint::PoseCharacter");
    EXPECT_EQ(pose->GetRootNode()->GetChildCount(), 0);

    ZVyxCharacter* first = pose->GetCharacter();
    Under(pose->GetRootNode(), "Hips");
    EXPECT_EQ(pose->Reset(), 1);
    EXPECT_EQ(pose->GetRootNode()->GetChildCount(), 0);
    // Reset empties the hierarchy but leaves the private scene with two characters; GetCharacter
    // must still answer the one it gave before.
    EXPECT_EQ(pose->GetScene()->GetCharacterCount(), 2);
    EXPECT_EQ(pose->GetCharacter(), first);
}

TEST_F(CharacterPoseTest, AssignmentCopiesTheHierarchyAndRetargetsByName)
{
    ZVyxCharacterPose* source = Pose("Source");
    ZVyxCharacterPose* target = Pose("Target");
    ZVyxNode* hips = Under(source->GetRootNode(), "Hips");
    ZVyxNode* spine = Under(hips, "Spine");
    ZVyxNode* lone = mManager->CreateNode("Lone"); // outside the pose's hierarchy
    ZVyxCharacter* a = source->GetCharacter();
    ZVyxCharacterLink link;
    link.mNode = spine;
    link.mOffsetR = ZgeTVector(0.0, 45.0, 0.0, 1.0);
    a->SetCharacterLink(8, link, true);
    a->GetPropertyValues().SetValue(3, 42.0, 0);
    ZVyxControlSet& set = a->GetControlSet();
    set.SetLockPick(true);
    // Set away from the value a fresh pose has, so the check on the copy can tell "left alone"
    // from "copied".
    set.SetUseAxis(false);
    set.SetControlSetLink(1, ZVyxControlSetLink(lone, "Template"));
    set.SetEffector(0, hips, ZVyxEffectorFlags{true, false, true, false}, true);
    // Effector 1 points at a node with no namesake in the target, to contrast with effector 0,
    // whose node does have one.
    set.SetEffector(1, lone, ZVyxEffectorFlags(), false);
    set.SetEffectorAux(0, spine, 1);
    set.SetEffectorAux(0, spine, 2);

    *target = *source;
    EXPECT_STREQ(target->GetName(), "Pose::Source");
    // This root pointer is used again after the later assignments, so it relies on assignment
    // keeping the target's root node.
    ZVyxNode* root = target->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1);
    ZVyxNode* newHips = root->GetChild(0);
    EXPECT_STREQ(newHips->GetName(), "Model::Hips");
    ASSERT_EQ(newHips->GetChildCount(), 1);
    ZVyxNode* newSpine = newHips->GetChild(0);
    EXPECT_STREQ(newSpine->GetName(), "Model::Spine");

    ZVyxCharacter* b = target->GetCharacter();
    ZVyxCharacterLink out;
    ASSERT_TRUE(b->GetCharacterLink(8, &out));
    EXPECT_EQ(out.mNode, newSpine);
    EXPECT_EQ(out.mOffsetR.mData[1], 45.0);
    EXPECT_EQ(b->GetPropertyValues().GetValue(3, 0), 42.0);
    const ZVyxControlSet& copy = b->GetControlSet();
    EXPECT_TRUE(copy.GetLockPick());
    EXPECT_TRUE(copy.GetUseAxis()); // not copied
    ZVyxControlSetLink setLink;
    ASSERT_TRUE(copy.GetControlSetLink(1, &setLink)); // no namesake: the name stays
    EXPECT_EQ(setLink.mNode, nullptr);
    EXPECT_STREQ(setLink.mTemplateName.Buffer(), "Template");
    ZVyxEffector e;
    ASSERT_TRUE(copy.GetEffector(0, &e));
    EXPECT_EQ(e.mNode, newHips);
    EXPECT_TRUE(e.mRActive);
    EXPECT_TRUE(e.mCandidateRActive);
    // Without a namesake an effector answers as unset, while the control set link above stays set
    // through its template name.
    EXPECT_FALSE(copy.GetEffector(1, nullptr));
    ZVyxNode* aux = nullptr;
    ASSERT_TRUE(copy.GetEffectorAux(0, &aux, 1));
    EXPECT_EQ(aux, newSpine);
    EXPECT_FALSE(copy.GetEffectorAux(0, nullptr, 2));
    // Link 8 gives 0:8:0, and auxiliary 1 of effector 0 gives 3:0:0 because the sub-index is the
    // auxiliary id minus one. A copied auxiliary 2 would have added 3:0:1.
    EXPECT_EQ(Entries(newSpine, b), "0:8:0 3:0:0");
    // The source's node must not know the target's character, or the two poses would be tied
    // together.
    EXPECT_EQ(Entries(spine, b), "");

    // A second copy lands beside the first; the lookups keep finding the first.
    *target = *source;
    EXPECT_EQ(root->GetChildCount(), 2);
    ASSERT_TRUE(b->GetCharacterLink(8, &out));
    EXPECT_EQ(out.mNode, newSpine);
    *target = *target;
    // Since an assignment appends a hierarchy, a self-assignment that was not skipped would raise
    // this count above 2.
    EXPECT_EQ(root->GetChildCount(), 2);
}

TEST_F(CharacterPoseTest, PosesDoNotNestInAPoseScene)
{
    ZVyxCharacterPose* pose = Pose("P");
    ZVyxScene* inner = pose->GetScene();
    EXPECT_TRUE(inner->IsCharacterPoseScene());
    EXPECT_FALSE(mScene->IsCharacterPoseScene());
    // A refusal shows in three places: the index -1, the error left on the inner scene, and an
    // unchanged pose count.
    EXPECT_EQ(inner->CreateCharacterPose("Nested"), -1);
    EXPECT_EQ(inner->GetLastErrorID(), 1);
    EXPECT_STREQ(inner->GetLastErrorString(), "Character poses cannot nest");
    EXPECT_EQ(inner->GetCharacterPoseCount(), 0);
    // One level is fine.
    EXPECT_EQ(mScene->CreateCharacterPose("Second"), 1);
}

TEST_F(CharacterPoseTest, DestroyingAPoseTakesItsSceneAndNodes)
{
    // Both counts are taken before the pose exists, so the checks hold whatever the fixture has
    // already created.
    const int scenes = mManager->GetSceneCount();
    const int nodes = mManager->GetNodeCount();
    ZVyxCharacterPose* pose = Pose("P");
    Under(Under(pose->GetRootNode(), "Hips"), "Spine");
    pose->GetCharacter()->SetCharacterLink(0, LinkTo(pose->GetRootNode()->GetChild(0)), true);
    EXPECT_EQ(mManager->GetSceneCount(), scenes + 1);
    mScene->DestroyCharacterPose(0);
    EXPECT_EQ(mManager->GetSceneCount(), scenes);
    EXPECT_EQ(mManager->GetNodeCount(), nodes);
}
} // namespace
