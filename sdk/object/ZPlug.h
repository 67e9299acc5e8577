#pragma once
// The connectable node of the object model: ordered sources and destinations, refusable and
// announced connection changes, event forwarding to a reference plug, mirrors and listeners.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZHandle.h"

#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
class ZPlug;
class ZWorld;

class IZObject
{
public:
    virtual IZObject* GetInterface(uint32_t interfaceId) = 0;
    virtual void Destroy() = 0;

protected:
    virtual ~IZObject() = default;
};

class ICallback : public IZObject
{
};

// Chain record handed to a reference plug with a forwarded event; null at the event's origin.
struct ZPlugChain
{
    const ZPlugChain* mPrevious;
    ZPlug* mPlug;
};

// Owned by a plug and freed with it; filled by the object layer.
class ZConnectionSnapshot : public ZHookAllocated
{
public:
    virtual ~ZConnectionSnapshot() = default;
};

// Plug event codes of HandleEvent.
enum EPlugEvent
{
    kPlugEventAskSrc = 0,
    kPlugEventAskDst = 1,
    kPlugEventSrcConnecting = 2,
    kPlugEventDstConnecting = 3,
    kPlugEventSrcConnected = 4,
    kPlugEventDstConnected = 5,
    kPlugEventSrcDisconnecting = 6,
    kPlugEventDstDisconnecting = 7,
    kPlugEventSrcDisconnected = 8,
    kPlugEventDstDisconnected = 9,
    kPlugEventSrcReplaceBegin = 10,
    kPlugEventSrcReplaceEnd = 11,
    kPlugEventDstReplaceBegin = 12,
    kPlugEventDstReplaceEnd = 13,
    kPlugEventSrcMoving = 14,
    kPlugEventSrcMoved = 15,
    kPlugEvent16 = 16,
    kPlugEvent17 = 17,
};
constexpr int kNotificationUnlinking = 23;

// What a listener receives: the kind of call and its arguments.
enum class EPlugCallKind
{
    Event,
    Notification,
    ValueEvent
};
struct ZPlugEventArgs
{
    EPlugCallKind mKind;
    const ZPlugChain* mChain;
    int mCode;
    ZPlug* mPlug;
    int mIndex;    // events only
    ZPlug* mOther; // events only
    int mFlags;    // events only
    void* mData;   // events only
    void* mA;      // notifications and value events
    void* mB;
    void* mC;
};

using ZPlugListenerCallback = void (*)(void* receiver, const ZPlugEventArgs& args, void* word1, void* word2);

// Listener record: the receiver, its callback and two words handed to the callback unchanged.
struct ZPlugListener
{
    void* mReceiver;
    ZPlugListenerCallback mCallback;
    void* mWord1;
    void* mWord2;
    uint8_t mState; // 1 active, 0 removed
};

// Binds a member function void C::M(const ZPlugEventArgs&, void*, void*) as a listener callback.
template <class C, void (C::*M)(const ZPlugEventArgs&, void*, void*)>
void ZPlugListenerThunk(void* receiver, const ZPlugEventArgs& args, void* word1, void* word2)
{
    (static_cast<C*>(receiver)->*M)(args, word1, word2);
}

class ZPlug : public ICallback, public ZHookAllocated
{
public:
    // Flag bits.
    static constexpr uint32_t kAcceptsSources = 0x01;
    static constexpr uint32_t kAcceptsDestinations = 0x02;
    static constexpr uint32_t kOneWayTarget = 0x04;
    static constexpr uint32_t kMirror = 0x08;
    static constexpr uint32_t kLocalEvents = 0x10;
    static constexpr uint32_t kDestroyable = 0x20;
    static constexpr uint32_t kUnlinked = 0x40;
    static constexpr uint32_t kDefaultFlags = 0x23;
    // Connection flag: the source does not list the destination.
    static constexpr uint8_t kConnectionOneWay = 0x02;

    ZPlug();
    ZPlug(const ZPlug&) = delete;
    ZPlug& operator=(const ZPlug&) = delete;

    // A plain plug attached to no world.
    static ZPlug* Create();
    static int GetLiveCount();

    IZObject* GetInterface(uint32_t interfaceId) override;
    void Destroy() override;
    virtual ~ZPlug();

    virtual void AttachToWorld(ZWorld* world);
    virtual void Unlink();
    virtual void ClearStatusBit0();

    // Run-time class identity.
    virtual bool Is(int classId) const;
    virtual int GetClassId() const;
    virtual const char* GetClassName() const;
    virtual const ZClassInfo* GetClassInfo() const;
    virtual int GetClassFamilyId() const;
    virtual const char* GetClassFamilyText() const;

    virtual ZPlug* CreateInstance(const ZPlugFilter* filter);
    virtual bool IsReplacing(ZPlug* a, ZPlug* b);
    virtual bool CanBeDestroyed();
    virtual bool HandleValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c);
    virtual bool HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b,
                                    void* c);
    virtual bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                             int flags, void* data);
    virtual void CheckAutoDestroy(ZPlug* plug);
    virtual void SetReference(ZPlug* plug);
    virtual int GetChildPlugCount();
    virtual ZPlug* GetChildPlug(int index);
    virtual bool ConnectReferenceTo(ZPlug* plug);
    virtual bool DisconnectReference(ZPlug* plug);
    virtual bool SendPlugEvent16();
    virtual bool SendPlugEvent17();
    virtual void BeginConnectionChange();
    virtual void EndConnectionChange();

    // Connection queries (no events).
    int GetSrcCount() const { return mSrcCount; }
    int GetDstCount() const { return mDstCount; }
    ZPlug* GetSrc(int index) const;
    ZPlug* GetDst(int index) const;
    int GetSrcFlags(int index) const;
    int GetDstFlags(int index) const;
    int IndexOfSrc(const ZPlug* plug) const;
    int IndexOfDst(const ZPlug* plug) const;
    bool IsSrcConnected(const ZPlug* plug) const;
    bool IsDstConnected(const ZPlug* plug) const { return IndexOfDst(plug) >= 0; }
    ZPlug* GetReference() const { return mReference; }
    ZPlug* GetMirrorReference() const { return (mFlags & kMirror) ? mReference : nullptr; }
    bool CanAcceptSource(ZPlug* plug) const;
    bool CanAcceptDestination(ZPlug* plug) const;
    bool AskAcceptSource(ZPlug* plug, int flags);
    bool AskAcceptDestination(ZPlug* plug, int flags);

    // Flag accessors.
    uint32_t GetFlags() const { return mFlags; }
    bool IsDestroyable() const { return (mFlags & kDestroyable) != 0; }
    bool IsUnlinked() const { return (mFlags & kUnlinked) != 0; }
    void SetUnlinked(bool on) { mFlags = on ? (mFlags | kUnlinked) : (mFlags & ~kUnlinked); }
    uint32_t GetMirrorBit() const { return mFlags & kMirror; }
    void SetMirrorBit(uint32_t value) { mFlags = (mFlags & ~kMirror) | (value & kMirror); }
    uint32_t GetLocalEventsBit() const { return mFlags & kLocalEvents; }
    void SetLocalEventsBit(uint32_t value) { mFlags = (mFlags & ~kLocalEvents) | (value & kLocalEvents); }
    uint32_t GetAcceptBits() const { return mFlags & 0x07; }
    void SetAcceptBits(uint32_t value) { mFlags = (mFlags & ~0x07u) | (value & 0x07u); }
    void SetDestroyable(bool on) { mFlags = on ? (mFlags | kDestroyable) : (mFlags & ~kDestroyable); }
    const ZPlugFilter* GetFilter() const { return mFilter; }

    // Connecting; an anchor is the entry before which the new one goes (null: at the end).
    static bool ConnectPlugs(ZPlug* src, ZPlug* srcAnchor, ZPlug* dst, ZPlug* dstAnchor, int flags);
    static bool ConnectPlugsAt(ZPlug* src, int dstIndex, ZPlug* dst, int srcIndex, int flags);
    bool ConnectSrc(ZPlug* plug, int flags = 0);
    bool ConnectDst(ZPlug* plug, int flags = 0);
    bool ConnectSrcAt(int index, ZPlug* plug, int flags = 0);
    bool ConnectDstAt(int index, ZPlug* plug, int flags = 0);

    // Disconnecting.
    static bool DisconnectPlugs(ZPlug* src, ZPlug* dst);
    bool DisconnectSrc(ZPlug* plug);
    bool DisconnectDst(ZPlug* plug);
    bool DisconnectSrcAt(int index);
    bool DisconnectDstAt(int index);
    bool DisconnectAllSrc();
    bool DisconnectAllDst();
    bool DisconnectAllSrcOfClass(int classId);
    bool DisconnectAllDstOfClass(int classId);

    // Replacing and reordering.
    bool ReplaceSrc(ZPlug* oldSrc, ZPlug* newSrc, int index);
    bool ReplaceDst(ZPlug* oldDst, ZPlug* newDst, int index);
    bool ReplaceSrcAt(int index, ZPlug* plug);
    bool ReplaceDstAt(int index, ZPlug* plug);
    bool MoveSrc(int from, int to);
    bool MoveSrcTo(int from, int to);
    bool MoveSrcBefore(ZPlug* plug, ZPlug* other);
    bool SwapSrc(int a, int b);

    // Mirrors.
    void SetFilter(const ZPlugFilter* filter, uint32_t mode);
    void AddMirror(ZPlug* mirror);
    void RemoveMirror(ZPlug* mirror);
    void DropMirrors();
    ZPlug* FindMirror(const ZPlugFilter* filter);
    void CopyMatchingConnections(ZPlug* mirror);
    int GetMirrorCount() const { return mMirrors.GetCount(); }
    ZPlug* GetMirror(int index) const { return mMirrors.GetAt(index); }
    int MapSrcIndex(const ZPlug* plug, int position) const;
    int MapDstIndex(const ZPlug* plug, int position) const;

    // Listeners.
    void AddListener(const ZPlugListener& record);
    void RemoveListener(const void* receiver);
    int GetListenerCount() const;

    // Weak-handle identity: the plug's cell, allocated on first use (null without a pool).
    ZHandleCell* GetHandle();

    ZConnectionSnapshot* GetConnectionSnapshot() const { return mRare ? mRare->mSnapshot : nullptr; }
    void SetConnectionSnapshot(ZConnectionSnapshot* snapshot);

protected:
    // Derived destructors call this first, so listeners hear notification 23 while whole.
    void UnlinkIfLinked()
    {
        if (!IsUnlinked()) Unlink();
    }

private:
    friend class ZHandlePool;
    struct Entry
    {
        ZPlug* mPlug;
        uint8_t mFlags;
    };
    struct MirrorPart;

    bool ReserveEntries(int extra);
    // False when the array cannot grow by the entry (then nothing changed).
    bool InsertEntry(int position, ZPlug* plug, uint8_t flags);
    void RemoveEntry(int position);
    // A one-way source entry is also noted in the source's list of one-way destinations.
    bool InsertSrcEntry(int index, ZPlug* plug, uint8_t flags);
    bool InsertDstEntry(int index, ZPlug* plug, uint8_t flags)
    {
        if (!InsertEntry(mSrcCount + index, plug, flags)) return false;
        ++mDstCount;
        return true;
    }
    void RemoveSrcEntry(int index);
    void RemoveDstEntry(int index)
    {
        RemoveEntry(mSrcCount + index);
        --mDstCount;
    }
    bool DispatchToListeners(const ZPlugEventArgs& args);
    void PurgeRemovedListeners();
    // Disconnecting cannot be refused; a plug that goes away (checkAccept false) leaves no entry
    // behind, whatever its accept bits and filter say by then.
    static bool DisconnectPlugsChecked(ZPlug* src, ZPlug* dst, bool checkAccept);
    bool DisconnectAllSrcMatching(const ZPlugFilter* filter);
    bool DisconnectAllDstMatching(const ZPlugFilter* filter);
    void SendReplaceEvents(int code, ZPlug* other, ZPlug* data);

    // Dispatches running on this plug, innermost first; each lives on its caller's stack.
    struct DispatchWalk
    {
        DispatchWalk* mPrevious;
        bool mLost; // the plug was destroyed by a listener
    };
    // What few plugs have, made on the first of it: every object and property is a plug, and
    // most have no snapshot, one-way destination or listener.
    struct Rare : public ZHookAllocated
    {
        ZConnectionSnapshot* mSnapshot = nullptr;
        // The plugs that list this one as a one-way source, once per such entry. This plug does
        // not list them, but must reach them when it goes away, so that none keeps a dangling
        // source.
        ZHookUniquePtr<ZDynamicArrayTemplate<ZPlug*>> mOneWayDsts;
        ZDynamicArrayTemplate<ZPlugListener>* mListeners = nullptr;
        DispatchWalk* mDispatches = nullptr;
    };
    // The record, made when missing; null when memory runs out.
    Rare* MakeRare();
    ZDynamicArrayTemplate<ZPlug*>* OneWayDsts() const { return mRare ? mRare->mOneWayDsts.get() : nullptr; }
    ZDynamicArrayTemplate<ZPlugListener>* Listeners() const { return mRare ? mRare->mListeners : nullptr; }
    DispatchWalk* Dispatches() const { return mRare ? mRare->mDispatches : nullptr; }

    // Fields ordered so that no padding falls between them.
    Rare* mRare = nullptr;
    ZHandleCell* mHandleCell = nullptr;
    ZPlug* mReference = nullptr;
    Entry* mEntries = nullptr;
    int mSrcCount = 0;
    int mDstCount = 0;
    int mEntryCapacity = 0;
    uint32_t mFlags = kDefaultFlags;
    // A plug has a mirror for each filter its connections are listed by: a few at most.
    ZDynamicArrayTemplate<ZPlug*> mMirrors{4};
    bool AddOneWayDst(ZPlug* dst);
    void RemoveOneWayDst(ZPlug* dst);
    // Disconnects this plug from its one-way destinations (it is going away).
    void DisconnectOneWayDsts();
    // Takes this plug's one-way source entries out of their sources' lists (its entries go).
    void ForgetOneWaySources();
    const ZPlugFilter* mFilter;
};

// The six run-time type operations of a class with its own class record: declared in the class
// body, defined in its source file. Is() compares the class's own id, then its ancestors'.
#define VYX_DECLARE_CLASS_IDENTITY()                                                                         \
    bool Is(int classId) const override;                                                                     \
    int GetClassId() const override;                                                                         \
    const char* GetClassName() const override;                                                               \
    const ZClassInfo* GetClassInfo() const override;                                                         \
    int GetClassFamilyId() const override;                                                                   \
    const char* GetClassFamilyText() const override;

#define VYX_DEFINE_CLASS_IDENTITY(Class, Base, classIdVariable, classInfoRecord)                             \
    bool Class::Is(int classId) const                                                                        \
    {                                                                                                        \
        return (classId > 0 && classId == (classIdVariable)) || Base::Is(classId);                           \
    }                                                                                                        \
    int Class::GetClassId() const                                                                            \
    {                                                                                                        \
        return classIdVariable;                                                                              \
    }                                                                                                        \
    const char* Class::GetClassName() const                                                                  \
    {                                                                                                        \
        return (classInfoRecord).GetClassName();                                                             \
    }                                                                                                        \
    const ZClassInfo* Class::GetClassInfo() const                                                            \
    {                                                                                                        \
        return &(classInfoRecord);                                                                           \
    }                                                                                                        \
    int Class::GetClassFamilyId() const                                                                      \
    {                                                                                                        \
        return Base::GetClassFamilyId();                                                                     \
    }                                                                                                        \
    const char* Class::GetClassFamilyText() const                                                            \
    {                                                                                                        \
        return Base::GetClassFamilyText();                                                                   \
    }

// Plug classes of their own identity, not derived from ZObject.
class ZPlugList : public ZPlug
{
public:
    ~ZPlugList() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
};

class ZDataPlug : public ZPlug
{
public:
    ~ZDataPlug() override;
    void Destroy() override;
    VYX_DECLARE_CLASS_IDENTITY()
};

// Class casts: the object when it is of the class, else null.
ZPlug* CastToZPlug(IZObject* object);
} // namespace vyxplugins_200602_ZBaselib
