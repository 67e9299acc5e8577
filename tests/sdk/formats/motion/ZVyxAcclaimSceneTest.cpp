/*
 * Drives the Acclaim skeleton (ASF) and motion (AMC) readers and writers against a scene. An ASF
 * import creates the nodes and returns a ZVyxAsfScene, which the AMC import then needs to match
 * its bones to nodes, so the skeleton comes first and is destroyed by the test at the end. Small
 * texts held in memory check names, limits, takes and refusals. Sample files are compared with
 * positions computed apart from the importer, and a scene built here goes out to files and back,
 * joint by joint.
 */
#include "AsfRawReading.h"
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;
using motiontest::TextSource;

namespace
{
// Lengths are divided by the length unit and taken as inches, so 1 in this text is 2.54 / 0.5 =
// 5.08 cm. The bones form one chain, root, arm, hand, tip, with three, one and one rotation dofs
// below the root.
const char* kAsf = ":version 1.10\n"
                   ":name Hand\n"
                   ":units\n  mass 1.0\n  length 0.5\n  angle deg\n"
                   ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n"
                   ":bonedata\n"
                   "  begin\n    id 1\n    name arm\n    direction 0 1 0\n    length 5\n    axis 0 0 0 XYZ\n"
                   "    dof rx ry rz\n  end\n"
                   "  begin\n    id 2\n    name hand\n    direction 1 0 0\n    length 2\n    axis 0 0 90 XYZ\n"
                   "    dof rz\n    limits (-inf inf)\n  end\n"
                   "  begin\n    id 3\n    name tip\n    direction 1 0 0\n    length 0\n    axis 0 0 0 XYZ\n"
                   "    dof rx\n  end\n"
                   ":hierarchy\n  begin\n    root arm\n    arm hand\n    hand tip\n  end\n";

// Each line has as many values as the bone has dofs in kAsf: six for root, three for arm, one each
// for hand and tip.
const char* kAmc = ":FULLY-SPECIFIED\n:DEGREES\n"
                   "1\nroot 0 0 0 0 0 0\narm 10 0 0\nhand 5\ntip 1\n"
                   "2\nroot 1 0 0 0 0 0\narm 20 0 0\nhand 15\ntip 2\n";

class AcclaimScene : public motiontest::MotionSceneFixture
{
protected:
    // The text is served from memory, so the path is just a name here. A failed import is recorded
    // with EXPECT, as ASSERT cannot be used in a function that returns a value; callers have to
    // check for null and destroy the skeleton they get.
    ZVyxAsfScene* ImportAsf(const std::string& text, const ZVyxMotionImportSettings& settings)
    {
        TextSource src(text);
        ZVyxFileAcclaimAsf f(false);
        if (!src.OpenIn(f)) return nullptr;
        ZString report;
        ZVyxAsfScene* skeleton = nullptr;
        EXPECT_EQ(f.Import(mScene, "folder/hand.asf", settings, report, skeleton), kMotionImportDone)
            << report.Buffer();
        return skeleton;
    }
    // The header has to be read and applied before the import, since it fills in the settings that
    // Import works with. They are passed by reference so that the caller can read the frame period
    // afterwards. A text that cannot be opened counts as corrupted too.
    EMotionImportResult ImportAmc(const std::string& text, ZVyxAsfScene* skeleton, ZVyxMotionImportSettings& settings)
    {
        TextSource src(text);
        ZVyxFileAcclaimAmc f(false);
        if (!src.OpenIn(f)) return kMotionImportCorrupted;
        ZVyxAmcHeader header;
        if (!f.ReadHeader(header)) return kMotionImportCorrupted;
        ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
        return f.Import(mScene, "folder/wave.amc", skeleton, settings);
    }
};
} // namespace

TEST_F(AcclaimScene, SkeletonNodesLimitsAndTwoTakes)
{
    ZVyxMotionImportSettings settings;
    settings.mLimits = true;
    ZVyxAsfScene* skeleton = ImportAsf(kAsf, settings);
    ASSERT_NE(skeleton, nullptr);
    // The prefix comes from the :name line, "Hand", and not from the file name, which is in lower
    // case.
    ZVyxNode* reference = Find("Hand:reference");
    ZVyxNode* root = Find("root");
    ZVyxNode* arm = Find("arm");
    ZVyxNode* hand = Find("hand");
    ASSERT_TRUE(reference && root && arm && hand);
    EXPECT_EQ(root->GetParent(), reference);
    EXPECT_EQ(reference->GetParent(), mScene->GetRootNode());
    // Rest translation: the arm's 5 units at length unit 0.5 are 25.4 cm along Y.
    EXPECT_NEAR(hand->GetDefaultLclTranslation()[1], 25.4, 1e-5);
    // The tip has length 0: no end node; the hand (length 2 / 0.5 in) has none either, as it
    // has a child.
    EXPECT_EQ(Find("tip_End"), nullptr);
    EXPECT_EQ(Find("hand_End"), nullptr);
    // Limits: three rotation dofs lock the translation only; one rotation dof also the rotation.
    ZVyxLimitsAccessor armLimits(&arm->GetLimits());
    EXPECT_FALSE(armLimits.GetAuto(eLIMIT_TRANSLATION));
    EXPECT_TRUE(armLimits.GetAuto(eLIMIT_ROTATION));
    ZVyxLimitsAccessor handLimits(&hand->GetLimits());
    EXPECT_FALSE(handLimits.GetAuto(eLIMIT_ROTATION));
    // The file's range for rz is (-inf inf), which arrives as a maximum of 180. X has no dof and
    // stays at 0.
    EXPECT_DOUBLE_EQ(handLimits.GetMaximum(eLIMIT_ROTATION)[2], 180.0); // rz, the first rotation dof
    EXPECT_DOUBLE_EQ(handLimits.GetMaximum(eLIMIT_ROTATION)[0], 0.0);
    EXPECT_NEAR(GetAxisLength(hand), 2 / 0.5 * 2.54, 1e-9);

    // The same AMC twice: two takes, "wave" and "wave 1", each current in turn.
    for (const char* take : {"wave", "wave 1"})
    {
        // Fresh settings for each pass, so nothing the header or the import wrote in the first can
        // help the second.
        ZVyxMotionImportSettings amc;
        ASSERT_EQ(ImportAmc(kAmc, skeleton, amc), kMotionImportDone) << take;
        EXPECT_STREQ(mScene->GetCurrentTakeName(), take);
        // The scene's current take and the node's own current take are separate, and both have to
        // move to the new one, or the curves fetched below would be those of the earlier take.
        EXPECT_STREQ(arm->GetCurrentTakeNodeName(), take);
        ZFCurve* r[3];
        GetTransformCurves(hand, "R", r);
        ASSERT_NE(r[2], nullptr) << take;
        ASSERT_EQ(r[2]->KeyGetCount(), 2);
        // The hand's axis turns 90 about Z; its rz values add to it.
        EXPECT_NEAR(r[2]->KeyGetValue(0), 95.0, 1e-3);
        EXPECT_NEAR(r[2]->KeyGetValue(1), 105.0, 1e-3);
        // The AMC numbers its frames from 1, yet the first key stands at time 0: the second is
        // exactly one period in.
        EXPECT_EQ(r[2]->KeyGetTime(1), amc.mFramePeriod);
        GetTransformCurves(root, "T", r);
        ASSERT_NE(r[0], nullptr);
        // Frame 2 moves the root by 1 unit in X, which is 5.08 cm.
        EXPECT_NEAR(r[0]->KeyGetValue(1), 2.54 / 0.5, 1e-5);
    }
    // The array is filled with strings that the caller has to delete. Just the two expected names
    // are counted, so other takes in the scene do not matter.
    ZStringArray names(16);
    mScene->FillTakeNameArray(names);
    int found = 0;
    for (int i = 0; i < names.GetCount(); ++i)
        found += *names[i] == "wave" || *names[i] == "wave 1";
    ZStringArrayDeleteAll(names);
    EXPECT_EQ(found, 2);
    skeleton->Destroy();
}

TEST_F(AcclaimScene, AmcOntoRenamedNodesMakesNewOnes)
{
    ZVyxMotionImportSettings settings;
    ZVyxAsfScene* skeleton = ImportAsf(kAsf, settings);
    ASSERT_NE(skeleton, nullptr);
    // Nodes are looked up by name when the motion is read. With "hand" gone, the import makes a
    // new node of that name below arm and leaves the renamed one where it is.
    Find("hand")->SetName("palm", true);
    ZVyxMotionImportSettings amc;
    ASSERT_EQ(ImportAmc(kAmc, skeleton, amc), kMotionImportDone);
    ZVyxNode* hand = Find("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetParent(), Find("arm"));
    EXPECT_NE(Find("palm"), nullptr);
    skeleton->Destroy();
}

TEST_F(AcclaimScene, FailuresTable)
{
    ZVyxMotionImportSettings settings;
    ZVyxAsfScene* skeleton = ImportAsf(kAsf, settings);
    ASSERT_NE(skeleton, nullptr);
    struct Case
    {
        const char* what;
        // Import is called without ReadHeader in front, so it has to find both problems by itself.
        // The first text names a bone that kAsf does not have.
        std::string amc;
    } cases[] = {{"unknown bone", ":DEGREES\n1\nroot 0 0 0 0 0 0\nfoot 1 2 3\n"},
                 {"first-frame format", ":FORMAT FIRSTFRAME-INDEXED\n1\nroot 0 0 0 0 0 0\n"}};
    for (const Case& c : cases)
    {
        ZVyxMotionImportSettings amc;
        TextSource src(c.amc);
        ZVyxFileAcclaimAmc f(false);
        ASSERT_TRUE(src.OpenIn(f));
        EXPECT_EQ(f.Import(mScene, "bad.amc", skeleton, amc), kMotionImportCorrupted) << c.what;
    }
    // Both cases would have made a take called "bad", after the file name. A refused motion must
    // leave no such take behind.
    EXPECT_FALSE(mScene->HasTakeName(ZString("bad")));
    skeleton->Destroy();

    std::string dup = kAsf;
    // Swaps eight characters for eight, so that two bones are called arm; the hierarchy still
    // speaks of tip.
    dup.replace(dup.find("name tip"), 8, "name arm");
    TextSource src(dup);
    ZVyxFileAcclaimAsf f(false);
    ASSERT_TRUE(src.OpenIn(f));
    ZString report;
    ZVyxAsfScene* none = nullptr;
    // The report may say what it likes, but no skeleton is handed out on failure, so there is
    // nothing to destroy here.
    EXPECT_NE(f.Import(mScene, "hand.asf", settings, report, none), kMotionImportDone);
    EXPECT_EQ(none, nullptr);
}

class AcclaimSample : public motiontest::MotionSceneFixture, public ::testing::WithParamInterface<const char*>
{
};

// Joint positions of the imported nodes equal the ASF/AMC formulas computed independently.
TEST_P(AcclaimSample, NodesFollowTheFormulas)
{
    SetUseConstantKeyReducer(false);
    const std::string base = motiontest::SamplePath((std::string("asf_amc/") + GetParam()).c_str());
    MOTIONTEST_SKIP_WITHOUT(base + ".asf");
    const motiontest::RawSkeleton raw = motiontest::ReadRawAsf(base + ".asf");
    const std::vector<motiontest::RawFrame> frames = motiontest::ReadRawAmc(base + ".amc");
    // Empty readings would let the comparison below pass without checking a thing, and the last
    // frame's index would be -1.
    ASSERT_FALSE(raw.order.empty());
    ASSERT_FALSE(frames.empty());

    ZVyxMotionImportSettings settings;
    ZVyxFileAcclaimAsf asf(false);
    ASSERT_TRUE(asf.Open((base + ".asf").c_str(), "r"));
    ZString report;
    ZVyxAsfScene* skeleton = nullptr;
    ASSERT_EQ(asf.Import(mScene, (base + ".asf").c_str(), settings, report, skeleton), kMotionImportDone);
    ZVyxFileAcclaimAmc amc(false);
    ASSERT_TRUE(amc.Open((base + ".amc").c_str(), "r"));
    ZVyxAmcHeader header;
    ASSERT_TRUE(amc.ReadHeader(header));
    // The settings that went through the ASF import carry on into the AMC import. The frame count
    // from the header has to equal the count read independently, because the loop below uses one
    // to index the other.
    ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
    ASSERT_EQ(settings.mFrameCount, static_cast<int>(frames.size()));
    ASSERT_EQ(amc.Import(mScene, (base + ".amc").c_str(), skeleton, settings), kMotionImportDone);

    // Turns file units into centimetres: with a length unit of 0.45, 1 in the file is 2.54 / 0.45
    // = 5.644 cm.
    const double cm = 2.54 / skeleton->mLengthUnit;
    // The first frame, one a third of the way in and the last. A very short motion may repeat one,
    // which does no harm.
    for (int j : {0, settings.mFrameCount / 3, settings.mFrameCount - 1})
    {
        const auto want = motiontest::RawStarts(raw, frames[j]);
        const ZTime time = settings.mStart + settings.mFramePeriod * j;
        for (const auto& [name, start] : want)
        {
            ZVyxNode* node = Find(name.c_str());
            if (!node) continue; // collapsed: a bone without dofs has no node
            const auto got = motiontest::GlobalPosition(node, time);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[a], start[a] * cm, 1e-3) << GetParam() << " frame " << j << " " << name;
        }
    }
    skeleton->Destroy();
}

// Each name stands for a pair of files, name.asf and name.amc, in the asf_amc samples.
INSTANTIATE_TEST_SUITE_P(Samples, AcclaimSample, ::testing::Values("backflip", "pirouette"));

namespace
{
// A node with a take "anim" of three frames: translation and rotation keys as given per frame.
ZVyxNode* AnimatedNode(ZVyxSdkManager* manager, ZVyxNode* parent, const char* name, const ZgeTVector& t,
                       const std::vector<std::array<double, 6>>& frames)
{
    ZVyxNode* node = manager->CreateNode(name);
    parent->AddChild(node);
    node->SetDefaultLclTranslation(t);
    // The take has to be current before the curves are fetched, so that the keys land in "anim".
    UseTakeNode(node, "anim");
    ZFCurve* c[6];
    GetTransformCurves(node, "T", c);
    // Slots 0 to 2 are translation and 3 to 5 rotation, the order of the six numbers in a frame.
    // The keys hold the whole local translation and not a distance from the default, which is why
    // Spine repeats its 10 in every frame.
    GetTransformCurves(node, "R", c + 3);
    // Frames are the outer loop, so each curve receives its keys in rising time, as appending
    // needs.
    for (size_t f = 0; f < frames.size(); ++f)
        for (int k = 0; k < 6; ++k)
            c[k]->KeyAppendFast(MotionFramePeriod(30.0) * static_cast<int64_t>(f), static_cast<float>(frames[f][k]));
    return node;
}
} // namespace

// Scene -> ASF/AMC -> scene: every joint, also below a node whose children start at different
// places (Dummy bones), stands where it stood; the ASF header is the format's.
TEST_F(AcclaimScene, RoundTripThroughFiles)
{
    SetUseConstantKeyReducer(false);
    vyxtest::TempHome home;
    const std::string asfPath = home.Path() + "/out.asf", amcPath = home.Path() + "/out.amc";
    ZVyxNode* hips = AnimatedNode(mManager, mScene->GetRootNode(), "Hips", ZgeTVector(0, 0, 0, 0),
                                  {{1, 90, 2, 0, 0, 0}, {2, 91, 3, 10, 20, 5}, {3, 92, 5, -15, 40, 30}});
    ZVyxNode* spine = AnimatedNode(mManager, hips, "Spine", ZgeTVector(0, 10, 0, 0),
                                   {{0, 10, 0, 5, 0, 0}, {0, 10, 0, 25, -10, 3}, {0, 10, 0, 45, 10, -20}});
    ZVyxNode* armL = AnimatedNode(mManager, spine, "ArmL", ZgeTVector(5, 2, 0, 0),
                                  {{5, 2, 0, 0, 0, 10}, {5, 2, 0, 0, 30, 20}, {5, 2, 0, 60, 0, 0}});
    ZVyxNode* armR = AnimatedNode(mManager, spine, "ArmR", ZgeTVector(-5, 2, 0, 0),
                                  {{-5, 2, 0, 0, 0, -10}, {-5, 2, 0, 10, 0, -30}, {-5, 2, 0, 0, 80, 0}});
    ZVyxNode* handL = mManager->CreateNode("HandL");
    armL->AddChild(handL);
    handL->SetDefaultLclTranslation(ZgeTVector(10, 0, 0, 0));
    ZVyxNode* handR = mManager->CreateNode("HandR");
    armR->AddChild(handR);
    handR->SetDefaultLclTranslation(ZgeTVector(-4, 3, 0, 0));

    const ZTime period = MotionFramePeriod(30.0);
    // Indexed by frame, then node, then axis. The positions are taken before the export, and the
    // node order here has to match the list of names used after the import.
    std::vector<std::vector<std::array<double, 3>>> before;
    ZVyxNode* originals[] = {hips, spine, armL, armR, handL, handR};
    for (int f = 0; f < 3; ++f)
    {
        before.emplace_back();
        for (ZVyxNode* n : originals)
            before.back().push_back(motiontest::GlobalPosition(n, period * f));
    }

    // Count, rate and period are set by hand and have to agree: three frames, a thirtieth of a
    // second apart.
    ZVyxMotionExportSettings out;
    out.mFrameCount = 3;
    out.mFrameRate = 30.0;
    out.mFramePeriod = period;
    ZVyxAsfScene* written = nullptr;
    {
        ZVyxFileAcclaimAsf asf(false);
        ASSERT_TRUE(asf.Open(asfPath.c_str(), "w"));
        ZString message;
        ASSERT_EQ(asf.Export(hips, out, message, written), kMotionExportDone) << message.Buffer();
        ASSERT_TRUE(asf.Close());
        ZVyxFileAcclaimAmc amc(false);
        ASSERT_TRUE(amc.Open(amcPath.c_str(), "w"));
        ASSERT_TRUE(amc.Export(hips, written, out));
        ASSERT_TRUE(amc.Close());
    }
    ASSERT_NE(written, nullptr);
    // The AMC export reads this skeleton to know its bones, so it can go only after both files are
    // written.
    written->Destroy();
    const std::string asfText = motiontest::ReadWholeFile(asfPath);
    EXPECT_EQ(asfText.substr(0, asfText.find(":bonedata")),
              ":version 1.10\n:name ASF\n:units\n  mass 1\n  length 1\n  angle deg\n:documentation\n"
              "  ASF file generated by Veltrix\n:root\n  axis xyz\n  order  tx ty tz rx ry rz\n"
              "  position 0 0 0\n  orientation 0 0 0\n");
    // ArmL and ArmR start at (5, 2, 0) and (-5, 2, 0) below Spine. One bone has one end, so the
    // file needs extra bones to reach both places.
    EXPECT_NE(asfText.find("name ArmLDummy"), std::string::npos) << asfText;
    EXPECT_EQ(asfText.find("HandL"), std::string::npos) << asfText; // a still leaf goes

    // Into a scene of its own.
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    ZVyxScene* scene = manager->CreateScene();
    // Find and the import calls work on the fixture's members, so the second scene is put there
    // and the first manager is kept in the local variable.
    std::swap(manager, mManager);
    std::swap(scene, mScene);
    ZVyxMotionImportSettings in;
    ZVyxAsfScene* skeleton = nullptr;
    {
        ZVyxFileAcclaimAsf asf(false);
        ASSERT_TRUE(asf.Open(asfPath.c_str(), "r"));
        ZString report;
        ASSERT_EQ(asf.Import(mScene, asfPath.c_str(), in, report, skeleton), kMotionImportDone);
        ZVyxFileAcclaimAmc amc(false);
        ASSERT_TRUE(amc.Open(amcPath.c_str(), "r"));
        ZVyxAmcHeader header;
        ASSERT_TRUE(amc.ReadHeader(header));
        ZVyxFileAcclaimAmc::ApplyHeader(header, in);
        EXPECT_EQ(in.mFrameCount, 3);
        ASSERT_EQ(amc.Import(mScene, amcPath.c_str(), skeleton, in), kMotionImportDone);
    }
    // In the order of the original nodes: Hips comes back as root, and the two still hands come
    // back as the end nodes of the arm bones, since each arm's length and direction lead to its
    // hand.
    const char* names[] = {"root", "Spine", "ArmL", "ArmR", "ArmL_End", "ArmR_End"};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 6; ++i)
        {
            ZVyxNode* node = Find(names[i]);
            ASSERT_NE(node, nullptr) << names[i];
            const auto p = motiontest::GlobalPosition(node, in.mStart + in.mFramePeriod * f);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(p[a], before[f][i][a], 1e-3) << names[i] << " frame " << f;
        }
    skeleton->Destroy();
    // Gives the fixture its first manager back, which leaves the second one in the local variable
    // to be destroyed.
    std::swap(manager, mManager);
    manager->Destroy();
}
