#pragma once
// The SDK's critical section: a std::mutex whose guard skips locking while the process has a
// single thread. Nothing else can be inside then, and only the current thread could start
// another one, which it does not do while holding the section.
#include <mutex>
#include <sys/single_threaded.h>

namespace vyxplugins_200602_ZBaselib
{
class ZCriticalSection
{
public:
    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::mutex mMutex;
};

class ZCriticalSectionGuard
{
public:
    explicit ZCriticalSectionGuard(ZCriticalSection& section)
        : mSection(__libc_single_threaded ? nullptr : &section)
    {
        if (mSection) mSection->Enter();
    }
    ~ZCriticalSectionGuard()
    {
        if (mSection) mSection->Leave();
    }
    ZCriticalSectionGuard(const ZCriticalSectionGuard&) = delete;
    ZCriticalSectionGuard& operator=(const ZCriticalSectionGuard&) = delete;

private:
    ZCriticalSection* mSection;
};
} // namespace vyxplugins_200602_ZBaselib
