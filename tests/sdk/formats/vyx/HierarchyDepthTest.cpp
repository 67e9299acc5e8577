// Hierarchies described by a file are cut at the depth limit: the links past it are refused
// with a warning and the rest of the file is read.
#include "LaidFile.h"
#include "SceneFiles.h"
#include "tests/support/TempFiles.h"
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include <pthread.h>

using namespace vyxplugins_200602;

namespace
{
std::string ChainName(int i)
{
    return "Model::Link" + std::to_string(i);
}

class HierarchyDepthTest : public vyxtest::LaidFileTest
{
protected:
    void ReadCutAndDestroyDeepChain();
    // A chain of nodes Link1 .. Link<levels>, Link1 below the scene: VYX 6 records and
    // connections, the links laid from the top or from the bottom.
    bool ReadChain6(int levels, bool binary, bool fromTop)
    {
        return ReadLaid(
            [&](vyxtest::Lay& l) {
                l.Definitions({"Model"});
                l.Block("Objects", {}, [&] {
                    for (int i = 1; i <= levels; ++i) l.Block("Model", {ChainName(i).c_str(), "Null"}, [] {});
                });
                l.Block("Connections", {}, [&] {
                    for (int k = 1; k <= levels; ++k)
                    {
                        const int i = fromTop ? k : levels + 1 - k;
                        const std::string parent = i == 1 ? "Model::Scene" : ChainName(i - 1);
                        l.S("Connect", {"OO", ChainName(i).c_str(), parent.c_str()});
                    }
                });
            },
            binary);
    }
    // The same chain as VYX 5 "Children" lists.
    bool ReadChain5(int levels)
    {
        const std::string path = mHome.Path() + "/chain5.vyx";
        {
            ZVyx f;
            ZVyxFileHeaderInfo info;
            info.mFileVersion = 5800;
            EXPECT_TRUE(f.FileCreate(path.c_str(), false, false, &info));
            vyxtest::Lay lay{f};
            for (int i = 1; i <= levels; ++i)
                lay.Block("Model", {ChainName(i).c_str()}, [&] {
                    lay.I("Version", {194});
                    if (i < levels) lay.S("Children", {ChainName(i + 1).c_str()});
                });
            EXPECT_TRUE(f.FileClose());
        }
        mChain5 = std::make_unique<ZVyxReaderVyx>(mManager);
        EXPECT_TRUE(mChain5->FileOpen(path.c_str())) << mChain5->GetStatusText();
        mWarnings5 = 0;
        const bool ok = mChain5->Read(mScene, mOptions);
        for (int i = 0; i < mChain5->GetWarningCount(); ++i)
            mWarnings5 += std::string(mChain5->GetWarning(i)).find("too deep") != std::string::npos;
        return ok;
    }
    int DepthWarnings6() const
    {
        int count = 0;
        for (int i = 0; i < mReader->GetWarningCount(); ++i)
            count += std::string(mReader->GetWarning(i)).find("too deep") != std::string::npos;
        return count;
    }
    // The scene's node of the name, found through the registry (no walk of the chain).
    ZVyxNode* Link(int i) { return Node(ChainName(i).c_str()); }
    std::unique_ptr<ZVyxReaderVyx> mChain5;
    int mWarnings5 = 0;
};

constexpr int kLimit = kVyxMaxHierarchyDepth;

// Deeper than any file may build, and on a stack that gives each of its levels 13 bytes, less
// than any frame: a walk recursing once per level overflows in any build.
constexpr int kDeepChain = 2 * kVyxMaxHierarchyDepth;
constexpr size_t kSmallStack = size_t(256) << 10;

// Runs work on a thread of its own with a stack of the size, and waits for it.
void RunOnSmallStack(const std::function<void()>& work, size_t stack = kSmallStack)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}
} // namespace

TEST_F(HierarchyDepthTest, ChainsAtTheLimitStayWholeAndOneLevelMoreIsRefused)
{
    struct Row
    {
        const char* reader;
        int levels;
        bool binary;
        bool fromTop;
    } const rows[] = {
        {"vyx6", kLimit, false, true},     {"vyx6", kLimit + 1, false, true}, {"vyx6", kLimit + 1, true, false},
        {"vyx5", kLimit, false, true},     {"vyx5", kLimit + 1, false, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.reader) + " levels " + std::to_string(row.levels) + " binary " +
                     std::to_string(row.binary) + " from top " + std::to_string(row.fromTop));
        const bool vyx5 = std::string(row.reader) == "vyx5";
        ASSERT_TRUE(vyx5 ? ReadChain5(row.levels) : ReadChain6(row.levels, row.binary, row.fromTop));
        const bool past = row.levels > kLimit;
        EXPECT_EQ(vyx5 ? mWarnings5 : DepthWarnings6(), past ? 1 : 0);
        ZVyxNode* root = mScene->GetRootNode();
        ASSERT_NE(Link(1), nullptr);
        EXPECT_EQ(Link(1)->GetParent(), root);
        ASSERT_NE(Link(kLimit), nullptr);
        EXPECT_EQ(Link(kLimit)->GetParent(), Link(kLimit - 1));
        EXPECT_EQ(Link(kLimit)->GetChildCount(), 0);
        if (past)
        {
            ZVyxNode* refused = Link(kLimit + 1);
            if (vyx5)
            {
                // A refused child of a VYX 5 list goes below the root, as every unlisted node.
                ASSERT_NE(refused, nullptr);
                EXPECT_EQ(refused->GetParent(), root);
                EXPECT_EQ(root->GetChildCount(), 2);
            }
            else
            {
                // A VYX 6 node without its link is no part of the scene.
                EXPECT_EQ(refused, nullptr);
                EXPECT_EQ(root->GetChildCount(), 1);
            }
        }
        mScene->Clear();
    }
}

// Read on the small stack: the file is read, cut at the limit, and the scene and the piece cut
// off are destroyed.
TEST_F(HierarchyDepthTest, ChainPastTheLimitIsCutAndDestroyed)
{
    RunOnSmallStack([&] { ReadCutAndDestroyDeepChain(); });
}

void HierarchyDepthTest::ReadCutAndDestroyDeepChain()
{
    const int levels = kDeepChain;
    // Laid from the bottom, the chain joins the scene whole when its top is linked last.
    ASSERT_TRUE(ReadChain6(levels, true, false)) << mReader->GetStatusText();
    EXPECT_EQ(DepthWarnings6(), 1);
    ASSERT_NE(Link(kLimit), nullptr);
    EXPECT_EQ(Link(kLimit)->GetChildCount(), 0);
    EXPECT_EQ(mScene->GetSceneRoot()->GetNodeCount(), kLimit + 1);
    // The deepest scene a reader builds is written and read back whole.
    const std::string copy = mHome.Path() + "/copy.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, copy, ZVyxWriterVyx6::eBinary));
    ZStreamOptionsVyx options;
    ZVyxScene* back = vyxtest::ReadSceneFile(mManager, copy, options);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSceneRoot()->GetNodeCount(), kLimit + 1);
    ZVyxNode* deepest = back->GetRootNode()->FindChild(ChainName(kLimit).c_str(), true);
    ASSERT_NE(deepest, nullptr);
    int depth = 0;
    for (ZVyxNode* up = deepest->GetParent(); up; up = up->GetParent()) ++depth;
    EXPECT_EQ(depth, kLimit);
    ASSERT_TRUE(mManager->DestroyScene(back, true));
    // The piece cut off stays with the manager, outside the scene.
    ZVyxNode* cut = nullptr;
    for (int i = mManager->GetNodeCount() - 1; i >= 0 && !cut; --i)
        if (ChainName(kLimit + 1) == mManager->GetNode(i)->GetName()) cut = mManager->GetNode(i);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetParent(), nullptr);
    ASSERT_TRUE(mManager->DestroyScene(mScene, true));
    const int before = mManager->GetNodeCount();
    ASSERT_TRUE(mManager->DestroyNode(cut, true));
    EXPECT_EQ(mManager->GetNodeCount(), before - (levels - kLimit));
    mScene = mManager->CreateScene();
}

namespace
{
// The records of a text file that start with record and name Link1 .. Link<levels>, in turn,
// each passing check(at, i) at the record of Link<i>; answers how many were met in order.
int ChainRecordsInOrder(const std::string& text, const std::string& record, int levels,
                  const std::function<bool(size_t, int)>& check = nullptr)
{
    int next = 1;
    for (size_t at = text.find(record); at != std::string::npos && next <= levels;
         at = text.find(record, at + 1))
    {
        const std::string want = record + ChainName(next) + "\"";
        if (text.compare(at, want.size(), want) != 0) continue;
        if (check && !check(at, next)) break;
        ++next;
    }
    return next - 1;
}
} // namespace

// A host may build a scene deeper than any file gives: such a chain passes every walk of the
// scene that a write or a pass makes, each on the small stack. Each row checks its output link by
// link.
TEST_F(HierarchyDepthTest, HostBuiltChainPastTheLimitPassesEveryWalk)
{
    const int levels = kDeepChain;
    ZVyxNode* parent = mScene->GetRootNode();
    ZVyxNode* nodes[3] = {};
    for (int i = 1; i <= levels; ++i)
    {
        ZVyxNode* node = mManager->CreateNode(ChainName(i).c_str());
        ASSERT_TRUE(parent->AddChild(node));
        if (i == 1) node->SetDefaultLclTranslation(ZgeTVector(1.0, 2.0, 3.0, 1.0));
        if (i <= 2 || i == levels)
        {
            node->SetNodeAttribute(mManager->CreateSkeleton());
            node->SetOlderVersion(true);
            node->SetTransformInheritType(2);
            nodes[i == levels ? 2 : i - 1] = node;
        }
        parent = node;
    }
    const std::string path = mHome.Path() + "/deep.vyx";
    const std::string colladaPath = mHome.Path() + "/deep.dae";
    const std::string bvhPath = mHome.Path() + "/deep.bvh";
    constexpr int kBvhJoints = 1000;
    const int bvhTop = levels - kBvhJoints + 1;
    struct Row
    {
        const char* walk;
        const std::string* output; // the file the walk writes, if any
        std::function<bool()> run; // on the small stack
        std::function<void(const std::string&)> check; // given the text of the output
        size_t stack = kSmallStack;
    } const rows[] = {
        {"legacy inherit-type pass", nullptr,
         [&] {
             // The top and bottom skeletons below plain nodes change, a skeleton below a skeleton
             // keeps its type.
             mScene->FixLegacyInheritType(mScene->GetRootNode());
             return true;
         },
         [&](const std::string&) {
             const int expected[3] = {1, 2, 1};
             for (int k = 0; k < 3; ++k)
             {
                 int inherit = -1;
                 nodes[k]->GetTransformInheritType(inherit);
                 EXPECT_EQ(inherit, expected[k]) << k;
             }
         }},
        {"global and local snapshots", nullptr,
         [&] {
             // The deepest local snapshot, spoilt, comes back from the global ones.
             ZVyxNode* root = mScene->GetRootNode();
             root->SetLocalSnapshotFromDefaultTake(true, false);
             root->ComputeGlobalSnapshot(7, true);
             const ZgeTVector unit(1.0, 1.0, 1.0, 1.0);
             nodes[2]->SetLocalSnapshot(ZgeTVector(9.0, 9.0, 9.0, 1.0), ZgeTVector(), unit);
             root->ComputeLocalSnapshot(7, true);
             return true;
         },
         [&](const std::string&) {
             EXPECT_EQ(nodes[2]->GetGlobalSnapshotStamp(), 7);
             EXPECT_EQ(nodes[2]->GetLocalSnapshotStamp(), 7);
             const ZgeTVector global = nodes[2]->GetGlobalSnapshotMatrix().GetT();
             ZgeTVector t, r, s;
             nodes[2]->GetLocalSnapshot(t, r, s);
             for (int a = 0; a < 3; ++a)
             {
                 EXPECT_NEAR(global[a], a + 1.0, 1e-9) << a;
                 EXPECT_NEAR(t[a], 0.0, 1e-9) << a;
             }
         }},
        {"VYX 6 writer", &path,
         [&] { return vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eAscii); },
         [&](const std::string& text) {
             // Every link in "Connections" in the order of the walk down.
             const size_t begin = text.find("\nConnections:");
             ASSERT_NE(begin, std::string::npos);
             const std::string connections = text.substr(begin);
             const std::string record = "Connect: \"OO\", \"";
             EXPECT_EQ(ChainRecordsInOrder(connections, record, levels,
                                     [&](size_t at, int i) {
                                         const std::string parentName =
                                             i == 1 ? std::string("Model::Scene") : ChainName(i - 1);
                                         const std::string want =
                                             record + ChainName(i) + "\", \"" + parentName + "\"";
                                         EXPECT_EQ(connections.compare(at, want.size(), want), 0) << i;
                                         return true;
                                     }),
                       levels);
         }},
        {"VYX 5 writer", &path,
         [&] {
             return vyxtest::WriteSceneFile<ZVyxWriterVyx>(mManager, mScene, path, ZVyxWriterVyx::eAscii);
         },
         [&](const std::string& text) {
             // Every model once, in the order of the walk down, each listing the next as its child.
             EXPECT_EQ(ChainRecordsInOrder(text, "Model: \"", levels,
                                     [&](size_t at, int i) {
                                         const size_t children = text.find("Children: \"", at);
                                         const size_t next = text.find("\nModel: \"", at);
                                         if (i == levels)
                                             return children == std::string::npos || children > next;
                                         return children < next &&
                                                text.compare(children + 11, ChainName(i + 1).size() + 1,
                                                             ChainName(i + 1) + "\"") == 0;
                                     }),
                       levels);
         }},
        // Its reader takes 256 levels: the chain is measured, refused, and no file is left.
        {"COLLADA writer", &colladaPath,
         [&] {
             ZVyxWriterCollada writer(mManager);
             ZStreamOptions* options = writer.GetWriteOptions();
             const bool ok = writer.FileCreate(colladaPath.c_str()) && writer.Write(mScene, options);
             EXPECT_STREQ(writer.GetStatusText(),
                          "Nodes nested deeper than 256 levels cannot be written as COLLADA.");
             writer.FileClose();
             options->Destroy();
             return !ok;
         },
         [&](const std::string& text) { EXPECT_TRUE(text.empty()); }},
        {"blank check of node names", nullptr,
         [&] {
             ZString clean;
             const bool before = ZVyxWriterVyx6(mManager).CheckSpaceInNodeNames(mScene->GetRootNode(), clean);
             EXPECT_TRUE(clean.IsEmpty());
             const std::string blank = "Link " + std::to_string(levels);
             nodes[2]->SetName(blank.c_str(), true);
             ZString report;
             const bool after = ZVyxWriterVyx6(mManager).CheckSpaceInNodeNames(mScene->GetRootNode(), report);
             EXPECT_EQ(std::string(report.Buffer()), "\n    Model::" + blank);
             nodes[2]->SetName(ChainName(levels).c_str(), false);
             return before && !after;
         },
         nullptr},
        // A BVH file indents each joint by its depth, so a chain grows it by the square of its
        // depth: the deepest skeleton its reader takes, 1,000 joints, on a stack of 64 kB.
        {"BVH writer", &bvhPath,
         [&] {
             Link(bvhTop)->SetFlagged(true);
             ZVyxWriterBiovision writer(mManager);
             ZStreamOptions* options = writer.GetWriteOptions();
             static_cast<ZStreamOptionsMotion*>(options)->SetFrameCount(1);
             const bool ok = writer.FileCreate(bvhPath.c_str()) && writer.Write(mScene, options);
             const bool closed = writer.FileClose();
             options->Destroy();
             Link(bvhTop)->SetFlagged(false);
             return ok && closed;
         },
         [&](const std::string& text) {
             // Every joint once, in the order of the walk down, each opened before the one below
             // it and closed after; one frame of their channels.
             int joints = 0;
             size_t last = 0;
             for (size_t at = text.find("JOINT "); at != std::string::npos; at = text.find("JOINT ", at + 1))
             {
                 const std::string want = "JOINT " + ChainName(bvhTop + 1 + joints).substr(7) + "\n";
                 EXPECT_EQ(text.compare(at, want.size(), want), 0) << joints;
                 last = at;
                 ++joints;
             }
             EXPECT_NE(text.find("ROOT " + ChainName(bvhTop).substr(7) + "\n"), std::string::npos);
             // The deepest link, no limb of a skeleton, is the end site of the one above.
             EXPECT_EQ(joints, kBvhJoints - 2);
             EXPECT_LT(last, text.find("End Site"));
             EXPECT_GT(text.find("}"), text.find("End Site"));
             const size_t frame = text.find("Frame Time:");
             ASSERT_NE(frame, std::string::npos);
             std::istringstream values(text.substr(text.find('\n', frame) + 1));
             int count = 0;
             for (double value; values >> value;) ++count;
             EXPECT_EQ(count, 6 + 3 * (kBvhJoints - 2));
         },
         size_t(64) << 10},
        {"name-space renaming", nullptr,
         [&] {
             // The deepest name's part is met first, so a later top-level node of that name space
             // clashes; a replacement and the marks' removal reach the bottom.
             ZVyxRenamingStrategy strategy(true);
             ZVyxNode* other = mManager->CreateNode("ns:Other");
             other->SetNameSpace(ZString("ns"));
             EXPECT_TRUE(mScene->GetRootNode()->AddChild(other));
             const std::string deepName = ChainName(levels).substr(7);
             nodes[2]->SetName(("ns:" + deepName).c_str(), true);
             nodes[2]->SetNameSpace(ZString("ns"));
             strategy.ResolveNameSpaceClashes(mScene->GetRootNode(), true);
             EXPECT_STREQ(other->GetName(), "Model::ns_NSclash1:Other");
             strategy.ReplaceInNames(Link(1), "ns:", "ns_NSclash7:");
             EXPECT_EQ(std::string(nodes[2]->GetName()), "Model::ns_NSclash7:" + deepName);
             strategy.SetTargetSeparator(":");
             strategy.RemoveNameSpaceClashMarks(mScene->GetRootNode());
             EXPECT_EQ(std::string(nodes[2]->GetName()), "Model::ns:" + deepName);
             EXPECT_STREQ(other->GetName(), "Model::ns:Other");
             nodes[2]->SetName(deepName.c_str(), false);
             nodes[2]->SetNameSpace(ZString());
             return mManager->DestroyNode(other, true);
         },
         nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.walk);
        if (row.output) std::remove(row.output->c_str());
        bool done = false;
        RunOnSmallStack([&] { done = row.run(); }, row.stack);
        ASSERT_TRUE(done);
        if (row.check) row.check(row.output ? vyxtest::Slurp(*row.output) : std::string());
    }
}
