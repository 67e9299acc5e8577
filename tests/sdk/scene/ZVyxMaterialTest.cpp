/*
 * Exercises materials through three views of the same data: the typed getters and setters, the
 * curves of a take, and the named properties. A setter call reaches the default take's curves, and
 * these write through to the properties, while other takes stay detached. The tests also pin down
 * clamping, duplicate detection, and what copying, resetting and destroying do. Materials are
 * created through the fixture's manager, which also counts and destroys them.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;

namespace
{
using ZVyxMaterialTest = vyxtest::SceneFixture;

// The tolerance absorbs rounding, since values given in double precision come back from
// single-precision storage.
void ExpectColor(const ZgeRGBVector& c, double r, double g, double b)
{
    EXPECT_NEAR(c[0], r, 1e-6);
    EXPECT_NEAR(c[1], g, 1e-6);
    EXPECT_NEAR(c[2], b, 1e-6);
}

// Reads a property by name as doubles and picks one component; a scalar is component 0. The name
// must exist, because the lookup result is used without a test.
double Property(ZVyxMaterial* material, const char* name, int component = 0)
{
    double values[8] = {};
    material->GetPropertyHandler()->FindProperty(name)->GetValueAsDoubles(values);
    return values[component];
}
} // namespace

TEST_F(ZVyxMaterialTest, NewMaterialDefaults)
{
    ZVyxMaterial* material = mManager->CreateMaterial("Red");
    EXPECT_STREQ(material->GetName(), "Material::Red");
    EXPECT_EQ(material->GetObjectType(), 3);
    ZgeRGBVector c;
    material->GetAmbient(c);
    ExpectColor(c, 0.2, 0.2, 0.2);
    material->GetDiffuse(c);
    ExpectColor(c, 0.8, 0.8, 0.8);
    material->GetSpecular(c);
    ExpectColor(c, 0.2, 0.2, 0.2);
    material->GetEmissive(c);
    ExpectColor(c, 0, 0, 0);
    // Values such as 0.3 have no exact binary form, so the comparison is made at float precision.
    EXPECT_FLOAT_EQ(material->GetOpacity(), 1.0);
    EXPECT_FLOAT_EQ(material->GetReflectivity(), 0.3);
    EXPECT_NEAR(material->GetShininess(), 0.05, 1e-7);
    EXPECT_STREQ(material->GetShadingModel(), "phong");
    EXPECT_STREQ(material->GetTypeName().Buffer(), "");
    EXPECT_FALSE(material->GetMultiLayer());
    // Seven channels in order, the colours with three curves.
    ZFCurveNode* root = material->GetDefaultTakeNode()->GetCurveNode();
    // The order matters, because curve nodes are fetched by position below: index 0 is a colour,
    // and index 2, Diffuse, holds three curves.
    const char* names[] = {"Emissive", "Ambient", "Diffuse", "Specular", "Opacity", "Reflectivity", "Shininess"};
    ASSERT_EQ(root->GetCount(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(root->Get(i)->GetName(), names[i]);
    EXPECT_STREQ(root->Get(0)->GetDataTypeName(), "Color");
    EXPECT_EQ(root->Get(2)->GetCount(), 3);
    EXPECT_TRUE(material->GetPropertyHandler()->FindProperty("Shininess")->IsAnimatable());
}

TEST_F(ZVyxMaterialTest, ShininessIsScaledAndClamped)
{
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    // The stored value is the factor times 128, after limiting the factor to 0 through 1: 0.5
    // gives 64, 2.0 is cut to 1 and gives 128, and -1.0 gives 0. Curve and property must both hold
    // the scaled number.
    struct Case
    {
        double value;
        float stored;
    } cases[] = {{0.5, 64.0f}, {2.0, 128.0f}, {-1.0, 0.0f}};
    for (const Case& c : cases)
    {
        material->SetShininess(c.value);
        EXPECT_EQ(material->GetDefaultTakeNode()->GetShininess()->GetValue(), c.stored) << c.value;
        EXPECT_EQ(Property(material, "Shininess"), c.stored) << c.value;
    }
    // The factor 0.25 is stored as 32 and divides back without rounding, so exact equality can be
    // asked for.
    material->SetShininessFactor(0.25);
    EXPECT_EQ(material->GetShininessFactor(), 0.25);
    material->SetOpacity(1.5);
    EXPECT_EQ(material->GetOpacity(), 1.0);
    material->SetReflectivityFactor(-3);
    EXPECT_EQ(material->GetReflectivity(), 0.0);
}

TEST_F(ZVyxMaterialTest, ColourFamiliesShareTheCurves)
{
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    // The two setter families differ in range: the vector form keeps 2 as it is, whereas the
    // ZVyxColor form cuts it to 1, although both end in the same curves.
    material->SetDiffuse(ZgeRGBVector(2, 0, 0));
    ZgeRGBVector c;
    material->GetDiffuse(c);
    ExpectColor(c, 2, 0, 0);
    material->SetDiffuseColor(ZVyxColor(2, 0, 0));
    material->GetDiffuse(c);
    ExpectColor(c, 1, 0, 0);
    material->SetSpecular(ZgeRGBVector(0.1, 0.2, 0.3));
    const ZVyxColor specular = material->GetSpecularColor();
    EXPECT_NEAR(specular.mBlue, 0.3, 1e-6);
    EXPECT_EQ(specular.mAlpha, 1.0);
    // The default take's channels write through to the properties, at single precision.
    material->SetAmbient(ZgeRGBVector(0.1, 0.7, 0.9));
    // The expected value is 0.7 rounded to float and widened again, which is not the double 0.7;
    // comparing with the latter would fail.
    EXPECT_EQ(Property(material, "Ambient", 1), static_cast<double>(0.7f));
    EXPECT_EQ(Property(material, "Ambient", 2), static_cast<double>(0.9f));
}

TEST_F(ZVyxMaterialTest, OnlyTheDefaultTakeIsLinked)
{
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    const int links = material->GetPropertyLinkCount();
    // Four colours with three components and three scalars make 15 links.
    EXPECT_EQ(links, 4 * 3 + 3);
    ZVyxTakeNode* walk = material->CreateTakeNode("Walk");
    EXPECT_EQ(material->GetPropertyLinkCount(), links);
    // The new take starts with the usual diffuse 0.8, but its opacity change to 0.25 must leave
    // the property at 1.0, since only default-take curves are linked.
    walk->GetOpacity()->SetValue(0.25f);
    EXPECT_EQ(Property(material, "Opacity"), 1.0);
    EXPECT_EQ(walk->GetDiffuseX()->GetValue(), 0.8f);
}

TEST_F(ZVyxMaterialTest, DuplicatesCompareNamesExactlyAndShadingModelsIgnoringCase)
{
    ZVyxMaterial* a = mManager->CreateMaterial("Red");
    ZVyxMaterial* b = mManager->CreateMaterial("Red");
    a->SetShadingModel("Phong");
    b->SetShadingModel("PHONG");
    EXPECT_TRUE(a->IsDuplicateOf(*b));
    // One differing value is enough to end the match, even with equal names and shading models.
    b->SetShininess(0.9);
    EXPECT_FALSE(a->IsDuplicateOf(*b));
    ZVyxMaterial* c = mManager->CreateMaterial("Red1");
    c->SetShadingModel("phong");
    EXPECT_FALSE(a->IsDuplicateOf(*c));
    // Shininess is made equal again so that the shading model is the only difference left for the
    // last check.
    b->SetShininess(a->GetShininess());
    b->SetShadingModel("blinn");
    EXPECT_FALSE(a->IsDuplicateOf(*b));
}

TEST_F(ZVyxMaterialTest, CopyAndReset)
{
    ZVyxMaterial* material = mManager->CreateMaterial("M");
    material->SetEmissive(ZgeRGBVector(0.5, 0.5, 0.5));
    material->SetShadingModel("blinn");
    material->SetMultiLayer(true);
    ZVyxMaterial* copy = mManager->CreateMaterial("Copy");
    *copy = *material;
    ZgeRGBVector c;
    copy->GetEmissive(c);
    ExpectColor(c, 0.5, 0.5, 0.5);
    EXPECT_STREQ(copy->GetShadingModel(), "blinn");
    // The multi-layer flag is the exception: the source has it set, yet the copy keeps its own
    // false, while the colour and shading model do come across.
    EXPECT_FALSE(copy->GetMultiLayer());
    material->Reset();
    EXPECT_STREQ(material->GetShadingModel(), "phong");
    EXPECT_FALSE(material->GetMultiLayer());
    EXPECT_EQ(mManager->GetMaterialCount(), 2);
    EXPECT_TRUE(mManager->DestroyMaterial(copy));
    // The second attempt no longer finds the material in the manager, so it returns false and sets
    // the error string.
    EXPECT_FALSE(mManager->DestroyMaterial(copy));
    EXPECT_STREQ(mManager->GetLastErrorString(), "Object not found");
}
