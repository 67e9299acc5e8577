/*
 * Pins down the fixed tables of character nodes, floor contacts, effectors and enumeration texts
 * against lists written out by hand. A node is reachable by group and index, by node id or by
 * name, and the tests go through these routes in both directions to show that they agree. The edge
 * cases fix what callers may rely on when nothing is found: searches return false and leave their
 * outputs alone, while direct accessors return null, -1 or 0. Names are matched with case
 * throughout.
 */
#include "sdk/character/ZCharacterDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vyxplugins_200602_ZCharacterDef;

namespace
{
// One expected table member. Group and index lead to the other three fields, and the id and the
// name must each lead back to group and index.
struct MemberCase
{
    int mGroup;
    int mIndex;
    // Ids do not run on with the index. In group 5, index 14 is id 51 and index 15 is id 101, so
    // an id must be looked up and not computed from the group's first one.
    int mNodeId;
    const char* mName;
    int mVersion;
};

// First and last member of every group, and the members around the 4000/4500 boundaries.
const MemberCase kMemberCases[] = {
    {0, 0, 0, "Hips", 4000},
    {0, 14, 20, "Head", 4000},
    {1, 0, 4, "LeftToeBase", 4000},
    {1, 4, 19, "Neck", 4000},
    {1, 5, 90, "LeftFingerBase", 4500},
    {1, 6, 91, "RightFingerBase", 4500},
    {2, 0, 10, "Spine1", 4000},
    {2, 8, 36, "Spine9", 4000},
    {3, 0, 21, "LeftUpLegRoll", 4000},
    {3, 7, 28, "RightForeArmRoll", 4000},
    {4, 0, 70, "HipsTranslation", 4000},
    {5, 0, 37, "LeftHandThumb1", 4000},
    {5, 14, 51, "LeftHandPinky3", 4000},
    {5, 15, 101, "LeftInHandThumb", 4500},
    {5, 29, 115, "LeftHandExtraFinger4", 4500},
    {6, 0, 52, "RightHandThumb1", 4000},
    {6, 14, 66, "RightHandPinky3", 4000},
    {6, 15, 116, "RightInHandThumb", 4500},
    {6, 29, 130, "RightHandExtraFinger4", 4500},
    {7, 0, 71, "Props0", 4000},
    {7, 4, 75, "Props4", 4000},
    {8, 0, 76, "GameModeParentLeftHipRoll", 4000},
    {8, 11, 87, "GameModeParentRightElbowRoll", 4000},
    {9, 0, 92, "Neck1", 4500},
    {9, 8, 100, "Neck9", 4500},
    {10, 0, 131, "LeftInFootThumb", 4500},
    {10, 29, 160, "LeftFootExtraFinger4", 4500},
    {11, 0, 161, "RightInFootThumb", 4500},
    {11, 29, 190, "RightFootExtraFinger4", 4500},
};
} // namespace

TEST(ZCharacterDefTest, GroupCountsAndBlockNames)
{
    // These add up to 186, the number of distinct ids and names that NodeIdsAndNamesAreUnique
    // expects.
    const int counts[kCharacterGroupCount] = {15, 7, 9, 8, 1, 30, 30, 5, 12, 9, 30, 30};
    const char* blocks[kCharacterGroupCount] = {"BASE",           "AUXILIARY", "SPINE",     "ROLL",
                                                "SPECIAL",        "LEFTHAND",  "RIGHTHAND", "PROPS",
                                                "GAMEMODEPARENT", "NECK",      "LEFTFOOT",  "RIGHTFOOT"};
    for (int g = 0; g < kCharacterGroupCount; ++g)
    {
        EXPECT_EQ(GetCharacterGroupCount(g), counts[g]) << g;
        EXPECT_STREQ(GetCharacterGroupBlockName(g), blocks[g]) << g;
    }
    // A count of 0 for an unknown group means that a loop over its members does not run at all.
    EXPECT_EQ(GetCharacterGroupCount(-1), 0);
    EXPECT_EQ(GetCharacterGroupCount(12), 0);
    EXPECT_EQ(GetCharacterGroupBlockName(12), nullptr);
}

TEST(ZCharacterDefTest, MembersByGroupAndIndex)
{
    for (const MemberCase& c : kMemberCases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(GetCharacterGroupElementByIndex(c.mGroup, c.mIndex), c.mNodeId);
        EXPECT_STREQ(GetCharacterGroupNameByIndex(c.mGroup, c.mIndex), c.mName);
        EXPECT_EQ(GetCharacterGroupVersionByIndex(c.mGroup, c.mIndex), c.mVersion);
        int group = -1, index = -1;
        ASSERT_TRUE(FindCharacterGroupIndexByElement(c.mNodeId, group, index));
        EXPECT_EQ(group, c.mGroup);
        EXPECT_EQ(index, c.mIndex);
        // Cleared again so that the search by name cannot pass on values left by the search by id.
        group = index = -1;
        // With false the search covers all groups, whatever group holds on entry.
        ASSERT_TRUE(FindCharacterGroupIndexByName(c.mName, false, group, index));
        EXPECT_EQ(group, c.mGroup);
        EXPECT_EQ(index, c.mIndex);
    }
}

TEST(ZCharacterDefTest, AccessorsOutsideTheTablesAnswerNothing)
{
    // Group 4 has a single member, so index 1 is the first one past its end. The answer is -1
    // because 0 is a real id, that of "Hips".
    EXPECT_EQ(GetCharacterGroupElementByIndex(4, 1), -1);
    EXPECT_EQ(GetCharacterGroupNameByIndex(0, 15), nullptr);
    EXPECT_EQ(GetCharacterGroupNameByIndex(-1, 0), nullptr);
    EXPECT_EQ(GetCharacterGroupVersionByIndex(12, 0), 0);
    EXPECT_EQ(GetCharacterGroupElementByIndex(0, -1), -1);
}

// The members whose version is 4500, counted by hand from the starred names: the two finger
// bases, 15 per hand, the nine necks and all 30 of each foot.
TEST(ZCharacterDefTest, Version4500Members)
{
    // 2 + 15 + 15 + 9 + 30 + 30 = 101. In the two hand groups the newer members are indexes 15 to
    // 29, after the fifteen older ones.
    const int expected[kCharacterGroupCount] = {0, 2, 0, 0, 0, 15, 15, 0, 0, 9, 30, 30};
    int total = 0;
    for (int g = 0; g < kCharacterGroupCount; ++g)
    {
        int n = 0;
        for (int i = 0; i < GetCharacterGroupCount(g); ++i)
        {
            const int version = GetCharacterGroupVersionByIndex(g, i);
            EXPECT_TRUE(version == 4000 || version == 4500);
            // The comparison adds 1 for a match and 0 otherwise.
            n += version == 4500;
        }
        EXPECT_EQ(n, expected[g]) << g;
        total += n;
    }
    EXPECT_EQ(total, 101);
}

TEST(ZCharacterDefTest, NodeIdsAndNamesAreUnique)
{
    // A set drops duplicates, so its size reaches 186 just when no id or name occurs twice. Each
    // name must also be non-null, because a std::string is built from it.
    std::set<int> ids;
    std::set<std::string> names;
    for (int g = 0; g < kCharacterGroupCount; ++g)
        for (int i = 0; i < GetCharacterGroupCount(g); ++i)
        {
            ids.insert(GetCharacterGroupElementByIndex(g, i));
            names.insert(GetCharacterGroupNameByIndex(g, i));
        }
    EXPECT_EQ(ids.size(), 186u);
    EXPECT_EQ(names.size(), 186u);
    // Ids run from 0 to 190, which makes 191. Without these five, 186 remain for the groups.
    for (int missing : {67, 68, 69, 88, 89})
        EXPECT_EQ(ids.count(missing), 0u) << missing;
}

TEST(ZCharacterDefTest, NodeLookupsEdgeCases)
{
    int id = -1;
    EXPECT_TRUE(GetCharacterNodeIdFromNodeName("LeftHandThumb1", id));
    EXPECT_EQ(id, 37);
    id = -1;
    // "Reference" has an id and a name although it belongs to no group, so this lookup finds more
    // than the group searches do.
    EXPECT_TRUE(GetCharacterNodeIdFromNodeName("Reference", id));
    EXPECT_EQ(id, 67);
    // -5 is no node id. It is still there after three failed lookups, so a failure does not write
    // to the output.
    id = -5;
    EXPECT_FALSE(GetCharacterNodeIdFromNodeName("reference", id));
    EXPECT_FALSE(GetCharacterNodeIdFromNodeName("hips", id));
    EXPECT_FALSE(GetCharacterNodeIdFromNodeName(nullptr, id));
    EXPECT_EQ(id, -5);

    const char* name = nullptr;
    // Four ids inside the range without a name, then one past the last id, 190, and one below the
    // first.
    for (int unnamed : {68, 69, 88, 89, 191, -1})
        EXPECT_FALSE(GetCharacterNodeNameFromNodeId(unnamed, name));
    EXPECT_EQ(name, nullptr);
    ASSERT_TRUE(GetCharacterNodeNameFromNodeId(67, name));
    EXPECT_STREQ(name, "Reference");
    ASSERT_TRUE(GetCharacterNodeNameFromNodeId(190, name));
    EXPECT_STREQ(name, "RightFootExtraFinger4");

    int version = 0;
    ASSERT_TRUE(GetCharacterNodeVersionFromNodeId(67, version));
    EXPECT_EQ(version, 4000);
    ASSERT_TRUE(GetCharacterNodeVersionFromNodeId(91, version));
    EXPECT_EQ(version, 4500);
    // 7 is not a version, so finding it afterwards shows that both failed calls left the output
    // alone.
    version = 7;
    EXPECT_FALSE(GetCharacterNodeVersionFromNodeId(68, version));
    EXPECT_FALSE(GetCharacterNodeVersionFromNodeId(191, version));
    EXPECT_EQ(version, 7);
}

TEST(ZCharacterDefTest, GroupSearchesEdgeCases)
{
    int group = -1, index = -1;
    ASSERT_TRUE(FindCharacterGroupIndexByElement(91, group, index));
    EXPECT_EQ(group, 1);
    EXPECT_EQ(index, 6);
    ASSERT_TRUE(FindCharacterGroupIndexByElement(70, group, index));
    EXPECT_EQ(group, 4);
    EXPECT_EQ(index, 0);
    for (int unnamed : {67, 68, 69, 88, 89, 191})
        EXPECT_FALSE(FindCharacterGroupIndexByElement(unnamed, group, index));
    // Still the result for id 70, since the six failed searches in between changed nothing.
    EXPECT_EQ(group, 4);

    // With true as second argument, group is an input as well: the last group to be searched.
    // "Neck1" is in group 9, so a limit of 5 hides it, and both outputs stay as set here.
    group = 5;
    index = 3;
    EXPECT_FALSE(FindCharacterGroupIndexByName("Neck1", true, group, index));
    EXPECT_EQ(group, 5); // left alone
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(FindCharacterGroupIndexByName("Neck1", false, group, index));
    EXPECT_EQ(group, 9);
    EXPECT_EQ(index, 0);
    group = 9;
    EXPECT_TRUE(FindCharacterGroupIndexByName("Neck1", true, group, index)); // the limit is inclusive
    // The limit has to be set before each limited search, because a successful call overwrites it
    // with the group found.
    group = 0;
    EXPECT_TRUE(FindCharacterGroupIndexByName("Head", true, group, index));
    EXPECT_EQ(index, 14);
    EXPECT_FALSE(FindCharacterGroupIndexByName("Reference", false, group, index));
    EXPECT_FALSE(FindCharacterGroupIndexByName("head", false, group, index));
}

TEST(ZCharacterDefTest, NamedNodeIdsInIncreasingOrder)
{
    // Turns a position among the named nodes into an id. Each gap shifts the ids that follow:
    // position 68 gives 70, two further on, and from position 86 the shift is four, so the last
    // position, 186, gives 190.
    EXPECT_EQ(GetCharacterNamedNodeId(0), 0);
    EXPECT_EQ(GetCharacterNamedNodeId(66), 66);
    EXPECT_EQ(GetCharacterNamedNodeId(67), 67); // "Reference"
    EXPECT_EQ(GetCharacterNamedNodeId(68), 70); // 68 and 69 have no name
    EXPECT_EQ(GetCharacterNamedNodeId(85), 87);
    EXPECT_EQ(GetCharacterNamedNodeId(86), 90); // 88 and 89 neither
    EXPECT_EQ(GetCharacterNamedNodeId(186), 190);
    EXPECT_EQ(GetCharacterNamedNodeId(187), -1);
    EXPECT_EQ(GetCharacterNamedNodeId(-1), -1);
}

TEST(ZCharacterDefTest, FloorContacts)
{
    const ZCharacterFloorContact* contact = GetCharacterFloorContact(0);
    ASSERT_NE(contact, nullptr);
    // The contacts use ids that have no node name. 68 and 89 are both among those that
    // NodeLookupsEdgeCases expects to fail.
    EXPECT_EQ(contact->mNodeId, 68);
    EXPECT_STREQ(contact->mBlockName, "LEFT_FLOOR");
    contact = GetCharacterFloorContact(3);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->mNodeId, 89);
    EXPECT_STREQ(contact->mBlockName, "RIGHT_HANDFLOOR");
    EXPECT_EQ(GetCharacterFloorContact(4), nullptr);
}

TEST(ZCharacterDefTest, EffectorNames)
{
    // The first twenty as listed; then fingers and toes, hands before feet, left before right.
    std::string names[kEffectorCount] = {
        "HipsEffector",       "LeftAnkleEffector",    "RightAnkleEffector",    "LeftWristEffector",
        "RightWristEffector", "LeftKneeEffector",     "RightKneeEffector",     "LeftElbowEffector",
        "RightElbowEffector", "ChestOriginEffector",  "ChestEndEffector",      "LeftFootEffector",
        "RightFootEffector",  "LeftShoulderEffector", "RightShoulderEffector", "HeadEffector",
        "LeftHipEffector",    "RightHipEffector",     "LeftHandEffector",      "RightHandEffector"};
    // Filling goes on after the twenty listed names. Two limbs, two sides and six digits make 24
    // more, ending at 44. The limb is the outer loop, so both hands come before the first foot.
    int id = 20;
    for (const char* limb : {"Hand", "Foot"})
        for (const char* side : {"Left", "Right"})
            for (const char* digit : {"Thumb", "Index", "Middle", "Ring", "Pinky", "ExtraFinger"})
                names[id++] = std::string(side) + limb + digit + "Effector";
    // Stops here if the built list is shorter than the table, since the loop below would otherwise
    // compare against empty names.
    ASSERT_EQ(id, kEffectorCount);
    for (id = 0; id < kEffectorCount; ++id)
    {
        EXPECT_STREQ(GetEffectorNameFromId(id), names[id].c_str()) << id;
        EXPECT_EQ(GetEffectorIdFromName(names[id].c_str()), id);
    }
    // Written out in full, these two check the order of the loops above as well as the table: 20 +
    // 5 is the last digit of the first hand, and 43 is the last effector.
    EXPECT_STREQ(GetEffectorNameFromId(25), "LeftHandExtraFingerEffector");
    EXPECT_STREQ(GetEffectorNameFromId(43), "RightFootExtraFingerEffector");
    EXPECT_EQ(GetEffectorNameFromId(44), nullptr);
    EXPECT_EQ(GetEffectorNameFromId(-1), nullptr);
    EXPECT_EQ(GetEffectorIdFromName("hipseffector"), -1);
    // The "Effector" ending is part of the name, so a node name does not match.
    EXPECT_EQ(GetEffectorIdFromName("Hips"), -1);
    EXPECT_EQ(GetEffectorIdFromName(nullptr), -1);
}

TEST(ZCharacterDefTest, EnumerationValueNames)
{
    struct Case
    {
        ECharacterEnumTable mTable;
        int mCount;
        const char* mFirst;
        const char* mLast;
    };
    const Case cases[] = {
        {eCharacterEnumPosture, 2, "Biped", "Quadruped"},
        {eCharacterEnumOffAutoUser, 3, "Off", "User"},
        {eCharacterEnumAutoUser, 2, "Auto", "User"},
        {eCharacterEnumRollExtractionMode, 2, "Relative", "Absolute"},
        {eCharacterEnumFootFloorPivot, 3, "Auto", "Toes"},
        {eCharacterEnumHandFloorPivot, 3, "Auto", "Fingers"},
        {eCharacterEnumFootFloorContactType, 4, "Normal", "Hoof"},
        {eCharacterEnumHandFloorContactType, 4, "Normal", "Hoof"},
        {eCharacterEnumFingerContactMode, 3, "Sticky", "Sticky & Spread"},
        {eCharacterEnumHipsTranslationMode, 2, "World Rigid", "Body Rigid"},
        {eCharacterEnumContactBehaviour, 3, "Never Sync", "Always Sync"},
    };
    // Each table is checked at its two ends and one step beyond either, which fixes its length.
    // Some of the middle texts are checked separately below.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTable);
        EXPECT_EQ(GetCharacterEnumValueCount(c.mTable), c.mCount);
        EXPECT_STREQ(GetCharacterEnumValueName(c.mTable, 0), c.mFirst);
        EXPECT_STREQ(GetCharacterEnumValueName(c.mTable, c.mCount - 1), c.mLast);
        EXPECT_EQ(GetCharacterEnumValueName(c.mTable, c.mCount), nullptr);
        EXPECT_EQ(GetCharacterEnumValueName(c.mTable, -1), nullptr);
    }
    // Foot and hand contact types have the same count and the same first and last texts, so just
    // the middle ones can tell whether the two tables were swapped.
    EXPECT_STREQ(GetCharacterEnumValueName(eCharacterEnumFootFloorContactType, 2), "ToeBase");
    EXPECT_STREQ(GetCharacterEnumValueName(eCharacterEnumHandFloorContactType, 2), "FingerBase");
    EXPECT_STREQ(GetCharacterEnumValueName(eCharacterEnumOffAutoUser, 1), "Auto");
    EXPECT_STREQ(GetCharacterEnumValueName(eCharacterEnumContactBehaviour, 1), "Sync On Key");
    // eCharacterEnumTableCount is one past the last table. It has no values and no texts.
    EXPECT_EQ(GetCharacterEnumValueName(eCharacterEnumTableCount, 0), nullptr);
    EXPECT_EQ(GetCharacterEnumValueCount(eCharacterEnumTableCount), 0);
}
