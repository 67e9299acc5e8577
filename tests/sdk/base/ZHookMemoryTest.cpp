// Owning pointers, buffers and the container allocator over the allocator hooks.
#include "sdk/base/ZHookMemory.h"

#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
// The shared count goes up in the constructor and down in the destructor, so a test can tell
// whether an object was really built and destroyed. It carries over between tests, so each test
// has to bring it back to zero.
struct Tracked
{
    static inline int sAlive = 0;
    int mValue;
    std::string mName;
    Tracked(int value, std::string name) : mValue(value), mName(std::move(name)) { ++sAlive; }
    ~Tracked() { --sAlive; }
};

// Hooks that refuse every allocation, installed for the life of the object.
struct RefusingHooks
{
    // Member initialisers run before the constructor body, so this record holds the handlers that
    // were current before the refusing ones go in.
    ZAllocatorRecord mOld{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                          ZMemoryHooks::mFree};
    // The free handler does nothing, so a block obtained earlier must not be released while this
    // object lives, or it would leak.
    RefusingHooks()
    {
        ZAllocatorRecord rec{nullptr, [](size_t) -> void* { return nullptr; },
                             [](size_t, size_t) -> void* { return nullptr; },
                             [](void*, size_t) -> void* { return nullptr; }, [](void*) {}};
        ZInstallAllocator(&rec);
    }
    ~RefusingHooks() { ZInstallAllocator(&mOld); }
};
} // namespace

TEST(ZHookMemory, UniquePointerBuildsAndFreesThroughHooks)
{
    CountingHooks hooks;
    {
        ZHookUniquePtr<Tracked> p = ZMakeHookUnique<Tracked>(7, "seven");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->mValue, 7);
        EXPECT_EQ(p->mName, "seven");
        EXPECT_EQ(Tracked::sAlive, 1);
        EXPECT_EQ(CountingHooks::sMallocs, 1);
        EXPECT_EQ(CountingHooks::sSizes[0], sizeof(Tracked));
        // Moving hands over the block and empties the source, so the single free comes when the
        // scope ends.
        ZHookUniquePtr<Tracked> moved = std::move(p);
        EXPECT_FALSE(p);
        EXPECT_EQ(CountingHooks::sFrees, 0);
    }
    EXPECT_EQ(Tracked::sAlive, 0);
    EXPECT_EQ(CountingHooks::sFrees, 1);
}

TEST(ZHookMemory, RefusedAllocationGivesEmptyPointers)
{
    RefusingHooks refuse;
    EXPECT_FALSE(ZMakeHookUnique<Tracked>(1, "x"));
    EXPECT_EQ(Tracked::sAlive, 0); // nothing was constructed
    EXPECT_FALSE(ZMakeHookBuffer<int>(16));
}

TEST(ZHookMemory, BufferSizesAndOverflow)
{
    CountingHooks hooks;
    {
        ZHookBuffer<uint32_t> b = ZMakeHookBuffer<uint32_t>(10);
        ASSERT_TRUE(b);
        // Index 9 is the last item and touches bytes 36 to 39 of the 40 requested.
        b[9] = 0xDEADBEEF;
        EXPECT_EQ(b[9], 0xDEADBEEFu);
        ZHookBuffer<char> empty = ZMakeHookBuffer<char>(0); // a real block, so never null on success
        EXPECT_TRUE(empty);
        // A count whose byte size wraps is refused before anything is asked of the hooks.
        EXPECT_FALSE(ZMakeHookBuffer<uint32_t>(SIZE_MAX / 2));
        // Ten items of 4 bytes give 40 and the empty buffer asks for 1. The refused count adds no
        // entry.
        EXPECT_EQ(CountingHooks::sSizes, (std::vector<size_t>{40, 1}));
    }
    EXPECT_EQ(CountingHooks::sFrees, 2);
}

TEST(ZHookMemory, VectorKeepsItsItemsInHookMemory)
{
    CountingHooks hooks;
    {
        ZHookVector<int> v;
        for (int i = 0; i < 100; ++i)
            v.push_back(i);
        EXPECT_EQ(v[99], 99);
        EXPECT_GT(CountingHooks::sMallocs, 0);
        // The copy needs a block of its own, so the balance below covers both vectors.
        ZHookVector<int> copy = v;
        EXPECT_EQ(copy, v);
    }
    EXPECT_EQ(CountingHooks::sMallocs, CountingHooks::sFrees);
}

TEST(ZHookMemoryDeathTest, ContainerAbortsWhenTheHooksRefuse)
{
    // The statement runs in a child process, so the refusing handlers do not reach the tests that
    // follow. The empty pattern accepts whatever the child prints.
    EXPECT_DEATH(
        {
            RefusingHooks refuse;
            ZHookVector<int> v;
            v.push_back(1);
        },
        "");
}
