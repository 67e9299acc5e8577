// Look-at and up-vector baking against small stand-ins of the scene model's node operations.
#include "sdk/fcurve/ZFCurveBakeLookAt.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A node whose local transform is a translation function and its own rotation curves; its
// global transform is its parent's times its local one.
class FakeNode : public ZFCurveBakeLookAtNode
{
public:
    // The curves exist from the start but are empty, so the getters below never return null and a
    // key count of 0 means that the rotation is not animated.
    FakeNode()
    {
        for (auto& c : mRotation)
            c.reset(ZFCurve::Create());
        mRoll.reset(ZFCurve::Create());
    }
    ZFCurveBakeLookAtNode* GetLookAtNode() override { return mLookAt; }
    ZFCurveBakeLookAtNode* GetUpVectorNode() override { return mUp; }
    ZFCurveBakeLookAtNode* GetParent() override { return mParent; }
    // The reference points at this node's own member, and the next call on the same node
    // overwrites it. A caller that needs the matrices of two times must copy the first.
    const ZgeAffineMatrix& GetGlobalFromCurrentTake(ZTime time, int pivotSet) override
    {
        // Pivot sets are not modelled, so any other value fails the test. The recursive call to
        // the parent passes 0 as well.
        EXPECT_EQ(pivotSet, 0);
        ZgeAffineMatrix local(EvaluateLocalTranslation(time), EvaluateLocalRotation(time),
                              EvaluateLocalScaling(time));
        mGlobal = mParent ? mParent->GetGlobalFromCurrentTake(time, 0) * local : local;
        return mGlobal;
    }
    ZgeTVector EvaluateLocalTranslation(ZTime time) override { return mPosition(time.GetSeconds()); }
    ZgeTVector EvaluateLocalRotation(ZTime time) override
    {
        return ZgeTVector(mRotation[0]->Evaluate(time), mRotation[1]->Evaluate(time),
                          mRotation[2]->Evaluate(time), 0.0);
    }
    ZgeTVector EvaluateLocalScaling(ZTime) override { return ZgeTVector(1.0, 1.0, 1.0, 0.0); }
    // Widens the interval passed in and does not reset it, so the caller can gather several nodes
    // in one pair of times. With stop at 1 s and a last key at 2 s, stop becomes 2 s. If nothing
    // is animated, both times stay as they were and the result is false.
    bool GetAnimationInterval(ZTime& start, ZTime& stop) override
    {
        bool any = false;
        if (mAnimatedUntil > 0.0)
        {
            stop = ZTimeLater(stop, Sec(mAnimatedUntil));
            any = true;
        }
        for (auto& c : mRotation)
        {
            // An empty curve has no first or last key to read, so it must be skipped before
            // KeyGetTime.
            if (c->KeyGetCount() == 0) continue;
            start = ZTimeEarlier(start, c->KeyGetTime(0));
            stop = ZTimeLater(stop, c->KeyGetTime(c->KeyGetCount() - 1));
            any = true;
        }
        return any;
    }
    ZFCurve* GetLclRotationX() override { return mRotation[0].get(); }
    ZFCurve* GetLclRotationY() override { return mRotation[1].get(); }
    ZFCurve* GetLclRotationZ() override { return mRotation[2].get(); }
    ZFCurve* GetRoll() override { return mRoll.get(); }

    std::function<ZgeTVector(double)> mPosition = [](double) { return ZgeTVector(0.0, 0.0, 0.0, 0.0); };
    // The position is a plain function that cannot tell how long it moves, so the tests state the
    // end in seconds here. At 0 the position adds nothing to the interval.
    double mAnimatedUntil = 0.0;
    // The three links are not owned: they point at other nodes in the test, which have to live
    // through the bake.
    FakeNode* mLookAt = nullptr;
    FakeNode* mUp = nullptr;
    FakeNode* mParent = nullptr;
    CurvePtr mRotation[3];
    CurvePtr mRoll;
    ZgeAffineMatrix mGlobal;
};

// Angle in degrees between the x axis of Euler XYZ angles and a direction.
double AimError(double x, double y, double z, const ZgeTVector& direction)
{
    // The first row of the matrix is the node's x axis after rotation. It has unit length, so
    // dividing by the length of the direction alone turns the dot product into a cosine: 1 gives 0
    // degrees, 0 gives 90. The direction must not be zero.
    double m[16];
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, x, y, z);
    double len =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    double dot = (m[0] * direction[0] + m[1] * direction[1] + m[2] * direction[2]) / len;
    // Rounding can push the cosine of a perfect aim slightly above 1, where acos gives NaN, so it
    // is clamped first.
    dot = std::min(1.0, std::max(-1.0, dot));
    return std::acos(dot) * 57.29577951308232;
}

ZgeTVector Circle(double seconds)
{
    // One full turn per second with radius 10 about (1, 2, -3). The node in the first test sits 2
    // below that centre, so the target is never at the node and the direction never zero.
    const double a = seconds * 2.0 * 3.141592653589793;
    return ZgeTVector(10.0 * std::cos(a) + 1.0, 2.0, 10.0 * std::sin(a) - 3.0, 0.0);
}
} // namespace

TEST(ZFCurveBakeLookAtTest, AimsAtACirclingTarget)
{
    FakeNode node, target;
    node.mPosition = [](double) { return ZgeTVector(1.0, 0.0, -3.0, 0.0); };
    target.mPosition = Circle;
    target.mAnimatedUntil = 1.0;
    node.mLookAt = &target;
    // One second at 30 samples per second is 30 steps with a key at both ends, hence 31 keys on
    // each axis.
    ZFCurveBakeLookAt(node, false, false, false, 30.0f, nullptr, nullptr);
    for (int a = 0; a < 3; ++a)
        ASSERT_EQ(node.mRotation[a]->KeyGetCount(), 31) << a;
    double worst = 0.0;
    for (int i = 0; i < 31; ++i)
    {
        ZTime t = node.mRotation[0]->KeyGetTime(i);
        // The expected direction comes from the two positions alone and not from the baker, which
        // keeps the check independent.
        ZgeTVector d = Circle(t.GetSeconds()) - ZgeTVector(1.0, 0.0, -3.0, 0.0);
        worst = std::max(worst, AimError(node.mRotation[0]->KeyGetValue(i), node.mRotation[1]->KeyGetValue(i),
                                         node.mRotation[2]->KeyGetValue(i), d));
    }
    // Keys hold single-precision angles: one unit in the last place at 180 degrees is 1.5e-5.
    EXPECT_LT(worst, 2e-5);
    EXPECT_NEAR(node.mRotation[0]->KeyGetTime(30).GetSeconds(), 1.0, 1e-9);
}

TEST(ZFCurveBakeLookAtTest, AimsThroughAParent)
{
    FakeNode parent, node, target;
    parent.mPosition = [](double) { return ZgeTVector(0.0, 5.0, 0.0, 0.0); };
    // A single key holds the parent at 30 degrees about y for the whole bake. Angles worked out in
    // global space but stored as local ones would be off by that turn.
    AddKey(*parent.mRotation[1], 0, 30.0f);
    node.mParent = &parent;
    node.mPosition = [](double) { return ZgeTVector(2.0, 0.0, 0.0, 0.0); };
    target.mPosition = Circle;
    target.mAnimatedUntil = 0.5;
    node.mLookAt = &target;
    ZFCurveBakeLookAt(node, false, false, false, 10.0f, nullptr, nullptr);
    // Half a second at 10 samples per second gives 5 steps and so 6 keys.
    ASSERT_EQ(node.mRotation[0]->KeyGetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        ZTime t = node.mRotation[0]->KeyGetTime(i);
        // Rebuilds the global transform from the baked curves, parent included, and keeps a copy.
        // Its first row is the node's x axis, which must point at the target: a cosine of 1.
        ZgeAffineMatrix g = node.GetGlobalFromCurrentTake(t, 0);
        ZgeTVector d = Circle(t.GetSeconds()) - g.GetT();
        double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        double dot = (g.Get(0, 0) * d[0] + g.Get(0, 1) * d[1] + g.Get(0, 2) * d[2]) / len;
        EXPECT_NEAR(dot, 1.0, 1e-9) << i;
    }
}

TEST(ZFCurveBakeLookAtTest, WithoutTargetNothingChanges)
{
    FakeNode node;
    AddKey(*node.mRotation[0], 0, 10.0f);
    AddKey(*node.mRotation[0], 1, 20.0f);
    AddKey(*node.mRoll, 0, 5.0f);
    // The node has no look-at target. Although the up-vector and roll arguments are on, neither
    // the keyed X rotation nor the roll key may be cleared.
    ZFCurveBakeLookAt(node, false, true, true, 30.0f, nullptr, nullptr);
    EXPECT_EQ(Values(*node.mRotation[0]), (std::vector<double>{10, 20}));
    EXPECT_EQ(node.mRotation[1]->KeyGetCount(), 0);
    EXPECT_EQ(Values(*node.mRoll), (std::vector<double>{5}));
    // A frame rate that gives no step is refused rather than looped on.
    FakeNode target;
    node.mLookAt = &target;
    ZFCurveBakeLookAt(node, false, false, false, 0.0f, nullptr, nullptr);
    EXPECT_EQ(Values(*node.mRotation[0]), (std::vector<double>{10, 20}));
}

TEST(ZFCurveBakeLookAtTest, RollModeWithMatchingUpsLeavesNoTwistKeys)
{
    FakeNode node, target;
    // The target stays at height 0, the height of the node, so aiming needs only a turn about y.
    // The y axis remains the node's up direction and the twist is 0 at each sample.
    target.mPosition = [](double s) { return ZgeTVector(10.0, 0.0, 4.0 * s, 0.0); };
    target.mAnimatedUntil = 1.0;
    node.mLookAt = &target;
    AddKey(*node.mRoll, 0, 7.0f);
    const ZgeTVector up(0.0, 1.0, 0.0, 0.0);
    // Both up vectors are the same, so no twist is left to store. The old roll key of 7 must still
    // go, and X ends without keys at the value 0.
    ZFCurveBakeLookAt(node, false, true, true, 30.0f, &up, &up);
    EXPECT_EQ(node.mRoll->KeyGetCount(), 0);
    EXPECT_EQ(node.mRotation[0]->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(node.mRotation[0]->GetValue(), 0.0f);
    // Y and Z had no keys of their own: they keep the aimed values.
    EXPECT_EQ(node.mRotation[1]->KeyGetCount(), 31);
}

TEST(ZFCurveBakeLookAtTest, UpVectorNodeTwistsIntoRoll)
{
    FakeNode node, target, up;
    // The target does not move. It still reports one second of animation, because the bake takes
    // its range from there.
    target.mPosition = [](double) { return ZgeTVector(10.0, 0.0, 0.0, 0.0); };
    target.mAnimatedUntil = 1.0;
    up.mPosition = [](double) { return ZgeTVector(0.0, 0.0, 5.0, 0.0); };
    node.mLookAt = &target;
    node.mUp = &up;
    const ZgeTVector reference(0.0, 1.0, 0.0, 0.0);
    // The last up vector may be null here, since the up node gives the direction: from the node at
    // the origin to (0, 0, 5).
    ZFCurveBakeLookAt(node, false, true, true, 10.0f, &reference, nullptr);
    // Looking down x with the up vector along z instead of y: a quarter turn about x.
    ASSERT_EQ(node.mRoll->KeyGetCount(), 11);
    // Only the size of the quarter turn is checked, not its sign.
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(std::fabs(node.mRoll->KeyGetValue(i)), 90.0, 1e-4) << i;
    EXPECT_EQ(node.mRotation[0]->KeyGetCount(), 0);

    // Without roll mode the twist goes into the X rotation, kept baked.
    FakeNode plain;
    plain.mLookAt = &target;
    plain.mUp = &up;
    // Without a reference vector the result is the same quarter turn. Key 5 of the 11 is the
    // middle one, at 0.5 s, and the roll curve stays empty.
    ZFCurveBakeLookAt(plain, true, true, false, 10.0f, nullptr, nullptr);
    ASSERT_EQ(plain.mRotation[0]->KeyGetCount(), 11);
    EXPECT_NEAR(std::fabs(plain.mRotation[0]->KeyGetValue(5)), 90.0, 1e-4);
    EXPECT_EQ(plain.mRoll->KeyGetCount(), 0);
}

TEST(ZFCurveBakeLookAtTest, RestoresAnimatedRotations)
{
    FakeNode node, target;
    target.mPosition = Circle;
    target.mAnimatedUntil = 1.0;
    node.mLookAt = &target;
    AddKey(*node.mRotation[1], 0, 12.0f);
    AddKey(*node.mRotation[1], 1, 13.0f);
    ZFCurveBakeLookAt(node, false, false, false, 30.0f, nullptr, nullptr);
    // Y had keys before the bake and gets exactly those two back, while Z had none and keeps its
    // 31 baked ones. After such a bake the rotations together need not aim at the target.
    EXPECT_EQ(Values(*node.mRotation[1]), (std::vector<double>{12, 13}));
    EXPECT_EQ(node.mRotation[2]->KeyGetCount(), 31);
}
