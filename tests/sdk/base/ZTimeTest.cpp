/*
 * Checks a time class that counts 64-bit ticks, 46186158000 to the second, and the span built from
 * two such times. A mode number selects the frame length, the labels per second, and whether
 * labels are dropped or frames split into fields. SetTime turns a label into ticks and GetTime
 * turns ticks back into a label; fixed expected values pin each direction and a round trip joins
 * them. Mode 0 means the global mode, so the tests that change it or depend on its default run on
 * a fixture instead of standing alone.
 */
#include "sdk/base/ZTime.h"
#include "tests/support/TimeGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
using vyxtest::S;
// Ticks per frame and per field of modes 1 to 13, from the mode table.
constexpr int64_t kFrame[14] = {0,          384884650,  461861580,  769769300,  923723160,
                                962211625,  1539538600, 1539538600, 1541078334, 1541078334,
                                1847446320, 1924423250, 46186158,   1926349600};
// Half of the frame, rounded down: mode 5 has 962211625 ticks per frame and 481105812 per field.
// Slot 0 is filler so that the mode can be the index.
constexpr int64_t kField[14] = {0,         192442325, 230930790, 384884650, 461861580, 481105812, 769769300,
                                769769300, 770539167, 770539167, 923723160, 962211625, 23093079,  963174800};

using ZTimeGlobals = vyxtest::TimeGlobals;

// The six outputs of GetTime in call order. The last one, r, is the position within the frame in
// percent.
struct Components
{
    int64_t h, m, s, f, field, r;
    bool operator==(const Components&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print a failed
// comparison as a timecode.
void PrintTo(const Components& c, std::ostream* os)
{
    *os << c.h << ":" << c.m << ":" << c.s << "." << c.f << " field " << c.field << " r " << c.r;
}

Components Decompose(ZTime t, int mode)
{
    // Every output starts at -7, so one that GetTime fails to set stands out in the comparison.
    Components c{-7, -7, -7, -7, -7, -7};
    EXPECT_TRUE(t.GetTime(c.h, c.m, c.s, c.f, c.field, c.r, mode));
    return c;
}
} // namespace

TEST(ZTime, SecondsConversion)
{
    EXPECT_EQ(ZTime(S).GetSeconds(), 1.0);
    EXPECT_EQ(ZTime(-3 * S / 2).GetSeconds(), -1.5);
    ZTime t;
    t.SetSeconds(0.5);
    EXPECT_EQ(t.Get(), S / 2);
    t.SetSeconds(-0.5);
    EXPECT_EQ(t.Get(), -S / 2);
    t.SetSeconds(1e-12); // 0.046 ticks truncate to 0
    EXPECT_EQ(t.Get(), 0);
    // Doubles outside the tick range saturate instead of converting with undefined behaviour.
    t.SetSeconds(1e30);
    EXPECT_EQ(t.Get(), ZTime::kInfinite);
    t.SetSeconds(-1e30);
    EXPECT_EQ(t.Get(), ZTime::kMinusInfinite);
    // Not a number has no side to saturate to, so it becomes 0.
    t.SetSeconds(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(t.Get(), 0);
}

TEST(ZTime, Arithmetic)
{
    ZTime a(7), b(-2);
    EXPECT_EQ((a + b).Get(), 5);
    EXPECT_EQ((a - b).Get(), 9);
    EXPECT_EQ((a * 3).Get(), 21);
    EXPECT_EQ((a * int64_t{3000000000}).Get(), 21000000000); // no narrowing to int
    EXPECT_EQ((a * b).Get(), -14);
    EXPECT_EQ((a / b).Get(), -3); // toward zero
    EXPECT_EQ((ZTime(-7) / ZTime(2)).Get(), -3);
    EXPECT_EQ((-a).Get(), -7);
    a += b;
    EXPECT_EQ(a.Get(), 5);
    a -= ZTime(10);
    EXPECT_EQ(a.Get(), -5);
    EXPECT_TRUE(ZTime(1) < ZTime(2));
    EXPECT_TRUE(ZTime(3) != ZTime(2));
}

TEST(ZTime, EarlierAndLater)
{
    struct Case
    {
        int64_t a, b, earlier, later;
    };
    // The last case needs a direct comparison: INT64_MAX minus INT64_MIN does not fit in 64 bits,
    // so an order taken from the sign of a difference would come out wrong.
    const Case cases[] = {
        {1, 2, 1, 2},
        {2, 1, 1, 2},
        {-5, -5, -5, -5},
        {ZTime::kMinusInfinite, 0, ZTime::kMinusInfinite, 0},
        {INT64_MAX, INT64_MIN, INT64_MIN, INT64_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZTimeEarlier(ZTime(c.a), ZTime(c.b)).Get(), c.earlier) << c.a << " " << c.b;
        EXPECT_EQ(ZTimeLater(ZTime(c.a), ZTime(c.b)).Get(), c.later) << c.a << " " << c.b;
    }
}

TEST(ZTime, ArithmeticEdgesDoNotTrap)
{
    // Overflow wraps like the plain 64-bit arithmetic it is; a zero divisor answers 0.
    EXPECT_EQ((ZTime(INT64_MAX) + ZTime(1)).Get(), INT64_MIN);
    EXPECT_EQ((ZTime(INT64_MIN) - ZTime(1)).Get(), INT64_MAX);
    // Doubling 2^63 - 1 gives 2^64 - 2, which reads as -2 in 64 bits.
    EXPECT_EQ((ZTime(INT64_MAX) * 2).Get(), -2);
    EXPECT_EQ((ZTime(5) / ZTime(0)).Get(), 0);
    // The true quotient, 2^63, does not fit, and a plain division may trap on it. The expected
    // answer is the wrapped value, while other dividends such as 9 are simply negated.
    EXPECT_EQ((ZTime(INT64_MIN) / ZTime(-1)).Get(), INT64_MIN);
    EXPECT_EQ((ZTime(9) / ZTime(-1)).Get(), -9);
}

// Expected ticks for five labels in one mode; the brackets list hour, minute, second, frame and
// field.
struct SetTimeCase
{
    int mode;
    int64_t second;        // (0, 0, 1, 0, 0)
    int64_t frameAndField; // (0, 0, 0, 1, 1)
    int64_t hour;          // (1, 0, 0, 0, 0)
    int64_t mixed;         // (1, 2, 3, 4, 1)
    int64_t minuteEleven;  // (0, 11, 0, 5, 0)
};

TEST(ZTime, SetTimeGoldenValuesOfEveryMode)
{
    // In modes 6 to 10 and 13 a field adds half a frame, so mode 6 gives 1539538600 + 769769300.
    // The other modes ignore the field and give one plain frame. A second is a whole number of
    // frames and not a real second: mode 8 gives 30 * 1541078334 = 46232350020.
    const SetTimeCase cases[] = {
        {1, 46186158000, 384884650, 166270168800000, 171952605772600, 30484788703250},
        {2, 46186158000, 461861580, 166270168800000, 171952913680320, 30485173587900},
        {3, 46186158000, 769769300, 166270168800000, 171954145311200, 30486713126500},
        {4, 46186158000, 923723160, 166270168800000, 171954761126640, 30487482895800},
        {5, 46186158000, 962211625, 166270168800000, 171954915080500, 30487675338125},
        {6, 46186158000, 2309307900, 166270168800000, 171957994157700, 30490561973000},
        {7, 46186158000, 2309307900, 166103898631200, 171785565834500, 30459771201000},
        {8, 46232350020, 2311617501, 166270023611928, 171957373203555, 30490234838190},
        {9, 46232350020, 2311617501, 166436460072000, 172129973976963, 30521056404870},
        {10, 46186158000, 2771169480, 166270168800000, 171959379742440, 30492101511600},
        {11, 46186158000, 1924423250, 166270168800000, 171958763927000, 30492486396250},
        {12, 46186158000, 46186158, 166270168800000, 171951250978632, 30483095210790},
        {13, 46232390400, 2889524400, 166228559683200, 171916106877200, 30484482420000},
    };
    for (const SetTimeCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ZTime t;
        EXPECT_TRUE(t.SetTime(0, 0, 1, 0, 0, c.mode));
        EXPECT_EQ(t.Get(), c.second);
        t.SetTime(0, 0, 0, 1, 1, c.mode);
        EXPECT_EQ(t.Get(), c.frameAndField);
        t.SetTime(1, 0, 0, 0, 0, c.mode);
        EXPECT_EQ(t.Get(), c.hour);
        t.SetTime(1, 2, 3, 4, 1, c.mode);
        EXPECT_EQ(t.Get(), c.mixed);
        t.SetTime(0, 11, 0, 5, 0, c.mode);
        EXPECT_EQ(t.Get(), c.minuteEleven);
    }
}

TEST(ZTime, DropFrameLabels)
{
    ZTime t;
    // Modes 7, 8 and 13 skip two labels in each minute not divisible by ten. This label is 60 * 30
    // + 2 frames less the 2 skipped, so frame 1800 follows directly after 0:00:59.29.
    t.SetTime(0, 1, 0, 2, 0, 7);
    EXPECT_EQ(t.Get(), 1800 * kFrame[7]);
    // Nine of the ten minutes dropped two labels: 18000 - 18 = 17982. Minute 10 itself drops none,
    // so its label 0 exists.
    t.SetTime(0, 10, 0, 0, 0, 7);
    EXPECT_EQ(t.Get(), 17982 * kFrame[7]);
    // Labels 0 and 1 of a dropping minute do not exist: they map to label 2.
    for (int frame : {0, 1})
    {
        t.SetTime(0, 1, 0, frame, 0, 7);
        EXPECT_EQ(t.Get(), 1800 * kFrame[7]);
    }
    t.SetTime(0, 1, 1, 0, 0, 7); // second 1 of minute 1: frames 1800 + 28
    EXPECT_EQ(t.Get(), 1828 * kFrame[7]);
    t.SetTime(0, 1, 0, 2, 0, 13); // 24 per second: first minute holds 1440 frames
    EXPECT_EQ(t.Get(), 1440 * kFrame[13]);
    // The same rule at 24 per second: 14400 - 18 = 14382.
    t.SetTime(0, 10, 0, 0, 0, 13);
    EXPECT_EQ(t.Get(), 14382 * kFrame[13]);
    // Mode 9 counts 30 whole frames per timecode second: one hour is 108000 frames.
    t.SetTime(1, 0, 0, 0, 0, 9);
    EXPECT_EQ(t.Get(), 3600 * 30 * kFrame[9]);
}

TEST_F(ZTimeGlobals, SetTimeModeZeroAndInvalidModes)
{
    ZTime t(123);
    // A refused mode must leave the earlier 123 in place, in both setters.
    for (int mode : {-1, 14, 100})
    {
        EXPECT_FALSE(t.SetTime(0, 0, 1, 0, 0, mode));
        EXPECT_FALSE(t.SetTimeWithResidual(0, 0, 1, 0, 0, 50, mode));
        EXPECT_EQ(t.Get(), 123);
    }
    // Mode 0 is looked up at the time of the call: first it gives a frame of the default mode 6,
    // then one of mode 10 after the global change.
    t.SetTime(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(t.Get(), kFrame[6]);
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(10));
    t.SetTime(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(t.Get(), kFrame[10]);
}

TEST(ZTime, SetTimeWithResidual)
{
    // The residual is a percentage of a frame, added as (residual * frame + 99) / 100. The 99
    // rounds positive values up, while the division goes toward zero, so -75 lands one tick above
    // the exact -1154653950.
    struct Case
    {
        int residual, mode;
        int64_t ticks;
    } cases[] = {
        {0, 6, 0},
        {50, 6, 769769300},
        {-75, 6, -1154653949}, // (-75 F + 99) / 100 toward zero
        {1, 1, 3848847},       // (384884650 + 99) / 100
        {25, 12, 11546540},    // (25 * 46186158 + 99) / 100 = 11546540.49
        {100, 8, 1541078334},
    };
    for (const Case& c : cases)
    {
        // Starts at 999 to show that the setter replaces the value and does not add to it.
        ZTime t(999);
        EXPECT_TRUE(t.SetTimeWithResidual(0, 0, 0, 0, 0, c.residual, c.mode));
        EXPECT_EQ(t.Get(), c.ticks) << c.residual << " in mode " << c.mode;
    }
    ZTime t;
    // Fifty percent of a frame equals one field in mode 6, so a residual can stand in for the
    // field argument.
    t.SetTimeWithResidual(0, 0, 0, 10, 0, 50, 6);
    EXPECT_EQ(t.Get(), 10 * kFrame[6] + kField[6]);
}

TEST(ZTime, GetTimeGoldenValues)
{
    // The residual covers the whole frame, not what is left after the field: a field plus a tenth
    // of a frame gives field 1 and residual 60. Negative times round down, so one frame before
    // zero is hour -1 at 59:59.29 with the other parts still positive. Modes without fields report
    // field 0 and leave the half frame to the residual. Hours keep growing past 24.
    struct Case
    {
        int64_t ticks;
        int mode;
        Components expected;
    } cases[] = {
        {1800 * kFrame[7], 7, {0, 1, 0, 2, 0, 0}},
        {17982 * kFrame[7], 7, {0, 10, 0, 0, 0, 0}},
        {1799 * kFrame[7], 7, {0, 0, 59, 29, 0, 0}},
        {1800 * kFrame[8] + kField[8], 8, {0, 1, 0, 2, 1, 50}},
        {1440 * kFrame[13], 13, {0, 1, 0, 2, 0, 0}},
        {3723 * S + 4 * kFrame[6] + kField[6] + kFrame[6] / 10, 6, {1, 2, 3, 4, 1, 60}},
        {-kFrame[6], 6, {-1, 59, 59, 29, 0, 0}},
        {S + 3 * kFrame[1] + kFrame[1] / 2, 1, {0, 0, 1, 3, 0, 50}},
        {S, 9, {0, 0, 0, 29, 1, 97}}, // a real second is short of a timecode second in mode 9
        {30 * kFrame[9], 9, {0, 0, 1, 0, 0, 0}},
        {2 * kFrame[10] + kField[10], 10, {0, 0, 0, 2, 1, 50}},
        {1469 * kFrame[11] + kFrame[11] / 2, 11, {0, 1, 1, 5, 0, 50}},
        {1234 * kFrame[12], 12, {0, 0, 1, 234, 0, 0}},
        {59 * S + 47 * kFrame[5], 5, {0, 0, 59, 47, 0, 0}},
        {S + 99 * kFrame[2] + kFrame[2] / 4, 2, {0, 0, 1, 99, 0, 25}},
        {-1, 3, {-1, 59, 59, 59, 0, 99}},
        {2 * kFrame[4] + kField[4], 4, {0, 0, 0, 2, 0, 50}},
        {INT64_MAX, 6, {55472, 11, 59, 16, 0, 45}},
        {-INT64_MAX, 6, {-55473, 48, 0, 13, 1, 54}},
        {INT64_MIN, 7, {-55528, 16, 20, 19, 1, 54}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decompose(ZTime(c.ticks), c.mode), c.expected) << c.ticks << " in mode " << c.mode;
}

TEST(ZTime, GetTimeInvalidModeLeavesOutputs)
{
    // Distinct starting values show that a refused mode writes none of the six outputs, and also
    // that none are swapped.
    int64_t h = 1, m = 2, s = 3, f = 4, field = 5, r = 6;
    EXPECT_FALSE(ZTime(S).GetTime(h, m, s, f, field, r, 14));
    EXPECT_EQ((Components{h, m, s, f, field, r}), (Components{1, 2, 3, 4, 5, 6}));
}

// Every timecode label that exists composes to a time that decomposes to the same label.
TEST(ZTime, ComposeDecomposeRoundTripEveryMode)
{
    // Labels per timecode second, which differ from the real frame rate in modes 8, 9 and 13.
    const int perSecond[14] = {0, 120, 100, 60, 50, 48, 30, 30, 30, 30, 25, 24, 1000, 24};
    for (int mode = 1; mode <= 13; ++mode)
    {
        const bool drop = mode == 7 || mode == 8 || mode == 13;
        const bool fields = drop || mode == 6 || mode == 9 || mode == 10;
        // Minutes 9, 10 and 11 surround the tenth minute, where no labels are dropped; frames 0, 1
        // and 2 surround the dropped labels.
        for (int h : {0, 1, 5})
            for (int m : {0, 1, 9, 10, 11, 59})
                for (int s : {0, 1, 30, 59})
                    for (int f : {0, 1, 2, perSecond[mode] - 1})
                        for (int field : {0, 1})
                        {
                            // Leaves out labels that cannot come back unchanged: the first two of
                            // a dropping minute, which SetTime maps to label 2, and field 1 in
                            // modes that ignore it.
                            if ((drop && m % 10 != 0 && s == 0 && f < 2) || (!fields && field)) continue;
                            ZTime t;
                            ASSERT_TRUE(t.SetTime(h, m, s, f, field, mode));
                            // Field 1 is exactly half a frame in the modes that have fields, hence
                            // a residual of 50.
                            Components expected{h, m, s, f, field, field * 50};
                            ASSERT_EQ(Decompose(t, mode), expected) << "mode " << mode;
                        }
    }
}

TEST_F(ZTimeGlobals, ComponentAndTotalCounts)
{
    ZTime t(3723 * S + 4 * kFrame[6] + kField[6]); // 1:02:03.04 and a field
    EXPECT_EQ(t.GetHour(), 1);
    EXPECT_EQ(t.GetMinute(), 2);
    EXPECT_EQ(t.GetSecond(), 3);
    EXPECT_EQ(t.GetFrame(), 4);
    EXPECT_EQ(t.GetField(), 1);
    EXPECT_EQ(t.GetResidual(), 50);
    // With true a getter returns the whole time in that unit instead of one part of the label:
    // 1:02:03 is 62 minutes or 3723 seconds, and 3723 * 30 + 4 = 111694 frames.
    EXPECT_EQ(t.GetHour(true), 1);
    EXPECT_EQ(t.GetMinute(true), 62);
    EXPECT_EQ(t.GetSecond(true), 3723);
    EXPECT_EQ(t.GetFrame(true), 3723 * 30 + 4);
    EXPECT_EQ(t.GetField(true), (3723 * 30 + 4) * 2 + 1);
    // Counting fields in total works even in modes whose labels have none: one frame is two
    // fields.
    EXPECT_EQ(ZTime(kFrame[12]).GetField(true, 12), 2);
    EXPECT_EQ(ZTime(kFrame[5]).GetField(true, 5), 2); // the field is the frame halved, rounded down

    // Totals truncate toward zero, components come from the floored decomposition.
    ZTime negative(-3 * S / 2);
    EXPECT_EQ(negative.GetSecond(true), -1);
    EXPECT_EQ(negative.GetFrame(true), -45);
    // -1.5 seconds is hour -1 plus 59 minutes and 58.5 seconds, and half a second is 15 frames in
    // mode 6.
    EXPECT_EQ(negative.GetHour(), -1);
    EXPECT_EQ(negative.GetMinute(), 59);
    EXPECT_EQ(negative.GetSecond(), 58);
    EXPECT_EQ(negative.GetFrame(), 15);
    EXPECT_EQ(ZTime(-1).GetFrame(true), 0);

    // An invalid mode answers 0, which the caller cannot tell from a real zero.
    for (bool total : {false, true})
    {
        EXPECT_EQ(t.GetHour(total, 14), 0);
        EXPECT_EQ(t.GetFrame(total, 14), 0);
        EXPECT_EQ(t.GetField(total, -2), 0);
    }
    EXPECT_EQ(t.GetResidual(14), 0);

    // Leaving out the mode means the global one, so the same second now holds 25 frames.
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(10));
    EXPECT_EQ(ZTime(S).GetFrame(true), 25);
}

TEST_F(ZTimeGlobals, FramedTime)
{
    const int64_t F = kFrame[6];
    struct Case
    {
        int64_t ticks;
        bool nearest;
        int64_t framed;
    } cases[] = {
        {F + F * 4 / 10, false, F}, {F + F * 9 / 10, false, F},   {F + F * 4 / 10, true, F},
        {F + F / 2, true, 2 * F}, // tie goes to the next frame
        {3 * F, true, 3 * F},       {-F - F * 9 / 10, false, -F}, {-F - F * 4 / 10, true, -F},
        {-F - F / 2, true, -2 * F}, {-F / 2 - 1, true, -F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZTime(c.ticks).GetFramedTime(c.nearest).Get(), c.framed) << c.ticks << " " << c.nearest;
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(12));
    // A frame of mode 12 is a thousandth of a second, so S is already a whole frame and only the
    // extra tick is removed.
    EXPECT_EQ(ZTime(S + 1).GetFramedTime(false).Get(), S);
}

TEST_F(ZTimeGlobals, GlobalSettings)
{
    EXPECT_EQ(ZTime::GetGlobalTimeMode(), 6);
    EXPECT_EQ(ZTime::GetGlobalTimeFormat(), 1);
    EXPECT_TRUE(ZTime::SetGlobalTimeMode(13));
    EXPECT_EQ(ZTime::GetGlobalTimeMode(), 13);
    // A default that no conversion accepts is refused.
    for (int mode : {0, -1, 14})
        EXPECT_FALSE(ZTime::SetGlobalTimeMode(mode));
    // The refused values left the setting alone. Mode 0 cannot be the default because it refers to
    // the default itself.
    EXPECT_EQ(ZTime::GetGlobalTimeMode(), 13);
    EXPECT_TRUE(ZTime::SetGlobalTimeFormat(0));
    EXPECT_FALSE(ZTime::SetGlobalTimeFormat(2));
    EXPECT_FALSE(ZTime::SetGlobalTimeFormat(-1));
    EXPECT_EQ(ZTime::GetGlobalTimeFormat(), 0);
}

TEST(ZTimeSpan, DirectionAndInside)
{
    ZTimeSpan forward(ZTime(10), ZTime(20));
    ZTimeSpan reversed(ZTime(20), ZTime(10));
    ZTimeSpan empty(ZTime(5), ZTime(5));
    EXPECT_EQ(forward.GetDirection(), 1);
    EXPECT_EQ(reversed.GetDirection(), -1);
    EXPECT_EQ(empty.GetDirection(), 1);
    // Direction does not matter for membership: the lower time is inside and the upper one
    // outside. For the reversed span this means that its stop, 10, is inside and its start, 20, is
    // not.
    for (const ZTimeSpan& span : {forward, reversed})
    {
        EXPECT_FALSE(span.IsInside(ZTime(9)));
        EXPECT_TRUE(span.IsInside(ZTime(10)));
        EXPECT_TRUE(span.IsInside(ZTime(19)));
        EXPECT_FALSE(span.IsInside(ZTime(20)));
    }
    // With equal ends no time is inside, not even the shared one, although the direction is still
    // 1.
    EXPECT_FALSE(empty.IsInside(ZTime(5)));
    ZTimeSpan set;
    set.Set(ZTime(1), ZTime(2));
    EXPECT_EQ(set.GetStart().Get(), 1);
    EXPECT_EQ(set.GetStop().Get(), 2);
    EXPECT_TRUE(set != forward);
    EXPECT_FALSE(forward != ZTimeSpan(ZTime(10), ZTime(20)));
    EXPECT_TRUE(forward != ZTimeSpan(ZTime(10), ZTime(21)));
}

TEST(ZTimeSpan, Intersect)
{
    struct Case
    {
        int64_t a0, a1, b0, b1, r0, r1;
    } cases[] = {
        {0, 10, 5, 20, 5, 10}, {5, 20, 0, 10, 5, 10},
        {0, 10, 2, 3, 2, 3},   {0, 10, 10, 20, 10, 10}, // touching: empty span at the shared time
        {0, 10, 11, 20, 0, 0}, {10, 0, 20, 5, 10, 5},   // reversed spans
        {10, 0, 30, 20, 0, 0}, {0, 10, 10, 0, 0, 0},    // different directions
    };
    // The overlap keeps the common direction: 10 to 0 with 20 to 5 gives 10 to 5. Spans that do
    // not meet, or that run in opposite directions, give the span from 0 to 0, while touching ones
    // keep the time they share.
    for (const Case& c : cases)
    {
        ZTimeSpan r = ZTimeSpan(ZTime(c.a0), ZTime(c.a1)).Intersect(ZTimeSpan(ZTime(c.b0), ZTime(c.b1)));
        EXPECT_EQ(r, ZTimeSpan(ZTime(c.r0), ZTime(c.r1)))
            << c.a0 << " " << c.a1 << " " << c.b0 << " " << c.b1;
    }
}
