#pragma once
// Holds the message-log clock at one date and time while it lives, so that log goldens do not
// depend on the day they run; the local clock is back once it goes.
#include "sdk/io/ZMessageLog.h"

namespace vyxtest
{
class FixedLogClock
{
public:
    FixedLogClock(int year, int month, int day, int hour, int minute, int second = 0)
    {
        Now() = vyxplugins_200602_ZBaselib::ZLocalDateTime();
        Now().mYear = year;
        Now().mMonth = month;
        Now().mDay = day;
        Now().mHour = hour;
        Now().mMinute = minute;
        Now().mSecond = second;
        vyxplugins_200602::SetMessageLogClock(&Read);
    }
    ~FixedLogClock() { vyxplugins_200602::SetMessageLogClock(nullptr); }
    FixedLogClock(const FixedLogClock&) = delete;
    FixedLogClock& operator=(const FixedLogClock&) = delete;

private:
    // The clock is a plain function, so the time it answers lives here.
    static vyxplugins_200602_ZBaselib::ZLocalDateTime& Now()
    {
        static vyxplugins_200602_ZBaselib::ZLocalDateTime now;
        return now;
    }
    static void Read(vyxplugins_200602_ZBaselib::ZLocalDateTime& now) { now = Now(); }
};
} // namespace vyxtest
