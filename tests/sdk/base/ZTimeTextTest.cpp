/*
 * Checks how times turn into text and back, in two forms: format 0 is a timecode and format 1 a
 * frame count. The printing tests compare fixed tick counts with exact strings, then check that
 * writes into a caller's buffer stay within the given size. The parsing tests run the other way
 * and also require a refused text to leave the time as it was. A round trip over modes 1 to 13
 * joins both directions. Mode 0 and format 2 stand for the global defaults, which two of the tests
 * change as they go.
 */
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "tests/support/TimeGlobals.h"
#include "sdk/base/ZTimeModeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
using vyxtest::S;
constexpr int64_t F = 1539538600; // mode 6
// Half of F, so it shows up as 50 hundredths of a frame.
constexpr int64_t D = 769769300;
// Preset for times about to be parsed. It differs from the expected results, zero included, so a
// parser that reports success without storing anything is noticed.
constexpr int64_t kUntouched = 777;

using ZTimeText = vyxtest::TimeGlobals;

// The validity check also covers the rows that expect "", so an unsupported level or mode must
// still give a valid, empty string.
std::string Text(int64_t ticks, int level, int mode, int format)
{
    ZString text = ZTime(ticks).GetTimeString(level, mode, format);
    EXPECT_TRUE(text.IsValid());
    return std::string(text.Buffer());
}
} // namespace

TEST_F(ZTimeText, TimeStrings)
{
    const int64_t mixed = 3723 * S + 4 * F + D + F / 10; // 1:02:03.04, a field and 10 hundredths
    // Level sets the detail: in format 0, levels 1 to 4 add hours, minutes, seconds and frames, 5
    // adds "*" for a started frame, and 6 gives its hundredths in brackets. For mixed, the frame
    // count is 3723 * 30 + 4 = 111694, and D + F / 10 leaves 60 hundredths. Below zero the
    // hundredths count up from the frame below: -0.75 frames is -1 + 0.25, hence "- 0 (25)". Modes
    // 7 and 8 drop frame labels, so frame 1800 is labelled 1:00.02 and not 1:00.00.
    struct Case
    {
        int64_t ticks;
        int level, mode, format;
        const char* text;
    } cases[] = {
        {F, 5, 6, 0, "000:00:00.01"},
        {F, 5, 6, 1, "1"},
        {F + D, 5, 6, 1, "1*"},
        {10 * F + D, 6, 6, 1, "10 (50)"},
        {mixed, 1, 6, 0, "001"},
        {mixed, 2, 6, 0, "001:02"},
        {mixed, 3, 6, 0, "001:02:03"},
        {mixed, 4, 6, 0, "001:02:03.04"},
        {mixed, 5, 6, 0, "001:02:03.04*"},
        {mixed, 6, 6, 0, "001:02:03.04 (60)"},
        {mixed, 4, 6, 1, "111694"},
        {-F, 4, 6, 0, "-01:59:59.29"}, // one frame before zero
        {-F, 1, 6, 1, "- 1"},
        {-F, 5, 6, 1, "-1"},
        {-F, 6, 6, 1, "- 1 (00)"},
        {-F * 3 / 4, 2, 6, 1, "- 0"},
        {-F * 3 / 4, 5, 6, 1, "- 0*"},
        {-F * 3 / 4, 6, 6, 1, "- 0 (25)"},
        {-F * 3 / 2, 6, 6, 1, "- 1 (50)"}, // reads back as -1.5 frames
        {-F * 5 / 4, 6, 6, 1, "- 1 (75)"},
        {1234 * int64_t{46186158}, 5, 12, 1, "1234"},
        {1800 * int64_t{1541078334} + 770539167, 6, 8, 0, "000:01:00.02 (50)"},
        {1800 * F, 4, 7, 0, "000:01:00.02"},
        // Infinite values.
        {ZTime::kInfinite, 1, 6, 1, "---"},
        {ZTime::kMinusInfinite, 4, 6, 1, "---"},
        {ZTime::kInfinite, 5, 6, 1, "  ---"},
        {ZTime::kMinusInfinite, 5, 6, 1, "- ---"},
        {ZTime::kInfinite, 6, 6, 1, "  --- (--)"},
        {INT64_MIN, 6, 6, 1, "- --- (--)"},
        {ZTime::kInfinite, 5, 6, 0, "---:--:--.--"},
        {ZTime::kMinusInfinite, 5, 6, 0, "- ---:--:--.--"},
        {INT64_MIN, 5, 6, 0, "- ---:--:--.--"},
        {ZTime::kInfinite, 6, 6, 0, "---:--:--.-- (--)"},
        {ZTime::kMinusInfinite, 6, 6, 0, "- ---:--:--.-- (--)"},
        {ZTime::kInfinite, 4, 6, 0, "55472:11:59.16"},
        // Levels outside 1 to 6 and invalid modes give the empty text.
        {F, 7, 6, 0, ""},
        {F, 0, 6, 1, ""},
        {F, 5, 14, 0, ""},
        {F, 5, 14, 1, ""},
        {ZTime::kInfinite, 5, -1, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.ticks, c.level, c.mode, c.format), c.text)
            << c.ticks << " level " << c.level << " mode " << c.mode << " format " << c.format;
}

TEST_F(ZTimeText, DefaultModeAndFormat)
{
    // Mode 0 and format 2 defer to the globals, which at this point give a frame count. The two
    // setters below then change one default each, so each effect is seen separately.
    EXPECT_EQ(Text(F, 5, 0, 2), "1");
    ASSERT_TRUE(ZTime::SetGlobalTimeFormat(0));
    EXPECT_EQ(Text(F, 5, 0, 2), "000:00:00.01");
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(10));
    // S / 25 is exactly one frame at 25 frames a second, so it prints as frame 01 only if the new
    // global mode is used.
    EXPECT_EQ(Text(S / 25, 5, 0, 2), "000:00:00.01");
}

TEST_F(ZTimeText, BufferSizeBoundsEveryWrite)
{
    char buffer[16];
    ZTime t(F);
    std::memset(buffer, 'x', sizeof(buffer));
    // The text has 12 characters, so 13 is the smallest size that also holds the terminator. The
    // call returns the buffer it was given.
    EXPECT_EQ(t.GetTimeString(buffer, 13, 5, 6, 0), buffer);
    EXPECT_STREQ(buffer, "000:00:00.01");
    // One byte short: nothing is cut off mid-text and nothing is written past the size.
    std::memset(buffer, 'x', sizeof(buffer));
    t.GetTimeString(buffer, 12, 5, 6, 0);
    EXPECT_STREQ(buffer, "");
    // Only the bytes from index 12 on are checked; what lies between the terminator and the size
    // is left open.
    EXPECT_EQ(std::string(buffer + 12, 4), "xxxx");
    std::memset(buffer, 'x', sizeof(buffer));
    t.GetTimeString(buffer, 1, 5, 6, 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    std::memset(buffer, 'x', sizeof(buffer));
    // The infinite text "- ---:--:--.-- (--)" needs 19 characters, so it must obey the size limit
    // just as ordinary times do.
    ZTime(ZTime::kMinusInfinite).GetTimeString(buffer, 5, 6, 6, 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(t.GetTimeString(nullptr, 0, 5, 6, 0), nullptr);
    buffer[0] = 'x';
    // With size 0 there is no room even for a terminator, so the first byte has to survive.
    t.GetTimeString(buffer, 0, 5, 6, 0);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_F(ZTimeText, ParseText)
{
    // The same text can mean different times in the two forms: ".5" is half a frame in format 1
    // but five frames in format 0, and "5" is five frames in one and five seconds in the other. In
    // a timecode, a part after the frames and a bracketed part add up: "1:2:3.4.5(25)" has 50 + 25
    // hundredths, or 1154653950 ticks.
    struct Case
    {
        const char* text;
        int mode, format;
        int64_t ticks;
    } cases[] = {
        // Frame form.
        {"10", 6, 1, 10 * F},
        {"10.5", 6, 1, 10 * F + D},
        {"10(25)", 6, 1, 10 * F + 384884650},
        {"-0.25", 6, 1, -1154653949}, // the hundredths become -75
        // Negative fractions count up from the frame below, whatever the whole part (the
        // residual's ticks are rounded toward zero, hence the +1).
        {"-1.25", 6, 1, -F - 1154653949},
        {"-2.5", 6, 1, -2 * F - D + 1},
        {"- 2 (50)", 6, 1, -2 * F - D + 1}, // the printed form
        {"- 1 (75)", 6, 1, -F - 384884650 + 1},
        {"-1", 6, 1, -F},
        {"-0", 6, 1, 0},
        {"-0.0", 6, 1, 0},
        {".5", 6, 1, D},
        {"3.123", 6, 1, 3 * F + 184744632}, // cut to 12 hundredths
        {" 7", 6, 1, 7 * F},
        {"1234", 12, 1, 1234 * int64_t{46186158}},
        // Timecode form.
        {"1:2:3.4", 6, 0, 171957224388400},
        {"5", 6, 0, 5 * S},
        {"5.12", 6, 0, 5 * S + 12 * F},
        {"1:2:3.4.5", 6, 0, 171957224388400 + D},
        {"1:2:3.4(25)", 6, 0, 171957224388400 + 384884650},
        {"1:2:3.4.5(25)", 6, 0, 171957224388400 + 1154653950},
        {"1:2:3.4.123", 6, 0, 171957224388400 + 184744632},
        {".5", 6, 0, 5 * F},
        {"1:30", 6, 0, 90 * S},
        {"2:0:0", 6, 0, 7200 * S},
        {"0:1:0.2", 7, 0, 1800 * F},
        {"x", 6, 0, 0},                  // pieces that are not numbers read as 0
        {"000000000000000001", 6, 0, S}, // 18 characters
        {"000000000000000001", 6, 1, F},
        {"001:02:03.04.50(1)", 6, 0, 171958009553086},
        {"99999999999999999", 6, 1, // the product wraps, it does not trap
         static_cast<int64_t>(uint64_t{99999999999999999} * uint64_t{F})},
        {"1000(-99)", 6, 1, 1000 * F - 1524143213},
    };
    for (const Case& c : cases)
    {
        ZTime t(kUntouched);
        EXPECT_TRUE(t.ParseText(c.text, c.mode, c.format)) << c.text;
        EXPECT_EQ(t.Get(), c.ticks) << '"' << c.text << "\" mode " << c.mode << " format " << c.format;
    }
}

TEST_F(ZTimeText, ParseTextRefusals)
{
    // The length limit is 18 characters in both forms. A text without digits is refused only as a
    // frame count; as a timecode, "x" reads as 0.
    struct Case
    {
        const char* text;
        int mode, format;
    } cases[] = {
        {"0000000000000000001", 6, 0}, // 19 characters
        {"0000000000000000001", 6, 1},
        {"1:2:3.4.5(25)xxxxxxxxxxxxxxxxxxx", 6, 0},
        {"", 6, 0},
        {"", 6, 1},
        {nullptr, 6, 0},
        {"abc", 6, 1}, // no frame number
        {"-", 6, 1},
        {"10", 14, 1},
        {"10", -1, 0},
    };
    for (const Case& c : cases)
    {
        ZTime t(kUntouched);
        EXPECT_FALSE(t.ParseText(c.text, c.mode, c.format)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(t.Get(), kUntouched);
    }
}

// The timecode parser appends a "." to its copy: an 18-character text must fit with it.
TEST_F(ZTimeText, EighteenCharacterTextsStayInBounds)
{
    for (const char* text : {"1:2:3.4.5(25)12345", "000000000000000012", "1.2.3.4.5.6.7.8.9.",
                             "((((((((((((((((((", "::::::::::::::::::", "................99"})
    {
        ASSERT_EQ(std::strlen(text), 18u);
        // Exactly sized heap copy, so a read past the text is caught by the address sanitizer.
        std::unique_ptr<char[]> exact(new char[19]);
        // 19 bytes are the 18 characters and the terminator, which leaves no spare room behind the
        // text.
        std::memcpy(exact.get(), text, 19);
        for (int format : {0, 1})
        {
            ZTime t(kUntouched);
            // The result is ignored on purpose, since several of these texts are nonsense and only
            // the memory access matters here.
            t.ParseText(exact.get(), 6, format);
        }
    }
    ZTime t;
    EXPECT_TRUE(t.ParseText("1:2:3.4.5(25)12345", 6, 0));
    EXPECT_EQ(t.Get(), 171957224388400 + 1154653950); // "(25)" plus the 50 of ".5"
}

TEST_F(ZTimeText, DefaultFormatWhenParsing)
{
    ZTime t;
    ASSERT_TRUE(t.ParseText("10", 0, 2));
    EXPECT_EQ(t.Get(), 10 * F);
    ASSERT_TRUE(ZTime::SetGlobalTimeFormat(0));
    ASSERT_TRUE(t.ParseText("10", 0, 2));
    EXPECT_EQ(t.Get(), 10 * S);
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(10));
    // In timecode form "0.5" is second 0, frame 5, and a frame of mode 10 lasts S / 25 =
    // 1847446320 ticks.
    ASSERT_TRUE(t.ParseText("0.5", 0, 2));
    EXPECT_EQ(t.Get(), 5 * int64_t{1847446320});
}

// The level-6 texts read back to within a hundredth of a frame, in every mode.
TEST_F(ZTimeText, LevelSixRoundTrip)
{
    // Ticks per frame, indexed by mode. Entry 0 only fills the slot, as the loop starts at 1; a
    // new mode needs both an entry here and a higher loop limit.
    const int64_t frames[14] = {0,          384884650,  461861580,  769769300,  923723160,
                                962211625,  1539538600, 1539538600, 1541078334, 1541078334,
                                1847446320, 1924423250, 46186158,   1926349600};
    for (int mode = 1; mode <= 13; ++mode)
    {
        const int64_t frame = frames[mode];
        // The samples cover zero, parts of a frame, negative times and long times. 17982 frames
        // are ten minutes of drop-frame timecode, where the dropping of labels pauses.
        for (int64_t ticks : {int64_t{0}, frame / 3, 7 * frame + frame * 3 / 4, 3599 * S + 17 * frame + 12345,
                              -frame, -5 * frame / 2, 17982 * frame + 3, 40000 * S + 1})
        {
            for (int format : {0, 1})
            {
                ZString text = ZTime(ticks).GetTimeString(6, mode, format);
                ZTime back;
                ASSERT_TRUE(back.ParseText(text, mode, format)) << text.Buffer();
                int64_t diff = back.Get() - ticks;
                // Printing cuts the rest of a frame to whole hundredths, which loses less than
                // frame / 100 ticks; the extra tick allows for integer rounding.
                EXPECT_LE(diff < 0 ? -diff : diff, frame / 100 + 1)
                    << "mode " << mode << " format " << format << " text " << text.Buffer();
            }
        }
    }
}

TEST_F(ZTimeText, ModeList)
{
    // The list has 11 names for 13 modes, so a position in it is not a mode number: PAL comes
    // ninth, while the 25 frames a second mode is 10.
    const char* offered =
        "120 fps~100 fps~60 fps~50 fps~48 fps~30 fps~NTSC Drop~NTSC Full~PAL~24 fps~23.976 fps";
    EXPECT_STREQ(ZTime::GetTimeModeList(0).Buffer(), offered);
    EXPECT_STREQ(ZTime::GetTimeModeList(1).Buffer(), offered);
    EXPECT_STREQ(ZTime::GetTimeModeList(2).Buffer(), offered);
    EXPECT_STREQ(ZTimeModeTable::GetInstance().GetTimeModeList(1).Buffer(), offered);
    // Unknown formats give a valid but empty list, not an invalid string.
    for (int format : {3, -1})
    {
        ZString list = ZTime::GetTimeModeList(format);
        EXPECT_TRUE(list.IsValid());
        EXPECT_TRUE(list.IsEmpty());
    }
}
