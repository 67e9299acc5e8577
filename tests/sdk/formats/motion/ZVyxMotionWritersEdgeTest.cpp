// Every motion writer on scenes at its edges: nothing to write, no single root, and cameras and
// lights whose post-rotation turns the file's view axis onto the node.
#include "SampledMotionFixture.h"
#include "sdk/formats/motion/ZVyxFileAscension.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileRollcrestMov.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using motiontest::Options;

class MotionWritersEdge : public motiontest::SampledMotionFixture
{
protected:
    // Writes the scene to path with three frames at 30 per second; the write's and close's answer.
    bool WriteEdgeFile(ZVyxWriter& writer, const std::string& path, bool fromGlobal)
    {
        if (!writer.FileCreate(path.c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(3);
        if (fromGlobal) options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 1);
        const bool wrote = writer.Write(mScene, options.get());
        return writer.FileClose() && wrote;
    }
    // Reads path with the reader's own options (left in options) into a new scene; null, with the
    // failure noted, when the file is not opened or not read.
    ZVyxScene* ReadBack(ZVyxReader& reader, const std::string& path, Options& options)
    {
        ZVyxScene* back = mManager->CreateScene();
        if (!reader.FileOpen(path.c_str()))
        {
            ADD_FAILURE() << "not opened: " << path;
            return nullptr;
        }
        options = Options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        const bool read = options && reader.Read(back, options.get());
        if (!read) ADD_FAILURE() << reader.GetStatusText();
        reader.FileClose();
        return read ? back : nullptr;
    }
};

struct EdgeWriterRow
{
    const char* extension;
    std::function<ZVyxWriter*(ZVyxSdkManager*)> make;
    const char* noRoot; // the refusal of a scene without a single root, or null when it writes
    bool markers;       // refuses a scene without a flagged marker
    bool blanks;        // refuses names holding a blank
};

const char kNoMarker[] = "No marker to write: flag the nodes to write as markers for export.";

const EdgeWriterRow kEdgeWriterRows[] = {
    {"bvh", [](ZVyxSdkManager* m) { return new ZVyxWriterBiovision(m); }, "Can not find root node.", false, true},
    {"htr", [](ZVyxSdkManager* m) { return new ZVyxWriterMotionAnalysisHtr(m); }, "Can not find root node.", false,
     true},
    {"asf", [](ZVyxSdkManager* m) { return new ZVyxWriterAcclaimAsf(m); }, "Scene must have a single root node.",
     false, true},
    {"amc", [](ZVyxSdkManager* m) { return new ZVyxWriterAcclaimAmc(m); }, "Scene must have a single root node.",
     false, false},
    {"brd", [](ZVyxSdkManager* m) { return new ZVyxWriterAscension(m); }, nullptr, false, false},
    {"vpm", [](ZVyxSdkManager* m) { return new ZVyxWriterPuppeteer(m); }, nullptr, false, true},
    {"mov", [](ZVyxSdkManager* m) { return new ZVyxWriterRollcrestMov(m); }, nullptr, false, false},
    {"trc", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "trc"); }, nullptr, true, false},
    {"c3d", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "c3d"); }, nullptr, true, false},
    {"aoa", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "aoa"); }, nullptr, true, false},
    {"mcd", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "mcd"); }, nullptr, true, false},
};

// A scene of its root alone, and one of two unflagged nodes at the top: the skeleton writers
// refuse both with their reason and leave the target as it was; the sampled ones find no node to
// sample and end cleanly either way (the sanitizer tree checks what they hand to the C library).
TEST_F(MotionWritersEdge, EveryWriterEndsCleanlyOnASceneWithNothingToSample)
{
    for (int scene = 0; scene < 2; ++scene)
    {
        if (scene == 1)
            for (const char* name : {"Left", "Right"})
                mScene->GetRootNode()->AddChild(mManager->CreateNode(name));
        for (const EdgeWriterRow& row : kEdgeWriterRows)
        {
            SCOPED_TRACE(std::string(row.extension) + (scene ? " two tops" : " root alone"));
            const std::string path = mHome.Path() + "/edge." + row.extension;
            vyxtest::Spill(path, "old");
            std::unique_ptr<ZVyxWriter> writer(row.make(mManager));
            ASSERT_NE(writer, nullptr);
            const bool wrote = WriteEdgeFile(*writer, path, false);
            if (row.noRoot)
            {
                // The refusal names the roots it found and what to flag.
                const std::string format = row.extension == std::string("bvh")   ? "BVH"
                                           : row.extension == std::string("htr") ? "HTR"
                                           : row.extension == std::string("asf") ? "ASF"
                                                                                 : "AMC";
                EXPECT_FALSE(wrote);
                EXPECT_EQ(writer->GetStatusCode(), ZVyxWriter::eFileNotCreated);
                EXPECT_EQ(std::string(writer->GetStatusText()),
                          std::string(row.noRoot) +
                              (scene == 0 ? " The scene holds no node to write."
                                          : " The scene has 2 roots: Left, Right; " + format +
                                                " holds one skeleton: flag the root node of the one to write for "
                                                "export."));
                EXPECT_EQ(vyxtest::Slurp(path), "old");
            }
            else if (row.markers)
            {
                // A header alone would answer success for a file holding nothing of the scene.
                EXPECT_FALSE(wrote);
                EXPECT_EQ(writer->GetStatusCode(), ZVyxWriter::eFileNotCreated);
                EXPECT_STREQ(writer->GetStatusText(), kNoMarker);
                EXPECT_EQ(vyxtest::Slurp(path), "old");
            }
            else if (!wrote)
            {
                // A refusal says why and keeps the target.
                EXPECT_STRNE(writer->GetStatusText(), "");
                EXPECT_EQ(vyxtest::Slurp(path), "old");
            }
        }
    }
}

// A writer that refuses a name puts the name in its status, where a caller that shows only the
// status finds it, as well as in its message text.
TEST_F(MotionWritersEdge, RefusedNamesAreInTheStatus)
{
    ZVyxNode* root = CreateSkeletonNode(mManager, "Hips");
    mScene->GetRootNode()->AddChild(root);
    ZVyxNode* blank = CreateSkeletonNode(mManager, "Left Hip");
    root->AddChild(blank);
    blank->SetDefaultLclTranslation(ZgeTVector(0, 10, 0, 0));
    for (ZVyxNode* n : {root, blank})
        n->SetFlagged(true);
    for (const EdgeWriterRow& row : kEdgeWriterRows)
    {
        if (!row.blanks) continue;
        SCOPED_TRACE(row.extension);
        const std::string path = mHome.Path() + "/blank." + row.extension;
        std::unique_ptr<ZVyxWriter> writer(row.make(mManager));
        EXPECT_FALSE(WriteEdgeFile(*writer, path, false));
        EXPECT_EQ(writer->GetStatusCode(), ZVyxWriter::eUnidentifiedError);
        EXPECT_NE(std::string(writer->GetStatusText()).find("Left Hip"), std::string::npos)
            << writer->GetStatusText();
        vyxplugins_200602_ZBaselib::ZString message;
        writer->GetMessageText(message);
        EXPECT_NE(std::string(message.Buffer()).find("Left Hip"), std::string::npos) << message.Buffer();
    }
}

// A light turned by (90, 0, 0) after its rotation and a camera by (0, 90, 0) (the turns that make
// the file's view axis theirs) are written in their own frame: each reads back where a plain
// node of the same translation and rotation stands.
TEST_F(MotionWritersEdge, CamerasAndLightsAreWrittenInTheirOwnFrame)
{
    struct Placed
    {
        const char* name;
        bool light;
        ZgeTVector post, t, r;
    } const placed[] = {
        {"Marker0", true, ZgeTVector(90, 0, 0, 0), ZgeTVector(1, 2, 3, 0), ZgeTVector(0, 0, 30, 0)},
        {"Marker1", false, ZgeTVector(0, 90, 0, 0), ZgeTVector(4, -5, 6, 0), ZgeTVector(10, 20, 0, 0)},
    };
    ZVyxNode* twins[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const Placed& p = placed[i];
        ZVyxNode* node = mManager->CreateNode(p.name);
        if (p.light)
            node->SetNodeAttribute(mManager->CreateLight());
        else
            node->SetNodeAttribute(mManager->CreateCamera());
        node->SetRotationActive(true);
        node->SetPostRotation(0, p.post);
        ZVyxNode* twin = mManager->CreateNode((std::string("Twin") + p.name).c_str());
        for (ZVyxNode* n : {node, twin})
        {
            n->SetDefaultLclTranslation(p.t);
            n->SetDefaultLclRotation(p.r);
            mScene->GetRootNode()->AddChild(n);
        }
        node->SetFlagged(true);
        twins[i] = twin;
        // The post-rotation turns the node's global frame away from the twin's.
        const double* own = node->GetGlobalFromCurrentTake(ZTime(0)).GetConstData();
        const double* plain = twin->GetGlobalFromCurrentTake(ZTime(0)).GetConstData();
        double apart = 0.0;
        for (int e = 0; e < 16; ++e)
            apart = std::max(apart, std::fabs(own[e] - plain[e]));
        EXPECT_GT(apart, 0.5) << p.name;
    }
    const struct
    {
        const char* extension;
        std::function<ZVyxWriter*(ZVyxSdkManager*)> writer;
        std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
    } rows[] = {
        {"brd", [](ZVyxSdkManager* m) { return new ZVyxWriterAscension(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); }},
        {"vpm", [](ZVyxSdkManager* m) { return new ZVyxWriterPuppeteer(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderPuppeteer(m); }},
        {"mov", [](ZVyxSdkManager* m) { return new ZVyxWriterRollcrestMov(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.extension);
        const std::string path = mHome.Path() + "/turned." + row.extension;
        std::unique_ptr<ZVyxWriter> writer(row.writer(mManager));
        ASSERT_TRUE(WriteEdgeFile(*writer, path, true)) << writer->GetStatusText();
        std::unique_ptr<ZVyxReader> reader(row.reader(mManager));
        Options options;
        ZVyxScene* back = ReadBack(*reader, path, options);
        ASSERT_NE(back, nullptr);
        for (int i = 0; i < 2; ++i)
        {
            ZVyxNode* read = back->GetRootNode()->FindChild(placed[i].name, true);
            ASSERT_NE(read, nullptr) << placed[i].name;
            const double* got = read->GetGlobalFromCurrentTake(options->GetStartTime()).GetConstData();
            const double* want = twins[i]->GetGlobalFromCurrentTake(ZTime(0)).GetConstData();
            for (int e = 0; e < 16; ++e)
                EXPECT_NEAR(got[e], want[e], 1e-4) << placed[i].name << " entry " << e;
        }
        mManager->DestroyScene(back, true);
    }
}
// Frame n of an odd rate is sampled at n / rate, not at n periods of whole ticks (up to n ticks
// early): a turn stepped in a little before frame 454 of a 65.05 Hz take shows in that frame.
TEST_F(MotionWritersEdge, FramesOfAnOddRateAreSampledAtTheirOwnTimes)
{
    const double rate = 65.05;
    const int n = 454;
    const ZTime exact(std::llround(n * static_cast<double>(ZTime::kTicksPerSecond) / rate));
    ASSERT_GT(exact - MotionFramePeriod(rate) * int64_t(n), ZTime(100)); // the whole ticks fall short
    ZVyxNode* hips = CreateSkeletonNode(mManager, "Hips");
    ZVyxNode* chest = CreateSkeletonNode(mManager, "Chest");
    ZVyxNode* tip = CreateSkeletonNode(mManager, "Tip");
    mScene->GetRootNode()->AddChild(hips);
    hips->AddChild(chest);
    chest->AddChild(tip);
    chest->SetDefaultLclTranslation(ZgeTVector(0, 10, 0, 0));
    tip->SetDefaultLclTranslation(ZgeTVector(10, 0, 0, 0));
    for (ZVyxNode* node : {hips, chest, tip})
    {
        node->SetFlagged(true);
        UseTakeNode(node, "take");
    }
    vyxplugins_200602_ZFCurve::ZFCurve* turn[3];
    GetTransformCurves(chest, "R", turn);
    turn[2]->KeyAppendFast(ZTime(0), 0.0f);
    turn[2]->KeyAppendFast(exact - ZTime(10), 30.0f);
    turn[2]->KeySetInterpolation(0, vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_CONSTANT);
    turn[2]->KeySetConstantMode(0, vyxplugins_200602_ZFCurve::KFCURVE_CONSTANT_STANDARD);
    const struct
    {
        const char* extension;
        std::function<ZVyxWriter*(ZVyxSdkManager*)> writer;
        std::function<ZVyxReader*(ZVyxSdkManager*)> reader;
        const char* node; // read back: Chest (its turn; BRD and MOV number it) or Tip (its place, for marker files)
    } rows[] = {
        {"bvh", [](ZVyxSdkManager* m) { return new ZVyxWriterBiovision(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderBiovision(m); }, "Chest"},
        {"htr", [](ZVyxSdkManager* m) { return new ZVyxWriterMotionAnalysisHtr(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisHtr(m); }, "Chest"},
        {"brd", [](ZVyxSdkManager* m) { return new ZVyxWriterAscension(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderAscension(m); }, "Marker2"},
        {"vpm", [](ZVyxSdkManager* m) { return new ZVyxWriterPuppeteer(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderPuppeteer(m); }, "Chest"},
        {"mov", [](ZVyxSdkManager* m) { return new ZVyxWriterRollcrestMov(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderRollcrestMov(m); }, "Marker1"},
        {"trc", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "trc"); },
         [](ZVyxSdkManager* m) { return CreateMarkerReader(m, "trc"); }, "Tip"},
        {"c3d", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "c3d"); },
         [](ZVyxSdkManager* m) { return CreateMarkerReader(m, "c3d"); }, "Tip"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.extension);
        const std::string path = mHome.Path() + "/odd." + row.extension;
        std::unique_ptr<ZVyxWriter> writer(row.writer(mManager));
        ASSERT_TRUE(writer->FileCreate(path.c_str()));
        {
            Options options(static_cast<ZStreamOptionsMotion*>(writer->GetWriteOptions()));
            options->SetFrameRate(0, rate);
            options->SetFrameCount(n + 1);
            options->SetOption(ZStreamOptionsMotion::eExportC3DRealFormat, 1);
            ASSERT_TRUE(writer->Write(mScene, options.get())) << writer->GetStatusText();
            ASSERT_TRUE(writer->FileClose());
        }
        std::unique_ptr<ZVyxReader> reader(row.reader(mManager));
        Options options;
        ZVyxScene* back = ReadBack(*reader, path, options);
        ASSERT_NE(back, nullptr);
        ZVyxNode* read = back->GetRootNode()->FindChild(row.node, true);
        ASSERT_NE(read, nullptr);
        // The reader keys frame k at k of its periods: frames n - 1 and n, before and after the step.
        for (int frame : {n - 1, n})
        {
            const ZTime at = options->GetStartTime() + options->GetFramePeriod() * int64_t(frame);
            const double* m = read->GetGlobalFromCurrentTake(at).GetConstData();
            const double degrees = frame == n ? 30.0 : 0.0;
            const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
            if (row.node == std::string("Tip"))
            {
                const double* origin = back->GetRootNode()->FindChild("Hips", true)->GetGlobalFromCurrentTake(at).GetConstData();
                EXPECT_NEAR(m[12] - origin[12], 10.0 * c, 1e-3) << "frame " << frame;
                EXPECT_NEAR(m[13] - origin[13], 10.0 + 10.0 * s, 1e-3) << "frame " << frame;
            }
            else
            {
                const double length = std::hypot(m[0], m[1], m[2]);
                EXPECT_NEAR(m[0] / length, c, 1e-4) << "frame " << frame;
                EXPECT_NEAR(m[1] / length, s, 1e-4) << "frame " << frame;
            }
        }
        mManager->DestroyScene(back, true);
    }
}
} // namespace
