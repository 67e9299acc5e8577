// Node attributes and cameras written by the VYX 6 writer and read back by the VYX 6 reader:
// every property of every node, and the attribute values kept outside properties, come back.
#include "tests/support/CharacterClasses.h"
#include "SceneFiles.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// What a node holds, as comparable values: its attribute's kind and sub-kind, every property
// (as up to four doubles) and the attribute values kept outside properties.
struct NodeValues
{
    // Stays 0 for a node without an attribute, because Collect returns before it sets the kind.
    int kind = 0;
    // Keyed by property name, or by a key that starts with "=" for a value read through its own
    // getter. Being a map, it compares two nodes whatever order their properties are listed in.
    std::map<std::string, std::vector<double>> values;
};

// Drops a leading "Model::" so that a node has the same key whether or not its name carries the
// prefix: "Model::Hips" and "Hips" both give "Hips".
std::string ShortName(const char* name)
{
    return std::strncmp(name, "Model::", 7) == 0 ? std::string(name + 7) : std::string(name);
}

// A second value under the same key replaces the first, so the keys of one node have to differ for
// all of them to be compared.
void Put(NodeValues& out, const char* key, std::vector<double> v)
{
    out.values[key] = std::move(v);
}

// Flattens a node into doubles so that the tests can compare any two nodes with one loop. The
// translation goes in first, then the attribute's properties, then the values that belong to its
// kind.
NodeValues Collect(ZVyxNode* node)
{
    NodeValues out;
    const ZgeTVector t = node->GetDefaultLclTranslation();
    Put(out, "=translation", {t[0], t[1], t[2]});
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    // The translation is already stored here, so a node without an attribute is still compared by
    // its position.
    if (!attribute) return out;
    // The attribute's own properties (the node's transform properties are the model record's).
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    attribute->GetPropertyList(properties);
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        // Starts at zero for each property, so one that fills fewer than four values leaves zeros
        // behind and both sides still hold vectors of four.
        double v[4] = {0, 0, 0, 0};
        properties[i]->GetValueAsDoubles(v);
        Put(out, properties[i]->GetName(), {v[0], v[1], v[2], v[3]});
    }
    out.kind = attribute->GetAttributeType();
    // The typed getters used from here on give null for an attribute of another kind, so a node
    // gets just the keys of its own kind.
    if (ZVyxCamera* c = node->GetCamera())
    {
        const ZgeTVector up = c->GetUpVector(), at = c->GetLookAt();
        const ZVyxColor audio = c->GetAudioColor();
        Put(out, "=up", {up[0], up[1], up[2]});
        Put(out, "=lookAt", {at[0], at[1], at[2]});
        Put(out, "=audio", {audio.mRed, audio.mGreen, audio.mBlue});
        Put(out, "=flags", {double(c->GetShowAudio()), double(c->GetShowInfoOnMoving())});
        Put(out, "=zoom", {c->GetOrthoZoom()});
    }
    if (ZVyxSkeleton* s = node->GetSkeleton())
        Put(out, "=skeleton", {double(s->GetSkeletonType()), s->GetSize(), s->GetLimbLength(),
                               s->GetLimbNodeColor().mRed, s->GetLimbNodeColor().mBlue});
    if (ZVyxNull* n = node->GetNull()) Put(out, "=null", {n->GetSize()});
    // The marker is found by its attribute type, which has to be checked before the static_cast
    // below.
    if (attribute->GetAttributeType() == ZVyxNodeAttribute::eMARKER)
    {
        auto* m = static_cast<ZVyxMarker*>(attribute);
        Put(out, "=marker", {double(m->GetType()), double(m->GetLook()), m->GetSize(), m->GetColor().mRed,
                             m->GetColor().mGreen, double(m->GetShowLabel())});
    }
    if (ZVyxLight* l = node->GetLight())
        Put(out, "=light", {double(l->GetLightType()), double(l->GetCastLightOnObject()), l->GetDefaultIntensity()});
    if (ZVyxCameraSwitcher* w = node->GetCameraSwitcher())
    {
        // The default index comes first, then one length per camera name, so the vector's size
        // also shows the number of names. Index 1 with the names "Shot" and "Side" gives {1, 4,
        // 4}.
        std::vector<double> names{double(w->GetDefaultCameraIndex())};
        for (int i = 0; i < w->GetCameraNameCount(); ++i)
            names.push_back(double(std::strlen(w->GetCameraName(i))));
        Put(out, "=switcher", names);
    }
    return out;
}

// Walks the nodes registered with the scene root. Two nodes with the same short name would share
// one entry, so the scenes built here give each node its own name.
std::map<std::string, NodeValues> CollectRecordScene(ZVyxScene* scene)
{
    std::map<std::string, NodeValues> nodes;
    ZVyxSceneRoot* registry = scene->GetSceneRoot();
    for (int i = 0; i < registry->GetNodeCount(); ++i)
        nodes[ShortName(registry->GetNode(i)->GetName())] = Collect(registry->GetNode(i));
    return nodes;
}

// Numbers a float cannot hold in every number property of a camera, and in its position.
void FillWithDoubles(ZVyxCamera* camera, int seed)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    camera->GetPropertyList(properties);
    for (int k = 0; k < properties.GetCount(); ++k)
    {
        const int type = properties[k]->GetPropertyType();
        // The index k gives neighbouring properties different values, and the seed shifts the
        // second component alone. With k = 1 and seed 3 the values are about 0.242857, 3.533333
        // and 0.411111, which lose digits if they pass through a float.
        const double v[4] = {0.1 + k / 7.0, 0.2 + k / 3.0 + seed, 0.3 + k / 9.0, 1.0};
        if (type == ePropertyTypeDouble || type == ePropertyTypeColorRGB || type == ePropertyTypeVector3D)
            properties[k]->SetValueAsDoubles(v);
    }
    camera->SetPosition(ZgeTVector(0.1, -0.2 * seed, 1.0 / 3.0, 0.0));
}

class AttributeRoundTrip : public vyxtest::CharacterSceneFixture
{
protected:
    // Puts the attribute on a new node under the scene's root node. It uses EXPECT_TRUE because
    // the ASSERT macros return without a value and so can't be used in a function that returns a
    // node.
    ZVyxNode* Add(ZVyxScene* scene, const char* name, ZVyxNodeAttribute* attribute)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(scene->GetRootNode()->AddChild(node));
        node->SetNodeAttribute(attribute);
        node->SetDefaultLclTranslation(ZgeTVector(1.25, -2.5, 3.75, 0.0));
        return node;
    }
    // Builds one scene with a null, three skeleton nodes, a marker, an optical reference, a light
    // and two cameras, so that a single write and read covers each branch of Collect except the
    // camera switcher's.
    ZVyxScene* BuildScene()
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNull* null = mManager->CreateNull();
        null->SetSize(42.5);
        Add(scene, "Dot", null);
        const int skeletonTypes[] = {ZVyxSkeleton::eROOT, ZVyxSkeleton::eLIMB, ZVyxSkeleton::eLIMB_NODE};
        const char* skeletonNames[] = {"Hips", "Thigh", "Knee"};
        for (int i = 0; i < 3; ++i)
        {
            ZVyxSkeleton* s = mManager->CreateSkeleton();
            s->SetSkeletonType(skeletonTypes[i]);
            // The three sizes are 3.5, 4.5 and 5.5, so values exchanged between the skeleton nodes
            // would show.
            s->SetSize(3.5 + i);
            s->SetLimbLength(2.25);
            s->SetLimbNodeColor(ZVyxColor(0.25, 0.5, 0.125));
            Add(scene, skeletonNames[i], s);
        }
        ZVyxMarker* marker = mManager->CreateMarker();
        ZVyxNode* markerNode = Add(scene, "Hand", marker);
        marker->SetType(ZVyxMarker::eIKEffector);
        marker->SetLook(ZVyxMarker::eHardCross);
        marker->SetSize(12.5);
        marker->SetColor(ZVyxColor(0.5, 0.25, 0.75));
        marker->SetShowLabel(true);
        // An effector read from a file has its reach as properties too.
        CreateAnimatedProperty(marker->GetPropertyObject(), "IK Reach Translation", "IK Reach Translation")
            ->SetValueAsDouble(35.5);
        // Both reach properties are created before the scene is collected, because the test
        // compares the number of values per node and the marker read back has these two as well.
        // One third also checks that the value is kept as a double.
        CreateAnimatedProperty(marker->GetPropertyObject(), "IK Reach Rotation", "IK Reach Rotation")
            ->SetValueAsDouble(1.0 / 3.0);
        (void)markerNode;
        Add(scene, "Ref", mManager->CreateOpticalReference());
        auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager));
        Add(scene, "Lamp", light);
        light->SetLightType(2);
        light->SetCastLightOnObject(false);
        light->SetDefaultIntensity(62.3);
        for (int i = 0; i < 2; ++i)
        {
            auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager));
            Add(scene, i ? "Side" : "Shot", camera);
            // The index i makes the two cameras differ: "Shot" has the up vector (0, 0, 1) and
            // "Side" has (0, 0.5, 1).
            camera->SetUpVector(ZgeTVector(0.0, 0.5 * i, 1.0, 0.0));
            camera->SetLookAt(ZgeTVector(10.0, 20.0 + i, -30.0, 0.0));
            camera->SetShowAudio(true);
            camera->SetShowInfoOnMoving(false);
            camera->SetAudioColor(ZVyxColor(0.125, 0.25, 0.375 + 0.25 * i));
            camera->SetOrthoZoom(2.75 + i);
            camera->SetFormat(2 + i);
            camera->SetApertureFormat(5 + i);
            camera->SetNearPlane(0.5 + i);
            camera->SetFarPlane(12345.5);
            camera->SetDefaultFocalLength(50.1 + i);
            camera->SetPixelRatio(1.5);
            // Runs last, so each double, colour and vector property ends up with a fill value,
            // whatever the setters above stored in it.
            FillWithDoubles(camera, i);
        }
        return scene;
    }
    ZVyxScene* Read(const std::string& path)
    {
        ZStreamOptionsVyx options;
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
    vyxtest::TempHome mHome;
};
} // namespace

// Every node comes back with its attribute's kind, every property and every plain attribute
// value: exactly in binary, to the text's precision in ASCII.
TEST_F(AttributeRoundTrip, AttributesAndCamerasComeBackInBothEncodings)
{
    ZVyxScene* scene = BuildScene();
    // Collected once, before the first write, so both encodings are measured against the scene as
    // it was built.
    const std::map<std::string, NodeValues> written = CollectRecordScene(scene);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        // Both modes use the same path, so the ASCII pass writes over the binary file after that
        // one has been read.
        const std::string path = mHome.Path() + "/attributes.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, mode));
        const std::map<std::string, NodeValues> read = CollectRecordScene(Read(path));
        // Equal sizes together with the lookup of each written name below prove that both maps
        // hold the same nodes, with none added on reading.
        ASSERT_EQ(read.size(), written.size());
        for (const auto& [name, before] : written)
        {
            SCOPED_TRACE(name);
            auto found = read.find(name);
            ASSERT_NE(found, read.end());
            const NodeValues& after = found->second;
            EXPECT_EQ(after.kind, before.kind);
            // The same pairing as for the nodes: equal counts plus a lookup of each key leave no
            // room for an extra or a lost property.
            ASSERT_EQ(after.values.size(), before.values.size());
            for (const auto& [key, value] : before.values)
            {
                SCOPED_TRACE(key);
                auto got = after.values.find(key);
                ASSERT_NE(got, after.values.end());
                ASSERT_EQ(got->second.size(), value.size());
                for (size_t k = 0; k < value.size(); ++k)
                {
                    // The ASCII tolerance is relative but never below 1e-12: 12345.5 may be off by
                    // about 1.2e-8, while 0.125 may be off by 1e-12.
                    if (mode == ZVyxWriterVyx6::eBinary)
                        EXPECT_EQ(got->second[k], value[k]) << "component " << k;
                    else
                        EXPECT_NEAR(got->second[k], value[k], 1e-12 * std::fmax(1.0, std::fabs(value[k])))
                            << "component " << k;
                }
            }
        }
    }
}

// A producer camera's record carries its settings back onto the scene's producer, every double
// as written.
TEST_F(AttributeRoundTrip, ProducerCamerasKeepEveryDouble)
{
    ZVyxScene* scene = mManager->CreateScene();
    // The producer node is fetched from the global camera settings on both sides, so this test
    // calls Collect on it directly and does not look it up by name.
    ZVyxNode* producer = scene->GetGlobalCameraSettings()->GetProducerNode(ZVyxGlobalCameraSettings::eTop);
    FillWithDoubles(producer->GetCamera(), 3);
    // The zoom is read through its own getter in Collect, so it gets a value here that a float
    // can't hold either.
    producer->GetCamera()->SetOrthoZoom(0.1);
    const NodeValues before = Collect(producer);
    const std::string path = mHome.Path() + "/producer.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, ZVyxWriterVyx6::eBinary));
    ZVyxScene* read = Read(path);
    const NodeValues after = Collect(read->GetGlobalCameraSettings()->GetProducerNode(ZVyxGlobalCameraSettings::eTop));
    // Comparing the maps checks keys and numbers with exact equality, which suits the binary
    // encoding used here.
    EXPECT_EQ(after.values, before.values);
}
