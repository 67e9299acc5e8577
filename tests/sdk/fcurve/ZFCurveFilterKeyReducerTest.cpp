// The key reducer: seed and refinement, spans, synchronisation and large curves.
#include "sdk/fcurve/ZFCurveFilterKeyReducer.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstdint>

using namespace filtertest;

namespace
{
// Key i sits at frame i with f(i) narrowed to float, so index and frame number agree until a
// filter removes keys. Tests call it a second time with the same f when they need an untouched
// source, because the reducer edits the curve it is given.
CurvePtr Sampled(int n, double (*f)(int), int interpolation = KFCURVE_INTERPOLATION_LINEAR)
{
    CurvePtr c = NewCurve();
    c->ResizeKeyBuffer(n);
    for (int i = 0; i < n; ++i)
        c->KeySet(i, ZTime(i * Frame()), static_cast<float>(f(i)), interpolation);
    return c;
}

// Measures only at the source's key times; what the reduced curve does between them is not
// checked. source must be a separate copy in its unreduced state, since comparing a curve with
// itself would prove nothing.
void ExpectWithinPrecision(const ZFCurve& source, const ZFCurve& reduced, double precision)
{
    int hint = -1;
    int worst = -1;
    double largest = 0.0;
    for (int i = 0; i < source.KeyGetCount(); ++i)
    {
        double d = std::fabs(reduced.Evaluate(source.KeyGetTime(i), &hint) - source.KeyGetValue(i));
        if (d > largest)
        {
            largest = d;
            worst = i;
        }
    }
    EXPECT_LE(largest, precision * (1 + 1e-6)) << "worst key " << worst;
}

// Deterministic noise in [0, 1).
double Noise(int i)
{
    // Unsigned multiplication wraps modulo 2^32, so a given i yields the same value on any
    // platform. The low 24 bits divided by 2^24 reach at most 16777215 / 16777216, which keeps 1
    // out of the range; i = 0 gives 0.
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return (x & 0xFFFFFF) / static_cast<double>(0x1000000);
}
} // namespace

TEST(ZFCurveFilterKeyReducerTest, StraightLineBecomesTwoKeys)
{
    CurvePtr c = Sampled(1000, [](int i) { return 0.5 * i - 3.0; });
    ZFCurveFilterKeyReducer f;
    EXPECT_DOUBLE_EQ(f.GetPrecision(), 1.0);
    EXPECT_TRUE(f.Apply(*c));
    ASSERT_EQ(c->KeyGetCount(), 2);
    EXPECT_EQ(c->KeyGetTime(0).Get(), 0);
    EXPECT_EQ(c->KeyGetTime(1).Get(), 999 * Frame());
    EXPECT_EQ(c->KeyGetTangentMode(0), KFCURVE_TANGEANT_USER);
    CurvePtr line = Sampled(1000, [](int i) { return 0.5 * i - 3.0; });
    // A tolerance a thousand times tighter than the filter's 1.0: the two remaining keys and their
    // tangents must reproduce the line from -3 to 496.5, not merely stay within the allowed error.
    ExpectWithinPrecision(*line, *c, 1e-3);
}

TEST(ZFCurveFilterKeyReducerTest, SpikeGetsABreakKey)
{
    // A line between the end keys misses frame 50 by 10, far over the default precision of 1, so a
    // key has to stay there. The source climbs 10 in the frame before it and falls 10 in the frame
    // after, which one shared tangent can't follow, hence the break mode expected below.
    CurvePtr c = Sampled(101, [](int i) { return i == 50 ? 10.0 : 0.0; });
    ZFCurveFilterKeyReducer f;
    EXPECT_TRUE(f.Apply(*c));
    int spike = -1;
    for (int i = 0; i < c->KeyGetCount(); ++i)
        if (c->KeyGetTime(i).Get() == 50 * Frame()) spike = i;
    ASSERT_GE(spike, 0);
    EXPECT_FLOAT_EQ(c->KeyGetValue(spike), 10.0f);
    EXPECT_EQ(c->KeyGetTangentMode(spike), KFCURVE_TANGEANT_BREAK);
    CurvePtr source = Sampled(101, [](int i) { return i == 50 ? 10.0 : 0.0; });
    ExpectWithinPrecision(*source, *c, 1.0);
    EXPECT_LT(c->KeyGetCount(), 20);
}

TEST(ZFCurveFilterKeyReducerTest, RefusalsLeaveTheCurve)
{
    CurvePtr one = Sampled(1, [](int) { return 1.0; });
    ZFCurveFilterKeyReducer f;
    EXPECT_FALSE(f.Apply(*one));
    EXPECT_EQ(f.GetLastErrorCode(), 1);
    EXPECT_STREQ(f.GetLastErrorText(), "KeyReducer, No key were changed by filter.");
    CurvePtr c = Sampled(10, [](int i) { return double(i); });
    // Equal start and stop give a span without length, which is refused although the curve has ten
    // keys. The filter is reused, so the new error text must replace the one from the single-key
    // refusal.
    f.SetStartTime(ZTime(5 * Frame()));
    f.SetStopTime(ZTime(5 * Frame()));
    EXPECT_FALSE(f.Apply(*c));
    EXPECT_STREQ(f.GetLastErrorText(), "KeyReducer, Invalid Time Span. No key were changed by filter.");
    EXPECT_EQ(c->KeyGetCount(), 10);
}

TEST(ZFCurveFilterKeyReducerTest, SpanLeavesOutsideKeys)
{
    CurvePtr c = Sampled(100, [](int i) { return 0.25 * i; });
    ZFCurveFilterKeyReducer f;
    // Frame() * 41 is evaluated before the division, which keeps the half frame; 41 / 2 on its own
    // would be 20.
    f.SetStartTime(ZTime(Frame() * 41 / 2)); // 20.5: widened to key 20
    f.SetStopTime(ZTime(60 * Frame()));
    EXPECT_TRUE(f.Apply(*c));
    // Keys 0..19 and 61..99 stay; the span becomes the two seed keys 20 and 60.
    ASSERT_EQ(c->KeyGetCount(), 20 + 2 + 39);
    EXPECT_EQ(c->KeyGetTime(20).Get(), 20 * Frame());
    EXPECT_EQ(c->KeyGetTime(21).Get(), 60 * Frame());
    EXPECT_EQ(c->KeyGetTime(22).Get(), 61 * Frame());
}

TEST(ZFCurveFilterKeyReducerTest, PrecisionZeroDropsOnlyExactKeys)
{
    CurvePtr c = Sampled(50, [](int) { return 3.0; });
    ZFCurveFilterKeyReducer f;
    f.SetPrecision(0.0);
    EXPECT_TRUE(f.Apply(*c));
    EXPECT_EQ(c->KeyGetCount(), 2);
    CurvePtr wave = Sampled(50, [](int i) { return std::sin(i * 0.7) * 5.0; });
    CurvePtr source = Sampled(50, [](int i) { return std::sin(i * 0.7) * 5.0; });
    EXPECT_TRUE(f.Apply(*wave));
    ExpectWithinPrecision(*source, *wave, 1e-5);
}

TEST(ZFCurveFilterKeyReducerTest, SynchronisesSeveralCurves)
{
    // Three unlike shapes, a slow sine, a faster cosine and a step at frame 100, make it unlikely
    // that key times agree without synchronisation. The later check for fewer than 200 keys rules
    // out the trivial match where nothing was removed.
    CurvePtr a = Sampled(200, [](int i) { return std::sin(i * 0.05) * 10.0; });
    CurvePtr b = Sampled(200, [](int i) { return std::cos(i * 0.11) * 7.0; });
    CurvePtr c = Sampled(200, [](int i) { return i < 100 ? 0.0 : 20.0; });
    ZFCurve* curves[] = {a.get(), b.get(), c.get()};
    ZFCurveFilterKeyReducer f;
    f.SetKeySync(true);
    EXPECT_TRUE(f.Apply(curves, 3));
    EXPECT_TRUE(f.GetKeySync());
    EXPECT_EQ(Times(*a), Times(*b));
    EXPECT_EQ(Times(*a), Times(*c));
    EXPECT_LT(a->KeyGetCount(), 200);

    // Without synchronisation the key times differ.
    CurvePtr d = Sampled(200, [](int i) { return std::sin(i * 0.05) * 10.0; });
    CurvePtr e = Sampled(200, [](int i) { return i < 100 ? 0.0 : 20.0; });
    ZFCurve* two[] = {d.get(), e.get()};
    f.SetKeySync(false);
    EXPECT_TRUE(f.Apply(two, 2));
    EXPECT_NE(Times(*d), Times(*e));
}

TEST(ZFCurveFilterKeyReducerTest, NodeFormSynchronisesChildren)
{
    NodePtr node = RotationNode();
    // The sine runs k + 1 times as fast on axis k, so the three curves would hardly end up with
    // the same key times by chance.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 120; ++i)
            Axis(*node, k).KeySet(i, ZTime(i * Frame()),
                                  static_cast<float>(std::sin(i * 0.03 * (k + 1)) * 30.0),
                                  KFCURVE_INTERPOLATION_LINEAR);
    ZFCurveFilterKeyReducer f;
    f.SetKeySync(true);
    EXPECT_TRUE(f.Apply(*node, true));
    EXPECT_EQ(Times(Axis(*node, 0)), Times(Axis(*node, 1)));
    EXPECT_EQ(Times(Axis(*node, 0)), Times(Axis(*node, 2)));
}

namespace
{
struct LargeRun
{
    int keys = 0;
    double worst = 0.0;
};

void* ReduceLarge(void* data)
{
    auto* run = static_cast<LargeRun*>(data);
    const int n = 200000;
    // The noise spans almost 4 units against a precision of 0.5, so long stretches can't be
    // replaced by one segment and the refinement has to split many times.
    auto f = [](int i) { return Noise(i) * 4.0 + std::sin(i * 0.001) * 50.0; };
    CurvePtr source = Sampled(n, f);
    CurvePtr c = Sampled(n, f);
    ZFCurveFilterKeyReducer reducer;
    reducer.SetPrecision(0.5);
    reducer.Apply(*c);
    run->keys = c->KeyGetCount();
    int hint = -1;
    for (int i = 0; i < n; ++i)
        run->worst = std::max(run->worst,
                              std::fabs(c->Evaluate(source->KeyGetTime(i), &hint) - source->KeyGetValue(i)));
    return nullptr;
}
} // namespace

TEST(ZFCurveFilterKeyReducerTest, LargeNoisyCurveOnASmallStack)
{
    // The refinement must not grow the call stack with the key count: run it with 256 KB.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    LargeRun run;
    pthread_t thread;
    // The thread writes into run, which lives in this stack frame, so run may be read only after
    // the join. If creation fails, the assertion leaves the test before joining a thread that
    // never started.
    ASSERT_EQ(pthread_create(&thread, &attr, ReduceLarge, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_GT(run.keys, 2);
    EXPECT_LT(run.keys, 200000);
    EXPECT_LE(run.worst, 0.5 * (1 + 1e-6));
}
