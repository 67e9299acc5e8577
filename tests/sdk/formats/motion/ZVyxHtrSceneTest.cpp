/*
 * Imports HTR files into a scene and checks what arrives there: the node tree, the keys, the
 * global positions and the rest pose. The fixture feeds hand-made text or the public sample to the
 * file class, with the frame count and period passed in through the import settings. The setting
 * for rotation offsets is written to the settings file before the file object is built, and tests
 * that try both values start from a new manager and scene each time. The last test also sends the
 * rest pose through a VYX 6 file and back.
 */
#include "HtrHandMade.h"
#include "HtrRawReading.h"
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using motiontest::TextSource;

namespace
{
// Inches at scale 2: lengths in the file times 1.27 are centimetres.
const std::string kHtrSceneHandMade = motiontest::HtrHeader("CalibrationUnits in\nScaleFactor 2\n") + motiontest::kHtrBody;

// Adds to the scene fixture a temporary home, the minimising setting and an import from text.
class HtrScene : public motiontest::MotionSceneFixture
{
protected:
    // Call it before building the file object that should see the value. The ASSERT leaves this
    // helper only, so a failed write marks the test as failed but does not stop it.
    void SetMinimize(const char* value)
    {
        ZIniFile settings("@Application.txt", false);
        ASSERT_TRUE(settings.SetValue("MotionImportHTR", "MinimizeRotationOffset", value, nullptr));
    }
    // The path given to Import is just a name: the content comes from the text, while the take is
    // called "run" after the file name. A text that can't be opened is also answered as corrupted,
    // and the report is dropped.
    EMotionImportResult ImportText(const std::string& text, ZVyxMotionImportSettings& settings)
    {
        TextSource src(text);
        ZVyxFileMotionAnalysisHtr f(false);
        if (!src.OpenIn(f)) return kMotionImportCorrupted;
        ZString report;
        return f.Import(mScene, "takes/run.htr", settings, report);
    }
    vyxtest::TempHome mHome;
};

// Matches the hand-made body, which has two frames at 30 per second.
ZVyxMotionImportSettings TwoFrames()
{
    ZVyxMotionImportSettings s;
    s.mFrameCount = 2;
    s.mFramePeriod = MotionFramePeriod(30.0);
    return s;
}
} // namespace

TEST_F(HtrScene, HandMadeFileBothWaysOfMinimizing)
{
    for (const char* minimize : {"No", "Yes"})
    {
        SetMinimize(minimize);
        // Destroying the manager also ends the old scene, so both pointers are replaced before
        // use. A new scene keeps Find from meeting nodes of the earlier round.
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        ZVyxMotionImportSettings settings = TwoFrames();
        ASSERT_EQ(ImportText(kHtrSceneHandMade, settings), kMotionImportDone) << minimize;
        const bool on = std::string(minimize) == "Yes";

        ZVyxNode* reference = Find("HTR:reference");
        ASSERT_NE(reference, nullptr);
        ZVyxNode* hip = Find("Hip");
        ZVyxNode* leg = Find("Leg");
        ZVyxNode* end = Find("Leg_End");
        // Stops here if a node is missing, because the lines below use all three pointers.
        ASSERT_TRUE(hip && leg && end);
        EXPECT_EQ(hip->GetParent(), reference);
        EXPECT_EQ(leg->GetParent(), hip);
        EXPECT_EQ(end->GetParent(), leg);
        EXPECT_EQ(Find("Hip_End"), nullptr); // Hip has a child segment
        EXPECT_STREQ(mScene->GetCurrentTakeName(), "run");

        // Units and scale: base (10, 20, 30) in at scale 2, plus frame 1's (1, 2, 3).
        ZFCurve* t[3];
        GetTransformCurves(hip, "T", t);
        // Base 10 plus frame value 1 is 11 inches; at scale 2 that is 11 * 1.27 = 13.97 cm. The
        // next line does the same for Z in the second frame: (30 + 6) * 1.27 = 45.72.
        EXPECT_NEAR(t[0]->KeyGetValue(0), 11 * 1.27, 1e-4);
        EXPECT_NEAR(t[2]->KeyGetValue(1), 36 * 1.27, 1e-4);
        // Base rotation 90 about X: kept in the keys, or measured from the rest orientation.
        ZFCurve* r[3];
        GetTransformCurves(leg, "R", r);
        ASSERT_EQ(r[0]->KeyGetCount(), 2);
        // With minimising on, the 90 degrees of the base move into the rest orientation and the
        // keys hold just the frame's own 0 and 5 degrees. With it off they hold 90 and 95.
        EXPECT_NEAR(r[0]->KeyGetValue(0), on ? 0.0 : 90.0, 1e-4) << minimize;
        EXPECT_NEAR(r[0]->KeyGetValue(1), on ? 5.0 : 95.0, 1e-4) << minimize;
        EXPECT_DOUBLE_EQ(GetAxisLength(leg), 400 * 1.27);
        EXPECT_DOUBLE_EQ(GetAxisLength(end), 0.0);

        // Either way the joints stand where the file puts them; the end node sits at the bone
        // length along the bone axis (Y), turned by the leg's 90 degrees about X.
        const auto p = motiontest::GlobalPosition(end, ZTime(0));
        // The leg starts 50 below the hip, so Y is 22 - 50 = -28. Its bone of 400 along Y is
        // turned to point along Z, giving 33 + 400 = 433. Times 1.27 that is -35.56 and 549.91 cm.
        EXPECT_NEAR(p[0], 11 * 1.27, 1e-3) << minimize;
        EXPECT_NEAR(p[1], (22 - 50) * 1.27, 1e-3) << minimize;
        EXPECT_NEAR(p[2], 33 * 1.27 + 400 * 1.27, 1e-3) << minimize;
        const auto q = motiontest::GlobalPosition(leg, settings.mFramePeriod);
        // In the second frame the hip is turned 10 degrees about Z, which swings the leg's offset
        // (0, -50, 0) to (50 sin 10, -50 cos 10), about (8.68, -49.24). Added to the hip's 12 and
        // 24, this gives about 26.27 and -32.06 cm.
        EXPECT_NEAR(q[0], 12 * 1.27 + 50 * 1.27 * std::sin(10 * M_PI / 180), 1e-3) << minimize;
        EXPECT_NEAR(q[1], 24 * 1.27 - 50 * 1.27 * std::cos(10 * M_PI / 180), 1e-3) << minimize;
    }
}

TEST_F(HtrScene, FailuresTable)
{
    SetMinimize("No"); // so that nothing but the checks themselves stops a read
    std::string twoRoots = kHtrSceneHandMade;
    // Nobody is not a segment, so the leg no longer hangs from the hip and the file has a second
    // root.
    twoRoots.replace(twoRoots.find("Leg Hip"), 7, "Leg Nobody");
    std::string repeated = kHtrSceneHandMade;
    repeated.replace(repeated.find("[Leg]"), 5, "[Hip]");
    std::string wrongBase = kHtrSceneHandMade;
    // The search includes the numbers to hit the base position line and not the hierarchy line,
    // which also starts with Leg. Just the three letters of the name are replaced.
    wrongBase.replace(wrongBase.find("Leg 0 -50"), 3, "Arm");
    std::string deep = "[Header]\nFileType htr\nDataType HTRS\nNumSegments 1100\nNumFrames 0\n"
                       "[SegmentNames&Hierarchy]\n";
    // Each segment is the child of the one before it, which makes a single chain of 1100 with S0
    // as its root.
    for (int i = 0; i < 1100; ++i)
        deep += "S" + std::to_string(i) + " " + (i ? "S" + std::to_string(i - 1) : std::string("GLOBAL")) + "\n";
    deep += "[BasePosition]\n";
    for (int i = 0; i < 1100; ++i)
        deep += "S" + std::to_string(i) + " 0 1 0 0 0 0 1\n";
    struct Case
    {
        const char* what;
        // The last case cuts the text before the first frame section. ReadSkeleton alone accepts
        // such a file, but an import has to refuse it.
        std::string text;
    } cases[] = {{"two roots", twoRoots},
                 {"a segment's frames twice", repeated},
                 {"base name differs", wrongBase},
                 {"chain deeper than the limit", deep},
                 {"skeleton without frames", kHtrSceneHandMade.substr(0, kHtrSceneHandMade.find("[Hip]"))}};
    for (const Case& c : cases)
    {
        // New for each case, since Import takes the settings by reference and may change them.
        ZVyxMotionImportSettings settings = TwoFrames();
        EXPECT_EQ(ImportText(c.text, settings), kMotionImportCorrupted) << c.what;
    }
}

// Key counts equal the frame count; segment positions equal an independent forward kinematics
// of the raw file, with and without the rotation offsets minimised.
TEST_F(HtrScene, SampleNodesFollowTheRawFile)
{
    // The reducer would drop keys from flat channels, and the test below expects exactly one key
    // per frame.
    SetUseConstantKeyReducer(false);
    const std::string path = motiontest::SamplePath("htr/egnaro_skel_anim.htr");
    MOTIONTEST_SKIP_WITHOUT(path);
    motiontest::RawHtr raw;
    ASSERT_TRUE(motiontest::ReadRawHtr(path, raw)) << path;
    for (const char* minimize : {"Yes", "No"})
    {
        SetMinimize(minimize);
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        ZVyxFileMotionAnalysisHtr f(false);
        ASSERT_TRUE(f.Open(path.c_str(), "r"));
        // Read ahead of the import because the settings need the frame count and rate. Import then
        // carries on with the same open file.
        ASSERT_TRUE(f.ReadHeader());
        ZVyxMotionImportSettings settings;
        settings.mFrameCount = f.GetFrameCount();
        settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
        ZString report;
        ASSERT_EQ(f.Import(mScene, path.c_str(), settings, report), kMotionImportDone) << report.Buffer();
        ASSERT_EQ(settings.mFrameCount, raw.frames);
        for (int j : {0, 1, raw.frames / 2, raw.frames - 1})
        {
            const motiontest::GlobalTable want = motiontest::RawHtrGlobal(raw, j);
            const ZTime time = settings.mFramePeriod * j;
            for (int i = 0; i < f.GetSegmentCount(); ++i)
            {
                // The segment leads to the node made for it, so the file object has to stay alive
                // while the positions are compared.
                ZVyxHtrSegment* s = f.GetSegment(i);
                ASSERT_EQ(s->mCurves[0]->KeyGetCount(), raw.frames);
                const auto got = motiontest::GlobalPosition(s->mNode, time);
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(got[a] * 10.0, want.at(s->mName).second[a], 1e-3)
                        << minimize << " " << s->mName << " frame " << j;
            }
        }
    }
}

// The rest pose: one local entry per segment with its base position (centimetres), named after
// the node the skeleton hangs from.
TEST_F(HtrScene, RestPoseHoldsEveryBasePosition)
{
    ZVyxMotionImportSettings settings = TwoFrames();
    ASSERT_EQ(ImportText(kHtrSceneHandMade, settings), kMotionImportDone);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    ZVyxPose* pose = mScene->GetPose(0);
    EXPECT_STREQ(pose->GetName(), "Pose::HTR:reference_RESTPOSE");
    EXPECT_TRUE(pose->IsRestPose());
    // One entry for each segment of the file: neither the reference node nor Leg_End is part of
    // the pose.
    ASSERT_EQ(pose->GetCount(), 2);
    // Hip: (10, 20, 30) inches at scale 2, no turn. Leg: (0, -50, 0), 90 degrees about X.
    const double hip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 12.7, 25.4, 38.1, 1};
    // The offset is -50 * 1.27 = -63.5 cm in Y. Rows 1 and 2 are the turn of 90 degrees about X,
    // which takes Y to Z and Z to -Y.
    const double leg[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, -63.5, 0, 1};
    const char* names[2] = {"Hip", "Leg"};
    const double* expected[2] = {hip, leg};
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_STREQ(pose->GetNodeName(e), names[e]);
        // Entries know their node by name alone, so the pointer is null even though the scene has
        // a node of that name.
        EXPECT_EQ(pose->GetNode(e), nullptr);
        EXPECT_TRUE(pose->IsLocalMatrix(e));
        const double* m = pose->GetMatrix(e).GetConstData();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[e][i], 1e-9) << names[e] << " [" << i << "]";
    }

    // Without the reference node the pose takes the scene root's name.
    mManager->Destroy();
    mManager = ZVyxSdkManager::Create();
    mScene = mManager->CreateScene();
    // Starts over from fresh settings, as the first import had this object in its hands.
    settings = TwoFrames();
    settings.mCreateReferenceNode = false;
    ASSERT_EQ(ImportText(kHtrSceneHandMade, settings), kMotionImportDone);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_EQ(std::string(mScene->GetPose(0)->GetName()),
              "Pose::" + std::string(mScene->GetRootNode()->GetNameWithoutPrefix().Buffer()) + "_RESTPOSE");
}

// The rest pose survives a VYX 6 file, entry for entry (its bare node names gain "Model::").
TEST_F(HtrScene, RestPoseSurvivesAVyx6File)
{
    ZVyxMotionImportSettings settings = TwoFrames();
    ASSERT_EQ(ImportText(kHtrSceneHandMade, settings), kMotionImportDone);
    ASSERT_EQ(mScene->GetPoseCount(), 1);
    ZVyxPose* written = mScene->GetPose(0);
    const std::string path = mHome.Path() + "/rest.vyx";
    ZStreamOptionsVyx options;
    {
        ZVyxWriterVyx6 writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(mScene, &options)) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
    }
    // A second scene under the same manager, so the pose that was written stays available for
    // comparison.
    ZVyxScene* scene = mManager->CreateScene();
    ZVyxReaderVyx6 reader(mManager);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(scene, &options)) << reader.GetStatusText();
    ASSERT_EQ(scene->GetPoseCount(), 1);
    ZVyxPose* read = scene->GetPose(0);
    EXPECT_STREQ(read->GetName(), "Pose::HTR:reference_RESTPOSE");
    EXPECT_TRUE(read->IsRestPose());
    // Checked before the loop, which uses the written count to index both poses.
    ASSERT_EQ(read->GetCount(), written->GetCount());
    for (int e = 0; e < written->GetCount(); ++e)
    {
        EXPECT_EQ(std::string(read->GetNodeName(e)), "Model::" + std::string(written->GetNodeName(e)));
        EXPECT_EQ(read->IsLocalMatrix(e), written->IsLocalMatrix(e));
        // Compared for exact equality: the file has to keep the matrix values without any
        // rounding.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(read->GetMatrix(e).GetConstData()[i], written->GetMatrix(e).GetConstData()[i]);
    }
}
