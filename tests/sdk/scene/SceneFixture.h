#pragma once
// A manager for each test, destroyed at its end with everything it made.
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

namespace vyxtest
{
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
} // namespace vyxtest
