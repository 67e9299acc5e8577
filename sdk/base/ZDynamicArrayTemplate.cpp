#include "sdk/base/ZDynamicArrayTemplate.h"

#include <climits>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Blocks of up to 64 items are always allocated whole. An array of larger blocks (the points and
// corners of a mesh) mostly holds a few items: it starts with room for 16 items or what is asked.
constexpr int kWholeBlocksUpTo = 64;
constexpr long long kFirstRoom = 16;
} // namespace

ZDynamicArrayTemplate<void>::ZDynamicArrayTemplate(int blockSize, int itemSize)
    : mCount(0), mRoom(0), mBlockSize(blockSize < 1 ? 1 : blockSize), mItemSize(itemSize < 1 ? 1 : itemSize),
      mBuffer(nullptr)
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
    // An array of large blocks gets room for exactly the other's items: most copies (a mesh
    // instanced on many nodes) are never added to.
    if (other.mCount > 0 && SetRoom(mBlockSize > kWholeBlocksUpTo ? other.mCount : RoomFor(other.mCount)))
    {
        memcpy(mBuffer, other.mBuffer, static_cast<size_t>(other.mCount) * mItemSize);
        mCount = other.mCount;
    }
    return *this;
}

int ZDynamicArrayTemplate<void>::RoomFor(long long n) const
{
    if (n < 1) n = 1;
    long long room = n >= mBlockSize || mBlockSize <= kWholeBlocksUpTo ? (n + mBlockSize - 1) / mBlockSize * mBlockSize
                                                                       : (n > kFirstRoom ? n : kFirstRoom);
    if (room > INT_MAX || static_cast<unsigned long long>(room) > SIZE_MAX / static_cast<size_t>(mItemSize))
        return -1;
    return static_cast<int>(room);
}

int ZDynamicArrayTemplate<void>::GrownRoom(long long n) const
{
    const long long doubled = 2LL * mRoom;
    return n < mBlockSize && doubled > n ? RoomFor(doubled < mBlockSize ? doubled : mBlockSize) : RoomFor(n);
}

bool ZDynamicArrayTemplate<void>::SetRoom(int room)
{
    if (room < 0) return false;
    if (room == mRoom) return true;
    size_t bytes = static_cast<size_t>(room) * static_cast<size_t>(mItemSize);
    // realloc grows in place where the heap allows, so block-by-block growth copies little.
    void* grown = ZRealloc(mBuffer, bytes);
    if (!grown) return false;
    mBuffer = grown;
    mRoom = room;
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
    // An item taken from this array (a.Add(a[0])) is found again by its offset after the
    // buffer has moved or its items have shifted.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(item) - reinterpret_cast<uintptr_t>(mBuffer);
    const bool own = mBuffer && offset < static_cast<size_t>(mCount) * mItemSize;
    if (mCount >= mRoom && !SetRoom(GrownRoom(static_cast<long long>(mCount) + 1))) return -1;
    char* at = static_cast<char*>(ItemAddress(index));
    memmove(at + mItemSize, at, static_cast<size_t>(mCount - index) * mItemSize);
    if (own)
        item = static_cast<char*>(mBuffer) + offset +
               (offset >= static_cast<size_t>(index) * mItemSize ? static_cast<size_t>(mItemSize) : 0);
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
    mRoom = 0;
}

int ZDynamicArrayTemplate<void>::Grow(int n)
{
    if (n <= 0) return 0;
    const long long need = static_cast<long long>(mCount) + n;
    if (need > mRoom && !SetRoom(GrownRoom(need))) return -1;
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
    if (!SetRoom(RoomFor(n))) return -1;
    // Items between the old and the new count never show stale buffer bytes.
    ZeroFrom(n < mCount ? n : mCount);
    mCount = n;
    return n;
}

int ZDynamicArrayTemplate<void>::SetCapacity(int n)
{
    if (n <= 0) return GetCapacity();
    if (!SetRoom(RoomFor(n))) return GetCapacity();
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
    int c = mCount, r = mRoom, bs = mBlockSize, is = mItemSize;
    void* p = mBuffer;
    mCount = other.mCount;
    mRoom = other.mRoom;
    mBlockSize = other.mBlockSize;
    mItemSize = other.mItemSize;
    mBuffer = other.mBuffer;
    other.mCount = c;
    other.mRoom = r;
    other.mBlockSize = bs;
    other.mItemSize = is;
    other.mBuffer = p;
}
} // namespace vyxplugins_200602_ZBaselib
