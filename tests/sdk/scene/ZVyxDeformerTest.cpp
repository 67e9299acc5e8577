/*
 * Checks how links, deformers and scene roots keep and exchange their data. Links are tested first
 * for their control points, node references and matrices, then deformers for what the type name
 * decides. Data then travels from a link into a cluster and from the cluster's properties into a
 * second link, where it must arrive unchanged within rounding. The last test follows a deformer's
 * membership of a root through adding, removing, deleting the root and clearing it.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602;

namespace
{
using ZVyxDeformerTest = vyxtest::SceneFixture;

// Compares x, y and z only; a test that cares about the fourth component checks it separately. The
// index is printed on failure.
void ExpectNear(const ZgeTVector& a, const ZgeTVector& b, double tolerance)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

// Covers four rows but only the first three columns, so the fourth column is not compared. Row 3
// holds the translation.
void ExpectMatrixNear(const ZgeAffineMatrix& a, const ZgeAffineMatrix& b, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << c;
}

// Copies the indices in stored order, duplicates included, so that tests can compare them with a
// literal list.
std::vector<int> Indices(const ZVyxLink& link)
{
    return std::vector<int>(link.GetControlPointIndices(),
                            link.GetControlPointIndices() + link.GetControlPointIndicesCount());
}
} // namespace

TEST_F(ZVyxDeformerTest, NewLinkAndIndices)
{
    ZVyxLink* link = mManager->CreateLink();
    EXPECT_EQ(link->GetLinkMode(), ZVyxLink::eADDITIVE);
    EXPECT_EQ(link->GetLink(), nullptr);
    EXPECT_FALSE(link->IsTransformParentSet());
    for (const ZgeAffineMatrix& m : {link->GetTransformMatrix(), link->GetTransformLinkMatrix(),
                                     link->GetTransformAssociateModelMatrix(), link->GetTransformParentMatrix()})
        EXPECT_EQ(m, ZgeAffineMatrix());
    // A negative index is dropped without adding an entry, so the count stays 0.
    link->AddControlPointIndex(-1, 0.5);
    EXPECT_EQ(link->GetControlPointIndicesCount(), 0);
    // The same index twice makes two entries instead of replacing or summing the first, so slot 1
    // holds 0.25.
    link->AddControlPointIndex(3, 0.5);
    link->AddControlPointIndex(3, 0.25);
    EXPECT_EQ(Indices(*link), (std::vector<int>{3, 3}));
    EXPECT_EQ(link->GetControlPointWeights()[1], 0.25);
    // Setting the translation alone is enough to mark the parent transform as set.
    link->SetTransformParentT(ZgeTVector(1, 2, 3));
    EXPECT_TRUE(link->IsTransformParentSet());
    link->SetUserData("Id", "Value");
    // The ID is matched without regard to letter case, and an ID that does not match gives an
    // empty string.
    EXPECT_STREQ(link->GetUserDataByID("iD").Buffer(), "Value");
    EXPECT_STREQ(link->GetUserDataByID("other").Buffer(), "");
}

TEST_F(ZVyxDeformerTest, LinkNodesAndNames)
{
    ZVyxLink* link = mManager->CreateLink();
    ZVyxNode* bone = mManager->CreateNode("Bone");
    link->SetLink(bone);
    // A null node is ignored here and the bone stays, whereas null passed to SetAssociateModel
    // below clears the model and its name.
    link->SetLink(nullptr);
    EXPECT_EQ(link->GetLink(), bone);
    EXPECT_STREQ(link->GetLinkName().Buffer(), "Model::Bone");
    ZVyxNode* model = mManager->CreateNode("Model");
    link->SetAssociateModel(model);
    // The rename comes after the model was attached, so the name reported by the link has to
    // follow the node.
    model->SetName("Renamed", true);
    EXPECT_STREQ(link->GetAssociateModelName().Buffer(), "Model::Renamed");
    link->SetAssociateModel(nullptr);
    EXPECT_STREQ(link->GetAssociateModelName().Buffer(), "");
}

TEST_F(ZVyxDeformerTest, LinkMatricesRoundTripAsTranslationRotationScaling)
{
    ZVyxLink* link = mManager->CreateLink();
    // Every component differs, so swapped axes or mixed-up parts would show. The tolerance allows
    // for rounding when the matrix is split into parts and built again.
    const ZgeAffineMatrix m(ZgeTVector(5, 6, 7), ZgeTVector(10, 20, 30), ZgeTVector(2, 3, 4));
    link->SetTransformMatrix(m);
    link->SetTransformLinkMatrix(m);
    link->SetTransformAssociateModelMatrix(m);
    // The three setters above must leave the parent flag alone; only the parent's own setter
    // raises it.
    EXPECT_FALSE(link->IsTransformParentSet());
    link->SetTransformParentMatrix(m);
    EXPECT_TRUE(link->IsTransformParentSet());
    ExpectNear(link->GetTransformT(), ZgeTVector(5, 6, 7), 1e-9);
    // ExpectNear skips the fourth component, so it is checked here.
    EXPECT_EQ(link->GetTransformT()[3], 0.0);
    ExpectNear(link->GetTransformLinkR(), ZgeTVector(10, 20, 30), 1e-9);
    ExpectNear(link->GetTransformAssociateModelS(), ZgeTVector(2, 3, 4), 1e-9);
    for (const ZgeAffineMatrix& got : {link->GetTransformMatrix(), link->GetTransformLinkMatrix(),
                                       link->GetTransformAssociateModelMatrix(), link->GetTransformParentMatrix()})
        ExpectMatrixNear(got, m, 1e-9);
}

TEST_F(ZVyxDeformerTest, LinkCopyTakesEveryField)
{
    ZVyxLink* link = mManager->CreateLink();
    ZVyxNode* bone = mManager->CreateNode("Bone");
    ZVyxNode* model = mManager->CreateNode("Model");
    link->SetLink(bone);
    link->SetAssociateModel(model);
    link->SetUserData("Id", "Value");
    link->SetLinkMode(ZVyxLink::eTOTAL1);
    link->SetTransformLinkR(ZgeTVector(0, 45, 0));
    link->SetTransformParentS(ZgeTVector(2, 2, 2));
    // The weights become 0.4, 0.1 and 0.9. The indices are out of order, so a copy that sorted
    // them would fail.
    for (int i : {4, 1, 9}) link->AddControlPointIndex(i, i / 10.0);
    ZVyxLink* copy = mManager->CreateLink();
    // Gives the target an entry of its own, so the later list of 4, 1, 9 proves that CopyFrom
    // replaces and does not append.
    copy->AddControlPointIndex(0, 1.0);
    copy->CopyFrom(*link);
    EXPECT_EQ(copy->GetLink(), bone);
    EXPECT_STREQ(copy->GetLinkName().Buffer(), "Model::Bone");
    EXPECT_EQ(copy->GetAssociateModel(), model);
    EXPECT_STREQ(copy->GetUserDataID().Buffer(), "Id");
    EXPECT_STREQ(copy->GetUserData().Buffer(), "Value");
    EXPECT_EQ(copy->GetLinkMode(), ZVyxLink::eTOTAL1);
    EXPECT_EQ(copy->GetTransformLinkR()[1], 45.0);
    EXPECT_EQ(copy->GetTransformParentS()[0], 2.0);
    EXPECT_TRUE(copy->IsTransformParentSet());
    EXPECT_EQ(Indices(*copy), (std::vector<int>{4, 1, 9}));
    EXPECT_EQ(copy->GetControlPointWeights()[2], 0.9);
    // Reset must also work on a filled link, bringing back the null node, empty list and additive
    // mode of a new one.
    copy->Reset();
    EXPECT_EQ(copy->GetLink(), nullptr);
    EXPECT_EQ(copy->GetControlPointIndicesCount(), 0);
    EXPECT_EQ(copy->GetLinkMode(), ZVyxLink::eADDITIVE);
}

// Only "Cluster", in either letter case tried, gives type 2; an empty or unknown name such as
// "Blend" falls back to a skin. The type then decides the name prefix, so "D" becomes
// "SubDeformer::D" or "Deformer::D".
TEST_F(ZVyxDeformerTest, TypeFromTheTypeName)
{
    struct Case
    {
        const char* typeName;
        int type;
        const char* typeText;
        const char* prefix;
    } cases[] = {{"Cluster", 2, "Cluster", "SubDeformer::"}, {"cLUSTER", 2, "Cluster", "SubDeformer::"},
                 {"Skin", 1, "Skin", "Deformer::"},         {"", 1, "Skin", "Deformer::"},
                 {"Blend", 1, "Skin", "Deformer::"}};
    for (const Case& c : cases)
    {
        ZVyxDeformer* deformer = mManager->CreateDeformer("D", c.typeName);
        // Stops the test here, since the pointer is used on the next lines.
        ASSERT_NE(deformer, nullptr) << c.typeName;
        EXPECT_EQ(deformer->GetDeformerType(), c.type) << c.typeName;
        EXPECT_STREQ(deformer->GetTypeName().Buffer(), c.typeText);
        EXPECT_EQ(ZString(deformer->GetName()), ZString(c.prefix) + ZString("D"));
        EXPECT_STREQ(deformer->GetPropertyHandler()->GetName(), deformer->GetName());
        EXPECT_EQ(deformer->GetObjectType(), 10);
    }
    // A null type name is not treated like an empty one: nothing is created, and the same goes for
    // a null name.
    EXPECT_EQ(mManager->CreateDeformer("D", nullptr), nullptr);
    EXPECT_EQ(mManager->CreateDeformer(nullptr, "Skin"), nullptr);
}

TEST_F(ZVyxDeformerTest, NewDeformerValues)
{
    ZVyxDeformer* deformer = mManager->CreateDeformer("D", "Cluster");
    EXPECT_EQ(deformer->mLinkDeformAccuracy, 50.0);
    EXPECT_EQ(deformer->mLinkMode, 0);
    EXPECT_EQ(deformer->mIndices.GetCount(), 0);
    EXPECT_EQ(deformer->mWeights.GetCount(), 0);
    EXPECT_EQ(deformer->mTransformLink, ZgeMatrix());
    EXPECT_FALSE(deformer->mTransformParentSet);
    EXPECT_FALSE(deformer->GetMultiLayer());
    ZStringList flags = deformer->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0)->Buffer(), "Deformer");
    EXPECT_EQ(deformer->GetTakeNodeCount(), 1);
    // The cast holds only because the deformer was created as a cluster.
    auto* cluster = static_cast<ZVyxClusterDeformerProperties*>(deformer->GetProperties());
    ASSERT_NE(cluster->GetSrcModel(), nullptr);
    EXPECT_STREQ(cluster->GetSrcModelReference()->GetName(), "SrcModelReference");
    EXPECT_TRUE(cluster->Is(ZVyxDeformer::GetClassId()));
    // Clearing the root of a deformer that has none still counts as success.
    EXPECT_TRUE(deformer->SetSceneRoot(nullptr));
}

TEST_F(ZVyxDeformerTest, ClusterAndLinkCopyEachOther)
{
    ZVyxLink* link = mManager->CreateLink();
    // Unsorted indices with weights 1/7, 1/2 and 1/5 let the checks catch a change of order or a
    // weight paired with the wrong index.
    for (int i : {7, 2, 5}) link->AddControlPointIndex(i, 1.0 / i);
    link->SetLinkMode(ZVyxLink::eTOTAL1);
    link->SetUserData("Id", "Value");
    const ZgeAffineMatrix m(ZgeTVector(1, 2, 3), ZgeTVector(0, 0, 90), ZgeTVector(1, 1, 1));
    link->SetTransformLinkMatrix(m);
    link->SetTransformParentT(ZgeTVector(4, 0, 0));

    ZVyxDeformer* skin = mManager->CreateDeformer("S", "Skin");
    // A skin takes nothing from a link, so its indices stay empty and its mode stays 0 although
    // the link holds three entries.
    skin->CopyFromLink(link);
    EXPECT_EQ(skin->mIndices.GetCount(), 0);
    EXPECT_EQ(skin->mLinkMode, 0);

    ZVyxDeformer* cluster = mManager->CreateDeformer("C", "Cluster");
    cluster->CopyFromLink(link);
    ASSERT_EQ(cluster->mIndices.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Exact comparison is right here because these values are copied, while the matrices below
        // are rebuilt and need a tolerance.
        EXPECT_EQ(cluster->mIndices[i], link->GetControlPointIndices()[i]);
        EXPECT_EQ(cluster->mWeights[i], link->GetControlPointWeights()[i]);
    }
    EXPECT_EQ(cluster->mLinkMode, ZVyxLink::eTOTAL1);
    EXPECT_STREQ(cluster->mUserData.Buffer(), "Value");
    EXPECT_TRUE(cluster->mTransformParentSet);
    // Element (3, 0) is the x translation, the 4 set on the link's parent transform.
    EXPECT_NEAR(cluster->mTransformParent.Get(3, 0), 4.0, 1e-12);
    ExpectMatrixNear(ZgeAffineMatrix(cluster->mTransformLink), m, 1e-9);

    // And back: a link set up from the cluster's properties.
    ZVyxLink* back = mManager->CreateLink();
    back->CopyFrom(cluster->GetProperties());
    EXPECT_EQ(Indices(*back), (std::vector<int>{7, 2, 5}));
    EXPECT_EQ(back->GetLinkMode(), ZVyxLink::eTOTAL1);
    EXPECT_TRUE(back->IsTransformParentSet());
    ExpectMatrixNear(back->GetTransformLinkMatrix(), m, 1e-9);
    EXPECT_EQ(cluster->GetProperties()->GetDeformerType(), 2);
    // The link still holds three entries from the cluster at this point, so a count of 0 shows
    // that they were cleared.
    back->CopyFrom(skin->GetProperties());
    EXPECT_EQ(back->GetControlPointIndicesCount(), 0) << "a skin leaves the link reset";
}

TEST_F(ZVyxDeformerTest, SceneRootListsDeformersByType)
{
    // Created with new because the test deletes it halfway, while its deformers are still
    // attached.
    ZVyxSceneRoot* root = new ZVyxSceneRoot(mManager);
    ZVyxDeformer* skin = mManager->CreateDeformer("S", "Skin");
    ZVyxDeformer* clusters[2] = {mManager->CreateDeformer("A", "Cluster"), mManager->CreateDeformer("B", "Cluster")};
    // Attached in the order A, S, B, which fixes the positions checked below.
    for (ZVyxDeformer* d : {clusters[0], skin, clusters[1]}) EXPECT_TRUE(d->SetSceneRoot(root));
    EXPECT_TRUE(skin->SetSceneRoot(root)) << "the same root again changes nothing";
    EXPECT_EQ(skin->GetSceneRoot(), root);
    // Type 0 counts deformers of both types, while 1 and 2 count skins and clusters.
    EXPECT_EQ(root->GetDeformerCount(0), 3);
    EXPECT_EQ(root->GetDeformerCount(1), 1);
    EXPECT_EQ(root->GetDeformerCount(2), 2);
    // The position comes first and the type second. Position 1 among clusters is B, since the skin
    // between them is not counted, and position 0 among skins is S.
    EXPECT_EQ(root->GetDeformer(1, 2), clusters[1]);
    EXPECT_EQ(root->GetDeformer(0, 1), skin);
    // A null root takes the deformer out of its old root's list, so the cluster count drops from 2
    // to 1.
    EXPECT_TRUE(clusters[0]->SetSceneRoot(nullptr));
    EXPECT_EQ(root->GetDeformerCount(2), 1);
    EXPECT_EQ(clusters[0]->GetSceneRoot(), nullptr);
    delete root;
    // The root cleared them on its way out: moving them to another root leaves the old one alone.
    EXPECT_EQ(skin->GetSceneRoot(), nullptr);
    EXPECT_EQ(clusters[1]->GetSceneRoot(), nullptr);
    ZVyxSceneRoot other(mManager);
    EXPECT_TRUE(skin->SetSceneRoot(&other));
    EXPECT_EQ(other.GetDeformerCount(0), 1);
    // Clear must also reset the deformer's own pointer to the root, not just empty the list.
    other.Clear();
    EXPECT_EQ(skin->GetSceneRoot(), nullptr);
}
