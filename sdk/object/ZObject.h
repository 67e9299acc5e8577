#pragma once
// The named object of the SDK: a plug with a name, a name space, an owner held by weak handle,
// flags, object events, class-filtered views of its connections, per-context data blocks and an
// ordered array of properties that are its child plugs.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZEventCallbackList.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZPlug.h"
#include "sdk/object/ZWorld.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZProperty;
class ZPropertyInfo;
class ZObjectList;
class ZDataType;
class ZPropertyNameTable;

// Object event types sent by SendObjectEvent.
enum EObjectEvent
{
    kObjectEventUnlinked = 1,
    kObjectEventSrcConnected = 4,
    kObjectEventSrcDisconnected = 5,
    kObjectEventSelected = 6,
    kObjectEventDeselected = 7,
    kObjectEventRenaming = 8,
    kObjectEventNameSpaceChanging = 9,
    kObjectEventRenamingDirect = 10,
    kObjectEventNameSpaceChangingDirect = 11,
    kObjectEventRenamed = 12,
    kObjectEventNameSpaceChanged = 13,
    kObjectEventRenamedDirect = 14,
    kObjectEventNameSpaceChangedDirect = 15,
    kObjectEventStatus2Set = 16,
    kObjectEventStatus2Cleared = 17,
    kObjectEventAnnounced = 18,
    kObjectEventBeginChange = 25,
    kObjectEventEndChange = 26,
    kObjectEventStamped = 27,
    kObjectEventSrcConnecting = 30,
    kObjectEventSrcDisconnecting = 31,
    kObjectEventSrcConnectionChanged = 33,
    kObjectEventSrcMoving = 34,
    kObjectEventSrcMoved = 35,
};

// Notification codes of the object model.
enum ENotification
{
    kNotificationSelected = 24,
    kNotificationDeselected = 25,
    kNotificationStamped = 26,
    kNotificationRenaming = 27,
    kNotificationRenamed = 28,
    kNotificationNameSpaceChanging = 29,
    kNotificationNameSpaceChanged = 30,
    kNotificationAttributeChanged = 31,
};

// Value event codes of properties.
constexpr int kValueEventChanging = 20;
constexpr int kValueEventChanged = 21;

// Record fired to connection listeners when a connection to the object itself is requested.
struct ZConnectionRequestRecord
{
    int32_t mCode; // kConnectionRequestCode
    uint8_t mHandled;
    ZPlug* mPlug;
    HdlZObject mObject;
    HdlZObject mOther;
    int32_t mKind;
};
constexpr int32_t kConnectionRequestCode = 336738; // 0x52362

// A data member of the block layout: AddDataMember records its offset here.
struct ZDataMember
{
    int32_t mOffset;
    uint32_t mFlag; // non-zero: the member lives in the context's block, else in block 0
};
// Header of one block; the data follows.
struct ZDataBlock
{
    int32_t mStamp;
    void* mData;
};

// Receiver of the handles that CollectObjects finds.
class ZObjectCollector
{
public:
    virtual ~ZObjectCollector() = default;
    virtual void Add(const HdlZObject& handle) = 0;
};

// Room for n more items in one growth; an array with room enough is left as it is. A long
// array at least doubles, so that reserving for every run of items stays linear.
template <class T> void ReserveItems(ZDynamicArrayTemplate<T>& array, int n)
{
    const long long capacity = array.GetCapacity();
    const long long wanted = static_cast<long long>(array.GetCount()) + n;
    if (n <= 0 || capacity >= wanted || wanted > (1 << 29)) return;
    const long long doubled = capacity >= 64 ? 2 * capacity : 0;
    array.SetCapacity(static_cast<int>(doubled > wanted && doubled <= (1 << 29) ? doubled : wanted));
}

class ZObject : public ZPlug
{
public:
    // An object of at least this many properties files them by name after this many look-ups
    // (a node or camera looked up once or twice is walked; a reader's block files them).
    static constexpr int kNamesFiledFrom = 32;
    static constexpr int kLookupsBeforeFiling = 8;
    static constexpr uint32_t kDefaultObjectFlags = 0x2B3DF;
    static constexpr uint32_t kObjectFlagMergedAway = 0x02;
    static constexpr uint32_t kObjectFlagNoUserProperties = 0x20;
    static constexpr uint32_t kObjectFlagKeepsNames = 0x20000;
    static constexpr uint32_t kStateUnlinking = 0x08;
    static constexpr uint32_t kStatusSelected = 0x01;
    static constexpr uint32_t kStatus2 = 0x02;

    ZObject();
    // Sets the full name and, with a plug, makes the new object a source of that plug.
    ZObject(const char* fullName, ZPlug* plug);
    ~ZObject() override;

    static ZObject* Create(const char* fullName = nullptr);

    // ---- operations shared with ZPlug
    IZObject* GetInterface(uint32_t interfaceId) override;
    void Destroy() override;
    void AttachToWorld(ZWorld* world) override;
    void Unlink() override;
    void ClearStatusBit0() override;
    bool Is(int classId) const override;
    int GetClassId() const override;
    const char* GetClassName() const override;
    const ZClassInfo* GetClassInfo() const override;
    int GetClassFamilyId() const override;
    const char* GetClassFamilyText() const override;
    bool IsReplacing(ZPlug* a, ZPlug* b) override;
    bool CanBeDestroyed() override { return CanBeDestroyed(false); }
    virtual bool CanBeDestroyed(bool flag);
    bool HandleValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c) override;
    bool HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                            void* c) override;
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override;
    void CheckAutoDestroy(ZPlug* plug) override;
    int GetChildPlugCount() override { return GetPropertyCount(); }
    ZPlug* GetChildPlug(int index) override;

    // ---- world
    ZWorld* GetWorld() const { return mWorldLink.mWorld; }
    int GetWorldIndex() const { return mWorldLink.mWorldIndex; }

    // ---- status
    virtual void DisconnectAll();
    virtual void ResetStatus();
    virtual bool SetStatusFlags(uint32_t flags);
    uint32_t GetStatusFlags() const { return mStatusFlags; }
    int GetStatusStamp() const { return mStatusStamp; }
    void SelectAndAnnounce();

    // ---- owner
    virtual void SetOwner(ZObject* object);
    ZObject* GetOwner() const;
    const HdlZObject& GetOwnerHandle() const { return mOwner; }
    ZString GetOwnerFullName() const;
    bool IsInOwnerChain(const ZObject* object) const;
    bool IsOnlyOwned() const;
    bool IsOwnerMainObject() const;
    void NotifyOwner();

    // ---- names
    virtual int GetNameSpaceParentClassId() const { return -1; }
    virtual bool SetName(const char* text);
    virtual const char* GetName() const { return ZStringPtrOrEmpty(mName)->Buffer(); }
    virtual bool SetNameSpace(const char* text);
    virtual bool SetNameDirect(const char* text);
    virtual bool SetNameSpaceDirect(const char* text);
    virtual bool SetFullName(const char* text);
    virtual void InvalidateNames(bool recursive);
    const char* GetNameSpace() const { return ZStringPtrOrEmpty(mNameSpace)->Buffer(); }
    const char* GetAssignedNameSpace() const { return ZStringPtrOrEmpty(mAssignedNameSpace)->Buffer(); }
    const char* GetNameCopy() const { return ZStringPtrOrEmpty(mNameCopy)->Buffer(); }
    bool IsFullNameStale() const { return mFullNameStale; }
    const char* GetFullName();
    void GetFullNameString(ZString& out);
    void GetNameWithNameSpace(ZString& out, bool resolve);
    void GetPrefixedName(ZString& out);
    // The name space joined with those of the name-space parents.
    ZString GetResolvedNameSpace();
    // The full name built from the parts, without the cache.
    ZString BuildFullName();
    // Splits a full name at its separators into name space and name.
    static void SplitFullName(const char* text, ZString& nameSpace, ZString& name);

    // ---- events
    virtual bool SendObjectEvent(int type, void* a, void* b, int index);
    virtual bool OnObjectEvent(int type, ZObject* sender, void* a, void* b);
    virtual bool BeginObjectChange();
    virtual bool EndObjectChange();
    virtual bool OnListChange(ZObject* list, int operation, ZObject* object, int index);
    virtual bool RequestConnection(ZPlug* plug, int kind, ZObject* other, int index);
    virtual bool ConnectionNotify(int kind, ZObject* other, int index);
    virtual bool DstConnectionNotify(int kind, ZObject* other, int index);
    virtual bool PropertyListChanged(int event, ZProperty* property, bool flag);
    virtual bool InitDataBlock(ZDataBlock* block, ZDataBlock* source);
    // Targets of event properties (ZPropertyEvent); plain objects ignore them.
    virtual bool OnPropertyEvent(intptr_t word1, void* a, void* b, intptr_t word2);
    virtual bool OnPropertyEventWithoutData(intptr_t word1, void* a, void* b);
    virtual bool FreeDataBlock(ZDataBlock* block);

    // Hooks an owner runs for the objects it owns (an entity answers them; others pass).
    virtual bool OnMemberNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                                      void* c);
    virtual bool OnMemberValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                                    void* c);
    virtual bool OnMemberPlugEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                                   int flags, void* data);
    virtual bool OnMemberObjectEvent(ZObject* object, int event, void* other, void* data, int index);
    // The owner's main object (an entity keeps one); plain objects keep none.
    virtual void SetMainObject(const HdlZObject& handle);
    virtual HdlZObject GetMainObject() const;

    // ---- properties
    virtual int GetPropertyCount()
    {
        MakeDeferredPropertiesNow();
        return mProperties.GetCount();
    }
    virtual ZProperty* GetProperty(int index)
    {
        MakeDeferredPropertiesNow();
        return mProperties.GetAt(index);
    }
    // The array as it stands, deferred properties not made: for walks after connections or
    // animation, which a property not made yet cannot have.
    int GetMadePropertyCount() const { return mProperties.GetCount(); }
    ZProperty* GetMadeProperty(int index) const { return mProperties.GetAt(index); }
    virtual void DestroyAllProperties();
    virtual ZProperty* CreateProperty(const char* name, int type, ZDataType* dataType, bool animatable,
                                      bool user, ZProperty* reference, bool returnExisting);
    // As ZObject::CreateProperty, the name kept by pointer rather than copied unless it clashes or
    // holds a double quote: it must outlive the property (a literal).
    ZProperty* CreatePropertyKeepingName(const char* name, int type, ZDataType* dataType, bool animatable,
                                         bool user, ZProperty* reference, bool returnExisting);
    // A property listed already, or owned by another object, is not listed; -1 either way.
    virtual int AddProperty(ZProperty* property);
    virtual bool RemoveProperty(int index);
    virtual bool DestroyProperty(int index);
    virtual void DestroyReferencingProperties(ZProperty* property);
    virtual ZProperty* CreateReferenceProperty(ZProperty* source, const char* name);
    virtual ZProperty* CloneProperty(ZProperty* property);
    virtual void CopyFrom(ZObject* object, uint32_t flags);
    virtual void CopyPropertyValues(ZObject* object);
    virtual void CopyPropertySecondValues(ZObject* object);
    virtual void CopyUserPropertyValues(ZObject* object);
    virtual bool Merge(ZObject* other, uint32_t flags, ZObject* context, ZObjectList** lists);
    virtual bool IsSrcTransferAllowed(ZPlug* plug);
    virtual bool IsConnectionAllowed(ZPlug* plug);
    virtual bool TransferConnections(int kind, ZObject* object, ZObject* other, ZObjectList** lists);
    virtual void PrepareMerge(ZObject* context);
    virtual bool AcceptsTransfer(ZObject* object);
    virtual bool CanTransferAll();
    // Called by Merge with the one-object list of the merged-away object.
    virtual void TakeMergedObjects(ZObjectList* list);

    ZProperty* FindProperty(const char* name);
    int IndexOfProperty(const ZProperty* property) const;
    int GetUserPropertyCount();
    ZProperty* GetUserProperty(int n);
    int IndexOfUserPropertyReferring(ZProperty* property);
    ZProperty* FindUserPropertyFedBy(ZPlug* plug);
    bool HasConnections(uint32_t mask);
    static bool CollectPropertyOwners(ZProperty** properties, int count,
                                      ZDynamicArrayTemplate<ZObject*>& list);
    bool DestroyPropertyByPointer(ZProperty* property);
    bool DestroyUserProperty(int n);
    bool DestroyUserPropertyByPointer(ZProperty* property);
    void CloneUserProperties(ZObject* object);
    ZProperty* CreatePropertyFromInfo(const ZPropertyInfo& info, ZProperty* reference, bool returnExisting);
    ZProperty* DeclareProperty(const char* name, int type, ZDataType* dataType, bool animatable,
                               bool* created);

protected:
    // Declared properties made on first use: a class that defers them makes them in
    // MakeDeferredProperties (placing them with InsertDeclaredProperty) the first time anything
    // reads or changes the property array. Until then the array holds only the others.
    void DeferProperties() { mPropertiesDeferred = true; }
    bool ArePropertiesDeferred() const { return mPropertiesDeferred; }
    virtual void MakeDeferredProperties() {}
    // AddProperty at a position (the events are the same).
    void InsertDeclaredProperty(int index, ZProperty* property);
    // AddProperty for a property its constructor lists, which cannot be listed yet: no search of
    // the list per property made.
    void AddNewProperty(ZProperty* property);
    friend class ZProperty;
    // Room for n more properties in one growth, ahead of a run of InsertDeclaredProperty.
    void ReserveProperties(int n) { ReserveItems(mProperties, n); }
    // The first N for which no property is named "name N".
    int FirstFreeNumber(const char* name) const;
    int FirstFreeNumberByWalk(const char* name, size_t length) const;
    ZProperty* MakeProperty(const char* name, int type, ZDataType* dataType, bool animatable, bool user,
                            ZProperty* reference, bool returnExisting, bool keepName);
    // A listed property's name changes between the two calls (false, then true). Inline: every
    // declared property is bound by name, nearly always on an object that files nothing.
    void PropertyNameChange(ZProperty* property, bool changed)
    {
        if (mPropertyNames) RefilePropertyName(property, changed);
    }
    void RefilePropertyName(ZProperty* property, bool changed);
    // Runs make with the deferral held off, so that the properties it lists (ahead of the deferred
    // ones) do not make those; the deferral stands again afterwards.
    template <class Make> void ListWithoutMakingDeferred(Make&& make)
    {
        const bool deferred = mPropertiesDeferred;
        mPropertiesDeferred = false;
        make();
        mPropertiesDeferred = deferred;
    }
    void MakeDeferredPropertiesNow() const
    {
        if (!mPropertiesDeferred) return;
        mPropertiesDeferred = false;
        const_cast<ZObject*>(this)->MakeDeferredProperties();
    }

public:
    // ---- flags
    bool HasObjectFlag(uint32_t mask) const { return (mObjectFlags & mask) != 0; }
    bool HasAllObjectFlags(uint32_t mask) const { return (mObjectFlags & mask) == mask; }
    void AddObjectFlags(uint32_t mask) { mObjectFlags |= mask; }
    void RemoveObjectFlags(uint32_t mask) { mObjectFlags &= ~mask; }
    uint32_t GetObjectFlags() const { return mObjectFlags; }
    void SetObjectFlags(uint32_t mask, bool on);
    void SetStateFlag(uint32_t mask, bool on)
    {
        mStateFlags = on ? (mStateFlags | mask) : (mStateFlags & ~mask);
    }
    bool HasStateFlag(uint32_t mask) const { return (mStateFlags & mask) != 0; }
    void ClearStateFlags() { mStateFlags = 0; }

    // ---- connection views by class
    ZPlug* GetConnectionList(const ZPlugFilter* filter);
    ZPlug* GetConnectionList(int classId);
    int GetSrcObjectCount(int classId = -1);
    ZObject* GetSrcObject(int index, int classId = -1);
    int GetDstObjectCount(int classId = -1);
    ZObject* GetDstObject(int index, int classId = -1);
    ZPlug* GetSrcPlug(int index, int classId = -1);
    ZPlug* GetDstPlug(int index, int classId = -1);
    int IndexOfSrcObject(const ZObject* object) const;
    ZObject* FindSrcObject(const char* name, int mode, int classId = -1);
    void DisconnectAllSrcObjects();
    void DisconnectAllDstObjects();
    void DestroyAllSrcObjects();
    bool IsDstOf(ZObject* object, int flags, int classId = -1);
    static ZObject* GetOutermostObject(ZPlug* plug);
    HdlZObject GetSrcObjectHandle(int index, int classId = -1);
    void DisconnectSrcObjectsInView(int classId);
    void DisconnectSrcObjectsOfClass(int classId);
    void CollectSrcObjects(ZObjectList* list, int classId = -1);
    void CollectSrcObjectsOfClass(ZObjectList* list, int classId);
    void ConnectObjectsOfList(ZObjectList* list);
    void DestroyDisposableSources(bool flag, int classId);

    // ---- connection listeners (records of ZConnectionRequestRecord)
    bool AddConnectionListener(void* key, ZEventHandler callback);
    bool RemoveConnectionListener(void* key, ZEventHandler callback);
    int GetConnectionListenerCount() const;

    // ---- visitors
    static void CollectObjects(ZObject* object, ZObjectCollector& collector, int classId = -1);
    static void CollectStatusObjects(ZObject* object, ZObjectCollector& collector, int classId = -1);

    // ---- data blocks
    ZDataBlock* GetDataBlock(int index);
    void* GetContextDataBlock(const ZDataBlockContext* context, const ZDataMember& key);
    int AddDataMember(ZDataMember& member, int size);
    int GetDataBlockCount() const { return mDataBlocks.GetCount(); }

    // ---- replacement records
    int GetReplacementCount() const { return mReplacements ? mReplacements->GetCount() : 0; }

    // ---- global switches
    static bool GetSwitchA();
    static void SetSwitchA(bool on);
    static bool GetSwitchB();
    static void SetSwitchB(bool on);

    // Counter of the status stamps.
    static int GetStatusCounter();

    // Increments the reserved word that follows the connection listeners; answers the new value.
    int IncrementEventCount() { return ++mReserved1; }
    int GetEventCount() const { return mReserved1; }

protected:
    // Derived destructors call this first: status bit cleared and the object unlinked while whole.
    void TearDown()
    {
        if (!IsUnlinked())
        {
            ClearStatusBit0();
            Unlink();
        }
    }
    bool CallOwnerObjectHook(int type, void* a, void* b, int index);
    void SendNameSpaceNotification(const char* text);
    // Appends the name-space children not yet listed.
    void AddNameSpaceChildren(ZDynamicArrayTemplate<ZObject*>& todo);

private:
    struct ReplacementRecord
    {
        ZPlug* mPlug;
        ZPlug* mOther;
        void* mData;
        uint8_t mSourceSide;
    };
    bool StoreName(ZString*& slot, const char* text);
    bool RenameCore(const char* text, bool direct);
    ZString ResolveNameSpaceText(const char* own);
    void TransferPair(int kind, ZPlug* from, ZPlug* to, ZObjectList** lists);
    bool FireConnectionRequest(ZPlug* plug, int kind, ZObject* other);
    static bool IsDstOfWalk(ZObject* from, ZObject* target, int flags, int classId, int depth);

    void LeaveWorld();
    // Property slots of the properties that take one (description flag 0x10).
    int CollectWorldSlots(ZDynamicArrayTemplate<ZWorldPropertySlot>& slots);

    ZWorldLink mWorldLink{nullptr, -2};
    HdlZObject mOwner;
    ZString* mName = nullptr;
    ZString* mNameCopy = nullptr;
    ZString* mNameSpace = nullptr;
    ZString* mAssignedNameSpace = nullptr;
    ZString* mFullName = nullptr;
    ZEventCallbackList* mConnectionListeners = nullptr;
    // The small fields together, so that no padding falls between them: every scene object
    // carries them.
    int32_t mReserved1 = 0;
    uint32_t mObjectFlags = kDefaultObjectFlags;
    uint32_t mStateFlags = 0;
    uint32_t mStatusFlags = 0;
    int32_t mStatusStamp = 0;
    int32_t mDataBlockSize = 0;
    bool mFullNameStale = true;
    mutable bool mPropertiesDeferred = false;
    uint8_t mWalkedLookups = 0; // look-ups that walked many properties, up to the filing
    // The replacements under way, made at the first and freed with the last: few objects see one.
    ZHookUniquePtr<ZDynamicArrayTemplate<ReplacementRecord>> mReplacements;
    ZDynamicArrayTemplate<ZDataBlock*> mDataBlocks{16};
    // Grown by MakeRoomForProperty: room for a few at first, doubling after.
    ZDynamicArrayTemplate<ZProperty*> mProperties{4};
    void MakeRoomForProperty();
    // The properties by name, made once many properties have been looked up often enough.
    ZPropertyNameTable* mPropertyNames = nullptr;
};

// Iterators over the connections of an object, either all of them or one class view.
class ZSrcConnectionIterator
{
public:
    ZSrcConnectionIterator(ZObject* object, int classId = -1);
    ZPlug* Last();
    ZPlug* Prev();

private:
    ZPlug* mView;
    int mCount;
    int mIndex = -1;
};

class ZDstConnectionIterator
{
public:
    ZDstConnectionIterator(ZObject* object, int classId = -1);
    ZPlug* First();
    ZPlug* Last();
    ZPlug* Next();
    ZPlug* Prev();

private:
    ZPlug* mView;
    int mCount;
    int mIndex = -1;
};

// The object when the plug is a ZObject, else null.
inline ZObject* CastToZObject(ZPlug* plug)
{
    return plug && plug->Is(kClassIdZObject) ? static_cast<ZObject*>(plug) : nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
