/*
 * Checks that a handle stops answering once its object is destroyed, even when the same cell is
 * then given to another object. The tests compare the serial a handle keeps with the one in its
 * cell, which reads kFreeMarker after destruction. They also cover the serial counter's edges,
 * growth to a second block, a missing pool, failing allocation and several threads. The pool and
 * its counter are process-wide, so tests create and destroy the pool themselves and must not leave
 * one behind.
 */
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZPlug.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Gives a test its own global pool. WithoutPoolEveryHandleIsInvalid asserts that none exists when
// it starts, so a pool left by TearDown would break it.
struct HandlePoolFixture : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE(ZHandlePool::CreateGlobal()); }
    void TearDown() override { ZHandlePool::DestroyGlobal(); }
};
} // namespace

TEST_F(HandlePoolFixture, NullObjectGivesInvalidHandle)
{
    HdlZObject handle(nullptr);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle, HdlZObject());
}

TEST_F(HandlePoolFixture, HandleReadsNullAfterDestructionAndCellReuse)
{
    ZPlug* first = new ZPlug;
    HdlZObject handle(first);
    HdlZObject again(first);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.Get(), first);
    EXPECT_EQ(handle, again);
    EXPECT_NE(handle.GetSerial(), 0u);
    // Kept to read the cell after the plug is gone; the pool still lives, so its block does too.
    const ZHandleCell* cell = handle.GetCell();
    first->Destroy();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(cell->GetSerial(), ZHandlePool::kFreeMarker);

    // The freed cell is the next one handed out, with a new serial.
    ZPlug* second = new ZPlug;
    HdlZObject fresh(second);
    EXPECT_EQ(fresh.GetCell(), cell);
    EXPECT_NE(fresh.GetSerial(), handle.GetSerial());
    EXPECT_EQ(fresh.Get(), second);
    // Both handles point at the same cell now, so the differing serial is what keeps the old one
    // from reaching second.
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.GetInterface(kInterfaceIZObject), nullptr);
    handle.Destroy(); // stale: does nothing
    EXPECT_EQ(fresh.GetInterface(kInterfaceZPlug), second);
    fresh.Destroy();
    EXPECT_FALSE(fresh.IsValid());
}

TEST_F(HandlePoolFixture, SerialsNeverTakeTheFreeMarker)
{
    ZHandleSerial saved = ZHandlePool::GetSerialCounter();
    // The counter holds the last serial given out, so the next would be kFreeMarker itself; it
    // must be skipped, giving kFreeMarker + 1.
    ZHandlePool::SetSerialCounter(ZHandlePool::kFreeMarker - 1);
    ZPlug* plug = new ZPlug;
    HdlZObject handle(plug);
    EXPECT_NE(handle.GetSerial(), ZHandlePool::kFreeMarker);
    EXPECT_EQ(handle.GetSerial(), ZHandlePool::kFreeMarker + 1);
    plug->Destroy();
    EXPECT_FALSE(handle.IsValid()); // a marker-valued serial would match the freed cell here
    // Puts the counter back without going below the serial just used, which could otherwise be
    // given out twice.
    ZHandlePool::SetSerialCounter(saved < ZHandlePool::kFreeMarker + 1 ? ZHandlePool::kFreeMarker + 1
                                                                       : saved);
}

TEST_F(HandlePoolFixture, SerialCounterPassesThe32BitRangeWithoutWrapping)
{
    ZHandleSerial saved = ZHandlePool::GetSerialCounter();
    ZHandlePool::SetSerialCounter(0xFFFFFFFFull);
    ZPlug* plug = new ZPlug;
    HdlZObject handle(plug);
    // 0xFFFFFFFF + 1 needs a 33rd bit; a 32-bit counter would wrap to 0 here.
    EXPECT_EQ(handle.GetSerial(), 0x100000000ull);
    EXPECT_TRUE(handle.IsValid());
    plug->Destroy();
    EXPECT_FALSE(handle.IsValid());
    (void)saved; // the counter only grows: later serials stay unique
}

TEST_F(HandlePoolFixture, SecondBlockOpensAtCell10241)
{
    ZHandlePool* pool = ZHandlePool::GetGlobal();
    std::vector<ZPlug*> plugs;
    std::vector<HdlZObject> handles;
    for (int i = 0; i < ZHandlePool::kCellsPerBlock; ++i)
    {
        plugs.push_back(new ZPlug);
        handles.emplace_back(plugs.back());
    }
    EXPECT_EQ(pool->GetBlockCount(), 1);
    const ZHandleCell* firstCell = handles.front().GetCell();
    plugs.push_back(new ZPlug);
    handles.emplace_back(plugs.back());
    EXPECT_EQ(pool->GetBlockCount(), 2);
    // Handles hold plain cell pointers, so opening a block must not move the cells already handed
    // out.
    EXPECT_EQ(handles.front().GetCell(), firstCell);
    for (size_t i = 0; i < plugs.size(); ++i)
        ASSERT_EQ(handles[i].Get(), plugs[i]);
    for (ZPlug* p : plugs)
        p->Destroy();
    for (const HdlZObject& h : handles)
        ASSERT_FALSE(h.IsValid());
}

TEST(ZHandlePool, WithoutPoolEveryHandleIsInvalid)
{
    ASSERT_EQ(ZHandlePool::GetGlobal(), nullptr);
    ZPlug plug;
    EXPECT_EQ(plug.GetHandle(), nullptr);
    HdlZObject handle(&plug);
    EXPECT_FALSE(handle.IsValid());

    ASSERT_TRUE(ZHandlePool::CreateGlobal());
    ZPlug* live = new ZPlug;
    HdlZObject made(live);
    EXPECT_TRUE(made.IsValid());
    live->Destroy();
    ZHandlePool::DestroyGlobal();
    EXPECT_FALSE(made.IsValid());
    EXPECT_EQ(made.Get(), nullptr);

    // A handle from an earlier pool never touches a later pool's cells.
    ASSERT_TRUE(ZHandlePool::CreateGlobal());
    ZPlug* other = new ZPlug;
    HdlZObject current(other);
    EXPECT_FALSE(made.IsValid());
    EXPECT_TRUE(current.IsValid());
    other->Destroy();
    ZHandlePool::DestroyGlobal();
}

TEST(ZHandlePool, FailedAllocationGivesNoHandle)
{
    ASSERT_TRUE(ZHandlePool::CreateGlobal());
    {
        vyxtest::CountingHooks hooks;
        // Goes in after the pool exists, so what fails is the request for cells when a handle is
        // first needed.
        vyxplugins_200602_ZBaselib::ZSetMallocHandler([](size_t) -> void* { return nullptr; });
        ZPlug plug;
        EXPECT_EQ(plug.GetHandle(), nullptr);
        EXPECT_FALSE(HdlZObject(&plug).IsValid());
    }
    ZHandlePool::DestroyGlobal();
}

TEST_F(HandlePoolFixture, ThreadsMakeAndDropHandlesOfTheirOwnPlugs)
{
    auto work = []
    {
        std::vector<ZPlug*> plugs;
        std::vector<HdlZObject> handles;
        for (int i = 0; i < 5000; ++i)
        {
            plugs.push_back(new ZPlug);
            handles.emplace_back(plugs.back());
            if (i % 3 == 0)
            {
                plugs.back()->Destroy();
                // Null is what the stale handle must return, so the comparison below serves dead
                // and live plugs alike.
                plugs.back() = nullptr;
            }
        }
        for (size_t i = 0; i < plugs.size(); ++i)
        {
            ASSERT_EQ(handles[i].Get(), plugs[i]);
            if (plugs[i]) plugs[i]->Destroy();
            ASSERT_FALSE(handles[i].IsValid());
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work);
    // The threads must end before TearDown destroys the pool they share.
    for (std::thread& t : threads)
        t.join();
}
