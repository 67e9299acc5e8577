#include "sdk/base/ZMemoryHooks.h"

#include <cstdint>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Large blocks (key slabs, whole files, token tables) are asked to use huge pages where the
// kernel offers them on request: touching fresh memory a 4 KB page at a time costs far more
// than the work done in it. Only whole 2 MB pages inside the block are advised, so nothing
// outside the block changes; the advice may be ignored.
constexpr size_t kHugePage = kZHugePageSize;
constexpr size_t kHugeAdviceMin = kZHugeBlockMin;

void AdviseHugePages(void* ptr, size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!ptr || size < kHugeAdviceMin)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(ptr) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(ptr) + size) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)ptr;
    (void)size;
#endif
}

void* DefaultMalloc(size_t size)
{
    // A big block starts on a huge-page boundary, so that the advice covers all of it but its
    // tail; std::free and std::realloc take such a block as any other.
    void* p = nullptr;
    if (size < kHugeAdviceMin || posix_memalign(&p, kHugePage, size) != 0)
        return std::malloc(size);
    AdviseHugePages(p, size);
    return p;
}

void* DefaultCalloc(size_t count, size_t size)
{
    void* p = std::calloc(count, size);
    if (p && size && count <= SIZE_MAX / size)
        AdviseHugePages(p, count * size);
    return p;
}

void* DefaultRealloc(void* ptr, size_t size)
{
    void* p = std::realloc(ptr, size);
    AdviseHugePages(p, size);
    return p;
}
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
