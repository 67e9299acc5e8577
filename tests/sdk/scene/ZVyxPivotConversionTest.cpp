// Pivot sets and properties in step, pivot conversion and baking, transform snapshots.
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "tests/sdk/scene/TransformTestUtil.h"

#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxtest;

namespace
{
using PivotConversionTest = SceneFixture;

// Frames run at 30 per second, so Frame(15) falls on the middle key that Animate sets at 0.5 s.
ZTime Frame(int f)
{
    return Seconds(f / 30.0);
}

// Keys at 0, 0.5 and 1 s on every T, R and S curve of the take.
void Animate(ZVyxTakeNode* take, double seed)
{
    // c / 3 picks translation, rotation or scaling and c % 3 the axis, so c = 5 is rotation Z.
    for (int c = 0; c < 9; ++c)
    {
        ZFCurve* curve = TransformCurve(take, c / 3, c % 3);
        for (int k = 0; k < 3; ++k)
        {
            // The phase changes with curve and key, so a swapped axis or channel shows up, while
            // the fixed seed keeps runs repeatable.
            const double wave = std::sin(seed + c * 1.3 + k * 2.1);
            // Keyed rotations stay within 70 degrees, short of the 90 at which Euler angles become
            // ambiguous. Scaling keys lie between 0.8 and 1.6, so no key gives a singular or
            // mirrored matrix.
            const float value = c < 3 ? static_cast<float>(3.0 * wave) : c < 6 ? static_cast<float>(70.0 * wave)
                                                                                : static_cast<float>(1.2 + 0.4 * wave);
            AddKey(curve, 0.5 * k, value);
        }
    }
}

// Samples the current take from frame 0 up to and including the last, so 30 gives 31 matrices. The
// wanted take must be selected first.
std::vector<M4> Globals(ZVyxNode* node, int frames)
{
    std::vector<M4> out;
    for (int f = 0; f <= frames; ++f) out.push_back(Of(node->GetGlobalFromCurrentTake(Frame(f))));
    return out;
}

// The curve's own value follows the key values, so a conversion that shifts keys but forgets the
// value is caught, and a curve without keys still yields one entry.
std::vector<float> KeyValues(ZFCurve* curve)
{
    std::vector<float> out;
    for (int i = 0; i < curve->KeyGetCount(); ++i) out.push_back(curve->KeyGetValue(i));
    out.push_back(curve->GetValue());
    return out;
}
} // namespace

// Compares global matrices sampled before and after the pivots are folded into the curves. The
// child sits under a parent with pivots of its own, so a mistake in the parent's conversion shows
// up in the child's matrices as well.
TEST_F(PivotConversionTest, BakeKeepsTheGlobalMatrices)
{
    ZVyxNode* parent = mManager->CreateNode("parent");
    ZVyxNode* child = mManager->CreateNode("child");
    ASSERT_TRUE(parent->AddChild(child));
    Animate(parent->GetCurrentTakeNode(), 0.3);
    Animate(child->GetCurrentTakeNode(), 1.7);
    // State 0 switches pivot set 0 on. It is off in a new node, and the conversion would then
    // count its pivots as zero.
    parent->SetPivotState(0, 0);
    parent->SetScalingPivot(0, ZgeTVector(0.5, -1, 0, 1));
    parent->SetScalingOffset(0, ZgeTVector(0, 0.25, 0, 1));
    parent->SetRotationPivot(0, ZgeTVector(0, 1, 1, 1));
    child->SetPivotState(0, 0);
    child->SetRotationPivot(0, ZgeTVector(1, 2, 0, 1));
    child->SetRotationOffset(0, ZgeTVector(0.5, 0, 0, 1));
    child->SetPreRotation(0, ZgeTVector(30, 0, 0, 1));
    child->SetPostRotation(0, ZgeTVector(0, 20, 0, 1));
    child->SetRotationOrder(0, eEULER_ZYX);
    // Pre-rotation and rotation order are ignored while this is false, so without it the child
    // would not test their conversion.
    child->SetRotationActive(true);
    const std::vector<M4> parentBefore = Globals(parent, 30);
    const std::vector<M4> childBefore = Globals(child, 30);

    // Called on the parent alone, it also bakes the child, whose cleared pivots are checked below.
    parent->BakePivotsIntoAnimation();
    // Globals reads the current take, so both nodes are put on take 0 before the second sampling.
    parent->SetCurrentTakeNode(0);
    child->SetCurrentTakeNode(0);
    EXPECT_EQ(child->GetRotationPivot(0)[0], 0);
    EXPECT_EQ(child->GetPreRotation(0)[0], 0);
    int order = -1;
    child->GetRotationOrder(0, order);
    // The order has gone from ZYX back to XYZ, so the child's rotation curves must hold new angles
    // for the matrices to stay the same.
    EXPECT_EQ(order, eEULER_XYZ);
    const std::vector<M4> parentAfter = Globals(parent, 30);
    const std::vector<M4> childAfter = Globals(child, 30);
    for (int f = 0; f <= 30; ++f)
    {
        EXPECT_TRUE(Near(parentBefore[f], parentAfter[f], 1e-4)) << "parent frame " << f;
        EXPECT_TRUE(Near(childBefore[f], childAfter[f], 1e-4)) << "child frame " << f;
    }
    // The default take's properties still follow its (new) curves.
    const ZgeTVector r = child->GetDefaultLclRotation();
    EXPECT_NEAR(r[0], child->GetDefaultTakeNode()->GetLclRotationX()->GetValue(), 1e-6);
}

// With nothing but a rotation offset of 1 in X, the conversion amounts to adding 1 to the X
// translation. All three takes must move, and just once: if the shift were repeated for each take,
// the first key of take 0 would go from 0 to 3 instead of 1.
TEST_F(PivotConversionTest, RotationOffsetShiftsEveryTakeOnce)
{
    ZVyxNode* node = mManager->CreateNode("n");
    node->SetDefaultLclTranslation(ZgeTVector(2, 0, 0, 1));
    ASSERT_TRUE(node->CreateTakeNode("Take1"));
    ASSERT_TRUE(node->CreateTakeNode("Take2"));
    std::vector<std::vector<float>> before;
    for (int i = 0; i < 3; ++i)
    {
        ZFCurve* x = node->GetTakeNode(i)->GetLclTranslationX();
        // The take index is part of the values (keys 0 and 10, 1 and 11, 2 and 12), so a mix-up
        // between takes would show.
        AddKey(x, 0.0, static_cast<float>(i));
        AddKey(x, 1.0, static_cast<float>(10 + i));
        // The other takes' defaults differ from the property, so an echo of it would show.
        if (i > 0) x->SetValue(static_cast<float>(5 + i));
        before.push_back(KeyValues(x));
    }
    ASSERT_TRUE(node->SetCurrentTakeNode("Take1"));
    node->SetPivotState(0, 0);
    node->SetRotationOffset(0, ZgeTVector(1, 0, 0, 1));
    node->ConvertPivotAnimation(1, 30.0, false);
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<float> after = KeyValues(node->GetTakeNode(i)->GetLclTranslationX());
        ASSERT_EQ(after.size(), before[i].size());
        for (size_t k = 0; k < after.size(); ++k) EXPECT_FLOAT_EQ(after[k], before[i][k] + 1.0f) << i << " " << k;
    }
    // The property follows the default take, 2 + 1 = 3, even though Take1 is current.
    EXPECT_DOUBLE_EQ(node->GetDefaultLclTranslation()[0], 3.0);
}

// The older form shifts the translation curves by the pivot and offset differences, less the
// parent's pivot difference, and leaves the property alone.
TEST_F(PivotConversionTest, OlderFormShiftsTranslations)
{
    ZVyxNode* parent = mManager->CreateNode("parent");
    ZVyxNode* node = mManager->CreateNode("n");
    ASSERT_TRUE(parent->AddChild(node));
    ASSERT_TRUE(node->CreateTakeNode("Take1"));
    parent->SetPivotState(0, 0);
    parent->SetRotationPivot(0, ZgeTVector(0, 0, 3, 1));
    node->SetPivotState(0, 0);
    node->SetRotationPivot(0, ZgeTVector(1, 0, 0, 1));
    node->SetRotationOffset(0, ZgeTVector(0, 2, 0, 1));
    ZFCurve* take1[3] = {node->GetTakeNode(1)->GetLclTranslationX(), node->GetTakeNode(1)->GetLclTranslationY(),
                         node->GetTakeNode(1)->GetLclTranslationZ()};
    for (ZFCurve* c : take1) AddKey(c, 0.5, 4.0f);
    // Started at the parent, the conversion reaches the child too, in both of its takes.
    parent->ConvertPivotTranslations(1, 30.0, false);
    // The node's pivot (1, 0, 0) plus its offset (0, 2, 0) less the parent's pivot (0, 0, 3).
    // Take1's keys of 4 therefore become 5, 6 and 1.
    const float shift[3] = {1, 2, -3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(take1[i]->KeyGetValue(0), 4.0f + shift[i]) << i;
        EXPECT_EQ(TransformCurve(node->GetDefaultTakeNode(), 0, i)->GetValue(), shift[i]) << i;
    }
    // The default take's X curve now holds 1 while the property stays 0, so after this form the
    // two differ.
    EXPECT_EQ(node->GetDefaultLclTranslation()[0], 0.0);
    // The parent itself has no parent: its own pivot moves into its curves.
    EXPECT_EQ(parent->GetDefaultTakeNode()->GetLclTranslationZ()->GetValue(), 3.0f);
}

// Baking a geometric transform moves the geometry's points by it: scaling, rotation, translation.
TEST_F(PivotConversionTest, BakeMovesGeometryByTheGeometricTransform)
{
    ZVyxNode* node = mManager->CreateNode("n");
    ZVyxMesh* mesh = mManager->CreateMesh();
    ASSERT_TRUE(mesh->InitControlPoints(1));
    // Scaling takes the point to (2, 0, 0), the turn of 90 degrees about Z to (0, 2, 0) and the
    // translation to (0, 2, 5). Translating before scaling would put Z at 10.
    mesh->GetControlPoints()[0] = ZgeTVector(1, 0, 0, 1);
    // The mesh has to be attached before the bake, which finds the points through the node.
    node->SetNodeAttribute(mesh);
    node->SetPivotState(0, 0);
    node->SetGeometricScaling(0, ZgeTVector(2, 2, 2, 1));
    node->SetGeometricRotation(0, ZgeTVector(0, 0, 90, 1));
    node->SetGeometricTranslation(0, ZgeTVector(0, 0, 5, 1));
    node->BakePivotsIntoAnimation();
    const ZgeTVector p = mesh->GetControlPoints()[0];
    EXPECT_NEAR(p[0], 0.0, 1e-12);
    EXPECT_NEAR(p[1], 2.0, 1e-12);
    EXPECT_NEAR(p[2], 5.0, 1e-12);
    // Scaling is back to one; if it stayed at 2, the points already moved would be scaled again.
    EXPECT_EQ(node->GetGeometricScaling(0)[0], 1.0);
}

TEST_F(PivotConversionTest, NothingToConvertLeavesCurves)
{
    // A node made in memory: pivot set 0 disabled, so its pivots count as zero.
    ZVyxNode* memory = mManager->CreateNode("memory");
    Animate(memory->GetCurrentTakeNode(), 0.9);
    memory->SetRotationPivot(0, ZgeTVector(4, 4, 4, 1));
    // Pre-rotation with "RotationActive" false is not converted either.
    ZVyxNode* inactive = mManager->CreateNode("inactive");
    Animate(inactive->GetCurrentTakeNode(), 2.9);
    inactive->SetPivotState(0, 0);
    inactive->SetPreRotation(0, ZgeTVector(30, 0, 0, 1));
    // A rotation order that the evaluation ignores (rotation limits off) is not converted: its
    // angles are Euler XYZ already.
    ZVyxNode* orderOnly = mManager->CreateNode("orderOnly");
    Animate(orderOnly->GetCurrentTakeNode(), 4.1);
    orderOnly->SetPivotState(0, 0);
    orderOnly->SetRotationOrder(0, eEULER_ZYX);
    for (ZVyxNode* node : {memory, inactive, orderOnly})
    {
        // All nine curves are saved first and compared exactly, since a conversion with nothing to
        // do must not even round a value.
        std::vector<std::vector<float>> before;
        for (int c = 0; c < 9; ++c) before.push_back(KeyValues(TransformCurve(node->GetCurrentTakeNode(), c / 3, c % 3)));
        node->ConvertPivotAnimation(1, 30.0, false);
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(before[c], KeyValues(TransformCurve(node->GetCurrentTakeNode(), c / 3, c % 3))) << c;
    }
}

TEST_F(PivotConversionTest, PropertiesAndPivotSetInStep)
{
    ZVyxNode* plain = mManager->CreateNode("plain");
    // Reset properties carry no pivot data, so both pivot sets end up switched off, which is state
    // 1.
    plain->UpdatePivotsAndLimitsFromProperties();
    int state = -1;
    plain->GetPivotState(0, state);
    EXPECT_EQ(state, 1);
    plain->GetPivotState(1, state);
    EXPECT_EQ(state, 1);
    // Reset properties bound scaling by zero, which the node takes whenever its transform is
    // made; a node that never took them keeps a fresh state's one.
    EXPECT_EQ(plain->GetLimits().mScalingLimits.GetLimitMaximum()[1], 0);
    EXPECT_EQ(mManager->CreateNode("fresh")->GetLimits().mScalingLimits.GetLimitMaximum()[1], 1);

    ZVyxNode* node = mManager->CreateNode("n");
    ZVyxNodeProperties* p = node->GetProperties();
    p->SetRotationPivot(ZgeTVector(1, 2, 3, 1));
    p->SetRotationOrder(eEULER_YXZ);
    p->SetPreRotation(ZgeTVector(0, 0, 45, 1));
    p->SetRotationMinX(true);
    p->SetRotationMin(ZgeTVector(-10, 0, 0, 1));
    p->SetRotationActive(true);
    p->SetQuaternionInterpolate(true);
    // Taking the properties must clear this value: the update resets set 1 as well as filling set
    // 0.
    node->SetRotationPivot(1, ZgeTVector(9, 9, 9, 1));
    node->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(node->GetRotationPivot(0)[1], 2);
    EXPECT_EQ(node->GetRotationPivot(1)[1], 0);
    node->GetPivotState(0, state);
    EXPECT_EQ(state, 0);
    int order = -1;
    node->GetRotationOrder(0, order);
    EXPECT_EQ(order, eEULER_YXZ);
    EXPECT_TRUE(node->GetQuaternionInterpolate(0));
    EXPECT_TRUE(node->GetLimits().GetRotationActive());
    EXPECT_EQ(node->GetLimits().mRotationLimits.GetLimitMinimum()[0], -10);
    // The flag has to arrive on the current take's rotation curve node as well as in the pivot
    // set.
    EXPECT_TRUE(node->GetCurrentTakeNode()->GetCurveNode()->FindByPath("R")->GetQuaternionInterpolation());
    // The evaluation follows: pre-rotation of 45 about z with rotation limits active.
    EXPECT_TRUE(Near(Translate(-1, -2, -3) * Rz(45) * Translate(1, 2, 3), Of(node->GetGlobalFromDefaultTake()), 1e-12));

    // Now the other direction: the node is changed directly and the properties must pick that up
    // without losing the rotation order set earlier.
    node->SetScalingOffset(0, ZgeTVector(0, 5, 0, 1));
    node->GetLimits().mScalingLimits.SetLimitMaximumActive(false, false, true);
    node->UpdatePropertiesFromPivotsAndLimits();
    EXPECT_EQ(p->GetScalingOffset()[1], 5);
    EXPECT_TRUE(p->GetScalingMaxZ());
    EXPECT_EQ(p->GetRotationOrder(), eEULER_YXZ);
}

// Limits taken while nothing had made the node's transform are the ones it gets when something
// does, whatever the properties hold by then; taken again, the last ones count.
TEST_F(PivotConversionTest, LimitsTakenBeforeTheTransformIsMadeAreKept)
{
    ZVyxNode* node = mManager->CreateNode("limited");
    ZVyxNodeProperties* p = node->GetProperties();
    p->SetScalingMin(ZgeTVector(1, 1, 1, 1));
    p->SetTranslationActive(true);
    p->SetTranslationMaxY(true);
    p->SetTranslationMax(ZgeTVector(0, 4, 0, 1));
    // Takes a Y maximum of 4 and a scaling minimum of 1. The property changes after it must not
    // reach the node, as no further update is called.
    node->UpdatePivotsAndLimitsFromProperties();
    p->SetTranslationMax(ZgeTVector(0, 9, 0, 1));
    p->SetScalingMin(ZgeTVector(2, 2, 2, 1));
    // 7 lies between the limit taken (4) and the later property value (9), so the evaluation below
    // tells them apart: 4 clamps it, 9 would let it through.
    node->SetDefaultLclTranslation(ZgeTVector(0, 7, 0, 1));
    // Pivot sets read before: a fresh transform's.
    EXPECT_EQ(node->GetGeometricScaling(0)[2], 1);
    EXPECT_EQ(node->GetRotationPivot(1)[0], 0);
    int state = -1, order = -1;
    node->GetPivotState(0, state);
    node->GetRotationOrder(1, order);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(order, eEULER_XYZ);
    ZVyxNodeLimitSet& limits = node->GetLimits();
    EXPECT_TRUE(limits.GetTranslationActive());
    EXPECT_EQ(limits.mTranslationLimits.GetLimitMaximum()[1], 4);
    EXPECT_EQ(limits.mScalingLimits.GetLimitMinimum()[0], 1);
    EXPECT_EQ(node->EvaluateLocalTranslation(ZTime(0), true)[1], 4);

    ZVyxNode* again = mManager->CreateNode("again");
    ZVyxNodeProperties* q = again->GetProperties();
    q->SetRotationActive(true);
    q->SetRotationMaxZ(true);
    q->SetRotationMax(ZgeTVector(0, 0, 30, 1));
    again->UpdatePivotsAndLimitsFromProperties();
    q->SetRotationMax(ZgeTVector(0, 0, 50, 1));
    // No limits have been read yet, so this second call must replace the stored 30 with 50.
    again->UpdatePivotsAndLimitsFromProperties();
    EXPECT_EQ(again->GetLimits().mRotationLimits.GetLimitMaximum()[2], 50);

    // Limits, then reset properties: the reset limits, as for a node that only took those.
    ZVyxNode* reset = mManager->CreateNode("reset");
    ZVyxNodeProperties* r = reset->GetProperties();
    r->SetScalingActive(true);
    r->SetScalingMax(ZgeTVector(3, 3, 3, 1));
    reset->UpdatePivotsAndLimitsFromProperties();
    r->SetScalingActive(false);
    r->SetScalingMax(ZgeTVector(0, 0, 0, 1));
    reset->UpdatePivotsAndLimitsFromProperties();
    EXPECT_FALSE(reset->GetLimits().GetScalingActive());
    // Zero comes from the reset properties. A 3 would mean the first limits were kept, and a 1
    // that the node had fresh limits.
    EXPECT_EQ(reset->GetLimits().mScalingLimits.GetLimitMaximum()[1], 0);
}

TEST_F(PivotConversionTest, SnapshotsFollowTheGlobalEvaluation)
{
    ZVyxNode* nodes[3];
    // The nodes form a chain, s0 over s1 over s2, with different inherit types, so a parent's
    // rotation and scaling combine with the child's in more than one way.
    const int inherit[3] = {eINHERIT_RSrs, eINHERIT_RrSs, eINHERIT_Rrs};
    for (int i = 0; i < 3; ++i)
    {
        nodes[i] = mManager->CreateNode(("s" + std::to_string(i)).c_str());
        ASSERT_TRUE(nodes[i]->CreateTakeNode("Take1"));
        ASSERT_TRUE(nodes[i]->SetCurrentTakeNode("Take1"));
        Animate(nodes[i]->GetCurrentTakeNode(), 0.7 * i);
        nodes[i]->SetTransformInheritType(inherit[i]);
        // Pivot set 0 is not switched on, yet the evaluation uses this pivot: the last check of
        // the test expects (0.5, 1, 0) for s1.
        nodes[i]->SetRotationPivot(0, ZgeTVector(0.5 * i, 1, 0, 1));
        if (i > 0)
        {
            ASSERT_TRUE(nodes[i - 1]->AddChild(nodes[i]));
        }
    }
    const ZTime t = Seconds(0.3);
    // Local snapshots come first because the global ones are built from them. Both calls start at
    // the root and reach the whole chain.
    nodes[0]->SetLocalSnapshotFromTake(t, true, false);
    nodes[0]->ComputeGlobalSnapshot(1, true);
    for (ZVyxNode* n : nodes)
    {
        EXPECT_EQ(n->GetGlobalSnapshotStamp(), 1);
        EXPECT_TRUE(Near(Of(n->GetGlobalFromCurrentTake(t)), Of(n->GetGlobalSnapshotMatrix()), 1e-9));
    }
    // The same stamp computes nothing; a new one does.
    const M4 first = Of(nodes[2]->GetGlobalSnapshotMatrix());
    // Changes the local snapshot while the global stamp is still 1, so the stored global matrix
    // must stay exactly as it was.
    nodes[2]->SetLocalSnapshot(ZgeTVector(9, 9, 9, 1), ZgeTVector(0, 0, 0, 1), ZgeTVector(1, 1, 1, 1));
    nodes[2]->ComputeGlobalSnapshot(1, false);
    EXPECT_TRUE(Near(first, Of(nodes[2]->GetGlobalSnapshotMatrix()), 0.0));
    nodes[2]->ComputeGlobalSnapshot(2, false);
    EXPECT_FALSE(Near(first, Of(nodes[2]->GetGlobalSnapshotMatrix()), 1e-3));

    // Local snapshots taken back out of the global ones give the local values, for each
    // inherit type.
    nodes[0]->SetLocalSnapshotFromTake(t, true, false);
    // Stamp -1 marks the whole chain as out of date before it is computed under stamp 3.
    nodes[0]->SetGlobalSnapshotStamp(-1, true);
    nodes[0]->ComputeGlobalSnapshot(3, true);
    // Wipes the local values, so a ComputeLocalSnapshot that did nothing could not pass.
    for (ZVyxNode* n : nodes) n->SetLocalSnapshot(ZgeTVector(), ZgeTVector(), ZgeTVector(1, 1, 1, 1));
    nodes[0]->ComputeLocalSnapshot(3, true);
    for (ZVyxNode* n : nodes)
    {
        EXPECT_EQ(n->GetLocalSnapshotStamp(), 3);
        ZgeTVector lt, lr, ls;
        n->GetLocalSnapshot(lt, lr, ls);
        const double et[3] = {n->EvaluateLocalTranslation(t)[0], n->EvaluateLocalTranslation(t)[1],
                              n->EvaluateLocalTranslation(t)[2]};
        const ZgeTVector er = n->EvaluateLocalRotation(t), es = n->EvaluateLocalScaling(t);
        const double r1[3] = {er[0], er[1], er[2]}, s1[3] = {es[0], es[1], es[2]};
        const double t2[3] = {lt[0], lt[1], lt[2]}, r2[3] = {lr[0], lr[1], lr[2]}, s2[3] = {ls[0], ls[1], ls[2]};
        // Compares matrices instead of angles, since different Euler angles can describe the same
        // rotation.
        EXPECT_TRUE(Near(Local(et, r1, s1), Local(t2, r2, s2), 1e-9));
    }

    // Relative to a chosen root: the root's global snapshot is the identity.
    nodes[0]->SetLocalSnapshotFromTake(t, true, false);
    nodes[0]->SetGlobalSnapshot(ZgeAffineMatrix());
    // Stamp 0 puts the whole chain out of date, then stamp 1 on the root alone makes it count as
    // done. Computing for stamp 1 therefore leaves the root's identity alone and works out just
    // the nodes below it.
    nodes[0]->SetGlobalSnapshotStamp(0, true);
    nodes[0]->SetGlobalSnapshotStamp(1, false);
    // The array runs from parent to child, so a parent's matrix is ready when its child needs it.
    for (ZVyxNode* n : nodes) n->ComputeGlobalSnapshot(1, false);
    EXPECT_TRUE(Near(M4(), Of(nodes[0]->GetGlobalSnapshotMatrix()), 0.0));
    // The child's global snapshot is its local transform with its rotation pivot (0.5, 1, 0).
    ZgeTVector lt, lr, ls;
    nodes[1]->GetLocalSnapshot(lt, lr, ls);
    const M4 rm = Rx(lr[0]) * Ry(lr[1]) * Rz(lr[2]);
    const M4 turnedPivot = Translate(0.5, 1, 0) * rm;
    M4 expected = Scale(ls[0], ls[1], ls[2]) * rm;
    const double pivot[3] = {0.5, 1, 0};
    // Row 3 holds the translation. Turning about a pivot p adds p - p * R to it, and row 3 of
    // turnedPivot is p * R. The root is the identity, so the parent adds nothing.
    for (int k = 0; k < 3; ++k) expected.at(3, k) = lt[k] + pivot[k] - turnedPivot.at(3, k);
    EXPECT_TRUE(Near(expected, Of(nodes[1]->GetGlobalSnapshotMatrix()), 1e-9));
}

// The local snapshot's rotation is built and read in the node's rotation order, so a node that
// evaluates in another order gets the same global snapshot as its global evaluation.
TEST_F(PivotConversionTest, SnapshotInTheNodesRotationOrder)
{
    ZVyxNode* node = mManager->CreateNode("n");
    node->SetDefaultLclRotation(ZgeTVector(30, 40, 50, 1));
    node->SetRotationOrder(0, eEULER_ZYX);
    // Without active rotation limits the evaluation would ignore the ZYX order.
    node->SetRotationActive(true);
    node->SetLocalSnapshotFromDefaultTake(false, false);
    node->ComputeGlobalSnapshot(1, false);
    // ZYX turns about Z first, so Rz stands leftmost; XYZ would give Rx(30) * Ry(40) * Rz(50), a
    // different matrix.
    EXPECT_TRUE(Near(Rz(50) * Ry(40) * Rx(30), Of(node->GetGlobalSnapshotMatrix()), 1e-9));
    ZgeTVector t, r, s;
    node->GetLocalSnapshot(t, r, s);
    EXPECT_NEAR(r[0], 30.0, 1e-9);
    EXPECT_NEAR(r[2], 50.0, 1e-9);
}

TEST_F(PivotConversionTest, SnapshotWrittenToTakeAndProperties)
{
    ZVyxNode* node = mManager->CreateNode("n");
    ASSERT_TRUE(node->CreateTakeNode("Take1"));
    node->SetLocalSnapshot(ZgeTVector(1, 2, 3, 1), ZgeTVector(10, 20, 30, 1), ZgeTVector(2, 2, 2, 1));
    node->WriteLocalSnapshotToProperties(false);
    EXPECT_NEAR(node->GetDefaultLclRotation()[1], 20.0, 1e-9);
    EXPECT_NEAR(node->GetDefaultLclScaling()[2], 2.0, 1e-9);
    ASSERT_TRUE(node->SetCurrentTakeNode("Take1"));
    // In a take other than the default one the snapshot becomes a key at the given time.
    node->WriteLocalSnapshotToTake(Seconds(0.5), false);
    ZFCurve* ty = node->GetCurrentTakeNode()->GetLclTranslationY();
    ASSERT_EQ(ty->KeyGetCount(), 1);
    EXPECT_EQ(ty->KeyGetValue(0), 2.0f);
    EXPECT_EQ(ty->KeyGetTime(0), Seconds(0.5));
    ASSERT_TRUE(node->SetCurrentTakeNode("Default"));
    node->SetLocalSnapshot(ZgeTVector(4, 5, 6, 1), ZgeTVector(0, 0, 0, 1), ZgeTVector(1, 1, 1, 1));
    // With the default take current the same call sets the curve's value and adds no key, although
    // a time is passed.
    node->WriteLocalSnapshotToTake(Seconds(0.5), false);
    EXPECT_EQ(node->GetCurrentTakeNode()->GetLclTranslationZ()->KeyGetCount(), 0);
    EXPECT_EQ(node->GetCurrentTakeNode()->GetLclTranslationZ()->GetValue(), 6.0f);
}
