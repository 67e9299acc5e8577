#pragma once
// Live and peak bytes of the SDK's allocations, counted through its memory hooks while a
// PeakHooks object lives: what a read held at once, for benchmarks that weigh it by the file.
#include "sdk/base/ZMemoryHooks.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>

namespace benchpeak
{
// Live and peak bytes of the SDK's allocations while installed.
struct PeakHooks
{
    static inline int64_t sLive = 0, sPeak = 0;
    vyxplugins_200602_ZBaselib::ZAllocatorRecord mOld{};

    PeakHooks()
    {
        using namespace vyxplugins_200602_ZBaselib;
        mOld = {nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                ZMemoryHooks::mFree};
        sLive = sPeak = 0;
        ZAllocatorRecord rec{nullptr, &Malloc, &Calloc, &Realloc, &Free};
        ZInstallAllocator(&rec);
    }
    ~PeakHooks() { vyxplugins_200602_ZBaselib::ZInstallAllocator(&mOld); }
    PeakHooks(const PeakHooks&) = delete;
    PeakHooks& operator=(const PeakHooks&) = delete;

    static void Count(void* p, int64_t sign)
    {
        if (!p) return;
        sLive += sign * static_cast<int64_t>(malloc_usable_size(p));
        if (sLive > sPeak) sPeak = sLive;
    }
    static void* Malloc(size_t n)
    {
        void* p = std::malloc(n);
        Count(p, 1);
        return p;
    }
    static void* Calloc(size_t c, size_t n)
    {
        void* p = std::calloc(c, n);
        Count(p, 1);
        return p;
    }
    static void* Realloc(void* p, size_t n)
    {
        Count(p, -1);
        void* q = std::realloc(p, n);
        Count(q ? q : p, 1);
        return q;
    }
    static void Free(void* p)
    {
        Count(p, -1);
        std::free(p);
    }
};
} // namespace benchpeak
