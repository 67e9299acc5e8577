#pragma once
// List properties: ZPropertyList marks a property as a list; ZPropertyObjectList keeps objects as
// the connections of its plug on one side, so adding an object is connecting it. ZPropertyEvent
// forwards events to a handler object.
#include "sdk/object/ZProperty.h"

namespace vyxplugins_200602_ZBaselib
{
class ZObjectList;

class ZPropertyList : public ZProperty
{
public:
    ZPropertyList();
    virtual void ListOperation1(intptr_t, intptr_t) {}
    virtual void ListOperation2(intptr_t, intptr_t) {}
    virtual void ListOperation3() {}
    virtual bool ListOperation4() { return true; }
    virtual void ListOperation5() {}

protected:
    explicit ZPropertyList(int type);
};

class ZPropertyObjectList_Abstract : public ZPropertyList
{
public:
    virtual int GetCount() = 0;
    virtual ZObject* GetAt(int index) = 0;
    virtual bool Add(ZObject* object) = 0;
    virtual bool SetAt(int index, ZObject* object) = 0;
    virtual bool RemoveAt(int index) = 0;
    virtual bool InsertAt(int index, ZObject* object) = 0;
    virtual bool Remove(ZObject* object) = 0;
    virtual void Clear() = 0;
    virtual int GetChangeCount() = 0;
    virtual void IncrementChangeCount() = 0;
    virtual void SetObjectFilter(int mode, int classId) = 0;
    virtual void GetObjectFilter(int& mode, int& classId) = 0;

protected:
    ZPropertyObjectList_Abstract() : ZPropertyList(ePropertyTypeObject) {}
};

class ZPropertyObjectList : public ZPropertyObjectList_Abstract
{
public:
    ZPropertyObjectList();
    ~ZPropertyObjectList() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;
    // An object list has no value to get or set.
    void Get(void*, intptr_t, ZTime) override {}
    void Set(const void*, intptr_t, ZTime) override {}

    int GetCount() override;
    ZObject* GetAt(int index) override;
    bool Add(ZObject* object) override;
    bool SetAt(int index, ZObject* object) override;
    bool RemoveAt(int index) override;
    bool InsertAt(int index, ZObject* object) override;
    bool Remove(ZObject* object) override;
    void Clear() override;
    int GetChangeCount() override { return mChangeCount; }
    void IncrementChangeCount() override { ++mChangeCount; }
    void SetObjectFilter(int mode, int classId) override;
    void GetObjectFilter(int& mode, int& classId) override;
    int Find(ZObject* object);

    // Items are the plug's sources while its flag 0x1 is set, else its destinations.
    bool IsSourceList() const { return (GetFlags() & kAcceptsSources) != 0; }

private:
    friend ZPropertyObjectList* CreateObjectListProperty(ZObject*, const char*, bool, int, int, uint32_t,
                                                         uint32_t, bool);
    void InitOwned(ZObject* owner, uint32_t stateFlags);
    int mFilterClassId = -1;
    int mFilterMode = -1; // most objects held when positive
    int mChangeCount = 0;
};

class ZPropertyEvent : public ZProperty
{
public:
    ZPropertyEvent() : ZProperty(ePropertyTypeUnknown) {}
    ~ZPropertyEvent() override;
    void SetHandler(ZObject* handler, intptr_t word1, intptr_t word2);
    // Calls the handler's OnPropertyEvent with (word 1, a, b, word 2).
    bool Fire(void* a, void* b);
    // Calls the handler's OnPropertyEventWithoutData with (word 1, a, b).
    bool FireWithoutData(void* a, void* b);

private:
    HdlZObject mHandler; // weak: a handler destroyed first is not called
    intptr_t mWord1 = 0;
    intptr_t mWord2 = 0;
};

// With keepName, the name is text that outlives the property (a literal or a table's), which it
// points at rather than copies.
ZPropertyObjectList* CreateObjectListProperty(ZObject* owner, const char* name, bool filterFlag, int classId,
                                              int mode, uint32_t plugFlags, uint32_t stateFlags,
                                              bool keepName = false);
void CopyObjectList(ZPropertyObjectList* target, ZPropertyObjectList* source);
void CopyObjectListFilter(ZPropertyObjectList* target, ZPropertyObjectList* source);
bool ObjectListsEqual(ZPropertyObjectList* a, ZPropertyObjectList* b);
} // namespace vyxplugins_200602_ZBaselib
