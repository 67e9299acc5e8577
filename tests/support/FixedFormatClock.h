#pragma once
// Holds the VYX container's clock at one stamp while it lives, so that written files do not
// depend on the day they are made; the settings it found are back once it goes.
#include "sdk/io/ZVyxFormat.h"

#include <cstring>

namespace vyxtest
{
class FixedFormatClock
{
public:
    // Year, month, day, hour, minute, second, millisecond.
    static constexpr int kStamp[7] = {2026, 12, 14, 13, 5, 28, 456};

    FixedFormatClock() : mSaved(vyxplugins_200602::ZVyxGetFormatSettings())
    {
        vyxplugins_200602::ZVyxFormatSettings fixed = mSaved;
        fixed.mClock = &Read;
        vyxplugins_200602::ZVyxSetFormatSettings(fixed);
    }
    ~FixedFormatClock() { vyxplugins_200602::ZVyxSetFormatSettings(mSaved); }
    FixedFormatClock(const FixedFormatClock&) = delete;
    FixedFormatClock& operator=(const FixedFormatClock&) = delete;

    static void Read(int stamp[7]) { std::memcpy(stamp, kStamp, sizeof kStamp); }

private:
    vyxplugins_200602::ZVyxFormatSettings mSaved;
};
} // namespace vyxtest
