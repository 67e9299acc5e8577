/*
 * Round-trip tests for optical marker files. A scene is built in memory from small functions of
 * the frame number, written by a marker writer, read into a fresh scene and compared key by key
 * with the same functions. BuildScene must run before WriteScene, and a writer has to be closed
 * before its file is read. Other tests skip the scene and hand the readers or writers prepared
 * bytes, odd names, a full device or counts far larger than the data. Files go to the fixture's
 * temporary folder, while the format registry and the callback counters are shared by the whole
 * process and are reset by the tests that use them.
 */
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/formats/motion/ZVyxFilePuppeteer.h"
#include "sdk/formats/motion/ZVyxFileVicon.h"
#include "sdk/formats/motion/ZVyxMarkerIO.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/FormatRows.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// Length of one frame. Keys and expectations both compute times as start + kMarkerPeriod * k, so
// times can be compared exactly instead of with a tolerance.
const ZTime kMarkerPeriod = MotionFramePeriod(30.0);
// Not zero, so that a format that keeps the start time can be told from one whose keys begin at 0.
const ZTime kStart(ZTime::kTicksPerSecond); // one second

using motiontest::Options;

// Adds an optical marker below parent and selects the take "anim" on it. The position t is the
// default value, not a key: the marker stays there unless KeyTranslation adds curves.
ZVyxNode* MarkerNode(ZVyxSdkManager* manager, ZVyxNode* parent, const char* name, const ZgeTVector& t)
{
    ZVyxNode* node = manager->CreateNode(name);
    ZVyxMarker* marker = manager->CreateMarker();
    marker->SetType(ZVyxMarker::eOptical);
    node->SetNodeAttribute(marker);
    node->SetFlagged(true);
    node->SetDefaultLclTranslation(t);
    parent->AddChild(node);
    UseTakeNode(node, "anim");
    return node;
}

// Appends one key per axis and frame, in rising time order. The function at is called once for
// each axis, so it must give the same vector every time for the same k. Doubles are narrowed to
// float here, as the curves hold floats.
void KeyTranslation(ZVyxNode* node, const std::function<ZgeTVector(int)>& at, int frames)
{
    ZFCurve* c[3];
    UseTakeNode(node, "anim");
    GetTransformCurves(node, "T", c);
    for (int k = 0; k < frames; ++k)
        for (int a = 0; a < 3; ++a)
            c[a]->KeyAppendFast(kStart + kMarkerPeriod * k, static_cast<float>(at(k).mData[a]));
}

// What the written scene's markers hold at frame k, relative to the rig.
ZgeTVector ExpectedA(int k)
{
    // Each axis moves at its own rate, so swapped axes or shifted frames show up. Frame 2 is
    // (3.25, -5, 38).
    return ZgeTVector(1.25 + k, -2.5 * k, 40.0 - k, 0.0);
}
const ZgeTVector kB(5.0, 6.0, 7.0, 0.0);
ZgeTVector ExpectedC(int k)
{
    // The marker's own offset (1, 1, 1) plus the 10 units in Y per frame that its parent Arm is
    // keyed with. Frame 3 is (1, 31, 1).
    return ZgeTVector(1.0, 1.0 + 10.0 * k, 1.0, 0.0);
}
constexpr int kFrames = 4;
constexpr int kOccludedFrame = 2; // B, the third frame

// One row per writer and reader pair, with what the reader is expected to give back. The factories
// return new objects that the caller must delete; the tests put them in a unique_ptr.
struct Format
{
    const char* name;
    const char* extension;
    std::function<ZVyxWriterMotionBase*(ZVyxSdkManager*)> writer;
    std::function<ZVyxReaderMotionBase*(ZVyxSdkManager*)> reader;
    // Name of the node directly below the root under which the reader places the markers.
    const char* parent;
    const char* names[3];
    // When false, the keys read back are expected to start at time 0 instead of kStart.
    bool hasStart;
    // When false, B is expected back as visible in every frame, although the scene occludes it
    // once.
    bool hasOcclusion;
    // Largest accepted difference per axis, in scene units.
    double tolerance;
    // Passed to WriteScene as the eExportC3DRealFormat option. Rows that leave it out get 1, and
    // the integer C3D row sets 0.
    int realFormat = 1;
};

// The integer row's tolerance is one quantising step: 0.1449 mm is 0.01449 cm, just under 0.0145.
// Rows that expect Marker1 to Marker3 are for formats from which the scene's marker names do not
// come back.
std::vector<Format> Formats()
{
    return {
        {"C3D real", "c3d", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "c3d"); },
         [](ZVyxSdkManager* m) { return CreateMarkerReader(m, "c3d"); }, "C3D:optical", {"A", "B", "C"}, true, true, 1e-5,
         1},
        // Integer positions: quantised to 0.1449 mm.
        {"C3D integer", "c3d", [](ZVyxSdkManager* m) { return new ZVyxWriterVicon(m); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); }, "C3D:optical", {"A", "B", "C"}, true, true,
         0.0145, 0},
        {"TRC", "trc", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "trc"); },
         [](ZVyxSdkManager* m) { return CreateMarkerReader(m, "trc"); }, "TRC:optical", {"A", "B", "C"}, true,
         true, 1e-5},
        {"AOA", "aoa", [](ZVyxSdkManager* m) { return new ZVyxWriterAdaptiveOptics(m, false); },
         [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); }, "AOA:optical",
         {"Marker1", "Marker2", "Marker3"}, false, false, 1e-4},
        {"MCD", "mcd", [](ZVyxSdkManager* m) { return CreateMarkerWriter(m, "mcd"); },
         [](ZVyxSdkManager* m) { return CreateMarkerReader(m, "mcd"); }, "MCD:optical",
         {"Marker1", "Marker2", "Marker3"}, false, false, 1e-4},
    };
}

// Supplies the standard scene and the write and read steps shared by the tests. mManager and
// mScene come from the base fixture.
class MarkerIO : public motiontest::MotionSceneFixture
{
protected:
    // Rig (optical reference, flagged, moved away from the origin) with markers A (animated), B
    // (still, occluded in the third frame) and C (still, below an animated node that is no marker).
    void BuildScene()
    {
        // The tests expect a key for each frame even on markers that stand still, so constant keys
        // must not be reduced away.
        SetUseConstantKeyReducer(false);
        ZVyxNode* rig = mManager->CreateNode("Rig");
        rig->SetNodeAttribute(mManager->CreateOpticalReference());
        rig->SetFlagged(true);
        // The expected positions are relative to the rig. If this offset leaked into a file, every
        // marker would come back displaced by (100, -50, 3).
        rig->SetDefaultLclTranslation(ZgeTVector(100.0, -50.0, 3.0, 0.0));
        mScene->GetRootNode()->AddChild(rig);
        UseTakeNode(rig, "anim");
        // The prefix "Model::" must not reach the files; the tests expect this marker back as
        // plain A.
        KeyTranslation(MarkerNode(mManager, rig, "Model::A", ZgeTVector()), ExpectedA, kFrames);
        ZVyxNode* b = MarkerNode(mManager, rig, "B", kB);
        ZFCurve* occlusion = b->GetCurrentTakeNode()->GetOcclusion();
        // ASSERT macros return without a value, so BuildScene has to stay a void function.
        ASSERT_NE(occlusion, nullptr);
        for (int k = 0; k < kFrames; ++k)
            occlusion->KeyAppendFast(kStart + kMarkerPeriod * k, k == kOccludedFrame ? 1.0f : 0.0f);
        // Arm gets no attribute, so it must not appear as a marker itself, yet its motion has to
        // be added to C's position.
        ZVyxNode* arm = mManager->CreateNode("Arm");
        rig->AddChild(arm);
        KeyTranslation(arm, [](int k) { return ZgeTVector(0.0, 10.0 * k, 0.0, 0.0); }, kFrames);
        MarkerNode(mManager, arm, "C", ZgeTVector(1.0, 1.0, 1.0, 0.0));
    }

    // Writes kFrames frames at 30 Hz from kStart. The result is true only if creating, writing and
    // closing all succeed, since a write error may surface as late as the close.
    bool WriteScene(ZVyxWriterMotionBase& writer, const std::string& path, int realFormat = 1)
    {
        if (!writer.FileCreate(path.c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetStartTime(kStart);
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(kFrames);
        options->SetOption(ZStreamOptionsMotion::eExportC3DRealFormat, realFormat);
        const bool wrote = writer.Write(mScene, options.get());
        // FileClose stands first in the condition so that it runs even when Write failed; the
        // other way round, the short circuit would leave the file open.
        return writer.FileClose() && wrote;
    }

    // Reads the file into a fresh scene with the reader's own options.
    ZVyxScene* ReadBack(ZVyxReaderMotionBase& reader, const std::string& path, Options* kept = nullptr)
    {
        ZVyxScene* scene = mManager->CreateScene();
        if (!reader.FileOpen(path.c_str())) return nullptr;
        // Fetched after FileOpen, because the reader fills these options in from the opened file.
        // Read then gets the same object.
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        // Every failure gives null, and the reason stays in the reader's status text, which
        // callers print.
        if (!options || !reader.Read(scene, options.get())) return nullptr;
        // Handed over after Read, so the caller can check the frame rate, frame count and start
        // time that were used.
        if (kept) *kept = std::move(options);
        return scene;
    }

    // Being a member, it outlives the writers and readers that are local to a test body.
    vyxtest::TempHome mHome;
};

// Axes 0 to 2 give the translation curves of the node's current take; any other number gives the
// occlusion curve, for which the tests pass 3.
ZFCurve* CurveOf(ZVyxNode* node, int axis)
{
    ZVyxTakeNode* t = node->GetCurrentTakeNode();
    switch (axis)
    {
    case 0: return t->GetLclTranslationX();
    case 1: return t->GetLclTranslationY();
    case 2: return t->GetLclTranslationZ();
    default: return t->GetOcclusion();
    }
}
} // namespace

// Each row writes the same scene and reads it with a new reader, then checks the options, the
// take, the node names and every key. The two C3D rows share a path, so the second replaces the
// first one's file.
TEST_F(MarkerIO, WriteThenReadEveryTextFormat)
{
    BuildScene();
    for (const Format& format : Formats())
    {
        SCOPED_TRACE(format.name);
        const std::string path = mHome.Path() + "/take." + format.extension;
        std::unique_ptr<ZVyxWriterMotionBase> writer(format.writer(mManager));
        ASSERT_TRUE(WriteScene(*writer, path, format.realFormat)) << writer->GetStatusText();
        std::unique_ptr<ZVyxReaderMotionBase> reader(format.reader(mManager));
        Options options;
        ZVyxScene* scene = ReadBack(*reader, path, &options);
        ASSERT_NE(scene, nullptr) << reader->GetStatusText();
        EXPECT_DOUBLE_EQ(options->GetFrameRate(), 30.0);
        EXPECT_EQ(options->GetFrameCount(), kFrames);
        const ZTime start = format.hasStart ? kStart : ZTime(0);
        EXPECT_EQ(options->GetStartTime(), start);
        ZVyxNode* parent = scene->GetRootNode()->FindChild(format.parent);
        ASSERT_NE(parent, nullptr);
        ASSERT_EQ(parent->GetChildCount(), 3);
        EXPECT_NE(dynamic_cast<ZVyxOpticalReference*>(parent->GetNodeAttribute()), nullptr);
        // The take is expected under the file's base name, "take" from take.c3d and so on, not
        // under the scene's own "anim".
        ZVyxTakeInfo* take = scene->GetTakeInfo("take");
        ASSERT_NE(take, nullptr);
        EXPECT_EQ(take->mLocalTimeSpan.GetStart(), start);
        // The span ends at the last key, not one frame after it: four frames cover three periods,
        // so 1.0 s to 1.1 s when the start is kept.
        EXPECT_EQ(take->mLocalTimeSpan.GetStop(), start + kMarkerPeriod * (kFrames - 1));
        for (int m = 0; m < 3; ++m)
        {
            ZVyxNode* node = parent->GetChild(m);
            EXPECT_STREQ(node->GetNameWithoutPrefix().Buffer(), format.names[m]);
            for (int k = 0; k < kFrames; ++k)
            {
                // Marker index 1 is B, the one marker with an occluded frame. The children are
                // expected in scene order: A, B, C.
                const bool occluded = format.hasOcclusion && m == 1 && k == kOccludedFrame;
                // An occluded marker keeps the last valid position.
                const ZgeTVector want = m == 0 ? ExpectedA(k) : m == 1 ? kB : ExpectedC(k);
                for (int a = 0; a < 3; ++a)
                {
                    ZFCurve* c = CurveOf(node, a);
                    // Still markers need a full set of keys too. The count is fatal because the
                    // lines below index keys up to kFrames - 1.
                    ASSERT_EQ(c->KeyGetCount(), kFrames);
                    EXPECT_EQ(c->KeyGetTime(k), start + kMarkerPeriod * k);
                    EXPECT_NEAR(c->KeyGetValue(k), want.mData[a], format.tolerance) << m << " " << k << " " << a;
                }
                ASSERT_EQ(CurveOf(node, 3)->KeyGetCount(), kFrames);
                EXPECT_EQ(CurveOf(node, 3)->KeyGetValue(k), occluded ? 1.0f : 0.0f) << m << " " << k;
                // Occlusion is on or off. Any other interpolation would give fractions between a 0
                // key and a 1 key.
                EXPECT_EQ(CurveOf(node, 3)->KeyGetInterpolation(k), KFCURVE_INTERPOLATION_CONSTANT);
            }
        }
    }
}

// A capture larger than one batch of markers keyed together and than one chunk of the frame
// table (40 markers x 1,700 frames): every marker's keys come back in place, at every boundary.
TEST_F(MarkerIO, LongC3dKeysEveryMarkerAcrossBatchesAndChunks)
{
    constexpr int kMarkers = 40, kLongFrames = 1700;
    // X and Y together identify the marker and the frame: x = 1000 occurs for marker 0 at frame
    // 1000 and marker 1 at frame 0, but y is then 0 or -1. The fourth component is 1 when the
    // marker is occluded, as for marker 5 at frame 8. All values are whole or half numbers below
    // 2^24, so a float holds them exactly.
    const auto at = [](int i, int j) { return ZgeTVector(1000.0 * i + j, -i, 0.5 * j, (i + j) % 13 == 0); };
    const std::string path = mHome.Path() + "/long.c3d";
    {
        // Writes through the file class directly, without a scene. The inner block ends the file
        // object's life before the reader opens the path.
        ZVyxFileVicon file(false);
        ASSERT_TRUE(file.Open(path.c_str(), "wb"));
        std::vector<ZString> names;
        for (int i = 0; i < kMarkers; ++i)
            names.emplace_back(("M" + std::to_string(i)).c_str());
        // The calls follow a fixed order: header, names, frames, EndWrite, Close.
        ASSERT_TRUE(file.WriteHeader(kMarkers, kStart, kLongFrames, 30.0, -1.0));
        ASSERT_TRUE(file.WriteMarkerNames(names.data(), kMarkers));
        std::vector<ZgeTVector> frame(kMarkers);
        for (int j = 0; j < kLongFrames; ++j)
        {
            for (int i = 0; i < kMarkers; ++i)
                frame[i] = at(i, j);
            // Frame numbers count from 1. The time passed is 0 throughout, yet the keys are
            // expected at kStart plus j periods, so their times must not depend on it.
            ASSERT_TRUE(file.WriteFrame(frame.data(), kMarkers, ZTime(0), j + 1));
        }
        ASSERT_TRUE(file.EndWrite());
        ASSERT_TRUE(file.Close());
    }
    ZVyxReaderVicon reader(mManager);
    ZVyxScene* scene = ReadBack(reader, path);
    ASSERT_NE(scene, nullptr) << reader.GetStatusText();
    ZVyxNode* parent = scene->GetRootNode()->FindChild("C3D:optical");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->GetChildCount(), kMarkers);
    for (int i = 0; i < kMarkers; ++i)
    {
        ZVyxNode* node = parent->GetChild(i);
        ASSERT_EQ(node->GetNameWithoutPrefix(), ZString(("M" + std::to_string(i)).c_str()));
        // Four curves per marker: three for translation and one for occlusion. Checking the counts
        // first keeps the key indices below in range.
        for (int a = 0; a < 4; ++a)
            ASSERT_EQ(CurveOf(node, a)->KeyGetCount(), kLongFrames) << i << " " << a;
        for (int j = 0; j < kLongFrames; ++j)
        {
            const ZgeTVector want = at(i, j);
            const bool occluded = want.mData[3] == 1.0;
            ASSERT_EQ(CurveOf(node, 3)->KeyGetValue(j), occluded ? 1.0f : 0.0f) << i << " " << j;
            ASSERT_EQ(CurveOf(node, 0)->KeyGetTime(j), kStart + kMarkerPeriod * j) << i << " " << j;
            // An occluded frame does not carry the position from at(), so there is nothing to
            // compare it with.
            if (occluded) continue;
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(CurveOf(node, a)->KeyGetValue(j), static_cast<float>(want.mData[a])) << i << " " << j;
        }
    }
}

// The factories match four lower-case extensions exactly. Anything else, including "C3D", "bvh"
// and the empty string, must give null.
TEST_F(MarkerIO, FormatsByExtension)
{
    for (const char* e : {"aoa", "mcd", "c3d", "trc", "bvh", "C3D", ""})
    {
        std::unique_ptr<ZVyxReaderMotionBase> reader(CreateMarkerReader(mManager, e));
        std::unique_ptr<ZVyxWriterMotionBase> writer(CreateMarkerWriter(mManager, e));
        const std::string ext(e);
        const bool known = ext == "aoa" || ext == "mcd" || ext == "c3d" || ext == "trc";
        EXPECT_EQ(reader != nullptr, known) << e;
        EXPECT_EQ(writer != nullptr, known) << e;
        // For unknown extensions reader is null and must not be dereferenced.
        if (known) {
            EXPECT_STRCASEEQ(reader->GetKindName(), e);
        }
    }
}

// Once the motion formats are registered, the importer reads every marker format by its extension
// (the standard descriptors refuse).
TEST_F(MarkerIO, RegisteredRowsReadEveryMarkerFormatByExtension)
{
    BuildScene();
    for (const Format& format : Formats())
    {
        SCOPED_TRACE(format.name);
        const std::string path = mHome.Path() + "/rows." + format.extension;
        std::unique_ptr<ZVyxWriterMotionBase> writer(format.writer(mManager));
        ASSERT_TRUE(WriteScene(*writer, path, format.realFormat)) << writer->GetStatusText();
        // The registry outlives each pass, so the motion rows registered by the previous one have
        // to go first. Otherwise the import below would succeed from the second format on, where a
        // refusal is expected.
        RegisterStandardFormats();
        // ImportByExtension returns an empty string for success, so any text here means a refusal.
        EXPECT_NE(vyxtest::ImportByExtension(mManager, mManager->CreateScene(), path), "");
        RegisterMotionFormats();
        ZVyxScene* back = mManager->CreateScene();
        ASSERT_EQ(vyxtest::ImportByExtension(mManager, back, path), "");
        ZVyxNode* parent = back->GetRootNode()->FindChild(format.parent);
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->GetChildCount(), 3);
        const ZVyxFormatDescriptor* row = FindFormat(format.extension);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->mMakeWriter, nullptr);
    }
    // Leaves the standard formats registered for whichever test runs next.
    RegisterStandardFormats();
}

// Reads a hand-written TRC file whose header announces three markers while its second frame holds
// fields for four. Also checks what happens to repeated names with renaming off and on.
TEST_F(MarkerIO, TrcReaderMakesUnnamedMarkersAndChecksNames)
{
    const std::string head = "PathFileType\t4\t(X/Y/Z)\tshot.trc\n"
                             "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                             "OrigNumFrames\n50.00\t50.00\t2\t3\tcm\t50.00\t1\t2\n";
    // In frame 2 the second marker's three fields are empty and a fourth triple, 10 11 12, follows
    // that has no name in the header.
    const std::string frames = "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\n\n"
                               "1\t0.00\t1\t2\t3\t4\t5\t6\t7\t8\t9 \n"
                               "2\t0.02\t1\t2\t3\t\t\t\t7\t8\t9\t10\t11\t12 \n";
    // One names row with the value for eRenameDuplicateNames and the expected outcome. fourth is
    // null where the read must fail, and is not looked at then.
    struct Case
    {
        const char* names;
        int rename;
        bool ok;
        const char* fourth;
    };
    // Two markers called "a" are refused with renaming off; "a" and "A" are accepted with renaming
    // on. A name is followed by two empty columns because each marker takes three.
    const Case cases[] = {
        {"Frame#\tTime\ta\t\t\tb\t\t\tc\n", 0, true, "*Unnamed_4"},
        {"Frame#\tTime\ta\t\t\ta\t\t\tc\n", 0, false, nullptr},
        {"Frame#\tTime\ta\t\t\tA\t\t\tc\n", 1, true, "*Unnamed_4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names);
        const std::string path = mHome.Path() + "/hand.trc";
        motiontest::SpillText(path, head + c.names + frames);
        ZVyxReaderMotionAnalysisTrc reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        options->SetOption(ZStreamOptionsMotion::eRenameDuplicateNames, c.rename);
        ZVyxScene* scene = mManager->CreateScene();
        ASSERT_EQ(reader.Read(scene, options.get()), c.ok);
        ZVyxNode* parent = scene->GetRootNode()->FindChild("TRC:optical");
        if (!c.ok)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
            // A refused file must not leave a half-built marker group in the scene.
            EXPECT_EQ(parent, nullptr);
            continue;
        }
        ASSERT_NE(parent, nullptr);
        // Four, not the header's three: the marker first met in frame 2 counts as well.
        ASSERT_EQ(parent->GetChildCount(), 4);
        EXPECT_STRNE(parent->GetChild(0)->GetNameWithoutPrefix().Buffer(),
                     parent->GetChild(1)->GetNameWithoutPrefix().Buffer());
        ZVyxNode* fourth = parent->GetChild(3);
        EXPECT_STREQ(fourth->GetNameWithoutPrefix().Buffer(), c.fourth);
        // Missing from the first frame: occluded at the origin; then (10, 11, 12).
        EXPECT_EQ(CurveOf(fourth, 3)->KeyGetValue(0), 1.0f);
        EXPECT_EQ(CurveOf(fourth, 0)->KeyGetValue(0), 0.0f);
        EXPECT_EQ(CurveOf(fourth, 3)->KeyGetValue(1), 0.0f);
        EXPECT_EQ(CurveOf(fourth, 2)->KeyGetValue(1), 12.0f);
        // The second marker's empty fields: occluded, kept at the first frame's place.
        ZVyxNode* second = parent->GetChild(1);
        EXPECT_EQ(CurveOf(second, 3)->KeyGetValue(1), 1.0f);
        EXPECT_EQ(CurveOf(second, 0)->KeyGetValue(1), 4.0f);
    }
}

namespace
{
// The callback is a plain function pointer and cannot capture anything, so the answer and the
// number of calls pass through these globals. Each case sets both before it runs.
intptr_t gQuestions = 0;
intptr_t gAnswer = 0;
// Stands in for the user. It ignores its six arguments, which are there to match the callback's
// type.
intptr_t Answer(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    ++gQuestions;
    return gAnswer;
}
} // namespace

// A file shot.tc beside shot.trc holds the time code 01:00:00:00, which is 3600 s, whereas the TRC
// file itself starts at 1 s. The start time in the options therefore shows whether the time code
// was used.
TEST_F(MarkerIO, TimeCodeFileOnlyWhenAskedFor)
{
    BuildScene();
    const std::string path = mHome.Path() + "/shot.trc";
    ZVyxWriterMotionAnalysisTrc writer(mManager);
    ASSERT_TRUE(WriteScene(writer, path));
    motiontest::SpillText(mHome.Path() + "/shot.tc", "01:00:00:00\nSMPTE\n30\n");
    struct Case
    {
        // Goes to SetLoadTimeCodeFile, which is called before the file is opened and the options
        // are fetched.
        bool setOption;
        bool callback;
        intptr_t answer;
        double seconds;
    };
    const Case cases[] = {
        {false, false, 0, 1.0},   // nobody asked: the default answer is no
        {false, true, 2, 1.0},    // the user says no
        {false, true, 1, 3600.0}, // the user says yes
        {true, false, 0, 3600.0}, // the caller asks for it
    };
    for (const Case& c : cases)
    {
        ZVyxReaderMotionAnalysisTrc reader(mManager);
        reader.SetLoadTimeCodeFile(c.setOption);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Reset for each case, so that the count below covers one reader.
        gQuestions = 0;
        gAnswer = c.answer;
        // The question goes through the options the reader fills in: set the callback there.
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        if (c.callback)
        {
            options->mCallback2 = &Answer;
            // The options have already been filled in without a callback, so the time code step is
            // run again now that there is someone to ask.
            reader.LoadTimeCodeFile(*options);
        }
        EXPECT_NEAR(options->GetStartTime().GetSeconds(), c.seconds, 1e-9);
        if (c.callback) {
            EXPECT_EQ(gQuestions, 1);
        }
    }
}

TEST_F(MarkerIO, WriterErrorsAndNames)
{
    BuildScene();
    // A tab or a line end in a name would split the TRC columns.
    mScene->GetRootNode()->FindChild("B", true)->SetName("B\tx\ny", false);
    const std::string path = mHome.Path() + "/names.trc";
    ZVyxWriterMotionAnalysisTrc writer(mManager);
    ASSERT_TRUE(WriteScene(writer, path));
    const std::string text = motiontest::ReadWholeFile(path);
    // The tab and the line end each became an underscore, and A has lost its prefix. Each name is
    // followed by three tabs.
    EXPECT_NE(text.find("Frame#\tTime\tA\t\t\tB_x_y\t\t\tC\t\t\t\n"), std::string::npos) << text;

    // A full disk is an error of the writer, not a success.
    if (FILE* full = std::fopen("/dev/full", "w"))
    {
        // Opened just to learn whether the device exists; where it does not, this part is skipped.
        std::fclose(full);
        ZVyxWriterMotionAnalysisTrc failing(mManager);
        ASSERT_TRUE(failing.FileCreate("/dev/full"));
        Options options(static_cast<ZStreamOptionsMotion*>(failing.GetWriteOptions()));
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(2000);
        const bool wrote = failing.Write(mScene, options.get());
        const bool closed = failing.FileClose();
        // Either call may be the one that fails, because buffered output may not reach the device
        // until the file is closed.
        EXPECT_FALSE(wrote && closed);
        EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    }

    // Write without FileCreate must be refused with its own status. The same writer is then given
    // a path in a folder that does not exist.
    ZVyxWriterAdaptiveOptics unopened(mManager, false);
    Options options(static_cast<ZStreamOptionsMotion*>(unopened.GetWriteOptions()));
    EXPECT_FALSE(unopened.Write(mScene, options.get()));
    EXPECT_EQ(unopened.GetStatusCode(), ZVyxWriter::eFileNotOpened);
    EXPECT_FALSE(unopened.FileCreate((mHome.Path() + "/no/such/folder/x.aoa").c_str()));
    EXPECT_NE(std::string(unopened.GetStatusText()).find("Cannot open file"), std::string::npos);
}

// C3D labels end before a character above code 127: names cut to one label are told apart by a
// suffix, so that the file reads back (its reader refuses labels that meet), and the message says so.
TEST_F(MarkerIO, C3dLabelsCutToOneAreMadeUnique)
{
    BuildScene();
    // Both names continue with a byte above 127 after the A, so both are cut to "A". The third
    // marker is already called "A_1", the very suffix the second one needs, so it has to move on
    // to "A_1_1".
    mScene->GetRootNode()->FindChild("Model::A", true)->SetName("A\xC3\xA9", false);
    mScene->GetRootNode()->FindChild("B", true)->SetName("A\xC3\xB6", false);
    mScene->GetRootNode()->FindChild("C", true)->SetName("A_1", false);
    const std::string path = mHome.Path() + "/met.c3d";
    ZVyxWriterVicon writer(mManager);
    ASSERT_TRUE(WriteScene(writer, path)) << writer.GetStatusText();
    ZString message;
    writer.GetMessageText(message);
    EXPECT_NE(std::string(message.Buffer()).find("A\xC3\xA9 as A, A\xC3\xB6 as A_1, A_1 as A_1_1"), std::string::npos)
        << message.Buffer();
    ZVyxReaderVicon reader(mManager);
    ZVyxScene* back = ReadBack(reader, path);
    ASSERT_NE(back, nullptr) << reader.GetStatusText();
    // Each label keeps its marker's motion: the first is A, the second B (still at kB).
    ZVyxNode* a = back->GetRootNode()->FindChild("A", true);
    ZVyxNode* b = back->GetRootNode()->FindChild("A_1", true);
    ZVyxNode* c = back->GetRootNode()->FindChild("A_1_1", true);
    ASSERT_TRUE(a && b && c);
    // Comparing the difference between two markers cancels any offset they share. At the first
    // frame it is 5 - 1.25 = 3.75 in X.
    EXPECT_NEAR(b->GetGlobalFromCurrentTake(kStart).GetT()[0] - a->GetGlobalFromCurrentTake(kStart).GetT()[0],
                kB.mData[0] - ExpectedA(0).mData[0], 1e-3);
}

// C is moved to x = 900 cm. At 0.1449 mm a step that is about 62,000 steps, more than the 32,767 a
// signed 16-bit number can hold. The integer form must refuse and the real form must accept the
// same scene.
TEST_F(MarkerIO, C3dWriterReportsRefusalsAndFullDisks)
{
    BuildScene();
    // Marker A far away: the integer form cannot hold it; the old file stays.
    mScene->GetRootNode()->FindChild("C", true)->SetDefaultLclTranslation(ZgeTVector(900.0, 0.0, 0.0, 0.0));
    const std::string path = mHome.Path() + "/far.c3d";
    // An existing file makes it visible that a refused write leaves the target untouched.
    motiontest::SpillText(path, "old");
    ZVyxWriterVicon writer(mManager);
    EXPECT_FALSE(WriteScene(writer, path, 0));
    EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eUnidentifiedError);
    EXPECT_NE(std::string(writer.GetStatusText()).find("integer form"), std::string::npos);
    EXPECT_EQ(motiontest::ReadWholeFile(path), "old");
    // The real form holds it.
    ZVyxWriterVicon real(mManager);
    EXPECT_TRUE(WriteScene(real, path, 1)) << real.GetStatusText();

    if (FILE* full = std::fopen("/dev/full", "w"))
    {
        std::fclose(full);
        for (int form : {0, 1})
        {
            ZVyxWriterVicon failing(mManager);
            // C goes back into range first; at 900 the integer form would be refused for its size
            // and not for the full disk.
            mScene->GetRootNode()->FindChild("C", true)->SetDefaultLclTranslation(ZgeTVector(1.0, 1.0, 1.0, 0.0));
            EXPECT_FALSE(WriteScene(failing, "/dev/full", form));
            EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
        }
    }
}

// Each input announces far more points or frames than its bytes hold. Read must report a corrupted
// file, add no node to the scene and not allocate memory in proportion to the claimed count.
TEST_F(MarkerIO, DamagedFilesFailInBoundedMemoryAndLeaveTheScene)
{
    // C3D: 1 point, a header that claims 65535 frames, one frame of data.
    std::string c3d(2048, '\0');
    const unsigned char header[] = {2, 0x50, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0, 0, 0xCD, 0xCC, 0xCC, 0x3D, 4, 0, 1, 0,
                                    0, 0, 0xF0, 0x41};
    std::memcpy(&c3d[0], header, sizeof header);
    const unsigned char section[] = {1, 80, 2, 84, 0, 0};
    std::memcpy(&c3d[512], section, sizeof section);
    const unsigned char point[] = {1, 0, 2, 0, 3, 0, 0, 0};
    std::memcpy(&c3d[1536], point, sizeof point);
    // The same bytes as 10,000 points of one frame: a frame of 80 KB in a file of 2 KB.
    std::string manyPoints = c3d;
    // The count is stored low byte first: 0x10 and 0x27 make 0x2710, which is 10,000. At 8 bytes a
    // point, one frame needs 80,000 bytes.
    manyPoints[2] = 0x10;
    manyPoints[3] = 0x27;
    manyPoints[8] = 1;
    manyPoints[9] = 0;
    // And as 10,000 points of no frames (last frame 0), none of them labelled.
    std::string unlabelled = manyPoints;
    // Byte 9 is already 0 from the copy, so the last frame becomes 0.
    unlabelled[8] = 0;
    struct Case
    {
        // Also serves as the file name in the temporary folder.
        const char* name;
        std::string bytes;
        std::function<ZVyxReaderMotionBase*(ZVyxSdkManager*)> reader;
    };
    const Case cases[] = {
        {"hand.c3d", c3d, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); }},
        {"points.c3d", manyPoints, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); }},
        {"unlabelled.c3d", unlabelled, [](ZVyxSdkManager* m) { return new ZVyxReaderVicon(m); }},
        {"hand.trc",
         "PathFileType\t4\t(X/Y/Z)\ta\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\t"
         "OrigDataStartFrame\tOrigNumFrames\n30\t30\t2000000000\t1\tmm\t30\t1\t1\nFrame#\tTime\ta\n\t\tX1\tY1\tZ1\n"
         "1\t0\t1\t2\t3\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderMotionAnalysisTrc(m); }},
        {"hand.aoa", "frames = 2000000000 markers = 1 Hz = 30\n1 2 3\n",
         [](ZVyxSdkManager* m) { return new ZVyxReaderAdaptiveOptics(m, false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = mHome.Path() + "/" + c.name;
        vyxtest::Spill(path, c.bytes);
        std::unique_ptr<ZVyxReaderMotionBase> reader(c.reader(mManager));
        ASSERT_TRUE(reader->FileOpen(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
        ASSERT_NE(options, nullptr);
        ZVyxScene* scene = mManager->CreateScene();
        // Created after opening and fetching the options, so that the sizes looked at below are
        // those of the read.
        vyxtest::CountingHooks hooks;
        EXPECT_FALSE(reader->Read(scene, options.get()));
        EXPECT_EQ(reader->GetStatusCode(), ZVyxReader::eFileCorrupted);
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
        size_t largest = 0;
        for (size_t n : hooks.sSizes)
            largest = std::max(largest, n);
        // The limit is 1 MiB for any single request. Even one byte for each of the 2,000,000,000
        // claimed frames would go far beyond it.
        EXPECT_LT(largest, 1u << 20);
    }
}

// A keyed chain, Hips > Spine > Head, Hips at (0, 0, 10) turning 30 degrees a frame about X, Spine
// 5 and Head 4 above their parents: the children's world positions at every frame come back from
// each file written in world space, (0, -d sin a, 10 + d cos a) for a distance d from Hips. The
// same scene rekeyed to turn the other way and written again gives the new positions.
TEST_F(MarkerIO, KeyedChainChildrenMoveWithTheirRootAtEveryFrame)
{
    SetUseConstantKeyReducer(false);
    ZVyxNode* hips = MarkerNode(mManager, mScene->GetRootNode(), "Hips", ZgeTVector(0.0, 0.0, 10.0, 0.0));
    ZVyxNode* spine = MarkerNode(mManager, hips, "Spine", ZgeTVector(0.0, 0.0, 5.0, 0.0));
    MarkerNode(mManager, spine, "Head", ZgeTVector(0.0, 0.0, 4.0, 0.0));
    ZFCurve* turn[3];
    GetTransformCurves(hips, "R", turn);
    // Clears the old keys before appending, so that the second direction replaces the first
    // instead of following it. It keys X alone; the other two rotation curves stay as they are.
    auto keyTurn = [&](double degreesPerFrame) {
        turn[0]->KeyClear();
        for (int k = 0; k < kFrames; ++k)
            turn[0]->KeyAppendFast(kStart + kMarkerPeriod * k, static_cast<float>(degreesPerFrame * k));
    };
    // Frames 0 to 3 at 0, 30, 60 and 90 degrees; the second write at 0, -30, -60, -90.
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2.0;
    // Indexed by frame. For frame 1, Spine at distance 5 is expected at (0, -2.5, 14.33).
    const double sines[kFrames] = {0.0, s30, c30, 1.0}, cosines[kFrames] = {1.0, c30, s30, 0.0};
    // The factories return the general reader and writer types, which WriteScene and ReadBack do
    // not take, so the loop below spells out the same steps.
    struct Row
    {
        const char* extension;
        std::function<ZVyxWriter*()> writer;
        std::function<ZVyxReader*()> reader;
    };
    const Row rows[] = {
        {"trc", [&] { return new ZVyxWriterMotionAnalysisTrc(mManager); },
         [&] { return new ZVyxReaderMotionAnalysisTrc(mManager); }},
        {"c3d", [&] { return new ZVyxWriterVicon(mManager); }, [&] { return new ZVyxReaderVicon(mManager); }},
        {"vpm", [&] { return new ZVyxWriterPuppeteer(mManager); }, [&] { return new ZVyxReaderPuppeteer(mManager); }},
    };
    // Both directions use the same scene and the same path for a format. Positions left over from
    // the first pass would show up in the second.
    for (const Row& row : rows)
        for (const double sign : {1.0, -1.0})
        {
            SCOPED_TRACE(std::string(row.extension) + (sign > 0 ? " forward" : " back"));
            keyTurn(30.0 * sign);
            const std::string path = mHome.Path() + "/chain." + row.extension;
            std::unique_ptr<ZVyxWriter> writer(row.writer());
            ASSERT_TRUE(writer->FileCreate(path.c_str()));
            Options options(static_cast<ZStreamOptionsMotion*>(writer->GetWriteOptions()));
            options->SetStartTime(kStart);
            options->SetFrameRate(0, 30.0);
            options->SetFrameCount(kFrames);
            options->SetOption(ZStreamOptionsMotion::eExportC3DRealFormat, 1);
            // Asks for world positions, so the turn of Hips has to be worked into the children's
            // coordinates.
            options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, 1);
            const bool wrote = writer->Write(mScene, options.get());
            ASSERT_TRUE(writer->FileClose() && wrote) << writer->GetStatusText();

            std::unique_ptr<ZVyxReader> reader(row.reader());
            ZVyxScene* back = mManager->CreateScene();
            ASSERT_TRUE(reader->FileOpen(path.c_str()));
            Options readOptions(static_cast<ZStreamOptionsMotion*>(reader->GetReadOptions(true)));
            ASSERT_TRUE(readOptions && reader->Read(back, readOptions.get())) << reader->GetStatusText();
            // Taken from the file's own options, so the check does not depend on whether a format
            // keeps kStart.
            const ZTime start = readOptions->GetStartTime();
            // Head is 5 + 4 = 9 from Hips because Spine adds no rotation of its own. Hips is left
            // out: turning about its own origin does not move it.
            for (const auto& [name, distance] : {std::pair<const char*, double>{"Spine", 5.0}, {"Head", 9.0}})
            {
                ZVyxNode* node = back->GetRootNode()->FindChild(name, true);
                ASSERT_NE(node, nullptr) << name;
                for (int k = 0; k < kFrames; ++k)
                {
                    const auto at = motiontest::GlobalPosition(node, start + kMarkerPeriod * k);
                    EXPECT_NEAR(at[0], 0.0, 1e-4) << name << " frame " << k;
                    // Turning the other way flips the sine and leaves the cosine alone, so sign
                    // appears in Y and not in Z. Head at frame 3 is at (0, -9, 10) forward and (0,
                    // 9, 10) back.
                    EXPECT_NEAR(at[1], -sign * distance * sines[k], 1e-4) << name << " frame " << k;
                    EXPECT_NEAR(at[2], 10.0 + distance * cosines[k], 1e-4) << name << " frame " << k;
                }
            }
        }
}
