/*
 * Tests lights as node attributes: their ten properties in a fixed order, the animatable channels
 * they add to a node's takes, and the links between the two. While a light is attached, a change
 * to a channel or to a default value shows up on the other side; detaching removes the channels
 * and links but keeps the light's values. The tables hold the expected names, order and starting
 * values. The later tests cover copying lights and nodes, creating and removing takes across a
 * scene, and properties that are made only when the list is read.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
struct LightRow
{
    const char* name;
    int type;
    // Null marks a property that is not animatable. The test also expects IsAnimated to be true
    // for exactly the rows that have a name here.
    const char* dataType; // the animatable ones
    // A single value uses x only; a colour uses all three.
    double x, y, z;
};

// The light's property list as VYX files store it.
const LightRow kLightRows[] = {
    {"LightType", ePropertyTypeEnum, nullptr, 0, 0, 0},
    {"CastLightOnObject", ePropertyTypeBool, nullptr, 1, 0, 0},
    {"DrawVolumetricLight", ePropertyTypeBool, nullptr, 1, 0, 0},
    {"DrawGroundProjection", ePropertyTypeBool, nullptr, 1, 0, 0},
    {"DrawFrontFacingVolumetricLight", ePropertyTypeBool, nullptr, 0, 0, 0},
    {"GoboProperty", ePropertyTypeObject, nullptr, 0, 0, 0},
    {"Color", ePropertyTypeColorRGB, "Color", 1, 1, 1},
    {"Intensity", ePropertyTypeDouble, "Intensity", 100, 0, 0},
    {"Cone angle", ePropertyTypeDouble, "Cone angle", 45, 0, 0},
    {"Fog", ePropertyTypeDouble, "Fog", 50, 0, 0},
};

// The channels a light adds to a take: name, default, colour.
struct ChannelRow
{
    // A slash leads to a child, so Color/X is the X curve below the Color node. The six rows
    // therefore make only four entries at the top level.
    const char* path;
    float value;
    // The display colour of the curve, not a colour of the light.
    float r, g, b;
};
const ChannelRow kLightChannels[] = {{"Color/X", 1, 1, 0, 0},          {"Color/Y", 1, 0, 1, 0},
                                {"Color/Z", 1, 0, 0, 1},          {"Intensity", 100, 0.97f, 0.91f, 0.11f},
                                {"Cone angle", 45, 0.82f, 0.10f, 0.71f}, {"Fog", 50, 0.82f, 0.38f, 0.10f}};

using ZVyxLightTest = vyxtest::SceneFixture;

// Counts the light's top-level channels in a take: 4 when all are there, 0 when none is. Color
// counts once, whatever its three children are.
int LightChannelCount(ZVyxTakeNode* take)
{
    int count = 0;
    for (const char* name : {"Color", "Intensity", "Cone angle", "Fog"})
        count += take->GetCurveNode()->FindIndex(name) >= 0;
    return count;
}
} // namespace

TEST_F(ZVyxLightTest, NewLightPropertiesInOrder)
{
    ZVyxLight* light = mManager->CreateLight();
    ASSERT_NE(light, nullptr);
    ZDynamicArrayTemplate<ZProperty*> list;
    light->GetPropertyList(list);
    // The loop reads ten entries, so a list of another length has to stop the test here.
    ASSERT_EQ(list.GetCount(), 10);
    for (int i = 0; i < 10; ++i)
    {
        const LightRow& row = kLightRows[i];
        ZProperty* p = list[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(p->GetName(), row.name);
        EXPECT_EQ(p->GetPropertyType(), row.type);
        EXPECT_EQ(p->IsAnimatable(), row.dataType != nullptr);
        EXPECT_EQ(p->IsAnimated(), row.dataType != nullptr);
        if (row.dataType) { EXPECT_EQ(p->GetDataType(), ZDataType::FindByName(row.dataType)); }
        // Filled with -7, which is no expected value, so a component that was never written does
        // not pass by chance.
        double v[8] = {-7, -7, -7, -7};
        if (row.type == ePropertyTypeColorRGB)
        {
            ASSERT_TRUE(p->GetValueAsDoubles(v));
            EXPECT_EQ(v[0], row.x);
            EXPECT_EQ(v[2], row.z);
        }
        else if (row.type == ePropertyTypeObject)
            EXPECT_EQ(static_cast<ZPropertyObjectList*>(p)->GetCount(), 0);
        else
            EXPECT_EQ(p->GetValueAsDouble(), row.x);
    }
    ZProperty* type = list[0];
    EXPECT_STREQ(type->GetEnumName(0), "Point Light");
    EXPECT_STREQ(type->GetEnumName(1), "Infinite Light");
    EXPECT_STREQ(type->GetEnumName(2), "Spot Light");
    // Only 0 to 2 have names; the next index gives null.
    EXPECT_EQ(type->GetEnumName(3), nullptr);
    // The type is stored without a range check: 7 comes back as 7, and only the lookup of its name
    // gives null.
    light->SetLightType(7);
    EXPECT_EQ(light->GetLightType(), 7);
    EXPECT_EQ(type->GetEnumName(light->GetLightType()), nullptr);

    // A gobo that was never set reads as null.
    EXPECT_EQ(light->GetGoboPath(), nullptr);
    EXPECT_TRUE(light->SetGoboPath("gobo.tif"));
    EXPECT_STREQ(light->GetGoboPath(), "gobo.tif");
    EXPECT_TRUE(light->SetGoboPath(""));
    EXPECT_EQ(light->GetGoboPath(), nullptr);
    EXPECT_EQ(light->GetAttributeType(), ZVyxNodeAttribute::eLIGHT);
    EXPECT_STREQ(light->GetTypeName().Buffer(), "Light");
    EXPECT_STREQ(light->GetTypeFlags().GetStringAt(0)->Buffer(), "Light");
    ZVyxColor color(0, 0, 0, 0.5);
    light->GetDefaultColor(color);
    EXPECT_EQ(color, ZVyxColor(1, 1, 1, 0.5)); // alpha left as it was
    EXPECT_EQ(light->GetDefaultIntensity(), 100.0);
    EXPECT_EQ(light->GetDefaultConeAngle(), 45.0);
    EXPECT_EQ(light->GetDefaultFog(), 50.0);
}

TEST_F(ZVyxLightTest, AttachingAddsLinkedChannelsAndDetachingRemovesThem)
{
    ZVyxLight* light = mManager->CreateLight();
    // Set before attaching and different from the channel defaults, to show which side wins:
    // attaching turns the 20 into 100 and the grey into white.
    light->SetDefaultIntensity(20);
    light->SetDefaultColor(ZVyxColor(0.5, 0.5, 0.5, 1));
    ZVyxNode* node = mManager->CreateNode("Lamp");
    // The node has links of its own, so the light's are counted as a difference from this number.
    const int links = node->GetPropertyLinkCount();
    node->SetNodeAttribute(light);
    EXPECT_EQ(node->GetLight(), light);
    EXPECT_EQ(node->GetCamera(), nullptr);
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    for (const ChannelRow& c : kLightChannels)
    {
        SCOPED_TRACE(c.path);
        ZFCurveNode* channel = take->GetCurveNode()->FindByPath(c.path);
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(channel->GetFCurve(), nullptr);
        EXPECT_EQ(channel->GetFCurve()->GetValue(), c.value);
        EXPECT_EQ(channel->GetFCurve()->GetColor()[0], c.r);
        EXPECT_EQ(channel->GetFCurve()->GetColor()[1], c.g);
        EXPECT_EQ(channel->GetFCurve()->GetColor()[2], c.b);
    }
    // One link for each curve: three for the colour components and one each for intensity, cone
    // angle and fog.
    EXPECT_EQ(node->GetPropertyLinkCount(), links + 6);
    // The links brought the channel defaults into the properties.
    EXPECT_EQ(light->GetProperties()->GetIntensity()->GetValueAsDouble(), 100.0);
    ZVyxColor color;
    EXPECT_EQ(light->GetDefaultColor(color), ZVyxColor(1, 1, 1, 1));

    light->SetDefaultConeAngle(30.5);
    // 30.5 is exact in both float and double, so the curve and the property can be compared
    // without a tolerance.
    EXPECT_EQ(take->GetConeAngle()->GetValue(), 30.5f);
    EXPECT_EQ(light->GetProperties()->GetConeAngle()->GetValueAsDouble(), 30.5);
    light->SetDefaultColor(ZVyxColor(0.2, 0.4, 0.6, 1));
    // The curve holds floats, hence 0.4f.
    EXPECT_EQ(take->GetColorY()->GetValue(), 0.4f);
    double rgb[4] = {};
    light->GetProperties()->GetColor()->GetValueAsDoubles(rgb);
    // The property keeps the full double. Had the value come back through the curve, it would be
    // 0.6f widened to double, which is not equal to 0.6.
    EXPECT_EQ(rgb[2], 0.6);
    // The other direction: a value set on the channel reaches the property and the default.
    take->GetFog()->SetValue(10.0f);
    EXPECT_EQ(light->GetProperties()->GetFog()->GetValueAsDouble(), 10.0);
    EXPECT_EQ(light->GetDefaultFog(), 10.0);

    // A take created while the light is attached gets the channels as well, but the number of
    // links stays the same, so they do not add up with the takes.
    ZVyxTakeNode* second = node->CreateTakeNode("Take 001");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LightChannelCount(second), 4);
    EXPECT_EQ(node->GetPropertyLinkCount(), links + 6);

    node->SetNodeAttribute(nullptr);
    // Detaching clears the channels from every take of the node, not just from the default one.
    EXPECT_EQ(LightChannelCount(take), 0);
    EXPECT_EQ(LightChannelCount(second), 0);
    EXPECT_EQ(node->GetPropertyLinkCount(), links);
    // The value set while attached stays with the light after its channel is gone.
    EXPECT_EQ(light->GetDefaultConeAngle(), 30.5);
}

TEST_F(ZVyxLightTest, CopyTakesTypeSwitchesAndGoboOnly)
{
    ZVyxLight* source = mManager->CreateLight();
    ZVyxLight* target = mManager->CreateLight();
    source->SetLightType(ZVyxLight::eSPOT);
    // Each switch is set to the opposite of its default, so one that was not copied would show.
    source->SetCastLightOnObject(false);
    source->SetGoboPath("g.tif");
    source->SetDrawGroundProjection(false);
    source->SetDrawVolumetricLight(false);
    source->SetDrawFrontFacingVolumetricLight(true);
    source->SetDefaultIntensity(5);
    source->SetDefaultColor(ZVyxColor(0, 0, 0, 1));
    *target = *source;
    EXPECT_EQ(target->GetLightType(), ZVyxLight::eSPOT);
    EXPECT_FALSE(target->GetCastLightOnObject());
    EXPECT_STREQ(target->GetGoboPath(), "g.tif");
    EXPECT_FALSE(target->GetDrawGroundProjection());
    EXPECT_FALSE(target->GetDrawVolumetricLight());
    EXPECT_TRUE(target->GetDrawFrontFacingVolumetricLight());
    // Intensity and colour are not part of the assignment: the target keeps 100 and white,
    // although the source has 5 and black.
    EXPECT_EQ(target->GetDefaultIntensity(), 100.0);
    ZVyxColor color;
    EXPECT_EQ(target->GetDefaultColor(color), ZVyxColor(1, 1, 1, 1));
}

// Removing and recreating takes keeps nodes, materials, textures and lights consistent.
TEST_F(ZVyxLightTest, TakesComeAndGoAcrossNodesMaterialsTexturesAndLights)
{
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxNode* lamp = mManager->CreateNode("Lamp");
    ZVyxLight* light = mManager->CreateLight();
    lamp->SetNodeAttribute(light);
    // Takes are created through the scene, so the lamp must be in its node tree, and the material
    // and texture must be registered with its root, to receive them.
    ASSERT_TRUE(scene->GetRootNode()->AddChild(lamp));
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    ASSERT_TRUE(scene->GetSceneRoot()->AddMaterial(material));
    ASSERT_TRUE(scene->GetSceneRoot()->AddTexture(texture));
    ZVyxTakeNodeContainer* containers[] = {lamp, material, texture, scene->GetRootNode()};

    // The second round creates the same take names again, which fails if the first removal left
    // anything behind.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(scene->CreateTake("A"));
        ASSERT_TRUE(scene->CreateTake("B"));
        ASSERT_TRUE(scene->SetCurrentTake("B"));
        for (ZVyxTakeNodeContainer* c : containers)
        {
            // The default take at index 0, then A at 1 and B at 2.
            ASSERT_EQ(c->GetTakeNodeCount(), 3);
            EXPECT_STREQ(c->GetTakeNodeName(1), "A");
            EXPECT_STREQ(c->GetCurrentTakeNodeName(), "B");
        }
        EXPECT_EQ(LightChannelCount(lamp->GetTakeNode(1)), 4);
        EXPECT_EQ(LightChannelCount(lamp->GetTakeNode(2)), 4);
        // Removing a take that is not current moves B from index 2 to 1; the current take must
        // still be B.
        ASSERT_TRUE(scene->RemoveTake("A"));
        for (ZVyxTakeNodeContainer* c : containers)
        {
            ASSERT_EQ(c->GetTakeNodeCount(), 2);
            EXPECT_STREQ(c->GetCurrentTakeNodeName(), "B");
        }
        // B is the current take here, and removing it leaves only the default take.
        ASSERT_TRUE(scene->RemoveTake("B"));
        for (ZVyxTakeNodeContainer* c : containers) EXPECT_EQ(c->GetTakeNodeCount(), 1);
        // The default take's channels still drive the light.
        EXPECT_EQ(LightChannelCount(lamp->GetTakeNode(0)), 4);
        // 60 in the first round and 61 in the second, so a value left over from the round before
        // cannot pass.
        lamp->GetDefaultTakeNode()->GetIntensity()->SetValue(static_cast<float>(60 + round));
        EXPECT_EQ(light->GetProperties()->GetIntensity()->GetValueAsDouble(), 60.0 + round);
    }
}

TEST_F(ZVyxLightTest, CopyingANodeCopiesItsCameraOrLight)
{
    ZVyxNode* lamp = mManager->CreateNode("Lamp");
    ZVyxLight* light = mManager->CreateLight();
    lamp->SetNodeAttribute(light);
    light->SetLightType(ZVyxLight::eINFINITE);
    light->SetGoboPath("g.tif");
    ZVyxNode* copy = mManager->CreateNode("Copy");
    // The target starts with an attribute of another kind, which the copy has to replace.
    copy->SetNodeAttribute(mManager->CreateNull());
    // Taken with both the light and the null alive. One goes and one comes, so the number must be
    // the same after the copy.
    const int attributes = mManager->GetNodeAttributeCount();
    copy->CopyFrom(*lamp);
    ASSERT_NE(copy->GetLight(), nullptr);
    // The copy gets a light of its own and does not share the source's.
    EXPECT_NE(copy->GetLight(), light);
    EXPECT_EQ(copy->GetLight()->GetLightType(), ZVyxLight::eINFINITE);
    EXPECT_STREQ(copy->GetLight()->GetGoboPath(), "g.tif");
    EXPECT_EQ(mManager->GetNodeAttributeCount(), attributes); // the null went, the light came
    // The new light is properly attached: its channels are in the copy's take.
    EXPECT_EQ(LightChannelCount(copy->GetDefaultTakeNode()), 4);

    ZVyxNode* eye = mManager->CreateNode("Eye");
    ZVyxCamera* camera = mManager->CreateCamera();
    eye->SetNodeAttribute(camera);
    camera->SetNearPlane(42);
    copy->CopyFrom(*eye);
    ASSERT_NE(copy->GetCamera(), nullptr);
    // A different kind of attribute replaces the old one, so the light is gone once the camera
    // arrives.
    EXPECT_EQ(copy->GetLight(), nullptr);
    EXPECT_EQ(copy->GetCamera()->GetNearPlane(), 42.0);
    ZVyxCamera* kept = copy->GetCamera();
    camera->SetNearPlane(43);
    copy->CopyFrom(*eye); // the same kind again keeps the camera
    EXPECT_EQ(copy->GetCamera(), kept);
    EXPECT_EQ(kept->GetNearPlane(), 43.0);
}

TEST_F(ZVyxLightTest, SwitchesSetBeforeTheirPropertiesAreMadeAreTheirValues)
{
    ZVyxLight* light = mManager->CreateLight();
    // These three values are set while their properties do not exist yet, so they have to be held
    // elsewhere until then.
    light->SetLightType(ZVyxLight::eSPOT);
    light->SetCastLightOnObject(false);
    light->SetDrawFrontFacingVolumetricLight(true);
    // The gobo and the four animatable values only, until someone reads the list.
    EXPECT_EQ(light->GetProperties()->GetMadePropertyCount(), 5);
    ZDynamicArrayTemplate<ZProperty*> list;
    light->GetPropertyList(list);
    ASSERT_EQ(list.GetCount(), 10);
    // In list order: the type set above, cast light switched off, volumetric light and ground
    // projection at their default of 1, and front facing switched on.
    const double expected[5] = {ZVyxLight::eSPOT, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(list[i]->GetName(), kLightRows[i].name);
        EXPECT_EQ(list[i]->GetValueAsDouble(), expected[i]) << kLightRows[i].name;
    }
    // Through the property, once made, into the stored value.
    list[3]->SetValueAsInt(0);
    // Position 3 is DrawGroundProjection, which was still 1 above, so the getter can only answer
    // false if the write through the property reached it.
    EXPECT_FALSE(light->GetDrawGroundProjection());
}
