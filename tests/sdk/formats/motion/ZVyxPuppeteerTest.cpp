/*
 * Tests the VPM motion reader and writer with small texts built in memory and with scenes from the
 * shared fixture. Segment makes the input; ReadVpm spills it to disk, opens it, adjusts the
 * reader's options and reads it into mScene; WriteVpm goes the other way and returns the path of
 * the closed file. The order is to open, fetch the options, then read or write with them, and to
 * close a writer before looking at its file. Lengths are inches in the file and centimetres in the
 * scene, so expected values carry a factor of 2.54.
 */
#include "SampledMotionFixture.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using motiontest::Options;

// The two heading rows, names and then units, that follow the frame time of a segment. Both the
// input texts and the expected writer output use them, so a change here alters what is fed to the
// reader and what is demanded of the writer.
const char kVpmChannels[] = "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
                            "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n";

// A segment of that name and claimed frame count, frame time 0.5 s, frame k at (k + 1, 2, 3) inches,
// turned (10, 20, 30 + k), scaled by odd numbers that the reader must ignore.
std::string Segment(const char* name, int claimed, int frames)
{
    // The claimed count goes into the header while the loop below writes the real rows, so a test
    // can make the two disagree.
    std::string s = std::string("Segment:\t") + name + "\nFrames:\t" + std::to_string(claimed) +
                    "\nFrame Time:\t0.5\n" + kVpmChannels;
    // For k = 1 the row is 2, 2, 3, 10, 20, 31, then the three scale numbers 37, -5 and 1e3.
    for (int k = 0; k < frames; ++k)
        s += std::to_string(k + 1) + "\t2\t3\t10\t20\t" + std::to_string(30 + k) + "\t37\t-5\t1e3\n";
    return s;
}

class Puppeteer : public motiontest::SampledMotionFixture
{
protected:
    // The reader's own options, frame count and option 4 as given (-1 keeps them).
    bool ReadVpm(const std::string& text, int frames = -1, int optical = -1)
    {
        // The reader ends with this function, so its status and message are copied into the
        // fixture for the tests to look at afterwards.
        ZVyxReaderPuppeteer reader(mManager);
        Listen(reader);
        if (!reader.FileOpen(Spill("take.vpm", text).c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        if (!options)
        {
            // Null options mean that the file was refused before Read could run. The status is
            // taken here, but mMessage keeps its former value.
            mStatus = reader.GetStatusCode();
            return false;
        }
        // The sentinel is -1 rather than 0 because 0 is a real setting for both: no frames, or the
        // option switched off.
        if (frames >= 0) options->SetFrameCount(frames);
        if (optical >= 0) options->SetOption(ZStreamOptionsMotion::eImportAsOpticalSegments, optical);
        const bool ok = reader.Read(mScene, options.get());
        mStatus = reader.GetStatusCode();
        reader.GetMessageText(mMessage);
        return ok;
    }
    // Writes the scene with the writer's options at 2 frames per second.
    std::string WriteVpm(int frames)
    {
        const std::string path = mHome.Path() + "/out.vpm";
        // The checks in this helper are EXPECT ones because gtest's ASSERT macros return without a
        // value and cannot be used in a function that returns a string.
        ZVyxWriterPuppeteer writer(mManager);
        Listen(writer);
        EXPECT_TRUE(writer.FileCreate(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        // With this option off, positions are written relative to the export root, which is what
        // WriteThenRead expects of Root and A.
        EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eExportFromGlobalPosition), 0);
        // Two frames per second is what makes the expected headers say "Frame Time: 0.5".
        options->SetFrameRate(0, 2.0);
        options->SetFrameCount(frames);
        EXPECT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
        EXPECT_TRUE(writer.FileClose());
        return path;
    }
    int mStatus = -1;
    ZString mMessage;
};

TEST_F(Puppeteer, SegmentsBecomeMarkerNodes)
{
    const std::string text = Segment("Hips", 2, 2) + Segment("Head", 2, 2);
    ZVyxReaderPuppeteer reader(mManager);
    ASSERT_TRUE(reader.FileOpen(Spill("take.vpm", text).c_str()));
    Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
    ASSERT_NE(options, nullptr);
    // These come from the header before Read runs: the claimed count, the rate 1 / 0.5 = 2, and a
    // start at time zero.
    EXPECT_EQ(options->GetFrameCount(), 2);
    EXPECT_DOUBLE_EQ(options->GetFrameRate(), 2.0);
    EXPECT_EQ(options->GetStartTime(), ZTime());

    // The same text is read with the option off and on; the name of the parent node differs, the
    // children and their keys do not.
    for (int optical : {0, 1})
    {
        NewScene();
        ASSERT_TRUE(ReadVpm(text, -1, optical));
        ZVyxNode* parent = Find(optical ? "VPM:optical" : "VPM:reference");
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->GetChildCount(), 2);
        EXPECT_STREQ(parent->GetChild(0)->GetNameWithoutPrefix().Buffer(), "Hips");
        ZVyxNode* head = parent->GetChild(1);
        EXPECT_STREQ(head->GetNameWithoutPrefix().Buffer(), "Head");
        // Key 1 of the second segment is row k = 1: x is 2 inches, or 5.08 cm, and the Z turn is
        // 30 + 1. The scale curves hold 1 in spite of the file's 37, -5 and 1e3.
        const float expected[9] = {2 * 2.54f, 2 * 2.54f, 3 * 2.54f, 10, 20, 31, 1, 1, 1};
        // Curves 0 to 2 are translation, 3 to 5 rotation and 6 to 8 scaling, in the order of the
        // file's columns.
        for (int c = 0; c < 9; ++c)
        {
            ASSERT_EQ(KeyCount(head, c), 2) << c;
            EXPECT_NEAR(KeyOf(head, c, 1), expected[c], 1e-5) << c;
        }
        EXPECT_EQ(head->GetCurrentTakeNode()->GetLclTranslationX()->KeyGetTime(1), ZTime(ZTime::kTicksPerSecond / 2));
    }
    ASSERT_FALSE(mProgress.empty());
    EXPECT_EQ(mProgress[0].mText, "Reading VPM nodes");
}

// Asking for fewer frames than a segment holds keys that many and still finds the next segment.
TEST_F(Puppeteer, FewerFramesStillFindTheNextSegment)
{
    // One frame is asked of segments that hold three, so two rows of "Hips" have to be passed over
    // before "Head" can be found.
    ASSERT_TRUE(ReadVpm(Segment("Hips", 3, 3) + Segment("Head", 3, 3), 1));
    ZVyxNode* parent = Find("VPM:reference");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->GetChildCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(KeyCount(parent->GetChild(i), 0), 1);
        EXPECT_NEAR(KeyOf(parent->GetChild(i), 0, 0), 2.54f, 1e-5);
    }
}

TEST_F(Puppeteer, DuplicateSegmentNamesFail)
{
    // The two "Hips" have "Head" between them, so comparing neighbours would not be enough. The
    // message is checked too, and ReadVpm fills it after Read, so the refusal has to come from
    // there and not from the options.
    EXPECT_FALSE(ReadVpm(Segment("Hips", 1, 1) + Segment("Head", 1, 1) + Segment("Hips", 1, 1)));
    EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted);
    EXPECT_NE(std::string(mMessage.Buffer()).find("Duplicate names found in take.vpm:"), std::string::npos)
        << mMessage.Buffer();
    EXPECT_NE(std::string(mMessage.Buffer()).find("Hips"), std::string::npos);
    EXPECT_EQ(Find("VPM:reference"), nullptr);
}

// Damaged and hostile files: refused with error 0, or read as far as whole segments go, never
// allocating what a count claims.
TEST_F(Puppeteer, DamagedFiles)
{
    // 2147483648 is one more than a 32-bit int can hold. 2147483647 fits, and the outcome then
    // depends on what follows the single row: the end of the file is accepted, while another
    // "Segment:" line where numbers are due is refused.
    const struct
    {
        std::string text;
        int segments; // read; -1 refused
    } cases[] = {
        {"", -1},
        {"Segment:\tA\nFrames:\t2147483648\nFrame Time:\t0.5\n" + std::string(kVpmChannels), -1},
        {Segment("A", 2147483647, 1), 1}, // the file ends inside the segment: its whole frame stays
        {Segment("A", 2147483647, 1) + Segment("B", 1, 1), -1},
        {Segment("A", -1, 0), -1},
        {"Segment:\tA\nFrames:\t1\nFrame Time:\t0\n" + std::string(kVpmChannels), -1},
        {"Segment:\nFrames:\t1\nFrame Time:\t0.5\n" + std::string(kVpmChannels), -1},
        {"Segment:A\nFrames:0\nFrame Time:0.5\n" + std::string(kVpmChannels), 1},            // keywords are prefixes
        {"segment:\tA\nFRAMES:\t0\nframe time:\t0.5\n" + std::string(kVpmChannels), 1}, // of any case
        {Segment("A", 2, 1) + "1 2 3 4 5 6 7 8 x\n", -1},
        {Segment("A", 1, 1) + Segment("B", 1, 0), 1},          // the second cut short
        {Segment("A", 1, 1) + Segment("B", 1, 1) + "junk\n", 2}, // junk after whole segments
        {Segment("A", 0, 0) + Segment("B", 0, 0), 2},
    };
    for (const auto& c : cases)
    {
        // A fresh scene for each case, so that nodes from an accepted file cannot be found after a
        // refused one.
        NewScene();
        const bool ok = ReadVpm(c.text);
        ASSERT_EQ(ok, c.segments >= 0) << c.text;
        if (!ok)
        {
            // The status is the same whether the options or the read itself refused the file,
            // since ReadVpm records it on both paths.
            EXPECT_EQ(mStatus, ZVyxReader::eFileCorrupted) << c.text;
            EXPECT_EQ(Find("VPM:reference"), nullptr);
            continue;
        }
        ASSERT_NE(Find("VPM:reference"), nullptr);
        EXPECT_EQ(Find("VPM:reference")->GetChildCount(), c.segments) << c.text;
    }
}

// Flagged nodes written relative to the export root, then read back.
TEST_F(Puppeteer, WriteThenRead)
{
    BuildScene();
    const std::string path = WriteVpm(6);
    const std::string text = motiontest::ReadWholeFile(path);
    // The export root first, at the origin of its own frame; then A, whose frame 0 is (1, 2, 3) cm
    // in inches, no turn, scaling columns 100.
    const std::string root = "Segment:\tRoot\nFrames:\t6\nFrame Time:\t0.5\n" + std::string(kVpmChannels);
    ASSERT_EQ(text.compare(0, root.size(), root), 0) << text;
    char a0[256];
    // The text joins the header and the first row, so it also proves that nothing stands between
    // them. With ten significant digits, 1 / 2.54 is 0.3937007874.
    std::snprintf(a0, sizeof a0, "Segment:\tA\nFrames:\t6\nFrame Time:\t0.5\n%s%.10g\t%.10g\t%.10g\t0\t0\t0\t100\t100\t100\n",
                  kVpmChannels, 1 / 2.54, 2 / 2.54, 3 / 2.54);
    EXPECT_NE(text.find(a0), std::string::npos) << text;
    EXPECT_NE(text.find("Segment:\tB\n"), std::string::npos);
    // Nine reports fit six frames in the first half and three segments in the second: at the
    // second segment, 50 + 50 / 3 gives 66 as an integer. They are checked before the read below,
    // which listens as well.
    ASSERT_EQ(mProgress.size(), 9u);
    EXPECT_EQ(mProgress[1].mText, "Computing VPM animation frames");
    EXPECT_FLOAT_EQ(mProgress[1].mValue, 8.0f); // the integer part of 50 / 6
    EXPECT_EQ(mProgress[7].mText, "Writing VPM nodes");
    EXPECT_FLOAT_EQ(mProgress[7].mValue, 66.0f);

    NewScene();
    ASSERT_TRUE(ReadVpm(text));
    ZVyxNode* a = Find("A");
    ZVyxNode* b = Find("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(KeyCount(a, 0), 6);
    // A moves from 1 to 6 cm along X; the values went to inches and back, hence the tolerance.
    EXPECT_NEAR(KeyOf(a, 0, 0), 1.0f, 1e-5);
    EXPECT_NEAR(KeyOf(a, 0, 5), 6.0f, 1e-5);
    EXPECT_NEAR(KeyOf(a, 2, 5), 3.0f, 1e-5);
    EXPECT_NEAR(KeyOf(b, 5, 0), 90.0f, 1e-4);
    EXPECT_FLOAT_EQ(KeyOf(b, 7, 0), 1.0f); // scaling is not carried
}

TEST_F(Puppeteer, EmptyAndFramelessWrites)
{
    // No node to write (none flagged, no marker, no joint): refused with what to set, no file.
    {
        // BuildScene has not been called yet, so the scene holds nothing to export.
        const std::string path = mHome.Path() + "/none.vpm";
        ZVyxWriterPuppeteer writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, 2.0);
        options->SetFrameCount(3);
        EXPECT_FALSE(writer.Write(mScene, options.get()));
        EXPECT_STREQ(writer.GetStatusText(), "No node to write: flag the nodes to write for export.");
        writer.FileClose();
        // FileCreate succeeded above, yet no file may exist at the path after closing.
        EXPECT_FALSE(std::ifstream(path));
    }
    BuildScene();
    // With zero frames the writer still succeeds and gives the headers of the three segments in
    // the order Root, A, B, with no rows.
    const std::string text = motiontest::ReadWholeFile(WriteVpm(0));
    std::string expected;
    for (const char* name : {"Root", "A", "B"})
        expected += std::string("Segment:\t") + name + "\nFrames:\t0\nFrame Time:\t0.5\n" + kVpmChannels;
    EXPECT_EQ(text, expected);
}

TEST_F(Puppeteer, RefusedWritesKeepTheOldFile)
{
    BuildScene();
    const std::string path = Spill("out.vpm", "old");
    // The space in the name is what makes the writer refuse, and the message has to name the node.
    Find("B")->SetName("B side", true);
    ZVyxWriterPuppeteer writer(mManager);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
    options->SetFrameCount(2);
    EXPECT_FALSE(writer.Write(mScene, options.get()));
    ZString message;
    writer.GetMessageText(message);
    EXPECT_NE(std::string(message.Buffer()).find("B side"), std::string::npos);
    writer.FileClose();
    EXPECT_EQ(motiontest::ReadWholeFile(path), "old");

    // The old name is put back so that the next failure can come from the device and not from the
    // name.
    Find("B side")->SetName("B", true);
    // On Linux, writes to /dev/full fail as if the disk were full. Where it cannot be opened, this
    // part is passed over.
    if (FILE* full = std::fopen("/dev/full", "w"))
    {
        std::fclose(full);
        ZVyxWriterPuppeteer failing(mManager);
        ASSERT_TRUE(failing.FileCreate("/dev/full"));
        options->SetFrameCount(5000);
        const bool wrote = failing.Write(mScene, options.get());
        // Buffered output may fail during Write or not until FileClose, so either may report it;
        // FileClose is called here only if Write succeeded.
        EXPECT_FALSE(wrote && failing.FileClose());
        EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    }
}
} // namespace
