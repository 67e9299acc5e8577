// A scene exported as VYX 5 (binary and ASCII) and imported back equals the same scene exported
// as VYX 6 and imported back, on everything a version-5 file holds; the export leaves the scene
// as it was.
#include "tests/support/CharacterClasses.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZCharacterPropertyValues.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxControlSet.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Sets up one scene, sends it through the exporter and the importer, and compares what comes back
// with a VYX 6 round trip or with values set by hand. ThroughRow does the trip; its row picks the
// format, where 0 is VYX 6, 3 is VYX 5 binary and 4 is VYX 5 ASCII. A test first changes mScene,
// then loops over the rows, and ExpectSameNodes walks two node trees side by side. Nodes are
// reached by their place under the root, so the tests depend on the order in which SetUp adds
// them.
class Vyx5RoundTrip : public vyxtest::CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        ZVyxNode* root = mScene->GetRootNode();
        // The root's children are Body 0, Target 1, Shot 2 and Tri 3, with Hand under Body and
        // Lamp under Target. The tests use these places as numbers, so a new node belongs after
        // Tri; tests that add their own count on from 4.
        ZVyxNode* body = Add(root, "Body");
        ZVyxNull* null = mManager->CreateNull();
        null->SetSize(50.0);
        body->SetNodeAttribute(null);
        // These numbers are exact in binary and short in decimal, so they can be compared for
        // equality after a text file too.
        body->SetDefaultLclTranslation(ZgeTVector(1.5, -2.0, 3.25, 0.0));
        body->SetDefaultLclRotation(ZgeTVector(10.0, 20.0, 30.0, 0.0));
        body->SetDefaultLclScaling(ZgeTVector(1.0, 2.0, 1.0, 0.0));
        body->SetShadingMode(4);
        body->mCullingMode = 2;
        ZVyxNode* hand = Add(body, "Hand");
        hand->SetVisibility(false);
        ZVyxSkeleton* bone = mManager->CreateSkeleton();
        bone->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
        bone->SetSize(7.0);
        bone->SetLimbNodeColor(ZVyxColor(0.25, 0.5, 1.0, 1.0));
        hand->SetNodeAttribute(bone);
        ZVyxNode* target = Add(root, "Target");
        target->SetNodeAttribute(mManager->CreateNull());
        // Body looks at a node that comes after it in the tree, and its up vector is its own
        // child. The reader therefore has to resolve names of nodes that stand later in the order.
        EXPECT_TRUE(body->SetLookAtNode(target));
        EXPECT_TRUE(body->SetUpVectorNode(hand));
        body->SetPostTargetRotation(ZgeTVector(0.0, 0.0, 90.0, 0.0));
        ZVyxNode* lamp = Add(target, "Lamp");
        auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager));
        light->SetLightType(2);
        light->SetCastLightOnObject(false);
        lamp->SetNodeAttribute(light);
        Add(root, "Shot")->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));

        ZVyxMesh* mesh = mManager->CreateMesh();
        Add(root, "Tri")->SetNodeAttribute(mesh);
        EXPECT_TRUE(mesh->InitControlPoints(4));
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i & 1, i >> 1, 0.5 * i, 0.0);
        // Two triangles that share the edge from 0 to 2, which makes six polygon corners over four
        // points.
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int p = 0; p < 2; ++p)
        {
            // The last argument is the polygon's group, so polygon 1 is in group 1; the first test
            // checks this after reading.
            mesh->BeginPolygon(-1, -1, p);
            for (int v : corners[p])
                mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        mesh->InitNormals(4);
        // Even points get the normal (0,0,1) and odd ones (0,1,0), so normals that slip by one
        // place do not compare equal.
        for (int i = 0; i < 4; ++i)
            mesh->GetNormals()[i] = ZgeTVector(0.0, i % 2 ? 1.0 : 0.0, i % 2 ? 0.0 : 1.0, 0.0);
        ZVyxLayerElementColor* colors = mesh->GetLayer(0)->SetVertexColors(new ZVyxLayerElementColor);
        colors->SetMappingMode(eBY_POLYGON_VERTEX);
        colors->SetReferenceMode(eDIRECT);
        // One color for each of the six corners, with red going up by a sixth. Corner 3 has
        // exactly 0.5, which the first test checks by hand; 1/6 has no short decimal form, so
        // ExpectSameNodes allows a small difference.
        for (int i = 0; i < 6; ++i)
            colors->GetDirectArray().Add(ZgeRGBAVector(i / 6.0, 0.5, 1.0, 1.0));
    }
    ZVyxNode* Add(ZVyxNode* parent, const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
    // Exported through the row and imported back into a new scene.
    ZVyxScene* ThroughRow(int row, const char* name)
    {
        const std::string path = mHome.Path() + "/" + name;
        ZVyxExporter exporter(mManager);
        exporter.SetFileFormat(row);
        // These checks are EXPECT and not ASSERT because the function returns a scene, and a
        // Google Test ASSERT works only in a function returning void. After a failure the caller
        // still gets a scene, perhaps an empty one, so callers check pointers before they use
        // them.
        EXPECT_TRUE(exporter.Initialize(path.c_str()));
        EXPECT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
        // A new scene for each trip, made by mManager. The tests that make many trips destroy it
        // themselves when they are done with it.
        ZVyxScene* back = mManager->CreateScene();
        ZVyxImporter importer(mManager);
        EXPECT_TRUE(importer.Initialize(path.c_str())) << importer.GetStatusText();
        EXPECT_TRUE(importer.Import(back)) << importer.GetStatusText();
        return back;
    }
    vyxtest::TempHome mHome;
    ZVyxScene* mScene = nullptr;
};

// Gives a missing node a text of its own, so two missing links compare equal and a link lost on
// one side shows up as "(none)" in the message.
std::string NameOf(const ZVyxNode* node)
{
    return node ? node->GetName() : "(none)";
}

// Every element a version-5 file holds, node by node in child order.
void ExpectSameNodes(ZVyxNode* a, ZVyxNode* b)
{
    // The traces pile up through the recursion, so a failure deep in the tree is reported with the
    // names of all the nodes above it.
    SCOPED_TRACE(NameOf(a));
    // An ASSERT ends only the current call: the subtree below this node is skipped, while the
    // caller goes on with the next child.
    ASSERT_EQ(NameOf(a), NameOf(b));
    EXPECT_EQ(a->GetVisibility(), b->GetVisibility());
    EXPECT_EQ(a->GetShadingMode(), b->GetShadingMode());
    EXPECT_EQ(a->mCullingMode, b->mCullingMode);
    EXPECT_EQ(a->GetMultiLayer(), b->GetMultiLayer());
    EXPECT_EQ(a->GetMultiTake(), b->GetMultiTake());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(a->GetDefaultLclTranslation()[k], b->GetDefaultLclTranslation()[k]);
        EXPECT_EQ(a->GetDefaultLclRotation()[k], b->GetDefaultLclRotation()[k]);
        EXPECT_EQ(a->GetDefaultLclScaling()[k], b->GetDefaultLclScaling()[k]);
    }
    EXPECT_EQ(NameOf(a->GetLookAtNode()), NameOf(b->GetLookAtNode()));
    EXPECT_EQ(NameOf(a->GetUpVectorNode()), NameOf(b->GetUpVectorNode()));
    ZVyxNodeAttribute* x = a->GetNodeAttribute();
    ZVyxNodeAttribute* y = b->GetNodeAttribute();
    // Compares whether the attributes are there, not the pointers, which belong to two scenes.
    // After this line a non-null x means that y is non-null too.
    ASSERT_EQ(x != nullptr, y != nullptr);
    if (x)
    {
        // With equal types, b's typed getters below give an object whenever a's do, which is why
        // they are used without a check for null.
        ASSERT_EQ(x->GetAttributeType(), y->GetAttributeType());
        if (a->GetNull()) { EXPECT_EQ(a->GetNull()->GetSize(), b->GetNull()->GetSize()); }
        if (ZVyxSkeleton* s = a->GetSkeleton())
        {
            EXPECT_EQ(s->GetSkeletonType(), b->GetSkeleton()->GetSkeletonType());
            EXPECT_EQ(s->GetSize(), b->GetSkeleton()->GetSize());
            EXPECT_EQ(s->GetLimbNodeColor().mBlue, b->GetSkeleton()->GetLimbNodeColor().mBlue);
        }
        if (ZVyxLight* l = a->GetLight())
        {
            EXPECT_EQ(l->GetLightType(), b->GetLight()->GetLightType());
            EXPECT_EQ(l->GetCastLightOnObject(), b->GetLight()->GetCastLightOnObject());
        }
        if (ZVyxMesh* m = a->GetMesh())
        {
            ZVyxMesh* n = b->GetMesh();
            ASSERT_EQ(m->GetControlPointCount(), n->GetControlPointCount());
            for (int i = 0; i < m->GetControlPointCount(); ++i)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(m->GetControlPoints()[i][k], n->GetControlPoints()[i][k]);
            ASSERT_EQ(m->GetPolygonVertexCount(), n->GetPolygonVertexCount());
            for (int i = 0; i < m->GetPolygonVertexCount(); ++i)
                EXPECT_EQ(m->GetPolygonVertices()[i], n->GetPolygonVertices()[i]);
            // Each mesh in a compared tree needs normals and vertex colors on layer 0, as Tri has.
            // A mesh without them fails here even when both sides agree.
            const ZVyxLayerElementNormal* normals[2] = {m->GetLayer(0)->GetNormals(), n->GetLayer(0)->GetNormals()};
            ASSERT_TRUE(normals[0] && normals[1]);
            EXPECT_EQ(normals[0]->GetMappingMode(), normals[1]->GetMappingMode());
            ASSERT_EQ(normals[0]->GetDirectArray().GetCount(), normals[1]->GetDirectArray().GetCount());
            for (int i = 0; i < normals[0]->GetDirectArray().GetCount(); ++i)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(normals[0]->GetDirectArray()[i][k], normals[1]->GetDirectArray()[i][k]);
            const ZVyxLayerElementColor* colors[2] = {m->GetLayer(0)->GetVertexColors(),
                                                      n->GetLayer(0)->GetVertexColors()};
            ASSERT_TRUE(colors[0] && colors[1]);
            EXPECT_EQ(colors[0]->GetMappingMode(), colors[1]->GetMappingMode());
            EXPECT_EQ(colors[0]->GetReferenceMode(), colors[1]->GetReferenceMode());
            ASSERT_EQ(colors[0]->GetDirectArray().GetCount(), colors[1]->GetDirectArray().GetCount());
            for (int i = 0; i < colors[0]->GetDirectArray().GetCount(); ++i)
                // ASCII files keep fifteen digits.
                EXPECT_NEAR(colors[0]->GetDirectArray()[i].mData[0], colors[1]->GetDirectArray()[i].mData[0], 1e-14);
        }
    }
    // The counts must match before the loop, since the index runs over a's children and is used on
    // b as well.
    ASSERT_EQ(a->GetChildCount(), b->GetChildCount());
    for (int i = 0; i < a->GetChildCount(); ++i)
        ExpectSameNodes(a->GetChild(i), b->GetChild(i));
}
} // namespace

namespace
{
// The default of the node's default-take channel at the path ("Visibility", "T|X").
float ChannelDefault(ZVyxNode* node, const char* path)
{
    // Gives -1 when the channel or its curve is missing, a value apart from the 0 and 1 of a
    // visibility switch.
    auto* channel = node->GetDefaultTakeNode()->GetCurveNode()->FindByPath(path);
    return channel && channel->GetFCurve() ? channel->GetFCurve()->GetValue() : -1.0f;
}
} // namespace

TEST_F(Vyx5RoundTrip, Version5FilesGiveTheSceneOfAVersion6File)
{
    ZVyxNode* hand = mScene->GetRootNode()->GetChild(0)->GetChild(0);
    // Taken before the first export from Hand, which SetUp hides, and compared again after all
    // three exports at the end of the test.
    const float visibility = ChannelDefault(hand, "Visibility");
    // The VYX 6 copy is made once and serves as the measure for both VYX 5 encodings.
    ZVyxScene* six = ThroughRow(0, "six.vyx");
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* five = ThroughRow(row, row == 3 ? "five.vyx" : "five-ascii.vyx");
        ExpectSameNodes(six->GetRootNode(), five->GetRootNode());
        // Checked by hand too, so that both readers cannot be wrong alike.
        ZVyxNode* body = five->GetRootNode()->GetChild(0);
        // Body's third translation value and second scaling value, as given in SetUp.
        EXPECT_EQ(body->GetDefaultLclTranslation()[2], 3.25);
        EXPECT_EQ(body->GetDefaultLclScaling()[1], 2.0);
        EXPECT_EQ(body->mCullingMode, 2);
        // Links come back as nodes whose names carry the "Model::" prefix.
        EXPECT_EQ(NameOf(body->GetLookAtNode()), "Model::Target");
        EXPECT_EQ(NameOf(body->GetUpVectorNode()), "Model::Hand");
        EXPECT_EQ(body->GetPostTargetRotation()[2], 90.0);
        ZVyxMesh* mesh = five->GetRootNode()->GetChild(3)->GetMesh();
        ASSERT_NE(mesh, nullptr);
        // Polygon 1 was begun with group 1. The layer element with the groups must be there as
        // well, not just the number kept with the polygon.
        EXPECT_EQ(mesh->GetPolygonGroup(1), 1);
        ASSERT_NE(mesh->GetLayer(0)->GetPolygonGroups(), nullptr);
        // Corner 3 has red 3 / 6 = 0.5, which is exact in either encoding.
        EXPECT_EQ(mesh->GetLayer(0)->GetVertexColors()->GetDirectArray()[3].mData[0], 0.5);
    }
    // The file's channels carried the hidden node's visibility; the scene's channel is as it was.
    EXPECT_EQ(ChannelDefault(hand, "Visibility"), visibility);
}

TEST_F(Vyx5RoundTrip, ASceneKeptInsideAnotherFileComesBackThroughTheFrontEnds)
{
    std::vector<char> buffer(size_t(1) << 20);
    size_t size = 0;
    {
        // The writing object lives in a block of its own, so it is closed and gone before the same
        // buffer is opened for reading under the same name.
        IVyxObject outer;
        ASSERT_TRUE(outer.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr));
        ZVyxExporter exporter(mManager);
        // Write options are made for a given file; without a file there are none.
        EXPECT_EQ(exporter.GetWriteOptions(nullptr), nullptr);
        ZStreamOptions* options = exporter.GetWriteOptions(&outer);
        ASSERT_NE(options, nullptr);
        // Two refused exports come first, each with its own status: options missing, then file
        // missing. The good export after them shows that a refusal leaves the exporter and the
        // outer file usable.
        EXPECT_FALSE(exporter.Export(mScene, nullptr, &outer));
        EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eStreamOptionsNotSet);
        EXPECT_FALSE(exporter.Export(mScene, options, nullptr));
        EXPECT_EQ(exporter.GetStatusCode(), ZVyxIO::eFileNotCreated);
        ASSERT_TRUE(exporter.Export(mScene, options, &outer)) << exporter.GetStatusText();
        // The caller frees the options that the exporter made. The import below uses options on
        // the stack and has nothing to free.
        ZVyxIO::DestroyStreamOptions(options);
        ASSERT_TRUE(outer.FileClose());
        // The size is taken after the close, when the file is complete, and kept outside the block
        // because the reader needs it.
        size = size_t(outer.GetWrittenSize());
    }
    IVyxObject outer;
    ASSERT_TRUE(outer.FileOpen(buffer.data(), size, false, true, nullptr));
    ZVyxImporter importer(mManager);
    ZStreamOptionsVyx options;
    ZVyxScene* back = mManager->CreateScene();
    // The import refuses a missing file in the same way, and the same importer and scene are then
    // used for the import that works.
    EXPECT_FALSE(importer.Import(back, &options, nullptr));
    EXPECT_EQ(importer.GetStatusCode(), ZVyxIO::eFileNotCreated);
    ASSERT_TRUE(importer.Import(back, &options, &outer)) << importer.GetStatusText();
    // Compared with the source scene itself, not with a VYX 6 copy, so a loss common to all file
    // trips would show here.
    ExpectSameNodes(mScene->GetRootNode(), back->GetRootNode());
}

TEST_F(Vyx5RoundTrip, CharactersComeBackWithTheirValuesAndControlSet)
{
    using vyxplugins_200602_ZCharacterDef::GetCharacterPropertyIndex;
    const int index = mScene->CreateCharacter("Hero");
    ASSERT_GE(index, 0);
    auto* hero = static_cast<ZVyxCharacter*>(mScene->GetCharacter(index));
    // Property values are kept by index, so the name is turned into its index once and used for
    // setting and for reading back.
    const int property = GetCharacterPropertyIndex("HipsTOffsetY");
    ASSERT_GE(property, 0);
    hero->GetPropertyValues().SetValue(property, 12.5, 0);
    ZVyxControlSet& set = hero->GetControlSet();
    set.SetType(1);
    set.SetLockPick(true);
    ZVyxEffectorFlags flags;
    flags.mTActive = true;
    // The effector points at a node of this scene. After the trip it must point at the Body of the
    // new scene, which is checked by name below.
    ASSERT_TRUE(set.SetEffector(3, mScene->GetRootNode()->GetChild(0), flags, true));
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 3 ? "hero.vyx" : "hero-ascii.vyx");
        ASSERT_EQ(back->GetCharacterCount(), 1);
        auto* read = static_cast<ZVyxCharacter*>(back->GetCharacter(0));
        // Names carry their kind as a prefix once in the scene, so "Hero" is read as
        // "Constraint::Hero".
        EXPECT_STREQ(read->GetName(), "Constraint::Hero");
        EXPECT_EQ(read->GetPropertyValues().GetValue(property, 0), 12.5);
        EXPECT_EQ(read->GetControlSet().GetType(), 1);
        EXPECT_TRUE(read->GetControlSet().GetLockPick());
        ZVyxEffector effector;
        ASSERT_TRUE(read->GetControlSet().GetEffector(3, &effector));
        EXPECT_EQ(NameOf(effector.mNode), "Model::Body");
        EXPECT_TRUE(effector.mTActive);
        EXPECT_TRUE(effector.mCandidateRActive);
        // The character brings one control set plug with it, named after it: Hero gives
        // "Hero_Ctrl" behind the kind prefix.
        ASSERT_EQ(back->GetControlSetPlugCount(), 1);
        EXPECT_STREQ(back->GetControlSetPlug(0)->GetName(), "ControlSetPlug::Hero_Ctrl");
    }
}

TEST_F(Vyx5RoundTrip, ATexturedMeshKeepsItsTextureAndItsUVsPerPolygonVertex)
{
    ZVyxMesh* mesh = mScene->GetRootNode()->GetChild(3)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
    textures->SetMappingMode(eBY_POLYGON);
    ZVyxTexture* wood = mManager->CreateTexture("Wood");
    wood->SetBlendMode(2);
    wood->SetDefaultAlpha(0.5);
    textures->GetDirectArray().Add(wood);
    // One entry per polygon, as the mapping is by polygon; both triangles use the only texture.
    textures->GetIndexArray().Add(0);
    textures->GetIndexArray().Add(0);
    ZVyxLayerElementUV* uvs = mesh->GetLayer(0)->GetOrCreateUVs();
    uvs->SetMappingMode(eBY_POLYGON_VERTEX);
    uvs->SetReferenceMode(eINDEX_TO_DIRECT);
    uvs->GetDirectArray().Add(ZgeVector2(0.25, 0.5));
    uvs->GetDirectArray().Add(ZgeVector2(1.0, 0.75));
    // One entry for each of the six corners, going 0,1,0,1,0,1 over the two UV pairs. The pairs
    // are shared, so a reader that spread them out would give six direct values in place of two.
    for (int i = 0; i < 6; ++i)
        uvs->GetIndexArray().Add(i % 2);
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 3 ? "wood.vyx" : "wood-ascii.vyx");
        ZVyxMesh* read = back->GetRootNode()->GetChild(3)->GetMesh();
        ASSERT_NE(read, nullptr);
        ZVyxLayerElementTexture* readTextures = read->GetLayer(0)->GetTextures();
        ASSERT_NE(readTextures, nullptr);
        EXPECT_EQ(readTextures->GetMappingMode(), eBY_POLYGON);
        // The texture is used by two polygons but must be listed once.
        ASSERT_EQ(readTextures->GetDirectArray().GetCount(), 1);
        EXPECT_STREQ(readTextures->GetDirectArray()[0]->GetName(), "Texture::Wood");
        EXPECT_EQ(readTextures->GetDirectArray()[0]->GetBlendMode(), 2);
        EXPECT_EQ(readTextures->GetDirectArray()[0]->GetDefaultAlpha(), 0.5);
        // The extra parentheses around the expected vector keep the commas inside its braces from
        // being taken as separators of macro arguments.
        EXPECT_EQ(std::vector<int>(readTextures->GetIndexArray().begin(), readTextures->GetIndexArray().end()),
                  (std::vector<int>{0, 0}));
        ZVyxLayerElementUV* readUVs = read->GetLayer(0)->GetUVs();
        ASSERT_NE(readUVs, nullptr);
        EXPECT_EQ(readUVs->GetMappingMode(), eBY_POLYGON_VERTEX);
        ASSERT_EQ(readUVs->GetDirectArray().GetCount(), 2);
        EXPECT_EQ(readUVs->GetDirectArray()[1].mData[1], 0.75);
        EXPECT_EQ(std::vector<int>(readUVs->GetIndexArray().begin(), readUVs->GetIndexArray().end()),
                  (std::vector<int>{0, 1, 0, 1, 0, 1}));
    }
}

namespace
{
// The X curve of the translation channel of the node's default take; null when there is none.
vyxplugins_200602_ZFCurve::ZFCurve* TranslationX(ZVyxNode* node)
{
    // Goes down one level at a time and stops at the first one missing, so each caller has a
    // single pointer to check.
    auto* transform = node->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Transform");
    auto* t = transform ? transform->FindByPath("T") : nullptr;
    auto* x = t ? t->FindByPath("X") : nullptr;
    return x ? x->GetFCurve() : nullptr;
}
} // namespace

TEST_F(Vyx5RoundTrip, KeysOfTheDefaultTakeTravelInTheModelRecord)
{
    auto* curve = TranslationX(mScene->GetRootNode()->GetChild(0));
    ASSERT_NE(curve, nullptr);
    // Two keys on Body's X translation, 1.5 at 0 seconds and 4.0 at 2 seconds. The second is
    // checked after reading, by value and by time.
    vyxtest::AddKey(curve, 0.0, 1.5f);
    vyxtest::AddKey(curve, 2.0, 4.0f);
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 3 ? "keys.vyx" : "keys-ascii.vyx");
        auto* read = TranslationX(back->GetRootNode()->GetChild(0));
        ASSERT_NE(read, nullptr);
        // The count is asserted before key 1 is read, so a lost key ends the test here.
        ASSERT_EQ(read->KeyGetCount(), 2);
        EXPECT_EQ(read->KeyGetValue(1), 4.0f);
        EXPECT_EQ(read->KeyGetTime(1).GetSeconds(), 2.0);
    }
}

TEST_F(Vyx5RoundTrip, ACameraComesBackWithItsSettingsAsFromAVersion6File)
{
    ZVyxCamera* camera = mScene->GetRootNode()->GetChild(2)->GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
    // The sizes and distances in this test are exact even in a float, so it checks that the
    // settings arrive, not how precisely. Precision is the next test's concern.
    camera->SetAspect(ZVyxCamera::eFIXED_RESOLUTION, 720.5, 486.25);
    camera->SetNearPlane(0.5);
    camera->SetFarPlane(9000.0);
    camera->SetDefaultFocalLength(51.5);
    camera->SetApertureFormat(7);
    camera->SetBackgroundColor(ZVyxColor(0.25, 0.5, 0.75));
    camera->SetShowGrid(false);
    camera->SetSafeAreaDisplayStyle(ZVyxCamera::eROUND);
    camera->SetUseDepthOfField(true);
    camera->SetFocusDistance(250.25);
    // A plain copy of the settings under test, so the expected and the read camera go through the
    // same getters.
    struct Read
    {
        int projection, aspectMode, format, style;
        double aspectW, aspectH, nearPlane, farPlane, focal, blue, focus;
        bool grid, depth;
    };
    auto read = [](ZVyxCamera* c)
    {
        // The values are matched to the members by position alone: four ints, seven doubles, two
        // bools. A member that is added or moved needs the same change here, or values land in the
        // wrong one.
        return Read{int(c->GetCameraProjectionType()), int(c->GetResolutionMode()), int(c->GetFilmFormatIndex()),
                    int(c->GetSafeAreaDisplayStyle()), c->GetAspectW(), c->GetAspectH(), c->GetNearPlane(),
                    c->GetFarPlane(), c->GetDefaultFocalLength(), c->GetDefaultBackgroundColor().mBlue,
                    c->GetFocusDistance(), c->GetShowGrid(), c->GetUseDepthOfField()};
    };
    const Read written = read(camera);
    // Two spot checks that the setters took effect. Without them a setter that did nothing would
    // go unnoticed, as both sides would show the same default.
    EXPECT_EQ(written.projection, int(ZVyxCamera::eORTHOGONAL));
    EXPECT_EQ(written.focal, 51.5);
    for (int row : {0, 3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 0 ? "cam6.vyx" : row == 3 ? "cam5.vyx" : "cam5-ascii.vyx");
        ZVyxNode* shot = back->GetRootNode()->GetChild(2);
        // Makes sure that place 2 is still the camera's node before its attribute is used.
        ASSERT_EQ(NameOf(shot), "Model::Shot");
        ZVyxCamera* got = shot->GetCamera();
        ASSERT_NE(got, nullptr);
        const Read r = read(got);
        EXPECT_EQ(r.projection, written.projection);
        EXPECT_EQ(r.aspectMode, written.aspectMode);
        EXPECT_EQ(r.format, written.format);
        EXPECT_EQ(r.style, written.style);
        EXPECT_EQ(r.aspectW, written.aspectW);
        EXPECT_EQ(r.aspectH, written.aspectH);
        EXPECT_EQ(r.nearPlane, written.nearPlane);
        EXPECT_EQ(r.farPlane, written.farPlane);
        EXPECT_EQ(r.focal, written.focal);
        EXPECT_EQ(r.blue, written.blue);
        EXPECT_EQ(r.focus, written.focus);
        EXPECT_EQ(r.grid, written.grid);
        EXPECT_EQ(r.depth, written.depth);
    }
}

// Camera values that a float cannot hold come back to the last bit from either VYX 5 encoding
// (each has at most fifteen digits, which the ASCII form keeps).
TEST_F(Vyx5RoundTrip, CameraValuesComeBackInDoublePrecision)
{
    ZVyxCamera* camera = mScene->GetRootNode()->GetChild(2)->GetCamera();
    ASSERT_NE(camera, nullptr);
    // None of these decimals has an exact binary form. 0.1 kept as a float comes back as
    // 0.100000001490116 and fails the exact comparison below, so a single field stored in the
    // short form is enough to fail the test.
    camera->SetAspect(ZVyxCamera::eFIXED_RESOLUTION, 720.1, 486.3);
    camera->SetPixelRatio(1.1);
    camera->SetNearPlane(0.1);
    camera->SetFarPlane(9000.123456789);
    camera->SetDefaultFocalLength(51.123456789);
    camera->SetBackgroundColor(ZVyxColor(0.1, 0.2, 0.3));
    camera->SetFocusDistance(250.1);
    camera->SetSqueezeRatio(1.3);
    camera->SetBackgroundAlphaTreshold(0.7);
    camera->SetBackPlaneDistance(100.1);
    // One vector holds all the values, so a single exact comparison covers them and a failure
    // prints both lists.
    auto values = [](ZVyxCamera* c) {
        return std::vector<double>{c->GetAspectW(),         c->GetAspectH(),
                                   c->GetPixelRatio(),      c->GetNearPlane(),
                                   c->GetFarPlane(),        c->GetDefaultFocalLength(),
                                   c->GetDefaultBackgroundColor().mRed, c->GetDefaultBackgroundColor().mBlue,
                                   c->GetFocusDistance(),   c->GetFilmSqueezeRatio(),
                                   c->GetBackgroundAlphaTreshold(), c->GetBackPlaneDistance()};
    };
    const std::vector<double> written = values(camera);
    // Places 3 and 5 are the near plane and the focal length; both must already be held in full
    // before anything is written.
    EXPECT_EQ(written[3], 0.1);
    EXPECT_EQ(written[5], 51.123456789);
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 3 ? "fine5.vyx" : "fine5-ascii.vyx");
        ZVyxCamera* got = back->GetRootNode()->GetChild(2)->GetCamera();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(values(got), written);
    }
}

TEST_F(Vyx5RoundTrip, TwoMaterialsByPolygonComeBackAsFromAVersion6File)
{
    ZVyxNode* tri = mScene->GetRootNode()->GetChild(3);
    ZVyxMesh* mesh = tri->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ZVyxMaterial* red = mManager->CreateMaterial("Red");
    red->SetDiffuse(ZgeRGBVector(1.0, 0.0, 0.0));
    red->SetShininess(0.25);
    red->SetOpacity(0.5);
    ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
    blue->SetDiffuse(ZgeRGBVector(0.0, 0.0, 1.0));
    blue->SetReflectivity(0.75);
    // The return value is the material's place in the layer's list, so Red is 0 and Blue is 1; the
    // indices below rely on that.
    ASSERT_EQ(mesh->AddMaterial(red, 0), 0);
    ASSERT_EQ(mesh->AddMaterial(blue, 0), 1);
    ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    materials->SetMappingMode(eBY_POLYGON);
    materials->SetReferenceMode(eINDEX_TO_DIRECT);
    // Clears whatever indices the element has by now, so it ends up with exactly one entry for
    // each of the two polygons.
    materials->GetIndexArray().Empty();
    // Polygon 0 uses Blue and polygon 1 uses Red, the reverse of the list order. Indices that were
    // renumbered by first use would come back as 0,1 and fail.
    materials->GetIndexArray().Add(1);
    materials->GetIndexArray().Add(0);
    for (int row : {0, 3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 0 ? "mat6.vyx" : row == 3 ? "mat5.vyx" : "mat5-ascii.vyx");
        ZVyxMesh* read = back->GetRootNode()->GetChild(3)->GetMesh();
        ASSERT_NE(read, nullptr);
        const ZVyxLayerElementMaterial* got = read->GetLayer(0)->GetMaterials();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetMappingMode(), eBY_POLYGON);
        EXPECT_EQ(std::vector<int>(got->GetIndexArray().begin(), got->GetIndexArray().end()),
                  (std::vector<int>{1, 0}));
        ASSERT_EQ(got->GetDirectArray().GetCount(), 2);
        // The indices alone do not prove the assignment. Together with the names in the list they
        // do: index 1 must still be Blue and index 0 Red.
        ZVyxMaterial* first = got->GetDirectArray()[0];
        ZVyxMaterial* second = got->GetDirectArray()[1];
        EXPECT_STREQ(first->GetName(), "Material::Red");
        EXPECT_STREQ(second->GetName(), "Material::Blue");
        ZgeRGBVector color;
        first->GetDiffuse(color);
        EXPECT_EQ(color[0], 1.0);
        second->GetDiffuse(color);
        EXPECT_EQ(color[2], 1.0);
        // Shininess is compared with a tolerance of 1e-12, while opacity and reflectivity have to
        // come back exactly.
        EXPECT_NEAR(first->GetShininess(), 0.25, 1e-12);
        EXPECT_EQ(first->GetOpacity(), 0.5);
        EXPECT_EQ(second->GetReflectivity(), 0.75);
    }
}

// Two equal materials of one name reach the file as "Red" and "Red1" and merge on reading: the
// polygons that used the second use the one kept, none loses its material.
TEST_F(Vyx5RoundTrip, EqualMaterialsMergeAndKeepTheirPolygons)
{
    ZVyxMesh* mesh = mScene->GetRootNode()->GetChild(3)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ZVyxMaterial* blue = mManager->CreateMaterial("Blue");
    blue->SetDiffuse(ZgeRGBVector(0.0, 0.0, 1.0));
    ASSERT_EQ(mesh->AddMaterial(blue, 0), 0);
    // The two Reds take places 1 and 2 behind Blue, with the same name and the same color.
    for (int i = 1; i <= 2; ++i)
    {
        ZVyxMaterial* red = mManager->CreateMaterial("Red");
        red->SetDiffuse(ZgeRGBVector(1.0, 0.0, 0.0));
        ASSERT_EQ(mesh->AddMaterial(red, 0), i);
    }
    ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
    materials->SetMappingMode(eBY_POLYGON);
    materials->SetReferenceMode(eINDEX_TO_DIRECT);
    materials->GetIndexArray().Empty();
    // Polygon 0 uses the second Red at place 2 and polygon 1 uses Blue. After the merge a list of
    // two materials has no place 2, so the index must have been moved to the Red that was kept.
    materials->GetIndexArray().Add(2);
    materials->GetIndexArray().Add(0);
    for (int row : {0, 3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 0 ? "red6.vyx" : row == 3 ? "red5.vyx" : "red5-ascii.vyx");
        // Three materials were added and two are left: Blue and one Red.
        EXPECT_EQ(back->GetSceneRoot()->GetMaterialCount(), 2);
        ZVyxMesh* read = back->GetRootNode()->GetChild(3)->GetMesh();
        ASSERT_NE(read, nullptr);
        const ZVyxLayerElementMaterial* got = read->GetLayer(0)->GetMaterials();
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->GetIndexArray().GetCount(), 2);
        const int first = got->GetIndexArray()[0], second = got->GetIndexArray()[1];
        // The order after the merge is left open, so the test looks up what each index names. The
        // bounds are asserted first, since an index that was not moved would reach past the list.
        ASSERT_GE(first, 0);
        ASSERT_LT(first, got->GetDirectArray().GetCount());
        ASSERT_GE(second, 0);
        ASSERT_LT(second, got->GetDirectArray().GetCount());
        EXPECT_STREQ(got->GetDirectArray()[first]->GetName(), "Material::Red");
        EXPECT_STREQ(got->GetDirectArray()[second]->GetName(), "Material::Blue");
    }
}

TEST_F(Vyx5RoundTrip, GlobalSettingsAndGobosComeBackAsFromAVersion6File)
{
    ZVyxGlobalLightSettings* lights = mScene->GetGlobalLightSettings();
    lights->SetAmbientColor(ZVyxColor(0.25, 0.5, 0.75, 1.0));
    lights->SetFogEnable(true);
    // Fog mode, density and color are set away from each other's values, so two settings that
    // trade places in the file do not pass.
    lights->SetFogMode(2);
    lights->SetFogDensity(0.125);
    lights->SetFogColor(ZVyxColor(0.5, 0.25, 0.0, 1.0));
    ZVyxShadowPlane plane;
    // The plane is switched off while shadows as a whole are switched on, so the two switches
    // cannot be taken for each other.
    plane.mEnable = false;
    plane.mOrigin = ZgeTVector(1.0, 2.0, 3.0, 1.0);
    plane.mNormal = ZgeTVector(0.0, 0.0, 1.0, 1.0);
    lights->AddShadowPlane(plane);
    lights->SetShadowEnable(true);
    lights->SetShadowIntensity(42.0);
    ZVyxGlobalTimeSettings* time = mScene->GetGlobalTimeSettings();
    time->SetTimeMode(10); // 25 frames a second
    time->SetSnapOnFrames(1);
    // Lamp is the first child of Target, which is place 1 under the root.
    ZVyxLight* lamp = mScene->GetRootNode()->GetChild(1)->GetChild(0)->GetLight();
    ASSERT_NE(lamp, nullptr);
    // The path has to come back as the same text, still relative.
    ASSERT_TRUE(lamp->SetGoboPath("gobos/window.tga"));
    for (int row : {0, 3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 0 ? "set6.vyx" : row == 3 ? "set5.vyx" : "set5-ascii.vyx");
        ZVyxGlobalLightSettings* l = back->GetGlobalLightSettings();
        EXPECT_EQ(l->GetAmbientColor().mGreen, 0.5);
        EXPECT_TRUE(l->GetFogEnable());
        EXPECT_EQ(l->GetFogMode(), 2);
        EXPECT_EQ(l->GetFogDensity(), 0.125);
        EXPECT_EQ(l->GetFogColor().mRed, 0.5);
        // The count is asserted before plane 0 is read through its pointer.
        ASSERT_EQ(l->GetShadowPlaneCount(), 1);
        EXPECT_FALSE(l->GetShadowPlane(0)->mEnable);
        EXPECT_EQ(l->GetShadowPlane(0)->mOrigin[2], 3.0);
        EXPECT_EQ(l->GetShadowPlane(0)->mNormal[2], 1.0);
        EXPECT_TRUE(l->GetShadowEnable());
        EXPECT_EQ(l->GetShadowIntensity(), 42.0);
        EXPECT_EQ(back->GetGlobalTimeSettings()->GetTimeMode(), 10);
        EXPECT_EQ(back->GetGlobalTimeSettings()->GetSnapOnFrames(), 1);
        // The gobo records belong to the VYX 5 form.
        if (row == 0) continue;
        ZVyxLight* readLamp = back->GetRootNode()->GetChild(1)->GetChild(0)->GetLight();
        ASSERT_NE(readLamp, nullptr);
        EXPECT_STREQ(readLamp->GetGoboPath(), "gobos/window.tga");
    }
}

// Twin textures ("Wood" and "Wood1", equal in all but the number) merge on reading, also when
// the twin is used by two meshes and so registered twice by the scene: every use lands on the
// kept texture and the scene's list holds it alone.
TEST_F(Vyx5RoundTrip, TwinTexturesUsedTwiceMergeIntoOne)
{
    // Three meshes, two textures: mesh 0 uses Wood, and meshes 1 and 2 share the same Wood1
    // object.
    ZVyxTexture* textures[] = {mManager->CreateTexture("Wood"), mManager->CreateTexture("Wood1"), nullptr};
    textures[2] = textures[1];
    for (int m = 0; m < 3; ++m)
    {
        ZVyxMesh* mesh = mManager->CreateMesh();
        // The planks follow the four nodes of SetUp, so they come back at places 4, 5 and 6.
        Add(mScene->GetRootNode(), ("Plank" + std::to_string(m)).c_str())->SetNodeAttribute(mesh);
        ASSERT_TRUE(mesh->InitControlPoints(3));
        mesh->BeginPolygon(-1, -1, 0);
        for (int v = 0; v < 3; ++v)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        ZVyxLayerElementTexture* element = mesh->GetLayer(0)->GetOrCreateTextures();
        element->SetMappingMode(eALL_SAME);
        element->GetDirectArray().Add(textures[m]);
        element->GetIndexArray().Add(0);
    }
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* back = ThroughRow(row, row == 3 ? "twins.vyx" : "twins-ascii.vyx");
        ZVyxSceneRoot* root = back->GetSceneRoot();
        // The scene's list must be down to one entry; a twin registered twice and removed once
        // would leave it at two.
        ASSERT_EQ(root->GetTextureCount(), 1);
        EXPECT_STREQ(root->GetTexture(0)->GetName(), "Texture::Wood");
        for (int m = 0; m < 3; ++m)
        {
            ZVyxMesh* mesh = back->GetRootNode()->GetChild(4 + m)->GetMesh();
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(mesh->GetLayer(0)->GetTextures(), nullptr);
            // Compares pointers, not names: each mesh must use the very object in the scene's
            // list, not an equal copy or the one merged away.
            EXPECT_EQ(mesh->GetLayer(0)->GetTextures()->GetDirectArray()[0], root->GetTexture(0)) << m;
        }
        mManager->DestroyScene(back, true);
    }
}

// The producer cameras travel in "Settings" and the switcher in "Switcher", and come back as from
// a VYX 6 file; the write stores the producer cameras hidden and wire-frame without touching
// their nodes (the scene after a write equals the scene before).
TEST_F(Vyx5RoundTrip, ProducerCamerasAndTheSwitcherComeBackWithTheSceneLeftAlone)
{
    using C = ZVyxGlobalCameraSettings;
    C* cameras = mScene->GetGlobalCameraSettings();
    ASSERT_NE(cameras, nullptr);
    for (int place = 0; place < C::eProducerCount; ++place)
    {
        ZVyxNode* node = cameras->GetProducerNode(place);
        ASSERT_NE(node, nullptr);
        // Visible and shading mode 3 are the opposite of what the write stores for these nodes. If
        // the write changed the nodes and did not put them back, the checks in the loop below
        // would see it.
        node->SetVisibility(true);
        node->SetShadingMode(3);
        // Each camera gets numbers from its own place, so swapped cameras show: place 2 has a near
        // plane of 3 and z = 5.
        cameras->GetProducerCamera(place)->SetNearPlane(1.0 + place);
        cameras->GetProducerCamera(place)->SetPosition(ZgeTVector(place, -place, 2.5 * place, 1.0));
    }
    ZVyxCameraSwitcher* switcher = mScene->GetCameraSwitcherNode()->GetCameraSwitcher();
    switcher->AddCameraName("Model::Shot");
    switcher->SetDefaultCameraIndex(1);
    ZVyxScene* six = ThroughRow(0, "producers6.vyx");
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* five = ThroughRow(row, row == 3 ? "producers.vyx" : "producers-ascii.vyx");
        for (int place = 0; place < C::eProducerCount; ++place)
        {
            SCOPED_TRACE(place);
            // Looks at the source scene after each write, while the inner loop looks at the scenes
            // that were read.
            EXPECT_TRUE(cameras->GetProducerNode(place)->GetVisibility());
            EXPECT_EQ(cameras->GetProducerNode(place)->GetShadingMode(), 3);
            for (ZVyxScene* back : {six, five})
            {
                ZVyxCamera* camera = back->GetGlobalCameraSettings()->GetProducerCamera(place);
                EXPECT_EQ(camera->GetNearPlane(), 1.0 + place);
                EXPECT_EQ(camera->GetPosition()[2], 2.5 * place);
            }
        }
        for (ZVyxScene* back : {six, five})
        {
            ZVyxCameraSwitcher* read = back->GetCameraSwitcherNode()->GetCameraSwitcher();
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetDefaultCameraIndex(), 1);
            ASSERT_EQ(read->GetCameraNameCount(), 1);
            EXPECT_STREQ(read->GetCameraName(0), "Model::Shot");
        }
        // Only the VYX 5 scene is dropped in each round; six is compared again in the next one.
        mManager->DestroyScene(five, true);
    }
}

// Both pivot sets and the user properties of every type come back from a VYX 5 file; set 0 as
// from a VYX 6 file. A name's type suffix is dropped in the file and put back for vectors only.
TEST_F(Vyx5RoundTrip, PivotsAndUserPropertiesComeBack)
{
    ZVyxNode* body = mScene->GetRootNode()->GetChild(0);
    for (int set = 0; set < 2; ++set)
    {
        // The state equals the set's number, 0 and 1, and many of the values below shift with the
        // set too: the offset's X is 1 for set 0 and 2 for set 1. Sets that are swapped, or one
        // read into both, do not pass.
        body->SetPivotState(set, set);
        body->SetRotationOffset(set, ZgeTVector(1.0 + set, 2.0, 3.0, 1.0));
        body->SetRotationPivot(set, ZgeTVector(-1.0, 0.5 * set, 0.25, 1.0));
        body->SetPreRotation(set, ZgeTVector(10.0, 20.0 + set, 30.0, 1.0));
        body->SetPostRotation(set, ZgeTVector(0.0, -5.0, 7.5 + set, 1.0));
        body->SetScalingPivot(set, ZgeTVector(4.0 * set, 0.0, -2.0, 1.0));
    }
    // The name given at creation, the type, and the name to look for after reading. "Weight
    // (Real)" loses its suffix for good and is found as "Weight", while "Aim" gains one and is
    // found as "Aim (Vector)".
    struct Row
    {
        const char* name;
        const char* type;
        const char* readName;
    } const rows[] = {
        {"Weight (Real)", "Real", "Weight"}, {"Lit", "Bool", "Lit"},        {"Count", "Integer", "Count"},
        {"Tint", "Color", "Tint"},           {"Aim", "Vector", "Aim (Vector)"},
    };
    for (const Row& row : rows)
    {
        ZVyxProperty* property = mManager->CreateUserProperty(row.name, row.type, row.name);
        ASSERT_NE(property, nullptr);
        // The flag marks the property as a user property, and it has to be set again on the
        // property that is read.
        property->SetFlag(ZVyxProperty::kFlagUser, true);
        body->AddProperty(property);
    }
    body->FindPropertyByName("Weight (Real)")->SetDouble(0.75);
    // Only Weight gets limits of its own, 0 and 2. The other properties keep whatever they were
    // created with.
    body->FindPropertyByName("Weight (Real)")->SetLimits(0.0, 2.0);
    body->FindPropertyByName("Lit")->SetBool(true);
    body->FindPropertyByName("Count")->SetInteger(-7);
    body->FindPropertyByName("Tint")->SetColor(ZVyxColor(0.25, 0.5, 1.0, 1.0));
    body->FindPropertyByName("Aim")->SetVector3(1.5, -2.5, 3.5);
    ZVyxScene* six = ThroughRow(0, "pivots6.vyx");
    for (int row : {3, 4})
    {
        SCOPED_TRACE(row);
        ZVyxScene* five = ThroughRow(row, row == 3 ? "pivots.vyx" : "pivots-ascii.vyx");
        ZVyxNode* read = five->GetRootNode()->GetChild(0);
        for (int set = 0; set < 2; ++set)
        {
            SCOPED_TRACE(set);
            int state = -1, written = -1;
            read->GetPivotState(set, state);
            body->GetPivotState(set, written);
            EXPECT_EQ(state, written);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(read->GetRotationOffset(set)[k], body->GetRotationOffset(set)[k]);
                EXPECT_EQ(read->GetRotationPivot(set)[k], body->GetRotationPivot(set)[k]);
                EXPECT_EQ(read->GetPreRotation(set)[k], body->GetPreRotation(set)[k]);
                EXPECT_EQ(read->GetPostRotation(set)[k], body->GetPostRotation(set)[k]);
                EXPECT_EQ(read->GetScalingPivot(set)[k], body->GetScalingPivot(set)[k]);
                if (set == 0)
                {
                    // The comparison with the VYX 6 copy covers set 0 only; set 1 is checked
                    // against the source node alone.
                    EXPECT_EQ(read->GetPreRotation(0)[k], six->GetRootNode()->GetChild(0)->GetPreRotation(0)[k]);
                }
            }
        }
        for (const Row& r : rows)
        {
            SCOPED_TRACE(r.name);
            // Found by the name expected after reading, and asserted, because the value checks
            // further down use the same names without looking at the pointer.
            ZVyxProperty* property = read->FindPropertyByName(r.readName);
            ASSERT_NE(property, nullptr);
            EXPECT_TRUE(property->GetFlag(ZVyxProperty::kFlagUser));
            EXPECT_STREQ(ZVyxProperty::GetUserPropertyTypeName(property->GetUserPropertyType()), r.type);
        }
        double weight = 0.0;
        read->FindPropertyByName("Weight")->GetDouble(weight);
        EXPECT_EQ(weight, 0.75);
        EXPECT_EQ(read->FindPropertyByName("Weight")->GetLowerLimit(), 0.0);
        EXPECT_EQ(read->FindPropertyByName("Weight")->GetUpperLimit(), 2.0);
        // No limits were set on these three, so the source property's own limits are the measure,
        // whatever they are. This catches a reader that fills in a range where none was given.
        for (const char* name : {"Lit", "Count", "Tint"})
        {
            ZVyxProperty* written = body->FindPropertyByName(name);
            EXPECT_EQ(read->FindPropertyByName(name)->GetLowerLimit(), written->GetLowerLimit()) << name;
            EXPECT_EQ(read->FindPropertyByName(name)->GetUpperLimit(), written->GetUpperLimit()) << name;
        }
        bool lit = false;
        read->FindPropertyByName("Lit")->GetBool(lit);
        EXPECT_TRUE(lit);
        int count = 0;
        read->FindPropertyByName("Count")->GetInteger(count);
        EXPECT_EQ(count, -7);
        ZVyxColor tint;
        read->FindPropertyByName("Tint")->GetColor(tint);
        EXPECT_EQ(tint.mGreen, 0.5);
        double aim[3] = {0, 0, 0};
        // The lookup needs the suffix, since "Aim" is the name in the source scene and not in the
        // one that was read.
        read->FindPropertyByName("Aim (Vector)")->GetVector3(aim[0], aim[1], aim[2]);
        EXPECT_EQ(aim[2], 3.5);
        mManager->DestroyScene(five, true);
    }
}

// A mesh's grid comes back field for field; a grid without a V count writes none of its fields
// (and so reads back empty).
TEST_F(Vyx5RoundTrip, TheMeshGridComesBackWhenItHasBothCounts)
{
    ZVyxMesh* mesh = mScene->GetRootNode()->GetChild(3)->GetMesh();
    ASSERT_NE(mesh, nullptr);
    for (int vCount : {5, 0})
    {
        SCOPED_TRACE(vCount);
        ZVyxMeshGridInfo& grid = mesh->GetGridInfo();
        // The second value is the V count, 5 in one round and 0 in the other; the rest stays the
        // same. The whole struct is assigned afresh, so nothing carries over from the round
        // before.
        grid = ZVyxMeshGridInfo{4, vCount, 6, 7, 2, 3, true, false, false, true};
        // Both rounds write the same file name; the scene from the first round has been read and
        // destroyed by the time the second is written.
        ZVyxScene* back = ThroughRow(4, "grid.vyx");
        // A reference into the scene that was read, so all the comparisons must come before
        // DestroyScene at the end of the loop.
        const ZVyxMeshGridInfo& read = back->GetRootNode()->GetChild(3)->GetMesh()->GetGridInfo();
        // With a V count of 5 the grid itself is expected. With 0 a default grid is expected, so
        // even the U count of 4 must not come back.
        const ZVyxMeshGridInfo expected = vCount ? grid : ZVyxMeshGridInfo();
        EXPECT_EQ(read.mUCount, expected.mUCount);
        EXPECT_EQ(read.mVCount, expected.mVCount);
        EXPECT_EQ(read.mUExtendedCount, expected.mUExtendedCount);
        EXPECT_EQ(read.mVExtendedCount, expected.mVExtendedCount);
        EXPECT_EQ(read.mUStep, expected.mUStep);
        EXPECT_EQ(read.mVStep, expected.mVStep);
        EXPECT_EQ(read.mUClosed, expected.mUClosed);
        EXPECT_EQ(read.mVClosed, expected.mVClosed);
        EXPECT_EQ(read.mUTopCap, expected.mUTopCap);
        EXPECT_EQ(read.mVTopCap, expected.mVTopCap);
        mManager->DestroyScene(back, true);
    }
}
