/*
 * Checks how an object names itself, reports events, ties itself to an owner and a world, and
 * leaves nothing behind when destroyed. Recording subclasses write what they receive into a log,
 * with E entries for object events and N entries for notifications, and the tests compare the
 * order as well as the content. Handles, owner links and world slots are read again after Destroy
 * to show that they were released. The last test runs outside the fixture because it starts and
 * shuts down the base library itself.
 */
#include "ObjectTestSupport.h"

#include "sdk/object/ZObjectList.h"

using namespace objtest;

namespace
{
using ZObjectTest = ObjectModelTest;

// Records the object events an owner receives for its members.
class RecordingOwner : public ZObject
{
public:
    // Event codes in order of arrival; the code is stored before the event is accepted.
    std::vector<int> mEvents;
    int mNotifications = 0;
    bool OnMemberObjectEvent(ZObject*, int event, void*, void*, int) override
    {
        mEvents.push_back(event);
        return true;
    }
    bool OnMemberNotification(const ZPlugChain*, int, ZPlug*, void*, void*, void*) override
    {
        ++mNotifications;
        return true;
    }
};

// Text that is empty or holds just spaces and tabs is replaced by the name "1", and the name copy
// agrees.
TEST_F(ZObjectTest, BlankNamesBecomeOne)
{
    for (const char* text : {"", "  ", "\t "})
    {
        ZObject object;
        object.SetName(text);
        EXPECT_STREQ(object.GetName(), "1") << "[" << text << "]";
        EXPECT_STREQ(object.GetNameCopy(), "1");
    }
}

// Text up to the last double colon is dropped, then the last single colon parts namespace from
// name. "X:::Y::P:Q" leaves "P:Q", hence P and Q, while "a:b:c" has no double colon and gives
// "a:b" and "c".
TEST_F(ZObjectTest, FullNameSplitsAtTheSeparators)
{
    struct Case
    {
        const char* mText;
        const char* mNameSpace;
        const char* mName;
        // The full name is rebuilt from the two parts, without a colon when the namespace is
        // empty.
        const char* mFull;
    } cases[] = {
        {"A::B:C", "B", "C", "B:C"},
        {"C", "", "C", "C"},
        {"X:::Y::P:Q", "P", "Q", "P:Q"},
        {"a:b:c", "a:b", "c", "a:b:c"},
    };
    for (const Case& c : cases)
    {
        ZObject object;
        object.SetFullName(c.mText);
        EXPECT_STREQ(object.GetNameSpace(), c.mNameSpace) << c.mText;
        EXPECT_STREQ(object.GetName(), c.mName) << c.mText;
        EXPECT_STREQ(object.GetFullName(), c.mFull) << c.mText;
    }
}

TEST_F(ZObjectTest, RenameSendsEventsInOrderAndNothingWhenEqual)
{
    std::vector<std::string> log;
    RecordingObject object;
    object.SetName("Cube");
    // The log is attached after the first naming, so it holds the events of the second rename
    // alone.
    object.mLog = &log;
    object.SetName("Sphere");
    EXPECT_EQ(log, (std::vector<std::string>{"E8", "N27", "E12", "N28"}));
    EXPECT_STREQ(object.GetFullName(), "Sphere");
    log.clear();
    // Setting the name the object already has is silent, so listeners are not told of a change
    // that did not happen.
    object.SetName("Sphere");
    EXPECT_TRUE(log.empty());
}

TEST_F(ZObjectTest, RefusedRenameChangesNothing)
{
    RecordingObject object;
    object.SetName("Cube");
    EXPECT_STREQ(object.GetFullName(), "Cube");
    object.mRefuseRename = true;
    // The refusal must be respected by the name, its copy and the full name alike, or the three
    // would disagree.
    EXPECT_FALSE(object.SetName("Sphere"));
    EXPECT_STREQ(object.GetName(), "Cube");
    EXPECT_STREQ(object.GetNameCopy(), "Cube");
    EXPECT_STREQ(object.GetFullName(), "Cube");
}

TEST_F(ZObjectTest, StatusFlagsAndStamps)
{
    std::vector<std::string> log;
    RecordingObject object;
    object.mLog = &log;
    // From 0 to 1 the log shows E6 and N24; the later step back to 0 answers with E7 and N25.
    EXPECT_TRUE(object.SetStatusFlags(1));
    EXPECT_EQ(log, (std::vector<std::string>{"E6", "N24"}));
    const int stamp = object.GetStatusStamp();
    log.clear();
    // Setting equal flags returns false but is not silent: E27 and N26 are still sent.
    EXPECT_FALSE(object.SetStatusFlags(1));
    EXPECT_EQ(log, (std::vector<std::string>{"E27", "N26"}));
    log.clear();
    // From 1 to 3 the value 1 stays set, giving E27 and N26 again, and the newly set value 2 adds
    // E16. Clearing it later gives E17.
    EXPECT_TRUE(object.SetStatusFlags(3));
    EXPECT_EQ(log, (std::vector<std::string>{"E27", "N26", "E16"}));
    // The stamp was read after the first call, so it must have grown by the time the flags became
    // 3.
    EXPECT_GT(object.GetStatusStamp(), stamp);
    log.clear();
    EXPECT_TRUE(object.SetStatusFlags(0));
    EXPECT_EQ(log, (std::vector<std::string>{"E7", "N25", "E17"}));
}

TEST_F(ZObjectTest, TeardownOrderAndHandles)
{
    RecordingOwner owner;
    std::vector<std::string> log;
    // Filled through mSeen during teardown, since the object can no longer be asked once it is
    // gone.
    bool validInDestructor = false;
    HdlZObject handle;
    {
        RecordingObject* object = new RecordingObject;
        object->mLog = &log;
        object->mSelfHandle = HdlZObject(object);
        object->mSeen = &validInDestructor;
        // This copy lives outside the object, so it can be read after the destruction and must
        // then give null.
        handle = object->mSelfHandle;
        object->SetOwner(&owner);
        owner.ConnectSrc(object);
        EXPECT_EQ(handle.Get(), object);
        object->Destroy();
    }
    EXPECT_TRUE(validInDestructor);
    EXPECT_EQ(handle.Get(), nullptr);
    // Notification 23 comes before object event 1 reaches the owner, while the object is whole.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "E1");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "N23");
    // The owner may receive other events as well, so event 1 is searched for rather than expected
    // at a fixed place.
    EXPECT_NE(std::find(owner.mEvents.begin(), owner.mEvents.end(), 1), owner.mEvents.end());
    EXPECT_EQ(owner.GetSrcCount(), 0);
}

// The member outlives its owner here, so its link to the owner has to be cleared by the owner's
// destruction.
TEST_F(ZObjectTest, OwnerHooksStopOnceTheOwnerIsGone)
{
    ZObject member;
    RecordingOwner* owner = new RecordingOwner;
    member.SetOwner(owner);
    member.SetName("A");
    EXPECT_FALSE(owner->mEvents.empty());
    EXPECT_EQ(member.GetOwner(), owner);
    owner->Destroy();
    EXPECT_EQ(member.GetOwner(), nullptr);
    member.SetName("B"); // must not reach the destroyed owner
    EXPECT_STREQ(member.GetName(), "B");
}

TEST_F(ZObjectTest, ConnectionViewsByClass)
{
    ZObject parent;
    ZObject child;
    ZPlug* plug = ZPlug::Create();
    ZObjectList* list = ZObjectList::Create();
    parent.ConnectSrc(&child);
    parent.ConnectSrc(plug);
    parent.ConnectSrc(list);
    // Without a class the count takes in the plain plug, so index 1 exists but has no object to
    // return.
    EXPECT_EQ(parent.GetSrcObjectCount(), 3);
    EXPECT_EQ(parent.GetSrcObject(1), nullptr);
    EXPECT_EQ(parent.GetSrcPlug(1), plug);
    EXPECT_EQ(parent.GetSrcObjectCount(ZClassIdOf_ZObjectList), 1);
    // With a class, indexes count matching sources alone, so the list, third among the sources, is
    // number 0.
    EXPECT_EQ(parent.GetSrcObject(0, ZClassIdOf_ZObjectList), list);
    EXPECT_EQ(parent.GetSrcObjectCount(kClassIdZObject), 2);
    // This index skips the plug too: child is 0 and the list is 1, although its place among the
    // sources is 2.
    EXPECT_EQ(parent.IndexOfSrcObject(list), 1);
    child.SetName("kid");
    EXPECT_EQ(parent.FindSrcObject("kid", 0), &child);
    // The second argument is where the search starts; starting at 2 misses child at 0.
    EXPECT_EQ(parent.FindSrcObject("kid", 2), nullptr);
    // The view follows later changes.
    parent.DisconnectSrc(list);
    EXPECT_EQ(parent.GetSrcObjectCount(ZClassIdOf_ZObjectList), 0);
    // The parent lists child as a source, which makes the parent the destination; the reverse
    // question is false.
    EXPECT_TRUE(parent.IsDstOf(&child, 1));
    EXPECT_FALSE(child.IsDstOf(&parent, 1));
    list->SetDestroyable(true);
    list->Destroy();
    parent.DisconnectSrc(plug);
    plug->Destroy();
}

TEST_F(ZObjectTest, ReplacementRecordsAreBalanced)
{
    ZObject a, b, c;
    b.ConnectSrc(&a);
    // a's destination changes from b to c. The replacement counts of the three objects must be
    // back at 0 afterwards, whichever part they played.
    EXPECT_TRUE(a.ReplaceDst(&b, &c, -1));
    EXPECT_EQ(a.GetReplacementCount(), 0);
    EXPECT_EQ(b.GetReplacementCount(), 0);
    EXPECT_EQ(c.GetReplacementCount(), 0);
    EXPECT_TRUE(c.IsSrcConnected(&a));
    EXPECT_FALSE(b.IsSrcConnected(&a));
}

TEST_F(ZObjectTest, DataMembersAreAlignedAndBlocksKeepTheirData)
{
    ZObject object;
    ZDataMember a{0, 0}, b{0, 0};
    EXPECT_EQ(object.AddDataMember(a, 4), 4);
    EXPECT_EQ(a.mOffset, 0);
    ZDataBlock* block = object.GetDataBlock(0);
    ASSERT_NE(block, nullptr);
    *static_cast<int*>(block->mData) = 77;
    object.AddDataMember(b, 8);
    EXPECT_EQ(b.mOffset, 16); // 4 + 12 rounded up to 8
    // The block is fetched again after the second member was added, and the value 77 written
    // earlier must still be in it.
    block = object.GetDataBlock(0);
    EXPECT_EQ(*static_cast<int*>(block->mData), 77);
    EXPECT_EQ(block->mStamp, -1);
}

TEST_F(ZObjectTest, ConnectionListenersSeeRequests)
{
    struct Counter
    {
        int mCount = 0;
        int mLastKind = 0;
        // A static function has no object of its own, so the receiver passed at registration must
        // be the Counter that the cast expects.
        static void Handle(void* receiver, int, void* argument)
        {
            auto* self = static_cast<Counter*>(receiver);
            ++self->mCount;
            self->mLastKind = static_cast<ZConnectionRequestRecord*>(argument)->mKind;
        }
    } counter;
    ZObject object, source;
    EXPECT_TRUE(object.AddConnectionListener(&counter, &Counter::Handle));
    object.ConnectSrc(&source);
    EXPECT_EQ(counter.mCount, 2); // connecting (kind 1) and connected (kind 4)
    EXPECT_EQ(counter.mLastKind, 4);
    // Removal names the same receiver and function as the registration; the later disconnection
    // then leaves the count at 2.
    EXPECT_TRUE(object.RemoveConnectionListener(&counter, &Counter::Handle));
    EXPECT_EQ(object.GetConnectionListenerCount(), 0);
    object.DisconnectSrc(&source);
    EXPECT_EQ(counter.mCount, 2);
}
} // namespace

namespace
{
TEST(ZObjectWorldTest, ObjectsAndFlaggedPropertiesTakeAndLeaveSlots)
{
    ASSERT_TRUE(InitSdkBase());
    ZWorld* world = GetGlobalWorld();
    ASSERT_NE(world, nullptr);
    ZObject* a = ZObject::Create("A");
    // Made with new, b has no world slot until it is attached, while a, made by Create, already
    // holds slot 0.
    ZObject* b = new ZObject;
    ZProperty* p1 = b->CreateProperty("P1", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* p2 = b->CreateProperty("P2", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    ZProperty* p3 = b->CreateProperty("P3", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    // The flags are set before attaching, when slots are given out: p1 gets 0, p3 gets 1, and p2
    // without the flag stays at -1.
    p1->GetInfo().ModifyFlag(ZPropertyInfo::kWorldSlot, true);
    p3->GetInfo().ModifyFlag(ZPropertyInfo::kWorldSlot, true);
    b->AttachToWorld(world);
    EXPECT_EQ(a->GetWorldIndex(), 0);
    EXPECT_EQ(b->GetWorldIndex(), 1);
    EXPECT_EQ(world->GetObject(1), b);
    EXPECT_EQ(p1->GetInfo().mWorldIndex, 0);
    EXPECT_EQ(p2->GetInfo().mWorldIndex, -1);
    EXPECT_EQ(p3->GetInfo().mWorldIndex, 1);
    EXPECT_TRUE(b->DestroyPropertyByPointer(p3));
    EXPECT_EQ(world->GetProperty(1), nullptr);
    a->Destroy();
    EXPECT_EQ(world->GetObject(0), nullptr);
    ZObject* c = ZObject::Create("C");
    // The slot a left is used again, so a world index identifies an object just as long as that
    // object lives.
    EXPECT_EQ(c->GetWorldIndex(), 0);
    c->Destroy();
    // Destroying b frees its own slot 1 and also slot 0 of its remaining flagged property p1.
    b->Destroy();
    EXPECT_EQ(world->GetObject(1), nullptr);
    EXPECT_EQ(world->GetProperty(0), nullptr);
    ShutdownSdkBase();
}
} // namespace
