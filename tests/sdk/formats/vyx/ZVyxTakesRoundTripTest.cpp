// A scene with three takes of animated transforms, written by the VYX 6 writer and read back by
// the VYX 6 reader through its read options, in binary and ASCII.
#include "tests/support/SceneFixture.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxtest::AddKey;

namespace
{
const char* const kTakes[3] = {"Walk", "Run fast", "Idle"};
const char* const kNodes[3] = {"Hips", "Spine", "Head"};
const char* const kChannels[3] = {"T", "R", "S"};
const char* const kAxes[3] = {"X", "Y", "Z"};

// Builds, writes and looks up the scene that both tests compare. Written and read scenes share the
// manager of the base fixture, and the files go to a temporary folder of this class.
class TakesRoundTrip : public vyxtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mHome = std::make_unique<vyxtest::TempHome>();
    }
    void TearDown() override
    {
        // The folder goes last, the reverse of the order in SetUp.
        SceneFixture::TearDown();
        mHome.reset();
    }
    std::string PathOf(const char* name) const { return mHome->Path() + "/" + name; }

    // Finds a curve by making the take current on the node, fetching the curve and switching the
    // node back with 0. The answer is null when the node is null or has no such take, so callers
    // can pass the result of a failed FindChild and check only the curve.
    static ZFCurve* Curve(ZVyxNode* node, const char* take, int channel, int axis)
    {
        if (!node || !node->SetCurrentTakeNode(take)) return nullptr;
        ZFCurve* curve = node->GetCurrentTakeNode()->GetCurve("Transform", kChannels[channel], kAxes[axis]);
        node->SetCurrentTakeNode(0);
        return curve;
    }
    ZVyxScene* Build()
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* parent = scene->GetRootNode();
        for (const char* name : kNodes)
        {
            ZVyxNode* node = mManager->CreateNode(name);
            EXPECT_TRUE(parent->AddChild(node));
            // Each node becomes the parent of the next, giving the chain Hips, Spine, Head.
            // Lookups from the root therefore have to search below the direct children.
            parent = node;
        }
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_TRUE(scene->CreateTake(kTakes[t]));
            for (int n = 0; n < 3; ++n)
                for (int c = 0; c < 3; ++c)
                    for (int a = 0; a < 3; ++a)
                    {
                        ZFCurve* curve = Curve(scene->GetRootNode()->FindChild(kNodes[n], true), kTakes[t], c, a);
                        // Between two and four keys, so that neighbouring curves differ in length:
                        // "Idle", "Spine", R, X has 2 + (2 + 1 + 1 + 0) % 3 = 3.
                        const int keys = 2 + (t + n + c + a) % 3;
                        for (int k = 0; k < keys; ++k)
                            AddKey(curve, 0.25 * k + t, float(t * 100 + n * 10 + c * 3 + a + 0.5 * k));
                        // Only the first key is set here. Linear and cubic alternate by take and
                        // axis: X is cubic in "Walk" and linear in "Run fast".
                        curve->KeySetInterpolation(0, (t + a) % 2 ? vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_LINEAR
                                                                  : vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_CUBIC);
                    }
        }
        // The middle take is made current, so a reader that merely picked the first or last one
        // would be noticed.
        scene->SetCurrentTake("Run fast");
        return scene;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // here because the tests open the same path for reading next.
    void WriteFile(ZVyxScene* scene, const std::string& path, int mode)
    {
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(mode);
        ASSERT_TRUE(writer.FileCreate(path.c_str())) << writer.GetStatusText();
        ZStreamOptionsVyx options;
        ASSERT_TRUE(writer.Write(scene, &options)) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
    }

    std::unique_ptr<vyxtest::TempHome> mHome;
};
} // namespace

TEST_F(TakesRoundTrip, EveryCurveOfThreeTakesComesBackKeyForKey)
{
    for (int mode : {int(ZVyxWriterVyx6::eBinary), int(ZVyxWriterVyx6::eAscii)})
    {
        SCOPED_TRACE(mode == ZVyxWriterVyx6::eBinary ? "binary" : "ascii");
        ZVyxScene* written = Build();
        const std::string path = PathOf("takes.vyx");
        WriteFile(written, path, mode);
        // Taken before the reader opens the file, to be compared once the read options have been
        // gathered.
        const std::string bytes = vyxtest::Slurp(path);

        ZVyxReaderVyx6 reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str())) << reader.GetStatusText();
        // Binary files answer from their "Summary"; ASCII files have none and are scanned, which
        // leaves them as they were.
        auto* options = static_cast<ZStreamOptionsVyx*>(reader.GetReadOptions(true));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(vyxtest::Slurp(path), bytes);
        ASSERT_EQ(options->GetTakeInfoCount(), 3);
        EXPECT_STREQ(options->GetCurrentTakeName().Buffer(), "Run fast");
        ZVyxScene* read = mManager->CreateScene();
        ASSERT_TRUE(reader.Read(read, options)) << reader.GetStatusText();
        // The options are needed by Read, so they are destroyed only after it.
        options->Destroy();
        EXPECT_STREQ(read->GetCurrentTakeName(), "Run fast");
        EXPECT_EQ(read->GetTakeInfoCount(), 3);

        int curves = 0;
        for (const char* take : kTakes)
            for (const char* name : kNodes)
                for (int c = 0; c < 3; ++c)
                    for (int a = 0; a < 3; ++a)
                    {
                        SCOPED_TRACE(std::string(take) + " " + name + " " + kChannels[c] + kAxes[a]);
                        const ZFCurve* w = Curve(written->GetRootNode()->FindChild(name, true), take, c, a);
                        const ZFCurve* r = Curve(read->GetRootNode()->FindChild(name, true), take, c, a);
                        ASSERT_NE(w, nullptr);
                        ASSERT_NE(r, nullptr);
                        // Equal counts are required before the loop, because k indexes the keys of
                        // both curves.
                        ASSERT_EQ(r->KeyGetCount(), w->KeyGetCount());
                        for (int k = 0; k < w->KeyGetCount(); ++k)
                        {
                            // Times must match exactly, in ASCII too, while values and derivatives
                            // are compared with the small tolerance of EXPECT_FLOAT_EQ.
                            EXPECT_EQ(r->KeyGetTime(k).Get(), w->KeyGetTime(k).Get()) << k;
                            EXPECT_FLOAT_EQ(r->KeyGetValue(k), w->KeyGetValue(k)) << k;
                            EXPECT_EQ(r->KeyGetInterpolation(k), w->KeyGetInterpolation(k)) << k;
                            EXPECT_FLOAT_EQ(r->KeyGetRightDerivative(k), w->KeyGetRightDerivative(k)) << k;
                        }
                        ++curves;
                    }
        // 3 takes x 3 nodes x 3 channels x 3 axes.
        EXPECT_EQ(curves, 81);
    }
}

TEST_F(TakesRoundTrip, OnlySelectedTakesAreReadAndSceneInfoComesBack)
{
    ZVyxScene* written = Build();
    ZVyxSceneInfo* info = mManager->CreateSceneInfo();
    info->mTitle = "Three takes";
    ZVyxThumbnail* thumbnail = mManager->CreateThumbnail();
    thumbnail->SetSize(64);
    info->SetSceneThumbnail(thumbnail);
    // The scene info has to be attached before the file is written, or there would be no title or
    // thumbnail to find afterwards.
    written->SetSceneInfo(info);
    const std::string path = PathOf("select.vyx");
    WriteFile(written, path, ZVyxWriterVyx6::eBinary);

    ZVyxReaderVyx6 reader(mManager);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    auto* options = static_cast<ZStreamOptionsVyx*>(reader.GetReadOptions(false));
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->GetSceneInfo(), nullptr); // from the "Summary"
    EXPECT_STREQ(options->GetSceneInfo()->mTitle.Buffer(), "Three takes");
    // Index 1 relies on the takes being listed in the order Build created them. The flag must be
    // cleared before Read, which gets its choice of takes from these options.
    options->GetTakeInfo(1)->mSelected = 0; // "Run fast", the current take
    ZVyxScene* read = mManager->CreateScene();
    ASSERT_TRUE(reader.Read(read, options)) << reader.GetStatusText();
    options->Destroy();
    ZVyxNode* hips = read->GetRootNode()->FindChild("Hips", true);
    ASSERT_NE(hips, nullptr);
    EXPECT_TRUE(hips->SetCurrentTakeNode("Walk"));
    // A node refuses to switch to a take it does not have, which shows here that the deselected
    // take left nothing on "Hips".
    EXPECT_FALSE(hips->SetCurrentTakeNode("Run fast"));
    hips->SetCurrentTakeNode(0);
    // The current take was not read: the scene is left on "Default".
    EXPECT_STREQ(read->GetCurrentTakeName(), "Default");
    ASSERT_NE(read->GetSceneInfo(), nullptr);
    EXPECT_STREQ(read->GetSceneInfo()->mTitle.Buffer(), "Three takes");
    ASSERT_NE(read->GetSceneInfo()->GetSceneThumbnail(), nullptr);
    // For the size of 64 set above this is 64 x 64 x 3 bytes.
    EXPECT_EQ(read->GetSceneInfo()->GetSceneThumbnail()->GetSizeInBytes(), 12288);
}
