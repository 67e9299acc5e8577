/*
 * Checks poses, the manager's lookups and the building of bind poses for skinned geometry. The
 * tests create objects through mManager, put poses and mesh nodes into mScene, run an operation
 * and read back indices, names, matrices and the last error. ZVyxPose::Add is at the centre: it
 * answers the index of the entry, new or existing, or -1 when the matrix disagrees with one
 * already held. Bind poses are also held to each other across the manager's scenes, while rest
 * poses are not. CreateBindPose takes its matrices from a mesh's links, so these must be filled in
 * before it is called.
 */
#include "tests/support/CharacterClasses.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vyxplugins_200602;

namespace
{
ZgeMatrix Translation(double x, double y, double z)
{
    ZgeMatrix m;
    m.Set(3, 0, x);
    m.Set(3, 1, y);
    m.Set(3, 2, z);
    return m;
}

ZgeAffineMatrix Affine(double tx, double rx, double s)
{
    return ZgeAffineMatrix(ZgeTVector(tx, 0, 0, 1), ZgeTVector(rx, 0, 0, 1), ZgeTVector(s, s, s, 1));
}

class ZVyxPoseTest : public vyxtest::OneSceneFixture
{
protected:
    ZVyxPose* Pose(const char* name, bool bind)
    {
        ZVyxPose* pose = mManager->CreatePose(name, bind);
        // ASSERT macros return without a value, so a helper that returns a pointer can only use
        // the EXPECT ones.
        EXPECT_NE(pose, nullptr);
        mScene->AddPose(pose);
        return pose;
    }
    // A mesh node skinned to the bones, one link each, with the given matrices.
    ZVyxNode* SkinnedMesh(const char* name, std::initializer_list<ZVyxNode*> bones, const ZgeAffineMatrix& transform,
                          const ZgeAffineMatrix& transformLink)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        ZVyxMesh* mesh = mManager->CreateMesh();
        node->SetNodeAttribute(mesh);
        mScene->GetRootNode()->AddChild(node);
        // Every bone gets the same two matrices, and the bones are not put under the root node.
        // Code that starts at the root reaches them only through the links of the mesh.
        for (ZVyxNode* bone : bones)
        {
            ZVyxLink* link = mManager->CreateLink();
            link->SetLink(bone);
            link->SetTransformMatrix(transform);
            link->SetTransformLinkMatrix(transformLink);
            mesh->AddLink(link);
        }
        return node;
    }
    // The constraints of the manager's lookups.
    const vyxtest::CharacterClassesGuard mCharacterClasses;
};
} // namespace

TEST_F(ZVyxPoseTest, NewPose)
{
    ZVyxPose* bind = Pose("B", true);
    ZVyxPose* rest = Pose("R", false);
    EXPECT_STREQ(bind->GetName(), "Pose::B");
    EXPECT_STREQ(bind->GetTypeName().Buffer(), "BindPose");
    EXPECT_STREQ(rest->GetTypeName().Buffer(), "RestPose");
    EXPECT_FALSE(bind->IsRestPose());
    EXPECT_TRUE(rest->IsRestPose());
    EXPECT_EQ(bind->GetObjectType(), 11);
    EXPECT_EQ(bind->GetTakeNodeCount(), 0);
    EXPECT_TRUE(bind->GetPropertyHandler()->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxPoseProperties));
    EXPECT_EQ(static_cast<ZVyxPoseProperties*>(bind->GetPropertyHandler())->GetOwnerObject(), bind);
}

TEST_F(ZVyxPoseTest, OneEntryPerNodeWithinTolerance)
{
    ZVyxPose* pose = Pose("B", true);
    ZVyxNode* a = mManager->CreateNode("A");
    const ZgeMatrix m = Translation(1, 2, 3);
    EXPECT_EQ(pose->Add("A", a, m, false), 0);
    EXPECT_EQ(pose->Add("A", a, m, false), 0);
    EXPECT_EQ(pose->GetCount(), 1);
    struct Case
    {
        double delta;
        int index;
    };
    // The accepted 1e-7 and the refused 2e-6 put the tolerance somewhere between the two. A change
    // in a single cell is enough to refuse the matrix, and a refused Add does not replace the
    // matrix held, since the 1e-7 case still matches after the 1e-3 one.
    for (const Case& c : {Case{1e-3, -1}, Case{1e-7, 0}, Case{2e-6, -1}})
    {
        ZgeMatrix other = m;
        other.Set(1, 2, other.Get(1, 2) + c.delta);
        EXPECT_EQ(pose->Add("A", a, other, false), c.index) << c.delta;
    }
    EXPECT_EQ(pose->GetCount(), 1);
    // With a node, names are not compared; without one, only names are.
    ZVyxNode* b = mManager->CreateNode("B");
    EXPECT_EQ(pose->Add("A", b, Translation(9, 9, 9), true), 1);
    EXPECT_EQ(pose->Add("A", nullptr, Translation(9, 9, 9), false), -1); // the first "A" holds m
    // Without a node the first entry of that name decides. Entry 1 is also named A and holds (9,
    // 9, 9), yet the call above got -1 because it was compared with m in entry 0.
    EXPECT_EQ(pose->Add("A", nullptr, m, false), 0);
    EXPECT_EQ(pose->Add("C", nullptr, m, false), 2);
    EXPECT_EQ(pose->GetNode(1), b);
    EXPECT_TRUE(pose->IsLocalMatrix(1));
    EXPECT_EQ(pose->Find("C"), 2);
    EXPECT_EQ(pose->Find("c"), -1);
}

TEST_F(ZVyxPoseTest, BindPosesAgreeAcrossTheManager)
{
    ZVyxNode* a = mManager->CreateNode("A");
    ZVyxPose* first = Pose("First", true);
    EXPECT_EQ(first->Add("A", a, Translation(1, 0, 0), false), 0);
    // In another scene of the same manager too.
    ZVyxScene* other = mManager->CreateScene();
    ZVyxPose* second = mManager->CreatePose("Second", true);
    other->AddPose(second);
    // First holds (1, 0, 0) for this node, so (2, 0, 0) is refused although Second is still empty
    // and lies in another scene.
    EXPECT_EQ(second->Add("A", a, Translation(2, 0, 0), false), -1);
    EXPECT_EQ(second->GetCount(), 0);
    EXPECT_EQ(second->Add("A", a, Translation(1, 0, 0), false), 0);
    ZVyxPose* rest = Pose("Rest", false);
    // The same (2, 0, 0) that a bind pose refused is accepted here, because a rest pose is not
    // held to the bind matrices.
    EXPECT_EQ(rest->Add("A", a, Translation(2, 0, 0), false), 0);

    ZDynamicArrayTemplate<ZVyxPose*> poses{16};
    ZDynamicArrayTemplate<int> indices{16};
    EXPECT_TRUE(ZVyxPose::FindBindPosesWithNode(mManager, "A", poses, indices));
    ASSERT_EQ(poses.GetCount(), 2);
    EXPECT_EQ(poses[0], first); // scenes in order, then poses
    EXPECT_EQ(poses[1], second);
    poses.Clear();
    indices.Clear();
    EXPECT_TRUE(ZVyxPose::FindRestPosesWithNode(mManager, "A", poses, indices));
    EXPECT_EQ(poses.GetCount(), 1);
    EXPECT_FALSE(ZVyxPose::FindPosesWithNode(mManager, "a", poses, indices));
}

TEST_F(ZVyxPoseTest, BadIndicesGiveNeutralAnswers)
{
    ZVyxPose* pose = Pose("B", false);
    pose->Add("A", nullptr, Translation(1, 2, 3), false);
    pose->Add("B", nullptr, Translation(4, 5, 6), false);
    EXPECT_TRUE(pose->GetMatrix(-1) == ZgeMatrix());
    EXPECT_TRUE(pose->GetMatrix(2) == ZgeMatrix());
    EXPECT_STREQ(pose->GetNodeName(5), "");
    EXPECT_EQ(pose->GetNode(-1), nullptr);
    EXPECT_EQ(pose->GetEntry(2), nullptr);
    EXPECT_FALSE(pose->IsLocalMatrix(7));
    pose->SetNodeName(0, "");
    pose->SetNodeName(0, nullptr);
    EXPECT_STREQ(pose->GetNodeName(0), "A");
    pose->SetNodeName(0, "Z");
    EXPECT_STREQ(pose->GetNodeName(0), "Z");
    pose->Remove(9);
    // Index 9 removed nothing. Removing entry 0 moves B down to index 0, so an index kept from
    // before a removal may name another entry.
    pose->Remove(0);
    EXPECT_EQ(pose->GetCount(), 1);
    EXPECT_STREQ(pose->GetNodeName(0), "B");
}

TEST_F(ZVyxPoseTest, DestroyedPosesAndNodesLeaveNoPointersBehind)
{
    ZVyxPose* pose = Pose("B", true);
    ZVyxNode* bone = mManager->CreateNode("Bone");
    pose->Add("Bone", bone, ZgeMatrix(), false);
    // Destroying the node clears the pointer in the entry but keeps the entry and its name, so the
    // pose can still be searched by name.
    ASSERT_TRUE(mManager->DestroyNode(bone, false));
    EXPECT_EQ(pose->GetNode(0), nullptr);
    EXPECT_STREQ(pose->GetNodeName(0), "Bone");

    EXPECT_EQ(mManager->GetPoseCount(), 1);
    EXPECT_EQ(mManager->FindPose("Pose::B"), pose);
    ASSERT_TRUE(mManager->DestroyPose(pose));
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_EQ(mManager->GetPoseCount(), 0);
    // The pose is no longer registered, so this call fails and sets the last error. The pointer
    // must not be dereferenced from here on.
    EXPECT_FALSE(mManager->DestroyPose(pose));
    EXPECT_STREQ(mManager->GetLastErrorString(), "Object not found");
}

TEST_F(ZVyxPoseTest, ManagerLookups)
{
    ZVyxNode* arm = mManager->CreateNode("Arm");
    // The second argument chooses among nodes of the same name in creation order, counted from 0.
    // With one Arm there is no number 1, and the miss is recorded as the last error.
    EXPECT_EQ(mManager->FindNode("Arm", 1), nullptr);
    EXPECT_EQ(mManager->GetLastErrorID(), ZVyxSdkManager::eObjectNotFound);
    EXPECT_STREQ(mManager->GetLastErrorString(), "Object not found");
    ZVyxNode* second = mManager->CreateNode("Arm");
    EXPECT_EQ(mManager->FindNode("Arm", 1), second);
    EXPECT_EQ(mManager->FindNode("Model::Arm", 0), arm);
    EXPECT_EQ(mManager->FindNode("arm", 0), nullptr);
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    EXPECT_EQ(mManager->FindMaterial("Red"), material);
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    EXPECT_EQ(mManager->FindTexture("Wood"), texture);
    EXPECT_EQ(mManager->FindTexture("Red"), nullptr);
    EXPECT_EQ(mManager->FindGenericNode("Nothing"), nullptr);
    EXPECT_EQ(mManager->FindPose("B"), nullptr); // not prefixed

    ZVyxProperty* user = mManager->CreateUserProperty("Weight", "Number", "");
    EXPECT_EQ(mManager->FindUserProperty("Weight"), user);
    // An error code set by hand shows that a failed FindUserProperty leaves the last error alone,
    // unlike FindNode above.
    mManager->GetError().SetErrorCode(1);
    EXPECT_EQ(mManager->FindUserProperty("Height"), nullptr);
    EXPECT_EQ(mManager->GetLastErrorID(), 1); // untouched

    EXPECT_EQ(mManager->GetConstraintCountOfType(8), 0);
    EXPECT_EQ(mManager->GetConstraintCountOfType(0), 0);
    ZVyxObject* aim = mManager->CreateConstraint("Look", eConstraintAim);
    ZVyxObject* position = mManager->CreateConstraint("Place", eConstraintPosition);
    EXPECT_EQ(mManager->GetConstraintCountOfType(eConstraintAim), 1);
    EXPECT_EQ(mManager->GetConstraintOfType(0, eConstraintAim), aim);
    // The index counts only constraints of the type asked for. Place was made second but is the
    // first position constraint, so it is number 0.
    EXPECT_EQ(mManager->GetConstraintOfType(0, eConstraintPosition), position);
    EXPECT_EQ(mManager->GetConstraintOfType(1, eConstraintPosition), nullptr);
    EXPECT_EQ(mManager->GetConstraintOfType(0, 9), nullptr);
}

// The manager's materials and textures looked up by name answer what a search in creation order
// would, after each change of the lists or of a name, and again once the lookups are many.
TEST_F(ZVyxPoseTest, ManagerNameLookupsAnswerTheFirstOfTheName)
{
    for (const bool textures : {false, true})
    {
        SCOPED_TRACE(textures ? "textures" : "materials");
        ZVyxSdkManager* manager = mManager;
        auto make = [manager, textures](const char* name) -> ZVyxTakeNodeContainer* {
            if (textures) return manager->CreateTexture(name);
            return manager->CreateMaterial(name);
        };
        auto count = [manager, textures] { return textures ? manager->GetTextureCount() : manager->GetMaterialCount(); };
        auto at = [manager, textures](int i) -> ZVyxTakeNodeContainer* {
            if (textures) return manager->GetTexture(i);
            return manager->GetMaterial(i);
        };
        auto find = [manager, textures](const char* name) -> ZVyxTakeNodeContainer* {
            if (textures) return manager->FindTexture(name);
            return manager->FindMaterial(name);
        };
        // The manager's destroy calls take the exact type, so the base pointer is cast down. That
        // holds only for objects of the current kind, which at() returns.
        auto destroy = [manager, textures](ZVyxTakeNodeContainer* o) {
            return textures ? manager->DestroyTexture(static_cast<ZVyxTexture*>(o))
                            : manager->DestroyMaterial(static_cast<ZVyxMaterial*>(o));
        };
        const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "Twin", "Twin"};
        for (const char* name : names) ASSERT_NE(make(name), nullptr);
        // Index of the A just made, 12 being the number of names above. Objects the manager
        // already held stay below it.
        const int first = count() - 12;
        // The steps build on each other and must keep this order. J, at first + 9, takes the name
        // B while the older B still answers; once that B at first + 1 is destroyed, the renamed J
        // has to answer instead. The destruction also moves later objects down by one, so the
        // offsets 9 and 10 are used before it.
        const struct
        {
            const char* mChange;
            std::function<bool()> mApply;
        } steps[] = {
            {"as made", [] { return true; }},
            {"a later one renamed to an earlier one's name", [&] {
                 at(first + 9)->SetName("B", true);
                 return true;
             }},
            {"the first twin renamed away", [&] {
                 at(first + 10)->SetName("Single", true);
                 return true;
             }},
            {"an early one destroyed", [&] { return destroy(at(first + 1)); }},
            {"a new one of a taken name", [&] { return make("C") != nullptr; }},
            {"a new one renamed once made", [&] {
                 ZVyxTakeNodeContainer* made = make("K");
                 made->SetName("A", true);
                 return true;
             }},
        };
        // Gone is never made, and J and K lose their names during the steps, so misses are checked
        // too. Nine names, each looked up bare and prefixed in six rounds, make 108 lookups after
        // every step.
        const char* const sought[] = {"A", "B", "C", "D", "J", "K", "Twin", "Single", "Gone"};
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.mChange);
            ASSERT_TRUE(step.mApply());
            // Rounds enough for the index to be made and used.
            for (int round = 0; round < 6; ++round)
                for (const char* name : sought)
                {
                    const std::string full = std::string(textures ? "Texture::" : "Material::") + name;
                    ZVyxTakeNodeContainer* expected = nullptr;
                    for (int i = 0; i < count() && !expected; ++i)
                        if (full == at(i)->GetName()) expected = at(i);
                    EXPECT_EQ(find(name), expected) << name;
                    EXPECT_EQ(find(full.c_str()), expected) << full;
                }
        }
    }
}

TEST_F(ZVyxPoseTest, BindPoseForSkinnedGeometry)
{
    ZVyxNode* b1 = mManager->CreateNode("B1");
    ZVyxNode* b2 = mManager->CreateNode("B2");
    ZVyxNode* mesh = SkinnedMesh("Mesh", {b1, b2}, Affine(1, 0, 1), Affine(2, 30, 1));
    EXPECT_EQ(mManager->GetBindPoseCount(mScene), 0);
    // Builds one pose from the mesh and its links: the mesh node comes first, then the linked
    // bones in link order, which gives the three entries below.
    mManager->CreateBindPose(mScene);
    ASSERT_EQ(mManager->GetBindPoseCount(mScene), 1);
    ZVyxPose* pose = mScene->GetPose(0);
    EXPECT_STREQ(pose->GetName(), "Pose::VyxSDKBindPose");
    ASSERT_EQ(pose->GetCount(), 3);
    EXPECT_STREQ(pose->GetNodeName(0), "Mesh");
    EXPECT_EQ(pose->GetNode(0), mesh);
    EXPECT_STREQ(pose->GetNodeName(1), "B1");
    EXPECT_STREQ(pose->GetNodeName(2), "B2");
    // The mesh entry takes the link's transform matrix, and a bone entry takes the transform link
    // matrix. Swapped, the mesh would hold Affine(2, 30, 1).
    EXPECT_TRUE(pose->GetMatrix(0) == ZgeMatrix(Affine(1, 0, 1)));
    EXPECT_TRUE(pose->GetMatrix(2) == ZgeMatrix(Affine(2, 30, 1)));
    EXPECT_FALSE(pose->IsLocalMatrix(0));
}

TEST_F(ZVyxPoseTest, CoveredGeometryGetsNoBindPose)
{
    ZVyxNode* bone = mManager->CreateNode("Bone");
    SkinnedMesh("Mesh", {bone}, Affine(1, 0, 1), Affine(2, 0, 1));
    ZVyxPose* existing = Pose("Existing", true);
    // An entry with just the prefixed name, no node and a default matrix is enough for
    // CreateBindPose to add nothing here, although the mesh has a link with both matrices.
    existing->Add("Model::Mesh", nullptr, ZgeMatrix(), false);
    mManager->CreateBindPose(mScene);
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_EQ(mManager->FindPose("Pose::VyxSDKBindPose"), nullptr);
}

TEST_F(ZVyxPoseTest, LinksWithoutBindMatricesAreLeftOut)
{
    // The first mesh's links are identity while their Transform matrices differ: it gets no
    // entry, and the second mesh still gets its own.
    ZVyxNode* b1 = mManager->CreateNode("B1");
    ZVyxNode* b2 = mManager->CreateNode("B2");
    ZVyxNode* first = SkinnedMesh("First", {b1}, Affine(1, 0, 1), ZgeAffineMatrix());
    ZVyxLink* odd = mManager->CreateLink();
    odd->SetLink(b2);
    odd->SetTransformMatrix(Affine(5, 0, 1));
    GetGeometryOf(first)->AddLink(odd);
    ZVyxNode* b3 = mManager->CreateNode("B3");
    SkinnedMesh("Second", {b3}, Affine(1, 0, 1), Affine(3, 0, 1));
    mManager->CreateBindPose(mScene);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    ZVyxPose* pose = mScene->GetPose(0);
    // Only Second and B3 are entered. First is left out along with both its bones, without
    // stopping the pass.
    ASSERT_EQ(pose->GetCount(), 2);
    EXPECT_STREQ(pose->GetNodeName(0), "Second");
    EXPECT_STREQ(pose->GetNodeName(1), "B3");
}
