/*
 * Forwards C calls to the current allocator hooks, adding an overflow check for counted
 * allocations.
 */
#include "sdk/base/ZMemoryHooksC.h"

#include "sdk/base/ZMemoryHooks.h"

#include <cstdint>

using namespace vyxplugins_200602_ZBaselib;

extern "C" void* ZMallocC(size_t size) { return ZMalloc(size); }

extern "C" void* ZCallocC(size_t count, size_t size)
{
    // A size of 0 must not reach the division.
    if (size && count > SIZE_MAX / size) return nullptr;
    return ZCalloc(count, size);
}

extern "C" void* ZReallocC(void* block, size_t size) { return ZRealloc(block, size); }

extern "C" void ZFreeC(void* block) { ZFree(block); }
