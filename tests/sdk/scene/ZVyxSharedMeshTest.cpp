// A mesh shown by several nodes: who holds it as nodes come and go, what it refuses while shared,
// the scene's registry of its materials, and passes that change it for one node alone.
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxShape.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
class ZVyxSharedMeshTest : public vyxtest::OneSceneFixture
{
protected:
    void SetUp() override
    {
        OneSceneFixture::SetUp();
        mMesh = mManager->CreateMesh();
        ASSERT_TRUE(mMesh->InitControlPoints(3));
        for (int i = 0; i < 3; ++i) mMesh->GetControlPoints()[i] = ZgeTVector(i, 0.0, 0.0, 1.0);
        mMesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mMesh->AddPolygon(i);
        mA = Node("A");
        mB = Node("B");
        mA->SetNodeAttribute(mMesh);
        ASSERT_TRUE(mB->ShareNodeAttribute(mMesh));
    }
    ZVyxNode* Node(const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(mScene->GetRootNode()->AddChild(node));
        return node;
    }
    ZVyxMesh* mMesh = nullptr;
    ZVyxNode* mA = nullptr;
    ZVyxNode* mB = nullptr;
};
} // namespace

TEST_F(ZVyxSharedMeshTest, NodesHoldOneMeshUntilTheLastLetsGo)
{
    EXPECT_EQ(mB->GetMesh(), mMesh);
    ASSERT_EQ(mMesh->GetNodeCount(), 2);
    EXPECT_EQ(mMesh->GetNode(), mA);
    EXPECT_EQ(mMesh->GetNode(1), mB);
    const int attributes = mManager->GetNodeAttributeCount();

    // The owner goes: the sharer holds the mesh on its own.
    ASSERT_TRUE(mManager->DestroyNode(mA, true));
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes);
    EXPECT_EQ(mMesh->GetNode(), mB);
    EXPECT_EQ(mMesh->GetNodeCount(), 1);
    EXPECT_EQ(mB->GetMesh(), mMesh);

    // A sharer that takes another attribute keeps the mesh alive for the others: nothing is
    // answered for the caller to destroy.
    ZVyxNode* c = Node("C");
    ASSERT_TRUE(c->ShareNodeAttribute(mMesh));
    EXPECT_EQ(c->SetNodeAttribute(mManager->CreateNull()), nullptr);
    EXPECT_EQ(mMesh->GetNodeCount(), 1);

    // The last holder goes, and the mesh with it.
    ASSERT_TRUE(mManager->DestroyNode(mB, true));
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes); // the null came, the mesh went
    for (int i = 0; i < mManager->GetNodeAttributeCount(); ++i) EXPECT_NE(mManager->GetNodeAttribute(i), mMesh);
}

TEST_F(ZVyxSharedMeshTest, SettingOrDestroyingTheMeshTakesItFromEveryNode)
{
    ZVyxNode* c = Node("C");
    EXPECT_EQ(c->SetNodeAttribute(mMesh), nullptr);
    EXPECT_EQ(mA->GetNodeAttribute(), nullptr);
    EXPECT_EQ(mB->GetNodeAttribute(), nullptr);
    EXPECT_EQ(mMesh->GetNode(), c);
    EXPECT_EQ(mMesh->GetNodeCount(), 1);

    ASSERT_TRUE(mA->ShareNodeAttribute(mMesh));
    ASSERT_TRUE(mManager->DestroyNodeAttribute(mMesh));
    EXPECT_EQ(mA->GetNodeAttribute(), nullptr);
    EXPECT_EQ(c->GetNodeAttribute(), nullptr);
}

TEST_F(ZVyxSharedMeshTest, OnlyAnAttachedMeshWithoutShapesOrLinksIsShared)
{
    ZVyxNode* c = Node("C");
    ZVyxMesh* loose = mManager->CreateMesh();
    EXPECT_FALSE(c->ShareNodeAttribute(loose));
    EXPECT_FALSE(c->ShareNodeAttribute(nullptr));
    ZVyxNode* seen = Node("Seen");
    ZVyxCamera* camera = mManager->CreateCamera();
    seen->SetNodeAttribute(camera);
    EXPECT_FALSE(c->ShareNodeAttribute(camera));
    c->SetNodeAttribute(loose);
    EXPECT_FALSE(c->ShareNodeAttribute(mMesh)); // it holds one already
    EXPECT_EQ(c->GetMesh(), loose);

    // A shared mesh takes no shape or link; the node's own copy does.
    ZVyxShape* shape = mManager->CreateShape();
    EXPECT_EQ(mMesh->AddShape(shape, "smile"), -1);
    EXPECT_EQ(mMesh->GetLastErrorID(), ZVyxGeometry::eSharedByNodes);
    ZVyxLink* link = mManager->CreateLink();
    EXPECT_EQ(mMesh->AddLink(link), -1);
    ASSERT_TRUE(mB->UnshareNodeAttribute());
    EXPECT_EQ(mMesh->AddShape(shape, "smile"), 0);
    EXPECT_EQ(mMesh->AddLink(link), 0);
    ZVyxNode* d = Node("D");
    EXPECT_FALSE(d->ShareNodeAttribute(mMesh));
}

// A shape has a channel in each take of its node and a link binds the mesh to one skeleton: one
// of either is enough for a mesh not to be shared.
TEST_F(ZVyxSharedMeshTest, AMeshWithOneShapeOrOneLinkIsNotShared)
{
    for (int shapes = 0; shapes <= 1; ++shapes)
        for (int links = 0; links <= 1; ++links)
        {
            SCOPED_TRACE(std::to_string(shapes) + " shape(s), " + std::to_string(links) + " link(s)");
            ZVyxMesh* mesh = mManager->CreateMesh();
            Node(("Owner" + std::to_string(shapes) + std::to_string(links)).c_str())->SetNodeAttribute(mesh);
            const int shapeAt = shapes ? mesh->AddShape(mManager->CreateShape(), "smile") : 0;
            const int linkAt = links ? mesh->AddLink(mManager->CreateLink()) : 0;
            ASSERT_EQ(shapeAt, 0);
            ASSERT_EQ(linkAt, 0);
            ZVyxNode* other = Node(("Other" + std::to_string(shapes) + std::to_string(links)).c_str());
            EXPECT_EQ(other->ShareNodeAttribute(mesh), shapes + links == 0);
            EXPECT_EQ(mesh->GetNodeCount(), shapes + links == 0 ? 2 : 1);
        }
}

// A node of the mesh leaves the scene and comes back: the mesh keeps its owner, whichever node it
// was, and both nodes still show it.
TEST_F(ZVyxSharedMeshTest, ANodeThatReentersTheSceneLeavesTheOwnerAsItWas)
{
    mScene->GetRootNode()->RemoveChild(mB);
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(mB));
    EXPECT_EQ(mMesh->GetNode(), mA);
    EXPECT_EQ(mMesh->GetNodeCount(), 2);
    EXPECT_EQ(mA->GetMesh(), mMesh);
    EXPECT_EQ(mB->GetMesh(), mMesh);
}

TEST_F(ZVyxSharedMeshTest, AnUnsharedNodeChangesItsOwnCopy)
{
    const int at = mMesh->CreateLayer();
    ZVyxLayer* layer = mMesh->GetLayer(at);
    ASSERT_NE(layer, nullptr);
    layer->GetOrCreateMaterials()->GetDirectArray().Add(mManager->CreateMaterial("paint"));
    ASSERT_TRUE(mB->UnshareNodeAttribute());
    ZVyxMesh* own = mB->GetMesh();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, mMesh);
    EXPECT_EQ(mMesh->GetNodeCount(), 1);
    EXPECT_EQ(own->GetNode(), mB);
    ASSERT_EQ(own->GetControlPointCount(), 3);
    ASSERT_EQ(own->GetPolygonCount(), 1);
    ASSERT_NE(own->GetLayer(at), nullptr);
    ASSERT_NE(own->GetLayer(at)->GetMaterials(), nullptr);
    EXPECT_EQ(own->GetLayer(at)->GetMaterials()->GetDirectArray().GetAt(0), layer->GetMaterials()->GetDirectArray().GetAt(0));
    own->GetControlPoints()[1] = ZgeTVector(5.0, 5.0, 5.0, 1.0);
    EXPECT_EQ(mMesh->GetControlPoints()[1][0], 1.0);
    EXPECT_TRUE(mA->UnshareNodeAttribute()); // alone already: nothing to do
    EXPECT_EQ(mA->GetMesh(), mMesh);
}

// The scene lists the mesh's materials while any node of it shows the mesh, whichever leaves.
TEST_F(ZVyxSharedMeshTest, TheSceneKeepsTheMaterialsWhileANodeThereShowsTheMesh)
{
    ZVyxSceneRoot* root = mScene->GetSceneRoot();
    ASSERT_EQ(root->GetMaterialCount(), 0);
    ASSERT_EQ(mMesh->AddMaterial(mManager->CreateMaterial("paint"), 0), 0);
    ASSERT_EQ(root->GetMaterialCount(), 1);

    mScene->GetRootNode()->RemoveChild(mA); // the owner leaves
    EXPECT_EQ(mA->GetSceneRoot(), nullptr);
    EXPECT_EQ(root->GetMaterialCount(), 1);
    EXPECT_EQ(mMesh->GetNode(), mB);
    mScene->GetRootNode()->RemoveChild(mB);
    EXPECT_EQ(root->GetMaterialCount(), 0);

    // The sharer comes back first: it takes the mesh over, and the scene lists it again.
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(mA));
    EXPECT_EQ(root->GetMaterialCount(), 1);
    EXPECT_EQ(mMesh->GetNode(), mA);
    ASSERT_TRUE(mScene->GetRootNode()->AddChild(mB));
    EXPECT_EQ(root->GetMaterialCount(), 1);
    EXPECT_EQ(mMesh->GetNodeCount(), 2);
}

// A pivot conversion moves the points of a node with a geometric offset: a shared mesh is copied
// for that node first, so the other node's points stay where they were.
TEST_F(ZVyxSharedMeshTest, APivotConversionMovesOnlyItsNodesCopy)
{
    for (ZVyxNode* node : {mA, mB}) node->SetPivotState(0, 0);
    mB->SetGeometricTranslation(0, ZgeTVector(10.0, 0.0, 0.0, 1.0));
    mScene->GetRootNode()->BakePivotsIntoAnimation();
    ASSERT_NE(mA->GetMesh(), nullptr);
    ASSERT_NE(mB->GetMesh(), nullptr);
    ASSERT_NE(mA->GetMesh(), mB->GetMesh());
    EXPECT_DOUBLE_EQ(mA->GetMesh()->GetControlPoints()[1][0], 1.0);
    EXPECT_DOUBLE_EQ(mB->GetMesh()->GetControlPoints()[1][0], 11.0);
    EXPECT_EQ(mA->GetMesh(), mMesh); // the node that needed no change keeps the shared one

    // Nodes without offsets keep sharing through a conversion.
    ZVyxNode* c = Node("C");
    ASSERT_TRUE(c->ShareNodeAttribute(mMesh));
    c->SetPivotState(0, 0);
    mScene->GetRootNode()->BakePivotsIntoAnimation();
    EXPECT_EQ(c->GetMesh(), mMesh);
    EXPECT_EQ(mA->GetMesh(), mMesh);

    // Converting pivot translations moves the pivot of a node's mesh by its rotation pivot.
    c->SetRotationPivot(0, ZgeTVector(2.0, 0.0, 0.0, 1.0));
    mScene->GetRootNode()->ConvertPivotTranslations(1, 30.0, false);
    ASSERT_NE(c->GetMesh(), mMesh);
    ZgeAffineMatrix moved, kept;
    c->GetMesh()->GetPivot(moved);
    mMesh->GetPivot(kept);
    EXPECT_DOUBLE_EQ(moved.GetConstData()[12], -2.0);
    EXPECT_DOUBLE_EQ(kept.GetConstData()[12], 0.0);
    EXPECT_EQ(mA->GetMesh(), mMesh);
}

TEST_F(ZVyxSharedMeshTest, TheManagerDestroysASharedMeshOnce)
{
    // The fixture's end destroys the manager with both nodes holding the mesh; a node of another
    // scene shares it too.
    ZVyxScene* other = mManager->CreateScene();
    ZVyxNode* c = mManager->CreateNode("C");
    ASSERT_TRUE(other->GetRootNode()->AddChild(c));
    EXPECT_TRUE(c->ShareNodeAttribute(mMesh));
    EXPECT_EQ(mMesh->GetNodeCount(), 3);
}
