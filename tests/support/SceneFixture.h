#pragma once
// A manager for each test, destroyed at its end with everything it made.
#include "sdk/base/ZTime.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

namespace vyxtest
{
inline vyxplugins_200602_ZBaselib::ZTime Seconds(double seconds)
{
    vyxplugins_200602_ZBaselib::ZTime t;
    t.SetSeconds(seconds);
    return t;
}

// A cubic key with automatic tangents.
inline void AddKey(vyxplugins_200602_ZFCurve::ZFCurve* curve, double seconds, float value)
{
    vyxplugins_200602_ZFCurve::ZFCurveKey key;
    key.Set(Seconds(seconds), value);
    curve->KeyAdd(Seconds(seconds), key);
}

class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override { mManager = vyxplugins_200602::ZVyxSdkManager::Create(); }
    void TearDown() override
    {
        if (mManager) mManager->Destroy();
    }
    vyxplugins_200602::ZVyxSdkManager* mManager = nullptr;
};

// A manager with one scene made.
class OneSceneFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        ASSERT_NE(mScene, nullptr);
    }
    vyxplugins_200602::ZVyxScene* mScene = nullptr;
};
} // namespace vyxtest
