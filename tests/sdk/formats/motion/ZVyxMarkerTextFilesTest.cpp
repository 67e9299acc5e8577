/*
 * Runs the TRC and Adaptive Optics marker text readers on short texts, time code files and sample
 * recordings, and compares what comes back with values worked out by hand. A test opens a reader
 * on its text, takes the header first and then goes on to marker names and frames on the same
 * reader, since the frame reader continues with the next line. Case tables pair each input with
 * the expected result, and further values are compared only where the input should be accepted.
 */
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileAdaptiveOptics.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisTrc.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using motiontest::TextSource;

namespace
{
// Gathers the outputs of one ReadHeader call. The counts begin at -1, a value that the refused
// headers below show to be illegal, so a count nobody filled in cannot pass for a real zero.
struct Header
{
    bool mOk = false;
    int mMarkers = -1;
    int mFrames = -1;
    double mRate = 0.0;
    double mScale = 0.0;
    ZTime mStart;
};

// Works for both readers because they share the same ReadHeader argument list. It moves the reader
// past the header, so call it once per opened text and before asking for names or frames.
template <class File> Header HeaderOf(File& f)
{
    Header h;
    h.mOk = f.ReadHeader(h.mMarkers, h.mStart, h.mFrames, h.mRate, h.mScale);
    return h;
}

// The name line gives each marker three columns, so a name is followed by two empty cells. The
// first frame leaves the second marker's three cells empty, and the second frame leaves the third
// marker's empty and adds a fourth group that NumMarkers does not count.
const char kTrcV4[] = "PathFileType\t4\t(X/Y/Z)\tshot.trc\n"
                      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n"
                      "50.00\t50.00\t2\t3\tmm\t50.00\t101\t2\n"
                      "Frame#\tTime\tleft knee\t\t\tUnnamed 7\t\t\tRHEE\t\t\t\n"
                      "\t\tX1\tY1\tZ1\tx2\ty2\tz2\tX3\tY3\tZ3\n"
                      "\n"
                      "101\t2.000\t10\t20\t30\t\t\t\t1\t2\t3 \n"
                      "102\t2.020\t11\t21\t31\t4\t5\t6\t\t\t\t7\t8\t9 \n";

// The line argument must begin with a line break, which ends the title line put in front of it;
// without it the values would belong to the line that is skipped. No header is read here, so the
// marker count of 3 is passed directly. The positions are copied into a vector because the reader
// and its frame end with this function.
std::vector<ZgeTVector> TrcFrameOf(const std::string& line, bool* ok)
{
    // The frame reader reads the next line: the line goes behind a first one.
    TextSource src("Frame#\tTime" + line);
    ZVyxFileMotionAnalysisTrc f;
    src.OpenIn(f);
    ZMarkerPositions frame;
    ZTime time;
    int index = 0;
    *ok = f.ReadFrame(frame, 3, time, index, ZTime(0), false);
    return std::vector<ZgeTVector>(frame.begin(), frame.end());
}
} // namespace

TEST(TrcFile, HeadersOfBothVersionsAndTheirUnits)
{
    struct Case
    {
        const char* text;
        bool ok;
        double scale;
        double startSeconds;
    };
    const std::string v3 = "PathFileType\t3\t(X/Y/Z)\ta.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n";
    const std::string v4 = "PathFileType\t4\t(X/Y/Z)\ta.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\t"
                           "OrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n";
    // The expected scale turns the file's unit into centimetres: 0.1 for mm, 100 for m, 1 for cm.
    // The unit matches in capitals too. An unknown unit, a zero data rate or a negative count
    // refuses the whole header.
    const Case cases[] = {
        {"60\t60\t5\t2\tmm\n", true, 0.1, 0.0},
        {"60\t60\t5\t2\tm\n", true, 100.0, 0.0},
        {"60\t60\t5\t2\tCM\n", true, 1.0, 0.0},
        {"60\t60\t5\t2\tinch\n", false, 0, 0},
        {"0\t60\t5\t2\tmm\n", false, 0, 0},
        {"60\t60\t-1\t2\tmm\n", false, 0, 0},
        {"60\t60\t5\t-2\tmm\n", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        ZVyxFileMotionAnalysisTrc f;
        TextSource src(v3 + c.text + "Frame#\tTime\ta\t\t\tb\n");
        src.OpenIn(f);
        const Header h = HeaderOf(f);
        EXPECT_EQ(h.mOk, c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(h.mScale, c.scale) << c.text;
        }
    }
    // Version 4: OrigDataStartFrame 101 at 50 Hz starts at 2 s; OrigNumFrames must be there.
    for (const char* tail : {"50\t50\t5\t2\tmm\t50\t101\t5\n", "50\t50\t5\t2\tmm\t50\t101\n"})
    {
        ZVyxFileMotionAnalysisTrc f;
        TextSource src(v4 + tail + "Frame#\tTime\ta\t\t\tb\n");
        src.OpenIn(f);
        const Header h = HeaderOf(f);
        // The length tells the two tails apart: the complete one has 22 characters and the one
        // without OrigNumFrames has 20. Changing either text means checking this limit again.
        EXPECT_EQ(h.mOk, std::string(tail).size() > 20) << tail;
        if (h.mOk) {
            // Frame numbers count from one, so 100 frames lie before frame 101, and 100 / 50 Hz
            // gives 2 seconds.
            EXPECT_DOUBLE_EQ(h.mStart.GetSeconds(), 2.0);
        }
    }
    // A version-3 title line under a version-4 header, and version 5, are not headers.
    for (const std::string& text : {std::string("PathFileType\t4\t(X/Y/Z)\ta\nDataRate\tCameraRate\tNumFrames\t"
                                                "NumMarkers\tUnits\n60\t60\t5\t2\tmm\t60\t1\t5\n"),
                                    std::string("PathFileType\t5\t(X/Y/Z)\ta\n")})
    {
        ZVyxFileMotionAnalysisTrc f;
        TextSource src(text);
        src.OpenIn(f);
        EXPECT_FALSE(HeaderOf(f).mOk) << text;
    }
}

TEST(TrcFile, NamesAndFramesOfAHandMadeFile)
{
    ZVyxFileMotionAnalysisTrc f;
    TextSource src(kTrcV4);
    ASSERT_TRUE(src.OpenIn(f));
    const Header h = HeaderOf(f);
    ASSERT_TRUE(h.mOk);
    EXPECT_EQ(h.mMarkers, 3);
    EXPECT_EQ(h.mFrames, 2);
    EXPECT_DOUBLE_EQ(h.mStart.GetSeconds(), 2.0);
    ZString names[3];
    ASSERT_TRUE(f.ReadMarkerNames(names, 3, false));
    // The blank inside a name comes back as an underscore.
    EXPECT_STREQ(names[0].Buffer(), "left_knee");
    // The number follows the marker's place, here the second, and not the 7 written in the file;
    // the star marks it as unnamed.
    EXPECT_STREQ(names[1].Buffer(), "*Unnamed_2");
    EXPECT_STREQ(names[2].Buffer(), "RHEE");

    ZMarkerPositions frame;
    ZTime time;
    int index = 0;
    ASSERT_TRUE(f.ReadFrame(frame, 3, time, index, ZTime(0), false));
    ASSERT_EQ(frame.GetCount(), 3);
    EXPECT_EQ(index, 101);
    EXPECT_DOUBLE_EQ(time.GetSeconds(), 2.0);
    // The fourth component tells whether the marker is hidden: 0 for a group with values, 1 for an
    // empty group, whose coordinates then read as zero.
    const double first[3][4] = {{10, 20, 30, 0}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 4; ++a)
            EXPECT_DOUBLE_EQ(frame[i].mData[a], first[i][a]) << i << "," << a;
    // Four groups where the header announces three: all four come back.
    frame.Empty();
    ASSERT_TRUE(f.ReadFrame(frame, 3, time, index, ZTime(0), false));
    ASSERT_EQ(frame.GetCount(), 4);
    // The hidden third marker keeps its place, so the extra group 7, 8, 9 lands at index 3 and
    // does not move up.
    EXPECT_DOUBLE_EQ(frame[2].mData[3], 1.0);
    EXPECT_DOUBLE_EQ(frame[3].mData[0], 7.0);
    EXPECT_DOUBLE_EQ(frame[3].mData[3], 0.0);
    frame.Empty();
    // Both frame lines are used up, so the end of the text is reported as a failed read and not as
    // an empty frame.
    EXPECT_FALSE(f.ReadFrame(frame, 3, time, index, ZTime(0), false));
}

TEST(TrcFile, FrameLines)
{
    struct Case
    {
        const char* line;
        bool ok;
        int positions;
    };
    // A line is refused when its frame number is no number or when nothing follows the time.
    // Damage further on costs only the group concerned, so an accepted line may still hold no
    // positions.
    const Case cases[] = {
        {"\n1\t0.5\t10\t20\t30\t\t\t \n", true, 2}, // three tabs and a blank: one occluded group
        {"\n1\t0.5\t10\t20\t30\n", true, 1},
        {"\n1\t0.5\t10\t20\n", true, 0},            // a broken group is dropped
        {"\n1\t0.5\n", false, 0},                   // ends right after the time
        {"\n1\t0.5\t\n", true, 0},
        {"\n1 0.5 1 2 3\n", true, 1},                // any single blank separates
        {"\nx\t0.5\t1\t2\t3\n", false, 0},
    };
    // Beyond the markers a line keeps at most 1000 groups (each would become a node).
    std::string wide = "\n1\t0.5";
    // Writes 3 + 1000 + 5 groups, of which 1003 should be kept, so the last five show that the
    // limit cuts the line and does not refuse it.
    for (int i = 0; i < 3 + ZVyxFileMotionAnalysisTrc::kMaxUnnamedMarkers + 5; ++i)
        wide += "\t1\t2\t3";
    // The case points into the characters of wide, so wide must not change or go away while the
    // loop below runs.
    const Case widest = {wide.c_str(), true, 3 + ZVyxFileMotionAnalysisTrc::kMaxUnnamedMarkers};
    for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], cases[5], cases[6], widest})
    {
        bool ok = false;
        const std::vector<ZgeTVector> frame = TrcFrameOf(c.line, &ok);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (ok) {
            EXPECT_EQ(static_cast<int>(frame.size()), c.positions) << c.line;
        }
    }
}

TEST(TrcFile, TimeCodeFiles)
{
    struct Case
    {
        const char* text;
        bool ok;
        double seconds;
    };
    // The three lines are hours:minutes:seconds:frames, the kind of code and the rate. 00:00:01:15
    // at 30 frames is 1 + 15 / 30 = 1.5 seconds. A frame number beyond the rate, an unknown kind,
    // a missing rate line or an hour count far out of range is refused.
    const Case cases[] = {
        {"01:00:00:00\nSMPTE\n30\n", true, 3600.0},
        {"00:00:01:15\nSMPTE\n30\n", true, 1.5},
        {"00:00:00:31\nSMPTE\n30\n", false, 0},
        {"01:00:00:00\nEBU\n25\n", true, 3600.0},
        {"00:00:00:25\nEBU\n25\n", false, 0}, // EBU frames stop at 24
        {"00:00:02:00\nsystem clock\n50\n", true, 2.0},
        {"00:00:02:00\nSystem Clock\n33\n", false, 0}, // no time mode of that rate
        {"00:00:02:00\nNTSC\n30\n", false, 0},
        {"01:00:00:00\nSMPTE\n", false, 0},
        {"99999999:00:00:00\nSMPTE\n30\n", false, 0},
    };
    vyxtest::TempHome home;
    for (const Case& c : cases)
    {
        // The rounds share one path, so the stream has to be closed at the end of a round before
        // the next text is written there.
        const std::string path = home.Path() + "/take.tc";
        motiontest::SpillText(path, c.text);
        FILE* stream = std::fopen(path.c_str(), "rt");
        ZTime time;
        // The stream stays the caller's: the reader must leave it open, refused text or not, or
        // the fclose below would close it twice.
        EXPECT_EQ(ZVyxFileMotionAnalysisTrc::ReadTimeCodeFile(stream, time), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(time.GetSeconds(), c.seconds, 1e-9) << c.text;
        }
        std::fclose(stream);
    }
}

TEST(TrcFile, PublicSamples)
{
    struct Case
    {
        const char* file;
        bool header;
        int markers;
        int frames;
        bool allFrames;
    };
    const Case cases[] = {
        {"trc/Anto.trc", true, 34, 128, true},
        // NumMarkers 0; one marker's values from the twelfth frame line on.
        {"trc/10002-20130626160334-Unnamed.trc", true, 1, 882, true},
        {"trc/Truncated.trc", false, -1, -1, false}, // version 4 without the Orig titles
    };
    for (const Case& c : cases)
    {
        const std::string path = motiontest::SamplePath(c.file);
        ZVyxFileMotionAnalysisTrc f;
        // Skipping leaves the whole test at the first sample that cannot be opened, so the samples
        // after it are not tried either.
        if (!f.Open(path.c_str(), "r")) GTEST_SKIP() << "no samples at " << path;
        const Header h = HeaderOf(f);
        ASSERT_EQ(h.mOk, c.header) << c.file;
        if (!h.mOk) continue;
        EXPECT_EQ(h.mMarkers, c.markers) << c.file;
        EXPECT_EQ(h.mFrames, c.frames) << c.file;
        // At least one element is kept, so data() gives a usable address even for a header without
        // markers.
        std::vector<ZString> names(h.mMarkers > 0 ? h.mMarkers : 1);
        ASSERT_TRUE(f.ReadMarkerNames(names.data(), h.mMarkers, false)) << c.file;
        int read = 0;
        ZMarkerPositions frame;
        ZTime time;
        int index = 0;
        // The announced count is tested first, so the loop asks for no frame beyond it; a shorter
        // file ends the loop through the failed read.
        while (read < h.mFrames && f.ReadFrame(frame, h.mMarkers, time, index, ZTime(0), false))
        {
            ++read;
            frame.Empty();
        }
        EXPECT_EQ(read == h.mFrames, c.allFrames) << c.file << " read " << read;
        if (std::string(c.file) == "trc/Anto.trc")
        {
            EXPECT_STREQ(names[0].Buffer(), "R.Poignee");
            EXPECT_STREQ(names[33].Buffer(), "L.D2M1");
        }
    }
}

TEST(AoaFile, Headers)
{
    struct Case
    {
        const char* text;
        bool ok;
        int frames;
        int markers;
        double rate;
    };
    // The keywords match in either case and may follow a title line, but blanks are needed around
    // the equals signs. The rate must be above zero and all three settings must be present.
    const Case cases[] = {
        {"frames = 2 markers = 1 Hz = 60\n1 2 3\n4 5 6\n", true, 2, 1, 60},
        {"Exported take\nFRAMES = 2 MARKERS = 1 hz = 60\n1 2 3\n4 5 6\n", true, 2, 1, 60},
        {"frames=2 markers=1 Hz=60\n1 2 3\n4 5 6\n", false, 0, 0, 0},
        {"frames = 2 markers = 1 Hz = 0\n1 2 3\n4 5 6\n", false, 0, 0, 0},
        {"frames = -2 markers = 1 Hz = 60\n", false, 0, 0, 0},
        {"frames = 2 markers = 1\n", false, 0, 0, 0},
        // A count of marker lines the rest of the file cannot hold.
        {"frames = 2 markers = 1000000 Hz = 60\n1 2 3\n", false, 0, 0, 0},
        {"frames = 2 markers = 2000000 Hz = 60\n", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        ZVyxFileAdaptiveOptics f;
        TextSource src(c.text);
        src.OpenIn(f);
        const Header h = HeaderOf(f);
        EXPECT_EQ(h.mOk, c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(h.mFrames, c.frames);
        EXPECT_EQ(h.mMarkers, c.markers);
        EXPECT_DOUBLE_EQ(h.mRate, c.rate);
        EXPECT_EQ(h.mStart, ZTime(0));
    }
}

TEST(AoaFile, FramesNamesAndExactZero)
{
    ZVyxFileAdaptiveOptics f;
    // The header announces four marker lines and the text has three, yet the header is accepted: a
    // small shortage shows only when the second frame is read. The blank line and the word after
    // the third number are there to be passed over.
    TextSource src("frames = 2 markers = 2 Hz = 100\n1 2 3\n\n0 0 0\n4 5 6 extra\n");
    ASSERT_TRUE(src.OpenIn(f));
    ASSERT_TRUE(HeaderOf(f).mOk);
    ZString names[2];
    ASSERT_TRUE(f.ReadMarkerNames(names, 2, false));
    // The text carries no names, so they are built from the marker's place, counting from one.
    EXPECT_STREQ(names[0].Buffer(), "Marker1");
    EXPECT_STREQ(names[1].Buffer(), "Marker2");
    ZMarkerPositions frame;
    ZTime time;
    int index = 0;
    ASSERT_TRUE(f.ReadFrame(frame, 2, time, index, ZTime(10), true));
    // The lines hold neither time nor frame number, so the time handed in comes back and the first
    // frame gets index 1.
    EXPECT_EQ(time, ZTime(10));
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(frame[0].mData[3], 0.0);
    EXPECT_DOUBLE_EQ(frame[1].mData[3], 1.0); // exactly zero
    frame.Empty();
    // The second frame has one marker line, not two.
    EXPECT_FALSE(f.ReadFrame(frame, 2, time, index, ZTime(10), true));
}
