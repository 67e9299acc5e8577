/*
 * Checks handle lists, object-list properties and event properties against objects that are
 * removed, refused, replaced or destroyed while still in use. The list tests install a controller,
 * which ZObjectList consults through OnListChange and which may refuse the operation or change the
 * list while being asked. The property tests create a list on an owner and check that its items
 * are ordinary source connections, so the connection calls and the list calls must agree. The
 * later tests cover handlers that die, class views of sources, and one-way lists under both
 * destruction orders.
 */
#include "ObjectTestSupport.h"

#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZPropertyList.h"

using namespace objtest;

namespace
{
using ZObjectListTest = ObjectModelTest;

// A controller that records the operations it is asked about and refuses those it is told to.
class Controller : public ZObject
{
public:
    // Operation code and index of each question, in call order, so the tests can check entries by
    // position.
    std::vector<std::pair<int, int>> mCalls;
    // The tests use -1 to refuse nothing.
    int mRefuse = -1;
    bool OnListChange(ZObject*, int operation, ZObject*, int index) override
    {
        // Recorded before the verdict, so a refused operation leaves an entry too.
        mCalls.emplace_back(operation, index);
        return operation != mRefuse;
    }
};

// The same object may be listed more than once, and removal by object takes a single entry: a, b,
// a becomes a, b.
TEST_F(ZObjectListTest, AddRemoveAndDuplicates)
{
    ZObjectList list;
    Controller controller;
    list.SetController(&controller);
    ZObject a, b;
    EXPECT_EQ(list.Add(HdlZObject(&a)), 0);
    EXPECT_EQ(list.Add(HdlZObject(&b)), 1);
    EXPECT_EQ(list.Add(HdlZObject(&a)), 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.Remove(HdlZObject(&a)));
    EXPECT_EQ(list.GetObjectAt(0), &a); // the later copy went
    EXPECT_EQ(list.GetObjectAt(1), &b);
    // Three additions and one removal at two calls each make eight, so entries 0 to 5 belong to
    // the additions and 6 and 7 to the removal.
    EXPECT_EQ(controller.mCalls.size(), 8u);
    // Both removal entries carry index 2, the place of the second a, although Remove was given the
    // object and no index.
    EXPECT_EQ(controller.mCalls[6], std::make_pair(2, 2));
    EXPECT_EQ(controller.mCalls[7], std::make_pair(5, 2));
    // Refusing operation 1 stops SetAt as well as Add: a replacement is put to the controller as
    // an addition. Both return -1 and the count stays at 2.
    controller.mRefuse = 1;
    EXPECT_EQ(list.Add(HdlZObject(&a)), -1);
    EXPECT_EQ(list.SetAt(0, HdlZObject(&b)), -1);
    EXPECT_EQ(list.GetCount(), 2);
    // The controller is declared after the list and so is destroyed first; the list must let go of
    // it before the scope ends.
    list.SetController(nullptr); // back to the list itself
}

TEST_F(ZObjectListTest, RefusingControllerKeepsContentThroughClearAndUnlink)
{
    Controller controller;
    ZObject a;
    {
        ZObjectList* list = ZObjectList::Create();
        list->SetController(&controller);
        list->Add(HdlZObject(&a));
        // Clear asks about operation 0, so refusing that code makes it return false with the item
        // still in place.
        controller.mRefuse = 0;
        EXPECT_FALSE(list->Clear(false));
        EXPECT_EQ(list->GetCount(), 1);
        // Unlink meets the same refusal and also leaves the item in the list.
        list->Unlink();
        EXPECT_EQ(list->GetCount(), 1);
        controller.mRefuse = -1;
        EXPECT_TRUE(list->Clear(false));
        EXPECT_EQ(list->GetCount(), 0);
        // Destroy is ignored while the destroyable flag is clear.
        list->SetDestroyable(false);
        list->Destroy();
        // Reading the count is valid here because the ignored Destroy left the list alive; the
        // second Destroy, with the flag set, ends it.
        EXPECT_EQ(list->GetCount(), 0);
        list->SetDestroyable(true);
        list->Destroy();
    }
}

// A controller that, asked about an operation, first takes the item at index 0 out itself.
class ShrinkingController : public ZObject
{
public:
    // Limits the interference to one time, until a test sets it again.
    bool mShrink = true;
    // The operation whose question triggers the extra removal.
    int mOperation = kListChangeRemove;
    bool OnListChange(ZObject* list, int operation, ZObject*, int) override
    {
        if (operation == mOperation && mShrink)
        {
            // Cleared before RemoveAt, because that nested removal asks this controller again and
            // would otherwise recurse.
            mShrink = false;
            // The cast requires that this controller is installed on a ZObjectList and nothing
            // else.
            static_cast<ZObjectList*>(list)->RemoveAt(0);
        }
        return true;
    }
};

TEST_F(ZObjectListTest, RemovalFindsTheItemAgainAfterTheControllerChangedTheList)
{
    ShrinkingController controller;
    ZObject a, b, c;
    ZObjectList list;
    list.Add(HdlZObject(&a));
    list.Add(HdlZObject(&b));
    list.Add(HdlZObject(&c));
    list.SetController(&controller);
    // From a, b, c the controller first takes a, leaving b, c. The call must then remove c at
    // index 1; the index 2 it was given is by now past the end.
    EXPECT_TRUE(list.RemoveAt(2)); // c, now at index 1
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetObjectAt(0), &b);
    // Replacing the only item after the controller took it out replaces nothing.
    controller.mOperation = kListChangeAdd;
    controller.mShrink = true;
    // The list holds b alone. The controller removes it while being asked, so SetAt finds nothing
    // to replace, returns -1 and does not append a instead.
    EXPECT_EQ(list.SetAt(0, HdlZObject(&a)), -1);
    EXPECT_EQ(list.GetCount(), 0);
    list.SetController(nullptr);
}

// A destroyed object leaves an empty slot that still counts until RemoveInvalid takes it out;
// searches by name pass over it.
TEST_F(ZObjectListTest, DestroyedObjectsAreDroppedAndNotFound)
{
    ZObjectList list;
    ZObject* a = ZObject::Create("ns:A");
    ZObject b;
    b.SetName("B");
    list.Add(HdlZObject(a));
    list.Add(HdlZObject(&b));
    EXPECT_EQ(list.IndexOfFullName("ns:A"), 0);
    a->Destroy();
    EXPECT_EQ(list.IndexOfFullName("ns:A"), -1);
    // A miss still returns something that can be dereferenced, so callers test IsValid instead of
    // comparing with null.
    EXPECT_FALSE(list.FindByFullName("ns:A")->IsValid());
    EXPECT_EQ(list.GetObjectAt(0), nullptr);
    EXPECT_TRUE(list.RemoveInvalid());
    EXPECT_EQ(list.GetCount(), 1);
    // Dropping the empty slot 0 moves b from index 1 to 0.
    EXPECT_EQ(list.IndexOf(HdlZObject(&b)), 0);
    // The result tells whether anything was dropped, so a second call returns false.
    EXPECT_FALSE(list.RemoveInvalid());
}

TEST_F(ZObjectListTest, ClearWithDestroy)
{
    ZObjectList list;
    ZObject* a = ZObject::Create("A");
    HdlZObject handle(a);
    list.Add(handle);
    // With true, Clear destroys the listed objects too, which the separate handle shows by
    // becoming invalid.
    EXPECT_TRUE(list.Clear(true));
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(list.GetCount(), 0);
}

// ---- object-list properties

TEST_F(ZObjectListTest, PropertyObjectListConnectsItemsAsSources)
{
    ZObject owner;
    ZPropertyObjectList* list = CreateObjectListProperty(&owner, "Items", false, -1, -1, 3, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    int mode = 0, classId = 0;
    list->GetObjectFilter(mode, classId);
    EXPECT_EQ(classId, -1);
    EXPECT_EQ(mode, -1); // no maximum: the list below holds four items
    EXPECT_EQ(list->GetChangeCount(), 0);
    EXPECT_EQ(owner.FindProperty("Items"), list);
    EXPECT_TRUE(list->IsObjectList());

    ZObject a, b, c;
    EXPECT_TRUE(list->Add(&a));
    EXPECT_TRUE(list->IsSrcConnected(&a));
    EXPECT_GE(list->GetChangeCount(), 2); // the operation and the connection it made
    EXPECT_EQ(list->GetAt(0), &a);
    EXPECT_TRUE(list->SetAt(1, &b)); // index equal to the count appends
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(list->InsertAt(0, &c));
    EXPECT_EQ(list->GetAt(0), &c);
    // Inserting c at 0 shifted a to 1 and b to 2.
    EXPECT_EQ(list->Find(&b), 2);
    ZPlug* plug = ZPlug::Create();
    // A plain plug connected directly takes position 3 although it is no object, so GetAt answers
    // null there.
    list->ConnectSrc(plug);
    EXPECT_EQ(list->GetAt(3), nullptr);
    // The cast merely supplies the plug's address. Find answers -1 although that address is
    // connected at index 3.
    EXPECT_EQ(list->Find(reinterpret_cast<ZObject*>(plug)), -1);
    // Removal by position also works for an entry that is not an object.
    EXPECT_TRUE(list->RemoveAt(3));
    plug->Destroy();
    const int before = list->GetChangeCount();
    EXPECT_TRUE(list->Remove(&c));
    EXPECT_GT(list->GetChangeCount(), before);
    EXPECT_STREQ(list->GetValueAsText().Buffer(), "ObjectList!");
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ZObjectListTest, ClassFilterRefusesOtherClasses)
{
    ZObject owner;
    ZPropertyObjectList* list =
        CreateObjectListProperty(&owner, "Lists", false, ZClassIdOf_ZObjectList, 1, 3, 0);
    ZObject plain;
    ZObjectList other;
    // The list is still empty, below its maximum of 1, so this refusal comes from the class
    // filter.
    EXPECT_FALSE(list->Add(&plain));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(list->Add(&other));
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(ZObjectListTest, CopyAndCompareLists)
{
    ZObject owner;
    ZPropertyObjectList* a = CreateObjectListProperty(&owner, "A", false, -1, 1, 3, 0);
    ZPropertyObjectList* b = CreateObjectListProperty(&owner, "B", false, -1, 15, 3, 0);
    ZObject x, y;
    // A positive mode is a maximum, so a, with mode 1, keeps x and turns y away, while b, with 15,
    // holds y and x.
    a->Add(&x);
    a->Add(&y);
    b->Add(&y);
    b->Add(&x);
    EXPECT_FALSE(ObjectListsEqual(a, b));
    // The target comes first. The filter mode is copied with the items, so b changes from 15 to 1.
    CopyObjectList(b, a);
    EXPECT_TRUE(ObjectListsEqual(a, b));
    int mode = 0, classId = 0;
    b->GetObjectFilter(mode, classId);
    EXPECT_EQ(mode, 1);
}

TEST_F(ZObjectListTest, ListItemsDisconnectWhenTheOwnerGoes)
{
    ZObject a;
    {
        ZObject owner;
        ZPropertyObjectList* list = CreateObjectListProperty(&owner, "Items", false, -1, 1, 3, 0);
        list->Add(&a);
        EXPECT_EQ(a.GetDstCount(), 1);
    }
    // The owner takes its property along when it goes, and the surviving item must not keep the
    // list as a destination.
    EXPECT_EQ(a.GetDstCount(), 0);
}

TEST_F(ZObjectListTest, EventPropertyCallsItsHandlerWhileItLives)
{
    struct Handler : ZObject
    {
        intptr_t mWord1 = 0, mWord2 = 0;
        bool OnPropertyEvent(intptr_t w1, void*, void*, intptr_t w2) override
        {
            mWord1 = w1;
            mWord2 = w2;
            return true;
        }
    };
    ZPropertyEvent event;
    EXPECT_FALSE(event.Fire(nullptr, nullptr));
    {
        Handler handler;
        // The two words reach the handler as the first and last arguments of OnPropertyEvent.
        event.SetHandler(&handler, 5, 6);
        EXPECT_TRUE(event.Fire(nullptr, nullptr));
        EXPECT_EQ(handler.mWord1, 5);
        EXPECT_EQ(handler.mWord2, 6);
        // The handler overrides OnPropertyEvent alone, and firing without data reports false.
        EXPECT_FALSE(event.FireWithoutData(nullptr, nullptr));
    }
    // The handler has left its scope; the event must notice that and return false rather than call
    // it.
    EXPECT_FALSE(event.Fire(nullptr, nullptr));
}

TEST_F(ZObjectListTest, SourceAccessorsAndIterators)
{
    ZObject parent, a, b;
    ZObjectList* kind = ZObjectList::Create();
    parent.ConnectSrc(&a);
    parent.ConnectSrc(kind);
    parent.ConnectSrc(&b);
    ZObjectList collected;
    parent.CollectSrcObjects(&collected);
    EXPECT_EQ(collected.GetCount(), 3);
    ZObjectList ofClass;
    parent.CollectSrcObjectsOfClass(&ofClass, ZClassIdOf_ZObjectList);
    EXPECT_EQ(ofClass.GetCount(), 1);
    // Index 0 counts within the class: kind is source 1 of the parent but the first ZObjectList.
    EXPECT_EQ(parent.GetSrcObjectHandle(0, ZClassIdOf_ZObjectList).Get(), kind);

    ZSrcConnectionIterator it(&parent, kClassIdZObject);
    // Last places the iterator at the end, and Prev then walks back through kind and a before
    // giving null.
    EXPECT_EQ(it.Last(), &b);
    EXPECT_EQ(it.Prev(), kind);
    EXPECT_EQ(it.Prev(), &a);
    EXPECT_EQ(it.Prev(), nullptr);

    ZDstConnectionIterator dit(&a);
    EXPECT_EQ(dit.First(), &parent);
    EXPECT_EQ(dit.Next(), nullptr);

    parent.DisconnectSrcObjectsOfClass(ZClassIdOf_ZObjectList);
    EXPECT_EQ(parent.GetSrcCount(), 2);
    ZObject other;
    other.ConnectObjectsOfList(&collected);
    // The collected list is a separate copy of the sources, so it still connects three after the
    // parent dropped kind.
    EXPECT_EQ(other.GetSrcCount(), 3);
    kind->SetDestroyable(true);
    kind->Destroy();
}
} // namespace

// An object-list property whose plug flags make it a one-way target lists its items, which do
// not list it; whichever goes first, the other is left with nothing dangling.
TEST_F(ZObjectListTest, OneWayObjectListSurvivesEitherDestructionOrder)
{
    for (bool itemFirst : {true, false})
    {
        SCOPED_TRACE(itemFirst);
        ZObject* owner = ZObject::Create("Owner");
        ZObject* item = ZObject::Create("Item");
        ASSERT_TRUE(owner && item);
        ZPropertyObjectList* list = CreateObjectListProperty(owner, "Items", false, -1, 1,
                                                             ZPlug::kAcceptsSources | ZPlug::kAcceptsDestinations |
                                                                 ZPlug::kOneWayTarget,
                                                             0);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Add(item));
        EXPECT_EQ(list->GetCount(), 1);
        EXPECT_FALSE(item->IsDstConnected(list));
        if (itemFirst)
        {
            item->Destroy();
            // The item does not list the property, yet its destruction must still remove the
            // property's entry.
            EXPECT_EQ(list->GetCount(), 0);
            owner->Destroy();
        }
        else
        {
            // The property goes with its owner, so the item's later Destroy must not reach it.
            owner->Destroy();
            item->Destroy();
        }
    }
}
