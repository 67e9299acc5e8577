#include "sdk/object/ZObject.h"

#include "sdk/object/ZObjectList.h"
#include "sdk/object/ZProperty.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
int gStatusCounter = 0;
bool gSwitchA = true;
bool gSwitchB = false;

// Name-space parents, owner chains and destination chains are walked at most this deep: a
// chain that loops must end.
constexpr int kMaxChainDepth = 256;

const char* TextOf(const ZString* s)
{
    return ZStringPtrOrEmpty(s)->Buffer();
}

bool IsBlank(const char* text)
{
    for (; *text; ++text)
    {
        if (*text != ' ' && *text != '\t') return false;
    }
    return true;
}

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
    TearDown();
    if (mConnectionListeners)
    {
        ZDelete(mConnectionListeners);
        mConnectionListeners = nullptr;
    }
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
            i = GetSrcCount();
        else if (ZObject* src = CastToZObject(GetSrc(i)))
            DisconnectSrc(src);
    }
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
    mReplacements.Clear();
}

IZObject* ZObject::GetInterface(uint32_t interfaceId)
{
    if (interfaceId == kInterfaceIZObject || interfaceId == kInterfaceICallback ||
        interfaceId == kInterfaceZObject || interfaceId == kInterfaceZPlug)
        return this;
    return nullptr;
}

void ZObject::Destroy()
{
    delete this;
}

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
    SetStateFlag(kStateUnlinking, true);
    if (mOwner.IsValid()) SendObjectEvent(kObjectEventUnlinked, nullptr, nullptr, -1);
    DisconnectAll();
    DestroyAllProperties(); // each removed property gives its world slot back
    LeaveWorld();
    ZPlug::Unlink();
}

void ZObject::ClearStatusBit0()
{
    if (mOwner.IsValid()) SetStatusFlags(mStatusFlags & ~kStatusSelected);
}

bool ZObject::Is(int classId) const
{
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
    for (const ReplacementRecord& r : mReplacements)
    {
        if ((r.mPlug == a && r.mOther == b) || (r.mPlug == b && r.mOther == a)) return true;
    }
    return false;
}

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
    if (ZObject* owner = GetOwner()) owner->OnMemberValueEvent(chain, code, plug, a, b, c);
    return ZPlug::HandleValueEvent(chain, code, plug, a, b, c);
}

bool ZObject::HandleNotification(const ZPlugChain* chain, int code, ZPlug* plug, void* a, void* b, void* c)
{
    if (ZObject* owner = GetOwner()) owner->OnMemberNotification(chain, code, plug, a, b, c);
    return ZPlug::HandleNotification(chain, code, plug, a, b, c);
}

bool ZObject::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                          void* data)
{
    switch (code)
    {
    case kPlugEventSrcReplaceBegin:
    case kPlugEventDstReplaceBegin:
        mReplacements.Add({plug, other, data, static_cast<uint8_t>(code == kPlugEventSrcReplaceBegin)});
        break;
    case kPlugEventSrcReplaceEnd:
    case kPlugEventDstReplaceEnd:
    {
        const uint8_t side = code == kPlugEventSrcReplaceEnd;
        for (int i = 0; i < mReplacements.GetCount(); ++i)
        {
            const ReplacementRecord& r = mReplacements[i];
            if (r.mPlug == plug && r.mOther == other && r.mSourceSide == side)
            {
                mReplacements.RemoveAt(i);
                break;
            }
        }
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
        if (kind == 5 && HasStateFlag(kStateUnlinking)) kind = 0;
        if (kind && !RequestConnection(plug, kind, otherObject, index)) return false;
    }
    else if (code == kPlugEvent16 || code == kPlugEvent17)
    {
        if (!RequestConnection(plug, code == kPlugEvent16 ? 6 : 7, nullptr, index)) return false;
    }

    if (ZObject* owner = GetOwner())
    {
        if (!owner->OnMemberPlugEvent(chain, code, plug, index, other, flags, data)) return false;
    }
    return ZPlug::HandleEvent(chain, code, plug, index, other, flags, data);
}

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

bool ZObject::SendObjectEvent(int type, void* a, void* b, int index)
{
    if (type == kObjectEventUnlinked)
        HandleNotification(nullptr, kNotificationUnlinking, this, nullptr, nullptr, nullptr);
    CallOwnerObjectHook(type, a, b, index);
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

bool ZObject::RequestConnection(ZPlug* plug, int kind, ZObject* other, int)
{
    if (plug != this) return true;
    FireConnectionRequest(plug, kind, other);
    return true;
}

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
                if (n > 0 && std::strncmp(own, prefix.Buffer(), static_cast<size_t>(n)) == 0 &&
                    (own[n] == 0 || own[n] == ':'))
                {
                    const char* rest = own + n;
                    while (*rest == ':')
                        ++rest;
                    ZString kept(rest);
                    other->SetNameSpaceDirect(kept.Buffer());
                }
            }
        }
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
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        if (ZProperty* p = GetProperty(i))
        {
            p->DisconnectAllSrc();
            p->DisconnectAllDst();
        }
    }
    DisconnectAllSrc();
    ZObject* owner = GetOwner();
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
    mReserved3 = 0;
}

bool ZObject::SetStatusFlags(uint32_t flags)
{
    if (flags == mStatusFlags)
    {
        if (flags & kStatusSelected)
        {
            SendObjectEvent(kObjectEventStamped, nullptr, nullptr, -1);
            HandleNotification(nullptr, kNotificationStamped, this, nullptr, nullptr, nullptr);
        }
        return false;
    }
    const uint32_t old = mStatusFlags;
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
    mOwner.Set(object);
}

ZObject* ZObject::GetOwner() const
{
    return static_cast<ZObject*>(mOwner.Get());
}

ZString ZObject::GetOwnerFullName() const
{
    ZObject* owner = GetOwner();
    return owner ? ZString(owner->GetFullName()) : ZString();
}

bool ZObject::IsInOwnerChain(const ZObject* object) const
{
    if (!object) return true;
    if (!ZHandlePool::GetGlobal()) return false;
    ZObject* o = GetOwner();
    for (int depth = 0; o && depth < kMaxChainDepth; ++depth, o = o->GetOwner())
    {
        if (o == object) return true;
    }
    return false;
}

bool ZObject::IsOnlyOwned() const
{
    return GetDstCount() == 0 || (GetDstCount() == 1 && GetDst(0) == GetOwner() && GetOwner());
}

bool ZObject::IsOwnerMainObject() const
{
    ZObject* owner = GetOwner();
    return owner && owner->GetMainObject().Get() == this;
}

void ZObject::NotifyOwner()
{
    if (ZObject* owner = GetOwner()) owner->SetMainObject(HdlZObject(this));
}

// ---------------------------------------------------------------------------------------------
// Names

bool ZObject::StoreName(ZString*& slot, const char* text)
{
    slot = ZStringPtrEnsure(slot);
    if (!slot) return false;
    *slot = text ? text : "";
    slot = ZStringPtrReleaseIfEmpty(slot);
    return true;
}

bool ZObject::SetName(const char* text)
{
    ZString name(text && !IsBlank(text) ? text : "1");
    if (name == GetName()) return true;
    ZString old(GetName());
    SendObjectEvent(kObjectEventRenaming, nullptr, name.Buffer(), -1);
    if (!HandleNotification(nullptr, kNotificationRenaming, this, name.Buffer(), old.Buffer(), nullptr))
        return false;
    StoreName(mNameCopy, name.Buffer());
    StoreName(mName, name.Buffer());
    mFullNameStale = true;
    SendObjectEvent(kObjectEventRenamed, nullptr, name.Buffer(), -1);
    HandleNotification(nullptr, kNotificationRenamed, this, name.Buffer(), old.Buffer(), nullptr);
    return true;
}

bool ZObject::SetNameDirect(const char* text)
{
    ZString name(text ? text : "");
    if (name == GetName()) return true;
    ZString old(GetName());
    SendObjectEvent(kObjectEventRenamingDirect, nullptr, name.Buffer(), -1);
    if (!HandleNotification(nullptr, kNotificationRenaming, this, name.Buffer(), old.Buffer(), nullptr))
        return false;
    StoreName(mName, name.Buffer());
    mFullNameStale = true;
    SendObjectEvent(kObjectEventRenamedDirect, nullptr, name.Buffer(), -1);
    HandleNotification(nullptr, kNotificationRenamed, this, name.Buffer(), nullptr, nullptr);
    return true;
}

void ZObject::AddNameSpaceChildren(ZDynamicArrayTemplate<ZObject*>& todo)
{
    // The sources whose names hang on this object's: those whose name-space parent class it is.
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (!s) continue;
        const int parentClass = s->GetNameSpaceParentClassId();
        if (parentClass != -1 && Is(parentClass) && todo.Find(s) < 0) todo.Add(s);
    }
}

void ZObject::SendNameSpaceNotification(const char* text)
{
    // Iterative over the name-space children, so a looping graph ends.
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->HandleNotification(nullptr, kNotificationNameSpaceChanged, o, const_cast<char*>(text), nullptr,
                              nullptr);
        o->AddNameSpaceChildren(todo);
    }
}

bool ZObject::SetNameSpaceDirect(const char* text)
{
    ZString ns(text ? text : "");
    if (ns == GetNameSpace()) return true;
    ZString old(GetNameSpace());
    SendObjectEvent(kObjectEventNameSpaceChangingDirect, nullptr, ns.Buffer(), -1);
    HandleNotification(nullptr, kNotificationNameSpaceChanging, this, ns.Buffer(), old.Buffer(), nullptr);
    StoreName(mNameSpace, ns.Buffer());
    InvalidateNames(true);
    SendObjectEvent(kObjectEventNameSpaceChangedDirect, nullptr, ns.Buffer(), -1);
    SendNameSpaceNotification(ns.Buffer());
    return true;
}

bool ZObject::SetNameSpace(const char* text)
{
    ZString whole(text ? text : "");
    if (whole == GetNameSpace() && whole == GetAssignedNameSpace()) return true;
    SendObjectEvent(kObjectEventNameSpaceChanging, nullptr, whole.Buffer(), -1);
    ZString store(whole);
    const int parentClass = GetNameSpaceParentClassId();
    if (parentClass != -1)
    {
        for (int i = 0; i < GetDstCount(); ++i)
        {
            ZObject* parent = CastToZObject(GetDst(i));
            if (!parent || !parent->Is(parentClass)) continue;
            ZString p = parent->GetResolvedNameSpace();
            const int n = p.GetLen();
            if (n > 0 && std::strncmp(whole.Buffer(), p.Buffer(), static_cast<size_t>(n)) == 0 &&
                (whole[n] == 0 || whole[n] == ':'))
            {
                const char* rest = whole.Buffer() + n;
                while (*rest == ':')
                    ++rest;
                store = rest;
            }
            break;
        }
    }
    ZString old(GetNameSpace());
    HandleNotification(nullptr, kNotificationNameSpaceChanging, this, store.Buffer(), old.Buffer(), nullptr);
    StoreName(mNameSpace, store.Buffer());
    StoreName(mAssignedNameSpace, store.Buffer());
    InvalidateNames(true);
    SendObjectEvent(kObjectEventNameSpaceChanged, nullptr, whole.Buffer(), -1);
    SendNameSpaceNotification(store.Buffer());
    return true;
}

void ZObject::SplitFullName(const char* text, ZString& nameSpace, ZString& name)
{
    const char* rest = text ? text : "";
    for (const char* sep : {":::", "::"})
    {
        const char* last = nullptr;
        for (const char* p = std::strstr(rest, sep); p; p = std::strstr(p + 1, sep))
            last = p;
        if (last) rest = last + std::strlen(sep);
    }
    const char* colon = std::strrchr(rest, ':');
    if (colon)
    {
        nameSpace = ZString(rest, static_cast<int>(colon - rest));
        name = colon + 1;
    }
    else
    {
        nameSpace = "";
        name = rest;
    }
}

bool ZObject::SetFullName(const char* text)
{
    ZString ns, name;
    SplitFullName(text, ns, name);
    SetNameSpace(ns.Buffer());
    return SetName(name.Buffer());
}

void ZObject::InvalidateNames(bool recursive)
{
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->mFullNameStale = true;
        if (recursive) o->AddNameSpaceChildren(todo);
    }
}

ZString ZObject::ResolveNameSpaceText(const char* own)
{
    ZString n(own);
    const int parentClass = GetNameSpaceParentClassId();
    if (parentClass == -1) return n;
    ZObject* parent = nullptr;
    for (int i = 0; i < GetDstCount() && !parent; ++i)
    {
        ZObject* d = CastToZObject(GetDst(i));
        if (d && d->Is(parentClass)) parent = d;
    }
    if (!parent) return n;
    // Resolve the chain of parents iteratively, outermost last.
    ZDynamicArrayTemplate<ZObject*> chain(16);
    chain.Add(this);
    for (ZObject* p = parent; p && chain.GetCount() < kMaxChainDepth && chain.Find(p) < 0;)
    {
        chain.Add(p);
        const int pc = p->GetNameSpaceParentClassId();
        ZObject* next = nullptr;
        for (int i = 0; pc != -1 && i < p->GetDstCount() && !next; ++i)
        {
            ZObject* d = CastToZObject(p->GetDst(i));
            if (d && d->Is(pc)) next = d;
        }
        p = next;
    }
    ZString resolved(chain.GetLast()->GetNameSpace());
    for (int i = chain.GetCount() - 2; i >= 0; --i)
    {
        const ZString p = resolved;
        ZString text(chain[i]->GetNameSpace());
        ZString pc = p + ":";
        if (p.IsEmpty() || text.Find(pc.Buffer()) >= 0)
            resolved = text.GetAt(0) == ':' ? text.Mid(1) : text;
        else if (text.IsEmpty())
            resolved = p;
        else if (text.GetAt(0) == ':')
            resolved = p + text;
        else
            resolved = pc + text;
        if (resolved.GetLen() > 0 && resolved.GetAt(resolved.GetLen() - 1) == ':')
            resolved = resolved.Left(resolved.GetLen() - 1);
    }
    return resolved;
}

ZString ZObject::GetResolvedNameSpace()
{
    return ResolveNameSpaceText(GetNameSpace());
}

ZString ZObject::BuildFullName()
{
    ZString out;
    const char* prefix = GetClassFamilyText();
    if (prefix && *prefix)
    {
        out += prefix;
        out += "::";
    }
    ZString ns = GetResolvedNameSpace();
    if (!ns.IsEmpty())
    {
        out += ns;
        out += ":";
    }
    out += GetName();
    return out;
}

const char* ZObject::GetFullName()
{
    if (mFullNameStale)
    {
        ZString full = BuildFullName();
        StoreName(mFullName, full.Buffer());
        mFullNameStale = false;
    }
    return TextOf(mFullName);
}

void ZObject::GetFullNameString(ZString& out)
{
    out = GetFullName();
}

void ZObject::GetNameWithNameSpace(ZString& out, bool resolve)
{
    ZString ns = resolve ? GetResolvedNameSpace() : ZString(GetNameSpace());
    out = ns.IsEmpty() ? ZString(GetName()) : ns + ":" + GetName();
}

void ZObject::GetPrefixedName(ZString& out)
{
    ZString ns = ResolveNameSpaceText(GetAssignedNameSpace());
    out = ns.IsEmpty() ? ZString(GetNameCopy()) : ns + ":" + GetNameCopy();
}

// ---------------------------------------------------------------------------------------------
// Flags

void ZObject::SetObjectFlags(uint32_t mask, bool on)
{
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->mObjectFlags = on ? (o->mObjectFlags | mask) : (o->mObjectFlags & ~mask);
        o->AddNameSpaceChildren(todo);
    }
}

// ---------------------------------------------------------------------------------------------
// Connection views

ZPlug* ZObject::GetConnectionList(const ZPlugFilter* filter)
{
    if (!filter) return this;
    if (ZPlug* found = FindMirror(filter)) return found;
    ZPlug* mirror = CreateInstance(filter);
    if (!mirror) return nullptr;
    ConnectReferenceTo(mirror);
    mirror->SetFilter(filter, kMirror);
    mirror->SetLocalEventsBit(kLocalEvents);
    return mirror;
}

ZPlug* ZObject::GetConnectionList(int classId)
{
    if (classId == kClassIdNone || classId == kClassIdZPlug) return this;
    return GetConnectionList(ZClassInfoTable::GetFilter(classId));
}

int ZObject::GetSrcObjectCount(int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetSrcCount() : 0;
}

ZObject* ZObject::GetSrcObject(int index, int classId)
{
    return CastToZObject(GetSrcPlug(index, classId));
}

int ZObject::GetDstObjectCount(int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetDstCount() : 0;
}

ZObject* ZObject::GetDstObject(int index, int classId)
{
    return CastToZObject(GetDstPlug(index, classId));
}

ZPlug* ZObject::GetSrcPlug(int index, int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetSrc(index) : nullptr;
}

ZPlug* ZObject::GetDstPlug(int index, int classId)
{
    ZPlug* view = GetConnectionList(classId);
    return view ? view->GetDst(index) : nullptr;
}

int ZObject::IndexOfSrcObject(const ZObject* object) const
{
    int position = 0;
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (!s) continue;
        if (s == object) return position;
        ++position;
    }
    return -1;
}

ZObject* ZObject::FindSrcObject(const char* name, int mode, int classId)
{
    if (!name || (mode != 0 && mode != 1)) return nullptr;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (!s) continue;
        const char* text = mode == 0 ? s->GetName() : s->GetFullName();
        if (std::strcmp(text, name) == 0) return s;
    }
    return nullptr;
}

void ZObject::DisconnectAllSrcObjects()
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        if (ZObject* s = CastToZObject(GetSrc(i))) DisconnectSrc(s);
    }
}

void ZObject::DisconnectAllDstObjects()
{
    for (int i = GetDstCount() - 1; i >= 0; --i)
    {
        if (i >= GetDstCount())
        {
            i = GetDstCount();
            continue;
        }
        if (ZObject* d = CastToZObject(GetDst(i))) d->DisconnectSrc(this);
    }
}

void ZObject::DestroyAllSrcObjects()
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        if (ZObject* s = CastToZObject(GetSrc(i)))
        {
            DisconnectSrc(s);
            s->Destroy();
        }
    }
}

bool ZObject::IsDstOf(ZObject* object, int flags, int classId)
{
    if (!object) return false;
    if ((flags & 1) && object->IsDstConnected(this) && (classId == -1 || Is(classId))) return true;
    if (!(flags & 2)) return false;
    // Breadth-first over the object's destinations; each object is visited once.
    ZDynamicArrayTemplate<ZObject*> seen(16);
    seen.Add(object);
    for (int n = 0; n < seen.GetCount(); ++n)
    {
        ZObject* o = seen[n];
        const int walkClass = (flags & 4) ? -1 : classId;
        const int count = o->GetDstObjectCount(walkClass);
        for (int i = 0; i < count; ++i)
        {
            ZObject* d = o->GetDstObject(i, walkClass);
            if (!d) continue;
            if (d == this) return true;
            if (seen.Find(d) < 0) seen.Add(d);
        }
    }
    return false;
}

ZObject* ZObject::GetOutermostObject(ZPlug* plug)
{
    for (int depth = 0; plug && plug->GetReference() && depth < kMaxChainDepth; ++depth)
        plug = plug->GetReference();
    return CastToZObject(plug);
}

HdlZObject ZObject::GetSrcObjectHandle(int index, int classId)
{
    return HdlZObject(GetSrcObject(index, classId));
}

void ZObject::DisconnectSrcObjectsInView(int classId)
{
    for (int i = GetSrcObjectCount(classId) - 1; i >= 0; --i)
    {
        if (ZObject* s = GetSrcObject(i, classId)) DisconnectSrc(s);
    }
}

void ZObject::DisconnectSrcObjectsOfClass(int classId)
{
    for (int i = GetSrcObjectCount(classId) - 1; i >= 0; --i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (s && s->GetClassId() == classId) DisconnectSrc(s);
    }
}

void ZObject::CollectSrcObjects(ZObjectList* list, int classId)
{
    if (!list) return;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
        list->Add(HdlZObject(GetSrcObject(i, classId)));
}

void ZObject::CollectSrcObjectsOfClass(ZObjectList* list, int classId)
{
    if (!list) return;
    const int n = GetSrcObjectCount(classId);
    for (int i = 0; i < n; ++i)
    {
        ZObject* s = GetSrcObject(i, classId);
        if (s && s->GetClassId() == classId) list->Add(HdlZObject(s));
    }
}

void ZObject::ConnectObjectsOfList(ZObjectList* list)
{
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i)
    {
        if (ZPlug* p = list->GetAt(i)->Get()) ConnectSrc(p, 0);
    }
}

void ZObject::DestroyDisposableSources(bool flag, int classId)
{
    for (int i = GetSrcCount() - 1; i >= 0; --i)
    {
        if (i >= GetSrcCount())
        {
            i = GetSrcCount();
            continue;
        }
        ZObject* s = CastToZObject(GetSrc(i));
        if (s && (classId == -1 || s->Is(classId)) && s->CanBeDestroyed(flag)) s->Destroy();
    }
}

// ---------------------------------------------------------------------------------------------
// Connection listeners

bool ZObject::AddConnectionListener(void* key, ZEventHandler callback)
{
    if (!mConnectionListeners)
    {
        mConnectionListeners = ZNew<ZEventCallbackList>();
        if (!mConnectionListeners) return false;
    }
    return mConnectionListeners->Add(key, callback, kEventMaskAll);
}

bool ZObject::RemoveConnectionListener(void* key, ZEventHandler callback)
{
    if (!mConnectionListeners) return false;
    const bool removed = mConnectionListeners->Remove(key, callback);
    if (mConnectionListeners->GetCount() == 0)
    {
        ZDelete(mConnectionListeners);
        mConnectionListeners = nullptr;
    }
    return removed;
}

int ZObject::GetConnectionListenerCount() const
{
    return mConnectionListeners ? mConnectionListeners->GetCount() : 0;
}

bool ZObject::FireConnectionRequest(ZPlug* plug, int kind, ZObject* other)
{
    if (!mConnectionListeners) return true;
    ZConnectionRequestRecord record{kConnectionRequestCode, 0,   plug, HdlZObject(this),
                                    HdlZObject(other),      kind};
    mConnectionListeners->Fire(kConnectionRequestCode, &record);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Visitors

void ZObject::CollectObjects(ZObject* object, ZObjectCollector& collector, int classId)
{
    if (!object) return;
    // Depth first, each object once.
    ZDynamicArrayTemplate<ZObject*> stack(16), seen(16);
    stack.Add(object);
    while (stack.GetCount() > 0)
    {
        ZObject* o = stack.GetLast();
        stack.RemoveAt(stack.GetCount() - 1);
        if (seen.Find(o) >= 0) continue;
        seen.Add(o);
        if (classId == -1 || o->Is(classId)) collector.Add(HdlZObject(o));
        for (int i = o->GetSrcCount() - 1; i >= 0; --i)
        {
            if (ZObject* s = CastToZObject(o->GetSrc(i))) stack.Add(s);
        }
    }
}

void ZObject::CollectStatusObjects(ZObject* object, ZObjectCollector& collector, int classId)
{
    if (!object) return;
    if ((object->GetStatusFlags() & kStatusSelected) && (classId == -1 || object->Is(classId)))
        collector.Add(HdlZObject(object));
    for (int i = 0; i < object->GetSrcCount(); ++i)
    {
        if (ZObject* s = CastToZObject(object->GetSrc(i))) CollectObjects(s, collector, classId);
    }
}

// ---------------------------------------------------------------------------------------------
// Data blocks

namespace
{
constexpr int kBlockHeader = 16; // stamp and data pointer, padded

ZDataBlock* NewDataBlock(int size)
{
    const size_t bytes = static_cast<size_t>(size) + kBlockHeader;
    ZDataBlock* block = static_cast<ZDataBlock*>(ZCalloc(1, bytes));
    if (!block) return nullptr;
    block->mStamp = -1;
    block->mData = reinterpret_cast<char*>(block) + kBlockHeader;
    return block;
}
} // namespace

ZDataBlock* ZObject::GetDataBlock(int index)
{
    if (index < 0) return nullptr;
    while (mDataBlocks.GetCount() <= index)
    {
        ZDataBlock* block = NewDataBlock(mDataBlockSize);
        if (!block) return nullptr;
        if (mDataBlocks.Add(block) < 0)
        {
            ZFree(block);
            return nullptr;
        }
        InitDataBlock(block, nullptr);
    }
    return mDataBlocks.GetAt(index);
}

void* ZObject::GetContextDataBlock(const ZDataBlockContext* context, const ZDataMember& key)
{
    if (!key.mFlag)
    {
        ZDataBlock* block = GetDataBlock(0);
        return block ? block->mData : nullptr;
    }
    if (!context) context = &GetDefaultDataBlockContext();
    ZDataBlock* block = GetDataBlock(context->mIndex);
    if (!block) return nullptr;
    if (block->mStamp != context->mStamp)
    {
        ZDataBlock* source =
            context->mSourceIndex != context->mIndex ? GetDataBlock(context->mSourceIndex) : nullptr;
        InitDataBlock(block, source);
        block->mStamp = context->mStamp;
    }
    return block->mData;
}

int ZObject::AddDataMember(ZDataMember& member, int size)
{
    if (size < 0) return -1;
    int offset = mDataBlockSize;
    if (size % 8 == 0)
        offset = (offset + 7) & ~7;
    else if (size % 4 == 0)
        offset = (offset + 3) & ~3;
    else if (size % 2 == 0)
        offset = (offset + 1) & ~1;
    const int newSize = ((offset + size + 3) & ~3) + 12;
    for (int i = 0; i < mDataBlocks.GetCount(); ++i)
    {
        ZDataBlock* old = mDataBlocks[i];
        ZDataBlock* block = NewDataBlock(newSize);
        if (!block) return -1;
        if (old)
        {
            std::memcpy(block->mData, old->mData, static_cast<size_t>(mDataBlockSize));
            ZFree(old);
        }
        mDataBlocks[i] = block;
    }
    mDataBlockSize = newSize;
    member.mOffset = offset;
    return newSize - 12;
}

// ---------------------------------------------------------------------------------------------
// Iterators

ZSrcConnectionIterator::ZSrcConnectionIterator(ZObject* object, int classId)
    : mView(object ? object->GetConnectionList(classId) : nullptr), mCount(mView ? mView->GetSrcCount() : 0)
{
}

ZPlug* ZSrcConnectionIterator::Last()
{
    mCount = mView ? mView->GetSrcCount() : 0;
    mIndex = mCount - 1;
    return mCount > 0 ? mView->GetSrc(mIndex) : nullptr;
}

ZPlug* ZSrcConnectionIterator::Prev()
{
    mCount = mView ? mView->GetSrcCount() : 0;
    mIndex = (mIndex < mCount ? mIndex : mCount) - 1;
    return mIndex >= 0 && mIndex < mCount ? mView->GetSrc(mIndex) : nullptr;
}

ZDstConnectionIterator::ZDstConnectionIterator(ZObject* object, int classId)
    : mView(object ? object->GetConnectionList(classId) : nullptr), mCount(mView ? mView->GetDstCount() : 0)
{
}

ZPlug* ZDstConnectionIterator::First()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = 0;
    return mCount > 0 ? mView->GetDst(0) : nullptr;
}

ZPlug* ZDstConnectionIterator::Last()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = mCount - 1;
    return mCount > 0 ? mView->GetDst(mIndex) : nullptr;
}

ZPlug* ZDstConnectionIterator::Next()
{
    ++mIndex;
    return mView && mIndex >= 0 && mIndex < mCount ? mView->GetDst(mIndex) : nullptr;
}

ZPlug* ZDstConnectionIterator::Prev()
{
    mCount = mView ? mView->GetDstCount() : 0;
    mIndex = (mIndex < mCount ? mIndex : mCount) - 1;
    return mIndex >= 0 && mIndex < mCount ? mView->GetDst(mIndex) : nullptr;
}
} // namespace vyxplugins_200602_ZBaselib
