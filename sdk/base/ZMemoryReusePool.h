#pragma once
// Memory reuse pools: freed blocks wait on per-size free lists and are handed out again, so
// code that allocates many small blocks of few sizes rarely reaches the general allocator.
#include "sdk/base/ZCriticalSection.h"
#include "sdk/base/ZMemoryHooks.h"

#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZMemoryReusePool : public ZHookAllocated
{
public:
    // Supplies and takes back the blocks a pool cannot serve from its lists.
    class IXAlloc
    {
    public:
        virtual ~IXAlloc() = default;
        virtual void* Allocate(size_t size) = 0;
        virtual void* Reallocate(void* ptr, size_t size) = 0;
        virtual void Free(void* ptr) = 0;
    };
    // The SDK allocator hooks.
    class ZXAllocStd : public IXAlloc
    {
    public:
        void* Allocate(size_t size) override { return ZMalloc(size); }
        void* Reallocate(void* ptr, size_t size) override { return ZRealloc(ptr, size); }
        void Free(void* ptr) override { ZFree(ptr); }
    };

    static constexpr size_t kHeaderSize = 8;

    // Classes are multiples of 1 << granularityShift bytes below maxClassSize; user pointers are
    // aligned to 1 << alignmentShift (at most 1 << 8); footprintLimit 0 means no limit.
    ZMemoryReusePool(uint32_t maxClassSize, int granularityShift, int alignmentShift, size_t footprintLimit);
    ~ZMemoryReusePool();
    ZMemoryReusePool(const ZMemoryReusePool&) = delete;
    ZMemoryReusePool& operator=(const ZMemoryReusePool&) = delete;

    // The user area of a block of at least size bytes, or null when the allocator fails.
    void* Allocate(IXAlloc& allocator, size_t size);
    void Free(IXAlloc& allocator, void* ptr);
    // A new block; the old one's bytes (up to the smaller size) copied and the old block freed.
    // On failure null, and the old block stays untouched.
    void* Reallocate(IXAlloc& allocator, void* ptr, size_t size);
    // Gives every cached block back.
    void Flush();

    // Usable bytes of a block handed out by a pool, and the start of the allocator's block
    // (which the allocator's Free takes back when no pool is left to do it).
    static size_t GetUsableSize(const void* ptr);
    static void* GetBlockStart(void* ptr);

    size_t GetFootprint() const;
    int GetBlockCount() const;
    int GetCachedBlockCount() const;
    uint32_t GetMaxClassSize() const { return mMaxClassSize; }
    int GetGranularityShift() const { return mGranularityShift; }
    int GetAlignmentShift() const { return mAlignmentShift; }
    size_t GetFootprintLimit() const { return mFootprintLimit; }

private:
    size_t ClassSizeFor(size_t size) const;
    void* WriteHeader(void* block, uint32_t classSize) const;

    mutable ZCriticalSection mLock;
    // The head of a class's free list; with make, its chunk is made when missing. Null when
    // there is none (or it could not be made).
    void** ListHead(uint32_t index, bool make);
    static constexpr uint32_t kHeadChunkShift = 7;
    static constexpr uint32_t kHeadChunkMask = (1u << kHeadChunkShift) - 1;
    // One free list per size class, in chunks of 128 heads made on first use.
    void*** mHeadChunks = nullptr;
    uint32_t mMaxClassSize;
    uint32_t mClassCount;
    int mGranularityShift;
    size_t mGranularityMask;
    int mAlignmentShift;
    size_t mFootprintLimit;
    size_t mFootprint = 0; // bytes of blocks obtained through this pool (cached or in use)
    int mBlockCount = 0;
    int mCachedCount = 0;
    // The classes that kept a block since the last flush lie in this range (empty: lowest above
    // highest).
    uint32_t mLowestKept = UINT32_MAX;
    uint32_t mHighestKept = 0;
};

// The process-wide pool list; the first pool is the default pool.
bool InitMemoryPools();
ZMemoryReusePool* CreatePool(uint32_t maxClassSize, int granularityShift, int alignmentShift,
                             size_t footprintLimit);
ZMemoryReusePool* GetDefaultPool();
void DestroyPool(ZMemoryReusePool* pool);
void FlushAllPools();
void ShutdownMemoryPools();
int GetPoolCount();
void SetCurrentPool(ZMemoryReusePool* pool);
ZMemoryReusePool* GetCurrentPool();

// Aligned allocation through the hooks; the base pointer sits in the word before the result.
void* AlignedAlloc(size_t size, size_t alignment);
void AlignedFree(void* ptr);
void* AlignedRealloc(void* ptr, size_t size, size_t alignment);

size_t GetPageSize();
uint64_t GetAvailableMemoryMegabytes();
} // namespace vyxplugins_200602_ZBaselib
