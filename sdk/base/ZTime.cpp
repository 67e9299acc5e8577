/*
 * Converts between a signed 64-bit tick count and timecode parts, using one table row of tick
 * lengths per time mode. SetTime composes ticks from the parts and GetTime takes them apart again;
 * the component getters go through GetTime, while the total getters divide the ticks directly.
 * Mode 0 stands for the process-wide default mode, and a mode without a row makes a call fail or
 * answer 0. Span tests at the end work on ticks alone.
 */
#include "sdk/base/ZTime.h"

#include "sdk/base/ZTimeModeRules.h"

#include <cmath>

namespace vyxplugins_200602_ZBaselib
{
using namespace ztime_detail;

namespace
{
constexpr int64_t S = ZTime::kTicksPerSecond;

// Each row holds ticks per frame, ticks per field, the rule, frames per timecode second and ticks
// per timecode second; row n serves mode n, so the order must not change. Drop-frame rows carry 0
// in the last column because their arithmetic works from frames instead. In mode 5 the frame
// length is odd, so its field is rounded down, which is allowed as plain modes never compose with
// fields.
constexpr ZTimeModeRule kRules[] = {
    {384884650, 192442325, ETimecodeRule::ePlain, 120, S},                             // 1
    {461861580, 230930790, ETimecodeRule::ePlain, 100, S},                             // 2
    {769769300, 384884650, ETimecodeRule::ePlain, 60, S},                              // 3
    {923723160, 461861580, ETimecodeRule::ePlain, 50, S},                              // 4
    {962211625, 481105812, ETimecodeRule::ePlain, 48, S},                              // 5
    {1539538600, 769769300, ETimecodeRule::eWithFields, 30, S},                        // 6
    {1539538600, 769769300, ETimecodeRule::eDropFrame, 30, 0},                         // 7
    {1541078334, 770539167, ETimecodeRule::eDropFrame, 30, 0},                         // 8
    {1541078334, 770539167, ETimecodeRule::eWithFields, 30, 30 * int64_t{1541078334}}, // 9: non-drop timecode
    {1847446320, 923723160, ETimecodeRule::eWithFields, 25, S},                        // 10
    {1924423250, 962211625, ETimecodeRule::eWholeFrames, 24, S},                       // 11
    {46186158, 23093079, ETimecodeRule::ePlain, 1000, S},                              // 12
    {1926349600, 963174800, ETimecodeRule::eDropFrame, 24, 0},                         // 13
};
constexpr int kModeCount = sizeof(kRules) / sizeof(kRules[0]);

// Composition and decomposition of the non-drop rules share one formula: it equals the
// per-rule formulas because a timecode second is a whole number of frames and, where fields
// are used, a frame is exactly two fields.
constexpr bool CheckRules()
{
    for (const ZTimeModeRule& r : kRules)
    {
        if (r.mRule == ETimecodeRule::eDropFrame)
        {
            if (r.mFrameTicks != 2 * r.mFieldTicks) return false;
            continue;
        }
        if (r.mSecondTicks != r.mFramesPerSecond * r.mFrameTicks) return false;
        if (r.mRule == ETimecodeRule::eWithFields && r.mFrameTicks != 2 * r.mFieldTicks) return false;
    }
    return true;
}
// Stops the build if an edited row breaks the relations that SetTime and GetTime depend on.
static_assert(CheckRules());

// Must stay within 1 to kModeCount, since FindModeRule resolves mode 0 through it.
int gDefaultTimeMode = 6;
int gDefaultTimeFormat = ZTime::kFrameFormat;

// Wrapping 64-bit arithmetic: the value type does not check overflow, and wrapping keeps that
// free of undefined behaviour.
inline int64_t WrapAdd(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t WrapMul(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Floor division by a positive divisor with a non-negative remainder; safe for INT64_MIN.
inline int64_t FloorDiv(int64_t t, int64_t d, int64_t& remainder)
{
    // C++ division truncates towards zero, so a negative remainder is shifted up: -7 by 3 gives -2
    // remainder -1, then -3 remainder 2.
    int64_t q = t / d;
    int64_t r = t % d;
    if (r < 0)
    {
        r += d;
        --q;
    }
    remainder = r;
    return q;
}
} // namespace

namespace ztime_detail
{
const ZTimeModeRule* FindModeRule(int mode)
{
    if (mode == 0) mode = gDefaultTimeMode;
    return mode >= 1 && mode <= kModeCount ? &kRules[mode - 1] : nullptr;
}

// The residual is in hundredths of a frame. Adding 99 rounds a positive result up, so that the
// truncating division in GetTime finds the same number again: in mode 5, residual 50 gives
// 481105813 ticks, which reads back as 50, while 481105812 would read as 49.
int64_t ResidualTicks(int64_t residual, int64_t frameTicks)
{
    return residual != 0 ? WrapAdd(WrapMul(residual, frameTicks), 99) / 100 : 0;
}
} // namespace ztime_detail

ZTime ZTime::operator+(const ZTime& other) const
{
    return WrapAdd(mTicks, other.mTicks);
}
ZTime ZTime::operator-(const ZTime& other) const
{
    return static_cast<int64_t>(static_cast<uint64_t>(mTicks) - static_cast<uint64_t>(other.mTicks));
}
ZTime ZTime::operator*(int64_t factor) const
{
    return WrapMul(mTicks, factor);
}
ZTime ZTime::operator*(const ZTime& other) const
{
    return WrapMul(mTicks, other.mTicks);
}
// Divides the raw tick counts, truncating towards zero, so the result is a ratio held as ticks:
// one second by one mode 6 frame gives 30. Division by zero answers 0.
ZTime ZTime::operator/(const ZTime& other) const
{
    if (other.mTicks == 0) return 0;
    if (other.mTicks == -1)
        return static_cast<int64_t>(0 - static_cast<uint64_t>(mTicks)); // INT64_MIN / -1 wraps
    return mTicks / other.mTicks;
}

double ZTime::GetSeconds() const
{
    return static_cast<double>(mTicks) / static_cast<double>(S);
}

void ZTime::SetSeconds(double seconds)
{
    // The limit 9223372036854775807.0 is rounded to 2^63 as a double, the first value that does
    // not fit, hence >= and not >. NaN is tested first because it fails both comparisons and would
    // reach the cast.
    double ticks = std::trunc(seconds * static_cast<double>(S));
    // Out-of-range doubles do not convert; they become the infinite values.
    if (std::isnan(ticks))
        mTicks = 0;
    else if (ticks >= 9223372036854775807.0)
        mTicks = kInfinite;
    else if (ticks <= -9223372036854775807.0)
        mTicks = kMinusInfinite;
    else
        mTicks = static_cast<int64_t>(ticks);
}

// Parts are not range-checked, and mTicks is left alone when the mode has no row. In the non-drop
// modes excess simply carries over: 0 minutes 90 seconds equals 1 minute 30 seconds.
bool ZTime::SetTime(int hours, int minutes, int seconds, int frames, int field, int mode)
{
    const ZTimeModeRule* rule = FindModeRule(mode);
    if (!rule) return false;
    const int64_t h = hours, m = minutes, s = seconds, f = frames, fld = field;
    if (rule->mRule != ETimecodeRule::eDropFrame)
    {
        int64_t total = WrapAdd(WrapMul(WrapAdd(WrapMul(h, 60), m), 60), s);
        int64_t ticks = WrapAdd(WrapMul(total, rule->mSecondTicks), WrapMul(f, rule->mFrameTicks));
        if (rule->mRule == ETimecodeRule::eWithFields)
            ticks = WrapAdd(ticks, WrapMul(fld, rule->mFieldTicks));
        mTicks = ticks;
        return true;
    }

    // Drop-frame: frame labels 0 and 1 of every minute not divisible by ten are skipped.
    const int64_t n = rule->mFramesPerSecond;
    // Nine of the ten minutes lose two labels each, 18 in all: 17982 frames for n = 30.
    const int64_t block = 600 * n - 18; // frames of ten minutes
    int64_t q;
    if (m % 10 == 0)
        q = WrapAdd(WrapMul(s, n), f);
    else
    {
        // The first minute of a block has all 60 * n frames, the later ones two fewer. With n =
        // 30, 0:01:00 frame 2 is frame 1800; the skipped labels 0 and 1 are clamped to that same
        // frame. From second 1 on, the two missing labels are subtracted, so 0:01:01 frame 0 is
        // frame 1828.
        q = WrapAdd(WrapMul(m % 10 - 1, 60 * n - 2), 60 * n);
        if (s == 0)
            q = WrapAdd(q, f - 2 > 0 ? f - 2 : 0);
        else
            q = WrapAdd(q, WrapAdd(WrapMul(s, n) - 2, f));
    }
    // Whole ten-minute blocks are counted in fields, two per frame, so the field argument can be
    // added directly. 1:20 makes 8 blocks.
    int64_t fields = WrapAdd(WrapMul(WrapMul(WrapAdd(WrapMul(h, 6), m / 10), 2), block), fld);
    mTicks = WrapAdd(WrapMul(q, rule->mFrameTicks), WrapMul(fields, rule->mFieldTicks));
    return true;
}

// The residual comes on top of the field: in mode 6, field 1 with residual 25 is three quarters of
// a frame.
bool ZTime::SetTimeWithResidual(int hours, int minutes, int seconds, int frames, int field, int residual,
                                int mode)
{
    if (!SetTime(hours, minutes, seconds, frames, field, mode)) return false;
    // The rule cannot be null here, as SetTime has just succeeded with the same mode.
    mTicks = WrapAdd(mTicks, ResidualTicks(residual, FindModeRule(mode)->mFrameTicks));
    return true;
}

// Only the hours can be negative; the other parts count forward from that floored hour. In mode 6,
// one tick before zero reads as hour -1, 59:59, frame 29, field 1, residual 99. With an unknown
// mode the outputs are not written.
bool ZTime::GetTime(int64_t& hours, int64_t& minutes, int64_t& seconds, int64_t& frames, int64_t& field,
                    int64_t& residual, int mode) const
{
    const ZTimeModeRule* rule = FindModeRule(mode);
    if (!rule) return false;
    const int64_t F = rule->mFrameTicks;
    const int64_t D = rule->mFieldTicks;
    int64_t left;
    if (rule->mRule != ETimecodeRule::eDropFrame)
    {
        const int64_t sec = rule->mSecondTicks;
        hours = FloorDiv(mTicks, 3600 * sec, left);
        minutes = left / (60 * sec);
        left %= 60 * sec;
        seconds = left / sec;
        left %= sec;
    }
    else
    {
        const int64_t n = rule->mFramesPerSecond;
        const int64_t blockTicks = (600 * n - 18) * F;
        const int64_t dropMinuteTicks = (60 * n - 2) * F;
        const int64_t minuteTicks = 60 * n * F;
        hours = FloorDiv(mTicks, 6 * blockTicks, left);
        int64_t blocks = left / blockTicks;
        left -= blocks * blockTicks;
        // Put back the two skipped labels of each dropping minute passed in this block.
        int64_t dropped = left < 2 * F ? 0 : (left - 2 * F) / dropMinuteTicks;
        // Example with n = 30: frame 1800 gives (1800 - 2) / 1798 = 1 dropping minute, so two
        // labels are added and 1802 reads as 0:01:00 frame 2. Frame 1799 gives 0 and stays 0:00:59
        // frame 29.
        left += dropped * 2 * F;
        minutes = 10 * blocks + left / minuteTicks;
        left %= minuteTicks;
        seconds = left / (n * F);
        left %= n * F;
    }
    frames = left / F;
    left %= F;
    field =
        rule->mRule == ETimecodeRule::eWithFields || rule->mRule == ETimecodeRule::eDropFrame ? left / D : 0;
    left -= field * D;
    // Hundredths of the whole frame, with the field included: halfway through a mode 6 frame gives
    // field 1 and residual 50.
    residual = (left * 100 / F) % 100 + (field * 50) % 100;
    return true;
}

namespace
{
// The order must match the output parameters of GetTime, because GetComponent uses the value as an
// array index.
enum class EComponent
{
    eHour,
    eMinute,
    eSecond,
    eFrame,
    eField,
    eResidual
};

int64_t GetComponent(const ZTime& time, EComponent which, int mode)
{
    int64_t c[6];
    if (!time.GetTime(c[0], c[1], c[2], c[3], c[4], c[5], mode)) return 0;
    return c[static_cast<int>(which)];
}

// Units are real seconds, minutes or hours, and the mode is only checked for having a row. At
// 1:00:00 in mode 9, whose timecode second is longer than a real one, the total is 3603 seconds.
// Totals truncate towards zero where components floor, so at -1 tick the total hour is 0 but the
// hour component is -1.
int64_t GetTotal(const ZTime& time, int64_t unitTicks, int mode)
{
    return FindModeRule(mode) ? time.Get() / unitTicks : 0;
}
} // namespace

int64_t ZTime::GetHour(bool total, int mode) const
{
    return total ? GetTotal(*this, 3600 * S, mode) : GetComponent(*this, EComponent::eHour, mode);
}

int64_t ZTime::GetMinute(bool total, int mode) const
{
    return total ? GetTotal(*this, 60 * S, mode) : GetComponent(*this, EComponent::eMinute, mode);
}

int64_t ZTime::GetSecond(bool total, int mode) const
{
    return total ? GetTotal(*this, S, mode) : GetComponent(*this, EComponent::eSecond, mode);
}

// The total counts actual frames, not labels: 0:01:00 frame 2 in mode 7 answers 1800.
int64_t ZTime::GetFrame(bool total, int mode) const
{
    if (!total) return GetComponent(*this, EComponent::eFrame, mode);
    const ZTimeModeRule* rule = FindModeRule(mode);
    return rule ? mTicks / rule->mFrameTicks : 0;
}

// The total works in every mode with a row, even those whose field component is always 0.
int64_t ZTime::GetField(bool total, int mode) const
{
    if (!total) return GetComponent(*this, EComponent::eField, mode);
    const ZTimeModeRule* rule = FindModeRule(mode);
    return rule ? mTicks / rule->mFieldTicks : 0;
}

int64_t ZTime::GetResidual(int mode) const
{
    return GetComponent(*this, EComponent::eResidual, mode);
}

// Snaps to a frame of the default mode. Without nearest it truncates towards zero, so -1 tick
// becomes 0. With nearest, exactly half a frame rounds away from zero, on either side.
ZTime ZTime::GetFramedTime(bool nearest) const
{
    const ZTimeModeRule* rule = FindModeRule(0);
    if (!rule) return *this;
    const int64_t F = rule->mFrameTicks;
    int64_t frame = mTicks / F * F;
    int64_t rest = mTicks - frame; // same sign as the value
    if (nearest && rest != 0)
    {
        int64_t distance = rest < 0 ? -rest : rest;
        if (2 * distance >= F) return WrapAdd(frame, rest < 0 ? -F : F);
    }
    return frame;
}

int ZTime::GetGlobalTimeMode()
{
    return gDefaultTimeMode;
}

bool ZTime::SetGlobalTimeMode(int mode)
{
    // Mode 0 is refused as well: stored as the default, it would leave mode 0 with no row to
    // resolve to.
    if (mode < 1 || mode > kModeCount) return false;
    if (gDefaultTimeMode != mode) gDefaultTimeMode = mode;
    return true;
}

int ZTime::GetGlobalTimeFormat()
{
    return gDefaultTimeFormat;
}

bool ZTime::SetGlobalTimeFormat(int format)
{
    // An unknown format leaves the current one in place.
    if (format != kTimecodeFormat && format != kFrameFormat) return false;
    if (gDefaultTimeFormat != format) gDefaultTimeFormat = format;
    return true;
}

bool ZTimeSpan::IsInside(ZTime time) const
{
    // The ends are ordered first, so a backward span covers the same times as its forward twin.
    // For 10 to 20 or 20 to 10, 10 is inside and 20 is not; a span with equal ends holds nothing.
    ZTime low = mStart < mStop ? mStart : mStop;
    ZTime high = mStart < mStop ? mStop : mStart;
    return low <= time && time < high;
}

// Spans of different direction have no intersection and give a default span, as do spans lying
// apart. Spans that only touch give an empty span at the shared point: 10 to 20 with 20 to 30
// yields 20 to 20.
ZTimeSpan ZTimeSpan::Intersect(const ZTimeSpan& other) const
{
    if (GetDirection() != other.GetDirection()) return ZTimeSpan();
    if (GetDirection() > 0)
    {
        ZTime start = mStart > other.mStart ? mStart : other.mStart;
        ZTime stop = mStop < other.mStop ? mStop : other.mStop;
        return start > stop ? ZTimeSpan() : ZTimeSpan(start, stop);
    }
    // For backward spans the comparisons are mirrored: 20 to 10 with 30 to 15 yields 20 to 15,
    // keeping the direction.
    ZTime start = mStart < other.mStart ? mStart : other.mStart;
    ZTime stop = mStop > other.mStop ? mStop : other.mStop;
    return stop > start ? ZTimeSpan() : ZTimeSpan(start, stop);
}
} // namespace vyxplugins_200602_ZBaselib
