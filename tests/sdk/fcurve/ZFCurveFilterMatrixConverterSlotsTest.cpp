// The matrix converter's destination slots, rotation orders and force flag: composing the new
// values through the destination set gives back the old matrix.
#include "sdk/base/ZgeEuler.h"
#include "sdk/fcurve/ZFCurveFilterMatrixConverter.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <random>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// "T", "R", "S" groups with X, Y, Z curves holding only default values.
NodePtr TrsNode(const double* values)
{
    // values holds nine numbers: translation from index 0, rotation from 3, scaling from 6. The
    // groups are added in that order because Values() reads them back by position, not by name.
    NodePtr node(ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr)));
    const char* const groups[3] = {"T", "R", "S"};
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int g = 0; g < 3; ++g)
    {
        ZFCurveNode* group =
            ZFCurveNode::Create(groups[g], static_cast<ZDataType*>(nullptr), g == 1 ? KFCL_EULER_XYZ : KFCL_ADD);
        for (int a = 0; a < 3; ++a)
        {
            ZFCurveNode* child = ZFCurveNode::Create(axes[a], gDataTypeNumber);
            ZFCurve* curve = ZFCurve::Create();
            curve->SetValue(static_cast<float>(values[g * 3 + a]));
            child->SetFCurve(curve);
            group->Add(child);
        }
        node->Add(group);
    }
    return node;
}

// Reads the curves' default values, not their keys, into the same nine-number layout that TrsNode
// takes.
void Values(ZFCurveNode& node, double* values)
{
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a) values[g * 3 + a] = node.Get(g)->Get(a)->GetFCurve()->GetValue();
}

// Builds the expected matrix without the converter. Row i of the rotation is multiplied by scale i
// and the translation fills elements 12 to 14, so a row vector is scaled first, then rotated, then
// moved. With scales of 2, 1, 1 only the first row doubles.
ZgeMatrix Trs(const double* v, int order = 0)
{
    double r[16], m[16];
    ZgeMatrixSetIdentity(r);
    ZgeRotationOrder(order).EulerToMatrix(r, v + 3);
    ZgeMatrixSetIdentity(m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 4 + j] * v[6 + i];
    for (int j = 0; j < 3; ++j) m[12 + j] = v[j];
    return ZgeMatrix(m);
}

ZTime SlotPeriodThirtieth()
{
    ZTime t;
    t.SetSeconds(1.0 / 30.0);
    return t;
}

// Kind 0 is a translation in row 3, kind 1 a rotation, and other values give a scaling. One draw
// serves all three axes because unequal scales combined with a rotation can need shear, which T, R
// and S values can't hold.
ZgeMatrix SlotMatrix(int kind, std::mt19937& random)
{
    std::uniform_real_distribution<double> angle(-170.0, 170.0), shift(-3.0, 3.0), scale(0.5, 2.0);
    ZgeMatrix m;
    if (kind == 0)
    {
        m.Set(3, 0, shift(random));
        m.Set(3, 1, shift(random));
        m.Set(3, 2, shift(random));
    }
    else if (kind == 1)
        ZgeEulerToMatrix(m.GetData(), angle(random), angle(random), angle(random));
    else
    {
        const double s = scale(random);
        m.Set(0, 0, s);
        m.Set(1, 1, s);
        m.Set(2, 2, s);
    }
    return m;
}

// Takes only the two rotation orders from setup; its matrices and flags are ignored. A new
// converter is made per call, so slot is the one matrix set and no setting carries over from an
// earlier pass.
bool Converted(ZFCurveNode& node, const ZFCurveFilterMatrixConverter& setup, int slot, const ZgeMatrix& m,
               bool intoDestination)
{
    ZFCurveFilterMatrixConverter converter;
    converter.SetPeriod(SlotPeriodThirtieth());
    converter.SetReduceKeys(false);
    converter.SetResampleRotation(false);
    converter.SetSourceRotationOrder(setup.GetSourceRotationOrder());
    converter.SetDestinationRotationOrder(setup.GetDestinationRotationOrder());
    if (intoDestination)
        converter.SetDestinationMatrix(slot, m);
    else
        converter.SetSourceMatrix(slot, m);
    return converter.Apply(node, true);
}
} // namespace

// Slots 0 to 7 of the destination, each with translations, rotations and uniform scalings, over
// random T/R/S (slots 6 and 7 stand after the scaling, where a rotation would need shear). Rotations
// in slots 2 and 3 used to come out doubled, scalings in slots 2 to 5 squared.
TEST(ZFCurveFilterMatrixConverterSlotsTest, DestinationSlotsRoundTrip)
{
    std::mt19937 random(18);
    std::uniform_real_distribution<double> angle(-170.0, 170.0), shift(-5.0, 5.0), scale(0.5, 2.0);
    const ZFCurveFilterMatrixConverter defaults;
    // The innermost condition drops kind 1 for slots 6 and 7, leaving 96 - 8 = 88 samples. The
    // fixed seed makes a failing sample repeatable, and scales between 0.5 and 2 keep the matrices
    // invertible.
    for (int slot = 0; slot < 8; ++slot)
        for (int kind = 0; kind < 3; ++kind)
            for (int sample = 0; sample < 4 && !(slot >= 6 && kind == 1); ++sample)
            {
                SCOPED_TRACE(testing::Message() << "slot " << slot << " kind " << kind << " sample " << sample);
                const double old[9] = {shift(random), shift(random), shift(random), angle(random), angle(random),
                                       angle(random), scale(random), scale(random), scale(random)};
                const ZgeMatrix m = SlotMatrix(kind, random);
                NodePtr node = TrsNode(old);
                ASSERT_TRUE(Converted(*node, defaults, slot, m, true));
                // Compose the new values through the destination set (as a source), take them
                // apart with nothing: the old transform must come back.
                ASSERT_TRUE(Converted(*node, defaults, slot, m, false));
                double back[9];
                Values(*node, back);
                // Matrices are compared instead of the nine values, since different Euler angles
                // can describe one rotation: 180, 180, 180 equals 0, 0, 0. The tolerance leaves
                // room for two passes through float curve values.
                EXPECT_EQ(ZgeMatrixCompare4x4(Trs(old).GetConstData(), Trs(back).GetConstData(), 2e-4), 0);
            }
}

TEST(ZFCurveFilterMatrixConverterSlotsTest, DestinationPreRotationIsUndoneOnce)
{
    // The node turns 90 degrees about X and the destination pre-rotation supplies the same 90, so
    // 0 must remain. Undoing it twice would give -90, and not undoing it would leave 90.
    const double old[9] = {0, 0, 0, 90, 0, 0, 1, 1, 1};
    NodePtr node = TrsNode(old);
    ZgeMatrix pre;
    ZgeEulerToMatrix(pre.GetData(), 90.0, 0.0, 0.0);
    ZFCurveFilterMatrixConverter converter;
    converter.SetPeriod(SlotPeriodThirtieth());
    converter.SetDestinationMatrix(3, pre);
    ASSERT_TRUE(converter.Apply(*node, true));
    double now[9];
    Values(*node, now);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(now[i], 0.0, 1e-4);
}

// Source angles in one order come out in another for the same rotation.
TEST(ZFCurveFilterMatrixConverterSlotsTest, RotationOrdersConvert)
{
    struct Case
    {
        int source, destination;
    };
    const Case cases[] = {{10, 0}, {0, 4}, {6, 8}, {12, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
        // All three angles are non-zero because a rotation about a single axis gives the same
        // matrix in every order and would not show a mix-up.
        const double old[9] = {1, 2, 3, 20, -35, 50, 1, 1, 1};
        NodePtr node = TrsNode(old);
        ZFCurveFilterMatrixConverter converter;
        converter.SetPeriod(SlotPeriodThirtieth());
        converter.SetReduceKeys(false);
        converter.SetSourceRotationOrder(c.source);
        converter.SetDestinationRotationOrder(c.destination);
        // No matrix is set here: differing rotation orders alone must be enough for Apply to run,
        // while equal orders and matrices make it refuse in ForceRunsWithEqualSets.
        ASSERT_TRUE(converter.Apply(*node, true));
        double now[9];
        Values(*node, now);
        EXPECT_EQ(ZgeMatrixCompare4x4(Trs(old, c.source).GetConstData(), Trs(now, c.destination).GetConstData(), 1e-4),
                  0);
    }
}

TEST(ZFCurveFilterMatrixConverterSlotsTest, ForceRunsWithEqualSets)
{
    const double old[9] = {1, 2, 3, 10, 20, 30, 1, 1, 1};
    NodePtr node = TrsNode(old);
    ZFCurveFilterMatrixConverter converter;
    converter.SetPeriod(SlotPeriodThirtieth());
    EXPECT_FALSE(converter.GetForce());
    EXPECT_EQ(converter.GetSourceRotationOrder(), 0);
    EXPECT_EQ(converter.GetDestinationRotationOrder(), 0);
    // With equal source and destination sets there is nothing to convert, so without force Apply
    // returns false and the status holds error code 1.
    EXPECT_FALSE(converter.Apply(*node, true));
    EXPECT_EQ(converter.GetStatus().GetErrorCode(), 1);
    converter.SetForce(true);
    // Forced, the conversion runs although the sets are equal, so the transform must come through
    // it unchanged within the tolerance.
    EXPECT_TRUE(converter.Apply(*node, true));
    double now[9];
    Values(*node, now);
    EXPECT_EQ(ZgeMatrixCompare4x4(Trs(old).GetConstData(), Trs(now).GetConstData(), 1e-4), 0);
    converter.Reset();
    EXPECT_FALSE(converter.GetForce());
}
