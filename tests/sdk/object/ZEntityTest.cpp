/*
 * Checks the name table, which gives objects unique names, and the entities that use one for their
 * members. Connecting an object to an entity makes the entity its owner and enters its name,
 * numbered if it is taken; renaming, disconnecting and destroying the object then update the same
 * table. Entities also pass member events on to listeners by channel and keep track of the
 * selection and the main object. The table tests work on bare addresses, while most entity tests
 * use real objects and the handle pool that the fixture provides.
 */
#include "ObjectTestSupport.h"

#include "sdk/object/ZEntity.h"
#include "sdk/object/ZNameTable.h"

#include <string>

using namespace objtest;

namespace
{
// Only the addresses count: the table needs distinct, non-null pointers and the tests never look
// at what is behind them.
int gObjects[100];
void* Obj(int i)
{
    return &gObjects[i];
}

TEST(ZNameTableTest, BucketCounts)
{
    // The first argument is a power of two: 10 gives 1024 buckets and 8 gives 256. 0 gives 2 and
    // not 1, the smallest table.
    EXPECT_EQ(ZNameTable(10, 64).GetBucketCount(), 1024);
    EXPECT_EQ(ZNameTable(0, 64).GetBucketCount(), 2);
    EXPECT_EQ(ZNameTable(8, 64).GetBucketCount(), 256);
}

TEST(ZNameTableTest, NumberingRules)
{
    // mFirst is stored, then mSecond collides with it and must come back as mExpected. A number at
    // the end goes up by one and loses its leading zeros, "Light07" to "Light8"; otherwise " 1" is
    // appended. Endings such as ".mp3" and ".sd2" are not counted up, but ".mp34" is. Blanks
    // around a name are dropped, so "  Pad  " collides with "Pad". In the last row the carry runs
    // through all the nines and adds a digit.
    struct Case
    {
        const char* mFirst;
        const char* mSecond;
        const char* mExpected;
    } cases[] = {
        {"Cube", "Cube", "Cube 1"},
        {"Cube5", "Cube5", "Cube6"},
        {"Light07", "Light07", "Light8"},
        {"song.mp3", "song.mp3", "song.mp3 1"},
        {"clip.mpg", "clip.mpg", "clip.mpg 1"},
        {"take.sd2", "take.sd2", "take.sd2 1"},
        {"a.mp34", "a.mp34", "a.mp35"},
        {"Default", "   ", "Default 1"},
        {"  Pad  ", "Pad", "Pad 1"},
        {"N99999999999999999999", "N99999999999999999999", "N100000000000000000000"},
    };
    for (const Case& c : cases)
    {
        // A new table for each case, so that names from earlier rows cannot change the numbering.
        ZNameTable table(10, 64);
        ASSERT_NE(table.AddUnique(c.mFirst, Obj(0)), nullptr);
        const char* stored = table.AddUnique(c.mSecond, Obj(1));
        ASSERT_NE(stored, nullptr) << c.mFirst;
        EXPECT_STREQ(stored, c.mExpected) << c.mFirst;
        // The object is entered under the name it was given, not the one asked for, so callers
        // must go on with the returned name.
        EXPECT_EQ(table.FindObject(c.mExpected), Obj(1));
    }
}

TEST(ZNameTableTest, CubeSeriesAndCase)
{
    ZNameTable table(10, 64);
    EXPECT_STREQ(table.AddUnique("Cube", Obj(0)), "Cube");
    EXPECT_STREQ(table.AddUnique("Cube", Obj(1)), "Cube 1");
    EXPECT_STREQ(table.AddUnique("Cube", Obj(2)), "Cube 2");
    // Names that differ in case fall into other buckets (the sums differ by 32 per letter).
    EXPECT_STREQ(table.AddUnique("cube", Obj(3)), "cube");
    EXPECT_EQ(table.FindObject("CUBE"), nullptr);
    EXPECT_EQ(table.FindObject("Cube 1"), Obj(1));
    EXPECT_STREQ(table.FindNameOfObject(Obj(2)), "Cube 2");
    // A null object and a null name are both refused with null.
    EXPECT_EQ(table.AddUnique("X", nullptr), nullptr);
    EXPECT_EQ(table.AddUnique(nullptr, Obj(5)), nullptr);
}

TEST(ZNameTableTest, EmptyNameIsRefusedAndBlanksBecomeDefault)
{
    ZNameTable table(10, 64);
    EXPECT_EQ(table.AddUnique("", Obj(0)), nullptr);
    EXPECT_EQ(table.FindObject("Default"), nullptr); // nothing was stored for it
    EXPECT_STREQ(table.AddUnique(" ", Obj(1)), "Default");
    EXPECT_STREQ(table.AddUnique(" \t ", Obj(2)), "Default 1");
    EXPECT_EQ(table.AddUnique("", Obj(3)), nullptr);
    // Number 2 follows 1 directly: the refused empty name just before has used up no number.
    EXPECT_STREQ(table.AddUnique("  ", Obj(4)), "Default 2");
    EXPECT_EQ(table.FindObject("Default 1"), Obj(2));
}

TEST(ZNameTableTest, RemovalLeavesEmptySpaceAndReusesEntries)
{
    ZNameTable table(10, 64);
    table.AddUnique("A", Obj(0));
    table.AddUnique("B", Obj(1));
    table.AddUnique("C", Obj(2));
    const int poolAfterThree = table.GetPoolUsed();
    EXPECT_TRUE(table.Remove("B"));
    EXPECT_FALSE(table.Remove("B"));
    // B lies between two used entries, so its place is only marked. The count stays 3 and C keeps
    // its index.
    EXPECT_STREQ(table.GetNameAt(1), "Empty Space");
    EXPECT_EQ(table.GetEntryCount(), 3);
    // C is the last entry, so its place goes, and so does the empty one before it. Only A is left,
    // with two bytes for the letter and its terminator.
    EXPECT_TRUE(table.Remove("C"));
    // C's bytes and the cleared B before them are taken back, down to A's terminator.
    EXPECT_EQ(table.GetPoolUsed(), 2);
    EXPECT_EQ(table.GetEntryCount(), 1);
    EXPECT_LT(table.GetPoolUsed(), poolAfterThree);
    EXPECT_STREQ(table.AddUnique("D", Obj(3)), "D");
    // The new name takes index 1, where B was.
    EXPECT_STREQ(table.GetNameAt(1), "D");
    // Removing A first leaves an empty place in front of D. Removing D then clears both, which
    // brings the count to 0.
    EXPECT_TRUE(table.Remove("A"));
    EXPECT_TRUE(table.Remove("D"));
    EXPECT_EQ(table.GetEntryCount(), 0);
    EXPECT_EQ(table.GetNameAt(0), nullptr);
}

TEST(ZNameTableTest, FreedNumberIsFoundAgain)
{
    ZNameTable table(10, 64);
    // Gives "Cube" and "Cube 1" to "Cube 4". With "Cube 2" removed, the next object gets the
    // lowest free number, 2, and the one after it goes past 4 to 5.
    for (int i = 0; i < 5; ++i)
        table.AddUnique("Cube", Obj(i));
    EXPECT_TRUE(table.Remove("Cube 2"));
    EXPECT_STREQ(table.AddUnique("Cube", Obj(9)), "Cube 2");
    EXPECT_STREQ(table.AddUnique("Cube", Obj(10)), "Cube 5");
}

TEST(ZNameTableTest, LongNamesAreSafe)
{
    ZNameTable table(10, 64);
    // Far longer than usual names, to show that neither storing nor numbering cuts a name: the
    // second must be the full 5000 characters plus " 1".
    const std::string name(5000, 'n');
    const char* first = table.AddUnique(name.c_str(), Obj(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), name);
    const char* second = table.AddUnique(name.c_str(), Obj(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second), name + " 1");
    EXPECT_TRUE(table.Remove(name.c_str()));
}

// ---- entities

using ZEntityTest = ObjectModelTest;

TEST_F(ZEntityTest, MembersTakeTheEntityAsOwnerAndGetUniqueNames)
{
    HdlZObject handle = ZEntity::Create("Scene");
    ZEntity* entity = static_cast<ZEntity*>(handle.Get());
    ASSERT_NE(entity, nullptr);
    ZObject a, b, c;
    a.SetName("Cube");
    b.SetName("Cube");
    c.SetName("Cube");
    EXPECT_TRUE(entity->ConnectSrc(&a));
    EXPECT_TRUE(entity->ConnectSrc(&b));
    EXPECT_TRUE(entity->ConnectSrc(&c));
    EXPECT_EQ(a.GetOwner(), entity);
    EXPECT_STREQ(a.GetName(), "Cube");
    EXPECT_STREQ(b.GetName(), "Cube 1");
    EXPECT_STREQ(c.GetName(), "Cube 2");
    // A member cannot be added twice.
    EXPECT_FALSE(entity->ConnectSrc(&a));
    // Renaming a member keeps the table in step.
    a.SetName("Cube 1");
    // "Cube 1" belongs to b and "Cube 2" to c, so the number goes up to 3. The old name "Cube" is
    // given back at the same time.
    EXPECT_STREQ(a.GetName(), "Cube 3");
    EXPECT_EQ(entity->GetNameTable()->FindObject("Cube 3"), &a);
    EXPECT_EQ(entity->GetNameTable()->FindObject("Cube"), nullptr);
    // Disconnecting a member clears its owner and frees its name as well.
    entity->DisconnectSrc(&b);
    EXPECT_EQ(b.GetOwner(), nullptr);
    EXPECT_EQ(entity->GetNameTable()->FindObject("Cube 1"), nullptr);
    entity->SetDestroyable(true);
    entity->Destroy();
    EXPECT_FALSE(handle.IsValid());
    // The entity releases its remaining members and does not destroy them: a lives on the stack
    // and stays usable.
    EXPECT_EQ(a.GetOwner(), nullptr);
}

TEST_F(ZEntityTest, ListenersHearMemberEventsAndSelection)
{
    // Collects event codes in the order they arrive. Handle is static because a listener is
    // registered as a plain function together with the receiver it is to be called with.
    struct Listener
    {
        std::vector<int> mEvents;
        static void Handle(void* receiver, int, void* argument)
        {
            static_cast<Listener*>(receiver)->mEvents.push_back(
                static_cast<ZEntityEventRecord*>(argument)->mEvent);
        }
    } objects, values;
    // Declared after the listeners and so destroyed before them. This matters because the value
    // listener is never removed.
    ZEntity entity;
    entity.AddListener(ZEntity::kObjectEvents, &objects, &Listener::Handle);
    entity.AddListener(ZEntity::kValueEvents, &values, &Listener::Handle);
    ZObject a, b;
    entity.ConnectSrc(&a);
    entity.ConnectSrc(&b);
    ZProperty* p = a.CreateProperty("P", ePropertyTypeInt, nullptr, false, false, nullptr, false);
    p->SetValueAsInt(3);
    // The whole list is compared: creating the property sends nothing on this channel, and setting
    // its value sends exactly these two events.
    EXPECT_EQ(values.mEvents, (std::vector<int>{20, 21}));
    // Drops what connecting the members and creating the property may have sent, so that the
    // search below sees only the effect of the status change.
    objects.mEvents.clear();
    a.SetStatusFlags(1);
    EXPECT_NE(std::find(objects.mEvents.begin(), objects.mEvents.end(), 6), objects.mEvents.end());
    EXPECT_EQ(entity.GetSelectedCount(), 1);
    EXPECT_EQ(entity.GetSelected(0), &a);
    // The exception is left as it is and not deselected: a was selected before, b is added, which
    // makes 2.
    entity.SelectAllExcept(true, &a, 0);
    EXPECT_EQ(entity.GetSelectedCount(), 2);
    entity.SelectAllExcept(false, nullptr, 0);
    EXPECT_EQ(entity.GetSelectedCount(), 0);
    entity.SetMainObject(HdlZObject(&b));
    EXPECT_TRUE(b.IsOwnerMainObject());
    EXPECT_FALSE(a.IsOwnerMainObject());
    // Takes the same channel, receiver and function that were given to AddListener().
    entity.RemoveListener(ZEntity::kObjectEvents, &objects, &Listener::Handle);
    EXPECT_EQ(entity.GetListenerCount(ZEntity::kObjectEvents), 0);
}

TEST_F(ZEntityTest, MemberMovesBetweenEntitiesAndLeavesOnDestruction)
{
    ZEntity first, second;
    ZObject* a = new ZObject;
    first.ConnectSrc(a);
    EXPECT_EQ(a->GetOwner(), &first);
    // No disconnect is needed first: an object has one owner, and connecting it to the second
    // entity takes it out of the first.
    second.ConnectSrc(a);
    EXPECT_EQ(a->GetOwner(), &second);
    EXPECT_EQ(first.GetSrcCount(), 0);
    a->Destroy();
    EXPECT_EQ(second.GetSrcCount(), 0);
}

TEST_F(ZEntityTest, ObjectSetsAddTheirMembersAndHoldObjects)
{
    ZEntity entity;
    ZObjectSet* set = new ZObjectSet("Set");
    ZObject a;
    // The object joins the set before the entity knows either of them, so the entity can reach it
    // only by going through the set.
    set->ConnectSrc(&a);
    AddMembersRecursively(&entity, nullptr, set);
    EXPECT_EQ(set->GetOwner(), &entity);
    EXPECT_EQ(a.GetOwner(), &entity);
    EXPECT_TRUE(RemoveMembersRecursively(&entity, set));
    EXPECT_EQ(a.GetOwner(), nullptr);

    ZObject* held = ZObject::Create("Held");
    HdlZObject heldHandle(held);
    // The held object's life is tied to the set here: it goes when the set is really destroyed, as
    // the end of the test shows.
    set->SetHeldObject(held, true);
    IZObject* holder = set->GetInterface(kInterfaceIRLObjectHolder);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(static_cast<IRLObjectHolder*>(holder)->GetHeldObject(), held);
    // Destroy() does nothing final to an object that is not destroyable: the set and the object it
    // holds stay usable, and only the second call ends both.
    set->SetDestroyable(false);
    set->Destroy();
    EXPECT_TRUE(heldHandle.IsValid());
    set->SetDestroyable(true);
    set->Destroy();
    EXPECT_FALSE(heldHandle.IsValid());
}

TEST_F(ZEntityTest, CurrentEntityAndDisposableSources)
{
    HdlZObject handle = ZEntity::Create("E");
    SetCurrentEntity(handle);
    EXPECT_EQ(GetCurrentEntity().Get(), handle.Get());
    ZEntity* entity = static_cast<ZEntity*>(handle.Get());
    ZObject* loose = ZObject::Create("Loose");
    ZObject* tied = ZObject::Create("Tied");
    HdlZObject looseHandle(loose), tiedHandle(tied);
    entity->ConnectSrc(loose);
    entity->ConnectSrc(tied);
    ZObject other;
    // Gives tied a second destination, which is what keeps it from being disposable. A plain
    // object takes no ownership, so tied also remains a source of the entity. loose has the entity
    // alone and is destroyed.
    other.ConnectSrc(tied);
    entity->DestroyDisposableSources(true, -1); // the flag keeps every source
    EXPECT_TRUE(looseHandle.IsValid());
    entity->DestroyDisposableSources(false, -1);
    EXPECT_FALSE(looseHandle.IsValid());
    EXPECT_TRUE(tiedHandle.IsValid());
    tied->Destroy();
    entity->SetDestroyable(true);
    entity->Destroy();
    // The current entity is kept as a handle, so it reads as null once the entity is gone and does
    // not point at freed memory.
    EXPECT_EQ(GetCurrentEntity().Get(), nullptr);
}
} // namespace

namespace
{
TEST_F(ZEntityTest, HooksDropTheOddPlugCodes)
{
    struct Counter
    {
        int mCount = 0;
        static void Handle(void* receiver, int, void*) { ++static_cast<Counter*>(receiver)->mCount; }
    } counter;
    ZEntity entity;
    entity.AddListener(ZEntity::kNotifications, &counter, &Counter::Handle);
    // The hook is called directly and with null for everything else, so the code alone decides.
    // These five are dropped before they reach a listener, while 31 gets through.
    for (int code : {1, 3, 5, 7, 9})
        entity.OnMemberNotification(nullptr, code, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(counter.mCount, 0);
    entity.OnMemberNotification(nullptr, 31, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(counter.mCount, 1);
}
} // namespace
