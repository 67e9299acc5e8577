/*
 * Keeps an entity's members, their unique names, its selection and its listeners in step with one
 * another. Members are sources of the entity: ConnectionNotify sets or clears their owner and
 * turns the connection into an event for OnMemberObjectEvent, the hub that passes events to the
 * entity's own owner, updates names and selection, and then fires the listener lists. Recursive
 * work on name spaces and object sets goes through one shared walk over sources. mNames is gone
 * once the entity is unlinked, and mSelection is a cache that may be null at any time, so code
 * using either tests it first.
 */
#include "sdk/object/ZEntity.h"

#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
HdlZObject gCurrentEntity;
// Source walks visit at most this many objects.
constexpr int kMaxWalk = 100000;

// Visits the object and, breadth first, the sources that follow() accepts, each once. An object
// whose visit answers false is not expanded.
template <typename Visit, typename Follow> void WalkSources(ZObject* object, Visit visit, Follow follow)
{
    // The list is both the queue and the record of what was seen: entries stay in it after their
    // visit, so Find stops shared sources and cycles from being queued twice. Find searches the
    // whole list for each accepted source, which makes very large walks costly.
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(object);
    for (int n = 0; n < todo.GetCount() && n < kMaxWalk; ++n)
    {
        ZObject* o = todo[n];
        // The visit comes before the sources are read, so changes the visitor makes to the
        // object's connections affect what is queued next.
        if (!visit(o)) continue;
        for (int i = 0; i < o->GetSrcCount(); ++i)
        {
            ZObject* s = CastToZObject(o->GetSrc(i));
            if (s && follow(o, s) && todo.Find(s) < 0) todo.Add(s);
        }
    }
}

// Sources that belong to the object's name space.
bool InNameSpaceOf(ZObject* o, ZObject* s)
{
    // A class id of -1 means the source has no name space parent class, so the walk does not
    // follow it.
    const int pc = s->GetNameSpaceParentClassId();
    return pc != -1 && o->Is(pc);
}

// Members of an object set are members too.
bool InObjectSet(ZObject* o, ZObject*)
{
    return o->Is(ZClassIdOf_ZObjectSet);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Held objects

void ZHeldObjectRecord::Release()
{
    // An object that is held but not owned is left alone, and its record is not cleared here.
    if (mObject && mOwned)
    {
        // The pointer is copied because Clear runs first; a Release reached again from within
        // Destroy then meets the cleared record instead of destroying the object twice.
        IZObject* object = mObject;
        Clear();
        object->Destroy();
    }
}

ZRLObject::ZRLObject(const char* fullName) : ZObject(fullName, nullptr) {}

ZRLObject::~ZRLObject()
{
    // TearDown is called in each destructor of the chain, while virtual calls still reach that
    // class's overrides. The held object goes after it, so it still exists during TearDown.
    TearDown();
    mHeld.Release();
}

IZObject* ZRLObject::GetInterface(uint32_t interfaceId)
{
    // The cast yields the address of the IRLObjectHolder base, which can differ from the address
    // of the object itself.
    if (interfaceId == kInterfaceIRLObjectHolder) return static_cast<IRLObjectHolder*>(this);
    return ZObject::GetInterface(interfaceId);
}

void ZRLObject::Destroy()
{
    // Does nothing when the object is not destroyable. Otherwise the object is gone on return, so
    // the caller must not touch it again.
    if (IsDestroyable()) delete this;
}

ZObject* ZRLObject::GetHeldObject()
{
    return mHeld.mObject ? CastToZObject(CastToZPlug(mHeld.mObject)) : nullptr;
}

VYX_DEFINE_CLASS_IDENTITY(ZRLObject, ZObject, ZClassIdOf_ZRLObject, ZClassInfoOf_ZRLObject)

ZObjectSet::ZObjectSet(const char* fullName) : ZRLObject(fullName) {}

ZObjectSet::~ZObjectSet()
{
    TearDown();
}

void ZObjectSet::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZObjectSet, ZRLObject, ZClassIdOf_ZObjectSet, ZClassInfoOf_ZObjectSet)

// ---------------------------------------------------------------------------------------------
// Entity life cycle

ZEntity::ZEntity() : ZObjectSet("")
{
    mNames = new ZNameTable(10, 64);
}

ZEntity::~ZEntity()
{
    TearDown();
    // Selection and names are dropped after TearDown, so member hooks reached during it still find
    // them. The pointer is nulled because base destructors run afterwards.
    DropSelection();
    delete mNames;
    mNames = nullptr;
}

void ZEntity::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZEntity, ZObjectSet, ZClassIdOf_ZEntity, ZClassInfoOf_ZEntity)

void ZEntity::Unlink()
{
    // The name table goes before the base class unlinks; RegisterNames and UnregisterNames return
    // at once when mNames is null, so members leaving during the unlink cause no name work.
    DropSelection();
    delete mNames;
    mNames = nullptr;
    ZObject::Unlink();
}

HdlZObject ZEntity::Create(const char* name)
{
    ZEntity* entity = new ZEntity;
    if (!entity) return HdlZObject();
    entity->SetFullName(name ? name : "");
    return HdlZObject(entity);
}

HdlZObject GetCurrentEntity()
{
    // A handle that is no longer valid is answered as an empty one; gCurrentEntity itself keeps
    // its value.
    return gCurrentEntity.IsValid() ? gCurrentEntity : HdlZObject();
}

void SetCurrentEntity(const HdlZObject& handle)
{
    gCurrentEntity = handle;
}

// ---------------------------------------------------------------------------------------------
// Listeners

bool ZEntity::AddListener(int list, void* receiver, ZEventHandler handler)
{
    // There are four lists, 0 to 3. FireRecord indexes mLists without this test, so its callers
    // must pass one of the list constants.
    if (list < 0 || list > 3) return false;
    mLists[list].Add(receiver, handler, kEventMaskAll);
    return true;
}

bool ZEntity::RemoveListener(int list, void* receiver, ZEventHandler handler)
{
    if (list < 0 || list > 3) return false;
    mLists[list].Remove(receiver, handler);
    return true;
}

int ZEntity::GetListenerCount(int list) const
{
    return list >= 0 && list <= 3 ? mLists[list].GetCount() : 0;
}

void ZEntity::FireRecord(int list, ZEntityEventRecord& record)
{
    // Listeners receive the kind of record as the event code; the original code is in mEvent. The
    // callers build the record on the stack, so a listener must not keep the pointer after it
    // returns.
    if (mLists[list].GetCount() > 0) mLists[list].Fire(record.mCode, &record);
}

void ZEntity::FireObjectEvent(ZObject* object, int event, void* other, int index)
{
    if (mLists[kObjectEvents].GetCount() == 0) return;
    ZEntityEventRecord record{};
    record.mCode = kEntityObjectEventRecord;
    record.mEvent = event;
    record.mObject = HdlZObject(object);
    // Object events carry the other object as their first argument where there is one.
    switch (event)
    {
    // Only for these events is the untyped argument known to be a ZObject. For others mOther stays
    // empty, since the cast could misread whatever was passed.
    case kObjectEventSrcConnected:
    case kObjectEventSrcDisconnected:
    case kObjectEventSrcConnecting:
    case kObjectEventSrcDisconnecting:
    case kObjectEventSrcConnectionChanged:
    case kObjectEventSrcMoving:
    case kObjectEventSrcMoved:
        record.mOther = HdlZObject(static_cast<ZObject*>(other));
        break;
    default:
        break;
    }
    record.mIndex = index;
    FireRecord(kObjectEvents, record);
}

// ---------------------------------------------------------------------------------------------
// Owner hooks

namespace
{
// Notifications and value events pass on every code but the odd ones below 10.
bool IsForwardedCode(int code)
{
    return !(code == 1 || code == 3 || code == 5 || code == 7 || code == 9);
}

ZEntityEventRecord MakeRecord(int recordId, int code, ZPlug* plug, void* a, void* b, void* c)
{
    ZEntityEventRecord record{};
    record.mCode = recordId;
    record.mEvent = code;
    record.mPlug = plug;
    record.mA = a;
    record.mB = b;
    record.mC = c;
    return record;
}
} // namespace

bool ZEntity::OnMemberNotification(const ZPlugChain*, int code, ZPlug* plug, void* a, void* b, void* c)
{
    // Codes that are not forwarded still answer true, as do forwarded ones: listeners are informed
    // but cannot refuse.
    if (!IsForwardedCode(code)) return true;
    ZEntityEventRecord record = MakeRecord(kEntityNotificationRecord, code, plug, a, b, c);
    FireRecord(kNotifications, record);
    return true;
}

bool ZEntity::OnMemberValueEvent(const ZPlugChain*, int code, ZPlug* plug, void* a, void* b, void* c)
{
    if (!IsForwardedCode(code)) return true;
    ZEntityEventRecord record = MakeRecord(kEntityValueEventRecord, code, plug, a, b, c);
    FireRecord(kValueEvents, record);
    return true;
}

bool ZEntity::OnMemberPlugEvent(const ZPlugChain*, int code, ZPlug* plug, int index, ZPlug* other, int,
                                void* data)
{
    if (code == 1 || code == 3 || code == 5 || code == 7 || code == 9) return true;
    ZEntityEventRecord record{};
    record.mCode = kEntityPlugEventRecord;
    record.mEvent = code;
    record.mPlug = plug;
    record.mIndex = index;
    record.mOtherPlug = other;
    record.mData = data;
    FireRecord(kPlugEvents, record);
    return true;
}

void ZEntity::NotifyNameSpaceRecursively(ZObject* object, const char* text)
{
    WalkSources(
        object,
        [text](ZObject* o)
        {
            // The text travels as an untyped argument, hence the const_cast. The callers in
            // OnMemberObjectEvent pass the buffer of a local string, so a receiver can use it only
            // during the call.
            o->HandleNotification(nullptr, kNotificationNameSpaceChanged, o, const_cast<char*>(text), nullptr,
                                  nullptr);
            return true;
        },
        InNameSpaceOf);
}

void ZEntity::SetKeepsNamesRecursively(ZObject* object, bool on)
{
    WalkSources(
        object,
        [on](ZObject* o)
        {
            if (on)
                o->AddObjectFlags(kObjectFlagKeepsNames);
            else
                o->RemoveObjectFlags(kObjectFlagKeepsNames);
            return true;
        },
        InNameSpaceOf);
}

void ZEntity::RegisterNamesRecursively(ZObject* object, bool registerNames)
{
    WalkSources(
        object,
        [this, registerNames](ZObject* o)
        {
            if (registerNames)
                RegisterNames(o);
            else
                UnregisterNames(o);
            return true;
        },
        InNameSpaceOf);
}

bool ZEntity::OnMemberObjectEvent(ZObject* object, int event, void* other, void* data, int index)
{
    // The owner hears of the event first and unconditionally, even when this entity later drops it
    // without firing.
    if (ZObject* owner = GetOwner()) owner->OnMemberObjectEvent(object, event, other, data, index);
    const bool member = IsMember(object);
    ZObject* otherObject = static_cast<ZObject*>(other);
    switch (event)
    {
    case 0:
    case 27:
        return true;
    case kObjectEventUnlinked:
        if (member)
        {
            // Disconnecting makes ConnectionNotify send event 3 for the object. The unlink event
            // itself is not fired to the listeners of this entity.
            DisconnectSrc(object);
            return true;
        }
        break;
    case 2:
        // Objects with a name space parent class wait: their names are registered when they are
        // connected to such a parent, in the kObjectEventSrcConnected case.
        if (object && object->GetNameSpaceParentClassId() == -1) RegisterNames(object);
        break;
    case 3:
        if (object)
        {
            const int pc = object->GetNameSpaceParentClassId();
            if (pc == -1 || object->GetDstObjectCount(pc) > 0) UnregisterNames(object);
        }
        break;
    case kObjectEventSrcConnected:
        if (member && otherObject)
        {
            // Membership comes first, so that the new source and, for object sets, their contents
            // belong to the entity before their names are registered.
            AddMembersRecursively(this, object, otherObject);
            const int pc = otherObject->GetNameSpaceParentClassId();
            if (pc != -1 && object->Is(pc) && KeepsNames(object))
            {
                SetKeepsNamesRecursively(otherObject, true);
                RegisterNamesRecursively(otherObject, true);
                ZString ns = object->GetResolvedNameSpace();
                if (!ns.IsEmpty()) NotifyNameSpaceRecursively(object, ns.Buffer());
            }
        }
        break;
    case kObjectEventSrcDisconnected:
        if (member && otherObject)
        {
            ZString ns = object->GetResolvedNameSpace();
            // The walk starts at otherObject, because it is no longer a source of the object and a
            // walk from there would miss it.
            if (!ns.IsEmpty()) NotifyNameSpaceRecursively(otherObject, ns.Buffer());
        }
        break;
    case kObjectEventSelected:
        if (mSelection && object) mSelection->ConnectSrc(object, 0);
        break;
    case kObjectEventDeselected:
        // The whole list is dropped rather than one entry removed; the next BuildSelection
        // collects it afresh from the status flags.
        DropSelection();
        break;
    case kObjectEventRenaming:
    case kObjectEventRenamed:
        if (member)
            OnMemberObjectEvent(object, event == kObjectEventRenaming ? 28 : 29, nullptr, nullptr, -1);
        break;
    case kObjectEventNameSpaceChanging:
    case kObjectEventNameSpaceChanged:
        // Changing removes the names of the object and its name space sources while their old keys
        // can still be built; Changed registers them again.
        if (member) RegisterNamesRecursively(object, event == kObjectEventNameSpaceChanged);
        break;
    case 28:
    case 29:
        if (member && KeepsNames(object))
        {
            if (event == 28)
                UnregisterNames(object);
            else
                RegisterNames(object);
        }
        break;
    case kObjectEventSrcDisconnecting:
        if (otherObject && IsMember(otherObject))
        {
            const int pc = otherObject->GetNameSpaceParentClassId();
            if (pc != -1 && object && object->Is(pc) && KeepsNames(object))
            {
                // This must happen before the connection is cut, since UnregisterNames finds
                // entries by rebuilding the keys from the current names. The steps reverse those
                // taken on connecting: names out first, then the flag.
                RegisterNamesRecursively(otherObject, false);
                SetKeepsNamesRecursively(otherObject, false);
            }
        }
        break;
    default:
        // Events in these ranges concern members only. Code 30 from an object that is not a member
        // ends here, for instance, while other codes reaching this branch go on to the listeners.
        if ((event >= 16 && event <= 20) || event == 30 || event > 33)
        {
            if (!member) return true;
        }
        break;
    }
    if (event == kObjectEventUnlinked && member) return true;
    FireObjectEvent(object, event, other, index);
    return true;
}

void ZEntity::SetMainObject(const HdlZObject& handle)
{
    // Stored before the event is sent, so a listener asking for the main object sees the new one.
    mMainObject = handle;
    OnMemberObjectEvent(CastToZObject(handle.Get()), 32, nullptr, nullptr, -1);
}

bool ZEntity::BeginObjectChange()
{
    return OnMemberObjectEvent(this, kObjectEventBeginChange, nullptr, nullptr, -1);
}

bool ZEntity::EndObjectChange()
{
    return OnMemberObjectEvent(this, kObjectEventEndChange, nullptr, nullptr, -1);
}

// ---------------------------------------------------------------------------------------------
// Membership

bool ZEntity::ConnectionNotify(int kind, ZObject* other, int)
{
    switch (kind)
    {
    case 1:
        if (other)
        {
            ZObject* previous = other->GetOwner();
            // The previous owner lets go before the new one is set. If it is an entity, its kind 5
            // clears the owner, which would undo SetOwner(this) in the opposite order.
            if (previous && previous != this) previous->DisconnectSrc(other);
            other->SetOwner(this);
        }
        return true;
    case 2:
        return IsMember(other);
    case 4:
        OnMemberObjectEvent(other, 2, nullptr, nullptr, -1);
        return true;
    case 5:
        // Names are unregistered while the owner is still set. The owner is then cleared only if
        // it is still this entity, so an object already taken over keeps its new owner.
        OnMemberObjectEvent(other, 3, nullptr, nullptr, -1);
        if (other && other->GetOwner() == this) other->SetOwner(nullptr);
        return true;
    default:
        return true;
    }
}

bool ZEntity::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                          void* data)
{
    // Refuses a member that is already connected, so that it does not appear twice among the
    // sources.
    if (code == kPlugEventAskSrc && plug == this)
    {
        ZObject* candidate = CastToZObject(other);
        if (candidate && IsMember(candidate) && IsSrcConnected(candidate)) return false;
    }
    if (!ZObject::HandleEvent(chain, code, plug, index, other, flags, data)) return false;
    return OnMemberPlugEvent(chain, code, plug, index, other, flags, data);
}

void AddMembersRecursively(ZEntity* entity, ZObject* parent, ZObject* object)
{
    (void)parent; // the parent is the member the object was connected to; membership needs only the object
    if (!entity || !object) return;
    WalkSources(
        object,
        [entity](ZObject* o)
        {
            // The entity itself and objects already in its ownership are skipped together with
            // their sources, which also ends the descent where sets contain each other.
            if (o == entity || o->IsInOwnerChain(entity)) return false;
            entity->ConnectSrc(o, 0);
            return true;
        },
        InObjectSet);
}

bool RemoveMembersRecursively(ZEntity* entity, ZObject* object)
{
    if (!entity || !object) return false;
    WalkSources(
        object,
        [entity](ZObject* o)
        {
            // Objects of other owners are left connected, but the walk still descends through them
            // if they are object sets.
            if (o->GetOwner() == entity) entity->DisconnectSrc(o);
            return true;
        },
        InObjectSet);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names

void ZEntity::RegisterNames(ZObject* object)
{
    if (!mNames || !object || IsUnlinked()) return;
    const char* prefix = object->GetClassFamilyText();
    const ZString prefixText = ZString(prefix ? prefix : "") + ":";
    // An object with an assigned name space takes a second entry, family text plus colon plus name
    // space, beside the one for its full name.
    if (*object->GetAssignedNameSpace())
    {
        ZString key = prefixText + object->GetResolvedNameSpace();
        if (mNames->FindObject(key.Buffer()) != object)
        {
            const char* stored = mNames->AddUnique(key.Buffer(), object);
            // AddUnique may store a different key than the one asked for, and the object must
            // adopt it. If "Fam:A" came back as "Fam:A1", the prefix length 4 leaves "A1" as the
            // new name space. The length test keeps the offset inside the stored text.
            if (stored && std::strlen(stored) >= static_cast<size_t>(prefixText.GetLen()))
            {
                ZString ns(stored + prefixText.GetLen());
                if (ns != object->GetNameSpace()) object->SetNameSpaceDirect(ns.Buffer());
            }
        }
    }
    // Built only now, because the step above may have changed the name space that the full name
    // contains.
    ZString full = object->BuildFullName();
    if (mNames->FindObject(full.Buffer()) == object) return;
    const char* stored = mNames->AddUnique(full.Buffer(), object);
    if (stored && full != stored)
    {
        ZString ns, name;
        ZObject::SplitFullName(stored, ns, name);
        object->SetNameDirect(name.Buffer());
        object->InvalidateNames(false);
    }
}

void ZEntity::UnregisterNames(ZObject* object)
{
    if (!mNames || !object || IsUnlinked()) return;
    if (*object->GetAssignedNameSpace())
    {
        const char* prefix = object->GetClassFamilyText();
        ZString key = ZString(prefix ? prefix : "") + ":" + object->GetResolvedNameSpace();
        // An entry is removed only if it belongs to this object; the same key may be held by
        // another one.
        if (mNames->FindObject(key.Buffer()) == object) mNames->Remove(key.Buffer());
    }
    ZString full = object->BuildFullName();
    if (mNames->FindObject(full.Buffer()) == object) mNames->Remove(full.Buffer());
    // Comes last, since both keys above are built from the names being invalidated.
    object->InvalidateNames(false);
}

// ---------------------------------------------------------------------------------------------
// Selection

void ZEntity::DropSelection()
{
    if (!mSelection) return;
    ZPlugList* selection = mSelection;
    // Cleared before Destroy, so an event arriving meanwhile does not connect an object to the
    // list being destroyed.
    mSelection = nullptr;
    selection->Destroy();
}

bool ZEntity::BuildSelection()
{
    // An existing list is reused as it stands; a new one takes the selected sources in connection
    // order, and later selections are appended by OnMemberObjectEvent.
    if (mSelection) return true;
    mSelection = new ZPlugList;
    if (!mSelection) return false;
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (s && (s->GetStatusFlags() & kStatusSelected)) mSelection->ConnectSrc(s, 0);
    }
    return true;
}

int ZEntity::GetSelectedCount(int classId)
{
    if (!BuildSelection()) return 0;
    int n = 0;
    for (int i = 0; i < mSelection->GetSrcCount(); ++i)
    {
        ZPlug* p = mSelection->GetSrc(i);
        if (p && (classId == -1 || p->Is(classId))) ++n;
    }
    return n;
}

ZObject* ZEntity::GetSelected(int index, int classId)
{
    if (!BuildSelection() || index < 0) return nullptr;
    for (int i = 0; i < mSelection->GetSrcCount(); ++i)
    {
        ZPlug* p = mSelection->GetSrc(i);
        // The index counts matching entries only, as it is decremented only after the class test
        // passes. With index 1 and matches at positions 0 and 2, position 0 lowers it to 0 and
        // position 2 is returned.
        if (p && (classId == -1 || p->Is(classId)) && index-- == 0) return CastToZObject(p);
    }
    return nullptr;
}

void ZEntity::SelectAllExcept(bool select, ZObject* object, uint32_t objectFlagMask)
{
    // The begin and end events bracket the loop, so listeners can treat the many status changes as
    // one.
    BeginObjectChange();
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (!s || s == object || s->HasObjectFlag(objectFlagMask)) continue;
        const uint32_t flags =
            select ? (s->GetStatusFlags() | kStatusSelected) : (s->GetStatusFlags() & ~kStatusSelected);
        // Flags are written only when they differ, which spares objects already in the wanted
        // state a needless change.
        if (flags != s->GetStatusFlags()) s->SetStatusFlags(flags);
    }
    EndObjectChange();
}

// ---------------------------------------------------------------------------------------------

ZEntityList::~ZEntityList()
{
    TearDown();
}

void ZEntityList::Destroy()
{
    if (IsDestroyable()) delete this;
}

VYX_DEFINE_CLASS_IDENTITY(ZEntityList, ZGenericObjectList, ZClassIdOf_ZEntityList, ZClassInfoOf_ZEntityList)
} // namespace vyxplugins_200602_ZBaselib
