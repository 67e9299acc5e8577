#pragma once
// The four replaceable allocator hooks through which every SDK allocation goes. A replacement
// answers as malloc does: memory aligned for any type of up to alignof(std::max_align_t) bytes
// (some SDK objects, curves among them, are 16-byte aligned), or null.
#include <cstddef>
#include <new>

namespace vyxplugins_200602_ZBaselib
{
using ZMallocHandler = void* (*)(size_t size);
using ZCallocHandler = void* (*)(size_t count, size_t size);
using ZReallocHandler = void* (*)(void* ptr, size_t size);
using ZFreeHandler = void (*)(void* ptr);

struct ZMemoryHooks
{
    static ZMallocHandler mMalloc;
    static ZCallocHandler mCalloc;
    static ZReallocHandler mRealloc;
    static ZFreeHandler mFree;
};

// The size of a huge page, and the block size from which a fresh block may come in huge pages
// (transparent huge pages set to "always"): code that grows in slabs keeps each below it.
constexpr size_t kZHugePageSize = size_t(2) << 20;
constexpr size_t kZHugeBlockMin = size_t(4) << 20;

// Setters store their argument and nothing else.
void ZSetMallocHandler(ZMallocHandler handler);
void ZSetCallocHandler(ZCallocHandler handler);
void ZSetReallocHandler(ZReallocHandler handler);
void ZSetFreeHandler(ZFreeHandler handler);

// The allocator record taken by the SDK manager's installer: a leading word nobody reads,
// then the four handlers. Returns false and changes nothing when any handler is null.
struct ZAllocatorRecord
{
    void* mReserved;
    ZMallocHandler mMalloc;
    ZCallocHandler mCalloc;
    ZReallocHandler mRealloc;
    ZFreeHandler mFree;
};
bool ZInstallAllocator(const ZAllocatorRecord* record);

inline void* ZMalloc(size_t size) { return ZMemoryHooks::mMalloc(size); }
inline void* ZCalloc(size_t count, size_t size) { return ZMemoryHooks::mCalloc(count, size); }
inline void* ZRealloc(void* ptr, size_t size) { return ZMemoryHooks::mRealloc(ptr, size); }
inline void ZFree(void* ptr)
{
    if (ptr)
        ZMemoryHooks::mFree(ptr);
}
inline void* ZAllocate(size_t size) { return ZMemoryHooks::mMalloc(size); }
inline void ZDeallocate(void* ptr)
{
    if (ptr)
        ZMemoryHooks::mFree(ptr);
}

// Base for SDK classes whose objects are created with new: their allocation goes through
// the hooks without replacing the process-wide operators, which a library must not do.
// A failed allocation yields null, never an exception.
struct ZHookAllocated
{
    static void* operator new(size_t size) noexcept { return ZAllocate(size); }
    static void* operator new[](size_t size) noexcept { return ZAllocate(size); }
    static void operator delete(void* ptr) noexcept { ZDeallocate(ptr); }
    static void operator delete[](void* ptr) noexcept { ZDeallocate(ptr); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

// Constructs a T in hook memory; returns null when the allocation fails.
template <class T, class... Args> T* ZNew(Args&&... args)
{
    void* mem = ZAllocate(sizeof(T));
    return mem ? ::new (mem) T(static_cast<Args&&>(args)...) : nullptr;
}
template <class T> void ZDelete(T* obj)
{
    if (obj)
    {
        obj->~T();
        ZDeallocate(obj);
    }
}
} // namespace vyxplugins_200602_ZBaselib
