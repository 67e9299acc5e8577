#pragma once
// Time value of the SDK: a signed 64-bit tick count, 46186158000 ticks per second, with the
// time modes (frame rates and their timecode rules) and the text forms of a time.
#include "sdk/base/ZString.h"

#include <compare>
#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZTime
{
public:
    static constexpr int64_t kTicksPerMillisecond = 46186158;
    static constexpr int64_t kTicksPerSecond = 46186158000;
    static constexpr int64_t kInfinite = INT64_MAX;
    static constexpr int64_t kMinusInfinite = -INT64_MAX;

    // Text formats: timecode, frame count, or the module-wide default format.
    static constexpr int kTimecodeFormat = 0;
    static constexpr int kFrameFormat = 1;
    static constexpr int kDefaultFormat = 2;

    constexpr ZTime() = default;
    constexpr ZTime(int64_t ticks) : mTicks(ticks) {}

    constexpr int64_t Get() const { return mTicks; }
    constexpr void Set(int64_t ticks) { mTicks = ticks; }

    // Plain 64-bit arithmetic: overflow wraps, it is not detected.
    ZTime operator+(const ZTime& other) const;
    ZTime operator-(const ZTime& other) const;
    ZTime operator*(int64_t factor) const; // takes 64-bit factors without narrowing
    ZTime operator*(const ZTime& other) const;
    // Quotient truncated toward zero; a zero divisor gives 0.
    ZTime operator/(const ZTime& other) const;
    ZTime& operator+=(const ZTime& other) { return *this = *this + other; }
    ZTime& operator-=(const ZTime& other) { return *this = *this - other; }
    ZTime operator-() const { return ZTime() - *this; }

    constexpr bool operator==(const ZTime&) const = default;
    constexpr auto operator<=>(const ZTime&) const = default;

    double GetSeconds() const;
    void SetSeconds(double seconds);

    // Composition by the mode's timecode rule (mode 0 = default mode). An invalid mode leaves
    // the value unchanged and answers false.
    bool SetTime(int hours, int minutes, int seconds, int frames, int field = 0, int mode = 0);
    // As SetTime, then adds a residual in hundredths of a frame.
    bool SetTimeWithResidual(int hours, int minutes, int seconds, int frames, int field, int residual,
                             int mode = 0);
    // Decomposition by the mode's rule; false for an invalid mode (outputs left unset).
    // Hours are floored, so a negative time has negative hours and non-negative components.
    bool GetTime(int64_t& hours, int64_t& minutes, int64_t& seconds, int64_t& frames, int64_t& field,
                 int64_t& residual, int mode = 0) const;

    // With total: the whole count of the unit in the value (toward zero). Without: the
    // component of GetTime. An invalid mode answers 0.
    int64_t GetHour(bool total = false, int mode = 0) const;
    int64_t GetMinute(bool total = false, int mode = 0) const;
    int64_t GetSecond(bool total = false, int mode = 0) const;
    int64_t GetFrame(bool total = false, int mode = 0) const;
    int64_t GetField(bool total = false, int mode = 0) const;
    int64_t GetResidual(int mode = 0) const;

    // The time of a whole frame in the default mode: truncated toward zero, or with nearest
    // the closer of that frame and the next one away from zero (the next one on a tie).
    ZTime GetFramedTime(bool nearest = false) const;

    // Text of the value at detail level 1 to 6 in the given format, written into a buffer of
    // the given size. The buffer gets the empty text for an invalid level or mode and when the
    // text would not fit. Answers the buffer.
    const char* GetTimeString(char* buffer, size_t size, int level, int mode = 0,
                              int format = kDefaultFormat) const;
    ZString GetTimeString(int level, int mode = 0, int format = kDefaultFormat) const;
    // Sets the value from a text of 1 to 18 characters; answers false and leaves the value
    // unchanged for a longer, empty or unreadable text or an invalid mode.
    bool ParseText(const char* text, int mode = 0, int format = kDefaultFormat);

    // Lookups in the module-wide time-mode table (see ZTimeModeTable.h).
    static double GetFrameRate(int mode = 0);
    static int GetTimeModeForFrameRate(double rate, double tolerance = 0.01);
    static const char* GetTimeModeName(int mode);
    static const char* GetTimeModeDescription(int mode);
    static int GetTimeModeFromName(const char* name);
    static int GetFileTimeModeCode(int mode);
    static int GetTimeModeFromFileCode(int code);
    static ZString GetTimeModeList(int format);

    // Module-wide default mode (initially 6) and text format (initially 1, frame form). The
    // setters refuse values that would make every later conversion fail.
    static int GetGlobalTimeMode();
    static bool SetGlobalTimeMode(int mode);
    static int GetGlobalTimeFormat();
    static bool SetGlobalTimeFormat(int format);

private:
    int64_t mTicks = 0;
};

// The earlier and the later of two times.
inline ZTime ZTimeEarlier(const ZTime& a, const ZTime& b)
{
    return b < a ? b : a;
}
inline ZTime ZTimeLater(const ZTime& a, const ZTime& b)
{
    return a < b ? b : a;
}

// A start and a stop time; a stop before the start makes the span reversed.
class ZTimeSpan
{
public:
    constexpr ZTimeSpan() = default;
    constexpr ZTimeSpan(ZTime start, ZTime stop) : mStart(start), mStop(stop) {}

    void Set(ZTime start, ZTime stop)
    {
        mStart = start;
        mStop = stop;
    }
    ZTime GetStart() const { return mStart; }
    ZTime GetStop() const { return mStop; }
    int GetDirection() const { return mStop < mStart ? -1 : 1; }
    // Half-open: from the smaller to the larger end, the larger excluded.
    bool IsInside(ZTime time) const;
    // Overlap of two spans of the same direction; (0, 0) when there is none.
    ZTimeSpan Intersect(const ZTimeSpan& other) const;
    bool operator==(const ZTimeSpan&) const = default;

private:
    ZTime mStart;
    ZTime mStop;
};
} // namespace vyxplugins_200602_ZBaselib
