// Node transform evaluation: golden matrices, rotation orders, pivots, inheritance, limits and
// the caches.
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "tests/sdk/scene/TransformTestUtil.h"
#include "tests/support/RegisterWidths.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxtest;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
class NodeTransformTest : public SceneFixture
{
protected:
    // The print of a mixed chain's results (MixedChainResultsStayBitIdentical).
    void MixedChainPrint();
    ZVyxNode* Node(const double* t, const double* r, const double* s)
    {
        ZVyxNode* node = mManager->CreateNode("n");
        SetTrs(node, t, r, s);
        return node;
    }
    // R = (100, 0, 0) under a pre-rotation of 60 about x, limited to 20 about x in limit space.
    ZVyxNode* LimitSpaceNode()
    {
        const double r[3] = {100, 0, 0};
        const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
        ZVyxNode* node = Node(zero, r, one);
        node->SetPreRotation(0, ZgeTVector(60, 0, 0, 1));
        node->SetRotationSpaceForLimitOnly(0, true);
        node->SetRotationActive(true);
        node->GetLimits().mRotationLimits.SetLimitMaximumActive(true, false, false);
        node->GetLimits().mRotationLimits.SetLimitMaximum(ZgeTVector(20, 0, 0, 1));
        return node;
    }
};

const double kT[3] = {1, 2, 3};
const double kRz90[3] = {0, 0, 90};
const double kS2[3] = {2, 2, 2};
const double kZero[3] = {0, 0, 0};
const double kOne[3] = {1, 1, 1};
} // namespace

TEST_F(NodeTransformTest, GoldenGlobalMatrix)
{
    ZVyxNode* node = Node(kT, kRz90, kS2);
    M4 expected;
    const double rows[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) expected.v[i] = rows[i];
    EXPECT_TRUE(Near(expected, Of(node->GetGlobalFromDefaultTake(0)), 1e-12));
    EXPECT_TRUE(Near(expected, Of(node->GetGlobalFromCurrentTake(Seconds(1.0), 0)), 1e-12));
}

TEST_F(NodeTransformTest, RotationOrderOnlyWithRotationActive)
{
    const double r[3] = {30, 40, 50};
    struct Case
    {
        int order;
        M4 rotation;
    };
    const Case cases[] = {{eEULER_XYZ, Rx(30) * Ry(40) * Rz(50)}, {eEULER_XZY, Rx(30) * Rz(50) * Ry(40)},
                          {eEULER_YZX, Ry(40) * Rz(50) * Rx(30)}, {eEULER_YXZ, Ry(40) * Rx(30) * Rz(50)},
                          {eEULER_ZXY, Rz(50) * Rx(30) * Ry(40)}, {eEULER_ZYX, Rz(50) * Ry(40) * Rx(30)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        ZVyxNode* node = Node(kT, r, kOne);
        node->SetRotationOrder(0, c.order);
        EXPECT_TRUE(Near(Rx(30) * Ry(40) * Rz(50) * Translate(1, 2, 3), Of(node->GetGlobalFromDefaultTake()), 1e-12));
        node->SetRotationActive(true);
        node->SetCurrentTakeNode(0);
        EXPECT_TRUE(Near(c.rotation * Translate(1, 2, 3), Of(node->GetGlobalFromDefaultTake()), 1e-12));
        EXPECT_TRUE(node->GetRotationActive());
    }
}

TEST_F(NodeTransformTest, PivotsAndPreRotation)
{
    ZVyxNode* rotated = Node(kT, kRz90, kOne);
    rotated->SetRotationPivot(0, ZgeTVector(1, 0, 0, 1));
    EXPECT_TRUE(Near(Rz(90) * Translate(2, 1, 3), Of(rotated->GetGlobalFromDefaultTake()), 1e-12));

    ZVyxNode* scaled = Node(kT, kZero, kS2);
    scaled->SetScalingPivot(0, ZgeTVector(1, 0, 0, 1));
    EXPECT_TRUE(Near(Scale(2, 2, 2) * Translate(0, 2, 3), Of(scaled->GetGlobalFromDefaultTake()), 1e-12));

    ZVyxNode* pre = Node(kZero, kZero, kOne);
    pre->SetPreRotation(0, ZgeTVector(90, 0, 0, 1));
    pre->SetRotationActive(true);
    EXPECT_TRUE(Near(Rx(90), Of(pre->GetGlobalFromDefaultTake()), 1e-12));

    // Offsets move the pivot point; the scaling offset turns with the rotation.
    ZVyxNode* offsets = Node(kT, kRz90, kOne);
    offsets->SetRotationOffset(0, ZgeTVector(0, 0, 5, 1));
    offsets->SetScalingOffset(0, ZgeTVector(1, 0, 0, 1));
    EXPECT_TRUE(Near(Rz(90) * Translate(1, 3, 8), Of(offsets->GetGlobalFromDefaultTake()), 1e-12));
}

TEST_F(NodeTransformTest, ChildOfParentIsLocalTimesParent)
{
    std::mt19937 random(110);
    std::uniform_real_distribution<double> angle(-180, 180), shift(-10, 10), scale(0.2, 3);
    for (int sample = 0; sample < 20; ++sample)
    {
        double v[3][9];
        // Curves hold floats: the expected matrices start from the same values.
        for (double(&n)[9] : v)
            for (int i = 0; i < 9; ++i)
                n[i] = static_cast<float>(i < 3 ? shift(random) : i < 6 ? angle(random) : scale(random));
        ZVyxNode* nodes[3];
        for (int i = 0; i < 3; ++i)
        {
            nodes[i] = Node(v[i], v[i] + 3, v[i] + 6);
            nodes[i]->SetTransformInheritType(eINHERIT_RSrs);
            if (i > 0)
            {
                ASSERT_TRUE(nodes[i - 1]->AddChild(nodes[i]));
            }
        }
        const M4 expected = Local(v[2], v[2] + 3, v[2] + 6) * Local(v[1], v[1] + 3, v[1] + 6) *
                            Local(v[0], v[0] + 3, v[0] + 6);
        EXPECT_TRUE(Near(expected, Of(nodes[2]->GetGlobalFromDefaultTake()), 1e-9)) << sample;
        EXPECT_TRUE(Near(expected, Of(nodes[2]->GetGlobalFromCurrentTake(Seconds(0.5))), 1e-9)) << sample;
        int type = -1;
        nodes[2]->GetTransformInheritType(type);
        EXPECT_EQ(type, eINHERIT_RSrs);
    }
}

TEST_F(NodeTransformTest, InheritTypeZeroKeepsTheScalingDiagonal)
{
    const double parentS[3] = {2, 1, 1};
    const double childR[3] = {0, 0, 30};
    const double childS[3] = {1, 2, 3};
    ZVyxNode* parent = Node(kZero, kRz90, parentS);
    ZVyxNode* plain = Node(kZero, childR, childS);
    ZVyxNode* sheared = Node(kZero, childR, childS);
    ASSERT_TRUE(parent->AddChild(plain));
    plain->SetTransformInheritType(eINHERIT_RrSs);
    EXPECT_TRUE(Near(Scale(2, 2, 3) * Rz(120), Of(plain->GetGlobalFromDefaultTake()), 1e-12));
    ASSERT_TRUE(parent->AddChild(sheared));
    sheared->SetTransformInheritType(eINHERIT_RSrs);
    const M4 expected = Local(kZero, childR, childS) * Local(kZero, kRz90, parentS);
    EXPECT_TRUE(Near(expected, Of(sheared->GetGlobalFromDefaultTake()), 1e-12));
    EXPECT_FALSE(Near(Scale(2, 2, 3) * Rz(120), expected, 1e-3));
}

// A zero parent scaling would make inherit type 2 divide by zero: its inverse counts as 0.
TEST_F(NodeTransformTest, InheritTypeTwoUnderZeroScaling)
{
    const double parentS[3] = {0, 2, 1};
    ZVyxNode* parent = Node(kZero, kRz90, parentS);
    ZVyxNode* child = Node(kT, kRz90, kS2);
    ASSERT_TRUE(parent->AddChild(child));
    child->SetTransformInheritType(eINHERIT_Rrs);
    const M4 g = Of(child->GetGlobalFromDefaultTake());
    for (double v : g.v) EXPECT_TRUE(std::isfinite(v));
    // Without the parent's own scaling the child keeps its scaling of 2 on the parent's y axis.
    const double parentOne[3] = {1, 2, 1};
    ZVyxNode* parent2 = Node(kZero, kRz90, parentOne);
    ZVyxNode* child2 = Node(kT, kRz90, kS2);
    ASSERT_TRUE(parent2->AddChild(child2));
    child2->SetTransformInheritType(eINHERIT_Rrs);
    const M4 g2 = Of(child2->GetGlobalFromDefaultTake());
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(std::sqrt(g2.at(r, 0) * g2.at(r, 0) + g2.at(r, 1) * g2.at(r, 1) + g2.at(r, 2) * g2.at(r, 2)), 2.0,
                    1e-12);
}

TEST_F(NodeTransformTest, LimitsClampWithoutTheActiveBit)
{
    const double r[3] = {-5, 10, 0};
    ZVyxNode* node = Node(kZero, r, kOne);
    node->GetLimits().mRotationLimits.SetLimitMinimumActive(true, false, false);
    EXPECT_FALSE(node->GetLimits().GetRotationActive());
    EXPECT_NEAR(node->EvaluateLocalRotation(Seconds(0), false)[0], -5.0, 1e-6);
    node->SetCurrentTakeNode(0);
    EXPECT_NEAR(node->EvaluateLocalRotation(Seconds(0), true)[0], 0.0, 1e-12);
    node->SetCurrentTakeNode(0);
    EXPECT_TRUE(Near(Ry(10), Of(node->GetGlobalFromCurrentTake(Seconds(0))), 1e-6));
    EXPECT_NEAR(node->GetLocalRFromDefaultTake(true)[0], 0.0, 1e-12);

    // Translation and scaling bounds clamp too.
    const double t[3] = {-4, 7, 0.5};
    const double s[3] = {0.1, 5, 1};
    ZVyxNode* bounded = Node(t, kZero, s);
    bounded->GetLimits().mTranslationLimits.SetLimitMaximumActive(false, true, false);
    bounded->GetLimits().mTranslationLimits.SetLimitMaximum(ZgeTVector(0, 6, 0, 1));
    bounded->GetLimits().mScalingLimits.SetLimitMinimumActive(true, false, false);
    bounded->GetLimits().mScalingLimits.SetLimitMinimum(ZgeTVector(0.5, 0, 0, 1));
    EXPECT_TRUE(Near(Scale(0.5, 5, 1) * Translate(-4, 6, 0.5), Of(bounded->GetGlobalFromDefaultTake()), 1e-6));
}

// With the limit-space flag the limits act on the rotation-order angles without pre-rotation.
TEST_F(NodeTransformTest, LimitsInRotationSpace)
{
    ZVyxNode* node = LimitSpaceNode();
    // The stored 100 holds the pre-rotation of 60: 40 in limit space, clamped to 20, so 80.
    EXPECT_NEAR(node->EvaluateLocalRotation(Seconds(0), true)[0], 80.0, 1e-9);
}

TEST_F(NodeTransformTest, CacheKeepsTheTimeAndThePivotSet)
{
    ZVyxNode* node = Node(kT, kRz90, kOne);
    node->SetRotationPivot(1, ZgeTVector(1, 0, 0, 1));
    const M4 set0 = Of(node->GetGlobalFromCurrentTake(Seconds(0), 0));
    const M4 set1 = Of(node->GetGlobalFromCurrentTake(Seconds(0), 1));
    EXPECT_TRUE(Near(Rz(90) * Translate(1, 2, 3), set0, 1e-12));
    EXPECT_TRUE(Near(Rz(90) * Translate(2, 1, 3), set1, 1e-12));
    // Applying set 1 is undone after the evaluation.
    EXPECT_TRUE(Near(set0, Of(node->GetGlobalFromCurrentTake(Seconds(0), 0)), 1e-12));
    EXPECT_TRUE(Near(Rz(90) * Translate(2, 1, 3), Of(node->GetGlobalFromDefaultTake(1)), 1e-12));

    // A key changed after an evaluation at the same time is seen after the take is set again.
    ZFCurve* x = node->GetCurrentTakeNode()->GetLclTranslationX();
    AddKey(x, 0.0, 7.0f);
    EXPECT_NEAR(Of(node->GetGlobalFromCurrentTake(Seconds(0), 0)).at(3, 0), 1.0, 1e-12);
    node->SetCurrentTakeNode("Default");
    EXPECT_NEAR(Of(node->GetGlobalFromCurrentTake(Seconds(0), 0)).at(3, 0), 7.0, 1e-6);
}

// During a deep-chain evaluation each node evaluates its nine curves once per time.
TEST_F(NodeTransformTest, CurvesEvaluatedOncePerNodeAndTime)
{
    const int depth = 12, frames = 20;
    ZVyxNode* nodes[depth];
    for (int i = 0; i < depth; ++i)
    {
        nodes[i] = mManager->CreateNode(("chain" + std::to_string(i)).c_str());
        for (int c = 0; c < 9; ++c)
        {
            ZFCurve* curve = TransformCurve(nodes[i]->GetCurrentTakeNode(), c / 3, c % 3);
            AddKey(curve, 0.0, c >= 6 ? 1.0f : 0.0f);
            AddKey(curve, 1.0, c >= 6 ? 1.5f : static_cast<float>(i + c));
        }
        if (i > 0)
        {
            ASSERT_TRUE(nodes[i - 1]->AddChild(nodes[i]));
        }
    }
    for (int f = 0; f < frames; ++f)
    {
        const ZTime t = Seconds(f / 30.0);
        nodes[depth - 1]->GetGlobalFromCurrentTake(t);
        for (ZVyxNode* n : nodes) n->GetGlobalFromCurrentTake(t);
        for (ZVyxNode* n : nodes) n->EvaluateLocalRotation(t);
        nodes[depth / 2]->GetGlobalFromCurrentTake(t, 1);
    }
    for (ZVyxNode* n : nodes) EXPECT_EQ(n->GetTransformCurveEvaluationCount(), 9 * frames);
}

// The local caches keep the curve values and the values within the limits apart: either form at
// one time costs one evaluation of the curves, whichever is asked for first.
TEST_F(NodeTransformTest, LocalCacheKeepsLimitedAndPlainValuesApart)
{
    const double r[3] = {-5, 10, 0};
    ZVyxNode* node = Node(kZero, r, kOne);
    node->GetLimits().mRotationLimits.SetLimitMinimumActive(true, false, false);
    const int64_t before = node->GetTransformCurveEvaluationCount();
    const ZTime t = Seconds(0.25);
    EXPECT_NEAR(node->EvaluateLocalRotation(t, false)[0], -5.0, 1e-6);
    EXPECT_NEAR(node->EvaluateLocalRotation(t, true)[0], 0.0, 1e-12);
    EXPECT_NEAR(node->EvaluateLocalRotation(t, false)[0], -5.0, 1e-6);
    EXPECT_EQ(node->GetTransformCurveEvaluationCount() - before, 3);

    EXPECT_NEAR(node->GetLocalRFromDefaultTake(true)[0], 0.0, 1e-12);
    EXPECT_NEAR(node->GetLocalRFromDefaultTake(false)[0], -5.0, 1e-6);
    EXPECT_NEAR(node->GetLocalRFromDefaultTake(true)[0], 0.0, 1e-12);
}

// Rotation limits in the rotation-order space depend on the pivot set applied: a set-1 result
// is the same whether or not a set-0 query at that time came first.
TEST_F(NodeTransformTest, PivotSetOneLimitsDoNotDependOnEarlierQueries)
{
    ZVyxNode* node = LimitSpaceNode();
    const ZTime t = Seconds(0.5);
    const M4 alone = Of(node->GetGlobalFromCurrentTake(t, 1));
    node->SetCurrentTakeNode(0);
    const M4 set0 = Of(node->GetGlobalFromCurrentTake(t, 0));
    EXPECT_TRUE(Near(Rx(80), set0, 1e-9));
    EXPECT_TRUE(Near(Rx(20), alone, 1e-9));
    EXPECT_TRUE(Near(alone, Of(node->GetGlobalFromCurrentTake(t, 1)), 1e-12));
    EXPECT_TRUE(Near(set0, Of(node->GetGlobalFromCurrentTake(t, 0)), 1e-12));
}

// The transform channels found once are checked against the take's tree at every evaluation:
// a channel replaced by another is followed, and one taken out of the tree is no longer
// evaluated.
TEST_F(NodeTransformTest, ChangedChannelTreeIsFollowed)
{
    ZVyxNode* node = Node(kZero, kZero, kOne);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    AddKey(take->GetLclTranslationX(), 0.0, 0.0f);
    AddKey(take->GetLclTranslationX(), 1.0, 4.0f);
    EXPECT_NEAR(node->EvaluateLocalTranslation(Seconds(0.5))[0], 2.0, 1e-6);

    // Built while the old channel lives, so the two never share an address.
    ZFCurveNode* t = ZFCurveNode::Create("T", "Lcl Translation", 1, 0);
    ASSERT_NE(t, nullptr);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
    {
        ZFCurveNode* axis = ZFCurveNode::Create(axes[i], static_cast<ZDataType*>(nullptr), 0, 0);
        ASSERT_NE(axis, nullptr);
        ASSERT_GE(t->Add(axis), 0);
        axis->SetFCurve(ZFCurve::Create());
        axis->GetFCurve()->SetValue(static_cast<float>(10 + i));
    }
    ZFCurveNode* transform = take->GetCurveNode()->FindByPath("Transform");
    ASSERT_NE(transform, nullptr);
    transform->Delete(transform->FindIndex("T"));
    ASSERT_GE(transform->Add(t), 0);
    EXPECT_NEAR(node->EvaluateLocalTranslation(Seconds(0.75))[0], 10.0, 1e-6);
    EXPECT_NEAR(node->EvaluateLocalTranslation(Seconds(0.75))[2], 12.0, 1e-6);
    EXPECT_NEAR(node->EvaluateLocalRotation(Seconds(0.75))[0], 0.0, 1e-12);

    transform->Remove(transform->FindIndex("T"));
    EXPECT_NEAR(node->EvaluateLocalTranslation(Seconds(0.25))[0], 0.0, 1e-12);
    EXPECT_NEAR(node->EvaluateLocalScaling(Seconds(0.25))[1], 1.0, 1e-12);
    delete t;
}

// A channel in the shape the node builds is kept with its children and curves between
// evaluations while no node's structure changes. Every kind of structural change inside it, or
// around it, is followed at the next evaluation: the kept look-up gives to the bit what a fresh
// one gives (all caches emptied), and where the channel is still found, what its own layered
// evaluation gives. Changes that free nodes or curves show a kept pointer under ASan.
namespace
{
ZFCurveNode* ConstantLeaf(const char* name, float value)
{
    ZFCurveNode* leaf = ZFCurveNode::Create(name, static_cast<ZDataType*>(nullptr), 0, 0);
    leaf->SetFCurve(ZFCurve::Create());
    leaf->GetFCurve()->SetValue(value);
    return leaf;
}

ZgeTVector Local(ZVyxNode* node, int channel, ZTime time)
{
    return channel == 0 ? node->EvaluateLocalTranslation(time) : node->EvaluateLocalRotation(time);
}

void SetLayerValues(ZFCurveNode* member, float value)
{
    ASSERT_NE(member, nullptr);
    for (int i = 0; i < member->GetCount(); ++i)
    {
        ASSERT_NE(member->Get(i)->GetFCurve(), nullptr);
        member->Get(i)->GetFCurve()->SetValue(value + static_cast<float>(i));
    }
}
} // namespace

TEST_F(NodeTransformTest, ChangesInsideAKeptChannelAreFollowed)
{
    struct Case
    {
        const char* what;
        int channel; // 0 "T", 1 "R"
        void (*change)(ZFCurveNode* c);
    };
    const Case cases[] = {
        {"curve replaced and freed", 0,
         [](ZFCurveNode* c)
         {
             ZFCurve* curve = ZFCurve::Create();
             curve->SetValue(7.0f);
             c->Get(0)->SetFCurve(curve, true);
         }},
        {"curve replaced through ReplaceFCurve", 0,
         [](ZFCurveNode* c)
         {
             ZFCurve* curve = ZFCurve::Create();
             curve->SetValue(6.0f);
             c->Get(1)->ReplaceFCurve(curve);
         }},
        {"curve taken away and freed", 0, [](ZFCurveNode* c) { c->Get(2)->SetFCurve(nullptr, true); }},
        {"child deleted", 0, [](ZFCurveNode* c) { c->Delete(0); }},
        {"child removed, then freed", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* child = c->Get(1);
             c->Remove(1);
             delete child;
         }},
        {"child removed through RemoveChild", 0, [](ZFCurveNode* c) { c->RemoveChild(c->Get(0)); }},
        {"child freed by itself", 0, [](ZFCurveNode* c) { delete c->Get(2); }},
        {"children cleared and built again", 0,
         [](ZFCurveNode* c)
         {
             c->Clear();
             const char* const names[3] = {"Z", "X", "Y"};
             for (int i = 0; i < 3; ++i)
                 ASSERT_GE(c->AddSorted(ConstantLeaf(names[i], 2.0f * static_cast<float>(i))), 0);
         }},
        {"child gets a child", 0,
         [](ZFCurveNode* c) { ASSERT_GE(c->Get(1)->Add(ConstantLeaf("W", 5.0f)), 0); }},
        {"time warp on a child", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* warp = ZFCurveNode::Create("Warp", static_cast<ZDataType*>(nullptr), 0, 0);
             warp->SetFCurve(ZFCurve::Create());
             AddKey(warp->GetFCurve(), 0.0, 0.0f);
             AddKey(warp->GetFCurve(), 2.0, 1.0f);
             ASSERT_TRUE(c->Get(0)->SetTimeWarp(warp));
         }},
        {"layer type", 0, [](ZFCurveNode* c) { c->SetLayerType(KFCL_MULT); }},
        {"curve on the channel", 0,
         [](ZFCurveNode* c)
         {
             ZFCurve* curve = ZFCurve::Create();
             curve->SetValue(9.0f);
             c->SetFCurve(curve, true);
         }},
        {"next layer made on the channel", 0,
         [](ZFCurveNode* c) { SetLayerValues(c->CreateLayer(1), 2.5f); }},
        {"layer ensured on the channel", 0,
         [](ZFCurveNode* c)
         {
             c->EnsureLayer(2);
             SetLayerValues(c->FindLayer(2), -1.5f);
         }},
        {"next layer on a child", 0,
         [](ZFCurveNode* c) { c->Get(0)->SetNextLayer(ConstantLeaf("X", 3.0f)); }},
        {"quaternion interpolation", 1, [](ZFCurveNode* c) { c->SetQuaternionInterpolation(true); }},
        {"curve moved in from another tree", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* source = ConstantLeaf("X", 4.0f);
             c->Get(0)->CopyNodeValues(source, true);
             delete source;
         }},
        {"layers matched to another tree", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* source = c->Clone();
             ASSERT_NE(source, nullptr);
             SetLayerValues(source->CreateLayer(1), 1.25f);
             c->MatchLayers(source, false);
             delete source;
         }},
        {"channel renamed", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* name = ZFCurveNode::Create("Q", static_cast<ZDataType*>(nullptr), 0, 0);
             c->LinkToSource(name);
             delete name;
         }},
        {"group renamed", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* name = ZFCurveNode::Create("Q", static_cast<ZDataType*>(nullptr), 0, 0);
             c->GetParent()->LinkToSource(name);
             delete name;
         }},
        {"channel deleted", 0,
         [](ZFCurveNode* c)
         {
             ZFCurveNode* group = c->GetParent();
             group->Delete(group->GetIndex(c));
         }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        ZVyxNode* node = Node(kZero, kZero, kOne);
        ZVyxTakeNode* take = node->GetCurrentTakeNode();
        ZFCurve* const curves[2][3] = {
            {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()},
            {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()}};
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3; ++i)
            {
                AddKey(curves[c][i], 0.0, 0.0f);
                AddKey(curves[c][i], 1.0, 4.0f * static_cast<float>(i + 1) + 10.0f * static_cast<float>(c));
            }
        ZFCurveNode* root = take->GetCurveNode();
        const char* const path = k.channel == 0 ? "T" : "R";
        ZFCurveNode* group = root->FindByPath("Transform");
        ASSERT_NE(group, nullptr);
        ZFCurveNode* channel = group->Get(group->FindIndex(path));
        ASSERT_NE(channel, nullptr);
        for (int f = 0; f < 3; ++f) node->GetGlobalFromCurrentTake(Seconds(0.125 * f));
        EXPECT_NEAR(node->EvaluateLocalTranslation(Seconds(0.25))[2], 3.0, 1e-6);
        k.change(channel);
        if (::testing::Test::HasFatalFailure()) return;
        for (int f = 3; f < 7; ++f)
        {
            const ZTime time = Seconds(0.125 * f);
            // The global matrix first (all three channels due at once) and the local values first.
            const bool globalFirst = f % 2 == 1;
            const M4 globalBefore = globalFirst ? Of(node->GetGlobalFromCurrentTake(time)) : M4();
            const ZgeTVector kept = Local(node, k.channel, time);
            const M4 keptGlobal = globalFirst ? globalBefore : Of(node->GetGlobalFromCurrentTake(time));
            node->SetCurrentTakeNode(0);
            const ZgeTVector fresh = Local(node, k.channel, time);
            const M4 freshGlobal = Of(node->GetGlobalFromCurrentTake(time));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(kept[i], fresh[i]) << i;
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(keptGlobal.v[i], freshGlobal.v[i]) << i;
            // Still found where the node puts it: the channel's own layered evaluation.
            group = root->FindByPath("Transform");
            const int index = group ? group->FindIndex(path) : -1;
            if (index < 0) continue;
            ZFCurveNode* found = group->Get(index);
            std::vector<double> expected(static_cast<size_t>(std::max(4, found->GetEvaluatedValueCount())),
                                         0.0);
            found->EvaluateLayered(expected.data(), time, nullptr, false);
            for (int i = 0; i < 3 && i < found->GetEvaluatedValueCount(); ++i)
                EXPECT_EQ(kept[i], expected[i]) << i;
        }
    }
}

// The ancestors a node keeps for its evaluations follow every change above its parent too: the
// top of its chain moved, cut off or destroyed, or a node between destroyed, is seen at the next
// evaluation (a kept pointer to a destroyed node shows under ASan).
TEST_F(NodeTransformTest, KeptAncestorsFollowChangesAboveTheParent)
{
    struct Chain
    {
        ZVyxNode* spare;
        ZVyxNode* top;
        ZVyxNode* middle;
        ZVyxNode* leaf;
    };
    struct Case
    {
        const char* what;
        bool topUnderSpare;
        void (*change)(ZVyxSdkManager* manager, const Chain& c);
        double x, y; // the leaf's global translation afterwards
    };
    const Case cases[] = {
        {"top moved under another", false, [](ZVyxSdkManager*, const Chain& c) { ASSERT_TRUE(c.spare->AddChild(c.top)); },
         11, 21},
        {"top cut off", true,
         [](ZVyxSdkManager*, const Chain& c)
         { ASSERT_TRUE(c.spare->GetProperties()->DisconnectSrc(c.top->GetProperties())); },
         11, 1},
        {"top destroyed", false, [](ZVyxSdkManager* m, const Chain& c) { ASSERT_TRUE(m->DestroyNode(c.top, false)); },
         1, 1},
        {"middle destroyed", true,
         [](ZVyxSdkManager* m, const Chain& c) { ASSERT_TRUE(m->DestroyNode(c.middle, false)); }, 0, 1},
    };
    const double spareT[3] = {0, 20, 0}, topT[3] = {10, 0, 0}, middleT[3] = {1, 0, 0}, leafT[3] = {0, 1, 0};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        const Chain c = {Node(spareT, kZero, kOne), Node(topT, kZero, kOne), Node(middleT, kZero, kOne),
                         Node(leafT, kZero, kOne)};
        ASSERT_TRUE(c.top->AddChild(c.middle));
        ASSERT_TRUE(c.middle->AddChild(c.leaf));
        if (k.topUnderSpare)
        {
            ASSERT_TRUE(c.spare->AddChild(c.top));
        }
        const double y = k.topUnderSpare ? 21 : 1;
        EXPECT_TRUE(Near(Translate(11, y, 0), Of(c.leaf->GetGlobalFromCurrentTake(Seconds(1))), 1e-12));
        k.change(mManager, c);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(Near(Translate(k.x, k.y, 0), Of(c.leaf->GetGlobalFromCurrentTake(Seconds(2))), 1e-12));
    }
}

// A translation channel of many curves (a file may give one any number) is evaluated within its
// own room: its first three values are x, y and z.
TEST_F(NodeTransformTest, WideTransformChannelStaysInItsBuffer)
{
    ZVyxNode* node = Node(kZero, kZero, kOne);
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    AddKey(take->GetLclTranslationY(), 0.0, 0.0f);
    AddKey(take->GetLclTranslationY(), 1.0, 8.0f);
    ZFCurveNode* transform = take->GetCurveNode()->FindByPath("Transform");
    ASSERT_NE(transform, nullptr);
    ZFCurveNode* t = transform->Get(transform->FindIndex("T"));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 29; ++i)
    {
        const std::string name = "W" + std::to_string(i);
        ZFCurveNode* extra = ZFCurveNode::Create(name.c_str(), static_cast<ZDataType*>(nullptr), 0, 0);
        ASSERT_NE(extra, nullptr);
        ASSERT_GE(t->Add(extra), 0);
        extra->SetFCurve(ZFCurve::Create());
        extra->GetFCurve()->SetValue(static_cast<float>(i));
    }
    for (int f = 0; f < 3; ++f)
    {
        const ZgeTVector v = node->EvaluateLocalTranslation(Seconds(0.25 * f));
        EXPECT_NEAR(v[0], 0.0, 1e-12);
        EXPECT_NEAR(v[1], 2.0 * f, 1e-5);
        EXPECT_NEAR(v[2], 0.0, 1e-12);
    }
    EXPECT_EQ(node->GetTransformCurveEvaluationCount(), 3 * 32);
}

// The take whose channels a node keeps follows every change of its takes, also those that make
// another take current without the node's own setter: the kept answer is, to the bit, what a
// fresh look-up gives, and the translation is that of the take now current.
TEST_F(NodeTransformTest, KeptTakeFollowsTakeChanges)
{
    struct Case
    {
        const char* what;
        const char* current;
        void (*change)(ZVyxNode* node, ZVyxNode* other);
        double x; // translation x at 0.5 s afterwards
    };
    const Case cases[] = {
        // Refused (the default take exists): the current take stays.
        {"default take made again", "Take1", [](ZVyxNode* n, ZVyxNode*) { n->CreateDefaultTakeNode(); }, 12.0},
        {"current take removed", "Take1", [](ZVyxNode* n, ZVyxNode*) { n->RemoveTakeNode("Take1"); }, 2.0},
        {"take before it removed", "Take2", [](ZVyxNode* n, ZVyxNode*) { n->RemoveTakeNode("Take1"); }, 22.0},
        {"takes copied", "Take1", [](ZVyxNode* n, ZVyxNode* o) { n->CopyTakeNodes(*o); }, 32.0},
        {"unknown take asked for", "Take2", [](ZVyxNode* n, ZVyxNode*) { n->SetCurrentTakeNode("none"); }, 2.0},
    };
    // Translation x keyed from base at 0 s to base + 4 at 1 s.
    auto keyed = [](ZVyxTakeNode* take, float base)
    {
        AddKey(take->GetLclTranslationX(), 0.0, base);
        AddKey(take->GetLclTranslationX(), 1.0, base + 4.0f);
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        ZVyxNode* node = Node(kZero, kZero, kOne);
        ZVyxNode* other = Node(kZero, kZero, kOne);
        ASSERT_NE(node->CreateTakeNode("Take1"), nullptr);
        ASSERT_NE(node->CreateTakeNode("Take2"), nullptr);
        keyed(node->GetTakeNode(0), 0.0f);
        keyed(node->GetTakeNode(1), 10.0f);
        keyed(node->GetTakeNode(2), 20.0f);
        ASSERT_NE(other->CreateTakeNode("Other"), nullptr);
        keyed(other->GetTakeNode(1), 30.0f);
        other->SetCurrentTakeNode("Other");

        ASSERT_TRUE(node->SetCurrentTakeNode(k.current));
        for (int f = 0; f < 3; ++f) node->GetGlobalFromCurrentTake(Seconds(0.125 * f));
        k.change(node, other);
        const ZTime t = Seconds(0.5);
        const M4 kept = Of(node->GetGlobalFromCurrentTake(t));
        node->SetCurrentTakeNode(node->GetCurrentTakeNodeIndex());
        const M4 fresh = Of(node->GetGlobalFromCurrentTake(t));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(kept.v[i], fresh.v[i]) << i;
        EXPECT_NEAR(kept.at(3, 0), k.x, 1e-6);
    }
}

// The parent a node keeps for its evaluations follows every change of the property objects'
// connections, made through the node or directly, and the parent's destruction.
TEST_F(NodeTransformTest, KeptParentFollowsConnectionChanges)
{
    const double tx[3] = {1, 0, 0};
    const double ty[3] = {0, 1, 0};
    ZVyxNode* a = Node(kZero, kZero, kOne);
    ZVyxNode* b = Node(tx, kZero, kOne);
    ZVyxNode* c = Node(ty, kZero, kOne);
    ASSERT_TRUE(a->AddChild(c));
    EXPECT_EQ(c->GetParent(), a);
    ASSERT_TRUE(a->GetProperties()->DisconnectSrc(c->GetProperties()));
    EXPECT_EQ(c->GetParent(), nullptr);
    ASSERT_TRUE(b->GetProperties()->ConnectSrc(c->GetProperties(), 0));
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_TRUE(Near(Translate(1, 1, 0), Of(c->GetGlobalFromCurrentTake(Seconds(1))), 1e-12));
    ASSERT_TRUE(mManager->DestroyNode(b, false));
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_TRUE(Near(Translate(0, 1, 0), Of(c->GetGlobalFromCurrentTake(Seconds(2))), 1e-12));
}

namespace
{
// FNV-1a over the bytes of doubles: any change of any bit of a result changes the print.
struct Fingerprint
{
    uint64_t mHash = 1469598103934665603ull;
    void Add(const double* v, int count)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v);
        for (size_t i = 0; i < sizeof(double) * static_cast<size_t>(count); ++i)
            mHash = (mHash ^ bytes[i]) * 1099511628211ull;
    }
    // The leaf's global matrix at t, then each node's; counts the finite values of the nodes'.
    void AddGlobals(ZVyxNode* leaf, ZVyxNode* const* nodes, size_t count, ZTime t, int& finite)
    {
        Add(leaf->GetGlobalFromCurrentTake(t).GetConstData(), 16);
        for (size_t k = 0; k < count; ++k)
        {
            const double* g = nodes[k]->GetGlobalFromCurrentTake(t).GetConstData();
            for (int i = 0; i < 16; ++i) finite += std::isfinite(g[i]) ? 1 : 0;
            Add(g, 16);
        }
    }
};

// A 24-deep chain that mixes every inherit type, rotation orders with and without RotationActive,
// pivots, offsets, pre- and post-rotations, limits (one in limit space), linear and cubic keys,
// and channels the curve library evaluates its own way (a rotation layer, quaternion
// interpolation, a time warp, a fourth curve).
ZVyxNode* BuildMixedChain(ZVyxSdkManager* manager, ZVyxNode** nodes, int depth)
{
    for (int i = 0; i < depth; ++i)
    {
        ZVyxNode* n = manager->CreateNode(("mixed" + std::to_string(i)).c_str());
        nodes[i] = n;
        n->SetTransformInheritType(i % 3);
        n->SetRotationOrder(0, i % 6);
        if (i % 4 == 1) n->SetRotationActive(true);
        if (i % 2 == 0) n->SetRotationPivot(0, ZgeTVector(0.1 * i, -0.2, 0.3, 1.0));
        if (i % 3 == 0) n->SetScalingPivot(0, ZgeTVector(-0.4, 0.05 * i, 0.2, 1.0));
        if (i % 5 == 0) n->SetRotationOffset(0, ZgeTVector(0.3, 0.1, -0.02 * i, 1.0));
        if (i % 7 == 0) n->SetScalingOffset(0, ZgeTVector(0.01 * i, 0.2, 0.1, 1.0));
        if (i % 4 == 2) n->SetPreRotation(0, ZgeTVector(10.0 + i, -20.0, 5.0, 1.0));
        if (i % 5 == 3) n->SetPostRotation(0, ZgeTVector(-3.0, 7.0 * i, 12.0, 1.0));
        if (i % 3 == 1) n->SetRotationPivot(1, ZgeTVector(1.0, 0.5 * i, 0.0, 1.0));
        if (i % 6 == 4)
        {
            n->GetLimits().mTranslationLimits.SetLimitMinimumActive(true, false, true);
            n->GetLimits().mTranslationLimits.SetLimitMinimum(ZgeTVector(0.5, 0.0, -0.5, 1.0));
        }
        if (i % 8 == 5)
        {
            n->SetRotationSpaceForLimitOnly(0, i % 16 == 5);
            n->SetRotationActive(true);
            n->GetLimits().mRotationLimits.SetLimitMaximumActive(true, true, false);
            n->GetLimits().mRotationLimits.SetLimitMaximum(ZgeTVector(20.0, 15.0, 0.0, 1.0));
        }
        ZVyxTakeNode* take = n->GetCurrentTakeNode();
        for (int c = 0; c < 9; ++c)
        {
            ZFCurve* curve = TransformCurve(take, c / 3, c % 3);
            for (int k = 0; k < 5; ++k)
            {
                const float value = c >= 6 ? 1.0f + 0.1f * static_cast<float>((k + c + i) % 4)
                                           : static_cast<float>((k * 7 + c * 3 + i) % 13) * 3.5f - 20.0f;
                ZFCurveKey key;
                const ZTime time = Seconds(0.4 * k);
                if (i % 2 == 0)
                    key.Set(time, value, KFCURVE_INTERPOLATION_LINEAR);
                else
                    key.Set(time, value);
                curve->KeyAdd(time, key);
            }
        }
        ZFCurveNode* transform = take->GetCurveNode()->FindByPath("Transform");
        if (i == 9) transform->Get(transform->FindIndex("R"))->SetQuaternionInterpolation(true);
        if (i == 3)
            if (ZFCurveNode* layer = transform->Get(transform->FindIndex("R"))->CreateLayer(1))
                for (int c = 0; c < layer->GetCount(); ++c)
                    if (ZFCurve* curve = layer->Get(c)->GetFCurve()) AddKey(curve, 0.5, 4.0f + static_cast<float>(c));
        if (i == 14)
        {
            ZFCurveNode* warp = ZFCurveNode::Create("Warp", static_cast<ZDataType*>(nullptr), 0, 0);
            warp->SetFCurve(ZFCurve::Create());
            AddKey(warp->GetFCurve(), 0.0, 0.0f);
            AddKey(warp->GetFCurve(), 2.0, 1.0f);
            transform->Get(transform->FindIndex("T"))->SetTimeWarp(warp);
        }
        if (i == 19)
        {
            ZFCurveNode* extra = ZFCurveNode::Create("W", static_cast<ZDataType*>(nullptr), 0, 0);
            transform->Get(transform->FindIndex("S"))->Add(extra);
            extra->SetFCurve(ZFCurve::Create());
            extra->GetFCurve()->SetValue(3.0f);
        }
        if (i > 0) nodes[i - 1]->AddChild(n);
    }
    return nodes[depth - 1];
}
} // namespace

// The global and local results of a mixed chain, to the bit, over frames between and on keys,
// with pivot-set-1 queries in between. The print was taken from the evaluation through the curve
// library's layered entry point with the products written as full 3x3 sums; a faster path must
// give the same bits.
TEST_F(NodeTransformTest, MixedChainResultsStayBitIdentical)
{
    ForEachRegisterWidth([&] { MixedChainPrint(); });
}

void NodeTransformTest::MixedChainPrint()
{
    const int depth = 24;
    ZVyxNode* nodes[depth];
    ZVyxNode* leaf = BuildMixedChain(mManager, nodes, depth);
    Fingerprint print;
    int finite = 0;
    for (int f = 0; f < 60; ++f)
    {
        const ZTime t = Seconds(f / 29.0);
        print.AddGlobals(leaf, nodes, depth, t, finite);
        if (f % 5 == 0)
            for (ZVyxNode* n : nodes) print.Add(n->GetGlobalFromCurrentTake(t, 1).GetConstData(), 16);
        for (int c = 0; c < 3; ++c)
        {
            const ZgeTVector plain = nodes[c * 7 + 5]->EvaluateLocalRotation(t, false);
            const ZgeTVector limited = nodes[c * 7 + 5]->EvaluateLocalRotation(t, true);
            print.Add(&plain[0], 3);
            print.Add(&limited[0], 3);
        }
    }
    EXPECT_EQ(finite, 60 * depth * 16);
    EXPECT_EQ(print.mHash, 0x5dd5f72530b5ee59ull) << std::hex << print.mHash;
}

namespace
{
// A chain of nodes with a rotation pivot whose nine curves are all keyed every 100 frames over
// 3,000 frames (31 keys: segments inside a key block, at its end and across two blocks), cubic
// with automatic tangents or linear.
ZVyxNode* BuildKeyedChain(ZVyxSdkManager* manager, std::vector<ZVyxNode*>& nodes, int depth, bool linear)
{
    for (int i = 0; i < depth; ++i)
    {
        ZVyxNode* n = manager->CreateNode(("keyed" + std::to_string(i)).c_str());
        n->SetRotationPivot(0, ZgeTVector(0.1, 0.2, 0.0, 1.0));
        ZVyxTakeNode* take = n->GetCurrentTakeNode();
        for (int c = 0; c < 9; ++c)
        {
            ZFCurve* curve = TransformCurve(take, c / 3, c % 3);
            for (int f = 0; f <= 3000; f += 100)
            {
                const float value = c >= 6 ? 1.0f + 0.001f * static_cast<float>((f / 100 + c + i) % 7)
                                           : static_cast<float>((f / 100 + c + i) % 11) * 7.0f - 30.0f;
                ZFCurveKey key;
                const ZTime time = Seconds(f / 30.0);
                if (linear)
                    key.Set(time, value, KFCURVE_INTERPOLATION_LINEAR);
                else
                    key.Set(time, value);
                curve->KeyAdd(time, key);
            }
        }
        if (!nodes.empty()) nodes.back()->AddChild(n);
        nodes.push_back(n);
    }
    return nodes.back();
}

// The print of the leaf's and every node's global matrix of a keyed chain, frame by frame as
// exporters ask for them, then at times going back and jumping ahead.
uint64_t KeyedChainPrint(ZVyxSdkManager* manager, bool linear)
{
    std::vector<ZVyxNode*> nodes;
    ZVyxNode* leaf = BuildKeyedChain(manager, nodes, 16, linear);
    Fingerprint print;
    std::vector<int> frames;
    for (int f = 0; f <= 3010; ++f) frames.push_back(f);
    for (int f = 2999; f >= 0; f -= 37) frames.push_back(f);
    for (int f = 3; f < 3000; f += 251) frames.push_back(f);
    int finite = 0;
    for (int f : frames)
    {
        const ZTime t = Seconds(f / 30.0);
        print.AddGlobals(leaf, nodes.data(), nodes.size(), t, finite);
    }
    EXPECT_EQ(finite, static_cast<int>(frames.size() * nodes.size()) * 16);
    return print.mHash;
}
} // namespace

// A keyed chain's global matrices to the bit, cubic and linear, in either register width. The
// prints were taken before the batch evaluation of the chain was made faster.
TEST_F(NodeTransformTest, KeyedChainResultsStayBitIdentical)
{
    const struct
    {
        bool linear;
        uint64_t print;
    } cases[] = {{false, 0x0d6f3618a075a3f2ull}, {true, 0x79679e05aa7fb935ull}};
    for (const auto& c : cases)
        ForEachRegisterWidth(
            [&]
            {
                const uint64_t print = KeyedChainPrint(mManager, c.linear);
                EXPECT_EQ(print, c.print) << (c.linear ? "linear" : "cubic") << std::hex << " 0x" << print;
            });
}

// A chain evaluates each node's curves a node ahead and asks for the curves two nodes ahead:
// a curve of a node freed after its local values were taken at that time (the kept curves are then
// stale while the entries are not), or changed in place, must be followed in the chain's matrices
// as in a fresh evaluation (a freed curve read shows under ASan).
TEST_F(NodeTransformTest, ChainFollowsCurvesChangedAheadOfItsNodes)
{
    struct Case
    {
        const char* what;
        int node;         // 0 the top
        bool localsFirst; // the node's local values taken at the time before the change
        void (*change)(ZVyxTakeNode* take);
    };
    // The channel's first curve replaced by a constant one, the old one freed.
    static constexpr auto replace = [](ZVyxTakeNode* take, const char* channel)
    {
        ZFCurve* curve = ZFCurve::Create();
        curve->SetValue(30.0f);
        take->GetCurveNode()->FindByPath(channel)->Get(0)->SetFCurve(curve, true);
    };
    const Case cases[] = {
        {"rotation curve replaced and freed, locals taken", 1, true,
         [](ZVyxTakeNode* take) { replace(take, "R"); }},
        // The first of the nine is the one the chain asks whether it keeps a segment.
        {"first translation curve replaced and freed, locals taken", 2, true,
         [](ZVyxTakeNode* take) { replace(take, "T"); }},
        {"translation curve freed two nodes below the top", 2, false,
         [](ZVyxTakeNode* take) { take->GetCurveNode()->FindByPath("T")->Get(1)->SetFCurve(nullptr, true); }},
        {"key written in place", 3, false,
         [](ZVyxTakeNode* take) { take->GetLclRotationZ()->KeyGetPtr(1)->mValue = 45.0f; }},
    };
    ForEachRegisterWidth(
        [&]
        {
            for (const Case& k : cases)
            {
                SCOPED_TRACE(k.what);
                ZVyxNode* chain[4];
                for (int n = 0; n < 4; ++n)
                {
                    chain[n] = Node(kZero, kZero, kOne);
                    ZVyxTakeNode* take = chain[n]->GetCurrentTakeNode();
                    // Each curve in an allocation of its own: a freed curve goes back to the
                    // allocator (a take's curves share one block, which outlives them), so that
                    // a read of it shows.
                    for (const char* channel : {"T", "R", "S"})
                        for (int i = 0; i < 3; ++i)
                            take->GetCurveNode()->FindByPath(channel)->Get(i)->SetFCurve(ZFCurve::Create(), true);
                    ZFCurve* const curves[9] = {
                        take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                        take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                        take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ()};
                    for (int c = 0; c < 9; ++c)
                        for (int key = 0; key < 4; ++key)
                            AddKey(curves[c], key,
                                   (c >= 6 ? 1.0f : 0.0f) + 0.5f * static_cast<float>((key + c + n) % 3));
                    if (n > 0) chain[n - 1]->AddChild(chain[n]);
                }
                ZVyxNode* leaf = chain[3];
                // Kept segments made (each is kept from its second evaluation on).
                for (int f = 0; f < 6; ++f)
                    leaf->GetGlobalFromCurrentTake(Seconds(1.0 + 0.125 * f));
                const ZTime time = Seconds(1.875);
                if (k.localsFirst)
                    chain[k.node]->GetLocalStateFromCurrentTake(time, true);
                k.change(chain[k.node]->GetCurrentTakeNode());
                // Locals taken before the change keep their values at that time; the next time
                // is compared for every case.
                leaf->GetGlobalFromCurrentTake(time);
                for (const ZTime at : {time, Seconds(2.125)})
                {
                    if (at == time && k.localsFirst) continue;
                    M4 kept[4];
                    kept[3] = Of(leaf->GetGlobalFromCurrentTake(at));
                    for (int n = 0; n < 3; ++n)
                        kept[n] = Of(chain[n]->GetGlobalFromCurrentTake(at));
                    for (ZVyxNode* n : chain)
                        n->SetCurrentTakeNode(0);
                    for (int n = 0; n < 4; ++n)
                    {
                        const M4 fresh = Of(chain[n]->GetGlobalFromCurrentTake(at));
                        for (int i = 0; i < 16; ++i)
                            EXPECT_EQ(kept[n].v[i], fresh.v[i]) << n << " " << i;
                    }
                }
                mManager->DestroyNode(chain[0], true);
            }
        });
}
