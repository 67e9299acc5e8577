/*
 * Exercises lists of handler records, which Fire calls in the order they were added, along with
 * named events, deferred calls and exit callbacks. Receivers log their calls in gCalls and can
 * change or delete the list from inside a handler, which shows how a walk copes when it is
 * disturbed. The log is shared by the tests, so each one empties it before firing. The last test
 * destroys the registries for good, so tests that need them have to run before it in the same
 * process.
 */
#include "sdk/base/ZEventCallbackList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
std::vector<std::string> gCalls;

struct Receiver
{
    std::string mName;
    ZEventCallbackList* mList = nullptr;
    // What the handler does to the list when called.
    bool mRemoveSelf = false;
    Receiver* mRemoveOther = nullptr;
    Receiver* mAdd = nullptr;
    bool mSetHandled = false;
    bool mDestroyList = false;

    void On(int event, void* argument)
    {
        gCalls.push_back(mName + ":" + std::to_string(event));
        // A record is found by its object and function together, so removing this one leaves other
        // receivers with the same thunk in place.
        if (mRemoveSelf) mList->Remove(this, &ZEventThunk<Receiver, &Receiver::On>);
        if (mRemoveOther) mList->Remove(mRemoveOther, &ZEventThunk<Receiver, &Receiver::On>);
        if (mAdd)
        {
            mList->Add(mAdd, &ZEventThunk<Receiver, &Receiver::On>, kEventMaskAll);
            // Used once only, or later fires would add the same record again.
            mAdd = nullptr;
        }
        // Events are often fired with a null argument, so the pointer is tested before the cast.
        if (mSetHandled && argument) static_cast<ZEventArgumentHeader*>(argument)->mHandled = 1;
        if (mDestroyList)
        {
            delete mList;
            // Clears this receiver's copy only; the fixture and the other receivers still hold the
            // old address.
            mList = nullptr;
        }
    }
};
constexpr ZEventHandler kOn = &ZEventThunk<Receiver, &Receiver::On>;

struct ListFixture : ::testing::Test
{
    // Lives on the heap so that a handler can delete it, and is declared first because the
    // receivers below copy the pointer as they are built.
    ZEventCallbackList* mList = new ZEventCallbackList;
    Receiver mA{"A", mList}, mB{"B", mList}, mC{"C", mList}, mD{"D", mList};
    void SetUp() override
    {
        gCalls.clear();
        // A and B listen to one bit each and C to all of them; D stays out until a test adds it.
        mList->Add(&mA, kOn, 1);
        mList->Add(&mB, kOn, 4);
        mList->Add(&mC, kOn, kEventMaskAll);
    }
    // Deleting a null pointer does nothing, so a test whose handler has deleted the list sets
    // mList to null.
    void TearDown() override { delete mList; }
    using Calls = std::vector<std::string>;
};
} // namespace

TEST_F(ListFixture, FiresOldestFirst)
{
    // Fire without a mask reaches all three, whatever masks they were added with.
    EXPECT_TRUE(mList->Fire(7, nullptr));
    EXPECT_EQ(gCalls, (Calls{"A:7", "B:7", "C:7"}));
    EXPECT_EQ(mList->GetCount(), 3);
}

TEST_F(ListFixture, RecordRemovingItselfLetsTheOthersRunOnce)
{
    // Table: which record removes itself.
    for (Receiver* self : {&mA, &mB, &mC})
    {
        SCOPED_TRACE(self->mName);
        gCalls.clear();
        self->mRemoveSelf = true;
        mList->Fire(1, nullptr);
        std::sort(gCalls.begin(), gCalls.end()); // re-adding below changes the order
        EXPECT_EQ(gCalls, (Calls{"A:1", "B:1", "C:1"}));
        EXPECT_EQ(mList->GetCount(), 2);
        self->mRemoveSelf = false;
        // Brings the list back to three records for the next pass; after the first pass the order
        // is B, C, A.
        mList->Add(self, kOn, kEventMaskAll); // back, now newest
    }
}

TEST_F(ListFixture, RemovedLaterRecordIsSkippedEarlierOneUnaffected)
{
    mA.mRemoveOther = &mB;
    mList->Fire(2, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:2", "C:2"}));
    gCalls.clear();
    mA.mRemoveOther = nullptr;
    mC.mRemoveOther = &mA; // already called
    mList->Fire(3, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:3", "C:3"}));
    // The handler of C has already taken A out, so nothing is left to remove.
    EXPECT_FALSE(mList->Remove(&mA, kOn));
}

TEST_F(ListFixture, RecordAddedDuringFireRunsNextTime)
{
    // D joins behind C while the walk is still at B. The walk must end with C all the same, or
    // handlers that keep adding records could keep it going.
    mB.mAdd = &mD;
    mList->Fire(4, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:4", "B:4", "C:4"}));
    gCalls.clear();
    mList->Fire(5, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:5", "B:5", "C:5", "D:5"}));
}

TEST_F(ListFixture, HandledFlagStopsTheWalkButNotAMaskedOne)
{
    mA.mSetHandled = true;
    ZEventArgumentHeader argument{10, 0};
    mList->Fire(6, &argument);
    EXPECT_EQ(gCalls, (Calls{"A:6"}));
    gCalls.clear();
    // The caller has to reset the flag, which the first fire left at 1. A sets it again in the
    // next call, yet B and C still run there.
    argument.mHandled = 0;
    mList->FireMasked(6, &argument, kEventMaskAll);
    EXPECT_EQ(gCalls, (Calls{"A:6", "B:6", "C:6"}));
}

TEST_F(ListFixture, MasksFilter)
{
    // 4 shares a bit with the masks of B and C but not with A's 1.
    mList->FireMasked(8, nullptr, 4);
    EXPECT_EQ(gCalls, (Calls{"B:8", "C:8"}));
    gCalls.clear();
    mList->FireMasked(8, nullptr, 1);
    EXPECT_EQ(gCalls, (Calls{"A:8", "C:8"}));
    gCalls.clear();
    // A mask of 0 shares no bit even with kEventMaskAll, so nobody is called.
    mList->FireMasked(8, nullptr, 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ListFixture, ListDestroyedDuringFireEndsTheWalk)
{
    // B deletes the list while the walk stands at B, so the walk may not touch the list or look
    // for the next record once the handler returns. C is therefore not called.
    mB.mDestroyList = true;
    mList->Fire(9, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:9", "B:9"}));
    mList = nullptr; // gone
}

TEST_F(ListFixture, NestedFireAndClearDuringFire)
{
    struct Nester
    {
        ZEventCallbackList* mList;
        int mDepth = 0;
        void On(int event, void*)
        {
            gCalls.push_back("N:" + std::to_string(event));
            // Only the first call fires again, which keeps the nesting to one level. N is the
            // newest record, so the outer walk has nobody left to call when the inner one is done.
            if (mDepth++ == 0) mList->Fire(event + 100, nullptr);
        }
    } nester{mList};
    mList->Add(&nester, &ZEventThunk<Nester, &Nester::On>, kEventMaskAll);
    mList->Fire(1, nullptr);
    EXPECT_EQ(gCalls, (Calls{"A:1", "B:1", "C:1", "N:1", "A:101", "B:101", "C:101", "N:101"}));
    gCalls.clear();
    struct Clearer
    {
        ZEventCallbackList* mList;
        void On(int, void*)
        {
            gCalls.push_back("X");
            mList->Clear();
        }
    } clearer{mList};
    mList->Remove(&nester, &ZEventThunk<Nester, &Nester::On>);
    mList->Add(&clearer, &ZEventThunk<Clearer, &Clearer::On>, kEventMaskAll);
    // Clearer is newest, called last; make it oldest instead by firing after re-adding others.
    mList->Clear();
    mList->Add(&clearer, &ZEventThunk<Clearer, &Clearer::On>, kEventMaskAll);
    // A now stands behind the clearer, so its absence from the log shows that clearing the list
    // also ends the walk in progress.
    mList->Add(&mA, kOn, kEventMaskAll);
    mList->Fire(2, nullptr);
    EXPECT_EQ(gCalls, (Calls{"X"}));
    EXPECT_EQ(mList->GetCount(), 0);
}

TEST(ZEventCallbackList, RunAndClearPassesTheExtraArgument)
{
    gCalls.clear();
    struct Taker
    {
        void On(int event, void* argument)
        {
            gCalls.push_back(std::to_string(event) + ":" + std::to_string(*static_cast<int*>(argument)));
        }
    } taker;
    ZEventCallbackList list;
    for (int v : {1, 2})
    {
        // Each record gets a ZMalloc block of its own, which the test hands over and does not
        // free.
        int* extra = static_cast<int*>(ZMalloc(sizeof(int)));
        *extra = v;
        ASSERT_TRUE(list.AddWithArgument(&taker, &ZEventThunk<Taker, &Taker::On>, extra));
    }
    list.RunAndClear();
    // Unlike Fire, this runs the newest record first; each handler gets event 0 and its own value.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"0:2", "0:1"}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ZNamedEvents, SubscribeFireUnsubscribe)
{
    gCalls.clear();
    Receiver r{"R"}, s{"S"};
    {
        // The first subscription is ended by hand and the second by its destructor at the closing
        // brace, so the name lasts exactly as long as someone subscribes to it.
        ZNamedEventSubscription first, second;
        ASSERT_TRUE(first.Subscribe("Reload", &r, kOn));
        ASSERT_TRUE(second.Subscribe("reload", &s, kOn)); // names ignore case
        // Both spellings lead to the same name, so two subscribers make a count of 1.
        EXPECT_EQ(GetNamedEventCount(), 1);
        EXPECT_TRUE(FireNamedEvent("RELOAD", 3, nullptr));
        EXPECT_EQ(gCalls, (std::vector<std::string>{"R:3", "S:3"}));
        EXPECT_TRUE(first.Unsubscribe());
        EXPECT_FALSE(first.Unsubscribe());
        EXPECT_TRUE(FireNamedEvent("Reload", 4, nullptr));
    }
    // The last subscriber gone: the name is gone.
    EXPECT_FALSE(FireNamedEvent("Reload", 5, nullptr));
    EXPECT_EQ(GetNamedEventCount(), 0);
    // A name can also be registered without any subscriber, and then it stays until it is
    // unregistered or cleared.
    EXPECT_TRUE(RegisterNamedEvent("Other"));
    EXPECT_TRUE(UnregisterNamedEvent("Other"));
    EXPECT_FALSE(UnregisterNamedEvent("Other"));
    EXPECT_TRUE(RegisterNamedEvent("Third"));
    EXPECT_FALSE(ClearNamedEvents());
    EXPECT_EQ(GetNamedEventCount(), 0);
}

TEST(ZNamedEvents, DeferredCallsThenExitCallbacksLastFirst)
{
    gCalls.clear();
    struct Deferred
    {
        void On(int event, void* argument)
        {
            // The pointer given to PostDeferredCall does not arrive as the argument itself but as
            // mA of a record.
            auto* record = static_cast<ZDeferredCallArgument*>(argument);
            gCalls.push_back("deferred:" + std::to_string(event) + ":" + std::to_string(record->mCode) + ":" +
                             static_cast<const char*>(record->mA));
        }
    } deferred;
    static char text[] = "a";
    ASSERT_TRUE(PostDeferredCall(&deferred, &ZEventThunk<Deferred, &Deferred::On>, text, nullptr));
    ASSERT_TRUE(AddExitCallback([](void* a)
                                { gCalls.push_back(std::string("exit:") + static_cast<char*>(a)); },
                                const_cast<char*>("1")));
    ASSERT_TRUE(AddExitCallback([](void* a)
                                { gCalls.push_back(std::string("exit:") + static_cast<char*>(a)); },
                                const_cast<char*>("2")));
    // Nothing before this delivers the posted call, so its log entry shows that waiting deferred
    // calls are run here, ahead of the exit callbacks.
    RunExitCallbacks();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"deferred:0:512:a", "exit:2", "exit:1"}));
    DestroyEventRegistries();
    // Not created again once destroyed.
    EXPECT_FALSE(RegisterNamedEvent("Late"));
    EXPECT_FALSE(AddExitCallback([](void*) {}, nullptr));
    ZNamedEventSubscription late;
    EXPECT_FALSE(late.Subscribe("Late", nullptr, kOn));
}
