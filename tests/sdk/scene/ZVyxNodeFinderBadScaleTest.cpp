/*
 * Checks a finder that walks a node tree and files nodes by their scaling: scaled skeleton nodes,
 * negative scale and non-uniform scale. The scale reaches it as plain curve values or as keys
 * sampled over time, in the default take and in the current one. Results come back in one list of
 * found nodes and in separate lists per kind and take, and they pile up over repeated searches
 * until Reset. Some tests skip the tree and pass three curves straight to the check, which answers
 * with a code for the kind.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinderBadScale.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using vyxplugins_200602_ZFCurve::ZFCurve;
using vyxplugins_200602_ZFCurve::ZFCurveKey;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

namespace
{
// The axis is 0 for X, 1 for Y and 2 for Z, and must stay in that range because it indexes the
// three curves directly.
ZFCurve* ScaleCurve(ZVyxTakeNode* take, int axis)
{
    ZFCurve* curves[3];
    ZVyxNodeFinderBadScale::GetScaleCurves(take->GetCurveNode(), curves);
    return curves[axis];
}

// A key holding its own value until the next one (no tangent bits, which would read as "hold the
// next key's value").
void Hold(ZFCurve* curve, double seconds, float value)
{
    ZFCurveKey key;
    key.Set(vyxtest::Seconds(seconds), value, vyxplugins_200602_ZFCurve::KFCURVE_INTERPOLATION_CONSTANT, 0);
    curve->KeyAdd(vyxtest::Seconds(seconds), key);
}

class ZVyxNodeFinderBadScaleTest : public vyxtest::OneSceneFixture
{
protected:
    // Puts a node with the given default take scale under the scene root. The child matters as
    // much as the values, because some kinds are reported only for a node that has one.
    ZVyxNode* Node(const char* name, double x, double y, double z, bool skeleton, bool child)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        mScene->GetRootNode()->AddChild(node);
        if (skeleton) node->SetNodeAttribute(mManager->CreateSkeleton());
        if (child) node->AddChild(mManager->CreateNode("Child"));
        const double values[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis)
            ScaleCurve(node->GetDefaultTakeNode(), axis)->SetValue(float(values[axis]));
        return node;
    }
};

struct Checks
{
    bool skeleton, negative, nonUniform;
};

void Configure(ZVyxNodeFinderBadScale& finder, const Checks& checks)
{
    finder.SetCheckSkeletonScaling(checks.skeleton);
    finder.SetCheckNegativeScaling(checks.negative);
    finder.SetCheckNonUniformScaling(checks.nonUniform);
}
} // namespace

TEST_F(ZVyxNodeFinderBadScaleTest, DefaultScalingCases)
{
    // The list a node lands in: 0 none, 1 skeleton, 2 negative, 3 non-uniform.
    struct Case
    {
        Checks checks;
        double x, y, z;
        bool skeleton, child;
        int list;
    };
    const Checks all{true, true, true}, nonUniformOnly{false, false, true}, negativeOnly{false, true, false};
    // The rows show what a child and a skeleton change: 1, 2, 1 is reported as non-uniform only
    // with a child, and a scaled skeleton node likewise, while a negative scale is reported either
    // way. A scale of 2 on all axes is reported only for a skeleton node.
    const Case cases[] = {
        {all, 1, 1, 1, true, true, 0},
        {nonUniformOnly, 1, 2, 1, false, true, 3},
        {nonUniformOnly, 1, 2, 1, false, false, 0},
        {negativeOnly, 1, -1, 1, false, false, 2},
        {negativeOnly, 1, -1, 1, false, true, 2},
        {all, 2, 2, 2, false, true, 0},
        {all, 2, 2, 2, true, true, 1},
        {all, 2, 2, 2, true, false, 0},
        {all, 1, -1, 1, true, true, 1}, // the skeleton test comes first
        {all, 1, -1, 1, false, true, 2},
    };
    for (const Case& c : cases)
    {
        ZVyxNode* node = Node("N", c.x, c.y, c.z, c.skeleton, c.child);
        ZVyxNodeFinderBadScale finder;
        Configure(finder, c.checks);
        const ZDynamicArrayTemplate<ZVyxNode*>& found = finder.Find(node);
        // Entry 0 is a filler that makes the index match Case::list; a row with 0 expects all
        // three lists to be empty.
        const int lists[4] = {0, finder.GetDefaultTakeSkeletonScaling().GetCount(),
                              finder.GetDefaultTakeNegativeScaling().GetCount(),
                              finder.GetDefaultTakeNonUniformScaling().GetCount()};
        for (int list = 1; list < 4; ++list)
            EXPECT_EQ(lists[list], list == c.list ? 1 : 0) << c.x << c.y << c.z << " list " << list;
        EXPECT_EQ(found.GetCount(), c.list ? 1 : 0);
        if (c.list)
        {
            EXPECT_EQ(found[0], node);
        }
        EXPECT_EQ(finder.GetCurrentTakeNonUniformScaling().GetCount() + finder.GetCurrentTakeSkeletonScaling().GetCount() +
                      finder.GetCurrentTakeNegativeScaling().GetCount(),
                  0); // the current take is the default take
        // The node's skeleton stands in for the flag during one check only.
        EXPECT_EQ(finder.GetCheckSkeletonScaling(), c.checks.skeleton);
        mManager->DestroyNode(node, true);
    }
}

TEST_F(ZVyxNodeFinderBadScaleTest, SamplingEveryTwentyFourthOfASecondToTheLastKey)
{
    struct Case
    {
        double xEnd, zEnd;   // the last key of X and of Z, in seconds
        double negativeAt;   // where X turns negative (held from there)
        int code;
    };
    // Samples lie at k / 24 s, so sample 24, the 25th, is at 1 s. With the last key at 1.01 s the
    // next sample, 25 / 24 = 1.042 s, is past the end, and the value that starts at 1.01 s is not
    // read. In the last row 1.5 s is sample 36, inside the range that Z stretches to 2 s.
    const Case cases[] = {
        {1, 1, 1, 2},     // the 25th sample lands on 1 s exactly
        {1, 1, 1.01, 0},  // past the last sample: never seen
        {2, 1, 2, 2},     // the range is the widest of the curves
        {1, 2, 1.5, 2},
    };
    for (const Case& c : cases)
    {
        ZVyxNodeFinderBadScale finder;
        // Only the negative check is on, because X at -1 beside Z at 1 would also be non-uniform.
        Configure(finder, {false, true, false});
        ZFCurve* x = ZFCurve::Create();
        ZFCurve* z = ZFCurve::Create();
        x->SetValue(1);
        z->SetValue(1);
        Hold(x, 0, 1);
        Hold(x, c.negativeAt, -1);
        if (c.xEnd > c.negativeAt) Hold(x, c.xEnd, -1);
        Hold(z, 0, 1);
        Hold(z, c.zEnd, 1);
        ZFCurve* curves[3] = {x, nullptr, z};
        EXPECT_EQ(finder.CheckScaleCurves(curves), c.code) << c.negativeAt;
        ZFCurve::Destroy(x);
        ZFCurve::Destroy(z);
    }
}

TEST_F(ZVyxNodeFinderBadScaleTest, ScaledAndNonUniformSamplesGiveNonUniform)
{
    ZVyxNodeFinderBadScale finder;
    // With 0.3, the 1.5 held on all axes from 0 s is scaled but uniform, being 0.5 away from 1.
    // The values at 1 s each lie within about 0.2 of 1 and so do not count as scaled, yet 0.8 and
    // 1.2 are 0.4 apart, which is non-uniform.
    finder.SetTolerance(0.3);
    ZFCurve* curves[3];
    for (ZFCurve*& curve : curves)
    {
        curve = ZFCurve::Create();
        curve->SetValue(1);
    }
    const float late[3] = {0.8f, 1.2f, 0.8f}; // each near 1, apart from each other
    for (int i = 0; i < 3; ++i)
    {
        Hold(curves[i], 0, 1.5f);
        Hold(curves[i], 1, late[i]);
    }
    // The two findings come from different samples, and together they give non-uniform.
    EXPECT_EQ(finder.CheckScaleCurves(curves), ZVyxNodeFinderBadScale::eScaleNonUniform);
    // The new key takes the place of the one at the same time, so Y is now 0.8 like the others.
    // Each sample is then uniform, and only the scaled result is left.
    Hold(curves[1], 1, 0.8f);
    EXPECT_EQ(finder.CheckScaleCurves(curves), ZVyxNodeFinderBadScale::eScaleSkeleton);
    ZFCurve* none[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(finder.CheckScaleCurves(none), 0);
    const double values[3] = {1, 1, 1};
    EXPECT_EQ(finder.CheckScaleValues(values, 0), 0);
    for (ZFCurve* curve : curves) ZFCurve::Destroy(curve);
}

TEST_F(ZVyxNodeFinderBadScaleTest, Tolerance)
{
    // 1 + 1e-7 as a float is 1.00000012: scaled by the default tolerance, not by 1e-6.
    ZVyxNode* node = Node("Bone", 1 + 1e-7, 1, 1, true, true);
    ZVyxNodeFinderBadScale finder;
    // This is the machine epsilon of a double, far below the float step of about 1.2e-7 just above
    // 1, so even the smallest float deviation counts as scaling.
    EXPECT_EQ(finder.GetTolerance(), 2.220446049250313e-16);
    EXPECT_EQ(finder.Find(node).GetCount(), 1);
    // Find adds to earlier results, so without Reset the first hit would still be counted after
    // the second Find.
    finder.Reset();
    EXPECT_EQ(finder.GetFoundNodes().GetCount(), 0);
    EXPECT_EQ(finder.GetDefaultTakeSkeletonScaling().GetCount(), 0);
    finder.SetTolerance(1e-6);
    EXPECT_EQ(finder.Find(node).GetCount(), 0);
}

TEST_F(ZVyxNodeFinderBadScaleTest, CurrentTakeAndRepeatedFinds)
{
    ZVyxNode* node = Node("N", 1, 1, 1, false, true);
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    ASSERT_TRUE(mScene->SetCurrentTake("Walk"));
    ZVyxTakeNode* walk = node->GetCurrentTakeNode();
    // If both takes shared one node, the keys below would land in the default take and the
    // separate counts would show nothing.
    ASSERT_NE(walk, node->GetDefaultTakeNode());
    Hold(ScaleCurve(walk, 1), 0, 1);
    Hold(ScaleCurve(walk, 1), 1, 3);
    ZVyxNodeFinderBadScale finder;
    EXPECT_EQ(finder.Find(mScene->GetRootNode()).GetCount(), 1);
    EXPECT_EQ(finder.GetCurrentTakeNonUniformScaling().GetCount(), 1);
    EXPECT_EQ(finder.GetDefaultTakeNonUniformScaling().GetCount(), 0);
    finder.Find(mScene->GetRootNode());
    EXPECT_EQ(finder.GetFoundNodes().GetCount(), 2); // a second Find without Reset appends
    EXPECT_EQ(finder.GetCurrentTakeNonUniformScaling().GetCount(), 2);
}

TEST_F(ZVyxNodeFinderBadScaleTest, SamplingIsBounded)
{
    // Keys far apart (a file may hold any times) are sampled up to the cap, not to the last key.
    ZVyxNodeFinderBadScale finder;
    Configure(finder, {false, true, false});
    ZFCurve* x = ZFCurve::Create();
    x->SetValue(1);
    const double step = 1.0 / 24.0;
    // The key that turns X negative lies two steps beyond the cap. The samples run out before they
    // reach it, so the expected answer is 0 although the curve does go negative.
    const double last = step * double(ZVyxNodeFinderBadScale::kMaxSamples + 2);
    Hold(x, 0, 1);
    Hold(x, last, -1);
    ZFCurve* curves[3] = {x, nullptr, nullptr};
    EXPECT_EQ(finder.CheckScaleCurves(curves), 0);
    ZFCurve::Destroy(x);
}

// One walk per kind answers what a Find with only that check on answers, in the same order; a
// node both negative and non-uniform (which the checks together would file as non-uniform only)
// lands in both lists, and the current take counts as in Find.
TEST_F(ZVyxNodeFinderBadScaleTest, EachKindAsItsOwnFind)
{
    struct Row
    {
        const char* name;
        double x, y, z;
        bool skeleton, child;
    };
    const Row rows[] = {
        {"NonUniform", 1, 2, 1, false, true},  {"Negative", -1, -1, -1, false, false},
        {"Both", 1, 2, -1, false, true},       {"Bone", 2, 2, 2, true, true},
        {"LeafNonUniform", 1, 3, 1, false, false}, {"Fine", 1, 1, 1, true, true},
        {"BoneNegative", 1, -2, 1, true, true},
    };
    for (const Row& row : rows) Node(row.name, row.x, row.y, row.z, row.skeleton, row.child);
    ASSERT_TRUE(mScene->CreateTake("Walk"));
    ASSERT_TRUE(mScene->SetCurrentTake("Walk"));
    // The children are in row order, so index 5 is Fine; a row added before it would shift the
    // index.
    ZVyxNode* fine = mScene->GetRootNode()->GetChild(5);
    Hold(ScaleCurve(fine->GetCurrentTakeNode(), 2), 0, 1);
    Hold(ScaleCurve(fine->GetCurrentTakeNode(), 2), 1, -1); // negative in the current take only

    const Checks configurations[] = {{true, true, true}, {false, true, true}, {true, false, false}};
    for (const Checks& checks : configurations)
    {
        ZVyxNodeFinderBadScale each;
        Configure(each, checks);
        ZDynamicArrayTemplate<ZVyxNode*> found[3];
        each.FindEachKind(mScene->GetRootNode(), found);
        // The results go to the arrays passed in and to the lists per take, while the general list
        // of found nodes stays empty.
        EXPECT_EQ(each.GetFoundNodes().GetCount(), 0);
        const bool on[3] = {checks.skeleton, checks.negative, checks.nonUniform};
        int perTake[6] = {};
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(kind);
            ZVyxNodeFinderBadScale alone;
            // The reference finder has at most one check on, so no other kind can claim a node
            // first. That is why Both counts as negative here as well as non-uniform.
            Configure(alone, {kind == 0 && on[0], kind == 1 && on[1], kind == 2 && on[2]});
            const ZDynamicArrayTemplate<ZVyxNode*>& expected = alone.Find(mScene->GetRootNode());
            ASSERT_EQ(found[kind].GetCount(), on[kind] ? expected.GetCount() : 0);
            for (int i = 0; i < found[kind].GetCount(); ++i) EXPECT_EQ(found[kind][i], expected[i]);
            // The sums over the three single-check finders must equal what the one walk recorded.
            // The slots go kind by kind, default take before current take, and eachPerTake below
            // has to keep the same order.
            perTake[0] += alone.GetDefaultTakeSkeletonScaling().GetCount();
            perTake[1] += alone.GetCurrentTakeSkeletonScaling().GetCount();
            perTake[2] += alone.GetDefaultTakeNegativeScaling().GetCount();
            perTake[3] += alone.GetCurrentTakeNegativeScaling().GetCount();
            perTake[4] += alone.GetDefaultTakeNonUniformScaling().GetCount();
            perTake[5] += alone.GetCurrentTakeNonUniformScaling().GetCount();
        }
        const int eachPerTake[6] = {
            each.GetDefaultTakeSkeletonScaling().GetCount(),    each.GetCurrentTakeSkeletonScaling().GetCount(),
            each.GetDefaultTakeNegativeScaling().GetCount(),    each.GetCurrentTakeNegativeScaling().GetCount(),
            each.GetDefaultTakeNonUniformScaling().GetCount(),  each.GetCurrentTakeNonUniformScaling().GetCount()};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(eachPerTake[i], perTake[i]) << i;
        EXPECT_EQ(each.GetCheckSkeletonScaling(), checks.skeleton);
        EXPECT_EQ(each.GetCheckNegativeScaling(), checks.negative);
        EXPECT_EQ(each.GetCheckNonUniformScaling(), checks.nonUniform);
    }
    // The lists by hand for the export's checks (negative and non-uniform).
    ZVyxNodeFinderBadScale finder;
    // Bone, scaled 2, 2, 2, appears in neither list because the skeleton check is off, and
    // LeafNonUniform is missing because it has no child. BoneNegative is in both: its -2 is
    // negative and also differs from the 1 on the other axes.
    Configure(finder, {false, true, true});
    ZDynamicArrayTemplate<ZVyxNode*> found[3];
    finder.FindEachKind(mScene->GetRootNode(), found);
    auto names = [](const ZDynamicArrayTemplate<ZVyxNode*>& nodes) {
        std::string text;
        for (ZVyxNode* node : nodes) text += std::string(node->GetNameWithoutPrefix().Buffer()) + " ";
        return text;
    };
    EXPECT_EQ(names(found[1]), "Negative Both Fine BoneNegative ");
    EXPECT_EQ(names(found[2]), "NonUniform Both Fine BoneNegative "); // Fine: Z turns from 1 to -1
}
