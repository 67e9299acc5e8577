// Tangent editing, key moves, shape-keeping insertion, span removal, appending and replacing.
#include "FCurveTestUtil.h"

#include "sdk/fcurve/ZFCurveTangent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fctest;

namespace
{
// Samples a curve at 200 times over [from, to] seconds.
void Sample(const ZFCurve& c, double from, double to, double* out)
{
    // Dividing by 199 rather than 200 puts the first sample exactly on from and the last exactly
    // on to, so both ends of the range are compared too. The caller's array must hold 200 values.
    for (int i = 0; i < 200; ++i)
        out[i] = c.Evaluate(Sec(from + (to - from) * i / 199.0));
}

// The array a must come from Sample with the same from and to, since values are compared by
// position and not by time. ASSERT_NEAR leaves only this helper at the first mismatch; the calling
// test goes on with its next statement.
void ExpectSameShape(const double* a, const ZFCurve& c, double from, double to, double tolerance)
{
    double b[200];
    Sample(c, from, to, b);
    for (int i = 0; i < 200; ++i)
        ASSERT_NEAR(a[i], b[i], tolerance) << "sample " << i;
}
} // namespace

TEST(ZFCurveTangentEditTest, LeftSlopeOfUserAndBreakKeys)
{
    // The last two numbers given to a key are its right slope and the left slope of the key after
    // it, so each segment keeps the slopes of both its ends in its start key.
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, 1);
    AddKey(c, 1, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, 1);
    AddKey(c, 2, 2, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 1, 1);
    AddKey(c, 3, 3);
    // A user key has one slope for both sides, so writing the left side must show on the right as
    // well.
    c.KeySetLeftDerivative(1, 4.0f);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 4.0f);
    EXPECT_EQ(c.KeyGetRightDerivative(1), 4.0f);
    // A break key keeps its sides apart: the left becomes -2 while the right stays at the 1 it was
    // created with.
    c.KeySetLeftDerivative(2, -2.0f);
    EXPECT_EQ(c.KeyGetLeftDerivative(2), -2.0f);
    EXPECT_EQ(c.KeyGetRightDerivative(2), 1.0f);
}

TEST(ZFCurveTangentEditTest, LeftSlopeOfAnAutoKeyBecomesAParameter)
{
    // The secants around key 1 are 1 and 3. An auto key stores a parameter, not a slope, so each
    // slope set here is turned into a parameter and back again when read.
    ZFCurve c;
    AddKey(c, 0, 0);
    AddKey(c, 1, 1);
    AddKey(c, 2, 4);
    // With secants 1 and 3 the right slope is 2 + x / 100 for parameters x from -500 to 500, so
    // 2.5 gives 50, -1 gives -300 and 7 gives 500, the edge of that range. The slopes -30 and 40
    // need the quadratic branches beyond it.
    for (float slope : {-30.0f, -1.0f, 0.0f, 2.5f, 7.0f, 40.0f})
    {
        c.KeySetLeftDerivative(1, slope);
        // The tolerance grows with the slope because the value goes through a single precision
        // parameter on its way back.
        EXPECT_NEAR(c.KeyGetLeftDerivative(1), slope, 1e-4 * (1 + std::fabs(slope)));
        c.KeySetRightDerivative(1, slope);
        EXPECT_NEAR(c.KeyGetRightDerivative(1), slope, 1e-4 * (1 + std::fabs(slope)));
    }
}

TEST(ZFCurveTangentEditTest, WeightsAndVelocitiesOfTheSides)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    AddKey(c, 1, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    // A weight of 2 is out of range and is held at 0.99. It is stored as a whole number of 1/9999
    // steps: 0.99 * 9999 = 9899.01, kept as 9899. Setting it also marks the side as weighted.
    c.KeySetRightTangentWeight(0, 2.0f);
    EXPECT_EQ(c.KeyGetPtr(0)->GetDataShort(2), 9899);
    EXPECT_TRUE(c.KeyIsRightWeighted(0));
    EXPECT_NEAR(c.KeyGetRightWeight(0), 0.99, 1e-5);
    // The left side of key 0 and the right side of the last key have no weight of their own.
    c.KeyGetPtr(1)->SetFlags(c.KeyGetPtr(1)->GetFlags() | KFCURVE_WEIGHTED_ALL);
    // Both sides answer with one third, the weight of an unweighted tangent, even though the line
    // above sets the weight flags on the last key. No segment lies before key 0 or after key 1.
    EXPECT_EQ(c.KeyGetLeftWeight(0), 0.33333334f);
    EXPECT_EQ(c.KeyGetRightWeight(1), 0.33333334f);
    c.KeySetLeftTangentVelocity(1, 1.5f);
    EXPECT_TRUE(c.KeyHasLeftVelocity(1));
    EXPECT_NEAR(c.KeyGetLeftVelocity(1), 1.5, 1e-3);
}

TEST(ZFCurveTangentEditTest, SavedSidesReappliedChangeNothing)
{
    // The keys mix auto and break modes, and the loop includes the two end keys, each of which has
    // a side without a segment.
    ZFCurve c;
    AddKey(c, 0, 0);
    AddKey(c, 1, 2, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 3, -1);
    AddKey(c, 2, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 40, 0);
    AddKey(c, 3, 5);
    c.KeySetRightTangentWeight(1, 0.6f);
    c.KeySetLeftTangentWeight(2, 0.2f);
    c.KeySetRightTangentVelocity(1, 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        // Both sides are saved before either is written, so if writing the left side disturbed the
        // right one, the second reading would show it.
        ZFCurveTangentInfo left = c.KeyGetLeftTangentInfo(i);
        ZFCurveTangentInfo right = c.KeyGetRightTangentInfo(i);
        c.KeySetLeftTangentInfo(i, left);
        c.KeySetRightTangentInfo(i, right);
        ZFCurveTangentInfo left2 = c.KeyGetLeftTangentInfo(i);
        ZFCurveTangentInfo right2 = c.KeyGetRightTangentInfo(i);
        // Slopes are compared with a tolerance because an auto key turns a slope into a parameter
        // and back.
        EXPECT_NEAR(left2.mDerivative, left.mDerivative, 1e-4) << i;
        EXPECT_NEAR(right2.mDerivative, right.mDerivative, 1e-4) << i;
        // Weights and velocities must come back exactly: a value that has already been read from
        // its stored form has to be stored as the same number again, or repeated saving would make
        // it drift.
        EXPECT_EQ(left2.mWeight, left.mWeight) << i;
        EXPECT_EQ(right2.mWeight, right.mWeight) << i;
        EXPECT_EQ(right2.mVelocity, right.mVelocity) << i;
    }
}

TEST(ZFCurveTangentEditTest, RemovingAKeyKeepsTheNextKeysLeftSide)
{
    // The left slope of key 2 is the -5 held by key 1, the key about to be removed. Removal
    // therefore has to hand the left side of the segment's end over to key 0, which becomes the
    // new start key.
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 1, 2);
    AddKey(c, 1, 3, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 4, -5);
    AddKey(c, 2, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 6, 7);
    AddKey(c, 3, 2);
    c.KeySetLeftTangentWeight(2, 0.25f);
    c.KeySetLeftTangentVelocity(2, 0.75f);
    // Key 2 moves down to index 1 once key 1 is gone, so the two readings use different indices
    // for the same key.
    ZFCurveTangentInfo before = c.KeyGetLeftTangentInfo(2);
    ASSERT_TRUE(c.KeyRemove(1));
    ZFCurveTangentInfo after = c.KeyGetLeftTangentInfo(1);
    // The -5 replaces the 2 that key 0 held for the left side of the removed key.
    EXPECT_EQ(after.mDerivative, -5.0f);
    EXPECT_EQ(after.mDerivative, before.mDerivative);
    EXPECT_TRUE(after.mWeighted);
    EXPECT_EQ(after.mWeight, before.mWeight);
    EXPECT_TRUE(after.mHasVelocity);
    EXPECT_EQ(after.mVelocity, before.mVelocity);
    // Only the data for the segment's end is taken over; the right slope of key 0 remains its own.
    EXPECT_EQ(c.KeyGetRightDerivative(0), 1.0f);
}

TEST(ZFCurveTangentEditTest, ModeChangesKeepTheSlopes)
{
    ZFCurve c;
    AddKey(c, 0, 0);
    AddKey(c, 1, 1);
    AddKey(c, 2, 4);
    AddKey(c, 3, 2);
    float right[4], left[4];
    // Auto slopes are worked out from neighbouring keys, so they are recorded before the mode
    // change, which must write them down as fixed slopes.
    for (int i = 0; i < 4; ++i)
    {
        right[i] = c.KeyGetRightDerivative(i);
        left[i] = c.KeyGetLeftDerivative(i);
    }
    // False applies the change to every key instead of the selected ones only.
    c.KeySetTangentModeAll(false, KFCURVE_TANGEANT_BREAK);
    // Each pass checks the two slopes that shape segment i: the right one of its start key and the
    // left one of its end key. Four keys make three segments.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(c.KeyGetTangentMode(i), KFCURVE_TANGEANT_BREAK);
        EXPECT_NEAR(c.KeyGetRightDerivative(i), right[i], 1e-5) << i;
        EXPECT_NEAR(c.KeyGetLeftDerivative(i + 1), left[i + 1], 1e-5) << i;
    }
}

TEST(ZFCurveMoveTest, MovesAvoidOccupiedTimes)
{
    // The expected times below are counted in this step, so its exact value is pinned first.
    const int64_t step = ZFCurve::GetMoveStep().Get();
    EXPECT_EQ(step, 461861);
    // The key is an index among the four original keys, before the extra key is added; target and
    // expected are in ticks. A time on a key or one tick after it is pushed on from that key in
    // whole steps until a free time is found.
    struct Case
    {
        int key;
        int64_t target;
        int64_t expected;
    } cases[] = {
        {3, 1 * kSecond, 1 * kSecond + 2 * step},     // onto key 1, whose next step is taken
        {2, 1 * kSecond + 1, 1 * kSecond + 2 * step}, // one tick after key 1, same
        {3, 2 * kSecond + 1, 2 * kSecond + step},     // one tick after key 2
        {0, 5 * kSecond, 5 * kSecond},                // a free time
        {3, kSecond / 2, kSecond / 2},
    };
    for (const Case& k : cases)
    {
        // Each case gets a new curve because a move changes the order and times of the keys.
        ZFCurve c;
        for (int i = 0; i < 4; ++i)
            AddKey(c, i, static_cast<float>(i * 10));
        ZFCurveKey extra = c.KeyGet(1);
        c.KeyAdd(TicksTime(kSecond + step), extra); // occupies the first step after key 1
        // The extra key goes in at index 2, so original keys 2 and 3 are found one place later, at
        // 3 and 4.
        int key = k.key < 2 ? k.key : k.key + 1;
        float value = c.KeyGetValue(key);
        // KeyMove returns the index of the key after the move, which can differ from the old one.
        // Key 3 moved to half a second, for example, ends up at index 1.
        int v = c.KeyMove(key, TicksTime(k.target));
        ASSERT_GE(v, 0);
        EXPECT_EQ(c.KeyGetTime(v).Get(), k.expected) << k.key;
        // The moved keys have the values 0, 20 and 30, which no other key shares, so this shows
        // that the returned index belongs to the moved key.
        EXPECT_EQ(c.KeyGetValue(v), value);
        EXPECT_EQ(c.KeyGetCount(), 5);
        // Strict order also rules out two keys at one time.
        for (int i = 1; i < c.KeyGetCount(); ++i)
            EXPECT_LT(c.KeyGetTime(i - 1).Get(), c.KeyGetTime(i).Get());
    }
}

TEST(ZFCurveMoveTest, OffsetOfAllKeysKeepsTangents)
{
    // The curve mixes user, auto and linear keys. An equal shift of all keys leaves every secant
    // as it was, so even slopes that depend on the neighbours must not change.
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2, 3);
    AddKey(c, 1, 1);
    AddKey(c, 2, 5, KFCURVE_INTERPOLATION_LINEAR, 0);
    AddKey(c, 3, 2);
    float slopes[4];
    for (int i = 0; i < 4; ++i)
        slopes[i] = c.KeyGetRightDerivative(i);
    c.KeyOffset(false, Sec(-10), 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        // The shift moves all the keys to negative times, which must work like any others.
        EXPECT_EQ(c.KeyGetTime(i).Get(), Sec(i).Get() - Sec(10).Get());
        EXPECT_NEAR(c.KeyGetRightDerivative(i), slopes[i], 1e-5);
    }
    EXPECT_EQ(c.KeyGetValue(2), 6.0f);
}

TEST(ZFCurveMoveTest, OffsetOfSelectedKeysPastANeighbour)
{
    ZFCurve c;
    for (int i = 0; i < 4; ++i)
        AddKey(c, i, static_cast<float>(i));
    c.KeySetSelected(1, true);
    // Key 1 goes from 1 s to 2.5 s and passes the key at 2 s, so it has to change places with it
    // and becomes index 2.
    c.KeyOffset(true, Sec(1.5), 0.0f);
    ASSERT_EQ(c.KeyGetCount(), 4);
    EXPECT_EQ(c.KeyGetTime(2).Get(), Sec(2.5).Get());
    EXPECT_EQ(c.KeyGetValue(2), 1.0f);
    // The selection must travel with the key and not stay with the index.
    EXPECT_TRUE(c.KeyGetSelected(2));
}

TEST(ZFCurveRemoveTest, SpanRemovalTakesTheKeysStrictlyInside)
{
    ZFCurve c;
    for (int i = 0; i < 8; ++i)
        AddKey(c, i, static_cast<float>(i + 10));
    // The keys at 2 s and 5 s lie on the limits and stay; those at 3 s and 4 s go. The values left
    // are 10, 11, 12, 15, 16 and 17.
    EXPECT_TRUE(c.KeyRemoveSpan(Sec(2), Sec(5)));
    ASSERT_EQ(c.KeyGetCount(), 6);
    EXPECT_EQ(c.KeyGetValue(2), 12.0f);
    EXPECT_EQ(c.KeyGetValue(3), 15.0f);
    // Both indices are included, so 11 and 12 are removed and 15 moves to index 1.
    EXPECT_TRUE(c.KeyRemove(1, 2)); // a range in the middle
    ASSERT_EQ(c.KeyGetCount(), 4);
    EXPECT_EQ(c.KeyGetValue(1), 15.0f);
    EXPECT_TRUE(c.KeyRemove(0, c.KeyGetCount() - 1));
    EXPECT_EQ(c.KeyGetCount(), 0);
    // A curve without keys still has a value, and removing its last keys leaves it at the value
    // the first key had.
    EXPECT_EQ(c.GetValue(), 10.0f); // the old first value
    // On a curve without keys both kinds of removal report false.
    EXPECT_FALSE(c.KeyRemoveSpan(Sec(0), Sec(1)));
    EXPECT_FALSE(c.KeyRemove(0, 3));
}

TEST(ZFCurveRemoveTest, SpanRemovalComparesTickCounts)
{
    // Over a gap of 2^60 ticks, one tick before a key is a fraction that rounds to the key.
    const int64_t far = int64_t(1) << 60;
    // A double has 53 significant bits, so (2^60 - 1) / 2^60 rounds to 1. A search by fractional
    // index would take far - 1 for the key at far and leave that key in place, which is why the
    // limits must be compared in ticks.
    for (int64_t start : {far - 1, far})
    {
        ZFCurve c;
        for (int64_t t : {int64_t(0), far, far + 1000})
        {
            ZFCurveKey k;
            k.Init(1.0f);
            c.KeyAdd(TicksTime(t), k);
        }
        ASSERT_EQ(c.KeyGetCount(), 3);
        // The call returns true for both starts, also for the span that holds no key, so the count
        // below is what tells them apart.
        EXPECT_TRUE(c.KeyRemoveSpan(TicksTime(start), TicksTime(far + 1)));
        // Strictly inside (far - 1, far + 1) the key at far goes; (far, far + 1) holds none.
        EXPECT_EQ(c.KeyGetCount(), start == far ? 3 : 2) << start;
        EXPECT_EQ(c.KeyGetTime(c.KeyGetCount() - 1).Get(), far + 1000);
    }
}

TEST(ZFCurveInsertTest, AddFromCacheOneTickFromAKeyAddsAKey)
{
    // Over a gap of 2^60 ticks the fractional index one tick before a key rounds to the key.
    const int64_t far = int64_t(1) << 60;
    // One time lies just before the key at far and one just after it. Neither may be taken for the
    // key itself, or its value would be overwritten with 7 instead of a key being added.
    for (int64_t t : {far - 1, far + 1})
    {
        ZFCurve c;
        for (int64_t kt : {int64_t(0), far, far + kSecond})
        {
            ZFCurveKey k;
            k.Init(1.0f);
            k.Set(TicksTime(kt), 1.0f, KFCURVE_INTERPOLATION_LINEAR, 0);
            c.KeyAdd(TicksTime(kt), k);
        }
        c.CacheSet(TicksTime(t), 7.0);
        EXPECT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_LINEAR, 0, 0, true));
        ASSERT_EQ(c.KeyGetCount(), 4) << t;
        // The new key takes index 1 when it lies before far and index 2 when it lies after; the
        // old key is found at the other index with its value untouched.
        int at = t < far ? 1 : 2;
        EXPECT_EQ(c.KeyGetTime(at).Get(), t);
        EXPECT_EQ(c.KeyGetValue(at), 7.0f);
        EXPECT_EQ(c.KeyGetTime(t < far ? 2 : 1).Get(), far);
        EXPECT_EQ(c.KeyGetValue(t < far ? 2 : 1), 1.0f);
    }
}

TEST(ZFCurveInsertTest, InsertOnALineAndAtAKey)
{
    ZFCurve c;
    AddKey(c, 0, 0, KFCURVE_INTERPOLATION_LINEAR, 0);
    AddKey(c, 2, 4, KFCURVE_INTERPOLATION_LINEAR, 0);
    // A quarter of the way along the line from 0 to 4 the value is 1, and the new key takes over
    // the linear interpolation of the segment it splits.
    int index = c.KeyInsertKeepShape(Sec(0.5));
    EXPECT_EQ(index, 1);
    ASSERT_EQ(c.KeyGetCount(), 3);
    EXPECT_EQ(c.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_NEAR(c.KeyGetValue(1), 1.0, 1e-6);
    // A key already stands at 2 s, now at index 2, so its index is returned and nothing is added.
    EXPECT_EQ(c.KeyInsertKeepShape(Sec(2)), 2);
    EXPECT_EQ(c.KeyGetCount(), 3);
}

TEST(ZFCurveInsertTest, InsertKeepsTheShapeOfCubicCurves)
{
    // Each case builds the same five values with another tangent mode. In the auto case the slope
    // numbers below serve as auto parameters.
    struct Case
    {
        const char* name;
        int mode;
        bool weighted;
    } cases[] = {
        {"auto", KFCURVE_TANGEANT_AUTO, false},
        {"user", KFCURVE_TANGEANT_USER, false},
        {"break", KFCURVE_TANGEANT_BREAK, false},
        {"weighted user", KFCURVE_TANGEANT_USER, true},
    };
    for (const Case& k : cases)
    {
        ZFCurve c;
        const float values[] = {0, 3, -1, 2, 2.5f};
        const float slopes[] = {1, -2, 4, 0.5f, -1};
        // User keys have one slope on both sides; break keys two.
        for (int i = 0; i < 5; ++i)
        {
            float next = i < 4 ? slopes[i + 1] : 0.0f;
            // The left slope of the next key is held by this key. For break keys it is given
            // another sign and half the size, so key 1 arrives with slope 1 and leaves with -2.
            float left = k.mode == KFCURVE_TANGEANT_BREAK ? -next * 0.5f : next;
            AddKey(c, i, values[i], KFCURVE_INTERPOLATION_CUBIC, k.mode, slopes[i], left);
        }
        if (k.weighted)
        {
            // Both weights belong to the segment from 1 s to 2 s, which is split twice below, so
            // the weights have to be divided as well as the slopes.
            c.KeySetRightTangentWeight(1, 0.6f);
            c.KeySetLeftTangentWeight(2, 0.15f);
        }
        double before[200];
        // The range reaches half a second past either end key, so the held end values are compared
        // too.
        Sample(c, -0.5, 4.5, before);
        // The times are out of order, and 1.7 falls in the piece left by the split at 1.3, so a
        // segment that was itself made by a split is split again.
        for (double t : {1.3, 0.5, 3.9, 1.7})
        {
            int index = c.KeyInsertKeepShape(Sec(t));
            EXPECT_EQ(c.KeyGetTime(index).Get(), Sec(t).Get()) << k.name;
        }
        EXPECT_EQ(c.KeyGetCount(), 9) << k.name;
        SCOPED_TRACE(k.name);
        // Split weights are stored in steps of 1/9999; one step moves this curve by 3.5e-4.
        ExpectSameShape(before, c, -0.5, 4.5, k.weighted ? 5e-4 : 1e-5);
    }
}

TEST(ZFCurveInsertTest, AddFromCacheKeepsShapeOrSetsTheKey)
{
    ZFCurve c;
    const float values[] = {0, 3, -1, 2};
    for (int i = 0; i < 4; ++i)
        AddKey(c, i, values[i]);
    double before[200];
    Sample(c, 0, 3, before);
    // Nothing has been put in the cache yet, and the plain evaluations made by Sample do not fill
    // it, so there is no time or value to add a key from.
    EXPECT_FALSE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, true));
    // The cached value is the curve's own at that time, so a key there can leave the shape
    // unchanged.
    c.CacheSet(Sec(2.25), c.Evaluate(Sec(2.25)));
    EXPECT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                  KFCURVE_SETKEY_KEEP_SHAPE, true));
    EXPECT_EQ(c.KeyGetCount(), 5);
    ExpectSameShape(before, c, 0, 3, 1e-5);
    // At an existing key the shape-keeping mode refuses; the plain mode sets the value.
    c.CacheSet(Sec(1), 7.0);
    EXPECT_FALSE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                   KFCURVE_SETKEY_KEEP_SHAPE, true));
    // The cache is set again so that this call does not depend on what the refused one left in it.
    c.CacheSet(Sec(1), 7.0);
    EXPECT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, false));
    EXPECT_EQ(c.KeyGetCount(), 5);
    EXPECT_EQ(c.KeyGetValue(1), 7.0f);
    // Adding the key uses up the cached value, so a second call cannot add it again by accident.
    EXPECT_FALSE(c.CacheIsValid());
    // After the last key.
    c.CacheSet(Sec(5), 1.0);
    EXPECT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, true));
    EXPECT_EQ(c.KeyGetCount(), 6);
    EXPECT_EQ(c.KeyGetValue(5), 1.0f);
}

TEST(ZFCurveSpliceTest, AppendAfterTheEnd)
{
    ZFCurve a, b;
    AddKey(a, 0, 0);
    AddKey(a, 1, 1);
    AddKey(b, 0, 5);
    AddKey(b, 2, 6);
    // The result is the number of keys added. The keys of b at 0 s and 2 s land at 3 s and 5 s.
    EXPECT_EQ(a.AppendCurve(b, Sec(3), 0.0f), 2);
    ASSERT_EQ(a.KeyGetCount(), 4);
    EXPECT_EQ(a.KeyGetTime(2).Get(), Sec(3).Get());
    EXPECT_EQ(a.KeyGetTime(3).Get(), Sec(5).Get());
    EXPECT_EQ(a.KeyGetValue(3), 6.0f);
    ZFCurve empty;
    // An empty source adds nothing and reports 0.
    EXPECT_EQ(a.AppendCurve(empty, Sec(10), 0.0f), 0);
}

TEST(ZFCurveSpliceTest, TimesNearTheEndOfTheRangeSaturate)
{
    ZFCurve a, b;
    AddKey(a, 0, 0);
    AddKey(b, 0, 5);
    AddKey(b, 2, 6);
    AddKey(b, 3, 7);
    // The source's second key would land beyond the last representable tick.
    const int64_t nearEnd = INT64_MAX - kSecond;
    // The first key lands at nearEnd. The second would land one second past the end and is held at
    // INT64_MAX. The third would be held at the same tick, where a key already stands, so only two
    // are added and the value 6 of the second remains.
    EXPECT_EQ(a.AppendCurve(b, TicksTime(nearEnd), 0.0f), 2);
    ASSERT_EQ(a.KeyGetCount(), 3);
    EXPECT_EQ(a.KeyGetTime(1).Get(), nearEnd);
    EXPECT_EQ(a.KeyGetTime(2).Get(), INT64_MAX);
    EXPECT_EQ(a.KeyGetValue(2), 6.0f);

    // A span pasted with an offset that pushes it past the end keeps the keys in order.
    ZFCurve target;
    AddKey(target, 0, 1);
    AddKey(target, 1, 2);
    target.Replace(b, Sec(0), Sec(3), true, false, TicksTime(nearEnd));
    for (int i = 1; i < target.KeyGetCount(); ++i)
        EXPECT_LT(target.KeyGetTime(i - 1).Get(), target.KeyGetTime(i).Get()) << i;
    EXPECT_EQ(target.KeyGetTime(target.KeyGetCount() - 1).Get(), INT64_MAX);
}

TEST(ZFCurveSpliceTest, AppendOverlappingMergesKeys)
{
    ZFCurve a, b;
    for (int i = 0; i < 5; ++i)
        AddKey(a, i, 0);
    AddKey(b, 0, 9);
    AddKey(b, 1, 8);
    // The source keys land at 1.5 s and 2.5 s, between keys of a, so they take indices 2 and 4
    // among the seven.
    a.AppendCurve(b, Sec(1.5), 0.0f);
    ASSERT_EQ(a.KeyGetCount(), 7);
    EXPECT_EQ(a.KeyGetValue(2), 9.0f);
    EXPECT_EQ(a.KeyGetValue(4), 8.0f);
}

TEST(ZFCurveSpliceTest, ReplaceWithAnEmptySourceFillsAFlatRun)
{
    ZFCurve target, source;
    for (int i = 0; i <= 6; ++i)
        AddKey(target, i, static_cast<float>(i), KFCURVE_INTERPOLATION_LINEAR, 0);
    // With no keys, the source's plain value is what fills the span.
    source.SetValue(-3.0f);
    const int64_t start = Sec(2).Get() + kSecond / 2, stop = Sec(4).Get() + kSecond / 2;
    // The target is a straight line, and the values one tick outside the span are recorded because
    // the jump to -3 has to happen within that tick: the ramps on either side must keep their
    // shape right up to the limits.
    double oldBefore = target.Evaluate(TicksTime(start - 1));
    double oldAfter = target.Evaluate(TicksTime(stop + 1));
    target.Replace(source, TicksTime(start), TicksTime(stop), true, true);
    EXPECT_NEAR(target.Evaluate(TicksTime(start - 1)), oldBefore, 1e-5);
    EXPECT_NEAR(target.Evaluate(TicksTime(stop + 1)), oldAfter, 1e-5);
    // Steps of 0.25 are exact in a double, so the loop reaches both limits, which belong to the
    // flat run.
    for (double s = 2.5; s <= 4.5; s += 0.25)
        EXPECT_NEAR(target.Evaluate(Sec(s)), -3.0, 1e-5) << s;
    EXPECT_NEAR(target.Evaluate(Sec(1)), 1.0, 1e-5);
    EXPECT_NEAR(target.Evaluate(Sec(6)), 6.0, 1e-5);
}

TEST(ZFCurveSpliceTest, ReplacePastesTheSourceSpan)
{
    ZFCurve target, source;
    for (int i = 0; i <= 6; ++i)
        AddKey(target, i, 0, KFCURVE_INTERPOLATION_LINEAR, 0);
    for (int i = 0; i <= 4; ++i)
        AddKey(source, i, static_cast<float>(10 + i), KFCURVE_INTERPOLATION_LINEAR, 0);
    target.Replace(source, Sec(1), Sec(3), true, false, Sec(1));
    // Target keys 2..4 give way to source keys 1..3 moved by one second.
    ASSERT_EQ(target.KeyGetCount(), 7);
    EXPECT_EQ(target.KeyGetValue(1), 0.0f);
    EXPECT_EQ(target.KeyGetValue(2), 11.0f);
    EXPECT_EQ(target.KeyGetValue(4), 13.0f);
    EXPECT_EQ(target.KeyGetValue(5), 0.0f);

    ZFCurve offsetTarget;
    for (int i = 0; i <= 6; ++i)
        AddKey(offsetTarget, i, 0, KFCURVE_INTERPOLATION_LINEAR, 0);
    // The first number is added to the pasted keys, so 11 becomes 16, and the second to the target
    // keys after the span, so 0 becomes 2. Keys before the span keep their values.
    offsetTarget.ReplaceAndOffset(source, Sec(1), Sec(3), 5.0f, 2.0f, false, false, true, false, Sec(1));
    EXPECT_EQ(offsetTarget.KeyGetValue(2), 16.0f);
    EXPECT_EQ(offsetTarget.KeyGetValue(5), 2.0f);
    EXPECT_EQ(offsetTarget.KeyGetValue(1), 0.0f);

    ZFCurve scaled;
    for (int i = 0; i <= 6; ++i)
        AddKey(scaled, i, 0, KFCURVE_INTERPOLATION_LINEAR, 0);
    // The first factor applies at the start of the span and the second at its end: 11 * 1 = 11 and
    // 13 * 2 = 26.
    scaled.ReplaceAndScale(source, Sec(1), Sec(3), 1.0f, 2.0f, true, false, Sec(1));
    EXPECT_NEAR(scaled.KeyGetValue(scaled.KeyGetCount() > 0 ? 2 : 0), 11.0f, 1e-5);
    EXPECT_NEAR(scaled.KeyGetValue(4), 26.0f, 1e-5);
}

TEST(ZFCurveTangentEditTest, LinearToCubicKeepsThePolyline)
{
    ZFCurve c;
    const float values[] = {0, 3, -1, 2, 2};
    for (int i = 0; i < 5; ++i)
        AddKey(c, i, values[i], KFCURVE_INTERPOLATION_LINEAR, 0);
    double before[200];
    Sample(c, 0, 4, before);
    // Straight segments need separate slopes at each corner: key 1 is reached with slope 3 and
    // left with slope -4. A single slope for both sides would round the corner and break the
    // comparison below.
    c.KeySetInterpolationAll(false, KFCURVE_INTERPOLATION_CUBIC);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.KeyGetInterpolation(i), KFCURVE_INTERPOLATION_CUBIC);
    ExpectSameShape(before, c, 0, 4, 1e-5);
    // Selected keys only: key 2 back to linear leaves the others cubic.
    c.KeySetSelected(2, true);
    // The segment from key 2 to key 3 was still straight as a cubic one, so making it linear again
    // must not change the shape either.
    c.KeySetInterpolationAll(true, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(c.KeyGetInterpolation(2), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(c.KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
    ExpectSameShape(before, c, 0, 4, 1e-5);
}

TEST(ZFCurveInsertTest, AddFromCacheModesAndEnds)
{
    ZFCurve c;
    AddKey(c, 1, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2, 0.5f);
    AddKey(c, 2, 3);
    // Before the first key: the old first key, a user key, keeps its slope on both sides.
    c.CacheSet(Sec(0), 5.0);
    ASSERT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0, true));
    ASSERT_EQ(c.KeyGetCount(), 3);
    EXPECT_EQ(c.KeyGetValue(0), 5.0f);
    // The user key has moved to index 1. Its left side now ends a segment for the first time and
    // must answer with the key's own slope of 2.
    EXPECT_NEAR(c.KeyGetRightDerivative(1), 2.0, 1e-6);
    EXPECT_NEAR(c.KeyGetLeftDerivative(1), 2.0, 1e-6);
    // Stepped modes: auto keys become auto-break with their right parameter at 100.
    c.CacheSet(Sec(3), 0.0);
    ASSERT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO,
                                  KFCURVE_SETKEY_STEP_TENSION, true));
    ASSERT_EQ(c.KeyGetCount(), 4);
    EXPECT_EQ(c.KeyGetTangentMode(3), KFCURVE_TANGEANT_AUTO_BREAK);
    // A right parameter of 100 makes the right slope equal to the secant that follows the key, as
    // with secants 1 and 3, where it gives 3.
    EXPECT_EQ(c.KeyGetRightAuto(3), 100.0f);
    // A TCB target in the continuity step mode.
    c.CacheSet(Sec(1.5), 2.0);
    ASSERT_TRUE(c.KeyAddFromCache(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB,
                                  KFCURVE_SETKEY_STEP_CONTINUITY, true));
    EXPECT_EQ(c.KeyGetTangentMode(2), KFCURVE_TANGEANT_TCB);
    // The two data slots hold tension and continuity; this mode sets only continuity to -1 and
    // leaves tension at 0.
    EXPECT_EQ(c.KeyGetDataFloat(2, 0), 0.0f);
    EXPECT_EQ(c.KeyGetDataFloat(2, 1), -1.0f);
}

TEST(ZFCurveSpliceTest, ReplaceAndOffsetMirrors)
{
    ZFCurve target, source;
    for (int i = 0; i <= 6; ++i)
        AddKey(target, i, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    for (int i = 0; i <= 4; ++i)
        AddKey(source, i, static_cast<float>(i), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 2.0f,
               2.0f);
    // The two true flags turn values over before the offsets 10 and 4 are added, the first for the
    // pasted keys and the second for the target keys after the span.
    target.ReplaceAndOffset(source, Sec(1), Sec(3), 10.0f, 4.0f, true, true, true, false, Sec(1));
    ASSERT_EQ(target.KeyGetCount(), 7);
    // Pasted keys 1..3 at 2..4 s become 10 - v with negated slopes; later keys 4 - v.
    EXPECT_EQ(target.KeyGetValue(2), 9.0f);
    EXPECT_EQ(target.KeyGetValue(4), 7.0f);
    // The slopes have to change sign along with the values, or the mirrored curve would bend the
    // wrong way between its keys.
    EXPECT_EQ(target.KeyGetDataFloat(3, 0), -2.0f);
    EXPECT_EQ(target.KeyGetValue(5), 3.0f);
    EXPECT_EQ(target.KeyGetValue(6), 3.0f);
    EXPECT_EQ(target.KeyGetDataFloat(5, 0), -0.5f);
    // The key at 1 s lies before the pasted span and is neither mirrored nor moved.
    EXPECT_EQ(target.KeyGetValue(1), 1.0f);
}
