/*
 * Checks that the allocation wrappers go through whichever handlers are installed, and that a
 * class built on the hook base sends new and delete the same way. CountingHooks puts counting
 * handlers in place for its lifetime and records calls and sizes in static members, so blocks are
 * taken and released while it lives. The Linux test at the end runs on the default handlers
 * instead and inspects the memory mapping itself.
 */
#include "sdk/base/ZMemoryHooks.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

TEST(ZMemoryHooks, NullFreesCallNoHook)
{
    CountingHooks hooks;
    ZFree(nullptr);
    ZDeallocate(nullptr);
    ZDelete<int>(nullptr);
    EXPECT_EQ(CountingHooks::sFrees, 0);
}

TEST(ZMemoryHooks, WrappersForwardToCurrentHooks)
{
    CountingHooks hooks;
    void* a = ZMalloc(0);  // size 0 reaches the handler unchanged
    void* b = ZCalloc(3, 4);
    void* c = ZRealloc(nullptr, 16);  // null pointer: an allocation for the default handler
    ASSERT_TRUE(a && b && c);
    // The calloc entry is the product of its arguments, 3 * 4 = 12.
    EXPECT_EQ(CountingHooks::sSizes, (std::vector<size_t>{0, 12, 16}));
    ZFree(a);
    ZFree(b);
    ZDeallocate(c);
    EXPECT_EQ(CountingHooks::sMallocs, 1);
    EXPECT_EQ(CountingHooks::sCallocs, 1);
    EXPECT_EQ(CountingHooks::sReallocs, 1);
    EXPECT_EQ(CountingHooks::sFrees, 3);
}

TEST(ZMemoryHooks, InstallerRefusesAnyNullHandler)
{
    ZMallocHandler before = ZMemoryHooks::mMalloc;
    // One missing handler, here the one for realloc, is enough to refuse the whole record, so the
    // hooks are never left half replaced.
    ZAllocatorRecord rec{nullptr, &CountingHooks::Malloc, &CountingHooks::Calloc, nullptr,
                         &CountingHooks::Free};
    EXPECT_FALSE(ZInstallAllocator(&rec));
    EXPECT_FALSE(ZInstallAllocator(nullptr));
    EXPECT_EQ(ZMemoryHooks::mMalloc, before);
}

TEST(ZMemoryHooks, HookAllocatedClassesUseTheHooks)
{
    struct Obj : ZHookAllocated
    {
        int v[10];
    };
    CountingHooks hooks;
    Obj* o = new Obj;
    delete o;
    // The three objects share one block, so the array adds one malloc and one free.
    Obj* arr = new Obj[3];
    delete[] arr;
    EXPECT_EQ(CountingHooks::sMallocs, 2);
    EXPECT_EQ(CountingHooks::sFrees, 2);
}

#if defined(__linux__)
#include "tests/support/MappingFlags.h"

#include <cstdint>
#include <cstring>

using vyxtest::MappingFlags;

// Big blocks from the default hooks carry no huge-page advice (a fresh huge page can stall on
// compaction), and their data survives a growing realloc.
TEST(ZMemoryHooks, DefaultHooksLeaveBigBlocksOnPlainPages)
{
    const size_t big = size_t(16) << 20;
    char* p = static_cast<char*>(ZMalloc(big));
    ASSERT_NE(p, nullptr);
    const std::string flags = MappingFlags(p);
    if (flags.empty())
    {
        // GTEST_SKIP returns from the test, so the block has to be released first.
        ZFree(p);
        GTEST_SKIP() << "no /proc/self/smaps";
    }
    // In smaps, hg marks a mapping advised to use huge pages.
    EXPECT_EQ(flags.find(" hg "), std::string::npos) << flags;
    std::memset(p, 0x5a, big);
    char* q = static_cast<char*>(ZRealloc(p, 2 * big));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0x5a);
    // The last byte of the old size shows that the whole 16 MiB was carried over, not just its
    // start.
    EXPECT_EQ(q[big - 1], 0x5a);
    ZFree(q);
}
#endif
