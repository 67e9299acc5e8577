// A camera keeps the animatable values its caller set before it was attached to a node: the
// default take's channels take them, and both VYX writers and readers carry them through.
#include "SceneFiles.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
class CameraAttach : public vyxtest::SceneFixture
{
protected:
    vyxtest::TempHome mHome;
};

struct CameraValueRow
{
    const char* name; // the node's, the property's and the channel's
    void (ZVyxCamera::*set)(double);
    double (ZVyxCamera::*get)() const;
    double value;
};

// 33.3 is no float: the property keeps its double while the curve holds the float.
const CameraValueRow kCameraValueRows[] = {
    {"FieldOfView", &ZVyxCamera::SetFieldOfView, &ZVyxCamera::GetDefaultFieldOfView, 60.0},
    {"FieldOfViewX", &ZVyxCamera::SetFieldOfViewX, &ZVyxCamera::GetDefaultFieldOfViewX, 33.3},
    {"FocalLength", &ZVyxCamera::SetDefaultFocalLength, &ZVyxCamera::GetDefaultFocalLength, 50.0},
    {"OpticalCenterY", &ZVyxCamera::SetDefaultOpticalCenterY, &ZVyxCamera::GetDefaultOpticalCenterY, 0.25},
    {"Roll", &ZVyxCamera::SetDefaultRoll, &ZVyxCamera::GetDefaultRoll, 12.5},
    {"TurnTable", &ZVyxCamera::SetDefaultTurnTable, &ZVyxCamera::GetDefaultTurnTable, -7.0},
};

ZFCurve* ChannelCurve(ZVyxNode* node, const char* name)
{
    ZFCurveNode* channel = node->GetDefaultTakeNode()->GetCurveNode()->FindByPath(name);
    return channel ? channel->GetFCurve() : nullptr;
}
} // namespace

TEST_F(CameraAttach, ValuesSetBeforeAttachingSurviveItAndTheFiles)
{
    ZVyxScene* scene = mManager->CreateScene();
    for (const CameraValueRow& row : kCameraValueRows)
    {
        SCOPED_TRACE(row.name);
        ZVyxCamera* camera = mManager->CreateCamera();
        (camera->*row.set)(row.value);
        ZVyxNode* node = mManager->CreateNode(row.name);
        ASSERT_TRUE(scene->GetRootNode()->AddChild(node));
        node->SetNodeAttribute(camera);
        EXPECT_EQ((camera->*row.get)(), row.value);
        EXPECT_EQ(camera->GetProperties()->FindProperty(row.name)->GetValueAsDouble(), row.value);
        ZFCurve* curve = ChannelCurve(node, row.name);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetValue(), static_cast<float>(row.value));
    }
    // A camera whose values were left alone still takes the channel defaults.
    ZVyxNode* plain = mManager->CreateNode("Plain");
    ASSERT_TRUE(scene->GetRootNode()->AddChild(plain));
    plain->SetNodeAttribute(mManager->CreateCamera());
    EXPECT_EQ(plain->GetCamera()->GetDefaultFieldOfView(), static_cast<double>(static_cast<float>(25.115)));
    EXPECT_EQ(plain->GetCamera()->GetDefaultFieldOfViewX(), 40.0);

    ZStreamOptionsVyx options;
    for (const bool legacy : {false, true})
    {
        const std::string path = mHome.Path() + (legacy ? "/cameras5.vyx" : "/cameras6.vyx");
        if (!legacy)
        {
            ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, scene, path, ZVyxWriterVyx6::eBinary));
        }
        ZVyxScene* back = legacy ? vyxtest::ThroughVyx5(mManager, scene, path, ZVyxWriterVyx::eAscii)
                                 : vyxtest::ReadSceneFile(mManager, path, options);
        for (const CameraValueRow& row : kCameraValueRows)
        {
            SCOPED_TRACE(std::string(legacy ? "VYX 5 " : "VYX 6 ") + row.name);
            ZVyxNode* node = back->GetRootNode()->FindChild(row.name, false);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->GetCamera(), nullptr);
            // A VYX 5 file's default take brings the channels' floats back over the values.
            const double got = (node->GetCamera()->*row.get)();
            if (legacy)
                EXPECT_EQ(static_cast<float>(got), static_cast<float>(row.value));
            else
                EXPECT_EQ(got, row.value);
        }
    }
}
