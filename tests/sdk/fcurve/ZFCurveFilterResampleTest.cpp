// The resample filter, the sampling utilities, key synchronisation, the curve checks and the
// time shift and scale filter.
#include "sdk/fcurve/ZFCurveFilterResample.h"
#include "sdk/fcurve/ZFCurveFilterKeySync.h"
#include "sdk/fcurve/ZFCurveFilterTimeShiftAndScale.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
// Keys at the given frame numbers with the given values (cubic auto).
CurvePtr FramesCurve(std::initializer_list<std::pair<double, float>> keys,
                     int interpolation = KFCURVE_INTERPOLATION_CUBIC)
{
    CurvePtr c = NewCurve();
    for (auto [frame, value] : keys)
    {
        ZFCurveKey k;
        k.Init();
        // Converts a frame number to ticks, cutting any fraction of a tick. Frame numbers may be
        // fractional because the product is taken in double.
        ZTime t(static_cast<int64_t>(frame * static_cast<double>(Frame())));
        k.Set(t, value, interpolation, KFCURVE_TANGEANT_AUTO);
        c->KeyAdd(t, k);
    }
    return c;
}

// Evaluates both curves at samples + 1 evenly spaced times. The span is divided before it is
// multiplied, so the last sample can fall short of stop by fewer ticks than there are samples.
void ExpectSameShape(const ZFCurve& before, const ZFCurve& after, ZTime start, ZTime stop, int samples = 100)
{
    for (int i = 0; i <= samples; ++i)
    {
        ZTime t(start.Get() + (stop.Get() - start.Get()) / samples * i);
        EXPECT_NEAR(before.Evaluate(t), after.Evaluate(t), 1e-4) << "sample " << i;
    }
}
} // namespace

// The default period is one frame, so keys at frames 0 and 10 become 11 keys, one on each whole
// frame, with both ends included.
TEST(ZFCurveFilterResampleTest, WholeFramesFromTwoKeys)
{
    CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    // Apply rewrites the curve in place, so the original shape must be copied first to have
    // something to compare with.
    CurvePtr before = NewCurve();
    before->CopyFrom(*c, true);
    ZFCurveFilterResample f;
    EXPECT_EQ(f.GetPeriod().Get(), Frame());
    EXPECT_TRUE(f.Apply(*c));
    ASSERT_EQ(c->KeyGetCount(), 11);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(c->KeyGetTime(i).Get(), i * Frame());
        EXPECT_EQ(c->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(c->KeyGetTangentMode(i), KFCURVE_TANGEANT_AUTO);
        // Keys hold float values while Evaluate gives a wider result, so the expected value is
        // narrowed before the comparison.
        EXPECT_FLOAT_EQ(c->KeyGetValue(i), static_cast<float>(before->Evaluate(ZTime(i * Frame()))));
    }
}

TEST(ZFCurveFilterResampleTest, StopOffTheGridAddsAStopKey)
{
    CurvePtr c = FramesCurve({{0, 0.0f}, {12, 12.0f}});
    ZFCurveFilterResample f;
    f.SetStartTime(ZTime(0));
    // Multiplying before dividing keeps the half frame: the stop is at 10.5 frames, between two
    // points of the sampling grid.
    f.SetStopTime(ZTime(Frame() * 21 / 2));
    EXPECT_TRUE(f.Apply(*c));
    // 11 whole frames, the stop key at 10.5, and the old key at 12 kept by the merge.
    ASSERT_EQ(c->KeyGetCount(), 13);
    EXPECT_EQ(c->KeyGetTime(11).Get(), Frame() * 21 / 2);
    EXPECT_EQ(c->KeyGetTime(12).Get(), 12 * Frame());
}

TEST(ZFCurveFilterResampleTest, BadPeriodAndBadInterval)
{
    // A zero period would never advance and a negative one would run backwards. Both are refused
    // with code 0, so a caller must look at the return value and not at the code alone to see the
    // failure.
    for (int64_t period : {int64_t(0), -Frame()})
    {
        CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
        ZFCurveFilterResample f;
        f.SetPeriod(ZTime(period));
        EXPECT_FALSE(f.Apply(*c));
        EXPECT_EQ(f.GetLastErrorCode(), 0);
        EXPECT_STREQ(f.GetLastErrorText(), "Bad Period");
        EXPECT_EQ(c->KeyGetCount(), 2);
    }
    // An empty curve offers no first and last key to take a span from, and this filter has no
    // start or stop set, so the interval is refused.
    CurvePtr empty = NewCurve();
    ZFCurveFilterResample f;
    EXPECT_FALSE(f.Apply(*empty));
    EXPECT_EQ(f.GetLastErrorCode(), 1);
    EXPECT_STREQ(f.GetLastErrorText(), "Bad Interval");
    CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    // A start equal to the stop leaves an interval of zero length, which is refused in the same
    // way even though the curve has keys.
    f.SetStartTime(ZTime(5 * Frame()));
    f.SetStopTime(ZTime(5 * Frame()));
    EXPECT_FALSE(f.Apply(*c));
    EXPECT_EQ(f.GetLastErrorCode(), 1);
}

TEST(ZFCurveFilterResampleTest, AlignToPeriod)
{
    const int64_t p = Frame();
    // A start between two multiples moves up to the next one: 2.5 periods become 3.
    EXPECT_EQ(ZFCurveAlignStartToPeriod(ZTime(p * 5 / 2), ZTime(p)).Get(), 3 * p);
    // Half a period on either side of zero is returned as it is, not moved to a multiple. Code
    // that needs an aligned start cannot count on it this close to zero.
    EXPECT_EQ(ZFCurveAlignStartToPeriod(ZTime(p / 2), ZTime(p)).Get(), p / 2);
    EXPECT_EQ(ZFCurveAlignStartToPeriod(ZTime(-p / 2), ZTime(p)).Get(), -p / 2);
    EXPECT_EQ(ZFCurveAlignStartToPeriod(ZTime(2 * p), ZTime(p)).Get(), 2 * p);

    CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    ZFCurveFilterResample f;
    f.SetAlignToPeriod(true);
    f.SetStartTime(ZTime(p * 5 / 2));
    f.SetStopTime(ZTime(8 * p));
    EXPECT_TRUE(f.Apply(*c));
    // The start at 2.5 frames moves to 3, so samples fall on frames 3 to 8. The keys at 0 and 10
    // lie outside the sampled range and are kept.
    std::vector<int64_t> expected = {0, 3 * p, 4 * p, 5 * p, 6 * p, 7 * p, 8 * p, 10 * p};
    EXPECT_EQ(Times(*c), expected);
}

TEST(ZFCurveFilterResampleTest, KeepTangentsTakesTypesFromTheSource)
{
    // Break keys: the samples keep break mode with the source's derivatives.
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 2.0f, -1.0f);
    AddKey(*c, 1, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 3.0f, 0.0f);
    CurvePtr target = NewCurve();
    // A one-second span with a quarter-second step gives five samples, at 0, 0.25, 0.5, 0.75 and 1
    // s.
    ZFCurveResampleKeepTangents(*c, *target, ZTime(0), Sec(1), Sec(0.25), true);
    ASSERT_EQ(target->KeyGetCount(), 5);
    // Runs over the first four samples only; the key at the stop time is not checked.
    for (int i = 0; i < 4; ++i)
    {
        ZTime t = target->KeyGetTime(i);
        EXPECT_EQ(target->KeyGetTangentMode(i), KFCURVE_TANGEANT_BREAK);
        EXPECT_FLOAT_EQ(static_cast<float>(target->KeyGetDataDouble(i, 0)), c->EvaluateRightDerivative(t));
        EXPECT_FLOAT_EQ(static_cast<float>(target->KeyGetDataDouble(i, 1)), c->EvaluateLeftDerivative(t));
    }
    // TCB keys become auto keys.
    CurvePtr tcb = NewCurve();
    ZFCurveKey k;
    k.Init();
    k.SetTCB(ZTime(0), 1.0f);
    tcb->KeyAdd(ZTime(0), k);
    k.SetTCB(Sec(1), 2.0f);
    tcb->KeyAdd(Sec(1), k);
    // The target still holds the five keys of the previous call. Only samples at 0, 0.5 and 1 s
    // remain afterwards, so the old keys were replaced, not merged.
    ZFCurveResampleKeepTangents(*tcb, *target, ZTime(0), Sec(1), Sec(0.5), true);
    ASSERT_EQ(target->KeyGetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target->KeyGetTangentMode(i), KFCURVE_TANGEANT_AUTO);
}

TEST(ZFCurveFilterResampleTest, SamplingUtilitiesIgnoreEmptyRanges)
{
    CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    CurvePtr target = FramesCurve({{3, 3.0f}});
    // Start equals stop, so there is nothing to sample and the target must keep its own key.
    ZFCurveResample(*c, *target, ZTime(10), ZTime(10), ZTime(1), KFCURVE_INTERPOLATION_CUBIC,
                    KFCURVE_TANGEANT_AUTO, true);
    // The range is valid here but the period is zero, which would never reach the stop; the target
    // is again left as it was.
    ZFCurveResample(*c, *target, ZTime(0), ZTime(10), ZTime(0), KFCURVE_INTERPOLATION_CUBIC,
                    KFCURVE_TANGEANT_AUTO, true);
    EXPECT_EQ(target->KeyGetCount(), 1);
    // The period is the first time argument of this function, so this call asks for a zero period
    // over one frame and must leave both keys alone.
    ZFCurveResampleRange(*c, ZTime(0), ZTime(0), ZTime(Frame()), false);
    EXPECT_EQ(c->KeyGetCount(), 2);
}

TEST(ZFCurveFilterResampleTest, ResampleRangeInPlace)
{
    CurvePtr c = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    CurvePtr before = NewCurve();
    before->CopyFrom(*c, true);
    // Infinite bounds are narrowed to the span of the keys. With a period of two frames over
    // frames 0 to 10, that gives six keys at 0, 2, 4, 6, 8 and 10.
    ZFCurveResampleRange(*c, ZTime(2 * Frame()), ZTime(KTIME_MINUS_INFINITE), ZTime(KTIME_INFINITE), false);
    ASSERT_EQ(c->KeyGetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(c->KeyGetTime(i).Get(), 2 * i * Frame());
        EXPECT_FLOAT_EQ(c->KeyGetValue(i), static_cast<float>(before->Evaluate(c->KeyGetTime(i))));
    }
}

TEST(ZFCurveFilterResampleTest, ConvertKeyTypes)
{
    // Auto keys convertible to user keep their place; linear keys are sampled as cubic user keys.
    CurvePtr c = NewCurve();
    AddKey(*c, 0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    AddKey(*c, 1, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*c, 2, 4.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    CurvePtr target = NewCurve();
    ZFCurveConvertKeyTypes(*c, *target, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, Sec(0.5));
    // The segment from 0 to 1 s starts with an auto key and gets no key in between. The one from 1
    // to 2 s is linear, so it is sampled each half second, which adds the key at 1.5 s.
    EXPECT_EQ(Times(*target), (std::vector<int64_t>{0, Sec(1).Get(), Sec(1.5).Get(), Sec(2).Get()}));
    for (int i = 0; i < target->KeyGetCount(); ++i)
    {
        EXPECT_EQ(target->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(target->KeyGetTangentMode(i), KFCURVE_TANGEANT_USER);
    }
    // The user key takes over the slope that the auto key had computed, so the converted segment
    // leaves the key in the same direction.
    EXPECT_FLOAT_EQ(static_cast<float>(target->KeyGetDataDouble(0, 0)), c->KeyGetRightDerivative(0));
    // Index 2 is the added sample at 1.5 s, halfway along the line from 2 to 4.
    EXPECT_FLOAT_EQ(target->KeyGetValue(2), 3.0f);
}

TEST(ZFCurveFilterResampleTest, MergeKeepsOutsideKeysAndSeamSlopes)
{
    CurvePtr a = NewCurve();
    // These keys trace the parabola t squared: the value is i*i, and the last two arguments are
    // its slopes at this key and at the next one. Any slope needed at a seam is therefore close to
    // 2t.
    for (int i = 0; i <= 4; ++i)
        AddKey(*a, i, static_cast<float>(i * i), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER,
               static_cast<float>(2 * i), static_cast<float>(2 * i + 2));
    CurvePtr b = NewCurve();
    AddKey(*b, 1.5, 7.0f);
    AddKey(*b, 2.5, 8.0f);
    CurvePtr result = NewCurve();
    ZFCurveMerge(*a, *b, *result);
    // The second curve spans 1.5 to 2.5 s and takes over that range, so the first curve's key at 2
    // s disappears while those at 0, 1, 3 and 4 s stay.
    EXPECT_EQ(Times(*result), (std::vector<int64_t>{0, Sec(1).Get(), Sec(1.5).Get(), Sec(2.5).Get(),
                                                    Sec(3).Get(), Sec(4).Get()}));
    // The segment after the key at 1 s now ends at 1.5 s instead of 2 s. Its arriving slope must
    // be the first curve's slope at the seam, about 3, or the part before the seam would bend.
    EXPECT_FLOAT_EQ(static_cast<float>(result->KeyGetDataDouble(1, 1)), a->EvaluateRightDerivative(Sec(1.5)));
    // The last inserted key joins two different curves, so it needs break mode to hold separate
    // slopes on its two sides.
    EXPECT_EQ(result->KeyGetTangentMode(3), KFCURVE_TANGEANT_BREAK);
    EXPECT_FLOAT_EQ(static_cast<float>(result->KeyGetDataDouble(3, 0)), a->EvaluateLeftDerivative(Sec(2.5)));
    // The segment leaving the seam still ends at the old key at 3 s, so it keeps the arriving
    // slope of 6 stored in the dropped key at 2 s.
    EXPECT_FLOAT_EQ(static_cast<float>(result->KeyGetDataDouble(3, 1)),
                    static_cast<float>(a->KeyGetDataDouble(2, 1)));

    // This curve reaches from -1 to 9 s and covers all keys of the first one, so only its own two
    // remain. The six keys left in the result by the previous merge are gone as well.
    CurvePtr cover = NewCurve();
    AddKey(*cover, -1, 1.0f);
    AddKey(*cover, 9, 1.0f);
    ZFCurveMerge(*a, *cover, *result);
    EXPECT_EQ(result->KeyGetCount(), 2);
}

// ---- key synchronisation

TEST(ZFCurveFilterKeySyncTest, SharesKeyTimesWithoutChangingShape)
{
    CurvePtr a = FramesCurve({{0, 0.0f}, {10, 10.0f}});
    CurvePtr b = FramesCurve({{5, 3.0f}, {10, -2.0f}});
    // The synchronisation adds keys to the curves in place, so the shape checks at the end need
    // copies taken beforehand.
    CurvePtr a0 = NewCurve(), b0 = NewCurve();
    a0->CopyFrom(*a, true);
    b0->CopyFrom(*b, true);
    ZFCurve* curves[] = {a.get(), b.get()};
    ZFCurveFilterKeySync f;
    EXPECT_TRUE(f.NeedApply(curves, 2));
    EXPECT_TRUE(f.Apply(curves, 2));
    // The union of both key sets: frames 0 and 10 from one curve, 5 and 10 from the other. The
    // shared time 10 appears once.
    const std::vector<int64_t> expected = {0, 5 * Frame(), 10 * Frame()};
    EXPECT_EQ(Times(*a), expected);
    EXPECT_EQ(Times(*b), expected);
    // Once the times agree, a second pass has nothing left to do.
    EXPECT_FALSE(f.NeedApply(curves, 2));
    ExpectSameShape(*a0, *a, ZTime(0), ZTime(10 * Frame()));
    ExpectSameShape(*b0, *b, ZTime(0), ZTime(10 * Frame()));
}

TEST(ZFCurveFilterKeySyncTest, NeedApplyCodes)
{
    CurvePtr a = FramesCurve({{0, 0.0f}, {10, 1.0f}});
    CurvePtr b = FramesCurve({{0, 0.0f}, {11, 1.0f}});
    CurvePtr c = FramesCurve({{0, 0.0f}});
    ZFCurveFilterKeySync f;
    ZFCurve* ab[] = {a.get(), b.get()};
    // Both curves have two keys, so the counts agree and the difference shows only in the times,
    // frame 10 against frame 11: code 3.
    EXPECT_TRUE(f.NeedApply(ab, 2));
    EXPECT_EQ(f.GetLastErrorCode(), 3);
    EXPECT_STREQ(f.GetLastErrorText(), "KeySyncFilter, keys are not synchronized.");
    ZFCurve* ac[] = {a.get(), c.get()};
    // Two keys against one: a difference in count has its own code, 2.
    EXPECT_TRUE(f.NeedApply(ac, 2));
    EXPECT_EQ(f.GetLastErrorCode(), 2);
    // One curve alone has nothing to be synchronised with. The single-curve form and an array of
    // length 1 both report that no key was changed.
    EXPECT_FALSE(f.NeedApply(*a));
    EXPECT_FALSE(f.Apply(*a));
    EXPECT_EQ(f.GetLastErrorCode(), 1);
    EXPECT_FALSE(f.Apply(ab, 1));
    EXPECT_STREQ(f.GetLastErrorText(), "KeySyncFilter, No key were changed by filter.");
}

TEST(ZFCurveFilterKeySyncTest, SpanLimitsSharedKeys)
{
    CurvePtr a = FramesCurve({{0, 0.0f}, {5, 1.0f}, {8, 2.0f}, {10, 3.0f}});
    CurvePtr b = FramesCurve({{0, 0.0f}, {10, 1.0f}});
    ZFCurve* curves[] = {a.get(), b.get()};
    ZFCurveFilterKeySync f;
    // Both bounds belong to the span: the keys at frames 5 and 8 lie exactly on start and stop,
    // and both are copied to the other curve.
    f.SetStartTime(ZTime(5 * Frame()));
    f.SetStopTime(ZTime(8 * Frame()));
    EXPECT_TRUE(f.Apply(curves, 2));
    EXPECT_EQ(Times(*b), (std::vector<int64_t>{0, 5 * Frame(), 8 * Frame(), 10 * Frame()}));
}

TEST(ZFCurveFilterKeySyncTest, NodeFormsRefuseTwentyChildren)
{
    NodePtr node(ZFCurveNode::Create("Many", static_cast<vyxplugins_200602_ZBaselib::ZDataType*>(nullptr)));
    for (int i = 0; i < 20; ++i)
    {
        ZFCurveNode* child = ZFCurveNode::Create("C", vyxplugins_200602_ZBaselib::gDataTypeNumber);
        child->SetFCurve(ZFCurve::Create());
        // Gives each child one key at its own second, so no two curves share a time and the union
        // grows by one key per curve.
        AddKey(*child->GetFCurve(), i, 1.0f);
        node->Add(child);
    }
    ZFCurveFilterKeySync f;
    // Twenty curves are already too many: both NeedApply and Apply refuse them with code 4, and
    // the highest count accepted in this test is nineteen.
    EXPECT_FALSE(f.NeedApply(*node, true));
    EXPECT_EQ(f.GetLastErrorCode(), 4);
    EXPECT_STREQ(f.GetLastErrorText(),
                 "KeySyncFilter, Curve count is too mush. No support above 20 curves..");
    EXPECT_FALSE(f.Apply(*node, true));
    EXPECT_EQ(f.GetLastErrorCode(), 4);
    node->Delete(19);
    EXPECT_TRUE(f.Apply(*node, true));
    // Nineteen curves with one distinct key time each give every curve nineteen keys; the first
    // one is checked.
    EXPECT_EQ(node->Get(0)->GetFCurve()->KeyGetCount(), 19);
}

TEST(ZFCurveFilterKeySyncTest, CurveChecks)
{
    CurvePtr mixed = NewCurve();
    AddKey(*mixed, 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*mixed, 1, 0.0f, KFCURVE_INTERPOLATION_CUBIC);
    int out = 0;
    // A mix of types still returns true. The caller learns about it from the error code and text,
    // not from the return value.
    EXPECT_TRUE(ZFCurveGetInterpolationType(out, *mixed));
    EXPECT_EQ(out, 12);
    EXPECT_EQ(ZFCurveUtilGetLastErrorCode(), 1);
    EXPECT_STREQ(ZFCurveUtilGetLastErrorText(), "ZFCurveFilter, No single interpolation type.");
    CurvePtr empty = NewCurve();
    // An empty curve returns false and resets both results: the output drops from 12 to 0 and the
    // last error code from 1 to 0.
    EXPECT_FALSE(ZFCurveGetTangentMode(out, *empty));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(ZFCurveUtilGetLastErrorCode(), 0);

    CurvePtr all = NewCurve();
    AddKey(*all, 0, 0.0f, KFCURVE_INTERPOLATION_CONSTANT);
    AddKey(*all, 1, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*all, 2, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    AddKey(*all, 3, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK);
    AddKey(*all, 4, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    AddKey(*all, 5, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK);
    AddKey(*all, 6, 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB);
    ZFCurveKeyTypeCounts counts;
    EXPECT_TRUE(ZFCurveCountKeyTypes(*all, counts));
    // The curve has exactly one key of each kind, so each counter must be 1. This also shows that
    // no key is counted twice, for example auto break under auto.
    for (int n : {counts.mConstant, counts.mLinear, counts.mCubicAuto, counts.mCubicAutoBreak,
                  counts.mCubicUser, counts.mCubicBreak, counts.mCubicTcb})
        EXPECT_EQ(n, 1);

    CurvePtr copy = NewCurve();
    copy->CopyFrom(*all, true);
    EXPECT_TRUE(ZFCurveIsEqual(*all, *copy));
    copy->KeySetValue(3, 0.5f);
    // Near 0.5 a float can tell apart values about 6e-8 from each other, so the two keys really
    // differ, and the comparison does not forgive a difference of 1e-6.
    all->KeySetValue(3, 0.5f + 1e-6f);
    EXPECT_FALSE(ZFCurveIsEqual(*all, *copy));

    // The gap is the first key time minus the given start: 0 - (-1) = 1 s. A start at or after the
    // first key gives 0, as the next check shows.
    EXPECT_EQ(ZFCurveGetStartGap(*all, Sec(-1)).Get(), Sec(1).Get());
    EXPECT_EQ(ZFCurveGetStartGap(*all, Sec(1)).Get(), 0);
    // The end gap is the last key time minus the given stop, so it is negative when the stop lies
    // beyond the keys: 6 - 8 = -2 s.
    EXPECT_EQ(ZFCurveGetEndGap(*all, Sec(8)).Get(), -Sec(2).Get());
    EXPECT_EQ(ZFCurveGetEndGap(*all, Sec(5)).Get(), 0);
}

TEST(ZFCurveFilterKeySyncTest, NodeSetKeyTypes)
{
    NodePtr node = RotationNode();
    for (int k = 0; k < 3; ++k)
        AddKey(Axis(*node, k), 0, 1.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    // The function returns the node it was given. The tangent mode is written together with the
    // interpolation, even though the keys become linear.
    EXPECT_EQ(ZFCurveNodeSetKeyTypes(KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_USER, node.get()),
              node.get());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(Axis(*node, k).KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
        EXPECT_EQ(Axis(*node, k).KeyGetTangentMode(0), KFCURVE_TANGEANT_USER);
    }
}

// ---- time shift and scale

TEST(ZFCurveFilterTimeShiftTest, ShiftThenScale)
{
    struct Case
    {
        double shift;
        double scale;
        std::vector<double> before;
        std::vector<double> after;
    };
    // The shift is applied before the scale: 1 s with shift 1 and scale 2 gives (1 + 1) * 2 = 4,
    // not 3. A scale of zero or below is ignored while the shift still counts, so scale -3 moves 0
    // to 1.
    const Case cases[] = {
        {1.0, 1.0, {0, 2}, {1, 3}}, {0.0, 2.0, {1, 3}, {2, 6}}, {1.0, 2.0, {1}, {4}},
        {1.0, 0.0, {0, 2}, {1, 3}}, {1.0, -3.0, {0}, {1}},      {-2.0, 1.0, {1}, {-1}},
    };
    for (const Case& k : cases)
    {
        CurvePtr c = NewCurve();
        for (double s : k.before)
            AddKey(*c, s, 1.0f);
        ZFCurveFilterTimeShiftAndScale f;
        f.SetShift(Sec(k.shift));
        f.SetScale(k.scale);
        EXPECT_TRUE(f.Apply(*c));
        ASSERT_EQ(c->KeyGetCount(), static_cast<int>(k.after.size()));
        for (size_t i = 0; i < k.after.size(); ++i)
        {
            ZTime expected = Sec(k.before[i] + k.shift);
            // Repeats the calculation through seconds in double, so rounding to ticks matches and
            // the times can be compared exactly. The written-out times are checked separately with
            // a tolerance.
            if (k.scale > 0 && k.scale != 1.0) expected.SetSeconds(expected.GetSeconds() * k.scale);
            EXPECT_EQ(c->KeyGetTime(static_cast<int>(i)).Get(), expected.Get());
            EXPECT_NEAR(c->KeyGetTime(static_cast<int>(i)).GetSeconds(), k.after[i], 1e-9);
        }
    }
}

TEST(ZFCurveFilterTimeShiftTest, Refusals)
{
    // No shift is set, and none of these scales has an effect: 1 changes nothing, while zero and
    // negative values are ignored. Each run ends with code 1 and the keys in place.
    for (double scale : {1.0, -1.0, 0.0})
    {
        CurvePtr c = CurveOf({1, 2});
        ZFCurveFilterTimeShiftAndScale f;
        f.SetScale(scale);
        EXPECT_FALSE(f.Apply(*c));
        EXPECT_EQ(f.GetLastErrorCode(), 1);
        EXPECT_STREQ(f.GetLastErrorText(), "TimeShiftAndScaleFilter, No key were changed by filter.");
        EXPECT_EQ(c->KeyGetTime(1).Get(), Sec(1).Get());
    }
    CurvePtr empty = NewCurve();
    ZFCurveFilterTimeShiftAndScale f;
    f.SetShift(Sec(1));
    // An empty curve gets code 0 with its own text, unlike a curve whose keys simply did not move.
    EXPECT_FALSE(f.Apply(*empty));
    EXPECT_EQ(f.GetLastErrorCode(), 0);
    EXPECT_STREQ(f.GetLastErrorText(), "TimeShiftAndScaleFilter, No key to be filtered.");
    EXPECT_EQ(f.GetStartTime().Get(), 0);
    EXPECT_EQ(f.GetStopTime().Get(), 0);
}

TEST(ZFCurveFilterTimeShiftTest, NodeFormMovesEveryCurve)
{
    NodePtr node = RotationNode();
    for (int k = 0; k < 3; ++k)
        AddKey(Axis(*node, k), 1, 1.0f);
    ZFCurveFilterTimeShiftAndScale f;
    f.SetShift(Sec(1));
    f.SetScale(2.0);
    EXPECT_TRUE(f.Apply(*node, true));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Axis(*node, k).KeyGetTime(0).Get(), Sec(4).Get());
}
