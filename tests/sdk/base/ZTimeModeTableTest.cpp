/*
 * Pins the table that ties a time mode number to its frame rate, names and file code. The lookups
 * run both ways, from mode to value and from value to mode, and each has its own answer for input
 * it does not know: 30 frames per second, mode 0 for a rate, mode 6 for a name or file code, an
 * empty name, or a null entry. Mode 0 has no entry and follows the global mode, so a test that
 * changes this must set it back.
 */
#include "sdk/base/ZTimeModeTable.h"
#include "sdk/base/ZTime.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Ticks per second divided by the ticks of one frame, which gives about 29.97003 and not exactly
// 29.97.
constexpr double kNtsc = 46186158000.0 / 1541078334.0;
}

TEST(ZTimeModeTable, FrameRates)
{
    // Indexed by mode. Slot 0 holds 30 because the global mode is expected to be the default here.
    const double rates[] = {30.0, 120.0, 100.0, 60.0, 50.0, 48.0, 30.0,
                            30.0, kNtsc, kNtsc, 25.0, 24.0, 30.0, 23.976};
    for (int mode = 0; mode <= 13; ++mode)
        EXPECT_DOUBLE_EQ(ZTime::GetFrameRate(mode), rates[mode]) << mode;
    EXPECT_EQ(ZTime::GetFrameRate(14), 30.0);
    EXPECT_EQ(ZTime::GetFrameRate(-3), 30.0);
    EXPECT_NEAR(kNtsc, 29.97003, 1e-5);
}

TEST(ZTimeModeTable, FrameRateZeroIsDefaultMode)
{
    int old = ZTime::GetGlobalTimeMode();
    ASSERT_TRUE(ZTime::SetGlobalTimeMode(10));
    EXPECT_EQ(ZTime::GetFrameRate(0), 25.0);
    // Put back because the frame-rate test above expects 30 for mode 0.
    ZTime::SetGlobalTimeMode(old);
}

TEST(ZTimeModeTable, ModeForFrameRate)
{
    struct Case
    {
        double rate, tolerance;
        int mode;
    } cases[] = {
        {30.0, 0.01, 6},   {29.97, 0.01, 8}, {1000.0, 0.5, 0}, // mode 12 counts as 30
        {120.0, 0.0, 1},   {100.0, 0.0, 2},  {60.0, 0.0, 3},   {50.0, 0.0, 4},
        {48.0, 0.01, 5},   {25.0, 0.01, 10}, {24.0, 0.01, 11}, {23.976, 0.0001, 13},
        {23.98, 0.01, 13}, {24.0, 0.03, 11}, // the first mode in number order wins
        {47.9, 0.05, 0},   {47.9, 0.2, 5},   {29.5, 0.4, 0},   {29.7, 0.4, 6},
    };
    // The tolerance is an absolute difference and 0.0 still accepts an exact rate. For 29.7 with
    // 0.4, mode 8 is nearer (0.27 away) than mode 6 (0.3 away), yet 6 is returned. For 29.5 both
    // are more than 0.4 away, so the answer is 0.
    for (const Case& c : cases)
        EXPECT_EQ(ZTime::GetTimeModeForFrameRate(c.rate, c.tolerance), c.mode)
            << c.rate << " +- " << c.tolerance;
}

TEST(ZTimeModeTable, Names)
{
    struct Case
    {
        int mode;
        const char* shortName;
        const char* longName;
    } cases[] = {
        {1, "120", "120 fps"},
        {2, "100", "100 fps"},
        {3, "60", "60 fps"},
        {4, "50", "50 fps"},
        {5, "48", "48 fps"},
        {6, "30", "30 fps"},
        {7, "30 Drop", "30 Drop"},
        {8, "29.97 drop", "NTSC Drop"},
        {9, "29.97 full", "NTSC Full"},
        {10, "25", "PAL"},
        {11, "24", "24 fps"},
        {12, "", ""},
        {13, "23.976", "23.976 fps"},
        {0, "", ""},
        {14, "", ""},
    };
    // Modes without an entry, such as 0, 12 and 14, give an empty text and not null.
    for (const Case& c : cases)
    {
        EXPECT_STREQ(ZTime::GetTimeModeName(c.mode), c.shortName) << c.mode;
        EXPECT_STREQ(ZTime::GetTimeModeDescription(c.mode), c.longName) << c.mode;
    }
}

TEST(ZTimeModeTable, ModeFromName)
{
    struct Case
    {
        const char* name;
        int mode;
    } cases[] = {
        {"PAL", 10},      {"25", 10},         {"pal", 6},   {"30 Drop", 7}, {"29.97 drop", 8},
        {"NTSC Full", 9}, {"23.976 fps", 13}, {"48", 5},    {"120 fps", 1}, {"30", 6},
        {"", 6},          {"25 ", 6},         {nullptr, 6}, {"1000", 6},
    };
    // Short and long names both match, but only exactly: "pal" and "25 " fall back to 6. Since
    // "30" is also 6, the result cannot reveal an unknown name.
    for (const Case& c : cases)
        EXPECT_EQ(ZTime::GetTimeModeFromName(c.name), c.mode) << (c.name ? c.name : "(null)");
}

TEST(ZTimeModeTable, FileCodesBothWays)
{
    // Modes 0, 5, 6 and 12 share code 3, and modes 7 and 13 share code 10. Going back gives 6 and
    // 7, so modes 5, 12 and 13 do not survive a round trip.
    const int codes[] = {3, 8, 7, 6, 5, 3, 3, 10, 4, 9, 2, 1, 3, 10}; // modes 0 to 13
    for (int mode = 0; mode <= 13; ++mode)
        EXPECT_EQ(ZTime::GetFileTimeModeCode(mode), codes[mode]) << mode;
    EXPECT_EQ(ZTime::GetFileTimeModeCode(99), 3);

    // Code 3 belongs to 48 fps first, but only 30 fps is readable; code 10 likewise to 30 Drop.
    const int modes[] = {6, 11, 10, 6, 8, 4, 3, 2, 1, 9, 7, 6}; // codes 0 to 11
    for (int code = 0; code <= 11; ++code)
        EXPECT_EQ(ZTime::GetTimeModeFromFileCode(code), modes[code]) << code;
    EXPECT_EQ(ZTime::GetTimeModeFromFileCode(-1), 6);

    // Every readable mode survives the trip through its file code.
    for (int mode : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11})
        EXPECT_EQ(ZTime::GetTimeModeFromFileCode(ZTime::GetFileTimeModeCode(mode)), mode);
}

TEST(ZTimeModeTable, TableEntries)
{
    const ZTimeModeTable& table = ZTimeModeTable::GetInstance();
    ASSERT_EQ(table.GetEntryCount(), 12);
    // Table order is not mode order: 7 stands after 11.
    const int order[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 7, 13};
    for (int i = 0; i < table.GetEntryCount(); ++i)
    {
        const ZTimeModeEntry& entry = table.GetEntry(i);
        EXPECT_EQ(entry.mTimeMode, order[i]);
        EXPECT_EQ(entry.mEnabled, 1);
        EXPECT_EQ(entry.mTextFormatMask, entry.mTimeMode == 7 ? 0 : 3);
        // Compares addresses, so the lookup must return the table's own entry and not a copy.
        EXPECT_EQ(table.FindEntry(entry.mTimeMode), &entry);
    }
    EXPECT_EQ(table.FindEntry(12), nullptr);
    EXPECT_EQ(table.FindEntry(0), nullptr);
    EXPECT_EQ(table.GetTimeModeName(10), std::string("25"));
}
