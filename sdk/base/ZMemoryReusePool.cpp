/*
 * Serves blocks from per-size free lists, keeps the process-wide list of pools, and adds aligned
 * allocation and two system queries. Allocate rounds a request up to a class, takes a cached block
 * or asks the caller's allocator, and writes a header in front of the user area. Free reads that
 * header to find the class and the block's start, then caches the block or passes it on. A pool's
 * lists and counters are shared under its lock. InitMemoryPools must come before CreatePool, which
 * otherwise yields null.
 */
#include "sdk/base/ZMemoryReusePool.h"

#include "sdk/base/ZDynamicArrayTemplate.h"

#include <cstring>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Header in front of every user area: class size, pad length, three unused bytes.
struct BlockHeader
{
    // The size of the whole block, header and pad included, not the size asked for.
    uint32_t mClassSize;
    // Bytes between the start of the allocator's block and this header.
    uint8_t mPad;
    uint8_t mUnused[3];
};
static_assert(sizeof(BlockHeader) == ZMemoryReusePool::kHeaderSize);

// A cached block keeps the link to the next one of its class in its first word.
void*& LinkOf(void* block)
{
    return *static_cast<void**>(block);
}

const BlockHeader* HeaderOf(const void* ptr)
{
    return reinterpret_cast<const BlockHeader*>(static_cast<const char*>(ptr) - sizeof(BlockHeader));
}
} // namespace

ZMemoryReusePool::ZMemoryReusePool(uint32_t maxClassSize, int granularityShift, int alignmentShift,
                                   size_t footprintLimit)
{
    // The pad length is one byte and a cached block must hold its link.
    mGranularityShift = granularityShift < 0 ? 0 : (granularityShift > 16 ? 16 : granularityShift);
    // At a shift of 8 the alignment is 256 and the pad at most 255, which just fits its byte.
    mAlignmentShift = alignmentShift < 0 ? 0 : (alignmentShift > 8 ? 8 : alignmentShift);
    mGranularityMask = (size_t(1) << mGranularityShift) - 1;
    mMaxClassSize = maxClassSize;
    // Rounded up: with a maximum that is not a multiple of the granularity, the class just
    // below it still needs a list head.
    mClassCount = static_cast<uint32_t>((uint64_t(maxClassSize) + mGranularityMask) >> mGranularityShift);
    mFootprintLimit = footprintLimit;
    // The list heads (a quarter megabyte for the default layout) are made in chunks as blocks of
    // their classes are kept, so that a pool costs to make and to flush what it keeps.
}

ZMemoryReusePool::~ZMemoryReusePool()
{
    // Flush walks the list heads, so it must run before their chunks are freed.
    Flush();
    // Rounds up as ListHead does when it sizes the table: 32768 classes give 256 chunks, 129
    // classes give 2.
    const uint64_t chunks = (uint64_t(mClassCount) + kHeadChunkMask) >> kHeadChunkShift;
    for (uint64_t c = 0; mHeadChunks && c < chunks; ++c) ZFree(mHeadChunks[c]);
    ZFree(mHeadChunks);
    mHeadChunks = nullptr;
    if (GetCurrentPool() == this) SetCurrentPool(nullptr);
}

// Finds a head in two steps: the upper bits of the index choose the chunk, the low 7 bits the
// slot, so index 300 is slot 44 of chunk 2. Both levels come zeroed from ZCalloc, so a new chunk
// reads as 128 empty lists. Callers hold mLock, since the table may change here.
void** ZMemoryReusePool::ListHead(uint32_t index, bool make)
{
    if (index >= mClassCount) return nullptr;
    if (!mHeadChunks)
    {
        if (!make) return nullptr;
        mHeadChunks = static_cast<void***>(
            ZCalloc(static_cast<size_t>((uint64_t(mClassCount) + kHeadChunkMask) >> kHeadChunkShift), sizeof(void**)));
        if (!mHeadChunks) return nullptr;
    }
    void**& chunk = mHeadChunks[index >> kHeadChunkShift];
    if (!chunk)
    {
        if (!make) return nullptr;
        chunk = static_cast<void**>(ZCalloc(size_t(1) << kHeadChunkShift, sizeof(void*)));
        if (!chunk) return nullptr;
    }
    return &chunk[index & kHeadChunkMask];
}

size_t ZMemoryReusePool::ClassSizeFor(size_t size) const
{
    // The most that can lie in front of the user area: the 8-byte header and a pad of up to the
    // alignment less 1.
    const size_t room = (size_t(1) << mAlignmentShift) + 7;
    // 0 reports a sum that would overflow; it cannot be a real class, since the room alone is at
    // least 8 bytes.
    if (size > SIZE_MAX - room - mGranularityMask) return 0;
    size_t needed = size + room;
    // Rounds up to whole granules: in the default pool (shift 2, alignment 1) 10 bytes need 18,
    // which makes 5 granules and a class of 20.
    size_t index = (needed >> mGranularityShift) + ((needed & mGranularityMask) ? 1 : 0);
    return index << mGranularityShift;
}

// Puts the user area at the first aligned address that leaves 8 bytes for the header. With 16-byte
// alignment a block at 0x1000 gets its user area at 0x1010, its header at 0x1008 and a pad of 8.
void* ZMemoryReusePool::WriteHeader(void* block, uint32_t classSize) const
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t align = uintptr_t(1) << mAlignmentShift;
    const uintptr_t user = (start + sizeof(BlockHeader) + align - 1) & ~(align - 1);
    const uint8_t pad = static_cast<uint8_t>(user - sizeof(BlockHeader) - start);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    header->mClassSize = classSize;
    header->mPad = pad;
    std::memset(header->mUnused, 0, sizeof(header->mUnused));
    return reinterpret_cast<void*>(user);
}

void* ZMemoryReusePool::Allocate(IXAlloc& allocator, size_t size)
{
    size_t classSize = ClassSizeFor(size);
    if (classSize == 0 || classSize > UINT32_MAX)
        return nullptr; // the header keeps the class size in 32 bits
    {
        ZCriticalSectionGuard guard(mLock);
        // A class whose chunk does not exist has no cached block, so the lookup does not make one.
        void** list = classSize >= 8 && classSize < mMaxClassSize
                          ? ListHead(static_cast<uint32_t>(classSize >> mGranularityShift), false)
                          : nullptr;
        if (list)
        {
            void*& head = *list;
            if (head)
            {
                void* block = head;
                head = LinkOf(block);
                --mCachedCount;
                // The link took the block's first word, which is part of the header when the pad
                // is 0, so the header is written anew.
                return WriteHeader(block, static_cast<uint32_t>(classSize));
            }
        }
    }
    // The allocator runs outside the lock, so other threads can use the pool meanwhile; the
    // counters change only once it has succeeded.
    void* block = allocator.Allocate(classSize);
    if (!block) return nullptr;
    {
        ZCriticalSectionGuard guard(mLock);
        mFootprint += classSize;
        ++mBlockCount;
    }
    return WriteHeader(block, static_cast<uint32_t>(classSize));
}

void ZMemoryReusePool::Free(IXAlloc& allocator, void* ptr)
{
    if (!ptr) return;
    const BlockHeader* header = HeaderOf(ptr);
    // Class size and pad are both read before the link is stored, which may overwrite them.
    const uint32_t classSize = header->mClassSize;
    void* block = static_cast<char*>(ptr) - sizeof(BlockHeader) - header->mPad;
    {
        ZCriticalSectionGuard guard(mLock);
        const uint32_t index = static_cast<uint32_t>(classSize >> mGranularityShift);
        // The footprint still counts this block. With a limit of 1000 and a footprint of 1020, a
        // freed block of 20 goes back to the allocator, and the next one can be cached.
        void** list = classSize >= 8 && classSize < mMaxClassSize &&
                              (mFootprintLimit == 0 || mFootprint <= mFootprintLimit)
                          ? ListHead(index, true)
                          : nullptr;
        if (list)
        {
            void*& head = *list;
            LinkOf(block) = head;
            head = block;
            ++mCachedCount;
            if (index < mLowestKept) mLowestKept = index;
            if (index > mHighestKept) mHighestKept = index;
            return;
        }
        // Reached when the class has no list, the footprint is over the limit, or the head chunk
        // could not be made: the block leaves the accounts and goes back to the allocator.
        mFootprint = mFootprint >= classSize ? mFootprint - classSize : 0;
        if (mBlockCount > 0) --mBlockCount;
    }
    allocator.Free(block);
}

size_t ZMemoryReusePool::GetUsableSize(const void* ptr)
{
    const BlockHeader* header = HeaderOf(ptr);
    // May exceed the size asked for: 10 bytes in a class of 20 with no pad leave 12 usable.
    return header->mClassSize - header->mPad - sizeof(BlockHeader);
}

void* ZMemoryReusePool::GetBlockStart(void* ptr)
{
    return static_cast<char*>(ptr) - sizeof(BlockHeader) - HeaderOf(ptr)->mPad;
}

void* ZMemoryReusePool::Reallocate(IXAlloc& allocator, void* ptr, size_t size)
{
    // The new block is obtained first, so a failure leaves the old one as it was. Even a request
    // that would fit the old block moves.
    void* fresh = Allocate(allocator, size);
    if (!fresh) return nullptr;
    if (ptr)
    {
        size_t keep = GetUsableSize(ptr);
        std::memcpy(fresh, ptr, keep < size ? keep : size);
        Free(allocator, ptr);
    }
    return fresh;
}

void ZMemoryReusePool::Flush()
{
    ZCriticalSectionGuard guard(mLock);
    // Only the classes that kept a block since the last flush can hold one.
    for (uint32_t i = mLowestKept; i <= mHighestKept && i < mClassCount; ++i)
    {
        void** list = ListHead(i, false);
        if (!list) continue;
        void* block = *list;
        while (block)
        {
            // The link lies inside the block, so it must be read before the block is freed.
            void* next = LinkOf(block);
            ZFree(block);
            block = next;
            // Only the cached blocks leave the accounts: blocks in use are still ours to count,
            // and their later Free must not drive the footprint below zero.
            size_t classSize = size_t(i) << mGranularityShift;
            mFootprint = mFootprint >= classSize ? mFootprint - classSize : 0;
            if (mBlockCount > 0) --mBlockCount;
        }
        *list = nullptr;
    }
    mCachedCount = 0;
    mLowestKept = UINT32_MAX;
    mHighestKept = 0;
}

size_t ZMemoryReusePool::GetFootprint() const
{
    ZCriticalSectionGuard guard(mLock);
    return mFootprint;
}

int ZMemoryReusePool::GetBlockCount() const
{
    ZCriticalSectionGuard guard(mLock);
    return mBlockCount;
}

int ZMemoryReusePool::GetCachedBlockCount() const
{
    ZCriticalSectionGuard guard(mLock);
    return mCachedCount;
}

// ---------------------------------------------------------------------------------------------
// Pool list

namespace
{
// Set up and torn down on the SDK's creating thread only, while no other thread uses pools.
ZDynamicArrayTemplate<ZMemoryReusePool*>* gPools = nullptr;
ZMemoryReusePool* gCurrentPool = nullptr;
} // namespace

bool InitMemoryPools()
{
    if (gPools) return true;
    gPools = ZNew<ZDynamicArrayTemplate<ZMemoryReusePool*>>(16);
    if (!gPools) return false;
    // The list is still empty, so this pool lands at index 0, where GetDefaultPool looks.
    if (!CreatePool(131072, 2, 0, 0))
    {
        // Taking the list down again lets a later call start over instead of finding a list
        // without a default pool.
        ZDelete(gPools);
        gPools = nullptr;
        return false;
    }
    return true;
}

ZMemoryReusePool* CreatePool(uint32_t maxClassSize, int granularityShift, int alignmentShift,
                             size_t footprintLimit)
{
    if (!gPools) return nullptr;
    ZMemoryReusePool* pool =
        new ZMemoryReusePool(maxClassSize, granularityShift, alignmentShift, footprintLimit);
    // The class's operator new is noexcept, so a failed allocation arrives here as null and the
    // constructor is not run.
    if (!pool) return nullptr;
    gPools->Add(pool);
    return pool;
}

ZMemoryReusePool* GetDefaultPool()
{
    return gPools && gPools->GetCount() > 0 ? gPools->GetAt(0) : nullptr;
}

void DestroyPool(ZMemoryReusePool* pool)
{
    // The default pool stays until ShutdownMemoryPools; removing it would turn the next pool into
    // the default.
    if (!gPools || !pool || pool == GetDefaultPool()) return;
    int at = gPools->Find(pool);
    if (at < 0) return; // not one of ours
    // Taken off the list before it is deleted, so that FlushAllPools cannot meet a dead pool.
    gPools->RemoveAt(at);
    delete pool;
}

void FlushAllPools()
{
    if (!gPools) return;
    for (ZMemoryReusePool* pool : *gPools)
        pool->Flush();
}

void ShutdownMemoryPools()
{
    if (!gPools) return;
    FlushAllPools();
    for (int i = gPools->GetCount() - 1; i >= 0; --i)
        delete gPools->GetAt(i); // the destructor clears the current-pool pointer
    ZDelete(gPools);
    gPools = nullptr;
}

int GetPoolCount()
{
    return gPools ? gPools->GetCount() : 0;
}

void SetCurrentPool(ZMemoryReusePool* pool)
{
    gCurrentPool = pool;
}
ZMemoryReusePool* GetCurrentPool()
{
    return gCurrentPool;
}

// ---------------------------------------------------------------------------------------------
// Aligned allocation

namespace
{
bool IsPowerOfTwo(size_t n)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
    return n && !(n & (n - 1));
}

void*& BaseSlot(void* aligned)
{
    return *reinterpret_cast<void**>(static_cast<char*>(aligned) - sizeof(void*));
}

// Skips one word for the base pointer, then rounds up: a base of 0x1000 with alignment 32 gives
// 0x1020, and the slot sits at 0x1018.
void* AlignAfterSlot(void* base, size_t alignment)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(base) + sizeof(void*);
    p = (p + alignment - 1) & ~(uintptr_t(alignment) - 1);
    return reinterpret_cast<void*>(p);
}
} // namespace

void* AlignedAlloc(size_t size, size_t alignment)
{
    if (alignment == 0) alignment = 1;
    if (!IsPowerOfTwo(alignment) || size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
    // At most one word plus alignment - 1 bytes are lost in front, so size bytes remain behind the
    // aligned address.
    void* base = ZMalloc(size + alignment + sizeof(void*));
    if (!base) return nullptr;
    void* aligned = AlignAfterSlot(base, alignment);
    BaseSlot(aligned) = base;
    return aligned;
}

void AlignedFree(void* ptr)
{
    if (ptr) ZFree(BaseSlot(ptr));
}

void* AlignedRealloc(void* ptr, size_t size, size_t alignment)
{
    if (size == 0)
    {
        AlignedFree(ptr);
        return nullptr;
    }
    if (!ptr) return AlignedAlloc(size, alignment);
    if (alignment == 0) alignment = 1;
    if (!IsPowerOfTwo(alignment) || size > SIZE_MAX - alignment - sizeof(void*)) return nullptr;
    void* oldBase = BaseSlot(ptr);
    // Taken before ZRealloc, after which the old block may be gone.
    size_t oldOffset = static_cast<char*>(ptr) - static_cast<char*>(oldBase);
    void* base = ZRealloc(oldBase, size + alignment + sizeof(void*));
    if (!base) return nullptr;
    void* aligned = AlignAfterSlot(base, alignment);
    // A moved block can sit differently to the alignment: with 32, a base ending in 0x10 has
    // offset 16, one ending in 0x00 has offset 32. The data moved with the old offset and must
    // then be shifted.
    size_t newOffset = static_cast<char*>(aligned) - static_cast<char*>(base);
    // The old offset is below alignment + one word, so size bytes from it lie inside the block.
    if (newOffset != oldOffset) std::memmove(aligned, static_cast<char*>(base) + oldOffset, size);
    // Stored only after the move: with a larger new offset the slot can lie over bytes that were
    // still to be moved.
    BaseSlot(aligned) = base;
    return aligned;
}

size_t GetPageSize()
{
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

uint64_t GetAvailableMemoryMegabytes()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // sysinfo counts memory in units of mem_unit bytes; a unit of 0 is taken as single bytes.
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    uint64_t physicalAndSwap = (uint64_t(info.freeram) + uint64_t(info.freeswap)) * unit;
    // The address space of a 64-bit process is not the limit here.
    uint64_t addressSpace = uint64_t(1) << 47;
    uint64_t bytes = physicalAndSwap < addressSpace ? physicalAndSwap : addressSpace;
    return bytes >> 20;
}
} // namespace vyxplugins_200602_ZBaselib
