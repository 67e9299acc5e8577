// Every public skeleton sample, imported with the default options, written by each skeleton
// writer and read back: the same joints under the same parents, every joint where the import put
// it at every frame (within 1e-5 of the skeleton's size), and a second write gives the same
// bytes. A written BVH file also places the joints the same by a plain forward kinematics of
// its text, whether its position channels replace the OFFSET or add to it.
#include "BvhRawReading.h"
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAmc.h"
#include "sdk/formats/motion/ZVyxFileAcclaimAsf.h"
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxFileMotionAnalysisHtr.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
using motiontest::Options;

struct RoundTripSample
{
    const char* name; // below the samples folder; an ASF/AMC pair without extension
    char kind;        // 'b' BVH, 'h' HTR, 'a' ASF/AMC
};

void RoundTripNodes(ZVyxNode* node, std::vector<ZVyxNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        RoundTripNodes(node->GetChild(i), out);
}

// Writes mScene with a writer's own options (frames, rate and start set) and reads it back.
class SkeletonRoundTripBase : public motiontest::MotionSceneFixture
{
protected:
    // The sample imported into mScene; answers the frames and their period.
    bool Import(const RoundTripSample& s, ZVyxMotionImportSettings& settings)
    {
        if (s.kind == 'a') return ImportAcclaim(mScene, motiontest::SamplePath((std::string("asf_amc/") + s.name).c_str()), settings);
        ZString report;
        const std::string path = motiontest::SamplePath(s.name);
        if (s.kind == 'b')
        {
            ZVyxFileBiovision f(false);
            if (!f.Open(path.c_str(), "r") || !f.ReadHeader()) return false;
            settings.mFrameCount = f.GetFrameCount();
            settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
            return f.Import(mScene, path.c_str(), settings, report) == kMotionImportDone;
        }
        ZVyxFileMotionAnalysisHtr f(false);
        if (!f.Open(path.c_str(), "r") || !f.ReadHeader()) return false;
        settings.mFrameCount = f.GetFrameCount();
        settings.mFramePeriod = MotionFramePeriod(f.GetFrameRate());
        return f.Import(mScene, path.c_str(), settings, report) == kMotionImportDone;
    }
    // base.asf and base.amc imported into the scene.
    static bool ImportAcclaim(ZVyxScene* scene, const std::string& base, ZVyxMotionImportSettings& settings)
    {
        ZString report;
        {
            ZVyxFileAcclaimAsf asf(false);
            ZVyxAsfScene* skeleton = nullptr;
            if (!asf.Open((base + ".asf").c_str(), "r") ||
                asf.Import(scene, (base + ".asf").c_str(), settings, report, skeleton) != kMotionImportDone ||
                !skeleton)
                return false;
            ZVyxFileAcclaimAmc amc(false);
            ZVyxAmcHeader header;
            bool ok = amc.Open((base + ".amc").c_str(), "r") && amc.ReadHeader(header);
            ZVyxFileAcclaimAmc::ApplyHeader(header, settings);
            ok = ok && amc.Import(scene, (base + ".amc").c_str(), skeleton, settings) == kMotionImportDone;
            skeleton->Destroy();
            return ok;
        }
    }
    // Written as "BVH", "HTR" or "ASF" (path.asf and path.amc) with the import's frames.
    bool Write(const std::string& format, const std::string& path, const ZVyxMotionImportSettings& s)
    {
        ZVyxWriterBiovision bvh(mManager);
        ZVyxWriterMotionAnalysisHtr htr(mManager);
        ZVyxWriterAcclaimAsf asf(mManager);
        ZVyxWriterAcclaimAmc amc(mManager);
        ZVyxWriter& writer = format == "BVH" ? static_cast<ZVyxWriter&>(bvh)
                             : format == "HTR" ? static_cast<ZVyxWriter&>(htr)
                                               : asf;
        if (!writer.FileCreate((format == "ASF" ? path + ".asf" : path).c_str())) return false;
        Options options(static_cast<ZStreamOptionsMotion*>(writer.GetWriteOptions()));
        options->SetFrameRate(0, 1.0 / s.mFramePeriod.GetSeconds());
        options->SetFrameCount(s.mFrameCount);
        options->SetStartTime(s.mStart);
        bool wrote = writer.Write(mScene, options.get());
        EXPECT_TRUE(wrote) << writer.GetStatusText();
        wrote = writer.FileClose() && wrote;
        if (format != "ASF" || !wrote) return wrote;
        // The motion follows the skeleton the ASF write left in the options.
        if (!amc.FileCreate((path + ".amc").c_str())) return false;
        wrote = amc.Write(mScene, options.get());
        EXPECT_TRUE(wrote) << amc.GetStatusText();
        return amc.FileClose() && wrote;
    }
    ZVyxScene* Read(const std::string& format, const std::string& path)
    {
        ZVyxScene* back = mManager->CreateScene();
        if (format == "ASF")
        {
            ZVyxMotionImportSettings settings;
            EXPECT_TRUE(ImportAcclaim(back, path, settings));
            return back;
        }
        ZVyxReaderBiovision bvh(mManager);
        ZVyxReaderMotionAnalysisHtr htr(mManager);
        ZVyxReader& reader = format == "BVH" ? static_cast<ZVyxReader&>(bvh) : htr;
        EXPECT_TRUE(reader.FileOpen(path.c_str()));
        Options options(static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true)));
        const bool read = options && reader.Read(back, options.get());
        EXPECT_TRUE(read) << reader.GetStatusText();
        return read ? back : nullptr;
    }
    // The largest distance, over every frame, between a joint of the scene and its namesake read
    // back, relative to size; joints with children must be there, under their parents.
    static double WorstDistance(const std::vector<ZVyxNode*>& joints, ZVyxNode* root, ZVyxScene* back,
                                const std::string& format, const ZVyxMotionImportSettings& settings, double size,
                                std::string& worstAt)
    {
        double worst = 0.0;
        for (ZVyxNode* n : joints)
        {
            // ASF calls its root "root", whatever the skeleton's root was called.
            const bool renamed = format == "ASF" && n == root;
            ZVyxNode* m = back->GetRootNode()->FindChild(renamed ? "root" : n->GetName(), true);
            if (n->GetChildCount() > 0)
            {
                EXPECT_NE(m, nullptr) << n->GetName();
                if (m && n != root && n->GetParent() != root)
                {
                    EXPECT_STREQ(m->GetParent()->GetName(), n->GetParent()->GetName()) << n->GetName();
                }
            }
            if (!m) continue;
            for (int f = 0; f < settings.mFrameCount; ++f)
            {
                const ZTime time = settings.mStart + settings.mFramePeriod * f;
                const auto want = motiontest::GlobalPosition(n, time);
                const auto got = motiontest::GlobalPosition(m, time);
                for (int k = 0; k < 3; ++k)
                    if (std::fabs(got[k] - want[k]) / size > worst)
                    {
                        worst = std::fabs(got[k] - want[k]) / size;
                        worstAt = std::string(n->GetName()) + " frame " + std::to_string(f);
                    }
            }
        }
        return worst;
    }
    vyxtest::TempHome mHome;
};

class SkeletonRoundTrip : public SkeletonRoundTripBase,
                          public ::testing::WithParamInterface<std::tuple<RoundTripSample, const char*>>
{
};

TEST_P(SkeletonRoundTrip, WrittenSkeletonReadsBackWhereItWas)
{
    const auto [sample, format] = GetParam();
    const std::string probe = motiontest::SamplePath(
        sample.kind == 'a' ? (std::string("asf_amc/") + sample.name + ".asf").c_str() : sample.name);
    if (!std::ifstream(probe)) GTEST_SKIP() << "no sample " << probe;
    ZVyxMotionImportSettings settings;
    ASSERT_TRUE(Import(sample, settings));
    ASSERT_GT(settings.mFrameCount, 1);
    std::vector<ZVyxNode*> a;
    RoundTripNodes(mScene->GetRootNode(), a);
    // The export root: the first skeleton node.
    ZVyxNode* root = *std::find_if(a.begin(), a.end(), [](ZVyxNode* n) { return n->GetSkeleton() != nullptr; });
    root->SetFlagged(true);

    const std::string ext = format == std::string("BVH") ? ".bvh" : format == std::string("HTR") ? ".htr" : "";
    const std::string first = mHome.Path() + "/first" + ext, second = mHome.Path() + "/second" + ext;
    ASSERT_TRUE(Write(format, first, settings));
    ASSERT_TRUE(Write(format, second, settings));
    const std::string text = motiontest::ReadWholeFile(first);
    EXPECT_EQ(text, motiontest::ReadWholeFile(second));
    if (ext.empty())
    {
        for (const char* part : {".asf", ".amc"})
            EXPECT_EQ(motiontest::ReadWholeFile(first + part), motiontest::ReadWholeFile(second + part)) << part;
    }
    ZVyxScene* back = Read(format, first);
    ASSERT_NE(back, nullptr);

    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    std::vector<ZVyxNode*> joints;
    for (ZVyxNode* n : a)
    {
        if (!n->GetSkeleton()) continue;
        joints.push_back(n);
        const auto p = motiontest::GlobalPosition(n, settings.mStart);
        for (int k = 0; k < 3; ++k)
            low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    }
    const double size = std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
    ASSERT_GT(size, 0.0);

    // Joints with children keep their names and parents; every node of both is where it was.
    std::string worstAt;
    const double worst = WorstDistance(joints, root, back, format, settings, size, worstAt);
    EXPECT_LE(worst, 1e-5) << sample.name << " as " << format << ": " << worstAt;

    if (format != std::string("BVH")) return;
    // The file's own forward kinematics, both ways of taking position channels, puts every joint
    // where the import did (the reference node above the root stays at the origin).
    std::istringstream in(text);
    int frames = 0;
    const std::vector<motiontest::RawJoint> raw = motiontest::RawHierarchy(in, frames);
    ASSERT_EQ(frames, settings.mFrameCount);
    std::vector<std::string> names;
    {
        std::istringstream words(text);
        for (std::string w; words >> w && w != "MOTION";)
            if (w == "ROOT" || w == "JOINT" || w == "End")
            {
                words >> w;
                names.push_back(w);
            }
    }
    ASSERT_EQ(names.size(), raw.size());
    std::vector<ZVyxNode*> fileJoints(raw.size(), nullptr);
    for (size_t j = 0; j < raw.size(); ++j)
    {
        if (raw[j].endSite) continue;
        fileJoints[j] = mScene->GetRootNode()->FindChild(names[j].c_str(), true);
        ASSERT_NE(fileJoints[j], nullptr) << names[j];
    }
    double fkWorst = 0.0;
    for (int f = 0; f < frames; ++f)
    {
        std::vector<double> values;
        std::string line;
        while (line.find_first_not_of(" \t\r") == std::string::npos && std::getline(in, line)) {}
        std::istringstream numbers(line);
        line.clear();
        for (double v; numbers >> v;)
            values.push_back(v);
        const ZTime time = settings.mStart + settings.mFramePeriod * f;
        for (bool add : {false, true})
        {
            const auto p = motiontest::RawPositions(raw, values, add);
            for (size_t j = 0; j < raw.size(); ++j)
            {
                if (raw[j].endSite) continue;
                const auto want = motiontest::GlobalPosition(fileJoints[j], time);
                for (int k = 0; k < 3; ++k)
                    fkWorst = std::max(fkWorst, std::fabs(p[j][k] - want[k]) / size);
            }
        }
    }
    EXPECT_LE(fkWorst, 1e-5) << sample.name;
}

INSTANTIATE_TEST_SUITE_P(Samples, SkeletonRoundTrip,
                         ::testing::Combine(::testing::Values(RoundTripSample{"bvh/20tab_test_freebvh_ZYX.bvh", 'b'},
                                                              RoundTripSample{"bvh/20tab_test_mocapbank_ZXY.bvh", 'b'},
                                                              RoundTripSample{"htr/egnaro_skel_anim.htr", 'h'},
                                                              RoundTripSample{"backflip", 'a'},
                                                              RoundTripSample{"pirouette", 'a'}),
                                            ::testing::Values("BVH", "HTR", "ASF")));
// The longest take (700 KB) only through BVH, to keep the sanitizer run short.
INSTANTIATE_TEST_SUITE_P(LongTake, SkeletonRoundTrip,
                         ::testing::Combine(::testing::Values(RoundTripSample{"bvh/bvh11_cmu_131_01_mixed.bvh", 'b'}),
                                            ::testing::Values("BVH")));
// Skeletons built by hand whose offsets are in the rest pose, in the keys, or in both (the keys
// winning): a file read back puts every joint where the scene has it, whichever holds them.
struct HandSkeleton
{
    const char* name;
    bool restOffsets; // the offsets in the rest pose (default translations)
    bool keyOffsets;  // the offsets in translation keys (constant over the take)
};

class HandSkeletonRoundTrip : public SkeletonRoundTripBase,
                              public ::testing::WithParamInterface<std::tuple<HandSkeleton, const char*>>
{
};

TEST_P(HandSkeletonRoundTrip, EveryJointWhereTheSceneHasIt)
{
    const auto [shape, format] = GetParam();
    SetUseConstantKeyReducer(false);
    ZVyxMotionImportSettings settings;
    settings.mFrameCount = 4;
    settings.mFramePeriod = MotionFramePeriod(30.0);
    // name, parent (index), offset in the keys; the rest pose holds another offset in "both".
    struct Joint
    {
        const char* name;
        int parent;
        ZgeTVector offset;
    };
    const Joint joints[] = {{"Hips", -1, ZgeTVector(0, 90, 0, 0)},   {"Spine", 0, ZgeTVector(0, 10, 0, 0)},
                            {"Head", 1, ZgeTVector(0, 25, 2, 0)},    {"ArmL", 1, ZgeTVector(15, 20, 0, 0)},
                            {"HandL", 3, ZgeTVector(25, 0, 0, 0)},   {"ArmR", 1, ZgeTVector(-15, 20, 0, 0)},
                            {"HandR", 5, ZgeTVector(-25, 0, 0, 0)}};
    std::vector<ZVyxNode*> nodes;
    for (const Joint& j : joints)
    {
        ZVyxNode* node = CreateSkeletonNode(mManager, j.name);
        ASSERT_NE(node, nullptr);
        (j.parent < 0 ? mScene->GetRootNode() : nodes[j.parent])->AddChild(node);
        nodes.push_back(node);
        const ZgeTVector rest = !shape.restOffsets ? ZgeTVector(0, 0, 0, 0)
                                : shape.keyOffsets ? ZgeTVector(j.offset[0] / 2, 1, -3, 0)
                                                   : j.offset;
        node->SetDefaultLclTranslation(rest);
        UseTakeNode(node, "take");
        ZFCurve* t[3];
        ZFCurve* r[3];
        GetTransformCurves(node, "T", t);
        GetTransformCurves(node, "R", r);
        const double index = static_cast<double>(nodes.size());
        for (int f = 0; f < settings.mFrameCount; ++f)
        {
            const ZTime time = settings.mFramePeriod * f;
            for (int a = 0; a < 3 && shape.keyOffsets; ++a)
                t[a]->KeyAppendFast(time, static_cast<float>(j.offset[a] + (j.parent < 0 ? 3.0 * f : 0.0)));
            r[0]->KeyAppendFast(time, static_cast<float>(4.0 * f + index));
            r[1]->KeyAppendFast(time, static_cast<float>(-7.0 * f));
            r[2]->KeyAppendFast(time, static_cast<float>(11.0 * f - 2.0 * index));
        }
    }
    nodes[0]->SetFlagged(true);

    const std::string ext = format == std::string("BVH") ? ".bvh" : format == std::string("HTR") ? ".htr" : "";
    const std::string path = mHome.Path() + "/hand" + ext;
    ASSERT_TRUE(Write(format, path, settings));
    ZVyxScene* back = Read(format, path);
    ASSERT_NE(back, nullptr);
    std::string worstAt;
    // The skeleton is about a metre tall: 1e-5 of it is a tenth of a millimetre at most.
    EXPECT_LE(WorstDistance(nodes, nodes[0], back, format, settings, 1.0, worstAt), 1e-5)
        << shape.name << " as " << format << ": " << worstAt;
}

INSTANTIATE_TEST_SUITE_P(Offsets, HandSkeletonRoundTrip,
                         ::testing::Combine(::testing::Values(HandSkeleton{"rest", true, false},
                                                              HandSkeleton{"keys", false, true},
                                                              HandSkeleton{"both", true, true}),
                                            ::testing::Values("BVH", "HTR", "ASF")));
} // namespace
