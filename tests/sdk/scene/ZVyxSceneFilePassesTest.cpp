/*
 * Checks the passes that turn a scene's links, layer materials and file names into connected
 * objects, and those that read them back. The tests build meshes, lights and bones through
 * mManager, run a pass on mScene and look at the result through mRoot, the node's plugs or the
 * mesh. In the round trips the original links or arrays are cleared between the two passes, so
 * what returns can come only from the deformers or connections. The last two tests cover which
 * video files may be embedded and how the inherit type of older skeletons is changed.
 */
#include "tests/support/SceneFixture.h"
#include "tests/support/TempFiles.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
class ZVyxSceneFilePassesTest : public vyxtest::OneSceneFixture
{
protected:
    // GoogleTest calls only the most derived SetUp, so the base one has to be called here, before
    // mScene is read.
    void SetUp() override
    {
        OneSceneFixture::SetUp();
        mRoot = mScene->GetSceneRoot();
    }
    ZVyxNode* MeshNode(const char* name, ZVyxMesh** mesh = nullptr)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        ZVyxMesh* made = mManager->CreateMesh();
        node->SetNodeAttribute(made);
        mScene->GetRootNode()->AddChild(node);
        if (mesh) *mesh = made;
        return node;
    }
    // Each call makes a new layer, so one mesh can hold several material elements with different
    // reference modes.
    ZVyxLayerElementMaterial* MaterialElement(ZVyxMesh* mesh, EReferenceMode mode)
    {
        const int at = mesh->CreateLayer();
        ZVyxLayerElementMaterial* element = mesh->GetLayer(at)->SetMaterials(new ZVyxLayerElementMaterial);
        element->SetReferenceMode(mode);
        return element;
    }
    ZVyxNode* Bone(const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    ZVyxSceneRoot* mRoot = nullptr;
};

// Gives the axes different values, so a mix-up of x and y would show. With t = 2, r = 20 and s = 2
// it is translation (2, -2, 4), rotation (20, 10, -20) and scale (2, 1, 2).
ZgeAffineMatrix SceneFilePassesAffine(double t, double r, double s)
{
    return ZgeAffineMatrix(ZgeTVector(t, -t, 2 * t, 1), ZgeTVector(r, r / 2, -r, 1), ZgeTVector(s, 1, s, 1));
}

// Compares all 16 numbers within 1e-9 and not exactly, which leaves room for rounding on the way
// to deformers and back.
void SceneFilePassesExpectNear(const ZgeAffineMatrix& a, const ZgeAffineMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.mData[i], b.mData[i], 1e-9) << i;
}
} // namespace

TEST_F(ZVyxSceneFilePassesTest, LinksBecomeDeformersAndBack)
{
    ZVyxMesh* mesh = nullptr;
    ZVyxNode* node = MeshNode("Mesh", &mesh);
    ZVyxNode* first = Bone("Bone");
    ZVyxNode* second = Bone("Bone");
    ZVyxNode* associate = Bone("Helper");
    std::vector<ZVyxLink*> originals;
    for (ZVyxNode* bone : {first, second})
    {
        ZVyxLink* link = mManager->CreateLink();
        link->SetLink(bone);
        link->SetLinkMode(bone == first ? ZVyxLink::eTOTAL1 : ZVyxLink::eNORMALIZE);
        // The first link gets points 0 and 2, the second 3 and 2. Point 2 belongs to both, so the
        // weights have to be kept per link.
        link->AddControlPointIndex(bone == first ? 0 : 3, 0.25);
        link->AddControlPointIndex(2, 0.75);
        link->SetTransformMatrix(SceneFilePassesAffine(1, 10, 1));
        link->SetTransformLinkMatrix(SceneFilePassesAffine(bone == first ? 2 : 3, 20, 2));
        link->SetTransformAssociateModelMatrix(SceneFilePassesAffine(4, 30, 1));
        // Only the second link has an associate, so the way back must restore a null one as well.
        if (bone == second) link->SetAssociateModel(associate);
        mesh->AddLink(link);
        // The originals are read again after ClearLinks, so that call may only take the links off
        // the mesh and must not destroy them.
        originals.push_back(link);
    }

    mScene->ConvertLinksToDeformers();
    // The mesh gives one skin and each of its links one cluster. The two bones have the same name,
    // so the second cluster's name gets a number.
    ASSERT_EQ(mRoot->GetDeformerCount(ZVyxDeformer::eSKIN), 1);
    ASSERT_EQ(mRoot->GetDeformerCount(ZVyxDeformer::eCLUSTER), 2);
    ZVyxDeformer* skin = static_cast<ZVyxDeformer*>(mRoot->GetDeformer(0, ZVyxDeformer::eSKIN));
    EXPECT_STREQ(skin->GetName(), "Deformer::Skin Mesh");
    EXPECT_TRUE(node->GetPropertyHandler()->IsSrcConnected(skin->GetPropertyHandler()));
    EXPECT_STREQ(mRoot->GetDeformer(0, ZVyxDeformer::eCLUSTER)->GetName(), "SubDeformer::Cluster Bone");
    EXPECT_STREQ(mRoot->GetDeformer(1, ZVyxDeformer::eCLUSTER)->GetName(), "SubDeformer::Cluster Bone 1");

    // What a reader finds: the deformers, without the links.
    mesh->ClearLinks();
    mScene->ConvertDeformersToLinks();
    ASSERT_EQ(mesh->GetLinkCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        ZVyxLink* back = mesh->GetLink(i);
        const ZVyxLink* original = originals[size_t(i)];
        EXPECT_EQ(back->GetLink(), original->GetLink()) << i;
        EXPECT_EQ(back->GetAssociateModel(), original->GetAssociateModel()) << i;
        EXPECT_EQ(back->GetLinkMode(), original->GetLinkMode()) << i;
        ASSERT_EQ(back->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(back->GetControlPointIndices()[0], original->GetControlPointIndices()[0]);
        EXPECT_EQ(back->GetControlPointWeights()[1], 0.75);
        SceneFilePassesExpectNear(back->GetTransformMatrix(), original->GetTransformMatrix());
        SceneFilePassesExpectNear(back->GetTransformLinkMatrix(), original->GetTransformLinkMatrix());
        SceneFilePassesExpectNear(back->GetTransformAssociateModelMatrix(), original->GetTransformAssociateModelMatrix());
    }
    // The rebuilt links stand on their own: with the deformers gone they are still on the mesh and
    // still name their bones.
    mScene->DestroyAllDeformers();
    EXPECT_EQ(mRoot->GetDeformerCount(ZVyxDeformer::eALL), 0);
    EXPECT_EQ(mManager->GetConstraintCount(), 0);
    EXPECT_EQ(mesh->GetLinkCount(), 2);
    EXPECT_EQ(mesh->GetLink(0)->GetLink(), first);
}

TEST_F(ZVyxSceneFilePassesTest, LayerMaterialsBecomeConnectionsAndBack)
{
    ZVyxMesh* mesh = nullptr;
    ZVyxNode* node = MeshNode("Mesh", &mesh);
    ZVyxMaterial* red = mManager->CreateMaterial("Red");
    ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
    ZVyxMaterial* green = mManager->CreateMaterial("Green");
    ZVyxLayerElementMaterial* element = MaterialElement(mesh, eINDEX_TO_DIRECT);
    for (ZVyxMaterial* m : {red, blue, green}) element->GetDirectArray().Add(m);
    // The direct array has three materials, so only 0 to 2 are valid. The pass turns 5 and 3 into
    // -1, leaves 0, 2 and -1 alone, and keeps each entry at its position.
    for (int index : {0, 5, 2, 3, -1}) element->GetIndexArray().Add(index);
    ZVyxLayerElementMaterial* indexOnly = MaterialElement(mesh, eINDEX);
    indexOnly->GetDirectArray().Add(green); // not in use: an index element names no object

    mScene->ConnectLayerMaterialsToNodes();
    ZObject* user = node->GetPropertyHandler();
    ASSERT_EQ(user->GetSrcCount(), 3);
    EXPECT_EQ(GetOwnerOfPlug(user->GetSrc(0)), red);
    EXPECT_EQ(GetOwnerOfPlug(user->GetSrc(2)), green);
    std::vector<int> indices(element->GetIndexArray().begin(), element->GetIndexArray().end());
    EXPECT_EQ(indices, (std::vector<int>{0, -1, 2, -1, -1}));
    mScene->ConnectLayerMaterialsToNodes(); // a second run connects nothing twice
    EXPECT_EQ(user->GetSrcCount(), 3);

    // Read back: an index element takes every connected material.
    element->GetDirectArray().Clear();
    element->GetIndexArray().Clear();
    // Connected are red, blue and green, so 2, 0, 2 mean green, red, green. Blue is not used and
    // drops out; red and green then stand at 0 and 1, and the indices become 1, 0, 1.
    for (int index : {2, 0, 2}) element->GetIndexArray().Add(index);
    indexOnly->GetDirectArray().Clear();
    // Its one material, blue, stays at position 0 although red is connected first. The filling
    // only adds what is missing, and position 2 gets green, the third one connected.
    ZVyxLayerElementMaterial* direct = MaterialElement(mesh, eDIRECT);
    direct->GetDirectArray().Add(blue);
    mScene->BuildLayerMaterialsFromConnections();
    EXPECT_EQ(indexOnly->GetReferenceMode(), eINDEX_TO_DIRECT);
    ASSERT_EQ(indexOnly->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(indexOnly->GetDirectArray()[1], blue);
    // Index-to-direct keeps only the connected materials in use, renumbered in order of use.
    ASSERT_EQ(element->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(element->GetDirectArray()[0], red);
    EXPECT_EQ(element->GetDirectArray()[1], green);
    indices.assign(element->GetIndexArray().begin(), element->GetIndexArray().end());
    EXPECT_EQ(indices, (std::vector<int>{1, 0, 1}));
    // A direct element is filled up to the number connected.
    ASSERT_EQ(direct->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(direct->GetDirectArray()[0], blue);
    EXPECT_EQ(direct->GetDirectArray()[2], green);
}

TEST_F(ZVyxSceneFilePassesTest, LayerTexturesBecomeConnections)
{
    ZVyxMesh* mesh = nullptr;
    ZVyxNode* node = MeshNode("Mesh", &mesh);
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    ZVyxLayerElementTexture* element = mesh->GetLayer(mesh->CreateLayer())->SetTextures(new ZVyxLayerElementTexture);
    element->GetDirectArray().Add(wood);
    // The only texture is at index 0, so 1 is out of range and the pass sets it to -1.
    element->GetIndexArray().Add(1);
    mScene->ConnectLayerTexturesToNodes();
    EXPECT_TRUE(node->GetPropertyHandler()->IsSrcConnected(wood->GetPropertyHandler()));
    EXPECT_EQ(element->GetIndexArray()[0], -1);
}

TEST_F(ZVyxSceneFilePassesTest, VideosForTexturesAndGobosOnce)
{
    ZVyxMesh* mesh = nullptr;
    ZVyxNode* node = MeshNode("Mesh", &mesh);
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    wood->SetFileName("/data/wood.png");
    wood->SetRelativeFileName("wood.png");
    ZVyxTexture* unnamed = mManager->CreateTexture("Empty"); // no file: no video
    node->GetPropertyHandler()->ConnectSrc(wood->GetPropertyHandler());
    node->GetPropertyHandler()->ConnectSrc(unnamed->GetPropertyHandler());
    ZVyxNode* lamp = mManager->CreateNode("Lamp");
    ZVyxLight* light = mManager->CreateLight();
    lamp->SetNodeAttribute(light);
    light->SetGoboPath("/gobos/star.tif");
    ASSERT_EQ(mRoot->GetTextureCount(), 2);

    // Run twice to show that a texture or gobo which already has its video gets no second one. Of
    // the three sources only Wood and the gobo name a file, hence two videos.
    mScene->CreateVideosForFiles();
    mScene->CreateVideosForFiles();
    ASSERT_EQ(mManager->GetVideoCount(), 2);
    ZVyxVideo* video = wood->GetConnectedVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "Video::Wood");
    EXPECT_STREQ(video->GetFileName(), "/data/wood.png");
    EXPECT_STREQ(video->GetRelativeFileName(), "wood.png");
    EXPECT_EQ(video->GetPathOrigin(), ZVyxVideo::ePathFromTexture);
    EXPECT_STREQ(video->GetPathOriginObject(), "Texture::Wood");
    // A gobo has no object name of its own to pass on, so its video is named after the last part
    // of the path.
    ZVyxVideo* gobo = mManager->FindVideo("star.tif");
    ASSERT_NE(gobo, nullptr);
    EXPECT_STREQ(gobo->GetFileName(), "/gobos/star.tif");
    EXPECT_STREQ(gobo->GetRelativeFileName(), "");
    EXPECT_EQ(gobo->GetPathOrigin(), ZVyxVideo::ePathFromGobo);
    EXPECT_STREQ(gobo->GetPathOriginObject(), "Model::Lamp");
    EXPECT_EQ(GetOwnerOfPlug(light->GetProperties()->GetSrc(0)), gobo);
}

TEST_F(ZVyxSceneFilePassesTest, VideosFromOtherObjectsEmbedOnlyFromTheirFolder)
{
    namespace fs = std::filesystem;
    vyxtest::TempHome home;
    const fs::path base(home.Path());
    const fs::path scene = base / "scene";
    fs::create_directories(scene / "maps");
    vyxtest::Spill((scene / "maps" / "in.png").string(), "x");
    vyxtest::Spill((base / "secret.txt").string(), "x");
    fs::create_symlink(base / "secret.txt", scene / "link.png");

    ZVyxVideo* video = mManager->CreateVideo("V");
    struct Case
    {
        std::string file;
        bool allowed;
    };
    // Relative names are taken from the scene folder, and the place finally reached decides. From
    // scene, "maps/../../secret.txt" climbs to the folder above it, and link.png leads to the same
    // file, so both are refused. A missing file is refused too.
    const Case cases[] = {
        {(scene / "maps" / "in.png").string(), true},
        {"maps/in.png", true},
        {(base / "secret.txt").string(), false},
        {"maps/../../secret.txt", false},
        {"link.png", false}, // a link inside pointing outside
        {"maps/missing.png", false},
    };
    for (const Case& c : cases)
    {
        video->SetFileName(c.file.c_str());
        // Only the origin changes between the two checks, so it alone makes the difference: a path
        // set directly is not tied to the folder, even when the file is missing.
        video->SetPathOrigin(ZVyxVideo::ePathFromTexture, "Texture::T");
        EXPECT_EQ(video->MayEmbedFrom(scene.string().c_str()), c.allowed) << c.file;
        video->SetPathOrigin(ZVyxVideo::ePathSetDirectly, nullptr);
        EXPECT_TRUE(video->MayEmbedFrom(scene.string().c_str())) << c.file;
    }
}

TEST_F(ZVyxSceneFilePassesTest, LegacySkeletonInheritance)
{
    // parent (null) > bone (skeleton, old, Rrs) > tip (skeleton, old, Rrs); other (skeleton, new, Rrs)
    ZVyxNode* parent = Bone("Parent");
    ZVyxNode* bone = mManager->CreateNode("Bone");
    ZVyxNode* tip = mManager->CreateNode("Tip");
    ZVyxNode* other = Bone("Other");
    parent->AddChild(bone);
    bone->AddChild(tip);
    for (ZVyxNode* node : {bone, tip, other})
    {
        node->SetNodeAttribute(mManager->CreateSkeleton());
        node->SetTransformInheritType(2);
    }
    bone->SetOlderVersion(true);
    tip->SetOlderVersion(true);
    // A skeleton changes from 2 to 1 only if it is marked as older and its parent is no skeleton.
    // Bone meets both conditions, as Parent has no attribute. Tip is older but sits below a
    // skeleton, and Other lacks the older mark, so these two keep 2.
    mScene->FixLegacyInheritType(mScene->GetRootNode());
    // Starts at a value that is not expected below, so a getter that wrote nothing would fail the
    // first check.
    int type = -1;
    bone->GetTransformInheritType(type);
    EXPECT_EQ(type, 1);
    tip->GetTransformInheritType(type);
    EXPECT_EQ(type, 2); // its parent is a skeleton
    other->GetTransformInheritType(type);
    EXPECT_EQ(type, 2); // not from an older file
}
