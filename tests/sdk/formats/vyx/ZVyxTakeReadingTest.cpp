// Reading takes from take files, the refusal of take file names that leave the scene's folder,
// the fallbacks of a missing take file, and the clean channel trees a read take gets.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/formats/vyx/ZVyxReader6Takes.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/MemoryVyx.h"
#include "tests/support/TempFiles.h"
#include "tests/sdk/formats/vyx/ReaderStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;
using vyxtest::AddKey;
using vyxtest::Seconds;

namespace
{

// A free channel whose curve runs linearly from (t0, v0) to (t1, v1).
ZFCurveNode* LinearChannel(const char* name, double t0, float v0, double t1, float v1)
{
    ZFCurveNode* node = ZFCurveNode::Create(name, static_cast<const char*>(nullptr));
    ZFCurve* curve = ZFCurve::Create();
    AddKey(curve, t0, v0);
    AddKey(curve, t1, v1);
    curve->KeySetInterpolation(0, vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_LINEAR);
    node->SetFCurve(curve);
    return node;
}

class TakeReadingTest : public vyxtest::TempFileTest
{
protected:
    void SetUp() override { mManager = ZVyxSdkManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // A scene with one node "Arm" under the root.
    ZVyxScene* NewScene(ZVyxNode** arm)
    {
        ZVyxScene* scene = mManager->CreateScene();
        *arm = mManager->CreateNode("Arm");
        scene->GetRootNode()->AddChild(*arm);
        return scene;
    }
    static ZFCurve* TX(ZVyxNode* node, const char* take)
    {
        if (!node->SetCurrentTakeNode(take)) return nullptr;
        ZFCurve* curve = node->GetCurrentTakeNode()->GetLclTranslationX();
        node->SetCurrentTakeNode(0);
        return curve;
    }
    // The "Arm" translation X keys of the take as (seconds, value) pairs, after a read.
    static std::string Keys(ZVyxNode* node, const char* take)
    {
        const ZFCurve* curve = TX(node, take);
        if (!curve) return "no take";
        std::string out;
        for (int k = 0; k < curve->KeyGetCount(); ++k)
            out += std::to_string(curve->KeyGetTime(k).GetSeconds()).substr(0, 4) + "=" +
                   std::to_string(curve->KeyGetValue(k)).substr(0, 4) + " ";
        return out;
    }
    // Writes the main file: takes with the given file names, stored inline when inline is set.
    // Each take "T<i>" animates "Arm" with keys (1, i) and (2, i + 1).
    void WriteMain(const std::string& path, const std::vector<std::string>& fileNames, bool inlineContent)
    {
        ZVyxNode* arm = nullptr;
        ZVyxScene* scene = NewScene(&arm);
        ZVyx f;
        ASSERT_TRUE(f.FileCreateByPath(path.c_str(), true, false, nullptr));
        f.FieldWriteBegin("Takes");
        f.FieldWriteBlockBegin();
        for (size_t i = 0; i < fileNames.size(); ++i)
        {
            const std::string name = "T" + std::to_string(i);
            ASSERT_TRUE(scene->CreateTake(name.c_str()));
            AddKey(TX(arm, name.c_str()), 1.0, float(i));
            AddKey(TX(arm, name.c_str()), 2.0, float(i + 1));
            f.FieldWriteBegin("Take");
            f.FieldWriteS(name.c_str());
            f.FieldWriteBlockBegin();
            f.FieldWriteNamedS("FileName", fileNames[i].c_str());
            if (inlineContent) ZVyxWriter6Takes(f, nullptr).WriteNodeTakes(scene->GetRootNode(), name.c_str());
            f.FieldWriteBlockEnd();
            f.FieldWriteEnd();
        }
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
    }
    // A take file holding "Arm" with the keys (1, value) and (3, value).
    void WriteTakeFile(const std::string& path, float value)
    {
        ZVyxNode* arm = nullptr;
        ZVyxScene* scene = NewScene(&arm);
        ASSERT_TRUE(scene->CreateTake("X"));
        AddKey(TX(arm, "X"), 1.0, value);
        AddKey(TX(arm, "X"), 3.0, value);
        ZVyx f;
        ASSERT_TRUE(f.FileCreateByPath(path.c_str(), true, false, nullptr));
        ZVyxWriter6Takes(f, nullptr).WriteNodeTakes(scene->GetRootNode(), "X");
        ASSERT_TRUE(f.FileClose());
    }
    // Reads every take "T<i>" of the file into a new scene; answers the reading result.
    bool Read(const std::string& path, int takes, ZVyxNode** arm, ZErrorStatus& status)
    {
        ZVyxScene* scene = NewScene(arm);
        std::vector<ZVyxTakeInfo> infos(static_cast<size_t>(takes));
        ZVyxTakeReadOptions options;
        for (int i = 0; i < takes; ++i)
        {
            infos[size_t(i)].mName = infos[size_t(i)].mSecondName = ("T" + std::to_string(i)).c_str();
            options.mTakes.Add(&infos[size_t(i)]);
        }
        ZVyx f;
        if (!f.FileOpenByPath(path.c_str(), false, true, nullptr)) return false;
        return ZVyxReader6Takes(f, *mManager, status, nullptr).ReadTakes(*scene, options);
    }

    ZVyxSdkManager* mManager = nullptr;
};
} // namespace

TEST_F(TakeReadingTest, InlineAndTakeFileFormsReadBackEqual)
{
    ASSERT_EQ(mkdir(PathOf("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(PathOf("b").c_str(), 0700), 0);
    WriteMain(PathOf("a/scene.vyx"), {"T0.tak"}, true);
    // The take file form: the main file names the take file and holds no content itself.
    WriteMain(PathOf("b/scene.vyx"), {"T0.tak"}, false);
    {
        // The content of take T0 of the inline file, as a take file.
        ZVyxNode* arm = nullptr;
        ZVyxScene* scene = NewScene(&arm);
        ASSERT_TRUE(scene->CreateTake("T0"));
        AddKey(TX(arm, "T0"), 1.0, 0.0f);
        AddKey(TX(arm, "T0"), 2.0, 1.0f);
        ZVyx f;
        ASSERT_TRUE(f.FileCreateByPath(PathOf("b/T0.tak").c_str(), true, false, nullptr));
        ZVyxWriter6Takes(f, nullptr).WriteNodeTakes(scene->GetRootNode(), "T0");
        ASSERT_TRUE(f.FileClose());
    }
    vyxtest::ReaderStatus statusA, statusB;
    ZVyxNode *armA = nullptr, *armB = nullptr;
    ASSERT_TRUE(Read(PathOf("a/scene.vyx"), 1, &armA, statusA));
    ASSERT_TRUE(Read(PathOf("b/scene.vyx"), 1, &armB, statusB));
    EXPECT_EQ(Keys(armA, "T0"), "1.00=0.00 2.00=1.00 ");
    EXPECT_EQ(Keys(armB, "T0"), Keys(armA, "T0"));
}

TEST_F(TakeReadingTest, TakeFileNamesOutsideTheFolderAreRefused)
{
    ASSERT_EQ(mkdir(PathOf("scenes").c_str(), 0700), 0);
    // A file one folder up that a climbing name would reach.
    WriteTakeFile(PathOf("x.tak"), 99.0f);
    WriteTakeFile(PathOf("scenes/T2.tak"), 5.0f);
    WriteMain(PathOf("scenes/scene.vyx"), {"../x.tak", PathOf("x.tak"), "T2.tak"}, true);
    vyxtest::ReaderStatus status;
    ZVyxNode* arm = nullptr;
    ASSERT_TRUE(Read(PathOf("scenes/scene.vyx"), 3, &arm, status));
    // The refused names fall back to the content stored in the main file.
    EXPECT_EQ(Keys(arm, "T0"), "1.00=0.00 2.00=1.00 ");
    EXPECT_EQ(Keys(arm, "T1"), "1.00=1.00 2.00=2.00 ");
    // A bare name beside the scene is read.
    EXPECT_EQ(Keys(arm, "T2"), "1.00=5.00 3.00=5.00 ");
}

TEST_F(TakeReadingTest, MissingTakeFileOfAVersion6FileReadsTheTakeBlock)
{
    WriteMain(PathOf("scene.vyx"), {"Missing.tak"}, true);
    vyxtest::ReaderStatus status;
    ZVyxNode* arm = nullptr;
    ASSERT_TRUE(Read(PathOf("scene.vyx"), 1, &arm, status));
    EXPECT_EQ(Keys(arm, "T0"), "1.00=0.00 2.00=1.00 ");
}

TEST_F(TakeReadingTest, MissingTakeFileOfAnOldFileFailsThatTakeOnly)
{
    WriteTakeFile(PathOf("there.tak"), 7.0f);
    for (const char* name : {"../x.tak", "/etc/passwd"})
    {
        SCOPED_TRACE(name);
        // An old text file (no header: version 1000) whose first take file is missing or refused.
        vyxtest::Spill(PathOf("old.vyx"), std::string("Takes:  {\n Take: \"T0\" {\n  FileName: \"") + name +
                                               "\"\n }\n Take: \"T1\" {\n  FileName: \"there.tak\"\n }\n}\n");
        vyxtest::ReaderStatus status;
        ZVyxNode* arm = nullptr;
        EXPECT_FALSE(Read(PathOf("old.vyx"), 2, &arm, status));
        EXPECT_EQ(status.GetErrorCode(), 3);
        EXPECT_EQ(Keys(arm, "T0"), "no take");
        EXPECT_EQ(Keys(arm, "T1"), "1.00=7.00 3.00=7.00 ");
    }
    // A bare name of a file that does not exist names the path it tried.
    vyxtest::Spill(PathOf("old.vyx"), "Takes:  {\n Take: \"T0\" {\n  FileName: \"gone.tak\"\n }\n}\n");
    vyxtest::ReaderStatus status;
    ZVyxNode* arm = nullptr;
    EXPECT_FALSE(Read(PathOf("old.vyx"), 1, &arm, status));
    EXPECT_EQ(status.GetErrorCode(), 3);
    EXPECT_NE(std::string(status.GetErrorText()).find("Unable to open file " + PathOf("gone.tak")), std::string::npos)
        << status.GetErrorText();
}

TEST_F(TakeReadingTest, ReadTakeHoldsNoLayerOrWarpOfTheDefaultTake)
{
    WriteMain(PathOf("scene.vyx"), {"T0.tak"}, true);
    ZVyxNode* arm = nullptr;
    ZVyxScene* scene = NewScene(&arm);
    // The default take's translation carries a layer and a time warp, which a new take node copies.
    ZFCurveNode* t = arm->GetDefaultTakeNode()->GetCurveNode()->FindByPath("Transform/T");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->CreateLayer(1), nullptr);
    ZFCurveNode* warp = LinearChannel("Warp", 0.0, 0.0f, 10.0, 20.0f);
    ASSERT_TRUE(t->SetTimeWarp(warp)); // the channel holds the warp's one reference

    ZVyxTakeInfo info;
    info.mName = info.mSecondName = "T0";
    ZVyxTakeReadOptions options;
    options.mTakes.Add(&info);
    ZVyx f;
    ASSERT_TRUE(f.FileOpenByPath(PathOf("scene.vyx").c_str(), false, true, nullptr));
    vyxtest::ReaderStatus status;
    ASSERT_TRUE(ZVyxReader6Takes(f, *mManager, status, nullptr).ReadTakes(*scene, options));
    ASSERT_TRUE(arm->SetCurrentTakeNode("T0"));
    ZFCurveNode* readT = arm->GetCurrentTakeNode()->GetCurveNode()->FindByPath("Transform/T");
    ASSERT_NE(readT, nullptr);
    EXPECT_EQ(readT->GetNextLayer(), nullptr);
    EXPECT_EQ(readT->GetTimeWarp(), nullptr);
    arm->SetCurrentTakeNode(0);
    EXPECT_EQ(Keys(arm, "T0"), "1.00=0.00 2.00=1.00 ");
    // The default take keeps its own.
    EXPECT_NE(t->GetNextLayer(), nullptr);
    EXPECT_EQ(t->GetTimeWarp(), warp);
}

TEST_F(TakeReadingTest, RekeyingThroughAWarpAndAPeriodThatDoesNotAdvance)
{
    const ZTime period = vyxplugins_200602_ZFCurve::GetLayerMergePeriod();
    ZFCurveNode* channel = LinearChannel("X", 0.0, 0.0f, 20.0, 20.0f);
    ZFCurve* curve = channel->GetFCurve();
    // Twice the speed: at t the channel is read at 2t.
    ZFCurveNode* warp = LinearChannel("Warp", 0.0, 0.0f, 10.0, 20.0f);
    warp->AddReference(); // the test's own, given back at the end
    channel->SetTimeWarp(warp);

    for (int64_t bad : {int64_t(0), int64_t(-5)})
    {
        vyxplugins_200602_ZFCurve::SetLayerMergePeriod(ZTime(bad));
        EXPECT_FALSE(ZVyxReader6Takes::RekeyThroughTimeWarp(channel, warp));
        EXPECT_FALSE(ZVyxReader6Takes::MergeChannelLayers(channel, warp));
        EXPECT_EQ(curve->KeyGetCount(), 2);
        EXPECT_EQ(channel->GetTimeWarp(), warp); // left as it was
    }
    // A span that would need more than the cap of samples is not baked either.
    vyxplugins_200602_ZFCurve::SetLayerMergePeriod(ZTime(1));
    EXPECT_FALSE(ZVyxReader6Takes::RekeyThroughTimeWarp(channel, warp));
    EXPECT_EQ(curve->KeyGetCount(), 2);

    vyxplugins_200602_ZFCurve::SetLayerMergePeriod(Seconds(1));
    EXPECT_TRUE(ZVyxReader6Takes::RekeyThroughTimeWarp(channel, warp));
    EXPECT_EQ(channel->GetTimeWarp(), nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 10); // 0 to 9 s, the stop itself gets no key
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_EQ(curve->KeyGetTime(k).Get(), Seconds(k).Get());
        EXPECT_NEAR(curve->KeyGetValue(k), 2.0 * k, 1e-3) << k;
    }
    vyxplugins_200602_ZFCurve::SetLayerMergePeriod(period);
    ZFCurveNode::ReleaseReference(warp);
    ZFCurveNode::ReleaseReference(channel);
}

TEST_F(TakeReadingTest, TimeWarpsOfATakeAreAttachedOrBaked)
{
    // A take whose "Arm" translation reads its X channel through warp 7 (twice the speed).
    ZFCurveNode* warp = LinearChannel("Warp", 0.0, 0.0f, 10.0, 20.0f);
    warp->AddReference();
    ZFCurveNode* transform = ZFCurveNode::Create("Transform", static_cast<const char*>(nullptr));
    ZFCurveNode* t = ZFCurveNode::Create("T", static_cast<const char*>(nullptr));
    ZFCurveNode* x = LinearChannel("X", 0.0, 0.0f, 20.0, 20.0f);
    t->Add(x);
    transform->Add(t);
    ASSERT_TRUE(x->SetTimeWarp(warp));
    {
        vyxplugins_200602_ZBaselib::ZSortedKeyValueSet ids(20);
        ids.Add(7, reinterpret_cast<uintptr_t>(warp));
        vyxplugins_200602_ZFCurve::SetTimeWarpRegistry(&ids);
        ZVyx f;
        ASSERT_TRUE(f.FileCreateByPath(PathOf("w.vyx").c_str(), true, false, nullptr));
        f.FieldWriteBegin("Takes");
        f.FieldWriteBlockBegin();
        f.FieldWriteBegin("Take");
        f.FieldWriteS("T0");
        f.FieldWriteBlockBegin();
        f.FieldWriteBegin("TimeWarps");
        f.FieldWriteBlockBegin();
        f.FieldWriteNamedI("Version", 100);
        f.FieldWriteBegin("TW");
        f.FieldWriteI(7);
        f.FieldWriteBlockBegin();
        warp->Store(f, false, true, true, "Channel", true, false);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBegin("Model");
        f.FieldWriteS("Model::Arm");
        f.FieldWriteBlockBegin();
        transform->Store(f, false, true, true, "Channel", true, false);
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
        vyxplugins_200602_ZFCurve::SetTimeWarpRegistry(nullptr);
        ASSERT_TRUE(f.FileClose());
    }
    ZFCurveNode::ReleaseReference(transform);
    ZFCurveNode::ReleaseReference(warp);

    const ZTime period = vyxplugins_200602_ZFCurve::GetLayerMergePeriod();
    vyxplugins_200602_ZFCurve::SetLayerMergePeriod(Seconds(1));
    for (bool bake : {false, true})
    {
        SCOPED_TRACE(bake ? "baked" : "attached");
        ZVyxNode* arm = nullptr;
        ZVyxScene* scene = NewScene(&arm);
        ZVyxTakeInfo info;
        info.mName = info.mSecondName = "T0";
        ZVyxTakeReadOptions options;
        options.mTakes.Add(&info);
        options.mBakeTimeWarps = bake;
        ZVyx f;
        ASSERT_TRUE(f.FileOpenByPath(PathOf("w.vyx").c_str(), false, true, nullptr));
        vyxtest::ReaderStatus status;
        ASSERT_TRUE(ZVyxReader6Takes(f, *mManager, status, nullptr).ReadTakes(*scene, options));
        EXPECT_EQ(vyxplugins_200602_ZFCurve::GetTimeWarpRegistry(), nullptr);
        ASSERT_TRUE(arm->SetCurrentTakeNode("T0"));
        ZFCurveNode* readT = arm->GetCurrentTakeNode()->GetCurveNode()->FindByPath("Transform/T");
        ASSERT_NE(readT, nullptr);
        const ZFCurve* readX = arm->GetCurrentTakeNode()->GetLclTranslationX();
        ASSERT_NE(readX, nullptr);
        if (!bake)
        {
            // The warp is attached to the vector channel and outlives the reading.
            ASSERT_NE(readT->GetTimeWarp(), nullptr);
            EXPECT_EQ(readT->GetTimeWarp()->GetFCurve()->KeyGetCount(), 2);
            EXPECT_EQ(readX->KeyGetCount(), 2);
        }
        else
        {
            EXPECT_EQ(readT->GetTimeWarp(), nullptr);
            ASSERT_EQ(readX->KeyGetCount(), 10);
            for (int k = 0; k < 10; ++k)
                EXPECT_NEAR(readX->KeyGetValue(k), 2.0 * k, 1e-3) << k;
        }
        arm->SetCurrentTakeNode(0);
    }
    vyxplugins_200602_ZFCurve::SetLayerMergePeriod(period);
}
