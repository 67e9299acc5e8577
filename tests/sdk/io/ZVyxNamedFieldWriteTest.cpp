// The scene model's shortcut writers: a named field holding one compound value.
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
// Files from separate writes are compared byte for byte, so a running clock could make equal
// content differ. The caller's array must have room for seven ints.
void NamedFieldWriteFixedClock(int stamp[7])
{
    const int fixed[7] = {2026, 12, 14, 21, 15, 0, 0};
    std::memcpy(stamp, fixed, sizeof fixed);
}

class ZVyxNamedFieldWrite : public testing::Test
{
protected:
    void SetUp() override
    {
        // The current settings are read first and only the clock is changed, so the other settings
        // stay as they were.
        ZVyxFormatSettings s = ZVyxGetFormatSettings();
        s.mClock = &NamedFieldWriteFixedClock;
        ZVyxSetFormatSettings(s);
    }
    // The settings belong to no single file and would carry over into later tests, so they are
    // reset after each one.
    void TearDown() override { ZVyxResetFormatSettings(); }

    // The whole file a write makes in memory.
    static std::string Written(bool binary, const std::function<void(ZVyx&)>& write)
    {
        // The buffer has a fixed size and must hold the whole file, header included, so the writes
        // passed in have to stay small.
        std::vector<unsigned char> buffer(4096);
        ZVyx f;
        EXPECT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), binary, false, nullptr));
        write(f);
        EXPECT_TRUE(f.FileClose());
        // The size is taken after the close, so what closing adds is counted. Only that many of
        // the 4096 bytes are returned, without the unused rest.
        return std::string(buffer.begin(), buffer.begin() + long(f.GetWrittenSize()));
    }
};
} // namespace

TEST_F(ZVyxNamedFieldWrite, ShortcutsWriteWhatTheirStepsWrite)
{
    const double xyz[3] = {1, 2, 3};
    // The stop time does not fit in 32 bits, so a shortcut that narrowed it would give a different
    // file.
    const ZTime start(5), stop(46186158000);
    // Two ways to write the same field: one shortcut call, and the begin, value and end calls it
    // stands for. The lambdas refer to the locals above, so they must run inside this test.
    struct Case
    {
        const char* what;
        std::function<void(ZVyx&)> shortcut, steps;
    };
    const Case cases[] = {
        {"3D", [&](ZVyx& f) { f.FieldWriteNamed3D("POST", xyz); },
         [&](ZVyx& f)
         {
             f.FieldWriteBegin("POST");
             f.FieldWriteD(1);
             f.FieldWriteD(2);
             f.FieldWriteD(3);
             f.FieldWriteEnd();
         }},
        {"Dn", [&](ZVyx& f) { f.FieldWriteNamedDn("Values", xyz, 2); },
         [&](ZVyx& f)
         {
             f.FieldWriteBegin("Values");
             f.FieldWriteD(1);
             f.FieldWriteD(2);
             f.FieldWriteEnd();
         }},
        {"B", [](ZVyx& f) { f.FieldWriteNamedB("Byte", 255); },
         [](ZVyx& f)
         {
             f.FieldWriteBegin("Byte");
             f.FieldWriteI(255);
             f.FieldWriteEnd();
         }},
        {"T", [&](ZVyx& f) { f.FieldWriteNamedT("Time", stop); },
         [&](ZVyx& f)
         {
             f.FieldWriteBegin("Time");
             f.FieldWriteT(stop);
             f.FieldWriteEnd();
         }},
        {"TimeSpan", [&](ZVyx& f) { f.FieldWriteNamedTimeSpan("Span", start, stop); },
         [&](ZVyx& f)
         {
             f.FieldWriteBegin("Span");
             f.FieldWriteTimeSpan(start, stop);
             f.FieldWriteEnd();
         }},
    };
    for (bool binary : {false, true})
        for (const Case& c : cases)
            EXPECT_EQ(Written(binary, c.shortcut), Written(binary, c.steps)) << c.what << " binary " << binary;
}

// The comparison with the single steps cannot notice an error both sides share, so the text itself
// is pinned here. The line breaks in the searched strings make a whole line match: 2550 would not
// pass for 255. A count of 0 still writes the field name, with nothing after the colon and space.
TEST_F(ZVyxNamedFieldWrite, AsciiLinesByHand)
{
    const double xyz[3] = {1, 2, 3};
    const std::string text = Written(false,
                                     [&](ZVyx& f)
                                     {
                                         f.FieldWriteNamed3D("POST", xyz);
                                         f.FieldWriteNamedB("Byte", 255);
                                         f.FieldWriteNamedDn("None", xyz, 0);
                                     });
    EXPECT_NE(text.find("\nPOST: 1,2,3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nByte: 255\n"), std::string::npos) << text; // zero-extended, not -1
    EXPECT_NE(text.find("\nNone: \n"), std::string::npos) << text;
}
