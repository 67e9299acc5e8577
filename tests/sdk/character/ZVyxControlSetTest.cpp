// The control set and its plug form: links, effectors and their resets, the plug's properties,
// and the copy of a control set into a plug and back.
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/sdk/character/CharacterFixture.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
using ControlSetTest = vyxtest::CharacterFixture;

TEST_F(ControlSetTest, FreshControlSetAndItsLinks)
{
    // GetControlSet hands out a reference into the character, so the calls below change that
    // character's own set and no copy.
    ZVyxControlSet& set = Character("Bob")->GetControlSet();
    EXPECT_EQ(set.GetType(), 0);
    EXPECT_TRUE(set.GetUseAxis());
    EXPECT_FALSE(set.GetLockXForm());
    EXPECT_FALSE(set.GetLockPick());
    // A null output pointer turns the getter into a plain question whether the slot is filled. No
    // effector may be there before one is set.
    for (int id = 0; id < 44; ++id)
        EXPECT_FALSE(set.GetEffector(id, nullptr));

    ZVyxNode* n = Node("N");
    ASSERT_TRUE(set.SetControlSetLink(67, ZVyxControlSetLink(n, "")));
    // Setting an empty link clears the slot. It also has to take the entry off the node it held,
    // which is why the node's link count is back at 0.
    ASSERT_TRUE(set.SetControlSetLink(67, ZVyxControlSetLink()));
    EXPECT_EQ(n->GetCharacterLinkCount(), 0);
    EXPECT_FALSE(set.GetControlSetLink(67, nullptr));
    // Slot 67 gets a name without a node and slot 3 a node without a name, so the reset below
    // meets both kinds of link.
    ASSERT_TRUE(set.SetControlSetLink(67, ZVyxControlSetLink(nullptr, "Reference")));
    ASSERT_TRUE(set.SetControlSetLink(3, ZVyxControlSetLink(n, "")));
    // Id 191 is refused although the node is valid. The count of 0 after the reset also shows that
    // the refusal left no entry on the node.
    EXPECT_FALSE(set.SetControlSetLink(191, ZVyxControlSetLink(n, "")));
    // All three settings are moved off their fresh values first, otherwise the checks after Reset
    // could not tell a setting put back from one never touched.
    set.SetType(1);
    set.SetLockPick(true);
    set.SetUseAxis(false);
    set.Reset();
    ZVyxControlSetLink link;
    ASSERT_TRUE(set.GetControlSetLink(67, &link)); // a name alone stays
    EXPECT_STREQ(link.mTemplateName.Buffer(), "Reference");
    EXPECT_FALSE(set.GetControlSetLink(3, nullptr));
    EXPECT_EQ(set.GetType(), 0);
    EXPECT_FALSE(set.GetLockPick());
    EXPECT_FALSE(set.GetUseAxis()); // kept by the reset
    EXPECT_EQ(n->GetCharacterLinkCount(), 0);
}

TEST_F(ControlSetTest, EffectorsTakeTheirFlagsAndLoseThemWithoutANode)
{
    ZVyxControlSet& set = Character("Bob")->GetControlSet();
    ZVyxNode* n = Node("N");
    // The two candidate flags read back below differ, translation false and rotation true, so a
    // mix-up of the two on the way in or out would fail.
    ASSERT_TRUE(set.SetEffector(2, n, ZVyxEffectorFlags{false, true, true, false}, true));
    ZVyxEffector e;
    ASSERT_TRUE(set.GetEffector(2, &e));
    EXPECT_EQ(e.mNode, n);
    EXPECT_FALSE(e.mShow);
    EXPECT_TRUE(e.mRActive);
    EXPECT_FALSE(e.mCandidateTActive);
    EXPECT_TRUE(e.mCandidateRActive);
    // A null node empties the slot even with flags passed as true: the flags are not stored on
    // their own, and the node that was there loses its entry.
    ASSERT_TRUE(set.SetEffector(2, nullptr, ZVyxEffectorFlags{false, true, true, true}, true));
    EXPECT_FALSE(set.GetEffector(2, nullptr));
    EXPECT_EQ(n->GetCharacterLinkCount(), 0);
}

TEST_F(ControlSetTest, PlugHasItsPropertiesInOrder)
{
    ZVyxControlSetPlug* plug = Plug("Rig");
    ASSERT_NE(plug, nullptr);
    EXPECT_STREQ(plug->GetName(), "ControlSetPlug::Rig");
    EXPECT_EQ(plug->GetObjectType(), 12);
    EXPECT_STREQ(plug->GetTypeName().Buffer(), "ControlSetPlug");
    EXPECT_EQ(plug->GetLastErrorID(), -1);
    EXPECT_EQ(plug->GetTakeNodeCount(), 1);
    EXPECT_STREQ(plug->GetTakeNode(0)->GetName(), "Default");
    EXPECT_EQ(plug->GetPropertyCount(), 0);
    ZObject* p = plug->GetPropertyHandler();
    // The total is 2 settings, 187 node lists and 44 effector lists. The node lists therefore
    // start at index 2 and the effector lists at 2 + 187 = 189, the last one being 189 + 43 = 232.
    ASSERT_EQ(p->GetPropertyCount(), 233);
    EXPECT_STREQ(p->GetProperty(0)->GetName(), "UseAxis");
    EXPECT_EQ(p->GetProperty(0)->GetValueAsInt(), 1);
    EXPECT_STREQ(p->GetProperty(1)->GetName(), "ControlSetType");
    EXPECT_EQ(p->GetProperty(1)->GetPropertyType(), ePropertyTypeEnum);
    EXPECT_EQ(p->GetProperty(1)->GetValueAsInt(), 0);
    // The type is an enum property without texts, so even its current value 0 has no name.
    EXPECT_EQ(p->GetProperty(1)->GetEnumName(0), nullptr);
    const char* first[] = {"Hips", "LeftUpLeg", "LeftLeg"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(p->GetProperty(2 + i)->GetName(), first[i]);
    // The loop counts places in the table of named nodes, and GetCharacterNamedNodeId turns each
    // place into a node id. The two are not the same number throughout, because some ids have no
    // list.
    for (int k = 0; k < 187; ++k)
    {
        const char* name = nullptr;
        GetCharacterNodeNameFromNodeId(GetCharacterNamedNodeId(k), name);
        EXPECT_STREQ(p->GetProperty(2 + k)->GetName(), name);
    }
    EXPECT_NE(p->FindProperty("Reference"), nullptr);
    for (int e = 0; e < 44; ++e)
        EXPECT_STREQ(p->GetProperty(189 + e)->GetName(), GetEffectorNameFromId(e));
    EXPECT_STREQ(p->GetProperty(232)->GetName(), "RightFootExtraFingerEffector");
    for (int i = 0; i < p->GetPropertyCount(); ++i)
        EXPECT_FALSE(p->GetProperty(i)->IsAnimatable());

    int mode = 0, classId = 0;
    static_cast<ZPropertyObjectList*>(p->FindProperty("Hips"))->GetObjectFilter(mode, classId);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(classId, -1);
    static_cast<ZPropertyObjectList*>(p->FindProperty("HipsEffector"))->GetObjectFilter(mode, classId);
    EXPECT_EQ(mode, 15);
    EXPECT_EQ(p->FindProperty("Hips")->GetAcceptBits(), 0x3u);
    // The lists find their entries by tag.
    int tag = -1;
    // The first argument is a place in the row of lists and tag receives the id that the list
    // stands for. At place 67 the two agree; one place on, the skipped ids move the tag ahead.
    ASSERT_NE(plug->GetProperties()->GetLinkList(67, tag), nullptr);
    EXPECT_EQ(tag, 67);
    ASSERT_NE(plug->GetProperties()->GetLinkList(68, tag), nullptr);
    EXPECT_EQ(tag, 70); // 68 and 69 have no list
    ASSERT_NE(plug->GetProperties()->GetEffectorList(43, tag), nullptr);
    EXPECT_EQ(tag, 43);
    // Effector places run from 0 to 43, and the first one past the end gives null.
    EXPECT_EQ(plug->GetProperties()->GetEffectorList(44, tag), nullptr);
}

TEST_F(ControlSetTest, ControlSetRoundTripsThroughAPlug)
{
    ZVyxCharacter* a = Character("A");
    ZVyxCharacter* b = Character("B");
    ZVyxNode* hips = Node("Hips");
    ZVyxNode* hand = Node("Hand");
    ZVyxNode* aux = Node("Aux");
    ZVyxControlSet& from = a->GetControlSet();
    // The three settings are all moved off the defaults, so that B, which starts fresh, shows
    // which of them travel through the plug.
    from.SetType(1);
    from.SetUseAxis(false);
    from.SetLockXForm(true);
    from.SetControlSetLink(0, ZVyxControlSetLink(hips, "T"));
    from.SetControlSetLink(67, ZVyxControlSetLink(nullptr, "Reference"));
    from.SetEffector(4, hand, ZVyxEffectorFlags{false, true, true, true}, true);
    // Slots 3 and 9 leave gaps on purpose. The plug's list has no empty places, so it becomes
    // hand, aux, hips, and the way back fills slots 1 and 2: the original slot numbers are lost.
    from.SetEffectorAux(4, aux, 3);
    from.SetEffectorAux(4, hips, 9);
    ZVyxControlSetPlug* plug = Plug("Rig");
    from.ToControlSetPlug(plug);

    ZObject* p = plug->GetPropertyHandler();
    auto* hipsList = static_cast<ZPropertyObjectList*>(p->FindProperty("Hips"));
    ASSERT_EQ(hipsList->GetCount(), 1);
    EXPECT_EQ(hipsList->GetAt(0), hips->GetPropertyHandler());
    // Link 67 has only a name. The list holds objects, so there is nothing to put in it, and B
    // gets no link 67 later.
    EXPECT_EQ(static_cast<ZPropertyObjectList*>(p->FindProperty("Reference"))->GetCount(), 0);
    auto* wrist = static_cast<ZPropertyObjectList*>(p->FindProperty("RightWristEffector"));
    ASSERT_EQ(wrist->GetCount(), 3);
    EXPECT_EQ(wrist->GetAt(1), aux->GetPropertyHandler()); // empty auxiliaries are left out
    EXPECT_EQ(p->FindProperty("ControlSetType")->GetValueAsInt(), 1);
    EXPECT_EQ(p->FindProperty("UseAxis")->GetValueAsInt(), 0);

    ZVyxControlSet& to = b->GetControlSet();
    to.FromControlSetPlug(plug);
    EXPECT_EQ(to.GetType(), 1);
    EXPECT_FALSE(to.GetUseAxis());
    // The lock was set in A but does not travel through the plug, so B still has its fresh value.
    EXPECT_FALSE(to.GetLockXForm());
    ZVyxControlSetLink link;
    ASSERT_TRUE(to.GetControlSetLink(0, &link));
    EXPECT_EQ(link.mNode, hips);
    // The name "T" set in A is lost as well: the list gives back the node alone.
    EXPECT_STREQ(link.mTemplateName.Buffer(), "");
    EXPECT_FALSE(to.GetControlSetLink(67, nullptr));
    ZVyxEffector e;
    ASSERT_TRUE(to.GetEffector(4, &e));
    EXPECT_EQ(e.mNode, hand);
    // A had show off and translation on. B reads the opposite of both, because the plug keeps an
    // effector's objects but not its flags.
    EXPECT_TRUE(e.mShow);
    EXPECT_FALSE(e.mTActive);
    ZVyxNode* got = nullptr;
    ASSERT_TRUE(to.GetEffectorAux(4, &got, 1));
    EXPECT_EQ(got, aux);
    ASSERT_TRUE(to.GetEffectorAux(4, &got, 2));
    EXPECT_EQ(got, hips);
    // B holds this node twice, as link 0 and as an auxiliary of effector 4, and the node must
    // carry one entry for each.
    EXPECT_EQ(Entries(hips, b), "1:0:0 3:4:1");

    // Writing an emptier control set empties the plug's lists.
    b->GetControlSet().Reset();
    // The plug still has its objects from the first write. The lists fetched earlier are read
    // again, so the write has to clear them in place and not only add to them.
    b->GetControlSet().ToControlSetPlug(plug);
    EXPECT_EQ(hipsList->GetCount(), 0);
    EXPECT_EQ(wrist->GetCount(), 0);
}

TEST_F(ControlSetTest, DestroyingAPlugLeavesItsNodesUnconnected)
{
    ZVyxNode* n = Node("N");
    // The node may already have connections of its own, so the test compares with this count and
    // not with 0.
    const int before = n->GetPropertyHandler()->GetDstCount();
    ZVyxControlSetPlug* plug = Plug("Rig");
    static_cast<ZPropertyObjectList*>(plug->GetPropertyHandler()->FindProperty("Hips"))
        ->Add(n->GetPropertyHandler());
    EXPECT_EQ(n->GetPropertyHandler()->GetDstCount(), before + 1);
    // This is the scene's only plug, at index 0. The plug pointer must not be used afterwards, so
    // the remaining checks go through the scene and the node.
    mScene->DestroyControlSetPlug(0);
    EXPECT_EQ(mScene->GetControlSetPlugCount(), 0);
    EXPECT_EQ(n->GetPropertyHandler()->GetDstCount(), before);
}
} // namespace
