// The matrix converter: pivot sets, refusals, sampling grid and a pivot offset checked by hand.
#include "sdk/fcurve/ZFCurveFilterMatrixConverter.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// A transform tree with "T", "R" and "S" groups of X, Y, Z curves.
NodePtr TransformNode()
{
    // The cast gives the null pointer a type, so the choice of Create overload does not rest on a
    // bare nullptr.
    NodePtr node(ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr)));
    for (const char* name : {"T", "R", "S"})
    {
        // Only the R group is made with KFCL_EULER_XYZ; T and S use KFCL_ADD. The loop order fixes
        // the child indices that Channel relies on: 0 for T, 1 for R, 2 for S.
        ZFCurveNode* group = ZFCurveNode::Create(name, static_cast<ZDataType*>(nullptr),
                                                 name[0] == 'R' ? KFCL_EULER_XYZ : KFCL_ADD);
        for (const char* axis : {"X", "Y", "Z"})
        {
            ZFCurveNode* child = ZFCurveNode::Create(axis, gDataTypeNumber);
            ZFCurve* c = ZFCurve::Create();
            // Scaling must default to 1: these values are used wherever a channel has no keys, and
            // a zero scale would flatten the node's matrix.
            c->SetValue(name[0] == 'S' ? 1.0f : 0.0f);
            child->SetFCurve(c);
            group->Add(child);
        }
        node->Add(group);
    }
    return node;
}

// Looks a curve up by position, following the order in which TransformNode adds children, so
// Channel(node, 1, 2) is R/Z. There is no null check: the group and axis must still exist, and
// deleting a child shifts the indices after it.
ZFCurve& Channel(ZFCurveNode& node, int group, int axis)
{
    return *node.Get(group)->Get(axis)->GetFCurve();
}

// Writes the offset into row 3 of a default matrix, so the tests work with translation in the last
// row. The default matrix itself counts as identity, as PivotSetFlags checks.
ZgeMatrix TranslationMatrix(double x, double y, double z)
{
    ZgeMatrix m;
    m.Set(3, 0, x);
    m.Set(3, 1, y);
    m.Set(3, 2, z);
    return m;
}

// The sampling period used by most tests here. Over a one-second span it gives samples at i/30 s
// for i from 0 to 30, which is 31 keys.
ZTime Thirtieth()
{
    ZTime t;
    t.SetSeconds(1.0 / 30.0);
    return t;
}
} // namespace

// A set has one flag per slot and one for the whole set, and they can disagree. Writing an
// identity matrix into slot 11 restores that slot's flag, but the whole-set flag stays false until
// MarkIdentity is called.
TEST(ZFCurveFilterMatrixConverterTest, PivotSetFlags)
{
    ZFCurvePivotSet set;
    EXPECT_TRUE(set.IsAllIdentity());
    set.SetMatrix(11, TranslationMatrix(0, 10, 0).GetConstData());
    EXPECT_FALSE(set.IsIdentity(11));
    EXPECT_FALSE(set.IsAllIdentity());
    set.SetMatrix(11, ZgeMatrix().GetConstData());
    EXPECT_TRUE(set.IsIdentity(11));
    EXPECT_FALSE(set.IsAllIdentity());
    set.MarkIdentity();
    EXPECT_TRUE(set.IsAllIdentity());
    // Indices 13 and -1 are ignored: these matrices are not identity, yet the whole-set flag that
    // MarkIdentity just restored stays true.
    set.SetMatrix(13, TranslationMatrix(1, 2, 3).GetConstData());
    set.SetMatrix(-1, TranslationMatrix(1, 2, 3).GetConstData());
    EXPECT_TRUE(set.IsAllIdentity());
}

// With no matrix set, source and destination are equal and there is nothing to convert, so Apply
// returns false with code 1. A false result does not mean an untouched tree, because key reduction
// still runs.
TEST(ZFCurveFilterMatrixConverterTest, EqualSetsChangeNothingButStillReduce)
{
    NodePtr node = TransformNode();
    for (int i = 0; i < 10; ++i)
        AddKey(Channel(*node, 0, 0), i, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(Channel(*node, 1, 2), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(Channel(*node, 1, 2), 1, 45.0f, KFCURVE_INTERPOLATION_LINEAR);
    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Thirtieth());
    f.SetResampleRotation(false);
    EXPECT_FALSE(f.Apply(*node, true));
    EXPECT_EQ(f.GetLastErrorCode(), 1);
    EXPECT_STREQ(f.GetLastErrorText(), "MatrixConverter, No key were changed by filter.");
    // The constant translation keys went; the rotation keys stayed.
    EXPECT_EQ(Channel(*node, 0, 0).KeyGetCount(), 0);
    // The keyed value 2 moved into the curve's default value, replacing the 0 from TransformNode,
    // so the channel evaluates as before without keys.
    EXPECT_FLOAT_EQ(Channel(*node, 0, 0).GetValue(), 2.0f);
    EXPECT_EQ(Channel(*node, 1, 2).KeyGetCount(), 2);
}

TEST(ZFCurveFilterMatrixConverterTest, Refusals)
{
    ZFCurveFilterMatrixConverter f;
    CurvePtr c = CurveOf({1, 2});
    // A single curve or an array of curves is not a transform tree with T, R and S groups, so both
    // forms refuse with code 2.
    EXPECT_FALSE(f.Apply(*c));
    EXPECT_EQ(f.GetLastErrorCode(), 2);
    EXPECT_STREQ(f.GetLastErrorText(), "MatrixConverter, invalid apply method.");
    ZFCurve* curves[] = {c.get()};
    EXPECT_FALSE(f.Apply(curves, 1));
    EXPECT_EQ(f.GetLastErrorCode(), 2);

    NodePtr node = TransformNode();
    AddKey(Channel(*node, 1, 2), 0, 0.0f);
    AddKey(Channel(*node, 1, 2), 1, 90.0f);
    // Makes source and destination differ, so the next Apply has a conversion to do instead of
    // ending as in the equal-sets test.
    f.SetSourceMatrix(11, TranslationMatrix(0, 10, 0));
    // Period 0 (the constructor's value) would never advance the sampling.
    EXPECT_FALSE(f.Apply(*node, true));
    EXPECT_STREQ(f.GetLastErrorText(), "Bad Period");
    // The refusal comes before any channel is written: the rotation keeps its two keys and the
    // translation gains none.
    EXPECT_EQ(Channel(*node, 1, 2).KeyGetCount(), 2);
    EXPECT_EQ(Channel(*node, 0, 0).KeyGetCount(), 0);

    f.SetPeriod(Thirtieth());
    // Removes S/Y. The period is now valid, so the refusal that follows can only come from the
    // incomplete scaling group.
    node->Get(2)->Delete(1);
    EXPECT_FALSE(f.Apply(*node, true));
    EXPECT_EQ(f.GetLastErrorCode(), 3);
    EXPECT_STREQ(f.GetLastErrorText(), "MatrixConverter, Missing curve.");
}

TEST(ZFCurveFilterMatrixConverterTest, SamplesEveryPeriodAndAtStop)
{
    NodePtr node = TransformNode();
    AddKey(Channel(*node, 0, 0), 0, 0.0f);
    AddKey(Channel(*node, 0, 0), 1, 5.0f);
    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Thirtieth());
    f.SetResampleRotation(false);
    // Without this, channels that stay constant would lose their keys, as in the equal-sets test,
    // and the counts of 31 below would fail.
    f.SetReduceKeys(false);
    f.SetDestinationMatrix(5, TranslationMatrix(0, 0, 0)); // identity: sets stay equal
    f.SetSourceMatrix(7, TranslationMatrix(0, 0, 0));
    f.SetSourceMatrix(0, TranslationMatrix(1, 0, 0));
    EXPECT_TRUE(f.Apply(*node, true));
    const ZFCurve& x = Channel(*node, 0, 0);
    ASSERT_EQ(x.KeyGetCount(), 31);
    // Compared in exact ticks: the last key must sit on the stop time itself, even if thirty
    // rounded periods do not add up to one second.
    EXPECT_EQ(x.KeyGetTime(30).Get(), Sec(1).Get());
    EXPECT_EQ(x.KeyGetTime(1).Get(), Thirtieth().Get());
    // The source's slot 0 adds one unit of translation.
    EXPECT_NEAR(x.KeyGetValue(0), 1.0, 1e-5);
    EXPECT_NEAR(x.KeyGetValue(30), 6.0, 1e-5);
    // The default value goes through the same conversion as the keys: 0 becomes 1.
    EXPECT_NEAR(x.GetValue(), 1.0, 1e-6);
    // The rotation had no keys, yet it is written on the same time grid as the animated
    // translation.
    EXPECT_EQ(Channel(*node, 1, 0).KeyGetCount(), 31);
    EXPECT_NEAR(Channel(*node, 2, 1).KeyGetValue(10), 1.0, 1e-5);
}

TEST(ZFCurveFilterMatrixConverterTest, PivotOffsetMovesTheTranslation)
{
    NodePtr node = TransformNode();
    AddKey(Channel(*node, 1, 2), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(Channel(*node, 1, 2), 1, 180.0f, KFCURVE_INTERPOLATION_LINEAR);
    ZFCurveFilterMatrixConverter f;
    ZTime quarter;
    // Half a second, so the one-second span is sampled at 0, 0.5 and 1 s, where the linear
    // rotation stands at 0, 90 and 180 degrees.
    quarter.SetSeconds(0.5);
    f.SetPeriod(quarter);
    f.SetResampleRotation(false);
    f.SetReduceKeys(false);
    // Starts the flag at false so that the check after Apply shows the converter raised it when
    // the pivot moved the translation.
    f.SetTranslationChanged(false);
    f.SetSourceMatrix(11, TranslationMatrix(0, 10, 0));
    EXPECT_TRUE(f.Apply(*node, true));
    EXPECT_TRUE(f.GetTranslationChanged());
    const ZFCurve& tx = Channel(*node, 0, 0);
    const ZFCurve& ty = Channel(*node, 0, 1);
    const ZFCurve& rz = Channel(*node, 1, 2);
    ASSERT_EQ(tx.KeyGetCount(), 3);
    // About the pivot at (0, 10, 0): the origin goes round it. At 90 degrees it is 10 to the
    // side and 10 up; at 180 degrees 20 up.
    EXPECT_NEAR(tx.KeyGetValue(0), 0.0, 1e-4);
    EXPECT_NEAR(ty.KeyGetValue(0), 0.0, 1e-4);
    // Only the distance is checked; the side depends on the direction of rotation.
    EXPECT_NEAR(std::fabs(tx.KeyGetValue(1)), 10.0, 1e-4);
    EXPECT_NEAR(ty.KeyGetValue(1), 10.0, 1e-4);
    EXPECT_NEAR(tx.KeyGetValue(2), 0.0, 1e-3);
    EXPECT_NEAR(ty.KeyGetValue(2), 20.0, 1e-4);
    EXPECT_NEAR(rz.KeyGetValue(1), 90.0, 1e-4);
    // 180 and -180 degrees are the same orientation, so either sign is accepted.
    EXPECT_NEAR(std::fabs(rz.KeyGetValue(2)), 180.0, 1e-3);
}

TEST(ZFCurveFilterMatrixConverterTest, TranslationKeptWhenTheChainDoesNotMoveIt)
{
    NodePtr node = TransformNode();
    AddKey(Channel(*node, 0, 0), 0, 3.0f);
    AddKey(Channel(*node, 0, 0), 1, 4.0f);
    AddKey(Channel(*node, 2, 0), 0, 1.0f);
    AddKey(Channel(*node, 2, 0), 1, 2.0f);
    // Keeps the address as well as the keys, to show that the curve object was neither replaced
    // nor resampled.
    ZFCurve* before = &Channel(*node, 0, 0);
    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Thirtieth());
    f.SetResampleRotation(false);
    f.SetReduceKeys(false);
    f.SetTranslationChanged(false);
    ZgeMatrix scaling;
    // A pure scaling of x by 2 has no offset, so the translation flag stays false and T/X keeps
    // its 2 keys instead of getting 31.
    scaling.Set(0, 0, 2.0);
    f.SetSourceMatrix(6, scaling);
    EXPECT_TRUE(f.Apply(*node, true));
    EXPECT_EQ(&Channel(*node, 0, 0), before);
    EXPECT_EQ(before->KeyGetCount(), 2);
    // Scaling after the node's own scaling doubles x.
    EXPECT_NEAR(Channel(*node, 2, 0).KeyGetValue(0), 2.0, 1e-5);
    EXPECT_NEAR(Channel(*node, 2, 0).KeyGetValue(30), 4.0, 1e-5);
}

// A mirror on x alone comes back as -1 on all three axes. The matrix diag(-1, 1, 1) equals minus
// identity times a half turn about x, so the rest of the mirror ends up in the rotation.
TEST(ZFCurveFilterMatrixConverterTest, NegativeScalingInTheDestination)
{
    NodePtr node = TransformNode();
    AddKey(Channel(*node, 0, 0), 0, 0.0f);
    AddKey(Channel(*node, 0, 0), 1, 1.0f);
    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Thirtieth());
    f.SetResampleRotation(false);
    f.SetReduceKeys(false);
    ZgeMatrix mirror;
    mirror.Set(0, 0, -1.0);
    f.SetDestinationMatrix(5, mirror);
    EXPECT_TRUE(f.Apply(*node, true));
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(Channel(*node, 2, a).KeyGetValue(0), -1.0, 1e-5) << a;
}

// Without keys there is no time span to sample, so only default values are converted and no keys
// are added. Apply still reports success. The offset of 5 shows on Z, while Y keeps its 2 and the
// scaling its 1.
TEST(ZFCurveFilterMatrixConverterTest, NodeWithoutKeysConvertsDefaults)
{
    NodePtr node = TransformNode();
    Channel(*node, 0, 1).SetValue(2.0f);
    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Thirtieth());
    f.SetSourceMatrix(0, TranslationMatrix(0, 0, 5));
    EXPECT_TRUE(f.Apply(*node, true));
    EXPECT_EQ(Channel(*node, 0, 2).KeyGetCount(), 0);
    EXPECT_NEAR(Channel(*node, 0, 2).GetValue(), 5.0, 1e-6);
    EXPECT_NEAR(Channel(*node, 0, 1).GetValue(), 2.0, 1e-6);
    EXPECT_NEAR(Channel(*node, 2, 0).GetValue(), 1.0, 1e-6);
}
