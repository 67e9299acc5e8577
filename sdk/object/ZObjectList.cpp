/*
 * Keeps an ordered array of object handles and routes edits through the controller's OnListChange.
 * Add ends in InsertAt and Remove in RemoveAt; these two and SetAt ask before the edit and report
 * after it, while clearing asks but reports nothing. A controller may alter the list while being
 * asked, so positions are checked again before an item is replaced or removed. Lookups go by
 * handle or by full name and return a shared null handle on a miss. Unlink and the destructor both
 * empty the list through EmptyForUnlink.
 */
#include "sdk/object/ZObjectList.h"

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Lets Find and FindByFullName return a pointer that is never null; callers test the handle, not
// the pointer.
const HdlZObject gNullHandle;
} // namespace

ZGenericObjectList::ZGenericObjectList() : mController(this) {}

ZGenericObjectList::~ZGenericObjectList()
{
    // Skipped if the list was already unlinked, so the controller is not asked again. The final
    // Clear drops the handles even when the controller refused the emptying.
    if (!IsUnlinked())
    {
        ClearStatusBit0();
        EmptyForUnlink();
        ZObject::Unlink();
    }
    mItems.Clear();
}

void ZGenericObjectList::Destroy()
{
    if (IsDestroyable()) delete this;
}

void ZGenericObjectList::EmptyForUnlink()
{
    if (mItems.GetCount() == 0) return;
    // A refusal keeps the items but does not stop Unlink, which goes on to the base class.
    if (mController && !Ask(kListChangeClear, nullptr, 0)) return;
    mItems.Empty();
}

void ZGenericObjectList::Unlink()
{
    EmptyForUnlink();
    ZObject::Unlink();
}

VYX_DEFINE_CLASS_IDENTITY(ZGenericObjectList, ZObject, ZClassIdOf_ZGenericObjectList,
                          ZClassInfoOf_ZGenericObjectList)

ZObject* ZGenericObjectList::GetObjectAt(int index) const
{
    return mItems.IsValidIndex(index) ? static_cast<ZObject*>(mItems[index].Get()) : nullptr;
}

bool ZGenericObjectList::Ask(int operation, const HdlZObject* handle, int index)
{
    ZObject* object = handle ? static_cast<ZObject*>(handle->Get()) : nullptr;
    return mController->OnListChange(this, operation, object, index);
}

void ZGenericObjectList::Report(int operation, const HdlZObject* handle, int index)
{
    ZObject* object = handle ? static_cast<ZObject*>(handle->Get()) : nullptr;
    mController->OnListChange(this, operation, object, index);
}

// Returns the position, or -1 if the controller refuses or the array cannot insert. Both messages
// carry 0 as index, so the controller cannot learn the position from them.
int ZGenericObjectList::InsertAt(int index, const HdlZObject& handle)
{
    if (mController && !Ask(kListChangeAdd, &handle, 0)) return -1;
    // The argument may refer to an element of mItems, which inserting can move; the copy stays
    // usable for the report.
    const HdlZObject copy = handle;
    const int at = mItems.InsertAt(index, copy);
    if (at < 0) return -1;
    Report(kListChangeAdded, &copy, 0);
    return at;
}

int ZGenericObjectList::Add(const HdlZObject& handle)
{
    return InsertAt(mItems.GetCount(), handle);
}

int ZGenericObjectList::AddAll(ZGenericObjectList* list)
{
    if (!list) return 0;
    int accepted = 0;
    const int n = list->GetCount(); // the other may be this list
    // The count taken beforehand ends the loop when a list is added to itself: 3 items become 6.
    // The second test covers a controller that shortens the source meanwhile. Refused items are
    // skipped and not counted.
    for (int i = 0; i < n && i < list->GetCount(); ++i)
    {
        const HdlZObject handle = list->mItems[i];
        if (Add(handle) >= 0) ++accepted;
    }
    return accepted;
}

int ZGenericObjectList::SetAt(int index, const HdlZObject& handle)
{
    if (!mItems.IsValidIndex(index)) return -1;
    if (mController && !Ask(kListChangeAdd, &handle, 0)) return -1;
    if (!mItems.IsValidIndex(index)) return -1; // the controller shortened the list
    const HdlZObject copy = handle;
    mItems.SetAt(index, copy);
    // The replaced handle is not reported as removed.
    Report(kListChangeAdded, &copy, 0);
    return index;
}

bool ZGenericObjectList::RemoveAt(int index)
{
    if (!mItems.IsValidIndex(index)) return false;
    const HdlZObject handle = mItems[index];
    if (mController && !Ask(kListChangeRemove, &handle, index)) return false;
    // The controller may have changed the list while it was asked: find the item again.
    const int at = mItems.IsValidIndex(index) && mItems[index] == handle ? index : mItems.Find(handle);
    if (at < 0) return false;
    mItems.RemoveAt(at);
    // Reports the index first asked about. If the controller deleted item 0 while being asked
    // about item 2, the item is removed at 1 but reported as 2.
    Report(kListChangeRemoved, &handle, index);
    return true;
}

// Removes one occurrence, the last: taking A from A, B, A leaves A, B. IndexOf finds the first
// instead.
bool ZGenericObjectList::Remove(const HdlZObject& handle)
{
    for (int i = mItems.GetCount() - 1; i >= 0; --i)
    {
        if (mItems[i] == handle) return RemoveAt(i);
    }
    return false;
}

bool ZGenericObjectList::Clear(bool destroy)
{
    if (mItems.GetCount() == 0) return true;
    if (mController && !Ask(kListChangeClear, nullptr, 0)) return false;
    if (destroy)
    {
        // Copy first: destroying an object may run code that changes this list.
        ZDynamicArrayTemplate<HdlZObject> items(mItems);
        for (int i = items.GetCount() - 1; i >= 0; --i)
        {
            // Validity is tested just before each Destroy, because destroying one object may have
            // taken others with it.
            if (items[i].IsValid()) items[i].Destroy();
        }
    }
    mItems.Empty();
    return true;
}

const HdlZObject* ZGenericObjectList::Find(const HdlZObject& handle) const
{
    // A hit returns an address inside the array, to be used before the list changes.
    const int at = IndexOf(handle);
    return at >= 0 ? mItems.AddressOf(at) : &gNullHandle;
}

int ZGenericObjectList::IndexOf(const HdlZObject& handle) const
{
    for (int i = 0; i < mItems.GetCount(); ++i)
    {
        if (mItems[i].IsValid() && mItems[i] == handle) return i;
    }
    return -1;
}

const HdlZObject* ZGenericObjectList::FindByFullName(const char* text) const
{
    const int at = IndexOfFullName(text);
    return at >= 0 ? mItems.AddressOf(at) : &gNullHandle;
}

int ZGenericObjectList::IndexOfFullName(const char* text) const
{
    if (!text) return -1;
    for (int i = 0; i < mItems.GetCount(); ++i)
    {
        ZObject* object = CastToZObject(mItems[i].Get());
        if (object && std::strcmp(object->GetFullName(), text) == 0) return i;
    }
    return -1;
}

// Bypasses the controller: nothing is asked or reported. Going backwards keeps removals from
// skipping entries.
bool ZGenericObjectList::RemoveInvalid()
{
    bool any = false;
    for (int i = mItems.GetCount() - 1; i >= 0; --i)
    {
        if (!mItems[i].IsValid())
        {
            mItems.RemoveAt(i);
            any = true;
        }
    }
    return any;
}

// ---------------------------------------------------------------------------------------------

ZObjectList::~ZObjectList() = default;

void ZObjectList::Destroy()
{
    if (IsDestroyable()) delete this;
}

ZObjectList* ZObjectList::Create()
{
    return new ZObjectList;
}

VYX_DEFINE_CLASS_IDENTITY(ZObjectList, ZGenericObjectList, ZClassIdOf_ZObjectList, ZClassInfoOf_ZObjectList)
} // namespace vyxplugins_200602_ZBaselib
