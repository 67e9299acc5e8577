/*
 * Tests the Ascension reader and writer on short record files. Record builds the text, the fixture
 * puts it in a temporary file, and a reader goes through FileOpen, GetReadOptions and Read in that
 * order; the records are already parsed when the options are asked for, so bad files fail there.
 * The tests cover gaps, repeated and unsorted records, the frame rate worked out from the times,
 * and the limit on the number of keys. The last one writes flagged nodes and reads them back into
 * an empty scene.
 */
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
using motiontest::Options;

// One record line: frame, sensor, x, identity orientation, seconds and microseconds.
std::string Record(int frame, int sensor, double x, const char* time)
{
    // Seconds and microseconds arrive as one string with a space between them, while the writer
    // puts a tab there; the reader takes either.
    return std::to_string(frame) + "\t" + std::to_string(sensor) + "\tP\t" + std::to_string(x) +
           "\t0\t0\tQ\t0\t0\t0\t1\t" + time + "\n";
}

class Ascension : public motiontest::MotionSceneFixture
{
protected:
    void SetUp() override
    {
        MotionSceneFixture::SetUp();
        // KeyOf finds a key by its frame number, which works only while a curve keeps one key for
        // each frame, even where the value does not change.
        SetUseConstantKeyReducer(false);
    }
    std::string Spill(const std::string& text)
    {
        // There is one path for all texts, so each call replaces the file of the call before.
        const std::string path = mHome.Path() + "/take.brd";
        motiontest::SpillText(path, text);
        return path;
    }
    // Reads text into the scene with the reader's own options, option 6 as given.
    bool ReadText(const std::string& text, int holdLast = 1, Options* kept = nullptr)
    {
        ZVyxReaderAscension reader(mManager);
        if (!reader.FileOpen(Spill(text).c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        // Null options mean the file was refused, and the scene has not been touched by then.
        if (!options) return false;
        options->SetOption(ZStreamOptionsMotion::eImportSetOccludedToLastValidPosition, holdLast);
        const bool ok = reader.Read(mScene, options.get());
        // Moved out only after Read is done with them. The caller's options then outlive the
        // reader, which ends with this function.
        if (kept) *kept = std::move(options);
        return ok;
    }
    static float KeyOf(ZVyxNode* node, int curve, int key)
    {
        ZVyxTakeNode* t = node->GetCurrentTakeNode();
        // Curves 0 to 2 are translation, 3 to 5 rotation and 6 occlusion, where 1 marks a frame
        // without a record. Node, take and key have to exist, as nothing is checked here.
        ZFCurve* c[7] = {t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
                         t->GetLclRotationX(),    t->GetLclRotationY(),    t->GetLclRotationZ(),
                         t->GetOcclusion()};
        return c[curve]->KeyGetValue(key);
    }
    vyxtest::TempHome mHome;
};

TEST_F(Ascension, SensorsSamplesAndGaps)
{
    // Sensors met as 5, 1, 3; sensor 3 has frame 1 twice (the later wins) and misses frame 2.
    const std::string text = Record(0, 5, 50, "0 0") + Record(0, 1, 10, "0 0") + Record(0, 3, 30, "0 0") +
                             Record(1, 3, 99, "0 500000") + Record(1, 3, 31, "0 500000") +
                             Record(1, 1, 11, "0 500000") + Record(2, 1, 12, "1 0") +
                             Record(3, 3, 33, "1 500000");
    for (int holdLast : {1, 0})
    {
        // A new manager for each pass, or Find could return the nodes left by the pass before.
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        Options options;
        ASSERT_TRUE(ReadText(text, holdLast, &options));
        EXPECT_EQ(options->GetFrameCount(), 4);
        EXPECT_DOUBLE_EQ(options->GetFrameRate(), 2.0); // 3 frames over 1.5 s
        ZVyxNode* parent = Find("BRD:reference");
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->GetChildCount(), 3);
        const char* names[] = {"Marker1", "Marker3", "Marker5"};
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(parent->GetChild(i)->GetNameWithoutPrefix().Buffer(), names[i]);
        // Children are sorted by sensor number and not by first appearance, so index 1 is sensor
        // 3.
        ZVyxNode* three = parent->GetChild(1);
        EXPECT_FLOAT_EQ(KeyOf(three, 0, 1), 31.0f);
        EXPECT_FLOAT_EQ(KeyOf(three, 6, 1), 0.0f);
        // With the option on, the gap at frame 2 repeats the last value, 31; with it off the value
        // is 0. The occlusion key is 1 in both cases, so the gap can still be told from a real
        // sample.
        EXPECT_FLOAT_EQ(KeyOf(three, 0, 2), holdLast ? 31.0f : 0.0f);
        EXPECT_FLOAT_EQ(KeyOf(three, 6, 2), 1.0f);
        EXPECT_FLOAT_EQ(KeyOf(three, 0, 3), 33.0f);
        // Sensor 5 has frame 0 only.
        EXPECT_FLOAT_EQ(KeyOf(parent->GetChild(2), 0, 3), holdLast ? 50.0f : 0.0f);
    }
}

TEST_F(Ascension, RatesTimesAndEmptyFiles)
{
    // The rate is the frame distance over the time distance: 100 frames in 2 s give 50.
    // Microseconds may run past a million, so 2000000 counts as 2 s and gives 0.5. Without any
    // time distance there is nothing to divide by, and the default rate is used. The count
    // includes both ends, so frames 0 to 100 are 101.
    const struct
    {
        std::string text;
        int frames;
        double rate;
    } cases[] = {
        {Record(0, 0, 0, "0 0") + Record(100, 0, 0, "2 0"), 101, 50.0},
        {Record(0, 0, 0, "0 0") + Record(1, 0, 0, "1 500000"), 2, 1.0 / 1.5},
        {Record(0, 0, 0, "0 0") + Record(1, 0, 0, "0 2000000"), 2, 0.5},
        {Record(0, 0, 0, "3 0") + Record(4, 0, 0, "3 0"), 5, ZTime::GetFrameRate(0)}, // one time only
    };
    for (const auto& c : cases)
    {
        ZVyxReaderAscension reader(mManager);
        ASSERT_TRUE(reader.FileOpen(Spill(c.text).c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        ASSERT_NE(options, nullptr) << c.text;
        EXPECT_EQ(options->GetFrameCount(), c.frames) << c.text;
        EXPECT_NEAR(reader.GetSamples().GetFrameRate(), c.rate, 1e-9) << c.text;
    }
    // An empty file holds no record: refused, the scene left alone.
    EXPECT_FALSE(ReadText(""));
    EXPECT_EQ(Find("BRD:reference"), nullptr);
}

// Records out of frame order are sorted; of two for one frame the later in the file stays.
TEST_F(Ascension, OutOfOrderRecords)
{
    // All times are equal, so the frame number alone can decide the order. Frame 2 appears with 2,
    // 7 and 9 and keeps 9; frame 0 appears with 0 and 5 and keeps 5.
    const std::string text = Record(2, 0, 2, "0 0") + Record(0, 0, 0, "0 0") + Record(2, 0, 7, "0 0") +
                             Record(1, 0, 1, "0 0") + Record(2, 0, 9, "0 0") + Record(0, 0, 5, "0 0");
    ZVyxReaderAscension reader(mManager);
    ASSERT_TRUE(reader.FileOpen(Spill(text).c_str()));
    Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(reader.GetSamples().GetSensorCount(), 1);
    // A reference into the reader's own samples, valid as long as the reader is.
    const auto& samples = reader.GetSamples().GetSensor(0)->mSamples;
    ASSERT_EQ(samples.GetCount(), 3);
    const double expected[] = {5, 1, 9};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(samples[i].mFrame, i);
        EXPECT_EQ(samples[i].mPosition[0], expected[i]) << i;
    }
}

// Frame numbers far apart, malformed lines: refused with error 0 and bounded work.
TEST_F(Ascension, HostileFilesAreRefused)
{
    // The limit is on frames times sensors. One sensor from 0 to cap - 1 makes cap keys and
    // passes. Two sensors from 0 to cap / 2 - 1 make cap as well, and one more frame makes cap +
    // 2. The first two cases span 4294967296 frames, a distance that does not fit a 32-bit int.
    const int cap = static_cast<int>(ZVyxBrdSamples::kMinKeys);
    const struct
    {
        std::string text;
        bool ok;
    } cases[] = {
        {Record(-2147483647 - 1, 0, 0, "0 0") + Record(2147483647, 0, 0, "1 0"), false},
        {Record(2147483647, 0, 0, "0 0") + Record(-2147483647 - 1, 1, 0, "1 0"), false},
        // A small file spans at most the floor of keys: at it, and one frame past it; two sensors
        // have half as many frames.
        {Record(0, 0, 0, "0 0") + Record(cap - 1, 0, 0, "1 0"), true},
        {Record(0, 0, 0, "0 0") + Record(cap, 0, 0, "1 0"), false},
        {Record(0, 0, 0, "0 0") + Record(cap / 2 - 1, 1, 0, "1 0"), true},
        {Record(0, 0, 0, "0 0") + Record(cap / 2, 1, 0, "1 0"), false},
        {Record(0, 0, 0, "0 0") + "1\t0\tX\t0\t0\t0\tQ\t0\t0\t0\t1\t0\t0\n", false},
        // A last record cut short is left out, the whole ones before it read.
        {Record(0, 0, 0, "0 0") + "1\t0\tP\t0\t0\t0\tQ\t0\t0\t0\t1\t0\n", true},
        {Record(0, 0, 0, "0 0") + "1\t0\tP\t0\t0\t0\tQ\t0\t0\t0\t1\n" + Record(2, 0, 0, "0 0"), false},
        {Record(0, 0, 0, "1e300 0"), false},
    };
    for (const auto& c : cases)
    {
        ZVyxReaderAscension reader(mManager);
        ASSERT_TRUE(reader.FileOpen(Spill(c.text).c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        // Opening succeeds for every case, good or bad; the refusal shows as null options together
        // with the status code.
        EXPECT_EQ(options != nullptr, c.ok) << c.text;
        if (!c.ok)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted) << c.text;
        }
    }
}

// Flagged nodes written relative to the export root, then read back.
TEST_F(Ascension, WriteThenRead)
{
    ZVyxNode* root = mManager->CreateNode("Root");
    mScene->GetRootNode()->AddChild(root);
    // Root's 100 must not turn up in the file: positions are relative to it, so A is written with
    // x from 1 to 6 and not from 101 to 106.
    root->SetDefaultLclTranslation(ZgeTVector(100, 0, 0, 0));
    for (const char* name : {"A", "B"})
    {
        ZVyxNode* n = mManager->CreateNode(name);
        root->AddChild(n);
        n->SetFlagged(true);
        UseTakeNode(n, "take");
    }
    ZVyxNode* a = root->GetChild(0);
    a->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 0));
    root->GetChild(1)->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 0));
    root->SetFlagged(true); // the export root: collected as well, at the origin of its own frame
    ZFCurve* t[3];
    GetTransformCurves(a, "T", t);
    t[0]->KeyAppendFast(ZTime(0), 1.0f);
    // 2.5 seconds is frame 5 at the rate of 2 set below, the last of the 6 frames. Y and Z get no
    // keys, so they are written from the defaults 2 and 3.
    t[0]->KeyAppendFast(ZTime::kTicksPerSecond * 5 / 2, 6.0f);

    const std::string path = mHome.Path() + "/out.brd";
    ZVyxWriterAscension writer(mManager);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
    EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eExportGapsAsValidData), 1);
    options->SetFrameRate(0, 2.0);
    options->SetFrameCount(6);
    ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
    ASSERT_TRUE(writer.FileClose());
    const std::string text = motiontest::ReadWholeFile(path);
    // Frame 5, sensor 1: the root takes sensor 0, which makes A number 1 and B number 2. The time
    // is 5 / 2 = 2.5 s, written as 2 and 500000.
    EXPECT_NE(text.find("5\t1\tP\t6\t2\t3\tQ\t0\t0\t0\t1\t2\t500000\n"), std::string::npos) << text;

    // On Linux every write to this device fails for lack of space; where it does not exist, the
    // check is left out. Output may be buffered, so the error can show up in Write or as late as
    // FileClose, and the 5000 frames are there to make plenty of it.
    if (FILE* full = std::fopen("/dev/full", "w"))
    {
        std::fclose(full);
        ZVyxWriterAscension failing(mManager);
        ASSERT_TRUE(failing.FileCreate("/dev/full"));
        Options many(static_cast<ZStreamOptionsMotion*>(failing.GetWriteOptions()));
        many->SetFrameCount(5000);
        const bool wrote = failing.Write(mScene, many.get());
        EXPECT_FALSE(wrote && failing.FileClose());
        EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    }

    // An empty scene, so the markers found below can have come from the file alone.
    mManager->Destroy();
    mManager = ZVyxSdkManager::Create();
    mScene = mManager->CreateScene();
    ZVyxReaderAscension reader(mManager);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    Options in(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetFrameCount(), 6);
    // Worked out from the times again: 5 frame steps over 2.5 s.
    EXPECT_NEAR(in->GetFrameRate(), 2.0, 1e-9);
    ASSERT_TRUE(reader.Read(mScene, in.get()));
    ZVyxNode* readA = Find("Marker1");
    ZVyxNode* readB = Find("Marker2");
    ASSERT_NE(readA, nullptr);
    ASSERT_NE(readB, nullptr);
    EXPECT_FLOAT_EQ(KeyOf(readA, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(KeyOf(readA, 0, 5), 6.0f);
    EXPECT_FLOAT_EQ(KeyOf(readA, 2, 5), 3.0f);
    // Curve 5 is rotation about Z. The 90 degrees went through the file as a quaternion, so they
    // come back with a small rounding error.
    EXPECT_NEAR(KeyOf(readB, 5, 0), 90.0f, 1e-4);
}
} // namespace
