// Skin links and poses through a VYX 6 file: links written as skin and cluster deformers with
// their matrices relative to the bone and read back absolute, poses entry for entry, and the
// damaged or odd records a reader meets.
#include "LaidFile.h"
#include "SceneFiles.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxPose.h"
#include "tests/support/TempFiles.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Spreads three scalars over a whole matrix so that no two axes agree by accident: Trs(-2, 15, 2)
// moves by (-2, -1, 2), turns by (15, 7.5, -15) and scales by (2, 2.5, 1). The X and Y scales
// differ by 0.5 whatever s0 is, so every matrix built here scales unevenly.
ZgeAffineMatrix Trs(double t0, double r0, double s0)
{
    return ZgeAffineMatrix(ZgeTVector(t0, t0 + 1, -t0, 1), ZgeTVector(r0, r0 / 2, -r0, 1),
                           ZgeTVector(s0, s0 + 0.5, 1, 1));
}

// Checks the 16 values one by one without stopping, so a failure lists all the elements that
// differ, labelled with what and the index. A tolerance of 0.0 is allowed and then demands equal
// values.
void ExpectSameMatrix(const double* a, const double* b, double tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " [" << i << "]";
}

int CountText(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search goes on one character past the start of the last match, not past its end, so
    // overlapping matches would count too. The texts searched for here cannot overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class DeformerRoundTrip : public vyxtest::OneSceneFixture
{
protected:
    // Hangs the node under the scene's root when no parent is given. The check is an EXPECT
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    ZVyxNode* AddNode(const char* name, ZVyxNode* parent = nullptr)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE((parent ? parent : mScene->GetRootNode())->AddChild(node));
        return node;
    }
    // A four-point mesh bound to two bones (the second with an associate model and a parent
    // matrix), a bind pose and a rest pose.
    void BuildSkinnedScene()
    {
        ZVyxNode* body = AddNode("Body");
        ZVyxMesh* mesh = mManager->CreateMesh();
        body->SetNodeAttribute(mesh);
        // A failed ASSERT leaves only this method, not the test that called it, so the tests still
        // check what they take from the scene afterwards.
        ASSERT_TRUE(mesh->InitControlPoints(4));
        // The points lie at (0, 0), (1, 1), (2, 4) and (3, 9) with Z at 1, so they are all
        // different.
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, i * i, 1.0, 0.0);
        mesh->BeginPolygon(-1, -1, -1);
        for (int i = 0; i < 4; ++i)
            mesh->AddPolygon(i, -1);
        mesh->EndPolygon();
        ZVyxNode* hip = AddNode("Hip");
        ZVyxNode* knee = AddNode("Knee", hip);
        ZVyxNode* helper = AddNode("Helper");
        // The two links differ in mode, points and optional parts, so a value written to the wrong
        // cluster shows up. Point 1 is shared, 0.25 here and 0.75 in the second link, point 2 has
        // no weight at all and point 3 only 0.5.
        ZVyxLink* first = mManager->CreateLink();
        first->SetLink(hip);
        first->SetLinkMode(ZVyxLink::eADDITIVE);
        first->SetUserData("id", "value");
        first->AddControlPointIndex(0, 1.0);
        first->AddControlPointIndex(1, 0.25);
        first->SetTransformMatrix(Trs(1.5, 30.0, 1.0));
        // The bone's matrix is both turned and scaled by (2, 2.5, 1). Making the link's transform
        // relative to it therefore gives a matrix that translation, rotation and scaling alone
        // cannot express, so it has to pass through the file as 16 values.
        first->SetTransformLinkMatrix(Trs(-2.0, 15.0, 2.0));
        mesh->AddLink(first);
        ZVyxLink* second = mManager->CreateLink();
        second->SetLink(knee);
        second->SetLinkMode(ZVyxLink::eTOTAL1);
        second->AddControlPointIndex(1, 0.75);
        second->AddControlPointIndex(3, 0.5);
        second->SetTransformMatrix(Trs(0.5, -60.0, 0.5));
        second->SetTransformLinkMatrix(Trs(3.0, 80.0, 1.25));
        // Only this link has an associate model and a parent matrix. The first link stays without
        // them, which lets the test check that absent parts do not appear on reading.
        second->SetAssociateModel(helper);
        second->SetTransformAssociateModelMatrix(Trs(7.0, 5.0, 3.0));
        second->SetTransformParentMatrix(Trs(-1.0, 10.0, 1.0));
        mesh->AddLink(second);

        // The bind pose reuses the first link's own matrices and names its nodes with the
        // "Model::" prefix. The rest pose below uses bare names, so both spellings go through the
        // file.
        ZVyxPose* bind = mManager->CreatePose("Bind", true);
        bind->Add("Model::Body", body, ZgeMatrix(first->GetTransformMatrix()), false);
        bind->Add("Model::Hip", hip, ZgeMatrix(first->GetTransformLinkMatrix()), false);
        mScene->AddPose(bind);
        ZVyxPose* rest = mManager->CreatePose("Body_RESTPOSE", false);
        // One entry is local and the next is not, so the flag has to be stored per entry and not
        // per pose.
        rest->Add("Hip", hip, ZgeMatrix(Trs(1.0, 2.0, 3.0)), true);
        rest->Add("Knee", knee, ZgeMatrix(Trs(-4.0, 0.0, 1.0)), false);
        mScene->AddPose(rest);
    }
    // Walks the scene's node list and compares full names, so callers pass "Model::Body" although
    // the node was created as "Body". Returns null when no node has the name.
    ZVyxGeometry* GeometryOf(ZVyxScene* scene, const char* name)
    {
        ZVyxSceneRoot* root = scene->GetSceneRoot();
        for (int i = 0; i < root->GetNodeCount(); ++i)
            if (std::string(root->GetNode(i)->GetName()) == name) return GetGeometryOf(root->GetNode(i));
        return nullptr;
    }
    vyxtest::TempHome mHome;
};
} // namespace

// Every link value comes back (matrices absolute again within 1e-9, also under a bone scaled
// unevenly, whose relative matrices hold shear), the caller's scene keeps its
// links and gets no deformer, "Definitions" announces exactly the records written, and the
// poses come back entry for entry; a VYX 5 file, whose geometry holds "Link" records naming the
// bones, gives the same scene.
TEST_F(DeformerRoundTrip, LinksAndPosesComeBackInBothEncodings)
{
    BuildSkinnedScene();
    // Fetched once and used as the reference in all four passes. A writer that changed the links
    // in one pass would upset the comparisons of the next.
    ZVyxGeometry* written = GeometryOf(mScene, "Model::Body");
    ASSERT_NE(written, nullptr);
    for (int version : {6, 5})
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        // The two traces name the mode and version in every failure message, since all four passes
        // run the same checks.
        SCOPED_TRACE(mode);
        SCOPED_TRACE(version);
        const std::string path = mHome.Path() + "/skin.vyx";
        ZStreamOptionsVyx options;
        ZVyxScene* scene = nullptr;
        // The VYX 5 helper writes and reads in one call and returns the new scene. For VYX 6 only
        // the writing happens here; the reading follows after the text checks.
        if (version == 5)
            scene = vyxtest::ThroughVyx5(mManager, mScene, path, mode);
        else
            ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, mode));
        // Checked right after writing: the skin and cluster records must exist in the file only,
        // and nothing of them may stay behind in the scene that was handed to the writer.
        EXPECT_EQ(mScene->GetDeformerCount(ZVyxDeformer::eALL), 0);
        ASSERT_EQ(written->GetLinkCount(), 2);
        if (mode == ZVyxWriterVyx6::eAscii && version == 5)
        {
            // Only the text encoding can be searched this way. The blank before "Link" and "Pose"
            // keeps fields whose names merely end in those words, such as "TransformLink", out of
            // the count.
            const std::string text = vyxtest::Slurp(path);
            EXPECT_EQ(CountText(text, " Link: \"Model::"), 2);
            EXPECT_EQ(CountText(text, "AssociateModel: \"Model::Helper\""), 1);
            EXPECT_EQ(CountText(text, "TransformParent: "), 1);
            EXPECT_EQ(CountText(text, " Pose: \"Pose::"), 2);
            // Two, because both entries of the rest pose write the field, the one that is not
            // local included, while the bind pose's two entries write none.
            EXPECT_EQ(CountText(text, "Local: "), 2);
        }
        if (mode == ZVyxWriterVyx6::eAscii && version == 6)
        {
            const std::string text = vyxtest::Slurp(path);
            // Three records: one skin for the mesh and one cluster for each of its two links. The
            // line break and the indentation in the searched text tie the count to this very type.
            EXPECT_EQ(CountText(text, "ObjectType: \"Deformer\" {\n        Count: 3\n"), 1);
            EXPECT_EQ(CountText(text, "ObjectType: \"Pose\" {\n        Count: 2\n"), 1);
            // Each record once in "Objects" and once in "Relations".
            EXPECT_EQ(CountText(text, "\n    Deformer: "), 6);
            // Two poses, each found once in "Objects" and once in "Relations". The newline with
            // four blanks matches only fields directly inside a top-level block.
            EXPECT_EQ(CountText(text, "\n    Pose: "), 4);
            // A rest pose's nodes carry "Local", a bind pose's do not.
            EXPECT_EQ(CountText(text, "Local: "), 2);
        }

        // Read only now, into a scene of its own, after the text of the file has been checked.
        if (version == 6) scene = vyxtest::ReadSceneFile(mManager, path, options);
        // The reader has to turn the deformer records back into links on the geometry and leave no
        // deformer in the scene.
        EXPECT_EQ(scene->GetDeformerCount(ZVyxDeformer::eALL), 0);
        ZVyxGeometry* read = GeometryOf(scene, "Model::Body");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetLinkCount(), 2);
        for (int l = 0; l < 2; ++l)
        {
            SCOPED_TRACE(l);
            ZVyxLink* a = written->GetLink(l);
            ZVyxLink* b = read->GetLink(l);
            // Stops here on a link without a bone, because the next line reads the bone's name
            // through this pointer.
            ASSERT_NE(b->GetLink(), nullptr);
            EXPECT_STREQ(b->GetLink()->GetName(), a->GetLink()->GetName());
            EXPECT_EQ(b->GetLinkMode(), a->GetLinkMode());
            EXPECT_STREQ(b->GetUserDataID().Buffer(), a->GetUserDataID().Buffer());
            EXPECT_STREQ(b->GetUserData().Buffer(), a->GetUserData().Buffer());
            ASSERT_EQ(b->GetControlPointIndicesCount(), a->GetControlPointIndicesCount());
            for (int k = 0; k < a->GetControlPointIndicesCount(); ++k)
            {
                // Indices are compared place by place, so their order has to survive as well. The
                // weights are compared without tolerance: 1, 0.75, 0.5 and 0.25 are exact in
                // binary and short in decimal, so neither encoding may change them.
                EXPECT_EQ(b->GetControlPointIndices()[k], a->GetControlPointIndices()[k]);
                EXPECT_EQ(b->GetControlPointWeights()[k], a->GetControlPointWeights()[k]);
            }
            // A tolerance is needed because the matrix is multiplied by the inverse of the bone's
            // matrix on writing and by the bone's matrix on reading, and both steps round.
            ExpectSameMatrix(b->GetTransformMatrix().mData, a->GetTransformMatrix().mData, 1e-9, "Transform");
            ExpectSameMatrix(b->GetTransformLinkMatrix().mData, a->GetTransformLinkMatrix().mData, 1e-9,
                             "TransformLink");
            // Both directions matter: the second link must come back with its parent matrix, and
            // the first must not gain one.
            EXPECT_EQ(b->IsTransformParentSet(), a->IsTransformParentSet());
            EXPECT_EQ(b->GetAssociateModel() != nullptr, a->GetAssociateModel() != nullptr);
            // The first link has no associate model and ends here. The checks below apply to the
            // second link, which has both the associate model and the parent matrix.
            if (!a->GetAssociateModel()) continue;
            EXPECT_STREQ(b->GetAssociateModel()->GetName(), "Model::Helper");
            ExpectSameMatrix(b->GetTransformAssociateModelMatrix().mData,
                             a->GetTransformAssociateModelMatrix().mData, 1e-9, "AssociateModel");
            ExpectSameMatrix(b->GetTransformParentMatrix().mData, a->GetTransformParentMatrix().mData, 1e-9,
                             "TransformParent");
        }

        ASSERT_EQ(scene->GetPoseCount(), 2);
        // Poses are matched by position and not by name, so the file has to keep their order:
        // "Bind" first, then "Body_RESTPOSE".
        for (int p = 0; p < 2; ++p)
        {
            ZVyxPose* a = mScene->GetPose(p);
            ZVyxPose* b = scene->GetPose(p);
            EXPECT_STREQ(b->GetName(), a->GetName());
            EXPECT_EQ(b->IsBindPose(), a->IsBindPose());
            ASSERT_EQ(b->GetCount(), a->GetCount());
            for (int e = 0; e < a->GetCount(); ++e)
            {
                // Bare node names gain the prefix on reading.
                const std::string name = a->GetNodeName(e);
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the name begins with the prefix. "Model::Body" is expected unchanged and
                // "Hip" is expected as "Model::Hip".
                EXPECT_EQ(b->GetNodeName(e), name.rfind("Model::", 0) == 0 ? name : "Model::" + name);
                EXPECT_EQ(b->IsLocalMatrix(e), a->IsLocalMatrix(e));
                // Pose matrices are stored as they are, without being made relative to anything.
                // The binary file must therefore give back equal doubles, while the text file may
                // lose the last digits.
                ExpectSameMatrix(b->GetMatrix(e).GetConstData(), a->GetMatrix(e).GetConstData(),
                                 mode == ZVyxWriterVyx6::eBinary ? 0.0 : 1e-12, "pose");
            }
        }
    }
}

// Without option 4 neither deformers nor their announcement are written, and the links stay.
TEST_F(DeformerRoundTrip, DeformerOptionOffWritesNoDeformer)
{
    BuildSkinnedScene();
    const std::string path = mHome.Path() + "/noskin.vyx";
    ZStreamOptionsVyx options;
    options.SetOption(ZStreamOptionsVyx::eDeformers, false);
    // The writer is driven by hand here because the options have to be passed to Write.
    ZVyxWriterVyx6 writer(mManager);
    writer.SetFileMode(ZVyxWriterVyx6::eAscii);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    ASSERT_TRUE(writer.Write(mScene, &options));
    // The file has to be closed before its text is read below, otherwise part of it might not be
    // on disk yet.
    ASSERT_TRUE(writer.FileClose());
    const std::string text = vyxtest::Slurp(path);
    // The bare word catches the announcement, the records and their relations at once, and also
    // any name that contains it, such as "SubDeformer".
    EXPECT_EQ(CountText(text, "Deformer"), 0);
    EXPECT_EQ(GeometryOf(mScene, "Model::Body")->GetLinkCount(), 2);
}

namespace
{
using DeformerRecordRead = vyxtest::LaidFileTest;

// In the 16 values used throughout these tests the translation takes places 12 to 14, so a matrix
// that moves by (5, 6, 7) ends in 5, 6, 7, 1.
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A mesh of three points skinned by one cluster whose block body() lays, bound to "Bone".
void LaySkinnedMesh(vyxtest::Lay& l, const std::function<void()>& cluster)
{
    // The records come in the order announcement, objects, connections. The nine numbers of
    // "Vertices" make the three points that the index checks count against.
    l.Definitions({"Model", "Deformer"});
    l.Block(
        "Objects", {},
        [&]
        {
            l.Block("Model", {"Model::Body", "Mesh"}, [&] { l.D("Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}); });
            l.Block("Model", {"Model::Bone", "Limb"}, [] {});
            l.Block("Deformer", {"Deformer::Skin Body", "Skin"}, [&] { l.S("Type", {"Skin"}); });
            l.Block("Deformer", {"SubDeformer::Cluster Bone", "Cluster"}, cluster);
        });
    l.Block("Connections", {},
            [&]
            {
                // Each connection names the child first and its parent second. Together they form
                // the chain bone, cluster, skin, mesh, which is the only thing that tells the
                // reader which bone the cluster belongs to and which mesh it deforms.
                l.S("Connect", {"OO", "Model::Body", "Model::Scene"});
                l.S("Connect", {"OO", "Model::Bone", "Model::Scene"});
                l.S("Connect", {"OO", "Deformer::Skin Body", "Model::Body"});
                l.S("Connect", {"OO", "SubDeformer::Cluster Bone", "Deformer::Skin Body"});
                l.S("Connect", {"OO", "Model::Bone", "SubDeformer::Cluster Bone"});
            });
}
} // namespace

// "Mode" in any letter case; fewer weights than indices; a missing "TransformLink" is the
// identity; indices outside the mesh's three points go with a warning (boundary: 2 kept, 3 and
// -1 dropped).
TEST_F(DeformerRecordRead, ClusterFieldsAndBadIndices)
{
    // One cluster as laid and the link expected from it. Indexes and weights may differ in length,
    // and the kept lists show what remains after points outside the mesh are dropped.
    struct Row
    {
        const char* mode;
        std::vector<int> indexes;
        std::vector<double> weights;
        int linkMode;
        std::vector<int> keptIndexes;
        std::vector<double> keptWeights;
        // Says only whether reading warns at all; the number and wording of the warnings are not
        // checked here.
        bool warns;
    } rows[] = {
        {"ADDITIVE", {0, 1, 2}, {0.5, 0.25}, ZVyxLink::eADDITIVE, {0, 1, 2}, {0.5, 0.25, 0.0}, false},
        {"total1", {2, 0}, {1.0, 0.5, 9.0}, ZVyxLink::eTOTAL1, {2, 0}, {1.0, 0.5}, false},
        {"Normalize", {0, 3, 1}, {0.1, 0.2, 0.3}, ZVyxLink::eNORMALIZE, {0, 1}, {0.1, 0.3}, true},
        {"Additive", {-1, 2}, {0.1, 0.2}, ZVyxLink::eADDITIVE, {2}, {0.2}, true},
    };
    // A missing weight counts as zero: three indices with 0.5 and 0.25 give 0.5, 0.25 and 0. A
    // surplus weight, such as the 9.0, is ignored. A dropped index takes its own weight along: of
    // 0, 3, 1 with 0.1, 0.2, 0.3 there remain 0 and 1 with 0.1 and 0.3.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        // A fresh scene for each row, so that nodes with the same names from the row before cannot
        // be found instead.
        mScene = mManager->CreateScene();
        // Reading has to succeed in every row; bad indices cost a warning and not the file.
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                LaySkinnedMesh(l,
                               [&]
                               {
                                   l.S("Mode", {row.mode});
                                   l.Values("Indexes", row.indexes);
                                   l.Values("Weights", row.weights);
                                   l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
                               });
            }))
            << mReader->GetStatusText();
        EXPECT_EQ(mReader->GetWarningCount() > 0, row.warns);
        ZVyxGeometry* geometry = GetGeometryOf(Node("Model::Body"));
        ASSERT_NE(geometry, nullptr);
        ASSERT_EQ(geometry->GetLinkCount(), 1);
        ZVyxLink* link = geometry->GetLink(0);
        EXPECT_EQ(link->GetLinkMode(), row.linkMode);
        ASSERT_NE(link->GetLink(), nullptr);
        EXPECT_STREQ(link->GetLink()->GetName(), "Model::Bone");
        ASSERT_EQ(link->GetControlPointIndicesCount(), int(row.keptIndexes.size()));
        for (size_t k = 0; k < row.keptIndexes.size(); ++k)
        {
            EXPECT_EQ(link->GetControlPointIndices()[k], row.keptIndexes[k]);
            EXPECT_EQ(link->GetControlPointWeights()[k], row.keptWeights[k]);
        }
        ExpectSameMatrix(link->GetTransformLinkMatrix().mData, kIdentity, 1e-12, "TransformLink");
        // No "TransformLink" was laid, so the bone's matrix is the identity and the relative
        // transform is already the absolute one. That is why 5 and 7 can be compared exactly.
        const ZgeTVector t = link->GetTransformMatrix().GetT();
        EXPECT_EQ(t[0], 5.0);
        EXPECT_EQ(t[2], 7.0);
        EXPECT_EQ(mScene->GetDeformerCount(ZVyxDeformer::eALL), 0);
    }
}

// "NbPoseNodes" never reaches past the blocks present and never past itself; a bind pose's
// "Local" is ignored; a bare node name gains "Model::", a name holding it anywhere is kept; a
// pose of another type is skipped.
TEST_F(DeformerRecordRead, PoseNodes)
{
    // The number of entries is the smaller of the announced and the present count, and never below
    // zero: 3 announced with 2 blocks gives 2, 3 with 4 blocks gives 3, and the largest int with 1
    // block gives 1. With -5 the pose is still made, but it is empty.
    struct Row
    {
        const char* type;
        int announced;
        int blocks;
        int expected; // -1: no pose
    } rows[] = {
        {"RestPose", 3, 2, 2},   {"RestPose", 3, 3, 3},  {"RestPose", 3, 4, 3},
        {"BindPose", 2, 2, 2},   {"RestPose", -5, 2, 0}, {"RestPose", 0x7fffffff, 1, 1},
        {"OtherPose", 1, 1, -1},
    };
    // One name for each block, so at most four blocks can be laid. The second holds "Model::" in
    // its middle and must come back untouched.
    const char* names[] = {"Hip", "Character::Model::Leg", "Foot", "Toe"};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.announced) + "/" +
                     std::to_string(row.blocks));
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                l.Definitions({"Pose"});
                l.Block("Objects", {},
                        [&]
                        {
                            l.Block("Pose", {"Pose::P", row.type},
                                    [&]
                                    {
                                        l.S("Type", {row.type});
                                        l.I("NbPoseNodes", {row.announced});
                                        for (int b = 0; b < row.blocks; ++b)
                                            l.Block("PoseNode", {},
                                                    [&]
                                                    {
                                                        l.S("Node", {names[b]});
                                                        // The scale of 2 is the same in all blocks, while
                                                        // the X translation is the block's own number, so a
                                                        // matrix read back tells which block it came from.
                                                        l.D("Matrix", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0,
                                                                       double(b), 0, 0, 1});
                                                        // Laid in every block, the bind pose's included, so
                                                        // that the bind row really tests that the field is
                                                        // ignored there.
                                                        l.I("Local", {1});
                                                    });
                                    });
                        });
            }))
            << mReader->GetStatusText();
        // A pose of an unknown type is no error: the reading above succeeded, and the scene simply
        // holds no pose.
        if (row.expected < 0)
        {
            EXPECT_EQ(mScene->GetPoseCount(), 0);
            continue;
        }
        ASSERT_EQ(mScene->GetPoseCount(), 1);
        ZVyxPose* pose = mScene->GetPose(0);
        EXPECT_STREQ(pose->GetName(), "Pose::P");
        ASSERT_EQ(pose->GetCount(), row.expected);
        for (int e = 0; e < row.expected; ++e)
        {
            // Entry 1 is the name that already holds the prefix in its middle; the other names are
            // bare and gain it in front.
            EXPECT_EQ(std::string(pose->GetNodeName(e)),
                      e == 1 ? names[1] : "Model::" + std::string(names[e]));
            EXPECT_EQ(pose->IsLocalMatrix(e), !pose->IsBindPose());
            // Row 3, column 0 is the X translation, which was laid as the block's number, so this
            // proves that the entries keep the order of the blocks.
            EXPECT_EQ(pose->GetMatrix(e).Get(3, 0), double(e));
            EXPECT_EQ(pose->GetMatrix(e).Get(1, 1), 2.0);
        }
    }
}

namespace
{
// Translation, rotation and scaling vectors compared to what they were worked out to be.
void ExpectTrs(const ZgeAffineMatrix& m, std::vector<double> t, std::vector<double> r, const char* what)
{
    const ZgeTVector mt = m.GetT(), mr = m.GetR(), ms = m.GetS();
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(mt[k], t[k], 1e-9) << what << " T" << k;
        EXPECT_NEAR(mr[k], r[k], 1e-9) << what << " R" << k;
        // The scale is no parameter because the matrices laid for these checks have none: bone and
        // relative matrices are built with unit scale, so their products must have it too.
        EXPECT_NEAR(ms[k], 1.0, 1e-9) << what << " S" << k;
    }
}
} // namespace

// "Link" records inside a VYX 6 geometry block (of a mesh or a patch of four points) are read as
// the VYX 5 reader reads them: the bone found by name, the matrices made absolute (the bone turned
// 90 degrees about Z and moved 10 along X: a transform 1 along X relative to it lies at 10, 1,
// 0), the points past the geometry dropped (boundary: 3 kept, 4 dropped), a link to a missing
// model (or to a bone's name in other letters) removed, nothing read without option 4.
TEST_F(DeformerRecordRead, LinkRecordsInsideAGeometryBlock)
{
    // One "Link" record as laid and what should come of it. The warnings list is the complete
    // expected output, so an empty list means that the row must read without any warning.
    struct Row
    {
        const char* kind;
        const char* bone;
        std::vector<int> indexes;
        bool deformers;
        int links;
        std::vector<int> kept;
        std::vector<std::string> warnings;
    } const rows[] = {
        {"Mesh", "Model::Bone", {0, 3}, true, 1, {0, 3}, {}},
        {"Patch", "Model::Bone", {3, 0}, true, 1, {3, 0}, {}},
        {"Mesh", "Bone", {3, 4}, true, 1, {3}, {"Point indices past the geometry dropped: Model::Body"}},
        {"Patch", "Bone", {4, 1}, true, 1, {1}, {"Point indices past the geometry dropped: Model::Body"}},
        {"Mesh", "Model::Nowhere", {1}, true, 0, {}, {"Link to a missing model removed: Model::Nowhere"}},
        // Bone names match exactly, letter case included, as in the VYX 5 reader.
        {"Mesh", "Model::BONE", {1}, true, 0, {}, {"Link to a missing model removed: Model::BONE"}},
        {"Patch", "bone", {1}, true, 0, {}, {"Link to a missing model removed: bone"}},
        {"Patch", "Model::Bone", {1}, false, 0, {}, {}},
    };
    const ZgeAffineMatrix bone(ZgeTVector(10, 0, 0, 1), ZgeTVector(0, 0, 90, 1), ZgeTVector(1, 1, 1, 1));
    std::vector<double> boneValues(bone.mData, bone.mData + 16);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.kind) + " " + row.bone + " " + std::to_string(row.indexes.back()));
        mScene = mManager->CreateScene();
        // Set in every row and not only where it is off, because the options object is shared by
        // all rows and would otherwise keep the value of the row before.
        mOptions->SetOption(ZStreamOptionsVyx::eDeformers, row.deformers);
        const std::vector<double> weights{0.25, 0.75};
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                l.Definitions({"Model"});
                l.Block("Objects", {},
                        [&]
                        {
                            l.Block("Model", {"Model::Body", row.kind},
                                    [&]
                                    {
                                        // Both kinds end up with four points, the patch as a grid
                                        // of 2 by 2. Index 3 is therefore the last valid one and 4
                                        // the first past the end for either geometry.
                                        if (std::string(row.kind) == "Mesh")
                                            l.D("Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                                        else
                                        {
                                            l.S("PatchType", {"Linear", "Linear"});
                                            l.I("Dimensions", {2, 2});
                                            l.D("Points", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
                                        }
                                        l.Block("Link", {row.bone},
                                                [&]
                                                {
                                                    l.S("Mode", {"Additive"});
                                                    l.S("UserData", {"id", "data"});
                                                    l.Values("Indexes", row.indexes);
                                                    l.Values("Weights", weights);
                                                    // Relative to the bone this moves by 1 along X. The
                                                    // bone's 90 degree turn about Z makes that (0, 1,
                                                    // 0), and its own position adds 10 along X, hence
                                                    // the expected (10, 1, 0).
                                                    l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
                                                    l.Values("TransformLink", boneValues);
                                                    l.Block("AssociateModel", {"Model::Helper"},
                                                            [&] {
                                                                // Moves by 2 along Y relative to the bone. The turn
                                                                // makes that (-2, 0, 0), and adding the bone's
                                                                // position gives the expected (8, 0, 0).
                                                                l.D("Transform", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                                                                  0, 0, 2, 0, 1});
                                                            });
                                                    // Unlike the two matrices before it, this one is
                                                    // expected back exactly as laid, at (4, 5, 6)
                                                    // without a turn: it is not relative to the bone.
                                                    l.D("TransformParent",
                                                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
                                                });
                                    });
                            // The bone and the helper follow the body whose link names them, so
                            // neither exists yet when the link is read and the names can be
                            // resolved only later.
                            l.Block("Model", {"Model::Bone", "Limb"}, [] {});
                            l.Block("Model", {"Model::Helper", "Null"}, [] {});
                        });
                l.Block("Connections", {},
                        [&]
                        {
                            // The three models hang directly under the scene, and no connection
                            // ties the bone to the body. The name in the "Link" record is all that
                            // binds them.
                            for (const char* name : {"Model::Body", "Model::Bone", "Model::Helper"})
                                l.S("Connect", {"OO", name, "Model::Scene"});
                        });
            }))
            << mReader->GetStatusText();
        std::vector<std::string> warnings;
        for (int i = 0; i < mReader->GetWarningCount(); ++i)
            warnings.push_back(mReader->GetWarning(i));
        // Compares the whole list, so a surplus warning fails the row as much as a missing or
        // differently worded one.
        EXPECT_EQ(warnings, row.warnings);
        ZVyxGeometry* geometry = GetGeometryOf(Node("Model::Body"));
        ASSERT_NE(geometry, nullptr);
        ASSERT_EQ(geometry->GetControlPointCount(), 4);
        ASSERT_EQ(geometry->GetLinkCount(), row.links);
        if (row.links == 0) continue;
        ZVyxLink* link = geometry->GetLink(0);
        // Holds for rows that lay the bare "Bone" as well: the lookup has to lead to the same node
        // as the full name.
        EXPECT_EQ(link->GetLink(), Node("Model::Bone"));
        EXPECT_EQ(link->GetAssociateModel(), Node("Model::Helper"));
        EXPECT_EQ(link->GetLinkMode(), ZVyxLink::eADDITIVE);
        // A link whose points were cut keeps its user data, as the scene model does.
        EXPECT_STREQ(link->GetUserDataID().Buffer(), "id");
        EXPECT_STREQ(link->GetUserData().Buffer(), "data");
        const std::vector<int> indices(link->GetControlPointIndices(),
                                       link->GetControlPointIndices() + link->GetControlPointIndicesCount());
        EXPECT_EQ(indices, row.kept);
        for (size_t k = 0; k < row.kept.size(); ++k)
        {
            // Finds where the kept point stood in the laid list, since its weight stood at the
            // same place. Of points 4 and 1 only 1 is kept, which was second, so it must carry
            // 0.75 and not 0.25.
            const auto laid = std::find(row.indexes.begin(), row.indexes.end(), row.kept[k]);
            EXPECT_EQ(link->GetControlPointWeights()[k], weights[size_t(laid - row.indexes.begin())]);
        }
        // The bone's matrix is stored absolute and needs no conversion, so the tolerance can be
        // much tighter than for the matrices below.
        ExpectSameMatrix(link->GetTransformLinkMatrix().mData, bone.mData, 1e-12, "TransformLink");
        ExpectTrs(link->GetTransformMatrix(), {10, 1, 0}, {0, 0, 90}, "Transform");
        ExpectTrs(link->GetTransformAssociateModelMatrix(), {8, 0, 0}, {0, 0, 90}, "AssociateModel");
        EXPECT_TRUE(link->IsTransformParentSet());
        ExpectTrs(link->GetTransformParentMatrix(), {4, 5, 6}, {0, 0, 0}, "TransformParent");
    }
}
