/*
 * Holds a property's objects as connections of its own plug, so no separate array has to be kept
 * in step. Each list operation picks the source or destination side through IsSourceList and
 * forwards to the matching plug call, while HandleEvent refuses connections past the size limit.
 * CreateObjectListProperty builds and registers such lists, and CopyObjectList refills one from
 * another. ZPropertyEvent stands apart: it stores a handler with two words and passes fired events
 * on to it.
 */
#include "sdk/object/ZPropertyList.h"

namespace vyxplugins_200602_ZBaselib
{
ZPropertyList::ZPropertyList() : ZPropertyList(ePropertyTypeUnknown) {}

ZPropertyList::ZPropertyList(int type) : ZProperty(type)
{
    mInfo.ModifyFlag(ZPropertyInfo::kList, true);
}

// ---------------------------------------------------------------------------------------------

ZPropertyObjectList::ZPropertyObjectList()
{
    mInfo.ModifyFlag(ZPropertyInfo::kList | ZPropertyInfo::kObjectList, true);
}

ZPropertyObjectList::~ZPropertyObjectList()
{
    // Unlinking here, while the object is still of this class, lets any virtual call made on the
    // way reach this class's HandleEvent; in a base destructor the override would be out of reach.
    if (!IsUnlinked())
    {
        ClearStatusBit0();
        ReleaseEnumList();
        Unlink();
    }
}

void ZPropertyObjectList::Destroy()
{
    delete this;
}

bool ZPropertyObjectList::Is(int classId) const
{
    return (classId > 0 && classId == ZClassIdOf_ZPropertyObjectList) || ZProperty::Is(classId);
}
int ZPropertyObjectList::GetClassId() const
{
    return ZClassIdOf_ZPropertyObjectList;
}
const char* ZPropertyObjectList::GetClassName() const
{
    return ZClassInfoOf_ZPropertyObjectList.GetClassName();
}
const ZClassInfo* ZPropertyObjectList::GetClassInfo() const
{
    return &ZClassInfoOf_ZPropertyObjectList;
}
int ZPropertyObjectList::GetClassFamilyId() const
{
    return ZProperty::GetClassFamilyId();
}
const char* ZPropertyObjectList::GetClassFamilyText() const
{
    return ZProperty::GetClassFamilyText();
}

bool ZPropertyObjectList::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                                      int flags, void* data)
{
    if (plug == this && (code == kPlugEventSrcConnected || code == kPlugEventSrcDisconnected)) ++mChangeCount;
    // A positive filter mode is the most objects the list holds: a connection past it is refused.
    if (plug == this && mFilterMode > 0 && code == (IsSourceList() ? kPlugEventAskSrc : kPlugEventAskDst) &&
        GetCount() >= mFilterMode)
        return false;
    return ZProperty::HandleEvent(chain, code, plug, index, other, flags, data);
}

// The side is read from the flags on each call, so the accept bits must be settled before objects
// are added: changing them later turns the list calls to the other side's connections.
int ZPropertyObjectList::GetCount()
{
    return IsSourceList() ? GetSrcCount() : GetDstCount();
}

ZObject* ZPropertyObjectList::GetAt(int index)
{
    return CastToZObject(IsSourceList() ? GetSrc(index) : GetDst(index));
}

// The change count goes up before the attempt and stays up if the connection is refused, so a new
// count means the list may have changed. Compare counts only for equality: HandleEvent also counts
// source connections, so one call can add more than one.
bool ZPropertyObjectList::Add(ZObject* object)
{
    IncrementChangeCount();
    return IsSourceList() ? ConnectSrc(object, 0) : ConnectDst(object, 0);
}

bool ZPropertyObjectList::SetAt(int index, ZObject* object)
{
    IncrementChangeCount();
    return IsSourceList() ? ReplaceSrcAt(index, object) : ReplaceDstAt(index, object);
}

bool ZPropertyObjectList::RemoveAt(int index)
{
    IncrementChangeCount();
    return IsSourceList() ? DisconnectSrcAt(index) : DisconnectDstAt(index);
}

bool ZPropertyObjectList::InsertAt(int index, ZObject* object)
{
    IncrementChangeCount();
    return IsSourceList() ? ConnectSrcAt(index, object, 0) : ConnectDstAt(index, object, 0);
}

bool ZPropertyObjectList::Remove(ZObject* object)
{
    IncrementChangeCount();
    return IsSourceList() ? DisconnectSrc(object) : DisconnectDst(object);
}

void ZPropertyObjectList::Clear()
{
    IncrementChangeCount();
    if (IsSourceList())
        DisconnectAllSrc();
    else
        DisconnectAllDst();
}

void ZPropertyObjectList::SetObjectFilter(int mode, int classId)
{
    mFilterMode = mode;
    mFilterClassId = classId;
    // The mirror flag is carried over from the plug's present flags, so a new class or limit
    // leaves it as it was.
    SetFilter(ZClassInfoTable::GetFilter(classId), GetFlags() & kMirror);
}

void ZPropertyObjectList::GetObjectFilter(int& mode, int& classId)
{
    mode = mFilterMode;
    classId = mFilterClassId;
}

// Null entries are not counted, so the result can be lower than the index GetAt takes: in a list
// of null, A, B, looking for B gives 1 while GetAt(2) returns it.
int ZPropertyObjectList::Find(ZObject* object)
{
    int position = 0;
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
    {
        ZObject* item = GetAt(i);
        if (!item) continue;
        if (item == object) return position;
        ++position;
    }
    return -1;
}

void ZPropertyObjectList::InitOwned(ZObject* owner, uint32_t stateFlags)
{
    mStateFlags = stateFlags;
    if (owner) owner->ConnectReferenceTo(this);
    mInfo.mGetter = nullptr;
    mInfo.mSetter = nullptr;
}

ZPropertyObjectList* CreateObjectListProperty(ZObject* owner, const char* name, bool filterFlag, int classId,
                                              int mode, uint32_t plugFlags, uint32_t stateFlags, bool keepName)
{
    ZPropertyObjectList* list = new ZPropertyObjectList;
    if (!list) return nullptr;
    list->InitOwned(owner, stateFlags);
    list->SetObjectFilter(mode, classId);
    // SetObjectFilter kept the new plug's own mirror flag; this second call sets it from
    // filterFlag.
    list->SetFilter(ZClassInfoTable::GetFilter(classId), filterFlag ? ZPlug::kMirror : 0);
    list->SetAcceptBits(plugFlags);
    if (keepName)
        list->mInfo.SetNameKept(name);
    else
        list->mInfo.SetNameCopy(name);
    list->mInfo.mType = ePropertyTypeObject;
    list->mInfo.ModifyFlag(ZPropertyInfo::kDynamic, true);
    // Just made, so not listed yet: no search of the owner's list (a character makes hundreds).
    list->Register(owner);
    return list;
}

void CopyObjectListFilter(ZPropertyObjectList* target, ZPropertyObjectList* source)
{
    if (!target || !source) return;
    int mode = -1, classId = -1;
    source->GetObjectFilter(mode, classId);
    target->SetObjectFilter(mode, classId);
}

void CopyObjectList(ZPropertyObjectList* target, ZPropertyObjectList* source)
{
    // A list copied onto itself must stop here, since Clear would empty the source before it is
    // read.
    if (!target || !source || target == source) return;
    if (!target->SendPlugEvent16()) return;
    target->Clear();
    // The filter goes first so that the additions meet the source's limit, not the target's old
    // one: under an old limit of 1, only the first of three objects would be accepted.
    CopyObjectListFilter(target, source);
    const int n = source->GetCount();
    for (int i = 0; i < n; ++i)
    {
        if (ZObject* item = source->GetAt(i)) target->Add(item);
    }
    target->SendPlugEvent17();
}

bool ObjectListsEqual(ZPropertyObjectList* a, ZPropertyObjectList* b)
{
    // Two null lists are equal, a null and a real one are not. Otherwise the same objects must
    // stand in the same order; filters are not compared.
    if (!a || !b) return a == b;
    const int n = a->GetCount();
    if (n != b->GetCount()) return false;
    for (int i = 0; i < n; ++i)
    {
        if (a->GetAt(i) != b->GetAt(i)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

ZPropertyEvent::~ZPropertyEvent()
{
    if (!IsUnlinked())
    {
        ClearStatusBit0();
        ReleaseEnumList();
        Unlink();
    }
}

void ZPropertyEvent::SetHandler(ZObject* handler, intptr_t word1, intptr_t word2)
{
    mHandler.Set(handler);
    mWord1 = word1;
    mWord2 = word2;
}

bool ZPropertyEvent::Fire(void* a, void* b)
{
    ZObject* handler = CastToZObject(mHandler.Get());
    // No handler gives false, the same answer as a handler that returns false.
    return handler ? handler->OnPropertyEvent(mWord1, a, b, mWord2) : false;
}

bool ZPropertyEvent::FireWithoutData(void* a, void* b)
{
    ZObject* handler = CastToZObject(mHandler.Get());
    return handler ? handler->OnPropertyEventWithoutData(mWord1, a, b) : false;
}
} // namespace vyxplugins_200602_ZBaselib
