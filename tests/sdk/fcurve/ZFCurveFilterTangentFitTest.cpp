// Tangent fitting against a reference curve and the rotation filter chosen by the setting.
#include "sdk/fcurve/ZFCurveFilterTangentFit.h"
#include "sdk/fcurve/ZFCurveTangent.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
// A reference of slope 2 up to 1 s and slope -1 after it.
CurvePtr Reference()
{
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*c, 1, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
    // Falls from 2 to 0 over two seconds, which gives the slope of -1; the rise before it covers 2
    // units in one second.
    AddKey(*c, 3, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    return c;
}

// Restores the global rotation filter setting when it goes out of scope, also when a failed
// assertion leaves the test early. Without it, the last setting tried would leak into other tests.
struct RotationFilterSetting
{
    int saved = GetRotationFilter();
    ~RotationFilterSetting() { SetRotationFilter(saved); }
};
} // namespace

TEST(ZFCurveFilterTangentFitTest, FitsBothSlopesOfAMiddleKey)
{
    CurvePtr ref = Reference();
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f);
    AddKey(*c, 1, 2.0f);
    AddKey(*c, 3, 0.0f);
    FitKeyTangentsToCurve(c.get(), 1, ref.get(), Sec(0.1), 0.01);
    // The reference has a corner here, with slope 2 before it and -1 after it. One shared tangent
    // cannot follow both, so the auto key turns into a break key.
    EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_BREAK);
    EXPECT_NEAR(c->KeyGetLeftDerivative(1), 2.0, 1e-4);
    EXPECT_NEAR(c->KeyGetRightDerivative(1), -1.0, 1e-4);
}

TEST(ZFCurveFilterTangentFitTest, EndKeysFitOneSide)
{
    CurvePtr ref = Reference();
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f);
    // This key is at 1 where the reference is at 2, so the curve departs from the reference in the
    // segments next to both end keys.
    AddKey(*c, 1, 1.0f);
    AddKey(*c, 3, 0.0f);
    FitKeyTangentsToCurve(c.get(), 0, ref.get(), Sec(0.1), 0.01);
    EXPECT_EQ(c->KeyGetTangentMode(0), KFCURVE_TANGEANT_BREAK);
    // The first key has a segment only on its right and the last key only on its left, so each is
    // fitted to the slope on that side.
    EXPECT_NEAR(c->KeyGetRightDerivative(0), 2.0, 1e-4);
    FitKeyTangentsToCurve(c.get(), 2, ref.get(), Sec(0.1), 0.01);
    EXPECT_EQ(c->KeyGetTangentMode(2), KFCURVE_TANGEANT_BREAK);
    EXPECT_NEAR(c->KeyGetLeftDerivative(2), -1.0, 1e-4);
}

TEST(ZFCurveFilterTangentFitTest, MatchingOrBadInputsChangeNothing)
{
    CurvePtr ref = Reference();
    CurvePtr same = Reference();
    // The two curves already agree, so the key must stay linear and is not turned into a break
    // key.
    FitKeyTangentsToCurve(same.get(), 1, ref.get(), Sec(0.1), 0.01);
    EXPECT_EQ(same->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(same->KeyGetTangentMode(1), ref->KeyGetTangentMode(1));

    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f);
    AddKey(*c, 1, 2.0f);
    AddKey(*c, 3, 0.0f);
    // A zero or negative step could never walk along a segment to its end, so the call has to
    // leave the key alone.
    for (ZTime step : {ZTime(0), Sec(-0.1)})
    {
        FitKeyTangentsToCurve(c.get(), 1, ref.get(), step, 0.01);
        EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
    }
    // A null curve on either side is accepted and has no effect.
    FitKeyTangentsToCurve(c.get(), 1, nullptr, Sec(0.1), 0.01);
    FitKeyTangentsToCurve(nullptr, 1, ref.get(), Sec(0.1), 0.01);
    EXPECT_EQ(c->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
}

TEST(ZFCurveFilterTangentFitTest, InsertAndFit)
{
    CurvePtr ref = Reference();
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f);
    AddKey(*c, 3, 0.0f);
    // The new key lands between the two existing ones and becomes index 1, the index read below.
    InsertKeyAndFitTangents(c.get(), Sec(1), 2.0, ref.get(), true, Sec(0.1), 0.01);
    ASSERT_EQ(c->KeyGetCount(), 3);
    EXPECT_FLOAT_EQ(c->KeyGetValue(1), 2.0f);
    EXPECT_NEAR(c->KeyGetLeftDerivative(1), 2.0, 1e-4);
    // The value comes from the argument, not from the reference, which is at 1 here. This time
    // only the key's place and value are checked.
    InsertKeyAndFitTangents(c.get(), Sec(2), 5.0, ref.get(), false, Sec(0.1), 0.01);
    ASSERT_EQ(c->KeyGetCount(), 4);
    EXPECT_FLOAT_EQ(c->KeyGetValue(2), 5.0f);
}

TEST(ZFCurveFilterTangentFitTest, FitsTreesAtTheSamePlaces)
{
    NodePtr node = RotationNode();
    NodePtr ref = RotationNode();
    for (int k = 0; k < 3; ++k)
    {
        AddKey(Axis(*node, k), 0, 0.0f);
        AddKey(Axis(*node, k), 1, 2.0f);
        AddKey(Axis(*node, k), 3, 0.0f);
        // The temporary reference curve lives until the end of this statement, long enough to be
        // copied into the axis.
        Axis(*ref, k).CopyFrom(*Reference(), true);
    }
    FitNodeTangentsToNode(node.get(), ref.get(), Sec(0.1), 0.01);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Axis(*node, k).KeyGetTangentMode(1), KFCURVE_TANGEANT_BREAK) << k;

    NodePtr other = RotationNode();
    AddKey(Axis(*other, 0), 0, 0.0f);
    AddKey(Axis(*other, 0), 1, 2.0f);
    AddKey(Axis(*other, 0), 3, 0.0f);
    // With one child fewer the trees no longer match. Nothing is fitted then, not even the first
    // axis, which still has its counterpart.
    ref->Delete(2);
    FitNodeTangentsToNode(other.get(), ref.get(), Sec(0.1), 0.01);
    EXPECT_EQ(Axis(*other, 0).KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
}

TEST(ZFCurveFilterTangentFitTest, RotationFilterBySetting)
{
    // Must be created before the first SetRotationFilter call, because it stores the value found
    // at that moment.
    RotationFilterSetting guard;
    struct Case
    {
        int setting;
        int keyCount;
        double second;
    };
    // 0 and 3: nothing; 1: gimbal (adds keys); 2: unroll.
    const Case cases[] = {{0, 2, -170}, {3, 2, -170}, {1, -1, 0}, {2, 2, 190}};
    for (const Case& k : cases)
    {
        SetRotationFilter(k.setting);
        // The filters change keys in place, so each setting starts from a new tree.
        NodePtr node = RotationNode();
        AddKey(Axis(*node, 0), 0, 170.0f, KFCURVE_INTERPOLATION_LINEAR);
        AddKey(Axis(*node, 0), 1, -170.0f, KFCURVE_INTERPOLATION_LINEAR);
        for (int a = 1; a < 3; ++a)
        {
            AddKey(Axis(*node, a), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
            AddKey(Axis(*node, a), 1, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
        }
        ApplyRotationFilter(node.get(), ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE));
        const ZFCurve& x = Axis(*node, 0);
        if (k.keyCount >= 0)
        {
            EXPECT_EQ(x.KeyGetCount(), k.keyCount) << k.setting;
            EXPECT_NEAR(x.KeyGetValue(1), k.second, 1e-4) << k.setting;
        }
        else
        {
            // The gimbal filter must add keys, but how many is left open. The motion still has to
            // end at 190, the continuous equivalent of -170.
            EXPECT_GT(x.KeyGetCount(), 2) << k.setting;
            EXPECT_NEAR(x.KeyGetValue(x.KeyGetCount() - 1), 190.0, 1e-3);
        }
    }
}
