/*
 * Checks the frame of a COLLADA document: asset data, the node tree with its transforms and ids,
 * warnings, failure handling, the log and look-at marks. Tests build a scene in the fixture and
 * write it, then query the file by XPath or read it back into a second scene and compare world
 * positions. Two rules return throughout: what the file needs, such as escaped ids or turned
 * lights, must not change the scene itself, and a failed write must leave an existing file as it
 * was. Tests of failures and of the log drive the writer directly, because they need its status
 * codes or its lifetime.
 */
#include "sdk/formats/collada/ZVyxWriterCollada.h"

#include "platform/Folders.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
class ColladaFrame : public vyxtest::ColladaWriterFixture
{
};

TEST_F(ColladaFrame, EmptySceneWritesAssetAndAnEmptyScene)
{
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    // The asset, the scene and the mark of escaped names after it.
    EXPECT_EQ(Count("/c:COLLADA/*"), 3u);
    EXPECT_EQ(Count("/c:COLLADA/c:extra[last()]/c:technique[@profile='VYX']/c:escaped_names"), 1u);
    EXPECT_EQ(Count("/c:COLLADA/c:scene/*"), 0u);
    EXPECT_EQ(Text("/c:COLLADA/@version"), "1.4.0");
    // The expected creation time is a constant, so the write must not take it from the running
    // clock.
    EXPECT_EQ(Text("//c:asset/c:created"), "2026-01-01T00:00:00Z");
    EXPECT_EQ(Text("//c:asset/c:up_axis"), "Y_UP");
    EXPECT_EQ(Text("//c:contributor/c:authoring_tool"), "VYX COLLADA exporter");
}

TEST_F(ColladaFrame, SceneInformationFollowsTheSchemaOrder)
{
    ZVyxSceneInfo* info = mManager->CreateSceneInfo();
    info->mAuthor = "Ann";
    info->mTitle = "T";
    info->mSubject = "S";
    info->mKeywords = "K";
    info->mRevision = "R";
    info->mComment = "C";
    mScene->SetSceneInfo(info);
    AddNode("Box");
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:contributor/c:author"), "Ann");
    EXPECT_EQ(Text("//c:contributor/c:comments"), "C");
    // A union query returns its elements in document order, whatever the order of its parts, so
    // the comparison below tests the order in the file. The fields were set in a different order
    // above.
    const std::vector<std::string> texts = Texts("//c:asset/c:keywords | //c:asset/c:revision | //c:asset/c:subject | //c:asset/c:title");
    EXPECT_EQ(texts, (std::vector<std::string>{"K", "R", "S", "T"}));
}

// One node to be written and the transform elements expected for it. A field left at its neutral
// value, one for the scaling and zero for the rest, must produce no element.
struct TransformCase
{
    const char* name;
    ZgeTVector translation, rotation, scaling, rotationPivot, preRotation;
    bool keyedTranslation;
    std::vector<std::string> expected; // sid=text of every transform element in order
};

TEST_F(ColladaFrame, TransformElementsInTheirOrder)
{
    const ZgeTVector zero(0, 0, 0, 0), one(1, 1, 1, 0);
    // Tiny shows that a shift of 1e-7 counts as none, and Keyed that a zero translation is written
    // all the same when its curve has a key. Pivoted shows the order: the elements multiply from
    // the first to the last, so the move to the pivot (0, 1, 0) stands before the rotations and
    // its inverse after them, while the scale comes last, outside the pivot pair.
    const TransformCase cases[] = {
        {"Plain", zero, zero, one, zero, zero, false, {}},
        {"Turned", zero, ZgeTVector(0, 0, 45, 0), one, zero, zero, false, {"rotateZ=0 0 1 45.000000"}},
        {"Tiny", ZgeTVector(1e-7, 0, 0, 0), zero, one, zero, zero, false, {}},
        {"Keyed", zero, zero, one, zero, zero, true, {"translate=0.000000 0.000000 0.000000"}},
        {"Pivoted", ZgeTVector(1, 2, 3, 0), ZgeTVector(10, 0, 0, 0), ZgeTVector(2, 2, 2, 0), ZgeTVector(0, 1, 0, 0),
         ZgeTVector(0, 30, 0, 0), false,
         {"translate=1.000000 2.000000 3.000000", "rotatePivot=0.000000 1.000000 0.000000",
          "jointOrientY=0 1 0 30.000000", "rotateX=1 0 0 10.000000", "rotatePivotInverse=0.000000 -1.000000 0.000000",
          "scale=2.000000 2.000000 2.000000"}},
    };
    for (const TransformCase& c : cases)
    {
        ZVyxNode* node = AddNode(c.name);
        node->SetDefaultLclTranslation(c.translation);
        node->SetDefaultLclRotation(c.rotation);
        node->SetDefaultLclScaling(c.scaling);
        node->SetRotationPivot(0, c.rotationPivot);
        node->SetPreRotation(0, c.preRotation);
        if (c.keyedTranslation) vyxtest::AddKey(node->GetCurrentTakeNode()->GetLclTranslationX(), 0.0, 0.0f);
    }
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    for (const TransformCase& c : cases)
    {
        const std::string node = std::string("//c:node[@id='") + c.name + "']";
        std::vector<std::string> written;
        const std::vector<std::string> sids = Texts(node + "/*[@sid]/@sid");
        const std::vector<std::string> texts = Texts(node + "/*[@sid]");
        // Both queries select the same elements in document order, so entry i of one list belongs
        // to entry i of the other.
        for (size_t i = 0; i < sids.size(); ++i) written.push_back(sids[i] + "=" + texts[i]);
        EXPECT_EQ(written, c.expected) << c.name;
    }
}

// The world points of the node's mesh.
std::vector<ZgeTVector> WorldPoints(ZVyxNode* node)
{
    std::vector<ZgeTVector> points;
    // The cast is unchecked, so the node must exist and carry a mesh or nothing. Without an
    // attribute the loop does not run and the list stays empty, which callers catch by asserting
    // the size.
    ZVyxMesh* mesh = static_cast<ZVyxMesh*>(node->GetNodeAttribute());
    for (int v = 0; mesh && v < mesh->GetControlPointCount(); ++v)
        points.push_back(node->GetGlobalFromDefaultTake(0).TransformPoint(mesh->GetControlPoints()[v]));
    return points;
}

TEST_F(ColladaFrame, NodesStandWhereTheSceneHasThemWhateverTheirInheritance)
{
    // Under a parent scaled (2, 1, 1): a child turned 30 degrees of each inheritance type, each
    // with a triangle (our reader puts a leaf's shear into its points).
    struct Case
    {
        const char* parent;
        const char* child;
        int inherit;
        bool matrix; // no translate, rotate and scale can say it
    };
    // COLLADA multiplies a node's transform straight onto its parent's. Type 1 agrees with that,
    // so its rotate element is enough; types 0 and 2 need a local transform that has shear in it,
    // which takes a matrix.
    const Case cases[] = {{"WideA", "TurnedA", 0, true}, {"WideB", "TurnedB", 1, false}, {"WideC", "TurnedC", 2, true}};
    std::vector<std::string> meshes;
    for (const Case& c : cases)
    {
        ZVyxNode* parent = AddNode(c.parent);
        // The scaling has to be uneven: with the same factor on all axes a turned child would show
        // no shear and the three types could not be told apart this way.
        parent->SetDefaultLclScaling(ZgeTVector(2, 1, 1));
        parent->SetDefaultLclTranslation(ZgeTVector(0, 0, 5));
        ZVyxNode* child = AddNode(c.child, parent);
        child->SetDefaultLclRotation(ZgeTVector(0, 0, 30));
        child->SetTransformInheritType(c.inherit);
        child->SetNodeAttribute(MakeUnitTriangle());
        meshes.push_back(c.child);
    }
    // A camera that leaves out its parent's own (uniform) scaling: its matrix holds the turn to
    // COLLADA's view axis that the reader takes off again.
    ZVyxNode* big = AddNode("Big");
    big->SetDefaultLclScaling(ZgeTVector(2, 2, 2));
    ZVyxNode* camera = AddNode("Lens", big);
    camera->SetNodeAttribute(mManager->CreateCamera());
    camera->SetDefaultLclRotation(ZgeTVector(0, 0, 30));
    camera->SetDefaultLclTranslation(ZgeTVector(1, 0, 0));
    camera->SetTransformInheritType(2);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Count("//c:node[@id='Lens']/c:matrix"), 1u);
    for (const Case& c : cases)
        EXPECT_EQ(Count(std::string("//c:node[@id='") + c.child + "']/c:matrix"), c.matrix ? 1u : 0u) << c.child;
    ASSERT_TRUE(ReadBack()) << mStatusText;
    for (const std::string& name : meshes)
    {
        SCOPED_TRACE(name);
        const std::vector<ZgeTVector> want = WorldPoints(mScene->GetRootNode()->FindChild(name.c_str(), true));
        ZVyxNode* read = mRead->GetRootNode()->FindChild(name.c_str(), true);
        // WorldPoints uses the node without a check, so a missing one has to end the test here.
        ASSERT_NE(read, nullptr);
        const std::vector<ZgeTVector> got = WorldPoints(read);
        ASSERT_EQ(got.size(), 3u);
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[v][k], want[v][k], 1e-6) << v << " " << k;
    }
    ZVyxNode* lens = mRead->GetRootNode()->FindChild("Lens", true);
    ASSERT_NE(lens, nullptr);
    // A camera has no points to compare, so all 16 numbers of its global matrix are.
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(lens->GetGlobalFromDefaultTake(0).mData[k], camera->GetGlobalFromDefaultTake(0).mData[k], 1e-6) << k;
}

TEST_F(ColladaFrame, AKeyedNodeThatNoElementsCanPlaceKeepsItsChannelsAndSaysSo)
{
    ZVyxNode* parent = AddNode("Wide");
    parent->SetDefaultLclScaling(ZgeTVector(2, 1, 1));
    ZVyxNode* child = AddNode("Keyed", parent);
    child->SetDefaultLclRotation(ZgeTVector(0, 0, 30));
    // A single key is enough to make the rotation a keyed one. Its value equals the default
    // rotation, so the node has the same pose in the take and outside it.
    vyxtest::AddKey(child->GetCurrentTakeNode()->GetLclRotationZ(), 0.0, 30.0f);
    // Below it, a node the file places from where the keyed node stands in the file.
    ZVyxNode* tip = AddNode("Tip", child);
    tip->SetDefaultLclTranslation(ZgeTVector(1, 0, 0));
    tip->SetNodeAttribute(MakeUnitTriangle());
    ASSERT_TRUE(WriteScene());
    // A matrix would place the node exactly but leave the channel without a rotateZ to drive, so
    // the elements win and the message counted below tells of the loss.
    EXPECT_EQ(Count("//c:node[@id='Keyed']/c:matrix"), 0u);
    EXPECT_EQ(Text("//c:node[@id='Keyed']/c:rotate/@sid"), "rotateZ");
    // Tip's matrix is worked out from where the file puts Keyed, not from where the scene has it.
    // This takes up the parent's error, and the points of Tip still match the scene below.
    EXPECT_EQ(Count("//c:node[@id='Tip']/c:matrix"), 1u);
    EXPECT_EQ(mMessageCount, 1);
    ASSERT_TRUE(ReadBack()) << mStatusText;
    const std::vector<ZgeTVector> want = WorldPoints(tip);
    const std::vector<ZgeTVector> got = WorldPoints(mRead->GetRootNode()->FindChild("Tip", true));
    ASSERT_EQ(got.size(), 3u);
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[v][k], want[v][k], 1e-6) << v << " " << k;
}

TEST_F(ColladaFrame, ATexturedMaterialKeepsItsNameAndColourAndTheTakeItsName)
{
    // A texture as a caller makes it (its material mode left as it is) over a material of its own
    // colour, and keys in the take "Walk".
    ZVyxMesh* mesh = AddCube("Box");
    AddUVs(mesh, 0, "map1");
    ZVyxMaterial* paint = mManager->CreateMaterial("Red paint");
    paint->SetDiffuse(ZgeRGBVector(0.9, 0.1, 0.2));
    ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
    materials->SetMappingMode(eALL_SAME);
    // The index array chooses from the direct array; with one entry for the whole mesh, index 0
    // means the paint everywhere.
    materials->SetReferenceMode(eINDEX_TO_DIRECT);
    materials->GetDirectArray().Add(paint);
    materials->GetIndexArray().Add(0);
    ZVyxTexture* wood = mManager->CreateTexture("wood");
    wood->SetFileName("maps/wood.png");
    ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
    textures->SetMappingMode(eALL_SAME);
    textures->SetReferenceMode(eDIRECT);
    textures->GetDirectArray().Add(wood);
    // The take must be current before the keys are added, since they go to the current take node.
    ASSERT_TRUE(mScene->CreateTake("Walk") && mScene->SetCurrentTake("Walk"));
    ZVyxNode* box = mScene->GetRootNode()->FindChild("Box", true);
    vyxtest::AddKey(box->GetCurrentTakeNode()->GetLclTranslationX(), 0.0, 0.0f);
    vyxtest::AddKey(box->GetCurrentTakeNode()->GetLclTranslationX(), 1.0, 5.0f);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    ASSERT_TRUE(ReadBack()) << mStatusText;
    ZVyxMesh* read = mRead->GetRootNode()->FindChild("Box", true)->GetMesh();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetLayer(0)->GetMaterials(), nullptr);
    ZVyxMaterial* material = read->GetLayer(0)->GetMaterials()->GetDirectArray().GetAt(0);
    // The blank is escaped in the document, so this shows that the reader turns the id back into
    // the name.
    EXPECT_STREQ(material->GetNameWithoutPrefix().Buffer(), "Red paint");
    ZgeRGBVector diffuse;
    material->GetDiffuse(diffuse);
    // In the document a texture takes the place of the diffuse colour, so the paint's own colour
    // has to get through in spite of it.
    EXPECT_NEAR(diffuse[0], 0.9, 1e-6);
    EXPECT_NEAR(diffuse[1], 0.1, 1e-6);
    EXPECT_NEAR(diffuse[2], 0.2, 1e-6);
    ASSERT_NE(read->GetLayer(0)->GetTextures(), nullptr);
    EXPECT_STREQ(read->GetLayer(0)->GetTextures()->GetDirectArray().GetAt(0)->GetNameWithoutPrefix().Buffer(), "wood");
    EXPECT_STREQ(mRead->GetCurrentTakeName(), "Walk");
    ZVyxNode* readBox = mRead->GetRootNode()->FindChild("Box", true);
    // The second key is at 1 second with the value 5; a lost or wrongly selected take would leave
    // the box at 0.
    EXPECT_NEAR(readBox->GetGlobalFromCurrentTake(vyxtest::Seconds(1.0)).GetT()[0], 5.0, 1e-6);
}

TEST_F(ColladaFrame, NodeKindsAndWarnings)
{
    ZVyxNode* null = AddNode("Empty");
    null->SetNodeAttribute(mManager->CreateNull());
    ZVyxNode* bone = AddNode("Bone");
    bone->SetNodeAttribute(mManager->CreateSkeleton());
    AddNode("Child", bone);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    EXPECT_EQ(Text("//c:node[@id='Bone']/@type"), "JOINT");
    EXPECT_EQ(Text("//c:node[@id='Bone']/c:node/@id"), "Child");
    // The one message is for the null; neither the bone nor the child without an attribute may add
    // another.
    EXPECT_EQ(mMessageCount, 1);
}

TEST_F(ColladaFrame, NamesBecomeUniqueValidIds)
{
    const char* names[] = {"my box", "1st", "Box", "BoxController", "a-b", "Box"};
    // The order of the names counts, as the first node to ask for an id keeps it and later ones
    // get a suffix.
    for (const char* name : names) AddNode(name);
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    // A character an id may not have here becomes its hexadecimal code, also a digit at the start:
    // "1st" gives _x0031_st and "a-b" gives a_x002D_b. BoxController gets a suffix although no
    // other node has that name, because Box claims it for the controller it could have. The second
    // Box becomes Box_1.
    EXPECT_EQ(Texts("//c:visual_scene/c:node/@id"),
              (std::vector<std::string>{"my_x0020_box", "_x0031_st", "Box", "BoxController_1", "a_x002D_b", "Box_1"}));
    // The scene keeps its own names.
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetNameWithoutPrefix().Buffer(), "my box");
}

TEST_F(ColladaFrame, LightsAndCamerasTurnInTheDocumentOnly)
{
    ZVyxNode* spot = AddNode("Spot");
    ZVyxLight* light = mManager->CreateLight();
    light->SetLightType(2);
    spot->SetNodeAttribute(light);
    // Two writes of the same scene: if the turn were stored in the node, the second would add
    // another 90 degrees.
    for (int pass = 0; pass < 2; ++pass)
    {
        ASSERT_TRUE(WriteScene());
        EXPECT_EQ(Text("//c:node[@id='Spot']/c:rotate[@sid='post-rotationX']"), "1 0 0 90.000000") << pass;
    }
    const ZgeTVector post = spot->GetPostRotation(0);
    EXPECT_EQ(post[0], 0.0);
}

TEST_F(ColladaFrame, SameSceneSameBytes)
{
    AddNode("Box")->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 0));
    // The two files have different names but must agree to the byte, so nothing in them may depend
    // on the file name or on an earlier write.
    ASSERT_TRUE(WriteScene("a.dae"));
    ASSERT_TRUE(WriteScene("b.dae"));
    const std::string a = vyxtest::Slurp(PathOf("a.dae"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, vyxtest::Slurp(PathOf("b.dae")));
}

TEST_F(ColladaFrame, FailuresLeaveTheOldFile)
{
    const std::string path = PathOf("old.dae");
    vyxtest::Spill(path, "old");
    {
        // The inner scope ends the writer before the file is looked at, so whatever its destructor
        // does to the file is covered by the check.
        ZVyxWriterCollada writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        // Creating the file has succeeded by now, yet the old content has to survive: opening must
        // not truncate it.
        EXPECT_FALSE(writer.Write(mScene, nullptr));
        EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
        EXPECT_TRUE(writer.FileClose());
    }
    EXPECT_EQ(vyxtest::Slurp(path), "old");

    // The last step of a write is made to fail, the rename that puts the finished file in place of
    // the old one. The document has been produced by then, so this tests that the old file is not
    // touched earlier.
    vyxplatform::SetAtomicRenameFunction([](const char*, const char*) { return -1; });
    {
        ZVyxWriterCollada writer(mManager);
        ZStreamOptions* options = writer.GetWriteOptions();
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        EXPECT_FALSE(writer.Write(mScene, options));
        EXPECT_NE(writer.GetStatusCode(), 0);
        // The options come from the writer but are destroyed by the caller, here after a failed
        // write as well.
        options->Destroy();
    }
    // The replacement applies to the whole process, so the real rename must be back before
    // anything else is written.
    vyxplatform::SetAtomicRenameFunction(nullptr);
    EXPECT_EQ(vyxtest::Slurp(path), "old");

    ZVyxWriterCollada writer(mManager);
    // old.dae is a regular file, so a path that uses it as a folder cannot be opened.
    EXPECT_FALSE(writer.FileCreate((PathOf("old.dae") + "/inside.dae").c_str()));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
}

TEST_F(ColladaFrame, AMissingFolderIsRefusedNotMade)
{
    ZVyxWriterCollada writer(mManager);
    EXPECT_FALSE(writer.FileCreate(PathOf("no/such/scene.dae").c_str()));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eFileNotOpened);
    struct stat st = {};
    // Even the first missing folder of the path must not have been made.
    EXPECT_NE(stat(PathOf("no").c_str(), &st), 0);
}

TEST_F(ColladaFrame, LogIsPrivate)
{
    {
        ZVyxWriterCollada writer(mManager);
        // A null gives a warning, and with it a log to look at.
        AddNode("N")->SetNodeAttribute(mManager->CreateNull());
        ZStreamOptions* options = writer.GetWriteOptions();
        ASSERT_TRUE(writer.FileCreate(PathOf("n.dae").c_str()));
        ASSERT_TRUE(writer.Write(mScene, options));
        options->Destroy();
        // Capturing starts just before the writer goes out of scope, so the text read below is
        // what its destructor prints. The warning is echoed at the end, not while writing.
        testing::internal::CaptureStdout();
    }
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_NE(echoed.find("Warning: Null not supported by COLLADA. Node Model::N will lose"), std::string::npos);
    struct stat st = {};
    ASSERT_EQ(stat(PathOf("logs/log.txt").c_str(), &st), 0);
    // The mask drops the bits for the file type and leaves the permissions: the owner may read and
    // write, others nothing. The folder below needs the execute bit too, so that its owner can
    // enter it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(PathOf("logs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
} // namespace

namespace
{
// A target camera "Cam" aimed at "Cam.Target", a spot "Spot" (with a child) aimed at "Aim Point"
// under "Rig" (an escaped id), and a free camera "Free": the look-at marks, then the scene read back.
class ColladaLookAt : public vyxtest::ColladaWriterFixture
{
protected:
    void BuildAimedScene()
    {
        ZVyxNode* cam = AddNode("Cam");
        cam->SetNodeAttribute(mManager->CreateCamera());
        ZVyxNode* camTarget = AddNode("Cam.Target");
        camTarget->SetNodeAttribute(mManager->CreateNull());
        camTarget->SetDefaultLclTranslation(ZgeTVector(5, 0, 10));
        ZVyxNode* spot = AddNode("Spot");
        ZVyxLight* light = mManager->CreateLight();
        spot->SetNodeAttribute(light);
        light->SetLightType(2);
        AddNode("Spot Child", spot);
        // The inner call makes Rig first, then Aim Point is made under it, so the target is not a
        // child of the root.
        ZVyxNode* aim = AddNode("Aim Point", AddNode("Rig"));
        aim->SetDefaultLclTranslation(ZgeTVector(0, -3, 0));
        AddNode("Free")->SetNodeAttribute(mManager->CreateCamera());
        // A failed assertion here leaves this function alone; the calling test goes on to write
        // the scene without the aim.
        ASSERT_TRUE(cam->SetLookAtNode(camTarget));
        ASSERT_TRUE(spot->SetLookAtNode(aim));
    }
    // The name of the read node's target, "" for none.
    std::string TargetOf(const char* name) const
    {
        ZVyxNode* node = mRead ? mRead->GetRootNode()->FindChild(name, true) : nullptr;
        // A missing node gets a text of its own, as an empty string would look like a node that is
        // there but has no target.
        if (!node) return "<no node " + std::string(name) + ">";
        ZVyxNode* target = node->GetLookAtNode();
        return target ? target->GetNameWithoutPrefix().Buffer() : "";
    }
};

TEST_F(ColladaLookAt, TargetCameraAndSpotComeBackAimed)
{
    BuildAimedScene();
    ASSERT_TRUE(WriteScene());
    ExpectValid();
    // The mark follows the node's children, the schema's place for an extra.
    EXPECT_EQ(Text("//c:node[@id='Cam']/c:extra/c:technique[@profile='VYX']/c:look_at"), "Cam.Target");
    // The spot has a child node, so last() proves that the mark follows it. The mark holds the
    // escaped id of the target, not its name.
    EXPECT_EQ(Text("//c:node[@id='Spot']/*[last()]/c:technique[@profile='VYX']/c:look_at"), "Aim_x0020_Point");
    EXPECT_EQ(Count("//c:node[@id='Free']/c:extra"), 0u);
    ASSERT_TRUE(ReadBack()) << mStatusText;
    EXPECT_EQ(TargetOf("Cam"), "Cam.Target");
    EXPECT_EQ(TargetOf("Spot"), "Aim Point");
    EXPECT_EQ(TargetOf("Free"), "");
    EXPECT_EQ(TargetOf("Aim Point"), "");
    // Read as the mark it is, not as an unknown extra.
    EXPECT_EQ(AllMessages().find("Extra"), std::string::npos) << AllMessages();
    // The targets stand where they stood.
    ZVyxNode* aim = mRead->GetRootNode()->FindChild("Aim Point", true);
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->GetParent()->GetNameWithoutPrefix(), ZString("Rig"));
    EXPECT_NEAR(aim->GetDefaultLclTranslation()[1], -3.0, 1e-9);
}

TEST_F(ColladaLookAt, AMarkNamingNoNodeIsLeftOutWithAWarning)
{
    BuildAimedScene();
    ASSERT_TRUE(WriteScene());
    // The camera's mark names a node the document does not hold, the spot's names the spot.
    std::string text = vyxtest::Slurp(PathOf("scene.dae"));
    // The search text includes the opening tag, so the mark is changed and the node of the same id
    // is not. Gone is an id no node has, and Spot makes the light aim at itself.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<look_at>Cam.Target<", "<look_at>Gone<"},
                                   {"<look_at>Aim_x0020_Point<", "<look_at>Spot<"}})
    {
        const size_t at = text.find(from);
        // Replacing at a position that was not found would throw, so a mark written in another
        // form ends the test here.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    vyxtest::Spill(PathOf("scene.dae"), text);
    // A bad mark costs the node its aim but not the document: reading still succeeds.
    ASSERT_TRUE(ReadBack()) << mStatusText;
    EXPECT_EQ(TargetOf("Cam"), "");
    EXPECT_EQ(TargetOf("Spot"), "");
    // The warning gives the node and the id it looked for, enough to find the mark in the file.
    EXPECT_NE(AllMessages().find("node Cam aims at the node \"Gone\", which the document does not hold"), std::string::npos)
        << AllMessages();
    EXPECT_NE(AllMessages().find("node Spot aims at itself"), std::string::npos) << AllMessages();
    // The rest of the scene reads as before.
    EXPECT_NE(mRead->GetRootNode()->FindChild("Cam.Target", true), nullptr);
}
} // namespace
