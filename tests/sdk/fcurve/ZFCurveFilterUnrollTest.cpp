// The unroll and gimbal filters, the rotation change ratio and the angle-curve unroll.
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/base/ZgeMatrix.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Keys at whole seconds with the triples given.
void FillRotation(ZFCurveNode& node, std::initializer_list<std::array<double, 3>> keys, double step = 1.0)
{
    // Counts triples, so key i lands at i * step seconds on all three axes and the curves stay in
    // step.
    int i = 0;
    for (const auto& k : keys)
    {
        for (int a = 0; a < 3; ++a)
            AddKey(Axis(node, a), i * step, static_cast<float>(k[a]), KFCURVE_INTERPOLATION_LINEAR);
        ++i;
    }
}

// Squared distance in degrees between key i and the one before it, summed over the axes: a move of
// (3, 4, 5) gives 50. It needs i of at least 1 and the same number of keys on each axis.
double SquaredStep(const ZFCurveNode& node, int i)
{
    double d = 0.0;
    for (int a = 0; a < 3; ++a)
    {
        double s = node.Get(a)->GetFCurve()->KeyGetValue(i) - node.Get(a)->GetFCurve()->KeyGetValue(i - 1);
        d += s * s;
    }
    return d;
}

// The orientation of a key, as a matrix.
void KeyMatrix(const ZFCurveNode& node, int i, double* m)
{
    double e[3];
    for (int a = 0; a < 3; ++a)
        e[a] = node.Get(a)->GetFCurve()->KeyGetValue(i);
    // Both matrices that are compared start as identity, so elements the conversion does not write
    // agree in any case.
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, e);
}
} // namespace

TEST(ZFCurveFilterUnrollTest, MovesKeysToTheNearestTriple)
{
    NodePtr node = RotationNode();
    FillRotation(*node, {{170, 0, 0}, {-170, 0, 0}, {-150, 0, 0}});
    ZFCurveFilterUnroll f;
    EXPECT_TRUE(f.Apply(*node, true));
    // -170 becomes 190, which is 20 away from 170 instead of 340. -150 is then measured against
    // the new 190, not the old -170, and becomes 210.
    EXPECT_EQ(Values(Axis(*node, 0)), (std::vector<double>{170, 190, 210}));
    EXPECT_EQ(Values(Axis(*node, 1)), (std::vector<double>{0, 0, 0}));
}

TEST(ZFCurveFilterUnrollTest, ContinuousKeysComeOutAsAPasteWouldLeaveThem)
{
    // Cubic keys with user, auto and break slopes, already continuous: the filter must leave the
    // curves exactly as pasting an unchanged copy over them does.
    NodePtr node = RotationNode();
    // The axis index is added to each value below. No axis moves by 180 or more between two keys,
    // so there is no turn to take out.
    const double values[][3] = {{10, 20, 30}, {40, -20, 170}, {70, 80, 179}, {100, 10, 175}};
    const int tangents[] = {KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_AUTO, KFCURVE_TANGEANT_BREAK,
                            KFCURVE_TANGEANT_AUTO};
    for (int i = 0; i < 4; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            ZFCurve& c = Axis(*node, a);
            ZTime t;
            t.SetSeconds(i);
            // The key is inserted first to get an index, then overwritten in full. The slopes
            // differ by key and by axis, so a mix-up between either shows.
            c.KeySet(c.KeyInsert(t), t, static_cast<float>(values[i][a] + a), KFCURVE_INTERPOLATION_CUBIC,
                     tangents[i], 0.5f * (i + 1), -0.25f * (a + 1));
        }
    }
    // Both clones are taken before the filter runs. The expected result is a paste and not the
    // original, because pasting may itself touch the keys.
    NodePtr pasted(node->Clone());
    NodePtr copy(node->Clone());
    // The span runs from minus to plus infinity, so every key is replaced.
    pasted->ReplaceSpan(copy.get(), ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE));
    ZFCurveFilterUnroll f;
    EXPECT_TRUE(f.Apply(*node, true));
    for (int a = 0; a < 3; ++a)
    {
        const ZFCurve& got = Axis(*node, a);
        const ZFCurve& want = Axis(*pasted, a);
        // Stops here on a mismatch, since the loop below indexes both curves with one count.
        ASSERT_EQ(got.KeyGetCount(), want.KeyGetCount());
        for (int i = 0; i < got.KeyGetCount(); ++i)
        {
            // The fields are compared one by one and without tolerance, slopes and the 16-bit data
            // included.
            const ZFCurveKey x = got.KeyGet(i), y = want.KeyGet(i);
            EXPECT_EQ(x.mTime.Get(), y.mTime.Get()) << a << " " << i;
            EXPECT_EQ(x.mValue, y.mValue) << a << " " << i;
            EXPECT_EQ(x.mFlags, y.mFlags) << a << " " << i;
            EXPECT_EQ(x.mData0, y.mData0) << a << " " << i;
            EXPECT_EQ(x.mData1, y.mData1) << a << " " << i;
            EXPECT_EQ(x.mData16[0], y.mData16[0]) << a << " " << i;
            EXPECT_EQ(x.mData16[1], y.mData16[1]) << a << " " << i;
        }
    }
}

TEST(ZFCurveFilterUnrollTest, ContinuousKeysInStepAreLookedAtWithoutACopy)
{
    // Already continuous, in step, over the whole curve: the keys stay as they are to the bit and
    // no memory in proportion to them is taken. A jump still unrolls.
    constexpr int kKeys = 5000;
    for (bool jump : {false, true})
    {
        NodePtr node = RotationNode();
        for (int a = 0; a < 3; ++a)
        {
            ZFCurve& c = Axis(*node, a);
            // Room for all keys is made before they are appended.
            ASSERT_TRUE(c.ResizeKeyBuffer(kKeys));
            for (int i = 0; i < kKeys; ++i)
            {
                // The sine moves by at most 0.6 degrees per key, so it is continuous. The jump
                // adds one full turn to X alone from key 4000 on.
                const float v = static_cast<float>(std::sin(i * 0.01 + a) * 60.0 + (jump && a == 0 && i >= 4000 ? 360.0 : 0.0));
                c.KeyAppendFast(ZTime(int64_t(i + 1) * 1539538600), v);
            }
        }
        // Cloned outside the counting scope below, so that its allocations are not taken for the
        // filter's.
        NodePtr before(node->Clone());
        ZFCurveFilterUnroll f;
        size_t largest = 0;
        {
            // Lives just for the call and the reading of the sizes, which must happen before the
            // scope ends.
            vyxtest::CountingHooks counting;
            EXPECT_TRUE(f.Apply(*node, true));
            for (size_t n : vyxtest::CountingHooks::sSizes)
                largest = std::max(largest, n);
        }
        if (!jump)
        {
            // The limit is the size of 1250 keys, a quarter of one axis, so a single block holding
            // a whole curve's keys would exceed it.
            EXPECT_LT(largest, kKeys * sizeof(ZFCurveKey) / 4);
            for (int a = 0; a < 3; ++a)
                for (int i = 0; i < kKeys; ++i)
                {
                    const ZFCurveKey x = Axis(*node, a).KeyGet(i), y = Axis(*before, a).KeyGet(i);
                    // Comparing bytes is stricter than ==, which would accept -0.0 in place of
                    // 0.0.
                    ASSERT_EQ(std::memcmp(&x.mValue, &y.mValue, sizeof x.mValue), 0) << a << " " << i;
                    ASSERT_EQ(x.mTime.Get(), y.mTime.Get()) << a << " " << i;
                    ASSERT_EQ(x.mFlags, y.mFlags) << a << " " << i;
                    ASSERT_EQ(std::memcmp(&x.mData0, &y.mData0, sizeof x.mData0), 0) << a << " " << i;
                    ASSERT_EQ(std::memcmp(&x.mData1, &y.mData1, sizeof x.mData1), 0) << a << " " << i;
                    ASSERT_EQ(std::memcmp(x.mData16, y.mData16, sizeof x.mData16), 0) << a << " " << i;
                }
        }
        else
        {
            // Key 4500 lies after the jump and must lose its 360 degrees. The tolerance covers the
            // low bits a float loses near that size.
            EXPECT_NEAR(Axis(*node, 0).KeyGetValue(4500), Axis(*before, 0).KeyGetValue(4500) - 360.0f, 1e-3);
        }
    }
}

TEST(ZFCurveFilterUnrollTest, FirstKeyIsMeasuredAgainstZero)
{
    NodePtr node = RotationNode();
    FillRotation(*node, {{400, 0, 0}, {410, 0, 0}});
    ZFCurveFilterUnroll f;
    EXPECT_TRUE(f.Apply(*node, true));
    // 400 is nearer to zero as 40. The second key is then measured against 40, where 410 becomes
    // 50, only 10 away.
    EXPECT_NEAR(Axis(*node, 0).KeyGetValue(0), 40.0, 1e-4);
    EXPECT_NEAR(Axis(*node, 0).KeyGetValue(1), 50.0, 1e-4);
}

TEST(ZFCurveFilterUnrollTest, CurveArrayFormAndRefusals)
{
    CurvePtr x = CurveOf({170, -170, -150});
    CurvePtr y = CurveOf({0, 0, 0});
    CurvePtr z = CurveOf({0, 0, 0});
    // The position in the array decides the axis, in the order X, Y, Z.
    ZFCurve* curves[] = {x.get(), y.get(), z.get()};
    ZFCurveFilterUnroll f;
    EXPECT_TRUE(f.Apply(curves, 3));
    EXPECT_EQ(Values(*x), (std::vector<double>{170, 190, 210}));

    // The count alone is enough for a refusal, even though each curve has keys. The filter is
    // reused through this test, so each code read is that of the latest failure.
    EXPECT_FALSE(f.Apply(curves, 2));
    EXPECT_EQ(f.GetLastErrorCode(), 2);
    EXPECT_STREQ(f.GetLastErrorText(), "Unroll Filter, Works only on rotation CurveNodes.");
    // A single curve is refused whatever it holds, since a rotation needs three.
    EXPECT_FALSE(f.Apply(*x));
    EXPECT_EQ(f.GetLastErrorCode(), 2);

    NodePtr two = RotationNode();
    // Removing Z leaves a node that is still of the rotation layer type but has just two children.
    two->Delete(2);
    EXPECT_FALSE(f.Apply(*two, true));
    EXPECT_EQ(f.GetLastErrorCode(), 2);

    // The shape is right here and only the keys are missing, which has its own code, 0 instead of
    // 2.
    NodePtr empty = RotationNode();
    EXPECT_FALSE(f.Apply(*empty, true));
    EXPECT_EQ(f.GetLastErrorCode(), 0);
    EXPECT_STREQ(f.GetLastErrorText(), "Unroll Filter, No key to be filtered.");

    NodePtr plain = RotationNode();
    // Three children with keys are not enough: without the rotation layer type the node is refused
    // and its values stay as they were.
    plain->SetLayerType(KFCL_NOLAYER);
    FillRotation(*plain, {{170, 0, 0}, {-170, 0, 0}});
    EXPECT_FALSE(f.Apply(*plain, true));
    EXPECT_EQ(Axis(*plain, 0).KeyGetValue(1), -170.0f);
}

TEST(ZFCurveFilterUnrollTest, FlippedSolutionKeepsTheOrientation)
{
    // (-170, 80, -160) is (10, 100, 20) flipped: measured against zero the first key flips, and
    // the second, already the flipped triple, stays.
    NodePtr node = RotationNode();
    // Adding 180 to X and Z and replacing Y by 180 - Y gives the same orientation: (-170 + 180,
    // 180 - 80, -160 + 180) is (10, 100, 20). Its squared distance from zero is 10500 against
    // 60900, so the flipped triple wins. The third key flips for the same reason, measured against
    // the second.
    FillRotation(*node, {{-170, 80, -160}, {10, 100, 20}, {-170, 80, -160}});
    ZFCurveFilterUnroll f;
    EXPECT_TRUE(f.Apply(*node, true));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Axis(*node, 0).KeyGetValue(i), 10.0, 1e-3) << i;
        EXPECT_NEAR(Axis(*node, 1).KeyGetValue(i), 100.0, 1e-3) << i;
        EXPECT_NEAR(Axis(*node, 2).KeyGetValue(i), 20.0, 1e-3) << i;
    }
}

TEST(ZFCurveFilterUnrollTest, RotationChangeRatio)
{
    const double a[3] = {0, 0, 0};
    const double b[3] = {0, 0, 90};
    // A quarter turn about one axis: the angles travel exactly as far as the orientation does, so
    // the ratio is 1.
    EXPECT_NEAR(ZgeRotationChangeRatio(a, b), 1.0, 1e-6);
    const double c[3] = {180, 180, 180};
    // The same orientation reached through a long way: the ratio is close to 0.
    EXPECT_LT(ZgeRotationChangeRatio(a, c), 1e-6);
    // Equal triples have no travel to divide by, and the function answers with the fixed value
    // 100.
    EXPECT_DOUBLE_EQ(ZgeRotationChangeRatio(a, a), 100.0);
    // The bound itself still counts as equal. 1.25 and 0.25 are exact in binary, so the comparison
    // is not blurred by rounding.
    EXPECT_TRUE(ZgeNearlyEqual(1.0, 1.25, 0.25));
    EXPECT_FALSE(ZgeNearlyEqual(1.0, 1.26, 0.25));
}

TEST(ZFCurveFilterUnrollTest, AngleCurveUnroll)
{
    struct Case
    {
        std::initializer_list<double> in;
        std::vector<double> out;
    };
    // In the first row 10 becomes 370, 20 away from 350 instead of 340. A difference of exactly
    // 180 is left alone. In the last row 170 stays, being 40 away from 210. The first key never
    // moves here, unlike in the filter, which measures it against zero.
    const Case cases[] = {
        {{350, 10}, {350, 370}},
        {{10, 350}, {10, -10}},
        {{0, 180}, {0, 180}},
        {{170, -170, -150, 170}, {170, 190, 210, 170}},
    };
    for (const Case& k : cases)
    {
        CurvePtr c = CurveOf(k.in);
        ZFCurveUnrollAngles(*c);
        EXPECT_EQ(Values(*c), k.out);
    }
}

TEST(ZFCurveFilterGimbleTest, InsertsKeysUntilEveryStepIsSmall)
{
    NodePtr node = RotationNode();
    FillRotation(*node, {{0, 0, 0}, {0, 0, 180}});
    ZFCurveFilterGimbleKiller f;
    // Key sync is on by default, so the checks below may use one index for all three curves.
    EXPECT_TRUE(f.GetKeySync());
    EXPECT_TRUE(f.Apply(*node, true));
    const ZFCurve& x = Axis(*node, 0);
    const int n = x.KeyGetCount();
    EXPECT_GT(n, 2);
    for (int i = 1; i < n; ++i)
    {
        // The square root of 75 is about 8.66 degrees. Turning Z alone by 180 therefore takes at
        // least 21 steps where there was one.
        EXPECT_LT(SquaredStep(*node, i), 75.0) << i;
        EXPECT_LT(x.KeyGetTime(i - 1), x.KeyGetTime(i));
    }
    // New keys go between the old ones; the two end times must not move.
    EXPECT_EQ(x.KeyGetTime(0).Get(), 0);
    EXPECT_EQ(x.KeyGetTime(n - 1).Get(), Sec(1).Get());
    // The last key is the same orientation as the original one.
    double last[16], wanted[16];
    // Orientations are compared instead of angles, because the filter may end on a different
    // triple that means the same rotation.
    KeyMatrix(*node, n - 1, last);
    ZgeMatrixSetIdentity(wanted);
    ZgeEulerToMatrix(wanted, 0, 0, 180);
    // Zero means that the matrices agree within the tolerance.
    EXPECT_EQ(ZgeMatrixCompare(last, wanted, 1e-4), 0);
}

TEST(ZFCurveFilterGimbleTest, CloseKeysAreNotSplit)
{
    NodePtr node = RotationNode();
    // The keys are half a millisecond apart. Even a jump of 170 degrees is then left without new
    // keys, and the call still succeeds.
    FillRotation(*node, {{0, 0, 0}, {0, 0, 170}}, 1.0 / 2000.0);
    ZFCurveFilterGimbleKiller f;
    EXPECT_TRUE(f.Apply(*node, true));
    EXPECT_EQ(Axis(*node, 0).KeyGetCount(), 2);
}

TEST(ZFCurveFilterGimbleTest, Refusals)
{
    ZFCurveFilterGimbleKiller f;
    NodePtr two = RotationNode();
    // The child count has its own code, 2, and a wrong layer type has 3, so a caller can tell the
    // two apart.
    two->Delete(2);
    EXPECT_FALSE(f.Apply(*two, true));
    EXPECT_EQ(f.GetLastErrorCode(), 2);
    EXPECT_STREQ(f.GetLastErrorText(), "Gimble Killer. ioCurveNode does not have 3 childs.");
    NodePtr plain = RotationNode();
    plain->SetLayerType(KFCL_NOLAYER);
    EXPECT_FALSE(f.Apply(*plain, true));
    EXPECT_EQ(f.GetLastErrorCode(), 3);
    EXPECT_STREQ(f.GetLastErrorText(), "Gimble Killer. Not a Rotation node!");
    NodePtr empty = RotationNode();
    EXPECT_FALSE(f.Apply(*empty, true));
    EXPECT_EQ(f.GetLastErrorCode(), 0);
    CurvePtr c = CurveOf({1, 2});
    EXPECT_FALSE(f.Apply(*c));
    EXPECT_STREQ(f.GetLastErrorText(), "Not 3 curve");
    // The same curve twice will do, because the count is refused whatever the curves are.
    ZFCurve* curves[] = {c.get(), c.get()};
    EXPECT_FALSE(f.Apply(curves, 2));
    EXPECT_STREQ(f.GetLastErrorText(), "Need 3 ZFCurve to apply a gimble killer filter.");
}

TEST(ZFCurveFilterGimbleTest, CurveArrayForm)
{
    CurvePtr x = CurveOf({0, 0});
    CurvePtr y = CurveOf({0, 0});
    CurvePtr z = CurveOf({0, 100});
    ZFCurve* curves[] = {x.get(), y.get(), z.get()};
    ZFCurveFilterGimbleKiller f;
    EXPECT_TRUE(f.Apply(curves, 3));
    EXPECT_GT(z->KeyGetCount(), 2);
    // X is flat and needs no keys of its own. It gets one wherever Z does, so the counts stay
    // equal.
    EXPECT_EQ(x->KeyGetCount(), z->KeyGetCount());
}
