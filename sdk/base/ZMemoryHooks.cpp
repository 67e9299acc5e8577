#include "sdk/base/ZMemoryHooks.h"

#include <cstdlib>

namespace vyxplugins_200602_ZBaselib
{
// Constant-initialised, so the hooks are in force before any dynamic initialiser runs.
ZMallocHandler ZMemoryHooks::mMalloc = &std::malloc;
ZCallocHandler ZMemoryHooks::mCalloc = &std::calloc;
ZReallocHandler ZMemoryHooks::mRealloc = &std::realloc;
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
