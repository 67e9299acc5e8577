/*
 * Checks the lookup that describes each control set plug property by index, and the default flags
 * of each effector id. Plug properties run in blocks: two general settings, then node lists, then
 * effector lists, each list carrying a tag that ties it to its node or effector. One test samples
 * the block edges, another walks the whole range to show that names and tags do not repeat, and
 * the last covers ids inside and outside the effector range.
 */
#include "sdk/character/ZControlSetTables.h"
#include "sdk/character/ZCharacterDef.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vyxplugins_200602;

TEST(ZControlSetTablesTest, PlugProperties)
{
    struct Case
    {
        int mIndex;
        const char* mName;
        EControlSetPlugPropertyKind mKind;
        // Node or effector number, -1 for the two settings. It is not a fixed offset from the
        // index: 69 gives 67 (minus 2), 70 gives 70, and 88 gives 90 (plus 2), because unnamed
        // nodes are skipped.
        int mTag;
        int mMaximum;
    };
    const Case cases[] = {
        {0, "UseAxis", eControlSetPlugUseAxis, -1, 0},
        {1, "ControlSetType", eControlSetPlugType, -1, 0},
        {2, "Hips", eControlSetPlugNodeList, 0, 1},
        {3, "LeftUpLeg", eControlSetPlugNodeList, 1, 1},
        {4, "LeftLeg", eControlSetPlugNodeList, 2, 1},
        {68, "RightHandPinky3", eControlSetPlugNodeList, 66, 1},
        {69, "Reference", eControlSetPlugNodeList, 67, 1},
        {70, "HipsTranslation", eControlSetPlugNodeList, 70, 1}, // 68 and 69 have none
        {87, "GameModeParentRightElbowRoll", eControlSetPlugNodeList, 87, 1},
        {88, "LeftFingerBase", eControlSetPlugNodeList, 90, 1}, // 88 and 89 neither
        {188, "RightFootExtraFinger4", eControlSetPlugNodeList, 190, 1},
        {189, "HipsEffector", eControlSetPlugEffectorList, 0, 15},
        {190, "LeftAnkleEffector", eControlSetPlugEffectorList, 1, 15},
        {232, "RightFootExtraFingerEffector", eControlSetPlugEffectorList, 43, 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mIndex);
        ZControlSetPlugProperty property{};
        // Asserted, since the fields mean something only after a successful call. A failure ends
        // the whole test, not just this case.
        ASSERT_TRUE(GetControlSetPlugProperty(c.mIndex, property));
        EXPECT_STREQ(property.mName, c.mName);
        EXPECT_EQ(property.mKind, c.mKind);
        EXPECT_EQ(property.mTag, c.mTag);
        EXPECT_EQ(property.mMaximumObjects, c.mMaximum);
    }
    ZControlSetPlugProperty property{};
    EXPECT_FALSE(GetControlSetPlugProperty(233, property));
    EXPECT_FALSE(GetControlSetPlugProperty(-1, property));
    EXPECT_EQ(kControlSetPlugListSideBits, 0x3u);
}

TEST(ZControlSetTablesTest, PlugPropertiesCoverEveryNamedNodeAndEffectorOnce)
{
    std::set<std::string> names;
    std::set<int> nodeTags;
    std::set<int> effectorTags;
    int lists = 0;
    for (int i = 0; i < kControlSetPlugPropertyCount; ++i)
    {
        ZControlSetPlugProperty property{};
        ASSERT_TRUE(GetControlSetPlugProperty(i, property));
        // Must come before the insert, because building a std::string from a null pointer is
        // undefined behaviour.
        ASSERT_NE(property.mName, nullptr) << i;
        names.insert(property.mName);
        if (property.mKind == eControlSetPlugNodeList) nodeTags.insert(property.mTag);
        if (property.mKind == eControlSetPlugEffectorList) effectorTags.insert(property.mTag);
        lists += property.mKind == eControlSetPlugNodeList || property.mKind == eControlSetPlugEffectorList;
    }
    EXPECT_EQ(names.size(), 233u);
    EXPECT_EQ(lists, 231);
    // 187 node tags and 44 effector tags add up to the 231 lists counted above, so no tag is used
    // twice.
    EXPECT_EQ(nodeTags.size(), 187u);
    EXPECT_EQ(effectorTags.size(), 44u);
    for (int unnamed : {68, 69, 88, 89})
        EXPECT_EQ(nodeTags.count(unnamed), 0u) << unnamed;
}

TEST(ZControlSetTablesTest, EffectorDefaults)
{
    struct Case
    {
        int mEffectorId;
        // Expected translation and rotation flags, followed by the candidate pair for the same
        // two.
        bool mT, mR, mCT, mCR;
    };
    const Case cases[] = {
        {0, true, true, false, false},    {1, true, true, true, true},      {2, true, true, true, true},
        {3, true, false, true, false},    {4, true, false, true, false},    {5, false, false, false, false},
        {43, false, false, false, false}, {44, false, false, false, false}, {-1, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mEffectorId);
        const ZEffectorFlags flags = GetEffectorDefaultFlags(c.mEffectorId);
        // Expected for every id here, even 44 and -1, which lie outside the effector tags 0 to 43;
        // the other four flags are false for those.
        EXPECT_TRUE(flags.mShow);
        EXPECT_EQ(flags.mTranslationActive, c.mT);
        EXPECT_EQ(flags.mRotationActive, c.mR);
        EXPECT_EQ(flags.mCandidateTranslationActive, c.mCT);
        EXPECT_EQ(flags.mCandidateRotationActive, c.mCR);
    }
}
