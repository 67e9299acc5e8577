// Connections at the edges of their checks: mirror reference loops and a failed insertion.
#include "sdk/object/ZPlug.h"

#include "tests/support/CappedHooks.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vyxplugins_200602_ZBaselib;

TEST(ZPlugLimitsTest, MirrorsReferencingEachOtherRefuseTheConnection)
{
    // Following mirror references from either end never reaches a plain plug.
    for (bool loopAtSource : {true, false})
    {
        SCOPED_TRACE(loopAtSource);
        ZPlug plain, a, b;
        a.SetFilter(nullptr, ZPlug::kMirror);
        b.SetFilter(nullptr, ZPlug::kMirror);
        a.SetReference(&b);
        b.SetReference(&a);
        ASSERT_EQ(a.GetMirrorReference(), &b);
        ASSERT_EQ(b.GetMirrorReference(), &a);
        EXPECT_FALSE(loopAtSource ? ZPlug::ConnectPlugs(&a, nullptr, &plain, nullptr, 0)
                                  : ZPlug::ConnectPlugs(&plain, nullptr, &a, nullptr, 0));
        for (const ZPlug* p : {&plain, &a, &b})
            EXPECT_EQ(p->GetSrcCount() + p->GetDstCount(), 0);
    }
}

namespace
{
// While the source announces the connection to the destination, uses up the room reserved for
// it by connecting a filler and then lets no allocation succeed.
struct FillAndRefuse
{
    ZPlug* mSource;
    ZPlug* mDestination;
    ZPlug* mFiller;
    bool mDone = false;

    static void OnEvent(void* receiver, const ZPlugEventArgs& args, void*, void*)
    {
        auto* self = static_cast<FillAndRefuse*>(receiver);
        if (self->mDone || args.mCode != kPlugEventDstConnecting || args.mOther != self->mDestination) return;
        self->mDone = true;
        EXPECT_TRUE(self->mSource->ConnectDst(self->mFiller));
        vyxtest::CappedHooks::SetLimit(0);
    }
};
} // namespace

TEST(ZPlugLimitsTest, FailedSecondInsertionRollsTheFirstBack)
{
    ZPlug src, dst, f1, f2, f3, filler;
    for (ZPlug* f : {&f1, &f2, &f3})
        ASSERT_TRUE(src.ConnectDst(f)); // three entries: the source's array is full with one more
    FillAndRefuse listener{&src, &dst, &filler};
    src.AddListener({&listener, &FillAndRefuse::OnEvent, nullptr, nullptr, 1});
    {
        vyxtest::CappedHooks hooks(SIZE_MAX);
        EXPECT_FALSE(src.ConnectDst(&dst));
        EXPECT_EQ(vyxtest::CappedHooks::Refused(), 1);
    }
    ASSERT_TRUE(listener.mDone);
    // The destination took the source before the source's list could not grow: taken back.
    EXPECT_EQ(dst.GetSrcCount(), 0);
    EXPECT_FALSE(dst.IsSrcConnected(&src));
    EXPECT_EQ(src.GetDstCount(), 4);
    EXPECT_EQ(src.GetDst(3), &filler);
    EXPECT_FALSE(src.IsDstConnected(&dst));
    src.RemoveListener(&listener);
}

namespace
{
struct CountedSnapshot : ZConnectionSnapshot
{
    int* mDestroyed;
    explicit CountedSnapshot(int* destroyed) : mDestroyed(destroyed) {}
    ~CountedSnapshot() override { ++*mDestroyed; }
};

void CountCall(void* receiver, const ZPlugEventArgs&, void*, void*)
{
    ++*static_cast<int*>(receiver);
}
} // namespace

// Listeners and a snapshot live in a record made on the first of them: without memory for it the
// plug keeps neither and frees the snapshot it was given; with it, a replaced snapshot and the
// last one at the plug's end are freed, and listeners hear events.
TEST(ZPlugLimitsTest, ListenersAndSnapshotWithoutAndWithTheirRecord)
{
    int destroyed = 0, calls = 0;
    ZPlug* plug = ZPlug::Create();
    ZPlug other;
    auto* first = new CountedSnapshot(&destroyed);
    {
        vyxtest::CappedHooks none(0);
        plug->AddListener({&calls, &CountCall, nullptr, nullptr, 1});
        plug->SetConnectionSnapshot(first);
    }
    EXPECT_EQ(plug->GetListenerCount(), 0);
    EXPECT_EQ(plug->GetConnectionSnapshot(), nullptr);
    EXPECT_EQ(destroyed, 1);

    plug->AddListener({&calls, &CountCall, nullptr, nullptr, 1});
    auto* second = new CountedSnapshot(&destroyed);
    plug->SetConnectionSnapshot(second);
    EXPECT_EQ(plug->GetConnectionSnapshot(), second);
    plug->SetConnectionSnapshot(new CountedSnapshot(&destroyed));
    EXPECT_EQ(destroyed, 2);
    ASSERT_TRUE(plug->ConnectDst(&other));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(plug->GetListenerCount(), 1);
    plug->Destroy();
    EXPECT_EQ(destroyed, 3);
}
