#include "platform/SystemInfo.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>
#include <unistd.h>

namespace vyxplatform
{
bool GetComputerNameA(char* buffer, DWORD* size)
{
    if (!buffer || !size) return false;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return false;
    DWORD len = static_cast<DWORD>(std::strlen(name));
    if (len + 1 > *size)
    {
        *size = len + 1;
        return false;
    }
    std::memcpy(buffer, name, len + 1);
    *size = len;
    return true;
}

bool GetOsVersionNumbers(int* major, int* minor)
{
    utsname u;
    if (uname(&u) != 0) return false;
    char* end = nullptr;
    long ma = std::strtol(u.release, &end, 10);
    long mi = (end && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
    if (major) *major = static_cast<int>(ma);
    if (minor) *minor = static_cast<int>(mi);
    return true;
}

int GetProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

bool SetLocalTime(const SYSTEMTIME*)
{
    return false;
}
} // namespace vyxplatform
