/*
 * Checks the vector types and the plain array functions beside them by comparing results with
 * small hand-computed numbers. ZgeTVector holds four doubles, and most of the checks on it settle
 * whether an operation reads, changes or keeps the fourth one, w. ZgeVector2 and the colour
 * vectors follow, then the functions that take raw double arrays. The last test puts both vector
 * types into ZDynamicArrayTemplate, whose searches depend on each type's own equality: tolerant
 * for ZgeTVector, exact for ZgeVector2.
 */
#include "sdk/base/ZgeVector.h"
#include "sdk/base/ZDynamicArrayTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZgeTVector, ConstructionSetsW)
{
    const ZgeTVector zero;
    const ZgeTVector three(1, 2, 3);
    const double raw[3] = {4, 5, 6};
    const ZgeTVector fromRaw(raw);
    // The default constructor leaves w at 0, while building from three numbers or from a pointer
    // to three doubles sets it to 1.
    EXPECT_EQ(zero[3], 0.0);
    EXPECT_EQ(three[3], 1.0);
    EXPECT_EQ(fromRaw[0], 4.0);
    EXPECT_EQ(fromRaw[3], 1.0);
    ZgeTVector v(9, 9, 9, 7);
    v.CopyXYZ(three);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[3], 7.0);
}

TEST(ZgeTVector, EqualityUsesXYZWithinTolerance)
{
    const ZgeTVector a(1, 2, 3, 7);
    // An offset of 5e-7 still counts as equal and 2e-6 does not, so the tolerance lies between
    // them. The w values 7 and 0 differ here without affecting the result.
    EXPECT_TRUE(a == ZgeTVector(1 + 5e-7, 2, 3, 0));
    EXPECT_FALSE(a == ZgeTVector(1 + 2e-6, 2, 3, 7));
    EXPECT_TRUE(a != ZgeTVector(1 + 2e-6, 2, 3, 7));
}

TEST(ZgeTVector, ComponentOperatorsCarryW)
{
    const ZgeTVector a(1, 2, 3, 4);
    const ZgeTVector neg = -a;
    EXPECT_EQ(neg[0], -1.0);
    EXPECT_EQ(neg[3], -4.0);
    double raw[3];
    ZgeVectorNegate(raw, a.mData);
    EXPECT_EQ(raw[2], -3.0);
    ZgeTVector copy = a;
    // Source and destination are the same array, so the function has to work in place.
    ZgeVectorNegate(copy.mData, copy.mData);
    EXPECT_EQ(copy[3], 4.0); // the plain negation leaves w alone

    const ZgeTVector sum = a + ZgeTVector(1, 1, 1, 1);
    EXPECT_EQ(sum[3], 5.0);
    const ZgeTVector half = a / 2.0;
    EXPECT_EQ(half[1], 1.0);
    EXPECT_EQ(half[3], 2.0);
    ZgeTVector prod = a;
    prod.MultiplyComponents(ZgeTVector(2, 3, 4, 5));
    EXPECT_EQ(prod[2], 12.0);
    EXPECT_EQ(prod[3], 20.0);
}

TEST(ZgeTVector, Geometry)
{
    const ZgeTVector c = ZgeTVector(1, 0, 0, 0).CrossProduct(ZgeTVector(0, 1, 0, 0));
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[2], 1.0);
    // Both operands have w 0, yet the product comes back with w 1.
    EXPECT_EQ(c[3], 1.0);
    const ZgeTVector v(3, 4, 0, 100);
    EXPECT_DOUBLE_EQ(v.Length(), 5.0);
    EXPECT_DOUBLE_EQ(v.SquareLength(), 25.0);
    // 3*1 + 4*1 + 0*1 = 7. If w took part, 100*100 would be added.
    EXPECT_DOUBLE_EQ(v.DotProduct(ZgeTVector(1, 1, 1, 100)), 7.0);
    EXPECT_DOUBLE_EQ(v.Distance(ZgeTVector(0, 0, 0, -5)), 5.0);

    ZgeTVector zero(0, 0, 0, 5);
    // A vector of length zero has no direction. Normalize leaves all four components as they were
    // instead of dividing by zero.
    zero.Normalize();
    EXPECT_EQ(zero[0], 0.0);
    EXPECT_EQ(zero[1], 0.0);
    EXPECT_EQ(zero[2], 0.0);
    EXPECT_EQ(zero[3], 5.0);
    ZgeTVector n(0, 3, 4, 9);
    n.Normalize();
    // The length is sqrt(0 + 9 + 16) = 5, giving 3/5 and 4/5. The 9 in w is neither measured nor
    // scaled.
    EXPECT_DOUBLE_EQ(n[1], 0.6);
    EXPECT_DOUBLE_EQ(n[2], 0.8);
    EXPECT_EQ(n[3], 9.0);
}

TEST(ZgeVectorCompare, ToleranceCases)
{
    struct Case
    {
        double a[3], b[3], tolerance;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.25, 0, 0}, 0.25, 0}, // the bound is inclusive
        {{0, 0, 0}, {0.5, 0, 0}, 0.25, 1},
        {{1, 2, 3}, {1, 2, 3}, -1.0, 1},      // a negative tolerance: always different
        {{1, 2, 3}, {1, 2, 3}, 0.0, 0},       // byte comparison
        {{0.0, 0, 0}, {-0.0, 0, 0}, 0.0, -1}, // bytes of +0 and -0 differ (sign byte last)
        {{0, 0, 0}, {0, 0, 1e-300}, 1e-6, 0},
    };
    for (const Case& c : cases)
    {
        const int r = ZgeVectorCompare(c.a, c.b, c.tolerance);
        // For unequal vectors the check is just that the result is not 0, so the 1 and -1 in the
        // table do not pin down a sign.
        if (c.expected == 0)
            EXPECT_EQ(r, 0) << c.tolerance;
        else
            EXPECT_NE(r, 0) << c.tolerance;
    }
    // Tolerance 0 orders like memcmp and is antisymmetric.
    const double a[3] = {0.0, 0, 0}, b[3] = {-0.0, 0, 0};
    EXPECT_EQ(ZgeVectorCompare(a, b, 0.0), -ZgeVectorCompare(b, a, 0.0));
}

TEST(ZgeVector2, ExactEqualityAndNormalize)
{
    // In binary doubles 0.1 + 0.2 is slightly above 0.3, which an exact comparison notices.
    EXPECT_FALSE(ZgeVector2(0.1 + 0.2, 0) == ZgeVector2(0.3, 0));
    EXPECT_TRUE(ZgeVector2(0.5, 2) == ZgeVector2(0.5, 2));
    ZgeVector2 z;
    z.Normalize();
    // Unlike ZgeTVector, a default ZgeVector2 does not survive Normalize with finite components,
    // so callers must rule out zero length first.
    EXPECT_FALSE(std::isfinite(z[0]));
    ZgeVector2 v(3, 4);
    EXPECT_DOUBLE_EQ(v.Length(), 5.0);
    v.Normalize();
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    // Both operators work by component: (1*3 - 1, 2*4 - 1) = (2, 7).
    const ZgeVector2 w = ZgeVector2(1, 2) * ZgeVector2(3, 4) - 1.0;
    EXPECT_EQ(w, ZgeVector2(2, 7));
}

TEST(ZgeRGBVector, AssignmentKeepsFourthDouble)
{
    ZgeRGBVector c;
    EXPECT_EQ(c[3], 1.0);
    ZgeRGBVector other(0.1, 0.2, 0.3);
    other[3] = 42.0;
    c = other;
    EXPECT_EQ(c[2], 0.3);
    // Assignment copies the three colour values and not the fourth double, so c keeps its own 1.0
    // and not the 42.0 of the source.
    EXPECT_EQ(c[3], 1.0);
    const ZgeRGBAVector rgba;
    EXPECT_EQ(rgba[3], 0.0);
}

TEST(ZgeVectorFunctions, ArrayHelpers)
{
    double a[4] = {1, 2, 3, 4}, b[4] = {1, 1, 1, 1}, out[4];
    // The return value points just past the last element written.
    EXPECT_EQ(ZgeArraySubtract(out, a, b, 4), out + 4);
    EXPECT_EQ(out[3], 3.0);
    EXPECT_DOUBLE_EQ(ZgeArraySquareSum(a, 4), 30.0);
    EXPECT_DOUBLE_EQ(ZgeLength4(a), std::sqrt(30.0));
    double overlap[5] = {1, 2, 3, 4, 5};
    // The ranges overlap by three elements. A simple forward loop would spread the first 1 over
    // the rest and leave 1 in overlap[4].
    ZgeArrayCopy(overlap + 1, overlap, 4);
    EXPECT_EQ(overlap[4], 4.0);
    ZgeVectorNormalize4(a, a);
    EXPECT_NEAR(ZgeLength4(a), 1.0, 1e-15);
    double zero[3] = {0, 0, 0}, n[3] = {7, 7, 7};
    ZgeVectorNormalize(n, zero);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(ZgeMin(1.0, 2.0), 1.0);
    EXPECT_EQ(ZgeMinInt(5, -2), -2);
}

TEST(ZgeVectorRotationBetween, Cases)
{
    struct Case
    {
        ZgeTVector p0, p1, p2;
        double expected[3];
    };
    // p0 is the corner, and the angles in degrees turn the ray towards p1 onto the ray towards p2.
    // From the x axis to the y axis that is 90 about z.
    const Case cases[] = {
        {ZgeTVector(1, 1, 1), ZgeTVector(2, 1, 1), ZgeTVector(5, 1, 1), {0, 0, 0}},    // same ray
        {ZgeTVector(1, 1, 1), ZgeTVector(2, 1, 1), ZgeTVector(-5, 1, 1), {180, 0, 0}}, // opposite
        {ZgeTVector(0, 0, 0), ZgeTVector(1, 0, 0), ZgeTVector(0, 1, 0), {0, 0, 90}},
        {ZgeTVector(0, 0, 0), ZgeTVector(0, 1, 0), ZgeTVector(0, 0, 1), {90, 0, 0}},
    };
    for (const Case& c : cases)
    {
        ZgeTVector out(9, 9, 9, 42);
        EXPECT_TRUE(ZgeVectorRotationBetween(c.p0, c.p1, c.p2, out));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-9) << i;
        EXPECT_EQ(out[3], 42.0);
    }
}

TEST(ZgeVectorArrays, SearchUsesTheValueEquality)
{
    static_assert(std::is_trivially_copyable_v<ZgeTVector>);
    static_assert(std::is_trivially_copyable_v<ZgeVector2>);
    // Four and two doubles of 8 bytes, with no room for padding or a virtual table pointer.
    static_assert(sizeof(ZgeTVector) == 32 && sizeof(ZgeVector2) == 16);

    ZDynamicArrayTemplate<ZgeTVector> vectors;
    vectors.Add(ZgeTVector(1, 1, 1, 0));
    // The stored vector is within tolerance, so nothing is added and its index 0 is returned. An
    // absent value is appended and its new index returned, as two lines below.
    EXPECT_EQ(vectors.AddIfAbsent(ZgeTVector(1, 1, 1 + 5e-7, 9)), 0);
    EXPECT_EQ(vectors.GetCount(), 1);
    EXPECT_EQ(vectors.AddIfAbsent(ZgeTVector(1, 1, 1 + 2e-6, 0)), 1);
    vectors.Add(ZgeTVector(1, 1, 1, 5));
    // The search starts after index 0 and passes index 1, which is 2e-6 away, to reach index 2.
    // Searching back from 2 passes it again.
    EXPECT_EQ(vectors.FindNext(0, ZgeTVector(1, 1, 1, 0)), 2);
    EXPECT_EQ(vectors.FindPrevious(2, ZgeTVector(1, 1, 1, 0)), 0);
    EXPECT_TRUE(vectors.RemoveValue(ZgeTVector(1, 1, 1 + 2e-6, 3)));
    EXPECT_EQ(vectors.GetCount(), 2);

    ZDynamicArrayTemplate<ZgeVector2> uvs;
    uvs.Add(ZgeVector2(1, 1));
    EXPECT_EQ(uvs.AddIfAbsent(ZgeVector2(1, 1 + 5e-7)), 1); // exact comparison: appended
    EXPECT_EQ(uvs.AddIfAbsent(ZgeVector2(1, 1)), 0);
    EXPECT_FALSE(uvs.RemoveValue(ZgeVector2(2, 2)));
}
