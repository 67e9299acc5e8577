#pragma once
// A cache of equal-sized memory blocks on a lock-free stack.
#include "sdk/base/ZLockFreeStack.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// Blocks of one size (and alignment) kept on a lock-free stack for reuse. Get hands out a
// cached block, or with the grow flag a fresh one; Put takes a block back (it must come from
// this cache's Get, or be of its size and alignment). Blocks are at least one pointer large.
class ZBlockCache : public ZHookAllocated
{
public:
    ZBlockCache(size_t blockSize = 0, int count = 0, size_t alignment = 0, bool grow = false);
    ~ZBlockCache();
    ZBlockCache(const ZBlockCache&) = delete;
    ZBlockCache& operator=(const ZBlockCache&) = delete;

    // Clears, takes the settings and caches count blocks; false when a block could not be had
    // (those made before stay cached) or the alignment is not 0 or a power of two.
    bool Init(size_t blockSize, int count, size_t alignment, bool grow);
    // A cached block, a fresh one with the grow flag, or null.
    void* Get();
    // Caches a block (a null block is ignored).
    void Put(void* block);
    // Frees every cached block; block size, count and grow flag become 0.
    void Clear();

    int GetCount() const { return mCount.load(std::memory_order_relaxed); }
    size_t GetBlockSize() const { return mBlockSize; }
    size_t GetAlignment() const { return mAlignment; }
    bool GetGrow() const { return mGrow; }

private:
    void* NewBlock() const;
    void FreeBlock(void* block) const;

    std::atomic<int32_t> mCount{0};
    ZLockFreeStack mStack;
    size_t mBlockSize = 0;
    size_t mAlignment = 0;
    bool mGrow = false;
};
} // namespace vyxplugins_200602_ZBaselib
