// Quaternion interpolation of rotation nodes, Euler offsets, multi-channel key operations and
// the layer merge.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeQuaternion.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/object/ZDataType.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vyxplugins_200602_ZFCurve;
using namespace vyxplugins_200602_ZBaselib;
using namespace fctest;

namespace
{
// Gives back a node the caller must delete. CreateMissingCurves runs before the return because
// KeyTriple and the tests dereference Get(i)->GetFCurve() without a null check.
ZFCurveNode* MakeNode(const char* type)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName(type), type);
    node->CreateMissingCurves();
    return node;
}

// Puts one key on each of the first three channels at the same time, v[i] going to channel i. The
// values are narrowed to float on the way in, so tests that read them back compare with a
// tolerance rather than exactly.
void KeyTriple(ZFCurveNode* node, double seconds, const double* v, int interpolation)
{
    for (int i = 0; i < 3; ++i)
        AddKey(*node->Get(i)->GetFCurve(), seconds, static_cast<float>(v[i]), interpolation);
}

// Takes angles in degrees and no rotation order, so a test that sets an order on its node has to
// build its matrices through ZgeRotationOrder instead.
void MatrixOf(double* m, const double* euler)
{
    ZgeMatrixSetIdentity(m);
    ZgeEulerToMatrix(m, euler);
}

// Four-component dot product. Its sign tells whether two quaternions lie in the same half of the
// sphere, which the blend below needs to know before it mixes them.
double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}
} // namespace

// One rotation node with two linear keys, a at 0 s and b at 1 s, and quaternion interpolation
// switched on. Because the keys are one second apart, a time in seconds is also the blend weight
// between them.
class RotationInterpolation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = MakeNode("Lcl Rotation");
        KeyTriple(node, 0, a, KFCURVE_INTERPOLATION_LINEAR);
        KeyTriple(node, 1, b, KFCURVE_INTERPOLATION_LINEAR);
        node->SetQuaternionInterpolation(true);
    }
    void TearDown() override { delete node; }

    ZFCurveNode* node = nullptr;
    double a[3] = {10, 20, 30};
    double b[3] = {80, -40, 120};
};

TEST_F(RotationInterpolation, AtAKeyGivesTheChannelValues)
{
    double v[3];
    // The return value points just past the last value written, so three channels give v + 3.
    EXPECT_EQ(node->EvaluateLayered(v, Sec(1), nullptr, false), v + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], b[i], 1e-4);
    node->EvaluateLayered(v, Sec(0), nullptr, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], a[i], 1e-4);
}

TEST_F(RotationInterpolation, BetweenLinearKeysBlendsQuaternions)
{
    // The samples are deliberately uneven around the middle: a blend with its weights swapped
    // would still pass at 0.5 but not at 0.25 or 0.8.
    for (double u : {0.25, 0.5, 0.8})
    {
        SCOPED_TRACE(u);
        double v[3];
        node->EvaluateLayered(v, Sec(u), nullptr, false);
        // Independently: blend the two key orientations as quaternions.
        double ma[16], mb[16], qa[4], qb[4], q[4], expected[16], got[16];
        MatrixOf(ma, a);
        MatrixOf(mb, b);
        // The expected orientation is built from the key angles alone, without asking the node, so
        // that an error in the node's evaluation cannot cancel itself out.
        ZgeMatrixToQuaternion(qa, ma);
        ZgeMatrixToQuaternion(qb, mb);
        // A quaternion and its negative stand for the same orientation, but blending towards the
        // wrong one takes the long way round. A negative dot product means they are on opposite
        // sides, so one of them is negated.
        if (Dot(qa, qb) < 0)
            for (double& c : qb)
                c = -c;
        // A component-by-component weighted sum, not a spherical interpolation. At u = 0.25 it is
        // three quarters of qa plus one quarter of qb.
        for (int j = 0; j < 4; ++j)
            q[j] = (1 - u) * qa[j] + u * qb[j];
        ZgeMatrixSetIdentity(expected);
        ZgeQuaternionToMatrix(expected, q);
        MatrixOf(got, v);
        // Orientations are compared as matrices, since different Euler triples can describe the
        // same rotation. A result of 0 means the two agree within the tolerance.
        EXPECT_EQ(ZgeMatrixCompare(expected, got, 1e-5), 0);
        // The channels one by one give another orientation.
        double each[3];
        node->EvaluateChannels(each, Sec(u));
        MatrixOf(got, each);
        // The counter-check: if the flag were ignored, the layered result would equal the separate
        // channels and this would fail. The tolerance is wider than above, so the difference must
        // be a real one and not rounding.
        EXPECT_NE(ZgeMatrixCompare(expected, got, 1e-3), 0);
    }
}

// With the flag off the result is plain linear interpolation per angle. At 0.25 s that is 10 +
// 0.25 * 70 = 27.5 for x, 20 - 0.25 * 60 = 5 for y and 30 + 0.25 * 90 = 52.5 for z.
TEST_F(RotationInterpolation, WithTheFlagOffEachChannelIsEvaluatedAlone)
{
    node->SetQuaternionInterpolation(false);
    double v[3];
    node->EvaluateLayered(v, Sec(0.25), nullptr, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], a[i] + 0.25 * (b[i] - a[i]), 1e-4);
}

TEST_F(RotationInterpolation, CubicKeysStayOnThePathAndAreSmooth)
{
    // A node of its own, because the fixture's node already carries linear keys at 0 and 1 s.
    ZFCurveNode* cubic = MakeNode("Lcl Rotation");
    const double keys[3][3] = {{0, 0, 0}, {90, 0, 0}, {90, 90, 0}};
    for (int k = 0; k < 3; ++k)
        KeyTriple(cubic, k, keys[k], KFCURVE_INTERPOLATION_CUBIC);
    cubic->SetQuaternionInterpolation(true);
    double v[3], w[3];
    cubic->EvaluateLayered(v, Sec(1), nullptr, false);
    EXPECT_NEAR(v[0], 90, 1e-3);
    // Neighbouring samples stay close: no jump within the segment.
    cubic->EvaluateLayered(v, Sec(1.49), nullptr, false);
    cubic->EvaluateLayered(w, Sec(1.51), nullptr, false);
    double mv[16], mw[16];
    MatrixOf(mv, v);
    MatrixOf(mw, w);
    EXPECT_EQ(ZgeMatrixCompare(mv, mw, 0.05), 0);
    delete cubic;
}

// The offsets are whole turns to add to the triple so that it lands nearest the reference; they
// are not the resulting angles. For x, 10 + 360 = 370 meets the first reference and 10 - 360 =
// -350 the second. Each angle is treated separately, so y can need two turns, 0 + 720, while x
// needs one back.
TEST(ZFCurveNodeRotation, ClosestEulerOffsets)
{
    ZFCurveNode* node = MakeNode("Lcl Rotation");
    double offsets[3];
    const double triple[3] = {10, 0, 0}, reference[3] = {370, 0, 0};
    EXPECT_FALSE(node->ClosestEulerOffsets(offsets, triple, reference));
    EXPECT_DOUBLE_EQ(offsets[0], 360);
    EXPECT_DOUBLE_EQ(offsets[1], 0);
    EXPECT_DOUBLE_EQ(offsets[2], 0);
    const double back[3] = {-350, 720, 0};
    node->ClosestEulerOffsets(offsets, triple, back);
    EXPECT_DOUBLE_EQ(offsets[0], -360);
    EXPECT_DOUBLE_EQ(offsets[1], 720);
    delete node;
}

// From 170 to -170 is a step of 340 degrees as written but only 20 degrees as a turn. The second
// key is therefore stored as -170 + 360 = 190, which keeps linear interpolation on the short way.
TEST(ZFCurveNodeRotation, AppendKeyValuesUnrollsAgainstThePreviousKey)
{
    ZFCurveNode* node = MakeNode("Lcl Rotation");
    const double first[3] = {170, 0, 0}, second[3] = {-170, 0, 0};
    node->AppendKeyValues(Sec(0), first, true);
    node->AppendKeyValues(Sec(1), second, true);
    EXPECT_NEAR(node->Get(0)->GetFCurve()->KeyGetValue(1), 190.0, 1e-4);
    // Both searches leave out a key exactly at the time asked about if there is another one
    // further on. At the first key the previous time is that key's own time, and at the last key
    // the next time is too.
    EXPECT_EQ(node->GetPreviousKeyTime(Sec(1)), Sec(0));
    EXPECT_EQ(node->GetPreviousKeyTime(Sec(0)), Sec(0));
    EXPECT_EQ(node->GetNextKeyTime(Sec(0)), Sec(1));
    EXPECT_EQ(node->GetNextKeyTime(Sec(0.5)), Sec(1));
    EXPECT_EQ(node->GetNextKeyTime(Sec(1)), Sec(1));
    delete node;
}

TEST(ZFCurveNodeRotation, CountAndRemoveKeysAtTime)
{
    ZFCurveNode* node = MakeNode("Lcl Translation");
    AddKey(*node->Get(0)->GetFCurve(), 1, 5.0f);
    AddKey(*node->Get(1)->GetFCurve(), 1, 50.0f);
    AddKey(*node->Get(2)->GetFCurve(), 2, 5.0f);
    // X and Y both have a key at 1 s, yet the count without a channel mask is 1. It takes the mask
    // on the next lines to have both counted.
    EXPECT_EQ(node->CountKeysAtTime(Sec(1), nullptr, nullptr, 0, -1e9, 1e9), 1);
    const char xy[3] = {1, 1, 0};
    EXPECT_EQ(node->CountKeysAtTime(Sec(1), nullptr, xy, 0, -1e9, 1e9), 2);
    // The last two arguments are a value range. The Y key of 50 falls outside 0 to 10, so only the
    // X key of 5 is left.
    EXPECT_EQ(node->CountKeysAtTime(Sec(1), nullptr, xy, 0, 0, 10), 1);
    EXPECT_EQ(node->CountKeysAtTime(Sec(3), nullptr, xy, 0, -1e9, 1e9), 0);
    // Nothing lies at 1.5 s, and the false result reports that no key was removed.
    EXPECT_FALSE(node->RemoveKeysAtTime(Sec(1.5)));
    EXPECT_TRUE(node->RemoveKeysAtTime(Sec(1), xy));
    // The Z key at 2 s is the one left: it has another time and its channel is not in the mask.
    EXPECT_EQ(node->KeyGetCount(), 1);
    delete node;
}

TEST(ZFCurveNodeRotation, EulerBetweenDirections)
{
    // The points have different distances from the origin a, 2 for x and 3 for y, so the result
    // must depend on direction alone and not on length.
    const double a[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, minusX[3] = {-1, 0, 0};
    double e[3];
    EulerBetweenDirections(e, a, x, x);
    EXPECT_DOUBLE_EQ(e[0] + e[1] + e[2], 0);
    EulerBetweenDirections(e, a, x, minusX);
    EXPECT_DOUBLE_EQ(e[0], 180);
    EulerBetweenDirections(e, a, x, y);
    // The rotation takes the x axis onto the y axis.
    double m[16], image[3];
    MatrixOf(m, e);
    const double unitX[3] = {1, 0, 0};
    // The angles are checked by what they do to a vector instead of by their values, as more than
    // one triple can carry x onto y.
    ZgeMatrixRotateVector(image, m, unitX);
    EXPECT_NEAR(image[0], 0, 1e-9);
    EXPECT_NEAR(image[1], 1, 1e-9);
    EXPECT_NEAR(image[2], 0, 1e-9);
}

// A translation node with three cubic keys per channel and one layer on top. SetUp records the
// layered total before any merge, and the tests compare the merged curves against that record. Y
// is flat, which gives a channel where every total is the same.
class LayerMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = MakeNode("Lcl Translation");
        const double keys[3][3] = {{0, 5, -1}, {3, 5, 2}, {1, 5, 0}};
        for (int k = 0; k < 3; ++k)
            KeyTriple(node, k * 0.5, keys[k], KFCURVE_INTERPOLATION_CUBIC);
        ZFCurveNode* layer = node->CreateLayer(1);
        // The default applies to the layer's channels that have no keys, Y and Z here. At 0 s the
        // totals are 0 + 1 = 1 for x, 5 + 1 = 6 for y and -1 + 1 = 0 for z.
        const double plusOne[3] = {1, 1, 1};
        layer->SetDefaultValues(plusOne);
        // The layer also moves in x.
        AddKey(*layer->Get(0)->GetFCurve(), 0, 1.0f, KFCURVE_INTERPOLATION_LINEAR);
        AddKey(*layer->Get(0)->GetFCurve(), 1, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
        // This must run before the merge, which changes the base curves and may remove the layer.
        // ExpectBaseIsSum steps through the same tick times, so expected[s] always belongs to
        // sample s; change the step or the count in both places together.
        for (int s = 0; s <= 30; ++s)
        {
            double v[3];
            node->EvaluateLayered(v, TicksTime(s * 1539538600LL), nullptr, false);
            expected.push_back({v[0], v[1], v[2]});
        }
    }
    void TearDown() override { delete node; }

    // Evaluates layer 0 by itself. EvaluateLayered would add the layer a second time in the test
    // that keeps it after the merge.
    void ExpectBaseIsSum()
    {
        for (int s = 0; s <= 30; ++s)
        {
            SCOPED_TRACE(s);
            double v[3];
            node->EvaluateLayer(v, TicksTime(s * 1539538600LL), 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(v[i], expected[s][i], 1e-4);
        }
    }

    ZFCurveNode* node = nullptr;
    std::vector<std::vector<double>> expected;
};

TEST_F(LayerMerge, BaseCurvesBecomeTheSums)
{
    ZFCurve* oldX = node->Get(0)->GetFCurve();
    // The tag is set only to be found again afterwards: the merge replaces the 3 keys by 31
    // samples, and the curve's other properties have to survive that.
    oldX->SetTag(42);
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, KFCURVENODE_MERGE_REPLACE_TARGET, Sec(0), Sec(1),
                                         GetLayerMergePeriod(), nullptr, nullptr, true));
    EXPECT_EQ(node->Get(0)->GetFCurve()->KeyGetCount(), 31);
    EXPECT_EQ(node->Get(0)->GetFCurve()->GetTag(), 42);
    ExpectBaseIsSum();
    // Without the remove flag the layer stays in place, although its share is now also contained
    // in the base curves.
    EXPECT_NE(node->GetNextLayer(), nullptr);
}

// With the layer gone, the base alone has to give the total that both gave before.
TEST_F(LayerMerge, RemovingTheLayersKeepsTheTotal)
{
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0,
                                         KFCURVENODE_MERGE_REPLACE_TARGET | KFCURVENODE_MERGE_REMOVE_LAYERS,
                                         Sec(0), Sec(1), GetLayerMergePeriod(), nullptr, nullptr, true));
    EXPECT_EQ(node->GetNextLayer(), nullptr);
    ExpectBaseIsSum();
}

// With no flags and a result node, the merge writes to the result and leaves the source with its 3
// keys. Y is the channel counted, so a flat channel gets a key per sample too.
TEST_F(LayerMerge, IntoAResultNodeLeavesTheSourceAlone)
{
    ZFCurveNode* result = node->Clone(false, false, true, -1);
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, 0, Sec(0), Sec(1), GetLayerMergePeriod(), result,
                                         nullptr, true));
    EXPECT_EQ(result->Get(1)->GetFCurve()->KeyGetCount(), 31);
    EXPECT_EQ(node->Get(1)->GetFCurve()->KeyGetCount(), 3);
    double v[3];
    // Sample 7 is any inner sample; its tick time must be built with the same step as in SetUp to
    // match expected[7].
    result->EvaluateChannels(v, TicksTime(7 * 1539538600LL));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], expected[7][i], 1e-4);
    delete result;
}

// With a period of zero the sampling would never move on from the start time. The call has to be
// refused before it touches the base curve, which the unchanged count of 3 keys shows.
TEST_F(LayerMerge, RefusesAPeriodThatDoesNotAdvance)
{
    EXPECT_FALSE(ZFCurveNode::MergeLayers(node, nullptr, 0, KFCURVENODE_MERGE_REPLACE_TARGET, Sec(0), Sec(1),
                                          ZTime(0), nullptr, nullptr, true));
    EXPECT_EQ(node->Get(0)->GetFCurve()->KeyGetCount(), 3);
}

// Z runs from 160 to 200 and so crosses 180, where angles taken back from an orientation may jump
// to the other side, 200 becoming -160. The layer adds a turn in x, so the merge has to combine
// rotations. The merged keys must stay continuous and still give the orientations from before.
TEST(ZFCurveNodeRotation, MergeOfRotationLayersUnrollsAndKeepsTheOrientation)
{
    ZFCurveNode* node = MakeNode("Lcl Rotation");
    node->SetRotationOrder(4);
    const double k0[3] = {0, 0, 160}, k1[3] = {0, 0, 200};
    KeyTriple(node, 0, k0, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(node, 1, k1, KFCURVE_INTERPOLATION_LINEAR);
    const double layer[3] = {20, 0, 0};
    node->CreateLayer(1)->SetDefaultValues(layer);
    // Recorded before the merge, because the merge removes the layer this total depends on.
    std::vector<std::vector<double>> expected;
    for (int s = 0; s <= 30; ++s)
    {
        double v[3];
        node->EvaluateLayered(v, TicksTime(s * 1539538600LL), nullptr, false);
        expected.push_back({v[0], v[1], v[2]});
    }
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0,
                                         KFCURVENODE_MERGE_REPLACE_TARGET | KFCURVENODE_MERGE_REMOVE_LAYERS,
                                         Sec(0), Sec(1), GetLayerMergePeriod(), nullptr, nullptr, true));
    const ZFCurve* z = node->Get(2)->GetFCurve();
    // The turn of 40 degrees over 30 steps changes by little more than one degree per key, whereas
    // a wrap would show as a step of nearly 360. The limit of 10 lies well between the two.
    for (int k = 1; k < z->KeyGetCount(); ++k)
        EXPECT_LT(std::fabs(z->KeyGetValue(k) - z->KeyGetValue(k - 1)), 10.0) << k;
    // The same order as the node's. Angles mean a different orientation under another order, so
    // MatrixOf cannot be used here.
    ZgeRotationOrder order(4);
    for (int s = 0; s <= 30; ++s)
    {
        SCOPED_TRACE(s);
        double v[3], m1[16], m2[16];
        node->EvaluateLayered(v, TicksTime(s * 1539538600LL), nullptr, false);
        ZgeMatrixSetIdentity(m1);
        ZgeMatrixSetIdentity(m2);
        order.EulerToMatrix(m1, v);
        // The triples themselves may differ after the merge, so only the matrices made from them
        // are compared.
        order.EulerToMatrix(m2, expected[s].data());
        EXPECT_EQ(ZgeMatrixCompare(m1, m2, 1e-4), 0);
    }
    delete node;
}

TEST(ZFCurveNodeRotation, ReplaceSpanOfRotationsKeepsTheTurnsContinuous)
{
    // The target turns past 360 degrees; the source holds the same angles modulo 360.
    ZFCurveNode* target = MakeNode("Lcl Rotation");
    ZFCurveNode* source = MakeNode("Lcl Rotation");
    const double t0[3] = {350, 0, 0}, t1[3] = {370, 0, 0}, t2[3] = {390, 0, 0}, t3[3] = {410, 0, 0};
    KeyTriple(target, 0, t0, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(target, 1, t1, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(target, 2, t2, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(target, 3, t3, KFCURVE_INTERPOLATION_LINEAR);
    const double s1[3] = {12, 0, 0}, s2[3] = {28, 0, 0};
    KeyTriple(source, 1, s1, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(source, 2, s2, KFCURVE_INTERPOLATION_LINEAR);
    // Replaces the target's keys from 1 to 2 s by those of the source. The source's 12 and 28 each
    // need one full turn added to continue from the target's 350 at 0 s.
    target->ReplaceSpan(source, Sec(1), Sec(2));
    const ZFCurve* x = target->Get(0)->GetFCurve();
    // The pasted keys are brought to the target's turn: 372 and 388, not 12 and 28.
    double v[3];
    target->EvaluateChannels(v, Sec(1));
    EXPECT_NEAR(v[0], 372, 1e-3);
    target->EvaluateChannels(v, Sec(2));
    EXPECT_NEAR(v[0], 388, 1e-3);
    // The key at 3 s lies outside the span and keeps its value, which also shows that the added
    // turn was not carried on to the keys behind it.
    EXPECT_NEAR(x->KeyGetValue(x->KeyGetCount() - 1), 410, 1e-3);
    delete source;
    delete target;
}

// Without rotations there is nothing to unroll, and the source's values arrive as they are. The
// middle key has a different value in each channel, so channels mixed up in the copy would be
// noticed.
TEST(ZFCurveNodeRotation, ReplaceSpanOfPlainChannelsCopiesTheKeys)
{
    ZFCurveNode* target = MakeNode("Lcl Translation");
    ZFCurveNode* source = MakeNode("Lcl Translation");
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1}, c[3] = {5, 6, 7};
    KeyTriple(target, 0, a, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(target, 3, a, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(source, 1, b, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(source, 1.5, c, KFCURVE_INTERPOLATION_LINEAR);
    KeyTriple(source, 2, b, KFCURVE_INTERPOLATION_LINEAR);
    target->ReplaceSpan(source, Sec(1), Sec(2));
    double v[3];
    target->EvaluateChannels(v, Sec(1.5));
    EXPECT_NEAR(v[0], 5, 1e-4);
    EXPECT_NEAR(v[1], 6, 1e-4);
    EXPECT_NEAR(v[2], 7, 1e-4);
    // The target's own key behind the span is still there with its old value.
    target->EvaluateChannels(v, Sec(3));
    EXPECT_NEAR(v[2], 0, 1e-4);
    delete source;
    delete target;
}

TEST(ZFCurveNodeRotation, MergeOptionsSampleConstantCurvesAtTheirKeys)
{
    // A node of this kind holds its curve itself, so the keys go to GetFCurve() directly and not
    // to a child's curve.
    ZFCurveNode* node = ZFCurveNode::Create("Visibility", "Visibility");
    node->SetLayerType(KFCL_ADD);
    node->CreateMissingCurves();
    // Plain constant keys (no next-value bit).
    AddKey(*node->GetFCurve(), 0, 1.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
    AddKey(*node->GetFCurve(), 0.5, 0.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
    AddKey(*node->GetFCurve(), 2, 1.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
    ZFCurveNode* layer = node->CreateLayer(1);
    // A single key holds its value at all times, so the layer adds 2 before 1 s as well as after
    // it. The key still matters as a time: it puts a sample at 1 s that the base has no key for.
    AddKey(*layer->GetFCurve(), 1, 2.0f, KFCURVE_INTERPOLATION_CONSTANT, 0);
    ZFCurveNodeRefineOptions options;
    options.mEnabled = true;
    ASSERT_TRUE(ZFCurveNode::MergeLayers(
        node, nullptr, 0, KFCURVENODE_MERGE_REPLACE_TARGET | KFCURVENODE_MERGE_REMOVE_LAYERS, Sec(0), Sec(2),
        GetLayerMergePeriod(), nullptr, nullptr, true, &options));
    const ZFCurve* c = node->GetFCurve();
    ASSERT_EQ(c->KeyGetCount(), 4) << "one key per source key time, no period samples";
    const double times[] = {0, 0.5, 1, 2};
    // Base plus layer at each key time: 1 + 2 = 3, 0 + 2 = 2, 0 + 2 = 2 and 1 + 2 = 3.
    const float values[] = {3, 2, 2, 3};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(c->KeyGetTime(k), Sec(times[k])) << k;
        EXPECT_FLOAT_EQ(c->KeyGetValue(k), values[k]) << k;
        EXPECT_EQ(c->KeyGetInterpolation(k), KFCURVE_INTERPOLATION_CONSTANT);
    }
    // Between the keys at 0.5 and 1 s the held value must come back, as the curve is stepped and
    // does not ramp.
    double v = 0;
    node->EvaluateLayered(&v, Sec(0.75), nullptr, false);
    EXPECT_NEAR(v, 2.0, 1e-6);
    delete node;
}

// Linear curves keep their period samples and get the source's key times in addition. With samples
// a third of a second apart, the peak of 5 at 0.25 s would fall between two of them and be lost.
TEST(ZFCurveNodeRotation, MergeOptionsAlsoSampleAtKeyTimes)
{
    ZFCurveNode* node = ZFCurveNode::Create("Weight", "Weight");
    node->SetLayerType(KFCL_ADD);
    node->CreateMissingCurves();
    AddKey(*node->GetFCurve(), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*node->GetFCurve(), 0.25, 5.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*node->GetFCurve(), 1, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    node->CreateLayer(1);
    ZFCurveNodeRefineOptions options;
    options.mEnabled = true;
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, KFCURVENODE_MERGE_REPLACE_TARGET, Sec(0), Sec(1),
                                         ZTime(ZTime::kTicksPerSecond / 3), nullptr, nullptr, true,
                                         &options));
    const ZFCurve* c = node->GetFCurve();
    // Period samples at 0, 1/3, 2/3, 1 and the key at 1/4.
    ASSERT_EQ(c->KeyGetCount(), 5);
    EXPECT_EQ(c->KeyGetTime(1), Sec(0.25));
    EXPECT_FLOAT_EQ(c->KeyGetValue(1), 5.0f);
    delete node;
}

// The optional fit and refinement passes of the merge, into a result node so that the layered
// source stays as the reference.
class MergeRefinement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // X rises to a peak and falls back; Y and Z stay flat. The merge samples at 0, 1 and 2 s
        // and at the key times, so its keys are at 0, 0.7, 1 and 2 s.
        node = MakeNode("Lcl Translation");
        const double k0[3] = {0, 2, 3}, k1[3] = {10, 2, 3}, k2[3] = {0, 2, 3};
        KeyTriple(node, 0, k0, KFCURVE_INTERPOLATION_LINEAR);
        KeyTriple(node, 0.7, k1, KFCURVE_INTERPOLATION_LINEAR);
        KeyTriple(node, 2, k2, KFCURVE_INTERPOLATION_LINEAR);
        // The layer is constant, so it moves the total without changing its slope: x runs 1, 11,
        // 1, while Y stays at 3 and Z at 4.
        const double add[3] = {1, 1, 1};
        node->CreateLayer(1)->SetDefaultValues(add);
        result = node->Clone(false, false, true, -1);
        options.mEnabled = true;
    }
    void TearDown() override
    {
        delete result;
        delete node;
    }
    // Samples from 0 to 2 s with a period of one second and writes to result. A failed ASSERT_TRUE
    // ends only this helper, not the test that called it.
    void Merge()
    {
        ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, 0, Sec(0), Sec(2), Sec(1), result, nullptr,
                                             true, &options));
    }
    // The reference value: one channel of the source with its layer, evaluated afresh. It stays
    // valid after Merge() because the merge does not write to node.
    double Layered(int channel, ZTime t)
    {
        double v[3];
        node->EvaluateLayered(v, t, nullptr, false);
        return v[channel];
    }
    const ZFCurve* Curve(int channel) { return result->Get(channel)->GetFCurve(); }

    ZFCurveNode* node = nullptr;
    ZFCurveNode* result = nullptr;
    ZFCurveNodeRefineOptions options;
};

TEST_F(MergeRefinement, FittedTangentsFollowTheLayeredSlopes)
{
    // Refinement is switched off so that no keys are added and the four sampled ones can be
    // checked by index.
    options.mRefineSegments = false;
    Merge();
    const ZFCurve* x = Curve(0);
    ASSERT_EQ(x->KeyGetCount(), 4);
    // The slopes are measured over the same step the fit uses. Another step would give another
    // difference quotient wherever the step reaches across a bend.
    const ZTime step = options.mTangentFitStep;
    const double seconds = step.GetSeconds();
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const ZTime t = x->KeyGetTime(k);
        EXPECT_NEAR(x->KeyGetValue(k), Layered(0, t), 1e-4);
        // The first key has no segment on its left and the last one has none on its right, so
        // those slopes are not checked.
        if (k > 0)
        {
            EXPECT_NEAR(x->KeyGetLeftDerivative(k), (Layered(0, t) - Layered(0, t - step)) / seconds,
                        options.mTangentFitTolerance);
        }
        if (k < 3)
        {
            EXPECT_NEAR(x->KeyGetRightDerivative(k), (Layered(0, t + step) - Layered(0, t)) / seconds,
                        options.mTangentFitTolerance);
        }
    }
    // The peak at 0.7 s rises at 10/0.7 per second and falls at 10/1.3: a smooth key cannot
    // follow, the fitted one is broken with those slopes.
    EXPECT_EQ(x->KeyGetTime(1), Sec(0.7));
    EXPECT_EQ(x->KeyGetTangentMode(1), KFCURVE_TANGEANT_BREAK);
    // About 14.29 per second going up and -7.69 going down.
    EXPECT_NEAR(x->KeyGetLeftDerivative(1), 10.0 / 0.7, 1e-3);
    EXPECT_NEAR(x->KeyGetRightDerivative(1), -10.0 / 1.3, 1e-3);
    // Flat channels already match: their keys keep the mode the samples got.
    EXPECT_EQ(Curve(1)->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
}

// The fit is not switched off here, yet the peak key keeps its automatic tangent, where the test
// above finds a broken one. The option makes the merge hand out the curves as sampled.
TEST_F(MergeRefinement, TheSampledCurvesCanBeKeptInstead)
{
    options.mUseSampledCurves = true;
    Merge();
    const ZFCurve* x = Curve(0);
    ASSERT_EQ(x->KeyGetCount(), 4);
    EXPECT_EQ(x->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
}

TEST_F(MergeRefinement, SegmentsAreSplitWhereTheyStrayFromTheLayeredValue)
{
    // Without fitted tangents the smooth keys miss the straight lines, which gives the refinement
    // something to split.
    options.mFitTangents = false;
    Merge();
    const ZFCurve* x = Curve(0);
    // Smooth keys overshoot the straight stretches of the layered value.
    ASSERT_GT(x->KeyGetCount(), 4);
    // Segments no longer than this are left out of the check, since they are too short to be split
    // further.
    const ZTime finest(ZTime::kTicksPerSecond / 120);
    for (int k = 0; k < x->KeyGetCount(); ++k)
    {
        SCOPED_TRACE(k);
        const ZTime t = x->KeyGetTime(k);
        EXPECT_NEAR(x->KeyGetValue(k), Layered(0, t), 1e-3);
        if (k == 0) continue;
        // Every segment left long enough to split is close to the layered value at its middle.
        const ZTime a = x->KeyGetTime(k - 1);
        // Halving the difference in ticks gives a whole tick; an odd length rounds towards the
        // earlier key.
        const ZTime middle(a.Get() + (t.Get() - a.Get()) / 2);
        if (middle - a > finest)
        {
            EXPECT_LE(std::fabs(x->Evaluate(middle) - Layered(0, middle)), options.mRefineTolerance);
        }
    }
}

// Only X strays from the layered value. Refined together, Y and Z receive a key wherever X does;
// refined alone, they keep the four sampled keys.
TEST_F(MergeRefinement, ChannelsAreRefinedTogetherOrAlone)
{
    struct Case
    {
        bool together;
        bool flatChannelsGainKeys;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.together);
        // Each case starts from a fresh copy, so that keys from the case before cannot affect the
        // counts. TearDown deletes the last one.
        delete result;
        result = node->Clone(false, false, true, -1);
        options.mFitTangents = false;
        options.mRefineAllChannels = c.together;
        Merge();
        const int xKeys = Curve(0)->KeyGetCount();
        ASSERT_GT(xKeys, 4);
        for (int channel = 1; channel < 3; ++channel)
        {
            EXPECT_EQ(Curve(channel)->KeyGetCount(), c.flatChannelsGainKeys ? xKeys : 4);
            // The base value plus the layer's 1: for channel 1 that is 2 + 1 = 3, for channel 2 it
            // is 3 + 1 = 4. Keys added to a flat channel must not move it.
            for (int k = 0; k < Curve(channel)->KeyGetCount(); ++k)
                EXPECT_NEAR(Curve(channel)->KeyGetValue(k), 2.0 + channel - 1 + 1, 1e-4);
        }
    }
}

TEST_F(MergeRefinement, OddOptionsStayBoundedAndKeepTheKeysOnTheLayeredValue)
{
    struct Case
    {
        int subdivisions;
        double tolerance;
        // Held as raw ticks so that zero and negative steps can be written in the table.
        int64_t fitStepTicks;
        // A lower bound only. 4 is the number of sampled keys without a split, and 5 means that at
        // least one split took place.
        int minimumKeys;
    };
    // No inner points; a tolerance every point fails (splits down to the finest step, 1/120 s,
    // so at least 2 s * 60 keys); a fit step that is not positive.
    const Case cases[] = {{0, 0.25, ZTime::kTicksPerSecond / 120, 4},
                          {2, -1.0, ZTime::kTicksPerSecond / 120, 120},
                          {3, 0.25, 0, 5},
                          {2, 0.25, -5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subdivisions);
        SCOPED_TRACE(c.tolerance);
        delete result;
        result = node->Clone(false, false, true, -1);
        // The options object is shared by the cases, so each case sets all three fields and
        // nothing is left over from the one before.
        options.mSubdivisions = c.subdivisions;
        options.mRefineTolerance = c.tolerance;
        options.mTangentFitStep = ZTime(c.fitStepTicks);
        Merge();
        const ZFCurve* x = Curve(0);
        EXPECT_GE(x->KeyGetCount(), c.minimumKeys);
        // Two seconds at 120 steps each, plus the key at the end: 241 at most. This is what keeps
        // the tolerance of -1, which no error can satisfy, from splitting without end.
        EXPECT_LE(x->KeyGetCount(), 2 * 120 + 1);
        for (int k = 0; k < x->KeyGetCount(); ++k)
            EXPECT_NEAR(x->KeyGetValue(k), Layered(0, x->KeyGetTime(k)), 1e-3) << k;
    }
}

// The options set in SetUp play no part because their address is not passed. The samples then fall
// at 0, 1 and 2 s, and the peak at 0.7 s gets no key.
TEST_F(MergeRefinement, WithoutOptionsThereIsNoRefinement)
{
    ASSERT_TRUE(ZFCurveNode::MergeLayers(node, nullptr, 0, 0, Sec(0), Sec(2), Sec(1), result, nullptr, true));
    // Period samples only (no key times), smooth keys.
    EXPECT_EQ(Curve(0)->KeyGetCount(), 3);
    EXPECT_EQ(Curve(0)->KeyGetTangentMode(1), KFCURVE_TANGEANT_AUTO);
}
