// The filter base (identity, span, key span) and the constant-key reducer.
#include "sdk/fcurve/ZFCurveClasses.h"
#include "sdk/fcurve/ZFCurveFilter.h"
#include "sdk/object/ZClassInfo.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Gives the key times in seconds, in key order. The tests compare the list with ==, which works
// because their keys sit on whole seconds.
std::vector<double> Seconds(const ZFCurve& c)
{
    std::vector<double> out;
    for (int i = 0; i < c.KeyGetCount(); ++i)
        out.push_back(c.KeyGetTime(i).GetSeconds());
    return out;
}
} // namespace

TEST(ZFCurveFilterTest, IdentityNameAndUnboundedSpan)
{
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_STREQ(f.GetName(), "Constant Key Reducer");
    EXPECT_STREQ(f.GetClassName(), "ZFCurveFilterConstantKeyReducer");
    EXPECT_TRUE(f.Is(ZClassIdOf_ZFCurveFilterConstantKeyReducer));
    EXPECT_TRUE(f.Is(ZClassIdOf_ZFCurveFilter));
    EXPECT_TRUE(f.Is(kClassIdZObject));
    EXPECT_TRUE(f.Is(kClassIdZPlug));
    EXPECT_FALSE(f.Is(ZClassIdOf_ZFCurveFilterResample));
    // The start is the lowest 64-bit integer plus one, exactly the negative of the stop below, so
    // the unbounded span is symmetric around zero.
    EXPECT_EQ(f.GetStartTime().Get(), static_cast<int64_t>(0x8000000000000001ULL));
    EXPECT_EQ(f.GetStopTime().Get(), INT64_MAX);
    // A new filter reports -1. Zero cannot stand for "no error", because it is the code given for
    // a curve without keys.
    EXPECT_EQ(f.GetLastErrorCode(), -1);
}

TEST(ZFCurveFilterTest, KeySpanIndices)
{
    ZFCurveFilterConstantKeyReducer f;
    CurvePtr empty = NewCurve();
    // With no keys there is no index to give, so both ends are -1 and a caller has to check before
    // indexing.
    EXPECT_EQ(f.GetStartKeyIndex(*empty), -1);
    EXPECT_EQ(f.GetStopKeyIndex(*empty), -1);
    CurvePtr c = CurveOf({0, 1, 2, 3, 4});
    EXPECT_EQ(f.GetStartKeyIndex(*c), 0);
    EXPECT_EQ(f.GetStopKeyIndex(*c), 4);
    // Boundaries between keys select the key before them.
    f.SetStartTime(Sec(1.5));
    f.SetStopTime(Sec(3.5));
    // 1.5 s lies between keys 1 and 2 and gives 1, so the index span can begin with a key that is
    // earlier than the start time.
    EXPECT_EQ(f.GetStartKeyIndex(*c), 1);
    EXPECT_EQ(f.GetStopKeyIndex(*c), 3);
    f.SetStopTime(Sec(100));
    // A stop time past the last key gives the last key's index, not the key count.
    EXPECT_EQ(f.GetStopKeyIndex(*c), 4);
}

TEST(ZFCurveFilterTest, ConstantCurveLosesAllKeysAndKeepsItsValue)
{
    CurvePtr c = CurveOf({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_TRUE(f.Apply(*c));
    EXPECT_EQ(c->KeyGetCount(), 0);
    // The value of the removed keys moves into the curve's own value, so the keyless curve still
    // stands at 5.
    EXPECT_FLOAT_EQ(c->GetValue(), 5.0f);
}

TEST(ZFCurveFilterTest, KeepOneKeyKeepsKeyZero)
{
    CurvePtr c = CurveOf({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    ZFCurveFilterConstantKeyReducer f;
    f.SetKeepOneKey(true);
    EXPECT_TRUE(f.Apply(*c));
    ASSERT_EQ(c->KeyGetCount(), 1);
    // The survivor is the first key, at tick 0, and not one from the middle or the end of the run.
    EXPECT_EQ(c->KeyGetTime(0).Get(), 0);
    EXPECT_FLOAT_EQ(c->KeyGetValue(0), 5.0f);
}

TEST(ZFCurveFilterTest, StepKeepsTwoKeysOnEachSide)
{
    CurvePtr c = CurveOf({0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_TRUE(f.Apply(*c));
    // The step is between keys 4 and 5. Keys 3 and 6 equal their neighbours and still stay, while
    // 0 to 2 and 7 to 9 go.
    EXPECT_EQ(Seconds(*c), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(Values(*c), (std::vector<double>{0, 0, 1, 1}));
}

TEST(ZFCurveFilterTest, KeepFirstAndLast)
{
    CurvePtr c = CurveOf({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    ZFCurveFilterConstantKeyReducer f;
    f.SetKeepFirstAndLastKeys(true);
    EXPECT_TRUE(f.Apply(*c));
    // The option overrides the removal of a fully constant run: both ends stay and the eight keys
    // between them go.
    EXPECT_EQ(Seconds(*c), (std::vector<double>{0, 9}));

    // Here the first and the last key are the same one. It must be kept once, and the call still
    // succeeds.
    CurvePtr one = CurveOf({3});
    EXPECT_TRUE(f.Apply(*one));
    EXPECT_EQ(one->KeyGetCount(), 1);
}

TEST(ZFCurveFilterTest, EmptyCurveIsRefused)
{
    CurvePtr c = NewCurve();
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_FALSE(f.Apply(*c));
    // The failure changes the code from its initial -1 to 0, so success has to be read from the
    // return value and not from a zero code.
    EXPECT_EQ(f.GetLastErrorCode(), 0);
    EXPECT_STREQ(f.GetLastErrorText(), "ConstantKeyReducer, No key to be filtered.");
}

TEST(ZFCurveFilterTest, SlopedCubicKeyProtectsItsNeighbours)
{
    CurvePtr c = NewCurve();
    for (int i = 0; i < 10; ++i)
    {
        // Every key has the value 5, so a comparison of values alone would take the curve for
        // constant. Only the slopes of 1 on key 5 tell it apart.
        if (i == 5)
            AddKey(*c, i, 5.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1.0f, 1.0f);
        else
            AddKey(*c, i, 5.0f, KFCURVE_INTERPOLATION_LINEAR);
    }
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_TRUE(f.Apply(*c));
    // Key 5 counts as a change, and two keys on each side of it stay as they would around a step
    // in value.
    EXPECT_EQ(Seconds(*c), (std::vector<double>{3, 4, 5, 6, 7}));
}

TEST(ZFCurveFilterTest, SpanLimitsRemovalAndWindow)
{
    CurvePtr c = CurveOf({5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
    ZFCurveFilterConstantKeyReducer f;
    // Both limits fall exactly on keys, and both of those keys belong to the span: 2 and 7 are
    // removed together with 3 to 6.
    f.SetStartTime(Sec(2));
    f.SetStopTime(Sec(7));
    EXPECT_TRUE(f.Apply(*c));
    // Keys 2..7 form one run that is not the whole curve; outside keys stay.
    EXPECT_EQ(Seconds(*c), (std::vector<double>{0, 1, 8, 9}));
}

TEST(ZFCurveFilterTest, LongAlternatingCurveKeepsEveryStep)
{
    // Runs of 8 equal values separated by steps: each run keeps two keys on each side of a step.
    CurvePtr c = NewCurve();
    const int runs = 50;
    // Keys 0 to 7 get 0, keys 8 to 15 get 1, and so on for 400 keys. Of the run 8 to 15, keys 8,
    // 9, 14 and 15 remain, and the total is 2 + 2 + 48 * 4 = 196.
    for (int i = 0; i < runs * 8; ++i)
        c->KeyAppendFast(Sec(i), static_cast<float>((i / 8) % 2));
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_TRUE(f.Apply(*c));
    // The first run keeps its last two keys, the last its first two, the others two on each side.
    EXPECT_EQ(c->KeyGetCount(), 2 + 2 + (runs - 2) * 4);
    // Strictly rising times show that moving the survivors together neither repeated a key nor
    // swapped two.
    for (int i = 1; i < c->KeyGetCount(); ++i)
        EXPECT_LT(c->KeyGetTime(i - 1), c->KeyGetTime(i));
}

TEST(ZFCurveFilterTest, NodeFormChoosesPrecisionByChannelName)
{
    // Neighbouring keys differ by 0.3, which is inside the rotation precision of 0.5 set below but
    // far outside the default of 0.009.
    auto fill = [](ZFCurve& c)
    {
        for (int i = 0; i < 10; ++i)
            AddKey(c, i, i % 2 ? 5.3f : 5.0f, KFCURVE_INTERPOLATION_LINEAR);
    };
    NodePtr rotation = RotationNode("Lcl Rotation");
    NodePtr other = RotationNode("Other");
    for (int k = 0; k < 3; ++k)
    {
        fill(Axis(*rotation, k));
        fill(Axis(*other, k));
    }
    ZFCurveFilterConstantKeyReducer f;
    f.SetRotationPrecision(0.5);
    // The rotation node goes first on purpose: if its 0.5 stayed in force for the next call, the
    // keys of the other node would vanish too. The curves hang on the children X, Y and Z, so the
    // call has to reach below the node it is given.
    EXPECT_TRUE(f.Apply(*rotation, true));
    EXPECT_TRUE(f.Apply(*other, true));
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(Axis(*rotation, k).KeyGetCount(), 0);
        EXPECT_EQ(Axis(*other, k).KeyGetCount(), 10);
    }
    // The precision picked for a channel lasts for that call only. Afterwards both getters give
    // the default again.
    EXPECT_DOUBLE_EQ(f.GetKeyValuePrecision(), 0.009);
    EXPECT_DOUBLE_EQ(f.GetTolerance(), 0.009);
}

TEST(ZFCurveFilterTest, NodeFormTranslationAndScalingPrecisions)
{
    // One channel name, the difference between neighbouring keys, and the number of keys expected
    // to remain on X.
    struct Case
    {
        const char* name;
        double step;
        int keysLeft;
    };
    // Translation precision 9e-05 keeps a step of 0.001; scaling 0.004 removes it.
    const Case cases[] = {
        {"T", 0.001, 10}, {"Lcl Translation", 0.001, 10}, {"S", 0.001, 0}, {"Lcl Scaling", 0.001, 0}};
    for (const Case& k : cases)
    {
        NodePtr node = RotationNode(k.name);
        // The values alternate between 1.0 and 1.001. The default precision of 0.009 would remove
        // that step, so ten keys left under a translation name show that the name was matched.
        for (int i = 0; i < 10; ++i)
            AddKey(Axis(*node, 0), i, static_cast<float>(1.0 + (i % 2) * k.step),
                   KFCURVE_INTERPOLATION_LINEAR);
        ZFCurveFilterConstantKeyReducer f;
        f.Apply(*node, true);
        EXPECT_EQ(Axis(*node, 0).KeyGetCount(), k.keysLeft) << k.name;
    }
}

TEST(ZFCurveFilterTest, NodeFormRefusesQuaternionAndConstantTrees)
{
    NodePtr node = RotationNode();
    // These equal values would be removed if the keys were linear. The constant interpolation on
    // all three axes is what makes the filter refuse the tree.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 10; ++i)
            AddKey(Axis(*node, k), i, 1.0f, KFCURVE_INTERPOLATION_CONSTANT);
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_FALSE(f.Apply(*node, true));
    EXPECT_EQ(Axis(*node, 0).KeyGetCount(), 10);

    NodePtr quat = RotationNode();
    for (int i = 0; i < 10; ++i)
        AddKey(Axis(*quat, 0), i, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    // Linear keys of equal value would normally go. The flag on the parent node is enough to have
    // the call refused and the keys left alone.
    quat->SetQuaternionInterpolation(true);
    EXPECT_FALSE(f.Apply(*quat, true));
    EXPECT_EQ(Axis(*quat, 0).KeyGetCount(), 10);
}

TEST(ZFCurveFilterTest, CurveArrayFormAppliesEach)
{
    CurvePtr a = CurveOf({1, 1, 1, 1, 1, 1});
    CurvePtr b = CurveOf({2, 2, 2, 2, 2, 2});
    // The array only borrows the curves; the two smart pointers go on owning them.
    ZFCurve* curves[] = {a.get(), b.get()};
    ZFCurveFilterConstantKeyReducer f;
    EXPECT_TRUE(f.Apply(curves, 2));
    EXPECT_EQ(a->KeyGetCount(), 0);
    EXPECT_EQ(b->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(b->GetValue(), 2.0f);
    // No curves at all counts as success, unlike a single curve without keys, which is refused.
    EXPECT_TRUE(f.Apply(curves, 0));
}

TEST(ZFCurveFilterTest, HeapFilterDestroysItself)
{
    // Everything the filter took from the hooks goes back when it destroys itself.
    vyxtest::CountingHooks hooks;
    // The hooks are already counting at this point, so the filter's own memory is part of the
    // balance checked at the end.
    auto* f = new ZFCurveFilterConstantKeyReducer;
    ASSERT_NE(f, nullptr);
    EXPECT_GE(vyxtest::CountingHooks::Allocations(), 1);
    // Destroy releases the object itself, so the pointer must be neither used nor deleted after
    // this.
    f->Destroy();
    EXPECT_EQ(vyxtest::CountingHooks::sFrees, vyxtest::CountingHooks::sMallocs + vyxtest::CountingHooks::sCallocs);
}

// Keep-shape: keys go only where the curve still passes within the precision of every original
// key; plain flat stretches reduce as without it. The drift row moves slowly inside the band,
// where the plain reduction moves the curve by more than the precision.
TEST(ZFCurveFilterTest, KeepShapeHoldsEveryOriginalKey)
{
    // Neighbours differ by at most about 0.0017, well under the precision of 0.009, yet peak and
    // trough lie about 0.017 apart. Comparing each key with the next therefore finds no change
    // although the curve wanders.
    std::vector<double> drift;
    for (int i = 0; i < 40; ++i)
        drift.push_back(0.0085 * std::sin(i * 0.2));
    const struct
    {
        const char* what;
        std::vector<double> values;
        bool plainAuto; // appended as readers do, else linear keys
        bool keepOne;
        std::vector<double> wantSeconds; // kept key times; "drift" rows only check the shape
        bool drift;
    } cases[] = {
        {"flat: every key goes", std::vector<double>(10, 5.0), false, false, {}, false},
        {"flat, keep one key", std::vector<double>(10, 5.0), true, true, {0}, false},
        {"step: two keys on each side", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, true, false, {3, 4, 5, 6}, false},
        {"drift: sine in the band", drift, true, false, {}, true},
    };
    for (const auto& c : cases)
    {
        // The rows without drift expect the same keys in both modes, so keep-shape must not cost
        // extra keys on flat stretches and plain steps.
        for (bool keepShape : {false, true})
        {
            CurvePtr curve = NewCurve();
            for (size_t i = 0; i < c.values.size(); ++i)
            {
                if (c.plainAuto)
                    curve->KeyAppendFast(Sec(static_cast<double>(i)), static_cast<float>(c.values[i]));
                else
                    AddKey(*curve, static_cast<double>(i), static_cast<float>(c.values[i]),
                           KFCURVE_INTERPOLATION_LINEAR);
            }
            ZFCurveFilterConstantKeyReducer f;
            f.SetKeepOneKey(c.keepOne);
            f.SetKeepShape(keepShape);
            ASSERT_TRUE(f.Apply(*curve)) << c.what;
            // The largest distance between the reduced curve and an original key, measured at the
            // original key times.
            double worst = 0.0;
            for (size_t i = 0; i < c.values.size(); ++i)
            {
                const float v = static_cast<float>(c.values[i]);
                worst = std::max(worst, std::fabs(curve->Evaluate(Sec(static_cast<double>(i))) - v));
            }
            if (!c.drift)
            {
                EXPECT_EQ(Seconds(*curve), c.wantSeconds) << c.what << " keep-shape " << keepShape;
                EXPECT_LE(worst, f.GetKeyValuePrecision()) << c.what << " keep-shape " << keepShape;
            }
            else if (keepShape)
            {
                EXPECT_LE(worst, f.GetKeyValuePrecision()) << c.what;
                // Without this check a filter that removed nothing would pass, since an untouched
                // curve has no error.
                EXPECT_LT(curve->KeyGetCount(), static_cast<int>(c.values.size())) << c.what;
            }
            else
            {
                // If the plain reduction stayed within the precision here, the row would say
                // nothing about what keep-shape adds.
                EXPECT_GT(worst, f.GetKeyValuePrecision()) << c.what << ": the fixture no longer shows the drift";
            }
        }
    }
}
