#include "sdk/base/ZDynamicArrayTemplate.h"

#include <climits>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
ZDynamicArrayTemplate<void>::ZDynamicArrayTemplate(int blockSize, int itemSize)
    : mCount(0), mAllocatedBlocks(0), mBlockSize(blockSize < 1 ? 1 : blockSize),
      mItemSize(itemSize < 1 ? 1 : itemSize), mBuffer(nullptr)
{
}

ZDynamicArrayTemplate<void>::ZDynamicArrayTemplate(const ZDynamicArrayTemplate& other)
    : ZDynamicArrayTemplate(16, other.mItemSize)
{
    *this = other;
}

ZDynamicArrayTemplate<void>& ZDynamicArrayTemplate<void>::operator=(const ZDynamicArrayTemplate& other)
{
    if (this == &other) return *this;
    Clear();
    mBlockSize = other.mBlockSize;
    mItemSize = other.mItemSize;
    // The same blocks as appending the other's items one by one, in one allocation.
    if (other.mCount > 0 && SetBlocks(BlocksFor(other.mCount)))
    {
        memcpy(mBuffer, other.mBuffer, static_cast<size_t>(other.mCount) * mItemSize);
        mCount = other.mCount;
    }
    return *this;
}

int ZDynamicArrayTemplate<void>::BlocksFor(long long n) const
{
    if (n < 1) return 1;
    long long blocks = (n + mBlockSize - 1) / mBlockSize;
    if (blocks * mBlockSize > INT_MAX ||
        static_cast<unsigned long long>(blocks * mBlockSize) > SIZE_MAX / static_cast<size_t>(mItemSize))
        return -1;
    return static_cast<int>(blocks);
}

bool ZDynamicArrayTemplate<void>::SetBlocks(int blocks)
{
    if (blocks < 0) return false;
    if (blocks == mAllocatedBlocks) return true;
    size_t bytes =
        static_cast<size_t>(blocks) * static_cast<size_t>(mBlockSize) * static_cast<size_t>(mItemSize);
    // realloc grows in place where the heap allows, so block-by-block growth copies little.
    void* grown = ZRealloc(mBuffer, bytes);
    if (!grown) return false;
    mBuffer = grown;
    mAllocatedBlocks = blocks;
    return true;
}

void ZDynamicArrayTemplate<void>::ZeroFrom(int index)
{
    int capacity = GetCapacity();
    if (index < capacity)
        memset(static_cast<char*>(mBuffer) + static_cast<size_t>(index) * mItemSize, 0,
               static_cast<size_t>(capacity - index) * mItemSize);
}

int ZDynamicArrayTemplate<void>::InsertAt(int index, const void* item)
{
    if (index < 0 || index > mCount) index = mCount;
    if (mCount >= GetCapacity())
    {
        if (BlocksFor(static_cast<long long>(mCount) + 1) < 0 || !SetBlocks(mAllocatedBlocks + 1)) return -1;
    }
    char* at = static_cast<char*>(ItemAddress(index));
    memmove(at + mItemSize, at, static_cast<size_t>(mCount - index) * mItemSize);
    memcpy(at, item, static_cast<size_t>(mItemSize));
    ++mCount;
    return index;
}

int ZDynamicArrayTemplate<void>::RemoveAt(int index)
{
    if (!IsValidIndex(index)) return mCount;
    char* at = static_cast<char*>(ItemAddress(index));
    memmove(at, at + mItemSize, static_cast<size_t>(mCount - index - 1) * mItemSize);
    return --mCount;
}

void ZDynamicArrayTemplate<void>::Clear()
{
    ZFree(mBuffer);
    mBuffer = nullptr;
    mCount = 0;
    mAllocatedBlocks = 0;
}

int ZDynamicArrayTemplate<void>::Grow(int n)
{
    if (n <= 0) return 0;
    int blocks = BlocksFor(static_cast<long long>(mCount) + n);
    if (blocks < 0) return -1;
    if (blocks > mAllocatedBlocks && !SetBlocks(blocks)) return -1;
    // Also clears stale bytes behind the count when nothing was reallocated.
    ZeroFrom(mCount);
    mCount += n;
    return n;
}

int ZDynamicArrayTemplate<void>::SetCount(int n)
{
    if (n < 0) return -1;
    if (n > mCount) return Grow(n - mCount) < 0 ? -1 : n;
    mCount = n;
    return n;
}

int ZDynamicArrayTemplate<void>::Resize(int n)
{
    if (n < 0) return -1;
    if (!SetBlocks(BlocksFor(n))) return -1;
    // Items between the old and the new count never show stale buffer bytes.
    ZeroFrom(n < mCount ? n : mCount);
    mCount = n;
    return n;
}

int ZDynamicArrayTemplate<void>::SetCapacity(int n)
{
    if (n <= 0) return GetCapacity();
    if (!SetBlocks(BlocksFor(n))) return GetCapacity();
    if (n < mCount) mCount = n;
    ZeroFrom(mCount);
    return GetCapacity();
}

int ZDynamicArrayTemplate<void>::AppendItems(const ZDynamicArrayTemplate& other)
{
    if (other.mItemSize != mItemSize) return -1;
    int n = other.mCount; // read before growing: the other may be this array
    if (n == 0) return 0;
    int at = mCount;
    if (Grow(n) < 0) return -1;
    memcpy(ItemAddress(at), other.mBuffer, static_cast<size_t>(n) * mItemSize);
    return n;
}

void ZDynamicArrayTemplate<void>::Swap(ZDynamicArrayTemplate& other)
{
    int c = mCount, b = mAllocatedBlocks, bs = mBlockSize, is = mItemSize;
    void* p = mBuffer;
    mCount = other.mCount;
    mAllocatedBlocks = other.mAllocatedBlocks;
    mBlockSize = other.mBlockSize;
    mItemSize = other.mItemSize;
    mBuffer = other.mBuffer;
    other.mCount = c;
    other.mAllocatedBlocks = b;
    other.mBlockSize = bs;
    other.mItemSize = is;
    other.mBuffer = p;
}
} // namespace vyxplugins_200602_ZBaselib
