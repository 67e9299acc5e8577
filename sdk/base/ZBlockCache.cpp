/*
 * Recycles equal-sized memory blocks: Put pushes them on a lock-free stack and Get pops them,
 * allocating only when the stack is empty and growing is on. Init fixes size and alignment for the
 * blocks it preallocates and those made later. Clear drops the block size, so Get returns null
 * until the next Init.
 */
#include "sdk/base/ZBlockCache.h"

#include "sdk/base/ZMemoryReusePool.h"

namespace vyxplugins_200602_ZBaselib
{
ZBlockCache::ZBlockCache(size_t blockSize, int count, size_t alignment, bool grow)
{
    if (blockSize != 0) Init(blockSize, count, alignment, grow);
}

ZBlockCache::~ZBlockCache()
{
    Clear();
}

bool ZBlockCache::Init(size_t blockSize, int count, size_t alignment, bool grow)
{
    // Must come before the new alignment is stored, because FreeBlock picks the deallocator from
    // mAlignment.
    if (!mStack.IsEmpty()) Clear();
    if ((alignment & (alignment - 1)) != 0) return false; // 0 or a power of two
    // A cached block holds the stack's link in its first word.
    mBlockSize = blockSize < sizeof(void*) ? sizeof(void*) : blockSize;
    mAlignment = alignment;
    mGrow = grow;
    for (int i = 0; i < count; ++i)
    {
        void* block = NewBlock();
        if (!block) return false;
        Put(block);
    }
    return true;
}

void* ZBlockCache::Get()
{
    if (void* block = mStack.Pop())
    {
        // The count is updated separately from the stack, so other threads may briefly see it
        // differ.
        mCount.fetch_sub(1, std::memory_order_relaxed);
        return block;
    }
    return mGrow ? NewBlock() : nullptr;
}

void ZBlockCache::Put(void* block)
{
    if (!block) return;
    mStack.Push(block);
    mCount.fetch_add(1, std::memory_order_relaxed);
}

void ZBlockCache::Clear()
{
    while (void* block = mStack.Pop())
    {
        mCount.fetch_sub(1, std::memory_order_relaxed);
        FreeBlock(block);
    }
    mCount.store(0, std::memory_order_relaxed);
    mBlockSize = 0;
    mGrow = false;
}

void* ZBlockCache::NewBlock() const
{
    if (mBlockSize == 0) return nullptr;
    return mAlignment ? AlignedAlloc(mBlockSize, mAlignment) : ZMalloc(mBlockSize);
}

void ZBlockCache::FreeBlock(void* block) const
{
    if (mAlignment)
        AlignedFree(block);
    else
        ZFree(block);
}
} // namespace vyxplugins_200602_ZBaselib
