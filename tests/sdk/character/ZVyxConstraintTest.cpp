/*
 * The tests create constraints of six kinds through the fixture's manager and check that the views
 * of one value agree: the typed getter, the property found by name, and the channel default in the
 * takes. Setters are called first, then the value is read back through a property or a curve path,
 * so a setter that stores in one place and skips another is noticed. Object links, such as sources
 * and joints, are checked for order, replacement and removal. Later tests rename sources, destroy
 * properties and move a constraint between scenes, where the order of the steps decides the
 * expected result.
 */
#include "PropertyListTable.h"
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "tests/support/CharacterClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// One row for each creatable kind: the code passed to the manager, the name reported for it, the
// class of its property object, and the number of properties before a source is added.
struct TypeCase
{
    int mType;
    const char* mTypeName;
    // Held as a pointer, so the id is read when a test dereferences it and not when this static
    // table is initialised.
    int* mPropertyClassId;
    int mPropertyCount;
};
// The counts hold for a new constraint. Adding a source raises them: a position constraint goes
// from 9 to 10 with one weight, a parent constraint from 14 to 17 with a weight and two offsets.
const TypeCase kTypes[] = {
    {eConstraintPosition, "Position From Positions", &ZClassIdOf_ZVyxConstraintPositionProperties, 9},
    {eConstraintRotation, "Rotation From Rotations", &ZClassIdOf_ZVyxConstraintRotationProperties, 9},
    {eConstraintScale, "Scale From Scales", &ZClassIdOf_ZVyxConstraintScaleProperties, 9},
    {eConstraintParent, "Parent-Child", &ZClassIdOf_ZVyxConstraintParentProperties, 14},
    {eConstraintSingleChainIK, "Single Chain IK", &ZClassIdOf_ZVyxConstraintSingleChainIKProperties, 12},
    {eConstraintAim, "Aim", &ZClassIdOf_ZVyxConstraintAimProperties, 14},
};

// Returns a snapshot. Properties added later do not show up in a list already taken, so tests call
// this again after a change they want to count.
ZDynamicArrayTemplate<ZProperty*> PropertiesOf(ZVyxObject* object)
{
    ZDynamicArrayTemplate<ZProperty*> properties;
    object->GetPropertyList(properties);
    return properties;
}

// The default value of the curve at a channel path of a take; NaN when there is none.
double ChannelDefault(ZVyxTakeNode* take, const char* path)
{
    // A null take, a take without a root curve node and an unknown path all end in NaN. NaN equals
    // nothing, so a missing channel fails an EXPECT_DOUBLE_EQ against 0 as well, and cannot pass
    // for a channel whose default is 0.
    ZFCurveNode* node = take && take->GetCurveNode() ? take->GetCurveNode()->FindByPath(path) : nullptr;
    return node && node->GetFCurve() ? node->GetFCurve()->GetValue() : std::nan("");
}

// The x, y and z a vector property reads (w 1).
ZgeTVector VectorOf(ZProperty* property)
{
    // The property is dereferenced without a check, so callers must pass one that exists.
    ZgeTVector v(0.0, 0.0, 0.0, 1.0);
    property->Get(&v, 0, ZTime());
    return v;
}

// Compares all four components even after a mismatch, so one run reports every wrong one. Failures
// are reported at the lines in here, so the surrounding trace or test name has to tell which call
// it was.
void ExpectVector(const ZgeTVector& v, double x, double y, double z, double w)
{
    EXPECT_DOUBLE_EQ(v.mData[0], x);
    EXPECT_DOUBLE_EQ(v.mData[1], y);
    EXPECT_DOUBLE_EQ(v.mData[2], z);
    EXPECT_DOUBLE_EQ(v.mData[3], w);
}

// Adds two shorthands to the shared character fixture, from which mManager is inherited.
// GoogleTest builds a new fixture object for each test, so the tests do not depend on the order
// they run in.
class ZVyxConstraintTest : public vyxtest::CharacterSceneFixture
{
protected:
    // The cast is unchecked: T must be the class that belongs to the type code, or the common base
    // ZVyxConstraint. Passing eConstraintAim with the position class would compile and then
    // misbehave.
    template <class T> T* Create(int type, const char* name = "C")
    {
        return static_cast<T*>(mManager->CreateConstraint(name, type));
    }
    // Searches by the property's current name. For source properties that name is built from the
    // source, as in "Arm.Weight", and changes after RenameSourceProperties.
    ZProperty* Find(ZVyxConstraint* constraint, const char* name)
    {
        return constraint->GetPropertyHandler()->FindProperty(name);
    }
};
} // namespace

TEST_F(ZVyxConstraintTest, NewConstraintsOfEveryType)
{
    for (const TypeCase& c : kTypes)
    {
        // Puts the type name into every failure of this round, as the checks below are the same
        // for all six kinds.
        SCOPED_TRACE(c.mTypeName);
        ZVyxConstraint* constraint = Create<ZVyxConstraint>(c.mType);
        // Leaves the whole test, so the remaining kinds go unchecked after one failed creation.
        // Going on would dereference the null pointer.
        ASSERT_NE(constraint, nullptr);
        // The name passed in is "C"; the object reports it with the prefix of its class.
        EXPECT_STREQ(constraint->GetName(), "Constraint::C");
        EXPECT_EQ(constraint->GetObjectType(), 13);
        EXPECT_EQ(constraint->GetConstraintType(), c.mType);
        EXPECT_STREQ(constraint->GetTypeName().Buffer(), c.mTypeName);
        ZStringList flags = constraint->GetTypeFlags();
        // A hard stop, because the next line reads entry 0. The list is expected to hold one entry
        // that is an empty string, which differs from an empty list.
        ASSERT_EQ(flags.GetCount(), 1);
        EXPECT_STREQ(flags.GetStringAt(0)->Buffer(), "");
        // The manager made the constraint, not a scene, so there is no root yet. AddConstraint
        // supplies it, as the last test shows.
        EXPECT_EQ(constraint->GetSceneRoot(), nullptr);
        EXPECT_EQ(constraint->GetLastErrorID(), -1);

        ZObject* handler = constraint->GetPropertyHandler();
        EXPECT_EQ(handler->GetClassId(), *c.mPropertyClassId);
        // The free function and the handler that was really created must name the same class;
        // changing one mapping without the other fails here.
        EXPECT_EQ(GetConstraintPropertyClassId(c.mType), *c.mPropertyClassId);
        // The handler has to derive from both the constraint property class and the general
        // handler class, while staying outside the branch used for nodes.
        EXPECT_TRUE(handler->Is(ZClassIdOf_ZVyxConstraintProperty));
        EXPECT_TRUE(handler->Is(ZClassIdOf_ZVyxPropertyHandler));
        EXPECT_FALSE(handler->Is(ZClassIdOf_ZVyxNodeProperties));
        EXPECT_EQ(static_cast<ZVyxPropertyHandler*>(handler)->GetOwnerObject(), constraint);
        EXPECT_STREQ(handler->GetName(), "Constraint::C");

        // A new constraint starts with one take, which is also the current one. Takes added later
        // get the indices from 1 on.
        EXPECT_EQ(constraint->GetTakeNodeCount(), 1);
        EXPECT_STREQ(constraint->GetTakeNodeName(0), "Default");
        EXPECT_EQ(constraint->GetCurrentTakeNodeIndex(), 0);
        // Every property has its handle.
        EXPECT_EQ(constraint->GetPropertyCount(), c.mPropertyCount);
        // Walks the handler's own list rather than the constraint's, so a property that exists but
        // was given no handle is found by its index.
        for (int i = 0; i < handler->GetPropertyCount(); ++i)
            EXPECT_NE(constraint->FindPropertyByZProperty(handler->GetProperty(i)), nullptr) << i;
    }
    // One for each row of the table. The manager counts them although none was added to a scene.
    EXPECT_EQ(mManager->GetConstraintCount(), 6);
}

TEST_F(ZVyxConstraintTest, TypeCodes)
{
    // Codes 0 and 8 lie just outside the valid range 1 to 7. Code 7 is valid but leads to the
    // character properties, which is why it has no row in kTypes. Invalid codes give the class id
    // -1.
    const struct
    {
        int mCode;
        bool mValid;
        int mClassId;
    } cases[] = {{0, false, -1},
                 {1, true, ZClassIdOf_ZVyxConstraintPositionProperties},
                 {6, true, ZClassIdOf_ZVyxConstraintAimProperties},
                 {7, true, ZClassIdOf_ZVyxCharacterProperties},
                 {8, false, -1},
                 {-1, false, -1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsValidConstraintType(c.mCode), c.mValid) << c.mCode;
        EXPECT_EQ(GetConstraintPropertyClassId(c.mCode), c.mClassId) << c.mCode;
    }
}

TEST_F(ZVyxConstraintTest, PropertyListsAsInTheTable)
{
    for (const TypeCase& c : kTypes)
    {
        SCOPED_TRACE(c.mTypeName);
        ZVyxConstraint* constraint = Create<ZVyxConstraint>(c.mType);
        // The expected lines are looked up by type name. The size check comes first, so a missing
        // or short table entry is reported as a wrong count before the lists are compared.
        const std::vector<std::string> expected = vyxtest::LoadPropertyList(c.mTypeName);
        ASSERT_EQ(static_cast<int>(expected.size()), c.mPropertyCount);
        // Compares text descriptions in order, so a property at another position fails even when
        // the set of properties is the same.
        EXPECT_EQ(vyxtest::Describe(PropertiesOf(constraint)), expected);

        // The default take has a channel for each animatable property and for nothing else.
        ZFCurveNode* root = constraint->GetDefaultTakeNode()->GetCurveNode();
        // Counted by hand so that the total can be held against the root's channels after the
        // loop.
        int animatable = 0;
        for (ZProperty* p : PropertiesOf(constraint))
        {
            if (!p->IsAnimatable()) continue;
            ++animatable;
            ZFCurveNode* channel = root->FindByPath(p->GetName());
            ASSERT_NE(channel, nullptr) << p->GetName();
            // A three-component property has one child channel per component, as Translation has
            // X, Y and Z. Other animatable kinds, such as Weight, keep their curve on the channel
            // itself and have no children.
            EXPECT_EQ(channel->GetCount(), p->GetPropertyType() == ePropertyTypeVector3D ? 3 : 0)
                << p->GetName();
        }
        // The loop proved that no channel is missing; equal totals now prove that there is no
        // extra one.
        EXPECT_EQ(root->GetCount(), animatable);
    }
}

TEST_F(ZVyxConstraintTest, ParentListAfterOneSource)
{
    auto* parent = Create<ZVyxConstraintParent>(eConstraintParent);
    ZVyxNode* arm = mManager->CreateNode("Arm");
    parent->AddSource(arm, 60.0);
    const std::vector<std::string> expected =
        vyxtest::LoadPropertyList("Parent-Child after the source Arm with weight 60");
    // 14 properties of the constraint itself plus 3 for the source: its weight, its translation
    // offset and its rotation offset.
    ASSERT_EQ(expected.size(), 17u);
    EXPECT_EQ(vyxtest::Describe(PropertiesOf(parent)), expected);
    EXPECT_DOUBLE_EQ(parent->GetSourceWeight(arm), 60.0);
    // New offsets start at zero, with w reported as 1.
    ExpectVector(parent->GetTranslationOffset(arm), 0, 0, 0, 1);
    ExpectVector(parent->GetRotationOffset(arm), 0, 0, 0, 1);
    EXPECT_EQ(parent->GetSource(0), arm);
    EXPECT_EQ(parent->GetPropertyCount(), 17);
}

// Set-and-push writes the property and the channel defaults of the current and the default take.
TEST_F(ZVyxConstraintTest, SetAndPushWritesCurrentAndDefaultTake)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    ExpectVector(position->GetOffset(), 0, 0, 0, 1);
    // Default has index 0, Walk becomes 1 and Run 2. Walk is then made current, so Run is the take
    // that a push must leave alone.
    ASSERT_NE(position->CreateTakeNode("Walk"), nullptr);
    ASSERT_NE(position->CreateTakeNode("Run"), nullptr);
    ASSERT_TRUE(position->SetCurrentTakeNode("Walk"));

    // The w of 7 is dropped: the property holds three components and the getter reports w as 1.
    position->SetOffset(ZgeTVector(1, 2, 3, 7));
    ExpectVector(position->GetOffset(), 1, 2, 3, 1);
    ExpectVector(VectorOf(Find(position, "Translation")), 1, 2, 3, 1);
    const char* const paths[] = {"Translation/X", "Translation/Y", "Translation/Z"};
    for (int i = 0; i < 3; ++i)
    {
        // The values were chosen to match the index: path 0 is X and expects 1, path 1 is Y and
        // expects 2, path 2 is Z and expects 3. Swapped components would therefore show.
        EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(0), paths[i]), i + 1.0) << paths[i];
        EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(1), paths[i]), i + 1.0) << paths[i];
        EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(2), paths[i]), 0.0)
            << "not current: " << paths[i];
    }
    position->SetWeight(40.0);
    EXPECT_DOUBLE_EQ(Find(position, "Weight")->GetValueAsDouble(), 40.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(0), "Weight"), 40.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(1), "Weight"), 40.0);
    // Run still has the initial weight of 100, which also shows that its channel was created with
    // the property's starting value and not with 0.
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(2), "Weight"), 100.0);

    // The rotation and scale constraints push their own offsets.
    auto* scale = Create<ZVyxConstraintScale>(eConstraintScale);
    scale->SetOffset(ZgeTVector(2, 2, 2, 0));
    EXPECT_DOUBLE_EQ(ChannelDefault(scale->GetDefaultTakeNode(), "Scaling/Y"), 2.0);
    ExpectVector(scale->GetOffset(), 2, 2, 2, 1);
}

TEST_F(ZVyxConstraintTest, AimVectorsAreSetWithoutChannelsOffsetWithThem)
{
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    ExpectVector(aim->GetAimVector(), 1, 0, 0, 1);
    ExpectVector(aim->GetUpVector(), 0, 1, 0, 1);
    ExpectVector(aim->GetWorldUpVector(), 0, 1, 0, 1);
    ExpectVector(aim->GetOffset(), 0, 0, 0, 1);
    ZVyxTakeNode* take = aim->GetDefaultTakeNode();

    // The three vectors get values that differ from their defaults, so an unchanged channel can be
    // told from a pushed one. The w of 5 is ignored, as in the other vector setters.
    aim->SetUpVector(ZgeTVector(0, 0, 1, 5));
    aim->SetAimVector(ZgeTVector(0, 0, -1, 5));
    aim->SetWorldUpVector(ZgeTVector(1, 0, 0, 5));
    ExpectVector(aim->GetUpVector(), 0, 0, 1, 1);
    ExpectVector(aim->GetAimVector(), 0, 0, -1, 1);
    ExpectVector(aim->GetWorldUpVector(), 1, 0, 0, 1);
    // The property now reads (0, 0, 1), yet the channel still holds the initial up vector (0, 1,
    // 0): Y stays 1 and Z stays 0.
    EXPECT_DOUBLE_EQ(ChannelDefault(take, "UpVector/Y"), 1.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(take, "UpVector/Z"), 0.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(take, "AimVector/X"), 1.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(take, "WorldUpVector/X"), 0.0);

    // For an aim constraint the general offset is stored under RotationOffset, and unlike the
    // three vectors above it reaches the channel.
    aim->SetOffset(ZgeTVector(0, 0, 1, 0));
    ExpectVector(aim->GetOffset(), 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(ChannelDefault(take, "RotationOffset/Z"), 1.0);
}

// Parent and single-chain IK constraints have no constraint-wide offset.
TEST_F(ZVyxConstraintTest, SetOffsetChangesNothingOnParentAndIK)
{
    for (int type : {eConstraintParent, eConstraintSingleChainIK})
    {
        ZVyxConstraint* constraint = Create<ZVyxConstraint>(type);
        // The parent kind gets a source first, so that it has per-source offsets which a wrong
        // SetOffset could overwrite.
        if (type == eConstraintParent)
            static_cast<ZVyxConstraintParent*>(constraint)->AddSource(mManager->CreateNode("Arm"), 50.0);
        // Taken after the source was added; otherwise the source's own properties would count as a
        // change.
        const std::vector<std::string> before = vyxtest::Describe(PropertiesOf(constraint));
        ZFCurveNode* root = constraint->GetDefaultTakeNode()->GetCurveNode();
        const int channels = root->GetCount();
        constraint->SetOffset(ZgeTVector(4, 5, 6, 1));
        EXPECT_EQ(vyxtest::Describe(PropertiesOf(constraint)), before) << type;
        EXPECT_EQ(root->GetCount(), channels);
        for (const char* path : {"Arm.Offset T/X", "Arm.Offset R/Y", "PoleVector/X"})
        {
            // The paths belong to different kinds: the Arm paths to the parent constraint,
            // PoleVector to the IK one. Without the skip, ChannelDefault would give NaN for the
            // foreign paths and fail.
            if (!root->FindByPath(path)) continue;
            EXPECT_DOUBLE_EQ(ChannelDefault(constraint->GetDefaultTakeNode(), path), 0.0) << path;
        }
    }
}

TEST_F(ZVyxConstraintTest, WeightedSources)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ZVyxNode* leg = mManager->CreateNode("Leg");
    position->AddSource(arm, 50.0);
    position->AddSource(leg, 25.0);
    EXPECT_EQ(position->GetSourceCount(), 2);
    const ZDynamicArrayTemplate<ZProperty*> properties = PropertiesOf(position);
    // 9 properties of the constraint and one weight per source. The weights follow at the end in
    // the order the sources were added, which fixes the indices 9 and 10 below.
    ASSERT_EQ(properties.GetCount(), 11);
    EXPECT_STREQ(properties[9]->GetName(), "Arm.Weight");
    EXPECT_STREQ(properties[10]->GetName(), "Leg.Weight");
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(arm), 50.0);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(leg), 25.0);
    // 100 is the answer for a null source and for a node that was not added. A result of 100
    // therefore does not prove that a node is a source.
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(nullptr), 100.0);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(mManager->CreateNode("Hand")), 100.0);
    // A null source is ignored entirely: neither the source list nor the property list grows.
    position->AddSource(nullptr, 10.0);
    EXPECT_EQ(position->GetSourceCount(), 2);
    EXPECT_EQ(PropertiesOf(position).GetCount(), 11);
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetDefaultTakeNode(), "Arm.Weight"), 50.0);
    EXPECT_EQ(position->GetDefaultTakeNode()->GetConstraintWeight(arm)->GetValue(), 50.0f);
    EXPECT_EQ(position->GetSource(0), arm);
    EXPECT_EQ(position->GetSource(1), leg);
    // Indices run from 0 to the count minus 1; one step outside on either side gives null.
    EXPECT_EQ(position->GetSource(-1), nullptr);
    EXPECT_EQ(position->GetSource(2), nullptr);
    // A source is a connection of the list, not a child of the constraint's node or of anything.
    EXPECT_EQ(arm->GetParent(), nullptr);
    EXPECT_EQ(arm->GetChildCount(), 0);

    EXPECT_FALSE(position->RemoveSourceAt(5));
    EXPECT_FALSE(position->RemoveSourceAt(-1));
    EXPECT_EQ(position->GetSourceCount(), 2);
    EXPECT_FALSE(position->RemoveSource(nullptr));
    EXPECT_TRUE(position->RemoveSource(arm));
    EXPECT_EQ(position->GetSourceCount(), 1);
    // Removal closes the gap, so leg moves from index 1 to 0. Code that removes while counting
    // upwards has to allow for this.
    EXPECT_EQ(position->GetSource(0), leg);
    // Removing a source drops its connection but keeps its weight property, so the list still has
    // 9 + 2 entries.
    EXPECT_EQ(PropertiesOf(position).GetCount(), 11);
    EXPECT_TRUE(position->RemoveSourceAt(0));
    EXPECT_EQ(position->GetSourceCount(), 0);
    // The list is empty by now, but the weight is found through the property that stayed behind,
    // so it is 25 and not the fallback of 100.
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(leg), 25.0);
}

TEST_F(ZVyxConstraintTest, SameSourceTwice)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    ZVyxNode* arm = mManager->CreateNode("Arm");
    position->AddSource(arm, 50.0);
    // Adding the node again creates a second weight property, whose name gets a number to stay
    // unique. Lookup by source stops at the first one, so 70 replaces 50 there.
    position->AddSource(arm, 70.0);
    const ZDynamicArrayTemplate<ZProperty*> properties = PropertiesOf(position);
    ASSERT_EQ(properties.GetCount(), 11);
    EXPECT_STREQ(properties[10]->GetName(), "Arm.Weight 0");
    // The second weight goes to the first property of the source; the new one keeps 0.
    EXPECT_DOUBLE_EQ(properties[9]->GetValueAsDouble(), 70.0);
    EXPECT_DOUBLE_EQ(properties[10]->GetValueAsDouble(), 0.0);
    EXPECT_DOUBLE_EQ(position->GetSourceWeight(arm), 70.0);
}

// Renaming a source changes its current name only; its weight is found under the name it had
// when it was added, also when it was renamed before.
TEST_F(ZVyxConstraintTest, WeightsFollowRenamedSources)
{
    // The aim constraint takes its sources as arm, head and later leg, and each weight is named
    // after what the node was called at that moment.
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ZVyxNode* leg = mManager->CreateNode("Leg");
    ZVyxNode* head = mManager->CreateNode("Head");
    aim->AddAimAtObject(arm, 40.0);
    aim->AddAimAtObject(head, 100.0);
    arm->SetName("Hand", true);
    head->SetName("Skull", true);
    EXPECT_STREQ(arm->GetName(), "Model::Hand");
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(arm), 40.0);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(head), 100.0);
    EXPECT_EQ(aim->GetDefaultTakeNode()->GetConstraintWeight(arm)->GetValue(), 40.0f);

    // Renamed before it is added, so its weight is created as "Foot.Weight"; the name the node was
    // created with plays no part.
    leg->SetName("Foot", true);
    aim->AddAimAtObject(leg, 30.0);
    EXPECT_NE(Find(aim, "Foot.Weight"), nullptr);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(leg), 30.0);

    auto* parent = Create<ZVyxConstraintParent>(eConstraintParent);
    parent->AddSource(leg, 20.0);
    parent->SetTranslationOffset(leg, ZgeTVector(1, 2, 3, 0));
    ExpectVector(parent->GetTranslationOffset(leg), 1, 2, 3, 1);
    EXPECT_DOUBLE_EQ(parent->GetSourceWeight(leg), 20.0);
    // The parent constraint added this node as Foot. After the rename its offsets are still stored
    // under Foot, and both reading the old offset and writing a new one must reach them.
    leg->SetName("Toe", true);
    ExpectVector(parent->GetTranslationOffset(leg), 1, 2, 3, 1);
    parent->SetRotationOffset(leg, ZgeTVector(0, 0, 9, 0));
    ExpectVector(VectorOf(Find(parent, "Foot.Offset R")), 0, 0, 9, 1);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(leg), 30.0);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(arm), 40.0);

    // Brought to the current names, the properties keep their values and channels; a name
    // another property holds leaves that source alone.
    aim->RenameSourceProperties();
    EXPECT_NE(Find(aim, "Hand.Weight"), nullptr);
    EXPECT_EQ(Find(aim, "Arm.Weight"), nullptr);
    EXPECT_NE(Find(aim, "Toe.Weight"), nullptr);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(arm), 40.0);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(leg), 30.0);
    EXPECT_EQ(aim->GetDefaultTakeNode()->GetConstraintWeight(arm)->GetValue(), 40.0f);
    // The call on the aim constraint did not cover this one: each constraint renames its own
    // properties, so the parent's offsets need their own call.
    parent->RenameSourceProperties();
    ExpectVector(VectorOf(Find(parent, "Toe.Offset R")), 0, 0, 9, 1);
    ExpectVector(parent->GetTranslationOffset(leg), 1, 2, 3, 1);
    // Sets up a clash. The weight is created as "Wing.Weight", then the node takes the name Hand,
    // but "Hand.Weight" already belongs to the arm. The rename skips the wing, and the arm's 40
    // must survive.
    ZVyxNode* wing = mManager->CreateNode("Wing");
    aim->AddAimAtObject(wing, 10.0);
    wing->SetName("Hand", true);
    aim->RenameSourceProperties();
    EXPECT_NE(Find(aim, "Wing.Weight"), nullptr) << "Hand.Weight is the arm's";
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(arm), 40.0);
}

// The weight's handle gives every take the channel; the weight goes into the current and the
// default take.
TEST_F(ZVyxConstraintTest, SourceAddedInAnotherTake)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    ASSERT_NE(position->CreateTakeNode("Walk"), nullptr);
    ASSERT_NE(position->CreateTakeNode("Run"), nullptr);
    // Index 1 is Walk, so the weight is added while a take other than Default is current.
    ASSERT_TRUE(position->SetCurrentTakeNode(1));
    position->AddSource(mManager->CreateNode("Arm"), 30.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(1), "Arm.Weight"), 30.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(0), "Arm.Weight"), 30.0);
    // The 0 matters: Run has the channel but did not receive the weight. A missing channel would
    // have given NaN.
    EXPECT_DOUBLE_EQ(ChannelDefault(position->GetTakeNode(2), "Arm.Weight"), 0.0);
    EXPECT_DOUBLE_EQ(Find(position, "Arm.Weight")->GetValueAsDouble(), 30.0);
}

TEST_F(ZVyxConstraintTest, SingleObjectListsKeepTheLastObject)
{
    ZVyxNode* a = mManager->CreateNode("A");
    ZVyxNode* b = mManager->CreateNode("B");
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    EXPECT_EQ(position->GetConstrainedObject(), nullptr);
    position->SetConstrainedObject(a);
    // The second call replaces the first object instead of appending, so the list count stays at
    // 1.
    position->SetConstrainedObject(b);
    EXPECT_EQ(position->GetConstrainedObject(), b);
    EXPECT_EQ(static_cast<ZPropertyObjectList*>(Find(position, "Constrained Object"))->GetCount(), 1);
    // Null does not clear the link; the last object stays.
    position->SetConstrainedObject(nullptr);
    EXPECT_EQ(position->GetConstrainedObject(), b);
    // The link is a connection of the property's list and does not make the object a child or give
    // it one.
    EXPECT_EQ(b->GetChildCount(), 0);
    EXPECT_EQ(b->GetParent(), nullptr);

    auto* ik = Create<ZVyxConstraintSingleChainIK>(eConstraintSingleChainIK);
    // Effector and World Up Object follow the same replacing rule as the constrained object, each
    // in its own list.
    ik->SetEffector(a);
    ik->SetEffector(b);
    EXPECT_EQ(ik->GetEffector(), b);
    EXPECT_EQ(static_cast<ZPropertyObjectList*>(Find(ik, "Effector"))->GetCount(), 1);
    ik->SetFirstJoint(a);
    ik->SetEndJoint(b);
    EXPECT_EQ(ik->GetFirstJoint(), a);
    EXPECT_EQ(ik->GetEndJoint(), b);

    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    aim->SetWorldUpObject(a);
    aim->SetWorldUpObject(b);
    EXPECT_EQ(aim->GetWorldUpObject(), b);
    EXPECT_EQ(static_cast<ZPropertyObjectList*>(Find(aim, "World Up Object"))->GetCount(), 1);
    aim->SetConstrainedObject(a);
    EXPECT_EQ(aim->GetConstrainedObject(), a);

    auto* parent = Create<ZVyxConstraintParent>(eConstraintParent);
    parent->SetConstrainedObject(a);
    EXPECT_EQ(parent->GetConstrainedObject(), a);
}

TEST_F(ZVyxConstraintTest, SingleChainIKValues)
{
    auto* ik = Create<ZVyxConstraintSingleChainIK>(eConstraintSingleChainIK);
    // The values of a new IK constraint. The setters below move away from them, so the later
    // checks cannot pass on defaults.
    EXPECT_EQ(ik->GetSolverType(), ZVyxConstraintSingleChainIK::eSCSolver);
    EXPECT_EQ(ik->GetPoleVectorType(), ZVyxConstraintSingleChainIK::eVector);
    EXPECT_EQ(ik->GetEvaluateTSAnim(), ZVyxConstraintSingleChainIK::eNever);
    ExpectVector(ik->GetPoleVector(), 0, 0, 0, 1);
    EXPECT_DOUBLE_EQ(ik->GetTwist(), 0.0);
    EXPECT_DOUBLE_EQ(ik->GetWeight(), 100.0);

    ik->SetSolverType(ZVyxConstraintSingleChainIK::eRPSolver);
    ik->SetEvaluateTSAnim(ZVyxConstraintSingleChainIK::eAlways);
    ik->SetPoleVectorType(ZVyxConstraintSingleChainIK::eObject);
    EXPECT_EQ(ik->GetSolverType(), ZVyxConstraintSingleChainIK::eRPSolver);
    // Enumerations are checked by text as well as by value, which ties the enumerators to the
    // value names the property carries.
    EXPECT_STREQ(Find(ik, "SolverType")->GetValueAsText().Buffer(), "ikRPSolver");
    EXPECT_STREQ(Find(ik, "EvaluateTSAnim")->GetValueAsText().Buffer(), "Always");
    EXPECT_EQ(Find(ik, "PoleVectorType")->GetValueAsInt(), 1);

    ik->SetTwist(15.0);
    ik->SetWeight(80.0);
    ik->SetPoleVector(ZgeTVector(0, 0, 2, 0));
    EXPECT_DOUBLE_EQ(ik->GetTwist(), 15.0);
    EXPECT_DOUBLE_EQ(ik->GetWeight(), 80.0);
    ExpectVector(ik->GetPoleVector(), 0, 0, 2, 1);
    EXPECT_DOUBLE_EQ(ChannelDefault(ik->GetDefaultTakeNode(), "Twist"), 15.0);
    // The pole vector is pushed to its channel, in contrast to the vectors of the aim constraint.
    EXPECT_DOUBLE_EQ(ChannelDefault(ik->GetDefaultTakeNode(), "PoleVector/Z"), 2.0);

    ZVyxNode* pole = mManager->CreateNode("Pole");
    ik->AddPoleVectorObject(pole, 35.0);
    EXPECT_EQ(ik->GetPoleVectorObjectCount(), 1);
    EXPECT_EQ(ik->GetPoleVectorObject(0), pole);
    EXPECT_EQ(ik->GetPoleVectorObject(1), nullptr);
    EXPECT_DOUBLE_EQ(ik->GetPoleVectorObjectWeight(pole), 35.0);
    // 12 properties of the constraint plus the weight of the one pole object.
    EXPECT_EQ(PropertiesOf(ik).GetCount(), 13);
}

TEST_F(ZVyxConstraintTest, AimValues)
{
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    EXPECT_EQ(aim->GetWorldUpType(), ZVyxConstraintAim::eAimAtSceneUp);
    // The order of the value names decides the text: this enumerator has to land on "Vector" and
    // not on its neighbour "Object Rotation Up".
    aim->SetWorldUpType(ZVyxConstraintAim::eAimAtVector);
    EXPECT_EQ(aim->GetWorldUpType(), ZVyxConstraintAim::eAimAtVector);
    EXPECT_STREQ(Find(aim, "WorldUpType")->GetValueAsText().Buffer(), "Vector");
    ZVyxNode* target = mManager->CreateNode("Target");
    aim->AddAimAtObject(target, 45.0);
    EXPECT_EQ(aim->GetAimAtObjectCount(), 1);
    EXPECT_EQ(aim->GetAimAtObject(0), target);
    EXPECT_EQ(aim->GetAimAtObject(1), nullptr);
    EXPECT_DOUBLE_EQ(aim->GetAimAtObjectWeight(target), 45.0);
    aim->SetWeight(10.0);
    EXPECT_DOUBLE_EQ(ChannelDefault(aim->GetDefaultTakeNode(), "Weight"), 10.0);
}

TEST_F(ZVyxConstraintTest, ParentOffsetsArePerSource)
{
    auto* parent = Create<ZVyxConstraintParent>(eConstraintParent);
    ZVyxNode* arm = mManager->CreateNode("Arm");
    ZVyxNode* leg = mManager->CreateNode("Leg");
    parent->AddSource(arm, 60.0);
    parent->AddSource(leg, 40.0);
    // The take is created after the sources, yet it has channels for their offsets too, as the
    // loop over both takes relies on.
    ASSERT_NE(parent->CreateTakeNode("Walk"), nullptr);
    ASSERT_TRUE(parent->SetCurrentTakeNode(1));
    // Taken after both sources and the new take are in place, so the rotation offset is the one
    // difference to expect.
    const std::vector<std::string> before = vyxtest::Describe(PropertiesOf(parent));

    parent->SetRotationOffset(arm, ZgeTVector(0, 90, 0, 0));
    ExpectVector(parent->GetRotationOffset(arm), 0, 90, 0, 1);
    ExpectVector(parent->GetRotationOffset(leg), 0, 0, 0, 1);
    ExpectVector(parent->GetTranslationOffset(arm), 0, 0, 0, 1);
    const std::vector<std::string> after = vyxtest::Describe(PropertiesOf(parent));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        // A prefix test: rfind from position 0 can match at the start alone. The tab ends the
        // name, so just the arm's rotation offset is skipped, while its translation offset and
        // weight must be unchanged.
        if (after[i].rfind("Arm.Offset R\t", 0) == 0) continue;
        EXPECT_EQ(after[i], before[i]);
    }
    // Take 0 is the default one and take 1 the current one, so both receive the 90, while the
    // leg's channel stays at 0 in both.
    for (int take = 0; take < 2; ++take)
    {
        EXPECT_DOUBLE_EQ(ChannelDefault(parent->GetTakeNode(take), "Arm.Offset R/Y"), 90.0) << take;
        EXPECT_DOUBLE_EQ(ChannelDefault(parent->GetTakeNode(take), "Leg.Offset R/Y"), 0.0) << take;
    }
    EXPECT_EQ(parent->GetDefaultTakeNode()->GetOffsetRotationY(arm)->GetValue(), 90.0f);

    // There is no property to write for a null source, so the setter has no effect, and the getter
    // answers zero with w 1 instead of the (1, 1, 1) passed in.
    parent->SetTranslationOffset(nullptr, ZgeTVector(1, 1, 1, 1));
    ExpectVector(parent->GetTranslationOffset(nullptr), 0, 0, 0, 1);
    EXPECT_DOUBLE_EQ(parent->GetSourceWeight(nullptr), 100.0);
    EXPECT_EQ(parent->GetSourceCount(), 2);
    EXPECT_EQ(parent->GetSource(1), leg);
    EXPECT_EQ(parent->GetSource(2), nullptr);
}

// The setters store without the property's change events; the getters read through the
// property, so they see a value written through it too.
TEST_F(ZVyxConstraintTest, FlagAccessors)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    auto* parent = Create<ZVyxConstraintParent>(eConstraintParent);
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    auto* ik = Create<ZVyxConstraintSingleChainIK>(eConstraintSingleChainIK);
    // The functions capture the four pointers by reference, so this table must not outlive them.
    // Each row pairs a typed setter and getter with the property name they should work on.
    const struct
    {
        ZVyxConstraint* mConstraint;
        const char* mName;
        std::function<void(bool)> mSet;
        std::function<bool()> mGet;
    } cases[] = {
        {position, "Active", [&](bool v) { position->SetActive(v); }, [&] { return position->GetActive(); }},
        {position, "AffectY", [&](bool v) { position->SetAffectY(v); },
         [&] { return position->GetAffectY(); }},
        {aim, "AffectZ", [&](bool v) { aim->SetAffectZ(v); }, [&] { return aim->GetAffectZ(); }},
        {aim, "Lock", [&](bool v) { aim->SetLock(v); }, [&] { return aim->GetLock(); }},
        {ik, "Lock", [&](bool v) { ik->SetLock(v); }, [&] { return ik->GetLock(); }},
        {parent, "AffectTranslationX", [&](bool v) { parent->SetAffectTranslationX(v); },
         [&] { return parent->GetAffectTranslationX(); }},
        {parent, "AffectRotationZ", [&](bool v) { parent->SetAffectRotationZ(v); },
         [&] { return parent->GetAffectRotationZ(); }},
    };
    for (const auto& c : cases)
    {
        ZProperty* property = Find(c.mConstraint, c.mName);
        ASSERT_NE(property, nullptr) << c.mName;
        c.mSet(true);
        EXPECT_TRUE(c.mGet()) << c.mName;
        EXPECT_EQ(property->GetValueAsInt(), 1) << c.mName;
        // Written past the typed setter on purpose. A getter that answered from a copy kept by the
        // constraint would still return true here.
        property->SetValueAsInt(0);
        EXPECT_FALSE(c.mGet()) << c.mName;
    }
    // One flag does not move another.
    position->SetAffectX(true);
    EXPECT_FALSE(position->GetAffectZ());
    EXPECT_FALSE(position->GetLock());
    EXPECT_EQ(Find(parent, "AffectScalingY")->GetValueAsInt(), 0);
}

TEST_F(ZVyxConstraintTest, EnumerationValueTexts)
{
    auto* ik = Create<ZVyxConstraintSingleChainIK>(eConstraintSingleChainIK);
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    // A null text marks a value without a name. For SolverType the names cover 0 and 1, for
    // WorldUpType 0 to 4, and the rows check the first value past the end as well as a negative
    // one.
    const struct
    {
        ZVyxConstraint* mConstraint;
        const char* mProperty;
        int mValue;
        const char* mText;
    } cases[] = {{ik, "SolverType", 0, "ikRPSolver"}, {ik, "SolverType", 1, "ikSCSolver"},
                 {ik, "SolverType", 2, nullptr},      {ik, "PoleVectorType", 0, "Vector"},
                 {ik, "PoleVectorType", 1, "Object"}, {ik, "EvaluateTSAnim", 2, "Always"},
                 {ik, "EvaluateTSAnim", 3, nullptr},  {ik, "EvaluateTSAnim", -1, nullptr},
                 {aim, "WorldUpType", 0, "Scene Up"}, {aim, "WorldUpType", 2, "Object Rotation Up"},
                 {aim, "WorldUpType", 3, "Vector"},   {aim, "WorldUpType", 4, "None"},
                 {aim, "WorldUpType", 5, nullptr}};
    for (const auto& c : cases)
    {
        const char* text = Find(c.mConstraint, c.mProperty)->GetEnumName(c.mValue);
        if (c.mText)
            EXPECT_STREQ(text, c.mText) << c.mProperty << " " << c.mValue;
        else
            EXPECT_EQ(text, nullptr) << c.mProperty << " " << c.mValue;
    }
    // Asks for the text by enumeration type, with no property involved, and covers value 1, which
    // the table leaves out.
    EXPECT_STREQ(GetEnumValueText<ZVyxConstraintAim::EAimConstraintWoldUpType>(1), "Object Up");
}

// A property taken out of the property object: setters do nothing, getters answer their
// fallbacks, and the default take's curves no longer write into it.
TEST_F(ZVyxConstraintTest, MissingPropertiesGiveFallbacks)
{
    auto* position = Create<ZVyxConstraintPosition>(eConstraintPosition);
    auto* ik = Create<ZVyxConstraintSingleChainIK>(eConstraintSingleChainIK);
    auto* aim = Create<ZVyxConstraintAim>(eConstraintAim);
    const struct
    {
        ZVyxConstraint* mConstraint;
        const char* mName;
    } removed[] = {{position, "Translation"}, {ik, "Twist"},     {ik, "Weight"},         {ik, "PoleVector"},
                   {aim, "AimVector"},        {aim, "UpVector"}, {aim, "RotationOffset"}};
    // The property is looked up right before it is destroyed, so no pointer to it is kept. All
    // removals come before the checks, and a failed one ends the test.
    for (const auto& r : removed)
        ASSERT_TRUE(
            r.mConstraint->GetPropertyHandler()->DestroyPropertyByPointer(Find(r.mConstraint, r.mName)))
            << r.mName;

    position->SetOffset(ZgeTVector(1, 2, 3, 1));
    // The fallback for a missing vector is (0, 1, 0, 1), which differs from the zero default and
    // from the value just set. The result thus tells that the setter stored nothing and the getter
    // found no property.
    ExpectVector(position->GetOffset(), 0, 1, 0, 1);
    ik->SetTwist(5.0);
    ik->SetWeight(5.0);
    ik->SetPoleVector(ZgeTVector(1, 1, 1, 1));
    EXPECT_DOUBLE_EQ(ik->GetTwist(), 0.0);
    // Scalars have fallbacks of their own: 0 for the twist and 100 for the weight, the same as
    // their defaults, so the 5 must not come back.
    EXPECT_DOUBLE_EQ(ik->GetWeight(), 100.0);
    ExpectVector(ik->GetPoleVector(), 0, 1, 0, 1);
    aim->SetAimVector(ZgeTVector(0, 0, 1, 1));
    // The aim vector falls back to the X axis, its default direction, while the up vector and the
    // offset use the general (0, 1, 0).
    ExpectVector(aim->GetAimVector(), 1, 0, 0, 1);
    ExpectVector(aim->GetUpVector(), 0, 1, 0, 1);
    ExpectVector(aim->GetOffset(), 0, 1, 0, 1);

    // The channels stay; writing their curves reaches no freed property.
    ZFCurveNode* channel = position->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Translation/X");
    ASSERT_NE(channel, nullptr);
    // Changing the curve would normally carry over to the property bound to it. That property is
    // destroyed, so the link must have been cut at removal, or this write would land in freed
    // memory.
    channel->GetFCurve()->SetValue(4.0f);
    ik->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Twist")->GetFCurve()->SetValue(2.0f);
    EXPECT_DOUBLE_EQ(ik->GetTwist(), 0.0);
    // Its handle no longer stands for it.
    EXPECT_EQ(ik->FindPropertyByName("Twist"), nullptr);
    // Removing one property leaves the handles of the others in place.
    EXPECT_NE(ik->FindPropertyByName("EvaluateTSAnim"), nullptr);
}

// A constraint added to a scene is listed there and has that scene's root; added to another scene
// it moves there. Characters made by a scene have its root too.
TEST_F(ZVyxConstraintTest, AddedConstraintsHaveTheSceneRoot)
{
    ZVyxScene* first = mManager->CreateScene();
    ZVyxScene* second = mManager->CreateScene();
    // Made by the manager and so in neither scene; the first AddConstraint gives it a root.
    auto* aim = static_cast<ZVyxConstraint*>(mManager->CreateConstraint("Aim", eConstraintAim));
    EXPECT_TRUE(first->AddConstraint(aim));
    EXPECT_EQ(aim->GetSceneRoot(), first->GetSceneRoot());
    EXPECT_FALSE(first->AddConstraint(aim)) << "listed already";
    EXPECT_EQ(first->GetConstraintCount(), 1);
    // Adding to the second scene takes it out of the first by itself, without a separate removal.
    // The root changes, and the counts go from 1 and 0 to 0 and 1.
    EXPECT_TRUE(second->AddConstraint(aim));
    EXPECT_EQ(aim->GetSceneRoot(), second->GetSceneRoot());
    EXPECT_EQ(first->GetConstraintCount(), 0);
    EXPECT_EQ(second->GetConstraintCount(), 1);
    EXPECT_FALSE(first->AddConstraint(nullptr));
    // The argument's kind is checked: a node is refused, just like null.
    EXPECT_FALSE(first->AddConstraint(mManager->CreateNode("NotAConstraint")));
    const int hero = first->CreateCharacter("Hero");
    // The index is used for the lookup that follows, so a negative result has to stop the test
    // here.
    ASSERT_GE(hero, 0);
    EXPECT_EQ(static_cast<ZVyxConstraint*>(first->GetCharacter(hero))->GetSceneRoot(), first->GetSceneRoot());
}
