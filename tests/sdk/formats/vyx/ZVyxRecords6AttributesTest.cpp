// Node attributes of hand-laid VYX 6 model records: the kind each type text makes, and the
// fields of skeletons, markers, lights and camera switchers.
#include "LaidFile.h"
#include "WriterFixture.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vyxplugins_200602;
using vyxtest::Lay;

namespace
{
using AttributeTest = vyxtest::LaidFileTest;

// One model record "Model::<name>" of the given type name, connected to the scene.
void OneModel(Lay& l, const char* name, const char* typeName, const std::function<void()>& body)
{
    const std::string full = std::string("Model::") + name;
    l.Definitions({"Model"});
    l.Block("Objects", {}, [&] { l.Block("Model", {full.c_str(), typeName}, body); });
    l.Block("Connections", {}, [&] { l.S("Connect", {"OO", full.c_str(), "Model::Scene"}); });
}

void ColorChannel(Lay& l, const char* axis, double value)
{
    l.Block("Channel", {axis}, [&] { l.D("Default", {value}); });
}
} // namespace

// The type name of the "Model" field, or the record's "Type" when it has one, picks the kind;
// texts compare byte for byte, and one outside the table leaves the node bare.
TEST_F(AttributeTest, TypeTextsMakeTheirKinds)
{
    struct Case
    {
        const char* name;
        const char* typeName;
        const char* typeField; // null: no "Type" field
        int attributeType;     // 0: no attribute
        int subType;           // marker or skeleton type, -1 when neither
    };
    const Case cases[] = {
        {"Blob", "", nullptr, ZVyxNodeAttribute::eMESH, -1},
        {"Blob", "", "Light", ZVyxNodeAttribute::eMESH, -1}, // an empty name never looks at "Type"
        {"Lamp", "Null", "Light", ZVyxNodeAttribute::eLIGHT, -1},
        {"Cam", "camera", nullptr, 0, -1},
        {"Cam", "Null", "camera", 0, -1},
        {"Cam", "Camera", nullptr, ZVyxNodeAttribute::eCAMERA, -1},
        {"Dot", "Null", nullptr, ZVyxNodeAttribute::eNULL, -1},
        {"Mark", "Marker", nullptr, ZVyxNodeAttribute::eMARKER, ZVyxMarker::eStandard},
        {"Mark", "Null", "OpticalMarker", ZVyxNodeAttribute::eMARKER, ZVyxMarker::eOptical},
        {"Mark", "IKEffector", nullptr, ZVyxNodeAttribute::eMARKER, ZVyxMarker::eIKEffector},
        {"Mark", "FKEffector", nullptr, ZVyxNodeAttribute::eMARKER, ZVyxMarker::eFKEffector},
        {"Bone", "Root", nullptr, ZVyxNodeAttribute::eSKELETON, ZVyxSkeleton::eROOT},
        {"Bone", "Limb", nullptr, ZVyxNodeAttribute::eSKELETON, ZVyxSkeleton::eLIMB},
        {"Bone", "LimbNode", nullptr, ZVyxNodeAttribute::eSKELETON, ZVyxSkeleton::eLIMB_NODE},
        {"Bone", "Effector", nullptr, ZVyxNodeAttribute::eSKELETON, 3},
        {"Surface", "Nurb", nullptr, ZVyxNodeAttribute::eNURB, -1},
        {"Surface", "Patch", nullptr, ZVyxNodeAttribute::ePATCH, -1},
        {"Ref", "Optical", nullptr, ZVyxNodeAttribute::eOPTICAL_REFERENCE, -1},
        {"Odd", "Sphere", nullptr, 0, -1},
        {"Camera Switcher", "", nullptr, ZVyxNodeAttribute::eCAMERA_SWITCHER, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.typeName) + " / " + (c.typeField ? c.typeField : "-"));
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            OneModel(l, c.name, c.typeName, [&] {
                if (c.typeField) l.S("Type", {c.typeField});
            });
        })) << mReader->GetStatusText();
        ZVyxNode* node = Node((std::string("Model::") + c.name).c_str());
        ASSERT_NE(node, nullptr);
        ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
        if (!c.attributeType)
        {
            EXPECT_EQ(attribute, nullptr);
            continue;
        }
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->GetAttributeType(), c.attributeType);
        if (c.attributeType == ZVyxNodeAttribute::eMARKER)
        {
            EXPECT_EQ(static_cast<ZVyxMarker*>(attribute)->GetType(), c.subType);
        }
        if (c.attributeType == ZVyxNodeAttribute::eSKELETON)
        {
            EXPECT_EQ(static_cast<ZVyxSkeleton*>(attribute)->GetSkeletonType(), c.subType);
        }
    }
}

// Skeleton fields of older records: a limb node without "Properties" keeps its size in
// hundredths; a root refuses a colour; a "Properties" without a block is passed over.
TEST_F(AttributeTest, SkeletonFields)
{
    enum Props
    {
        kNone,
        kNoBlock,
        kSize,
        kSizeAndColor
    };
    struct Case
    {
        const char* typeName;
        Props props;
        bool limbLength; // a "LimbLength" 2.5 field
        double size;
        double red; // of the colour read back
        double limb;
    };
    const double d = ZVyxSkeleton::GetLimbNodeColorDefaultValue().mRed;
    const Case cases[] = {
        {"LimbNode", kNone, false, 50.0, d, 1.0},       // "Size" 0.5 of the record itself
        {"LimbNode", kNoBlock, false, 100.0, d, 1.0},   // "Properties" present: no hundredths
        {"LimbNode", kSizeAndColor, false, 7.0, 0.25, 1.0},
        {"Limb", kSize, true, 7.0, d, 2.5},             // no "Color": the default stays
        {"Limb", kSizeAndColor, true, 7.0, 0.25, 2.5},
        {"LimbNode", kSize, true, 7.0, d, 1.0},         // only a limb has a length
        {"Root", kSizeAndColor, true, 7.0, d, 1.0},
        {"Root", kNone, false, 100.0, d, 1.0},          // a root's own "Size" means nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.typeName) + " props " + std::to_string(c.props));
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            OneModel(l, "Bone", c.typeName, [&] {
                l.D("Size", {0.5});
                if (c.limbLength) l.D("LimbLength", {2.5});
                if (c.props == kNoBlock) l.I("Properties", {1});
                if (c.props == kSize || c.props == kSizeAndColor)
                    l.Block("Properties", {}, [&] {
                        l.I("Version", {100});
                        l.D("Size", {7.0});
                        if (c.props == kSizeAndColor) l.D("Color", {0.25, 0.5, 0.75});
                    });
            });
        })) << mReader->GetStatusText();
        ZVyxNode* node = Node("Model::Bone");
        ASSERT_NE(node, nullptr);
        ZVyxSkeleton* skeleton = node->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        EXPECT_DOUBLE_EQ(skeleton->GetSize(), c.size);
        EXPECT_DOUBLE_EQ(skeleton->GetLimbNodeColor().mRed, c.red);
        EXPECT_DOUBLE_EQ(skeleton->GetLimbLength(), c.limb);
    }
}

// The light's default colour and intensity are read from version 202 on only; its type and
// cast flag always.
TEST_F(AttributeTest, LightTypeVersionGatesTheDefaults)
{
    for (int version : {201, 202})
    {
        SCOPED_TRACE(version);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid([&](Lay& l) {
            OneModel(l, "Lamp", "Light", [&] {
                l.I("LightTypeVersion", {version});
                l.I("LightType", {2});
                l.I("CastLight", {0});
                l.D("Color", {0.2, 0.4, 0.6});
                l.D("Intensity", {55.0});
                l.D("ConeAngle", {30.0});
            });
        })) << mReader->GetStatusText();
        ZVyxLight* light = Node("Model::Lamp")->GetLight();
        ASSERT_NE(light, nullptr);
        ZVyxLight* fresh = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager));
        ZVyxColor color, freshColor;
        light->GetDefaultColor(color);
        fresh->GetDefaultColor(freshColor);
        if (version > 201)
        {
            // The default take's curves keep single precision.
            EXPECT_FLOAT_EQ(color.mRed, 0.2f);
            EXPECT_FLOAT_EQ(color.mBlue, 0.6f);
            EXPECT_DOUBLE_EQ(light->GetDefaultIntensity(), 55.0);
            EXPECT_DOUBLE_EQ(light->GetDefaultConeAngle(), 30.0);
        }
        else
        {
            EXPECT_EQ(color, freshColor);
            EXPECT_DOUBLE_EQ(light->GetDefaultIntensity(), fresh->GetDefaultIntensity());
        }
        EXPECT_EQ(light->GetLightType(), 2);
        EXPECT_FALSE(light->GetCastLightOnObject());
        mManager->DestroyNodeAttribute(fresh);
    }
}

// Older markers keep their colour as a "Color" channel's defaults; after the search every
// channel of the record is read again as the node's default take (the "Visibility" before it too).
TEST_F(AttributeTest, OldMarkerColourChannelsAndTheRewind)
{
    ASSERT_TRUE(ReadLaid([&](Lay& l) {
        OneModel(l, "Mark", "Marker", [&] {
            l.Block("Channel", {"Visibility"}, [&] { l.D("Default", {0.0}); });
            l.Block("Channel", {"Color"}, [&] {
                ColorChannel(l, "X", 0.5);
                ColorChannel(l, "W", 0.125); // not an axis: passed over
            });
        });
    })) << mReader->GetStatusText();
    ZVyxNode* node = Node("Model::Mark");
    ASSERT_NE(node, nullptr);
    ZVyxMarker* marker = static_cast<ZVyxMarker*>(node->GetNodeAttribute());
    ASSERT_NE(marker, nullptr);
    ZVyxMarker* fresh = mManager->CreateMarker();
    const ZVyxColor before = fresh->GetColor();
    EXPECT_DOUBLE_EQ(marker->GetColor().mRed, 0.5);
    EXPECT_DOUBLE_EQ(marker->GetColor().mGreen, before.mGreen);
    EXPECT_DOUBLE_EQ(marker->GetColor().mBlue, before.mBlue);
    ZFCurve* visibility = node->GetDefaultTakeNode()->GetCurve("Visibility", nullptr, static_cast<const char*>(nullptr));
    ASSERT_NE(visibility, nullptr);
    EXPECT_EQ(visibility->GetValue(), 0.0f);
    mManager->DestroyNodeAttribute(fresh);
}

// "Properties" wins over the channels; an IK effector takes its reach defaults.
TEST_F(AttributeTest, MarkerPropertiesAndIKReach)
{
    ASSERT_TRUE(ReadLaid([&](Lay& l) {
        OneModel(l, "Hand", "IKEffector", [&] {
            l.Block("Properties", {}, [&] {
                l.I("Look", {ZVyxMarker::eSphere});
                l.D("Size", {12.5});
                l.D("Color", {0.1, 0.2, 0.3});
                l.D("IKPivot", {1, 2, 3});
                l.I("ShowLabel", {1});
            });
            l.D("IKReachTranslation", {40.0});
            l.D("IKReachRotation", {60.0});
            l.Block("Channel", {"Color"}, [&] { ColorChannel(l, "X", 0.9); });
        });
    })) << mReader->GetStatusText();
    ZVyxMarker* marker = static_cast<ZVyxMarker*>(Node("Model::Hand")->GetNodeAttribute());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetLook(), ZVyxMarker::eSphere);
    EXPECT_DOUBLE_EQ(marker->GetSize(), 12.5);
    EXPECT_EQ(marker->GetColor(), ZVyxColor(0.1, 0.2, 0.3));
    EXPECT_DOUBLE_EQ(marker->GetIKPivot()[2], 3.0);
    EXPECT_TRUE(marker->GetShowLabel());
    EXPECT_DOUBLE_EQ(marker->GetDefaultIKReachTranslation(), 40.0);
    EXPECT_DOUBLE_EQ(marker->GetDefaultIKReachRotation(), 60.0);
}

// An IK effector gets its two reach properties, animatable, holding the reach read (0 when the
// record has none); other marker types get none.
TEST_F(AttributeTest, IKReachProperties)
{
    for (const char* type : {"IKEffector", "Marker", "FKEffector"})
    {
        SCOPED_TRACE(type);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid([&](Lay& l) { OneModel(l, "Hand", type, [&] { l.D("IKReachTranslation", {25.0}); }); }))
            << mReader->GetStatusText();
        auto* marker = static_cast<ZVyxMarker*>(Node("Model::Hand")->GetNodeAttribute());
        ASSERT_NE(marker, nullptr);
        const bool effector = std::strcmp(type, "IKEffector") == 0;
        for (const char* reach : {"IK Reach Translation", "IK Reach Rotation"})
        {
            ZProperty* property = marker->GetPropertyObject()->FindProperty(reach);
            ASSERT_EQ(property != nullptr, effector) << reach;
            if (!property) continue;
            EXPECT_TRUE(property->IsAnimatable());
            EXPECT_TRUE(property->IsAnimated());
            EXPECT_STREQ(property->GetDataType()->GetName(), reach);
            EXPECT_EQ(property->GetValueAsDouble(), std::strcmp(reach, "IK Reach Rotation") ? 25.0 : 0.0);
        }
        if (effector)
        {
            EXPECT_DOUBLE_EQ(marker->GetDefaultIKReachTranslation(), 25.0);
            EXPECT_DOUBLE_EQ(marker->GetDefaultIKReachRotation(), 0.0);
        }
    }
}

// A switcher ends with exactly the names of its record, in order.
TEST_F(AttributeTest, CameraSwitcherNames)
{
    ASSERT_TRUE(ReadLaid([&](Lay& l) {
        OneModel(l, "Camera Switcher", "", [&] {
            l.I("CameraId", {2});
            l.S("CameraIndexName", {"Model::A", "Model::B", "Model::C"});
        });
    })) << mReader->GetStatusText();
    ZVyxCameraSwitcher* switcher = Node("Model::Camera Switcher")->GetCameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    ASSERT_EQ(switcher->GetCameraNameCount(), 3);
    EXPECT_STREQ(switcher->GetCameraName(0), "Model::A");
    EXPECT_STREQ(switcher->GetCameraName(2), "Model::C");
}

// A camera record without "AudioColor" or "CameraOrthoZoom" gets green and 1.
TEST_F(AttributeTest, CameraFieldDefaults)
{
    ASSERT_TRUE(ReadLaid([&](Lay& l) {
        OneModel(l, "Cam", "Camera", [&] {
            l.D("Up", {0, 0, 1});
            l.I("ShowAudio", {1});
        });
    })) << mReader->GetStatusText();
    ZVyxCamera* camera = Node("Model::Cam")->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAudioColor(), ZVyxColor(0.0, 1.0, 0.0));
    EXPECT_DOUBLE_EQ(camera->GetOrthoZoom(), 1.0);
    EXPECT_DOUBLE_EQ(camera->GetUpVector()[2], 1.0);
    EXPECT_TRUE(camera->GetShowAudio());
    EXPECT_TRUE(camera->GetShowInfoOnMoving());
}

namespace
{
class AttributeWriterTest : public vyxtest::WriterFixture
{
protected:
    // The fields of the node's model record after "Culling", written with geometry on or off.
    std::string AttributeFields(ZVyxNodeAttribute* attribute, bool geometry)
    {
        ZVyxNode* node = AddNode(mScene->GetRootNode(), "N");
        if (attribute) node->SetNodeAttribute(attribute);
        node->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 0));
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eGeometry, geometry);
        const std::string model = Block(Write(ZVyxWriterVyx6::eAscii, &options), "Model: \"Model::N\"");
        mManager->DestroyNode(node, true);
        const size_t culling = model.find("        Culling: ");
        if (culling == std::string::npos) return "no culling line: " + model;
        const size_t from = model.find('\n', culling) + 1;
        return model.substr(from, model.size() - from - 6); // without the closing "    }\n"
    }
};
} // namespace

// What each attribute writes beside the properties block, with geometry on and off.
TEST_F(AttributeWriterTest, FieldsByKindAndGeometryOption)
{
    const std::string camera = "        TypeFlags: \"Camera\"\n        GeometryVersion: 124\n"
                               "        Position: 1,2,3\n        Up: 0,1,0\n        LookAt: 0,0,0\n"
                               "        ShowInfoOnMoving: 1\n        ShowAudio: 0\n        AudioColor: 0,1,0\n"
                               "        CameraOrthoZoom: 1\n";
    const std::string null = "        TypeFlags: \"Null\"\n";
    struct Case
    {
        const char* what;
        std::function<ZVyxNodeAttribute*()> make;
        std::string on, off;
    };
    auto skeleton = [this](int type) -> ZVyxNodeAttribute* {
        ZVyxSkeleton* s = mManager->CreateSkeleton();
        s->SetSkeletonType(type);
        return s;
    };
    const Case cases[] = {
        {"none", []() -> ZVyxNodeAttribute* { return nullptr; }, null, null},
        {"null", [this]() -> ZVyxNodeAttribute* { return mManager->CreateNull(); }, null, null},
        {"marker", [this]() -> ZVyxNodeAttribute* { return mManager->CreateMarker(); }, "        TypeFlags: \"Marker\"\n",
         "        TypeFlags: \"Marker\"\n"},
        {"optical", [this]() -> ZVyxNodeAttribute* { return mManager->CreateOpticalReference(); }, "", null},
        {"root", [&]() -> ZVyxNodeAttribute* { return skeleton(ZVyxSkeleton::eROOT); },
         "        TypeFlags: \"Null\", \"Skeleton\", \"Root\"\n", "        TypeFlags: \"Null\", \"Skeleton\", \"Root\"\n"},
        {"effector", [&]() -> ZVyxNodeAttribute* { return skeleton(3); }, "        TypeFlags: \"Null\", \"Skeleton\", \"Root\"\n",
         "        TypeFlags: \"Null\", \"Skeleton\", \"Root\"\n"},
        {"limb", [&]() -> ZVyxNodeAttribute* { return skeleton(ZVyxSkeleton::eLIMB); }, "        TypeFlags: \"Skeleton\"\n",
         "        TypeFlags: \"Skeleton\"\n"},
        {"light", [this]() -> ZVyxNodeAttribute* { return ZVyxNode::CreateLightOf(mManager); },
         "        TypeFlags: \"Light\"\n        GeometryVersion: 124\n",
         "        TypeFlags: \"Light\"\n        GeometryVersion: 124\n"},
        // The mesh's own fields are the geometry records' business: only the "off" side here.
        {"mesh", [this]() -> ZVyxNodeAttribute* { return mManager->CreateMesh(); }, "", null},
        {"camera", [this]() -> ZVyxNodeAttribute* { return ZVyxNode::CreateCameraOf(mManager); }, camera, camera},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (std::strcmp(c.what, "mesh") != 0)
        {
            EXPECT_EQ(AttributeFields(c.make(), true), c.on);
        }
        EXPECT_EQ(AttributeFields(c.make(), false), c.off);
    }
}
