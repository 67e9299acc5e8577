// Limit records, views, the node's limit set and the file-terms accessor with automatic limits.
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include "tests/sdk/scene/TransformTestUtil.h"

#include <cmath>
#include <limits>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxtest;

namespace
{
using LimitsTest = SceneFixture;
const ELimitChannel kLimitsChannels[3] = {eLIMIT_TRANSLATION, eLIMIT_ROTATION, eLIMIT_SCALING};
} // namespace

// The same bound is put on all three axes, but only x is judged, so each row isolates how the
// flags steer one component. Two rows cross the bounds: with minimum 5 and maximum 2 both flagged,
// an input of 3 comes out as 2, so the maximum has the last word.
TEST(ZVyxLimitRecordTest, ApplyTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        uint32_t flags;
        double minimum, maximum, in, out;
    };
    const Case cases[] = {
        {ZVyxLimitRecord::kMinX, 5, 0, 3, 5},                          // minimum clamps
        {ZVyxLimitRecord::kMinX | ZVyxLimitRecord::kMaxX, 5, 2, 3, 2}, // minimum above maximum: the maximum
        {ZVyxLimitRecord::kActive, 5, 2, 3, 3},                        // only the active bit: unchanged
        {ZVyxLimitRecord::kMaxX, 0, 2, 3, 2},
        {ZVyxLimitRecord::kMaxX, 0, 2, 1, 1},
        {ZVyxLimitRecord::kMinY, 5, 0, 3, 3}, // another axis's bound leaves x alone
    };
    for (const Case& c : cases)
    {
        ZVyxLimitRecord record;
        record.mFlags = c.flags;
        record.SetMinimum(ZgeTVector(c.minimum, c.minimum, c.minimum, 1));
        record.SetMaximum(ZgeTVector(c.maximum, c.maximum, c.maximum, 1));
        ZgeTVector out;
        record.Apply(ZgeTVector(c.in, 9, 9, 1), out);
        EXPECT_EQ(out[0], c.out) << c.flags << " " << c.in;
    }
    // Not-a-number must pass through even with both x bounds switched on. Comparisons with it are
    // false, so a clamp built on them leaves it alone. The check uses isnan because an equality
    // test on such a value fails even against itself.
    ZVyxLimitRecord bounded;
    bounded.SetMinimumX(true);
    bounded.SetMaximumX(true);
    ZgeTVector out;
    bounded.Apply(ZgeTVector(nan, 0, 0, 1), out);
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(ZVyxLimitsViewTest, OwnStateAndCopy)
{
    ZVyxLimits a;
    EXPECT_EQ(a.GetChannel(), eLIMIT_ROTATION);
    // Minimum and maximum activity are separate. Only the minimum flags of x and z go on here, and
    // that alone is enough for IsAnyLimitActive to report true.
    a.SetLimitMinimumActive(true, false, true);
    // The fourth component, 7, is not kept: the value reads back below with 0 there.
    a.SetLimitMinimum(ZgeTVector(1, 2, 3, 7));
    // The flags start as the opposite of what is expected, so a getter that wrote nothing would
    // fail the check.
    bool x = false, y = true, z = false;
    a.GetLimitMinimumActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    EXPECT_TRUE(a.IsAnyLimitActive());
    const ZgeTVector m = a.GetLimitMinimum();
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[2], 3);
    EXPECT_EQ(m[3], 0);

    ZVyxLimits b;
    // b looks at translation while a looks at rotation when the assignment runs. Switching b back
    // to rotation afterwards reveals the values written through a, which shows that the copy is
    // not confined to the channel b was viewing.
    b.SetChannel(eLIMIT_TRANSLATION);
    b = a; // the whole state, whatever the channels
    b.SetChannel(eLIMIT_ROTATION);
    b.GetLimitMinimumActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    EXPECT_EQ(b.GetLimitMinimum()[1], 2);

    ZVyxLimits bad;
    // Channel 3 lies just past the three real ones. Setting flags on it has no visible effect,
    // queries answer false or a vector whose fourth component is 0, and the flag getter leaves its
    // outputs alone, which is why x, y and z are preset to true.
    bad.SetChannel(static_cast<ELimitChannel>(3));
    bad.SetLimitMaximumActive(true, true, true);
    EXPECT_FALSE(bad.IsAnyLimitActive());
    EXPECT_EQ(bad.GetLimitMaximum()[3], 0);
    x = y = z = true;
    bad.GetLimitMaximumActive(x, y, z);
    EXPECT_TRUE(x && y && z);
}

TEST_F(LimitsTest, FreshNodeAndEnable)
{
    ZVyxNode* node = mManager->CreateNode("n");
    // The accessor wraps the node's own limit set rather than a copy, so what it changes can be
    // read back through the node and its per-channel views.
    ZVyxLimitsAccessor accessor(&node->GetLimits());
    EXPECT_EQ(node->GetLimits().GetNode(), node);
    for (ELimitChannel c : kLimitsChannels)
    {
        // A new node starts with automatic limits on and no bound enabled, in all three channels.
        EXPECT_TRUE(accessor.GetAuto(c));
        EXPECT_FALSE(accessor.GetEnable(c));
        accessor.SetEnable(c, true);
        bool x = false, y = false, z = false;
        ZVyxLimits& view = c == eLIMIT_TRANSLATION ? node->GetLimits().mTranslationLimits
                           : c == eLIMIT_ROTATION  ? node->GetLimits().mRotationLimits
                                                   : node->GetLimits().mScalingLimits;
        view.GetLimitMaximumActive(x, y, z);
        EXPECT_TRUE(x && y && z);
        // This leaves a mixed state, with minimum y as the only minimum flag while the maximum
        // flags stay on. Enabling an already enabled channel must keep that pattern; if it
        // switched all the flags on again, x and z would come back true.
        view.SetLimitMinimumActive(false, true, false);
        accessor.SetEnable(c, true); // already enabled: nothing changes
        view.GetLimitMinimumActive(x, y, z);
        EXPECT_TRUE(!x && y && !z);
        // Disabling clears the minimum and maximum flags together, so the custom pattern is lost.
        accessor.SetEnable(c, false);
        EXPECT_FALSE(view.IsAnyLimitActive());
    }
    // Turning automatic limits off for a channel marks that channel active on the node. For
    // rotation it also sets the node's limit-only rotation space.
    accessor.SetAuto(eLIMIT_ROTATION, false);
    EXPECT_TRUE(node->GetLimits().GetRotationActive());
    EXPECT_TRUE(node->GetRotationSpaceForLimitOnly(0));
    accessor.SetAuto(eLIMIT_TRANSLATION, false);
    EXPECT_TRUE(node->GetLimits().GetTranslationActive());
    // An out-of-range channel reports automatic, the same answer a fresh channel gives.
    EXPECT_TRUE(accessor.GetAuto(static_cast<ELimitChannel>(3)));
}

TEST_F(LimitsTest, FileTerms)
{
    ZVyxNode* node = mManager->CreateNode("n");
    ZVyxLimitsAccessor accessor(&node->GetLimits());
    // The rotation type and clamp type are opposites: type 0 reads back with clamp type 1, and
    // type 1 with clamp type 0. The input 2 is folded to 1, so a nonzero type does not survive as
    // given.
    accessor.SetRotationType(0);
    EXPECT_EQ(accessor.GetRotationType(), 0);
    EXPECT_EQ(accessor.GetRotationClampType(), 1);
    accessor.SetRotationType(2);
    EXPECT_EQ(accessor.GetRotationType(), 1);
    EXPECT_EQ(accessor.GetRotationClampType(), 0);
    // Where a default lands depends on the channel. For rotation it becomes the node's
    // pre-rotation, while for scaling it is written to both minimum and maximum, pinning the range
    // to a single value.
    accessor.SetDefault(eLIMIT_ROTATION, ZgeTVector(10, 20, 30, 1));
    EXPECT_EQ(node->GetPreRotation(0)[1], 20);
    accessor.SetDefault(eLIMIT_SCALING, ZgeTVector(2, 3, 4, 1));
    EXPECT_EQ(accessor.GetMinimum(eLIMIT_SCALING)[2], 4);
    EXPECT_EQ(accessor.GetMaximum(eLIMIT_SCALING)[0], 2);
    accessor.SetRotationAxis(ZgeTVector(0, 45, 0, 1));
    EXPECT_EQ(node->GetPostRotation(0)[1], 45);
    accessor.SetAxisLength(3.5);
    EXPECT_EQ(accessor.GetAxisLength(), 3.5);
    EXPECT_EQ(accessor.GetMinimum(static_cast<ELimitChannel>(3))[3], 0);
}

TEST_F(LimitsTest, AutoLimits)
{
    ZVyxNode* root = mManager->CreateNode("root");
    ZVyxNode* bone = mManager->CreateNode("bone");
    ZVyxSkeleton* skeleton = mManager->CreateSkeleton();
    bone->SetNodeAttribute(skeleton);
    ASSERT_TRUE(root->AddChild(bone));
    // These local defaults are what the automatic limits are later computed from: translation 3
    // along x and scaling 2.
    bone->SetDefaultLclTranslation(ZgeTVector(3, 0, 0, 1));
    bone->SetDefaultLclScaling(ZgeTVector(2, 2, 2, 1));

    ZVyxLimitsAccessor rootAccessor(&root->GetLimits());
    rootAccessor.ComputeAutoLimits(root); // no parent: nothing
    EXPECT_EQ(rootAccessor.GetMinimum(eLIMIT_TRANSLATION)[0], 0);

    ZVyxNode* rootChild = mManager->CreateNode("rootChild");
    ZVyxSkeleton* rootSkeleton = mManager->CreateSkeleton();
    rootChild->SetNodeAttribute(rootSkeleton);
    rootChild->SetDefaultLclTranslation(ZgeTVector(0, 2, 0, 1));
    ZVyxNode* nullChild = mManager->CreateNode("nullChild");
    nullChild->SetDefaultLclTranslation(ZgeTVector(5, 0, 0, 1));
    ASSERT_TRUE(bone->AddChild(rootChild));
    ASSERT_TRUE(bone->AddChild(nullChild));

    ZVyxLimitsAccessor accessor(&bone->GetLimits());
    // The target comes from the child that carries a skeleton, at (0, 2, 0). The plain child at
    // (5, 0, 0) must not count: averaging the two would give (2.5, 1, 0).
    const ZgeTVector target = accessor.FindAxisTarget(bone);
    EXPECT_EQ(target[0], 0);
    EXPECT_EQ(target[1], 2);
    EXPECT_EQ(target[3], 1);

    // The computed limits pin translation and scaling to the bone's own defaults, and the axis
    // length is the distance to the target, here 2.
    accessor.ComputeAutoLimits(bone);
    EXPECT_EQ(accessor.GetMinimum(eLIMIT_TRANSLATION)[0], 3);
    EXPECT_EQ(accessor.GetMaximum(eLIMIT_SCALING)[1], 2);
    EXPECT_EQ(accessor.GetAxisLength(), 2);
    int order = -1;
    bone->GetRotationOrder(0, order);
    EXPECT_EQ(order, eEULER_XYZ);
    // The bone points along +y from a parent 3 to its -x: F turns x onto y.
    EXPECT_NEAR(bone->GetPreRotation(0)[2], 90.0, 1e-9);

    // A leaf without geometry: target (0, 0, 0, 1), axis length 0, post-rotation 0.
    ZVyxLimitsAccessor leaf(&nullChild->GetLimits());
    const ZgeTVector none = leaf.FindAxisTarget(nullChild);
    EXPECT_EQ(none[3], 1);
    leaf.ComputeAutoLimits(nullChild);
    EXPECT_EQ(leaf.GetAxisLength(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(nullChild->GetPostRotation(0)[i], 0.0, 1e-9);

    // All three channels not auto: nothing changes.
    ZVyxNode* fixed = mManager->CreateNode("fixed");
    ASSERT_TRUE(root->AddChild(fixed));
    fixed->SetDefaultLclTranslation(ZgeTVector(1, 1, 1, 1));
    ZVyxLimitsAccessor fixedAccessor(&fixed->GetLimits());
    // With automatic limits off in all channels, the translation minimum stays 0 although the
    // node's default translation is 1.
    for (ELimitChannel c : kLimitsChannels) fixedAccessor.SetAuto(c, false);
    fixedAccessor.ComputeAutoLimits(fixed);
    EXPECT_EQ(fixedAccessor.GetMinimum(eLIMIT_TRANSLATION)[0], 0);
}
