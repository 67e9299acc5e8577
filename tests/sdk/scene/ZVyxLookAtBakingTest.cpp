// Look-at baking of the curve library on scene nodes: after baking, the node aims at its target
// at every frame.
#include "sdk/fcurve/ZFCurveBakeLookAt.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "tests/sdk/scene/TransformTestUtil.h"

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxtest;

namespace
{
using LookAtBakingTest = SceneFixture;

// Writes one key per axis for each row of values. Frame numbers become seconds at 30 frames per
// second, so frame 33 lands at 1.1 s. Both arrays must hold at least count entries.
void Keys(ZVyxNode* node, int channel, const float (*values)[3], const int* frames, int count)
{
    for (int k = 0; k < count; ++k)
        for (int axis = 0; axis < 3; ++axis)
            AddKey(TransformCurve(node->GetCurrentTakeNode(), channel, axis), frames[k] / 30.0, values[k][axis]);
}
} // namespace

TEST_F(LookAtBakingTest, NodeAimsAtAnimatedTargetEveryFrame)
{
    ZVyxNode* parent = mManager->CreateNode("parent");
    ZVyxNode* aimer = mManager->CreateNode("aimer");
    ZVyxNode* target = mManager->CreateNode("target");
    ASSERT_TRUE(parent->AddChild(aimer));
    // A rotated, scaled and shifted parent makes the aimer's local space differ from global space,
    // so the baked local rotation is right only if the parent's transform is taken into account.
    parent->SetDefaultLclRotation(ZgeTVector(0, 0, 45, 1));
    parent->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 1));
    parent->SetDefaultLclTranslation(ZgeTVector(1, -2, 0.5, 1));
    const int frames[4] = {0, 33, 66, 100};
    const float targetPath[4][3] = {{10, 0, 0}, {3, 8, -2}, {-6, 4, 5}, {2, -9, 1}};
    const float aimerPath[4][3] = {{0, 0, 0}, {1, 1, 0}, {0, 2, 1}, {-1, 0, 0}};
    Keys(target, 0, targetPath, frames, 4);
    Keys(aimer, 0, aimerPath, frames, 4);
    ASSERT_TRUE(aimer->SetLookAtNode(target));
    // The baking wrapper is identified through the matrix it returns: equal addresses mean both
    // calls end at the target node's own stored result.
    ASSERT_EQ(&aimer->GetLookAtBakingNode().GetLookAtNode()->GetGlobalFromCurrentTake(Seconds(0), 0),
              &target->GetGlobalFromCurrentTake(Seconds(0), 0));
    ASSERT_EQ(aimer->GetLookAtBakingNode().GetParent(), &parent->GetLookAtBakingNode());

    vyxplugins_200602_ZFCurve::ZFCurveBakeLookAt(aimer->GetLookAtBakingNode(), false, false, false, 30.0f, nullptr,
                                                 nullptr);
    // Only four frames were keyed by hand, so 100 or more rotation keys show that the bake sampled
    // the range densely.
    ASSERT_GE(aimer->GetCurrentTakeNode()->GetLclRotationZ()->KeyGetCount(), 100);
    aimer->SetCurrentTakeNode(0);
    for (int f = 0; f <= 100; ++f)
    {
        const ZTime t = Seconds(f / 30.0);
        // Row 0 of the global matrix is the node's x axis and row 3 its position. The parent's
        // scale of 2 lengthens that axis, hence the division by both lengths. A cosine within 1e-9
        // of 1 allows an angle of about 4.5e-5 radians.
        const M4 g = Of(aimer->GetGlobalFromCurrentTake(t));
        const M4 goal = Of(target->GetGlobalFromCurrentTake(t));
        double x[3], d[3], lx = 0, ld = 0;
        for (int i = 0; i < 3; ++i)
        {
            x[i] = g.at(0, i);
            d[i] = goal.at(3, i) - g.at(3, i);
            lx += x[i] * x[i];
            ld += d[i] * d[i];
        }
        const double cosine = (x[0] * d[0] + x[1] * d[1] + x[2] * d[2]) / std::sqrt(lx * ld);
        EXPECT_NEAR(cosine, 1.0, 1e-9) << "frame " << f;
    }
}
