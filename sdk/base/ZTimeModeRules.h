#pragma once
// Internal to the time code: the arithmetic of each time mode.
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
namespace ztime_detail
{
enum class ETimecodeRule
{
    ePlain,      // frames counted within a second; no fields
    eWithFields, // half-frame fields
    eWholeFrames,
    eDropFrame
};

struct ZTimeModeRule
{
    int64_t mFrameTicks;
    int64_t mFieldTicks;
    ETimecodeRule mRule;
    int64_t mFramesPerSecond; // timecode frames per second (30 for the 29.97 modes)
    int64_t mSecondTicks;     // ticks of one timecode second; drop-frame modes do not use it
};

// The rule of a mode after resolving 0 to the default mode; null for an invalid mode.
const ZTimeModeRule* FindModeRule(int mode);

// Ticks of a residual in hundredths of a frame, rounded up by 99/100 of a tick step.
int64_t ResidualTicks(int64_t residual, int64_t frameTicks);
} // namespace ztime_detail
} // namespace vyxplugins_200602_ZBaselib
