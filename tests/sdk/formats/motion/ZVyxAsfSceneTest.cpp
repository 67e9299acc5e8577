/*
 * Builds Acclaim bone trees by hand and checks the maths and bookkeeping a reader relies on.
 * Rotation order codes come first, because the Euler conversions and axis permutations are driven
 * by them. The later tests link bones with MakeBone, derive their rest pose with ComputeRestPose,
 * then collapse, key or search the tree. Keying has a fixed order of calls: CreateCurves,
 * BeginKeys, ApplyFrame for each frame, then FinishCurves.
 */
#include "sdk/formats/motion/ZVyxAsfScene.h"

#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

TEST(ZVyxAsfScene, RotationOrderFromEveryDofOrder)
{
    // The codes are even numbers from 0 to 10. A list with fewer than three rotations still yields
    // a full order, in which the listed axes come last: {Rz, Ry} gives X Z Y, code 2, and {Rx}
    // alone gives Z Y X, code 10. Translations are skipped.
    const struct
    {
        std::vector<int> dofs;
        int code;
    } cases[] = {
        {{kAsfRx, kAsfRy, kAsfRz}, 0},  {{kAsfRx, kAsfRz, kAsfRy}, 2},
        {{kAsfRy, kAsfRz, kAsfRx}, 4},  {{kAsfRy, kAsfRx, kAsfRz}, 6},
        {{kAsfRz, kAsfRx, kAsfRy}, 8},  {{kAsfRz, kAsfRy, kAsfRx}, 10},
        {{kAsfTx, kAsfTy, kAsfTz, kAsfRx, kAsfRy, kAsfRz}, 0},
        {{}, 0},                        {{kAsfRz}, 0},
        {{kAsfRx}, 10},                 {{kAsfRy}, 8},
        {{kAsfRx, kAsfTx}, 10},         {{kAsfRy, kAsfRx}, 10},
        {{kAsfRz, kAsfRy}, 2},         {{kAsfRx, kAsfRy}, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRotationOrderFromDofs(static_cast<int>(c.dofs.size()), c.dofs.data()), c.code)
            << "dof count " << c.dofs.size();
}

TEST(ZVyxAsfScene, EulerByOrderRoundTripsForEveryCode)
{
    const double angles[][3] = {{10, 20, 30}, {-170, 45, 89}, {0, 0, 0}, {33, -60, -120}};
    for (int code = 0; code <= 10; code += 2)
        for (const auto& a : angles)
        {
            // The loops compare elements 0 to 11, which include 3, 7 and 11 outside the 3x3 part,
            // so the compared matrices start as identity to give those slots a defined value.
            double m[16], back[3], m2[16];
            ZgeMatrixSetIdentity(m);
            ZgeMatrixSetIdentity(m2);
            ZgeEulerOrderToMatrix(m, a, code);
            // The round trip is judged on the matrices, because different Euler triples can
            // describe the same rotation.
            ZgeMatrixToEulerOrder(back, m, code);
            ZgeEulerOrderToMatrix(m2, back, code);
            for (int i = 0; i < 12; ++i)
                EXPECT_NEAR(m[i], m2[i], 1e-12) << "code " << code;
            // In the code's order: the first angle about the first axis, applied first.
            int p, q, r;
            ASSERT_TRUE(ZgeRotationOrderAxes(code, &p, &q, &r));
            // Each row holds one angle on its own axis. Code 4 is Y Z X, so {10, 20, 30} puts 10
            // in e[0][1], 20 in e[1][2] and 30 in e[2][0].
            double e[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            e[0][p] = a[0];
            e[1][q] = a[1];
            e[2][r] = a[2];
            double m0[16], m1[16], mm[16];
            ZgeEulerToMatrix(m0, e[0]);
            ZgeEulerToMatrix(m1, e[1]);
            ZgeMatrixSetIdentity(mm);
            // The left factor acts after the right one, so the product grows to the left. m1 is
            // reused for the third angle, and the last multiply has mm as both output and right
            // operand.
            ZgeMatrixMultiply3x3(mm, m1, m0);
            ZgeEulerToMatrix(m1, e[2]);
            ZgeMatrixMultiply3x3(mm, m1, mm);
            for (int i = 0; i < 12; ++i)
                EXPECT_NEAR(m[i], mm[i], 1e-12) << "code " << code;
            // By axis: each angle lands on its axis.
            double byAxis[3] = {a[0], a[1], a[2]};
            // The values are moved in place and not recalculated, hence the exact comparisons.
            // With code 8, Z X Y, {10, 20, 30} becomes {20, 30, 10}.
            ConvertEulerToAxes(byAxis, code);
            EXPECT_EQ(byAxis[p], a[0]);
            EXPECT_EQ(byAxis[q], a[1]);
            EXPECT_EQ(byAxis[r], a[2]);
        }
}

TEST(ZVyxAsfScene, AxisPermutationMatrices)
{
    for (int code = 0; code <= 10; code += 2)
    {
        int p, q, r;
        ZgeRotationOrderAxes(code, &p, &q, &r);
        double m[16];
        GetAxisPermutationMatrix(m, code);
        // Row i has its nonzero entry in the column of the order's i-th axis. An odd permutation
        // would have determinant -1, so its last row is negated: code 2 needs m[9] = -1. That is
        // why only the third entry is compared without its sign.
        EXPECT_EQ(m[p], 1.0);
        EXPECT_EQ(m[4 + q], 1.0);
        EXPECT_EQ(std::fabs(m[8 + r]), 1.0);
        EXPECT_NEAR(ZgeMatrixDeterminant3x3(m), 1.0, 1e-12) << code; // a rotation, not a mirror
    }
    double angles[3] = {1, 2, 3};
    ConvertEulerToAxes(angles, 10);
    EXPECT_EQ(angles[0], 3);
    EXPECT_EQ(angles[2], 1);
}

namespace
{
// Bones are allocated here and handed to a parent or a scene, so the tests never delete them. The
// dof codes simply run upwards from kAsfRz, and the count must fit mDof.
ZVyxAsfBone* MakeBone(const char* name, ZVyxAsfBone* parent, double length, double dx, double dy, double dz, int dofs)
{
    ZVyxAsfBone* b = new ZVyxAsfBone;
    snprintf(b->mName, sizeof b->mName, "%s", name);
    b->mLength = length;
    b->mDirection.Set(dx, dy, dz, 1.0);
    b->mDofCount = dofs;
    for (int i = 0; i < dofs; ++i)
        b->mDof[i] = kAsfRz + i;
    if (parent) parent->AddChild(b);
    return b;
}
} // namespace

TEST(ZVyxAsfScene, RestPoseAndCollapse)
{
    ZVyxAsfScene scene;
    ZVyxAsfBone* root = MakeBone("root", nullptr, 0, 0, 0, 0, 0);
    root->mOffset.Set(1, 2, 3, 1);
    scene.SetRoot(root);
    ZVyxAsfBone* a = MakeBone("A", root, 10, 0, 1, 0, 0); // no dofs
    ZVyxAsfBone* b = MakeBone("B", a, 4, 1, 0, 0, 3);
    // A's frame turned 90 degrees about Z: B's rest translation is A's extent in A's frame.
    a->mAxis[2] = 90;
    // Writing to mAxis does not touch the matrices derived from it, so both are rebuilt before
    // ComputeRestPose. The transpose serves as the inverse because the matrix is a pure rotation.
    ZgeEulerToMatrix(a->mAxisMatrix.mData, a->mAxis);
    ZgeMatrixTranspose3x3(a->mAxisInverse.mData, a->mAxisMatrix.mData);
    root->ComputeRestPose();
    EXPECT_EQ(root->mRestTranslation[2], 3.0); // the root's offset is its place
    EXPECT_NEAR(a->mRestTranslation[0], 0.0, 1e-12); // A starts where the root stands
    // A extends 10 along the root's Y, which is the X axis of A's turned frame, so B starts at
    // (10, 0, 0). B's own axis is unturned, which leaves -90 relative to A.
    EXPECT_NEAR(b->mRestTranslation[0], 10.0, 1e-12);
    EXPECT_NEAR(b->mRestTranslation[1], 0.0, 1e-12);
    EXPECT_NEAR(b->mRestRotation[2], -90.0, 1e-12);
    EXPECT_EQ(scene.GetRoot()->FindBone("root"), root);
    EXPECT_EQ(root->FindBone("B"), b);
    EXPECT_EQ(root->FindBone("b"), nullptr);

    root->CollapseBonesWithoutDof();
    ASSERT_EQ(root->mChildren.GetCount(), 1);
    EXPECT_EQ(root->mChildren[0], b);
    EXPECT_EQ(b->mParent, root);
    // B now starts at A's end, in the root's frame.
    EXPECT_NEAR(b->mParentOffset[0], 0.0, 1e-12);
    EXPECT_NEAR(b->mParentOffset[1], 10.0, 1e-12);
    // This was 0 before the collapse and no second ComputeRestPose is called, so collapsing
    // refreshes the rest pose itself.
    EXPECT_NEAR(b->mRestTranslation[1], 10.0, 1e-12);
}

TEST(ZVyxAsfScene, ZeroLengthBoneGivesZeroRestTranslationBelowIt)
{
    ZVyxAsfBone root;
    ZVyxAsfBone* a = MakeBone("A", &root, 0, 0, 1, 0, 3);
    ZVyxAsfBone* b = MakeBone("B", a, 5, 0, 1, 0, 3);
    root.ComputeRestPose();
    // The offset is direction times length, so it vanishes here. B's own length of 5 only affects
    // what hangs below B.
    EXPECT_EQ(a->mOffset[1], 0.0);
    EXPECT_EQ(b->mRestTranslation[1], 0.0);
    EXPECT_EQ(a->GetHeight(), 1);
    EXPECT_EQ(b->GetDepth(), 2);
    EXPECT_TRUE(root.IsAncestorOf(b));
    EXPECT_FALSE(b->IsAncestorOf(a));
}

TEST(ZVyxAsfScene, FramesBecomeKeysSortedInTime)
{
    ZVyxAsfBone root;
    root.mDofCount = 4;
    root.mDof[0] = kAsfTx;
    root.mDof[1] = kAsfRx;
    root.mDof[2] = kAsfRy;
    root.mDof[3] = kAsfRz;
    ZVyxAsfBone* leaf = MakeBone("L", &root, 1, 1, 0, 0, 0);
    root.ComputeRestPose();
    ASSERT_TRUE(root.CreateCurves());
    EXPECT_NE(root.mTranslationCurves[0], nullptr);
    EXPECT_NE(root.mRotationCurves[2], nullptr);
    EXPECT_EQ(leaf->mTranslationCurves[0], nullptr); // no dofs, no curves
    root.BeginKeys();
    const ZTime p(ZTime::kTicksPerSecond);
    // Values follow the order of mDof: Tx, Rx, Ry, Rz. The length factor turns f1's 2 into 5.08,
    // while the angle factor of 1 leaves degrees alone.
    const double f0[] = {1, 0, 0, 90}, f2[] = {3, 0, 0, 0}, f1[] = {2, 10, 0, 0};
    root.ApplyFrame(f0, p * 0, 2.54, 1.0);
    root.ApplyFrame(f2, p * 2, 2.54, 1.0);
    root.ApplyFrame(f1, p * 1, 2.54, 1.0); // out of order: sorted in
    root.ApplyFrame(f1, p * 1, 2.54, 1.0); // the same time again replaces
    vyxplugins_200602_ZFCurve::ZFCurve* tx = root.mTranslationCurves[0];
    // Four frames were applied but two share a time, so three keys remain.
    ASSERT_EQ(tx->KeyGetCount(), 3);
    EXPECT_EQ(tx->KeyGetTime(1).Get(), p.Get());
    EXPECT_FLOAT_EQ(tx->KeyGetValue(1), 5.08f);
    EXPECT_NEAR(root.mRotationCurves[2]->KeyGetValue(0), 90.0f, 1e-4);
    EXPECT_NEAR(root.mRotationCurves[0]->KeyGetValue(1), 10.0f, 1e-4);
    root.FinishCurves();
    EXPECT_NE(root.mTranslationCurves[0], nullptr);
}

TEST(ZVyxAsfScene, ASingleKeyLeavesNoCurve)
{
    ZVyxAsfBone root;
    root.mDofCount = 1;
    root.mDof[0] = kAsfRx;
    ASSERT_TRUE(root.CreateCurves());
    root.BeginKeys();
    const double v[] = {5};
    root.ApplyFrame(v, ZTime(0), 2.54, 1.0);
    root.FinishCurves();
    // A curve with one key is dropped, so code that evaluates curves must test for null and fall
    // back to the rest value.
    EXPECT_EQ(root.mRotationCurves[0], nullptr);
}

TEST(ZVyxAsfScene, NameIndexAnswersAsFindBone)
{
    ZVyxAsfBone root;
    strcpy(root.mName, "root");
    ZVyxAsfBone* a = MakeBone("a", &root, 1, 0, 1, 0, 0);
    ZVyxAsfBone* b = MakeBone("b", &root, 1, 0, 1, 0, 0);
    ZVyxAsfBone* twin1 = MakeBone("twin", b, 1, 0, 1, 0, 0);
    MakeBone("twin", a, 1, 0, 1, 0, 0);
    ZVyxAsfBoneIndex index;
    ASSERT_TRUE(index.Build(&root));
    // At this point a comes before b, so "twin" means the one under a.
    for (const char* name : {"root", "a", "b", "twin", "none", ""})
        EXPECT_EQ(index.Find(&root, name), root.FindBone(name)) << name;
    // A repeated name follows the tree as it changes: move b (and its twin) before a.
    root.RemoveChild(b);
    root.RemoveChild(a);
    root.AddChild(b);
    root.AddChild(a);
    // The index is not rebuilt after the move, so Find has to settle repeated names against the
    // tree as it is now.
    EXPECT_EQ(index.Find(&root, "twin"), twin1);
    EXPECT_EQ(index.Find(&root, "twin"), root.FindBone("twin"));
}

TEST(ZVyxAsfScene, ObjectIdentityAndDestroy)
{
    ZVyxAsfScene onStack;
    EXPECT_STREQ(onStack.GetClassName(), "ZVyxAsfScene");
    EXPECT_TRUE(onStack.Is(ZClassIdOf_ZVyxAsfScene));
    EXPECT_TRUE(onStack.Is(1)); // ZObject
    onStack.SetRoot(MakeBone("root", nullptr, 0, 0, 0, 0, 6));
    // Destroy must not free an object that lives on the stack.
    onStack.SetDestroyable(false);
    onStack.Destroy(); // not destroyable: nothing happens
    EXPECT_NE(onStack.GetRoot(), nullptr);

    // A destroyable one goes with its bones (the leak check of the sanitizer build sees it).
    ZVyxAsfScene* heap = new ZVyxAsfScene;
    ZVyxAsfBone* root = MakeBone("root", nullptr, 0, 0, 0, 0, 6);
    MakeBone("a", root, 1, 0, 1, 0, 3);
    heap->SetRoot(root);
    EXPECT_TRUE(heap->IsDestroyable()); // objects are made destroyable
    heap->Destroy();

    ZVyxAsfScene unlinked;
    unlinked.SetRoot(MakeBone("root", nullptr, 0, 0, 0, 0, 6));
    unlinked.Unlink();
    EXPECT_EQ(unlinked.GetRoot(), nullptr);
}
