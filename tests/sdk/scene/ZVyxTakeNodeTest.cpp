/*
 * Exercises takes, the named trees of channels whose curves animate a node, through path lookup,
 * accessors, copying and rotation of the translation curves. Most tests get a take from a node
 * made by the fixture's manager, which supplies the standard transform and visibility channels;
 * others build a bare take on the stack and add just the channels they need. Lookups that fail
 * return null and record an error on the take, so the tests read the error after the call that
 * should have set it.
 */
#include "tests/support/SceneFixture.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZDataType;
using vyxplugins_200602_ZBaselib::ZTime;

namespace
{
using vyxtest::AddKey;
using vyxtest::Seconds;


// Gives an object a chosen type and name without building a real scene object. The type matters
// because the source channel name depends on it as well as on the name.
class NamedObject : public ZVyxObject
{
public:
    NamedObject(int type, const char* name) : ZVyxObject(nullptr, name), mType(type) {}
    int GetObjectType() const override { return mType; }
    int mType;
};

using ZVyxTakeNodeTest = vyxtest::SceneFixture;
} // namespace

// A take built on its own has a root channel called "Defaults", whatever the take's name, and
// nothing below it. Accessors must therefore cope with missing channels by returning null, and the
// error ID stays at -1 until the first of them fails.
TEST(ZVyxTakeNodeAlone, EmptyTakeFindsNothing)
{
    ZVyxTakeNode take("Take 001");
    EXPECT_STREQ(take.GetName(), "Take 001");
    ASSERT_NE(take.GetCurveNode(), nullptr);
    EXPECT_STREQ(take.GetCurveNode()->GetName(), "Defaults");
    EXPECT_EQ(take.GetCurveNode()->GetCount(), 0);
    EXPECT_EQ(take.GetLastErrorID(), -1);
    using Accessor = ZFCurve* (ZVyxTakeNode::*)();
    const Accessor accessors[] = {&ZVyxTakeNode::GetLclTranslationX, &ZVyxTakeNode::GetVisibility,
                                  &ZVyxTakeNode::GetColorY,          &ZVyxTakeNode::GetCameraIndex,
                                  &ZVyxTakeNode::GetShininess,       &ZVyxTakeNode::GetOcclusion,
                                  &ZVyxTakeNode::GetTwist};
    for (Accessor accessor : accessors)
        EXPECT_EQ((take.*accessor)(), nullptr);
    EXPECT_STREQ(take.GetLastErrorString(), "Curve not found");
    ZTime start, stop;
    // Without a key there is no interval to report, so the call returns false.
    EXPECT_FALSE(take.GetAnimationInterval(start, stop));
}

TEST_F(ZVyxTakeNodeTest, PathLookupIgnoresCase)
{
    ZVyxTakeNode* take = mManager->CreateNode("N")->GetDefaultTakeNode();
    ZFCurve* x = take->GetLclTranslationX();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(take->GetCurve("transform", "t", "x"), x);
    // The path need not start at the top: "T" is found although it lies below "Transform".
    EXPECT_EQ(take->GetCurve("T", "X", static_cast<const char*>(nullptr)), x);
    EXPECT_EQ(take->GetCurve("Transform", "S", ZDataType::FindByName("Lcl Scaling")), nullptr);
    EXPECT_NE(take->GetLclScalingY(), x);
    EXPECT_EQ(take->GetCurve("Transform", "Q", "X"), nullptr);
    EXPECT_STREQ(take->GetLastErrorString(), "Curve not found");
    // A channel without a curve of its own.
    EXPECT_EQ(take->GetCurve("Transform", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
              nullptr);
}

// GetLclCurves fetches in one call what the nine accessors fetch singly, in the order translation,
// rotation, scaling, each as X, Y, Z. Both ways must agree on the pointers, including a null in
// the slot of a missing channel, so that later curves do not move up.
TEST_F(ZVyxTakeNodeTest, LclCurvesMatchTheNineAccessors)
{
    using Accessor = ZFCurve* (ZVyxTakeNode::*)();
    const Accessor accessors[9] = {
        &ZVyxTakeNode::GetLclTranslationX, &ZVyxTakeNode::GetLclTranslationY, &ZVyxTakeNode::GetLclTranslationZ,
        &ZVyxTakeNode::GetLclRotationX,    &ZVyxTakeNode::GetLclRotationY,    &ZVyxTakeNode::GetLclRotationZ,
        &ZVyxTakeNode::GetLclScalingX,     &ZVyxTakeNode::GetLclScalingY,     &ZVyxTakeNode::GetLclScalingZ};
    // Channels taken out of a copy of a node's default take (which holds no property link):
    // none, one component, a whole vector.
    const struct
    {
        const char* parent;
        const char* removed;
        int missing; // curves expected null
    } rows[] = {{nullptr, nullptr, 0}, {"S", "Y", 1}, {"Transform", "R", 3}};
    for (const auto& row : rows)
    {
        ZVyxTakeNode* take = mManager->CreateNode("N")->CreateTakeNode("Take 001");
        ASSERT_NE(take, nullptr);
        if (row.parent)
        {
            ZFCurveNode* parent = take->GetCurveNode()->FindByPath(row.parent);
            ASSERT_NE(parent, nullptr);
            // Delete takes a position, so the child's name is first turned into its index.
            // Removing "R" takes its three components along, hence three nulls.
            parent->Delete(parent->FindIndex(row.removed));
        }
        ZFCurve* curves[9];
        take->GetLclCurves(curves);
        int missing = 0, i = 0;
        for (Accessor accessor : accessors)
        {
            ZFCurve* const expected = (take->*accessor)();
            EXPECT_EQ(curves[i], expected) << i;
            missing += curves[i++] ? 0 : 1;
        }
        EXPECT_EQ(missing, row.missing);
        // An error outlasts later successes: in the "S"/"Y" row the scaling Z curve is still found
        // after Y has failed, yet the ID remains eCurveNotFound. With no curve missing it is still
        // -1.
        EXPECT_EQ(take->GetLastErrorID(), row.missing ? int(ZVyxTakeNode::eCurveNotFound) : -1);
    }
    ZVyxTakeNode empty("Take 001");
    ZFCurve* curves[9];
    empty.GetLclCurves(curves);
    for (ZFCurve* curve : curves)
        EXPECT_EQ(curve, nullptr);
    EXPECT_EQ(empty.GetLastErrorID(), int(ZVyxTakeNode::eCurveNotFound));
}

// The component index picks X, Y or Z of a vector property, so 1 is Y and 3 is past the end. A
// single-valued property such as Visibility accepts only 0. A bad index or a null property yields
// null.
TEST_F(ZVyxTakeNodeTest, PropertyCurveByComponent)
{
    ZVyxNode* node = mManager->CreateNode("N");
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    EXPECT_EQ(take->GetPropertyCurve(node->FindPropertyByName("Lcl Rotation"), 1), take->GetLclRotationY());
    EXPECT_EQ(take->GetPropertyCurve(node->FindPropertyByName("Lcl Rotation"), 3), nullptr);
    EXPECT_EQ(take->GetPropertyCurve(node->FindPropertyByName("Visibility"), 0), take->GetVisibility());
    EXPECT_EQ(take->GetPropertyCurve(node->FindPropertyByName("Visibility"), 1), nullptr);
    EXPECT_EQ(take->GetPropertyCurve(nullptr, 0), nullptr);
}

// Having a curve is not enough to count as animated; the curve needs at least one key. The new
// take "Walk" already has its translation X curve, yet reports false until a key is added.
TEST_F(ZVyxTakeNodeTest, AnimatedOnlyWithKeys)
{
    ZVyxNode* node = mManager->CreateNode("N");
    ZVyxTakeNode* take = node->CreateTakeNode("Walk");
    EXPECT_FALSE(take->IsAnimated("Transform", "T", "X"));
    EXPECT_FALSE(node->IsAnimatedInAnyTake("Transform", "T", "X"));
    AddKey(take->GetLclTranslationX(), 0.0, 1.0f);
    EXPECT_TRUE(take->IsAnimated("Transform", "T", "X"));
    EXPECT_TRUE(node->IsAnimatedInAnyTake("Transform", "T", "X"));
    // Keys in the default take alone do not count.
    AddKey(node->GetDefaultTakeNode()->GetVisibility(), 0.0, 0.0f);
    // Visibility now has a key, but only in the default take, so the node-wide question is still
    // answered with false. The key added to "Walk" next turns it to true.
    EXPECT_FALSE(node->IsAnimatedInAnyTake(nullptr, nullptr, ZDataType::FindByName("Visibility")));
    AddKey(take->GetVisibility(), 1.0, 1.0f);
    EXPECT_TRUE(node->IsAnimatedInAnyTake(nullptr, nullptr, ZDataType::FindByName("Visibility")));
    EXPECT_FALSE(take->IsAnimated("Missing", nullptr, static_cast<const char*>(nullptr)));
    EXPECT_STREQ(take->GetLastErrorString(), "Curve not found");
}

// A constraint's channels are found by the source object's name followed by a suffix, such as
// "Arm.Weight". The "Model::" prefix is dropped from the name first, but only for an object type
// that uses that prefix.
TEST_F(ZVyxTakeNodeTest, ConstraintSourceChannelNames)
{
    ZVyxTakeNode take("Default");
    ZFCurveNode* weight = take.GetCurveNode()->FindOrCreate("Arm.Weight", true);
    ZFCurveNode* offset = take.GetCurveNode()->FindOrCreate("Arm.Offset T", false);
    // Despite the variable's name this is the channel "X", which is why GetOffsetTranslationX is
    // expected to return its curve.
    ZFCurveNode* offsetY = offset->FindOrCreate("X", true);
    offset->FindOrCreate("Y", true);
    NamedObject arm(1, "Model::Arm");
    EXPECT_STREQ(ZVyxTakeNode::GetSourceChannelName(&arm).Buffer(), "Arm");
    EXPECT_EQ(take.GetConstraintWeight(&arm), weight->GetFCurve());
    EXPECT_EQ(take.GetOffsetTranslationX(&arm), offsetY->GetFCurve());
    // No rotation offset channel was made for this source, so the lookup gives null.
    EXPECT_EQ(take.GetOffsetRotationX(&arm), nullptr);
    NamedObject bare(1, "Arm");
    EXPECT_STREQ(ZVyxTakeNode::GetSourceChannelName(&bare).Buffer(), "Arm");
    NamedObject other(2, "Model::Arm"); // a texture: its prefix is not "Model::"
    EXPECT_STREQ(ZVyxTakeNode::GetSourceChannelName(&other).Buffer(), "Model::Arm");
    EXPECT_EQ(take.GetConstraintWeight(nullptr), nullptr);
}

// The copy constructor must duplicate the channel tree and its curves, with both the default value
// 3 and the key at 1 s. A shared curve would show up when the copy gets a second key: the source
// must still have one.
TEST_F(ZVyxTakeNodeTest, CopyIsDeepAndIndependent)
{
    ZVyxTakeNode* take = mManager->CreateNode("N")->GetDefaultTakeNode();
    AddKey(take->GetLclRotationZ(), 1.0, 45.0f);
    take->GetLclRotationZ()->SetValue(3.0f);
    ZVyxTakeNode copy(*take);
    EXPECT_STREQ(copy.GetName(), "Default");
    ASSERT_NE(copy.GetLclRotationZ(), nullptr);
    EXPECT_NE(copy.GetLclRotationZ(), take->GetLclRotationZ());
    EXPECT_EQ(copy.GetLclRotationZ()->GetValue(), 3.0f);
    ASSERT_EQ(copy.GetLclRotationZ()->KeyGetCount(), 1);
    AddKey(copy.GetLclRotationZ(), 2.0, 0.0f);
    EXPECT_EQ(take->GetLclRotationZ()->KeyGetCount(), 1);
    EXPECT_EQ(copy.GetCurveNode()->GetCount(), take->GetCurveNode()->GetCount());
}

// Rotating a translation mixes its components, so each of the three curves needs a key wherever
// one of them had one. X has keys at 0 and 2 s, Y at 1 s and Z none; afterwards all three have
// keys at 0, 1 and 2 s.
TEST_F(ZVyxTakeNodeTest, RotateTranslationRotatesDefaultsAndMergesKeyTimes)
{
    ZVyxTakeNode* take = mManager->CreateNode("N")->CreateTakeNode("Walk");
    ZFCurve* x = take->GetLclTranslationX();
    ZFCurve* y = take->GetLclTranslationY();
    ZFCurve* z = take->GetLclTranslationZ();
    x->SetValue(1.0f);
    AddKey(x, 0.0, 1.0f);
    AddKey(x, 2.0, 3.0f);
    AddKey(y, 1.0, 5.0f);
    z->SetValue(7.0f);
    // The old values at the merged times 0, 1 and 2 s.
    double before[3][3];
    // Sampled before the call because the rotation rewrites these same curves; the expected
    // results could not be worked out from them afterwards.
    for (int i = 0; i < 3; ++i)
    {
        before[i][0] = x->Evaluate(Seconds(i));
        before[i][1] = y->Evaluate(Seconds(i));
        before[i][2] = z->Evaluate(Seconds(i));
    }
    ASSERT_TRUE(take->RotateTranslation(ZgeTVector(0, 0, 90, 1)));
    for (ZFCurve* c : {x, y, z}) ASSERT_EQ(c->KeyGetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // 90 degrees about Z carries (a, b, c) to (-b, a, c).
        EXPECT_EQ(x->KeyGetTime(i).Get(), Seconds(i).Get());
        EXPECT_NEAR(x->KeyGetValue(i), -before[i][1], 1e-5);
        EXPECT_NEAR(y->KeyGetValue(i), before[i][0], 1e-5);
        EXPECT_NEAR(z->KeyGetValue(i), before[i][2], 1e-5);
    }
    // Default values turn along with the keys: (1, 0, 7) becomes (0, 1, 7).
    EXPECT_NEAR(x->GetValue(), 0.0, 1e-6);
    EXPECT_NEAR(y->GetValue(), 1.0, 1e-6);
    EXPECT_NEAR(z->GetValue(), 7.0, 1e-6);

    // With X and Y but no Z curve the rotation cannot be done, and the call must fail without a
    // partial write. X keeps its 1; a rotation of X and Y alone would have left about 0 there.
    ZVyxTakeNode partial("Partial");
    ZFCurveNode* t = partial.GetCurveNode()->FindOrCreate("Transform")->FindOrCreate("T");
    t->FindOrCreate("X", true)->GetFCurve()->SetValue(1.0f);
    t->FindOrCreate("Y", true);
    EXPECT_FALSE(partial.RotateTranslation(ZgeTVector(0, 0, 90, 1)));
    EXPECT_EQ(t->FindOrCreate("X")->GetFCurve()->GetValue(), 1.0f);
}
