// The "Takes" section written and read back without the scene frames: the test builds the same
// objects in the reading scene as a scene reader would.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/formats/vyx/ZVyxReader6Takes.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/MemoryVyx.h"
#include "tests/support/TempFiles.h"
#include "tests/sdk/formats/vyx/ReaderStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveNode;
using vyxtest::AddKey;
using vyxtest::MemoryVyx;
using vyxtest::Seconds;

namespace
{
// ZTime counts in ticks, and the layout test below expects one second to be this many of them. A
// stop at 3 s is therefore checked as 3 * 46186158000 = 138558474000, an exact integer with no
// rounding.
constexpr int64_t kOneSecond = 46186158000LL;


// Keeps what a write reports so that a test can compare the whole sequence afterwards. The lists
// grow at different rates: two takes over the small hierarchy leave 2 texts and 12 values, so an
// index in one says nothing about the other.
struct RecordingProgress : ZVyxTakeProgress
{
    void ReportProgress(int, const char* text, const char*, float value) override
    {
        // A std::string cannot be built from a null pointer, and steps may be reported without a
        // text. The value is stored in either case.
        if (text) texts.push_back(text);
        values.push_back(value);
    }
    std::vector<std::string> texts;
    std::vector<float> values;
};

// Channel and component by index: index / 3 picks T, R or S and index % 3 picks X, Y or Z, so 4 is
// R, Y. The loops over 0 to 8 rely on all nine rows, and the lookup has no bounds check.
const char* const kTransform[9][2] = {{"T", "X"}, {"T", "Y"}, {"T", "Z"}, {"R", "X"}, {"R", "Y"},
                                      {"R", "Z"}, {"S", "X"}, {"S", "Y"}, {"S", "Z"}};

// Gets a curve by making the named take current on the object, asking that take node for the
// channel, then going back to take node 0. Returns null when the object has no such take. The
// index must be 0 to 8.
ZFCurve* TransformCurve(ZVyxTakeNodeContainer* object, const char* take, int index)
{
    // Leaving here matters: after a failed switch the current take node would belong to another
    // take, and its curve would be returned as if it were the right one.
    if (!object->SetCurrentTakeNode(take)) return nullptr;
    ZFCurve* curve = object->GetCurrentTakeNode()->GetCurve("Transform", kTransform[index][0], kTransform[index][1]);
    // The object goes back to its first take node, so a lookup does not leave the last requested
    // take current for the code that follows.
    object->SetCurrentTakeNode(0);
    return curve;
}

// One scene side: a hierarchy Hips > Spine > Head and a material, all made through the manager.
struct Side
{
    // Written and read sides are built by this same constructor, so names and hierarchy agree.
    // That is what lets takes read from a file find their objects, as the reading test loads no
    // objects from it.
    explicit Side(ZVyxSdkManager* manager) : scene(manager->CreateScene())
    {
        ZVyxNode* hips = manager->CreateNode("Hips");
        ZVyxNode* spine = manager->CreateNode("Spine");
        ZVyxNode* head = manager->CreateNode("Head");
        scene->GetRootNode()->AddChild(hips);
        hips->AddChild(spine);
        spine->AddChild(head);
        // Parent before child. Tests pair nodes[n] of two sides, and the layout test expects the
        // Model fields in this order.
        nodes = {hips, spine, head};
        material = manager->CreateMaterial("Skin");
        scene->GetSceneRoot()->AddMaterial(material);
    }
    // Side has no destructor and deletes none of these pointers; the objects come from the manager
    // passed to the constructor.
    ZVyxScene* scene;
    std::vector<ZVyxNode*> nodes;
    ZVyxMaterial* material;
};

// Compares default value, key count, then each key. The ASSERT lines leave this helper but not the
// calling loop, so one missing curve does not stop the remaining channels from being compared; the
// where text tells them apart.
void ExpectSameCurve(const ZFCurve* a, const ZFCurve* b, const std::string& where)
{
    ASSERT_NE(a, nullptr) << where;
    ASSERT_NE(b, nullptr) << where;
    EXPECT_FLOAT_EQ(a->GetValue(), b->GetValue()) << where;
    // Equal counts must be established first, because the loop uses the count of the first curve
    // to index both.
    ASSERT_EQ(a->KeyGetCount(), b->KeyGetCount()) << where;
    for (int k = 0; k < a->KeyGetCount(); ++k)
    {
        // Times are compared as exact ticks, while values allow the small rounding tolerance of a
        // float comparison.
        EXPECT_EQ(a->KeyGetTime(k).Get(), b->KeyGetTime(k).Get()) << where << " key " << k;
        EXPECT_FLOAT_EQ(a->KeyGetValue(k), b->KeyGetValue(k)) << where << " key " << k;
        // What the file keeps of a key's flags: interpolation, tangents, weights and velocities.
        const int kept = vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_ALL |
                         vyxplugins_200602_ZFCurve::KFCURVE_TANGEANT_ALL_CLAMP |
                         vyxplugins_200602_ZFCurve::KFCURVE_WEIGHTED_ALL | vyxplugins_200602_ZFCurve::KFCURVE_VELOCITY_ALL;
        // Both sides are masked, so a flag outside the kept groups may differ without failing the
        // test.
        EXPECT_EQ(a->KeyGetPtr(k)->GetFlags() & kept, b->KeyGetPtr(k)->GetFlags() & kept) << where << " key " << k;
    }
}

// Supplies the data for the tests: Animate fills a written side, while Infos and then Options
// describe what the reader should take. The manager used throughout comes from the base fixture.
class TakesTest : public vyxtest::SceneFixture
{
protected:
    // Three takes with different keys on every transform channel of every node.
    void Animate(Side& side)
    {
        const char* takes[] = {"Walk", "Run fast", "Idle"};
        for (int t = 0; t < 3; ++t)
        {
            // The take has to exist before TransformCurve can select it on the nodes. A failed
            // ASSERT here ends Animate alone, not the test that called it.
            ASSERT_TRUE(side.scene->CreateTake(takes[t]));
            for (size_t n = 0; n < side.nodes.size(); ++n)
                for (int c = 0; c < 9; ++c)
                {
                    ZFCurve* curve = TransformCurve(side.nodes[n], takes[t], c);
                    ASSERT_NE(curve, nullptr);
                    // Gives 2 to 5 keys, changing from one channel, node or take to the next: t =
                    // 0, c = 1, n = 0 gives 3, and t = 2, c = 8, n = 2 gives 2 + 12 % 4 = 2.
                    // Mixed-up neighbours then already differ in their key count.
                    const int keys = 2 + (t + c + int(n)) % 4;
                    // Time and value both depend on the position. For t = 1, c = 2, n = 1, k = 1
                    // the key lies at 0.5 + 1 + 0.2 = 1.7 s with the value 10 + 2 + 0.25 + 1 =
                    // 13.25.
                    for (int k = 0; k < keys; ++k)
                        AddKey(curve, 0.5 * k + t + 0.1 * c, float(10 * t + c + 0.25 * k + n));
                }
        }
    }
    // The options hold pointers into the caller's vector, so it must outlive them and must not
    // grow while they are in use. The reader can also change the entries through these pointers,
    // which the import offset test checks.
    ZVyxTakeReadOptions Options(std::vector<ZVyxTakeInfo>& infos, const char* current = "")
    {
        ZVyxTakeReadOptions options;
        for (ZVyxTakeInfo& info : infos)
            options.mTakes.Add(&info);
        options.mCurrentTakeName = current;
        return options;
    }
    // Both names of each entry get the same text, and the remaining members keep their defaults.
    // Tests adjust single entries afterwards.
    static std::vector<ZVyxTakeInfo> Infos(std::initializer_list<const char*> names)
    {
        std::vector<ZVyxTakeInfo> infos;
        for (const char* name : names)
        {
            ZVyxTakeInfo info;
            info.mName = name;
            info.mSecondName = name;
            infos.push_back(info);
        }
        return infos;
    }
};
} // namespace

TEST_F(TakesTest, ThreeTakesOfTransformsRoundTripKeyForKey)
{
    // Both encodings must meet the same expectations, so each pass builds fresh scenes and a fresh
    // memory file.
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        Side written(mManager);
        Animate(written);
        // Animate fills 81 curves (3 takes, 3 nodes, 9 channels), so this passes 8 << 20, which is
        // 8388608, where the smaller tests keep the default.
        MemoryVyx mem(binary, 8 << 20);
        ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, nullptr).WriteTakes(*written.scene); }));

        Side read(mManager);
        std::vector<ZVyxTakeInfo> infos = Infos({"Walk", "Run fast", "Idle"});
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        vyxtest::ReaderStatus status;
        ZVyxReader6Takes reader(f, *mManager, status, nullptr);
        ASSERT_TRUE(reader.ReadTakes(*read.scene, Options(infos, "Run fast")));
        // The current take is the one named in the options. It is the second of three, so a reader
        // that merely stayed on the first or the last would fail.
        EXPECT_STREQ(read.scene->GetCurrentTakeName(), "Run fast");
        for (const char* take : {"Walk", "Run fast", "Idle"})
            for (size_t n = 0; n < read.nodes.size(); ++n)
                for (int c = 0; c < 9; ++c)
                    ExpectSameCurve(TransformCurve(written.nodes[n], take, c), TransformCurve(read.nodes[n], take, c),
                                    std::string(take) + " " + read.nodes[n]->GetName() + " " + kTransform[c][0] +
                                        kTransform[c][1]);
        // Every object it touched ends with its default take current.
        for (ZVyxNode* node : read.nodes)
            EXPECT_EQ(node->GetCurrentTakeNodeIndex(), 0);
        // The reading scene started without take informations of its own, so these three were
        // added by the read, one for each take.
        EXPECT_EQ(read.scene->GetTakeInfoCount(), 3);
    }
}

TEST_F(TakesTest, TakesLayoutFileNamesSpansAndSelection)
{
    Side side(mManager);
    // Two spaces and a tab, to show that each such character becomes its own underscore in the
    // file name and that runs are not merged: "Still__one_x.tak".
    side.scene->CreateTake("Still  one\tx"); // no keys anywhere, first in the list
    side.scene->CreateTake("Hidden");
    side.scene->CreateTake("Moved");
    ZFCurve* curve = TransformCurve(side.nodes[1], "Moved", 0);
    AddKey(curve, 2.0, 1.0f);
    AddKey(curve, 3.0, 2.0f);
    ZVyxTakeInfo hidden;
    hidden.mName = "Hidden";
    // Leaves the take in the scene but keeps it out of the file, so the Take count below is 2
    // rather than 3.
    hidden.mSelected = 0;
    ASSERT_TRUE(side.scene->SetTakeInfo(hidden));
    side.scene->SetCurrentTake("Moved");

    // ASCII is needed here because the end of the test searches the text for comment lines.
    MemoryVyx mem(false);
    ZDynamicArrayTemplate<ZVyxTakeInfo*> written(16);
    // Taken before the write, so that the comparison after it can show that the scene's list did
    // not grow.
    const int infos = side.scene->GetTakeInfoCount();
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, nullptr).WriteTakes(*side.scene, written); }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    // Fields nest: open the field, then its block, and close them in the opposite order. "Takes"
    // stays open for the rest of the test, so the lookups that follow happen inside it.
    ASSERT_TRUE(f.FieldReadBegin("Takes"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    EXPECT_STREQ(f.FieldReadNamedS("Current", ""), "Moved");
    ASSERT_EQ(f.FieldGetInstanceCount("Take"), 2); // "Hidden" is unselected: absent

    // Rows follow the order in which the takes were created, because each turn of the loop opens
    // the next Take field. A take without keys gets the span 0 to 1 s; "Moved" ends at its last
    // key, 3 s.
    struct Expected
    {
        const char* name;
        const char* fileName;
        int64_t start, stop;
    } expected[] = {{"Still  one\tx", "Still__one_x.tak", 0, kOneSecond},
                    // A later take with unset spans includes the earlier computed interval.
                    {"Moved", "Moved.tak", 0, 3 * kOneSecond}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.fileName);
        ASSERT_TRUE(f.FieldReadBegin("Take"));
        EXPECT_STREQ(f.FieldReadS(), e.name);
        ASSERT_TRUE(f.FieldReadBlockBegin());
        EXPECT_STREQ(f.FieldReadNamedS("FileName", ""), e.fileName);
        // Neither take was given spans, so both of these carry the same computed interval.
        for (const char* span : {"LocalTime", "ReferenceTime"})
        {
            ZTime start, stop;
            f.FieldReadNamedTimeSpan(span, start, stop);
            EXPECT_EQ(start.Get(), e.start) << span;
            EXPECT_EQ(stop.Get(), e.stop) << span;
        }
        EXPECT_EQ(f.FieldGetInstanceCount("Comments"), 0);
        // Every node has the take; the material too; the switcher block comes first.
        EXPECT_EQ(f.FieldGetInstanceCount("Model"), 4);
        EXPECT_EQ(f.FieldGetInstanceCount("Material"), 1);
        // Models are consumed in file order, so the switcher has to be read past before the loop
        // can meet Hips. Its block is not opened, so FieldReadEnd alone closes it.
        ASSERT_TRUE(f.FieldReadBegin("Model"));
        EXPECT_STREQ(f.FieldReadS(), "Model::Camera Switcher");
        f.FieldReadEnd();
        for (const char* node : {"Model::Hips", "Model::Spine", "Model::Head"})
        {
            ASSERT_TRUE(f.FieldReadBegin("Model"));
            EXPECT_STREQ(f.FieldReadS(), node);
            ASSERT_TRUE(f.FieldReadBlockBegin());
            EXPECT_DOUBLE_EQ(f.FieldReadNamedD("Version", 0), 1.1);
            // Holds for nodes without keys as well: only Spine is keyed, and only in "Moved", yet
            // Hips and Head must still have channels.
            EXPECT_GT(f.FieldGetInstanceCount("Channel"), 0);
            f.FieldReadBlockEnd();
            f.FieldReadEnd();
        }
        f.FieldReadBlockEnd();
        f.FieldReadEnd();
    }
    // The written spans went into the written take informations, a take that had none got one;
    // the scene's own take informations are as they were.
    EXPECT_EQ(side.scene->GetTakeInfo(ZString("Still  one\tx")), nullptr);
    EXPECT_EQ(side.scene->GetTakeInfoCount(), infos);
    const ZVyxTakeInfo* still = nullptr;
    // Found by name, so the test does not depend on the order of the list.
    for (const ZVyxTakeInfo* info : written)
        if (info->mName == "Still  one\tx") still = info;
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->mSelected, 1);
    EXPECT_EQ(still->mLocalTimeSpan.GetStop().Get(), kOneSecond);
    // The writer leaves these entries to the caller. They go last because still points at one of
    // them.
    for (ZVyxTakeInfo* info : written)
        delete info;
    // Comment lines appear in the ASCII text.
    const std::string text = mem.Text();
    for (const char* title : {"Takes and animation section", "Models animation", "Generic nodes animation",
                              "Textures animation", "Materials animation", "Constraints animation"})
        EXPECT_NE(text.find(std::string(";") + title), std::string::npos) << title;
}

TEST_F(TakesTest, ObjectWhoseTakeIsItsDefaultNodeGetsOnlyVersion)
{
    Side side(mManager);
    ASSERT_TRUE(side.scene->CreateTake("Walk"));
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) {
        ZVyxWriter6Takes writer(f, nullptr);
        // An existing take gives true and a Model block, even though it is the object's default
        // one. The unknown name gives false and must leave nothing in the file, which the count of
        // one Model confirms.
        EXPECT_TRUE(writer.WriteObjectTake(side.nodes[0], "Default", "Model"));
        EXPECT_FALSE(writer.WriteObjectTake(side.nodes[0], "Absent", "Model"));
    }));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    EXPECT_EQ(f.FieldGetInstanceCount("Model"), 1);
    ASSERT_TRUE(f.FieldReadBegin("Model"));
    ASSERT_TRUE(f.FieldReadBlockBegin());
    // One field in all, and one field called Version: together these mean the block holds nothing
    // else.
    EXPECT_EQ(f.FieldGetCount(), 1);
    EXPECT_EQ(f.FieldGetInstanceCount("Version"), 1);
}

TEST_F(TakesTest, ProgressNeverDividesByZero)
{
    // The value is a percentage, done * 100 / total, so 1 of 4 gives 25. A total of 0 gives 0
    // whatever the first argument is.
    EXPECT_EQ(TakeProgressValue(0, 0), 0.0f);
    EXPECT_EQ(TakeProgressValue(3, 0), 0.0f);
    EXPECT_EQ(TakeProgressValue(1, 4), 25.0f);
    // A take with no node, texture or material.
    ZVyxScene* scene = mManager->CreateScene();
    ASSERT_TRUE(scene->CreateTake("Empty"));
    RecordingProgress progress;
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, &progress).WriteTakes(*scene); }));
    ASSERT_FALSE(progress.values.empty());
    // The root is still visited here although the total is 0. An unguarded 0 / 0 would give NaN,
    // which isfinite rejects.
    for (float v : progress.values)
        EXPECT_TRUE(std::isfinite(v));
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts[0], "Storing take Empty");
}

TEST_F(TakesTest, EveryTakeCountsItsStepsOverTheWholeTree)
{
    // Steps: the root, Hips, Spine, Head, then the material, over 3 nodes under the root plus 1
    // material; the first value comes with the take's title.
    Side side(mManager);
    ASSERT_TRUE(side.scene->CreateTake("A"));
    // The second take shows that the count starts again at 0 instead of running on from the first.
    ASSERT_TRUE(side.scene->CreateTake("B"));
    RecordingProgress progress;
    MemoryVyx mem(true);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, &progress).WriteTakes(*side.scene); }));
    // The first 0 comes with the title and the second with the root, which counts as step 0. Hips,
    // Spine and Head are then 1, 2 and 3 of 4, and the material is 4 of 4.
    const std::vector<float> take = {0.0f, 0.0f, 25.0f, 50.0f, 75.0f, 100.0f};
    std::vector<float> both = take;
    both.insert(both.end(), take.begin(), take.end());
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Storing take A", "Storing take B"}));
    // Exact comparison works because multiples of 25 have exact float values.
    EXPECT_EQ(progress.values, both);
}

TEST_F(TakesTest, UnselectedTakeIsNotReadAndMakesNoTakeNode)
{
    Side written(mManager);
    Animate(written);
    MemoryVyx mem(true, 8 << 20);
    ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, nullptr).WriteTakes(*written.scene); }));
    Side read(mManager);
    std::vector<ZVyxTakeInfo> infos = Infos({"Walk", "Run fast", "Idle"});
    // Deselects "Run fast" for reading only; the file still contains it. The options below name
    // the same take as current, which covers a request that cannot be met.
    infos[1].mSelected = 0;
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    vyxtest::ReaderStatus status;
    ASSERT_TRUE(ZVyxReader6Takes(f, *mManager, status, nullptr).ReadTakes(*read.scene, Options(infos, "Run fast")));
    // Selecting by name fails when the object has no such take node, so this shows that none was
    // made, not merely that its curves are empty.
    EXPECT_FALSE(read.nodes[0]->SetCurrentTakeNode("Run fast"));
    EXPECT_TRUE(read.nodes[0]->SetCurrentTakeNode("Walk"));
    // The current take is not one that was read: the scene stays on "Default".
    EXPECT_STREQ(read.scene->GetCurrentTakeName(), "Default");
}

TEST_F(TakesTest, ImportOffsetModes)
{
    // Mode 1 adds the offset: 2 + 10 = 12 s. Mode 0 makes the offset the new start, so the key at
    // 2 s moves by 8 and lands at 10 s. The last row shows that adding 0 changes nothing.
    struct Case
    {
        int mode;
        double offset;
        double firstKey; // where the key at 2 s lands
    } cases[] = {{1, 10.0, 12.0}, {0, 10.0, 10.0}, {1, 0.0, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " offset " << c.offset);
        Side written(mManager);
        ASSERT_TRUE(written.scene->CreateTake("Walk"));
        ZFCurve* curve = TransformCurve(written.nodes[0], "Walk", 0);
        AddKey(curve, 2.0, 1.0f);
        AddKey(curve, 4.0, 3.0f);
        ZVyxTakeInfo span;
        span.mName = "Walk";
        span.mLocalTimeSpan.Set(Seconds(2), Seconds(4));
        span.mReferenceTimeSpan.Set(Seconds(2), Seconds(4));
        ASSERT_TRUE(written.scene->SetTakeInfo(span));
        MemoryVyx mem(true);
        ASSERT_TRUE(mem.Write([&](ZVyx& f) { ZVyxWriter6Takes(f, nullptr).WriteTakes(*written.scene); }));

        Side read(mManager);
        std::vector<ZVyxTakeInfo> infos = Infos({"Walk"});
        infos[0].mImportOffsetMode = c.mode;
        infos[0].mImportOffset = Seconds(c.offset);
        // This must be filled before the read, because the reader shifts the span in place.
        infos[0].mLocalTimeSpan.Set(Seconds(2), Seconds(4));
        ZVyx f;
        ASSERT_TRUE(mem.Open(f));
        vyxtest::ReaderStatus status;
        ASSERT_TRUE(ZVyxReader6Takes(f, *mManager, status, nullptr).ReadTakes(*read.scene, Options(infos)));
        const ZFCurve* got = TransformCurve(read.nodes[0], "Walk", 0);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->KeyGetCount(), 2);
        EXPECT_EQ(got->KeyGetTime(0).Get(), Seconds(c.firstKey).Get());
        // The second key keeps its distance of 2 s, so the take is moved as a whole and not
        // stretched.
        EXPECT_EQ(got->KeyGetTime(1).Get(), Seconds(c.firstKey + 2).Get());
        // The shifted span shows up in two places: the caller's entry here and the information
        // stored in the scene below.
        EXPECT_EQ(infos[0].mLocalTimeSpan.GetStart().Get(), Seconds(c.firstKey).Get());
        ZVyxTakeInfo* stored = read.scene->GetTakeInfo(ZString("Walk"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->mLocalTimeSpan.GetStop().Get(), Seconds(c.firstKey + 2).Get());
    }
}

TEST_F(TakesTest, AbsoluteOffsetOfATakeWithoutKeysCountsFromZero)
{
    Side side(mManager);
    ASSERT_TRUE(side.scene->CreateTake("Empty"));
    ZVyxTakeInfo info;
    info.mName = info.mSecondName = "Empty";
    info.mImportOffsetMode = 0;
    info.mImportOffset = Seconds(10);
    info.mLocalTimeSpan.Set(Seconds(0), Seconds(1));
    vyxtest::ReaderStatus status;
    MemoryVyx mem(true);
    // Nothing is read in this test. The empty file exists so that the reader can be constructed on
    // an open one before the offset function is called directly.
    ASSERT_TRUE(mem.Write([](ZVyx&) {}));
    ZVyx f;
    ASSERT_TRUE(mem.Open(f));
    EXPECT_TRUE(ZVyxReader6Takes(f, *mManager, status, nullptr).ApplyTakeImportOffset(*side.scene, info));
    // Without a first key to measure from, the distance is 10 - 0 = 10 s, and the span 0 to 1
    // becomes 10 to 11.
    EXPECT_EQ(info.mLocalTimeSpan.GetStart().Get(), Seconds(10).Get());
    EXPECT_EQ(info.mLocalTimeSpan.GetStop().Get(), Seconds(11).Get());
    EXPECT_STREQ(side.scene->GetCurrentTakeName(), "Default");
}
