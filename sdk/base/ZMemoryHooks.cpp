#include "sdk/base/ZMemoryHooks.h"

#include <cstdint>
#include <cstdlib>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// The default hooks are the C library's own. Big blocks are not advised onto huge pages: where
// the kernel compacts memory on such a request, a fresh huge page under memory pressure costs
// up to some 40 times as much to touch as the same bytes in small pages.
void* DefaultMalloc(size_t size) { return std::malloc(size); }
void* DefaultCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* DefaultRealloc(void* ptr, size_t size) { return std::realloc(ptr, size); }
} // namespace

// Constant-initialised, so the hooks are in force before any dynamic initialiser runs.
ZMallocHandler ZMemoryHooks::mMalloc = &DefaultMalloc;
ZCallocHandler ZMemoryHooks::mCalloc = &DefaultCalloc;
ZReallocHandler ZMemoryHooks::mRealloc = &DefaultRealloc;
ZFreeHandler ZMemoryHooks::mFree = &std::free;

void ZSetMallocHandler(ZMallocHandler handler) { ZMemoryHooks::mMalloc = handler; }
void ZSetCallocHandler(ZCallocHandler handler) { ZMemoryHooks::mCalloc = handler; }
void ZSetReallocHandler(ZReallocHandler handler) { ZMemoryHooks::mRealloc = handler; }
void ZSetFreeHandler(ZFreeHandler handler) { ZMemoryHooks::mFree = handler; }

bool ZInstallAllocator(const ZAllocatorRecord* record)
{
    if (!record || !record->mMalloc || !record->mCalloc || !record->mRealloc || !record->mFree)
        return false;
    ZSetMallocHandler(record->mMalloc);
    ZSetCallocHandler(record->mCalloc);
    ZSetReallocHandler(record->mRealloc);
    ZSetFreeHandler(record->mFree);
    return true;
}
} // namespace vyxplugins_200602_ZBaselib
