// The character: its links and their registration on nodes, its input, its property object
// (declared properties, link properties, input lists) and its copy.
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZCharacterPropertyTable.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/sdk/character/CharacterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// Characters are built in the fixture's scene and observed from three sides: the links they
// answer, the entries left on the nodes, and the lists in their property object. A change made on
// one side has to show on the others, whether it starts with SetCharacterLink, with a connection
// to a link property, or with the destruction of a node or character. Entries reads as
// kind:id:sub-index, with kind 0 for links, 1 for control set links, 2 for effectors and 3 for
// auxiliary effectors.
class CharacterTest : public vyxtest::CharacterFixture
{
protected:
    // The lookup goes through GetPropertyHandler, so the first call on a character also brings its
    // property object into being. Tests that care about the state before that must read it first.
    ZProperty* Find(ZVyxCharacter* c, const char* name)
    {
        return c->GetPropertyHandler()->FindProperty(name);
    }
    // The cast is unchecked, so the name must be that of a link or input property, which are
    // object lists.
    ZPropertyObjectList* List(ZVyxCharacter* c, const char* name)
    {
        return static_cast<ZPropertyObjectList*>(Find(c, name));
    }
};

TEST_F(CharacterTest, NewCharacterAnswersItsFixedValuesAndHasNoLinks)
{
    ZVyxCharacter* c = Character("Bob");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetName(), "Constraint::Bob");
    EXPECT_EQ(c->GetObjectType(), 8);
    EXPECT_EQ(c->GetConstraintType(), 7);
    EXPECT_STREQ(c->GetTypeName().Buffer(), "Character");
    // Type 4 goes with a null input object and is what a character answers while no input has been
    // accepted.
    EXPECT_EQ(c->GetInputType(), 4);
    EXPECT_EQ(c->GetInputObject(), nullptr);
    // Valid link ids run from 0 to 190; the loop also takes one id beyond each end, which must
    // answer false as well.
    for (int id = -1; id <= 191; ++id)
        EXPECT_FALSE(c->GetCharacterLink(id, nullptr)) << id;
    EXPECT_EQ(c->GetTakeNodeCount(), 1);
    EXPECT_STREQ(c->GetTakeNode(0)->GetName(), "Default");
    // No property handles until they are asked for.
    EXPECT_EQ(c->GetPropertyCount(), 0);
    EXPECT_STREQ(c->GetPropertyHandler()->GetName(), "Constraint::Bob");
    EXPECT_EQ(mScene->GetCharacterCount(), 1);
}

TEST_F(CharacterTest, PropertyObjectHoldsDeclaredLinkAndInputPropertiesInOrder)
{
    ZVyxCharacter* c = Character("Bob");
    ZObject* properties = c->GetPropertyHandler();
    // The blocks are declared properties at 0 to 190, link properties at 191 to 377 and input
    // lists at 378 to 382, which makes 383. Code that indexes properties depends on this order.
    ASSERT_EQ(properties->GetPropertyCount(), 191 + 187 + 5);
    for (int i = 0; i < 191; ++i)
        EXPECT_STREQ(properties->GetProperty(i)->GetName(), GetCharacterPropertyDeclaration(i)->mName) << i;
    EXPECT_STREQ(properties->GetProperty(191)->GetName(), "HipsLink");
    EXPECT_STREQ(properties->GetProperty(191 + 67)->GetName(), "ReferenceLink");
    EXPECT_STREQ(properties->GetProperty(191 + 186)->GetName(), "RightFootExtraFinger4Link");
    const char* inputs[] = {"SourceObject", "DestinationObject", "Actor", "Character", "ControlSet"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(properties->GetProperty(191 + 187 + i)->GetName(), inputs[i]);
    // Link property i belongs to the link of the i-th named id.
    for (int k = 0; k < 187; ++k)
        EXPECT_EQ(c->GetLinkRecord(GetCharacterNamedNodeId(k))->mPropertyLink,
                  properties->GetProperty(191 + k));
    // These four of the 191 link ids have a record but no link property, which is why there are
    // 187 link properties.
    for (int id : {68, 69, 88, 89})
        EXPECT_EQ(c->GetLinkRecord(id)->mPropertyLink, nullptr);
}

TEST_F(CharacterTest, DeclaredPropertiesStartFromTheirDefinitions)
{
    ZVyxCharacter* c = Character("Bob");
    struct Case
    {
        const char* mName;
        double mValue;
    };
    const Case cases[] = {{"Active", 1},
                          {"Lock", 0},
                          {"Weight", 100},
                          {"ScaleCompensation", 100},
                          {"MassCenterCompensation", 80},
                          {"SyncMode", 1},
                          {"FingerSolving", 1},
                          {"PullIterationCount", 10},
                          {"ScaleCompensationMode", 1},
                          {"FootContactSize", 100},
                          {"AnkleStabilizationDampingMode", 0},
                          {"FootFingerContactMode", 1},
                          {"CtrlEnforceGravity", 60.0 + std::ldexp(1.0, -18)}};
    for (const Case& k : cases)
    {
        ZProperty* p = Find(c, k.mName);
        ASSERT_NE(p, nullptr) << k.mName;
        EXPECT_EQ(p->GetValueAsDouble(), k.mValue) << k.mName;
    }
    // 60 + 2^-18 is the next single-precision value above 60. The comparison is exact, so a plain
    // 60 would fail it.
    EXPECT_EQ(Find(c, "LeftUpLegRoll")->GetValueAsDouble(), 60.0 + std::ldexp(1.0, -18));
    double offset[4] = {};
    ASSERT_TRUE(Find(c, "HipsTOffset")->GetValueAsDoubles(offset));
    EXPECT_EQ(offset[0], 0.0);
    // Enumerations answer their own names; flags and animation as declared.
    EXPECT_EQ(Find(c, "Posture")->GetPropertyType(), ePropertyTypeEnum);
    EXPECT_STREQ(Find(c, "ScaleCompensationMode")->GetEnumName(1), "Auto");
    EXPECT_STREQ(Find(c, "HipsTranslationMode")->GetEnumName(0), "World Rigid");
    EXPECT_STREQ(Find(c, "ContactBehaviour")->GetEnumName(0), "Never Sync");
    EXPECT_TRUE(Find(c, "Weight")->IsAnimatable());
    EXPECT_FALSE(Find(c, "PullIterationCount")->IsAnimatable());
    EXPECT_TRUE(Find(c, "MassCenterCompensation")->TestStateFlag(0x20));
    EXPECT_FALSE(Find(c, "PullIterationCount")->TestStateFlag(0x20));
    EXPECT_TRUE(Find(c, "SyncMode")->TestStateFlag(0x1));
}

TEST_F(CharacterTest, SettersClampAndWriteBackAsTheirKindSays)
{
    // One row is one setter call. Setting PullIterationCount to 45 stores 30 in the property and
    // writes 30 to the value of entry 0; setting ScaleCompensation to 50 stores 50 but leaves the
    // value of entry 3 as it was.
    struct Case
    {
        const char* mName;
        double mSet;
        // What the property answers afterwards, which differs from mSet when the setter clamps, as
        // with 5000 becoming 1000.
        double mStored;
        // Index into the character's property values. Two properties can share an entry:
        // ScaleCompensation and ScaleCompensationMode both name entry 3, and only the latter
        // writes there, to the mode.
        int mEntry;
        bool mMode;      // the entry's mode is written, else its value
        double mWritten; // -1: the entry keeps its value
    };
    const Case cases[] = {
        {"PullIterationCount", 45, 30, 0, false, 30},     {"PullIterationCount", -2, 0, 0, false, 0},
        {"FootBottomToAnkle", 0, 0.01, 45, false, 0.01},  {"FootBottomToAnkle", 5000, 1000, 45, false, 1000},
        {"ScaleCompensation", 50, 50, 3, false, -1},      {"ScaleCompensationMode", 2, 2, 3, true, 2},
        {"LeftUpLegRollMode", 1, 1, 67, true, 1},         {"Posture", 1, 1, 1, false, 1},
        {"MassCenterCompensation", 50, 50, 7, false, -1}, {"LeftHandThumbTip", 0, 0.01, 141, false, 0.01},
    };
    for (const Case& k : cases)
    {
        // Each row gets a new character, so nothing written by an earlier row can satisfy or spoil
        // a later one.
        ZVyxCharacter* c = Character("Case");
        // This has to be a copy, because the values are changed in place and a reference would
        // show the new ones. It is also taken before Find, so building the property object must
        // not disturb an entry that is expected to stay.
        const ZCharacterPropertyValues before = c->GetPropertyValues();
        ZProperty* p = Find(c, k.mName);
        ASSERT_NE(p, nullptr);
        p->SetValueAsDouble(k.mSet);
        EXPECT_DOUBLE_EQ(p->GetValueAsDouble(), k.mStored) << k.mName << " " << k.mSet;
        const ZCharacterPropertyValues& after = c->GetPropertyValues();
        const double got = k.mMode ? after.GetMode(k.mEntry) : after.GetValue(k.mEntry, 0);
        const double old = k.mMode ? before.GetMode(k.mEntry) : before.GetValue(k.mEntry, 0);
        // A negative mWritten selects the earlier value. That works as a marker because no row
        // expects a negative number to be written; even -2 is stored as 0.
        EXPECT_DOUBLE_EQ(got, k.mWritten < 0 ? old : k.mWritten) << k.mName << " " << k.mSet;
        // The row's character is the newest in the scene and therefore has the last index.
        mScene->DestroyCharacter(mScene->GetCharacterCount() - 1);
    }
}

TEST_F(CharacterTest, ReplacingALinkMovesTheRegistrationAndTheLinkProperty)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxNode* a = Node("A");
    ZVyxNode* b = Node("B");
    // Asking for the list before any link is set means every later SetCharacterLink has to update
    // an existing property, and the same list must follow all the replacements.
    ZPropertyObjectList* hips = List(c, "HipsLink");
    ASSERT_TRUE(c->SetCharacterLink(0, LinkTo(a, "A"), true));
    EXPECT_EQ(Entries(a, c), "0:0:0");
    ASSERT_EQ(hips->GetCount(), 1);
    // The list holds the node's property object, not the node itself, so comparisons go through
    // GetPropertyHandler.
    EXPECT_EQ(hips->GetAt(0), a->GetPropertyHandler());

    ASSERT_TRUE(c->SetCharacterLink(0, LinkTo(b, "B"), true));
    EXPECT_EQ(Entries(a, c), "");
    EXPECT_EQ(Entries(b, c), "0:0:0");
    ASSERT_EQ(hips->GetCount(), 1);
    EXPECT_EQ(hips->GetAt(0), b->GetPropertyHandler());

    // The same node again keeps one entry.
    ASSERT_TRUE(c->SetCharacterLink(0, LinkTo(b, "B"), true));
    EXPECT_EQ(Entries(b, c), "0:0:0");
    ZVyxCharacterLink out;
    ASSERT_TRUE(c->GetCharacterLink(0, &out));
    EXPECT_EQ(out.mNode, b);
    EXPECT_EQ(out.mPropertyLink, nullptr); // the copy keeps its own

    // A link with neither node nor name is how a slot is emptied: the entry, the connection and
    // the "is set" answer all go together.
    ASSERT_TRUE(c->SetCharacterLink(0, ZVyxCharacterLink(), true));
    EXPECT_EQ(Entries(b, c), "");
    EXPECT_EQ(hips->GetCount(), 0);
    EXPECT_FALSE(c->GetCharacterLink(0, nullptr));

    EXPECT_FALSE(c->SetCharacterLink(-1, LinkTo(a), true));
    EXPECT_FALSE(c->SetCharacterLink(191, LinkTo(a), true));
    // The refused calls must also have no side effect, so the node named in them stays without
    // entries.
    EXPECT_EQ(a->GetCharacterLinkCount(), 0);
    // A name alone counts as set.
    ASSERT_TRUE(c->SetCharacterLink(12, LinkTo(nullptr, "LeftArm"), true));
    EXPECT_TRUE(c->GetCharacterLink(12, nullptr));
}

TEST_F(CharacterTest, ConnectingToALinkPropertySetsTheNodeAndKeepsTheName)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxNode* arm = Node("Arm");
    ZVyxCharacterLink named = LinkTo(nullptr, "LeftArm");
    named.mOffsetT = ZgeTVector(1.0, 2.0, 3.0, 1.0);
    // The link is stored before anything asks for the property object, so LeftArmLink is built for
    // a link that has a name and an offset but no node.
    c->SetCharacterLink(12, named, false);
    ZPropertyObjectList* list = List(c, "LeftArmLink");
    ASSERT_NE(list, nullptr);
    // This is the opposite direction to SetCharacterLink: adding to the list sets the node of link
    // 12 and registers it there, while the name and offset already in the link stay.
    ASSERT_TRUE(list->Add(arm->GetPropertyHandler()));
    ZVyxCharacterLink out;
    ASSERT_TRUE(c->GetCharacterLink(12, &out));
    EXPECT_EQ(out.mNode, arm);
    EXPECT_STREQ(out.mName.Buffer(), "LeftArm");
    EXPECT_EQ(out.mOffsetT.mData[1], 2.0);
    EXPECT_EQ(Entries(arm, c), "0:12:0");

    // Removing the connection takes away only the node. The link still counts as set because its
    // name remains.
    list->Clear();
    ASSERT_TRUE(c->GetCharacterLink(12, &out));
    EXPECT_EQ(out.mNode, nullptr);
    EXPECT_STREQ(out.mName.Buffer(), "LeftArm");
    EXPECT_EQ(Entries(arm, c), "");
}

TEST_F(CharacterTest, ControlSetRegistersByKindWithTheAuxiliarySubIndex)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxNode* n = Node("N");
    ZVyxControlSet& set = c->GetControlSet();
    ASSERT_TRUE(set.SetControlSetLink(5, ZVyxControlSetLink(n, "")));
    ASSERT_TRUE(set.SetEffector(3, n, ZVyxEffectorFlags(), false));
    ASSERT_TRUE(set.SetEffectorAux(43, n, 14));
    ASSERT_TRUE(set.SetEffectorAux(0, n, 1));
    // Entries come in the order they were registered. Auxiliary ids count from 1 and sub-indices
    // from 0, so id 14 of effector 43 reads 3:43:13 and id 1 of effector 0 reads 3:0:0.
    EXPECT_EQ(Entries(n, c), "1:5:0 2:3:0 3:43:13 3:0:0");
    // Auxiliary ids 1 to 14 are accepted, so 15 and 0 are the nearest refusals; likewise effector
    // 43 is accepted above and 44 is not.
    EXPECT_FALSE(set.SetEffectorAux(0, n, 15));
    EXPECT_FALSE(set.SetEffectorAux(0, n, 0));
    EXPECT_FALSE(set.SetEffector(44, n, ZVyxEffectorFlags(), false));
    set.Reset();
    EXPECT_EQ(Entries(n, c), "");
}

TEST_F(CharacterTest, DestroyingACharacterLeavesNoEntryOrConnection)
{
    ZVyxNode* nodes[4] = {Node("A"), Node("B"), Node("C"), Node("D")};
    int connections[4];
    // The nodes' property objects may already have connections, so the later check compares
    // against these counts and not against zero.
    for (int i = 0; i < 4; ++i)
        connections[i] = nodes[i]->GetPropertyHandler()->GetDstCount();
    ZVyxCharacter* c = Character("Bob");
    ZVyxCharacter* other = Character("Other");
    // Spreading 191 ids over four nodes gives A, B and C 48 links each and D 47, so destruction
    // has to remove many entries of one character from the same node.
    for (int id = 0; id < 191; ++id)
        c->SetCharacterLink(id, LinkTo(nodes[id % 4]), true);
    c->GetControlSet().SetControlSetLink(7, ZVyxControlSetLink(nodes[1], ""));
    c->GetControlSet().SetEffector(0, nodes[2], ZVyxEffectorFlags(), true);
    c->GetControlSet().SetEffectorAux(0, nodes[3], 2);
    // A second character on node A shows that the cleanup removes only the destroyed character's
    // entries.
    other->SetCharacterLink(0, LinkTo(nodes[0]), true);
    ZVyxControlSetPlug* plug = Plug("Rig");
    c->SetInput(2, plug);
    // Index 0 is Bob, who was created first. The nodes, the plug and Other all outlive him.
    mScene->DestroyCharacter(0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Entries(nodes[i], c), "") << i;
        // Other's link is the one entry that may remain on A, and it also accounts for the one
        // extra connection checked next.
        EXPECT_EQ(nodes[i]->GetCharacterLinkCount(), i == 0 ? 1 : 0) << i;
        EXPECT_EQ(nodes[i]->GetPropertyHandler()->GetDstCount(), connections[i] + (i == 0 ? 1 : 0)) << i;
    }
    EXPECT_EQ(mScene->GetCharacterCount(), 1);
    EXPECT_EQ(plug->GetPropertyHandler()->GetDstCount(), 0);
}

TEST_F(CharacterTest, DestroyingALinkedNodeLeavesTheLinksWithoutIt)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxNode* gone = Node("Gone");
    ZVyxNode* kept = Node("Kept");
    c->SetCharacterLink(0, LinkTo(gone, "Gone"), true);
    c->SetCharacterLink(1, LinkTo(kept, "Kept"), true);
    ZVyxControlSet& set = c->GetControlSet();
    set.SetControlSetLink(2, ZVyxControlSetLink(gone, "Template"));
    set.SetEffector(4, gone, ZVyxEffectorFlags(), false);
    set.SetEffectorAux(4, gone, 3);
    mManager->DestroyNode(gone, false);

    ZVyxCharacterLink out;
    ASSERT_TRUE(c->GetCharacterLink(0, &out)); // the name stays
    EXPECT_EQ(out.mNode, nullptr);
    EXPECT_EQ(List(c, "HipsLink")->GetCount(), 0);
    ZVyxControlSetLink setLink;
    // The template name keeps this link set, just as the name keeps link 0. The effector and its
    // auxiliary below have no such name and become unset.
    ASSERT_TRUE(set.GetControlSetLink(2, &setLink));
    EXPECT_EQ(setLink.mNode, nullptr);
    EXPECT_FALSE(set.GetEffector(4, nullptr));
    EXPECT_FALSE(set.GetEffectorAux(4, nullptr, 3));
    // What stays works on: relinking and destroying the character touch only live nodes.
    ASSERT_TRUE(c->SetCharacterLink(0, LinkTo(kept), true));
    // Link 1 was registered first and the new link 0 is appended, so the order follows the calls
    // and not the ids.
    EXPECT_EQ(Entries(kept, c), "0:1:0 0:0:0");
    mScene->DestroyCharacter(0);
    EXPECT_EQ(kept->GetCharacterLinkCount(), 0);
}

TEST_F(CharacterTest, InputTakesOnlyMatchingObjects)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxCharacter* source = Character("Source");
    ZVyxControlSetPlug* plug = Plug("Rig");
    ZVyxNode* node = Node("Marker");
    // The attribute makes this a marker node, which input type 1 must still turn down.
    node->SetNodeAttribute(mManager->CreateMarker());
    c->SetInput(1, node);
    c->SetInput(1, nullptr);
    c->SetInput(3, plug);
    c->SetInput(1, plug);
    // None of the four calls above may leave a trace: a marker node, null and a plug are refused
    // for type 1, and a plug is refused for type 3.
    EXPECT_EQ(c->GetInputType(), 4);
    EXPECT_EQ(List(c, "SourceObject")->GetCount(), 0);

    c->SetInput(2, plug);
    EXPECT_EQ(c->GetInputType(), 2);
    EXPECT_EQ(c->GetInputObject(), plug);
    EXPECT_EQ(List(c, "ControlSet")->GetAt(0), plug->GetPropertyHandler());

    c->SetInput(1, source);
    EXPECT_EQ(c->GetInputType(), 1);
    EXPECT_EQ(c->GetInputObject(), source);
    ASSERT_EQ(List(c, "SourceObject")->GetCount(), 1);
    // A character given as input appears in two lists, SourceObject and Character.
    EXPECT_EQ(List(c, "Character")->GetAt(0), source->GetPropertyHandler());
    EXPECT_EQ(List(c, "ControlSet")->GetAt(0), plug->GetPropertyHandler()); // nothing clears it
}

TEST_F(CharacterTest, ConnectingAPlugToControlSetFillsTheControlSet)
{
    ZVyxCharacter* c = Character("Bob");
    ZVyxNode* hips = Node("Hips");
    ZVyxNode* aux = Node("Aux");
    ZVyxControlSetPlug* plug = Plug("Rig");
    ZVyxControlSetPlugProperties* p = plug->GetProperties();
    static_cast<ZPropertyObjectList*>(p->FindProperty("Hips"))->Add(hips->GetPropertyHandler());
    // The order of the two Add calls matters: the first object in the list becomes the effector's
    // node and the second its auxiliary 1.
    auto* effector = static_cast<ZPropertyObjectList*>(p->FindProperty("LeftWristEffector"));
    effector->Add(hips->GetPropertyHandler());
    effector->Add(aux->GetPropertyHandler());
    p->FindProperty("ControlSetType")->SetValueAsInt(1);

    // The plug is filled before it is connected, so this one call has to carry its type, links and
    // effectors into the control set.
    c->SetInput(2, plug);
    const ZVyxControlSet& set = c->GetControlSet();
    EXPECT_EQ(set.GetType(), 1);
    ZVyxControlSetLink link;
    ASSERT_TRUE(set.GetControlSetLink(0, &link));
    EXPECT_EQ(link.mNode, hips);
    ZVyxEffector e;
    ASSERT_TRUE(set.GetEffector(3, &e));
    EXPECT_EQ(e.mNode, hips);
    EXPECT_TRUE(e.mShow);
    EXPECT_FALSE(e.mTActive);
    ZVyxNode* got = nullptr;
    ASSERT_TRUE(set.GetEffectorAux(3, &got, 1));
    EXPECT_EQ(got, aux);
    EXPECT_EQ(Entries(aux, c), "3:3:0");
}

TEST_F(CharacterTest, AssignmentCopiesLinksValuesAndTheFirstAuxiliaryEffector)
{
    ZVyxCharacter* a = Character("A");
    ZVyxCharacter* b = Character("B");
    ZVyxNode* n = Node("N");
    ZVyxNode* m = Node("M");
    a->SetCharacterLink(3, LinkTo(n, "N"), true);
    a->SetCharacterLink(12, LinkTo(nullptr, "LeftArm"), true);
    a->GetPropertyValues().SetValue(0, 25.0, 0);
    a->GetControlSet().SetType(1);
    a->GetControlSet().SetUseAxis(false);
    a->GetControlSet().SetEffector(1, n, ZVyxEffectorFlags{false, true, false, true}, true);
    a->GetControlSet().SetEffectorAux(1, m, 1);
    a->GetControlSet().SetEffectorAux(1, m, 2);
    *b = *a;
    EXPECT_STREQ(b->GetName(), "Constraint::A");
    ZVyxCharacterLink link;
    ASSERT_TRUE(b->GetCharacterLink(3, &link));
    // Unlike the copy of a pose, copying a character keeps the same nodes, so N ends up registered
    // with both A and B.
    EXPECT_EQ(link.mNode, n);
    ZString linkName;
    ASSERT_TRUE(GetCharacterLinkPropertyName(3, linkName));
    ASSERT_EQ(List(b, linkName.Buffer())->GetCount(), 1);
    EXPECT_EQ(List(b, linkName.Buffer())->GetAt(0), n->GetPropertyHandler());
    ASSERT_TRUE(b->GetCharacterLink(12, &link));
    EXPECT_STREQ(link.mName.Buffer(), "LeftArm");
    // Entry 0 is the one PullIterationCount writes to. The copied 25 arrives in the property
    // values, while the property itself still answers 10.
    EXPECT_EQ(b->GetPropertyValues().GetValue(0, 0), 25.0);
    // The property object keeps the values it had.
    EXPECT_EQ(Find(b, "PullIterationCount")->GetValueAsDouble(), 10.0);
    EXPECT_EQ(b->GetControlSet().GetType(), 1);
    EXPECT_TRUE(b->GetControlSet().GetUseAxis());
    ZVyxEffector e;
    ASSERT_TRUE(b->GetControlSet().GetEffector(1, &e));
    EXPECT_FALSE(e.mShow);
    EXPECT_TRUE(e.mCandidateRActive);
    EXPECT_TRUE(b->GetControlSet().GetEffectorAux(1, nullptr, 1));
    EXPECT_FALSE(b->GetControlSet().GetEffectorAux(1, nullptr, 2));
    EXPECT_EQ(Entries(n, b), "0:3:0 2:1:0");
}
} // namespace
