// Objects: life cycle, events, status, owner and flags.
#include "sdk/object/ZObject.h"

#include "sdk/object/ZObjectInternal.h"
#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyNameTable.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Shared by all objects and raised before it is copied, so the first stamp given is 1 and an
// mStatusStamp of 0 belongs to an object never stamped. A higher stamp means selected or restamped
// later.
int gStatusCounter = 0;
// The switches are tied one way only: SetSwitchB(true) clears A, but SetSwitchA leaves B alone, so
// both are on when A is set after B.
bool gSwitchA = true;
bool gSwitchB = false;

// The connection kind a source or destination event stands for (1 connecting, 4 connected,
// 2 disconnecting, 5 disconnected), 0 for other events.
int ConnectionKind(int code, bool source)
{
    if (code == (source ? kPlugEventSrcConnecting : kPlugEventDstConnecting)) return 1;
    if (code == (source ? kPlugEventSrcConnected : kPlugEventDstConnected)) return 4;
    if (code == (source ? kPlugEventSrcDisconnecting : kPlugEventDstDisconnecting)) return 2;
    if (code == (source ? kPlugEventSrcDisconnected : kPlugEventDstDisconnected)) return 5;
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

ZObject::ZObject() = default;

// The name is set before the connection so that handlers run by ConnectSrc already find it.
// Virtual calls made here reach the ZObject versions, not those of a derived class. Unlike Create,
// nothing here attaches the object to the global world.
ZObject::ZObject(const char* fullName, ZPlug* plug)
{
    if (fullName) SetFullName(fullName);
    if (plug) plug->ConnectSrc(this, 0);
}

ZObject* ZObject::Create(const char* fullName)
{
    ZObject* object = new ZObject;
    if (!object) return nullptr;
    if (fullName) object->SetFullName(fullName);
    object->AttachToWorld(GetGlobalWorld());
    return object;
}

ZObject::~ZObject()
{
    // Does nothing when a derived destructor has already torn the object down. Derived classes
    // must do so themselves, since by now their overrides can no longer be reached through virtual
    // calls.
    TearDown();
    if (mConnectionListeners)
    {
        ZDelete(mConnectionListeners);
        mConnectionListeners = nullptr;
    }
    // One disconnection may remove several sources, so the index is checked against the current
    // count. If five sources shrink to two after i = 4, the next pass has i = 3, sets it to 2, and
    // the decrement goes on at 1, the last one left.
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
            i = GetSrcCount();
        else if (ZObject* src = CastToZObject(GetSrc(i)))
            DisconnectSrc(src);
    }
    // DisconnectAll passes over the owner among the destinations, so that link is cut here.
    if (ZObject* owner = GetOwner()) owner->DisconnectSrc(this);
    ZStringPtrDelete(mName);
    ZStringPtrDelete(mNameCopy);
    ZStringPtrDelete(mNameSpace);
    ZStringPtrDelete(mAssignedNameSpace);
    ZStringPtrDelete(mFullName);
    mName = mNameCopy = mNameSpace = mAssignedNameSpace = mFullName = nullptr;
    for (int i = mDataBlocks.GetCount() - 1; i >= 0; --i)
    {
        ZDataBlock* block = mDataBlocks.GetAt(i);
        if (!block) continue;
        FreeDataBlock(block);
        ZFree(block);
    }
    mDataBlocks.Clear();
    mProperties.Clear();
    ZDelete(mPropertyNames);
    mPropertyNames = nullptr;
    mReplacements.reset();
}

IZObject* ZObject::GetInterface(uint32_t interfaceId)
{
    if (interfaceId == kInterfaceIZObject || interfaceId == kInterfaceICallback ||
        interfaceId == kInterfaceZObject || interfaceId == kInterfaceZPlug)
        return this;
    return nullptr;
}

// The destructor is virtual, so the whole derived object goes. It must have come from new, as in
// Create, and no caller may touch the pointer afterwards.
void ZObject::Destroy()
{
    delete this;
}

// Walks through GetPropertyCount, which makes deferred properties first, so their slots are
// included. Each slot holds the address of the index inside the property's info, not a copy, so
// the properties must stay alive while the slots are in use.
int ZObject::CollectWorldSlots(ZDynamicArrayTemplate<ZWorldPropertySlot>& slots)
{
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZProperty* p = GetProperty(i);
        if (p && p->TestFlag(ZPropertyInfo::kWorldSlot)) slots.Add({p, &p->GetInfo().mWorldIndex});
    }
    return slots.GetCount();
}

void ZObject::AttachToWorld(ZWorld* world)
{
    // An object that is already in a world stays there; to move it, LeaveWorld has to come first.
    if (!world || mWorldLink.mWorld) return;
    ZDynamicArrayTemplate<ZWorldPropertySlot> slots(16);
    const int n = CollectWorldSlots(slots);
    world->AttachObject(this, mWorldLink, slots.Data(), n);
}

void ZObject::LeaveWorld()
{
    if (!mWorldLink.mWorld) return;
    ZDynamicArrayTemplate<ZWorldPropertySlot> slots(16);
    const int n = CollectWorldSlots(slots);
    mWorldLink.mWorld->DetachObject(mWorldLink, slots.Data(), n);
}

void ZObject::Unlink()
{
    // Raised before anything is cut: it keeps CheckAutoDestroy from destroying reference
    // properties during the teardown, and makes HandleEvent drop the requests for property
    // connections that have been cut.
    SetStateFlag(kStateUnlinking, true);
    // Sent while the connections still stand, because SendObjectEvent reaches its receivers
    // through the destination list. After DisconnectAll the destinations other than the owner
    // would miss it.
    if (mOwner.IsValid()) SendObjectEvent(kObjectEventUnlinked, nullptr, nullptr, -1);
    DisconnectAll();
    DestroyAllProperties(); // each removed property gives its world slot back
    LeaveWorld();
    ZPlug::Unlink();
}

// Goes through SetStatusFlags so that a selected object still announces its deselection. Without a
// live owner the bit is left as it is, unlike in ResetStatus.
void ZObject::ClearStatusBit0()
{
    if (mOwner.IsValid()) SetStatusFlags(mStatusFlags & ~kStatusSelected);
}

bool ZObject::Is(int classId) const
{
    // The test for a positive id keeps zero or negative ids from matching here, even if the class
    // record held the same value.
    return (classId > 0 && classId == ZClassIdRecordOf_ZObject.mId) || ZPlug::Is(classId);
}
int ZObject::GetClassId() const
{
    return ZClassIdRecordOf_ZObject.mId;
}
const char* ZObject::GetClassName() const
{
    return ZClassInfoOf_ZObject.GetClassName();
}
const ZClassInfo* ZObject::GetClassInfo() const
{
    return &ZClassInfoOf_ZObject;
}
int ZObject::GetClassFamilyId() const
{
    return ZClassIdRecordOf_ZObject.mFamily;
}
const char* ZObject::GetClassFamilyText() const
{
    return ZClassIdRecordOf_ZObject.mText;
}

bool ZObject::IsReplacing(ZPlug* a, ZPlug* b)
{
    if (!mReplacements) return false;
    for (const ReplacementRecord& r : *mReplacements)
    {
        // The pair matches in either order, and the side on which the replacement was begun plays
        // no part.
        if ((r.mPlug == a && r.mOther == b) || (r.mPlug == b && r.mOther == a)) return true;
    }
    return false;
}

// Only an object nobody uses passes: no sources, no destination but the owner, and no connection
// on any property. With no owner, any destination is enough to refuse. A true flag refuses
// outright.
bool ZObject::CanBeDestroyed(bool flag)
{
    if (flag) return false;
    if (GetSrcCount() > 0) return false;
    ZObject* owner = GetOwner();
    for (int i = 0; i < GetDstCount(); ++i)
    {
        if (GetDst(i) != owner) return false;
    }
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        ZProperty* p = GetProperty(i);
        if (p && (p->GetSrcCount() > 0 || p->GetDstCount() > 0)) return false;
    }
    return true;
}

ZPlug* ZObject::GetChildPlug(int index)
{
    return GetProperty(index);
}

// ---------------------------------------------------------------------------------------------
// Events

bool ZObject::HandleValueEvent(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c)
{
    // The owner's answer is ignored here and in HandleNotification; only in HandleEvent can the
    // owner stop the processing.
    if (ZObject* owner = GetOwner()) owner->OnMemberValueEvent(chain, code, plug, a, b, c);
    return ZPlug::HandleValueEvent(chain, code, plug, a, b, c);
}

bool ZObject::HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c)
{
    if (ZObject* owner = GetOwner()) owner->OnMemberNotification(chain, code, plug, a, b, c);
    return ZPlug::HandleNotification(chain, code, plug, a, b, c);
}

// Works in a fixed order: replacement records, connection requests and notices, the owner's hook,
// then ZPlug. A false from any of these steps ends the event at once, but what earlier steps
// recorded or sent is not undone.
bool ZObject::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                          void* data)
{
    switch (code)
    {
    case kPlugEventSrcReplaceBegin:
    case kPlugEventDstReplaceBegin:
        // When the array cannot be made the replacement simply goes unrecorded; the end event then
        // finds a count of 0 and removes nothing.
        if (!mReplacements) mReplacements = ZMakeHookUnique<ZDynamicArrayTemplate<ReplacementRecord>>(4);
        if (mReplacements)
            mReplacements->Add({plug, other, data, static_cast<uint8_t>(code == kPlugEventSrcReplaceBegin)});
        break;
    case kPlugEventSrcReplaceEnd:
    case kPlugEventDstReplaceEnd:
    {
        const uint8_t side = code == kPlugEventSrcReplaceEnd;
        for (int i = 0; i < GetReplacementCount(); ++i)
        {
            const ReplacementRecord& r = (*mReplacements)[i];
            // The data pointer is not compared. Only the first match is removed, so two identical
            // begins need two ends.
            if (r.mPlug == plug && r.mOther == other && r.mSourceSide == side)
            {
                mReplacements->RemoveAt(i);
                break;
            }
        }
        if (GetReplacementCount() == 0) mReplacements.reset();
        break;
    }
    default:
        break;
    }

    ZObject* otherObject = CastToZObject(other);
    if (otherObject && plug == this)
    {
        const int kind = ConnectionKind(code, true);
        if (kind)
        {
            // Asked for all four kinds, so also after the fact for connected (4) and disconnected
            // (5). An override that answers false also suppresses the object event that
            // ConnectionNotify would send.
            if (!RequestConnection(this, kind, otherObject, index)) return false;
            if (!ConnectionNotify(kind, otherObject, index)) return false;
        }
        // A name-space parent that comes or goes changes the resolved names.
        const int parentClass = GetNameSpaceParentClassId();
        if ((code == kPlugEventDstConnected || code == kPlugEventDstDisconnected) && parentClass != -1 &&
            otherObject->Is(parentClass))
            InvalidateNames(true);
        const int dstKind = ConnectionKind(code, false);
        if (dstKind && !DstConnectionNotify(dstKind, otherObject, index)) return false;
        if ((code == kPlugEventSrcMoving || code == kPlugEventSrcMoved) &&
            !ConnectionNotify(code, otherObject, index))
            return false;
    }
    else if (otherObject)
    {
        int kind = ConnectionKind(code, true);
        // While the object unlinks, its property connections are cut wholesale, so the finished
        // disconnections are no longer put to RequestConnection. The disconnecting step (2) still
        // is.
        if (kind == 5 && HasStateFlag(kStateUnlinking)) kind = 0;
        if (kind && !RequestConnection(plug, kind, otherObject, index)) return false;
    }
    else if (code == kPlugEvent16 || code == kPlugEvent17)
    {
        // Kinds 6 and 7 arrive with a null other, so overrides of RequestConnection must cope with
        // that.
        if (!RequestConnection(plug, code == kPlugEvent16 ? 6 : 7, nullptr, index)) return false;
    }

    if (ZObject* owner = GetOwner())
    {
        // A refusal by the owner keeps the event from ZPlug::HandleEvent altogether.
        if (!owner->OnMemberPlugEvent(chain, code, plug, index, other, flags, data)) return false;
    }
    return ZPlug::HandleEvent(chain, code, plug, index, other, flags, data);
}

// A reference property lives only as long as it has a source property. Once the last one is gone
// its owner destroys it, so the caller must not use the plug after this call.
void ZObject::CheckAutoDestroy(ZPlug* plug)
{
    if (HasStateFlag(kStateUnlinking) || !plug || !plug->Is(ZClassIdOf_ZProperty)) return;
    ZProperty* property = static_cast<ZProperty*>(plug);
    if (!property->IsReference() || property->GetSrcPropertyCount() > 0) return;
    if (ZObject* owner = property->GetOwner()) owner->DestroyPropertyByPointer(property);
}

bool ZObject::CallOwnerObjectHook(int type, void* a, void* b, int index)
{
    ZObject* owner = GetOwner();
    return owner ? owner->OnMemberObjectEvent(this, type, a, b, index) : true;
}

// Tells the owner first, then each destination that is an object. An owner that is also a
// destination hears of the event twice, through OnMemberObjectEvent and OnObjectEvent. The index
// reaches the owner only, and the answers of all receivers are dropped.
bool ZObject::SendObjectEvent(int type, void* a, void* b, int index)
{
    if (type == kObjectEventUnlinked)
        HandleNotification(nullptr, kNotificationUnlinking, this, nullptr, nullptr, nullptr);
    CallOwnerObjectHook(type, a, b, index);
    // The count is read anew on each pass because a handler may change the connections.
    for (int i = 0; i < GetDstCount(); ++i)
    {
        if (ZObject* dst = CastToZObject(GetDst(i))) dst->OnObjectEvent(type, this, a, b);
    }
    return true;
}

bool ZObject::OnObjectEvent(int, ZObject*, void*, void*)
{
    return false;
}

bool ZObject::BeginObjectChange()
{
    return SendObjectEvent(kObjectEventBeginChange, nullptr, nullptr, -1);
}

bool ZObject::EndObjectChange()
{
    return SendObjectEvent(kObjectEventEndChange, nullptr, nullptr, -1);
}

bool ZObject::OnListChange(ZObject*, int, ZObject*, int)
{
    return true;
}

// Listeners are told only about connections of the object itself, not of its properties, and their
// result is not used. Refusing a connection takes an override that returns false.
bool ZObject::RequestConnection(ZPlug* plug, int kind, ZObject* other, int)
{
    if (plug != this) return true;
    FireConnectionRequest(plug, kind, other);
    return true;
}

// The kind is either a ConnectionKind value (1, 2, 4, 5) or a raw plug event code for moving. The
// two ranges share one switch, so the codes must not coincide.
bool ZObject::ConnectionNotify(int kind, ZObject* other, int index)
{
    switch (kind)
    {
    case 1:
        if (other) SendObjectEvent(kObjectEventSrcConnecting, other, nullptr, -1);
        break;
    case 2:
        if (other) SendObjectEvent(kObjectEventSrcDisconnecting, other, nullptr, -1);
        break;
    case 4:
        SendObjectEvent(kObjectEventSrcConnected, other, nullptr, index);
        if (other)
        {
            const int parentClass = other->GetNameSpaceParentClassId();
            if (parentClass != -1 && Is(parentClass) && other->Is(parentClass) &&
                *other->GetAssignedNameSpace())
            {
                // The new child keeps only the part of its name space that the parent's does not
                // already give it, cut at a ":" boundary.
                ZString prefix = GetResolvedNameSpace();
                const char* own = other->GetAssignedNameSpace();
                const int n = prefix.GetLen();
                // With the prefix "A:B", an own name space "A:B:C" is cut to "C" and "A:B" to
                // nothing, while "A:BC" stays whole because the character after the prefix is
                // neither the end nor a colon. The comparison comes first: it proves that own has
                // at least n characters, so own[n] can be read.
                if (n > 0 && std::strncmp(own, prefix.Buffer(), static_cast<size_t>(n)) == 0 &&
                    (own[n] == 0 || own[n] == ':'))
                {
                    const char* rest = own + n;
                    while (*rest == ':')
                        ++rest;
                    // Copied because rest points into the very name space that the next call sets.
                    ZString kept(rest);
                    other->SetNameSpaceDirect(kept.Buffer());
                }
            }
        }
        // Follows both the connected and the disconnected event, so a receiver that only cares
        // that the sources changed can watch this one.
        SendObjectEvent(kObjectEventSrcConnectionChanged, other, nullptr, index);
        break;
    case 5:
        SendObjectEvent(kObjectEventSrcDisconnected, other, nullptr, -1);
        SendObjectEvent(kObjectEventSrcConnectionChanged, other, nullptr, index);
        break;
    case kPlugEventSrcMoving:
    case kPlugEventSrcMoved:
        if (other)
            SendObjectEvent(kind == kPlugEventSrcMoving ? kObjectEventSrcMoving : kObjectEventSrcMoved, other,
                            nullptr, index);
        break;
    default:
        break;
    }
    return true;
}

bool ZObject::DstConnectionNotify(int, ZObject*, int)
{
    return true;
}

bool ZObject::PropertyListChanged(int, ZProperty*, bool)
{
    return true;
}

bool ZObject::InitDataBlock(ZDataBlock*, ZDataBlock*)
{
    return true;
}

bool ZObject::FreeDataBlock(ZDataBlock*)
{
    return true;
}

bool ZObject::OnPropertyEvent(intptr_t, void*, void*, intptr_t)
{
    return false;
}

bool ZObject::OnPropertyEventWithoutData(intptr_t, void*, void*)
{
    return false;
}

bool ZObject::OnMemberNotification(const ZPlugChain*, int, ZPlug*, void*, void*, void*)
{
    return true;
}
bool ZObject::OnMemberValueEvent(const ZPlugChain*, int, ZPlug*, void*, void*, void*)
{
    return true;
}
// Must answer true by default: HandleEvent takes false as a refusal and would stop every plug
// event of an owned object.
bool ZObject::OnMemberPlugEvent(const ZPlugChain*, int, ZPlug*, int, ZPlug*, int, void*)
{
    return true;
}
bool ZObject::OnMemberObjectEvent(ZObject*, int, void*, void*, int)
{
    return true;
}
void ZObject::SetMainObject(const HdlZObject&) {}
HdlZObject ZObject::GetMainObject() const
{
    return HdlZObject();
}

// ---------------------------------------------------------------------------------------------
// Status

void ZObject::DisconnectAll()
{
    // Properties not made yet have no connections: the walk does not make them.
    const bool deferred = mPropertiesDeferred;
    for (int i = 0; i < (deferred ? mProperties.GetCount() : GetPropertyCount()); ++i)
    {
        if (ZProperty* p = deferred ? mProperties.GetAt(i) : GetProperty(i))
        {
            p->DisconnectAllSrc();
            p->DisconnectAllDst();
        }
    }
    DisconnectAllSrc();
    ZObject* owner = GetOwner();
    // Uses the same index correction as the destructor, as one disconnection may remove several
    // destinations. The owner is passed over, so it stays connected while Unlink destroys the
    // properties.
    for (int i = GetDstCount() - 1; i >= 0; --i)
    {
        if (i >= GetDstCount())
        {
            i = GetDstCount();
            continue;
        }
        ZPlug* dst = GetDst(i);
        if (dst != owner) DisconnectDst(dst);
    }
}

void ZObject::ResetStatus()
{
    SetStatusFlags(mStatusFlags & ~kStatusSelected);
}

// Going from 0 to 1 stamps the object and sends Selected; 1 to 3 stamps it again and sends
// Stamped, then Status2Set; 3 to 1 sends Stamped, then Status2Cleared; 1 to 0 sends Deselected and
// keeps the old stamp. The result tells whether the flags changed.
bool ZObject::SetStatusFlags(uint32_t flags)
{
    if (flags == mStatusFlags)
    {
        // Selecting again with equal flags is still announced, though mStatusStamp keeps its value
        // and the answer is false.
        if (flags & kStatusSelected)
        {
            SendObjectEvent(kObjectEventStamped, nullptr, nullptr, -1);
            HandleNotification(nullptr, kNotificationStamped, this, nullptr, nullptr, nullptr);
        }
        return false;
    }
    const uint32_t old = mStatusFlags;
    // Stored before any event goes out so that handlers read the new state. The tests below use
    // the local values, so a handler that changes the flags again does not alter which events this
    // call sends.
    mStatusFlags = flags;
    if ((old ^ flags) & kStatusSelected)
    {
        if (flags & kStatusSelected)
        {
            mStatusStamp = ++gStatusCounter;
            SendObjectEvent(kObjectEventSelected, nullptr, nullptr, -1);
            HandleNotification(nullptr, kNotificationSelected, this, nullptr, nullptr, nullptr);
        }
        else
        {
            SendObjectEvent(kObjectEventDeselected, nullptr, nullptr, -1);
            HandleNotification(nullptr, kNotificationDeselected, this, nullptr, nullptr, nullptr);
        }
    }
    else if (flags & kStatusSelected)
    {
        mStatusStamp = ++gStatusCounter;
        SendObjectEvent(kObjectEventStamped, nullptr, nullptr, -1);
        HandleNotification(nullptr, kNotificationStamped, this, nullptr, nullptr, nullptr);
    }
    if ((old ^ flags) & kStatus2)
        SendObjectEvent((flags & kStatus2) ? kObjectEventStatus2Set : kObjectEventStatus2Cleared, nullptr,
                        nullptr, -1);
    return true;
}

// The announcement goes out even if the object was selected already.
void ZObject::SelectAndAnnounce()
{
    SetStatusFlags(mStatusFlags | kStatusSelected);
    SendObjectEvent(kObjectEventAnnounced, nullptr, nullptr, -1);
}

int ZObject::GetStatusCounter()
{
    return gStatusCounter;
}

bool ZObject::GetSwitchA()
{
    return gSwitchA;
}
void ZObject::SetSwitchA(bool on)
{
    gSwitchA = on;
}
bool ZObject::GetSwitchB()
{
    return gSwitchB;
}
void ZObject::SetSwitchB(bool on)
{
    gSwitchB = on;
    if (on) gSwitchA = false;
}

// ---------------------------------------------------------------------------------------------
// Owner

void ZObject::SetOwner(ZObject* object)
{
    // Stores the weak handle only; no connection is made or cut, and the owner is not kept alive
    // by it.
    mOwner.Set(object);
}

ZObject* ZObject::GetOwner() const
{
    // Null once the owner is gone, so callers test the result each time instead of keeping the
    // pointer.
    return static_cast<ZObject*>(mOwner.Get());
}

ZString ZObject::GetOwnerFullName() const
{
    ZObject* owner = GetOwner();
    return owner ? ZString(owner->GetFullName()) : ZString();
}

// The search starts at the owner, so an object is not in its own chain. If A is owned by B and B
// by C, A finds B and C but not A. A null object counts as found, and the depth limit ends the
// walk should owners form a ring.
bool ZObject::IsInOwnerChain(const ZObject* object) const
{
    if (!object) return true;
    if (!ZHandlePool::GetGlobal()) return false;
    ZObject* o = GetOwner();
    for (int depth = 0; o && depth < kObjectMaxChainDepth; ++depth, o = o->GetOwner())
    {
        if (o == object) return true;
    }
    return false;
}

bool ZObject::IsOnlyOwned() const
{
    // The last test keeps a missing owner from matching a null destination. No destinations at all
    // also counts as only owned, even without an owner.
    return GetDstCount() == 0 || (GetDstCount() == 1 && GetDst(0) == GetOwner() && GetOwner());
}

bool ZObject::IsOwnerMainObject() const
{
    ZObject* owner = GetOwner();
    return owner && owner->GetMainObject().Get() == this;
}

void ZObject::NotifyOwner()
{
    // Offers this object as the owner's main object; an owner that does not override SetMainObject
    // ignores it.
    if (ZObject* owner = GetOwner()) owner->SetMainObject(HdlZObject(this));
}

// ---------------------------------------------------------------------------------------------
// Flags

void ZObject::SetObjectFlags(uint32_t mask, bool on)
{
    // A work list instead of recursion: each object appends its name-space children behind itself,
    // so the list grows while it is walked and its count is read on every pass.
    // AddNameSpaceChildren leaves out objects already listed, which lets the walk end even on a
    // ring; the limit of 100000 bounds it in any case.
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->mObjectFlags = on ? (o->mObjectFlags | mask) : (o->mObjectFlags & ~mask);
        o->AddNameSpaceChildren(todo);
    }
}

} // namespace vyxplugins_200602_ZBaselib
