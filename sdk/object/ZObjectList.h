#pragma once
// Object lists: ordered weak handles to objects, neither owned nor connected. Every change is
// first put to a controller, which may refuse it, and then reported to it.
#include "sdk/object/ZObject.h"

namespace vyxplugins_200602_ZBaselib
{
// Operation codes given to the controller's OnListChange.
enum EListChange
{
    kListChangeClear = 0,
    kListChangeAdd = 1,
    kListChangeRemove = 2,
    kListChangeAdded = 4,
    kListChangeRemoved = 5,
};

class ZGenericObjectList : public ZObject
{
public:
    ZGenericObjectList();
    ~ZGenericObjectList() override;
    void Destroy() override;
    void Unlink() override;
    VYX_DECLARE_CLASS_IDENTITY()

    int GetCount() const { return mItems.GetCount(); }
    HdlZObject* GetAt(int index) { return mItems.IsValidIndex(index) ? mItems.AddressOf(index) : nullptr; }
    // The listed object (null once its handle is no longer valid).
    ZObject* GetObjectAt(int index) const;
    int InsertAt(int index, const HdlZObject& handle);
    int Add(const HdlZObject& handle);
    int AddAll(ZGenericObjectList* list);
    int SetAt(int index, const HdlZObject& handle);
    bool RemoveAt(int index);
    bool Remove(const HdlZObject& handle);
    bool Clear(bool destroy);
    const HdlZObject* Find(const HdlZObject& handle) const;
    int IndexOf(const HdlZObject& handle) const;
    const HdlZObject* FindByFullName(const char* text) const;
    int IndexOfFullName(const char* text) const;
    bool RemoveInvalid();

    // The controller must be non-null; the list itself by default.
    void SetController(ZObject* controller) { mController = controller ? controller : this; }
    ZObject* GetController() const { return mController; }

protected:
    bool Ask(int operation, const HdlZObject* handle, int index);
    void Report(int operation, const HdlZObject* handle, int index);
    // The emptying of Unlink and of the destructor: asks operation 0, then empties.
    void EmptyForUnlink();

private:
    ZDynamicArrayTemplate<HdlZObject> mItems{16};
    ZObject* mController;
};

// The list operations as virtual operations over one handle type.
template <class H> class ZObjectListTemplate : public ZGenericObjectList
{
public:
    virtual H* GetAtTyped(int index) { return static_cast<H*>(ZGenericObjectList::GetAt(index)); }
    virtual int AddTyped(const H& handle) { return ZGenericObjectList::Add(handle); }
    virtual int AddAllTyped(ZGenericObjectList* list) { return ZGenericObjectList::AddAll(list); }
    virtual int InsertAtTyped(int index, const H& handle)
    {
        return ZGenericObjectList::InsertAt(index, handle);
    }
    virtual int SetAtTyped(int index, const H& handle) { return ZGenericObjectList::SetAt(index, handle); }
    virtual bool RemoveTyped(const H& handle) { return ZGenericObjectList::Remove(handle); }
    virtual bool RemoveAtTyped(int index) { return ZGenericObjectList::RemoveAt(index); }
};

class ZObjectList : public ZObjectListTemplate<HdlZObject>
{
public:
    ZObjectList() = default;
    ~ZObjectList() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()

    static ZObjectList* Create();
};
} // namespace vyxplugins_200602_ZBaselib
