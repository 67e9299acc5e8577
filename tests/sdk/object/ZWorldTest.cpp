/*
 * Covers the numbers a world hands out and the start and shutdown that bound its life. Object
 * slots, property slots and identifiers are three separate series, and a released number is the
 * next one given out. InitSdkBase and ShutdownSdkBase keep a process-wide count, and the world and
 * pools exist only while it is above zero. The later tests swap the allocator hooks to prove that
 * the last shutdown, or a failed start, leaves nothing behind.
 */
#include "sdk/object/ZWorld.h"
#include "sdk/base/ZMemoryReusePool.h"
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZPlug.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Each test starts and stops the SDK itself, so it meets a new world and can expect exact slot
// numbers. When SetUp fails, TearDown still runs, which is harmless because a shutdown at count
// zero does nothing.
struct WorldFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(InitSdkBase());
        mWorld = GetGlobalWorld();
        ASSERT_NE(mWorld, nullptr);
    }
    void TearDown() override { ShutdownSdkBase(); }
    ZWorld* mWorld = nullptr;
};
} // namespace

TEST_F(WorldFixture, RootBlocksTakeIdentifiersZeroAndOne)
{
    EXPECT_EQ(mWorld->GetRootBlock(0)->GetIdentifier(), 0);
    EXPECT_EQ(mWorld->GetRootBlock(1)->GetIdentifier(), 1);
    ZPlug object;
    ZWorldLink link;
    EXPECT_EQ(mWorld->AttachObject(&object, link), 0); // object slots are independent of identifiers
    EXPECT_EQ(link.mWorld, mWorld);
    EXPECT_EQ(link.mWorldIndex, 0);
    mWorld->DetachObject(link);
    // Detaching resets the link as well as the slot, so the link can be used again.
    EXPECT_EQ(link.mWorld, nullptr);
    EXPECT_EQ(link.mWorldIndex, -1);
}

TEST_F(WorldFixture, SlotsAreTakenLowestFirst)
{
    ZPlug a, b, c, d, e;
    ZWorldLink la, lb, lc, ld, le;
    EXPECT_EQ(mWorld->AttachObject(&a, la), 0);
    EXPECT_EQ(mWorld->AttachObject(&b, lb), 1);
    EXPECT_EQ(mWorld->AttachObject(&c, lc), 2);
    // Freeing slot 1 while 2 is still taken leaves a gap; d must fill it before e extends the
    // range to 3.
    mWorld->DetachObject(lb);
    EXPECT_EQ(mWorld->GetObject(1), nullptr);
    EXPECT_EQ(mWorld->AttachObject(&d, ld), 1);
    EXPECT_EQ(mWorld->AttachObject(&e, le), 3);
    for (auto [plug, link] : {std::pair{&a, &la}, {&c, &lc}, {&d, &ld}, {&e, &le}})
        EXPECT_EQ(mWorld->GetObject(link->mWorldIndex), plug);
    // Attaching again in the same world keeps the slot.
    EXPECT_EQ(mWorld->AttachObject(&a, la), 0);
    // The plugs and links are locals that end before TearDown destroys the world, so the slots are
    // emptied first and the world keeps no pointers to dead objects.
    for (ZWorldLink* l : {&la, &lc, &ld, &le})
        mWorld->DetachObject(*l);
}

TEST_F(WorldFixture, FlaggedPropertiesGetPropertySlots)
{
    ZPlug object, p1, p2;
    int16_t index1 = -1, index2 = -1;
    // Each entry pairs a property with the address of its index variable. AttachObject writes the
    // slot there, and DetachObject needs the same array to free the slots and write -1 back.
    ZWorldPropertySlot props[] = {{&p1, &index1}, {&p2, &index2}};
    ZWorldLink link;
    ASSERT_EQ(mWorld->AttachObject(&object, link, props, 2), 0);
    EXPECT_EQ(index1, 0);
    EXPECT_EQ(index2, 1);
    EXPECT_EQ(mWorld->GetProperty(1), &p2);
    mWorld->DetachObject(link, props, 2);
    EXPECT_EQ(index1, -1);
    EXPECT_EQ(index2, -1);
    EXPECT_EQ(mWorld->GetProperty(0), nullptr);
}

TEST_F(WorldFixture, PropertySlotsStopAtTheSixteenBitLimit)
{
    ZPlug property;
    // Indexes are int16_t, so 32767 is the highest slot and 0 to 32767 makes 32768 slots; the
    // extra element is for the registration that must fail.
    std::vector<int16_t> indexes(32769, -1);
    for (int i = 0; i < 32768; ++i)
        ASSERT_EQ(mWorld->RegisterProperty(&property, indexes[i]), i);
    EXPECT_EQ(mWorld->RegisterProperty(&property, indexes[32768]), -1);
    EXPECT_EQ(indexes[32768], -1);
    // Failure when full is not permanent: once slot 5 is free, the index variable that was just
    // refused receives 5.
    mWorld->UnregisterProperty(indexes[5]);
    EXPECT_EQ(mWorld->RegisterProperty(&property, indexes[32768]), 5);
}

TEST_F(WorldFixture, IdentifierBlocksReleaseTheirIdentifiers)
{
    ZWorldIdBlock* root = mWorld->GetRootBlock(0);
    ZWorldIdBlock* child = root->CreateChildBlock();
    ASSERT_NE(child, nullptr);
    // The two root blocks hold 0 and 1, so the first child gets 2.
    EXPECT_EQ(child->GetIdentifier(), 2);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(root->GetChildCount(), 1);
    // The root counts one reference for itself and one for its child; releasing the child brings
    // it back to 1.
    EXPECT_EQ(root->GetRefCount(), 2);
    EXPECT_EQ(root->GetCreationCount(), 2);
    EXPECT_GT(child->GetSerial(), root->GetSerial());
    child->ReleaseBlock();
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(root->GetRefCount(), 1);
    // Getting 2 again shows that the identifier went back to the world with the block.
    EXPECT_EQ(mWorld->TakeIdentifier(), 2);
}

TEST(ZSdkStartUp, IsReferenceCounted)
{
    // The exact counts below hold only from zero, so a test that left the SDK running is caught
    // here.
    ASSERT_EQ(GetSdkBaseStartCount(), 0);
    ASSERT_TRUE(InitSdkBase());
    ZWorld* world = GetGlobalWorld();
    ASSERT_TRUE(InitSdkBase());
    EXPECT_EQ(GetGlobalWorld(), world);
    // The first shutdown only lowers the count from 2 to 1, so pointers to the world and the pools
    // stay usable until the second.
    ShutdownSdkBase();
    EXPECT_EQ(GetGlobalWorld(), world);
    EXPECT_NE(GetDefaultPool(), nullptr);
    EXPECT_NE(ZHandlePool::GetGlobal(), nullptr);
    ShutdownSdkBase();
    EXPECT_EQ(GetGlobalWorld(), nullptr);
    EXPECT_EQ(GetDefaultPool(), nullptr);
    EXPECT_EQ(GetCurrentPool(), nullptr);
    EXPECT_EQ(ZHandlePool::GetGlobal(), nullptr);
    ShutdownSdkBase(); // one too many: nothing
    EXPECT_EQ(GetSdkBaseStartCount(), 0);
}

namespace
{
// Hooks that keep the set of live blocks.
std::set<void*> gLive;
// Replaces the allocator with hooks that record each block they hand out and forget it when freed.
// The lambdas capture nothing, so the set they share has to live at namespace scope.
struct LiveTracking
{
    vyxtest::CountingHooks mRestore; // puts the previous hooks back at the end
    LiveTracking()
    {
        gLive.clear();
        ZAllocatorRecord record{nullptr, [](size_t n) { return Track(std::malloc(n)); },
                                [](size_t c, size_t n) { return Track(std::calloc(c, n)); },
                                [](void* p, size_t n)
                                {
                                    void* q = std::realloc(p, n);
                                    // A failed realloc leaves the old block allocated, so p must
                                    // stay in the set. On success the erase comes before the
                                    // insert, because q may equal p and the reverse order would
                                    // lose a live block.
                                    if (q)
                                    {
                                        gLive.erase(p);
                                        gLive.insert(q);
                                    }
                                    return q;
                                },
                                [](void* p)
                                {
                                    gLive.erase(p);
                                    std::free(p);
                                }};
        ZInstallAllocator(&record);
    }
    static void* Track(void* p)
    {
        // A failed allocation has nothing to free, so recording its null would keep the set from
        // ever becoming empty.
        if (p) gLive.insert(p);
        return p;
    }
};
} // namespace

TEST(ZSdkStartUp, LastShutdownReturnsEveryAllocation)
{
    // Must come before InitSdkBase, so that every start-up allocation passes through the tracking
    // hooks.
    LiveTracking tracking;
    ASSERT_TRUE(InitSdkBase());
    ASSERT_TRUE(InitSdkBase());
    ZPlug* plug = new ZPlug;
    // The handle is still in scope at the final check, so its storage has to be returned by the
    // shutdown and not by its destructor.
    HdlZObject handle(plug);
    ZWorldLink link;
    GetGlobalWorld()->AttachObject(plug, link);
    GetGlobalWorld()->DetachObject(link);
    plug->Destroy();
    ShutdownSdkBase();
    EXPECT_FALSE(gLive.empty()); // the world and the pools are alive
    ShutdownSdkBase();
    EXPECT_TRUE(gLive.empty()) << gLive.size() << " blocks left";
}

TEST(ZSdkStartUp, FailedStartUpLeavesNothing)
{
    // Declared before the failing handlers are set, so leaving the test restores working hooks for
    // the tests that follow.
    vyxtest::CountingHooks hooks;
    ZSetMallocHandler([](size_t) -> void* { return nullptr; });
    ZSetCallocHandler([](size_t, size_t) -> void* { return nullptr; });
    ZSetReallocHandler([](void*, size_t) -> void* { return nullptr; });
    EXPECT_FALSE(InitSdkBase());
    // A failed start is not counted, so the caller owes no matching ShutdownSdkBase.
    EXPECT_EQ(GetSdkBaseStartCount(), 0);
    EXPECT_EQ(GetGlobalWorld(), nullptr);
}

TEST(ZDataBlockContext, DefaultRecord)
{
    const ZDataBlockContext& context = GetDefaultDataBlockContext();
    EXPECT_EQ(context.mStamp, -1);
    EXPECT_EQ(context.mIndex, 0);
    EXPECT_EQ(context.mSourceIndex, 1);
    EXPECT_EQ(context.mAfterSource, 1);
    EXPECT_EQ(context.mLimit, 255);
    EXPECT_FALSE(IsDefaultDataBlockContextSet());
    // This is a copy, so changing mIndex has no effect on the default until
    // SetDefaultDataBlockContext is called, which also turns the "set" state to true.
    ZDataBlockContext other = context;
    other.mIndex = 3;
    SetDefaultDataBlockContext(other);
    EXPECT_TRUE(IsDefaultDataBlockContextSet());
    EXPECT_EQ(GetDefaultDataBlockContext().mIndex, 3);
}
