// Slopes of every tangent mode, auto parameters, TCB fitting and curve evaluation.
#include "FCurveTestUtil.h"

#include "sdk/fcurve/ZFCurveInternal.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "tests/support/RegisterWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace fctest;

namespace
{
// Keys (0 s, 0) and (1 s, 10).
void MakeTwoKeys(ZFCurve& c, int interpolation)
{
    int mode = interpolation == KFCURVE_INTERPOLATION_CUBIC ? KFCURVE_TANGEANT_AUTO : 0;
    AddKey(c, 0, 0, interpolation, mode);
    AddKey(c, 1, 10, interpolation, mode);
}

// Keys at 0, 1, 2 s with values 0, 1, 4: secants 1 and 3 around key 1.
void MakeSecants13(ZFCurve& c, int tangentMode = KFCURVE_TANGEANT_AUTO)
{
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, tangentMode);
    AddKey(c, 1, 1, KFCURVE_INTERPOLATION_CUBIC, tangentMode);
    AddKey(c, 2, 4, KFCURVE_INTERPOLATION_CUBIC, tangentMode);
}
} // namespace

TEST(ZFCurveTangentTest, AutoParametersGiveTheDocumentedSlopes)
{
    struct Case
    {
        double x, left, right;
    } cases[] = {
        {0, 2, 2}, {100, 1, 3}, {-100, 3, 1}, {500, -3, 7}, {-500, 7, -3},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(AutoLeftDerivative(c.x, 1, 3), c.left, 1e-12) << c.x;
        EXPECT_NEAR(AutoRightDerivative(c.x, 1, 3), c.right, 1e-12) << c.x;
    }
    // The quadratic branch: (-500 * 0.01 * 3 + 700 * 0.01 * 1) * 0.5 + 0.04 * -1000.
    EXPECT_NEAR(AutoLeftDerivative(600, 1, 3), -44.0, 1e-9);
    EXPECT_NEAR(AutoRightDerivative(600, 1, 3), ((-500 * 0.01 * 1) + 700 * 0.01 * 3) * 0.5 + 40, 1e-9);
    // Equal secants: the right side's signs follow R >= L.
    EXPECT_NEAR(AutoRightDerivative(600, 2, 2), 2 + 40, 1e-9);
    EXPECT_NEAR(AutoRightDerivative(-600, 2, 2), 2 - 40, 1e-9);
}

TEST(ZFCurveTangentTest, ParameterSlopeParameterRoundTrip)
{
    const double secants[][2] = {{1, 3}, {3, 1}, {-2, 0.5}};
    for (const auto& s : secants)
    {
        for (double x = -2000; x <= 2000; x += 12.5)
        {
            double left = AutoLeftDerivative(x, s[0], s[1]);
            double right = AutoRightDerivative(x, s[0], s[1]);
            EXPECT_NEAR(AutoLeftParameter(left, s[0], s[1]), x, 1e-6 * (1 + std::fabs(x))) << x;
            EXPECT_NEAR(AutoRightParameter(right, s[0], s[1]), x, 1e-6 * (1 + std::fabs(x))) << x;
        }
    }
    // Equal secants: the linear part is flat, so only the quadratic branches move the slope.
    EXPECT_EQ(AutoLeftParameter(2, 2, 2), 0.0);
    EXPECT_NEAR(AutoLeftDerivative(AutoLeftParameter(5, 2, 2), 2, 2), 5.0, 1e-9);
}

TEST(ZFCurveTangentTest, KeySecantsAndAutoSlopes)
{
    ZFCurve c;
    MakeSecants13(c);
    double l, r;
    ComputeKeySecants(c, 1, l, r);
    EXPECT_DOUBLE_EQ(l, 1);
    EXPECT_DOUBLE_EQ(r, 3);
    ComputeKeySecants(c, 0, l, r);
    EXPECT_DOUBLE_EQ(l, 1);
    ComputeKeySecants(c, 2, l, r);
    EXPECT_DOUBLE_EQ(r, 3);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 2.0f);
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), 2.0f);
    c.KeySetRightAuto(1, 100);
    c.KeySetLeftAuto(1, 100);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 1.0f);
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), 3.0f);
    // The last key's right slope is its left slope.
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(2), c.KeyGetLeftDerivative(2));
}

TEST(ZFCurveTangentTest, ClampedKeyBetweenEqualNeighboursIsFlat)
{
    ZFCurve c;
    AddKey(c, 0, 5);
    AddKey(c, 1, 8, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP);
    AddKey(c, 2, 5.00005f);
    EXPECT_NE(c.KeyGetLeftDerivative(1), 0.0f); // not equal neighbours of key 1 itself
    c.KeySetValue(1, 5.00002f);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_EQ(c.KeyGetRightDerivative(1), 0.0f);
    bool lf, rf;
    c.KeyGetFlatSides(1, lf, rf);
    EXPECT_TRUE(lf && rf);
    // Without the clamp bit the slopes follow the secants.
    c.KeySetTangentMode(1, KFCURVE_TANGEANT_AUTO);
    c.KeySetValue(1, 6.0f);
    EXPECT_NE(c.KeyGetRightDerivative(1), 0.0f);
}

TEST(ZFCurveTangentTest, TcbSlopesMatchHandValues)
{
    ZFCurve c;
    c.KeySetTCB(0, Sec(0), 0, 0.0f, 0.0f, 0.0f);
    c.KeySetTCB(1, Sec(1), 1, 0.5f, 0.2f, -0.3f);
    c.KeySetTCB(2, Sec(2), 4, 0.1f, 0.0f, 0.5f);
    // dp = 1, dn = 3 around key 1.
    EXPECT_NEAR(c.KeyGetRightDerivative(1), (0.7 * 1.2 * 1 + 1.3 * 0.8 * 3) * 0.5 * 0.5, 1e-5);
    EXPECT_NEAR(c.KeyGetLeftDerivative(1), (0.7 * 0.8 * 1 + 1.3 * 1.2 * 3) * 0.5 * 0.5, 1e-5);
    EXPECT_NEAR(c.KeyGetRightDerivative(0), 1.0, 1e-6);
    EXPECT_NEAR(c.KeyGetLeftDerivative(2), 3 * 1.5 * 1.0 * 0.9, 1e-5);
    double t = 0.5, cont = 0, bias = 0;
    ComputeTcbFromDerivatives(c, 1, 1.31, 0.99, t, cont, bias);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(cont, 0.2, 1e-9);
    EXPECT_NEAR(bias, -0.3, 1e-9);
    SetTcbLeftEqualsRight(true);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), c.KeyGetRightDerivative(1));
    SetTcbLeftEqualsRight(false);
}

TEST(ZFCurveTangentTest, SettingsHaveTheirDefaults)
{
    EXPECT_EQ(GetLayerMergePeriod().Get(), 1539538600);
    EXPECT_EQ(GetRotationFilter(), 2);
    EXPECT_DOUBLE_EQ(GetUnrollFilterPrecision(), 0.25);
    EXPECT_FALSE(GetUnrollFilterPrecisionTest());
    EXPECT_TRUE(GetUseConstantKeyReducer());
    EXPECT_FALSE(GetTcbLeftEqualsRight());
    EXPECT_DOUBLE_EQ(GetCurveSettingDouble(0), 240.0);
    EXPECT_FALSE(GetCurveSettingBool(4));
}

TEST(ZFCurveEvaluateTest, KeyFindGivesFractionalIndicesAndHints)
{
    ZFCurve c;
    MakeTwoKeys(c, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(c, 3, 0, KFCURVE_INTERPOLATION_LINEAR);
    int hint = 0;
    EXPECT_EQ(c.KeyFind(Sec(1), &hint), 1.0); // reached as the end of segment 0
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(c.KeyFind(Sec(1)), 1.0);
    EXPECT_EQ(c.KeyFind(Sec(1), &hint), 1.0);
    EXPECT_DOUBLE_EQ(c.KeyFind(Sec(2), &hint), 1.5);
    EXPECT_EQ(c.KeyFind(Sec(5), &hint), 2.5);
    EXPECT_EQ(hint, 3);
    EXPECT_DOUBLE_EQ(c.KeyFind(Sec(0.25), &hint), 0.25);
    EXPECT_EQ(c.KeyFind(Sec(-1), &hint), -0.5);
    EXPECT_EQ(hint, 0);
    ZFCurve empty;
    EXPECT_EQ(empty.KeyFind(Sec(1)), -1.0);
}

TEST(ZFCurveEvaluateTest, ExtrapolationTable)
{
    struct Case
    {
        int interpolation, pre, preCount, post, postCount;
        double seconds, value;
    } cases[] = {
        {KFCURVE_INTERPOLATION_LINEAR, 1, 0, 1, 0, 0.5, 5},
        {KFCURVE_INTERPOLATION_LINEAR, 1, 0, 1, 0, -3, 0},
        {KFCURVE_INTERPOLATION_LINEAR, 1, 0, 1, 0, 7, 10},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, -0.5, 5},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, 1.5, 5},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, -1.25, 7.5},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, 2.75, 7.5},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, -2.5, 0},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 2, 2, 2, 3.5, 10},
        {KFCURVE_INTERPOLATION_LINEAR, 2, 0, 2, 0, -0.5, 0}, // count 0 acts as constant
        {KFCURVE_INTERPOLATION_LINEAR, 3, 1, 3, 1, -0.25, 2.5},
        {KFCURVE_INTERPOLATION_LINEAR, 3, 1, 3, 1, 1.25, 7.5},
        {KFCURVE_INTERPOLATION_LINEAR, 3, 2, 3, 2, -1.25, 7.5},
        {KFCURVE_INTERPOLATION_LINEAR, 3, 2, 3, 2, 2.25, 2.5},
        {KFCURVE_INTERPOLATION_LINEAR, 4, -1, 4, -1, -1, -10},
        {KFCURVE_INTERPOLATION_LINEAR, 4, -1, 4, -1, 3, 30},
        {KFCURVE_INTERPOLATION_LINEAR, 4, 0, 4, 0, -1, 0},
        {KFCURVE_INTERPOLATION_LINEAR, 4, 0, 4, 0, 3, 10},
        {KFCURVE_INTERPOLATION_LINEAR, 4, 1, 4, 1, -5, -10},
        {KFCURVE_INTERPOLATION_LINEAR, 4, 1, 4, 1, 5, 20},
        {KFCURVE_INTERPOLATION_LINEAR, 0, 3, 0, 3, -0.5, 0}, // unknown type holds the end values
        {KFCURVE_INTERPOLATION_LINEAR, 0, 3, 0, 3, 1.5, 10},
        {KFCURVE_INTERPOLATION_CONSTANT, 1, 0, 1, 0, 0.99, 0},
        {KFCURVE_INTERPOLATION_CONSTANT, 1, 0, 1, 0, 1, 10},
    };
    for (const Case& k : cases)
    {
        ZFCurve c;
        MakeTwoKeys(c, k.interpolation);
        c.SetPreExtrapolation(k.pre);
        c.SetPreExtrapolationCount(k.preCount);
        c.SetPostExtrapolation(k.post);
        c.SetPostExtrapolationCount(k.postCount);
        EXPECT_NEAR(c.Evaluate(Sec(k.seconds)), k.value, 1e-5)
            << k.pre << "/" << k.preCount << " at " << k.seconds;
    }
}

TEST(ZFCurveEvaluateTest, MirrorOfACubicSegment)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 30, -5);
    AddKey(c, 1, 10);
    c.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    c.SetPreExtrapolationCount(1);
    c.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_MIRROR_REPETITION);
    c.SetPostExtrapolationCount(1);
    EXPECT_FLOAT_EQ(static_cast<float>(c.Evaluate(Sec(-0.25))), static_cast<float>(c.Evaluate(Sec(0.25))));
    EXPECT_FLOAT_EQ(static_cast<float>(c.Evaluate(Sec(1.25))), static_cast<float>(c.Evaluate(Sec(0.75))));
    EXPECT_NE(c.Evaluate(Sec(0.25)), 2.5);
}

TEST(ZFCurveEvaluateTest, ConstantNextHoldsTheNextValue)
{
    ZFCurve c;
    MakeTwoKeys(c, KFCURVE_INTERPOLATION_CONSTANT);
    c.KeySetConstantMode(0, KFCURVE_CONSTANT_NEXT);
    EXPECT_EQ(c.Evaluate(Sec(0.01)), 10.0);
    EXPECT_EQ(c.Evaluate(Sec(0)), 0.0);
}

TEST(ZFCurveEvaluateTest, CubicSegmentAgainstTheBezierByHand)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 6, 0);
    AddKey(c, 2, 4, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0, 0);
    // p0 = 0, p1 = 0 + 6 * 2 / 3 = 4, p2 = 4 - 0 = 4, p3 = 4, at u = 0.25.
    double u = 0.25;
    double expect = 3 * (1 - u) * (1 - u) * u * 4 + 3 * (1 - u) * u * u * 4 + u * u * u * 4;
    EXPECT_NEAR(c.Evaluate(Sec(0.5)), expect, 1e-6);
    EXPECT_NEAR(c.EvaluateLeftDerivative(Sec(0)), 6.0, 1e-6);
    EXPECT_NEAR(c.EvaluateRightDerivative(Sec(0)), 6.0, 1e-6);
    // dY/du = 3 * B'(u) over 2 s.
    double slope = (3 * (1 - u) * (1 - u) * 4 + 6 * (1 - u) * u * 0 + 3 * u * u * 0) / 2;
    EXPECT_NEAR(c.EvaluateLeftDerivative(Sec(0.5)), slope, 1e-5);
}

TEST(ZFCurveEvaluateTest, WeightsOfOneThirdChangeNothing)
{
    ZFCurve plain, weighted;
    for (ZFCurve* c : {&plain, &weighted})
    {
        AddKey(*c, 0, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 5, -3);
        AddKey(*c, 1.5, 4, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2, 1);
        AddKey(*c, 2, -2);
    }
    weighted.KeySetRightTangentWeight(0, 1.0f / 3.0f);
    weighted.KeySetLeftTangentWeight(1, 1.0f / 3.0f);
    EXPECT_EQ(weighted.KeyGetPtr(0)->GetDataShort(2), 3333);
    EXPECT_EQ(weighted.KeyGetRightWeight(0), 0.33333334f);
    EXPECT_EQ(weighted.KeyGetTangentWeightMode(0), KFCURVE_WEIGHTED_ALL);
    for (int i = 0; i <= 150; ++i)
    {
        ZTime t = Sec(i * 0.01);
        EXPECT_NEAR(weighted.Evaluate(t), plain.Evaluate(t), 1e-6) << i;
    }
}

TEST(ZFCurveEvaluateTest, HeavierWeightsPullTheCurve)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 10, 10);
    AddKey(c, 1, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 10, 10);
    double before = c.Evaluate(Sec(0.2));
    c.KeySetRightTangentWeight(0, 0.9f);
    double after = c.Evaluate(Sec(0.2));
    EXPECT_GT(after, before);
    EXPECT_NEAR(c.Evaluate(Sec(1)), 1.0, 1e-6);
}

TEST(ZFCurveEvaluateTest, CacheAnswersTheCachedTime)
{
    ZFCurve c;
    MakeTwoKeys(c, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_FALSE(c.CacheIsValid());
    EXPECT_NEAR(c.EvaluateCached(Sec(0.5)), 5.0, 1e-6);
    EXPECT_TRUE(c.CacheIsValid());
    c.KeyGetPtr(1)->SetValue(20.0f); // direct write: the cache does not notice
    EXPECT_NEAR(c.EvaluateCached(Sec(0.5)), 5.0, 1e-6);
    c.KeyModifyBegin();
    c.KeyModifyEnd();
    EXPECT_NEAR(c.EvaluateCached(Sec(0.5)), 10.0, 1e-6);
}

namespace
{
// The value of cubic segment g at time t from the public slopes and weights, computed as the
// evaluation does (single precision): the reference for the cached handles.
float SegmentByHand(const ZFCurve& c, int g, ZTime t)
{
    const ZFCurveKey& a = *c.KeyGetPtr(g);
    const ZFCurveKey& b = *c.KeyGetPtr(g + 1);
    const int64_t ta = TicksOf(a.mTime), tb = TicksOf(b.mTime);
    const double seconds = double(tb - ta) / double(kSecond);
    const double x = g + (double(TicksOf(t) - ta) / double(kSecond)) / seconds;
    const float u = static_cast<float>(x - g);
    const float d = static_cast<float>(seconds);
    const float r = c.KeyGetRightDerivative(g), l = c.KeyGetLeftDerivative(g + 1);
    auto bezier = [](float p0, float p1, float p2, float p3, float v)
    {
        float e = p0 + (p1 - p0) * v, f = p1 + (p2 - p1) * v, h = p2 + (p3 - p2) * v;
        float i = e + (f - e) * v, j = f + (h - f) * v;
        return i + (j - i) * v;
    };
    if ((a.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
        return bezier(a.mValue, a.mValue + r * d / 3.0f, b.mValue - l * d / 3.0f, b.mValue, u);
    return std::numeric_limits<float>::quiet_NaN(); // weighted segments are not built here
}

// Five keys one second apart, every key of one tangent kind.
void MakeFiveKeys(ZFCurve& c, int tangentMode, float d0, float d1)
{
    const float values[] = {0, 3, -1, 4, 2};
    for (int i = 0; i < 5; ++i)
        AddKey(c, i, values[i], KFCURVE_INTERPOLATION_CUBIC, tangentMode, d0, d1);
}

// A change made to a curve's keys in place, between two evaluations.
struct KeyChange
{
    const char* name;
    void (*change)(ZFCurve&);
};
} // namespace

TEST(ZFCurveEvaluateTest, HintedEvaluationMatchesTheSlopesOfEveryTangentKind)
{
    struct Case
    {
        const char* name;
        int mode;
        float d0, d1;
    } cases[] = {
        {"auto", KFCURVE_TANGEANT_AUTO, 0, 0},
        {"auto with parameters", KFCURVE_TANGEANT_AUTO, 40, -70},
        {"auto, extreme parameters", KFCURVE_TANGEANT_AUTO, 700, -650},
        {"auto break", KFCURVE_TANGEANT_AUTO_BREAK, 20, 10},
        {"clamped auto", KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP, 0, 0},
        {"user", KFCURVE_TANGEANT_USER, 2, -3},
        {"tcb", KFCURVE_TANGEANT_TCB, 0.5f, -0.25f},
    };
    for (const Case& k : cases)
    {
        ZFCurve c;
        MakeFiveKeys(c, k.mode, k.d0, k.d1);
        for (bool tcbLeftEqualsRight : {false, true})
        {
            SetTcbLeftEqualsRight(tcbLeftEqualsRight);
            int hint = 0;
            for (int i = 1; i < 400; ++i)
            {
                if (i % 100 == 0) continue; // key times
                ZTime t = Sec(i * 0.01);
                float expect = SegmentByHand(c, i / 100, t);
                EXPECT_EQ(static_cast<float>(c.Evaluate(t, &hint)), expect) << k.name << " " << i;
                EXPECT_EQ(hint, i / 100) << k.name << " " << i;
            }
        }
        SetTcbLeftEqualsRight(false);
    }
}

TEST(ZFCurveEvaluateTest, SegmentCacheNoticesEveryKeyChange)
{
    // Each change touches a key the cached segment 1 depends on (keys 0 to 3), through a path
    // that records no event: the next hinted evaluation must see it.
    const KeyChange cases[] = {
        {"previous key's value", [](ZFCurve& c) { c.KeyGetPtr(0)->mValue += 5; }},
        {"next-but-one key's value", [](ZFCurve& c) { c.KeyGetPtr(3)->mValue -= 2; }},
        {"start key's auto parameter", [](ZFCurve& c) { c.KeyGetPtr(1)->mData0 = 60; }},
        {"start key's left parameter", [](ZFCurve& c) { c.KeyGetPtr(1)->mData1 = -60; }},
        {"end key's time", [](ZFCurve& c) { c.KeyGetPtr(2)->mTime = Sec(2.5); }},
        {"next key's mode", [](ZFCurve& c) { c.KeyGetPtr(2)->SetTangentMode(KFCURVE_TANGEANT_TCB); }},
        {"key removed", [](ZFCurve& c) { c.KeyRemove(4); }},
        {"TCB setting", [](ZFCurve& c)
         {
             c.KeyGetPtr(2)->SetTangentMode(KFCURVE_TANGEANT_TCB);
             c.KeyGetPtr(2)->mData0 = 0.5f;
             c.Evaluate(Sec(1.5));
             SetTcbLeftEqualsRight(true);
         }},
    };
    for (const KeyChange& k : cases)
    {
        ZFCurve c;
        MakeFiveKeys(c, KFCURVE_TANGEANT_AUTO, 0, 0);
        int hint = 1;
        c.Evaluate(Sec(1.25), &hint);
        c.Evaluate(Sec(1.5), &hint);
        k.change(c);
        EXPECT_EQ(static_cast<float>(c.Evaluate(Sec(1.5), &hint)), SegmentByHand(c, 1, Sec(1.5))) << k.name;
        SetTcbLeftEqualsRight(false);
    }
}

namespace
{
// Allocator hooks that count and, while mFail is set, refuse every allocation.
struct RefusingHooks
{
    static inline bool sFail = false;
    static inline int sAllocations = 0;
    vyxplugins_200602_ZBaselib::ZAllocatorRecord mOld{};
    RefusingHooks()
    {
        using namespace vyxplugins_200602_ZBaselib;
        mOld = {nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc, ZMemoryHooks::mFree};
        sFail = false;
        sAllocations = 0;
        ZAllocatorRecord record{nullptr, &Malloc, &Calloc, &Realloc, &Free};
        ZInstallAllocator(&record);
    }
    ~RefusingHooks() { vyxplugins_200602_ZBaselib::ZInstallAllocator(&mOld); }
    static void* Malloc(size_t n) { return ++sAllocations, sFail ? nullptr : std::malloc(n); }
    static void* Calloc(size_t c, size_t n) { return ++sAllocations, sFail ? nullptr : std::calloc(c, n); }
    static void* Realloc(void* p, size_t n) { return ++sAllocations, sFail ? nullptr : std::realloc(p, n); }
    static void Free(void* p) { std::free(p); }
};
} // namespace

TEST(ZFCurveEvaluateTest, CachesComeWithACubicSegmentAndAreNotNeededForTheValue)
{
    RefusingHooks hooks;
    ZFCurve linear, cubic, refused;
    for (ZFCurve* c : {&cubic, &refused})
        MakeFiveKeys(*c, KFCURVE_TANGEANT_AUTO, 0, 0);
    for (int i = 0; i < 5; ++i)
        AddKey(linear, i, float(i * i), KFCURVE_INTERPOLATION_LINEAR);

    // Keyless, outside the keys and linear segments: no allocation at all.
    ZFCurve keyless;
    RefusingHooks::sAllocations = 0;
    for (double t : {-1.0, 0.5, 2.25, 3.0, 9.0})
    {
        keyless.Evaluate(Sec(t));
        linear.Evaluate(Sec(t));
        cubic.Evaluate(Sec(t < 0.0 || t > 4.0 ? t : -t));
    }
    EXPECT_EQ(RefusingHooks::sAllocations, 0);
    EXPECT_FALSE(cubic.HasKeptSegment());

    // Without memory for the caches every path gives the cached curve's value: hinted (a step
    // forward, the same segment twice, a jump back), through the fractional index, and batched.
    const double times[] = {0.25, 0.5, 0.5, 1.75, 3.5, 3.5, 0.75};
    int cubicHint = 0, refusedHint = 0;
    for (double t : times)
    {
        const double expected = cubic.Evaluate(Sec(t), &cubicHint);
        RefusingHooks::sFail = true;
        EXPECT_EQ(refused.Evaluate(Sec(t), &refusedHint), expected) << t;
        EXPECT_EQ(refused.EvaluateIndex(refused.KeyFind(Sec(t))), cubic.EvaluateIndex(cubic.KeyFind(Sec(t)))) << t;
        const ZFCurve* one[1] = {&refused};
        double batched = 0.0;
        int batchHint = refusedHint;
        ZFCurve::EvaluateEach(one, 1, Sec(t), &batchHint, &batched);
        EXPECT_EQ(batched, expected) << t;
        RefusingHooks::sFail = false;
        EXPECT_EQ(refusedHint, cubicHint) << t;
    }
    EXPECT_TRUE(cubic.HasKeptSegment());
    EXPECT_FALSE(refused.HasKeptSegment());
}

// A curve evaluated once inside a cubic segment (a reader's or a writer's single pose) makes no
// caches; the second evaluation makes them, the third keeps the segment, all with the same value.
TEST(ZFCurveEvaluateTest, CachesComeWithTheSecondCubicSegmentEvaluated)
{
    RefusingHooks hooks;
    ZFCurve cubic;
    MakeFiveKeys(cubic, KFCURVE_TANGEANT_AUTO, 0, 0);
    RefusingHooks::sAllocations = 0;
    const double first = cubic.Evaluate(Sec(1.25));
    EXPECT_EQ(RefusingHooks::sAllocations, 0);
    EXPECT_EQ(cubic.Evaluate(Sec(1.25)), first);
    EXPECT_EQ(RefusingHooks::sAllocations, 1);
    EXPECT_EQ(cubic.Evaluate(Sec(1.25)), first);
    EXPECT_TRUE(cubic.HasKeptSegment());
    EXPECT_EQ(RefusingHooks::sAllocations, 1);
}

namespace
{
// Curves of 40 keys at uneven times, one kind each or every kind mixed, for the comparisons below.
void MakeKindCurve(ZFCurve& c, int kind)
{
    for (int i = 0; i < 40; ++i)
    {
        const double seconds = i + 0.37 * ((i * 7) % 5) / 5.0;
        const float value = static_cast<float>((i * 7919) % 23) * 0.5f - 5.0f;
        int k = kind < 9 ? kind : (i * 5) % 9;
        ZFCurveKey key;
        key.Init();
        switch (k)
        {
        case 0: key.Set(Sec(seconds), value); break;
        case 1: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 35, -60); break;
        case 2: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP); break;
        case 3: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2, -3); break;
        case 4: key.SetTCB(Sec(seconds), value, 0.3f, -0.2f, 0.1f); break;
        case 5: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_LINEAR); break;
        case 6: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CONSTANT); break;
        case 7:
            key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, 1,
                    KFCURVE_WEIGHTED_ALL, 0.6f, 0.2f);
            break;
        default: key.Set(Sec(seconds), value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 10, 20); break;
        }
        c.KeyAdd(Sec(seconds), key);
    }
}
} // namespace

// Hinted evaluation, whatever way time moves (within a segment, one segment on, exactly onto
// keys, backwards, jumping), gives the bits that locating the time afresh and evaluating that
// index on a new copy of the curve gives, and leaves the hint where that search leaves it.
TEST(ZFCurveEvaluateTest, HintedEvaluationEqualsAFreshSearchAtEverySegmentChange)
{
    struct Walk
    {
        const char* name;
        double start, step;
        int count;
    } walks[] = {
        {"a tenth of a key apart", -0.5, 0.1, 420},
        {"nearly a key apart", 0.01, 0.97, 42},
        {"onto keys and between", 0.0, 0.5, 82},
        {"backwards", 40.5, -0.3, 140},
        {"jumping", 3.3, 7.9, 30},
    };
    for (int kind = 0; kind < 10; ++kind)
    {
        ZFCurve c;
        MakeKindCurve(c, kind);
        std::vector<double> keyTimes;
        for (int i = 0; i < c.KeyGetCount(); ++i)
            keyTimes.push_back(c.KeyGetTime(i).GetSeconds());
        for (const Walk& w : walks)
        {
            int hint = 0;
            for (int i = 0; i < w.count; ++i)
            {
                double seconds = w.start + w.step * i;
                if (w.step == 0.5) seconds = i % 2 ? keyTimes[static_cast<size_t>(i / 2)] : i / 2 + 0.2;
                if (w.step > 7) seconds = std::fmod(w.start + w.step * i, 41.0) - 0.5;
                const ZTime t = Sec(seconds);
                ZFCurve fresh;
                fresh.CopyFrom(c);
                int freshHint = hint;
                const float expect = fresh.EvaluateIndex(fresh.KeyFindWithExtrapolation(t, &freshHint));
                const float got = static_cast<float>(c.Evaluate(t, &hint));
                ASSERT_EQ(std::memcmp(&got, &expect, sizeof got), 0)
                    << "kind " << kind << ", " << w.name << ", " << seconds << " s: " << got << " " << expect;
                ASSERT_EQ(hint, freshHint) << "kind " << kind << ", " << w.name << ", " << seconds << " s";
            }
        }
    }
}

// A key change between two evaluations is seen also when time moves on by one segment, where
// the cache keeps what it knows of the keys the two segments share.
TEST(ZFCurveEvaluateTest, SegmentCacheNoticesChangesWhenTimeMovesOnOneSegment)
{
    const KeyChange cases[] = {
        {"nothing", [](ZFCurve&) {}},
        {"key before the new segment", [](ZFCurve& c) { c.KeyGetPtr(1)->mValue += 5; }},
        {"its start key's parameter", [](ZFCurve& c) { c.KeyGetPtr(2)->mData0 = 60; }},
        {"its start key's left parameter", [](ZFCurve& c) { c.KeyGetPtr(2)->mData1 = -40; }},
        {"its end key's time", [](ZFCurve& c) { c.KeyGetPtr(3)->mTime = Sec(3.4); }},
        {"its end key's mode", [](ZFCurve& c) { c.KeyGetPtr(3)->SetTangentMode(KFCURVE_TANGEANT_USER); }},
        {"its end key clamped", [](ZFCurve& c) { c.KeyGetPtr(3)->SetTangentMode(KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP); }},
        {"the key after it", [](ZFCurve& c) { c.KeyGetPtr(4)->mValue = -7; }},
        {"its start key weighted", [](ZFCurve& c) { c.KeyGetPtr(2)->SetTangentWeightMode(KFCURVE_WEIGHTED_RIGHT); }},
    };
    for (const KeyChange& k : cases)
    {
        ZFCurve c;
        MakeFiveKeys(c, KFCURVE_TANGEANT_AUTO, 0, 0);
        c.KeySet(5, Sec(5), 1.0f);
        int hint = 1;
        c.Evaluate(Sec(1.5), &hint);
        k.change(c);
        const float got = static_cast<float>(c.Evaluate(Sec(2.5), &hint));
        ZFCurve fresh;
        fresh.CopyFrom(c);
        int freshHint = 1;
        const float expect = fresh.EvaluateIndex(fresh.KeyFind(Sec(2.5), &freshHint));
        EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0) << k.name << ": " << got << " " << expect;
        EXPECT_EQ(hint, 2) << k.name;
    }
}

// A batch that has just stepped into a segment notices a key of that segment or of its
// neighbours changed right after, in either register width.
TEST(ZFCurveEvaluateTest, BatchNoticesChangesToTheSegmentItSteppedInto)
{
    const KeyChange cases[] = {
        {"nothing", [](ZFCurve&) {}},
        {"key before the new segment", [](ZFCurve& c) { c.KeyGetPtr(1)->mValue += 5; }},
        {"its start key's parameter", [](ZFCurve& c) { c.KeyGetPtr(2)->mData0 = 60; }},
        {"its end key's value", [](ZFCurve& c) { c.KeyGetPtr(3)->mValue = 9; }},
        {"its end key's time", [](ZFCurve& c) { c.KeyGetPtr(3)->mTime = Sec(3.4); }},
        {"its end key's mode", [](ZFCurve& c) { c.KeyGetPtr(3)->SetTangentMode(KFCURVE_TANGEANT_USER); }},
        {"the key after it", [](ZFCurve& c) { c.KeyGetPtr(4)->mValue = -7; }},
        {"its start key weighted", [](ZFCurve& c) { c.KeyGetPtr(2)->SetTangentWeightMode(KFCURVE_WEIGHTED_RIGHT); }},
        {"the last key's time", [](ZFCurve& c) { c.KeyGetPtr(5)->mTime = Sec(2.55); }},
    };
    vyxtest::ForEachRegisterWidth(
        [&]
        {
            for (const KeyChange& k : cases)
            {
                ZFCurve c;
                MakeFiveKeys(c, KFCURVE_TANGEANT_AUTO, 0, 0);
                c.KeySet(5, Sec(5), 1.0f);
                const ZFCurve* batch[1] = {&c};
                int hint = 0;
                double value;
                // Into segment 1, on within it, then into segment 2 and on within it.
                for (double seconds : {1.5, 1.6, 2.5, 2.55})
                    ZFCurve::EvaluateEach(batch, 1, Sec(seconds), &hint, &value);
                ASSERT_EQ(hint, 2) << k.name;
                k.change(c);
                ZFCurve::EvaluateEach(batch, 1, Sec(2.6), &hint, &value);
                const float got = static_cast<float>(value);
                ZFCurve fresh;
                fresh.CopyFrom(c);
                int freshHint = 2;
                const float expect = static_cast<float>(fresh.Evaluate(Sec(2.6), &freshHint));
                EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0) << k.name << ": " << got << " " << expect;
                EXPECT_EQ(hint, freshHint) << k.name;
            }
        });
}

TEST(ZFCurveEvaluateTest, ExtremaOfACubicSegment)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 3, -3);
    AddKey(c, 1, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0, 0);
    ZTime t1, t2;
    float v1 = 0, v2 = 0;
    // p = 0, 1, 1, 0: a single maximum in the middle.
    ASSERT_EQ(c.KeyGetExtrema(0, t1, v1, t2, v2), 1);
    EXPECT_NEAR(t1.GetSeconds(), 0.5, 1e-6);
    EXPECT_NEAR(v1, 0.75, 1e-5);
    c.KeySetDataFloat(0, 1, 3.0f);
    EXPECT_EQ(c.KeyGetExtremumTimes(0, t1, t2), 2);
}

TEST(ZFCurveEvaluateTest, PeriodsAndUniformKeys)
{
    ZFCurve c;
    for (int i = 0; i < 5; ++i)
        c.KeyAppendFast(TicksTime(i * 1000), 0);
    ZTime avg, lo, hi, first, period;
    c.KeyGetPeriods(avg, lo, hi);
    EXPECT_EQ(avg.Get(), 1000);
    EXPECT_EQ(c.KeyCheckUniform(first, period), 2);
    EXPECT_EQ(period.Get(), 1000);
    c.KeySetTime(4, TicksTime(4500));
    c.KeyGetPeriods(avg, lo, hi);
    EXPECT_EQ(avg.Get(), 4500 / 4);
    EXPECT_EQ(hi.Get(), 1500);
    EXPECT_EQ(c.KeyCheckUniform(first, period), 1);
    c.KeySetTangentMode(2, KFCURVE_TANGEANT_USER);
    EXPECT_EQ(c.KeyCheckUniform(first, period), 0);
}

TEST(ZFCurveEvaluateTest, ExtendedKeysCountRepetitions)
{
    ZFCurve c;
    for (int i = 0; i < 3; ++i)
        AddKey(c, i, static_cast<float>(i));
    c.SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    c.SetPreExtrapolationCount(1);
    c.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    c.SetPostExtrapolationCount(2);
    EXPECT_EQ(c.KeyGetCountAll(), 3 + 3 * 2);
    int region = -1;
    EXPECT_EQ(c.ExtendedKeyToKey(-1, &region), 0);
    EXPECT_EQ(region, 0);
    EXPECT_EQ(c.ExtendedKeyToKey(1, &region), 1);
    EXPECT_EQ(region, 1);
    EXPECT_EQ(c.ExtendedKeyToKey(2, &region), 0);
    EXPECT_EQ(region, 2);
    EXPECT_EQ(c.ExtendedKeyToKey(5, &region), 1);
    EXPECT_EQ(region, 3);
    EXPECT_EQ(c.ExtendedKeyToKey(9, &region), 2);
    EXPECT_EQ(region, 4);
    EXPECT_EQ(c.ExtendedKeyGetTime(1).Get(), Sec(1).Get() - Sec(2).Get());
    EXPECT_EQ(c.ExtendedKeyGetTime(5).Get(), Sec(3).Get());
}

TEST(ZFCurveEvaluateTest, ExtremeKeyTimesStayDefined)
{
    // Times as a damaged file may hold: differences beyond 64 bits must not overflow.
    const int64_t times[] = {INT64_MIN + 2, -5, INT64_MAX - 1};
    for (int pre = 1; pre <= 4; ++pre)
    {
        ZFCurve c;
        for (int i = 0; i < 3; ++i)
        {
            ZFCurveKey k;
            k.Init();
            k.Set(TicksTime(times[i]), static_cast<float>(i), KFCURVE_INTERPOLATION_CUBIC,
                  KFCURVE_TANGEANT_AUTO);
            c.KeyAdd(TicksTime(times[i]), k);
        }
        ASSERT_EQ(c.KeyGetCount(), 3);
        c.SetPreExtrapolation(pre);
        c.SetPreExtrapolationCount(-1);
        c.SetPostExtrapolation(pre);
        c.SetPostExtrapolationCount(3);
        for (int64_t t : {INT64_MIN + 1, INT64_MIN + 3, int64_t(-7), int64_t(0), INT64_MAX - 2, INT64_MAX})
        {
            double v = c.Evaluate(TicksTime(t));
            EXPECT_TRUE(std::isfinite(v)) << pre << " " << t;
            c.EvaluateLeftDerivative(TicksTime(t));
        }
        ZTime avg, lo, hi, first, period;
        c.KeyGetPeriods(avg, lo, hi);
        EXPECT_EQ(hi.Get(), INT64_MAX);
        c.KeyCheckUniform(first, period);
        for (int e = -1; e < c.KeyGetCountAll() + 1; ++e)
            c.ExtendedKeyGetTime(e);
        ZTime t1, t2;
        c.KeyGetExtremumTimes(0, t1, t2);
        EXPECT_EQ(c.KeyMove(1, TicksTime(INT64_MIN + 2)), 1);
        EXPECT_GT(c.KeyGetTime(1).Get(), INT64_MIN + 2);
    }
}

// Keys live in blocks of 25: a segment whose keys or neighbours lie in two blocks still sees a
// change of any of them, whether time stays on the segment or moves on to the next one.
TEST(ZFCurveEvaluateTest, SegmentCacheSeesChangesOfKeysInTheNextOrPreviousBlock)
{
    for (int g = 21; g <= 27; ++g)
        for (int d = -1; d <= 3; ++d)
            for (bool moveOn : {false, true})
            {
                ZFCurve c;
                for (int i = 0; i < 60; ++i)
                    AddKey(c, i, static_cast<float>((i * 7919) % 23) * 0.5f);
                int hint = 0;
                c.Evaluate(Sec(g + 0.3), &hint);
                c.Evaluate(Sec(g + 0.6), &hint);
                c.KeyGetPtr(g + d)->mValue += 3.0f;
                const ZTime t = Sec(moveOn ? g + 1.4 : g + 0.7);
                ZFCurve fresh;
                fresh.CopyFrom(c);
                const float expect = static_cast<float>(fresh.Evaluate(t));
                const float got = static_cast<float>(c.Evaluate(t, &hint));
                EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0) << g << " " << d << " " << moveOn;
            }
}

// Auto parameter 0 takes a short way: it must give the bits of the general blend.
TEST(ZFCurveEvaluateTest, AutoParameterZeroGivesTheBitsOfTheGeneralBlend)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, -3.25, 1e-310, -7e300, 12345.678901234, 0.1, inf, -inf};
    for (double x : {0.0, -0.0})
        for (double own : values)
            for (double other : values)
                for (bool left : {false, true})
                {
                    const double general = ((100.0 - x) * 0.01 * other + (x + 100.0) * 0.01 * own) * 0.5;
                    const double got = vyxplugins_200602_ZFCurve::detail::AutoDerivative(x, own, other, left);
                    EXPECT_TRUE(std::memcmp(&got, &general, sizeof got) == 0 || (got != got && general != general))
                        << own << " " << other << " " << left;
                }
}

namespace
{
// The value at t computed the long way, without the segment cache: the index the search gives,
// then the segment's keys, slopes and weights as the key queries report them.
float GeneralBlend(const ZFCurve& c, ZTime t, int* hint)
{
    using namespace vyxplugins_200602_ZFCurve::detail;
    const double x = c.KeyFindWithExtrapolation(t, hint);
    const int n = c.KeyGetCount();
    if (n == 0) return c.GetValue();
    if (n == 1 || !(x > 0.0)) return c.KeyGetPtr(0)->mValue;
    if (x >= n - 1) return c.KeyGetPtr(n - 1)->mValue;
    const int g = static_cast<int>(x);
    if (x == g) return c.KeyGetPtr(g)->mValue;
    const ZFCurveKey& a = *c.KeyGetPtr(g);
    const ZFCurveKey& b = *c.KeyGetPtr(g + 1);
    const float u = static_cast<float>(x - g);
    switch (a.GetInterpolation())
    {
    case KFCURVE_INTERPOLATION_CONSTANT: return (a.mFlags & KFCURVE_CONSTANT_NEXT) ? b.mValue : a.mValue;
    case KFCURVE_INTERPOLATION_LINEAR: return a.mValue + (b.mValue - a.mValue) * u;
    case KFCURVE_INTERPOLATION_CUBIC: break;
    default: return 0.0f;
    }
    const float d = static_cast<float>(SecondsBetween(TicksOf(a.mTime), TicksOf(b.mTime)));
    const float r = c.KeyGetRightDerivative(g), l = c.KeyGetLeftDerivative(g + 1);
    if ((a.mFlags & KFCURVE_WEIGHTED_ALL) == 0)
        return Bezier(a.mValue, a.mValue + r * d / 3.0f, b.mValue - l * d / 3.0f, b.mValue, u);
    const float wR = c.KeyGetRightWeight(g), wL = c.KeyGetLeftWeight(g + 1);
    return Bezier(a.mValue, a.mValue + r * d * wR, b.mValue - l * d * wL, b.mValue, SolveWeightedTime(wR, wL, u));
}

// A key of one of the kinds below; plain auto keys (kind 0) are the most common.
ZFCurveKey RandomKey(std::mt19937& rng, ZTime time)
{
    std::uniform_real_distribution<float> value(-20.0f, 20.0f), param(-120.0f, 120.0f);
    const float v = value(rng);
    ZFCurveKey key;
    key.Init();
    switch (std::uniform_int_distribution<int>(0, 15)(rng))
    {
    case 1: key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, param(rng), param(rng)); break;
    case 2: key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 700, -650); break;
    case 3: key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP); break;
    case 4: key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, param(rng) * 0.1f, 1.5f); break;
    case 5: key.SetTCB(time, v, 0.3f, -0.2f, param(rng) * 0.005f); break;
    case 6: key.Set(time, v, KFCURVE_INTERPOLATION_LINEAR); break;
    case 7: key.Set(time, v, KFCURVE_INTERPOLATION_CONSTANT); break;
    case 8:
        key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, -2, KFCURVE_WEIGHTED_ALL, 0.6f, 0.2f);
        break;
    case 9: key.Set(time, v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 10, 20); break;
    default: key.Set(time, v); break;
    }
    return key;
}

// One change of a key near segment g through KeyGetPtr (no event) or through the curve's calls;
// times stay between the neighbours' so that the keys stay in order.
void RandomEdit(std::mt19937& rng, ZFCurve& c, int g)
{
    const int n = c.KeyGetCount();
    const int i = std::clamp(g + std::uniform_int_distribution<int>(-2, 3)(rng), 0, n - 1);
    ZFCurveKey& k = *c.KeyGetPtr(i);
    switch (std::uniform_int_distribution<int>(0, 9)(rng))
    {
    case 0: k.mValue += 1.25f; break;
    case 1: k.mData0 = 35.0f; break;
    case 2: k.mData1 = -60.0f; break;
    case 3: k.SetTangentMode(KFCURVE_TANGEANT_TCB); break;
    case 4: k.SetTangentMode(KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP); break;
    case 5: k.SetTangentWeightMode(KFCURVE_WEIGHTED_RIGHT); break;
    case 6:
    {
        const int64_t lo = i > 0 ? TicksOf(c.KeyGetPtr(i - 1)->mTime) : TicksOf(k.mTime) - kSecond;
        const int64_t hi = i + 1 < n ? TicksOf(c.KeyGetPtr(i + 1)->mTime) : TicksOf(k.mTime) + kSecond;
        if (hi - lo > 2) k.mTime = TicksTime(lo + (hi - lo) / 3);
        break;
    }
    case 7:
        if (n > 3) c.KeyRemove(i);
        break;
    case 8: c.KeySet(i, k.mTime, k.mValue * 0.5f); break;
    default: SetTcbLeftEqualsRight(!GetTcbLeftEqualsRight()); break;
    }
}
} // namespace

// Hinted evaluation over random curves of every key kind (across blocks of 25 keys), with time
// moving on within a segment, one segment on, onto keys, backwards, jumping and outside the keys,
// and keys changed between calls: every value carries the bits of the general blend.
TEST(ZFCurveEvaluateTest, HintedPathGivesTheBitsOfTheGeneralBlendOverRandomCurves)
{
    std::mt19937 rng(18);
    for (int trial = 0; trial < 60; ++trial)
    {
        ZFCurve c;
        const int n = std::uniform_int_distribution<int>(2, 80)(rng);
        int64_t ticks = std::uniform_int_distribution<int64_t>(-3 * kSecond, 3 * kSecond)(rng);
        for (int i = 0; i < n; ++i)
        {
            ZFCurveKey key = RandomKey(rng, TicksTime(ticks));
            c.KeyAdd(TicksTime(ticks), key);
            ticks += i % 7 == 3 ? 3 : std::uniform_int_distribution<int64_t>(kSecond / 50, 2 * kSecond)(rng);
        }
        const int64_t first = TicksOf(c.KeyGetPtr(0)->mTime), last = TicksOf(c.KeyGetPtr(n - 1)->mTime);
        int hint = 0;
        int64_t t = first;
        for (int step = 0; step < 600; ++step)
        {
            const int move = std::uniform_int_distribution<int>(0, 19)(rng);
            const int count = c.KeyGetCount();
            const int at = std::clamp(hint, 0, count - 1);
            if (move < 10) // a small step forward
                t += std::uniform_int_distribution<int64_t>(1, kSecond / 8)(rng);
            else if (move < 13 && at + 1 < count) // onto the next key or just past it
                t = TicksOf(c.KeyGetPtr(at + 1)->mTime) + (move - 11);
            else if (move < 15) // backwards
                t -= std::uniform_int_distribution<int64_t>(1, kSecond)(rng);
            else if (move < 17) // a jump anywhere, also outside the keys
                t = std::uniform_int_distribution<int64_t>(first - kSecond, last + kSecond)(rng);
            else
                RandomEdit(rng, c, at);
            ZFCurve fresh;
            fresh.CopyFrom(c);
            int freshHint = hint;
            const float expect = GeneralBlend(fresh, TicksTime(t), &freshHint);
            const float got = static_cast<float>(c.Evaluate(TicksTime(t), &hint));
            ASSERT_TRUE(std::memcmp(&got, &expect, sizeof got) == 0 || (got != got && expect != expect))
                << "trial " << trial << ", step " << step << ", move " << move << ": " << got << " " << expect;
            ASSERT_EQ(hint, freshHint) << "trial " << trial << ", step " << step;
        }
        SetTcbLeftEqualsRight(false);
    }
}

// The hinted path keeps the last plain cubic segment with copies of the key bytes it depends on.
// After two calls in segment g (at the curve's ends, around block edges of 25 keys and inside a
// block) a change made between calls, also one that puts the first or last key out of order
// through KeyGetPtr or lays the keys in new blocks, gives the bits of the general blend.
TEST(ZFCurveEvaluateTest, KeptSegmentFollowsEveryChangeAroundIt)
{
    const int n = 60;
    struct Edit
    {
        const char* name;
        void (*change)(ZFCurve&, int g);
    } edits[] = {
        {"nothing", [](ZFCurve&, int) {}},
        {"first key moved past the time", [](ZFCurve& c, int g) { c.KeyGetPtr(0)->mTime = Sec(g + 0.8); }},
        {"first key moved onto the time", [](ZFCurve& c, int g) { c.KeyGetPtr(0)->mTime = Sec(g + 0.7); }},
        {"last key moved before the time", [](ZFCurve& c, int g) { c.KeyGetPtr(n - 1)->mTime = Sec(g + 0.6); }},
        {"last key moved onto the time", [](ZFCurve& c, int g) { c.KeyGetPtr(n - 1)->mTime = Sec(g + 0.7); }},
        {"previous key's time", [](ZFCurve& c, int g) { c.KeyGetPtr(std::max(g - 1, 0))->mTime = Sec(g - 0.5); }},
        {"next-but-one key's value", [](ZFCurve& c, int g) { c.KeyGetPtr(std::min(g + 2, n - 1))->mValue += 2; }},
        {"start key linear", [](ZFCurve& c, int g) { c.KeyGetPtr(g)->SetInterpolation(KFCURVE_INTERPOLATION_LINEAR); }},
        {"start key weighted", [](ZFCurve& c, int g) { c.KeyGetPtr(g)->SetTangentWeightMode(KFCURVE_WEIGHTED_RIGHT); }},
        {"end key's auto parameter", [](ZFCurve& c, int g) { c.KeyGetPtr(g + 1)->mData1 = 30; }},
        {"end key user", [](ZFCurve& c, int g) { c.KeyGetPtr(g + 1)->SetTangentMode(KFCURVE_TANGEANT_USER); }},
        {"a key further away", [](ZFCurve& c, int g) { c.KeyGetPtr(g > 30 ? g - 4 : g + 4)->mValue = 9; }},
        {"NaN values with payloads", [](ZFCurve& c, int g)
         {
             const uint32_t bits[2] = {0x7fc00001u, 0xffc00002u};
             std::memcpy(&c.KeyGetPtr(g)->mValue, &bits[0], 4);
             std::memcpy(&c.KeyGetPtr(g + 1)->mValue, &bits[1], 4);
         }},
        {"a signed zero", [](ZFCurve& c, int g) { c.KeyGetPtr(g)->mValue = -0.0f; }},
        {"a key appended", [](ZFCurve& c, int) { AddKey(c, n + 1, 3); }},
        {"the last key removed", [](ZFCurve& c, int) { c.KeyRemove(c.KeyGetCount() - 1); }},
        {"keys laid again in new blocks", [](ZFCurve& c, int)
         {
             c.KeyClear();
             c.KeyShrink();
             for (int i = 0; i < n; ++i)
                 AddKey(c, i, static_cast<float>((i * 31) % 13) - 4.0f);
         }},
    };
    for (int g : {0, 1, 21, 22, 23, 24, 25, 26, 47, 48, 49, 50, 57, 58})
        for (const Edit& e : edits)
        {
            ZFCurve c;
            for (int i = 0; i < n; ++i)
                AddKey(c, i, static_cast<float>((i * 7919) % 23) * 0.5f);
            int hint = g;
            c.Evaluate(Sec(g + 0.3), &hint);
            c.Evaluate(Sec(g + 0.5), &hint);
            e.change(c, g);
            for (double at : {0.7, 0.8, 0.9}) // the third on the kept segment again
            {
                const ZTime t = Sec(g + at);
                ZFCurve fresh;
                fresh.CopyFrom(c);
                int freshHint = hint;
                const float expect = GeneralBlend(fresh, t, &freshHint);
                const float got = static_cast<float>(c.Evaluate(t, &hint));
                EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0)
                    << "segment " << g << ", " << e.name << ", " << at << ": " << got << " " << expect;
                EXPECT_EQ(hint, freshHint) << "segment " << g << ", " << e.name;
            }
        }
}

// Segments whose length in ticks reaches the 64-bit limit (times as a damaged file may hold), walked
// twice with a hint: every value carries the bits of the general blend and no tick difference
// overflows (the sanitizer build checks the latter).
TEST(ZFCurveEvaluateTest, KeptSegmentOverTheWidestTickSpans)
{
    const int64_t times[] = {INT64_MIN + 2, -5, INT64_MAX - 1};
    ZFCurve c;
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveKey k;
        k.Init();
        k.Set(TicksTime(times[i]), static_cast<float>(i * i) - 1.5f);
        c.KeyAdd(TicksTime(times[i]), k);
    }
    ASSERT_EQ(c.KeyGetCount(), 3);
    for (int pass = 0; pass < 2; ++pass)
    {
        int hint = 0;
        for (int s = 0; s < 2; ++s)
            for (int step = 0; step < 18; ++step)
            {
                // A tick past the segment's start, fifteen steps over it, one and two ticks before its end.
                const __int128 span = static_cast<__int128>(times[s + 1]) - times[s];
                const __int128 past = step == 0 ? 1 : step < 16 ? span * step / 16 : span - (step - 15);
                const ZTime t = TicksTime(static_cast<int64_t>(times[s] + past));
                ZFCurve fresh;
                fresh.CopyFrom(c);
                int freshHint = hint;
                const float expect = GeneralBlend(fresh, t, &freshHint);
                const float got = static_cast<float>(c.Evaluate(t, &hint));
                EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0) << pass << " " << s << " " << step;
                EXPECT_EQ(hint, freshHint) << pass << " " << s << " " << step;
            }
    }
}

// Without a caller's hint the curve keeps its own: over keys in order, walking forward and back
// gives the bits of a fresh search at every time.
TEST(ZFCurveEvaluateTest, CurveOwnHintGivesTheBitsOfAFreshSearch)
{
    ZFCurve c;
    for (int i = 0; i < 60; ++i)
        AddKey(c, i * 0.5, static_cast<float>((i * 7919) % 23) * 0.5f);
    for (double seconds : {0.1, 0.2, 0.3, 12.6, 12.7, 12.8, 13.1, 13.2, 13.3, 29.4, 29.45, 5.05, 5.1, 5.2})
    {
        const ZTime t = Sec(seconds);
        ZFCurve fresh;
        fresh.CopyFrom(c);
        int freshHint = 0;
        const float expect = GeneralBlend(fresh, t, &freshHint);
        const float got = static_cast<float>(c.Evaluate(t));
        EXPECT_EQ(std::memcmp(&got, &expect, sizeof got), 0) << seconds;
    }
}

namespace
{
void EvaluateEachMatchesEvaluate()
{
    constexpr int kShared = 6, kCurves = kShared + 10 + 1;
    std::mt19937 rng(44);
    ZFCurve own[kCurves], twins[kCurves], grouped[kCurves];
    for (int i = 0; i < kCurves; ++i)
    {
        if (i < kShared) // keys at the same times, of the kinds a node's channels get
            for (int k = 0; k < 60; ++k)
                AddKey(own[i], k * 0.5, static_cast<float>((k * 7 + i * 3) % 11), i < 3 ? KFCURVE_INTERPOLATION_CUBIC
                       : i < 5 ? KFCURVE_INTERPOLATION_LINEAR : (k % 3 ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC));
        else if (i < kCurves - 1)
            MakeKindCurve(own[i], i - kShared);
        else
            for (int64_t ticks : {INT64_MIN + 2, int64_t{-5}, INT64_MAX - 1})
            {
                ZFCurveKey k;
                k.Init();
                k.Set(TicksTime(ticks), static_cast<float>(ticks % 7));
                own[i].KeyAdd(TicksTime(ticks), k);
            }
        twins[i].CopyFrom(own[i]);
        grouped[i].CopyFrom(own[i]);
    }
    // The batch: every curve, the first of the shared ones once more, the widest one last.
    const ZFCurve* batch[kCurves + 1];
    const ZFCurve* twinBatch[kCurves + 1];
    for (int i = 0; i < kCurves; ++i) batch[i] = &own[i], twinBatch[i] = &twins[i];
    batch[kCurves] = batch[kCurves - 1];
    twinBatch[kCurves] = twinBatch[kCurves - 1];
    batch[kCurves - 1] = &own[0];
    twinBatch[kCurves - 1] = &twins[0];
    int hints[kCurves + 1] = {}, twinHints[kCurves + 1] = {};
    double values[kCurves + 1], expect[kCurves + 1];
    // The same batch as triples, each group's hints and values in an array of four whose last
    // slot no evaluation may touch.
    static_assert((kCurves + 1) % 3 == 0);
    constexpr int kTriples = (kCurves + 1) / 3;
    ZFCurve* triples[kTriples][3];
    int tripleHints[kTriples][4] = {};
    double tripleValues[kTriples][4];
    int* hintRows[kTriples];
    double* valueRows[kTriples];
    for (int g = 0; g < kTriples; ++g)
    {
        for (int i = 0; i < 3; ++i) triples[g][i] = &grouped[batch[3 * g + i] - own];
        tripleHints[g][3] = -7;
        tripleValues[g][3] = -7.5;
        hintRows[g] = tripleHints[g];
        valueRows[g] = tripleValues[g];
    }
    int64_t t = -kSecond;
    for (int step = 0; step < 900; ++step)
    {
        const int move = std::uniform_int_distribution<int>(0, 19)(rng);
        if (move < 12) // small steps forward, mostly within a segment
            t += std::uniform_int_distribution<int64_t>(1, kSecond / 12)(rng);
        else if (move < 14) // onto a key of the shared times or a tick either side
            t = kSecond / 2 * std::uniform_int_distribution<int64_t>(0, 59)(rng) + (move - 13);
        else if (move < 16) // backwards
            t -= std::uniform_int_distribution<int64_t>(1, kSecond)(rng);
        else if (move < 18) // anywhere, also outside every curve's keys
            t = std::uniform_int_distribution<int64_t>(-2 * kSecond, 42 * kSecond)(rng);
        else // the same change to a curve and its twin
        {
            const int i = std::uniform_int_distribution<int>(0, kCurves - 2)(rng);
            const int at = std::clamp(hints[i], 0, own[i].KeyGetCount() - 1);
            std::mt19937 same = rng, third = rng;
            RandomEdit(rng, own[i], at);
            RandomEdit(same, twins[i], at);
            RandomEdit(third, grouped[i], at);
        }
        const ZTime time = step % 50 == 49 ? TicksTime(INT64_MAX - 3) : TicksTime(t);
        ZFCurve::EvaluateEach(batch, kCurves + 1, time, hints, values);
        ZFCurve::EvaluateTriples(triples, kTriples, time, hintRows, valueRows);
        for (int i = 0; i <= kCurves; ++i) expect[i] = twinBatch[i]->Evaluate(time, &twinHints[i]);
        for (int i = 0; i <= kCurves; ++i)
        {
            ASSERT_TRUE(std::memcmp(&values[i], &expect[i], sizeof values[i]) == 0 ||
                        (values[i] != values[i] && expect[i] != expect[i]))
                << "step " << step << ", curve " << i << ": " << values[i] << " " << expect[i];
            ASSERT_EQ(hints[i], twinHints[i]) << "step " << step << ", curve " << i;
            const double triple = tripleValues[i / 3][i % 3];
            ASSERT_TRUE(std::memcmp(&triple, &expect[i], sizeof triple) == 0 ||
                        (triple != triple && expect[i] != expect[i]))
                << "step " << step << ", curve " << i << " as a triple: " << triple << " " << expect[i];
            ASSERT_EQ(tripleHints[i / 3][i % 3], twinHints[i]) << "step " << step << ", curve " << i;
        }
        for (int g = 0; g < kTriples; ++g)
            ASSERT_TRUE(tripleHints[g][3] == -7 && tripleValues[g][3] == -7.5) << "step " << step << ", triple " << g;
    }
    SetTcbLeftEqualsRight(false);
}
} // namespace

// A batch of curves at one time, flat or as triples, gives, curve by curve, the bits and hints of
// Evaluate called on each in turn (on twin copies): curves sharing their key times (cubic, linear, mixed kinds) or
// not, one curve twice, the widest tick spans, time moving every way and also outside the keys,
// and keys changed between batches; in either register width.
TEST(ZFCurveEvaluateTest, EvaluateEachGivesWhatEachEvaluateGives)
{
    vyxtest::ForEachRegisterWidth([] { EvaluateEachMatchesEvaluate(); });
}
