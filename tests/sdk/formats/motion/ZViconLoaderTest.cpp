#include "C3dHandMade.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::C3dBytes;

namespace
{
using Bytes4 = std::array<uint8_t, 4>;

Bytes4 Convert(int from, int to, const Bytes4& in)
{
    Bytes4 out{};
    ZViconLoaderBase::ConvertFloat(from, to, in.data(), out.data());
    return out;
}

struct Read
{
    bool header = false;
    bool names = false;
    int markers = 0, frames = 0;
    double rate = 0.0;
    ZTime start;
    std::vector<std::string> labels;
    std::vector<std::vector<ZgeTVector>> points; // per frame
    int framesRead = 0;
    double step = 0.0; // one integer unit in centimetres (0 for the real form)
};

// A file opened on the bytes, with its header read.
struct OpenedHeader
{
    ZVyxFileVicon f;
    int markers = 0, frames = 0;
    double rate = 0.0, scale = 0.0;
    ZTime start;
    bool Open(const std::string& bytes)
    {
        return f.OpenMemory(bytes.data(), bytes.size()) && f.ReadHeader(markers, start, frames, rate, scale);
    }
};

Read ReadC3d(const std::string& bytes, int maxFrames = 1 << 20)
{
    Read r;
    ZVyxFileVicon f;
    if (!f.OpenMemory(bytes.data(), bytes.size())) return r;
    double scale = 0.0;
    r.header = f.ReadHeader(r.markers, r.start, r.frames, r.rate, scale);
    if (!r.header) return r;
    std::vector<ZString> names(static_cast<size_t>(r.markers));
    r.names = f.ReadMarkerNames(names.data(), r.markers, false);
    r.step = f.mScale > 0.0f ? f.mScale * f.mUnit : 0.0;
    for (const ZString& n : names)
        r.labels.push_back(n.Buffer());
    ZMarkerPositions frame;
    ZTime time;
    int index = 0;
    for (int j = 0; j < r.frames && j < maxFrames; ++j)
    {
        frame.Empty();
        if (!f.ReadFrame(frame, r.markers, time, index, ZTime(1), false)) break;
        r.points.emplace_back(frame.begin(), frame.end());
        ++r.framesRead;
    }
    return r;
}

// The parameter section's entries up to a byte of the file: filler text entries.
void PadEntriesTo(C3dBytes& b, size_t target)
{
    while (b.mBytes.size() < target)
    {
        const size_t r = target - b.mBytes.size();
        const size_t n = r <= 11 + 255 ? r - 11 : (r - 211 < 12 ? 150 : 200);
        b.Entry("PAD", 1, -1, {static_cast<int>(n)}, std::string(n, '.'));
    }
}

struct HandCase
{
    const char* name;
    int processor;
    bool real;
    float scale; // as stored
    float rate;  // as stored
    double scaleUsed;
    double rateUsed;
};

// 3 markers x 4 frames; marker 1 invalid in frame 3; file point (x, y, z) of marker i, frame f.
std::array<int, 3> FilePoint(int i, int f)
{
    return {10 * i + f, 20 + f, -5 - i};
}

// timecodes: the time code as four reals; empty for the words 1:00:00:00.
std::string HandMadeFile(const HandCase& c, int points = 3, int timecodeAt = 1023,
                         const std::vector<float>& timecodes = {})
{
    C3dBytes b(c.processor);
    b.Header(points, 1, 4, c.scale, c.rate, 4);
    b.SectionStart(2);
    b.Entry("POINT", -1, 0, {}, "");
    std::string labels;
    const int rows = points < 255 ? points : 255;
    for (int i = 0; i < rows; ++i)
    {
        char label[24];
        std::snprintf(label, sizeof label, "Bob:m%03d ", i);
        labels += label;
    }
    b.Entry("LABELS", 1, -1, {9, rows}, labels);
    b.Entry("UNITS", 1, -1, {1}, "m");
    b.Entry("X_SCREEN", 1, -1, {2}, "+Y");
    b.Entry("Y_SCREEN", 1, -1, {2}, "+Z");
    // The first time-code word begins on the last byte of the section's first block.
    PadEntriesTo(b, static_cast<size_t>(timecodeAt - 16));
    if (timecodes.empty())
        b.Entry("TIMECODES", 1, 2, {4}, b.Words({1, 0, 0, 0}));
    else
        b.Entry("TIMECODES", 1, 4, {4}, b.Floats(timecodes));
    b.Byte(0);
    b.Byte(0);
    b.PadToBlock();
    // The data block follows the parameters, however many blocks they took.
    const std::string dataBlock = b.Words({static_cast<int>(b.mBytes.size() / 512) + 1});
    b.mBytes.replace(16, 2, dataBlock);
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < points; ++i)
        {
            const std::array<int, 3> p = FilePoint(i, f);
            const bool invalid = i == 1 && f == 2;
            if (c.real)
            {
                b.mBytes += b.Floats({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                                      invalid ? -1.0f : 0.0f});
            }
            else
            {
                // Residual 7 in the low byte, the camera mask (bit 7 set: invalid) in the high
                // byte of a word in the processor's order.
                b.mBytes += b.Words({p[0], p[1], p[2]});
                b.Word(invalid ? 0x8007 : 0x0107);
            }
        }
    return b.mBytes;
}

const HandCase kHandCases[] = {
    {"Intel integer, scale and rate 0", kViconIntel, false, 0.0f, 0.0f, 0.1449, 30.0},
    {"DEC real", kViconDec, true, -1.0f, 50.0f, 1.0, 50.0},
    {"MIPS integer", kViconMips, false, 0.01f, 60.0f, 0.01, 60.0},
};
} // namespace

TEST(ViconLoader, FloatConversionTable)
{
    const Bytes4 one[4] = {{}, {0x00, 0x00, 0x80, 0x3F}, {0x80, 0x40, 0x00, 0x00}, {0x3F, 0x80, 0x00, 0x00}};
    const Bytes4 minusTwoAndHalf[4] = {{}, {0x00, 0x00, 0x20, 0xC0}, {0x20, 0xC1, 0x00, 0x00}, {0xC0, 0x20, 0x00, 0x00}};
    const Bytes4 minusZero[4] = {{}, {0x00, 0x00, 0x00, 0x80}, {0x00, 0x80, 0x00, 0x00}, {0x80, 0x00, 0x00, 0x00}};
    for (int from = 1; from <= 3; ++from)
        for (int to = 1; to <= 3; ++to)
        {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            EXPECT_EQ(Convert(from, to, one[from]), one[to]);
            EXPECT_EQ(Convert(from, to, minusTwoAndHalf[from]), minusTwoAndHalf[to]);
            EXPECT_EQ(Convert(from, to, Bytes4{}), Bytes4{}); // zero stays zero
            // A negative zero stays one, except in DEC, where it would be a reserved operand.
            EXPECT_EQ(Convert(from, to, minusZero[from]), to == kViconDec && from != kViconDec ? Bytes4{} : minusZero[to]);
        }
    // Written as DEC and read back as a DEC file reads it.
    for (float v : {1.0f, -1.0f, 0.0f, 0.14490029f, 30.0f, 1234.5678f, -1.0e-20f, 1.0e30f})
    {
        Bytes4 dec{}, back{};
        ZViconLoaderBase::ToDecFloat(v, dec.data());
        ZViconLoaderBase::ConvertFloat(kViconDec, kViconIntel, dec.data(), back.data());
        float r;
        std::memcpy(&r, back.data(), 4);
        EXPECT_EQ(r, v);
    }
    uint8_t word[2] = {1, 2};
    ZViconLoaderBase::SwapWord(kViconIntel, kViconDec, word);
    EXPECT_EQ(word[0], 1);
    ZViconLoaderBase::SwapWord(kViconMips, kViconDec, word);
    EXPECT_EQ(word[0], 2);
}

TEST(ViconLoader, HandMadeFilesOfTheThreeProcessors)
{
    for (const HandCase& c : kHandCases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = HandMadeFile(c);
        const Read r = ReadC3d(bytes);
        ASSERT_TRUE(r.header);
        ASSERT_TRUE(r.names);
        EXPECT_EQ(r.markers, 3);
        EXPECT_EQ(r.frames, 4);
        EXPECT_DOUBLE_EQ(r.rate, c.rateUsed);
        EXPECT_NEAR(r.start.GetSeconds(), 1.0 / c.rateUsed, 1e-9);
        EXPECT_EQ(r.labels, (std::vector<std::string>{"m000", "m001", "m002"}));
        ASSERT_EQ(r.framesRead, 4);
        // UNITS "m" (x 100); screen axes +Y, +Z: the file's y is the scene's x and its z up, so a
        // file point (x, y, z) is (y, z, x), a rotation.
        const double unit = (c.real ? 1.0 : static_cast<double>(static_cast<float>(c.scaleUsed))) * 100.0;
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 3; ++i)
            {
                const std::array<int, 3> p = FilePoint(i, f);
                const ZgeTVector& got = r.points[f][i];
                EXPECT_NEAR(got.mData[0], p[1] * unit, 1e-9) << f << " " << i;
                EXPECT_NEAR(got.mData[1], p[2] * unit, 1e-9) << f << " " << i;
                EXPECT_NEAR(got.mData[2], p[0] * unit, 1e-9) << f << " " << i;
                EXPECT_EQ(got.mData[3], i == 1 && f == 2 ? 1.0 : 0.0) << f << " " << i;
            }
        // The time code straddles the end of a block and adds one hour.
        OpenedHeader h;
        ASSERT_TRUE(h.Open(bytes));
        ZVyxFileVicon& f = h.f;
        ZStreamOptionsMotion options;
        options.SetStartTime(h.start);
        f.ReadTimeCode(options);
        EXPECT_NEAR(options.GetStartTime().GetSeconds(), 3600.0 + 1.0 / c.rateUsed, 1e-9);
    }
}

TEST(ViconLoader, TimeCodesOutsideATimeOfDayLeaveTheStartAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<float> code;
        double added; // seconds
    } cases[] = {
        {"1:02:03", {1.0f, 2.0f, 3.0f, 0.0f}, 3723.0},
        {"hours far below an int", {-1.7147e38f, 0.0f, 0.0f, 0.0f}, 0.0},
        {"frames far above an int", {1.0f, 0.0f, 0.0f, 3.0e9f}, 0.0},
        {"minutes not a number", {1.0f, nan, 0.0f, 0.0f}, 0.0},
        {"seconds past 59", {1.0f, 0.0f, 60.0f, 0.0f}, 0.0},
        {"minutes past 59", {1.0f, 60.0f, 0.0f, 0.0f}, 0.0},
        {"0:59:59", {0.0f, 59.0f, 59.0f, 0.0f}, 3599.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenedHeader h;
        ASSERT_TRUE(h.Open(HandMadeFile(kHandCases[0], 3, 1023, c.code)));
        ZStreamOptionsMotion options;
        options.SetStartTime(h.start);
        h.f.ReadTimeCode(options);
        EXPECT_NEAR(options.GetStartTime().GetSeconds(), h.start.GetSeconds() + c.added, 1e-9);
    }
}

TEST(ViconLoader, LabelsBeyondTheFirst255AreNumbered)
{
    const Read r = ReadC3d(HandMadeFile(kHandCases[0], 300), 1);
    ASSERT_TRUE(r.names);
    ASSERT_EQ(r.labels.size(), 300u);
    EXPECT_EQ(r.labels[254], "m254");
    EXPECT_EQ(r.labels[255], "0255");
    EXPECT_EQ(r.labels[299], "0299");
    EXPECT_EQ(r.framesRead, 1);
}

TEST(ViconLoader, ParameterEntries)
{
    // A two-dimensional text of (8, 3) is three rows of 8; no dimensions is one value.
    C3dBytes b(kViconIntel);
    b.Header(1, 1, 1, 0.1f, 30.0f, 3);
    b.SectionStart(1);
    b.Entry("LABELS", 1, -1, {8, 3}, "first   second  third   ");
    b.Entry("ONE", 1, 2, {}, b.Words({-7}));
    b.Entry("LONG", 1, 4, {2, 2, 2}, b.Floats({1, 2, 3, 4, 5, 6, 7, 8}));
    b.Byte(0);
    b.PadTo(3 * 512);
    ZVyxFileVicon f;
    ASSERT_TRUE(f.OpenMemory(b.mBytes.data(), b.mBytes.size()));
    ASSERT_TRUE(f.ReadHeaderBlock());
    ASSERT_TRUE(f.SeekBlock(1));
    ASSERT_TRUE(f.Skip(4));
    ZViconParameter* labels = f.NextParameter();
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->GetRowCount(), 3);
    EXPECT_STREQ(labels->GetRow(1).Buffer(), "second  ");
    delete labels;
    ZViconParameter* one = f.NextParameter();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetValueCount(), 1);
    EXPECT_EQ(one->GetValue(0), -7.0);
    delete one;
    ZViconParameter* eight = f.NextParameter();
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->GetValueCount(), 8);
    EXPECT_EQ(eight->GetValue(7), 8.0);
    delete eight;
    EXPECT_EQ(f.NextParameter(), nullptr);
}

TEST(ViconLoader, HostileParameterSectionsAndHeaders)
{
    struct Case
    {
        const char* name;
        std::function<void(C3dBytes&)> entries;
        int points;
        int lastFrame;
        int events;
        bool header;
        bool names;
    };
    const Case cases[] = {
        {"six dimensions of 255", [](C3dBytes& b) { b.Entry("HUGE", 1, 4, {255, 255, 255, 255, 255, 255}, "abcd"); }, 1,
         1, 0, true, true},
        {"negative offset", [](C3dBytes& b) { b.Entry("BACK", 1, 2, {}, b.Words({1}), 0x10000 - 40); }, 1, 1, 0, true,
         true},
        {"offset 1", [](C3dBytes& b) { b.Entry("ONE", 1, 2, {}, b.Words({1}), 1); }, 1, 1, 0, true, true},
        {"name length -128", [](C3dBytes& b) { b.Entry(std::string(128, 'N'), 1, 2, {}, b.Words({1}), -1, 0x80); }, 1, 1,
         0, true, true},
        {"30000 events", [](C3dBytes&) {}, 1, 1, 30000, true, true},
        {"frames beyond the file", [](C3dBytes&) {}, 1, 65535, 0, true, true},
        {"10000 points, 65 held", [](C3dBytes&) {}, 10000, 1, 0, true, true},
        {"10001 points, more than a file may make", [](C3dBytes&) {}, 10001, 1, 0, false, false},
        {"65535 points", [](C3dBytes&) {}, 65535, 1, 0, false, false},
        {"no points", [](C3dBytes&) {}, 0, 1, 0, false, false},
        {"last frame before the first", [](C3dBytes&) {}, 1, -1, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        C3dBytes b(kViconIntel);
        b.Header(c.points, 1, c.lastFrame < 0 ? 0 : c.lastFrame, 0.1f, 30.0f, 3, c.events);
        b.SectionStart(1);
        c.entries(b);
        b.Entry("LABELS", 1, -1, {4, 1}, "ABCD");
        b.Byte(0);
        b.Byte(0);
        b.PadTo(2 * 512);
        b.mBytes += b.Words({1, 2, 3, 0});
        b.PadTo(3 * 512 + 8);
        if (c.lastFrame < 0)
        {
            // First frame 2, last frame 0.
            b.mBytes[6] = 2;
        }
        vyxtest::CountingHooks hooks;
        const Read r = ReadC3d(b.mBytes);
        EXPECT_EQ(r.header, c.header);
        EXPECT_EQ(r.names, c.names);
        const size_t largest = hooks.sSizes.empty() ? 0 : *std::max_element(hooks.sSizes.begin(), hooks.sSizes.end());
        EXPECT_LT(largest, 64u * 1024u);
        // Frames stop where the file does.
        if (r.names) {
            EXPECT_LE(r.framesRead, 65);
        }
    }
}

TEST(ViconLoader, PublicSamplesOfOneCaptureInEveryForm)
{
    struct Set
    {
        std::vector<const char*> files;
        int points;
        int frames;
        double units; // integer units the integer forms may stand from the real form
    };
    // The second capture's Intel and MIPS integer files sit up to one unit from its real form
    // (their values were cut, not rounded); the first capture's within half a unit.
    const Set sets[] = {
        {{"c3d/c3d.org_sample01/Eb015pr.c3d", "c3d/c3d.org_sample01/Eb015pi.c3d", "c3d/c3d.org_sample01/Eb015si.c3d",
          "c3d/c3d.org_sample01/Eb015sr.c3d", "c3d/c3d.org_sample01/Eb015vi.c3d", "c3d/c3d.org_sample01/Eb015vr.c3d"},
         26,
         450,
         0.5},
        {{"c3d/c3d.org_sample02/pc_real.c3d", "c3d/c3d.org_sample02/pc_int.c3d", "c3d/c3d.org_sample02/DEC_INT.C3D",
          "c3d/c3d.org_sample02/Dec_real.c3d", "c3d/c3d.org_sample02/sgi_int.c3d"},
         36,
         89,
         1.0},
    };
    for (const Set& set : sets)
    {
        Read reference;
        for (const char* file : set.files)
        {
            SCOPED_TRACE(file);
            const std::string bytes = motiontest::ReadWholeFile(motiontest::SamplePath(file));
            if (bytes.empty()) GTEST_SKIP() << "no samples";
            const Read r = ReadC3d(bytes);
            ASSERT_TRUE(r.names);
            EXPECT_EQ(r.markers, set.points);
            EXPECT_EQ(r.frames, set.frames);
            ASSERT_EQ(r.framesRead, set.frames);
            if (reference.framesRead == 0)
            {
                reference = r;
                continue;
            }
            EXPECT_EQ(r.labels, reference.labels);
            // Within half an integer unit of the real form.
            double worst = 0.0;
            for (int f = 0; f < set.frames; ++f)
                for (int i = 0; i < set.points; ++i)
                    if (r.points[f][i].mData[3] == 0.0 && reference.points[f][i].mData[3] == 0.0)
                        for (int a = 0; a < 3; ++a)
                            worst = std::max(worst, std::fabs(r.points[f][i].mData[a] - reference.points[f][i].mData[a]));
            EXPECT_LE(worst, set.units * std::max(r.step, reference.step) + 1e-4);
        }
        if (set.points == 26)
        {
            // Frame 1: points 1 and 2 of the capture, (248.58, 226.83, 37.42) and (212.67, 218.33,
            // 88.92) millimetres as stored; the files' screen axes (+Y, +Z) give (y, z, x) in centimetres.
            const ZgeTVector* p = reference.points[0].data();
            EXPECT_NEAR(p[0].mData[0], 22.683, 1e-3);
            EXPECT_NEAR(p[0].mData[1], 3.742, 1e-3);
            EXPECT_NEAR(p[0].mData[2], 24.858, 1e-3);
            EXPECT_NEAR(p[1].mData[0], 21.833, 1e-3);
            EXPECT_NEAR(p[1].mData[1], 8.892, 1e-3);
            EXPECT_NEAR(p[1].mData[2], 21.267, 1e-3);
        }
    }
    const Read cube = ReadC3d(motiontest::ReadWholeFile(motiontest::SamplePath("c3d/MyCube.c3d")));
    EXPECT_TRUE(cube.names);
    EXPECT_EQ(cube.markers, 14);
    EXPECT_EQ(cube.framesRead, 1);
}

TEST(ViconLoader, ActorPrefixesKeptOnlyWhenAskedAndAnnounced)
{
    struct Case
    {
        bool usesPrefixes;
        bool actorPrefix;
        const char* name;
    };
    const Case cases[] = {
        {true, true, "Bob_hand_left"}, {true, false, "hand_left"}, {false, true, "hand_left"}};
    for (const Case& c : cases)
    {
        C3dBytes b(kViconIntel);
        b.Header(1, 1, 1, 0.1f, 30.0f, 3);
        b.SectionStart(1);
        b.Entry("LABELS", 1, -1, {14, 1}, "Bob:hand:left ");
        if (c.usesPrefixes) b.Entry("USES_PREFIXES", 1, 1, {}, "\x01");
        b.Byte(0);
        b.PadTo(3 * 512);
        b.mBytes += b.Words({1, 2, 3, 0});
        OpenedHeader h;
        ASSERT_TRUE(h.Open(b.mBytes));
        ZVyxFileVicon& f = h.f;
        ZString name;
        ASSERT_TRUE(f.ReadMarkerNames(&name, 1, c.actorPrefix));
        EXPECT_STREQ(name.Buffer(), c.name);
    }
}

TEST(ViconLoader, DataSectionHoldsTheDeclaredFrames)
{
    // Data from block 3 (byte 1024); a frame is points x 8 bytes (integer) or x 16 (real), then
    // analog words of 2 or 4 bytes. short by: bytes missing from the last frame (0: all there).
    struct Case
    {
        const char* name;
        int processor;
        bool real;
        int points;
        int analog;
        int frames;
        int shortBy;
    };
    const Case cases[] = {
        {"integer, exact", kViconIntel, false, 3, 0, 4, 0},
        {"integer, one byte short", kViconIntel, false, 3, 0, 4, 1},
        {"DEC real with analog, exact", kViconDec, true, 2, 5, 3, 0},
        {"DEC real with analog, last analog byte missing", kViconDec, true, 2, 5, 3, 1},
        {"MIPS integer with analog, one analog word short", kViconMips, false, 2, 7, 3, 2},
        {"a whole frame short", kViconIntel, false, 3, 0, 4, 24},
        // The points fill a block; the analog words, two blocks, end the file.
        {"analog blocks to the file's end", kViconIntel, false, 64, 512, 1, 0},
        {"analog blocks, last byte missing", kViconIntel, false, 64, 512, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        C3dBytes b(c.processor);
        b.Header(c.points, 1, c.frames, c.real ? -1.0f : 0.1f, 30.0f, 3, 0, c.analog);
        b.SectionStart(1);
        b.Byte(0);
        b.Byte(0);
        b.PadTo(2 * 512);
        const size_t frameBytes = static_cast<size_t>(c.points) * (c.real ? 16 : 8) + c.analog * (c.real ? 4 : 2);
        b.PadTo(2 * 512 + frameBytes * c.frames - c.shortBy);
        OpenedHeader h;
        ASSERT_TRUE(h.Open(b.mBytes));
        ZVyxFileVicon& f = h.f;
        ASSERT_EQ(h.frames, c.frames);
        EXPECT_EQ(f.CanHoldFrames(h.markers, h.frames), c.shortBy == 0);
        // Fewer frames fit as long as every one asked for is whole.
        EXPECT_TRUE(
            f.CanHoldFrames(h.markers, h.frames > 0 && c.shortBy <= static_cast<int>(frameBytes) ? h.frames - 1 : 0));
        // What the check says is what reading finds.
        const Read r = ReadC3d(b.mBytes);
        ASSERT_TRUE(r.names);
        EXPECT_EQ(r.framesRead == c.frames, c.shortBy == 0);
    }
}

TEST(ViconLoader, AnalogSamplesOfWholeBlocksAreSkippedWhole)
{
    // 64 integer points fill a block, so each frame's 256 analog words (another block) start on a
    // block's edge; the next frame follows them.
    C3dBytes b(kViconIntel);
    b.Header(64, 1, 3, 0.1f, 30.0f, 3, 0, 256);
    b.SectionStart(1);
    b.Byte(0);
    b.Byte(0);
    b.PadTo(2 * 512);
    for (int f = 0; f < 3; ++f)
    {
        for (int i = 0; i < 64; ++i)
        {
            b.mBytes += b.Words({f + 1, i, 0});
            b.Byte(0);
            b.Byte(0);
        }
        b.mBytes += std::string(512, '\x7f'); // analog words
    }
    const Read r = ReadC3d(b.mBytes);
    ASSERT_TRUE(r.names);
    ASSERT_EQ(r.framesRead, 3);
    const double unit = static_cast<double>(0.1f) * 0.1;
    for (int f = 0; f < 3; ++f)
        for (int i : {0, 63})
        {
            // Default screen axes: a file point (x, y, z) is (-x, z, y).
            EXPECT_NEAR(r.points[f][i].mData[0], -(f + 1) * unit, 1e-9) << f << " " << i;
            EXPECT_NEAR(r.points[f][i].mData[2], i * unit, 1e-9) << f << " " << i;
        }
}

TEST(ViconLoader, PointsOfAFileWithoutFramesAreBackedByLabels)
{
    // 3 points; first frame 1, last 0 (no frames) or 1. names: whether the file backs them.
    struct Case
    {
        const char* name;
        int lastFrame;
        std::function<void(C3dBytes&)> labels;
        bool names;
    };
    const Case cases[] = {
        {"a label each", 0, [](C3dBytes& b) { b.Entry("LABELS", 1, -1, {2, 3}, "a b c "); }, true},
        {"in two entries", 0,
         [](C3dBytes& b) {
             b.Entry("LABELS", 1, -1, {2, 2}, "a b ");
             b.Entry("LABELS", 1, -1, {2, 1}, "c ");
         },
         true},
        {"a label short", 0, [](C3dBytes& b) { b.Entry("LABELS", 1, -1, {2, 2}, "a b "); }, false},
        {"rows declared beyond the entry's bytes", 0, [](C3dBytes& b) { b.Entry("LABELS", 1, -1, {2, 3}, "a "); },
         false},
        {"labels of another group", 0, [](C3dBytes& b) { b.Entry("LABELS", 2, -1, {2, 3}, "a b c "); }, false},
        {"no labels", 0, [](C3dBytes&) {}, false},
        {"no labels, one frame", 1, [](C3dBytes&) {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        C3dBytes b(kViconIntel);
        b.Header(3, 1, c.lastFrame, 0.1f, 30.0f, 3);
        b.SectionStart(1);
        c.labels(b);
        b.Byte(0);
        b.Byte(0);
        b.PadTo(3 * 512 + 3 * 8);
        OpenedHeader h;
        ASSERT_TRUE(h.Open(b.mBytes));
        ZVyxFileVicon& f = h.f;
        EXPECT_EQ(h.frames, c.lastFrame);
        EXPECT_EQ(f.CanHoldFrames(h.markers, h.frames), c.names);
        // The check leaves the names and frames to read as they were.
        const Read r = ReadC3d(b.mBytes);
        ZString names[3];
        ASSERT_TRUE(f.ReadMarkerNames(names, 3, false));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.labels[i], names[i].Buffer());
        if (c.names && c.lastFrame == 0) {
            EXPECT_EQ(r.labels, (std::vector<std::string>{"a", "b", "c"}));
        }
    }
}
