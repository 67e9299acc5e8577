// Curve filters at the checks that choose what they change: the rotation curves of a
// rotation-only pivot and the unroll filter's precision test.
#include "sdk/fcurve/ZFCurveFilterMatrixConverter.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

using namespace filtertest;
using namespace vyxplugins_200602_ZBaselib;

TEST(ZFCurveFilterChecksTest, RotationOnlyPivotReplacesTheRotationCurves)
{
    // "T", "R" and "S" shaped by their data types, the scaling at 1, Rz keyed from 0 to 10.
    NodePtr node(ZFCurveNode::Create("Transform", static_cast<ZDataType*>(nullptr)));
    ZFCurve* curves[3][3] = {};
    const char* const groups[3][2] = {{"T", "Lcl Translation"}, {"R", "Lcl Rotation"}, {"S", "Lcl Scaling"}};
    for (int g = 0; g < 3; ++g)
    {
        ZFCurveNode* group = ZFCurveNode::CreateForDataType(ZDataType::FindByName(groups[g][1]), groups[g][0]);
        ASSERT_NE(group, nullptr);
        node->Add(group);
        for (int a = 0; a < 3; ++a)
        {
            curves[g][a] = group->FindOrCreate(a == 0 ? "X" : (a == 1 ? "Y" : "Z"), true)->GetFCurve();
            curves[g][a]->SetValue(g == 2 ? 1.0f : 0.0f);
        }
    }
    AddKey(*curves[1][2], 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*curves[1][2], 1, 10.0f, KFCURVE_INTERPOLATION_LINEAR);

    ZFCurveFilterMatrixConverter f;
    f.SetPeriod(Sec(0.5));
    f.SetResampleRotation(false);
    f.SetReduceKeys(false);
    f.SetTranslationChanged(false);
    ZgeMatrix preRotation; // 90 degrees about z, in the pre-rotation slot
    preRotation.Set(0, 0, 0.0);
    preRotation.Set(0, 1, 1.0);
    preRotation.Set(1, 0, -1.0);
    preRotation.Set(1, 1, 0.0);
    f.SetSourceMatrix(3, preRotation);
    ASSERT_TRUE(f.Apply(*node, true));
    EXPECT_FALSE(f.GetTranslationChanged());

    // The translation curves stay as they were; the rotation turns by the pivot's 90 degrees.
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(node->FindByPath("T")->Get(a)->GetFCurve(), curves[0][a]) << a;
    const ZFCurve& rz = *node->FindByPath("R")->Get(2)->GetFCurve();
    ASSERT_EQ(rz.KeyGetCount(), 3);
    EXPECT_NEAR(rz.KeyGetValue(0), 90.0, 1e-4);
    EXPECT_NEAR(rz.KeyGetValue(1), 95.0, 1e-4);
    EXPECT_NEAR(rz.KeyGetValue(2), 100.0, 1e-4);
    EXPECT_NEAR(node->FindByPath("R")->Get(0)->GetFCurve()->KeyGetValue(2), 0.0, 1e-4);
}

TEST(ZFCurveFilterChecksTest, PrecisionTestKeepsTheReferenceOnSmallChanges)
{
    // Single-axis steps change the orientation by exactly their size: ratio 1. A precision above
    // that keeps the reference at zero, so every key is measured against zero.
    struct Case
    {
        bool test;
        double precision;
        std::vector<double> expected;
    } cases[] = {
        {false, 2.0, {170, 190, 210}},
        {true, 2.0, {170, -170, -150}},
        {true, 0.5, {170, 190, 210}},
    };
    for (const Case& c : cases)
    {
        NodePtr node = RotationNode();
        int second = 0;
        for (double x : {170.0, -170.0, -150.0})
        {
            for (int a = 0; a < 3; ++a)
                AddKey(Axis(*node, a), second, a == 0 ? static_cast<float>(x) : 0.0f,
                       KFCURVE_INTERPOLATION_LINEAR);
            ++second;
        }
        ZFCurveFilterUnroll f;
        f.SetPrecisionTest(c.test);
        f.SetPrecision(c.precision);
        EXPECT_TRUE(f.Apply(*node, true));
        EXPECT_EQ(Values(Axis(*node, 0)), c.expected) << c.test << " " << c.precision;
        EXPECT_EQ(Values(Axis(*node, 1)), (std::vector<double>{0, 0, 0}));
    }
}
