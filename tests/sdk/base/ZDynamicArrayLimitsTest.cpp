// Counts the array cannot hold are refused by the count check, before anything is allocated.
#include "sdk/base/ZDynamicArrayTemplate.h"

#include "tests/support/CappedHooks.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZDynamicArrayLimitsTest, CountsPastTheIntRangeAnswerMinusOneWithoutAllocating)
{
    // With 16-item blocks, INT_MAX - 15 is the last count whose blocks stay in the int range:
    // it reaches the allocator (refused here). Any larger count must not.
    struct Case
    {
        int count;
        int refused;
    } cases[] = {{INT_MAX - 15, 1}, {INT_MAX - 14, 0}, {INT_MAX, 0}};
    for (const Case& c : cases)
    {
        ZDynamicArrayTemplate<int> a(16);
        a.Add(7);
        vyxtest::CappedHooks hooks(1 << 20);
        EXPECT_EQ(a.SetCount(c.count), -1) << c.count;
        EXPECT_EQ(vyxtest::CappedHooks::Refused(), c.refused) << c.count;
        EXPECT_EQ(a.GetCount(), 1) << c.count;
        EXPECT_EQ(a.GetAt(0), 7) << c.count;
    }
}
