/*
 * Checks that the constructor, Set and assignment each force components into 0 to 1, while direct
 * writes to the public fields skip that step. IsValid exists to detect such values, and NaN as
 * well.
 */
#include "sdk/object/ZVyxColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vyxplugins_200602::ZVyxColor;

TEST(ZVyxColorTest, ComponentsAreClampedIndependently)
{
    const ZVyxColor c(-0.5, 2.0, 0.25, 1.5);
    EXPECT_EQ(c.mRed, 0.0);
    EXPECT_EQ(c.mGreen, 1.0);
    EXPECT_EQ(c.mBlue, 0.25);
    EXPECT_EQ(c.mAlpha, 1.0);
    ZVyxColor d;
    d.Set(0.5, -1.0, 3.0, -0.25);
    EXPECT_EQ(d, ZVyxColor(0.5, 0.0, 1.0, 0.0));
}

TEST(ZVyxColorTest, DefaultIsOpaqueWhiteAndValid)
{
    const ZVyxColor c;
    EXPECT_EQ(c, ZVyxColor(1, 1, 1, 1));
    EXPECT_TRUE(c.IsValid());
}

TEST(ZVyxColorTest, ComparisonIsExact)
{
    const ZVyxColor a(0.5, 0.5, 0.5, 1.0);
    const ZVyxColor b(0.5, 0.5 + 1e-12, 0.5, 1.0);
    // A gap of 1e-12 is far wider than the spacing of doubles near 0.5, so the two greens really
    // differ and a tolerant comparison would fail here.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(ZVyxColorTest, AssignmentClampsOutOfRangeSource)
{
    ZVyxColor source;
    source.mRed = 4.0; // written past the clamp through the public field
    ZVyxColor target(0, 0, 0, 0);
    target = source;
    EXPECT_EQ(target.mRed, 1.0);
    EXPECT_FALSE(source.IsValid());
    EXPECT_TRUE(target.IsValid());
}

TEST(ZVyxColorTest, NaNPassesUnchangedAndIsInvalid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ZVyxColor c(nan, 0.5, 0.5, 1.0);
    EXPECT_TRUE(std::isnan(c.mRed));
    EXPECT_FALSE(c.IsValid());
    // NaN is unequal to itself, so exact component comparison makes a colour holding one unequal
    // to itself too.
    EXPECT_FALSE(c == c);
}
