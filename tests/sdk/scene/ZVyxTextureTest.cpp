/*
 * Checks how a scene texture keeps its settings, reading them back both through its own accessors
 * and through the property objects and default take channels behind them. The fixture's manager
 * makes the textures, a setter is called, and the result is looked up in those places, because one
 * setting can carry different numbers in the accessor and in the property. Later tests cover
 * values set before the property objects exist, assignment between textures, comparison of two
 * textures, and registration with a scene when a texture or material is connected to a node.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyxplugins_200602;

namespace
{
using ZVyxTextureTest = vyxtest::SceneFixture;

// Gives the number as the property stores it, which can differ from the accessor's: after
// SetTextureUse(1) this returns 3 for "TextureTypeUse" while GetTextureUse returns 1. The
// looked-up property is used unchecked, so the name must exist on the texture.
int Enum(ZVyxTexture* texture, const char* name)
{
    return static_cast<int>(texture->GetPropertyHandler()->FindProperty(name)->GetValueAsDouble());
}

// Takes the stored value as the index into the property's own list of labels, so it checks that
// the number and the wording agree. The name must exist here too.
const char* EnumName(ZVyxTexture* texture, const char* name)
{
    ZProperty* property = texture->GetPropertyHandler()->FindProperty(name);
    return property->GetEnumName(static_cast<int>(property->GetValueAsDouble()));
}
} // namespace

TEST_F(ZVyxTextureTest, NewTextureDefaults)
{
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    EXPECT_STREQ(texture->GetName(), "Texture::Wood");
    EXPECT_EQ(texture->GetObjectType(), 2);
    // The accessor and the property number the mapping differently: the default is 6 here and 0,
    // labelled "UV", in the property below.
    EXPECT_EQ(texture->GetMappingType(), 6);
    EXPECT_EQ(Enum(texture, "CurrentMappingType"), 0);
    EXPECT_STREQ(EnumName(texture, "CurrentMappingType"), "UV");
    EXPECT_EQ(texture->GetBlendMode(), 1);
    EXPECT_STREQ(EnumName(texture, "CurrentTextureBlendMode"), "Additive");
    EXPECT_EQ(texture->GetTextureUse(), 0);
    EXPECT_EQ(texture->GetWrapModeU(), 0);
    EXPECT_STREQ(EnumName(texture, "WrapModeV"), "Repeat");
    EXPECT_EQ(texture->GetDefaultAlpha(), 1.0);
    EXPECT_EQ(texture->GetDefaultScalingVector(), ZgeTVector(1, 1, 1, 1));
    // GetValueAsDoubles fills a caller's array; three elements are given for the three components
    // of the scaling.
    double scaling[3] = {};
    texture->GetProperties()->GetScaling()->GetValueAsDoubles(scaling);
    EXPECT_EQ(scaling[2], 1.0);
    EXPECT_STREQ(texture->GetTypeName().Buffer(), "TextureVideoClip");
    EXPECT_STREQ(texture->GetFileName(), "");
    EXPECT_STREQ(texture->GetRelativeFileName(), "");
    EXPECT_EQ(texture->GetUVScaling()[1], 1.0);
    // The channels of the default take.
    ZVyxTakeNode* take = texture->GetDefaultTakeNode();
    ASSERT_NE(take->GetScalingZ(), nullptr);
    // Channel values are compared as floats, while the texture's own accessors are compared as
    // doubles.
    EXPECT_EQ(take->GetScalingZ()->GetValue(), 1.0f);
    EXPECT_EQ(take->GetTranslationY()->GetColor()[1], 1.0f);
    ASSERT_NE(take->GetAlpha(), nullptr);
    EXPECT_EQ(take->GetAlpha()->GetColor()[0], 0.75f);
    EXPECT_STREQ(take->GetCurveNode()->Get(0)->GetDataTypeName(), "Translation");
}

TEST_F(ZVyxTextureTest, MappingTypeFollowsThePlanarNormal)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    // Each row gives the mapping type, the planar normal and the number expected in the property.
    // Mapping type 1 is split by its normal: 2, 0 and 1 become 1, 2 and 3. Types 0 and 12 both end
    // at 10.
    struct Case
    {
        int mappingType;
        int normal;
        int unified;
    } cases[] = {{1, 2, 1}, {1, 0, 2}, {1, 1, 3}, {2, 1, 4}, {3, 1, 5}, {4, 1, 8},
                 {5, 1, 9}, {6, 1, 0}, {7, 1, 6}, {0, 1, 10}, {12, 1, 10}};
    for (const Case& c : cases)
    {
        // Here the normal comes first and the mapping type second. The checks after the loop use
        // the other order, so both setters have to bring the property up to date.
        texture->SetPlanarMappingNormal(c.normal);
        texture->SetMappingType(c.mappingType);
        EXPECT_EQ(Enum(texture, "CurrentMappingType"), c.unified) << c.mappingType << c.normal;
    }
    texture->SetMappingType(1);
    // The mapping type is already 1, so changing the normal alone must move the property, first to
    // "Z" and then to "X".
    texture->SetPlanarMappingNormal(2);
    EXPECT_STREQ(EnumName(texture, "CurrentMappingType"), "Z");
    texture->SetPlanarMappingNormal(0);
    EXPECT_STREQ(EnumName(texture, "CurrentMappingType"), "X");
    texture->SetPlanarMappingNormal(5);
    EXPECT_STREQ(EnumName(texture, "CurrentMappingType"), "X") << "another normal leaves it";
    texture->SetMappingType(0);
    EXPECT_STREQ(EnumName(texture, "CurrentMappingType"), "None");
}

TEST_F(ZVyxTextureTest, UseAndMaterialModeNumberings)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    // The index is the number used by the accessor and the element is the number stored in the
    // property: use 3 is stored as 1, use 1 as 3. Reading back must undo the change, which the
    // second check in the loop covers.
    const int use6[] = {0, 3, 4, 1, 2, 5};
    for (int use = 0; use < 6; ++use)
    {
        texture->SetTextureUse(use);
        EXPECT_EQ(Enum(texture, "TextureTypeUse"), use6[use]) << use;
        EXPECT_EQ(texture->GetTextureUse(), use) << use;
    }
    texture->SetTextureUse(3);
    EXPECT_STREQ(EnumName(texture, "TextureTypeUse"), "Spherical Reflection Map");
    // The use was 3 before this call, so reading 0 afterwards shows that 9 falls back to 0 and
    // does not leave the old use in place.
    texture->SetTextureUse(9);
    EXPECT_EQ(texture->GetTextureUse(), 0);
    // The stored flag runs opposite to the mode: mode 0 is stored as 1.0.
    texture->SetMaterialMode(0);
    EXPECT_EQ(texture->GetPropertyHandler()->FindProperty("UseMaterial")->GetValueAsDouble(), 1.0);
    EXPECT_EQ(texture->GetMaterialMode(), 0);
    // The property keeps a yes or no, so mode 2 comes back as 1.
    texture->SetMaterialMode(2);
    EXPECT_EQ(texture->GetMaterialMode(), 1);
}

TEST_F(ZVyxTextureTest, CroppingTradesTheMiddleValuesAndCopiesAsStored)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    texture->SetCropping(1, 2, 3, 4);
    // The second and third arguments change places: SetCropping(1, 2, 3, 4) is read back as 1, 3,
    // 2, 4.
    const int expected[4] = {1, 3, 2, 4};
    const int got[4] = {texture->GetCropping1(), texture->GetCropping2(), texture->GetCropping3(),
                        texture->GetCropping4()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    texture->SetFileName("wood.png");
    texture->SetRelativeFileName("maps/wood.png");
    texture->SetBlendMode(3);
    texture->SetWrapMode(1, 0);
    texture->SetSwapUV(true);
    texture->SetDefaultTranslation(0.5, 0.25);
    ZVyxTexture* copy = mManager->CreateTexture("Copy");
    *copy = *texture;
    // The copy must show the same 1, 3, 2, 4. Passing the read values through SetCropping again
    // would swap the middle pair back and give 1, 2, 3, 4.
    const int copied[4] = {copy->GetCropping1(), copy->GetCropping2(), copy->GetCropping3(), copy->GetCropping4()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copied[i], expected[i]) << i;
    EXPECT_STREQ(copy->GetFileName(), "wood.png");
    EXPECT_STREQ(copy->GetRelativeFileName(), "") << "the relative name is not copied";
    EXPECT_EQ(copy->GetBlendMode(), 3);
    EXPECT_EQ(copy->GetWrapModeU(), 1);
    EXPECT_TRUE(copy->GetSwapUV());
    EXPECT_EQ(copy->GetDefaultTranslationU(), 0.5);
}

TEST_F(ZVyxTextureTest, FileNamesRefuseEmptyTexts)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    EXPECT_TRUE(texture->SetFileName("a.png"));
    EXPECT_FALSE(texture->SetFileName(""));
    EXPECT_FALSE(texture->SetFileName(nullptr));
    EXPECT_FALSE(texture->SetRelativeFileName(""));
    // The refused calls return false and leave the earlier name in place.
    EXPECT_STREQ(texture->GetFileName(), "a.png");
}

TEST_F(ZVyxTextureTest, UVTransformWritesCurvesAndProperties)
{
    ZVyxTexture* texture = mManager->CreateTexture("T");
    texture->SetDefaultRotation(10, 20, 30);
    texture->SetDefaultScale(2, 3);
    // Values such as 0.5 and 0.25 are exact in both float and double, so the channel and the
    // accessor can be compared without a tolerance.
    texture->SetDefaultAlpha(0.5);
    EXPECT_EQ(texture->GetDefaultRotationW(), 30.0);
    EXPECT_EQ(texture->GetDefaultScaleV(), 3.0);
    // SetDefaultScale takes only U and V; the third component stays at its default of 1.
    EXPECT_EQ(texture->GetDefaultScalingVector()[2], 1.0);
    EXPECT_EQ(texture->GetDefaultTakeNode()->GetAlpha()->GetValue(), 0.5f);
    EXPECT_EQ(texture->GetDefaultAlpha(), 0.5);
    double rotation[3] = {};
    // The same rotation is read again from the property, since the setter has to reach both
    // places.
    texture->GetProperties()->GetRotation()->GetValueAsDoubles(rotation);
    EXPECT_EQ(rotation[1], 20.0);
    texture->Reset();
    EXPECT_EQ(texture->GetDefaultRotationV(), 0.0);
    EXPECT_EQ(texture->GetDefaultAlpha(), 1.0);
    // Reset puts the values back to their defaults but leaves the texture with one take node.
    EXPECT_EQ(texture->GetTakeNodeCount(), 1);
}

// Values set while the property objects wait go each into its own property once they are made:
// checked against the numbers set, with the channels made before or after the properties.
TEST_F(ZVyxTextureTest, ValuesHeldBeforeThePropertiesAreMadeGoToTheirOwnProperties)
{
    // The first pass sets values while the channels are not yet asked for, the second after they
    // have been. The result must be the same whichever comes first.
    for (bool channelsFirst : {false, true})
    {
        SCOPED_TRACE(channelsFirst);
        ZVyxTexture* texture = mManager->CreateTexture(channelsFirst ? "Made" : "Waiting");
        // Called for its effect only: asking for the curve node makes the channels.
        if (channelsFirst) texture->GetDefaultTakeNode()->GetCurveNode();
        // An assertion and not an expectation, because with properties already made the rest of
        // the pass would no longer test held values.
        ASSERT_EQ(texture->GetPropertyHandler()->GetMadePropertyCount(), 0);
        texture->SetDefaultScalingVector(ZgeTVector(2.0, 3.0, 4.0));
        texture->SetDefaultAlpha(0.25);
        texture->SetDefaultTranslationVector(ZgeTVector(5.0, 6.0, 7.0));
        // The setters must not make the properties either; the values are still waiting at this
        // point.
        ASSERT_EQ(texture->GetPropertyHandler()->GetMadePropertyCount(), 0);
        // Asking for the properties makes them, and the waiting values are handed over.
        ZVyxTextureProperties* properties = texture->GetProperties();
        double scaling[3] = {}, translation[3] = {};
        properties->GetScaling()->GetValueAsDoubles(scaling);
        properties->GetTranslation()->GetValueAsDoubles(translation);
        // The scaling, translation and alpha numbers are all different, so a value handed to the
        // wrong property or component shows up here.
        EXPECT_EQ(std::vector<double>(scaling, scaling + 3), (std::vector<double>{2.0, 3.0, 4.0}));
        EXPECT_EQ(std::vector<double>(translation, translation + 3), (std::vector<double>{5.0, 6.0, 7.0}));
        EXPECT_EQ(properties->GetTextureAlpha()->GetValueAsDouble(), 0.25);
        EXPECT_EQ(texture->GetDefaultAlpha(), 0.25);
        EXPECT_EQ(texture->GetDefaultScalingVector()[0], 2.0);
        EXPECT_EQ(texture->GetDefaultTakeNode()->GetAlpha()->GetValue(), 0.25f);
        EXPECT_EQ(texture->GetDefaultTakeNode()->GetScalingX()->GetValue(), 2.0f);
    }
}

TEST_F(ZVyxTextureTest, IsDuplicateOfCutsTrailingNumbers)
{
    // The rows give two names and whether they count as the same. "Wood 12" loses its digits and
    // then the blank, leaving "Wood"; "123" is cut down to nothing and equals the empty name. Case
    // still matters, and the 1 in "Wood1x" stays because it is not at the end.
    struct Case
    {
        const char* a;
        const char* b;
        bool duplicate;
    } cases[] = {{"Wood 12", "Wood", true}, {"123", "", true},     {"Wood2 ", "Wood", true},
                 {"Wood", "wood", false},   {"Wood1x", "Wood", false}};
    for (const Case& c : cases)
    {
        ZVyxTexture* a = mManager->CreateTexture(c.a);
        ZVyxTexture* b = mManager->CreateTexture(c.b);
        // The full name is set explicitly so that the comparison runs on the text of the table
        // behind the "Texture::" prefix.
        a->SetName((ZString("Texture::") + ZString(c.a)).Buffer(), false);
        b->SetName((ZString("Texture::") + ZString(c.b)).Buffer(), false);
        EXPECT_EQ(a->IsDuplicateOf(*b), c.duplicate) << a->GetName() << " / " << b->GetName();
    }
    ZVyxTexture* a = mManager->CreateTexture("Same");
    ZVyxTexture* b = mManager->CreateTexture("Same 2");
    EXPECT_TRUE(a->IsDuplicateOf(*b));
    b->SetDefaultTranslationVector(ZgeTVector(0, 0, 5));
    EXPECT_TRUE(a->IsDuplicateOf(*b)) << "translation Z is not compared";
    b->SetDefaultTranslationVector(ZgeTVector(1, 0, 0));
    EXPECT_FALSE(a->IsDuplicateOf(*b));
    // The translation goes back to zero first, so that the UV scaling is the only difference left
    // to make the next comparison fail.
    b->SetDefaultTranslationVector(ZgeTVector(0, 0, 0));
    b->SetUVScaling(ZgeVector2(1, 2));
    EXPECT_FALSE(a->IsDuplicateOf(*b));
}

TEST_F(ZVyxTextureTest, ConnectingToANodeRegistersWithItsScene)
{
    ZVyxSceneRoot* root = new ZVyxSceneRoot(mManager);
    ZVyxNode* node = mManager->CreateNode("User");
    // The node has to be in the scene before anything is connected to it, since the connection
    // registers with the scene that the node belongs to.
    root->GetRootNode()->AddChild(node);
    ZVyxTexture* texture = mManager->CreateTexture("Wood");
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    // The node's handler is the destination and the texture's handler the source; this direction
    // is what enters the texture in the root's list.
    ASSERT_TRUE(node->GetPropertyHandler()->ConnectSrc(texture->GetPropertyHandler()));
    ASSERT_TRUE(node->GetPropertyHandler()->ConnectSrc(material->GetPropertyHandler()));
    EXPECT_EQ(root->FindTexture("Texture::Wood"), texture);
    EXPECT_EQ(root->FindMaterial("Material::Red"), material);
    ZVyxNode* other = mManager->CreateNode("Other");
    root->GetRootNode()->AddChild(other);
    other->GetPropertyHandler()->ConnectSrc(material->GetPropertyHandler());
    EXPECT_TRUE(root->RemoveMaterial(material)) << "registered once";

    // Connected to something that is not a node, or to a node outside a scene: nothing.
    ZVyxTexture* lone = mManager->CreateTexture("Lone");
    // The connection itself succeeds in both of these cases; only the registration is left out, as
    // the failed lookup below shows.
    EXPECT_TRUE(material->GetPropertyHandler()->ConnectSrc(lone->GetPropertyHandler()));
    ZVyxNode* outside = mManager->CreateNode("Outside");
    EXPECT_TRUE(outside->GetPropertyHandler()->ConnectSrc(lone->GetPropertyHandler()));
    EXPECT_EQ(root->FindTexture("Texture::Lone"), nullptr);
    delete root;
}
