/*
 * Exercises a weighted mapping through its public calls: Add enters a relation in a list on each
 * side, and Normalize scales the lists of one side and carries the new weights over to the other.
 * Each test builds its own small mapping, so they can run in any order. ExpectEntry reads one
 * position back and names the side, element and position when a value differs.
 */
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <gtest/gtest.h>

using vyxplugins_200602::ZVyxWeightedMapping;

namespace
{
constexpr auto kSource = ZVyxWeightedMapping::eSOURCE_SIDE;
constexpr auto kDestination = ZVyxWeightedMapping::eDESTINATION_SIDE;

void ExpectEntry(const ZVyxWeightedMapping& m, ZVyxWeightedMapping::EMappingSide side, int element, int position,
                 int index, double weight)
{
    const auto& entry = m.GetEntry(side, element, position);
    EXPECT_EQ(entry.mIndex, index) << "side " << side << " element " << element << " position " << position;
    EXPECT_DOUBLE_EQ(entry.mWeight, weight) << "side " << side << " element " << element << " position " << position;
}
} // namespace

TEST(ZVyxWeightedMappingTest, FreshMappingHasEmptyListsOnBothSides)
{
    ZVyxWeightedMapping m(3, 5);
    EXPECT_EQ(m.GetListCount(kSource), 3);
    EXPECT_EQ(m.GetListCount(kDestination), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.GetEntryCount(kDestination, i), 0);
    EXPECT_EQ(m.GetWeightSum(kSource, 0, true), 0.0);
    EXPECT_EQ(m.FindEntry(kSource, 0, 0), -1);
}

TEST(ZVyxWeightedMappingTest, AddWritesBothHalvesAndRefusesElementsOutside)
{
    ZVyxWeightedMapping m(3, 5);
    ASSERT_TRUE(m.Add(2, 4, 0.25));
    ExpectEntry(m, kSource, 2, 0, 4, 0.25);
    ExpectEntry(m, kDestination, 4, 0, 2, 0.25);
    EXPECT_EQ(m.FindEntry(kDestination, 4, 2), 0);
    EXPECT_FALSE(m.Add(3, 0, 1.0));
    EXPECT_FALSE(m.Add(0, 5, 1.0));
    EXPECT_FALSE(m.Add(-1, 0, 1.0));
    // Source 0 was the valid half of the refused Add(0, 5), so a refusal must leave no entry on
    // the side that was in range.
    EXPECT_EQ(m.GetEntryCount(kSource, 0), 0);
    ExpectEntry(m, kSource, 7, 0, -1, 0.0); // reads outside are a zero entry
}

TEST(ZVyxWeightedMappingTest, NormalizeDestinationSideMirrorsOntoTheSource)
{
    // Absolute mode divides magnitudes by their sum: 0.5 and 1.5 over 2 give 0.25 and 0.75, losing
    // the sign. Signed mode divides by -1, which flips both signs. A signed sum of zero must give
    // zero weights, not infinities.
    struct Case
    {
        double before[2];
        bool absolute;
        double after[2];
    } cases[] = {{{0.5, -1.5}, true, {0.25, 0.75}}, {{0.5, -1.5}, false, {-0.5, 1.5}}, {{1.0, -1.0}, false, {0.0, 0.0}}};
    for (const Case& c : cases)
    {
        ZVyxWeightedMapping m(2, 1);
        m.Add(0, 0, c.before[0]);
        m.Add(1, 0, c.before[1]);
        m.Normalize(kDestination, c.absolute);
        ExpectEntry(m, kDestination, 0, 0, 0, c.after[0]);
        ExpectEntry(m, kDestination, 0, 1, 1, c.after[1]);
        ExpectEntry(m, kSource, 0, 0, 0, c.after[0]);
        ExpectEntry(m, kSource, 1, 0, 0, c.after[1]);
    }
}

TEST(ZVyxWeightedMappingTest, WeightSums)
{
    ZVyxWeightedMapping m(2, 1);
    m.Add(0, 0, 0.5);
    m.Add(1, 0, -1.5);
    EXPECT_DOUBLE_EQ(m.GetWeightSum(kDestination, 0, false), -1.0);
    EXPECT_DOUBLE_EQ(m.GetWeightSum(kDestination, 0, true), 2.0);
    EXPECT_DOUBLE_EQ(m.GetWeightSum(kSource, 1, true), 1.5);
}

TEST(ZVyxWeightedMappingTest, ARelationAddedTwiceIsStoredTwice)
{
    ZVyxWeightedMapping m(2, 1);
    m.Add(0, 0, 1.0);
    m.Add(0, 0, 3.0);
    m.Add(1, 0, 4.0);
    EXPECT_EQ(m.GetEntryCount(kSource, 0), 2);
    EXPECT_EQ(m.GetEntryCount(kDestination, 0), 3);
    m.Normalize(kDestination, true);
    // The weights 1, 3 and 4 sum to 8, giving 1/8, 3/8 and 4/8.
    ExpectEntry(m, kDestination, 0, 0, 0, 0.125);
    ExpectEntry(m, kDestination, 0, 1, 0, 0.375);
    ExpectEntry(m, kDestination, 0, 2, 1, 0.5);
    // Each mirrored write finds the first copy: it ends with the second duplicate's value.
    ExpectEntry(m, kSource, 0, 0, 0, 0.375);
    // The second copy keeps the weight it was added with, since the mirrored writes stop at the
    // first match.
    ExpectEntry(m, kSource, 0, 1, 0, 3.0);
}

TEST(ZVyxWeightedMappingTest, ResizeReturnsToEmptyLists)
{
    ZVyxWeightedMapping m(2, 2);
    m.Add(1, 1, 1.0);
    m.Resize(0, 0);
    EXPECT_EQ(m.GetListCount(kSource), 0);
    EXPECT_EQ(m.GetListCount(kDestination), 0);
    m.Resize(4, 1);
    EXPECT_EQ(m.GetListCount(kSource), 4);
    // Source 1 held an entry before the resizes; it must not come back when the lists grow again.
    EXPECT_EQ(m.GetEntryCount(kSource, 1), 0);
    EXPECT_EQ(m.GetListCount(ZVyxWeightedMapping::eDESTINATION_SIDE), 1);
}
