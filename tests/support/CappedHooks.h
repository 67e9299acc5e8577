#pragma once
// Installs allocator hooks that refuse every request above a limit and pass the others on to
// the hooks that were in force, for the lifetime of the object. Tests of hostile counts run
// under it, so that a regressed check fails the test instead of exhausting the machine; a
// limit of 0 refuses everything (a test arms it to make one allocation fail). One at a time:
// they do not nest.
#include "sdk/base/ZMemoryHooks.h"

#include <cstddef>

namespace vyxtest
{
struct CappedHooks
{
    static inline size_t sLimit = 0;
    static inline int sRefused = 0;
    static inline vyxplugins_200602_ZBaselib::ZAllocatorRecord sBelow{};

    vyxplugins_200602_ZBaselib::ZAllocatorRecord mOld{};
    size_t mOldLimit = 0;

    explicit CappedHooks(size_t limit)
    {
        using namespace vyxplugins_200602_ZBaselib;
        mOld = {nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                ZMemoryHooks::mFree};
        mOldLimit = sLimit;
        sBelow = mOld;
        sLimit = limit;
        sRefused = 0;
        ZAllocatorRecord rec{nullptr, &Malloc, &Calloc, &Realloc, &Free};
        ZInstallAllocator(&rec);
    }
    ~CappedHooks()
    {
        vyxplugins_200602_ZBaselib::ZInstallAllocator(&mOld);
        sLimit = mOldLimit;
    }
    CappedHooks(const CappedHooks&) = delete;
    CappedHooks& operator=(const CappedHooks&) = delete;

    static void SetLimit(size_t limit) { sLimit = limit; }
    // Requests refused since the hooks went in.
    static int Refused() { return sRefused; }

    static bool Refuse(size_t n)
    {
        if (n <= sLimit) return false;
        ++sRefused;
        return true;
    }
    static void* Malloc(size_t n) { return Refuse(n) ? nullptr : sBelow.mMalloc(n); }
    static void* Calloc(size_t c, size_t n)
    {
        // A product that overflows is as large as it gets.
        const size_t total = n && c > static_cast<size_t>(-1) / n ? static_cast<size_t>(-1) : c * n;
        return Refuse(total) ? nullptr : sBelow.mCalloc(c, n);
    }
    static void* Realloc(void* p, size_t n) { return Refuse(n) ? nullptr : sBelow.mRealloc(p, n); }
    static void Free(void* p) { sBelow.mFree(p); }
};
} // namespace vyxtest
