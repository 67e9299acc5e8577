#pragma once
// A manager and a scene for the scene-building motion tests, with the curve filters' global
// switches put back afterwards.
#include "sdk/fcurve/ZFCurveTangent.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/CharacterClasses.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace motiontest
{
class MotionSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mReducer = vyxplugins_200602_ZFCurve::GetUseConstantKeyReducer();
        mFilter = vyxplugins_200602_ZFCurve::GetRotationFilter();
        mManager = vyxplugins_200602::ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
    }
    void TearDown() override
    {
        mManager->Destroy();
        vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(mReducer);
        vyxplugins_200602_ZFCurve::SetRotationFilter(mFilter);
    }
    // The node of that name (without "Model::") anywhere below the scene root.
    vyxplugins_200602::ZVyxNode* Find(const char* name) const
    {
        return mScene->GetRootNode()->FindChild(name, true);
    }
    // Marker files make marker attributes.
    const vyxtest::CharacterClassesGuard mCharacterClasses;
    vyxplugins_200602::ZVyxSdkManager* mManager = nullptr;
    vyxplugins_200602::ZVyxScene* mScene = nullptr;
    bool mReducer = true;
    int mFilter = 2;
};

// A node's global position at a time of its current take.
inline std::array<double, 3> GlobalPosition(vyxplugins_200602::ZVyxNode* node, vyxplugins_200602_ZBaselib::ZTime time)
{
    const double* m = node->GetGlobalFromCurrentTake(time).GetConstData();
    return {m[12], m[13], m[14]};
}
} // namespace motiontest
