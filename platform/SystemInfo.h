#pragma once
// System information stand-ins built on the POSIX calls.
#include "platform/Registry.h"

#include <cstdint>

namespace vyxplatform
{
using WORD = uint16_t;

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The host name. size is in/out: buffer size in; the length without terminator out on
// success, the size needed (terminator included) with ERROR_BUFFER_OVERFLOW on failure.
bool GetComputerNameA(char* buffer, DWORD* size);
// Major and minor number of the running kernel's release ("6.1.0-..." gives 6 and 1).
bool GetOsVersionNumbers(int* major, int* minor);
// Processors online, at least 1.
int GetProcessorCount();
// The local date and time.
void GetLocalTime(SYSTEMTIME* time);
// Changing the computer's clock is no business of this library: always false, nothing changed.
bool SetLocalTime(const SYSTEMTIME* time);
} // namespace vyxplatform
