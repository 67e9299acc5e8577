/*
 * Checks the skeleton, null and camera switcher attributes through a manager made anew for each
 * test. The skeleton's type is the state that matters most: it decides the type name, the flags,
 * which setters are accepted and whether the colour is saved. Other tests follow how a copy
 * carries values together with their "set" flags, and how a node takes over the type name, flags
 * and properties of the attribute put on it.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// Copies the list into standard strings so that EXPECT_EQ can compare contents and order at once
// and print both sides on failure.
std::vector<std::string> Texts(const ZStringList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetStringAt(i)->Buffer());
    return texts;
}

// Inverts the property's not-saved flag, which follows the skeleton type and not whether a colour
// was ever set.
bool ColorSaved(ZVyxSkeleton* skeleton)
{
    return !skeleton->GetProperties()->GetColorProperty()->TestStateFlag(ZProperty::kStateNotSaved);
}

using ZVyxAttributesTest = vyxtest::SceneFixture;
} // namespace

TEST_F(ZVyxAttributesTest, SkeletonTypeNamesAndFlags)
{
    // Type 3 answers exactly as type 0 does, and 7, which has no name, gives an empty string and
    // no flags.
    struct Case
    {
        int type;
        const char* name;
        std::vector<std::string> flags;
    } cases[] = {
        {0, "Root", {"Null", "Skeleton", "Root"}}, {1, "Limb", {"Skeleton"}}, {2, "LimbNode", {"Skeleton"}},
        {3, "Root", {"Null", "Skeleton", "Root"}}, {7, "", {}},
    };
    ZVyxSkeleton* skeleton = mManager->CreateSkeleton();
    EXPECT_EQ(skeleton->GetAttributeType(), ZVyxNodeAttribute::eSKELETON);
    for (const Case& c : cases)
    {
        skeleton->SetSkeletonType(c.type);
        EXPECT_STREQ(skeleton->GetTypeName().Buffer(), c.name) << c.type;
        EXPECT_EQ(Texts(skeleton->GetTypeFlags()), c.flags) << c.type;
    }
}

TEST_F(ZVyxAttributesTest, SkeletonValuesDependOnItsType)
{
    // A new skeleton is a root. There the limb length and colour setters return false and change
    // nothing: the length still reads 1.0, not 5.0, and its flag stays off.
    ZVyxSkeleton* skeleton = mManager->CreateSkeleton();
    EXPECT_EQ(skeleton->GetSkeletonType(), ZVyxSkeleton::eROOT);
    EXPECT_FALSE(skeleton->IsSkeletonTypeSet());
    EXPECT_EQ(skeleton->GetSize(), 100.0);
    EXPECT_FALSE(ColorSaved(skeleton));
    EXPECT_FALSE(skeleton->SetLimbLength(5.0));
    EXPECT_EQ(skeleton->GetLimbLength(), 1.0);
    EXPECT_FALSE(skeleton->IsLimbLengthSet());
    EXPECT_FALSE(skeleton->SetLimbNodeColor(ZVyxColor(1, 0, 0, 1)));
    EXPECT_EQ(skeleton->GetLimbNodeColor(), ZVyxColor(0.8, 0.8, 0.8, 1.0));

    skeleton->SetSkeletonType(ZVyxSkeleton::eLIMB);
    EXPECT_TRUE(ColorSaved(skeleton));
    EXPECT_TRUE(skeleton->SetLimbLength(5.0));
    EXPECT_TRUE(skeleton->IsLimbLengthSet());
    EXPECT_EQ(skeleton->GetProperties()->FindProperty("LimbLength")->GetValueAsDouble(), 5.0);
    // Limb length belongs to the limb type alone, so a limb node refuses 6.0. It does take a
    // colour, but drops the alpha: 0.5 goes in and 1.0 is read back.
    skeleton->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
    EXPECT_FALSE(skeleton->SetLimbLength(6.0));
    EXPECT_TRUE(skeleton->SetLimbNodeColor(ZVyxColor(0.1, 0.2, 0.3, 0.5)));
    EXPECT_EQ(skeleton->GetLimbNodeColor(), ZVyxColor(0.1, 0.2, 0.3, 1.0));
    // Going back to a root turns saving of the colour off again, even though one has been set.
    skeleton->SetSkeletonType(ZVyxSkeleton::eROOT);
    EXPECT_FALSE(ColorSaved(skeleton));
    EXPECT_TRUE(skeleton->SetSize(12.0));
    EXPECT_TRUE(skeleton->IsSizeSet());

    ZDynamicArrayTemplate<ZProperty*> list;
    skeleton->GetPropertyList(list);
    // The list keeps this fixed order whatever the type, and must have three entries before they
    // are indexed.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list[0]->GetName(), "Size");
    EXPECT_STREQ(list[1]->GetName(), "LimbLength");
    EXPECT_TRUE(list[1]->TestStateFlag(0x1));
    EXPECT_STREQ(list[2]->GetName(), "Color");
    EXPECT_EQ(list[2]->GetPropertyType(), 14);
    EXPECT_EQ(list[0]->GetValueAsDouble(), 12.0);
}

TEST_F(ZVyxAttributesTest, SkeletonCopyTakesTypeValuesAndFlags)
{
    ZVyxSkeleton* from = mManager->CreateSkeleton();
    from->SetSkeletonType(ZVyxSkeleton::eLIMB);
    from->SetLimbLength(2.5);
    from->SetLimbNodeColor(ZVyxColor(0, 0, 1, 1));
    ZVyxSkeleton* to = mManager->CreateSkeleton();
    // Sets a size on the target that the source never had, so the copy must replace 3.0 with the
    // source's default of 100 and also clear the flag.
    to->SetSize(3.0);
    to->Copy(*from);
    EXPECT_EQ(to->GetSkeletonType(), ZVyxSkeleton::eLIMB);
    EXPECT_EQ(to->GetLimbLength(), 2.5);
    EXPECT_EQ(to->GetLimbNodeColor(), ZVyxColor(0, 0, 1, 1));
    EXPECT_EQ(to->GetSize(), 100.0);
    EXPECT_FALSE(to->IsSizeSet()); // the flags are the other's
    EXPECT_TRUE(to->IsLimbLengthSet());
    EXPECT_TRUE(ColorSaved(to));
}

TEST_F(ZVyxAttributesTest, NullSizeAndCopy)
{
    ZVyxNull* null = mManager->CreateNull();
    EXPECT_EQ(null->GetAttributeType(), ZVyxNodeAttribute::eNULL);
    EXPECT_STREQ(null->GetTypeName().Buffer(), "Null");
    EXPECT_EQ(Texts(null->GetTypeFlags()), std::vector<std::string>{"Null"});
    EXPECT_EQ(null->GetSize(), 100.0);
    EXPECT_FALSE(null->IsSizeSet());
    null->SetSize(12.5);
    EXPECT_TRUE(null->IsSizeSet());
    EXPECT_EQ(null->GetProperties()->FindProperty("Size")->GetValueAsDouble(), 12.5);
    ZVyxNull* other = mManager->CreateNull();
    other->Copy(*null);
    EXPECT_EQ(other->GetSize(), 12.5);
    EXPECT_TRUE(other->IsSizeSet());
    // Reset undoes both halves of a set value, the number and its flag; restoring 100.0 alone
    // would leave the size marked as set.
    other->Reset();
    EXPECT_EQ(other->GetSize(), 100.0);
    EXPECT_FALSE(other->IsSizeSet());
}

TEST_F(ZVyxAttributesTest, NodeListsItsAttributesPropertiesAfterItsOwn)
{
    ZVyxNode* node = mManager->CreateNode("Bone");
    node->SetNodeAttribute(mManager->CreateSkeleton());
    ZDynamicArrayTemplate<ZProperty*> list;
    node->GetPropertyList(list);
    // The node's own 69 properties fill 0 to 68, and the skeleton's three follow from 69, which
    // makes 72.
    ASSERT_EQ(list.GetCount(), 72);
    EXPECT_STREQ(list[68]->GetName(), "Visibility");
    EXPECT_STREQ(list[69]->GetName(), "Size");
    EXPECT_STREQ(node->GetTypeName().Buffer(), "Root");
    EXPECT_EQ(Texts(node->GetTypeFlags()), (std::vector<std::string>{"Null", "Skeleton", "Root"}));
}

TEST_F(ZVyxAttributesTest, CameraSwitcherIndexAndNames)
{
    ZVyxCameraSwitcher* switcher = mManager->CreateCameraSwitcher();
    EXPECT_EQ(switcher->GetAttributeType(), ZVyxNodeAttribute::eCAMERA_SWITCHER);
    EXPECT_STREQ(switcher->GetTypeName().Buffer(), "");
    EXPECT_EQ(switcher->GetTypeFlags().GetCount(), 0);
    ZVyxNode* node = mManager->CreateNode("Camera Switcher");
    node->SetNodeAttribute(switcher);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 1);
    // The default index must change before the take is made, because the new take starts from the
    // default take's value; the curve gives it back as a float.
    switcher->SetDefaultCameraIndex(3);
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 3);
    EXPECT_EQ(node->CreateTakeNode("Take 001")->GetCameraIndex()->GetValue(), 3.0f); // copied from the default

    ZVyxCameraSwitcher* other = mManager->CreateCameraSwitcher();
    switcher->AddCameraName("C");
    other->AddCameraName("A");
    other->AddCameraName("B");
    // Copying appends the names instead of replacing them: "C" stays at 0 and "A" and "B" follow,
    // so 1 + 2 gives 3. An index past the end returns null.
    switcher->Copy(*other);
    ASSERT_EQ(switcher->GetCameraNameCount(), 3);
    EXPECT_STREQ(switcher->GetCameraName(0), "C");
    EXPECT_STREQ(switcher->GetCameraName(1), "A");
    EXPECT_STREQ(switcher->GetCameraName(2), "B");
    EXPECT_EQ(switcher->GetCameraName(3), nullptr);
    switcher->ClearCameraNames();
    EXPECT_EQ(switcher->GetCameraNameCount(), 0);
}
