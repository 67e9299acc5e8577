#pragma once
// Entities: objects that own other objects. Sources of an entity become its members, take it as
// their owner, have their names made unique inside it and have their events passed through it to
// listeners. ZRLObject holds one other object; ZObjectSet is the named set built on it.
#include "sdk/base/ZEventCallbackList.h"
#include "sdk/object/ZNameTable.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZObjectList.h"

namespace vyxplugins_200602_ZBaselib
{
constexpr uint32_t kInterfaceIRLObjectHolder = 51;

class IRLObjectHolder : public IZObject
{
public:
    virtual ZObject* GetHeldObject() = 0;
};

// The held-object record shared by every holder.
struct ZHeldObjectRecord
{
    IZObject* mObject = nullptr;
    bool mOwned = false;

    void Clear()
    {
        mObject = nullptr;
        mOwned = false;
    }
    void Set(IZObject* object, bool owned)
    {
        mObject = object;
        mOwned = owned;
    }
    // Destroys a held, owned object after clearing the record; an object not owned is left.
    void Release();
};

class ZRLObject : public ZObject, public IRLObjectHolder
{
public:
    explicit ZRLObject(const char* fullName);
    ~ZRLObject() override;
    IZObject* GetInterface(uint32_t interfaceId) override;
    // Deletes the whole object only while it is destroyable.
    void Destroy() override;
    ZObject* GetHeldObject() override;
    VYX_DECLARE_CLASS_IDENTITY()

    void SetHeldObject(ZObject* object, bool owned) { mHeld.Set(object, owned); }

private:
    ZHeldObjectRecord mHeld;
};

class ZObjectSet : public ZRLObject
{
public:
    explicit ZObjectSet(const char* fullName);
    ~ZObjectSet() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
};

// Listener record ids and the record an entity fires.
constexpr int32_t kEntityNotificationRecord = 54957145;
constexpr int32_t kEntityValueEventRecord = 54891576;
constexpr int32_t kEntityPlugEventRecord = 42086455;
constexpr int32_t kEntityObjectEventRecord = 54863398;

struct ZEntityEventRecord
{
    int32_t mCode; // one of the record ids above
    uint8_t mHandled;
    int32_t mEvent;
    ZPlug* mPlug;
    HdlZObject mObject; // object events: the object and the other object
    HdlZObject mOther;
    int32_t mIndex;
    void* mA;
    void* mB;
    void* mC;
    ZPlug* mOtherPlug;
    void* mData;
};

class ZEntity : public ZObjectSet
{
public:
    enum EListenerList
    {
        kObjectEvents = 0,
        kPlugEvents = 1,
        kValueEvents = 2,
        kNotifications = 3,
    };

    ZEntity();
    ~ZEntity() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
    void Unlink() override;
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;
    bool BeginObjectChange() override;
    bool EndObjectChange() override;
    bool ConnectionNotify(int kind, ZObject* other, int index) override;

    // Owner hooks.
    bool OnMemberNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                              void* c) override;
    bool OnMemberValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                            void* c) override;
    bool OnMemberPlugEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                           void* data) override;
    bool OnMemberObjectEvent(ZObject* object, int event, void* other, void* data, int index) override;
    void SetMainObject(const HdlZObject& handle) override;
    HdlZObject GetMainObject() const override { return mMainObject; }

    static HdlZObject Create(const char* name);

    void RegisterNames(ZObject* object);
    void UnregisterNames(ZObject* object);
    ZNameTable* GetNameTable() const { return mNames; }

    int GetSelectedCount(int classId = -1);
    ZObject* GetSelected(int index, int classId = -1);
    void SelectAllExcept(bool select, ZObject* object, uint32_t objectFlagMask);

    bool AddListener(int list, void* receiver, ZEventHandler handler);
    bool RemoveListener(int list, void* receiver, ZEventHandler handler);
    int GetListenerCount(int list) const;

    // Entity events 21 to 24 for the entity itself; 22 and 24 are counted.
    void SendEntityEvent21() { OnMemberObjectEvent(this, 21, nullptr, nullptr, -1); }
    void SendEntityEvent22()
    {
        IncrementEventCount();
        OnMemberObjectEvent(this, 22, nullptr, nullptr, -1);
    }
    void SendEntityEvent23() { OnMemberObjectEvent(this, 23, nullptr, nullptr, -1); }
    void SendEntityEvent24()
    {
        IncrementEventCount();
        OnMemberObjectEvent(this, 24, nullptr, nullptr, -1);
    }

private:
    bool IsMember(const ZObject* object) const { return object && object->GetOwner() == this; }
    static bool KeepsNames(const ZObject* object)
    {
        return object && object->HasObjectFlag(kObjectFlagKeepsNames);
    }
    void FireObjectEvent(ZObject* object, int event, void* other, int index);
    void FireRecord(int list, ZEntityEventRecord& record);
    void RegisterNamesRecursively(ZObject* object, bool registerNames);
    void NotifyNameSpaceRecursively(ZObject* object, const char* text);
    void SetKeepsNamesRecursively(ZObject* object, bool on);
    void DropSelection();
    bool BuildSelection();

    HdlZObject mMainObject;
    ZEventCallbackList mLists[4];
    ZNameTable* mNames = nullptr;
    [[maybe_unused]] int32_t mReserved[2] = {0, 0}; // kept for the record's layout
    ZPlugList* mSelection = nullptr;
};

class ZEntityList : public ZObjectListTemplate<HdlZObjectTemplate<ZEntity>>
{
public:
    ~ZEntityList() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
};

HdlZObject GetCurrentEntity();
void SetCurrentEntity(const HdlZObject& handle);

void AddMembersRecursively(ZEntity* entity, ZObject* parent, ZObject* object);
bool RemoveMembersRecursively(ZEntity* entity, ZObject* object);
} // namespace vyxplugins_200602_ZBaselib
