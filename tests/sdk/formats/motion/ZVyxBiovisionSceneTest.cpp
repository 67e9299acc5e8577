/*
 * Imports BVH text and sample files into a scene and checks the nodes, limits, take and keys that
 * come out. TextSource opens a string in a reader, and Import then turns the joints into a node
 * hierarchy with one curve key per frame. The settings travel both ways: mFrameCount is the number
 * of frames wanted on entry and the number imported on return. Poses are compared with positions
 * that the motiontest helpers compute from the raw channel values, apart from the importer. Broken
 * and oversized input is covered too, including some HTR files.
 */
#include "BvhRawReading.h"
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "tests/support/CappedHooks.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using motiontest::TextSource;

namespace
{
const char* const kHandMade = motiontest::kHandMadeBvh;

class BiovisionScene : public motiontest::MotionSceneFixture
{
protected:
    // Settings are passed by reference so that a test sees the frame count Import writes back. The
    // report is copied into mReport because the ZString ends with this call, and each import
    // overwrites the one before.
    EMotionImportResult Import(ZVyxFileBiovision& file, const char* path, ZVyxMotionImportSettings& settings)
    {
        ZString report;
        EMotionImportResult result = file.Import(mScene, path, settings, report);
        mReport = report.Buffer();
        return result;
    }
    std::string mReport;
};

// A null curve gives an empty list, so a missing curve shows up as a failed comparison and not as
// a crash.
std::vector<float> KeyValues(ZFCurve* curve)
{
    std::vector<float> values;
    for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
        values.push_back(curve->KeyGetValue(i));
    return values;
}
} // namespace

TEST_F(BiovisionScene, HandMadeFileBecomesNodesLimitsAndKeys)
{
    TextSource src(kHandMade);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    // The skeleton is read ahead of Import so that the frame rate is known when the period is set.
    // The other tests go without this step, or use ReadHeader.
    ASSERT_TRUE(f.ReadSkeleton());
    ZVyxMotionImportSettings settings;
    settings.mFrameCount = 10; // more than the file has
    settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
    // Compared exactly because key times are later expected to be exact multiples of this period.
    EXPECT_EQ(settings.mFramePeriod, ZTime(ZTime::kTicksPerSecond / 30));
    ASSERT_EQ(Import(f, "/some/folder/walk.bvh", settings), kMotionImportDone) << mReport;
    // The ten frames asked for are cut to the three present.
    EXPECT_EQ(settings.mFrameCount, 3);

    ZVyxNode* reference = mScene->GetRootNode()->GetChild(0);
    ASSERT_NE(reference, nullptr);
    EXPECT_STREQ(reference->GetName(), "Model::BVH:reference");
    ZVyxNode* hips = reference->GetChild(0);
    ASSERT_NE(hips, nullptr);
    EXPECT_STREQ(hips->GetName(), "Model::Hips");
    ZVyxNode* chest = hips->GetChild(0);
    ASSERT_NE(chest, nullptr);
    EXPECT_STREQ(chest->GetName(), "Model::Chest");
    ZVyxNode* end = chest->GetChild(0);
    ASSERT_NE(end, nullptr);
    // An End Site has no name in the file, so its node takes the parent's name with "_End" added.
    EXPECT_STREQ(end->GetName(), "Model::Chest_End");
    ASSERT_NE(chest->GetSkeleton(), nullptr);
    EXPECT_EQ(chest->GetSkeleton()->GetSkeletonType(), ZVyxSkeleton::eLIMB_NODE);

    // Chest points at its only child (0, 5, 0): a quarter turn about Z, axis length 5.
    ZVyxLimitsAccessor limits(&chest->GetLimits());
    EXPECT_FALSE(limits.GetAuto(eLIMIT_ROTATION));
    // Pre-rotation and post-rotation hold the same turn. Ninety degrees about Z carries the X axis
    // onto Y, the direction in which the child lies.
    for (const ZgeTVector& v : {chest->GetPreRotation(0), chest->GetPostRotation(0)})
    {
        EXPECT_NEAR(v[0], 0.0, 1e-9);
        EXPECT_NEAR(v[1], 0.0, 1e-9);
        EXPECT_NEAR(v[2], 90.0, 1e-9);
    }
    EXPECT_DOUBLE_EQ(GetAxisLength(chest), 5.0);
    EXPECT_EQ(limits.GetRotationType(), 0);
    // The end node has no child to point at, so its axis length is zero.
    EXPECT_DOUBLE_EQ(GetAxisLength(end), 0.0);
    EXPECT_DOUBLE_EQ(chest->GetDefaultLclTranslation()[1], 10.0);
    EXPECT_DOUBLE_EQ(end->GetDefaultLclTranslation()[1], 5.0);

    // Take, keys and continuity.
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "walk");
    ZFCurve* c[3];
    GetTransformCurves(chest, "R", c);
    // 181 and 182 lie beyond half a turn on purpose. Wrapped to -179 and -178 they would describe
    // the same poses, but a curve interpolated from 179 to -179 would swing almost a full turn
    // backwards between two frames.
    EXPECT_EQ(KeyValues(c[0]), (std::vector<float>{179.0f, 181.0f, 182.0f}));
    ASSERT_EQ(c[0]->KeyGetCount(), 3);
    EXPECT_EQ(c[0]->KeyGetTime(2), settings.mFramePeriod * 2);
    GetTransformCurves(chest, "T", c);
    EXPECT_EQ(c[0]->KeyGetCount(), 0); // three channels: rotation only
    GetTransformCurves(hips, "T", c);
    EXPECT_EQ(KeyValues(c[1]), (std::vector<float>{90.0f, 91.0f, 92.0f}));
    ZVyxTakeInfo* info = mScene->GetTakeInfo(ZString("walk"));
    ASSERT_NE(info, nullptr);
    // Frame 0 sits at time zero, so three frames end at two periods, not three.
    EXPECT_EQ(info->mLocalTimeSpan.GetStop(), settings.mFramePeriod * 2);

    // Globally the chest end follows the channels: frame 1 turns the chest by 179 about X.
    const std::array<double, 3> p = motiontest::GlobalPosition(end, ZTime(0));
    // The hips stand at Y 90 in the first frame and the chest 10 above them. The turn of 179
    // degrees points the 5 unit end offset almost straight down, giving Y of about 95.0008 and Z
    // of about 0.0873.
    EXPECT_NEAR(p[0], 0.0, 1e-4);
    EXPECT_NEAR(p[1], 90.0 + 10.0 + 5.0 * std::cos(179.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(p[2], 5.0 * std::sin(179.0 * M_PI / 180.0), 1e-4);
}

TEST_F(BiovisionScene, WithoutReferenceNodeTheRootHangsFromTheSceneRoot)
{
    TextSource src(kHandMade);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ZVyxMotionImportSettings settings;
    settings.mFrameCount = 3;
    settings.mCreateReferenceNode = false;
    ASSERT_EQ(Import(f, "walk.bvh", settings), kMotionImportDone);
    // With no reference node in between, the hips must be the only child of the scene root.
    ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
    EXPECT_STREQ(mScene->GetRootNode()->GetChild(0)->GetName(), "Model::Hips");
    EXPECT_EQ(Find("BVH:reference"), nullptr);
}

TEST_F(BiovisionScene, FailuresTable)
{
    std::string dup(kHandMade);
    // The root is already called Hips, so renaming the joint makes the name appear twice.
    dup.replace(dup.find("JOINT Chest"), 11, "JOINT Hips");
    std::string shortLine(kHandMade);
    // Values are taken out of the second frame, then everything from the third frame on is cut, so
    // that the numbers of a later line cannot stand in for the missing ones.
    shortLine.replace(shortLine.find("1 91 2 5"), 8, "1 91");
    shortLine = shortLine.substr(0, shortLine.find("2 92"));
    struct Case
    {
        const char* what;
        std::string text;
        EMotionImportResult want;
    } cases[] = {
        {"repeated joint name", dup, kMotionImportDuplicates},
        {"short frame line", shortLine, kMotionImportCorrupted},
        {"no hierarchy", "MOTION\nFrames: 1\nFrame Time: 0.1\n0\n", kMotionImportCorrupted},
        {"seven channels", std::string(kHandMade).replace(std::string(kHandMade).find("CHANNELS 3"), 10, "CHANNELS 7"),
         kMotionImportCorrupted},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own source and reader, but all of them import into the fixture's one
        // scene, so a failed import must not upset the next.
        TextSource src(c.text);
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 3;
        EXPECT_EQ(Import(f, "x/walk.bvh", settings), c.want) << c.what;
        if (c.want == kMotionImportDuplicates)
        {
            // The report names the file without its folder: "x/walk.bvh" appears as "walk.bvh".
            EXPECT_NE(mReport.find("Duplicate names found in walk.bvh:"), std::string::npos) << mReport;
            EXPECT_NE(mReport.find("Hips"), std::string::npos) << mReport;
        }
    }
}

// The parameter is a path below the sample folder, and a test whose sample is absent is skipped.
class BiovisionSample : public motiontest::MotionSceneFixture, public ::testing::WithParamInterface<const char*>
{
};

// Key counts equal the frame count and the nodes' global positions equal an independent forward
// kinematics of the raw channel values.
TEST_P(BiovisionSample, NodesFollowTheRawChannels)
{
    // The reducer drops keys from channels that stay constant, which would break the comparison of
    // key counts with the frame count.
    SetUseConstantKeyReducer(false);
    const std::string path = motiontest::SamplePath(GetParam());
    MOTIONTEST_SKIP_WITHOUT(path);
    std::ifstream raw(path);
    ASSERT_TRUE(raw) << path;
    int frames = -1;
    // RawHierarchy leaves the stream at the first channel value, and the frame loop below goes on
    // reading from there. Nothing else may read from raw in between.
    std::vector<motiontest::RawJoint> joints = motiontest::RawHierarchy(raw, frames);

    ZVyxFileBiovision f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    ASSERT_TRUE(f.ReadHeader());
    ZVyxMotionImportSettings settings;
    settings.mFrameCount = f.GetFrameCount();
    settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
    ZString report;
    ASSERT_EQ(f.Import(mScene, path.c_str(), settings, report), kMotionImportDone) << report.Buffer();
    ASSERT_EQ(settings.mFrameCount, frames);
    // Joints are paired by index further down, so both readers must list the same joints in the
    // same order, end sites included.
    ASSERT_EQ(f.GetJointCount(), static_cast<int>(joints.size()));

    ZFCurve* c[3];
    GetTransformCurves(f.GetRoot()->mNode, "R", c);
    EXPECT_EQ(c[0]->KeyGetCount(), frames);
    GetTransformCurves(f.GetRoot()->mNode, "T", c);
    EXPECT_EQ(c[2]->KeyGetCount(), frames);

    // Only the first, second, middle and last frames are compared, which keeps long samples quick.
    const int checks[] = {0, 1, frames / 2, frames - 1};
    size_t channels = 0;
    for (const auto& j : joints)
        channels += j.channels.size();
    std::vector<double> values(channels);
    double worst = 0.0;
    for (int frame = 0; frame < frames; ++frame)
    {
        // Every frame is read, even one that is not compared, because the stream has to advance
        // past its values. Reading a token and converting it with strtod keeps an oddly written
        // number from putting the stream into a failed state for the rest of the file.
        for (double& v : values)
        {
            std::string tok;
            raw >> tok;
            v = std::strtod(tok.c_str(), nullptr);
        }
        if (std::find(std::begin(checks), std::end(checks), frame) == std::end(checks)) continue;
        const auto want = motiontest::RawPositions(joints, values);
        // Keys start at settings.mStart, so the sample time has to include it.
        const ZTime time = settings.mStart + settings.mFramePeriod * frame;
        for (int i = 0; i < f.GetJointCount(); ++i)
        {
            const auto got = motiontest::GlobalPosition(f.GetJoint(i)->mNode, time);
            for (int a = 0; a < 3; ++a)
            {
                worst = std::max(worst, std::fabs(got[a] - want[i][a]));
                EXPECT_NEAR(got[a], want[i][a], 1e-4) << GetParam() << " frame " << frame << " joint " << i;
            }
        }
    }
    // Records the largest deviation, so the margin left under the 1e-4 tolerance can be seen even
    // when the test passes.
    RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Samples, BiovisionSample,
                         ::testing::Values("bvh/20tab_test_freebvh_ZYX.bvh", "bvh/20tab_test_mocapbank_ZXY.bvh",
                                           "bvh/bvh11_cmu_131_01_mixed.bvh"));

// Hostile claims fail the import without allocating what they claim: a huge frame count, deep
// nesting, parent cycles and every truncation of a good file.
TEST_F(BiovisionScene, HostileFilesFailWithBoundedMemory)
{
    // The braces are never closed and no motion section follows. The joints also share one name,
    // yet the expected result is corruption and not duplicates.
    std::string deep = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    for (int i = 0; i < 100000; ++i)
        deep += "JOINT j\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    std::string frames(kHandMade);
    // The third frame is cut off, so two lines of data stand against a claim of two billion.
    frames.replace(frames.find("Frames: 3"), 9, "Frames: 2000000000");
    frames = frames.substr(0, frames.find("2 92"));
    // Hierarchy lines give a child and then its parent. "A A" makes A its own parent, while "A B"
    // with "B A" closes a loop of two, so a walk up the parents would not end by itself.
    const std::string htrHead = "[Header]\nFileType htr\nDataType HTRS\nNumSegments 2\nNumFrames 2000000000\n"
                                "[SegmentNames&Hierarchy]\n";
    const struct
    {
        const char* what;
        std::string text;
        bool htr;
    } cases[] = {
        {"bvh: 100k nested joints", deep, false},
        {"bvh: Frames 2000000000 with two lines", frames, false},
        {"htr: self parent", htrHead + "A A\nB A\n[BasePosition]\nA 0 0 0 0 0 0 1\nB 0 0 0 0 0 0 1\n[A]\n", true},
        {"htr: two-cycle", htrHead + "A B\nB A\n[BasePosition]\nA 0 0 0 0 0 0 1\nB 0 0 0 0 0 0 1\n[A]\n", true},
    };
    for (const auto& c : cases)
    {
        // The cap is 64 << 20 bytes, or 64 MiB, and lasts until the end of this pass of the loop.
        vyxtest::CappedHooks cap(64u << 20);
        motiontest::TextSource src(c.text);
        ZVyxMotionImportSettings settings;
        // The caller asks for as many frames as the file claims, so this setting does not limit
        // what the reader tries to load.
        settings.mFrameCount = 2000000000;
        ZString report;
        EMotionImportResult result;
        if (c.htr)
        {
            ZVyxFileMotionAnalysisHtr f(false);
            ASSERT_TRUE(src.OpenIn(f));
            result = f.Import(mScene, "x.htr", settings, report);
        }
        else
        {
            ZVyxFileBiovision f(false);
            ASSERT_TRUE(src.OpenIn(f));
            result = f.Import(mScene, "x.bvh", settings, report);
        }
        EXPECT_EQ(result, kMotionImportCorrupted) << c.what;
        // No allocation may have been refused. Otherwise the import could have failed merely
        // because the cap stopped it, and not through its own checks.
        EXPECT_EQ(vyxtest::CappedHooks::sRefused, 0) << c.what;
    }
    // Every cut of the hand-made file fails or imports, cleanly.
    for (size_t cut = 0; cut < std::strlen(kHandMade); ++cut)
    {
        // Takes the first cut characters, from an empty file up to one that lacks only its last
        // character.
        motiontest::TextSource src(std::string(kHandMade, cut));
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f));
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 3;
        ZString report;
        // The result is ignored, because a cut near the end may still leave a complete file. What
        // counts is that the call returns, and that the shared scene can take the next import.
        f.Import(mScene, "cut.bvh", settings, report);
    }
}

// A root without position channels stands at its offset (no key would put it there).
TEST_F(BiovisionScene, RootWithoutPositionChannelsKeepsItsOffset)
{
    // The replaced text is exactly 70 characters long: 10 for "CHANNELS 6" and 10 for each of six
    // channel names with its space. The frame lines then lose their first three values, 7
    // characters each, so the data still matches the declared channels.
    std::string text(kHandMade);
    text.replace(text.find("CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation"), 70,
                 "CHANNELS 3 Zrotation Xrotation Yrotation");
    for (const char* line : {"0 90 0 ", "1 91 2 ", "2 92 4 "})
        text.erase(text.find(line), 7);
    motiontest::TextSource src(text);
    ZVyxFileBiovision f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ZVyxMotionImportSettings settings;
    settings.mFrameCount = 3;
    ZString report;
    ASSERT_EQ(f.Import(mScene, "still.bvh", settings, report), kMotionImportDone);
    const ZgeTVector t = Find("Hips")->GetDefaultLclTranslation();
    EXPECT_DOUBLE_EQ(t[0], 1.0);
    EXPECT_DOUBLE_EQ(t[1], 2.0);
    EXPECT_DOUBLE_EQ(t[2], 3.0);
}

// Position channels key the translation for any channel count and order, on the root and on a
// joint; the nodes follow an independent forward kinematics of the raw values at every frame.
TEST_F(BiovisionScene, PositionChannelsAreKeyedInAnyLayout)
{
    // Every frame is compared against the raw values, so no key may be reduced away.
    SetUseConstantKeyReducer(false);
    // The hips and chest strings are what follows the word CHANNELS, count first. A frame line
    // lists the hips' values and then the chest's: in "40 0 0 0" for the one-position root, 40 is
    // Yposition and the zeros are the chest's rotations.
    const struct
    {
        const char* what;
        const char* hips;
        const char* chest;
        const char* frames;
    } cases[] = {
        {"root: three positions only", "3 Xposition Yposition Zposition", "3 Zrotation Xrotation Yrotation",
         "4 5 6 0 0 0\n7 -8 9 10 20 30\n"},
        {"root: one position", "1 Yposition", "3 Zrotation Xrotation Yrotation", "40 0 0 0\n-2 0 90 0\n"},
        {"root: positions between rotations", "6 Zrotation Xposition Yrotation Yposition Xrotation Zposition",
         "3 Zrotation Xrotation Yrotation", "30 4 10 5 20 6 0 0 0\n-30 -4 0 50 0 60 10 20 30\n"},
        {"root: two positions after three rotations", "5 Zrotation Xrotation Yrotation Zposition Xposition",
         "3 Zrotation Xrotation Yrotation", "0 0 0 7 8 1 2 3\n10 0 90 -7 -8 4 5 6\n"},
        {"joint: positions and rotations", "6 Xposition Yposition Zposition Zrotation Xrotation Yrotation",
         "6 Zrotation Xrotation Yrotation Xposition Yposition Zposition",
         "1 2 3 0 0 0 0 0 0 5 6 7\n1 2 3 90 0 0 10 0 0 -5 16 0\n"},
        {"joint: one position, no rotation", "3 Zrotation Xrotation Yrotation", "1 Zposition",
         "0 0 0 12\n0 90 0 -12\n"},
    };
    for (const auto& c : cases)
    {
        std::string text = std::string("HIERARCHY\nROOT Hips\n{\nOFFSET 1 2 3\nCHANNELS ") + c.hips +
                           "\nJOINT Chest\n{\nOFFSET 0 10 0\nCHANNELS " + c.chest +
                           "\nEnd Site\n{\nOFFSET 0 5 0\n}\n}\n}\nMOTION\nFrames: 2\nFrame Time: 0.0333333\n" +
                           c.frames;
        // Every layout uses the same joint names, so each gets a new scene, which is destroyed at
        // the end of the pass.
        ZVyxScene* scene = mManager->CreateScene();
        motiontest::TextSource src(text);
        ZVyxFileBiovision f(false);
        ASSERT_TRUE(src.OpenIn(f)) << c.what;
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = 2;
        ZString report;
        ASSERT_EQ(f.Import(scene, "layout.bvh", settings, report), kMotionImportDone) << c.what;
        // A keyed root starts at the origin, an unkeyed one at its offset.
        const bool keyedRoot = std::strstr(c.hips, "position") != nullptr;
        // A single position channel is enough to count as keyed. With "1 Yposition" the default
        // translation is expected to be 0 on all axes, not 1 and 3 on X and Z.
        const ZgeTVector t = f.GetRoot()->mNode->GetDefaultLclTranslation();
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(t[a], keyedRoot ? 0.0 : a + 1.0) << c.what;
        // The hierarchy comes from the full text but the values from c.frames, through a separate
        // stream, so this part does not depend on where RawHierarchy stops.
        std::istringstream head(text);
        int frames = 0;
        const std::vector<motiontest::RawJoint> joints = motiontest::RawHierarchy(head, frames);
        std::istringstream lines(c.frames);
        for (int frame = 0; frame < 2; ++frame)
        {
            // One flat list per frame, joints in file order and each joint's channels in the order
            // it declares them, which is how RawPositions takes them.
            std::vector<double> values;
            for (const auto& j : joints)
                for (size_t k = 0; k < j.channels.size(); ++k)
                {
                    double v = 0.0;
                    lines >> v;
                    values.push_back(v);
                }
            const auto want = motiontest::RawPositions(joints, values);
            for (int i = 0; i < f.GetJointCount(); ++i)
            {
                // The test never sets a period from the file's rate. Sampling by
                // settings.mFramePeriod keeps the times in step with the keys that Import placed.
                const auto got = motiontest::GlobalPosition(f.GetJoint(i)->mNode, settings.mFramePeriod * frame);
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(got[a], want[i][a], 1e-4) << c.what << " frame " << frame << " joint " << i;
            }
        }
        mManager->DestroyScene(scene, true);
    }
}
