/*
 * Tests a marker alone and on a node, above all how its type decides which channels the node's
 * takes hold. Each test starts with one marker and one node that are not yet joined. Setting a
 * type on an attached marker, or attaching a marker that already has one, puts that type's
 * channels into the takes; changing the type or detaching takes them out again. The checks
 * therefore read both the channel tree of a take and the marker's default values, which need a
 * node and the matching type. Other tests cover the marker's properties, assignment and the order
 * of destruction.
 */
#include "sdk/character/ZVyxMarker.h"
#include "PropertyListTable.h"
#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/scene/ZVyxNode.h"
#include "tests/support/CharacterClasses.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The names of the root channels of a take, in order.
std::vector<std::string> ChannelNames(ZVyxTakeNode* take)
{
    // Only the direct children of the root are listed, in tree order, so comparing two results
    // also catches a channel that came back in another place.
    std::vector<std::string> names;
    ZFCurveNode* root = take->GetCurveNode();
    for (int i = 0; i < root->GetCount(); ++i)
        names.push_back(root->Get(i)->GetName());
    return names;
}

// Searches the tree itself and does not ask the take's curve getters, so a channel that stays
// behind after a type change is still found.
bool HasChannel(ZVyxTakeNode* take, const char* name)
{
    return take->GetCurveNode()->FindByPath(name) != nullptr;
}

class ZVyxMarkerTest : public vyxtest::CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        // The manager that makes the marker and the node belongs to the base fixture, so its
        // set-up has to come first.
        SceneFixture::SetUp();
        mMarker = mManager->CreateMarker();
        mNode = mManager->CreateNode("Hip");
    }
    // The node with takes "Default" and "Walk" and the marker attached.
    void AttachWithTwoTakes()
    {
        // The second take is made before the marker is attached, so attaching has to deal with
        // takes that already exist and not only with the default one.
        ASSERT_NE(mNode->CreateTakeNode("Walk"), nullptr);
        mNode->SetNodeAttribute(mMarker);
        ASSERT_EQ(mMarker->GetNode(), mNode);
    }
    // Both are made, and where a test asks for it destroyed, through the manager. The fixture must
    // not delete them, and a test that destroys one must not use its pointer again.
    ZVyxMarker* mMarker = nullptr;
    ZVyxNode* mNode = nullptr;
};
} // namespace

TEST_F(ZVyxMarkerTest, NewMarker)
{
    ASSERT_NE(mMarker, nullptr);
    EXPECT_EQ(mManager->GetNodeAttributeCount(), 1);
    EXPECT_EQ(mMarker->GetAttributeType(), ZVyxNodeAttribute::eMARKER);
    EXPECT_EQ(mMarker->GetType(), ZVyxMarker::eStandard);
    EXPECT_STREQ(mMarker->GetTypeName().Buffer(), "Marker");
    ZStringList flags = mMarker->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0)->Buffer(), "Marker");
    EXPECT_EQ(mMarker->GetLook(), ZVyxMarker::eCube);
    EXPECT_DOUBLE_EQ(mMarker->GetSize(), 100.0);
    EXPECT_EQ(mMarker->GetColor(), ZVyxColor(1.0, 0.0, 0.0, 1.0));
    EXPECT_FALSE(mMarker->GetShowLabel());
    const ZgeTVector pivot = mMarker->GetIKPivot();
    EXPECT_EQ(pivot, ZgeTVector(0.0, 0.0, 0.0, 1.0));
    EXPECT_TRUE(mMarker->GetPropertyObject()->Is(ZClassIdOf_ZVyxMarkerProperties));

    ZDynamicArrayTemplate<ZProperty*> properties;
    mMarker->GetPropertyList(properties);
    // The full property list is compared with a stored one, so adding or removing a marker
    // property means changing the stored list too.
    EXPECT_EQ(vyxtest::Describe(properties), vyxtest::LoadPropertyList("Marker"));
}

TEST_F(ZVyxMarkerTest, TypeNames)
{
    // The last two rows are outside the known types, one above and one below, and fall back to
    // "Marker". The type flag, unlike the type name, is the same for every row.
    const struct
    {
        int mType;
        const char* mName;
    } cases[] = {{0, "Marker"},     {1, "OpticalMarker"}, {2, "IKEffector"},
                 {3, "FKEffector"}, {4, "Marker"},        {-1, "Marker"}};
    for (const auto& c : cases)
    {
        mMarker->SetType(static_cast<ZVyxMarker::EMarkerType>(c.mType));
        EXPECT_STREQ(mMarker->GetTypeName().Buffer(), c.mName) << c.mType;
        EXPECT_STREQ(mMarker->GetTypeFlags().GetStringAt(0)->Buffer(), "Marker") << c.mType;
    }
}

TEST_F(ZVyxMarkerTest, OpticalMarkerHasOcclusionInEveryTake)
{
    AttachWithTwoTakes();
    EXPECT_EQ(mNode->GetMarker(), mMarker);
    // No channel yet: a standard marker brings none. The marker is already attached here, so the
    // SetType call that follows must add the channel to both takes itself.
    EXPECT_FALSE(HasChannel(mNode->GetTakeNode(0), "Occlusion"));
    mMarker->SetType(ZVyxMarker::eOptical);
    for (int t = 0; t < 2; ++t)
    {
        ZFCurve* curve = mNode->GetTakeNode(t)->GetOcclusion();
        ASSERT_NE(curve, nullptr) << t;
        EXPECT_EQ(curve->GetValue(), 0.0f);
        EXPECT_EQ(curve->GetColor()[0], 0.75f);
        EXPECT_EQ(curve->GetColor()[1], 0.0f);
        EXPECT_EQ(curve->GetColor()[2], 0.0f);
        ZFCurveNode* channel = mNode->GetTakeNode(t)->GetCurveNode()->FindByPath("Occlusion");
        ASSERT_NE(channel, nullptr);
        EXPECT_STREQ(channel->GetDataType()->GetName(), "Occlusion");
    }
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultOcclusion(), 0.0);
    // The default value lives in the curve of the default take. After this call take 0 reads 0.5
    // while take 1 keeps 0, so the setter must not write to the other takes.
    mMarker->SetDefaultOcclusion(0.5);
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultOcclusion(), 0.5);
    EXPECT_EQ(mNode->GetDefaultTakeNode()->GetOcclusion()->GetValue(), 0.5f);
    EXPECT_EQ(mNode->GetTakeNode(1)->GetOcclusion()->GetValue(), 0.0f);
    // The wrong type's accessors answer 0 and set nothing.
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultIKReachRotation(), 0.0);
    // The marker is optical, so there is no reach curve to write to: the 3.0 is dropped and the
    // getter still answers 0.
    mMarker->SetDefaultIKReachTranslation(3.0);
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultIKReachTranslation(), 0.0);

    // A take added later gets the channel too.
    ASSERT_NE(mNode->CreateTakeNode("Run"), nullptr);
    EXPECT_NE(mNode->GetTakeNode(2)->GetOcclusion(), nullptr);
}

// Changing the type of an attached marker takes the old type's channels out of the takes and
// puts the new type's in.
TEST_F(ZVyxMarkerTest, TypeChangeSwapsTheChannels)
{
    AttachWithTwoTakes();
    // Taken while the marker is of the standard type, this is the list a take must return to once
    // no type channels are left.
    const std::vector<std::string> plain = ChannelNames(mNode->GetTakeNode(1));
    mMarker->SetType(ZVyxMarker::eOptical);
    // Goes straight from one type with channels to another, so a single call has to remove
    // Occlusion and add both reach channels in each take.
    mMarker->SetType(ZVyxMarker::eIKEffector);
    for (int t = 0; t < 2; ++t)
    {
        ZVyxTakeNode* take = mNode->GetTakeNode(t);
        EXPECT_FALSE(HasChannel(take, "Occlusion")) << t;
        ASSERT_NE(take->GetIKReachTranslation(), nullptr) << t;
        ASSERT_NE(take->GetIKReachRotation(), nullptr) << t;
        EXPECT_EQ(take->GetCurveNode()->FindByPath("IK Reach Rotation")->GetLayerType(), 1);
    }
    mMarker->SetDefaultIKReachTranslation(40.0);
    mMarker->SetDefaultIKReachRotation(20.0);
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultIKReachTranslation(), 40.0);
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultIKReachRotation(), 20.0);
    // Occlusion answers 0 again, now because the marker has become an effector and its channel is
    // gone.
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultOcclusion(), 0.0);

    mMarker->SetType(ZVyxMarker::eFKEffector);
    // An FK effector has no channels of its own. The comparison covers names and order, so removal
    // must leave the node's other channels as they were.
    EXPECT_EQ(ChannelNames(mNode->GetTakeNode(1)), plain);
    // The same type again changes nothing.
    mMarker->SetType(ZVyxMarker::eFKEffector);
    EXPECT_EQ(ChannelNames(mNode->GetTakeNode(1)), plain);

    // Detaching takes the channels away; a detached marker's curve accessors answer 0.
    mMarker->SetType(ZVyxMarker::eOptical);
    mNode->SetNodeAttribute(nullptr);
    EXPECT_FALSE(HasChannel(mNode->GetTakeNode(0), "Occlusion"));
    EXPECT_DOUBLE_EQ(mMarker->GetDefaultOcclusion(), 0.0);
    // No check follows, since there is no curve that could show a result. The call only has to
    // return without a node to write to.
    mMarker->SetDefaultOcclusion(1.0);
}

TEST_F(ZVyxMarkerTest, ColorAndSettings)
{
    mMarker->SetColor(ZVyxColor(0.2, 0.4, 0.6, 0.8));
    // Alpha is not kept: 0.8 goes in and 1.0 comes back, from this getter and from the one with an
    // output argument alike.
    EXPECT_EQ(mMarker->GetColor(), ZVyxColor(0.2, 0.4, 0.6, 1.0));
    ZVyxColor out(0, 0, 0, 0);
    mMarker->GetColor(out);
    EXPECT_EQ(out, ZVyxColor(0.2, 0.4, 0.6, 1.0));
    mMarker->SetLook(ZVyxMarker::eLightCross);
    mMarker->SetSize(12.5);
    mMarker->SetShowLabel(true);
    // The fourth component 9 is a probe. The property has three components, and the getter below
    // answers 1 for the fourth, whatever was passed in.
    mMarker->SetIKPivot(ZgeTVector(1, 2, 3, 9));

    ZObject* properties = mMarker->GetPropertyObject();
    EXPECT_STREQ(properties->FindProperty("Look")->GetValueAsText().Buffer(), "Light Cross");
    EXPECT_DOUBLE_EQ(properties->FindProperty("Size")->GetValueAsDouble(), 12.5);
    EXPECT_STREQ(properties->FindProperty("Color")->GetValueAsText().Buffer(),
                 "{0.200000,0.400000,0.600000,1.000000}");
    EXPECT_EQ(properties->FindProperty("ShowLabel")->GetValueAsInt(), 1);
    EXPECT_STREQ(properties->FindProperty("IKPivot")->GetValueAsText().Buffer(),
                 "{1.000000,2.000000,3.000000}");
    // The pivot keeps its fourth component.
    EXPECT_EQ(mMarker->GetIKPivot(), ZgeTVector(1, 2, 3, 1));

    // Writing through a property reaches the marker.
    properties->FindProperty("Size")->SetValueAsDouble(7.0);
    EXPECT_DOUBLE_EQ(mMarker->GetSize(), 7.0);

    mMarker->Reset();
    EXPECT_EQ(mMarker->GetLook(), ZVyxMarker::eCube);
    EXPECT_DOUBLE_EQ(mMarker->GetSize(), 100.0);
    EXPECT_EQ(mMarker->GetColor(), ZVyxColor(1, 0, 0, 1));
    EXPECT_FALSE(mMarker->GetShowLabel());
}

TEST_F(ZVyxMarkerTest, LookValueTexts)
{
    ZProperty* look = mMarker->GetPropertyObject()->FindProperty("Look");
    const char* const texts[] = {"Cube", "Hard Cross", "Light Cross", "Sphere"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(look->GetEnumName(i), texts[i]) << i;
    // Both neighbours of the valid range 0 to 3 are tried: an index past the end or below zero
    // gives null and not a wrapped or clamped text.
    EXPECT_EQ(look->GetEnumName(4), nullptr);
    EXPECT_EQ(look->GetEnumName(-1), nullptr);
}

TEST_F(ZVyxMarkerTest, AssignmentCopiesAllButThePivot)
{
    ZVyxMarker* source = mManager->CreateMarker();
    source->SetType(ZVyxMarker::eIKEffector);
    source->SetLook(ZVyxMarker::eSphere);
    source->SetSize(3.0);
    source->SetColor(ZVyxColor(0.1, 0.2, 0.3));
    source->SetShowLabel(true);
    // The source pivot differs from the fresh one, so the last check can tell a target that kept
    // its own (0, 0, 0, 1) from one that took over the source's.
    source->SetIKPivot(ZgeTVector(1, 2, 3, 1));
    *mMarker = *source;
    EXPECT_EQ(mMarker->GetType(), ZVyxMarker::eIKEffector);
    EXPECT_EQ(mMarker->GetLook(), ZVyxMarker::eSphere);
    EXPECT_DOUBLE_EQ(mMarker->GetSize(), 3.0);
    EXPECT_EQ(mMarker->GetColor(), ZVyxColor(0.1, 0.2, 0.3, 1.0));
    EXPECT_TRUE(mMarker->GetShowLabel());
    EXPECT_EQ(mMarker->GetIKPivot(), ZgeTVector(0, 0, 0, 1));
}

// The marker type decides the node's layer and take switches when the marker is attached.
TEST_F(ZVyxMarkerTest, NodeSwitchesFollowTheMarkerType)
{
    // The type is set before attaching, because the node's switches are settled at that moment.
    // The optical marker leaves both off, while the IK effector further down turns them on.
    mMarker->SetType(ZVyxMarker::eOptical);
    mNode->SetNodeAttribute(mMarker);
    EXPECT_EQ(mNode->GetMultiTake(), 0);
    EXPECT_FALSE(mNode->GetMultiLayer());
    ZVyxMarker* effector = mManager->CreateMarker();
    effector->SetType(ZVyxMarker::eIKEffector);
    ZVyxNode* hand = mManager->CreateNode("Hand");
    hand->SetNodeAttribute(effector);
    EXPECT_TRUE(hand->GetMultiLayer());
    EXPECT_EQ(hand->GetMultiTake(), 1);
    // The node takes its type name from the attached marker.
    EXPECT_STREQ(hand->GetTypeName().Buffer(), "IKEffector");
}

// Destroying the node, the marker or the manager in any order leaves nothing behind.
TEST_F(ZVyxMarkerTest, DestructionOrders)
{
    // Here the type comes first and the attachment second, the reverse of the tests above, so the
    // channels enter both takes through attaching.
    mMarker->SetType(ZVyxMarker::eOptical);
    AttachWithTwoTakes();
    // Destroying the marker must first detach it: the node may not keep a pointer to it, nor the
    // takes its channel. After this call mMarker is dangling, hence a new marker below.
    EXPECT_TRUE(mManager->DestroyNodeAttribute(mMarker));
    EXPECT_EQ(mNode->GetNodeAttribute(), nullptr);
    EXPECT_FALSE(HasChannel(mNode->GetTakeNode(1), "Occlusion"));

    ZVyxMarker* second = mManager->CreateMarker();
    second->SetType(ZVyxMarker::eIKEffector);
    mNode->SetNodeAttribute(second);
    // The other way round: the marker outlives its node. It must forget the node, and its default
    // getter must answer 0 and not reach into a destroyed take.
    EXPECT_TRUE(mManager->DestroyNode(mNode, false));
    EXPECT_EQ(second->GetNode(), nullptr);
    EXPECT_DOUBLE_EQ(second->GetDefaultIKReachRotation(), 0.0);

    // The manager ends with an attached marker and a node.
    ZVyxMarker* third = mManager->CreateMarker();
    third->SetType(ZVyxMarker::eOptical);
    // The pair is left joined on purpose and nothing is asserted. The end of the fixture has to
    // take both down, whichever goes first.
    mManager->CreateNode("Knee")->SetNodeAttribute(third);
}
