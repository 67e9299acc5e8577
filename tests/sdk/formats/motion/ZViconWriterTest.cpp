/*
 * Checks ZVyxFileVicon as a writer, first byte by byte against a hand-built file, then against the
 * limits of the format. WriteC3d takes a whole recording through open, header, marker names,
 * frames, EndWrite and Close, and hands back the success flag, the message and whatever is on disk
 * afterwards. The first test compares those bytes in hex with what Text and Entry build. The
 * second runs a table of recordings at and just past several limits, reads the accepted ones back,
 * and checks that a refused one leaves the earlier file in place.
 */
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
        out += ' ';
    }
    return out;
}

// Takes the bytes as a list because a string literal with zeros in it would end at the first zero
// when turned into a std::string.
std::string Text(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// An entry as the writer lays it: name length, group 1, name, offset, type, dimensions, values, 0.
std::string Entry(const std::string& name, const std::string& rest)
{
    // The offset counts from its own first byte to the next entry: two bytes for itself, then the
    // rest, then the closing 0. USED has a rest of 4 bytes, so its offset is 7.
    const int offset = static_cast<int>(rest.size()) + 3;
    return Text({static_cast<int>(name.size()), 1}) + name + Text({offset & 0xFF, offset >> 8}) + rest + Text({0});
}

struct Written
{
    bool ok = false;
    std::string bytes;
    std::string message;
};

Written WriteC3d(const std::string& path, const std::vector<std::string>& names, ZTime start, int frames,
                 double scale, const std::vector<ZgeTVector>& positions)
{
    Written w;
    ZVyxFileVicon f;
    if (!f.Open(path.c_str(), "wb")) return w;
    std::vector<ZString> labels;
    for (const std::string& n : names)
        labels.emplace_back(n.c_str());
    const int count = static_cast<int>(names.size());
    w.ok = f.WriteHeader(count, start, frames, 30.0, scale) && f.WriteMarkerNames(labels.data(), count);
    // The same positions serve every frame, and the number passed last starts at 1. The loop ends
    // at the first frame refused, and EndWrite is then skipped too.
    for (int i = 0; w.ok && i < frames; ++i)
        w.ok = f.WriteFrame(positions.data(), count, start, i + 1);
    w.ok = w.ok && f.EndWrite();
    w.message = f.GetWriteMessage();
    // Close can still fail, so its result counts as well. The file is read back only after Close
    // or Abort has run.
    if (w.ok)
        w.ok = f.Close();
    else
        f.Abort();
    w.bytes = motiontest::ReadWholeFile(path);
    return w;
}
} // namespace

TEST(ViconWriter, HeaderAndParameterBlockBytes)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/golden.c3d";
    // A thirtieth of a second at 30 frames per second is frame 1. The negative scale selects the
    // real form, which takes 16 bytes per point: three coordinates and a fourth value.
    const Written w = WriteC3d(path, {"A", "Bc"}, ZTime(ZTime::kTicksPerSecond / 30), 1, -1.0,
                               {ZgeTVector(1.0, 2.0, 3.0, 0.0), ZgeTVector(0.0, 0.0, 0.0, 1.0)});
    ASSERT_TRUE(w.ok) << w.message;
    ASSERT_EQ(w.bytes.size(), 1024u + 2 * 16);
    // Reals are DEC floats: 30.0 is 0x41F00000 in IEEE form, its exponent goes up by two to
    // 0x42F00000, and the high word comes first with its low byte leading, hence F0 42 00 00.
    std::string header = Text({0x02, 0x50, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x80, 0xC0, 0, 0, 3, 0, 1, 0, 0xF0, 0x42, 0, 0});
    header.resize(298, '\0');
    header += Text({0x39, 0x30, 0, 0});
    header.resize(512, '\0');
    EXPECT_EQ(Hex(w.bytes.substr(0, 512)), Hex(header));

    std::string params = Text({1, 0x50, 1, 0x55, 5, 0xFF}) + "POINT" + Text({3, 0, 0});
    params += Entry("USED", Text({2, 0, 2, 0}));
    params += Entry("FRAMES", Text({2, 0, 1, 0}));
    params += Entry("DATA_START", Text({2, 0, 3, 0}));
    params += Entry("SCALE", Text({4, 0, 0x80, 0xC0, 0, 0}));
    params += Entry("RATE", Text({4, 0, 0xF0, 0x42, 0, 0}));
    params += Entry("X_SCREEN", Text({0xFF, 1, 2}) + "+X");
    params += Entry("Y_SCREEN", Text({0xFF, 1, 2}) + "+Z");
    params += Entry("UNITS", Text({0xFF, 1, 4}) + "mm  ");
    // Labels share one width, a character more than the longest name: "Bc" makes it 3, so "A" gets
    // two spaces and "Bc" one.
    params += Entry("LABELS", Text({0xFF, 2, 3, 2}) + "A  Bc ");
    params += Entry("DESCRIPTIONS", Text({0xFF, 2, 32, 2}) + std::string(64, ' '));
    params.resize(512, '\0');
    EXPECT_EQ(Hex(w.bytes.substr(512, 512)), Hex(params));

    // (1, 2, 3) cm is (10, -30, 20) mm on the file's axes (x to the scene's x, z up, as the
    // screen axes say); the occluded point has -1 last.
    const std::string frame = Text({0x20, 0x42, 0, 0, 0xF0, 0xC2, 0, 0, 0xA0, 0x42, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xC0, 0, 0});
    EXPECT_EQ(Hex(w.bytes.substr(1024)), Hex(frame));
}

TEST(ViconWriter, RefusesWhatTheFormatCannotHold)
{
    vyxtest::TempHome home;
    const std::string path = home.Path() + "/refused.c3d";
    const ZgeTVector origin(0.0, 0.0, 0.0, 0.0);
    // 32767 units of 0.1449 mm are 474.8 cm.
    const ZgeTVector inRange(474.7, -474.7, 0.0, 0.0), outOfRange(474.9, 0.0, 0.0, 0.0);
    struct Case
    {
        const char* name;
        int markers;
        int nameLength;
        double startFrame;
        int frames;
        double scale;
        ZgeTVector position;
        bool ok;
    };
    // The marker count is a one-byte dimension, so 255 is the most. Frame numbers end at 65535,
    // which a start of 65535 passes with its second frame. Names of 127 are stored 128 wide and
    // 255 of them take 32640 bytes; names of 128 would take 255 * 129 = 32895, more than a signed
    // 16-bit offset can hold.
    const Case cases[] = {
        {"255 markers", 255, 4, 1, 1, 1.0, origin, true},
        {"256 markers", 256, 4, 1, 1, 1.0, origin, false},
        {"last frame 65535", 1, 4, 65535, 1, 1.0, origin, true},
        {"last frame 65536", 1, 4, 65535, 2, 1.0, origin, false},
        {"integer at the edge", 1, 4, 1, 1, 1.0, inRange, true},
        {"integer beyond it", 1, 4, 1, 1, 1.0, outOfRange, false},
        {"the same in the real form", 1, 4, 1, 1, -1.0, outOfRange, true},
        {"labels of 127 for 255 markers", 255, 127, 1, 1, 1.0, origin, true},
        {"labels of 128 for 255 markers", 255, 128, 1, 1, 1.0, origin, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (int i = 0; i < c.markers; ++i)
        {
            // The number in front keeps the names distinct, and at most three digits fit the
            // shortest length of 4 uncut.
            std::string n = std::to_string(i);
            n.resize(static_cast<size_t>(c.nameLength), 'x');
            names.push_back(n);
        }
        const std::vector<ZgeTVector> positions(static_cast<size_t>(c.markers), c.position);
        // Each case starts over a known file, so a refusal can be told from a write that emptied
        // or replaced it.
        motiontest::SpillText(path, "old");
        const Written w = WriteC3d(path, names, ZTime(static_cast<int64_t>(c.startFrame * ZTime::kTicksPerSecond / 30.0)),
                                   c.frames, c.scale, positions);
        EXPECT_EQ(w.ok, c.ok) << w.message;
        if (!c.ok)
        {
            EXPECT_FALSE(w.message.empty());
            EXPECT_EQ(w.bytes, "old"); // a refused file leaves the old one
            continue;
        }
        // What was written reads back: names, the real block count, frame numbers and values.
        ZVyxFileVicon f;
        ASSERT_TRUE(f.Open(path.c_str(), "rb"));
        int markers = 0, frames = 0;
        double rate = 0.0, scale = 0.0;
        ZTime start;
        ASSERT_TRUE(f.ReadHeader(markers, start, frames, rate, scale));
        EXPECT_EQ(markers, c.markers);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(f.mFirstFrame, static_cast<int>(c.startFrame));
        std::vector<ZString> read(static_cast<size_t>(markers));
        ASSERT_TRUE(f.ReadMarkerNames(read.data(), markers, false));
        EXPECT_STREQ(read.back().Buffer(), names.back().c_str());
        // Byte 514 is the third of the parameter section and holds its length in blocks. One
        // header block comes before it and blocks count from 1, so a data block of 3 means 1
        // parameter block.
        EXPECT_EQ(static_cast<unsigned char>(w.bytes[514]), f.mDataBlock - 2);
        ZMarkerPositions frame;
        ZTime time;
        int index = 0;
        ASSERT_TRUE(f.ReadFrame(frame, markers, time, index, ZTime(0), false));
        // The tolerance is one integer unit, 0.1449 mm, in centimetres.
        EXPECT_NEAR(frame[0].mData[0], c.position.mData[0], 0.0145);
        EXPECT_NEAR(frame[0].mData[1], c.position.mData[1], 0.0145);
    }
}
