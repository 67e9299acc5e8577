// Markers on nodes, and the duplicate-name finder over the materials, textures and videos that
// geometry layers use.
#include "tests/support/CharacterClasses.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

namespace
{
using ZVyxSceneMembershipTest = vyxtest::CharacterSceneFixture;

// The node answers GetMultiLayer and GetMultiTake from the attribute it holds, so each marker type
// is checked through the node. Both effector types switch multi-layer on, and the optical row
// alone brings the multi-take value down from 1 to 0.
TEST_F(ZVyxSceneMembershipTest, MarkerTypeDecidesMultiLayerAndMultiTake)
{
    struct Case
    {
        ZVyxMarker::EMarkerType type;
        bool multiLayer;
        int multiTake;
    } cases[] = {
        {ZVyxMarker::eStandard, false, 1},
        {ZVyxMarker::eOptical, false, 0},
        {ZVyxMarker::eIKEffector, true, 1},
        {ZVyxMarker::eFKEffector, true, 1},
    };
    ZVyxNode* node = mManager->CreateNode("N");
    for (const Case& c : cases)
    {
        ZVyxMarker* marker = mManager->CreateMarker();
        ASSERT_NE(marker, nullptr);
        marker->SetType(c.type);
        node->SetNodeAttribute(marker);
        EXPECT_EQ(node->GetMultiLayer(), c.multiLayer) << c.type;
        EXPECT_EQ(node->GetMultiTake(), c.multiTake) << c.type;
        // Setting null detaches the marker and returns it. The node then falls back to false and
        // 1, which for the optical row is a change from 0 back to 1.
        EXPECT_EQ(node->SetNodeAttribute(nullptr), marker);
        EXPECT_FALSE(node->GetMultiLayer());
        EXPECT_EQ(node->GetMultiTake(), 1);
        // Detaching left the marker alive, so the manager still has to destroy it before the next
        // row puts another on the same node.
        EXPECT_TRUE(mManager->DestroyNodeAttribute(marker));
    }
}

// A node holding a mesh whose first layer uses the material and texture (either may be null).
ZVyxNode* MeshNode(ZVyxSdkManager* manager, const char* name, ZVyxMaterial* material, ZVyxTexture* texture)
{
    ZVyxNode* node = manager->CreateNode(name);
    ZVyxMesh* mesh = manager->CreateMesh();
    node->SetNodeAttribute(mesh);
    if (material)
    {
        // A result below zero counts as failure. EXPECT is used because ASSERT returns without a
        // value, which does not compile in a function that returns a pointer.
        EXPECT_GE(mesh->AddMaterial(material, 0), 0);
    }
    if (texture)
    {
        EXPECT_GE(mesh->AddTexture(texture, 0), 0);
    }
    return node;
}

// Makes the video a source of the texture's property handler. No layer is given the video itself,
// so this connection is what leads from a mesh's texture to its video.
bool Feed(ZVyxTexture* texture, ZVyxVideo* video)
{
    return texture->GetPropertyHandler()->ConnectSrc(video->GetPropertyHandler());
}

TEST_F(ZVyxSceneMembershipTest, FinderReportsEachKindOfClashWithinTheTree)
{
    // One object used by two nodes, unlike m1 and m2, which are two objects of one name. The
    // finder has to compare identity as well as name to tell these apart.
    ZVyxMaterial* shared = mManager->CreateMaterial("Shared");
    ZVyxMaterial* m1 = mManager->CreateMaterial("M");
    ZVyxMaterial* m2 = mManager->CreateMaterial("M");
    ZVyxTexture* t1 = mManager->CreateTexture("T");
    ZVyxTexture* t2 = mManager->CreateTexture("T");
    ZVyxTexture* t3 = mManager->CreateTexture("Other");
    ZVyxVideo* v1 = mManager->CreateVideo("V");
    ZVyxVideo* v2 = mManager->CreateVideo("V");
    // t2 gets no video, so "A" can clash only by material and texture. "B" has its own material
    // and texture names and can clash only through v2.
    ASSERT_TRUE(Feed(t1, v1));
    ASSERT_TRUE(Feed(t3, v2));
    ZVyxNode* top = MeshNode(mManager, "Top", m1, t1);
    ZVyxNode* a = MeshNode(mManager, "A", m2, t2);
    ZVyxNode* b = MeshNode(mManager, "B", shared, t3);
    ZVyxNode* c = MeshNode(mManager, "C", shared, nullptr);
    ASSERT_TRUE(top->AddChild(a));
    ASSERT_TRUE(top->AddChild(b));
    ASSERT_TRUE(top->AddChild(c));

    // Default flags: names of materials, textures and videos go unchecked, every use recorded.
    ZVyxNodeFinderDuplicateName unchecked(nullptr);
    EXPECT_EQ(unchecked.Find(top).GetCount(), 0);
    // "Top" itself is counted with its three children.
    EXPECT_EQ(unchecked.GetNodes().GetCount(), 4);
    EXPECT_EQ(unchecked.GetMaterials().GetCount(), 4); // "Shared" twice
    // The three are t1, t2 and t3, as "C" was built without a texture.
    EXPECT_EQ(unchecked.GetTextures().GetCount(), 3);
    EXPECT_EQ(unchecked.GetVideos().GetCount(), 2);
    EXPECT_EQ(unchecked.GetDuplicatedMaterials().GetCount(), 0);

    ZVyxNodeFinderDuplicateName finder(nullptr);
    for (int check : {ZVyxNodeFinderDuplicateName::eCheckMaterials, ZVyxNodeFinderDuplicateName::eCheckTextures,
                      ZVyxNodeFinderDuplicateName::eCheckVideos})
        finder.SetCheckFlag(check, true);
    ZDynamicArrayTemplate<ZVyxNode*>& found = finder.Find(top);
    // "A" clashes in material and texture, "B" in video; a shared material is no clash.
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], b);
    // With the check on, "Shared" counts once although "B" and "C" both use it, so the 4 uses of
    // the unchecked run become 3.
    EXPECT_EQ(finder.GetMaterials().GetCount(), 3);
    ASSERT_EQ(finder.GetDuplicatedMaterials().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedMaterials()[0], m2);
    ASSERT_EQ(finder.GetDuplicatedTextures().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedTextures()[0], t2);
    // v2 stays in the list of videos although it is also reported as a duplicate.
    EXPECT_EQ(finder.GetVideos().GetCount(), 2);
    ASSERT_EQ(finder.GetDuplicatedVideos().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedVideos()[0], v2);
    // The four node names differ. A node can therefore be in the result for what its layers use
    // without being a duplicated node itself.
    EXPECT_EQ(finder.GetDuplicatedNodes().GetCount(), 0);
}

TEST_F(ZVyxSceneMembershipTest, FinderComparesWithTheSceneRootRegistries)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    ZVyxMaterial* inScene = mManager->CreateMaterial("M");
    ZVyxTexture* texture = mManager->CreateTexture("T");
    ZVyxVideo* video = mManager->CreateVideo("V");
    // The video is connected before the node joins the scene, so adding the node registers
    // material, texture and video together, as the three counts below show.
    ASSERT_TRUE(Feed(texture, video));
    ZVyxNode* held = MeshNode(mManager, "Held", inScene, texture);
    ASSERT_TRUE(scene->GetRootNode()->AddChild(held));
    ASSERT_EQ(root->GetMaterialCount(), 1);
    ASSERT_EQ(root->GetTextureCount(), 1);
    ASSERT_EQ(root->GetVideoCount(), 1);

    // The registered objects themselves are no clash.
    ZVyxNodeFinderDuplicateName same(root);
    for (int check = 1; check <= 3; ++check) same.SetCheckFlag(check, true);
    same.Find(held);
    EXPECT_EQ(same.GetDuplicatedMaterials().GetCount(), 0);
    EXPECT_EQ(same.GetDuplicatedTextures().GetCount(), 0);
    EXPECT_EQ(same.GetDuplicatedVideos().GetCount(), 0);

    ZVyxMaterial* other = mManager->CreateMaterial("M");
    ZVyxTexture* otherTexture = mManager->CreateTexture("T");
    ASSERT_TRUE(Feed(otherTexture, mManager->CreateVideo("V")));
    // This node is not added to the scene, so its objects meet the registered ones only through
    // the root given to the finder.
    ZVyxNode* outside = MeshNode(mManager, "Outside", other, otherTexture);
    ZVyxNodeFinderDuplicateName finder(root);
    for (int check = 1; check <= 3; ++check) finder.SetCheckFlag(check, true);
    // One node is reported although its material, its texture and its video all clash.
    ASSERT_EQ(finder.Find(outside).GetCount(), 1);
    ASSERT_EQ(finder.GetDuplicatedMaterials().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedMaterials()[0], other);
    EXPECT_EQ(finder.GetDuplicatedTextures().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedVideos().GetCount(), 1);
    EXPECT_EQ(finder.GetDuplicatedNodes().GetCount(), 0);

    // Leaving the scene releases the video with the material and texture.
    ASSERT_NE(scene->GetRootNode()->RemoveChild(held), nullptr);
    EXPECT_EQ(root->GetMaterialCount(), 0);
    EXPECT_EQ(root->GetTextureCount(), 0);
    EXPECT_EQ(root->GetVideoCount(), 0);
}
} // namespace
