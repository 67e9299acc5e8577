/*
 * Lets a test count the allocations made through the library's hooks and see the requested sizes
 * in call order. The hooks are plain function pointers without an object, so the tallies are
 * static and construction clears them.
 */
#pragma once
// Installs counting allocator hooks for the lifetime of the object and restores the old ones.
#include "sdk/base/ZMemoryHooks.h"

#include <cstdlib>
#include <vector>

namespace vyxtest
{
struct CountingHooks
{
    static inline int sMallocs = 0, sCallocs = 0, sReallocs = 0, sFrees = 0;
    static inline std::vector<size_t> sSizes;

    vyxplugins_200602_ZBaselib::ZAllocatorRecord mOld{};

    CountingHooks()
    {
        using namespace vyxplugins_200602_ZBaselib;
        // The hooks in force must be saved before the install below replaces them, or the
        // destructor could not put them back.
        mOld = {nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                ZMemoryHooks::mFree};
        Reset();
        ZAllocatorRecord rec{nullptr, &Malloc, &Calloc, &Realloc, &Free};
        ZInstallAllocator(&rec);
    }
    ~CountingHooks() { vyxplugins_200602_ZBaselib::ZInstallAllocator(&mOld); }
    CountingHooks(const CountingHooks&) = delete;
    CountingHooks& operator=(const CountingHooks&) = delete;

    static void Reset()
    {
        sMallocs = sCallocs = sReallocs = sFrees = 0;
        sSizes.clear();
    }
    // Counts requests, including ones that failed, and leaves frees out.
    static int Allocations() { return sMallocs + sCallocs + sReallocs; }

    static void* Malloc(size_t n)
    {
        ++sMallocs;
        sSizes.push_back(n);
        return std::malloc(n);
    }
    static void* Calloc(size_t c, size_t n)
    {
        ++sCallocs;
        // Logs total bytes: 4 elements of 16 are entered as 64.
        sSizes.push_back(c * n);
        return std::calloc(c, n);
    }
    static void* Realloc(void* p, size_t n)
    {
        ++sReallocs;
        sSizes.push_back(n);
        return std::realloc(p, n);
    }
    static void Free(void* p)
    {
        ++sFrees;
        std::free(p);
    }
};
} // namespace vyxtest
