// Character and control-set plug records written by the VYX 6 writer and read back: the record's
// layout, its links with their offsets and rotation spaces coming back onto the same nodes in
// both encodings, the named and positional "LINK" forms and the defaults of missing fields.
#include "fuzz/VyxSceneFuzzCommon.h"
#include "LaidFile.h"
#include "SceneFiles.h"
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"
#include "WriterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The fourth component is fixed at 1.0. LinkText and the offset checks below look at the first
// three components, so a wrong fourth one would not show in these tests.
ZgeTVector CharacterVec(double x, double y, double z)
{
    return ZgeTVector(x, y, z, 1.0);
}

// A link with every field set apart from the others, its rotation space on.
ZVyxCharacterLink FullLink(ZVyxNode* node, double base)
{
    ZVyxCharacterLink link;
    link.mNode = node;
    // Consecutive steps from the base give twelve different offsets. With base 0.5 they run from
    // 1.5 for the first translation value to 12.5 for the last parent rotation offset, so a
    // swapped field or axis changes the result. The pre and post rotations go on from 13.5 to
    // 18.5.
    link.mOffsetT = CharacterVec(base + 1, base + 2, base + 3);
    link.mOffsetR = CharacterVec(base + 4, base + 5, base + 6);
    link.mOffsetS = CharacterVec(base + 7, base + 8, base + 9);
    link.mParentROffset = CharacterVec(base + 10, base + 11, base + 12);
    link.mHasRotSpace = true;
    link.mPreRotation = CharacterVec(base + 13, base + 14, base + 15);
    link.mPostRotation = CharacterVec(base + 16, base + 17, base + 18);
    link.mAxisLen = base + 0.25;
    link.mRotOrder = 4;
    // One minimum flag on the first axis and one maximum flag on the third make the pattern
    // lopsided, so mixing up minimum with maximum, or one axis with another, cannot go unnoticed.
    link.mRLimits.mMinActive[0] = true;
    link.mRLimits.mMaxActive[2] = true;
    link.mRLimits.mMin = CharacterVec(-base - 19, -base - 20, -base - 21);
    link.mRLimits.mMax = CharacterVec(base + 19, base + 20, base + 21);
    return link;
}

// A link with its offsets only.
ZVyxCharacterLink PlainLink(ZVyxNode* node, const char* name, double base)
{
    ZVyxCharacterLink link;
    link.mNode = node;
    // A null name leaves mName as the fresh link has it. The tests use that for links that should
    // carry no template name.
    if (name) link.mName = name;
    link.mOffsetT = CharacterVec(base, 0.0, 0.0);
    link.mOffsetR = CharacterVec(0.0, base, 0.0);
    // The base sits on a different axis or with a different sign in each vector. Base 4 gives
    // translation (4,0,0), rotation (0,4,0), scaling (1,1,4) and parent rotation offset (0,0,-4).
    link.mOffsetS = CharacterVec(1.0, 1.0, base);
    link.mParentROffset = CharacterVec(0.0, 0.0, -base);
    return link;
}

// Turns a link into one line of text so that links of two scenes, whose node pointers differ, can
// be compared by node name. A link without a node prints "-" in its place. Numbers go through
// std::to_string, which keeps six decimals, so smaller differences do not show.
std::string LinkText(const ZVyxCharacterLink& l)
{
    auto v = [](const ZgeTVector& x)
    { return std::to_string(x[0]) + "," + std::to_string(x[1]) + "," + std::to_string(x[2]) + " "; };
    std::string s = std::string(l.mNode ? l.mNode->GetName() : "-") + " '" + l.mName.Buffer() + "' " +
                    v(l.mOffsetT) + v(l.mOffsetR) + v(l.mOffsetS) + v(l.mParentROffset) +
                    (l.mHasRotSpace ? "rs " : "no-rs ");
    // Without a rotation space the text ends here, so the pre and post rotations, axis length,
    // order and limits of such a link take no part in a comparison.
    if (!l.mHasRotSpace) return s;
    s += v(l.mPreRotation) + v(l.mPostRotation) + std::to_string(l.mAxisLen) + " " +
         std::to_string(l.mRotOrder) + " ";
    // The flags alternate minimum and maximum per axis. A link from FullLink therefore gives
    // "100001": the first axis has its minimum on, the third its maximum.
    for (int k = 0; k < 3; ++k)
        s += std::to_string(l.mRLimits.mMinActive[k]) + std::to_string(l.mRLimits.mMaxActive[k]);
    return s + " " + v(l.mRLimits.mMin) + v(l.mRLimits.mMax);
}

// Every linked id of a character with its link, in id order.
std::string CharacterLinks(const ZVyxCharacter* character)
{
    std::string out;
    for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id)
    {
        // A fresh link for each id keeps values of the previous id out of the text if the lookup
        // leaves some field untouched. Ids whose lookup returns false get no line, while a link
        // with a template name and no node does get one, as id 5 in LinksPlugAndControlSetComeBack
        // shows.
        ZVyxCharacterLink link;
        if (character->GetCharacterLink(id, &link)) out += std::to_string(id) + ": " + LinkText(link) + "\n";
    }
    return out;
}

// Shared base of the writer-side tests. A test creates the character with Hero(), links it to
// nodes made by the fixture, then either inspects the text from Write() or saves below mHome and
// reads the file back.
class CharacterRecordTest : public vyxtest::WriterFixture
{
protected:
    // Walks the scene root's flat node list and returns the first node whose name matches exactly.
    // The name has to include its prefix, as in "Model::Hips"; with no match the result is null.
    static ZVyxNode* Node(ZVyxScene* scene, const char* name)
    {
        ZVyxSceneRoot* root = scene->GetSceneRoot();
        for (int i = 0; i < root->GetNodeCount(); ++i)
            if (std::string(root->GetNode(i)->GetName()) == name) return root->GetNode(i);
        return nullptr;
    }
    ZVyxCharacter* Hero()
    {
        // CreateCharacter returns an index, not the object, so the character is fetched again by
        // that index. Its full name becomes "Constraint::Hero", which the tests use to find its
        // record.
        const int index = mScene->CreateCharacter("Hero");
        return static_cast<ZVyxCharacter*>(mScene->GetCharacter(index));
    }
    vyxtest::TempHome mHome;
};
} // namespace

// The character part of the record, laid by hand: the five node-id blocks, then the eleven group
// blocks in the writers' order, empty where nothing is linked. A link to a node of another scene
// is written only with its template name; the rotation space holds its twelve fields.
TEST_F(CharacterRecordTest, RecordLayout)
{
    ZVyxCharacter* hero = Hero();
    ZVyxNode* hips = AddNode(mScene->GetRootNode(), "Hips");
    ZVyxNode* reference = AddNode(mScene->GetRootNode(), "Ref");
    ZVyxScene* other = mManager->CreateScene();
    // This node is placed under the root of a second scene, so the file written from mScene has no
    // record for it. Ids 1 and 10 both link to it, and the only difference that matters is that id
    // 10 has a template name.
    ZVyxNode* elsewhere = mManager->CreateNode("Elsewhere");
    ASSERT_TRUE(other->GetRootNode()->AddChild(elsewhere));
    hero->SetCharacterLink(0, FullLink(hips, 0.5), true);
    hero->SetCharacterLink(67, PlainLink(reference, nullptr, 2.0), true);
    hero->SetCharacterLink(1, PlainLink(elsewhere, nullptr, 3.0), true);
    hero->SetCharacterLink(10, PlainLink(elsewhere, "TemplateSpine", 4.0), true);
    const std::string record = Block(Write(), "Constraint: \"Constraint::Hero\"");
    ASSERT_NE(record.find("CHARACTERIZE"), std::string::npos) << record;
    // Indents of the nested levels: 8 spaces for fields of the character record, then 12, 16 and
    // 20 for a group's links, a link's fields and the fields of its rotation space.
    const std::string i2 = "        ", i3 = i2 + "    ", i4 = i3 + "    ", i5 = i4 + "    ";
    // Expected text for the offsets of a link from PlainLink. The four arguments fill the one
    // position of each vector that follows the base: first axis for translation, second for
    // rotation, third for scaling and for the parent rotation offset. For base 2 the arguments are
    // "2", "2", "2" and "-2".
    auto offsets = [](const std::string& in, const char* t, const char* r, const char* s, const char* p)
    {
        std::string out;
        const char* values[4][3] = {{t, "0", "0"}, {"0", r, "0"}, {"1", "1", s}, {"0", "0", p}};
        const char* names[4] = {"TOFFSET", "ROFFSET", "SOFFSET", "PARENTROFFSET"};
        for (int n = 0; n < 4; ++n)
            for (int k = 0; k < 3; ++k)
                out += in + names[n] + "XYZ"[k] + ": " + values[n][k] + "\n";
        return out;
    };
    // The first line has no indent because the comparison at the end cuts the record right at the
    // word CHARACTERIZE. Whatever the record holds before that word is not checked here.
    std::string expected = "CHARACTERIZE: 1\n" + i2 + "LOCK_XFORM: 0\n" + i2 + "LOCK_PICK: 0\n";
    expected += i2 + "REFERENCE:  {\n" + offsets(i3, "2", "2", "2", "-2") + i2 + "}\n";
    for (const char* empty : {"LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR"})
        expected += i2 + empty + ":  {\n" + i2 + "}\n";
    // "Hips" is the sole entry of this block. Id 1 belongs to the same group, but its node is in
    // the other scene and it has no template name, so it leaves no "LINK" at all.
    expected += i2 + "BASE:  {\n" + i3 + "LINK: \"Hips\" {\n";
    const char* hipsNames[] = {"TOFFSET", "ROFFSET", "SOFFSET", "PARENTROFFSET"};
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 3; ++k)
        {
            char value[16];
            // Repeats the arithmetic of FullLink for base 0.5. For n = 2 and k = 1 it gives 0.5 +
            // 1 + 6 + 1 = 8.5, the second scaling offset. The %g format drops trailing zeros, as
            // the expected record text does.
            std::snprintf(value, sizeof value, "%g", 0.5 + 1 + 3 * n + k);
            expected += i4 + hipsNames[n] + "XYZ"[k] + ": " + value + "\n";
        }
    // In the file the three minimum flags come before the three maximum flags, unlike the
    // alternating order in LinkText. The limits follow from base 0.5: -0.5 - 19 = -19.5 and 0.5 +
    // 19 = 19.5.
    expected += i4 + "ROTATIONSPACE:  {\n" + i5 + "PRE: 13.5,14.5,15.5\n" + i5 + "POST: 16.5,17.5,18.5\n" +
                i5 + "AXISLEN: 0.75\n" + i5 + "ORDER: 4\n" + i5 + "XMINENABLE: 1\n" + i5 + "YMINENABLE: 0\n" +
                i5 + "ZMINENABLE: 0\n" + i5 + "XMAXENABLE: 0\n" + i5 + "YMAXENABLE: 0\n" + i5 +
                "ZMAXENABLE: 1\n" + i5 + "MIN: -19.5,-20.5,-21.5\n" + i5 + "MAX: 19.5,20.5,21.5\n" + i4 +
                "}\n" + i3 + "}\n" + i2 + "}\n";
    expected += i2 + "AUXILIARY:  {\n" + i2 + "}\n";
    // The "LINK" is named after the character's member, "Spine1", and not after the linked node
    // "Elsewhere". The template name goes into a separate "NAME" field, which the "Hips" entry
    // lacks because its link has no name.
    expected += i2 + "SPINE:  {\n" + i3 + "LINK: \"Spine1\" {\n" + i4 + "NAME: \"TemplateSpine\"\n" +
                offsets(i4, "4", "4", "4", "-4") + i3 + "}\n" + i2 + "}\n";
    for (const char* empty :
         {"NECK", "ROLL", "SPECIAL", "LEFTHAND", "RIGHTHAND", "LEFTFOOT", "RIGHTFOOT", "PROPS"})
        expected += i2 + empty + ":  {\n" + i2 + "}\n";
    // The brace at four spaces closes the whole constraint record, so the comparison also proves
    // that nothing follows the last group block.
    expected += "    }\n";
    EXPECT_EQ(record.substr(record.find("CHARACTERIZE")), expected);
}

// A character without links writes every block, empty.
TEST_F(CharacterRecordTest, AnUnlinkedCharacterWritesEmptyBlocks)
{
    Hero();
    const std::string record = Block(Write(), "Constraint: \"Constraint::Hero\"");
    int blocks = 0;
    // The pattern is an opening brace followed directly by a closing one at eight spaces, so a
    // block with content does not match. Searching on from at + 1 moves past the match just
    // counted. The total of 16 is the five node-id blocks plus the eleven group blocks.
    for (size_t at = record.find(":  {\n        }\n"); at != std::string::npos;
         at = record.find(":  {\n        }\n", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 16);
    EXPECT_EQ(record.find("LINK"), std::string::npos);
}

namespace
{
// Every property of an object that is not an object list, with its value.
std::string CharacterPropertyValues(ZVyxObject* object)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object->GetPropertyList(properties);
    std::string out;
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        // Object lists hold references to objects, not numbers. The links they stand for are
        // compared through CharacterLinks instead.
        if (!properties[i] || properties[i]->IsObjectList()) continue;
        // The zeros stand in for components a property does not fill, so a property with one value
        // prints it followed by two zeros. The fourth component is read but not printed.
        double v[4] = {0, 0, 0, 0};
        properties[i]->GetValueAsDoubles(v);
        out += std::string(properties[i]->GetName()) + "=" + std::to_string(v[0]) + "," +
               std::to_string(v[1]) + "," + std::to_string(v[2]) + "\n";
    }
    return out;
}

// The control set a character holds: type, use-axis flag, linked ids and effectors by node name.
std::string ControlSetText(const ZVyxControlSet& set)
{
    std::string out = "type " + std::to_string(set.GetType()) + " axis " + std::to_string(set.GetUseAxis());
    for (int id = 0; id < ZVyxControlSet::kNodeIdCount; ++id)
    {
        ZVyxControlSetLink link;
        // An entry without a node is left out even when the lookup succeeds, so the text cannot
        // tell an empty slot from a link that has no node.
        if (set.GetControlSetLink(id, &link) && link.mNode)
            out += " link " + std::to_string(id) + " " + link.mNode->GetName();
    }
    for (int id = 0; id < ZVyxControlSet::kEffectorCount; ++id)
    {
        ZVyxEffector effector;
        if (set.GetEffector(id, &effector) && effector.mNode)
            out += " effector " + std::to_string(id) + " " + effector.mNode->GetName();
    }
    return out;
}

// Adds to the base fixture a scene with one character and one plug, and a reader with switchable
// options. Tests call BuildScene first, take text snapshots of mScene, write it, and compare the
// snapshots with the scene that Read returns.
class CharacterRoundTrip : public CharacterRecordTest
{
protected:
    // A character linked to nodes of the scene and to a template name, fed by a control-set plug.
    void BuildScene()
    {
        ZVyxCharacter* hero = Hero();
        ZVyxNode* hips = AddNode(mScene->GetRootNode(), "Hips");
        ZVyxNode* leg = AddNode(hips, "LeftUpLeg");
        ZVyxNode* spine = AddNode(hips, "Spine1");
        ZVyxNode* reference = AddNode(mScene->GetRootNode(), "Ref");
        ZVyxNode* control = AddNode(mScene->GetRootNode(), "HipsCtrl");
        hero->SetCharacterLink(0, FullLink(hips, 0.5), true);
        // The base is far from the 0.5 used for the hips, so values that end up on the wrong link
        // are easy to spot. Both bases are exact binary fractions, which keeps the printed text
        // free of rounding.
        hero->SetCharacterLink(1, FullLink(leg, 100.125), true);
        hero->SetCharacterLink(10, PlainLink(spine, "SpineTemplate", 1.0 / 3.0), true);
        hero->SetCharacterLink(67, PlainLink(reference, nullptr, -2.0), true);
        // A link with a template name and no node. It has to survive the round trip on its name
        // and offsets alone, since no connection to a node can be written for it.
        hero->SetCharacterLink(5, PlainLink(nullptr, "RightUpLegTemplate", 6.0), true);
        // One seventh has no finite decimal form, so the text encoding must write enough digits
        // for the six decimals compared later to agree.
        hero->GetPropertyHandler()
            ->FindProperty("HipsHeightCompensation")
            ->SetValueAsDoubles((const double[]){1.0 / 7.0});
        // This is a reference to the set inside the character, so the calls below change the
        // character itself. A copy would leave the character's own set as it was.
        ZVyxControlSet& set = hero->GetControlSet();
        set.SetType(1);
        set.SetUseAxis(false);
        set.SetControlSetLink(0, ZVyxControlSetLink(control, ""));
        set.SetEffector(0, control, ZVyxEffectorFlags(), false);
        auto* plug =
            static_cast<ZVyxControlSetPlug*>(mScene->GetControlSetPlug(mScene->CreateControlSetPlug("Rig")));
        ASSERT_NE(plug, nullptr);
        // The set is passed to the plug after its type, axis flag, link and effector are in place,
        // so the plug is filled from the finished set. The character is then connected to that
        // plug.
        set.ToControlSetPlug(plug);
        hero->SetInput(2, plug); // input type 2: a control-set plug
    }
    ZVyxScene* Read(const std::string& path, bool constraints = true, bool characters = true)
    {
        // Both options are set explicitly on every call, so the results do not depend on the
        // defaults of ZStreamOptionsVyx.
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eConstraints, constraints);
        options.SetOption(ZStreamOptionsVyx::eCharacters, characters);
        return vyxtest::ReadSceneFile(mManager, path, options);
    }
};
} // namespace

// Links (nodes, template names, offsets, rotation spaces), properties, the control-set plug and
// the control set it feeds come back in both encodings.
TEST_F(CharacterRoundTrip, LinksPlugAndControlSetComeBack)
{
    BuildScene();
    auto* hero = static_cast<ZVyxCharacter*>(mScene->GetCharacter(0));
    // The texts are taken before the first write. Both encodings are compared with the same
    // snapshot, so a write that changed the source scene would show up as a difference too.
    const std::string links = CharacterLinks(hero);
    const std::string properties = CharacterPropertyValues(hero);
    const std::string controlSet = ControlSetText(hero->GetControlSet());
    const std::string plugProperties = CharacterPropertyValues(mScene->GetControlSetPlug(0));
    // These checks keep the comparisons below from passing on nothing: two empty texts would also
    // be equal. They confirm that the control link, a node link without a name and a name without
    // a node are really in the snapshot.
    ASSERT_NE(controlSet.find("link 0 Model::HipsCtrl"), std::string::npos) << controlSet;
    ASSERT_NE(links.find("1: Model::LeftUpLeg ''"), std::string::npos) << links;
    ASSERT_NE(links.find("5: - 'RightUpLegTemplate'"), std::string::npos) << links;
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string path = mHome.Path() + "/character.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, mode));
        ZVyxScene* read = Read(path);
        // A fatal check, because the next line fetches character 0 and uses it without a null
        // test.
        ASSERT_EQ(read->GetCharacterCount(), 1);
        auto* back = static_cast<ZVyxCharacter*>(read->GetCharacter(0));
        EXPECT_STREQ(back->GetName(), "Constraint::Hero");
        EXPECT_EQ(CharacterLinks(back), links);
        EXPECT_EQ(CharacterPropertyValues(back), properties);
        ASSERT_EQ(read->GetControlSetPlugCount(), 1);
        EXPECT_STREQ(read->GetControlSetPlug(0)->GetName(), "ControlSetPlug::Rig");
        EXPECT_EQ(CharacterPropertyValues(read->GetControlSetPlug(0)), plugProperties);
        EXPECT_EQ(ControlSetText(back->GetControlSet()), controlSet);
        // Compares pointers rather than names: the character must be fed by the very plug object
        // of the scene read, not by another object with the same name.
        EXPECT_EQ(back->GetInputObject(), read->GetControlSetPlug(0));
        // The links lead to the nodes of the scene read.
        ZVyxCharacterLink link;
        // Names are equal in both scenes, so the text comparison could not notice a link that
        // points back into the scene written. Comparing the scene roots does.
        ASSERT_TRUE(back->GetCharacterLink(0, &link));
        EXPECT_EQ(link.mNode->GetSceneRoot(), read->GetSceneRoot());
    }
}

// Characters and control-set plugs go with the characters option, on write and on read; the
// constraints option leaves them alone.
TEST_F(CharacterRoundTrip, TheCharactersOptionGovernsCharactersAndPlugs)
{
    BuildScene();
    // Gives the scene a constraint that is not a character, so the constraints option has
    // something to switch off while the character stays.
    mScene->AddConstraint(mManager->CreateConstraint("Aim", eConstraintAim));
    const std::string path = mHome.Path() + "/character.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eBinary));
    struct Case
    {
        bool constraints, characters;
        int characterCount, plugCount, constraintCount;
    };
    // GetConstraintCount includes the character. With both options on it is 2, the aim constraint
    // and the character; with constraints off the character alone remains, and with characters off
    // the aim constraint alone remains.
    const Case cases[] = {
        {true, true, 1, 1, 2}, {false, true, 1, 1, 1}, {true, false, 0, 0, 1}, {false, false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.constraints) + std::to_string(c.characters));
        ZVyxScene* read = Read(path, c.constraints, c.characters);
        EXPECT_EQ(read->GetCharacterCount(), c.characterCount);
        EXPECT_EQ(read->GetControlSetPlugCount(), c.plugCount);
        EXPECT_EQ(read->GetConstraintCount(), c.constraintCount);
    }
    // The write side is checked in the text encoding, where the record names can be searched for
    // directly. Finding the aim constraint shows that the two missing names are due to the option
    // and not to an empty file.
    ZStreamOptionsVyx noCharacters;
    noCharacters.SetOption(ZStreamOptionsVyx::eCharacters, false);
    const std::string text = Write(ZVyxWriterVyx6::eAscii, &noCharacters);
    EXPECT_EQ(text.find("Constraint::Hero"), std::string::npos);
    EXPECT_EQ(text.find("ControlSetPlug::Rig"), std::string::npos);
    EXPECT_NE(text.find("Constraint: \"Constraint::Aim\""), std::string::npos);
}

namespace
{
using CharacterReadTest = vyxtest::LaidFileTest;

// One "LINK" field; without a block when t is below 0, else a body with that "TOFFSETX".
void LayLink(vyxtest::Lay& l, const char* name, double t)
{
    // A negative value is the marker for a field without a block, so cases cannot use negative
    // offsets. Zero would lay a block, but the test that collects filled links takes an offset of
    // 0 for an untouched link.
    if (t < 0)
    {
        l.S("LINK", {name});
        return;
    }
    l.Block("LINK", {name}, [&] { l.D("TOFFSETX", {t}); });
}

// Each case becomes one file with a single group block inside one character record. The listed
// links go into that block in the given order, and the ids that received an offset are compared
// with the expected list.
struct LinkCase
{
    const char* what;
    const char* block;
    std::vector<std::pair<const char*, double>> links; // name and "TOFFSETX"; below 0: no block
    std::vector<std::pair<int, double>> filled;        // node id and the "TOFFSETX" it got
};
} // namespace

// Named "LINK" fields fill members by name whatever their order, looked up up to the group the
// last name was found in; unnamed ones fill members in order, counting fields without a block,
// up to the group's member count.
TEST_F(CharacterReadTest, NamedAndPositionalLinks)
{
    using namespace vyxplugins_200602_ZCharacterDef;
    // Group 7 is the one the cases below lay as "PROPS". Its size and member ids are taken from
    // the library's own table, so the test still holds if the group changes size, as long as it
    // has more than one member.
    const int props = GetCharacterGroupCount(7);
    ASSERT_GT(props, 1);
    std::vector<std::pair<const char*, double>> propsFull, propsPast;
    std::vector<std::pair<int, double>> propsFilled;
    for (int i = 0; i < props; ++i)
    {
        // Offsets start at 10, so none is 0 and mistaken for an unfilled link. Entry 2, for
        // instance, carries 12 and must land on the third member of the group.
        propsFull.push_back({"", 10.0 + i});
        propsFilled.push_back({GetCharacterGroupElementByIndex(7, i), 10.0 + i});
    }
    propsPast = propsFull;
    // One link more than the group has members. The case using it expects the same result as the
    // full list, so the offset 99 must appear nowhere.
    propsPast.push_back({"", 99.0});
    // In the third case "Hips" is found in the base group although it is laid in the spine block.
    // That limits later lookups to groups up to the base one, so "Spine1" is not found and id 10
    // stays empty. In the case with a missing block, the first unnamed field uses up id 0, and the
    // offset 5 goes to id 1.
    const LinkCase cases[] = {
        {"named, out of order", "BASE", {{"LeftUpLeg", 1}, {"Hips", 2}}, {{1, 1}, {0, 2}}},
        {"named, unknown name passed over", "BASE", {{"Nobody", 1}, {"Hips", 2}}, {{0, 2}}},
        {"named, later names looked up up to the group found",
         "SPINE",
         {{"Hips", 1}, {"Spine1", 2}},
         {{0, 1}}},
        {"named, in its own group", "SPINE", {{"Spine1", 2}}, {{10, 2}}},
        {"positional", "BASE", {{"", 3}, {"", 4}}, {{0, 3}, {1, 4}}},
        {"positional, a link without a block counts", "BASE", {{"", -1}, {"", 5}}, {{1, 5}}},
        {"positional, every member", "PROPS", propsFull, propsFilled},
        {"positional, one past the members", "PROPS", propsPast, propsFilled},
    };
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case reads into a new scene, so links filled by an earlier case cannot be counted
        // again and the character count stays 1.
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                l.Definitions({"Constraint"});
                l.Block("Objects", {},
                        [&]
                        {
                            l.Block("Constraint", {"Constraint::Hero", "Character"},
                                    [&]
                                    {
                                        l.S("Type", {"Character"});
                                        l.Block(c.block, {},
                                                [&]
                                                {
                                                    for (const auto& [name, t] : c.links)
                                                        LayLink(l, name, t);
                                                });
                                    });
                        });
            }))
            << mReader->GetStatusText();
        ASSERT_EQ(mScene->GetCharacterCount(), 1);
        auto* hero = static_cast<ZVyxCharacter*>(mScene->GetCharacter(0));
        // Collects the ids by scanning all link records, not just the expected ones, so a link
        // that was filled by mistake also fails the case.
        std::vector<std::pair<int, double>> filled;
        for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id)
            if (hero->GetLinkRecord(id)->mOffsetT[0] != 0.0)
                filled.push_back({id, hero->GetLinkRecord(id)->mOffsetT[0]});
        // Both lists are sorted by id, which lets the cases list their expected ids in file order.
        // The pairs {1, 1}, {0, 2} become {0, 2}, {1, 1} before the comparison.
        std::sort(filled.begin(), filled.end());
        std::vector<std::pair<int, double>> expected = c.filled;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filled, expected);
    }
}

// Fields a link body lacks take their defaults: scaling offset 1, axis length 0 inside a
// rotation space (not the fresh link's 1); a rotation order no link can hold reads as 0; the
// name is kept and a "MODEL" field passed over.
TEST_F(CharacterReadTest, LinkBodyDefaults)
{
    // Pairs a function that lays the fields of one link with a function that checks the link read
    // from them. Both work on the "REFERENCE" block, which is node id 67.
    struct Case
    {
        const char* what;
        std::function<void(vyxtest::Lay&)> body;
        std::function<void(const ZVyxCharacterLink&)> check;
    };
    // The three rotation-order cases mark the edges of the accepted range: 6 is kept, while 7 and
    // -1 both turn into 0.
    const Case cases[] = {
        {"no scaling offset", [](vyxtest::Lay& l) { l.D("TOFFSETY", {2}); },
         [](const ZVyxCharacterLink& k)
         {
             EXPECT_EQ(k.mOffsetT[1], 2.0);
             for (int a = 0; a < 3; ++a)
                 EXPECT_EQ(k.mOffsetS[a], 1.0);
             EXPECT_FALSE(k.mHasRotSpace);
         }},
        {"rotation space without axis length",
         [](vyxtest::Lay& l) {
             l.Block("ROTATIONSPACE", {}, [&] { l.D("PRE", {1, 2, 3}); });
         },
         [](const ZVyxCharacterLink& k)
         {
             EXPECT_TRUE(k.mHasRotSpace);
             EXPECT_EQ(k.mAxisLen, 0.0);
             EXPECT_EQ(k.mPreRotation[2], 3.0);
             // Limits that the block does not give read as 0, just like the axis length.
             EXPECT_EQ(k.mRLimits.mMax[0], 0.0);
         }},
        {"enable flags other than 1",
         [](vyxtest::Lay& l)
         {
             l.Block("ROTATIONSPACE", {},
                     [&]
                     {
                         // Flags are tested for being nonzero, not for being 1: both 7 and -1
                         // switch a limit on. A flag that is absent reads as off, which the last
                         // check of this case covers.
                         l.I("YMINENABLE", {7});
                         l.I("ZMAXENABLE", {-1});
                     });
         },
         [](const ZVyxCharacterLink& k)
         {
             EXPECT_TRUE(k.mRLimits.mMinActive[1]);
             EXPECT_TRUE(k.mRLimits.mMaxActive[2]);
             EXPECT_FALSE(k.mRLimits.mMinActive[0]);
         }},
        {"last rotation order",
         [](vyxtest::Lay& l) { l.Block("ROTATIONSPACE", {}, [&] { l.I("ORDER", {6}); }); },
         [](const ZVyxCharacterLink& k) { EXPECT_EQ(k.mRotOrder, 6); }},
        {"rotation order one past",
         [](vyxtest::Lay& l) { l.Block("ROTATIONSPACE", {}, [&] { l.I("ORDER", {7}); }); },
         [](const ZVyxCharacterLink& k) { EXPECT_EQ(k.mRotOrder, 0); }},
        {"negative rotation order",
         [](vyxtest::Lay& l) { l.Block("ROTATIONSPACE", {}, [&] { l.I("ORDER", {-1}); }); },
         [](const ZVyxCharacterLink& k) { EXPECT_EQ(k.mRotOrder, 0); }},
        {"name kept, model passed over",
         [](vyxtest::Lay& l)
         {
             // The file really holds a node of this name, laid next to the character below. The
             // null node in the check therefore shows that the field is ignored, not that its
             // target was missing.
             l.S("MODEL", {"Model::Hips"});
             l.S("NAME", {"HipsTemplate"});
         },
         [](const ZVyxCharacterLink& k)
         {
             EXPECT_STREQ(k.mName.Buffer(), "HipsTemplate");
             EXPECT_EQ(k.mNode, nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mScene = mManager->CreateScene();
        ASSERT_TRUE(ReadLaid(
            [&](vyxtest::Lay& l)
            {
                l.Definitions({"Model", "Constraint"});
                l.Block("Objects", {},
                        [&]
                        {
                            l.Block("Model", {"Model::Hips", "Null"}, [] {});
                            // The reference block holds the link's fields directly, without a
                            // "LINK" level as in the group blocks.
                            l.Block("Constraint", {"Constraint::Hero", "Character"},
                                    [&] { l.Block("REFERENCE", {}, [&] { c.body(l); }); });
                        });
            }))
            << mReader->GetStatusText();
        ASSERT_EQ(mScene->GetCharacterCount(), 1);
        c.check(*static_cast<ZVyxCharacter*>(mScene->GetCharacter(0))->GetLinkRecord(67));
    }
}

// Links to a node of another scene: the connection naming it is skipped with a warning; the link
// with a template name comes back with its name and offsets and no node, the other not at all.
TEST_F(CharacterRecordTest, ALinkToANodeTheFileDoesNotHoldIsSkippedWithAWarning)
{
    ZVyxCharacter* hero = Hero();
    ZVyxNode* hips = AddNode(mScene->GetRootNode(), "Hips");
    ZVyxScene* other = mManager->CreateScene();
    ZVyxNode* elsewhere = mManager->CreateNode("Elsewhere");
    ASSERT_TRUE(other->GetRootNode()->AddChild(elsewhere));
    hero->SetCharacterLink(0, PlainLink(hips, nullptr, 1.0), true);
    hero->SetCharacterLink(1, PlainLink(elsewhere, nullptr, 3.0), true);
    hero->SetCharacterLink(10, PlainLink(elsewhere, "TemplateSpine", 4.0), true);
    const std::string path = mHome.Path() + "/elsewhere.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eBinary));
    // The reader is created here rather than through the Read helper because its warnings have to
    // be examined after reading.
    ZVyxScene* read = mManager->CreateScene();
    ZVyxReaderVyx6 reader(mManager);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ZStreamOptionsVyx options;
    ASSERT_TRUE(reader.Read(read, &options)) << reader.GetStatusText();
    // Ids 1 and 10 both link to the outside node, and each connection is reported separately, so
    // the same message comes twice.
    ASSERT_EQ(reader.GetWarningCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_STREQ(reader.GetWarning(i),
                     "Connection to an object the file does not hold skipped: Model::Elsewhere");
    auto* back = static_cast<ZVyxCharacter*>(read->GetCharacter(0));
    ASSERT_NE(back, nullptr);
    // The expected text is built with LinkText from links set up the way they should come back: id
    // 0 on the node of the scene read, id 10 with its name but no node. Having no line for id 1
    // shows that the link without a name is gone.
    EXPECT_EQ(CharacterLinks(back), "0: " + LinkText(PlainLink(Node(read, "Model::Hips"), nullptr, 1.0)) +
                                        "\n10: " + LinkText(PlainLink(nullptr, "TemplateSpine", 4.0)) + "\n");
}

namespace
{
// Seventeen significant digits are enough to tell any two different finite doubles apart. The
// longest such text has 24 characters, so it fits the buffer.
std::string Exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Every property of an object with its value to the last bit; object lists by their items' names.
std::string ExactProperties(ZVyxObject* object)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object->GetPropertyList(properties);
    std::string out;
    for (int i = 0; i < properties.GetCount(); ++i)
    {
        ZProperty* p = properties[i];
        if (!p) continue;
        out += std::string("  ") + p->GetName() + "=";
        if (p->IsObjectList())
        {
            auto* list = static_cast<ZPropertyObjectList*>(p);
            for (int k = 0; k < list->GetCount(); ++k)
                out += std::string(list->GetAt(k) ? list->GetAt(k)->GetName() : "-") + ";";
        }
        else
        {
            // All four components are printed here, unlike in CharacterPropertyValues, with zeros
            // for those the property does not fill.
            double v[4] = {0, 0, 0, 0};
            p->GetValueAsDoubles(v);
            for (double d : v)
                out += Exact(d) + ",";
        }
        out += "\n";
    }
    return out;
}

// The scene as text: every node (parent, global transform, properties), every constraint and
// character (properties and links), every control-set plug.
std::string SceneText(ZVyxScene* scene)
{
    // The map orders nodes by name, so the text does not depend on the order in which the scene
    // lists them. Node names must be unique for this: a second node of the same name would replace
    // the text of the first.
    std::map<std::string, std::string> nodes;
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int i = 0; i < root->GetNodeCount(); ++i)
    {
        ZVyxNode* node = root->GetNode(i);
        std::string& text = nodes[node->GetName()];
        text =
            std::string("parent ") + (node->GetParent() ? node->GetParent()->GetName() : "-") + "\n  global";
        for (double d : node->GetGlobalFromDefaultTake().mData)
            text += " " + Exact(d);
        // The model record writes the scaling limits from the node's limits, which a new node
        // keeps apart from these two properties (a matter of the model records, not of these).
        std::string properties = ExactProperties(node);
        // Cuts out the whole line, from the two leading spaces through its newline. The spaces and
        // the equals sign are part of the search, so a property whose name merely contains one of
        // these words is not removed.
        for (const char* limit : {"  ScalingMin=", "  ScalingMax="})
            if (const size_t at = properties.find(limit); at != std::string::npos)
                properties.erase(at, properties.find('\n', at) + 1 - at);
        text += "\n" + properties;
    }
    std::string out;
    for (const auto& [name, text] : nodes)
        out += name + ": " + text;
    // Constraints and plugs are listed in scene order without sorting, so a change of their order
    // in the file or the reader makes the texts differ.
    for (int i = 0; i < scene->GetConstraintCount(); ++i)
    {
        ZVyxObject* constraint = scene->GetConstraint(i);
        out += std::string(constraint->GetName()) + ":\n" + ExactProperties(constraint);
        // Characters are kept among the constraints, so the object type decides whether the cast
        // is valid and whether links and control set are added to the text.
        if (constraint->GetObjectType() == eVyxObjectCharacter)
        {
            auto* character = static_cast<ZVyxCharacter*>(constraint);
            out += CharacterLinks(character) + ControlSetText(character->GetControlSet()) + "\n";
        }
    }
    for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
        out += std::string(scene->GetControlSetPlug(i)->GetName()) + ":\n" +
               ExactProperties(scene->GetControlSetPlug(i));
    return out;
}

// Builds on the smaller round trip with a scene large enough to use nearly every kind of record at
// once. BuildFullScene takes the place of BuildScene and must run once on a new scene, since the
// test expects exact counts.
class FullSceneTest : public CharacterRoundTrip
{
protected:
    // A character linked on every id a file carries, a control-set plug feeding it, every
    // constraint kind, a marker and two cameras, on a tree of transformed nodes.
    void BuildFullScene()
    {
        using namespace vyxplugins_200602_ZCharacterDef;
        ZVyxCharacter* hero = Hero();
        // Handles, as a character read from a file has them.
        hero->CreatePropertyHandles();
        // Nodes in order of creation. The position in this list determines a node's parent and its
        // transform values, so adding a node earlier shifts all the later ones.
        std::vector<ZVyxNode*> nodes;
        auto add = [&](const std::string& name)
        {
            const int n = int(nodes.size());
            // Gives every node up to three children: nodes 1 to 3 hang below node 0, nodes 4 to 6
            // below node 1. The first node goes under the scene root because the list is still
            // empty.
            ZVyxNode* node = AddNode(n ? nodes[size_t((n - 1) / 3)] : mScene->GetRootNode(), name.c_str());
            // Thirds, sevenths and tenths have no exact binary form, so the values match to the
            // last bit only if the file carries full double precision. The node's number keeps the
            // transforms of different nodes apart.
            node->SetDefaultLclTranslation(ZgeTVector(0.1 * n, 1.0 / 3.0, -n / 7.0, 0.0));
            node->SetDefaultLclRotation(ZgeTVector(n % 90 + 0.5, 10.25, -n / 3.0, 0.0));
            node->SetDefaultLclScaling(ZgeTVector(1.0 + n / 1000.0, 1.0, 0.75, 0.0));
            node->SetNodeAttribute(mManager->CreateNull());
            nodes.push_back(node);
            return node;
        };
        int linked = 0;
        auto link = [&](int id)
        {
            const char* name = nullptr;
            // The name stays null if the table has none for this id, and the number is used in its
            // place. That keeps the node names distinct.
            GetCharacterNodeNameFromNodeId(id, name);
            ZVyxNode* node = add(std::string("Bone_") + (name ? name : std::to_string(id).c_str()));
            // Ids divisible by 3 get a full link, the others a plain one, and plain links on
            // multiples of 4 also get a template name. So id 6 is full with base 6/7, id 4 is
            // plain with the name "Template", and id 5 is plain without a name.
            ZVyxCharacterLink l =
                id % 3 ? PlainLink(node, id % 4 ? nullptr : "Template", 0.5 + id) : FullLink(node, id / 7.0);
            // A fatal check inside a lambda returns from the lambda alone, so the loop below would
            // go on. The failed id is then missing from the count.
            ASSERT_TRUE(hero->SetCharacterLink(id, l, true));
            ++linked;
        };
        // The reference is linked separately before the groups, which also makes its node the
        // first one and thus the root of the tree.
        link(67);
        // The floor contacts have no link property: a file carries their names and offsets but
        // not their nodes, so they are linked by template name.
        for (int id : {68, 69, 88, 89})
        {
            ASSERT_TRUE(hero->SetCharacterLink(id, FullLink(nullptr, id), true));
            // FullLink sets no name, so it is added to the stored record afterwards. With neither
            // node nor name, these links would have nothing to be written by.
            hero->GetLinkRecord(id)->mName = ("Floor" + std::to_string(id)).c_str();
        }
        for (int group = 0; group < kCharacterGroupCount; ++group)
            for (int i = 0; group != 8 && i < GetCharacterGroupCount(group); ++i)
                link(GetCharacterGroupElementByIndex(group, i));
        // Guards against a group table that returns few or no members, which would leave the test
        // passing on a nearly empty character.
        ASSERT_GT(linked, 150);

        ZVyxNode* control = add("HipsCtrl");
        ZVyxControlSet& set = hero->GetControlSet();
        set.SetType(1);
        set.SetControlSetLink(0, ZVyxControlSetLink(control, ""));
        // Puts effectors 0 to 3 on nodes 5 to 8. Those exist because far more than nine nodes were
        // added by the loops above.
        for (int effector = 0; effector < 4; ++effector)
            set.SetEffector(effector, nodes[size_t(effector + 5)], ZVyxEffectorFlags(), false);
        auto* plug =
            static_cast<ZVyxControlSetPlug*>(mScene->GetControlSetPlug(mScene->CreateControlSetPlug("Rig")));
        ASSERT_NE(plug, nullptr);
        set.ToControlSetPlug(plug);
        hero->SetInput(2, plug); // input type 2: a control-set plug

        ZVyxNode* a = add("A");
        ZVyxNode* b = add("B");
        ZVyxNode* c = add("C");
        ZVyxNode* d = add("D");
        // Types and names are matched by position, so a new kind has to be added to both arrays
        // and to the loop bound.
        const int trsTypes[] = {eConstraintPosition, eConstraintRotation, eConstraintScale};
        const char* trsNames[] = {"Pos", "Rot", "Scl"};
        for (int i = 0; i < 3; ++i)
        {
            auto* trs = static_cast<ZVyxConstraintTRS*>(mManager->CreateConstraint(trsNames[i], trsTypes[i]));
            ASSERT_TRUE(mScene->AddConstraint(trs));
            // All three constraints share the same target and sources. The first weight differs,
            // 25.5, 26.5 and 27.5, so swapped constraints show up in the text.
            trs->SetConstrainedObject(a);
            trs->AddSource(b, 25.5 + i);
            trs->AddSource(c, 100.0 / 3.0);
        }
        auto* parent =
            static_cast<ZVyxConstraintParent*>(mManager->CreateConstraint("Par", eConstraintParent));
        ASSERT_TRUE(mScene->AddConstraint(parent));
        parent->SetConstrainedObject(d);
        parent->AddSource(a, 60.0);
        parent->AddSource(b, 40.0);
        // Offsets are stored per source and addressed by the source node. They appear as
        // properties named after it, such as "A.Offset R", which the test looks for, so mixing up
        // the two sources would be visible.
        parent->SetTranslationOffset(a, ZgeTVector(1.5, 2.5, 1.0 / 3.0, 0.0));
        parent->SetRotationOffset(a, ZgeTVector(10.0, 20.0, 30.1, 0.0));
        parent->SetTranslationOffset(b, ZgeTVector(-1.0, -2.0, -3.0, 0.0));
        parent->SetRotationOffset(b, ZgeTVector(0.0, 45.0, 0.0, 0.0));
        auto* ik = static_cast<ZVyxConstraintSingleChainIK*>(
            mManager->CreateConstraint("Leg", eConstraintSingleChainIK));
        ASSERT_TRUE(mScene->AddConstraint(ik));
        ik->SetFirstJoint(a);
        ik->SetEndJoint(b);
        ik->SetEffector(c);
        auto* aim = static_cast<ZVyxConstraintAim*>(mManager->CreateConstraint("Look", eConstraintAim));
        ASSERT_TRUE(mScene->AddConstraint(aim));
        aim->SetConstrainedObject(a);
        aim->AddAimAtObject(d, 80.0);
        aim->SetWorldUpObject(c);
        aim->SetOffset(ZgeTVector(5.0, 6.0, 7.0, 0.0));

        ZVyxMarker* marker = mManager->CreateMarker();
        // The helper gives each new node a null attribute, so the marker is set on the node after
        // the helper has returned it. The cameras below are attached in the same way.
        add("Mark")->SetNodeAttribute(marker);
        marker->SetSize(12.5);
        marker->SetColor(ZVyxColor(0.5, 0.25, 0.75));
        // The two cameras differ in most of their values. The second has focal length 50.1 + 1 =
        // 51.1, which the test looks for in the scene text.
        for (int i = 0; i < 2; ++i)
        {
            auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager));
            add(i ? "Side" : "Shot")->SetNodeAttribute(camera);
            camera->SetUpVector(ZgeTVector(0.0, 0.5 * i, 1.0, 0.0));
            camera->SetLookAt(ZgeTVector(10.0, 20.0 + i, -30.0 / 7.0, 0.0));
            camera->SetAudioColor(ZVyxColor(0.125, 0.25, 0.375 + 0.25 * i));
            camera->SetOrthoZoom(2.75 + i / 3.0);
            camera->SetNearPlane(0.1 + i);
            camera->SetFarPlane(12345.6);
            camera->SetDefaultFocalLength(50.1 + i);
            camera->SetRoll(1.0 / 3.0);
        }
    }
};
} // namespace

// The full scene written, read and written again gives the same bytes in both encodings, and the
// scene read equals the scene written: nodes with their global transforms and properties, links,
// control set, constraints with their sources, weights and offsets, cameras and the marker.
TEST_F(FullSceneTest, WriteReadWriteIsByteIdenticalAndTheSceneComesBack)
{
    // Held for the whole test because files written at different moments are compared byte by
    // byte, and a moving time would make them differ.
    vyxtest::FixedFormatClock clock;
    BuildFullScene();
    const std::string written = SceneText(mScene);
    // These are searched as beginnings of longer texts: with seventeen digits 30.1 prints as
    // 30.100000000000001, which still starts with the text looked for. They confirm that the
    // snapshot contains the parts the comparison is about.
    for (const char* part :
         {"  FocalLength=51.1", "  Look=", "  A.Offset R=10,20,30.1", "0: Model::Bone_Hips", "effector 3"})
        ASSERT_NE(written.find(part), std::string::npos) << part;
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string first = mHome.Path() + "/full1.vyx", second = mHome.Path() + "/full2.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, first, mode));
        ZVyxScene* read = Read(first);
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, read, second, mode));
        const std::string a = vyxtest::Slurp(first), b = vyxtest::Slurp(second);
        // Two empty files would be equal as well, so a minimum size comes first.
        EXPECT_GT(a.size(), 10000u);
        // The comparison sits inside EXPECT_TRUE so that a failure prints the two sizes and not
        // the full contents of both files.
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size();
        // The comparison to the last bit is made for the binary encoding. For the text encoding
        // this test checks equal bytes after the second write and the number of constraints.
        if (mode == ZVyxWriterVyx6::eBinary)
        {
            EXPECT_TRUE(SceneText(read) == written) << "the scene read differs from the scene written";
        }
        // Seven is the character, the three position, rotation and scaling constraints, and the
        // parent, chain and aim constraints.
        EXPECT_EQ(read->GetConstraintCount(), 7);
    }
}

// A character record with named and positional links and a rotation space, cut and with bits
// flipped all over, reads without a crash or an allocation beyond the cap
// (the sanitizer build checks memory).
TEST(CharacterRecordDamage, CutAndFlippedAtEveryByteNeverCrash)
{
    // Sets a limit of 64 MiB and stays in force for both encodings. It is created before the file
    // is laid, so the reads of damaged input all run under it.
    vyxtest::CappedHooks cap(size_t(64) << 20);
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary);
        // The file is laid into a fixed 64 KiB buffer and shrunk to its written size afterwards.
        // The inner scope ends the writing object before the buffer is resized.
        std::vector<uint8_t> file(size_t(1) << 16);
        size_t size = 0;
        {
            ZVyx f;
            ASSERT_TRUE(f.FileCreateMemory(file.data(), file.size(), binary, false, nullptr));
            vyxtest::Lay l{f};
            l.Definitions({"Constraint"});
            l.Block("Objects", {},
                    [&]
                    {
                        l.Block("Constraint", {"Constraint::Hero", "Character"},
                                [&]
                                {
                                    l.I("CHARACTERIZE", {1});
                                    l.Block("REFERENCE", {},
                                            [&]
                                            {
                                                l.S("NAME", {"Ref"});
                                                l.Block("ROTATIONSPACE", {},
                                                        [&]
                                                        {
                                                            l.D("PRE", {1, 2, 3});
                                                            l.D("AXISLEN", {4});
                                                            l.I("ORDER", {2});
                                                            l.I("XMINENABLE", {1});
                                                            l.D("MAX", {5, 6, 7});
                                                        });
                                            });
                                    l.Block("BASE", {},
                                            [&]
                                            {
                                                l.Block("LINK", {"LeftUpLeg"}, [&] { l.D("TOFFSETX", {1}); });
                                                l.Block("LINK", {"Hips"}, [&] { l.D("SOFFSETZ", {2}); });
                                            });
                                    l.Block("PROPS", {},
                                            [&]
                                            {
                                                for (int i = 0; i < 3; ++i)
                                                    l.Block("LINK", {""},
                                                            [&] { l.D("ROFFSETY", {double(i)}); });
                                            });
                                });
                    });
            // The file is closed before its size is asked for, so that the size covers everything
            // written on closing.
            ASSERT_TRUE(f.FileClose());
            size = size_t(f.GetWrittenSize());
        }
        file.resize(size);
        // The undamaged file must read successfully. Otherwise the runs below could all stop at
        // the same early error and never get to the character record.
        ASSERT_TRUE(vyxfuzz::RunSceneInput(file.data(), file.size()).read);
        // Every cut of the binary record, every ninth of the text; a flip at every ninth byte.
        const std::string bytes(file.begin(), file.end());
        // If the start of the record is not found, the second search starts past the end and fails
        // too, so the one check on props covers both. The searches work in both encodings because
        // names are stored as plain characters.
        const size_t record = bytes.find("CHARACTERIZE"), props = bytes.find("PROPS", record);
        ASSERT_NE(props, std::string::npos);
        for (size_t at = record; at < std::min(props + 160, file.size()); at += binary ? 1 : 9)
            vyxfuzz::RunSceneInput(file.data(), at);
        std::vector<uint8_t> flipped = file;
        // Flips cover the whole file, headers included, while the cuts stay around the character
        // record. The results are not checked, since damaged input may be either read or refused.
        for (size_t at = 0; at < file.size(); at += 9)
        {
            // Because the position advances by 9, the chosen bit moves on by one each time:
            // position 0 flips bit 0, position 9 bit 1, position 18 bit 2. All eight bits take
            // their turn.
            flipped[at] ^= uint8_t(1u << (at % 8));
            vyxfuzz::RunSceneInput(flipped.data(), flipped.size());
            // Restoring the byte means that each run differs from the good file in exactly one
            // bit.
            flipped[at] = file[at];
        }
    }
    // The counter is read after both encodings, so one refused request in any of the runs above
    // fails the test.
    EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0);
}
