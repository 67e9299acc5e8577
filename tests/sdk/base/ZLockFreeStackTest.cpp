// The lock-free stack and the block cache on it.
#include "sdk/base/ZBlockCache.h"
#include "sdk/base/ZLockFreeStack.h"

#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
struct Node
{
    void* mLink;
    int mValue;
};
} // namespace

TEST(ZLockFreeStack, PopsInReverseOrderThenNull)
{
    ZLockFreeStack stack;
    Node a{nullptr, 1}, b{nullptr, 2};
    EXPECT_TRUE(stack.IsEmpty());
    stack.Push(&a);
    stack.Push(&b);
    stack.Push(nullptr); // ignored
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), nullptr);
    // Every successful push and pop changed the version; an empty pop did not.
    EXPECT_EQ(stack.GetVersion(), 4u);
    stack.Push(&a);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetVersion(), 0u);
}

// Threads pop and push the same nodes back many times: without the version tag a pop can
// install a link that is stale by then and lose or duplicate nodes.
TEST(ZLockFreeStack, ThreadsNeverLoseOrDuplicateANode)
{
    ZLockFreeStack stack;
    std::vector<Node> nodes(64);
    for (Node& n : nodes)
        stack.Push(&n);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&stack]()
            {
                for (int i = 0; i < 20000; ++i)
                    if (void* n = stack.Pop()) stack.Push(n);
            });
    for (std::thread& t : threads)
        t.join();
    std::set<void*> seen;
    while (void* n = stack.Pop())
        ASSERT_TRUE(seen.insert(n).second) << "a node came back twice";
    EXPECT_EQ(seen.size(), nodes.size());
}

TEST(ZBlockCache, FourBlocksThenNullWithoutGrowth)
{
    CountingHooks hooks;
    {
        ZBlockCache cache(32, 4, 0, false);
        EXPECT_EQ(cache.GetCount(), 4);
        EXPECT_EQ(CountingHooks::sMallocs, 4);
        std::set<void*> blocks;
        for (int i = 0; i < 4; ++i)
        {
            void* b = cache.Get();
            ASSERT_NE(b, nullptr);
            blocks.insert(b);
        }
        EXPECT_EQ(blocks.size(), 4u);
        EXPECT_EQ(cache.Get(), nullptr);
        EXPECT_EQ(cache.GetCount(), 0);
        for (void* b : blocks)
            cache.Put(b);
        EXPECT_EQ(cache.GetCount(), 4);
        EXPECT_EQ(CountingHooks::sMallocs, 4); // handed back, not allocated again
    }
    EXPECT_EQ(CountingHooks::sFrees, 4); // the destructor freed the cached blocks
}

TEST(ZBlockCache, GrowsAlignsAndClears)
{
    ZBlockCache cache;
    EXPECT_EQ(cache.Get(), nullptr); // no size yet
    EXPECT_FALSE(cache.Init(64, 1, 24, true)); // not a power of two
    ASSERT_TRUE(cache.Init(2, 2, 64, true));
    EXPECT_EQ(cache.GetBlockSize(), sizeof(void*)); // room for the link
    std::vector<void*> taken;
    for (int i = 0; i < 3; ++i)
    {
        void* b = cache.Get(); // the third is fresh (grow flag), not counted
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
        taken.push_back(b);
    }
    EXPECT_EQ(cache.GetCount(), 0);
    for (void* b : taken)
        cache.Put(b);
    EXPECT_EQ(cache.GetCount(), 3);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetBlockSize(), 0u);
    EXPECT_FALSE(cache.GetGrow());
    EXPECT_EQ(cache.Get(), nullptr);
}
