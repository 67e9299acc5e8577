/*
 * Exercises a pool that rounds requests up to size classes, keeps freed blocks in lists by class
 * and hands them out again before asking its allocator. The allocator is passed to each call, so a
 * test can swap in one that fails. Block count and footprint cover blocks in use as well as cached
 * ones, and Flush gives back the cached ones. The later tests cover the global list of pools,
 * aligned allocation, system queries and use by several threads.
 */
#include "sdk/base/ZMemoryReusePool.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
// The class size sits in the 4 bytes that start 8 before the block. Copying it out avoids reading
// through a pointer that may be misaligned for the type.
uint32_t ClassSizeOf(const void* p)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(p) - 8, 4);
    return v;
}
// The byte 4 before the block holds the padding inserted to align it.
uint8_t PadOf(const void* p)
{
    return static_cast<const uint8_t*>(p)[-4];
}
} // namespace

TEST(ZMemoryReusePool, ClassSizesOfTheDefaultLayout)
{
    // The arguments are the maximum class size, the class granularity as a shift (2 gives steps of
    // 4 bytes), the alignment as a shift and the footprint limit, where 0 sets no limit.
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    struct Case
    {
        size_t mSize;
        uint32_t mClass;
    };
    // A class is the request plus 8 bytes, rounded up to a multiple of 4: 5 gives 13 and then 16,
    // while 4 gives exactly 12.
    for (Case c :
         {Case{0, 8}, Case{1, 12}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{8, 16}, Case{100, 108}})
    {
        SCOPED_TRACE(c.mSize);
        void* p = pool.Allocate(std, c.mSize);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(ClassSizeOf(p), c.mClass);
        EXPECT_EQ(PadOf(p), 0);
        EXPECT_GE(ZMemoryReusePool::GetUsableSize(p), c.mSize);
        pool.Free(std, p);
    }
}

TEST(ZMemoryReusePool, FreedBlockIsReusedWithoutTheAllocator)
{
    CountingHooks hooks;
    ZMemoryReusePool* pool = new ZMemoryReusePool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    // The pool object itself came from the hooks, so the counts restart here to cover its blocks
    // alone.
    CountingHooks::Reset();
    void* a = pool->Allocate(std, 24);
    EXPECT_EQ(CountingHooks::sMallocs, 1);
    EXPECT_EQ(CountingHooks::sSizes.back(), 32u); // 24 + 1 + 7
    pool->Free(std, a);
    void* b = pool->Allocate(std, 24);
    // The same address with no further malloc shows that the block came from the list.
    EXPECT_EQ(b, a);
    EXPECT_EQ(CountingHooks::sMallocs, 1);
    EXPECT_EQ(CountingHooks::sFrees, 0);
    EXPECT_EQ(pool->GetBlockCount(), 1);
    pool->Free(std, b);
    EXPECT_EQ(pool->GetCachedBlockCount(), 1);
    pool->Flush();
    EXPECT_EQ(CountingHooks::sFrees, 1);
    EXPECT_EQ(pool->GetFootprint(), 0u);
    delete pool;
}

TEST(ZMemoryReusePool, LargeRequestsBypassTheLists)
{
    CountingHooks hooks;
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    CountingHooks::Reset();
    // The second round would reuse the block if the first had been kept, so two mallocs prove the
    // bypass.
    for (int i = 0; i < 2; ++i)
    {
        void* p = pool.Allocate(std, 131072 - 8); // class size 131072: never cached
        ASSERT_NE(p, nullptr);
        pool.Free(std, p);
    }
    EXPECT_EQ(CountingHooks::sMallocs, 2);
    EXPECT_EQ(CountingHooks::sFrees, 2);
    EXPECT_EQ(pool.GetFootprint(), 0u);
    // 131072 - 12 + 8 gives 131068, the last class below the maximum, so the free count stays at
    // 2.
    void* small = pool.Allocate(std, 131072 - 12); // class 131068: cached
    pool.Free(std, small);
    EXPECT_EQ(CountingHooks::sFrees, 2);
}

TEST(ZMemoryReusePool, AlignmentRequestsAreHonoured)
{
    ZMemoryReusePool::ZXAllocStd std;
    for (int shift : {3, 4, 6, 8})
    {
        SCOPED_TRACE(shift);
        ZMemoryReusePool pool(131072, 2, shift, 0);
        std::vector<void*> blocks;
        for (size_t size : {1, 7, 33, 100, 1000})
        {
            void* p = pool.Allocate(std, size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t(1) << shift), 0u);
            EXPECT_GE(ZMemoryReusePool::GetUsableSize(p), size);
            // Padding moves a block to the next aligned address, so it stays smaller than the
            // alignment itself.
            EXPECT_LT(PadOf(p), 1u << shift);
            std::memset(p, 0xAB, size); // the whole request is usable (checked by ASan)
            blocks.push_back(p);
        }
        for (void* p : blocks)
            pool.Free(std, p);
        // Reused blocks keep the alignment.
        void* again = pool.Allocate(std, 7);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % (uintptr_t(1) << shift), 0u);
        pool.Free(std, again);
    }
}

TEST(ZMemoryReusePool, FootprintLimitReturnsBlocks)
{
    CountingHooks hooks;
    // The limit is 2 MiB. Forty blocks of 65536 bytes take 2621440 and are still granted, because
    // the limit acts when blocks are freed and does not refuse requests.
    ZMemoryReusePool pool(131072, 2, 0, 2097152);
    ZMemoryReusePool::ZXAllocStd std;
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(pool.Allocate(std, 65536));
    size_t peak = pool.GetFootprint();
    ASSERT_GT(peak, 2097152u);
    CountingHooks::Reset();
    for (void* p : blocks)
        pool.Free(std, p);
    EXPECT_GT(CountingHooks::sFrees, 0);
    // The footprint may end above the limit by about one block with its overhead, hence the
    // allowance.
    EXPECT_LE(pool.GetFootprint(), 2097152u + 65536u + 16u);
    EXPECT_LT(pool.GetFootprint(), peak);
    pool.Flush();
}

TEST(ZMemoryReusePool, ReallocateKeepsTheCommonBytes)
{
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    char* p = static_cast<char*>(pool.Allocate(std, 8));
    std::memcpy(p, "ABCDEFGH", 8);
    char* q = static_cast<char*>(pool.Reallocate(std, p, 100));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "ABCDEFGH", 8), 0);
    char* r = static_cast<char*>(pool.Reallocate(std, q, 8));
    EXPECT_EQ(std::memcmp(r, "ABCDEFGH", 8), 0);
    pool.Free(std, r);

    // Refuses new and larger blocks but can still free, so a failed growth can be tested on its
    // own.
    struct FailingAlloc : ZMemoryReusePool::IXAlloc
    {
        void* Allocate(size_t) override { return nullptr; }
        void* Reallocate(void*, size_t) override { return nullptr; }
        void Free(void* p) override { ZFree(p); }
    } failing;
    char* s = static_cast<char*>(pool.Allocate(std, 4));
    std::memcpy(s, "WXYZ", 4);
    // No cached block is large enough for 5000 bytes, so the pool has to ask the failing
    // allocator. The old block stays valid and still belongs to the caller, who frees it below.
    EXPECT_EQ(pool.Reallocate(failing, s, 5000), nullptr);
    EXPECT_EQ(std::memcmp(s, "WXYZ", 4), 0);
    pool.Free(std, s);
    // Adding 8 to this size wraps round to 5, which would pass for a tiny class if the overflow
    // went unnoticed.
    EXPECT_EQ(pool.Allocate(std, SIZE_MAX - 2), nullptr);
}

TEST(ZMemoryReusePool, FlushKeepsTheAccountsOfBlocksInUse)
{
    ZMemoryReusePool pool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    void* used = pool.Allocate(std, 16);
    void* cached = pool.Allocate(std, 16);
    pool.Free(std, cached);
    pool.Flush();
    // The flush released the cached block alone. The one in use stays counted, so its later free
    // keeps the totals right.
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetFootprint(), 24u); // 16 + 1 + 7
    pool.Free(std, used);
    pool.Flush();
    EXPECT_EQ(pool.GetFootprint(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0);
}

TEST(ZMemoryReusePool, ClassJustBelowAnUnevenMaximumIsCached)
{
    // 10 is not a multiple of the 4-byte classes: class 8 still lies below the maximum.
    ZMemoryReusePool pool(10, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    // A request of 0 needs class 8, and the next class, 12, would already exceed the maximum of
    // 10.
    void* p = pool.Allocate(std, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ClassSizeOf(p), 8u);
    pool.Free(std, p);
    EXPECT_EQ(pool.GetCachedBlockCount(), 1);
    EXPECT_EQ(pool.Allocate(std, 0), p);
    pool.Free(std, p);
}

TEST(ZMemoryPools, ListLifecycle)
{
    // The list is global state, so the test needs it uninitialised at the start and leaves it so
    // at the end. Until InitMemoryPools has run, CreatePool gives null.
    ASSERT_EQ(GetDefaultPool(), nullptr);
    EXPECT_EQ(CreatePool(1024, 2, 0, 0), nullptr);
    ASSERT_TRUE(InitMemoryPools());
    ZMemoryReusePool* def = GetDefaultPool();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetMaxClassSize(), 131072u);
    EXPECT_EQ(def->GetGranularityShift(), 2);
    ZMemoryReusePool* extra = CreatePool(4096, 3, 4, 0);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(GetPoolCount(), 2);
    // The default pool cannot be destroyed this way: the call is ignored and the count stays at 2.
    DestroyPool(def);
    EXPECT_EQ(GetPoolCount(), 2);
    SetCurrentPool(extra);
    // Destroying the current pool also clears the current pointer, so it never refers to a pool
    // that is gone.
    DestroyPool(extra);
    EXPECT_EQ(GetPoolCount(), 1);
    EXPECT_EQ(GetCurrentPool(), nullptr);
    // This pool is left for ShutdownMemoryPools to deal with, which also resets the default and
    // current pointers.
    SetCurrentPool(CreatePool(4096, 2, 0, 0));
    ZMemoryReusePool::ZXAllocStd std;
    void* p = GetCurrentPool()->Allocate(std, 10);
    GetCurrentPool()->Free(std, p);
    FlushAllPools();
    ShutdownMemoryPools();
    EXPECT_EQ(GetDefaultPool(), nullptr);
    EXPECT_EQ(GetCurrentPool(), nullptr);
    EXPECT_EQ(CreatePool(1024, 2, 0, 0), nullptr);
}

TEST(ZAlignedAlloc, AlignsAndKeepsDataOnRealloc)
{
    for (size_t alignment : {8, 16, 64, 4096})
    {
        SCOPED_TRACE(alignment);
        char* p = static_cast<char*>(AlignedAlloc(40, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        for (int i = 0; i < 40; ++i)
            p[i] = static_cast<char>(i);
        // Growing may move the block, so the new address is checked for alignment again as well as
        // for its data.
        char* q = static_cast<char*>(AlignedRealloc(p, 10000, alignment));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(q[i], static_cast<char>(i));
        // Size 0 releases the block and returns null, so q must not be freed afterwards.
        EXPECT_EQ(AlignedRealloc(q, 0, alignment), nullptr); // frees
    }
    EXPECT_EQ(AlignedAlloc(16, 24), nullptr); // not a power of two
    AlignedFree(nullptr);
}

TEST(ZSystemQueries, AnswerPlausibly)
{
    size_t page = GetPageSize();
    EXPECT_GE(page, 4096u);
    // Clearing the lowest set bit leaves zero only for a power of two, as in 4096 & 4095.
    EXPECT_EQ(page & (page - 1), 0u);
    EXPECT_GT(GetAvailableMemoryMegabytes(), 0u);
}

TEST(ZMemoryReusePool, SeveralThreadsShareOnePool)
{
    ZMemoryReusePool pool(4096, 2, 3, 0);
    auto work = [&pool](int seed)
    {
        ZMemoryReusePool::ZXAllocStd std;
        std::vector<unsigned char*> blocks;
        for (int round = 0; round < 2000; ++round)
        {
            // Sizes run from 1 to 200. Seed 1 starts at 31 + 1 = 32 and moves on by 7 each round,
            // so the threads keep meeting in the same classes.
            size_t size = static_cast<size_t>((seed * 31 + round * 7) % 200 + 1);
            auto* p = static_cast<unsigned char*>(pool.Allocate(std, size));
            // A failed assertion here returns from the lambda, which ends this thread's work but
            // not the test.
            ASSERT_NE(p, nullptr);
            std::memset(p, seed, size);
            blocks.push_back(p);
            // Each thread holds up to 16 blocks and frees its oldest after that, so blocks pass
            // between threads through the pool while others are still in use.
            if (blocks.size() > 16)
            {
                unsigned char* q = blocks.front();
                ASSERT_EQ(q[0], static_cast<unsigned char>(seed)); // nobody else wrote it
                pool.Free(std, q);
                blocks.erase(blocks.begin());
            }
        }
        for (unsigned char* p : blocks)
            pool.Free(std, p);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(work, t);
    for (std::thread& t : threads)
        t.join();
    // With the threads joined and their blocks freed, each block the pool counts has to be in a
    // list. A lost or doubly counted block would make the two numbers differ.
    EXPECT_EQ(pool.GetBlockCount(), pool.GetCachedBlockCount());
    pool.Flush();
    EXPECT_EQ(pool.GetBlockCount(), 0);
}

// A pool that keeps no block allocates nothing beyond itself; a flush gives back every kept
// block whatever its class, the lowest and highest included, and again after a flush.
TEST(ZMemoryReusePool, FlushGivesBackEveryKeptClassAndAPoolThatKeepsNoneCostsNothing)
{
    CountingHooks hooks;
    CountingHooks::Reset();
    ZMemoryReusePool* pool = new ZMemoryReusePool(131072, 2, 0, 0);
    ZMemoryReusePool::ZXAllocStd std;
    // Callocs are counted too, so a list table allocated up front would be noticed.
    EXPECT_EQ(CountingHooks::sMallocs + CountingHooks::sCallocs, 1); // the pool object alone
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        CountingHooks::Reset();
        // Class sizes 8 (the lowest kept), 1,008 and 131,068 (the highest kept).
        std::vector<void*> blocks;
        // The two requests of 1000 bytes are held together and share class 1008, so the flush has
        // to follow a list with more than one block.
        for (size_t size : {size_t(0), size_t(1000), size_t(131072 - 12), size_t(1000)})
            blocks.push_back(pool->Allocate(std, size));
        for (void* p : blocks) pool->Free(std, p);
        EXPECT_EQ(pool->GetCachedBlockCount(), 4);
        pool->Flush();
        // The second round expects four frees again, which shows that the flushed lists can be
        // filled and emptied anew.
        EXPECT_EQ(CountingHooks::sFrees, 4);
        EXPECT_EQ(pool->GetCachedBlockCount(), 0);
        EXPECT_EQ(pool->GetBlockCount(), 0);
        EXPECT_EQ(pool->GetFootprint(), 0u);
    }
    delete pool;
}
