/*
 * Pins down the naming rules and the property list of scene objects. The name helpers run over
 * small tables, then the same rules are tried through a stub object whose type code selects the
 * class prefix. The property tests need the fixture's manager to create handles, and the stub
 * counts channel callbacks to show when the list really changed.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxObject.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vyxplugins_200602;

namespace
{
// A scene object of any type code, with no property object.
class PlainObject : public ZVyxObject
{
public:
    // The base gets a null manager, so a test can build an object on the stack from a type code
    // and a name.
    PlainObject(int type, const char* name) : ZVyxObject(nullptr, name), mType(type) {}
    int GetObjectType() const override { return mType; }
    void AddPropertyChannels(ZVyxProperty*) override { ++mAdded; }
    void RemovePropertyChannels(ZVyxProperty*) override { ++mRemoved; }
    int mType;
    int mAdded = 0;
    int mRemoved = 0;
};

// A vector lets one comparison cover order, length and empty parts.
std::vector<std::string> Parts(const ZStringList& list)
{
    std::vector<std::string> parts;
    for (int i = 0; i < list.GetCount(); ++i) parts.push_back(list.GetStringAt(i)->Buffer());
    return parts;
}
} // namespace

TEST(ZVyxObjectTest, MakePrefixedNameTable)
{
    // Text up to and including the first "::" gives way to the prefix, so "a::b::c" loses just
    // "a::". A null name, or one with nothing left after that, becomes "Name", and a null prefix
    // counts as empty.
    struct Case
    {
        const char* prefix;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Model::", "Arm", "Model::Arm"},      {"Model::", "Model::Arm", "Model::Arm"},
        {"Model::", "a::b::c", "Model::b::c"}, {nullptr, "X::", "Name"},
        {"Material::", "", "Material::Name"},  {"", "Texture::Wood", "Wood"},
        {"Model::", nullptr, "Model::Name"},   {"Pose::", "::", "Pose::Name"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MakePrefixedName(c.prefix, c.name).Buffer(), c.expected)
            << (c.prefix ? c.prefix : "(null)") << " + " << (c.name ? c.name : "(null)");
}

TEST(ZVyxObjectTest, ClassPrefixOfEveryTypeCode)
{
    // The index is the type code. Some codes share a prefix (4 and 5, or 6, 8 and 13), so a prefix
    // does not identify a type. Codes 0, 10, 14 and the out-of-range -1 give an empty string.
    const char* const expected[] = {"",       "Model::",      "Texture::", "Material::",  "Video::",
                                    "Video::", "Constraint::", "MarkerSet::", "Constraint::", "Pose::",
                                    "",       "Pose::",       "ControlSetPlug::", "Constraint::", ""};
    for (int type = 0; type < 15; ++type) EXPECT_STREQ(GetClassPrefixForType(type).Buffer(), expected[type]) << type;
    EXPECT_STREQ(GetClassPrefixForType(-1).Buffer(), "");
}

TEST(ZVyxObjectTest, NameSpacePartsLastFirst)
{
    // Leading and doubled separators produce empty parts, so "a::b" has three parts and ":x" has
    // two, but an empty name space has none.
    struct Case
    {
        const char* nameSpace;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {}}, {"abc", {"abc"}}, {"a:b:c", {"c", "b", "a"}}, {"a::b", {"b", "", "a"}}, {":x", {"x", ""}},
    };
    for (const Case& c : cases)
    {
        ZVyxObjectName name("Model::n");
        name.SetNameSpace(c.nameSpace);
        EXPECT_EQ(Parts(name.GetNameSpaceParts(':')), c.parts) << c.nameSpace;
    }
}

TEST(ZVyxObjectTest, NamesWithoutPrefixAndNameSpace)
{
    PlainObject node(1, "Model::Arm");
    // Passing true puts the class prefix in front. The initial name stays as constructed, which is
    // why the record no longer counts as unchanged.
    node.SetName("Camera Switcher", true);
    EXPECT_STREQ(node.GetName(), "Model::Camera Switcher");
    EXPECT_STREQ(node.GetNameWithoutPrefix().Buffer(), "Camera Switcher");
    EXPECT_STREQ(node.GetInitialName(), "Model::Arm");
    EXPECT_FALSE(node.GetNameRecord().IsUnchanged());

    // A texture carrying a material's prefix still loses it: the prefix need not be the one for
    // the object's own type.
    PlainObject texture(2, "Material::Wood");
    EXPECT_STREQ(texture.GetNameWithoutPrefix().Buffer(), "Wood");
    texture.SetName("Wood", false);
    EXPECT_STREQ(texture.GetNameWithoutPrefix().Buffer(), "Wood");

    // Type 10 has no class prefix, so nothing is stripped, not even text that looks like one.
    PlainObject generic(10, "Deformer::Skin");
    EXPECT_STREQ(generic.GetNameWithoutPrefix().Buffer(), "Deformer::Skin");

    PlainObject spaced(1, "Model::ns:Arm");
    spaced.SetNameSpace(ZString("ns"));
    EXPECT_STREQ(spaced.GetNameWithoutNameSpace().Buffer(), "Arm");
    // A name space that does not match the name is left in place; just the "Model::" prefix goes.
    spaced.SetNameSpace(ZString("other"));
    EXPECT_STREQ(spaced.GetNameWithoutNameSpace().Buffer(), "ns:Arm");

    EXPECT_STREQ(GetNameAfterLastColon("a::b:c").Buffer(), "c");
    EXPECT_STREQ(GetNameAfterLastColon("plain").Buffer(), "plain");
}

TEST(ZVyxObjectTest, CopyNameOnlyBetweenObjectsOfOneType)
{
    PlainObject material(3, "Material::Red");
    PlainObject texture(2, "Texture::Wood");
    texture.CopyName(material);
    EXPECT_STREQ(texture.GetName(), "Texture::Wood");
    PlainObject other(3, "Material::Blue");
    other.SetName("Material::Green", false);
    // Between equal types both the initial and the current name are copied.
    material.CopyName(other);
    EXPECT_STREQ(material.GetInitialName(), "Material::Blue");
    EXPECT_STREQ(material.GetName(), "Material::Green");
}

using ZVyxObjectHandles = vyxtest::SceneFixture;

TEST_F(ZVyxObjectHandles, PropertyListKeepsEachHandleOnce)
{
    PlainObject object(1, "Model::A");
    ZVyxProperty* a = mManager->CreateUserProperty("Weight", "Real", "Weight");
    ZVyxProperty* b = mManager->CreateUserProperty("Tint", "Color", "Tint");
    ASSERT_TRUE(a && b);
    a->SetFlag(ZVyxProperty::kFlagAnimatable, true);
    object.AddProperty(a);
    // The repeated handle and the null are ignored without a callback, so four calls add two
    // properties.
    object.AddProperty(a);
    object.AddProperty(nullptr);
    object.AddProperty(b);
    EXPECT_EQ(object.mAdded, 2);
    EXPECT_EQ(object.GetPropertyCount(), 2);
    EXPECT_EQ(object.GetProperty(-1), nullptr);
    EXPECT_EQ(object.GetProperty(2), nullptr);
    EXPECT_EQ(object.FindPropertyByName("Tint"), b);
    EXPECT_EQ(object.FindPropertyByName("tint"), nullptr);
    EXPECT_EQ(object.FindPropertyByName(nullptr), nullptr);
    EXPECT_EQ(object.GetPropertyCountWithFlag(ZVyxProperty::kFlagAnimatable), 1);
    object.RemoveProperty(a);
    // The second removal finds nothing and makes no callback; b has already moved down to index 0.
    object.RemoveProperty(a);
    EXPECT_EQ(object.mRemoved, 1);
    EXPECT_EQ(object.GetProperty(0), b);
}

TEST_F(ZVyxObjectHandles, FindPropertyByZPropertyOnANode)
{
    ZVyxNode* node = mManager->CreateNode("Arm");
    // Starts from the underlying property and expects the handle that stands for it on this node.
    ZProperty* translation = node->GetProperties()->GetLclTranslation();
    ZVyxProperty* handle = node->FindPropertyByZProperty(translation);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(handle->GetName().Buffer(), "Lcl Translation");
    EXPECT_EQ(node->FindPropertyByZProperty(nullptr), nullptr);
}
