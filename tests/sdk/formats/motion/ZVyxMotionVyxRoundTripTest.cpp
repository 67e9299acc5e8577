// A public BVH sample read into a scene, saved as a binary VYX file and read back into a fresh
// scene: the nodes, their hierarchy and every key of the BVH take's T and R curves come through.
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
class BvhThroughVyx : public motiontest::MotionSceneFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        RegisterStandardFormats();
        RegisterMotionFormats();
        MotionSceneFixture::SetUp();
    }
    vyxtest::TempHome mHome;
};

// Compares the node trees below a and b and every key of the take's T and R curves.
void ExpectSameTree(ZVyxNode* a, ZVyxNode* b, const char* take, int& curvesCompared)
{
    ASSERT_STREQ(a->GetName(), b->GetName());
    ASSERT_EQ(a->GetChildCount(), b->GetChildCount()) << a->GetName();
    // The reference node carries no take; every node that does comes back with it.
    const bool animated = a->SetCurrentTakeNode(take);
    if (animated)
    {
        ASSERT_TRUE(b->SetCurrentTakeNode(take)) << b->GetName();
    }
    for (const char* channel : {"T", "R"})
    {
        if (!animated) break;
        ZFCurve* ca[3];
        ZFCurve* cb[3];
        GetTransformCurves(a, channel, ca);
        GetTransformCurves(b, channel, cb);
        for (int axis = 0; axis < 3; ++axis)
        {
            ASSERT_EQ(ca[axis] == nullptr, cb[axis] == nullptr) << a->GetName() << " " << channel << axis;
            if (!ca[axis]) continue;
            const int count = ca[axis]->KeyGetCount();
            ASSERT_EQ(count, cb[axis]->KeyGetCount()) << a->GetName() << " " << channel << axis;
            for (int k = 0; k < count; ++k)
            {
                ASSERT_EQ(ca[axis]->KeyGetTime(k), cb[axis]->KeyGetTime(k))
                    << a->GetName() << " " << channel << axis << " key " << k;
                ASSERT_EQ(ca[axis]->KeyGetValue(k), cb[axis]->KeyGetValue(k))
                    << a->GetName() << " " << channel << axis << " key " << k;
            }
            ++curvesCompared;
        }
    }
    for (int i = 0; i < a->GetChildCount(); ++i)
    {
        ExpectSameTree(a->GetChild(i), b->GetChild(i), take, curvesCompared);
        if (::testing::Test::HasFatalFailure()) return;
    }
}
} // namespace

TEST_P(BvhThroughVyx, CurvesComeBackKeyForKey)
{
    MOTIONTEST_SKIP_WITHOUT(motiontest::SamplePath(GetParam()));
    ZVyxImporter importer(mManager);
    ASSERT_TRUE(importer.Initialize(motiontest::SamplePath(GetParam()).c_str()));
    ASSERT_TRUE(importer.Import(mScene)) << importer.GetStatusText();
    const std::string take = mScene->GetCurrentTakeName();
    ASSERT_FALSE(take.empty());

    const std::string vyx = mHome.Path() + "/sample.vyx";
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(vyx.c_str()));
    exporter.SetFileFormatBinary(true);
    ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();

    ZVyxScene* back = mManager->CreateScene();
    ZVyxImporter reader(mManager);
    ASSERT_TRUE(reader.Initialize(vyx.c_str()));
    ASSERT_TRUE(reader.Import(back)) << reader.GetStatusText();
    EXPECT_EQ(take, back->GetCurrentTakeName());

    ZVyxNode* root = mScene->GetRootNode();
    ZVyxNode* rootBack = back->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), rootBack->GetChildCount());
    ASSERT_GT(root->GetChildCount(), 0);
    int curves = 0;
    for (int i = 0; i < root->GetChildCount(); ++i)
        ExpectSameTree(root->GetChild(i), rootBack->GetChild(i), take.c_str(), curves);
    EXPECT_GT(curves, 6);
}

INSTANTIATE_TEST_SUITE_P(Samples, BvhThroughVyx,
                         ::testing::Values("bvh/20tab_test_freebvh_ZYX.bvh", "bvh/20tab_test_mocapbank_ZXY.bvh",
                                           "bvh/bvh11_cmu_131_01_mixed.bvh"));

// A scene holding an HTR import's rest pose (entries without nodes) saves and reads back. The
// VYX 6 writer's pose hook writes nothing yet, so the pose itself is not compared.
TEST_F(BvhThroughVyx, HtrSceneWithRestPoseSaves)
{
    const std::string htr = mHome.Path() + "/walk.htr";
    motiontest::SpillText(htr, "[Header]\nFileType htr\nDataType HTRS\nNumSegments 2\nNumFrames 1\n"
                               "DataFrameRate 30\n[SegmentNames&Hierarchy]\nHip GLOBAL\nLeg Hip\n"
                               "[BasePosition]\nHip 10 20 30 0 0 0 100\nLeg 0 -50 0 90 0 0 400\n"
                               "[Hip]\n1 0 0 0 0 0 0 1\n[Leg]\n1 0 0 0 0 0 0 1\n[EndOfFile]\n");
    ZVyxImporter importer(mManager);
    ASSERT_TRUE(importer.Initialize(htr.c_str()));
    ASSERT_TRUE(importer.Import(mScene)) << importer.GetStatusText();
    ASSERT_EQ(mScene->GetPoseCount(), 1);

    const std::string vyx = mHome.Path() + "/walk.vyx";
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(vyx.c_str()));
    exporter.SetFileFormatBinary(true);
    ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
    ZVyxScene* back = mManager->CreateScene();
    ZVyxImporter reader(mManager);
    ASSERT_TRUE(reader.Initialize(vyx.c_str()));
    ASSERT_TRUE(reader.Import(back)) << reader.GetStatusText();
    EXPECT_NE(back->GetRootNode()->FindChild("Leg", true), nullptr);
}
