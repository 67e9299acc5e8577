/*
 * Tests the MOV motion reader and writer, whose files hold one line of numbers per frame: the
 * time, then three columns per node for each chosen group of translation, rotation and scaling.
 * The file stores neither node names nor the choice of groups, so reader and writer must be given
 * the same group options, and nodes come back as Marker0, Marker1 and so on by position. OpenMov
 * opens a text and fetches the options, and ReadMov sets the groups and reads into mScene. Later
 * tests go through the exporter and importer and try a full disk.
 */
#include "SampledMotionFixture.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using motiontest::Options;

class RollcrestMov : public motiontest::SampledMotionFixture
{
protected:
    // Opens text as take.mov; the reader's options, or null with mStatus.
    Options OpenMov(ZVyxReaderRollcrestMov& reader, const std::string& text)
    {
        // The caller owns the reader, because the options returned here are used for a later Read
        // on that same reader.
        Listen(reader);
        EXPECT_TRUE(reader.FileOpen(Spill("take.mov", text).c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        // Taken whether or not the options are null, so that ReadMov can return at once on null
        // with mStatus already set.
        mStatus = reader.GetStatusCode();
        return options;
    }
    // Reads text with the groups of bits 0 (translation), 1 (rotation), 2 (scaling).
    bool ReadMov(const std::string& text, int groups)
    {
        ZVyxReaderRollcrestMov reader(mManager);
        Options options = OpenMov(reader, text);
        if (!options) return false;
        // The three group options have consecutive values, so eTranslation + g reaches each of
        // them. For example, groups 5 turns translation and scaling on and rotation off.
        for (int g = 0; g < 3; ++g)
            options->SetOption(ZStreamOptionsMotion::eTranslation + g, (groups >> g) & 1);
        const bool ok = reader.Read(mScene, options.get());
        mStatus = reader.GetStatusCode();
        return ok;
    }
    int mStatus = -1;
};

TEST_F(RollcrestMov, OptionsFromTheTimes)
{
    // In the first case the times 2, 2, 3, 5 have two forward steps, of 1 s and 2 s; their rates 1
    // and 0.5 average to 0.75. The repeated 2 still counts as a frame, so there are four.
    const struct
    {
        const char* text;
        double rate; // 0: the default time mode
        double start;
        int frames;
    } cases[] = {
        {"2 0\n2 0\n3 0\n5 0\n", 0.75, 2.0, 4},
        {"0\n0.5\n\n1\n", 2.0, 0.0, 3}, // blank lines are no frames
        {"0\n1\n1\n", 1.0, 0.0, 3},     // a step back or none gives no rate
        {"4\n", 0.0, 4.0, 1},
    };
    for (const auto& c : cases)
    {
        ZVyxReaderRollcrestMov reader(mManager);
        Options options = OpenMov(reader, c.text);
        ASSERT_NE(options, nullptr) << c.text;
        EXPECT_EQ(options->GetFrameCount(), c.frames) << c.text;
        EXPECT_DOUBLE_EQ(options->GetStartTime().GetSeconds(), c.start) << c.text;
        if (c.rate > 0)
        {
            // Time mode 0 goes with an explicit rate, as in the SetFrameRate(0, 2.0) calls of the
            // writing tests.
            EXPECT_EQ(options->GetTimeMode(), 0) << c.text;
            EXPECT_DOUBLE_EQ(options->GetFrameRate(), c.rate) << c.text;
        }
        else
        {
            // A single time has no step to take a rate from, so the global time mode is expected
            // instead.
            EXPECT_EQ(options->GetTimeMode(), ZTime::GetGlobalTimeMode()) << c.text;
        }
        // The groups start switched on in the reader's options, so a caller who changes nothing
        // reads nine columns per node.
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eTranslation + g), 1);
    }
}

// Nodes from the column count, short lines padded with zeros, extra columns ignored (a short
// last line is a cut frame, left out).
TEST_F(RollcrestMov, ColumnsBecomeMarkerNodes)
{
    // The first line sets the width: seven numbers after the time make two nodes of three columns,
    // and the 99 is left over. The full third line is there so that "1 7" is not the last line,
    // where it would be dropped and not padded.
    ASSERT_TRUE(ReadMov("0 1 2 3 4 5 6 99\n1 7\n2 0 0 0 0 0 0\n", 1));
    ZVyxNode* parent = Find("MOV:reference");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->GetChildCount(), 2);
    ZVyxNode* m0 = Find("Marker0");
    ZVyxNode* m1 = Find("Marker1");
    ASSERT_NE(m0, nullptr);
    ASSERT_NE(m1, nullptr);
    const float first[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // From "1 7", the 7 goes to X of the first node and zeros fill the other five cells.
    const float second[2][3] = {{7, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 2; ++i)
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(KeyOf(parent->GetChild(i), a, 0), first[i][a]);
            EXPECT_FLOAT_EQ(KeyOf(parent->GetChild(i), a, 1), second[i][a]);
        }
    EXPECT_EQ(KeyCount(m0, 3), 0); // rotation not read
    ASSERT_GE(mProgress.size(), 4u);
    EXPECT_EQ(mProgress[0].mText, "Reading MOV animation frames");
    EXPECT_EQ(mProgress.back().mText, "Loading MOV animation frames in nodes");
    // The last report fits the second of two nodes in the second half of the progress: 50 + 50 / 2
    // = 75.
    EXPECT_FLOAT_EQ(mProgress.back().mValue, 75.0f);
}

// What cannot be read is refused with error 0 (7 without groups), bounded.
TEST_F(RollcrestMov, RefusedFiles)
{
    std::string wide = "0";
    for (int i = 0; i < 1000000; ++i)
        wide += " 1";
    // 60,000 nodes of one group (under the cap) on the first line only.
    std::string shortLines = "0";
    for (int i = 0; i < 180000; ++i)
        shortLines += " 1";
    shortLines += "\n";
    for (int i = 0; i < 100000; ++i)
        shortLines += "0\n";
    // The case without groups has a well-formed line, so its status differs from that of the files
    // whose content is refused.
    const struct
    {
        std::string text;
        int groups;
        int status;
    } cases[] = {
        {"0 1 2 word\n", 1, ZVyxReader::eFileCorrupted},
        {"", 1, ZVyxReader::eFileCorrupted},
        {"0 1 2 3\n", 0, ZVyxReader::eUnidentifiedError},
        {wide + "\n", 7, ZVyxReader::eFileCorrupted},  // 111,111 nodes of three groups: too many
        {wide + "\n", 1, ZVyxReader::eFileCorrupted},  // 333,333 nodes of one group
        {shortLines, 1, ZVyxReader::eFileCorrupted},    // 1.8 * 10^10 cells for 2.8 * 10^5 numbers
    };
    for (const auto& c : cases)
    {
        // The trace is cut to 40 characters because some of these texts are megabytes long.
        SCOPED_TRACE(c.text.substr(0, 40));
        NewScene();
        EXPECT_FALSE(ReadMov(c.text, c.groups));
        EXPECT_EQ(mStatus, c.status);
        EXPECT_EQ(Find("MOV:reference"), nullptr);
    }
    // The node cap: at the limit, and one node past it.
    const int limit = ZVyxReaderRollcrestMov::kMaxNodes;
    // NodeCount takes the columns of a line, time included, and the group bits. Two spare columns
    // do not make a node, a full third one passes the limit and gives -1, and three groups need
    // nine columns per node.
    EXPECT_EQ(ZVyxReaderRollcrestMov::NodeCount(1 + 3 * limit, 1), limit);
    EXPECT_EQ(ZVyxReaderRollcrestMov::NodeCount(1 + 3 * limit + 2, 1), limit);
    EXPECT_EQ(ZVyxReaderRollcrestMov::NodeCount(1 + 3 * (limit + 1), 1), -1);
    EXPECT_EQ(ZVyxReaderRollcrestMov::NodeCount(1 + 9 * limit, 7), limit);
}

TEST_F(RollcrestMov, TranslationOnlyLines)
{
    BuildScene();
    const std::string path = mHome.Path() + "/out.mov";
    ZVyxWriterRollcrestMov writer(mManager);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
    // With these two groups off, a node takes three columns, so the three nodes make nine numbers
    // after the time.
    options->SetOption(ZStreamOptionsMotion::eRotation, 0);
    options->SetOption(ZStreamOptionsMotion::eScaling, 0);
    options->SetFrameRate(0, 2.0);
    options->SetFrameCount(2);
    ASSERT_TRUE(writer.Write(mScene, options.get()));
    ASSERT_TRUE(writer.FileClose());
    // Root at its own origin, A, then B.
    EXPECT_EQ(motiontest::ReadWholeFile(path), "0\t0\t0\t0\t1\t2\t3\t0\t0\t0\t\n"
                                               "0.5\t0\t0\t0\t2\t2\t3\t0\t0\t0\t\n");

    // The same options with no group left on: the writer opens but has nothing to write, and Write
    // must refuse with this status and text.
    for (int g = 0; g < 3; ++g)
        options->SetOption(ZStreamOptionsMotion::eTranslation + g, 0);
    ZVyxWriterRollcrestMov refusing(mManager);
    ASSERT_TRUE(refusing.FileCreate(path.c_str()));
    EXPECT_FALSE(refusing.Write(mScene, options.get()));
    EXPECT_EQ(refusing.GetStatusCode(), ZVyxWriter::eFileNotCreated);
    EXPECT_STREQ(refusing.GetStatusText(), "No animation to export.");
}

// Every combination of the three groups, written and read back with the same options.
TEST_F(RollcrestMov, WriteThenReadEachGroupSet)
{
    // Group set 0 is left out because a write without groups is refused, as TranslationOnlyLines
    // shows.
    for (int groups = 1; groups < 8; ++groups)
    {
        SCOPED_TRACE(groups);
        // The nodes read back in the previous round are still in the scene and have to go before
        // BuildScene makes the source nodes again.
        NewScene();
        BuildScene();
        const std::string path = mHome.Path() + "/out.mov";
        ZVyxWriterRollcrestMov writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        for (int g = 0; g < 3; ++g)
            options->SetOption(ZStreamOptionsMotion::eTranslation + g, (groups >> g) & 1);
        options->SetFrameRate(0, 2.0);
        options->SetFrameCount(6);
        ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());

        NewScene();
        // The groups must be passed again because the column count alone is ambiguous: nine
        // columns could be three nodes of one group or one node of three.
        ASSERT_TRUE(ReadMov(motiontest::ReadWholeFile(path), groups));
        ZVyxNode* parent = Find("MOV:reference");
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->GetChildCount(), 3);
        // Root is written first and comes back as Marker0, so A is Marker1 and B is Marker2.
        ZVyxNode* a = Find("Marker1");
        ZVyxNode* b = Find("Marker2");
        // A: translation (1..6, 2, 3); B: turned 90 about Z, scaled (1, 2, 3).
        const struct
        {
            ZVyxNode* node;
            int curve;
            int key;
            float value;
        } keys[] = {{a, 0, 0, 1}, {a, 0, 5, 6}, {a, 2, 5, 3}, {b, 5, 0, 90}, {b, 6, 3, 1}, {b, 7, 3, 2}, {b, 8, 3, 3}};
        for (const auto& k : keys)
        {
            // Dividing the curve by 3 gives its group: curve 7 is in group 2, scaling. Curves of a
            // group that was not written must have no keys.
            if (!((groups >> (k.curve / 3)) & 1))
            {
                EXPECT_EQ(KeyCount(k.node, k.curve), 0);
                continue;
            }
            ASSERT_EQ(KeyCount(k.node, k.curve), 6);
            EXPECT_NEAR(KeyOf(k.node, k.curve, k.key), k.value, 1e-4) << k.curve;
        }
    }
}

// The VPM and MOV rows of the exporter and the importer's choice by extension reach them.
TEST_F(RollcrestMov, SampledFormatsByTheirRows)
{
    // The formats are registered first, because the exporter finds its writer by row number and
    // the importer its reader by file extension.
    RegisterStandardFormats();
    RegisterMotionFormats();
    const struct
    {
        int row;
        const char* file;
        const char* node; // read back
    } rows[] = {{17, "rows.vpm", "A"}, {18, "rows.mov", "Marker1"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.file);
        NewScene();
        BuildScene();
        const std::string path = mHome.Path() + "/" + r.file;
        // This writer is not opened; it only supplies an options object, which the exporter uses
        // for both the VPM and the MOV row.
        ZVyxWriterRollcrestMov source(mManager);
        Options options(static_cast<ZStreamOptionsMotion*>(source.GetWriteOptions()));
        options->SetFrameRate(0, 2.0);
        options->SetFrameCount(6);
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(path.c_str()));
        exporter.SetFileFormat(r.row);
        ASSERT_TRUE(exporter.Export(mScene, options.get())) << exporter.GetStatusText();

        NewScene();
        ZVyxImporter importer(mManager);
        ASSERT_TRUE(importer.Initialize(path.c_str()));
        // No options are passed, so the import relies on the defaults, which take the frame count
        // from the file and switch the MOV groups on.
        ASSERT_TRUE(importer.Import(mScene)) << importer.GetStatusText();
        ZVyxNode* a = Find(r.node);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(KeyCount(a, 0), 6);
        // At frame 5, A is at X = 6 cm in both formats, though the VPM file holds it in inches.
        EXPECT_NEAR(KeyOf(a, 0, 5), 6.0f, 1e-4);
        // The take is named after the file without its extension.
        EXPECT_STREQ(mScene->GetCurrentTakeName(), "rows");
    }
}

TEST_F(RollcrestMov, FullDiskIsReported)
{
    // The device is tried first, and the test is skipped on systems where it cannot be opened.
    FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP();
    std::fclose(full);
    BuildScene();
    ZVyxWriterRollcrestMov writer(mManager);
    ASSERT_TRUE(writer.FileCreate("/dev/full"));
    Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
    // Many frames make enough output to go past a small buffer, though the error may still not
    // appear before the file is closed.
    options->SetFrameCount(5000);
    const bool wrote = writer.Write(mScene, options.get());
    // FileClose is called here only if Write succeeded, and one of the two has to fail. The status
    // must then name the full disk.
    EXPECT_FALSE(wrote && writer.FileClose());
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
}
} // namespace
