#pragma once
// A fixture that restores the module-wide default time mode and format a test changes.
#include "sdk/base/ZTime.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vyxtest
{
// Ticks per second.
inline constexpr int64_t S = 46186158000;

class TimeGlobals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mMode = vyxplugins_200602_ZBaselib::ZTime::GetGlobalTimeMode();
        mFormat = vyxplugins_200602_ZBaselib::ZTime::GetGlobalTimeFormat();
    }
    void TearDown() override
    {
        vyxplugins_200602_ZBaselib::ZTime::SetGlobalTimeMode(mMode);
        vyxplugins_200602_ZBaselib::ZTime::SetGlobalTimeFormat(mFormat);
    }
    int mMode = 0;
    int mFormat = 0;
};
} // namespace vyxtest
