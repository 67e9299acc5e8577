// Snapshots of keyless channel trees: expanded, they are the tree Clone() made when they were
// taken, whatever changed in the source since; stored, they write the bytes of that tree; trees
// they cannot keep are refused.
#include "sdk/fcurve/ZFCurveBlock.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/io/ZVyx.h"
#include "sdk/object/ZDataType.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"
#include "tests/support/CountingHooks.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/MemoryVyx.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602::ZVyx;
using vyxplugins_200602_ZBaselib::ZDataType;

namespace
{
// Lets a test own a whole tree through its root, so that the tree is also freed when an ASSERT
// leaves the test early.
struct SnapshotTreeDeleter
{
    void operator()(ZFCurveNode* node) const { delete node; }
};
using SnapshotTree = std::unique_ptr<ZFCurveNode, SnapshotTreeDeleter>;
// Snapshots end through their own Destroy function and not through delete, so the default deleter
// of unique_ptr would not do.
struct SnapshotDeleter
{
    void operator()(ZFCurveNodeSnapshot* snapshot) const { ZFCurveNodeSnapshot::Destroy(snapshot); }
};
using SnapshotPtr = std::unique_ptr<ZFCurveNodeSnapshot, SnapshotDeleter>;

// A take's tree with every state a copy carries set away from its default somewhere.
ZFCurveNode* MakeSnapshotSource()
{
    ZFCurveNode* root = ZFCurveNode::Create("Defaults", static_cast<ZDataType*>(nullptr), 0, 0);
    ZFCurveNode* transform = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr), 0, 0);
    root->Add(transform);
    // The value grows by 1.25 from curve to curve, which gives every channel curve a value of its
    // own. A copy that swapped two curves would then be noticed.
    float value = 1.5f;
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
    {
        ZFCurveNode* channel = ZFCurveNode::CreateForDataType(ZDataType::FindByName(name), name);
        channel->CreateMissingCurves();
        for (int i = 0; i < channel->GetCount(); ++i)
        {
            ZFCurve* curve = channel->Get(i)->GetFCurve();
            curve->SetValue(value);
            value += 1.25f;
            const float color[3] = {0.25f * float(i), 0.5f, value / 16.0f};
            curve->SetColor(color);
        }
        transform->Add(channel);
    }
    // Children are found by the order they were added: 0 translation, 1 rotation, 2 scaling. Most
    // of the special states go to the rotation node and its third curve.
    ZFCurveNode* rotation = transform->Get(1);
    rotation->SetRotationOrder(3);
    rotation->SetQuaternionInterpolation(true);
    rotation->LockEvaluation();
    rotation->LockEvaluation();
    rotation->Get(2)->GetFCurve()->SetTag(7);
    rotation->Get(2)->GetFCurve()->SetPreExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    rotation->Get(2)->GetFCurve()->SetPostExtrapolationCount(4);
    transform->Get(2)->SetMarked(true);
    ZFCurveNode* visibility = ZFCurveNode::Create("Visibility", "Visibility", 1, 0);
    visibility->SetUserName("Shown");
    // This node carries a curve directly and has no children, unlike the transform channels, whose
    // curves sit one level down.
    visibility->SetFCurve(ZFCurve::Create());
    visibility->GetFCurve()->SetValue(0.5f);
    root->Add(visibility);
    // A node with neither a curve nor children, so that the comparison also covers the case where
    // both are missing.
    root->Add(ZFCurveNode::Create("Empty", static_cast<ZDataType*>(nullptr), 0, 0));
    return root;
}

// Every state of two trees that a copy carries, compared node by node.
void ExpectSameSnapshotTree(const ZFCurveNode* a, const ZFCurveNode* b, const std::string& path)
{
    // ASSERT leaves only the call for this node; the calls for its siblings go on and can report
    // further differences.
    ASSERT_NE(a, nullptr) << path;
    ASSERT_NE(b, nullptr) << path;
    EXPECT_STREQ(a->GetName(), b->GetName()) << path;
    EXPECT_STREQ(a->GetUserName(), b->GetUserName()) << path;
    EXPECT_EQ(a->GetDataType(), b->GetDataType()) << path;
    EXPECT_EQ(a->GetLayerType(), b->GetLayerType()) << path;
    EXPECT_EQ(a->GetLayerId(), b->GetLayerId()) << path;
    EXPECT_EQ(a->GetRotationOrder(), b->GetRotationOrder()) << path;
    EXPECT_EQ(a->GetQuaternionInterpolation(), b->GetQuaternionInterpolation()) << path;
    EXPECT_EQ(a->IsMarked(), b->IsMarked()) << path;
    EXPECT_EQ(a->IsEvaluationLocked(), b->IsEvaluationLocked()) << path;
    // Both sides must be without a time warp instead of merely equal, because a tree that has one
    // cannot be taken as a snapshot.
    EXPECT_EQ(a->GetTimeWarp(), nullptr) << path;
    EXPECT_EQ(b->GetTimeWarp(), nullptr) << path;
    // Either both nodes have a curve or neither has. This has to stop the comparison, since the
    // block below dereferences the second curve without a check.
    ASSERT_EQ(a->GetFCurve() != nullptr, b->GetFCurve() != nullptr) << path;
    if (const ZFCurve* ca = a->GetFCurve())
    {
        const ZFCurve* cb = b->GetFCurve();
        // Compared exactly, without a tolerance: a copy does no arithmetic, so the floats must be
        // the same.
        EXPECT_EQ(ca->GetValue(), cb->GetValue()) << path;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ca->GetColor()[i], cb->GetColor()[i]) << path;
        EXPECT_EQ(ca->GetTag(), cb->GetTag()) << path;
        EXPECT_EQ(ca->GetPreExtrapolation(), cb->GetPreExtrapolation()) << path;
        EXPECT_EQ(ca->GetPostExtrapolationCount(), cb->GetPostExtrapolationCount()) << path;
        EXPECT_EQ(ca->KeyGetCount(), cb->KeyGetCount()) << path;
        EXPECT_EQ(ca->GetChangeCount(), cb->GetChangeCount()) << path;
    }
    // Equal counts are needed before the loop, which uses a's count to index the children of b.
    ASSERT_EQ(a->GetCount(), b->GetCount()) << path;
    for (int i = 0; i < a->GetCount(); ++i)
        ExpectSameSnapshotTree(a->Get(i), b->Get(i), path + "/" + a->Get(i)->GetName());
}

std::string SnapshotBytes(bool binary, bool shortNames, bool noUserName, const std::function<void(ZVyx&, bool, bool)>& store)
{
    // Writes into memory and gives back what was written. The two name flags are only passed
    // through to the callback, so the clone and the snapshot can be stored under the same
    // settings.
    vyxtest::MemoryVyx file(binary);
    EXPECT_TRUE(file.Write([&](ZVyx& f) { store(f, shortNames, noUserName); }));
    return file.Text();
}

// Changes every state of the source that a snapshot keeps.
void ChangeSnapshotSource(ZFCurveNode* root)
{
    // Relies on the layout built by MakeSnapshotSource: child 0 is the transform with three
    // channels of three curves each, child 1 the visibility node. Changing that layout means
    // changing these indices.
    ZFCurveNode* transform = root->Get(0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
        {
            ZFCurve* curve = transform->Get(c)->Get(i)->GetFCurve();
            curve->SetValue(-9.0f);
            const float grey[3] = {0.1f, 0.1f, 0.1f};
            curve->SetColor(grey);
            curve->SetTag(99);
        }
    transform->Get(1)->SetRotationOrder(0);
    transform->Get(2)->SetMarked(false);
    root->Get(1)->SetUserName("Hidden");
    root->Get(1)->GetFCurve()->SetValue(1.0f);
    // A new child also changes the shape of the tree, so a snapshot that read its child count from
    // the source would be caught.
    root->Add(ZFCurveNode::Create("Late", static_cast<ZDataType*>(nullptr), 0, 0));
}
} // namespace

TEST(ZFCurveNodeSnapshot, ExpandsAndStoresAsTheCloneMadeWhenTaken)
{
    const vyxtest::FixedFormatClock clock;
    SnapshotTree source(MakeSnapshotSource());
    // Clone and snapshot are both taken before the source is changed. The clone is the reference
    // for everything that follows, so this order must stay.
    SnapshotTree clone(source->Clone());
    SnapshotPtr snapshot(ZFCurveNodeSnapshot::Take(*source));
    ASSERT_NE(snapshot, nullptr);
    ChangeSnapshotSource(source.get());

    SnapshotTree expanded(snapshot->Expand());
    ExpectSameSnapshotTree(clone.get(), expanded.get(), "");
    // All eight combinations of the three switches are stored and compared, as each of them can
    // change the bytes written.
    for (bool binary : {true, false})
        for (bool shortNames : {true, false})
            for (bool noUserName : {true, false})
            {
                const std::string want = SnapshotBytes(binary, shortNames, noUserName, [&](ZVyx& f, bool s, bool n) {
                    // The root itself is not written, only its children one after another. That is
                    // what StoreChildren has to reproduce, so both calls get the same arguments.
                    for (int i = 0; i < clone->GetCount(); ++i) clone->Get(i)->Store(f, false, s, n, "Channel", true, false);
                });
                const std::string got = SnapshotBytes(binary, shortNames, noUserName, [&](ZVyx& f, bool s, bool n) {
                    snapshot->StoreChildren(f, false, s, n, "Channel", true, false);
                });
                EXPECT_EQ(got, want) << "binary " << binary << " short names " << shortNames << " no user name "
                                     << noUserName;
                // The stored tree is the one taken, not the one changed since.
                const std::string changed = SnapshotBytes(binary, shortNames, noUserName, [&](ZVyx& f, bool s, bool n) {
                    for (int i = 0; i < source->GetCount(); ++i) source->Get(i)->Store(f, false, s, n, "Channel", true, false);
                });
                // Makes sure the equality above means something: if the changes did not show in
                // the stored bytes, a snapshot that followed the live source would pass as well.
                EXPECT_NE(got, changed);
            }
}

TEST(ZFCurveNodeSnapshot, RefusesTreesItCannotKeep)
{
    // Keys, time warps and layer members are not kept; 256 nodes are, 257 are not.
    const struct
    {
        const char* what;
        // Builds a new tree for each row, and the caller owns it.
        std::function<ZFCurveNode*()> make;
        bool kept;
    } rows[] = {
        {"keyless tree", [] { return MakeSnapshotSource(); }, true},
        {"a key",
         [] {
             ZFCurveNode* root = MakeSnapshotSource();
             // One key on one curve is enough to have the whole tree refused.
             fctest::AddKey(*root->Get(1)->GetFCurve(), 1.0, 2.0f);
             return root;
         },
         false},
        {"a time warp",
         [] {
             ZFCurveNode* root = MakeSnapshotSource();
             ZFCurveNode* warp = ZFCurveNode::Create("Warp", "TimeWarp", 0, 0);
             warp->SetFCurve(ZFCurve::Create());
             root->Add(warp);
             // The warp hangs in the tree as an ordinary child and is also set as the time warp of
             // the transform node.
             EXPECT_TRUE(root->Get(0)->SetTimeWarp(warp));
             return root;
         },
         false},
        {"a layer member",
         [] {
             ZFCurveNode* root = MakeSnapshotSource();
             // The layer type is set before the layer is made, and the check on CreateLayer makes
             // sure the row really contains a layer member.
             root->Get(1)->SetLayerType(KFCL_ADD);
             EXPECT_NE(root->Get(1)->CreateLayer(1), nullptr);
             return root;
         },
         false},
        {"256 nodes",
         [] {
             ZFCurveNode* root = ZFCurveNode::Create("Defaults", static_cast<ZDataType*>(nullptr), 0, 0);
             // The loop starts at 1 because the root counts as a node: 255 children and the root
             // make 256.
             for (int i = 1; i < 256; ++i) root->FindOrCreate(("C" + std::to_string(i)).c_str(), true);
             return root;
         },
         true},
        {"257 nodes",
         [] {
             ZFCurveNode* root = ZFCurveNode::Create("Defaults", static_cast<ZDataType*>(nullptr), 0, 0);
             // One child more than in the row above, 256 and the root, which is the smallest tree
             // that is too large.
             for (int i = 1; i < 257; ++i) root->FindOrCreate(("C" + std::to_string(i)).c_str(), true);
             return root;
         },
         false},
    };
    for (const auto& row : rows)
    {
        SnapshotTree tree(row.make());
        SnapshotPtr snapshot(ZFCurveNodeSnapshot::Take(*tree));
        EXPECT_EQ(snapshot != nullptr, row.kept) << row.what;
        // A refused tree has nothing to expand. Whether the refusal was right has already been
        // checked on the line above.
        if (!snapshot) continue;
        SnapshotTree clone(tree->Clone());
        SnapshotTree expanded(snapshot->Expand());
        ExpectSameSnapshotTree(clone.get(), expanded.get(), row.what);
    }
}

// Channel trees made in one allocation: every way a node or curve of the tree can end frees the
// block exactly once, after its last object, and a block without room makes objects alone.

namespace
{
// A root with three children, each with a keyless curve of its own value.
ZFCurveNode* BlockSource()
{
    // The children hold 1, 2 and 3 so that a case can tell from the value which one it still has.
    // The curves have no keys, since a snapshot would refuse the tree otherwise.
    ZFCurveNode* root = ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr));
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveNode* child = ZFCurveNode::Create(i == 0 ? "X" : i == 1 ? "Y" : "Z", static_cast<ZDataType*>(nullptr));
        ZFCurve* curve = ZFCurve::Create();
        curve->SetValue(static_cast<float>(i + 1));
        child->SetFCurve(curve);
        root->Add(child);
    }
    return root;
}

// Allocations not yet freed, counted while a CountingHooks object is in place. Zero at the end
// means nothing leaked; freeing a block twice would push the number below zero.
int BlockLive()
{
    return vyxtest::CountingHooks::Allocations() - vyxtest::CountingHooks::sFrees;
}
} // namespace

TEST(ZFCurveBlock, AnExpandedTreeIsOneBlockFreedAfterItsLastObjectWhateverEndsThem)
{
    struct Case
    {
        const char* name;
        // Takes over the expanded root and has to end every object of the tree, as the test checks
        // for zero live allocations right afterwards.
        std::function<void(ZFCurveNode*)> end;
    };
    const Case cases[] = {
        {"the root at once", [](ZFCurveNode* root) { delete root; }},
        {"children first, then the root",
         [](ZFCurveNode* root) {
             while (root->GetCount() > 0) root->Delete(0);
             delete root;
         }},
        {"a child outlives the root",
         [](ZFCurveNode* root) {
             ZFCurveNode* child = root->Get(1);
             // Remove takes the child out without deleting it, so the case owns it from here. Its
             // curve must still be readable after the root is gone, which means the block has to
             // outlive the root.
             root->Remove(1);
             delete root;
             EXPECT_FLOAT_EQ(child->GetFCurve()->GetValue(), 2.0f);
             delete child;
         }},
        {"a curve replaced, then the root",
         [](ZFCurveNode* root) {
             // SetFCurve gives back the curve it replaces, and the caller has to destroy it. The
             // old curve lies in the block while the new one was allocated separately, so both
             // kinds end in one tree.
             ZFCurve* old = root->Get(0)->SetFCurve(ZFCurve::Create());
             ZFCurve::Destroy(old);
             delete root;
         }},
        {"a clone outlives its source",
         [](ZFCurveNode* root) {
             // The clone must not point into the source's block, which is freed when the source is
             // deleted.
             ZFCurveNode* clone = root->Clone(false, true, true);
             delete root;
             ASSERT_EQ(clone->GetCount(), 3);
             EXPECT_FLOAT_EQ(clone->Get(2)->GetFCurve()->GetValue(), 3.0f);
             delete clone;
         }},
    };
    ZFCurveNode* source = BlockSource();
    // Source and snapshot are made before the counting hooks, so their own memory does not enter
    // the counts.
    ZFCurveNodeSnapshot* snapshot = ZFCurveNodeSnapshot::Take(*source);
    ASSERT_NE(snapshot, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One per case: each round expects exactly two allocations, so the counting has to start
        // anew.
        vyxtest::CountingHooks hooks;
        ZFCurveNode* root = snapshot->Expand();
        ASSERT_NE(root, nullptr);
        // Four nodes and three curves in one block; only the root's child list besides.
        EXPECT_EQ(vyxtest::CountingHooks::Allocations(), 2);
        ASSERT_EQ(root->GetCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(root->Get(i)->GetFCurve()->GetValue(), i + 1.0f);
        c.end(root);
        EXPECT_EQ(BlockLive(), 0);
    }
    ZFCurveNodeSnapshot::Destroy(snapshot);
    delete source;
}

TEST(ZFCurveBlock, ObjectsPastTheRoomOfABlockAreMadeAlone)
{
    vyxtest::CountingHooks hooks;
    // Room for one node and one curve: the second of each is made alone.
    ZFCurveBlock* block = ZFCurveBlock::Open(ZFCurveBlock::SlotBytes(sizeof(ZFCurveNode)) +
                                             ZFCurveBlock::SlotBytes(sizeof(ZFCurve)));
    ASSERT_NE(block, nullptr);
    ZFCurveNode* a = ZFCurveNode::Create(block, "A", nullptr);
    ZFCurve* curveA = ZFCurve::Create(block);
    // The first node and the first curve both fit in the block, so opening it remains the only
    // allocation.
    EXPECT_EQ(vyxtest::CountingHooks::Allocations(), 1);
    ZFCurveNode* b = ZFCurveNode::Create(block, "B", nullptr);
    ZFCurve* curveB = ZFCurve::Create(block);
    // The second pair finds no room, and each of the two gets an allocation of its own: 1 + 2 = 3.
    EXPECT_EQ(vyxtest::CountingHooks::Allocations(), 3);
    block->Close();
    // The block lives on with its objects and goes with the last of them.
    a->SetFCurve(curveA);
    b->SetFCurve(curveB);
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_STREQ(b->GetName(), "B");
    // Deleting a also ends curveA, which it holds. They were the last objects in the closed block,
    // so the block goes too, and b and curveB remain as the two live allocations.
    delete a;
    EXPECT_EQ(BlockLive(), 2);
    delete b;
    EXPECT_EQ(BlockLive(), 0);
    // Three frees for three allocations: the block once, and the two separate objects once each.
    EXPECT_EQ(vyxtest::CountingHooks::sFrees, 3);
}
