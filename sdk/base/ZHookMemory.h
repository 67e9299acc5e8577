#pragma once
// Owning pointers and a standard-container allocator for memory from the allocator hooks.
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "sdk/base/ZMemoryHooks.h"

namespace vyxplugins_200602_ZBaselib
{
// Destroys an object made by ZNew (or ZMakeHookUnique) and gives its memory back to the hooks.
struct ZHookDeleter
{
    template <class T> void operator()(T* obj) const noexcept { ZDelete(obj); }
};
template <class T> using ZHookUniquePtr = std::unique_ptr<T, ZHookDeleter>;

// Constructs a T in hook memory; an empty pointer when the allocation fails.
template <class T, class... Args> ZHookUniquePtr<T> ZMakeHookUnique(Args&&... args)
{
    return ZHookUniquePtr<T>(ZNew<T>(static_cast<Args&&>(args)...));
}

// Frees a raw block from ZMalloc/ZCalloc/ZRealloc; for buffers of trivial items only,
// since nothing is destroyed.
struct ZHookFreeDeleter
{
    void operator()(void* ptr) const noexcept { ZFree(ptr); }
};
template <class T> using ZHookBuffer = std::unique_ptr<T[], ZHookFreeDeleter>;

// A buffer of count trivial items in hook memory; empty when the allocation fails or the
// byte size would overflow.
template <class T> ZHookBuffer<T> ZMakeHookBuffer(size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "hook buffers hold trivial items only");
    if (count > static_cast<size_t>(-1) / sizeof(T)) return ZHookBuffer<T>();
    return ZHookBuffer<T>(static_cast<T*>(ZMalloc(count ? count * sizeof(T) : 1)));
}

// Allocator for standard containers that keeps their memory in the hooks. A standard
// container cannot report a failed allocation other than by throwing, which the SDK never
// does, so a refused allocation ends the process.
template <class T> struct ZHookAllocator
{
    using value_type = T;
    ZHookAllocator() = default;
    template <class U> ZHookAllocator(const ZHookAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        if (n > static_cast<size_t>(-1) / sizeof(T)) std::abort();
        void* p = ZMalloc(n ? n * sizeof(T) : 1);
        if (!p) std::abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { ZFree(p); }
    template <class U> bool operator==(const ZHookAllocator<U>&) const noexcept { return true; }
};

// A std::vector whose items live in hook memory.
template <class T> using ZHookVector = std::vector<T, ZHookAllocator<T>>;
} // namespace vyxplugins_200602_ZBaselib
