#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/base/ZIniFile.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
using motiontest::Options;

class SkeletonWriters : public motiontest::MotionSceneFixture
{
protected:
    void SetUp() override
    {
        MotionSceneFixture::SetUp();
        SetUseConstantKeyReducer(false);
    }
    // A skeleton node below parent (the scene root when null) in the take "take".
    ZVyxNode* Add(const char* name, ZVyxNode* parent, const ZgeTVector& offset)
    {
        ZVyxNode* node = CreateSkeletonNode(mManager, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        node->SetDefaultLclTranslation(offset);
        node->SetFlagged(!parent); // the export root
        UseTakeNode(node, "take");
        return node;
    }
    // Keys values[f] on curve axis of channel ("T" or "R") at frame f.
    void Key(ZVyxNode* node, const char* channel, int axis, const std::vector<float>& values)
    {
        ZFCurve* c[3];
        GetTransformCurves(node, channel, c);
        for (size_t f = 0; f < values.size(); ++f)
            c[axis]->KeyAppendFast(mPeriod * static_cast<int64_t>(f), values[f]);
    }
    // Writes the scene to path; the answer of Write and FileClose together.
    template <class Writer>
    bool WriteTo(Writer& writer, const std::string& path, int frames, int translation = 0)
    {
        if (!writer.FileCreate(path.c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(frames);
        options->SetOption(ZStreamOptionsMotion::eTranslation, translation);
        const bool wrote = writer.Write(mScene, options.get());
        const bool closed = writer.FileClose();
        return wrote && closed;
    }
    std::string Written(int frames, int translation = 0)
    {
        const std::string path = mHome.Path() + "/out.bvh";
        ZVyxWriterBiovision writer(mManager);
        EXPECT_TRUE(WriteTo(writer, path, frames, translation)) << writer.GetStatusText();
        return motiontest::ReadWholeFile(path);
    }
    // The scene written as "BVH", "HTR" or "ASF" to path, one frame.
    struct Outcome
    {
        bool wrote;
        int status;
        std::string statusText;
        std::string message;
    };
    Outcome WriteAs(const std::string& format, const std::string& path)
    {
        std::remove(path.c_str());
        ZVyxWriterBiovision bvh(mManager);
        ZVyxWriterMotionAnalysisHtr htr(mManager);
        ZVyxWriterAcclaimAsf asf(mManager);
        const bool wrote = format == "BVH"   ? WriteTo(bvh, path, 1)
                           : format == "HTR" ? WriteTo(htr, path, 1)
                                             : WriteTo(asf, path, 1);
        ZVyxWriter& writer = format == "BVH"   ? static_cast<ZVyxWriter&>(bvh)
                             : format == "HTR" ? static_cast<ZVyxWriter&>(htr)
                                               : asf;
        ZString message;
        writer.GetMessageText(message);
        return {wrote, writer.GetStatusCode(), writer.GetStatusText(), message.Buffer()};
    }
    // The file read by the format's reader into a new scene; null (after a failed check) when the
    // read fails.
    ZVyxScene* ReadAs(const std::string& format, const std::string& path)
    {
        ZVyxScene* back = mManager->CreateScene();
        ZVyxReaderBiovision bvh(mManager);
        ZVyxReaderMotionAnalysisHtr htr(mManager);
        ZVyxReaderAcclaimAsf asf(mManager);
        ZVyxReader& reader = format == "BVH"   ? static_cast<ZVyxReader&>(bvh)
                             : format == "HTR" ? static_cast<ZVyxReader&>(htr)
                                               : asf;
        EXPECT_TRUE(reader.FileOpen(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        const bool read = options && reader.Read(back, options.get());
        EXPECT_TRUE(read) << reader.GetStatusText();
        return read ? back : nullptr;
    }
    void ClearScene()
    {
        while (mScene->GetRootNode()->GetChildCount() > 0)
            mManager->DestroyNode(mScene->GetRootNode()->GetChild(0), true);
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size())
        {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            line.erase(0, line.find_first_not_of(" \t"));
            lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    vyxtest::TempHome mHome;
    ZTime mPeriod = MotionFramePeriod(30.0);
};

// Hips -> Chest (scaled 2) -> {Arm -> Hand_EndSite, Leg}; Chest turns 90 degrees about Z.
TEST_F(SkeletonWriters, HierarchyChannelsAndEndSites)
{
    ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(1, 2, 3, 0));
    ZVyxNode* chest = Add("Chest", hips, ZgeTVector(0, 10, 0, 0));
    chest->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 0));
    ZVyxNode* arm = Add("Arm", chest, ZgeTVector(5, 0, 0, 0));
    ZVyxNode* hand = Add("Hand_EndSite", arm, ZgeTVector(0, 3, 0, 0));
    ZVyxNode* leg = Add("Leg", chest, ZgeTVector(0, -4, 0, 0));
    Key(hips, "T", 0, {1, 7});
    Key(chest, "R", 2, {90, 90});
    Key(chest, "S", 0, {2, 2});
    Key(chest, "S", 1, {2, 2});
    Key(chest, "S", 2, {2, 2});
    Key(arm, "R", 0, {0, 30});
    Key(hand, "R", 0, {0, 0});
    Key(leg, "R", 0, {0, 0});

    const std::vector<std::string> lines = Lines(Written(2));
    const std::vector<std::string> head = {
        "HIERARCHY",
        "ROOT Hips",
        "{",
        "OFFSET 0 0 0", // the position channels hold the root's whole place
        "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation",
        "JOINT Chest",
        "{",
        "OFFSET 0 10 0",
        "CHANNELS 3 Zrotation Xrotation Yrotation",
        "JOINT Arm",
        "{",
        "OFFSET 10 0 0", // doubled by Chest's scaling
        "CHANNELS 3 Zrotation Xrotation Yrotation",
        "End Site",
        "{",
        "OFFSET 0 6 0",
        "}",
        "}",
        "JOINT Leg",
        "{",
        "OFFSET 0 -8 0",
        "CHANNELS 3 Zrotation Xrotation Yrotation",
        "End Site",
        "{"};
    ASSERT_GT(lines.size(), head.size() + 8);
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << "line " << i;
    // Leg's made-up end lies one axis length (1) away.
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(lines[head.size()].c_str(), "OFFSET %lf %lf %lf", &x, &y, &z), 3)
        << lines[head.size()];
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2.0, 1e-9); // times Chest's scaling
    const size_t motion = head.size() + 5;
    EXPECT_EQ(lines[motion], "MOTION");
    EXPECT_EQ(lines[motion + 1], "Frames:\t2");
    EXPECT_EQ(lines[motion + 2], "Frame Time:\t0.03333333333333333"); // reads back as the same period
    // Hips (6), Chest, Arm, Leg (3 each); Hand_EndSite has no values.
    EXPECT_EQ(lines[motion + 3], "1 2 3 0 0 0 90 0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(lines[motion + 4], "7 2 3 0 0 0 90 0 0 0 30 0 0 0 0 ");
}

// Frame values carry the rotation order Z X Y: one rotation per row, read as the file's reader
// would turn it back.
TEST_F(SkeletonWriters, RotationsAreWrittenInTheirChannelOrder)
{
    struct Case
    {
        float rx, ry, rz;
        const char* values;
    };
    const Case cases[] = {
        {0, 0, 90, "90 0 0 "}, {30, 0, 0, "0 30 0 "}, {0, -45, 0, "0 0 -45 "}, {0, 0, 0, "0 0 0 "}};
    for (const Case& c : cases)
    {
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        ZVyxNode* root = Add("Root", nullptr, ZgeTVector(0, 0, 0, 0));
        ZVyxNode* joint = Add("Joint", root, ZgeTVector(0, 1, 0, 0));
        Add("Joint_End", joint, ZgeTVector(0, 1, 0, 0));
        Key(root, "T", 0, {0});
        Key(joint, "R", 0, {c.rx});
        Key(joint, "R", 1, {c.ry});
        Key(joint, "R", 2, {c.rz});
        const std::vector<std::string> lines = Lines(Written(1));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 1], std::string("0 0 0 0 0 0 ") + c.values);
    }
}

// A leaf's made-up end lies one axis length (1 without a bone) towards what the leaf points at:
// here the farthest point of its mesh, straight along -Z from a leaf below its parent, so that
// the axis is a quarter turn about Y (a transposed turn would point the end along +Z).
TEST_F(SkeletonWriters, MadeUpEndPointsWhereTheLeafPoints)
{
    ZVyxNode* root = Add("Root", nullptr, ZgeTVector(0, 0, 0, 0));
    ZVyxNode* leaf = mManager->CreateNode("Leaf");
    root->AddChild(leaf);
    leaf->SetDefaultLclTranslation(ZgeTVector(0, -5, 0, 0));
    UseTakeNode(leaf, "take");
    ZVyxMesh* mesh = mManager->CreateMesh();
    ASSERT_TRUE(mesh->InitControlPoints(2));
    mesh->GetControlPoints()[0] = ZgeTVector(0, 0, -2, 0);
    mesh->GetControlPoints()[1] = ZgeTVector(0, 0, -10, 0);
    leaf->SetNodeAttribute(mesh);
    Key(leaf, "R", 0, {0});
    // A sibling, so that the leaf is a joint of its own rather than its parent's end site.
    Key(Add("Other", root, ZgeTVector(3, 0, 0, 0)), "R", 0, {0});
    const std::vector<std::string> lines = Lines(Written(1));
    size_t at = 0;
    while (at < lines.size() && lines[at] != "JOINT Leaf") ++at;
    ASSERT_LT(at + 6, lines.size());
    ASSERT_EQ(lines[at + 4], "End Site");
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(lines[at + 6].c_str(), "OFFSET %lf %lf %lf", &x, &y, &z), 3) << lines[at + 6];
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
    EXPECT_NEAR(z, -1.0, 1e-9);
}

TEST_F(SkeletonWriters, OptionsAndEdgeCases)
{
    // The export root is a leaf: still a ROOT with a made-up end, never an End Site alone.
    ZVyxNode* only = Add("Only", nullptr, ZgeTVector(0, 0, 0, 0));
    std::vector<std::string> lines = Lines(Written(0));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "HIERARCHY");
    EXPECT_EQ(lines[1], "ROOT Only");
    EXPECT_EQ(lines[4].rfind("CHANNELS 6", 0), 0u);
    EXPECT_EQ(lines[5], "End Site");
    // No frames: the file ends with "Frame Time:".
    EXPECT_EQ(lines.back().rfind("Frame Time:", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 2], "Frames:\t0");

    // Option "Translation" 1: six channels and six values for every joint.
    ZVyxNode* child = Add("Child", only, ZgeTVector(0, 2, 0, 0));
    Key(child, "R", 0, {10});
    Add("Child_End", child, ZgeTVector(0, 1, 0, 0));
    lines = Lines(Written(1, 1));
    int sixes = 0;
    for (const std::string& l : lines)
        sixes += l.rfind("CHANNELS 6", 0) == 0;
    EXPECT_EQ(sixes, 2);
    EXPECT_EQ(lines.back(), "0 0 0 0 0 0 0 2 0 0 10 0 ");
}

TEST_F(SkeletonWriters, RefusalsLeaveTheTargetAsItWas)
{
    const std::string path = mHome.Path() + "/kept.bvh";
    ZVyxWriterBiovision unopened(mManager);
    Options options(static_cast<ZStreamOptionsMotion*>(unopened.GetWriteOptions()));
    EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eTranslation), 0);
    EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eExportRequireSingleRootNode), 1);
    EXPECT_FALSE(unopened.Write(mScene, options.get()));
    EXPECT_EQ(unopened.GetStatusCode(), ZVyxWriter::eFileNotOpened);

    ZVyxNode* root = Add("Root", nullptr, ZgeTVector(0, 0, 0, 0));
    ZVyxNode* named = Add("Good", root, ZgeTVector(0, 1, 0, 0));
    // Both writers refuse names the line structure cannot hold, and leave the target as it was.
    for (const char* bad : {"Left Arm", "Left\tArm", "Left\nArm", "Arm\r"})
        for (int format = 0; format < 2; ++format)
        {
            named->SetName(bad, false);
            motiontest::SpillText(path, "old");
            ZVyxWriterBiovision bvh(mManager);
            ZVyxWriterMotionAnalysisHtr htr(mManager);
            ZVyxWriter& writer = format == 0 ? static_cast<ZVyxWriter&>(bvh) : htr;
            EXPECT_FALSE(format == 0 ? WriteTo(bvh, path, 1) : WriteTo(htr, path, 1)) << bad;
            EXPECT_EQ(writer.GetStatusCode(), ZVyxWriter::eUnidentifiedError) << bad;
            ZString text;
            writer.GetMessageText(text);
            const std::string title = format == 0 ? "Spaces are not allowed in BVH node names:"
                                                  : "Spaces are not allowed in HTR node names:";
            EXPECT_NE(std::string(text.Buffer()).find(title), std::string::npos);
            // The status says it too, for a caller that shows only the status.
            EXPECT_EQ(std::string(writer.GetStatusText()).rfind(title, 0), 0u) << writer.GetStatusText();
            EXPECT_EQ(motiontest::ReadWholeFile(path), "old") << bad;
        }
    named->SetName("Good", false);

    ZVyxWriterBiovision noOptions(mManager);
    ASSERT_TRUE(noOptions.FileCreate(path.c_str()));
    EXPECT_FALSE(noOptions.Write(mScene, nullptr));
    EXPECT_EQ(noOptions.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
    noOptions.FileClose();
    EXPECT_EQ(motiontest::ReadWholeFile(path), "old");

    // A path longer than any fixed buffer gets its message.
    ZVyxWriterBiovision nowhere(mManager);
    const std::string longPath = mHome.Path() + "/" + std::string(3000, 'x') + "/a.bvh";
    EXPECT_FALSE(nowhere.FileCreate(longPath.c_str()));
    EXPECT_EQ(nowhere.GetStatusCode(), ZVyxWriter::eFileNotOpened);
    EXPECT_EQ(std::string(nowhere.GetStatusText()).rfind("Cannot open file \"", 0), 0u);

    if (FILE* full = std::fopen("/dev/full", "w"))
    {
        std::fclose(full);
        Key(named, "R", 0, {1});
        ZVyxWriterBiovision failing(mManager);
        EXPECT_FALSE(WriteTo(failing, "/dev/full", 5000));
        EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
        ZVyxWriterMotionAnalysisHtr failingHtr(mManager);
        EXPECT_FALSE(WriteTo(failingHtr, "/dev/full", 5000));
        EXPECT_EQ(failingHtr.GetStatusCode(), ZVyxWriter::eOutOfDiskSpace);
    }
}

// Each writer refuses a skeleton deeper than its own reader takes (no file, a clear error) and
// writes one at that depth whole. A chain L0 (the export root) .. L<n-1>, each one unit above
// the next: the BVH leaf is an end site, no joint; the ASF root gets a bone in front of L1 and
// the leaf, a still bone of no length, is dropped; every HTR node is a segment. So 1,001 nodes
// reach every reader's limit of 1,000 levels and 1,002 pass it.
TEST_F(SkeletonWriters, SkeletonsDeeperThanTheirReaderTakesAreRefused)
{
    struct Row
    {
        const char* format;
        int nodes;
        const char* deepest; // the deepest node the file holds
    } const rows[] = {
        {"BVH", 1001, "L999"},  {"BVH", 1002, nullptr}, {"HTR", 1001, "L1000"},
        {"HTR", 1002, nullptr}, {"ASF", 1001, "L999"},  {"ASF", 1002, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.nodes));
        ClearScene();
        ZVyxNode* parent = nullptr;
        for (int i = 0; i < row.nodes; ++i)
            parent = Add(("L" + std::to_string(i)).c_str(), parent, ZgeTVector(0, 1, 0, 0));
        const std::string path = mHome.Path() + "/deep." + row.format;
        const Outcome written = WriteAs(row.format, path);
        if (!row.deepest)
        {
            EXPECT_FALSE(written.wrote);
            EXPECT_EQ(written.status, ZVyxWriter::eUnidentifiedError);
            EXPECT_EQ(written.statusText,
                      std::string("Skeleton nested deeper than 1000 levels cannot be written as ") +
                          row.format + ".");
            EXPECT_FALSE(std::ifstream(path));
            continue;
        }
        ASSERT_TRUE(written.wrote) << written.statusText;
        // Read back whole: the deepest node stands as far below L1 as it was written.
        ZVyxScene* back = ReadAs(row.format, path);
        ASSERT_NE(back, nullptr);
        ZVyxNode* node = back->GetRootNode()->FindChild(row.deepest, true);
        ASSERT_NE(node, nullptr);
        int links = 0;
        for (; node && std::strcmp(node->GetNameWithoutPrefix().Buffer(), "L1") != 0;
             node = node->GetParent())
            ++links;
        EXPECT_EQ(links, std::stoi(row.deepest + 1) - 1);
    }
}

// Each writer refuses a name longer than its reader reads (which would cut it and take the rest
// for another word), listing it, with no file; a name at the limit is written and read back. An
// ASF "Dummy" bone, made where the root's only child is moved away from it, counts with its own
// name: the child's name plus "Dummy".
TEST_F(SkeletonWriters, NamesLongerThanTheirReaderTakesAreRefused)
{
    struct Row
    {
        const char* format;
        int limit; // the longest name its reader takes
        int length;
        bool offset;         // the child away from the root
        const char* suffix;  // of the name reported, when not the child's own
        bool written;
    } const rows[] = {
        {"BVH", 127, 127, true, "", true},  {"BVH", 127, 128, true, "", false},
        {"HTR", 253, 253, true, "", true},  {"HTR", 253, 254, true, "", false},
        {"ASF", 50, 50, false, "", true},   {"ASF", 50, 51, false, "", false},
        {"ASF", 50, 45, true, "", true},    {"ASF", 50, 46, true, "Dummy", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.length));
        ClearScene();
        const std::string name(size_t(row.length), 'n');
        ZVyxNode* root = Add("Root", nullptr, ZgeTVector(0, 0, 0, 0));
        ZVyxNode* child = Add(name.c_str(), root, ZgeTVector(0, row.offset ? 1 : 0, 0, 0));
        Add("Tip", child, ZgeTVector(0, 1, 0, 0));
        Key(child, "R", 0, {0, 30});
        const std::string path = mHome.Path() + "/named." + row.format;
        const Outcome written = WriteAs(row.format, path);
        if (!row.written)
        {
            EXPECT_FALSE(written.wrote);
            EXPECT_EQ(written.status, ZVyxWriter::eUnidentifiedError);
            EXPECT_EQ(written.message, "Names longer than " + std::to_string(row.limit) +
                                           " characters are not allowed in " + row.format + " files:\n    " +
                                           name + row.suffix);
            EXPECT_FALSE(std::ifstream(path));
            continue;
        }
        ASSERT_TRUE(written.wrote) << written.statusText << written.message;
        ZVyxScene* back = ReadAs(row.format, path);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back->GetRootNode()->FindChild(name.c_str(), true), nullptr);
    }
}

struct ManagerDeleter
{
    void operator()(ZVyxSdkManager* m) const { m->Destroy(); }
};

// read -> write -> read of a public sample: every node's global position at every frame, the
// written file read again against the scene it was written from.
// skipEnds: the readers' end nodes ("..._End") are left out.
template <class Reader, class Writer>
void RoundTrip(const std::string& folder, const char* sample, double tolerance, bool skipEnds = false)
{
    const std::string source = motiontest::SamplePath(sample);
    if (!std::ifstream(source)) GTEST_SKIP() << "no samples";
    std::unique_ptr<ZVyxSdkManager, ManagerDeleter> manager[2] = {
        std::unique_ptr<ZVyxSdkManager, ManagerDeleter>(ZVyxSdkManager::Create()),
        std::unique_ptr<ZVyxSdkManager, ManagerDeleter>(ZVyxSdkManager::Create())};
    ZVyxScene* scene[2] = {manager[0]->CreateScene(), manager[1]->CreateScene()};
    const std::string copy = folder + "/copy" + std::string(source.substr(source.rfind('.')));
    int frames = 0;
    ZTime period;
    for (int pass = 0; pass < 2; ++pass)
    {
        Reader reader(manager[pass].get());
        ASSERT_TRUE(reader.FileOpen(pass == 0 ? source.c_str() : copy.c_str())) << sample;
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        ASSERT_NE(options, nullptr) << sample;
        options->SetOption(ZStreamOptionsMotion::eImportCreateReferenceNode, 0);
        ASSERT_TRUE(reader.Read(scene[pass], options.get())) << sample;
        if (pass == 1)
        {
            EXPECT_EQ(options->GetFrameCount(), frames);
            break;
        }
        frames = options->GetFrameCount();
        scene[0]->GetRootNode()->GetChild(0)->SetFlagged(true);
        period = options->GetFramePeriod();
        Writer writer(manager[0].get());
        ASSERT_TRUE(writer.FileCreate(copy.c_str()));
        Options out(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        out->SetFrameRate(0, options->GetFrameRate());
        out->SetFrameCount(frames);
        ASSERT_TRUE(writer.Write(scene[0], out.get())) << sample << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
    }
    ASSERT_GT(frames, 0);
    std::vector<ZVyxNode*> all, stack{scene[0]->GetRootNode()};
    while (!stack.empty())
    {
        ZVyxNode* n = stack.back();
        stack.pop_back();
        if (n != scene[0]->GetRootNode()) all.push_back(n);
        for (int c = 0; c < n->GetChildCount(); ++c)
            stack.push_back(n->GetChild(c));
    }
    ASSERT_EQ(scene[1]->GetRootNode()->GetChildCount(true), static_cast<int>(all.size())) << sample;
    for (ZVyxNode* a : all)
    {
        const std::string name = a->GetNameWithoutPrefix().Buffer();
        if (skipEnds && name.size() > 4 && name.compare(name.size() - 4, 4, "_End") == 0) continue;
        ZVyxNode* b = scene[1]->GetRootNode()->FindChild(name.c_str(), true);
        ASSERT_NE(b, nullptr) << a->GetName();
        for (int f = 0; f < frames; ++f)
        {
            const auto pa = motiontest::GlobalPosition(a, period * f);
            const auto pb = motiontest::GlobalPosition(b, period * f);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(pa[k], pb[k], tolerance) << sample << " " << a->GetName() << " frame " << f;
        }
    }
}

TEST_F(SkeletonWriters, PublicSamplesRoundTrip)
{
    for (const char* sample : {"bvh/20tab_test_freebvh_ZYX.bvh", "bvh/20tab_test_mocapbank_ZXY.bvh",
                               "bvh/bvh11_cmu_131_01_mixed.bvh"})
        RoundTrip<ZVyxReaderBiovision, ZVyxWriterBiovision>(mHome.Path(), sample, 1e-4);
}

TEST_F(SkeletonWriters, HtrPublicSampleRoundTrip)
{
    // Read as the file holds it, and re-expressed against the rest pose (the default): the end
    // nodes stay where they were either way, the writer turning each bone's axes onto its end.
    for (const char* minimize : {"No", "Yes"})
    {
        ZIniFile settings("@Application.txt", false);
        ASSERT_TRUE(settings.SetValue("MotionImportHTR", "MinimizeRotationOffset", minimize, nullptr));
        RoundTrip<ZVyxReaderMotionAnalysisHtr, ZVyxWriterMotionAnalysisHtr>(mHome.Path(),
                                                                              "htr/egnaro_skel_anim.htr", 1e-3);
    }
}
} // namespace

namespace
{
// Hips (turned 90 degrees about Z at rest) -> Chest -> Chest_End; written as HTR and read back.
TEST_F(SkeletonWriters, HtrRatesAndEmptyTakes)
{
    ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(0, 0, 0, 0));
    Add("Hips_End", hips, ZgeTVector(0, 1, 0, 0));
    PlaceEndNode(hips->GetChild(0), ZgeTVector(0, 1, 0, 0));
    const struct
    {
        double rate;
        int frames;
        const char* expected;
    } cases[] = {{30.0, 0, "DataFrameRate 30\n"},
                 {29.97, 0, "DataFrameRate 29.97\n"},
                 {24.0, 0, "[Hips]\n[EndOfFile]\n"},
                 {24.0, 1, "[Hips]\n1\t0\t0\t0\t0\t0\t0\t1.0\n[EndOfFile]\n"}};
    for (const auto& c : cases)
    {
        const std::string path = mHome.Path() + "/rate.htr";
        ZVyxWriterMotionAnalysisHtr writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, c.rate);
        options->SetFrameCount(c.frames);
        ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
        const std::string text = motiontest::ReadWholeFile(path);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.rate << "\n" << text;
        EXPECT_NE(text.find("NumSegments 1\n"), std::string::npos); // the end node is no segment
    }
}

TEST_F(SkeletonWriters, HtrHeaderAndRoundTrip)
{
    // The end along the file's bone axis Y (the bytes are checked), and off it: the segment's base
    // axes then turn to lay the bone along Y.
    const ZgeTVector ends[] = {ZgeTVector(0, 4, 0, 0), ZgeTVector(4, 0, 0, 0), ZgeTVector(0, 0, -4, 0)};
    for (const ZgeTVector& endAt : ends)
    {
        SCOPED_TRACE(testing::Message() << "end " << endAt[0] << " " << endAt[1] << " " << endAt[2]);
        ClearScene();
        ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(1, 2, 3, 0));
        hips->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 0));
        ZVyxNode* chest = Add("Chest", hips, ZgeTVector(0, 10, 0, 0));
        ZVyxNode* end = Add("Chest_End", chest, endAt);
        PlaceEndNode(end, endAt);
        Key(hips, "T", 0, {1, 5});
        Key(hips, "R", 2, {90, 60});
        Key(chest, "R", 0, {0, 30});
        const std::string path = mHome.Path() + "/out.htr";
        ZVyxWriterMotionAnalysisHtr writer(mManager);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, 30.0);
        options->SetFrameCount(2);
        ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
        const std::string text = motiontest::ReadWholeFile(path);
        // The base holds each joint's rest place, unturned (the bone already lies along Y); the
        // frames hold the whole turn.
        if (endAt[1] > 0.0)
        {
            for (const char* line :
                 {"NumSegments 2\n", "NumFrames 2\n", "DataFrameRate 30\n", "EulerRotationOrder ZYX\n",
                  "[SegmentNames&Hierarchy]\nHips\tGLOBAL\nChest\tHips\n[BasePosition]\n",
                  "Hips\t10\t20\t30\t0\t0\t0\t10\n", // millimetres; the default bone length
                  "Chest\t0\t100\t0\t0\t0\t0\t40\n",  // bone length: the end's distance
                  "[Hips]\n1\t0\t0\t0\t0\t0\t90\t1.0\n2\t40\t0\t0\t0\t0\t60\t1.0\n[Chest]\n"
                  "1\t0\t0\t0\t0\t0\t0\t1.0\n2\t0\t0\t0\t30\t0\t0\t1.0\n"})
                EXPECT_NE(text.find(line), std::string::npos) << line << text;
        }

        // Read back with and without the reader's rotation offset minimising: every joint's world
        // matrix (the end's place) at both frames.
        for (const char* minimize : {"Yes", "No"})
        {
            SCOPED_TRACE(minimize);
            ZIniFile settings("@Application.txt", false);
            ASSERT_TRUE(settings.SetValue("MotionImportHTR", "MinimizeRotationOffset", minimize, nullptr));
            auto other = std::unique_ptr<ZVyxSdkManager, ManagerDeleter>(ZVyxSdkManager::Create());
            ZVyxScene* scene = other->CreateScene();
            ZVyxReaderMotionAnalysisHtr reader(other.get());
            ASSERT_TRUE(reader.FileOpen(path.c_str()));
            Options in(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
            ASSERT_NE(in, nullptr);
            in->SetOption(ZStreamOptionsMotion::eImportCreateReferenceNode, 0);
            ASSERT_TRUE(reader.Read(scene, in.get()));
            // Without the minimising, the joints keep the turned base axes the file gives them.
            const bool turned = std::string(minimize) == "No" && endAt[1] <= 0.0;
            for (const char* name : {"Hips", "Chest", "Chest_End"})
                for (int f = 0; f < 2; ++f)
                {
                    ZVyxNode* back = scene->GetRootNode()->FindChild(name, true);
                    ASSERT_NE(back, nullptr) << name;
                    const double* a = Find(name)->GetGlobalFromCurrentTake(mPeriod * f).GetConstData();
                    const double* b = back->GetGlobalFromCurrentTake(mPeriod * f).GetConstData();
                    const bool placeOnly = turned || std::string(name) == "Chest_End";
                    for (int k = placeOnly ? 12 : 0; k < 15; ++k)
                        if (k % 4 != 3)
                        {
                            EXPECT_NEAR(a[k], b[k], 1e-4) << name << " frame " << f << " element " << k;
                        }
                }
        }
    }
}
} // namespace

namespace
{
// The export root below a node moved by (5, 0, 0): with "ExportFromGlobalPosition" the root's
// place in the scene is written, without it its place under that node.
TEST_F(SkeletonWriters, FromGlobalPositionMovesTheRoot)
{
    ZVyxNode* holder = mManager->CreateNode("Holder");
    mScene->GetRootNode()->AddChild(holder);
    holder->SetDefaultLclTranslation(ZgeTVector(5, 0, 0, 0));
    ZVyxNode* hips = Add("Hips", holder, ZgeTVector(1, 2, 3, 0));
    hips->SetFlagged(true);
    ZVyxNode* end = Add("Hips_End", hips, ZgeTVector(0, 1, 0, 0));
    PlaceEndNode(end, ZgeTVector(0, 1, 0, 0));
    Key(hips, "T", 0, {1});
    const struct
    {
        int fromGlobal;
        const char* bvh;
        const char* htr;
    } cases[] = {{0, "\n1 2 3 0 0 0 \n", "Hips\t10\t20\t30\t"}, {1, "\n6 2 3 0 0 0 \n", "Hips\t60\t20\t30\t"}};
    for (const auto& c : cases)
        for (int format = 0; format < 2; ++format)
        {
            const std::string path = mHome.Path() + (format == 0 ? "/global.bvh" : "/global.htr");
            ZVyxWriterBiovision bvh(mManager);
            ZVyxWriterMotionAnalysisHtr htr(mManager);
            ZVyxWriter& writer = format == 0 ? static_cast<ZVyxWriter&>(bvh) : htr;
            ASSERT_TRUE(writer.FileCreate(path.c_str()));
            Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
            options->SetFrameRate(0, 30.0);
            options->SetFrameCount(1);
            options->SetOption(ZStreamOptionsMotion::eExportFromGlobalPosition, c.fromGlobal);
            ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
            ASSERT_TRUE(writer.FileClose());
            const std::string text = motiontest::ReadWholeFile(path);
            EXPECT_NE(text.find(format == 0 ? c.bvh : c.htr), std::string::npos) << c.fromGlobal << "\n"
                                                                                 << text;
        }
}
} // namespace

namespace
{
// Scalings compose down the tree: Arm's offset is scaled by Chest's own 3 and Hips' 2. A joint
// whose translation moves cannot keep it without translation channels: the write goes on and
// says whose motion it dropped; with translation channels the motion is written.
TEST_F(SkeletonWriters, NestedScalingAndMovingJoints)
{
    ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(0, 0, 0, 0));
    hips->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 0));
    ZVyxNode* chest = Add("Chest", hips, ZgeTVector(0, 10, 0, 0));
    chest->SetDefaultLclScaling(ZgeTVector(3, 3, 3, 0));
    ZVyxNode* arm = Add("Arm", chest, ZgeTVector(5, 0, 0, 0));
    Add("Arm_EndSite", arm, ZgeTVector(0, 1, 0, 0));
    ZVyxNode* leg = Add("Leg", hips, ZgeTVector(0, -4, 0, 0));
    Add("Leg_EndSite", leg, ZgeTVector(0, -1, 0, 0));
    Key(hips, "R", 0, {0, 0});
    Key(chest, "R", 0, {0, 0});
    Key(arm, "R", 0, {0, 0});
    Key(leg, "T", 0, {0, 4});

    const struct
    {
        int translation;
        bool warned;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases)
    {
        const std::string path = mHome.Path() + "/scaled.bvh";
        ZVyxWriterBiovision writer(mManager);
        ASSERT_TRUE(WriteTo(writer, path, 2, c.translation)) << writer.GetStatusText();
        ZString message;
        writer.GetMessageText(message);
        EXPECT_EQ(std::string(message.Buffer()).find("Leg") != std::string::npos, c.warned) << message.Buffer();
        EXPECT_EQ(std::string(message.Buffer()).find("Arm") != std::string::npos, false) << message.Buffer();
        EXPECT_EQ(std::string(writer.GetStatusText()).find("warning") != std::string::npos, c.warned);

        ZVyxScene* back = ReadAs("BVH", path);
        ASSERT_NE(back, nullptr);
        // Global places worked out by hand: Chest at 2 * 10 up, Arm 2 * 3 * 5 beside it, Leg
        // 2 * 4 down and, when its motion is kept, 2 * 4 across at the second frame.
        const struct
        {
            const char* name;
            int frame;
            double x, y;
        } places[] = {{"Chest", 0, 0, 20}, {"Arm", 1, 30, 20}, {"Leg", 0, 0, -8},
                      {"Leg", 1, c.warned ? 0.0 : 8.0, -8}};
        for (const auto& p : places)
        {
            ZVyxNode* node = back->GetRootNode()->FindChild(p.name, true);
            ASSERT_NE(node, nullptr) << p.name;
            const auto at = motiontest::GlobalPosition(node, mPeriod * p.frame);
            EXPECT_NEAR(at[0], p.x, 1e-9) << p.name << " " << c.translation;
            EXPECT_NEAR(at[1], p.y, 1e-9) << p.name << " " << c.translation;
        }
    }
}
} // namespace

namespace
{
// Rates written as text that reads back as the rate given: a long take keeps its timing.
TEST_F(SkeletonWriters, FrameRatesReadBackExactly)
{
    ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(0, 0, 0, 0));
    Key(hips, "R", 0, {0, 10});
    for (const double rate : {29.97, 23.976, 24.0, 120.0})
    {
        const std::string bvhPath = mHome.Path() + "/rate.bvh", htrPath = mHome.Path() + "/rate.htr";
        for (int format = 0; format < 2; ++format)
        {
            ZVyxWriterBiovision bvh(mManager);
            ZVyxWriterMotionAnalysisHtr htr(mManager);
            ZVyxWriter& writer = format == 0 ? static_cast<ZVyxWriter&>(bvh) : htr;
            ASSERT_TRUE(writer.FileCreate((format == 0 ? bvhPath : htrPath).c_str()));
            Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
            options->SetFrameRate(0, rate);
            options->SetFrameCount(2);
            ASSERT_TRUE(writer.Write(mScene, options.get())) << writer.GetStatusText();
            ASSERT_TRUE(writer.FileClose());
        }
        ZVyxFileBiovision bvh(false);
        ASSERT_TRUE(bvh.Open(bvhPath.c_str(), "r") && bvh.ReadHeader());
        EXPECT_NEAR(bvh.GetFrameRate(), rate, rate * 1e-15) << rate;
        ZVyxFileMotionAnalysisHtr htr(false);
        ASSERT_TRUE(htr.Open(htrPath.c_str(), "r") && htr.ReadHeader());
        EXPECT_EQ(htr.GetFrameRate(), rate);
    }
}
} // namespace

namespace
{
// The ASF writer refuses more bones than its reader takes: a root with n turning leaf children
// where it stands is n bones (the root is none; children away from it would add a Dummy each).
TEST_F(SkeletonWriters, AsfRefusesMoreBonesThanItsReaderTakes)
{
    const int cap = ZVyxFileAcclaimAsf::kMaxBones;
    for (const int children : {cap, cap + 1})
    {
        ClearScene();
        ZVyxNode* root = Add("R", nullptr, ZgeTVector(0, 0, 0, 0));
        for (int i = 0; i < children; ++i)
            Key(Add(("J" + std::to_string(i)).c_str(), root, ZgeTVector(0, 0, 0, 0)), "R", 0, {0, 5});
        const std::string path = mHome.Path() + "/many.asf";
        const Outcome written = WriteAs("ASF", path);
        EXPECT_EQ(written.wrote, children <= cap) << children;
        if (children <= cap)
        {
            ZVyxAsfScene scene;
            ZVyxFileAcclaimAsf f(false);
            ASSERT_TRUE(f.Open(path.c_str(), "r"));
            EXPECT_TRUE(f.Read(&scene, false)) << f.GetFirstError();
            continue;
        }
        EXPECT_EQ(written.statusText, "Skeleton of more than 4096 bones cannot be written as ASF.");
        EXPECT_FALSE(std::ifstream(path));
    }
}

// An ASF file alone holds the skeleton at rest: the root turned and away from the origin, two
// arms starting at one place beside it, turned keyed leaves. Every joint read back rests where
// and as it rested (the root under the name "root").
TEST_F(SkeletonWriters, AsfSkeletonReadsBackInItsRestPose)
{
    ZVyxNode* hips = Add("Hips", nullptr, ZgeTVector(1, 2, 3, 0));
    hips->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 0));
    ZVyxNode* left = Add("ArmL", hips, ZgeTVector(2, 0, 0, 0));
    left->SetDefaultLclRotation(ZgeTVector(30, 0, 0, 0));
    ZVyxNode* hand = Add("HandL", left, ZgeTVector(0, 5, 0, 0));
    hand->SetDefaultLclRotation(ZgeTVector(0, 45, 0, 0));
    ZVyxNode* right = Add("ArmR", hips, ZgeTVector(2, 0, 0, 0));
    right->SetDefaultLclRotation(ZgeTVector(0, 0, -20, 0));
    Key(hand, "R", 0, {0, 5});
    Key(right, "R", 0, {0, 5});
    const std::string path = mHome.Path() + "/rest.asf";
    const Outcome written = WriteAs("ASF", path);
    ASSERT_TRUE(written.wrote) << written.statusText;
    ZVyxScene* back = ReadAs("ASF", path);
    ASSERT_NE(back, nullptr);
    const std::pair<const char*, const char*> joints[] = {
        {"Hips", "root"}, {"ArmL", "ArmL"}, {"HandL", "HandL"}, {"ArmR", "ArmR"}};
    for (const auto& [name, readName] : joints)
    {
        ZVyxNode* node = back->GetRootNode()->FindChild(readName, true);
        ASSERT_NE(node, nullptr) << readName;
        const double* a = Find(name)->GetGlobalFromDefaultTake().GetConstData();
        const double* b = node->GetGlobalFromDefaultTake().GetConstData();
        for (int k = 0; k < 15; ++k)
            if (k % 4 != 3)
            {
                EXPECT_NEAR(b[k], a[k], 1e-6) << name << " element " << k;
            }
    }
}

// The BVH writer refuses more joints than its reader takes (end sites, made-up ones too, count):
// a root with siblings leaves of one made-up end each is 1 + 2 * siblings joints.
TEST_F(SkeletonWriters, BvhRefusesMoreJointsThanItsReaderTakes)
{
    const int cap = ZVyxFileBiovision::kMaxJoints;
    for (const int siblings : {(cap - 1) / 2, (cap - 1) / 2 + 1})
    {
        ClearScene();
        ZVyxNode* root = Add("R", nullptr, ZgeTVector(0, 0, 0, 0));
        for (int i = 0; i < siblings; ++i)
            Key(Add(("J" + std::to_string(i)).c_str(), root, ZgeTVector(0, 1, 0, 0)), "R", 0, {0});
        const std::string path = mHome.Path() + "/many.bvh";
        const Outcome written = WriteAs("BVH", path);
        const bool fits = 1 + 2 * siblings <= cap;
        EXPECT_EQ(written.wrote, fits) << siblings;
        if (fits)
        {
            ZVyxFileBiovision f(false);
            ASSERT_TRUE(f.Open(path.c_str(), "r"));
            EXPECT_TRUE(f.ReadSkeleton()) << f.GetFirstError();
            EXPECT_EQ(f.GetJointCount(), 1 + 2 * siblings);
            continue;
        }
        EXPECT_EQ(written.statusText, "Skeleton of more than 4096 joints cannot be written as BVH.");
        EXPECT_FALSE(std::ifstream(path));
    }
}
} // namespace

namespace
{
// The HTR writer refuses more segments than its reader takes: a root with n leaf children is
// 1 + n segments. One more child turns the skeleton at the cap into one past it.
TEST_F(SkeletonWriters, HtrRefusesMoreSegmentsThanItsReaderTakes)
{
    const int cap = ZVyxFileMotionAnalysisHtr::kMaxSegments;
    ZVyxNode* root = Add("R", nullptr, ZgeTVector(0, 0, 0, 0));
    for (int i = 0; i < cap - 1; ++i)
        Add(("J" + std::to_string(i)).c_str(), root, ZgeTVector(0, 1, 0, 0));
    const std::string path = mHome.Path() + "/many.htr";
    const Outcome atCap = WriteAs("HTR", path);
    ASSERT_TRUE(atCap.wrote) << atCap.statusText;
    ZVyxFileMotionAnalysisHtr f(false);
    ASSERT_TRUE(f.Open(path.c_str(), "r"));
    EXPECT_TRUE(f.ReadSkeleton()) << f.GetFirstError();
    EXPECT_EQ(f.GetClaimedSegmentCount(), cap);
    f.Close();
    Add("Past", root, ZgeTVector(0, 1, 0, 0));
    const Outcome past = WriteAs("HTR", path);
    EXPECT_FALSE(past.wrote);
    EXPECT_EQ(past.statusText, "Skeleton of more than 4096 segments cannot be written as HTR.");
    EXPECT_FALSE(std::ifstream(path));
}
} // namespace
